/*
 * Looks up the editor's texts by id and fills in the ones that are printf formats. Both public
 * functions go through one table that is built on the first call and not changed afterwards.
 * Formatting starts from the plain lookup, so an unknown id ends as an empty text either way.
 */
#include "StringTable.h"

#include <cstdarg>
#include <cstdio>
#include <unordered_map>

namespace {

const std::unordered_map<int, const char*>& Table() {
  // The texts are string literals, so a pointer handed out stays valid for the whole run and must
  // not be freed.
  static const std::unordered_map<int, const char*> table = {
      {IDS_DELAY_DESCRIPTION, "Delay %.2f sec"},
      {IDS_ALIAS_JUMP_DESCRIPTION, "Jump to %s - %s"},
      {IDS_ALIAS_DEVICE_DESCRIPTION, "Jump to device %s"},
      {IDS_ALIAS_KEY_DESCRIPTION, "Run key %s - %s"},
      {IDS_ALIAS_BUTTON_DESCRIPTION, "Run button %s - %s - %s"},
      {IDS_IR_UNNAMED_CODE, "Unnamed IR code"},
      {IDS_TOO_MANY_ACTIONS, "An action list can hold at most %d actions."},
      {IDS_FIRMKEY_TIP, "%s (double-click to edit its label)"},
      {IDS_STATUS_FORMAT_PAGENUMBER, "%d/%d"},
      {IDS_STATUS_FORMAT_TIME, "%H:%M"},
      {IDS_STATUS_FORMAT_DATE, "%d.%m.%Y"},
      {IDS_SOUND_DESCRIPTION, "Play sound %s"},
      {IDS_RELAY_DESCRIPTION, "Relay %s %s: %s"},
      {IDS_LEGACY_DESCRIPTION, "Database IR code"},
      {IDS_EXTENDERS_HELP,
       "An extender is a box on the network that sends the remote's IR codes where the remote "
       "cannot reach. Tick a slot to add the extender with that number.\n\n"
       "A basic extender sends IR codes only; an advanced extender also switches relays and "
       "senses whether a device is on (power sense).\n\n"
       "Give an extender a fixed address when the network does not assign it one."},
      {IDS_POWERSENSE_START_DESCRIPTION, "Power sense %s port %d is %s"},
      {IDS_POWERSENSE_NO_EXTENDER, "Power sense (no advanced extender)"},
      {IDS_POWERSENSE_END_DESCRIPTION, "End of power sense"},
      {IDS_TIP_INSERT_RELAY, "Insert relay"},
      {IDS_TIP_INSERT_POWERSENSE, "Insert power sense"},
      {IDS_TIP_RELAY_GREYED,
       "Insert relay: needs an advanced extender in the configuration, and cannot go inside a "
       "power-sense block"},
      {IDS_TIP_POWERSENSE_GREYED,
       "Insert power sense: needs an advanced extender on this device, and cannot go inside a "
       "power-sense block"},
      {IDS_TIP_POWERSENSE_SYSTEM, "Power sense is not available on the system device"},
  };
  return table;
}

}  // namespace

const char* LoadStringById(int id) {
  auto it = Table().find(id);
  return it == Table().end() ? "" : it->second;
}

std::string FormatStringById(int id, ...) {
  const char* format = LoadStringById(id);
  va_list args;
  va_start(args, id);
  // A va_list is used up by the call that reads it, and the arguments are read twice: the copy
  // serves the measuring pass, the original the writing pass.
  va_list copy;
  va_copy(copy, args);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
  // Without a buffer this only returns the length needed. Zero for an empty text and a negative
  // number on an error both leave the result empty.
  int n = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  std::string out;
  if (n > 0) {
    // One byte more for the terminating null, cut off again below: "Play sound %s" with "Beep" has
    // 15 characters, so 16 bytes are made and 15 kept.
    out.resize(static_cast<std::size_t>(n) + 1);
    std::vsnprintf(out.data(), out.size(), format, args);
    out.resize(static_cast<std::size_t>(n));
  }
#pragma GCC diagnostic pop
  va_end(args);
  return out;
}
