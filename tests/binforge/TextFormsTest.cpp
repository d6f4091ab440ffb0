// Text forms of the configuration: numbers, ids, value names, escaped text, the
// font-mapping setting and the UTF-8 encoding of texts for the remote.
#include <gtest/gtest.h>

#include "binforge/Records.h"
#include "binforge/TextForms.h"

using namespace binforge;

namespace {

// Runs the configuration's text conversions over tables of inputs and expected results, handing
// the input or a case name to each table check as its failure message. Number, id, pair and name
// lookups give integers; the escape, code page and remote encodings give byte strings. Those are
// compared as whole std::string values, so length and embedded zeros count. Bytes makes such
// strings one value at a time, which keeps a 0 that a plain literal would end at. Later tests put
// font mappings into EncodeText and then into the String record.
std::string Bytes(std::initializer_list<int> b) {
  std::string s;
  for (int v : b) s += static_cast<char>(v);
  return s;
}

// A minus sign wraps in 32 bits, so "-5" is 2^32 - 5 = 0xFFFFFFFB. Too large a number stops at
// 0xFFFFFFFF; cutting 99999999999 down to 32 bits would give 1215752191 instead. "0xg" reads as
// the lone 0 before the x.
TEST(TextForms, NumbersFollowTheCConversion) {
  struct Case {
    const char* text;
    int base;
    uint32_t want;
  } cases[] = {
      {"5", 10, 5},
      {"5 minutes", 10, 5},
      {"  42", 10, 42},
      {"+7", 10, 7},
      {"-5", 10, 0xFFFFFFFBu},
      {"abc", 10, 0},
      {"", 10, 0},
      {"99999999999", 10, 0xFFFFFFFFu},
      {"1f", 16, 0x1F},
      {"0x1F", 16, 0x1F},
      {"0xg", 16, 0},
      {"FFz", 16, 0xFF},
  };
  for (const auto& c : cases) EXPECT_EQ(StrToUL(c.text, c.base), c.want) << c.text;
}

// Unlike StrToUL, a sign is no part of an id: "-4" gives 0 and does not wrap. Leading blanks are
// still skipped, and 4294967296, which is 2^32, stops at the maximum where wrapping would give 0.
TEST(TextForms, IdsAreLeadingDecimalDigits) {
  struct Case {
    const char* text;
    uint32_t want;
  } cases[] = {
      {"12", 12}, {"7x", 7}, {"x7", 0}, {" 3", 3}, {"", 0}, {"-4", 0}, {"4294967296", 0xFFFFFFFFu}};
  for (const auto& c : cases) EXPECT_EQ(ParseId(c.text), c.want) << c.text;
}

// Reading stops at the first part that is no number, so "x 5" gives 0 for both and the 5 is not
// taken as x.
TEST(TextForms, PairsMissingNumbersAreZero) {
  struct Case {
    const char* text;
    int32_t x, y;
  } cases[] = {{"30 400", 30, 400}, {"30", 30, 0}, {"", 0, 0},
               {"-2\t 7", -2, 7},   {"x 5", 0, 0}, {"5 y", 5, 0}};
  for (const auto& c : cases) {
    EXPECT_EQ(ScanTwoInts(c.text), std::make_pair(c.x, c.y)) << c.text;
  }
}

// A backslash takes the character after it unchecked, then at most two hex digits. "A\x42C"
// therefore gives B and leaves the C as text, and in the double backslash row the second backslash
// stands where the x would, which leaves "1" (0x31) over.
TEST(TextForms, EscapedTextDecodes) {
  struct Case {
    const char* text;
    std::string want;
  } cases[] = {
      {"A\\x42C", "ABC"},
      {"My\\x41Net", "MyANet"},
      {"My\\x41", "MyA"},
      // The first backslash's pair is "x4": no leading hex digit gives 0.
      {"\\\\x41", Bytes({0x00, 0x31})},
      {"plain", "plain"},
      // Cut short by the end: only the digits present count, nothing beyond is read.
      {"ab\\x4", Bytes({'a', 'b', 0x04})},
      {"ab\\x", Bytes({'a', 'b', 0x00})},
      {"ab\\", Bytes({'a', 'b', 0x00})},
      {"\\xE9", Bytes({0xE9})},
  };
  for (const auto& c : cases) EXPECT_EQ(DecodeEscaped(c.text), c.want) << c.text;
}

// Without a second argument the limit is 65535 bytes of result; the rest of the 70000 is dropped
// without an error.
TEST(TextForms, EscapedTextKeepsAtMostItsLimit) {
  EXPECT_EQ(DecodeEscaped(std::string(70000, 'a')).size(), 65535u);
  EXPECT_EQ(DecodeEscaped("abcdef", 3), "abc");
}

// The first number limits the characters read before decoding, the second the bytes kept after it.
// In the last row 131 characters are used up before the escape begins, so no B appears although
// 200 bytes could be kept.
TEST(TextForms, LimitedEscapedTextsOfTheWiFiSettings) {
  struct Case {
    std::string text;
    size_t read, keep;
    std::string want;
  } cases[] = {
      {std::string(40, 's'), 131, 32, std::string(32, 's')},
      {std::string(70, 'k'), 255, 63, std::string(63, 'k')},
      {"My\\x41Net", 131, 32, "MyANet"},
      {"ab\\x00cd", 131, 32, "ab"},  // a decoded zero ends the text
      // Only the first characters are read, whatever follows.
      {std::string(131, 'a') + "\\x42", 131, 200, std::string(131, 'a')},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DecodeEscapedLimited(c.text, c.read, c.keep), c.want) << c.text;
  }
}

