// Compiled records of a configuration: what the tag handlers fill while the
// XML is read and what the two passes size and write into the binary file.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace binforge {

class Visitor;
class RealItem;
class HardKey;
class ActionList;
class Action;
class Bitmap;
class SoundElement;
class Extender;
class Port;

// Font mapping triples: low code, high code, amount added to the codes of that range.
struct FontRange {
  int32_t low = 0;
  int32_t high = 0;
  int32_t offset = 0;
};
using FontMapping = std::vector<FontRange>;

// Properties that tag handlers set. A record ignores a property it does not have,
// so any handler may call any setter on whatever record its parent hands it.
enum class Prop : uint16_t {
  ReadOnly,
  Hidden,
  PosX,
  PosY,
  Width,
  Height,
  Name,
  FirstPage,
  NextModule,
  NextPage,
  ExtenderPort,
  RepeatScript,
  ScriptName,
  Script,
  // root
  SystemFlag,
  UserFlag,
  Home,
  Device,
  SystemModule,
  SystemPage,
  SystemArea,
  OemText,
  ProductText,
  // settings
  AddressingMode,
  TimeFormat,
  TimeZone,
  DaylightSaving,
  WirelessTimeOut,
  Ssid,
  WirelessChannel,
  WirelessMode,
  PassKey,
  PassPhrase,
  ProjectName,
  FixedIp,
  NetMask,
  Gateway,
  Dns,
  Language,
  PickUpSensor,
  AnimationMode,
  GeneralVolume,
  KeyVolume,
  DisplayTimeOut,
  DisplayBrightness,
  KeyBacklightBrightness,
  KeyBacklightTimeOut,
  FirmKeysBehaviour,
  CursorKeysBehaviour,
  UserAreaTopX,
  UserAreaTopY,
  UserAreaBottomX,
  UserAreaBottomY,
  EncryptionMode,
  // status field: what it shows
  StatusKind,
  // module database data
  DeviceId,
  CodeSetId,
  BrandId,
  ChannelId,
  ExtenderId,
  // items
  TextColor,
  BGColor,
  TextColorPressed,
  BGColorPressed,
  SelectedTextColor,
  SelectedBGColor,
  BarColor,
  BorderColor,
  Font,
  Gid,
  TextAlign,
  Bitmap,
  Label,
  NormalFlag,
  ToggleFlag,
  EnumFlag,
  EnumBitmap,
  BitmapNormal,
  BitmapPressed,
  FunctionId,
  ActionList,
  ActiveScript,
  NoFill,
  Item,
  ListBoxSubType,
  SelectionStyle,
  ListBoxBitmap,
  BulletBitmap,
  SelectedBulletBitmap,
  ItemBitmap,
  SelectedItemBitmap,
  ExpandBitmap,
  SelectedExpandBitmap,
  StatusImage,
  VScrollBar,
  HScrollBar,
  Direction,
  UpLeftButton,
  DownRightButton,
  ScrollStyle,
  SoftButton,
  BackgroundImage,
  IndicatorImage,
  MiddleSliderImage,
  LeftSliderImage,
  RightSliderImage,
  TotalIndications,
  TotalSliders,
  GapSize,
  LineThickness,
  Margin,
  Adjustment,
  ButtonRef,
  // keys
  Key,
  KeyId,
  NoPunchThrough,
  KeyActionList,
  // action lists and actions
  Action,
  Extender,
  NoExtender,  // an IR code's extender element naming no extender
  Port,
  DelayValue,
  SoundFile,
  Sound,
  WhilePressed,
  NrRepeats,
  Duration,
  Protected,
  Code,
  ModuleRef,
  PageRef,
  SpecialCode,
  RepeatCount,
  RepeatDelay,
  Speed,
  DataBits,
  StopBits,
  Parity,
  CommandString,
  HexMode,
  RelayCommand,
  Test,
  TestOn,
  SenseMode,
  // bitmaps
  FileName,
  TransparentIndex,
  TransparentColour,
  Alpha,
  // extenders and ports
  ExtenderKind,
  ExtenderName,
  ExtenderIdent,
  IpAddress,
  PortKind,
  // devices of outside systems
  OutsideKind,
  SceneNumber,
  SceneName,
  ServerName,
  BrandName,
  MediaType,
  OutputZone,
};

