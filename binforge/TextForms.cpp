/*
 * Turns text from the configuration into numbers, codes and single-byte strings. Two small number
 * readers, ScanInt and ScanHex, move a caller's position along the text, so ScanTwoInts and
 * ParseFontMapping can chain several reads and stop at the first that fails. Value names go
 * through one case-blind search over constant tables, and escapes borrow StrToUL for their hex
 * digits. Nothing here reports an error: bad input ends in zero, a table's default, a saturated
 * number or a replacement character. The functions keep no state between calls.
 */
#include "TextForms.h"

#include <algorithm>
#include <limits>

#include "codepage/include/codepage/CodePage.h"

namespace binforge {

namespace {

// Written out as fixed characters, so the result does not change with the C locale and a negative
// char needs no cast.
bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// Gives -1 for anything that is not a digit in this base, which the scanners use as their stop
// sign: 'f' is 15 in base 16 but -1 in base 10.
int DigitValue(char c, int base) {
  int d = -1;
  if (c >= '0' && c <= '9')
    d = c - '0';
  else if (c >= 'a' && c <= 'z')
    d = c - 'a' + 10;
  else if (c >= 'A' && c <= 'Z')
    d = c - 'A' + 10;
  return d >= 0 && d < base ? d : -1;
}

// Folds A to Z only; bytes from 0x80 up pass unchanged, so accented letters match only in the same
// case.
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualNoCase(std::string_view a, std::string_view b) {
  // Must come first: the loop below indexes b with a's length.
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (Lower(a[i]) != Lower(b[i])) return false;
  }
  return true;
}

// One row of a vocabulary. Several names may share a code, so a code does not lead back to a
// single name.
struct NameCode {
  const char* name;
  int32_t code;
};

// Tables in comparison order.
constexpr NameCode kSystemObjects[] = {
    {"[None]", 0},
    {"FirmKey1", 4},
    {"FirmKey2", 5},
    {"FirmKey3", 6},
    {"FirmKey4", 7},
    {"Clock", 256},
    {"Date", 257},
    {"Battery", 258},
    {"PageNumber", 259},
    {"ActivityName", 260},
    {"Activity", 263},
    {"Tools", 1024},
    {"Home", 1025},
    {"Page Up", 1027},
    {"Page Down", 1028},
    {"Backlight", 1029},
    {"Browse Backward", 1033},
    {"Browse Forward", 1040},
    {"Device Right", 1045},
    {"Device Left", 1046},
    {"Navigate Screen", 1047},
    {"Device Overview", 1048},
    {"Page Overview", 1049},
    {"Jump Information Page", 1296},
    {"No IR", 25222},
    {"FirmKey5", 16},
    {"Settings", 1282},
    {"WiFi", 274},
    {"USB", 275},
};
// Each vocabulary also takes the words that the editor's projects saved so
// far hold (its display texts), after the compiler's own words.
constexpr NameCode kKeyBehaviours[] = {
    {"TurnDisplayOnAndSendIR", 2},      {"TurnDisplayOnOnly", 0},    {"SendIROnly", 1},
    {"Turn Display On and Send IR", 2}, {"Turn Display On only", 0}, {"Send IR only", 1}};
constexpr NameCode kLanguages[] = {
    {"English", 0}, {"German", 1}, {"French", 2}, {"Dutch", 3}, {"Spanish", 4}};
// The codes do not follow the row order: 24H is 2 and AM/PM is 1.
constexpr NameCode kTimeFormats[] = {{"NoTime", 0}, {"24H", 2}, {"AM/PM", 1}};
constexpr NameCode kWiFiModes[] = {{"AdHoc", 0}, {"Managed", 1}};
// "PageOnly" and "Page Only" need separate rows because the comparison ignores case but not
// spaces.
constexpr NameCode kAnimationModes[] = {{"None", 3},      {"Full", 0},
                                        {"PageOnly", 1},  {"ActivitiesOnly", 2},
                                        {"Page Only", 1}, {"Activities Only", 2}};
constexpr NameCode kEncryptionModes[] = {{"OFF", 0}, {"WEP64", 1}, {"WEP128", 2}, {"WPA", 3}};
constexpr NameCode kLevels[] = {{"Off", 0},      {"Level1", 25},  {"Level2", 50},
                                {"Level3", 75},  {"Level4", 100}, {"Level 1", 25},
                                {"Level 2", 50}, {"Level 3", 75}, {"Level 4", 100}};
constexpr NameCode kParity[] = {{"None", 0}, {"Even", 1}, {"Odd", 2}, {"Mark", 3}, {"Space", 4}};
// Each code is a separate bit, unlike the running numbers of the other tables.
constexpr NameCode kMediaTypes[] = {{"Music", 1}, {"Movies", 2}, {"Radio", 4}, {"Pictures", 8}};

template <size_t N>
int32_t Find(const NameCode (&table)[N], std::string_view text, int32_t fallback) {
  for (const NameCode& e : table) {
    // The first match wins, so if a name stood twice in a table, the later row would never be
    // reached.
    if (EqualNoCase(text, e.name)) return e.code;
  }
  return fallback;
}

}  // namespace

