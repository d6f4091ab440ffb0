// The protocol texts: what we send, what we accept and how headers are read.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <ifaddrs.h>
#include <net/if.h>

#include <regex>
#include <set>
#include <string>

#include "linkscout/ssdp/ExtenderFinder.h"
#include "linkscout/ssdp/ExtenderTable.h"
#include "linkscout/ssdp/SsdpProtocol.h"

using namespace linkscout;

namespace {

// Target and prefixes shared by the cases below. A different maker word here has to be matched in
// the two texts that follow, since they spell the target out instead of building it from this
// constant.
const std::string kTarget = "norvell:valdrin-extender";
// Ends with a line break right after the ST header, so a case can append further headers directly
// and each one starts on its own line.
const std::string kResponse = "HTTP/1.1 200 OK\r\nST: norvell:valdrin-extender\r\n";
const std::string kNotify =
    "NOTIFY * HTTP/1.1\r\nHost: 239.255.255.250:1900\r\nNT: norvell:valdrin-extender\r\n";

// The argument counts as a maker word just when the whole text is one of the two known words in
// whatever case, and it then comes back spelled as given. A leading space, a trailing digit or a
// second word makes it fall back to "norvell" in lower case.
TEST(MakerWord, ChosenFromTheWholeArgumentText) {
  struct Case {
    const char* argument;
    const char* word;
  } cases[] = {
      {"", "norvell"},           {"veltrin", "veltrin"},  {"VELTRIN", "VELTRIN"},
      {"Veltrin", "Veltrin"},    {"NorVell", "NorVell"},  {"veltrin2", "norvell"},
      {"/usr/bin/x", "norvell"}, {" veltrin", "norvell"}, {"veltrin norvell", "norvell"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ChooseMakerWord(c.argument), c.word) << "argument '" << c.argument << "'";
  }
  EXPECT_EQ(BuildSearchTarget("Veltrin"), "Veltrin:valdrin-extender");
}

// Compares the entire request, so header order, spelling and spacing are all pinned. The Man value
// carries no quotes, and the text stops after the line break of the S header without a blank line.
TEST(SearchRequest, ExactBytes) {
  const std::string uuid = "0b6c1c64-5d3c-4c6e-9a55-1f2e3d4c5b6a";
  EXPECT_EQ(BuildSearchRequest("veltrin:valdrin-extender", uuid),
            "M-SEARCH * HTTP/1.1\r\n"
            "Host: 239.255.255.250:1900\r\n"
            "ST: veltrin:valdrin-extender\r\n"
            "Man: ssdp:discover\r\n"
            "S: uuid:0b6c1c64-5d3c-4c6e-9a55-1f2e3d4c5b6a\r\n");
}

// The pattern fixes the two places a version 4 UUID reserves: the third group starts with 4 and
// the fourth with 8, 9, a or b. Letters must be lower case.
TEST(SearchRequest, InstanceUuidIsRandomVersion4) {
  const std::regex form("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
  std::set<std::string> seen;
  for (int i = 0; i < 50; ++i) {
    std::string uuid = MakeInstanceUuid();
    EXPECT_TRUE(std::regex_match(uuid, form)) << uuid;
    seen.insert(uuid);
  }
  // A set drops duplicates, so 50 entries mean that no two calls gave the same value; a generator
  // reseeded alike on each call would fail here.
  EXPECT_EQ(seen.size(), 50u);
}

struct AcceptCase {
  // Becomes part of the test's name through the lambda at the end of the suite, so it must be
  // unique and made of letters and digits.
  const char* name;
  std::string target;
  std::string text;
  bool accepted;
};

class Acceptance : public ::testing::TestWithParam<AcceptCase> {};

// Runs each text through both the parser and the plain prefix check, which must agree: a text that
// passes one and fails the other breaks the case.
TEST_P(Acceptance, PrefixDecides) {
  const AcceptCase& c = GetParam();
  auto msg = ParseSsdpMessage(c.text, c.target, "10.0.0.7");
  EXPECT_EQ(msg.has_value(), c.accepted);
  EXPECT_EQ(IsAcceptedMessage(c.text, c.target), c.accepted);
}

// The rejected texts mostly differ from an accepted one in a single detail: letter case, HTTP
// version, line ending, port or header order. The finder's own search request is refused because
// it comes back to the finder over the group. The zero-byte cases build their strings with an
// explicit length of 1, since a string made from the bare literal would stop at the zero and hold
// nothing.
INSTANTIATE_TEST_SUITE_P(
    Prefixes, Acceptance,
    ::testing::Values(
        AcceptCase{"SearchResponse", kTarget, kResponse + "X-Valdrin-Extender-ID: 1\r\n", true},
        AcceptCase{"Announcement", kTarget, kNotify + "NTS: ssdp:alive\r\n", true},
        AcceptCase{"ResponseFirstHeaderNotSt", kTarget,
                   "HTTP/1.1 200 OK\r\nCACHE-CONTROL: max-age=10\r\nST: " + kTarget + "\r\n",
                   false},
        AcceptCase{"StatusLineHttp10", kTarget, "HTTP/1.0 200 OK\r\nST: " + kTarget, false},
        AcceptCase{"StatusLineCase", kTarget, "HTTP/1.1 200 Ok\r\nST: " + kTarget, false},
        AcceptCase{"StatusLineBareLineFeed", kTarget, "HTTP/1.1 200 OK\nST: " + kTarget, false},
        AcceptCase{"StHeaderCase", kTarget, "HTTP/1.1 200 OK\r\nst: " + kTarget, false},
        AcceptCase{"OtherSearchTarget", kTarget, "HTTP/1.1 200 OK\r\nST: upnp:rootdevice\r\n",
                   false},
        AcceptCase{"NotifyHostCase", kTarget,
                   "NOTIFY * HTTP/1.1\r\nHOST: 239.255.255.250:1900\r\nNT: " + kTarget, false},
        AcceptCase{"NotifyOtherGroupText", kTarget,
                   "NOTIFY * HTTP/1.1\r\nHost: 239.255.255.250\r\nNT: " + kTarget, false},
        AcceptCase{"TargetCaseKept", "Veltrin:valdrin-extender",
                   "HTTP/1.1 200 OK\r\nST: veltrin:valdrin-extender\r\n", false},
        AcceptCase{"TargetInItsOwnCase", "Veltrin:valdrin-extender",
                   "HTTP/1.1 200 OK\r\nST: Veltrin:valdrin-extender\r\n", true},
        AcceptCase{"OwnSearchRequest", kTarget,
                   BuildSearchRequest(kTarget, "0b6c1c64-5d3c-4c6e-9a55-1f2e3d4c5b6a"), false},
        AcceptCase{"Empty", kTarget, "", false},
        AcceptCase{"ZeroByteFirst", kTarget, std::string("\0", 1) + kResponse, false},
        AcceptCase{"ZeroByteInsidePrefix", kTarget,
                   "HTTP/1.1 200 OK\r\nST: norv" + std::string("\0", 1) + "ell:valdrin-extender",
                   false}),
    [](const auto& info) { return std::string(info.param.name); });

struct HeaderCase {
  const char* name;
  std::string text;
  // Read as hexadecimal, with or without 0x; 0 when no ID header was read.
  std::uint32_t id;
  const char* type;
  const char* firmware;
  const char* mode;
  // False for ssdp:byebye; a search response, which has no NTS header, counts as alive.
  bool alive;
  // Seconds from CACHE-CONTROL, where 0 is a real value; -1 stands for absent, empty or negative.
  int maxAge;
};

class Headers : public ::testing::TestWithParam<HeaderCase> {};

// Checks every field, so a case also proves that headers it leaves out keep their defaults. The
// address comes from the caller's argument, not from the text.
TEST_P(Headers, AreReadAsTheProtocolWritesThem) {
  const HeaderCase& c = GetParam();
  auto msg = ParseSsdpMessage(c.text, kTarget, "192.168.1.20");
  ASSERT_TRUE(msg.has_value());
  EXPECT_EQ(msg->info.address, "192.168.1.20");
  EXPECT_EQ(msg->info.id, c.id);
  EXPECT_EQ(msg->info.type, c.type);
  EXPECT_EQ(msg->info.firmware, c.firmware);
  EXPECT_EQ(msg->info.mode, c.mode);
  EXPECT_EQ(msg->alive, c.alive);
  EXPECT_EQ(msg->maxAge, c.maxAge);
}

// Values end at a colon or an equals sign: firmware "1.2:7" reads as "1.2" and type "a=b" as "a".
// Numbers too large are clamped, not wrapped: ID 1FFFFFFFFF becomes 0xFFFFFFFF and an oversized
// max-age becomes 2147483647. Mode closes the reading even when it is empty, so an ID of 55 placed
// after it leaves the ID at 0, and a later Type is ignored. An empty value must not swallow the
// line after it.
INSTANTIATE_TEST_SUITE_P(
    Messages, Headers,
    ::testing::Values(
        HeaderCase{"FullResponse",
                   kResponse +
                       "CACHE-CONTROL: max-age=1800\r\nUSN: uuid:abc::x\r\n"
                       "X-Valdrin-Extender-ID: 1A2B\r\nX-Valdrin-Extender-Firmware: 1.2:7\r\n"
                       "X-Valdrin-Extender-Type: IRX-4\r\nX-Valdrin-Extender-Mode: confMode\r\n",
                   0x1A2B, "IRX-4", "1.2", "confMode", true, 1800},
        HeaderCase{"HexWithPrefixAndSpaces",
                   kResponse + "X-Valdrin-Extender-ID:   0xdeadBEEF  \r\n", 0xDEADBEEF, "", "", "",
                   true, -1},
        HeaderCase{"IdTooLargeSaturates", kResponse + "X-Valdrin-Extender-ID: 1FFFFFFFFF\r\n",
                   0xFFFFFFFF, "", "", "", true, -1},
        HeaderCase{"ValueCutAtEqualsSign", kResponse + "X-Valdrin-Extender-Type: a=b\r\n", 0, "a",
                   "", "", true, -1},
        HeaderCase{"HeadersAfterModeNotRead",
                   kResponse + "X-Valdrin-Extender-Mode: normal\r\nX-Valdrin-Extender-ID: 55\r\n"
                               "CACHE-CONTROL: max-age=20\r\n",
                   0, "", "", "normal", true, -1},
        HeaderCase{"ByeBye", kNotify + "NTS: ssdp:byebye\r\nX-Valdrin-Extender-ID: 7\r\n", 7, "",
                   "", "", false, -1},
        HeaderCase{"Alive",
                   kNotify + "CACHE-CONTROL: max-age = 60\r\nNTS: ssdp:alive\r\n"
                             "X-Valdrin-Extender-ID: 7\r\n",
                   7, "", "", "", true, 60},
        HeaderCase{"MaxAgeZero", kResponse + "CACHE-CONTROL: max-age=0\r\n", 0, "", "", "", true,
                   0},
        HeaderCase{"MaxAgeMinusOne", kResponse + "CACHE-CONTROL: max-age=-1\r\n", 0, "", "", "",
                   true, -1},
        HeaderCase{"MaxAgeOtherNegative", kResponse + "CACHE-CONTROL: max-age=-30\r\n", 0, "", "",
                   "", true, -1},
        HeaderCase{"MaxAgeHugeSaturates",
                   kResponse + "CACHE-CONTROL: max-age=99999999999999999999\r\n", 0, "", "", "",
                   true, 2147483647},
        HeaderCase{"HeaderNamesCaseSensitive",
                   kResponse + "x-valdrin-extender-id: 9\r\nX-VALDRIN-EXTENDER-TYPE: T\r\n", 0, "",
                   "", "", true, -1},
        HeaderCase{"HeadersWithoutValues",
                   kResponse + "X-Valdrin-Extender-Type:\r\nX-Valdrin-Extender-Firmware:\r\n"
                               "CACHE-CONTROL: max-age=\r\nX-Valdrin-Extender-ID: 12\r\n"
                               "X-Valdrin-Extender-Mode:\r\nX-Valdrin-Extender-Type: late\r\n",
                   0x12, "", "", "", true, -1},
        HeaderCase{"TextEndsAtZeroByte",
                   kResponse + "X-Valdrin-Extender-ID: 3\r\n" + std::string("\0", 1) +
                       "X-Valdrin-Extender-Type: hidden\r\n",
                   3, "", "", "", true, -1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Datagram, LongerThanTheBufferIsDropped) {
  std::string text = kResponse + "X-Valdrin-Extender-ID: 5\r\n";
  // Pads with spaces to exactly the buffer size, the longest text still accepted; the next byte
  // tips it over.
  text.resize(SSDP_BUFFER_SIZE, ' ');
  EXPECT_TRUE(ParseSsdpMessage(text, kTarget, "10.0.0.1").has_value());
  text.push_back(' ');
  EXPECT_FALSE(ParseSsdpMessage(text, kTarget, "10.0.0.1").has_value());
  std::string big(64 * 1024, 'x');
  // Overwrites as many bytes as it inserts, so the length stays at 64 KiB. With a valid prefix in
  // place, length is the one thing left to refuse it for.
  big.replace(0, kResponse.size(), kResponse);
  EXPECT_FALSE(ParseSsdpMessage(big, kTarget, "10.0.0.1").has_value());
}

// The whole mode value is compared without regard to case; "confMode2" shows that a matching
// beginning is not enough.
TEST(ConfigMode, MakerWordIgnoresCase) {
  struct Case {
    const char* mode;
    bool config;
  } cases[] = {{"confMode", true}, {"CONFMODE", true}, {"confmode", true},
               {"normal", false},  {"", false},        {"confMode2", false}};
  for (const auto& c : cases) {
    tagExtenderInfo info;
    info.mode = c.mode;
    EXPECT_EQ(info.IsConfigMode(), c.config) << c.mode;
  }
}

// Builds a parsed message directly, so the table tests don't depend on the parser. The address and
// type must not be null, because they are assigned to strings; the bye-bye cases pass empty text
// instead.
tagSsdpMessage Msg(std::uint32_t id, const char* address, const char* type, bool alive = true) {
  tagSsdpMessage m;
  m.info.id = id;
  m.info.address = address;
  m.info.type = type;
  m.alive = alive;
  return m;
}

// Files 2 before 1 to show that a snapshot is ordered by ID, not by arrival.
TEST(ExtenderTable, FilesReplacesAndRemovesById) {
  CExtenderTable table;
  table.File(Msg(2, "10.0.0.2", "B"));
  table.File(Msg(1, "10.0.0.1", "A"));
  auto rows = table.Snapshot();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].id, 1u);
  EXPECT_EQ(rows[1].id, 2u);

  // A second alive of the same ID replaces the whole record.
  tagSsdpMessage again = Msg(1, "10.0.0.9", "A2");
  // The first record had no firmware, so the comparison below also covers a field that was newly
  // filled in.
  again.info.firmware = "2.0";
  table.File(again);
  rows = table.Snapshot();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0], again.info);