// Record type codes.
enum : uint16_t {
  TYPE_STRING = 100,
  TYPE_ARRAY = 101,
  TYPE_SETTINGS = 102,
  TYPE_SOUND = 103,
  TYPE_PORT = 104,
  TYPE_ACTIONLIST = 105,
  TYPE_FONT = 106,
  TYPE_SCRIPT = 107,
  TYPE_TEST_A = 126,
  TYPE_TEST_B = 127,
  TYPE_PNGIMAGE = 202,
  TYPE_IMAGE_ARRAY = 200,
  TYPE_ACTION_ARRAY = 300,
  TYPE_BUTTONALIAS = 302,
  TYPE_KEYALIAS = 303,
  TYPE_SPECIALACTION = 304,
  TYPE_JUMP = 305,
  TYPE_DELAY = 306,
  TYPE_SOUNDACTION = 307,
  TYPE_IRCODE = 351,
  TYPE_DBCODE = 352,
  TYPE_SERIALACTION = 354,
  TYPE_RELAYACTION = 355,
  TYPE_POWERSENSE = 356,
  TYPE_BOOLEANSTATEMENT = 357,
  TYPE_IRCODE_B = 358,
  TYPE_IRCODE_C = 359,
  TYPE_CESERVERACTIVITY = 405,
  TYPE_LUTRONACTIVITY = 406,
  TYPE_BUTTON = 501,
  TYPE_SCROLLBUTTON = 502,
  TYPE_SCROLLBAR = 503,
  TYPE_SLIDERBAR = 504,
  TYPE_LISTBOX = 505,
  TYPE_PROGRESSBAR = 506,
  TYPE_PANEL = 507,
  TYPE_STATUSFIELD = 508,
  TYPE_SYSTEMCHECKBOX = 509,
  TYPE_FRAME = 510,
  TYPE_USERROOT = 151,
  TYPE_SYSTEMROOT = 152,
  TYPE_HARDKEY = 175,
  TYPE_FIRMKEY = 176,
  TYPE_EXTENDER = 402,
  TYPE_PAGE = 403,
  TYPE_ACTIVITY = 404,
  TYPE_ITEM_ARRAY = 500,
};

class CFObject {
 public:
  virtual ~CFObject() = default;
  virtual void accept(Visitor& v) = 0;

  virtual void setNumber(Prop, uint32_t) {}
  // 8-bit text as read; records that keep it as a string record encode it when
  // the property asks for it, with the job's font mapping.
  virtual void setText(Prop, std::string_view, const FontMapping&) {}
  virtual void setRecord(Prop, CFObject*) {}
  virtual int32_t getConfigurationKind() const { return -1; }

  void setXmlId(int32_t id) { xmlId_ = id; }
  int32_t getXmlId() const { return xmlId_; }

  uint16_t typeCode = 0;
  uint8_t isCopy = 0;
  uint32_t recordOffset = 0;
  // Set by the sizing pass on records that live at a fixed place in their segment.
  bool placed = false;

 private:
  int32_t xmlId_ = 0;
};

class String : public CFObject {
 public:
  String() { typeCode = TYPE_STRING; }
  void accept(Visitor& v) override;
  void setNumber(Prop p, uint32_t v) override {
    if (p == Prop::ReadOnly) readOnly = v != 0;
  }
  using CFObject::setText;
  // Keeps the bytes; with encode, characters of 127 and above become UTF-8 and the
  // text ends at its first zero byte.
  void setText(std::string_view bytes, bool encode, const FontMapping& mapping);
  std::unique_ptr<String> copy() const;

  bool hasText() const { return text_.has_value(); }
  const std::string& text() const;

  bool readOnly = false;

 private:
  std::optional<std::string> text_;
};

// Encodes 8-bit text for the remote: ASCII stays, other bytes become UTF-8 through
// the font mapping or the private-use form U+F000 + byte.
std::string EncodeText(std::string_view bytes, const FontMapping& mapping);

class ScriptObject : public CFObject {
 public:
  ScriptObject() { typeCode = TYPE_SCRIPT; }
  void accept(Visitor& v) override;
  std::optional<std::string> text;
};

class FontObject : public CFObject {
 public:
  FontObject() { typeCode = TYPE_FONT; }
  void accept(Visitor& v) override;
  std::unique_ptr<String> name;
  int32_t size = 0;
};

class SegHeader : public CFObject {
 public:
  void accept(Visitor&) override {}
};

class Page;
class Module;

class Settings : public CFObject {
 public:
  Settings() { typeCode = TYPE_SETTINGS; }
  void accept(Visitor& v) override;
  void setNumber(Prop p, uint32_t v) override;
  void setText(Prop p, std::string_view text, const FontMapping& mapping) override;

  int32_t addressingMode = 0;
  int32_t timeFormat = 0;
  int32_t timeZone = 0;  // a configuration that names no time zone gets 0
  bool daylightSaving = true;
  int32_t wirelessTimeOut = 0;
  std::optional<std::string> ssid;
  int32_t wirelessChannel = 0;
  int32_t wirelessMode = 0;
  std::optional<std::string> passKey;
  std::optional<std::string> passPhrase;
  std::unique_ptr<String> projectName;
  std::optional<std::string> fixedIp, netMask, gateway, dns;
  int32_t language = 0;
  bool pickUpSensor = true;
  int32_t animationMode = 3;
  int32_t generalVolume = 0, keyVolume = 0;
  int32_t displayTimeOut = 0, displayBrightness = 0;
  int32_t keyBacklightBrightness = 0, keyBacklightTimeOut = 0;
  int32_t firmKeysBehaviour = 2, cursorKeysBehaviour = 2;
  uint16_t userAreaTop[2] = {0, 0};  // [0] upper half (x), [1] lower half (y)
  uint16_t userAreaBottom[2] = {0, 0};
  int32_t encryptionMode = 0;
};

