#include "codepage/include/codepage/CodePage.h"

#include <array>
#include <cstdint>
#include <utility>

namespace codepage {
namespace {

// Characters of the bytes 0x80-0x9F. The bytes Windows-1252 leaves undefined
// keep their own value (C1 controls), as the other Windows code-page
// conversions do, so that no byte of a stored text is lost.
constexpr std::array<char32_t, 32> kHigh = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80-87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 88-8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90-97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 98-9F
};

// Decodes the character at `at`: returns 0 and sets `cp` and `length` when the
// sequence is valid, else the length of the broken part (the lead byte and
// the continuation bytes that could still have begun a valid character), so
// that each broken sequence is replaced once.
std::size_t DecodeOne(std::string_view s, std::size_t at, char32_t& cp, std::size_t& length) {
  const auto b0 = static_cast<unsigned char>(s[at]);
  if (b0 < 0x80) {
    cp = b0;
    length = 1;
    return 0;
  }
  std::size_t need;
  unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    need = 1;
    cp = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    need = 2;
    cp = b0 & 0x0F;
    if (b0 == 0xE0) lo = 0xA0;  // overlong
    if (b0 == 0xED) hi = 0x9F;  // surrogates
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    need = 3;
    cp = b0 & 0x07;
    if (b0 == 0xF0) lo = 0x90;  // overlong
    if (b0 == 0xF4) hi = 0x8F;  // above U+10FFFF
  } else {
    return 1;
  }
  for (std::size_t k = 1; k <= need; ++k) {
    if (at + k >= s.size()) return k;
    const auto b = static_cast<unsigned char>(s[at + k]);
    const unsigned char min = k == 1 ? lo : 0x80;
    const unsigned char max = k == 1 ? hi : 0xBF;
    if (b < min || b > max) return k;
    cp = (cp << 6) | (b & 0x3F);
  }
  length = need + 1;
  return 0;
}

}  // namespace

char32_t ToUnicode(unsigned char byte) {
  return byte >= 0x80 && byte < 0xA0 ? kHigh[byte - 0x80] : static_cast<char32_t>(byte);
}

std::optional<unsigned char> FromUnicode(char32_t codePoint) {
  if (codePoint < 0x80 || (codePoint >= 0xA0 && codePoint <= 0xFF))
    return static_cast<unsigned char>(codePoint);
  for (std::size_t i = 0; i < kHigh.size(); ++i)
    if (kHigh[i] == codePoint) return static_cast<unsigned char>(0x80 + i);
  return std::nullopt;
}

void AppendUtf8(std::string& out, char32_t cp) {
  if ((cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) cp = 0xFFFD;
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

std::string ToUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (char b : bytes) AppendUtf8(out, ToUnicode(b));
  return out;
}

void Encoded::Append(char32_t cp, char replacement) {
  if (const auto byte = FromUnicode(cp)) {
    bytes += static_cast<char>(*byte);
  } else {
    bytes += replacement;
    if (unrepresentable++ == 0) firstUnrepresentable = cp;
  }
}

Encoded FromUtf8(std::string_view utf8, char replacement) {
  Encoded result{{}, 0, 0, 0};
  result.bytes.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();) {
    char32_t cp = 0;
    std::size_t length = 0;
    if (const std::size_t bad = DecodeOne(utf8, i, cp, length); bad != 0) {
      result.bytes += replacement;
      ++result.malformed;
      i += bad;
      continue;
    }
    i += length;
    result.Append(cp, replacement);
  }
  return result;
}

std::optional<std::string> FromUtf8Exact(std::string_view utf8) {
  Encoded e = FromUtf8(utf8);
  if (!e.ok()) return std::nullopt;
  return std::move(e.bytes);
}

}  // namespace codepage
