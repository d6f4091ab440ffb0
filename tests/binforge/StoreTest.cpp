// Compiling configurations into binary files: roots, settings, activities, pages,
// strings and scripts, the segments, the text dump and the format's limits. Every
// produced binary goes through the structural check (TestUtil.h).
#include <gtest/gtest.h>

#include <functional>

#include "TestUtil.h"
#include "binforge/TagHandlers.h"

using namespace bftest;
using binforge::Layout;

namespace {

std::string Fixture(const char* name) { return ReadText(fs::path(KP_BINFORGE_FIXTURES) / name); }

std::string TextAt(const Compiled& c, uint32_t stringRecord) {
  const uint16_t len = Get16(c.image, stringRecord + 4);
  if (len == 0) return {};
  return std::string(reinterpret_cast<const char*>(&c.image[stringRecord + 12]), len - 1u);
}

TEST(Store, UserConfiguration) {
  const Compiled c = Compile(TestDir(), Fixture("user_basic.xml"));
  ASSERT_TRUE(c.ok) << c.error;
  const auto& img = c.image;
  // The file's first bytes.
  EXPECT_EQ(Get16(img, 0), 151);
  EXPECT_EQ(img[2], 0);
  EXPECT_EQ(img[3], 2);
  EXPECT_EQ(std::string(img.begin() + 4, img.begin() + 8), "TQVF");
  EXPECT_EQ(Get32(img, 8), 0xFFFFFFFFu);
  EXPECT_EQ(img[12], 0);
  EXPECT_EQ(img[13], 3);
  EXPECT_EQ(TextAt(c, Get32(img, 16)), "Veltrin");
  EXPECT_EQ(TextAt(c, Get32(img, 20)), "TX1400");
  // Home and system module; the device chain 100 -> 101 in the activity array.
  const uint32_t home = Get32(img, 24);
  EXPECT_EQ(TextAt(c, Get32(img, home + 4)), "Home");
  EXPECT_NE(Get32(img, 28), 0u);
  const uint32_t acts = Get32(img, 32);
  EXPECT_EQ(acts, 48u) << "the activity array follows the root record";
  EXPECT_EQ(Get16(img, acts + 4), 404);
  ASSERT_EQ(Get16(img, acts + 6), 2);
  const uint32_t m100 = Get32(img, acts + 8), m101 = Get32(img, acts + 12);
  EXPECT_EQ(TextAt(c, Get32(img, m100 + 4)), "Living room");
  EXPECT_EQ(img[m101 + 16], 0x10) << "hidden module";
  EXPECT_EQ(Get32(img, 36), 0u) << "no extenders, no array";
  EXPECT_EQ(Get32(img, 44), c.layout.start[binforge::SEG_SETTINGS]);
  // Module 100's page chain 10 -> 11.
  const uint32_t pages = Get32(img, m100 + 12);
  EXPECT_EQ(pages, m100 + 28);
  ASSERT_EQ(Get16(img, pages + 6), 2);
  const uint32_t p10 = Get32(img, pages + 8), p11 = Get32(img, pages + 12);
  EXPECT_EQ(Get16(img, p10), 403);
  EXPECT_EQ(img[p10 + 2], 1);
  EXPECT_EQ(Get32(img, p10 + 28), 5u) << "repeat value";
  EXPECT_EQ(TextAt(c, Get32(img, p10 + 20)), "main");
  const uint32_t script = Get32(img, p10 + 24);
  EXPECT_EQ(Get16(img, script), 107);
  EXPECT_EQ(Get32(img, script + 4), 9u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&img[script + 12])), "print(1)");
  EXPECT_EQ(img[p11 + 8], 0x10) << "hidden page";
  // The text of string 2 is encoded: 0x01 stays, 0xE9 takes the private-use form.
  EXPECT_EQ(TextAt(c, Get32(img, p11 + 4)), "Caf\x01\xEF\x83\xA9");
  EXPECT_EQ(Get32(img, p10 + 12), 0u);
  EXPECT_EQ(Get32(img, p10 + 16), 0u);
}

