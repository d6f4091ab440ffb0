// Text forms shared by the reader and the writer.
#include <strings.h>

#include <cstdlib>

#include "Markweave.h"
#include "MarkweaveInternal.h"
#include "codepage/include/codepage/CodePage.h"

namespace markweave {
namespace {

// Converts values between the forms held in memory and the forms written as text, in both
// directions. EscapeText turns arbitrary bytes into printable ASCII, and UnescapeText undoes it
// with HexValue reading the digits. Two small tables back the remaining pairs: Wi-Fi timeouts map
// between list index and minutes, and media types between number and name. The functions keep no
// state, so they can be called in any order.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string EscapeText(std::string_view bytes) {
  static const char* kDigits = "0123456789ABCDEF";
  std::string out;
  out.reserve(bytes.size());
  for (char ch : bytes) {
    auto c = static_cast<unsigned char>(ch);
    // The backslash is escaped too, as "\x5C"; left bare, it would read back as the start of an
    // escape.
    if (c < 0x20 || c >= 0x7F || c == '\\') {
      out += "\\x";
      out += kDigits[c >> 4];
      out += kDigits[c & 15];
    } else {
      out += ch;
    }
  }
  return out;
}

std::string UnescapeText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      out += text[i];
      continue;
    }
    // One skipped character, then up to two hex digits.
    std::size_t at = i + 2;
    int value = 0;
    int digits = 0;
    while (digits < 2 && at < text.size() && HexValue(text[at]) >= 0) {
      value = value * 16 + HexValue(text[at]);
      ++at;
      ++digits;
    }
    out += static_cast<char>(value);
    // The loop's ++i follows, so i stops one short of the next unread character: for "\x41" at 0,
    // at ends as 4 and i becomes 3. A lone backslash at the end is clamped to the text's size.
    i = (at > text.size() ? text.size() : at) - 1;
  }
  return out;
}

std::string Cp1252ToUtf8(std::string_view bytes) { return codepage::ToUtf8(bytes); }

std::string Utf8ToCp1252(std::string_view utf8) {
  // Plain ASCII (nearly every text of a configuration) is the same bytes in
  // both.
  bool ascii = true;
  for (char c : utf8) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
  if (ascii) return std::string(utf8);
  return codepage::FromUtf8(utf8, '?').bytes;
}

namespace {
constexpr int kWifiMinutes[] = {0, 15, 30, 60, 120, 240, 480, 720, 1440};
}  // namespace

int WifiTimeOutMinutes(int index) { return index >= 0 && index < 9 ? kWifiMinutes[index] : 0; }

int WifiTimeOutIndex(int value) {
  for (int i = 0; i < 9; ++i)
    if (kWifiMinutes[i] == value) return i;
  // Minutes are matched before this, so 15 gives index 1, while 5 is no entry of the table and is
  // taken as an index itself.
  if (value >= 0 && value < 9) return value;
  // Any other number of minutes: the nearest entry.
  int best = 0;
  for (int i = 1; i < 9; ++i)
    if (std::abs(kWifiMinutes[i] - value) < std::abs(kWifiMinutes[best] - value)) best = i;
  // A tie keeps the lower index: 45 is as near to 30 as to 60 and gives 2.
  return best;
}

namespace {
constexpr const char* kMediaTypes[] = {"Music", "Movies", "Radio", "Pictures"};
}  // namespace

const char* MediaTypeName(int value) {
  return value >= 0 && value < 4 ? kMediaTypes[value] : nullptr;
}

int MediaTypeFromName(const std::string& name) {
  // The compiler compares the whole text, ignoring case only.
  for (int i = 0; i < 4; ++i)
    if (strcasecmp(name.c_str(), kMediaTypes[i]) == 0) return i;
  return -1;
}

// Blanks are skipped wherever they stand and ASCII case is ignored, so "Level 1" equals "level1".
bool SameWord(const std::string& a, const std::string& b) {
  auto next = [](const std::string& s, size_t& i) {
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    return i < s.size();
  };
  size_t i = 0, j = 0;
  while (true) {
    const bool moreA = next(a, i), moreB = next(b, j);
    if (!moreA || !moreB) return moreA == moreB;
    char x = a[i++], y = b[j++];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
    if (x != y) return false;
  }
}

}  // namespace markweave
