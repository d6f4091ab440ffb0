/*
 * Translates between the serial codes that are stored and the positions in the combo lists.
 * Rs232EntriesFromCodes replaces a code that falls outside its list with a default, while
 * Rs232CodesFromEntries converts back without checks, so its input must already be valid
 * positions.
 */
#include "Rs232Codes.h"

namespace ircode {

const std::vector<std::string>& Rs232BaudEntries() {
  static const std::vector<std::string> e{"2400",  "4800",  "9600",  "14400", "19200",
                                          "28800", "31250", "38400", "57600", "115200"};
  return e;
}
const std::vector<std::string>& Rs232ParityEntries() {
  static const std::vector<std::string> e{"None", "Even", "Odd"};
  return e;
}
const std::vector<std::string>& Rs232DataBitsEntries() {
  static const std::vector<std::string> e{"7", "8"};
  return e;
}
const std::vector<std::string>& Rs232StopBitsEntries() {
  static const std::vector<std::string> e{"1", "2"};
  return e;
}

namespace {

int EntryOr(int entry, std::size_t count, int fallback) {
  return entry >= 0 && static_cast<std::size_t>(entry) < count ? entry : fallback;
}

}  // namespace

tagRs232Entries Rs232EntriesFromCodes(const tagRs232Codes& c) {
  tagRs232Entries e;
  // Code 4 gives position 2, "9600"; a missing code of -1 gives -3, which EntryOr replaces with 4
  // - 2 = 2.
  e.baud = EntryOr(c.baud - 2, Rs232BaudEntries().size(), RS232_DEFAULT_BAUD_CODE - 2);
  e.parity = EntryOr(c.parity, Rs232ParityEntries().size(), 0);
  e.dataBits =
      EntryOr(c.dataBits - 2, Rs232DataBitsEntries().size(), RS232_DEFAULT_DATABITS_CODE - 2);
  // Codes 0 and 1 both select "1", and 2 selects "2"; 3 gives position 2, past the end, and falls
  // back to "1".
  e.stopBits = EntryOr(c.stopBits > 0 ? c.stopBits - 1 : 0, Rs232StopBitsEntries().size(), 0);
  return e;
}

tagRs232Codes Rs232CodesFromEntries(const tagRs232Entries& e) {
  tagRs232Codes c;
  c.baud = e.baud + 2;
  c.parity = e.parity;
  c.dataBits = e.dataBits + 2;
  c.stopBits = e.stopBits == 1 ? 2 : 0;
  return c;
}

}  // namespace ircode