TEST(Store, SettingsRecordFields) {
  const Compiled c = Compile(TestDir(), Fixture("user_basic.xml"));
  ASSERT_TRUE(c.ok) << c.error;
  const auto& img = c.image;
  const uint32_t s = Get32(img, 44);
  EXPECT_EQ(Get16(img, s), 102);
  EXPECT_EQ(img[s + 2], 1);
  EXPECT_EQ(img[s + 3], 2);
  EXPECT_EQ(Get16(img, s + 4), 0x5A5B);
  EXPECT_EQ(img[s + 10], 75) << "general volume Level3";
  EXPECT_EQ(img[s + 12], 2) << "24H";
  EXPECT_EQ(img[s + 13], 5) << "time zone";
  EXPECT_EQ(img[s + 14], 0) << "daylight Off";
  EXPECT_EQ(img[s + 15], 1) << "pick-up default";
  EXPECT_EQ(img[s + 16], 3) << "animation default";
  EXPECT_EQ(img[s + 17], 1) << "German";
  EXPECT_EQ(Get16(img, s + 20), 400) << "user area top y";
  EXPECT_EQ(Get16(img, s + 22), 30) << "user area top x";
  EXPECT_EQ(Get16(img, s + 28), 102);
  EXPECT_EQ(img[s + 31], 2);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&img[s + 32])), "MyANet");
  EXPECT_EQ(img[s + 65], 11) << "channel 3 in ad-hoc mode";
  EXPECT_EQ(img[s + 66], 0);
  EXPECT_EQ(Get16(img, s + 200), 102);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&img[s + 204])), "192.168.100.200");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&img[s + 220])), "255.255.255.0");
  EXPECT_EQ(Get32(img, s + 252), 300u);
  EXPECT_EQ(TextAt(c, Get32(img, s + 256)),
            "Proj\x01\xEF\x83\xA9"
            "ct");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&img[s + 260])), "8.8.8.8");
}

