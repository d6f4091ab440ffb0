/*
 * Translates numeric enumeration values into the names of their constants, for text such as the
 * Dump output, and RS232 codes into baud rates. Tables without gaps go through Dense, where the
 * position in the array is the value, and tables with gaps go through Lookup, which searches for
 * the number. An unknown value gives an empty string and not null, so the result can be passed
 * straight to a %s format. The names are string literals and need no freeing.
 */
#include "Enumerations.h"

#include <algorithm>
#include <iterator>

namespace {

// One row of a table with gaps. The rows need no particular order, and if a number stood twice the
// first row would win.
struct NamedValue {
  int value;
  const char* name;
};

// Sparse tables are small; a linear look-up keeps them readable.
template <std::size_t N>
const char* Lookup(const NamedValue (&table)[N], int value) {
  auto it = std::find_if(std::begin(table), std::end(table),
                         [value](const NamedValue& n) { return n.value == value; });
  return it == std::end(table) ? "" : it->name;
}

// N is deduced from the array, so a name added at the end widens the accepted range by itself. A
// name inserted in the middle would shift the ones after it.
template <std::size_t N>
const char* Dense(const char* const (&names)[N], int value, int first = 0) {
  int i = value - first;
  // The accepted range is 0 to N - 1. Negative numbers are dropped before the cast, which makes
  // both sides of the comparison unsigned.
  if (i < 0 || static_cast<std::size_t>(i) >= N) return "";
  return names[i];
}

}  // namespace

// Covers 0 to 8, for example 6 for ELEMENT_GROUP and 8 for ELEMENT_EXTENDER; 9 gives an empty
// string.
const char* ElementTypeName(int value) {
  static const char* const kNames[] = {
      "ELEMENT_UNKNOWN", "ELEMENT_DEVICE",      "ELEMENT_PAGE",  "ELEMENT_BUTTON",  "ELEMENT_PANEL",
      "ELEMENT_STATUSFIELD", "ELEMENT_GROUP", "ELEMENT_KEY", "ELEMENT_EXTENDER"};
  return Dense(kNames, value);
}

// Device types and page types are numbered separately: 3 is DEVICETYPE_ESCIENT here but
// PAGETYPE_DOT in PageTypeName, so the two must not be exchanged.
const char* DeviceTypeName(int value) {
  static const char* const kNames[] = {"DEVICETYPE_NORMAL", "DEVICETYPE_SYSTEM", "DEVICETYPE_HOME",
                                       "DEVICETYPE_ESCIENT", "DEVICETYPE_LUTRON"};
  return Dense(kNames, value);
}

const char* PageTypeName(int value) {
  static const char* const kNames[] = {
      "PAGETYPE_NORMAL",  "PAGETYPE_SYSTEM", "PAGETYPE_HOME",   "PAGETYPE_DOT",    "PAGETYPE_POT",
      "PAGETYPE_ESCIENT", "PAGETYPE_LUTRON", "PAGETYPE_IMERGE", "PAGETYPE_WMCEPC"};
  return Dense(kNames, value);
}

const char* TransparencyName(int value) {
  static const char* const kNames[] = {"TRANSPARENCY_NONE",  "TRANSPARENCY_BITMAP",
                                       "TRANSPARENCY_UPPERLEFT", "TRANSPARENCY_INDEX",
                                       "TRANSPARENCY_COLOR", "TRANSPARENCY_PIXEL"};
  return Dense(kNames, value);
}

const char* NetworkAddressName(int value) {
  static const char* const kNames[] = {"NETWORKADDRESS_IP", "NETWORKADDRESS_HOSTNAME"};
  return Dense(kNames, value);
}

// The order matters beyond the names: CExtenderElement works out a port's place in its list from
// these numbers, with IR as 0 and POWERSENSE as 3.
const char* ExtenderPortName(int value) {
  static const char* const kNames[] = {"EXTENDERPORT_IR", "EXTENDERPORT_RS232",
                                       "EXTENDERPORT_RELAY", "EXTENDERPORT_POWERSENSE",
                                       "EXTENDERPORT_ETHERNET"};
  return Dense(kNames, value);
}