  // Bye-bye of an unknown ID removes nothing; of a known one removes it.
  table.File(Msg(77, "10.0.0.77", "", false));
  EXPECT_EQ(table.Size(), 2u);
  table.File(Msg(2, "10.0.0.2", "", false));
  rows = table.Snapshot();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].id, 1u);

  table.Clear();
  EXPECT_EQ(table.Size(), 0u);
}

// Eviction goes by the last time an ID was filed, while snapshots stay sorted by ID. From oldest
// to newest the table holds 1, 2, 3, then 2, 3, 1 once 1 is filed again; filing 4 pushes out 2 and
// leaves 3, 1, 4, which is listed as 1, 3, 4.
TEST(ExtenderTable, FullTableDropsTheExtenderHeardFromLongestAgo) {
  CExtenderTable table(3);
  table.File(Msg(1, "10.0.0.1", "A"));
  table.File(Msg(2, "10.0.0.2", "B"));
  table.File(Msg(3, "10.0.0.3", "C"));
  // 1 announces itself again: 2 is now the one heard from longest ago.
  table.File(Msg(1, "10.0.0.1", "A"));
  table.File(Msg(4, "10.0.0.4", "D"));
  std::vector<std::uint32_t> ids;
  for (const auto& r : table.Snapshot()) ids.push_back(r.id);
  EXPECT_EQ(ids, (std::vector<std::uint32_t>{1, 3, 4}));

  // A bye-bye frees a place: the next new ID drops nothing.
  table.File(Msg(3, "", "", false));
  table.File(Msg(5, "10.0.0.5", "E"));
  ids.clear();
  for (const auto& r : table.Snapshot()) ids.push_back(r.id);
  EXPECT_EQ(ids, (std::vector<std::uint32_t>{1, 4, 5}));
}