uint32_t StrToUL(std::string_view text, int base) {
  size_t i = 0;
  while (i < text.size() && IsBlank(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  // The prefix is skipped only when a hex digit follows it. "0x1F" goes on at "1F" and gives 31,
  // while "0xg" reads the single 0 and stops at the x.
  if (base == 16 && i + 2 < text.size() && text[i] == '0' &&
      (text[i + 1] == 'x' || text[i + 1] == 'X') && DigitValue(text[i + 2], 16) >= 0) {
    i += 2;
  }
  uint64_t value = 0;
  bool overflow = false;
  for (; i < text.size(); ++i) {
    const int d = DigitValue(text[i], base);
    if (d < 0) break;
    // Before this step the value fits in 32 bits, so multiplying by 10 or 16 cannot overflow the
    // 64-bit type.
    value = value * static_cast<uint64_t>(base) + static_cast<uint64_t>(d);
    if (value > std::numeric_limits<uint32_t>::max()) {
      overflow = true;
      value = std::numeric_limits<uint32_t>::max();
    }
  }
  // The flag is tested before the sign, so an overflowing negative number also gives the maximum;
  // negating the clamped value would give 1 instead.
  if (overflow) return std::numeric_limits<uint32_t>::max();
  const auto v = static_cast<uint32_t>(value);
  // Unsigned negation wraps: "-1" becomes 4294967295.
  return negative ? static_cast<uint32_t>(0u - v) : v;
}

// Unlike StrToUL this takes no sign, so "-5" gives 0, the same result as an empty text.
uint32_t ParseId(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && IsBlank(text[i])) ++i;
  uint64_t value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + static_cast<uint64_t>(text[i] - '0');
    if (value > std::numeric_limits<uint32_t>::max()) return std::numeric_limits<uint32_t>::max();
  }
  return static_cast<uint32_t>(value);
}

namespace {
// One "%d": returns false when no number could be read.
bool ScanInt(std::string_view text, size_t& i, int32_t& out) {
  while (i < text.size() && IsBlank(text[i])) ++i;
  // The number is read with a second index. On failure the caller's position has passed the blanks
  // but not a sign.
  size_t j = i;
  bool negative = false;
  if (j < text.size() && (text[j] == '+' || text[j] == '-')) {
    negative = text[j] == '-';
    ++j;
  }
  if (j >= text.size() || text[j] < '0' || text[j] > '9') return false;
  int64_t value = 0;
  for (; j < text.size() && text[j] >= '0' && text[j] <= '9'; ++j) {
    // Once the value reaches 2^32 it stops growing, which keeps it far inside 64 bits, but the
    // remaining digits are still consumed so that the next read does not start in the middle of
    // this number.
    if (value < (int64_t{1} << 32)) value = value * 10 + (text[j] - '0');
  }
  if (negative) value = -value;
  if (value > std::numeric_limits<int32_t>::max()) value = std::numeric_limits<int32_t>::max();
  if (value < std::numeric_limits<int32_t>::min()) value = std::numeric_limits<int32_t>::min();
  out = static_cast<int32_t>(value);
  i = j;
  return true;
}
}  // namespace

std::pair<int32_t, int32_t> ScanTwoInts(std::string_view text) {
  std::pair<int32_t, int32_t> result{0, 0};
  size_t i = 0;
  // The second number is tried only after the first was read: "12,5" gives 12 and 0 because the
  // comma stops the second read, and "x 5" gives 0 and 0.
  if (ScanInt(text, i, result.first)) ScanInt(text, i, result.second);
  return result;
}

std::string DecodeEscaped(std::string_view text, size_t maxBytes) {
  std::string out;
  size_t i = 0;
  while (i < text.size()) {
    char byte;
    if (text[i] == '\\') {
      // The pair after the skipped character; what the text does not hold is absent.
      const size_t from = std::min(i + 2, text.size());
      // Both ends are clamped to the text, so a trailing backslash yields an empty piece, which
      // StrToUL turns into a zero byte. For "\x41" the piece is "41" and the byte is 0x41, the
      // letter A.
      const size_t to = std::min(i + 4, text.size());
      byte = static_cast<char>(StrToUL(text.substr(from, to - from), 16) & 0xFF);
      i += 4;
    } else {
      byte = text[i];
      ++i;
    }
    // Beyond the limit decoding goes on to the end of the text, but the bytes are dropped.
    if (out.size() < maxBytes) out += byte;
  }
  return out;
}