class Root : public CFObject {
 public:
  Root();
  void accept(Visitor& v) override;
  void setNumber(Prop p, uint32_t v) override;
  void setText(Prop p, std::string_view text, const FontMapping& mapping) override;
  void setRecord(Prop p, CFObject* r) override;
  int32_t getConfigurationKind() const override { return configurationKind; }

  uint8_t formatBytes[2] = {3, 0};
  std::unique_ptr<String> oemText;
  std::unique_ptr<String> productText;
  std::unique_ptr<SegHeader> header;
  std::unique_ptr<Settings> settings;
  Module* systemArea = nullptr;
  Module* home = nullptr;
  Module* device = nullptr;
  Module* systemPage = nullptr;
  Module* systemModule = nullptr;
  uint8_t systemFlag = 0, userFlag = 0;
  int32_t configurationKind = -1;
  // Extenders of the job, in the registry's listing order (filled before storing).
  std::vector<CFObject*> extenders;
};

class Page : public CFObject {
 public:
  Page() { typeCode = TYPE_PAGE; }
  void accept(Visitor& v) override;
  void acceptOwn(Visitor& v);
  void setNumber(Prop p, uint32_t v) override;
  void setText(Prop p, std::string_view text, const FontMapping& mapping) override;
  void setRecord(Prop p, CFObject* r) override;

  std::vector<CFObject*> items;
  std::vector<CFObject*> firmKeys;
  std::vector<String*> labels;
  Page* next = nullptr;
  bool hidden = false, readOnly = false;
  std::unique_ptr<String> scriptName;
  std::unique_ptr<ScriptObject> script;
  int32_t repeat = 0;
};

class Module : public CFObject {
 public:
  Module() { typeCode = TYPE_ACTIVITY; }
  void accept(Visitor& v) override;
  void acceptOwn(Visitor& v);
  void setNumber(Prop p, uint32_t v) override;
  void setText(Prop p, std::string_view text, const FontMapping& mapping) override;
  void setRecord(Prop p, CFObject* r) override;

  int32_t kind = 0;
  std::vector<String*> labels;
  uint16_t pos[2] = {0, 0};
  uint16_t size[2] = {0, 0};
  bool hidden = false, readOnly = false;
  Module* next = nullptr;
  Page* firstPage = nullptr;
  std::vector<CFObject*> keys;
  int32_t extenderPort = 0;
  std::unique_ptr<String> scriptName;
  std::unique_ptr<ScriptObject> script;
  // Network extender the module's IR codes go through (when they name none).
  CFObject* extender = nullptr;
  // Devices of outside systems.
  int32_t mediaType = 1;
  std::optional<std::string> ipAddress;
  std::unique_ptr<String> serverName, brandName, lutronBrandName, outputZone;
  std::vector<uint32_t> sceneNumbers;
  std::vector<String*> sceneNames;

  // The module's key with this key id (the last one listed wins), or null.
  CFObject* findKey(int32_t keyId) const;
};

class ModuleExtData : public CFObject {
 public:
  void accept(Visitor& v) override;
  void setNumber(Prop p, uint32_t v) override;
  uint8_t deviceId = 0, channelId = 0, extenderId = 0;
  uint16_t codeSetId = 0, brandId = 0;
};

// Walks the chain that starts at first (first, first->next, ...).
std::vector<Module*> ModuleChain(Module* first);
std::vector<Page*> PageChain(Page* first);

class Visitor {
 public:
  virtual ~Visitor() = default;
  virtual void visitPage(Page&) {}
  virtual void visitString(String&) {}
  virtual void visitScript(ScriptObject&) {}
  virtual void visitModule(Module&) {}
  virtual void visitModuleExtData(ModuleExtData&) {}
  virtual void visitSettings(Settings&) {}
  virtual void visitSystemRoot(Root&) {}
  virtual void visitUserRoot(Root&) {}
  virtual void visitFont(FontObject&) {}
  virtual void enterModule(Module&) {}
  virtual void visitItem(RealItem&) {}
  virtual void visitKey(HardKey&) {}
  virtual void visitActionList(ActionList&) {}
  virtual void visitAction(Action&) {}
  virtual void visitBitmap(Bitmap&) {}
  virtual void visitSound(SoundElement&) {}
  virtual void visitExtender(Extender&) {}
  virtual void visitPort(Port&) {}
  // An item reached again through its own references, or nested too deeply.
  virtual void itemLoop(RealItem&) {}
  // Lets a pass stop walking once it has given up (a configuration too large).
  virtual bool stopped() const { return false; }
};

}  // namespace binforge