// Numbering starts at 1, so 1 becomes position 0 and gives ALIAS_JUMP, 4 gives ALIAS_DEVICE, and 0
// becomes -1 and gives an empty string.
const char* AliasTypeName(int value) {
  static const char* const kNames[] = {"ALIAS_JUMP", "ALIAS_KEY", "ALIAS_BUTTON", "ALIAS_DEVICE"};
  return Dense(kNames, value, 1);
}

const char* IrCodeSourceName(int value) {
  static const char* const kNames[] = {"IRCODE_DB", "IRCODE_IR"};
  return Dense(kNames, value);
}

// The firm keys start at 5 here, whereas GidName and HardKeyName place the first one at 4.
const char* SystemObjectName(int value) {
  static const char* const kNames[] = {
      "SYSTEM_OBJECT_NONE",       "SYSTEM_OBJECT_ACTIVITY",   "SYSTEM_OBJECT_BATTERY",
      "SYSTEM_OBJECT_CLOCK",      "SYSTEM_OBJECT_DATE",       "SYSTEM_OBJECT_FIRMKEY1",
      "SYSTEM_OBJECT_FIRMKEY2",   "SYSTEM_OBJECT_FIRMKEY3",   "SYSTEM_OBJECT_FIRMKEY4",
      "SYSTEM_OBJECT_FIRMKEY5",   "SYSTEM_OBJECT_PAGENUMBER", "SYSTEM_OBJECT_SETTINGS",
      "SYSTEM_OBJECT_WIFI",       "SYSTEM_OBJECT_USB",        "SYSTEM_OBJECT_ACTIVITYNAME"};
  return Dense(kNames, value);
}

// Covers 0 to 25. Similar names are distinct values: STATUSFIELD_PAGENUMBERSTATUS is 1 and
// STATUSFIELD_PAGENRSTATUS is 13.
const char* StatusFieldName(int value) {
  static const char* const kNames[] = {"STATUSFIELD_DATETIMESTATUS",
                                       "STATUSFIELD_PAGENUMBERSTATUS",
                                       "STATUSFIELD_BATTERYLOWSTATUS",
                                       "STATUSFIELD_BATTERYLEVELSTATUS",
                                       "STATUSFIELD_ACTIONPLAYSTATUS",
                                       "STATUSFIELD_FREEMEMORYSTATUS",
                                       "STATUSFIELD_LCDCONTRASTSTATUS",
                                       "STATUSFIELD_LCDTIMEOUTSTATUS",
                                       "STATUSFIELD_BACKLIGHTTIMEOUTSTATUS",
                                       "STATUSFIELD_BEEPVOLUMESTATUS",
                                       "STATUSFIELD_ACTIVITYNAMESTATUS",
                                       "STATUSFIELD_TIMESTATUS",
                                       "STATUSFIELD_DATESTATUS",
                                       "STATUSFIELD_PAGENRSTATUS",
                                       "STATUSFIELD_NROFPAGESSTATUS",
                                       "STATUSFIELD_IRWIDGETSTATUS",
                                       "STATUSFIELD_DAYSTATUS",
                                       "STATUSFIELD_MONTHSTATUS",
                                       "STATUSFIELD_YEARSTATUS",
                                       "STATUSFIELD_MODESTATUS",
                                       "STATUSFIELD_MESSAGESTATUS",
                                       "STATUSFIELD_VERSIONINFOSTATUS",
                                       "STATUSFIELD_TWOWAYINFOSTATUS",
                                       "STATUSFIELD_PAGENAMESTATUS",
                                       "STATUSFIELD_USBSTATUS",
                                       "STATUSFIELD_WIFISTATUS"};
  return Dense(kNames, value);
}

