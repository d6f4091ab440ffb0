// Structural check of a binary configuration image, independent of the code that
// wrote it: walks the records from the root by their layouts and reports every
// reference that does not land on a record start of the expected kind, and every
// segment whose written extent differs from its sized size.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "binforge/Store.h"

namespace bftest {

struct CheckReport {
  std::vector<std::string> problems;
  std::map<uint32_t, uint16_t> records;  // offset -> type code of every record reached
  bool ok() const { return problems.empty(); }
  std::string text() const;
};

// Without a layout (a file written by the exports) the segment checks are left out.
CheckReport CheckImage(const std::vector<uint8_t>& image, const binforge::Layout* layout);

// One action of an action list as the remote reads it: its record type and
// offset, and its main value (a delay's milliseconds, a jump's page record,
// a special action's code; 0 for other kinds).
struct ActionEntry {
  uint16_t type = 0;
  uint32_t offset = 0;
  uint32_t value = 0;
};
// The actions of the list behind a button (record 501) or a key (175, 176)
// at `owner`, in order; empty when it has none or the record is no owner.
std::vector<ActionEntry> ReadActions(const std::vector<uint8_t>& image, uint32_t owner);
// The bytes an IR code action (record 351) sends: its code data; empty
// for another record or a code without data.
std::vector<uint8_t> ReadIrCode(const std::vector<uint8_t>& image, const ActionEntry& action);
// The offsets of every record of a type that the check reached.
std::vector<uint32_t> RecordsOfType(const CheckReport& report, uint16_t type);

uint16_t Get16(const std::vector<uint8_t>& img, uint32_t at);
uint32_t Get32(const std::vector<uint8_t>& img, uint32_t at);
std::vector<uint8_t> ReadFile(const std::string& path);

}  // namespace bftest
