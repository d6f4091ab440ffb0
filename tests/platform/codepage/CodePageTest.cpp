#include <gtest/gtest.h>

#include <string>

#include "codepage/include/codepage/CodePage.h"

namespace {

// Every byte of the code page, and the character it stands for.
struct Mapping {
  unsigned char byte;
  char32_t unicode;
  const char* utf8;
};

constexpr Mapping kKnown[] = {
    {0x00, 0x0000, ""},  // (the NUL byte is checked on its own below)
    {0x41, 0x0041, "A"},
    {0x7F, 0x007F, "\x7F"},
    {0x80, 0x20AC, "\xE2\x82\xAC"},  // euro sign
    {0x81, 0x0081, "\xC2\x81"},      // undefined in Windows-1252: kept as C1 control
    {0x82, 0x201A, "\xE2\x80\x9A"},
    {0x8A, 0x0160, "\xC5\xA0"},
    {0x8D, 0x008D, "\xC2\x8D"},
    {0x8E, 0x017D, "\xC5\xBD"},
    {0x8F, 0x008F, "\xC2\x8F"},
    {0x90, 0x0090, "\xC2\x90"},
    {0x91, 0x2018, "\xE2\x80\x98"},
    {0x99, 0x2122, "\xE2\x84\xA2"},
    {0x9D, 0x009D, "\xC2\x9D"},
    {0x9F, 0x0178, "\xC5\xB8"},  // Y with diaeresis
    {0xA0, 0x00A0, "\xC2\xA0"},
    {0xE9, 0x00E9, "\xC3\xA9"},
    {0xFF, 0x00FF, "\xC3\xBF"},
};

TEST(CodePage, KnownCharacters) {
  for (const Mapping& m : kKnown) {
    SCOPED_TRACE(testing::Message() << "byte 0x" << std::hex << int{m.byte});
    EXPECT_EQ(codepage::ToUnicode(m.byte), m.unicode);
    EXPECT_EQ(codepage::FromUnicode(m.unicode), m.byte);
    if (m.byte == 0) continue;
    const std::string one(1, static_cast<char>(m.byte));
    EXPECT_EQ(codepage::ToUtf8(one), m.utf8);
    EXPECT_EQ(codepage::FromUtf8Exact(m.utf8), one);
  }
}

// All 256 bytes map to distinct characters and come back unchanged, one at
// a time and as one text.
TEST(CodePage, EveryByteRoundTrips) {
  std::string all;
  std::u32string seen;
  for (int b = 0; b < 256; ++b) {
    const auto byte = static_cast<unsigned char>(b);
    const char32_t u = codepage::ToUnicode(byte);
    EXPECT_EQ(seen.find(u), std::u32string::npos) << "byte " << b << " shares its character";
    seen += u;
    EXPECT_EQ(codepage::FromUnicode(u), byte) << "byte " << b;
    all += static_cast<char>(byte);
  }
  const std::string utf8 = codepage::ToUtf8(all);
  const codepage::Encoded back = codepage::FromUtf8(utf8);
  EXPECT_TRUE(back.ok());
  EXPECT_EQ(back.bytes, all);
  EXPECT_EQ(codepage::FromUtf8Exact(utf8), all);
}

// The characters Windows-1252 puts at 0x80-0x9F are not held at their
// Latin-1 position: U+0080 and U+009E have no byte.
TEST(CodePage, CharactersOutsideTheCodePage) {
  for (char32_t u : {U'\u0080', U'\u009E', U'\u0100', U'\u4E2D', U'\uFFFD', U'\U0001F600'})
    EXPECT_EQ(codepage::FromUnicode(u), std::nullopt) << static_cast<unsigned>(u);
}

TEST(CodePage, Utf8ToBytesReplacesWhatCannotBeHeld) {
  struct Case {
    const char* utf8;
    const char* want;
    std::size_t unrepresentable;
    std::size_t malformed;
  } cases[] = {
      {"Caf\xC3\xA9", "Caf\xE9", 0, 0},
      {"a\xE4\xB8\xAD"
       "b",
       "a?b", 1, 0},                             // a character not in the code page
      {"\xF0\x9F\x98\x80\xC4\x80", "??", 2, 0},  // four-byte form and U+0100
      {"ab\xC3", "ab?", 0, 1},                   // cut at the end
      {"ab\xE4\xB8", "ab?", 0, 1},               // cut inside a three-byte form
      {"a\xC3z", "a?z", 0, 1},                   // continuation missing
      {"\x80x", "?x", 0, 1},                     // stray continuation byte
      {"\xC1\x81", "??", 0, 2},                  // overlong 'A'
      {"\xED\xA0\x80", "???", 0, 3},             // surrogate
      {"\xF4\x90\x80\x80", "????", 0, 4},        // above U+10FFFF
      {"\xE2\x82\xAC\xC2\x81", "\x80\x81", 0, 0},
  };
  for (const Case& c : cases) {
    const codepage::Encoded e = codepage::FromUtf8(c.utf8);
    EXPECT_EQ(e.bytes, c.want) << c.utf8;
    EXPECT_EQ(e.unrepresentable, c.unrepresentable) << c.utf8;
    EXPECT_EQ(e.malformed, c.malformed) << c.utf8;
    EXPECT_EQ(e.ok(), c.unrepresentable == 0 && c.malformed == 0) << c.utf8;
    EXPECT_EQ(codepage::FromUtf8Exact(c.utf8).has_value(), e.ok()) << c.utf8;
  }
  const codepage::Encoded e = codepage::FromUtf8("x\xC4\x80y\xE4\xB8\xAD", '_');
  EXPECT_EQ(e.bytes, "x_y_");
  EXPECT_EQ(e.firstUnrepresentable, U'\u0100');
}

TEST(CodePage, AppendUtf8WritesProperLengths) {
  struct Case {
    char32_t cp;
    const char* want;
  } cases[] = {
      {0x24, "$"},
      {0x7FF, "\xDF\xBF"},
      {0x800, "\xE0\xA0\x80"},
      {0xF0E9, "\xEF\x83\xA9"},
      {0x1F600, "\xF0\x9F\x98\x80"},
      {0xD800, "\xEF\xBF\xBD"},    // a surrogate has no UTF-8 form
      {0x110000, "\xEF\xBF\xBD"},  // nor has a value beyond Unicode
  };
  for (const Case& c : cases) {
    std::string out = "<";
    codepage::AppendUtf8(out, c.cp);
    EXPECT_EQ(out, std::string("<") + c.want) << static_cast<unsigned>(c.cp);
  }
  std::string nul;
  codepage::AppendUtf8(nul, 0);
  EXPECT_EQ(nul, std::string(1, '\0'));
}

}  // namespace