TEST(ExtenderTable, ManyDistinctIdsStayWithinTheDefaultBound) {
  CExtenderTable table;
  ASSERT_EQ(table.Capacity(), MAX_EXTENDERS);
  // One extender keeps announcing itself among a flood of made-up IDs.
  for (std::uint32_t id = 1; id <= 20000; ++id) {
    table.File(Msg(0xFFFF0000u + id, "10.0.1.1", "X"));
    // At most 100 new IDs arrive between two announcements of 7, so it survives as long as the
    // bound is above 100. Lowering the bound to 100 or less would make this test fail.
    if (id % 100 == 0) table.File(Msg(7, "10.0.0.7", "kept"));
  }
  EXPECT_EQ(table.Size(), MAX_EXTENDERS);
  const auto rows = table.Snapshot();
  // 7 is smaller than all the made-up IDs, so it sorts first.
  EXPECT_EQ(rows.front().id, 7u) << "the extender that kept announcing itself was dropped";
  // One place belongs to 7, which leaves the bound minus one for made-up IDs. With a bound of
  // 1000, for example, counters 19002 to 20000 would remain, and 20000 - 1000 + 2 gives that
  // 19002.
  EXPECT_EQ(rows.back().id, 0xFFFF0000u + 20000);
  // The newest made-up IDs stay, the older ones are gone.
  EXPECT_EQ(rows[1].id, 0xFFFF0000u + 20000 - MAX_EXTENDERS + 2);
}

