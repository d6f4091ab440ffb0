/*
 * Pins down the small value types: their text forms, colour and address conversions, equality
 * rules, defaults and index-to-text lookups. Each test builds its own values and shares no state,
 * so they can run in any order. Where a struct has a kind field, that field decides which other
 * fields count, for equality as well as for text. Input outside the known values gives "Unknown",
 * opaque black, an empty string or 0, depending on the function.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/datamodel/ValueTypes.h"

namespace {

TEST(TextForms, TwoIntTypes) {
  EXPECT_EQ(tagPosition(12, -3).ToString(), "12 -3");
  EXPECT_EQ((tagDimension{640, 480}).ToString(), "640 480");
  EXPECT_EQ(tagPosition().ToString(), "0 0");
  EXPECT_EQ(tagBacklight().level, 2);
  EXPECT_EQ(tagBacklight().timeOut, 4);
}

// The kind picks the words and the number is appended as it is, even 0 or after an unknown kind.
// Kinds 0 to 4 are known; 5 and -1 test both sides of that range.
TEST(TextForms, ExtenderPortWords) {
  struct Case {
    int kind;
    int number;
    const char* text;
  } cases[] = {
      {0, 1, "IR Port 1"},         {1, 2, "RS-232 Port 2"},   {2, 3, "Relay Port 3"},
      {3, 4, "Power Sense Port 4"}, {4, 0, "Ethernet Port 0"}, {5, 7, "Unknown Port 7"},
      {-1, 7, "Unknown Port 7"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ((tagExtenderPort{c.kind, c.number}).ToString(), c.text) << c.kind;
  }
}

// The horizontal word comes first, and the same number reads differently in each place: 0 is LEFT
// in the first and TOP in the second.
TEST(TextForms, TextAlignment) {
  EXPECT_EQ(tagTextAlignment().ToString(), "CENTER CENTER");
  EXPECT_EQ((tagTextAlignment{0, 2}).ToString(), "LEFT BOTTOM");
  EXPECT_EQ((tagTextAlignment{2, 0}).ToString(), "RIGHT TOP");
}

TEST(TextForms, RelayState) {
  const char* expected[] = {"Open", "Close", "Toggle", "Unknown"};
  for (int i = 0; i < 4; ++i) EXPECT_EQ((tagRelayState{i}).ToString(), expected[i]);
  EXPECT_EQ((tagRelayState{-1}).ToString(), "Unknown");
}

// Size 0 replaces the face name too, so "Taviro" does not show up in the text.
TEST(TextForms, FontOfSizeZeroIsNone) {
  EXPECT_EQ(tagFont().ToString(), "STANDARD 10");
  EXPECT_EQ((tagFont{"Taviro", 0}).ToString(), "NONE 0");
  EXPECT_EQ((tagFont{"Taviro", 13}).ToString(), "Taviro 13");
}

TEST(Color, FromColorRefAndBack) {
  // Bytes from low to high: 48, 32, 16, 0.
  const COLORREF ref = 0x00102030;
  // The low byte of a COLORREF is red, while ToArgb puts blue there, so 0x102030 comes out as
  // 0x302010 under the alpha byte. Alpha becomes 255 although the top byte of the reference is 0,
  // and ToColorRef leaves it out again, which makes the round trip exact.
  tagColor c(ref);
  EXPECT_EQ(c.red, 48);
  EXPECT_EQ(c.green, 32);
  EXPECT_EQ(c.blue, 16);
  EXPECT_EQ(c.alpha, 255);
  EXPECT_EQ(c.ToArgb(), 0xFF302010u);
  EXPECT_EQ(c.ToColorRef(), ref);
  EXPECT_EQ(c.ToString(), "48 32 16");
}

TEST(Color, DefaultIsOpaqueBlackAndAlphaCountsForEquality) {
  tagColor black;
  EXPECT_EQ(black.ToArgb(), 0xFF000000u);
  tagColor seeThrough = black;
  seeThrough.alpha = 0;
  EXPECT_NE(black, seeThrough);
  EXPECT_EQ(black.ToString(), seeThrough.ToString());  // alpha is not written
}

// Inside the range each channel is the index times 17: 8 gives 136 and 15 gives 255. An index
// outside 0 to 15 gives opaque black, the same as index 0, so the result alone does not show a bad
// index.
TEST(Color, PaletteIndex) {
  struct Case {
    int index;
    int grey;
  } cases[] = {{0, 0}, {1, 17}, {8, 136}, {15, 255}};
  for (const auto& c : cases) {
    EXPECT_EQ(PaletteIndexToColor(c.index), tagColor(255, c.grey, c.grey, c.grey)) << c.index;
  }
  for (int outside : {16, -1, 1000}) {
    EXPECT_EQ(PaletteIndexToColor(outside), tagColor(255, 0, 0, 0)) << outside;
  }
}

// The steps build on each other: a keeps the colour, index and pixel set at the top, and b catches
// up one field at a time. For the bitmap kind none of the three counts, so a and b are equal at
// once.
TEST(Transparency, EqualityLooksOnlyAtWhatTheKindUses) {
  tagTransparency a, b;
  a.kind = b.kind = TRANSPARENCY_BITMAP;
  a.color = tagColor(255, 1, 2, 3);
  a.index = 4;
  a.pixel = tagPosition(5, 6);
  EXPECT_EQ(a, b);

  a.kind = b.kind = TRANSPARENCY_COLOR;
  a.color = tagColor(255, 1, 2, 3);
  // Only alpha differs here, which is enough to make two colour kinds unequal.
  b.color = tagColor(0, 1, 2, 3);
  EXPECT_NE(a, b);
  b.color.alpha = 255;
  EXPECT_EQ(a, b);

  a.kind = b.kind = TRANSPARENCY_INDEX;
  EXPECT_NE(a, b);  // indices 4 and 0
  b.index = 4;
  EXPECT_EQ(a, b);

  a.kind = b.kind = TRANSPARENCY_PIXEL;
  EXPECT_NE(a, b);
  b.pixel = a.pixel;
  EXPECT_EQ(a, b);

  // By now the colour, index and pixel all match, so the kind alone makes the difference.
  b.kind = TRANSPARENCY_UPPERLEFT;
  EXPECT_NE(a, b);
  EXPECT_FALSE(a == b);
}

TEST(Transparency, IndexColor) {
  tagTransparency t;
  t.index = 15;
  EXPECT_EQ(t.GetIndexColor(), tagColor(255, 255, 255, 255));
}

// The first number of the address is the highest byte: 0xC0 is 192, 0xA8 is 168.
TEST(IpAddress, FromDword) {
  tagIpAddress ip(0xC0A80102u);
  EXPECT_EQ(ip.ToString(), "192.168.1.2");
  EXPECT_EQ(ip.GetAddress(), (std::array<int, 4>{192, 168, 1, 2}));
  EXPECT_EQ(ip.ToDword(), 0xC0A80102u);
  EXPECT_EQ(tagIpAddress().ToString(), "0.0.0.0");
}

TEST(NetworkAddress, Equality) {
  tagNetworkAddress a, b;
  a.kind = b.kind = NETWORKADDRESS_HOSTNAME;
  a.hostName = "Extender-Living";
  // Host names are compared without regard to case.
  b.hostName = "extender-LIVING";
  EXPECT_EQ(a, b);
  b.hostName = "extender-kitchen";
  EXPECT_NE(a, b);

  a.kind = b.kind = NETWORKADDRESS_IP;
  a.address = b.address = tagIpAddress(10, 0, 0, 7);
  EXPECT_EQ(a, b);  // host names differ, but IP addresses compare bytes only
  b.address = tagIpAddress(10, 0, 0, 8);
  EXPECT_NE(a, b);

  // Equality is not reflexive for an unknown kind, so a search for such an address cannot find
  // even itself.
  a.kind = b.kind = 7;
  EXPECT_NE(a, a);  // an address of an unknown kind equals nothing
  a.kind = NETWORKADDRESS_IP;
  b.kind = NETWORKADDRESS_HOSTNAME;
  EXPECT_NE(a, b);
}

// The kind chooses which field is written, and a new address starts with the IP form. Kind 3 gives
// an empty text although both fields are filled.
TEST(NetworkAddress, TextForm) {
  tagNetworkAddress a;
  a.address = tagIpAddress(192, 168, 0, 20);
  a.hostName = "box";
  EXPECT_EQ(a.ToString(), "192.168.0.20");
  a.kind = NETWORKADDRESS_HOSTNAME;
  EXPECT_EQ(a.ToString(), "box");
  a.kind = 3;
  EXPECT_EQ(a.ToString(), "");
}

TEST(Settings, Defaults) {
  tagTimeSettings t;
  EXPECT_EQ(t.timeFormat, 0);
  EXPECT_EQ(t.timeZone, 12);
  EXPECT_EQ(t.daylightSaving, 1);
  // The default zone 12 is an index into the time zone list, not an offset in hours.
  EXPECT_EQ(GetTimeZoneText(t.timeZone), "GMT  -5:00    Eastern US");

  tagWifiSettings w;
  EXPECT_EQ(w.timeOutIndex, 4);
  EXPECT_EQ(w.networkName, "VeltrinNetwork");
  EXPECT_EQ(w.channel, 1);
  EXPECT_EQ(w.mode, 0);
  EXPECT_EQ(w.encryption, 0);
  EXPECT_EQ(w.keyFormat, 0);
  EXPECT_EQ(w.passPhrase, "");
  EXPECT_EQ(w.addressMode, 1);
  EXPECT_EQ(w.fixedIp.ipAddress.ToString(), "0.0.0.0");
  EXPECT_EQ(w.fixedIp.netMask.ToString(), "255.255.255.0");
  EXPECT_EQ(w.fixedIp.gateway.ToString(), "0.0.0.0");
  EXPECT_EQ(w.fixedIp.dnsServer.ToString(), "0.0.0.0");

  tagWifiSettings copy = w;
  copy.passPhrase = "secret";
  EXPECT_NE(copy, w);
  w = copy;
  EXPECT_EQ(w.passPhrase, "secret");

  tagHexIrCode hex;
  EXPECT_EQ(hex.format, 0);
  // The last index used here shows that burst is cleared to its end and not just at its start.
  EXPECT_EQ(hex.burst[1023], 0);
}

TEST(KeyModifiers, UpdateReadsEachKey) {
  tagKeyModifiers m;
  // The callback answers true for a key that is down, so here all but ALT are set.
  m.Update([](tagKeyModifiers::Key k) { return k != tagKeyModifiers::KEY_ALT; });
  EXPECT_TRUE(m.shift);
  EXPECT_FALSE(m.alt);
  EXPECT_TRUE(m.control);
  m.Update(nullptr);  // no keyboard: unchanged
  EXPECT_TRUE(m.shift);
}

TEST(LookupLists, TimeZones) {
  struct Case {
    int index;
    const char* text;
  } cases[] = {
      {0, "GMT  -12:00    Kwajalein"}, {18, "GMT  -3:30    Newfoundland"},
      {25, "GMT  0:00    London / Dublin"}, {49, "GMT  5:45    Kathmandu"},
      {72, "GMT  13:00    Tonga"},     {73, ""},
      {-1, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(GetTimeZoneText(c.index), c.text) << c.index;
  // No index below TIME_ZONE_COUNT may be a gap. With start position 0, rfind can match only at
  // the very beginning, which makes it a prefix test.
  for (int i = 0; i < TIME_ZONE_COUNT; ++i) {
    EXPECT_EQ(GetTimeZoneText(i).rfind("GMT  ", 0), 0u) << i;
  }
}

// Each list starts at index 0, so GetLevelText(0) is "Level 1", while GetOffOrLevelText has "Off"
// there and reaches "Level 1" at index 1.
TEST(LookupLists, ListsAndTheirEnds) {
  struct Case {
    std::string (*fn)(int);
    std::vector<std::string> texts;
  } cases[] = {
      {GetTimeFormatText, {"AM/PM", "24H"}},
      {GetLanguageText, {"English", "German", "French", "Dutch", "Spanish"}},
      {GetAnimationModeText, {"None", "Full", "Page Only", "Activities Only"}},
      {GetKeysBehaviourText,
       {"Turn Display On and Send IR", "Turn Display On only", "Send IR only"}},
      {GetLevelText, {"Level 1", "Level 2", "Level 3", "Level 4"}},
      {GetOffOrLevelText, {"Off", "Level 1", "Level 2", "Level 3", "Level 4"}},
      {GetEncryptionText, {"None", "WEP64", "WEP128", "WPA"}},
      {GetWifiTimeOutText,
       {"0(always off)", "15 min", "30 min", "1 hour", "2 hours", "4 hours", "8 hours",
        "12 hours", "24 hours"}},
  };
  for (const auto& c : cases) {
    for (std::size_t i = 0; i < c.texts.size(); ++i) {
      EXPECT_EQ(c.fn(static_cast<int>(i)), c.texts[i]);
    }
    // The size of the expected list is the first index past the end, so an entry added to the code
    // but not to this table makes the test fail.
    EXPECT_EQ(c.fn(static_cast<int>(c.texts.size())), "") << c.texts[0];
    EXPECT_EQ(c.fn(-1), "") << c.texts[0];
  }
}

// Unlike the lists above, scenes count from 1. The numbers 11 to 15 lie between the numbered
// scenes and the two "All" entries and have no name.
TEST(LookupLists, SceneNames) {
  EXPECT_EQ(GetSceneName(1), "Room/Scene 1");
  EXPECT_EQ(GetSceneName(10), "Room/Scene 10");
  EXPECT_EQ(GetSceneName(16), "All On");
  EXPECT_EQ(GetSceneName(17), "All Off");
  for (int none : {0, 11, 15, 18, -1}) EXPECT_EQ(GetSceneName(none), "") << none;
}

// Types do not follow the order of the ids: 1040 gives 3 but 1027 gives 4. Ids in between, such as
// 1026, give 0.
TEST(LookupLists, GidToSpecialAction) {
  struct Case {
    int gid;
    int type;
  } cases[] = {{1025, 1}, {1033, 2}, {1040, 3}, {1027, 4}, {1028, 5},
               {0, 0},    {1024, 0}, {1026, 0}, {25222, 0}};
  for (const auto& c : cases) EXPECT_EQ(GidToSpecialActionType(c.gid), c.type) << c.gid;
}

}  // namespace