// The numbers have wide gaps, so a dense array would be mostly empty. Values inside a gap, such as
// 261 and 262, give an empty string.
const char* GidName(int value) {
  static const NamedValue kNames[] = {
      {0, "GID_NONE"},
      {4, "GID_FIRMKEY1"},
      {5, "GID_FIRMKEY2"},
      {6, "GID_FIRMKEY3"},
      {7, "GID_FIRMKEY4"},
      {256, "GID_STATUS_TIME"},
      {257, "GID_STATUS_DATE"},
      {258, "GID_STATUS_BATTERY"},
      {259, "GID_STATUS_PAGENUMBER"},
      {260, "GID_STATUS_MODULENAME"},
      {263, "GID_STATUS_ACTIONPLAYSTATUS"},
      {264, "GID_STATUS_PAGENAME"},
      {265, "GID_STATUS_LASTUSEPAGENAME"},
      {1024, "GID_MENUMODE"},
      {1025, "GID_DEVICEHOME"},
      {1027, "GID_PAGEUP"},
      {1028, "GID_PAGEDOWN"},
      {1029, "GID_BACKLIGHT"},
      {1033, "GID_PAGE_BACK"},
      {1040, "GID_PAGE_FORWARD"},
      {1045, "GID_NEXTDEVICE"},
      {1046, "GID_PREVDEVICE"},
      {1047, "GID_TOGGLENAVIGATIONMODE"},
      {1048, "GID_DEVICEOVERVIEW"},
      {1049, "GID_PAGEOVERVIEW"},
      {1056, "GID_CURSORKEYWINDOW"},
      {1282, "GID_SETUPMODE"},
      {1296, "GID_INFORMATIONPAGE"},
      {2179, "GID_BATTERYLOW"},
      {25222, "GID_NO_IR"},
  };
  return Lookup(kNames, value);
}

// Values 18, 21 and 26 to 29 have no name. HK_FIRM5 is 30 and does not follow HK_FIRM4 at 7, so
// firm keys cannot be found by counting on from HK_FIRM1. For 23 and 25 the number alone does not
// tell which of the two keys is meant, hence the joined names.
const char* HardKeyName(int value) {
  static const NamedValue kNames[] = {
      {0, "HK_INVALID"},       {1, "HK_BACKLIGHT"},
      {2, "HK_PAGEUP"},        {3, "HK_PAGEDOWN"},
      {4, "HK_FIRM1"},         {5, "HK_FIRM2"},
      {6, "HK_FIRM3"},         {7, "HK_FIRM4"},
      {8, "HK_VOLUMEUP"},      {9, "HK_VOLUMEDOWN"},
      {10, "HK_CHANNELUP"},    {11, "HK_CHANNELDOWN"},
      {12, "HK_CURSORUP"},     {13, "HK_CURSORDOWN"},
      {14, "HK_CURSORLEFT"},   {15, "HK_CURSORRIGHT"},
      {16, "HK_CURSOROK"},     {17, "HK_MUTE"},
      {19, "HK_TX17EXIT"},     {20, "HK_TX17NAVIGATE"},
      {22, "HK_NAVIGATE"},     {23, "HK_QUICKROVE_OR_TX06HOME"},
      {24, "HK_OK"},           {25, "HK_HOME_OR_TX06EXIT"},
      {30, "HK_FIRM5"},        {31, "HK_MENU"},
      {32, "HK_GUIDE"},        {33, "HK_POWER"},
  };
  return Lookup(kNames, value);
}

int Rs232BaudRate(int code) {
  // Code 4 is the default and the compiler sends it as 9600 baud.
  static const int kRates[] = {2400, 4800, 9600, 14400, 19200, 28800, 31250, 38400, 57600, 115200};
  // Ten rates serve the codes 2 to 11: code 2 gives 2400, code 8 gives 31250 and code 11 gives
  // 115200. Other codes give 0, which a caller must catch before dividing by the rate.
  if (code < 2 || code > 11) return 0;
  return kRates[code - 2];
}
