/*
 * Turns the small model values into text and numbers and compares those whose meaning depends on a
 * kind. The functions keep no state and can be called in any order. Setting lists share one
 * bounds-checked lookup that answers an unknown index with an empty text, and callers that want a
 * word for that case put it in themselves. Colours and IP addresses are packed into and out of
 * 32-bit numbers by shifts, where the byte order differs from one form to the other.
 */
#include "ValueTypes.h"

#include <cstdio>
#include <strings.h>

namespace {

// The format must take exactly two ints. With "%d %d" the longest text is 23 characters and the
// end mark, so 32 bytes hold any pair.
std::string Format2(const char* fmt, int a, int b) {
  char buf[32];
  std::snprintf(buf, sizeof buf, fmt, a, b);
  return buf;
}

// N is taken from the array, so a word added to a list widens its range without another change.
// The position of a word is its stored value: new words belong at the end.
template <std::size_t N>
std::string FromList(const char* const (&list)[N], int index) {
  if (index < 0 || static_cast<std::size_t>(index) >= N) return {};
  return list[index];
}

}  // namespace

std::string tagPosition::ToString() const { return Format2("%d %d", x, y); }
std::string tagDimension::ToString() const { return Format2("%d %d", width, height); }

std::string tagExtenderPort::ToString() const {
  static const char* const kWords[] = {"IR Port", "RS-232 Port", "Relay Port", "Power Sense Port",
                                       "Ethernet Port"};
  // Kind 2 with number 3 gives "Relay Port 3"; kind 9 with number 3 gives "Unknown Port 3", the
  // number being kept.
  std::string word = FromList(kWords, kind);
  if (word.empty()) word = "Unknown Port";
  return word + " " + std::to_string(number);
}

std::string tagTextAlignment::ToString() const {
  static const char* const kHorizontal[] = {"LEFT", "CENTER", "RIGHT"};
  static const char* const kVertical[] = {"TOP", "CENTER", "BOTTOM"};
  // An unknown value empties only its own side and the space stays: horizontal 3 with vertical 0
  // gives " TOP".
  return FromList(kHorizontal, horizontal) + " " + FromList(kVertical, vertical);
}

std::string tagRelayState::ToString() const {
  static const char* const kWords[] = {"Open", "Close", "Toggle"};
  std::string word = FromList(kWords, state);
  return word.empty() ? "Unknown" : word;
}

// Red sits in the lowest byte: 0x00FF8000 gives red 0, green 128, blue 255. The top byte is
// ignored and the colour is opaque.
tagColor::tagColor(COLORREF ref)
    : alpha(255),
      red(static_cast<int>(ref & 0xFF)),
      green(static_cast<int>((ref >> 8) & 0xFF)),
      blue(static_cast<int>((ref >> 16) & 0xFF)) {}

// Alpha is lost here, so a colour sent through a COLORREF and back comes out opaque. Each part is
// cut to its low eight bits, not clamped: 256 becomes 0.
COLORREF tagColor::ToColorRef() const {
  return (static_cast<COLORREF>(blue & 0xFF) << 16) | (static_cast<COLORREF>(green & 0xFF) << 8) |
         static_cast<COLORREF>(red & 0xFF);
}

// Red and blue change places against ToColorRef: opaque red is 0xFFFF0000 here and 0x000000FF
// there.
std::uint32_t tagColor::ToArgb() const {
  return (static_cast<std::uint32_t>(alpha & 0xFF) << 24) |
         (static_cast<std::uint32_t>(red & 0xFF) << 16) |
         (static_cast<std::uint32_t>(green & 0xFF) << 8) | static_cast<std::uint32_t>(blue & 0xFF);
}

// Alpha is not written, so colours that differ only in alpha have the same text.
std::string tagColor::ToString() const {
  char buf[48];
  std::snprintf(buf, sizeof buf, "%d %d %d", red, green, blue);
  return buf;
}

tagColor PaletteIndexToColor(int index) {
  if (index < 0 || index > 15) return tagColor();
  // 17 is 255 / 15, which spreads the sixteen levels evenly from black to white: 0 gives 0, 8
  // gives 136, 15 gives 255.
  int grey = index * 17;
  return tagColor(255, grey, grey, grey);
}

std::string tagFont::ToString() const {
  // The size is written even when it is 0, so such a font reads "NONE 0" whatever its name.
  return (size == 0 ? std::string("NONE") : name) + " " + std::to_string(size);
}

// Values left over in the fields of another kind do not count: two INDEX values with equal index
// are equal though their colours differ. Kinds without a value of their own are equal as soon as
// the kinds match.
bool tagTransparency::operator==(const tagTransparency& other) const {
  if (kind != other.kind) return false;
  switch (kind) {
    case TRANSPARENCY_INDEX:
      return index == other.index;
    case TRANSPARENCY_COLOR:
      return color == other.color;
    case TRANSPARENCY_PIXEL:
      return pixel == other.pixel;
    default:
      return true;
  }
}