// Blanks are not trimmed, so " FirmKey2" is unknown while "firmkey2" gives 5. The value for an
// unknown name depends on the table: 3 for key behaviours and animation modes, 0 for languages and
// encryption modes. A 0 alone does not show a failed lookup, since "[None]" gives it too.
TEST(TextForms, ValueNameTables) {
  struct Case {
    NameTable table;
    const char* text;
    int32_t want;
  } cases[] = {
      {NameTable::SystemObjects, "firmkey2", 5},
      {NameTable::SystemObjects, " FirmKey2", 0},
      {NameTable::SystemObjects, "FirmKey5", 16},
      {NameTable::SystemObjects, "no ir", 25222},
      {NameTable::SystemObjects, "Jump Information Page", 1296},
      {NameTable::SystemObjects, "[None]", 0},
      {NameTable::Levels, "Level4", 100},
      {NameTable::Levels, "Level5", 50},
      {NameTable::Levels, "off", 0},
      {NameTable::MediaTypes, "Pictures", 8},
      {NameTable::MediaTypes, "Video", 1},
      {NameTable::KeyBehaviours, "SendIROnly", 1},
      {NameTable::KeyBehaviours, "whatever", 3},
      {NameTable::AnimationModes, "PageOnly", 1},
      {NameTable::AnimationModes, "sometimes", 3},
      {NameTable::Languages, "dutch", 3},
      {NameTable::Languages, "Klingon", 0},
      {NameTable::TimeFormats, "am/pm", 1},
      {NameTable::TimeFormats, "24h", 2},
      {NameTable::WiFiModes, "MANAGED", 1},
      {NameTable::EncryptionModes, "WEP128", 2},
      {NameTable::EncryptionModes, "WPA2", 0},
      {NameTable::Parity, "Space", 4},
  };
  for (const auto& c : cases) EXPECT_EQ(LookupName(c.table, c.text), c.want) << c.text;
}

// A character that cannot be converted costs one question mark, not one for each of its bytes: the
// three bytes E4 B8 AD give a single "?".
TEST(TextForms, Utf8BecomesWindows1252) {
  EXPECT_EQ(Utf8ToAnsi("Caf\xC3\xA9"), "Caf\xE9");
  EXPECT_EQ(Utf8ToAnsi("\xE2\x82\xAC"), "\x80");  // euro sign
  EXPECT_EQ(Utf8ToAnsi("\xE4\xB8\xAD"), "?");     // not in the code page
  EXPECT_EQ(Utf8ToAnsi("ab\xC3"), "ab?");         // cut sequence
  EXPECT_EQ(Utf8ToAnsi("plain text"), "plain text");
  // The bytes Windows-1252 leaves undefined come back as themselves.
  EXPECT_EQ(Utf8ToAnsi("\xC2\x81\xC2\x8D\xC2\x8F\xC2\x90\xC2\x9D"), "\x81\x8D\x8F\x90\x9D");
}

// The numbers are hexadecimal, and an entry counts only once its semicolon is reached, so an
// unfinished last one is dropped. A part that cannot be read leaves itself and the parts after it
// at 0, yet the entry stays in the list, as "x:zz;" shows.
TEST(TextForms, FontMappingSetting) {
  struct Case {
    const char* text;
    std::vector<std::array<int32_t, 3>> want;
  } cases[] = {
      {"x:80-9f=c0;a0-ff=20", {{0x80, 0x9F, 0xC0}}},
      {"x:80-9f=c0;a0-ff=20;", {{0x80, 0x9F, 0xC0}, {0xA0, 0xFF, 0x20}}},
      {"x:80-9f=c0", {}},
      {"x:zz;", {{0, 0, 0}}},
      {"80-81=5;", {{0x80, 0x81, 5}}},    // no colon: the text is used whole
      {"a:b:c0-ff=350;", {{0xB, 0, 0}}},  // only the first colon is dropped: "b:c0..." reads b
      {"x:c0-ff;", {{0xC0, 0xFF, 0}}},
  };
  for (const auto& c : cases) {
    const FontMapping m = ParseFontMapping(c.text);
    // Must stop the test on a difference: the loop below runs to m.size() and would index past the
    // end of c.want if the parser gave more entries.
    ASSERT_EQ(m.size(), c.want.size()) << c.text;
    for (size_t i = 0; i < m.size(); ++i) {
      EXPECT_EQ(m[i].low, c.want[i][0]) << c.text;
      EXPECT_EQ(m[i].high, c.want[i][1]) << c.text;
      EXPECT_EQ(m[i].offset, c.want[i][2]) << c.text;
    }
  }
}

