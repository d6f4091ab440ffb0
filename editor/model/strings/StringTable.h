// The editor's string table: message, description and label texts by id,
// shared by the model and the GUI. Texts are code-page bytes.
#pragma once

#include <string>

enum : int {
  IDS_DELAY_DESCRIPTION = 33013,         // %g seconds
  IDS_ALIAS_JUMP_DESCRIPTION = 33015,    // device label, page label
  IDS_ALIAS_DEVICE_DESCRIPTION = 33016,  // device label
  IDS_ALIAS_KEY_DESCRIPTION = 33017,     // device label, key label
  IDS_ALIAS_BUTTON_DESCRIPTION = 33018,  // device, page, button labels
  IDS_IR_UNNAMED_CODE = 33019,
  IDS_TOO_MANY_ACTIONS = 33020,  // maximum count
  IDS_FIRMKEY_TIP = 32996,       // key name
  IDS_STATUS_FORMAT_PAGENUMBER = 33118,
  IDS_STATUS_FORMAT_TIME = 33119,
  IDS_STATUS_FORMAT_DATE = 33120,
  IDS_SOUND_DESCRIPTION = 33137,  // sound name
  IDS_RELAY_DESCRIPTION = 33171,  // extender, port, state
  IDS_TIP_INSERT_RELAY = 33208,
  IDS_TIP_INSERT_POWERSENSE = 33210,
  IDS_LEGACY_DESCRIPTION = 33190,
  IDS_EXTENDERS_HELP = 33236,
  IDS_POWERSENSE_START_DESCRIPTION = 33253,  // extender, port number, condition
  IDS_POWERSENSE_NO_EXTENDER = 33264,
  IDS_POWERSENSE_END_DESCRIPTION = 33265,
  IDS_TIP_POWERSENSE_GREYED = 33337,
  IDS_TIP_RELAY_GREYED = 33338,
  IDS_TIP_POWERSENSE_SYSTEM = 33339,
};

// The text of an id; an empty text for an id the table does not hold.
const char* LoadStringById(int id);

// The text of an id used as a printf format. Only the ids above whose
// comment names arguments take them, in that order.
std::string FormatStringById(int id, ...);
