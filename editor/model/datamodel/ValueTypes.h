// Plain value types of the configuration model and their text forms.
//
// Every geometric, colour, font, network and settings value is one of these
// small types, stored by value inside model objects. Texts are code-page
// bytes in std::string, as the configuration stores them.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "Enumerations.h"

// ---- Two-int types ---------------------------------------------------------

struct tagPosition {
  int x = 0;
  int y = 0;

  tagPosition() = default;
  tagPosition(int px, int py) : x(px), y(py) {}
  bool operator==(const tagPosition&) const = default;

  // "%d %d"; also the text form of dimensions and transparency pixels.
  std::string ToString() const;
};

struct tagDimension {
  int width = 0;
  int height = 0;

  bool operator==(const tagDimension&) const = default;
  std::string ToString() const;
};

struct tagExtenderPort {
  int kind = 0;    // EXTENDERPORT_*
  int number = 0;  // port number

  bool operator==(const tagExtenderPort&) const = default;
  // "%s %d" of the kind word ("IR Port", ... "Unknown Port") and the number.
  std::string ToString() const;
};

struct tagTextAlignment {
  int horizontal = 1;  // 0 LEFT, 1 CENTER, 2 RIGHT
  int vertical = 1;    // 0 TOP, 1 CENTER, 2 BOTTOM

  bool operator==(const tagTextAlignment&) const = default;
  // "%s %s" of the horizontal and vertical words.
  std::string ToString() const;
};

struct tagBacklight {
  int level = 2;
  int timeOut = 4;

  bool operator==(const tagBacklight&) const = default;
};

// ---- One-int types ---------------------------------------------------------

struct tagGID {
  int gid = 0;  // enumDataGID, 0 = GID_NONE

  bool operator==(const tagGID&) const = default;
};

struct tagRelayState {
  int state = 0;  // 0 Open, 1 Close, 2 Toggle

  bool operator==(const tagRelayState&) const = default;
  std::string ToString() const;  // "Open", "Close", "Toggle", else "Unknown"
};

// ---- Colour, font, transparency --------------------------------------------

using COLORREF = std::uint32_t;  // 0x00BBGGRR

struct tagColor {
  int alpha = 255;
  int red = 0;
  int green = 0;
  int blue = 0;

  tagColor() = default;
  explicit tagColor(COLORREF ref);
  tagColor(int a, int r, int g, int b) : alpha(a), red(r), green(g), blue(b) {}
  bool operator==(const tagColor&) const = default;

  COLORREF ToColorRef() const;     // blue << 16 | green << 8 | red
  std::uint32_t ToArgb() const;    // alpha << 24 | red << 16 | green << 8 | blue
  std::string ToString() const;    // "%d %d %d" of red, green, blue
};

// Grey of a 16-level palette (index * 17); outside 0-15 opaque black.
tagColor PaletteIndexToColor(int index);

struct tagFont {
  std::string name = "STANDARD";
  int size = 10;

  bool operator==(const tagFont&) const = default;
  // "%s %d"; the name is written as "NONE" when the size is 0.
  std::string ToString() const;
};

struct tagTransparency {
  int kind = TRANSPARENCY_NONE;
  tagColor color;      // used by kind COLOR
  int index = 0;       // used by kind INDEX
  tagPosition pixel;   // used by kind PIXEL

  // Equal kinds, and for INDEX, COLOR and PIXEL the value that kind uses.
  bool operator==(const tagTransparency& other) const;
  tagColor GetIndexColor() const { return PaletteIndexToColor(index); }
};

// ---- Keys ------------------------------------------------------------------

struct tagKeyModifiers {
  bool shift = false;
  bool alt = false;
  bool control = false;

  bool operator==(const tagKeyModifiers&) const = default;

  // Reads the modifier keys through the given query (the GUI passes the
  // toolkit's key-state call); the headless model knows no keyboard.
  enum Key { KEY_SHIFT, KEY_ALT, KEY_CONTROL };
  using KeyStateQuery = bool (*)(Key);
  void Update(KeyStateQuery query);
};

// ---- Network ---------------------------------------------------------------

struct tagIpAddress {
  std::array<std::uint8_t, 4> bytes{};  // most significant first

  tagIpAddress() = default;
  // From a DWORD as an IP address control gives it: byte 0 = bits 24-31.
  explicit tagIpAddress(std::uint32_t address);
  tagIpAddress(int b0, int b1, int b2, int b3);
  bool operator==(const tagIpAddress&) const = default;

  std::array<int, 4> GetAddress() const;
  std::uint32_t ToDword() const;
  std::string ToString() const;  // "%d.%d.%d.%d"
};

struct tagNetworkAddress {
  int kind = NETWORKADDRESS_IP;
  std::string hostName;
  tagIpAddress address;

  // Kinds equal; host names ignoring case for HOSTNAME, the four bytes for
  // IP; addresses of any other kind are never equal.
  bool operator==(const tagNetworkAddress& other) const;
  std::string ToString() const;
};

// ---- Settings --------------------------------------------------------------

struct tagTimeSettings {
  int timeFormat = 0;      // 0 "AM/PM", 1 "24H"
  int timeZone = 12;       // 0-72
  int daylightSaving = 1;  // 1 On, 0 Off

  bool operator==(const tagTimeSettings&) const = default;
};

struct tagFixedIp {
  tagIpAddress ipAddress;
  tagIpAddress netMask{255, 255, 255, 0};
  tagIpAddress gateway;
  tagIpAddress dnsServer;

  bool operator==(const tagFixedIp&) const = default;
};

struct tagWifiSettings {
  int timeOutIndex = 4;                   // into GetWifiTimeOutText; 0 always off
  std::string networkName = "VeltrinNetwork";
  int channel = 1;
  int mode = 0;
  int encryption = 0;                     // into GetEncryptionText
  int keyFormat = 0;                      // which of the two key forms the pass phrase is in
  std::string passPhrase;
  int addressMode = 1;                    // 1 fixed addresses unused (DHCP), 0 used
  tagFixedIp fixedIp;

  bool operator==(const tagWifiSettings&) const = default;
};

struct tagLutronSceneData {
  std::string name;
  int value = 0;

  bool operator==(const tagLutronSceneData&) const = default;
};

struct tagHexIrCode {
  std::uint16_t format = 0;
  std::uint16_t frequency = 0;
  std::uint16_t onceLength = 0;
  std::uint16_t repeatLength = 0;
  std::array<std::uint8_t, 1024> burst{};

  bool operator==(const tagHexIrCode&) const = default;
};

// ---- Lookup lists (an index outside the list gives an empty text) ----------

std::string GetTimeZoneText(int index);
std::string GetTimeFormatText(int index);
std::string GetLanguageText(int index);
std::string GetAnimationModeText(int index);
std::string GetKeysBehaviourText(int index);
std::string GetLevelText(int index);
std::string GetOffOrLevelText(int index);
std::string GetEncryptionText(int index);
std::string GetWifiTimeOutText(int index);

constexpr int TIME_ZONE_COUNT = 73;

// Default name of a Lutron scene: 1-10 "Room/Scene n", 16 "All On", 17 "All Off".
std::string GetSceneName(int scene);

// Special action type that replaces a button's or key's GID read from an
// older configuration: Home 1, Browse Backward 2, Browse Forward 3,
// Page Up 4, Page Down 5, otherwise 0 (the GID stays).
int GidToSpecialActionType(int gid);
