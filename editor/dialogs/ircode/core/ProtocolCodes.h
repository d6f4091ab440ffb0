// IR codes built from protocol values (RC5, RC5x, RC6, RC6A and RC-MM) in
// the four-word hexadecimal form: the checks of the values, the names the
// codes get, and the generated signals of RC6A and RC-MM.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "model/datamodel/ValueTypes.h"

namespace ircode {

// tagHexIrCode: four header words (lengths in pairs of words) and up to 512
// data words, kept as bytes, low byte first.
inline constexpr int HEX_IR_MAX_DATA = 512;
std::uint16_t HexWord(const tagHexIrCode& code, int index);
void SetHexWord(tagHexIrCode& code, int index, std::uint16_t value);

enum : int { RCKIND_RC5 = 0, RCKIND_RC5X = 1, RCKIND_RC6 = 2, RCKIND_RC6A = 3 };

struct tagRcValues {
  int kind = RCKIND_RC5;
  int system = 0;
  int command = 0;
  int customer = 0;  // RC6A only
  int data = 0;      // RC5x only
};

// The messages of the values out of range, in the order shown; empty when
// the values are fine.
std::vector<std::string> CheckRcValues(const tagRcValues& values);
std::vector<std::string> CheckRcMmValues(int first, int second, int third);
// The messages joined as the warning box shows them ("\r\n" after each).
std::string JoinMessages(const std::vector<std::string>& messages);

// The code and its name for checked values.
tagHexIrCode BuildRcCode(const tagRcValues& values, std::string& name);
tagHexIrCode BuildRcMmCode(int first, int second, int third, std::string& name);

// The text form: four header words, then the data words of both sequences.
std::string HexIrCodeText(const tagHexIrCode& code);

// A value typed into a page's edit: empty counts as 0; false when it is
// not a number at all.
bool ParseProtocolValue(const std::string& text, int& value);

}  // namespace ircode