std::string DecodeEscapedLimited(std::string_view text, size_t readChars, size_t maxChars) {
  // The cut counts escaped characters and can split an escape: with readChars 3, "\x41" is read as
  // "\x4" and gives byte 4.
  std::string out = DecodeEscaped(text.substr(0, std::min(readChars, text.size())), maxChars);
  const size_t zero = out.find('\0');
  if (zero != std::string::npos) out.resize(zero);
  return out;
}

int32_t LookupName(NameTable table, std::string_view text) {
  switch (table) {
    case NameTable::SystemObjects:
      return Find(kSystemObjects, text, 0);
    case NameTable::KeyBehaviours:
      // 3 is the code of no row here, so an unknown behaviour stays distinguishable from the known
      // ones.
      return Find(kKeyBehaviours, text, 3);
    case NameTable::Languages:
      return Find(kLanguages, text, 0);
    case NameTable::TimeFormats:
      return Find(kTimeFormats, text, 0);
    case NameTable::WiFiModes:
      return Find(kWiFiModes, text, 0);
    case NameTable::AnimationModes:
      // 3 is also the code of "None", so an unknown mode reads as no animation.
      return Find(kAnimationModes, text, 3);
    case NameTable::EncryptionModes:
      return Find(kEncryptionModes, text, 0);
    case NameTable::Levels:
      return Find(kLevels, text, 50);
    case NameTable::Parity:
      return Find(kParity, text, 0);
    case NameTable::MediaTypes:
      return Find(kMediaTypes, text, 1);
  }
  // Reached only when the argument is a value outside the enumerators.
  return 0;
}

std::string Utf8ToAnsi(std::string_view utf8) {
  // Almost every text is plain ASCII, which both encodings write alike.
  const bool ascii = std::all_of(utf8.begin(), utf8.end(),
                                 [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  if (ascii) return std::string(utf8);
  return codepage::FromUtf8(utf8, '?').bytes;
}

namespace {
// One "%x" of scanf: blanks, sign, optional 0x, hex digits; false when none.
bool ScanHex(std::string_view s, size_t& i, uint32_t& out) {
  // Even the blanks are skipped on the copy, so a failed read leaves the caller's position
  // untouched.
  size_t j = i;
  while (j < s.size() && IsBlank(s[j])) ++j;
  bool negative = false;
  if (j < s.size() && (s[j] == '+' || s[j] == '-')) {
    negative = s[j] == '-';
    ++j;
  }
  if (j + 1 < s.size() && s[j] == '0' && (s[j + 1] == 'x' || s[j + 1] == 'X') && j + 2 < s.size() &&
      DigitValue(s[j + 2], 16) >= 0) {
    j += 2;
  }
  if (j >= s.size() || DigitValue(s[j], 16) < 0) return false;
  uint32_t v = 0;
  for (; j < s.size() && DigitValue(s[j], 16) >= 0; ++j) {
    // Nothing saturates here: beyond eight significant digits the high ones fall out, so
    // "123456789" gives 0x23456789.
    v = v * 16u + static_cast<uint32_t>(DigitValue(s[j], 16));
  }
  out = negative ? 0u - v : v;
  i = j;
  return true;
}
}  // namespace

FontMapping ParseFontMapping(std::string_view value) {
  FontMapping mapping;
  const size_t colon = value.find(':');
  if (colon != std::string_view::npos) value.remove_prefix(colon + 1);
  size_t start = 0;
  // Only text closed by a semicolon counts: "1-2=3;4-5=6" gives one entry. An empty entry still
  // adds a row of three zeros.
  for (size_t semi = value.find(';'); semi != std::string_view::npos;
       start = semi + 1, semi = value.find(';', start)) {
    const std::string_view entry = value.substr(start, semi - start);
    uint32_t n[3] = {0, 0, 0};
    size_t i = 0;
    // Each separator must follow its number directly. "41-5A=3" gives 65, 90 and 3, but "41 -5A=3"
    // stops at the blank and gives 65, 0 and 0.
    if (ScanHex(entry, i, n[0]) && i < entry.size() && entry[i] == '-') {
      ++i;
      if (ScanHex(entry, i, n[1]) && i < entry.size() && entry[i] == '=') {
        ++i;
        ScanHex(entry, i, n[2]);
      }
    }
    mapping.push_back(
        {static_cast<int32_t>(n[0]), static_cast<int32_t>(n[1]), static_cast<int32_t>(n[2])});
  }
  return mapping;
}

}  // namespace binforge