TEST(Store, SettingsVariants) {
  struct Case {
    const char* name;
    const char* settings;
    std::function<void(const std::vector<uint8_t>&, uint32_t)> check;
  } cases[] = {
      {"channel translated only in ad-hoc mode",
       "<WiFi-Settings><Mode>Managed</Mode><Channel>3</Channel></WiFi-Settings>",
       [](const auto& img, uint32_t s) {
         EXPECT_EQ(img[s + 65], 3);
         EXPECT_EQ(img[s + 67], 1);
       }},
      {"channel 2 is 6", "<WiFi-Settings><Channel>2</Channel></WiFi-Settings>",
       [](const auto& img, uint32_t s) { EXPECT_EQ(img[s + 65], 6); }},
      {"channel 1 is 1", "<WiFi-Settings><Channel>1</Channel></WiFi-Settings>",
       [](const auto& img, uint32_t s) { EXPECT_EQ(img[s + 65], 1); }},
      {"other channels unchanged", "<WiFi-Settings><Channel>9</Channel></WiFi-Settings>",
       [](const auto& img, uint32_t s) { EXPECT_EQ(img[s + 65], 9); }},
      {"DHCP keeps the address fields empty",
       "<WiFi-Settings><IPConfiguration><FixedIP><Address>1.2.3.4</Address><DNS>9.9.9.9</DNS>"
       "</FixedIP><DHCP/></IPConfiguration></WiFi-Settings>",
       [](const auto& img, uint32_t s) {
         EXPECT_EQ(img[s + 66], 1);
         EXPECT_EQ(Get16(img, s + 200), 102);
         EXPECT_EQ(img[s + 203], 2);
         EXPECT_EQ(img[s + 204], 0);
         EXPECT_EQ(std::string(reinterpret_cast<const char*>(&img[s + 260])), "9.9.9.9");
       }},
      {"pass key and phrase",
       "<WiFi-Settings><HexKey>abc</HexKey><PassPhrase>secret</PassPhrase></WiFi-Settings>",
       [](const auto& img, uint32_t s) {
         EXPECT_EQ(img[s + 69], 2);
         EXPECT_EQ(std::string(reinterpret_cast<const char*>(&img[s + 72])), "abc");
         EXPECT_EQ(std::string(reinterpret_cast<const char*>(&img[s + 136])), "secret");
       }},
      {"pass key only", "<WiFi-Settings><HexKey>abc</HexKey></WiFi-Settings>",
       [](const auto& img, uint32_t s) { EXPECT_EQ(img[s + 69], 1); }},
      {"no key", "", [](const auto& img, uint32_t s) { EXPECT_EQ(img[s + 69], 0); }},
      {"time zone absent is 0", "",
       [](const auto& img, uint32_t s) {
         EXPECT_EQ(img[s + 13], 0);
         EXPECT_EQ(img[s + 14], 1);
         EXPECT_EQ(Get32(img, s + 256), 0u) << "no project name";
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Compiled r = Compile(TestDir(), UserDoc("", "", c.settings));
    ASSERT_TRUE(r.ok) << r.error;
    c.check(r.image, Get32(r.image, 44));
  }
}

TEST(Store, RootAndSettingsOnlyLeaveLaterSegmentsEmpty) {
  const Compiled c = Compile(TestDir(), UserDoc(""));
  ASSERT_TRUE(c.ok) << c.error;
  const Layout& l = c.layout;
  EXPECT_EQ(l.size[binforge::SEG_ROOTS], 48u);
  EXPECT_EQ(l.start[binforge::SEG_SETTINGS], 48u);
  EXPECT_EQ(l.size[binforge::SEG_SETTINGS], 276u);
  for (int s = binforge::SEG_ACTIVITIES; s < binforge::SEG_COUNT; ++s) {
    EXPECT_EQ(l.start[s], 324u) << "segment " << s;
    EXPECT_EQ(l.size[s], 0u) << "segment " << s;
  }
  EXPECT_EQ(c.image.size(), 324u);
  EXPECT_EQ(Get32(c.image, 24), 0u) << "no home module";
  EXPECT_EQ(Get32(c.image, 32), 0u) << "no devices, no array";
}

TEST(Store, SystemConfiguration) {
  const Compiled c = Compile(
      TestDir(),
      Doc("<Modules><MODULE id=\"1\"><Next id=\"2\"/></MODULE><MODULE id=\"2\"/>"
          "<MODULE id=\"5\"/></Modules>"
          "<Roots><ROOT><SystemCF><SystemPage id=\"5\"/><SystemArea id=\"1\"/></SystemCF>"
          "<ControlPanelSettings><TimeZone>3</TimeZone></ControlPanelSettings></ROOT></Roots>"));
  ASSERT_TRUE(c.ok) << c.error;
  EXPECT_EQ(Get16(c.image, 0), 152);
  EXPECT_EQ(c.image[3], 1);
  EXPECT_EQ(c.layout.size[binforge::SEG_SETTINGS], 0u) << "a system configuration has none";
  const uint32_t area = Get32(c.image, 28), page = Get32(c.image, 24);
  EXPECT_EQ(area, 32u) << "the system-area array comes first";
  EXPECT_EQ(Get16(c.image, area + 6), 2);
  EXPECT_EQ(page, 32u + 16u);
  EXPECT_EQ(Get16(c.image, page + 6), 1);
}

TEST(Store, NeitherUserNorSystemWritesNoRecords) {
  const Compiled c = Compile(TestDir(), Doc("<Roots><ROOT/></Roots>"));
  ASSERT_TRUE(c.ok) << c.error;
  EXPECT_TRUE(c.image.empty());
  EXPECT_TRUE(fs::exists(c.output));
}

TEST(Store, RecordReachedTwiceIsWrittenAtItsLastPlace) {
  const Compiled c = Compile(
      TestDir(), UserDoc("<Modules><MODULE id=\"1\"><FirstPage id=\"9\"/></MODULE></Modules>"
                         "<Pages><PAGE id=\"9\"/></Pages>",
                         "<Home id=\"1\"/><Device id=\"1\"/>"));
  ASSERT_TRUE(c.ok) << c.error;
  const uint32_t home = Get32(c.image, 24);
  const uint32_t start = c.layout.start[binforge::SEG_ACTIVITIES];
  EXPECT_EQ(home, start + 40) << "the second sizing (device chain) wins";
  for (uint32_t i = start; i < start + 40; ++i) ASSERT_EQ(c.image[i], 0) << i;
  EXPECT_EQ(Get32(c.image, Get32(c.image, 32) + 8), home);
}

TEST(Store, StringWithoutTextIsItsRecordAlone) {
  const Compiled c =
      Compile(TestDir(), UserDoc("<Modules><MODULE id=\"1\"><Name id=\"4\"/></MODULE></Modules>",
                                 "<Device id=\"1\"/>", "<ProjectName></ProjectName>"));
  ASSERT_TRUE(c.ok) << c.error;
  const uint32_t m = Get32(c.image, Get32(c.image, 32) + 8);
  const uint32_t s = Get32(c.image, m + 4);
  EXPECT_EQ(Get16(c.image, s), 100);
  EXPECT_EQ(Get16(c.image, s + 4), 0);
  EXPECT_EQ(Get32(c.image, s + 8), 0u);
  EXPECT_EQ(c.layout.size[binforge::SEG_STRINGS], 12u);
}

TEST(Store, TextDump) {
  struct Case {
    const char* output;
    const char* dump;
  } cases[] = {
      {"out.cf", "out.txt"},
      {"default.bin", "default.bin.txt"},
      {"a.cf.cf", "a.txt.txt"},
  };
  for (const auto& c : cases) {
    const fs::path dir = TestDir() / "x.cf";
    fs::create_directories(dir);
    const Compiled r = Compile(dir, Fixture("user_basic.xml"), true, c.output);
    ASSERT_TRUE(r.ok) << r.error;
    const std::string dump = ReadText(dir / c.dump);
    ASSERT_FALSE(dump.empty()) << c.output;
    EXPECT_EQ(ReadFile((dir / c.output).string()), r.image) << "the dump never replaces it";
    EXPECT_NE(dump.find("00000000:48:97000002545156"), std::string::npos);
    EXPECT_NE(dump.find(":0:USERROOT\n"), std::string::npos);
    EXPECT_NE(dump.find(":0:USERROOTACTARRAY\n"), std::string::npos);
    EXPECT_NE(dump.find(":0:SETTINGS\n"), std::string::npos);
    EXPECT_NE(dump.find(":100:ACTIVITY\n"), std::string::npos);
    EXPECT_NE(dump.find(":100:ACTIVITYPAGEARRAY\n"), std::string::npos);
    EXPECT_NE(dump.find(":10:PAGE\n"), std::string::npos);
    EXPECT_NE(dump.find(":12:640000020c000000"), std::string::npos) << "a 12-byte STRING line";
  }
}

TEST(Store, FormatLimitsAreErrors) {
  auto pages = [](int n) {
    std::string p = "<Pages>";
    for (int i = 1; i <= n; ++i) {
      p += "<PAGE id=\"" + std::to_string(i) + "\"><Next id=\"" + std::to_string(i + 1) +
           "\"/></PAGE>";
    }
    return p + "</Pages><Modules><MODULE id=\"1\"><FirstPage id=\"1\"/></MODULE></Modules>";
  };
  struct Case {
    const char* name;
    std::string lists;
    const char* error;
  } cases[] = {
      {"text of 65535 bytes",
       "<Strings><STRING id=\"3\"><Value>" + std::string(65535, 'a') +
           "</Value></STRING></Strings><Modules><MODULE id=\"1\"><Name id=\"3\"/></MODULE>"
           "</Modules>",
       "The text of string with id = 3 is longer than 65534 bytes.\n"},
      {"text growing beyond the limit by its encoding",
       "<Strings><STRING id=\"3\"><Value>" + std::string(30000, '\x7F') +
           "</Value></STRING></Strings><Modules><MODULE id=\"1\"><Name id=\"3\"/></MODULE>"
           "</Modules>",
       "The text of string with id = 3 is longer than 65534 bytes.\n"},
      {"a chain of 65536 pages", pages(65536),
       "The list of pages of module with id = 1 holds more than 65535 entries.\n"},
      {"looping module chain",
       "<Modules><MODULE id=\"1\"><Next id=\"2\"/></MODULE><MODULE id=\"2\"><Next id=\"1\"/>"
       "</MODULE></Modules>",
       "The Next chain of module with id = 1 loops back on itself.\n"},
      {"looping page chain", "<Pages><PAGE id=\"4\"><Next id=\"4\"/></PAGE></Pages>",
       "The Next chain of page with id = 4 loops back on itself.\n"},
  };
  for (const auto& c : cases) {
    const Compiled r = Compile(TestDir(), UserDoc(c.lists, "<Device id=\"1\"/>"));
    EXPECT_FALSE(r.ok) << c.name;
    EXPECT_EQ(r.error, c.error) << c.name;
  }
  // Just inside the limits.
  const Compiled ok =
      Compile(TestDir(), UserDoc("<Strings><STRING id=\"3\"><Value>" + std::string(65534, 'a') +
                                     "</Value></STRING></Strings><Modules><MODULE id=\"1\"><Name "
                                     "id=\"3\"/></MODULE></Modules>",
                                 "<Device id=\"1\"/>"));
  EXPECT_TRUE(ok.ok) << ok.error;
}

}  // namespace

namespace {

// A small document whose devices all share one long page chain asks for a huge
// binary; it is refused before the image is allocated. The cap is lowered here so
// the document can stay small.
TEST(Store, SharedChainsCannotDemandAHugeImage) {
  std::string xml = "<Pages>";
  for (int i = 1; i <= 300; ++i) {
    xml += "<PAGE id=\"" + std::to_string(i) + "\"><Next id=\"" + std::to_string(i + 1) +
           "\"/></PAGE>";
  }
  xml += "</Pages><Modules>";
  for (int m = 1; m <= 300; ++m) {
    xml += "<MODULE id=\"" + std::to_string(m) + "\"><FirstPage id=\"1\"/><Next id=\"" +
           std::to_string(m + 1) + "\"/></MODULE>";
  }
  xml += "</Modules>";
  struct Case {
    uint64_t cap;
    bool ok;
  } cases[] = {{1u << 20, false}, {8u << 20, true}};
  for (const auto& c : cases) {
    binforge::ObjectRegistry reg;
    auto tree = binforge::BuildTagTree();
    ASSERT_TRUE(binforge::ParseConfigurationBuffer(UserDoc(xml, "<Device id=\"1\"/>"), *tree, reg));
    binforge::StoreOutput out;
    EXPECT_EQ(binforge::BuildImage(reg, false, out, c.cap), c.ok) << c.cap;
    if (c.ok) {
      EXPECT_GT(out.image.size(), 300u * 300u * 32u);
      CheckReport report = CheckImage(out.image, &out.layout);
      EXPECT_TRUE(report.ok()) << report.text();
    } else {
      EXPECT_EQ(reg.GetErrorText(),
                "The binary configuration would be larger than 1 MB; the configuration is too "
                "large.\n");
      EXPECT_TRUE(out.image.empty());
    }
  }
}

}  // namespace

namespace {

// The store publishes 10 when it begins; without images it stays there until the
// compile's registry is gone, which resets it to 0.
TEST(Store, ProgressDuringAndAfterTheStore) {
  std::atomic<int> progress{55};
  {
    binforge::ObjectRegistry reg(&progress);
    EXPECT_EQ(progress.load(), 0);
    auto tree = binforge::BuildTagTree();
    ASSERT_TRUE(binforge::ParseConfigurationBuffer(Fixture("user_basic.xml"), *tree, reg));
    EXPECT_EQ(progress.load(), 0);
    binforge::StoreOutput out;
    ASSERT_TRUE(binforge::BuildImage(reg, false, out));
    EXPECT_EQ(progress.load(), 10);
  }
  EXPECT_EQ(progress.load(), 0);
}

}  // namespace
