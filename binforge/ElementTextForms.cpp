// The text forms the element values are written in: colours, transparency,
// directions, RS-232 commands and IR codes.
#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "Elements.h"
#include "TextForms.h"
#include "raycode/RayCode.h"

namespace binforge {

// ------------------------------------------------------------------ text forms

uint32_t PackColour(std::string_view text) {
  // A number missing from the text stays -1 and fills its place and all bits above it with ones.
  // "10 20" gives 0xFFFF140A and a text without numbers 0xFFFFFFFF.
  int v[3] = {-1, -1, -1};
  const std::string t(text);
  std::sscanf(t.c_str(), "%d %d %d", &v[0], &v[1], &v[2]);
  const uint32_t r = static_cast<uint32_t>(v[0]), g = static_cast<uint32_t>(v[1]),
                 b = static_cast<uint32_t>(v[2]);
  // Red ends up in the lowest byte: "255 128 0" gives 0x000080FF.
  return (((b << 8) | g) << 8) | r;
}

// Packs the other way round from PackColour, with red in the top byte and the lowest byte zero:
// "255 128 0" gives 0xFF800000. A text without a number gives 0.
uint32_t PackTransparency(std::string_view text) {
  int v[3] = {-1, -1, -1};
  const std::string t(text);
  if (std::sscanf(t.c_str(), "%d %d %d", &v[0], &v[1], &v[2]) < 1) return 0;
  const uint32_t r = static_cast<uint32_t>(v[0]), g = static_cast<uint32_t>(v[1]),
                 b = static_cast<uint32_t>(v[2]);
  return ((((r << 8) | g) << 8) | b) << 8;
}

// Several words share a code, so a value has meaning only together with the property it was set
// for. The match is exact in case, and an unknown word gives 0, the same as HORIZONTAL.
uint8_t DirectionCode(std::string_view w) {
  static constexpr std::pair<std::string_view, uint8_t> kWords[] = {
      {"VERTICAL", 1},      {"HORIZONTAL", 0},    {"LEFT", 3},
      {"RIGHT", 2},         {"DOWN", 1},          {"UP", 0},
      {"LEFT_TO_RIGHT", 0}, {"RIGHT_TO_LEFT", 1}, {"TOP_TO_BOTTOM", 2},
      {"BOTTOM_TO_TOP", 3},
  };
  for (const auto& [word, code] : kWords)
    if (w == word) return code;
  return 0;
}

std::vector<uint8_t> DecodeSerialCommand(std::string_view text, bool hex) {
  std::vector<uint8_t> out;
  if (hex) {
    std::string_view rest = text;
    // Splits at single spaces and keeps the low byte of each number, so "1B 0D" gives two bytes
    // and "1FF" gives FF. One space at the end adds nothing.
    while (!rest.empty()) {
      const size_t sp = rest.find(' ');
      const std::string_view piece = rest.substr(0, sp);
      out.push_back(static_cast<uint8_t>(StrToUL(piece, 16) & 0xFF));
      if (sp == std::string_view::npos) break;
      rest.remove_prefix(sp + 1);
    }
    return out;
  }
  for (size_t i = 0; i < text.size();) {
    const char c = text[i];
    if (c != '\\') {
      out.push_back(static_cast<uint8_t>(c));
      ++i;
      continue;
    }
    if (i + 1 >= text.size()) {  // a backslash that ends the text stands for itself
      out.push_back(0x5C);
      ++i;
      continue;
    }
    const char e = text[i + 1];
    switch (e) {
      case '\\':
        out.push_back(0x5C);
        break;
      case 'e':
        out.push_back(0x1B);
        break;
      case 'n':
        out.push_back(0x0A);
        break;
      case 'r':
        out.push_back(0x0D);
        break;
      case 't':
        out.push_back(0x09);
        break;
      case 'x': {
        // Takes at most two digits and moves on by as many as were there: \x41B gives 41 and then
        // the letter B. At the end of the text the piece may be shorter.
        const std::string_view digits = text.substr(i + 2, 2);
        out.push_back(static_cast<uint8_t>(StrToUL(digits, 16) & 0xFF));
        i += 2 + digits.size();
        continue;
      }
      default:
        // An unknown escape gives a zero byte, and its letter is used up with the backslash.
        out.push_back(0);
        break;
    }
    i += 2;
  }
  return out;
}

// Reads a decimal count followed by that many hex bytes: "3 10 20 30; note" gives 10, 20 and 30
// hex. Whatever follows the semicolon or the last counted byte is ignored. On false the vector may
// hold the bytes read so far.
bool ParseCountedBytes(std::string_view text, std::vector<uint8_t>& bytes) {
  bytes.clear();
  const size_t semi = text.find(';');
  if (semi != std::string_view::npos) text = text.substr(0, semi);
  std::string t(text);
  const char* p = t.c_str();
  char* end = nullptr;
  const long count = std::strtol(p, &end, 10);
  if (end == p || count <= 0) return false;
  // Never more bytes than the text can hold: each takes at least two characters.
  if (static_cast<unsigned long>(count) > t.size()) return false;
  p = end;
  for (long i = 0; i < count; ++i) {
    while (*p && std::isspace(static_cast<unsigned char>(*p))) ++p;
    // Stops a sign, which strtoul would accept, and also the end of the text, so a list shorter
    // than its count fails.
    if (!std::isxdigit(static_cast<unsigned char>(*p))) return false;
    const unsigned long b = std::strtoul(p, &end, 16);
    if (end == p) return false;
    bytes.push_back(static_cast<uint8_t>(b & 0xFF));
    p = end;
  }
  return true;
}

// Gives the bytes to store and their format; an empty result with format 0 means failure. The
// result is a copy, so the buffers are free for the next code on this thread.
std::vector<uint8_t> ConvertIrCodeText(std::string_view text, bool isProtected, int32_t& format) {
  format = 0;
  std::vector<uint8_t> result;
  const std::string t(text);
  // The translator writes what it reports and reads no further than the lengths, so
  // the buffers need no clearing, and one pair per thread serves every code (taking
  // and freeing 64 kB per action makes the allocator merge its free memory each time).
  static thread_local const auto inBuf =
      std::make_unique_for_overwrite<uint8_t[]>(RAYCODE_OUTPUT_ROOM);
  static thread_local const auto outBuf =
      std::make_unique_for_overwrite<uint8_t[]>(RAYCODE_OUTPUT_ROOM);
  IrData in{0, 0, inBuf.get()};
  // A protected code is stored as the translator read it, without the step to ECF and without
  // trying a counted byte list.
  if (isProtected) {
    if (ConvertFromString(t.c_str(), &in) == 0 && in.len <= RAYCODE_OUTPUT_ROOM) {
      result.assign(inBuf.get(), inBuf.get() + in.len);
      format = IR_FORMAT_PROTECTED;
    }
    return result;
  }
  std::vector<uint8_t> own;
  if (ConvertFromString(t.c_str(), &in) != 0) {
    // A text the translator cannot read gets a second chance as a counted byte list, which then
    // goes through the ECF step like any other record.
    if (!ParseCountedBytes(text, own) || own.size() > RAYCODE_OUTPUT_ROOM) return result;
    std::copy(own.begin(), own.end(), inBuf.get());
    in.format = IR_FORMAT_UNKNOWN;
    in.len = static_cast<uint16_t>(own.size());
  }
  IrData out{0, 0, outBuf.get()};
  if (ConvertToECF(&in, &out) == 0 && out.len <= RAYCODE_OUTPUT_ROOM) {
    result.assign(outBuf.get(), outBuf.get() + out.len);
    format = IR_FORMAT_ECF;
  }
  return result;
}

}  // namespace binforge
