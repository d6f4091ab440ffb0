// The code page of the configuration's texts. Labels, names and scripts are
// 8-bit bytes in the model and in the files; this converts them to and from
// Unicode. The table is Windows-1252 made total: the five bytes that code
// page leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) stand for the C1
// control characters of the same value, so every byte survives a round trip.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace codepage {

// The Unicode character of one byte (defined for all 256 bytes).
char32_t ToUnicode(unsigned char byte);
inline char32_t ToUnicode(char byte) { return ToUnicode(static_cast<unsigned char>(byte)); }

// The byte of a Unicode character, or nothing when the code page cannot hold it.
std::optional<unsigned char> FromUnicode(char32_t codePoint);

// Appends the UTF-8 form of a character. A surrogate or a value above
// U+10FFFF has none and appends U+FFFD.
void AppendUtf8(std::string& out, char32_t codePoint);

// 8-bit text to UTF-8 (never fails).
std::string ToUtf8(std::string_view bytes);

// Result of turning Unicode text into the code page.
struct Encoded {
  std::string bytes;              // the text, with the replacement where a character failed
  std::size_t unrepresentable;    // characters the code page cannot hold
  std::size_t malformed;          // broken UTF-8 sequences (each counted and replaced once)
  char32_t firstUnrepresentable;  // the first character that could not be held (0 if none)
  bool ok() const { return unrepresentable == 0 && malformed == 0; }
  // Adds one character: its byte, or `replacement` counted as not held.
  void Append(char32_t cp, char replacement);
};

// UTF-8 to 8-bit text. Every character the code page cannot hold, and every
// maximal broken UTF-8 sequence (overlong forms, surrogates and values above
// U+10FFFF included), becomes `replacement` and is counted.
Encoded FromUtf8(std::string_view utf8, char replacement = '?');

// UTF-8 to 8-bit text, or nothing when any character cannot be held or the
// UTF-8 is broken.
std::optional<std::string> FromUtf8Exact(std::string_view utf8);

}  // namespace codepage