void tagKeyModifiers::Update(KeyStateQuery query) {
  // Without a query the flags keep their last values; they are not cleared.
  if (!query) return;
  shift = query(KEY_SHIFT);
  alt = query(KEY_ALT);
  control = query(KEY_CONTROL);
}

// Each cast keeps the low eight bits of the shifted number: 0x01020304 gives the bytes 1, 2, 3, 4.
// ToDword is the exact reverse.
tagIpAddress::tagIpAddress(std::uint32_t address)
    : bytes{static_cast<std::uint8_t>(address >> 24), static_cast<std::uint8_t>(address >> 16),
            static_cast<std::uint8_t>(address >> 8), static_cast<std::uint8_t>(address)} {}

// Numbers outside 0-255 wrap round instead of being refused: 256 is stored as 0. A caller that
// takes typed input must check the range first.
tagIpAddress::tagIpAddress(int b0, int b1, int b2, int b3)
    : bytes{static_cast<std::uint8_t>(b0), static_cast<std::uint8_t>(b1),
            static_cast<std::uint8_t>(b2), static_cast<std::uint8_t>(b3)} {}

std::array<int, 4> tagIpAddress::GetAddress() const {
  return {bytes[0], bytes[1], bytes[2], bytes[3]};
}

std::uint32_t tagIpAddress::ToDword() const {
  // The bytes are widened to unsigned before the shift; as plain ints, a first byte of 128 or more
  // would run into the sign bit.
  return (static_cast<std::uint32_t>(bytes[0]) << 24) | (static_cast<std::uint32_t>(bytes[1]) << 16) |
         (static_cast<std::uint32_t>(bytes[2]) << 8) | bytes[3];
}

std::string tagIpAddress::ToString() const {
  char buf[20];
  std::snprintf(buf, sizeof buf, "%d.%d.%d.%d", bytes[0], bytes[1], bytes[2], bytes[3]);
  return buf;
}

bool tagNetworkAddress::operator==(const tagNetworkAddress& other) const {
  if (kind != other.kind) return false;
  switch (kind) {
    case NETWORKADDRESS_IP:
      return address == other.address;
    case NETWORKADDRESS_HOSTNAME:
      // strcasecmp stops at the first zero byte, so the sizes are compared too; a name with more
      // bytes behind a zero is then not taken as equal.
      return hostName.size() == other.hostName.size() &&
             strcasecmp(hostName.c_str(), other.hostName.c_str()) == 0;
    default:
      // Unlike tagTransparency, an address of an unknown kind differs even from its own copy.
      return false;
  }
}

std::string tagNetworkAddress::ToString() const {
  switch (kind) {
    case NETWORKADDRESS_IP:
      return address.ToString();
    case NETWORKADDRESS_HOSTNAME:
      return hostName;
    default:
      return {};
  }
}

