// Text forms of the XML configuration: numbers, value names, escaped text and
// the font-mapping setting.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "Records.h"

namespace binforge {

// C library unsigned conversion (strtoul) for base 10 or 16 with 32-bit results:
// leading blanks, optional sign, optional "0x" in base 16; stops at the first other
// character; no digits give 0; a minus sign negates in 32 bits; overflow saturates.
uint32_t StrToUL(std::string_view text, int base);

// Element ids: unsigned decimal, leading blanks skipped, stops at the first non-digit.
uint32_t ParseId(std::string_view text);

// "%d %d": up to two signed decimal numbers separated by white space; missing ones 0.
std::pair<int32_t, int32_t> ScanTwoInts(std::string_view text);

// Escaped text: a backslash, one skipped character and two hexadecimal digits stand
// for one byte. An escape cut short by the end of the text uses only the digits that
// are there. At most maxBytes bytes are kept.
std::string DecodeEscaped(std::string_view text, size_t maxBytes = 65535);

// As DecodeEscaped over the first readChars characters, keeping at most maxChars
// bytes; a decoded zero byte ends the text.
std::string DecodeEscapedLimited(std::string_view text, size_t readChars, size_t maxChars);

// Value-name tables.
enum class NameTable {
  SystemObjects,
  KeyBehaviours,
  Languages,
  TimeFormats,
  WiFiModes,
  AnimationModes,
  EncryptionModes,
  Levels,
  Parity,
  MediaTypes,
};
// Whole text compared ignoring ASCII case, in table order; unknown text gives the
// table's default.
int32_t LookupName(NameTable table, std::string_view text);

// XML text arrives as UTF-8; the configuration's texts are Windows-1252 bytes.
// Characters the code page cannot hold, and broken UTF-8, become '?'.
std::string Utf8ToAnsi(std::string_view utf8);

// The "FontMapping" setting: text up to the first colon dropped, entries ended by
// ';' read as "%x-%x=%x" (numbers the entry does not give stay 0).
FontMapping ParseFontMapping(std::string_view value);

}  // namespace binforge
