// The serial settings of an RS-232 action: the codes the action and the
// settings store, and the combo entries that show them.
#pragma once

#include <string>
#include <vector>

namespace ircode {

const std::vector<std::string>& Rs232BaudEntries();      // "2400" .. "115200"
const std::vector<std::string>& Rs232ParityEntries();    // None, Even, Odd
const std::vector<std::string>& Rs232DataBitsEntries();  // 7, 8
const std::vector<std::string>& Rs232StopBitsEntries();  // 1, 2

inline constexpr int RS232_DEFAULT_BAUD_CODE = 4;  // 9600
inline constexpr int RS232_DEFAULT_DATABITS_CODE = 3;  // 8 bits

struct tagRs232Codes {
  int baud = -1;
  int parity = -1;
  int dataBits = -1;
  int stopBits = -1;
};

struct tagRs232Entries {
  int baud = 0;
  int parity = 0;
  int dataBits = 0;
  int stopBits = 0;
};

// Entries for stored codes. A code that is missing (as for a new user) or
// out of range selects 9600 baud, no parity, 8 data bits, 1 stop bit.
tagRs232Entries Rs232EntriesFromCodes(const tagRs232Codes& codes);
// Codes to store for the chosen entries: baud entry + 2, parity entry,
// data bits entry + 2, stop bits 0 for "1" and 2 for "2".
tagRs232Codes Rs232CodesFromEntries(const tagRs232Entries& entries);

}  // namespace ircode
