/*
 * Builds IR codes from protocol numbers and writes them as hexadecimal text. Typed values come in
 * through ParseProtocolValue, the Check functions report those out of range, and the Build
 * functions then fill a header and data words and give the code a name. They check nothing
 * themselves, so the checks must come first. HexIrCodeText prints as many words as the header's
 * two lengths announce, which ties those lengths to the words stored.
 */
#include "ProtocolCodes.h"

#include <cstdio>
#include <cstdlib>
#include <optional>

#include "misc/NumberText.h"

namespace ircode {

std::uint16_t HexWord(const tagHexIrCode& code, int index) {
  if (index < 0 || index >= HEX_IR_MAX_DATA) return 0;
  // Each word takes two bytes, low byte first: word 2 lies in bytes 4 and 5, and 0x1234 is stored
  // as 34 12.
  const auto at = static_cast<std::size_t>(index) * 2;
  return static_cast<std::uint16_t>(code.burst[at] | (code.burst[at + 1] << 8));
}

void SetHexWord(tagHexIrCode& code, int index, std::uint16_t value) {
  if (index < 0 || index >= HEX_IR_MAX_DATA) return;
  const auto at = static_cast<std::size_t>(index) * 2;
  code.burst[at] = static_cast<std::uint8_t>(value & 0xff);
  code.burst[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

namespace {

bool In(int v, int low, int high) { return v >= low && v <= high; }

std::string Format(const char* format, int a, int b, int c = 0) {
  char buffer[96];
  std::snprintf(buffer, sizeof buffer, format, a, b, c);
  return buffer;
}

// RC6A as levels of 16-carrier-period units, turned into run lengths.
void MakeRc6aSignal(tagHexIrCode& code, int customer, int system, int command) {
  std::vector<bool> levels;
  auto put = [&](bool level, int units) { levels.insert(levels.end(), units, level); };
  auto bit = [&](bool one) {
    put(one, 1);  // a one is on then off, a zero off then on
    put(!one, 1);
  };
  auto bits = [&](int value, int count) {
    // Highest bit first: value 6 in 3 bits goes out as 1, 1, 0.
    for (int i = count - 1; i >= 0; --i) bit(((value >> i) & 1) != 0);
  };
  put(true, 6);
  put(false, 2);
  bit(true);  // start bit
  bits(0b110, 3);  // mode 6
  put(false, 2);  // trailer bit 0 at double width
  put(true, 2);
  // The width follows from the value: 5 takes 8 bits, 32768 takes 16.
  bits(customer, customer < 128 ? 8 : 16);
  bits(system, 8);
  bits(command, 8);
  put(false, 2);

  // Neighbouring units of equal level merge into one run. The levels begin with on, so even
  // positions are on times and odd ones off times; the first runs are 96, 32, 16, 16.
  std::vector<int> runs;
  for (std::size_t i = 0; i < levels.size();) {
    std::size_t j = i;
    while (j < levels.size() && levels[j] == levels[i]) ++j;
    runs.push_back(static_cast<int>(j - i) * 16);
    i = j;
  }
  if (runs.size() % 2) runs.push_back(0);
  int sum = 0;
  for (int r : runs) sum += r;
  // The last run is the closing off time and takes up the rest of the frame. With an 8-bit
  // customer the levels make 70 units, or 1120 periods, so 2720 are added to it.
  runs.back() += 3840 - sum;  // one frame always lasts 3840 periods
  code.format = 0;
  code.frequency = 0x73;
  code.onceLength = 0;
  // Lengths count on/off pairs, not words.
  code.repeatLength = static_cast<std::uint16_t>(runs.size() / 2);
  for (std::size_t i = 0; i < runs.size() && i < HEX_IR_MAX_DATA; ++i)
    SetHexWord(code, static_cast<int>(i), static_cast<std::uint16_t>(runs[i]));
}

}  // namespace

std::vector<std::string> CheckRcValues(const tagRcValues& v) {
  std::vector<std::string> m;
  switch (v.kind) {
    case RCKIND_RC5:
    case RCKIND_RC5X:
      if (!In(v.system, 0, 31)) m.push_back("The system must be between 0 and 31.");
      if (!In(v.command, 0, 127)) m.push_back("The command must be between 0 and 127.");
      if (v.kind == RCKIND_RC5X && !In(v.data, 0, 63))
        m.push_back("The data must be between 0 and 63.");
      break;
    case RCKIND_RC6A:
      // The gap matters to MakeRc6aSignal: a customer of 200 would go out as 16 bits with the top
      // bit clear.
      if (!In(v.customer, 0, 127) && !In(v.customer, 32768, 65535))
        m.push_back("The customer code must be between 0 and 127 or between 32768 and 65535.");
      [[fallthrough]];
    default:
      if (!In(v.system, 0, 255)) m.push_back("The system must be between 0 and 255.");
      if (!In(v.command, 0, 255)) m.push_back("The command must be between 0 and 255.");
      break;
  }
  return m;
}

std::vector<std::string> CheckRcMmValues(int first, int second, int third) {
  std::vector<std::string> m;
  if (!In(first, 0, 3)) m.push_back("The first value must be between 0 and 3.");
  if (!In(second, 0, 3)) m.push_back("The second value must be between 0 and 3.");
  if (!In(third, 0, 255)) m.push_back("The third value must be between 0 and 255.");
  return m;
}

std::string JoinMessages(const std::vector<std::string>& messages) {
  std::string out;
  // The last message gets a line break too; no messages give an empty string.
  for (const auto& m : messages) out += m + "\r\n";
  return out;
}

tagHexIrCode BuildRcCode(const tagRcValues& v, std::string& name) {
  tagHexIrCode code;
  switch (v.kind) {
    case RCKIND_RC5X:
      name = Format("RC5x %d %d %d", v.system, v.command, v.data);
      code.format = 0x5001;
      break;
    case RCKIND_RC6:
      name = Format("RC6 %d %d", v.system, v.command);
      code.format = 0x6000;
      break;
    case RCKIND_RC6A:
      name = Format("RC6A %d %d %d", v.customer, v.system, v.command);
      code.format = 0x6001;
      break;
    default:
      name = Format("RC5 %d %d", v.system, v.command);
      code.format = 0x5000;
      break;
  }
  code.frequency = 0;
  code.onceLength = 0;
  // Counts pairs of words: RC5 and RC6 show two, while RC5x needs two pairs for its data in the
  // third word. RC5 with system 5 and command 12 gives "5000 0000 0001 0005 000c".
  code.repeatLength = (v.kind == RCKIND_RC5X || v.kind == RCKIND_RC6A) ? 2 : 1;
  auto word = [](int x) { return static_cast<std::uint16_t>(x); };
  if (v.kind == RCKIND_RC6A) {
    // Replaces the format, frequency and lengths set above, so an RC6A code leaves with format 0
    // and its timing as data.
    MakeRc6aSignal(code, v.customer, v.system, v.command);
  } else {
    SetHexWord(code, 0, word(v.system));
    SetHexWord(code, 1, word(v.command));
    SetHexWord(code, 2, word(v.kind == RCKIND_RC5X ? v.data : 0));
    SetHexWord(code, 3, 0);
  }
  return code;
}

tagHexIrCode BuildRcMmCode(int a, int b, int c, std::string& name) {
  name = Format("RC-MM %d %d %d", a, b, c);
  tagHexIrCode code;
  code.format = 0;
  code.frequency = 0x73;
  // Eight pairs match the 16 words built below: six at the start, eight for the third value and
  // two at the end.
  code.onceLength = 8;
  code.repeatLength = 0;
  std::vector<int> words{15, 10, 6, 6 * a + 10, 6, 6 * b + 10};
  // Sends the third value two bits at a time, highest first, each as an off time of 10, 16, 22 or
  // 28. For 180 the pairs are 2, 3, 1, 0, giving 22, 28, 16, 10.
  for (int shift = 6; shift >= 0; shift -= 2) {
    words.push_back(6);
    words.push_back(6 * ((c >> shift) & 3) + 10);
  }
  words.push_back(6);
  words.push_back(122);
  for (std::size_t i = 0; i < words.size(); ++i)
    SetHexWord(code, static_cast<int>(i), static_cast<std::uint16_t>(words[i]));
  return code;
}

std::string HexIrCodeText(const tagHexIrCode& code) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%04x %04x %04x %04x", code.format, code.frequency,
                code.onceLength, code.repeatLength);
  std::string text = buffer;
  int words = 2 * (code.onceLength + code.repeatLength);
  // Lengths that announce more than the data area holds are cut to it.
  if (words > HEX_IR_MAX_DATA) words = HEX_IR_MAX_DATA;
  for (int i = 0; i < words; ++i) {
    std::snprintf(buffer, sizeof buffer, " %04x", HexWord(code, i));
    text += buffer;
  }
  return text;
}

bool ParseProtocolValue(const std::string& text, int& value) {
  std::string t;
  // Blanks go wherever they stand, so "1 2" reads as 12, and a text of blanks alone counts as 0.
  for (char c : text)
    if (c != ' ') t += c;
  if (t.empty()) {
    value = 0;
    return true;
  }
  // These bounds only keep the number well within an int; the protocol's own ranges are left to
  // the Check functions. On failure the caller's value stays unchanged.
  const std::optional<long long> v = numtext::WholeInteger(t, -1000000, 1000000);
  if (!v) return false;
  value = static_cast<int>(*v);
  return true;
}

}  // namespace ircode