// A made-up interface list: `count` IPv4 records, every third without the
// multicast flag, with IPv6 and address-less records mixed in.
struct FakeInterfaces {
  // Sizes the address array before taking pointers into it, as later growth would leave them
  // dangling. The records point into this object and at each other, so a copy would still refer to
  // the original.
  explicit FakeInterfaces(int count) {
    v4.resize(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
      sockaddr_in& a = v4[static_cast<std::size_t>(i)];
      a.sin_family = AF_INET;
      a.sin_addr.s_addr = htonl(0x0A000001u + static_cast<std::uint32_t>(i));
      Add(reinterpret_cast<sockaddr*>(&a), i % 3 == 2 ? IFF_UP : IFF_UP | IFF_MULTICAST);
      // Carries the multicast flag, so its address family is the sole ground for skipping it.
      if (i == 1) Add(reinterpret_cast<sockaddr*>(&v6), IFF_UP | IFF_MULTICAST);
      // A record may have no address at all, so the selection has to check the pointer before
      // reading the family.
      if (i == 4) Add(nullptr, IFF_UP | IFF_MULTICAST);
    }
    // Links the records after the last one is added, because adding can move them. Writing the
    // bound as i + 1 keeps an empty list from wrapping below zero, and the last record keeps its
    // null link.
    for (std::size_t i = 0; i + 1 < nodes.size(); ++i) nodes[i].ifa_next = &nodes[i + 1];
  }
  void Add(sockaddr* addr, unsigned flags) {
    ifaddrs n{};
    n.ifa_addr = addr;
    n.ifa_flags = flags;
    nodes.push_back(n);
  }
  std::vector<sockaddr_in> v4;
  sockaddr_in6 v6{AF_INET6, 0, 0, {}, 0};
  std::vector<ifaddrs> nodes;
};

// Among 20 records, indexes 2, 5, 8, 11, 14 and 17 lack multicast, leaving 14. With 25 the answer
// is still 14, so records without multicast use up the limit of twenty. The IPv6 and address-less
// ones do not: counting them would stop at index 17 and give 12.
TEST(Interfaces, MulticastOnesAmongTheFirstTwentyIpv4Records) {
  struct Case {
    int records;
    std::size_t used;
  } cases[] = {{0, 0}, {3, 2}, {20, 14}, {25, 14}};
  for (const auto& c : cases) {
    FakeInterfaces list(c.records);
    // Passes null for an empty list explicitly, since data() of an empty vector need not be null.
    auto chosen = SelectMulticastInterfaces(list.nodes.empty() ? nullptr : list.nodes.data());
    ASSERT_EQ(chosen.size(), c.used) << c.records << " records";
    for (const in_addr& a : chosen) {
      // Turns the address back into its index; one below the starting address would wrap to a huge
      // number and fail the range check.
      const std::uint32_t index = ntohl(a.s_addr) - 0x0A000001u;
      EXPECT_LT(index, MAX_INTERFACE_RECORDS);
      EXPECT_NE(index % 3, 2u) << "interface without multicast chosen";
    }
  }
}

}  // namespace