// The index is the position in the table, and several zones share an offset, so neither the order
// nor the offset can replace it. The default 12 gives "GMT  -5:00    Eastern US". The table must
// fill all TIME_ZONE_COUNT entries: one left out would hold null pointers, which the text building
// below cannot take.
std::string GetTimeZoneText(int index) {
  static const struct {
    const char* offset;
    const char* place;
  } kZones[TIME_ZONE_COUNT] = {
      {"-12:00", "Kwajalein"},        {"-11:00", "Samoa / Midway"},
      {"-10:00", "Hawaii"},           {"-9:00", "Alaska"},
      {"-8:00", "Pacific US"},        {"-7:00", "Mountain US"},
      {"-7:00", "Chihuahua / La Paz"}, {"-7:00", "Arizona"},
      {"-6:00", "Central US"},        {"-6:00", "Saskatchewan"},
      {"-6:00", "Mexico City / Montreal"}, {"-6:00", "Cent. America"},
      {"-5:00", "Eastern US"},        {"-5:00", "Indiana (USA)"},
      {"-5:00", "Bogota / Lima"},     {"-4:00", "Atlantic"},
      {"-4:00", "Caracas / La Paz"},  {"-4:00", "Santiago"},
      {"-3:30", "Newfoundland"},      {"-3:00", "Brasilia"},
      {"-3:00", "Buenos Aires"},      {"-3:00", "Greenland"},
      {"-2:00", "Mid-Atlantic"},      {"-1:00", "Azores"},
      {"-1:00", "Cape Verde"},        {"0:00", "London / Dublin"},
      {"0:00", "Casablanca"},         {"1:00", "Prague / Budapest"},
      {"1:00", "Warsaw / Sofija"},    {"1:00", "Paris / Madrid"},
      {"1:00", "Berlin / Rome"},      {"1:00", "W Cent Africa"},
      {"2:00", "Bucharest"},          {"2:00", "Cairo"},
      {"2:00", "Helsinki / Riga"},    {"2:00", "Athens / Istanbul"},
      {"2:00", "Jerusalem"},          {"2:00", "Pretoria"},
      {"3:00", "Moscow"},             {"3:00", "Riyadh / Kuwait"},
      {"3:00", "Nairobi"},            {"3:00", "Baghdad"},
      {"3:30", "Tehran"},             {"4:00", "Abu Dhabi"},
      {"4:00", "Baku / Tbilisi"},     {"4:30", "Kabul"},
      {"5:00", "Yekaterinburg"},      {"5:00", "Islamabad"},
      {"5:30", "New Delhi"},          {"5:45", "Kathmandu"},
      {"6:00", "Astana / Dhaka"},     {"6:00", "Sri Lanka"},
      {"6:00", "Almaty"},             {"6:30", "Yangoon"},
      {"7:00", "Bangkok / Hanoi"},    {"7:00", "Krasnoyarsk"},
      {"8:00", "Taipei"},             {"8:00", "Perth"},
      {"8:00", "Ulaanbataar"},        {"9:00", "Seoul"},
      {"9:00", "Tokyo / Osaka"},      {"9:00", "Yakutsk"},
      {"9:30", "Darwin"},             {"9:30", "Adelaide"},
      {"10:00", "Sydney"},            {"10:00", "Brisbane"},
      {"10:00", "Hobart"},            {"10:00", "Vladivostok"},
      {"10:00", "Guam"},              {"11:00", "Magadan"},
      {"12:00", "Fiji Islands"},      {"12:00", "New Zealand"},
      {"13:00", "Tonga"},
  };
  if (index < 0 || index >= TIME_ZONE_COUNT) return {};
  return std::string("GMT  ") + kZones[index].offset + "    " + kZones[index].place;
}

std::string GetTimeFormatText(int index) {
  static const char* const kList[] = {"AM/PM", "24H"};
  return FromList(kList, index);
}

std::string GetLanguageText(int index) {
  static const char* const kList[] = {"English", "German", "French", "Dutch", "Spanish"};
  return FromList(kList, index);
}

std::string GetAnimationModeText(int index) {
  static const char* const kList[] = {"None", "Full", "Page Only", "Activities Only"};
  return FromList(kList, index);
}

std::string GetKeysBehaviourText(int index) {
  static const char* const kList[] = {"Turn Display On and Send IR", "Turn Display On only",
                                      "Send IR only"};
  return FromList(kList, index);
}

// Index 0 is "Level 1" here but "Off" in GetOffOrLevelText, where every level stands one higher;
// the two indexes cannot be exchanged.
std::string GetLevelText(int index) {
  static const char* const kList[] = {"Level 1", "Level 2", "Level 3", "Level 4"};
  return FromList(kList, index);
}

std::string GetOffOrLevelText(int index) {
  static const char* const kList[] = {"Off", "Level 1", "Level 2", "Level 3", "Level 4"};
  return FromList(kList, index);
}

std::string GetEncryptionText(int index) {
  static const char* const kList[] = {"None", "WEP64", "WEP128", "WPA"};
  return FromList(kList, index);
}

// Index 4, the default of tagWifiSettings, gives "2 hours".
std::string GetWifiTimeOutText(int index) {
  static const char* const kList[] = {"0(always off)", "15 min",  "30 min",   "1 hour",  "2 hours",
                                      "4 hours",       "8 hours", "12 hours", "24 hours"};
  return FromList(kList, index);
}

// Scenes are counted from 1, unlike the lists above. Numbers with no default name, such as 0 or 11
// to 15, give an empty text.
std::string GetSceneName(int scene) {
  if (scene >= 1 && scene <= 10) return "Room/Scene " + std::to_string(scene);
  if (scene == 16) return "All On";
  if (scene == 17) return "All Off";
  return {};
}

// The results do not follow the order of the GIDs: 1033 gives 2 while 1027 gives 4. As 0 means no
// replacement, no action may be numbered 0.
int GidToSpecialActionType(int gid) {
  switch (gid) {
    case 1025:  // GID_DEVICEHOME
      return 1;
    case 1033:  // GID_PAGE_BACK
      return 2;
    case 1040:  // GID_PAGE_FORWARD
      return 3;
    case 1027:  // GID_PAGEUP
      return 4;
    case 1028:  // GID_PAGEDOWN
      return 5;
    default:
      return 0;
  }
}