TEST(TextEncoding, Vectors) {
  const FontMapping none;
  // Moves 0xC0-0xFF to U+0410-U+044F; 0xE9 becomes 0x439, in UTF-8 D0 B9.
  const FontMapping cyrillic = {{0xC0, 0xFF, 0x350}};
  struct Case {
    const char* name;
    std::string in;
    FontMapping mapping;
    std::string want;
  } cases[] = {
      {"E9 without mapping", Bytes({0xE9}), none, Bytes({0xEF, 0x83, 0xA9})},
      {"E9 mapped", Bytes({0xE9}), cyrillic, Bytes({0xD0, 0xB9})},
      {"7F", Bytes({0x7F}), none, Bytes({0xEF, 0x81, 0xBF})},
      {"ASCII untouched", "Hello", cyrillic, "Hello"},
      {"range below 127 has no effect", "AB", {{0x00, 0xFF, 0x10}}, "AB"},
      {"last matching range wins",
       Bytes({0xE9}),
       {{0xC0, 0xFF, 0x10}, {0xE0, 0xEF, 0x350}},
       Bytes({0xD0, 0xB9})},
      {"zero ends the text", Bytes({'a', 0, 'b'}), none, "a"},
      // Mapped values that the two-byte form cannot hold get their proper form.
      {"mapped beyond 0x7FF", Bytes({0xE9}), {{0xE9, 0xE9, 0x1000}}, Bytes({0xE1, 0x83, 0xA9})},
      {"mapped below 0x80", Bytes({0xE9}), {{0xE9, 0xE9, -0xA8}}, "A"},
      {"mapped to a surrogate",
       Bytes({0xE9}),
       {{0xE9, 0xE9, 0xD800 - 0xE9}},
       Bytes({0xEF, 0x83, 0xA9})},
      {"wraps to zero", Bytes({0xE9}), {{0xE9, 0xE9, 0x10000 - 0xE9}}, Bytes({0xEF, 0x83, 0xA9})},
  };
  for (const auto& c : cases) EXPECT_EQ(EncodeText(c.in, c.mapping), c.want) << c.name;
}

// Every encoded output is valid UTF-8, whatever the mapping.
TEST(TextEncoding, AnyMappingGivesValidUtf8) {
  // Starts at 1 because a zero byte would end the text and leave the other values untested.
  std::string all;
  for (int c = 1; c < 256; ++c) all += static_cast<char>(c);
  // The offsets reach the edges of the UTF-8 forms: 0xFF + 0x700 is 0x7FF, the last two-byte
  // value, 0x80 + 0xD780 is 0xD800, the first surrogate, and -0x100 makes every byte's sum
  // negative.
  for (int32_t offset : {0, 1, 0x7F, 0x700, 0x800, 0xD700, 0xD780, 0xFF00, -0x7F, -0x100}) {
    const std::string out = EncodeText(all, {{0x00, 0xFF, offset}});
    size_t i = 0;
    while (i < out.size()) {
      const auto c = static_cast<uint8_t>(out[i]);
      // A stray continuation byte or a four-byte lead gives 0 and fails the next check, which also
      // keeps the loop from standing still.
      size_t len = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : 0;
      ASSERT_NE(len, 0u) << "offset " << offset;
      // Checked before the continuation bytes are read, so that a cut sequence fails here and is
      // not read past its end.
      ASSERT_LE(i + len, out.size());
      uint32_t cp = len == 1 ? c : len == 2 ? (c & 0x1F) : (c & 0x0F);
      for (size_t k = 1; k < len; ++k) {
        const auto cc = static_cast<uint8_t>(out[i + k]);
        ASSERT_EQ(cc & 0xC0, 0x80) << "offset " << offset;
        cp = (cp << 6) | (cc & 0x3F);
      }
      // A value must use its shortest form: C1 81 would decode to 0x41, which belongs in one byte.
      EXPECT_FALSE(len == 2 && cp < 0x80) << "overlong, offset " << offset;
      EXPECT_FALSE(len == 3 && cp < 0x800) << "overlong, offset " << offset;
      EXPECT_FALSE(cp >= 0xD800 && cp <= 0xDFFF) << "surrogate, offset " << offset;
      i += len;
    }
  }
}

// An empty text still counts as set, so hasText tells "never set" from "set to nothing". The flag
// chooses whether the text is encoded, and only then does a zero cut it.
TEST(StringRecord, EncodeFlagAndLength) {
  const FontMapping none;
  String s;
  EXPECT_FALSE(s.hasText());
  s.setText("", true, none);
  EXPECT_TRUE(s.hasText());
  EXPECT_EQ(s.text(), "");
  s.setText(Bytes({'a', 0, 'b'}), false, none);
  EXPECT_EQ(s.text(), Bytes({'a', 0, 'b'}));  // without encoding the given length stays
  s.setText(Bytes({'a', 0, 'b'}), true, none);
  EXPECT_EQ(s.text(), "a");
  auto c = s.copy();
  EXPECT_EQ(c->text(), "a");
  EXPECT_EQ(c->isCopy, 1);
}

}  // namespace
