/*
 * Turns a configuration's XML into records held by an ObjectRegistry. A table of rows is first
 * built into a tree of tag handlers, each given a Behavior found by its class name. The libxml2
 * parse then drives a Dispatcher, which keeps a stack of the open elements' handlers and carries
 * out the Behavior at the start or the end tag. The record being filled travels down the stack as
 * each handler's context. Handlers also hold the id and text of the element being read, so a tree
 * must exist before the parse and can serve one parse at a time. Errors go to the registry, whose
 * stop handler ends the parse.
 */
#include "TagHandlers.h"

#include <fcntl.h>
#include <libxml/parser.h>
#include <libxml/xmlerror.h>

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <limits>
#include <unordered_map>
#include <vector>

#include "Elements.h"
#include "largemem/LargeAllocator.h"

namespace binforge {

namespace {

// One handler of the tree. Position and depth together give the shape: a row belongs to the
// nearest earlier row that is one level less deep.
struct TreeRow {
  int depth;
  // Compared with the element's local name to find the child handler.
  const char* tag;
  // The key that BehaviorOf looks up; several rows may share it, for elements that act alike in
  // different places.
  const char* handlerClass;
};

// Row order is part of the data. BuildTagTree reads it once from top to bottom, so moving a row
// without its deeper followers gives those to another parent.
constexpr TreeRow kTree[] = {
#include "TagTreeTable.inc"
};

Behavior B(Act act) { return Behavior{act}; }
// What a and b mean depends on the act: the number base for Number, the stored value for MarkStart
// and MarkEnd, the word set for Coded, the longest word kept for FirstWord, and two limits for
// Limited.
Behavior B(Act act, Prop p, int a = 0, int b = 0) {
  Behavior r{act};
  r.prop = p;
  r.a = a;
  r.b = b;
  return r;
}
// One text holds both numbers; End stores the first under x and the second under y.
Behavior Pair(Prop x, Prop y) {
  Behavior r{Act::Pair};
  r.prop = x;
  r.prop2 = y;
  return r;
}
// End looks the element's text up in table t and stores the number found under p.
Behavior Named(Prop p, NameTable t) {
  Behavior r{Act::Name};
  r.prop = p;
  r.table = t;
  return r;
}

// Packs the type into a and the kind into b; Start casts both back when it creates the record.
// With TYPED_NO_TEXT the property p is not read, so its default has no effect. Otherwise End
// stores the element's own text under p, as a number or as the code of a system object.
Behavior Typed(Kind kind, uint16_t type, int text = TYPED_NO_TEXT, Prop p = Prop::ReadOnly) {
  Behavior r{Act::DefineTyped};
  r.a = type;
  r.b = static_cast<int>(kind);
  r.text = text;
  r.prop = p;
  return r;
}

// Built at the first call and kept for the life of the process. The keys are views of string
// literals, so they stay valid. A class name that is absent here is no error: BehaviorOf gives it
// a default Behavior.
const std::unordered_map<std::string_view, Behavior>& Behaviors() {
  static const std::unordered_map<std::string_view, Behavior> table = {
      {"ConfigurationFileTagHandler", B(Act::ConfigFile)},
      {"ROOTTagHandler", B(Act::UseRoot)},
      {"SETTINGSTagHandler", B(Act::UseSettings)},
      {"MODULETagHandler", B(Act::DefineModule)},
      {"PAGETagHandler", B(Act::DefinePage)},
      {"STRINGTagHandler", B(Act::DefineString)},
      {"MODULEEXTDATAElementTagHandler", B(Act::DefineModuleExtData)},
      // devices and pages
      {"PositionTypeTagHandler", Pair(Prop::PosX, Prop::PosY)},
      {"DimensionTypeTagHandler", Pair(Prop::Width, Prop::Height)},
      {"ReadOnlyTagHandler", B(Act::Flag, Prop::ReadOnly)},
      {"HiddenTagHandler", B(Act::Flag, Prop::Hidden)},
      {"NameTagHandler", B(Act::RefString, Prop::Name)},
      {"FirstPageTagHandler", B(Act::RefPage, Prop::FirstPage)},
      {"NextModuleTagHandler", B(Act::RefModule, Prop::NextModule)},
      {"NextPageTagHandler", B(Act::RefPage, Prop::NextPage)},
      {"ActivityPortTagHandler", B(Act::IdNumber, Prop::ExtenderPort)},
      {"ModuleTaviroScriptNameTagHandler", B(Act::Escaped, Prop::ScriptName)},
      {"PageTaviroScriptNameTagHandler", B(Act::Escaped, Prop::ScriptName)},
      {"ModuleScriptTagHandler", B(Act::Script, Prop::Script)},
      {"PageScriptTagHandler", B(Act::Script, Prop::Script)},
      {"PageRepeatScriptTagHandler", B(Act::Number, Prop::RepeatScript, 10)},
      {"ValueTagHandler", B(Act::Value)},
      // module database data: hexadecimal numbers
      {"UDP_ZMTDeviceIDTagHandler", B(Act::Number, Prop::DeviceId, 16)},
      {"UDP_ZMTCodeSetIDTagHandler", B(Act::Number, Prop::CodeSetId, 16)},
      {"UDP_ZMTBrandIDTagHandler", B(Act::Number, Prop::BrandId, 16)},
      {"ChannelIDTagHandler", B(Act::Number, Prop::ChannelId, 16)},
      {"ExtenderIDTagHandler", B(Act::Number, Prop::ExtenderId, 16)},
      // root
      {"SystemCFTagHandler", B(Act::MarkStart, Prop::SystemFlag, 1)},
      {"UserCFTagHandler", B(Act::MarkStart, Prop::UserFlag, 1)},
      {"SystemModuleTagHandler", B(Act::RefModule, Prop::SystemModule)},
      {"HomeTagHandler", B(Act::RefModule, Prop::Home)},
      {"DeviceTagHandler", B(Act::RefModule, Prop::Device)},
      {"SystemPageTagHandler", B(Act::RefModule, Prop::SystemPage)},
      {"SystemAreaTagHandler", B(Act::RefModule, Prop::SystemArea)},
      {"OEMIDTagHandler", B(Act::Text, Prop::OemText)},
      {"ProductIDTagHandler", B(Act::Text, Prop::ProductText)},
      // settings
      {"SETTINGSTimeFormatTagHandler", Named(Prop::TimeFormat, NameTable::TimeFormats)},
      {"SETTINGSTimeZoneTagHandler", B(Act::Number, Prop::TimeZone, 10)},
      {"SETTINGSDayLightTagHandler", B(Act::NotOff, Prop::DaylightSaving)},
      {"SETTINGSLanguageTagHandler", Named(Prop::Language, NameTable::Languages)},
      // Projects saved so far write the switch as "On" or "Off".
      {"SETTINGSPickUpSensorTagHandler", B(Act::OnFlag, Prop::PickUpSensor)},
      {"SETTINGSAnimationModeTagHandler", Named(Prop::AnimationMode, NameTable::AnimationModes)},
      {"SETTINGSGeneralVolumeTagHandler", Named(Prop::GeneralVolume, NameTable::Levels)},
      {"SETTINGSKeyVolumeTagHandler", Named(Prop::KeyVolume, NameTable::Levels)},
      {"SETTINGSLCDTimeOutTagHandler", B(Act::Number, Prop::DisplayTimeOut, 10)},
      {"SETTINGSLCDBrightnessTagHandler", Named(Prop::DisplayBrightness, NameTable::Levels)},
      {"SETTINGSKeyBacklightTimeOutTagHandler", B(Act::Number, Prop::KeyBacklightTimeOut, 10)},
      {"SETTINGSKeyBacklightBrightnessTagHandler",
       Named(Prop::KeyBacklightBrightness, NameTable::Levels)},
      {"SETTINGSFirmKeysBehaviourTagHandler",
       Named(Prop::FirmKeysBehaviour, NameTable::KeyBehaviours)},
      {"SETTINGSCursorKeysBehaviourTagHandler",
       Named(Prop::CursorKeysBehaviour, NameTable::KeyBehaviours)},
      {"SETTINGSUserAreaTopTagHandler", Pair(Prop::UserAreaTopX, Prop::UserAreaTopY)},
      {"SETTINGSUserAreaBottomTagHandler", Pair(Prop::UserAreaBottomX, Prop::UserAreaBottomY)},
      {"SETTINGSProjectNameTagHandler", B(Act::Text, Prop::ProjectName)},
      // Wi-Fi
      {"WiFiSETTINGSTimeOutTagHandler", B(Act::Number, Prop::WirelessTimeOut, 10)},
      {"WiFiSETTINGSSSIDTagHandler", B(Act::Limited, Prop::Ssid, 131, 32)},
      {"WiFiSETTINGSChannelTagHandler", B(Act::Number, Prop::WirelessChannel, 10)},
      {"WiFiSETTINGSModeTagHandler", Named(Prop::WirelessMode, NameTable::WiFiModes)},
      {"WiFiSETTINGSEncryptionModeTagHandler",
       Named(Prop::EncryptionMode, NameTable::EncryptionModes)},
      {"WiFiSETTINGSPassKeyTagHandler", B(Act::Limited, Prop::PassKey, 255, 63)},
      {"WiFiSETTINGSPassPhraseTagHandler", B(Act::Limited, Prop::PassPhrase, 255, 63)},
      {"WiFiSETTINGSDHCPTagHandler", B(Act::MarkEnd, Prop::AddressingMode, 1)},
      {"WiFiSETTINGSFixedIPTagHandler", B(Act::MarkEnd, Prop::AddressingMode, 0)},
      {"WiFiSETTINGSFixedIPAddressTagHandler", B(Act::FirstWord, Prop::FixedIp, 15)},
      {"WiFiSETTINGSFixedIPNetMaskTagHandler", B(Act::FirstWord, Prop::NetMask, 15)},
      {"WiFiSETTINGSFixedIPGateWayTagHandler", B(Act::FirstWord, Prop::Gateway, 15)},
      {"WiFiSETTINGSFixedIPDNSTagHandler", B(Act::FirstWord, Prop::Dns, 15)},
      // items
      {"BUTTONElementTagHandler", Typed(Kind::Item, TYPE_BUTTON)},
      {"SCROLLBUTTONElementTagHandler", Typed(Kind::Item, TYPE_SCROLLBUTTON)},
      {"SCROLLBARElementTagHandler", Typed(Kind::Item, TYPE_SCROLLBAR)},
      {"SLIDERBARElementTagHandler", Typed(Kind::Item, TYPE_SLIDERBAR)},
      {"LISTBOXElementTagHandler", Typed(Kind::Item, TYPE_LISTBOX)},
      {"PROGRESSBARElementTagHandler", Typed(Kind::Item, TYPE_PROGRESSBAR)},
      {"PANELElementTagHandler", Typed(Kind::Item, TYPE_PANEL)},
      {"STATUSFIELDElementTagHandler", Typed(Kind::Item, TYPE_STATUSFIELD)},
      {"SYSTEMCHECKBOXElementTagHandler", Typed(Kind::Item, TYPE_SYSTEMCHECKBOX)},
      {"FRAMEElementTagHandler", Typed(Kind::Item, TYPE_FRAME)},
      {"ItemTagHandler", B(Act::RefItem, Prop::Item)},
      {"VScrollBarTagHandler", B(Act::RefItem, Prop::VScrollBar)},
      {"HScrollBarTagHandler", B(Act::RefItem, Prop::HScrollBar)},
      {"UpLeftButtonTagHandler", B(Act::RefItem, Prop::UpLeftButton)},
      {"DownRightButtonTagHandler", B(Act::RefItem, Prop::DownRightButton)},
      {"SoftButtonTagHandler", B(Act::RefItem, Prop::SoftButton)},
      {"ButtonRefTagHandler", B(Act::RefButton, Prop::ButtonRef)},
      {"TextAlignmentTagHandler", B(Act::Align, Prop::TextAlign)},
      {"SystemObjectTagHandler", Named(Prop::Gid, NameTable::SystemObjects)},
      {"GIDTagHandler", B(Act::Number, Prop::Gid, 16)},
      {"UDP_FunctionIDTagHandler", B(Act::Number, Prop::FunctionId, 16)},
      {"NormalTagHandler", B(Act::MarkEnd, Prop::NormalFlag, 1)},
      {"ToggleTagHandler", B(Act::MarkEnd, Prop::ToggleFlag, 1)},
      {"EnumerationTagHandler", B(Act::MarkEnd, Prop::EnumFlag, 1)},
      {"EnumerationBitmapTagHandler", B(Act::RefBitmap, Prop::EnumBitmap)},
      {"BitmapTagHandler", B(Act::RefBitmap, Prop::Bitmap)},
      {"BitmapNormalTagHandler", B(Act::RefBitmap, Prop::BitmapNormal)},
      {"BitmapPressedTagHandler", B(Act::RefBitmap, Prop::BitmapPressed)},
      {"ListBoxBitmapTagHandler", B(Act::RefBitmap, Prop::ListBoxBitmap)},
      {"BulletBitmapTagHandler", B(Act::RefBitmap, Prop::BulletBitmap)},
      {"SelectedBulletBitmapTagHandler", B(Act::RefBitmap, Prop::SelectedBulletBitmap)},
      {"ItemBitmapTagHandler", B(Act::RefBitmap, Prop::ItemBitmap)},
      {"SelectedItemBitmapTagHandler", B(Act::RefBitmap, Prop::SelectedItemBitmap)},
      {"ExpandBitmapTagHandler", B(Act::RefBitmap, Prop::ExpandBitmap)},
      {"SelectedExpandBitmapTagHandler", B(Act::RefBitmap, Prop::SelectedExpandBitmap)},
      {"StatusBitmapTagHandler", B(Act::RefBitmap, Prop::StatusImage)},
      {"BackgroundImageTagHandler", B(Act::RefBitmap, Prop::BackgroundImage)},
      {"IndicatorImageTagHandler", B(Act::RefBitmap, Prop::IndicatorImage)},
      {"MiddleSliderImageTagHandler", B(Act::RefBitmap, Prop::MiddleSliderImage)},
      {"LeftSliderImageTagHandler", B(Act::RefBitmap, Prop::LeftSliderImage)},
      {"RightSliderImageTagHandler", B(Act::RefBitmap, Prop::RightSliderImage)},
      {"TextColorTagHandler", B(Act::Colour, Prop::TextColor)},
      {"BGColorTagHandler", B(Act::Colour, Prop::BGColor)},
      {"TextColorPressedTagHandler", B(Act::Colour, Prop::TextColorPressed)},
      {"BGColorPressedTagHandler", B(Act::Colour, Prop::BGColorPressed)},
      {"SelectedTextColorTagHandler", B(Act::Colour, Prop::SelectedTextColor)},
      {"SelectedBGColorTagHandler", B(Act::Colour, Prop::SelectedBGColor)},
      {"BarColorTagHandler", B(Act::Colour, Prop::BarColor)},
      {"BorderColorTagHandler", B(Act::Colour, Prop::BorderColor)},
      {"FontTypeTagHandler", B(Act::Font, Prop::Font)},
      {"LabelTagHandler", B(Act::RefString, Prop::Label)},
      {"ActionListTagHandler", B(Act::RefActionList, Prop::ActionList)},
      {"ButtonTaviroScriptNameTagHandler", B(Act::Escaped, Prop::ScriptName)},
      {"PanelTaviroScriptNameTagHandler", B(Act::Escaped, Prop::ScriptName)},
      {"ButtonTaviroScriptTagHandler", B(Act::Script, Prop::Script)},
      {"ButtonActiveTaviroScriptTagHandler", B(Act::MarkEnd, Prop::ActiveScript, 1)},
      {"PanelTransparencyTagHandler", B(Act::MarkEnd, Prop::NoFill, 1)},
      {"ListBoxSubTypeTagHandler", B(Act::Coded, Prop::ListBoxSubType, WORDS_SUBTYPE)},
      {"ListBoxSelectionStyleTagHandler", B(Act::Coded, Prop::SelectionStyle, WORDS_SELECTION)},
      {"ScrollStyleTagHandler", B(Act::Coded, Prop::ScrollStyle, WORDS_SCROLL)},
      {"DirectionTagHandler", B(Act::Coded, Prop::Direction, WORDS_DIRECTION)},
      {"TotalIndicationsTagHandler", B(Act::Number, Prop::TotalIndications, 10)},
      {"TotalSlidersTagHandler", B(Act::Number, Prop::TotalSliders, 10)},
      {"GapSizeTagHandler", B(Act::Number, Prop::GapSize, 10)},
      {"LineThicknessTagHandler", B(Act::Number, Prop::LineThickness, 10)},
      {"MarginTagHandler", B(Act::Number, Prop::Margin, 10)},
      {"AdjustmentTagHandler", B(Act::Number, Prop::Adjustment, 10)},
      // keys
      {"HARDKEYTagHandler", Typed(Kind::Key, TYPE_HARDKEY)},
      {"FIRMKEYTagHandler", Typed(Kind::Key, TYPE_FIRMKEY)},
      {"KeyTagHandler", B(Act::RefKey, Prop::Key)},
      {"KeyActionListTagHandler", B(Act::RefActionList, Prop::KeyActionList)},
      {"KeyIDTagHandler", B(Act::Number, Prop::KeyId, 10)},
      {"PunchThroughTagHandler", B(Act::MarkEnd, Prop::NoPunchThrough, 1)},
      // action lists and actions
      {"ACTIONLISTElementTagHandler", B(Act::DefineActionList)},
      {"ActionTagHandler", B(Act::RefAction, Prop::Action)},
      {"DelayTagHandler", Typed(Kind::Action, TYPE_DELAY, TYPED_NUMBER, Prop::DelayValue)},
      {"SoundActionTagHandler", Typed(Kind::Action, TYPE_SOUNDACTION)},
      {"SerialActionTagHandler", Typed(Kind::Action, TYPE_SERIALACTION)},
      {"RelayActionTagHandler", Typed(Kind::Action, TYPE_RELAYACTION)},
      {"DBCODETagHandler", Typed(Kind::Action, TYPE_DBCODE)},
      {"BASICIRCODETagHandler", Typed(Kind::Action, TYPE_IRCODE)},
      {"MYDBCODETagHandler", Typed(Kind::Action, TYPE_IRCODE)},
      {"JUMPALIASTagHandler", Typed(Kind::Action, TYPE_JUMP)},
      {"KEYALIASTagHandler", Typed(Kind::Action, TYPE_KEYALIAS)},
      {"BUTTONALIASTagHandler", Typed(Kind::Action, TYPE_BUTTONALIAS)},
      {"SpecialActionTagHandler",
       Typed(Kind::Action, TYPE_SPECIALACTION, TYPED_SYSTEM_OBJECT, Prop::SpecialCode)},
      {"PowerSenseActionTagHandler", Typed(Kind::Action, TYPE_POWERSENSE)},
      {"DelayExtenderTagHandler", B(Act::RefExtender, Prop::Extender)},
      {"SerialActionExtenderTagHandler", B(Act::RefExtender, Prop::Extender)},
      {"RelayActionExtenderTagHandler", B(Act::RefExtender, Prop::Extender)},
      {"PowerSenseActionExtenderTagHandler", B(Act::RefExtender, Prop::Extender)},
      {"ActivityExtenderTagHandler", B(Act::RefExtender, Prop::Extender)},
      {"IRCodeExtenderTagHandler", B(Act::IrExtender, Prop::Extender)},
      {"SerialActionPortTagHandler", B(Act::IdNumber, Prop::Port)},
      {"RelayActionPortTagHandler", B(Act::IdNumber, Prop::Port)},
      {"PowerSenseActionPortTagHandler", B(Act::IdNumber, Prop::Port)},
      {"IRCodePortTagHandler", B(Act::IdNumber, Prop::Port)},
      {"SoundFileNameTagHandler", B(Act::SoundName, Prop::SoundFile)},
      {"DurationTagHandler", B(Act::Number, Prop::Duration, 10)},
      {"WhilePressedTagHandler", B(Act::MarkEnd, Prop::WhilePressed, 1)},
      {"NrRepeatsTagHandler", B(Act::Number, Prop::NrRepeats, 10)},
      {"IrCodeProtectedTagHandler", B(Act::MarkStart, Prop::Protected, 1)},
      {"CodeTagHandler", B(Act::Text, Prop::Code)},
      {"ModuleRefTagHandler", B(Act::RefModule, Prop::ModuleRef)},
      {"PageRefTagHandler", B(Act::RefPage, Prop::PageRef)},
      {"SerialActionNameTagHandler", B(Act::RefString, Prop::Name)},
      {"SerialActionRepeatTagHandler", B(Act::Number, Prop::RepeatCount, 10)},
      {"SerialActionRepeatDelayTagHandler", B(Act::Number, Prop::RepeatDelay, 10)},
      {"SerialActionSpeedTagHandler", B(Act::Text, Prop::Speed)},
      {"SerialActionDataBitsTagHandler", B(Act::Text, Prop::DataBits)},
      {"SerialActionStopBitsTagHandler", B(Act::Text, Prop::StopBits)},
      {"SerialActionParityTagHandler", Named(Prop::Parity, NameTable::Parity)},
      {"SerialActionCommandStringTagHandler", B(Act::Text, Prop::CommandString)},
      {"SerialActionAsciiCommandTagHandler", B(Act::MarkEnd, Prop::HexMode, 0)},
      {"SerialActionHexCommandTagHandler", B(Act::MarkEnd, Prop::HexMode, 1)},
      {"RelayOpenCommandTagHandler", B(Act::MarkEnd, Prop::RelayCommand, 0)},
      {"RelayCloseCommandTagHandler", B(Act::MarkEnd, Prop::RelayCommand, 1)},
      {"RelayToggleCommandTagHandler", B(Act::MarkEnd, Prop::RelayCommand, 2)},
      {"PowerSenseActionTestTagHandler", B(Act::IdNumber, Prop::Test)},
      {"PowerSenseActionOnTagHandler", B(Act::MarkEnd, Prop::TestOn, 1)},
      {"PowerSenseActionOffTagHandler", B(Act::MarkEnd, Prop::TestOn, 0)},
      {"PowerSenseActionStartTagHandler", B(Act::MarkEnd, Prop::SenseMode, 1)},
      {"PowerSenseActionEndTagHandler", B(Act::MarkEnd, Prop::SenseMode, 0)},
      // images
      {"BITMAPElementTagHandler", B(Act::DefineBitmap)},
      {"FileNameTagHandler", B(Act::Path, Prop::FileName)},
      {"TransparentColorIndexTagHandler", B(Act::Number, Prop::TransparentIndex, 10)},
      {"RGBTransparencyTagHandler", B(Act::TransColour, Prop::TransparentColour)},
      {"UpperLeftTransparencyTagHandler", B(Act::TransColour, Prop::TransparentColour)},
      {"AlphaTransparencyTagHandler", B(Act::MarkEnd, Prop::Alpha, 1)},
      // extenders and ports
      {"EXTENDERTagHandler", B(Act::DefineExtender)},
      {"ADVANCEDEXTENDERTagHandler", B(Act::MarkStart, Prop::ExtenderKind, 1)},
      {"BASICEXTENDERTagHandler", B(Act::MarkStart, Prop::ExtenderKind, 0)},
      {"ExtenderNameTagHandler", B(Act::Text, Prop::ExtenderName)},
      {"ExtenderIdentifierTagHandler", B(Act::Text, Prop::ExtenderIdent)},
      {"IPAddressTagHandler", B(Act::FirstWord, Prop::IpAddress, 15)},
      {"ExtenderPortTagHandler", B(Act::AddPort)},
      {"IRPortTagHandler", B(Act::MarkEnd, Prop::PortKind, 4)},
      {"SerialPortTagHandler", B(Act::MarkEnd, Prop::PortKind, 1)},
      {"RelayPortTagHandler", B(Act::MarkEnd, Prop::PortKind, 2)},
      {"PowerSensePortTagHandler", B(Act::MarkEnd, Prop::PortKind, 3)},
      // devices of outside systems
      {"LutronTagHandler", B(Act::MarkEnd, Prop::OutsideKind, 1)},
      {"EscientTagHandler", B(Act::MarkEnd, Prop::OutsideKind, 2)},
      {"IMergeTagHandler", B(Act::MarkEnd, Prop::OutsideKind, 3)},
      {"WmceTagHandler", B(Act::MarkEnd, Prop::OutsideKind, 4)},
      {"SceneTagHandler", B(Act::IdNumber, Prop::SceneNumber)},
      {"SceneNameTagHandler", B(Act::RefString, Prop::SceneName)},
      {"EscientIPAddressTagHandler", B(Act::FirstWord, Prop::IpAddress, 15)},
      {"IMergeIPAddressTagHandler", B(Act::FirstWord, Prop::IpAddress, 15)},
      {"WmceIPAddressTagHandler", B(Act::FirstWord, Prop::IpAddress, 15)},
      {"EscientServerNameTagHandler", B(Act::Limited, Prop::ServerName, 1 << 30, 255)},
      {"IMergeServerNameTagHandler", B(Act::Limited, Prop::ServerName, 1 << 30, 255)},
      {"WmceServerNameTagHandler", B(Act::Limited, Prop::ServerName, 1 << 30, 255)},
      {"EscientBrandNameTagHandler", B(Act::Limited, Prop::BrandName, 1 << 30, 255)},
      {"EscientPortTagHandler", B(Act::Number, Prop::ExtenderPort, 10)},
      {"EscientMediaTypeTagHandler", Named(Prop::MediaType, NameTable::MediaTypes)},
      {"IMergeMediaTypeTagHandler", Named(Prop::MediaType, NameTable::MediaTypes)},
      {"WmceMediaTypeTagHandler", Named(Prop::MediaType, NameTable::MediaTypes)},
      {"IMergeOutputZoneTagHandler", B(Act::Escaped, Prop::OutputZone)},
  };
  return table;
}

// Status-kind tags of a status field: the end tag sets the code.
struct StatusTag {
  const char* handlerClass;
  int code;
};
// The codes have gaps, from 11 to 16 and from 16 to 19, so a row's place in the table cannot stand
// in for its code. BehaviorOf searches these rows before the large table.
constexpr StatusTag kStatusTags[] = {
    {"TIMESTATUSTagHandler", 1},
    {"DATESTATUSTagHandler", 2},
    {"PAGENRSTATUSTagHandler", 3},
    {"NROFPAGESSTATUSTagHandler", 4},
    {"IRWIDGETSTATUSTagHandler", 5},
    {"BATTERYLOWSTATUSTagHandler", 6},
    {"BATTERYLEVELSTATUSTagHandler", 7},
    {"WIFILEVELSTATUSTagHandler", 8},
    {"USBSTATUSTagHandler", 9},
    {"ONOFFSTATUSTagHandler", 10},
    {"LUTRONONOFFSTATUSTagHandler", 11},
    {"LCDTIMEOUTSTATUSTagHandler", 16},
    {"PAGENUMBERSTATUSTagHandler", 19},
    {"MODULENAMESTATUSTagHandler", 20},
    {"BACKLIGHTTIMEOUTSTATUSTagHandler", 21},
    {"BEEPVOLUMESTATUSTagHandler", 22},
    {"DAYSTATUSTagHandler", 23},
    {"MONTHSTATUSTagHandler", 24},
    {"YEARSTATUSTagHandler", 25},
    {"MODESTATUSTagHandler", 26},
    {"MESSAGESTATUSTagHandler", 27},
    {"VERSIONINFOSTATUSTagHandler", 28},
    {"ACTIONPLAYSTATUSTagHandler", 29},
    {"TWOWAYINFOSTATUSTagHandler", 30},
    {"PAGENAMESTATUSTagHandler", 31},
    {"DATETIMESTATUSTagHandler", 32},
    {"FREEMEMORYSTATUSTagHandler", 33},
    {"LCDCONTRASTSTATUSTagHandler", 34},
};

// Tells whether the text of an element is gathered for End. It must keep in step with the switch
// in End: an act that is handled there but missing here would get no characters, and End would
// return before reaching its case.
bool CollectsText(const Behavior& b) {
  // Typed elements share one act, so the text mode decides: a delay keeps its text, a button drops
  // the blanks between its children.
  if (b.act == Act::DefineTyped) return b.text != TYPED_NO_TEXT;
  switch (b.act) {
    case Act::Number:
    case Act::Flag:
    case Act::NotOff:
    case Act::OnFlag:
    case Act::Name:
    case Act::Pair:
    case Act::Text:
    case Act::Escaped:
    case Act::Limited:
    case Act::FirstWord:
    case Act::Script:
    case Act::Value:
    case Act::Colour:
    case Act::Font:
    case Act::Align:
    case Act::Coded:
    case Act::TransColour:
    case Act::Path:
    case Act::SoundName:
      return true;
    default:
      return false;
  }
}

// ------------------------------------------------------------------ dispatcher

constexpr size_t kKeptTextCapacity = 64 * 1024;

// Runs the handler tree against the stream of parse events. The stack holds one entry for each
// open element below and including the root, so every start that is handled pushes exactly one
// entry and every end pops one.
class Dispatcher {
 public:
  Dispatcher(TagHandler& root, ObjectRegistry& reg) : root_(root), reg_(reg) {}

  // Given null again before the context is freed, so that a later Stop does not touch it.
  void SetParser(xmlParserCtxtPtr ctxt) { ctxt_ = ctxt; }
  // Called by the registry when it records an error: no further event is handled.
  void Stop() {
    // The flag makes the event methods return at once; stopping the parser as well spares reading
    // the rest of the document. Without a parser set, the flag alone is raised.
    error_ = true;
    if (ctxt_) xmlStopParser(ctxt_);
  }
  bool Stopped() const { return error_; }

  // Finds the handler for a new element, gives it the id and record to work with, and runs its
  // start action. The attributes of the root element are not looked at.
  void StartElement(const char* name, int nbAttributes, const xmlChar** attributes) {
    if (error_) return;
    // An empty stack means that this is the document's root element, since XML allows just one.
    if (stack_.empty()) {
      if (root_.name() == name) {
        Push(&root_);
        Start(root_, nullptr);
      } else {
        // Swallowing the whole document would write a configuration without
        // anything in it; say what is wrong instead.
        reg_.RecordError("The XML file is no configuration: its root element is %s, not %s.\n",
                         name, root_.name().c_str());
      }
      return;
    }
    TagHandler* parent = stack_.back();
    if (!parent) {  // inside an unknown element everything is swallowed
      // A null entry keeps the depth right. For an unknown element with one child, two nulls are
      // pushed and the two end tags pop them again, leaving the known parent on top.
      Push(nullptr);
      return;
    }
    // SAX2 passes five pointers for each attribute: local name, prefix, URI, value start and value
    // end. Indexes 3 and 4 are thus the value of the first attribute, whatever its name. The value
    // has no terminating zero, so its length comes from the end pointer.
    if (nbAttributes > 0) {
      const auto* value = reinterpret_cast<const char*>(attributes[3]);
      const auto* end = reinterpret_cast<const char*>(attributes[4]);
      // The id is put on the parent and copied to the child below. An element without attributes
      // therefore takes the id last seen at this level, or the parent's own if no sibling carried
      // one: a BUTTON without attributes inside a wrapper with id 7 defines item 7. The parent has
      // already used its id in Start, and End does not read it.
      parent->id = ParseId(std::string_view(value, static_cast<size_t>(end - value)));
    }
    // The id above is taken even when the name turns out to be unknown here; only the element's
    // content is then swallowed.
    TagHandler* child = ChildOf(*parent, name);
    if (!child) {
      Push(nullptr);
      return;
    }
    // The child starts with its parent's record, so plain grouping elements pass the record on to
    // whatever they contain. This must come before Start, where a defining act replaces it with a
    // record of its own.
    child->context = parent->context;
    child->id = parent->id;
    // One handler object serves every element with this tag under this parent, so what the
    // previous element left behind has to go first.
    child->text.clear();
    child->hadText = false;
    Push(child);
    // The parent's handler goes along because a typed element also gives its new record to the
    // wrapper around it.
    Start(*child, parent->context, parent);
  }

  // Runs the end action while the handler is still on the stack, then pops one entry. Null entries
  // are popped without any action.
  void EndElement() {
    if (error_ || stack_.empty()) return;
    TagHandler* h = stack_.back();
    if (h) End(*h);
    if (!stack_.empty()) stack_.pop_back();
  }

  // The parser may deliver one element's text in several pieces, so they are joined here and
  // applied in End. Text goes to the innermost open element only; blanks between the children of a
  // grouping element are dropped because its act collects nothing.
  void Characters(const char* text, int len) {
    if (error_ || stack_.empty() || len <= 0) return;
    TagHandler* h = stack_.back();
    if (!h || !CollectsText(h->behavior())) return;
    // The sum is checked before the append, so the buffer does not grow past the limit. A text of
    // exactly kMaxElementText bytes is still accepted.
    if (h->text.size() + static_cast<size_t>(len) > kMaxElementText) {
      reg_.RecordError("The text of element %s is longer than %zu bytes.\n", h->name().c_str(),
                       kMaxElementText);
      return;
    }
    h->text.append(text, static_cast<size_t>(len));
    // Lets End tell an element with text from an empty one, which leaves its property as it was.
    h->hadText = true;
  }

  // Last stop for an exception caught in a callback. Stop is called directly as well, so that no
  // later event is handled after the half-finished one.
  void Abort(const char* what) {
    reg_.RecordError("The compile failed while reading the XML: %s\n", what);
    Stop();
  }

  void FatalError(const xmlError* e) {
    // Warnings and recoverable errors pass without a word. Once the registry holds an error, later
    // reader errors are dropped, so the first cause is the one reported.
    if (!e || e->level != XML_ERR_FATAL || reg_.HasError()) return;
    // Messages of the library end in a line break, which is cut off because the format below adds
    // its own.
    std::string msg = e->message ? e->message : "unknown error";
    while (!msg.empty() && (msg.back() == '\n' || msg.back() == '\r')) msg.pop_back();
    reg_.RecordError("XML error in line %d: %s\n", e->line, msg.c_str());
  }

 private:
  void Push(TagHandler* h) { stack_.push_back(h); }

  // The reader hands over element names from its own name table, the same
  // pointer for the same name: a small cache by parent and pointer saves the
  // lookup by text. A hit is confirmed by comparing the names.
  TagHandler* ChildOf(TagHandler& parent, const char* name) {
    const auto key = reinterpret_cast<uintptr_t>(&parent) * 31 + reinterpret_cast<uintptr_t>(name);
    ChildCacheLine& line = childCache_[(key ^ (key >> 9)) % kChildCacheLines];
    // An unused line has a null parent and fails the first test, so its null child is not
    // followed. Two pairs that share a line replace each other, which costs another lookup but
    // cannot yield the wrong handler.
    if (line.parent == &parent && line.name == name && line.child->name() == name)
      return line.child;
    TagHandler* child = parent.child(name);
    // Only hits are stored; an unknown tag is searched by text each time it appears.
    if (child) line = ChildCacheLine{&parent, name, child};
    return child;
  }

  // Carries out what must happen before the children are read. Defining acts fetch a record with
  // true as the last argument and make it the context for the children. Referring acts fetch one
  // with false and hand it to the parent's record, while h.context stays the parent's.
  void Start(TagHandler& h, CFObject* parent, TagHandler* parentHandler = nullptr) {
    const Behavior& b = h.behavior();
    switch (b.act) {
      case Act::DefineTyped:
        // Inside a scroll button the button vocabulary fills the scroll button.
        if (parent) break;
        // Reached only when no record encloses the element. Since the wrapper then takes this
        // record too, a second typed element in the same wrapper finds a parent and fills the
        // first record instead of creating another.
        h.context =
            reg_.GetOrCreateTyped(static_cast<Kind>(b.b), h.id, static_cast<uint16_t>(b.a), true);
        // The wrapper (ITEM, KEY, ACTION, IRCODE) takes the record, so that its
        // own later children apply to it.
        if (parentHandler) parentHandler->context = h.context;
        break;
      case Act::DefineActionList:
        h.context = reg_.GetOrCreateActionList(h.id, true);
        break;
      // A definition starts from fixed values, so an index or path that the record already held
      // does not survive when the new element leaves it out.
      case Act::DefineBitmap: {
        Bitmap* bm = reg_.GetOrCreateBitmap(h.id, true);
        if (bm) {
          bm->transparentIndex = -1;
          bm->path.clear();
        }
        h.context = bm;
        break;
      }
      case Act::DefineExtender:
        h.context = reg_.GetOrCreateExtender(h.id, true);
        break;
      case Act::RefItem:
        Hand(parent, b.prop, reg_.GetItem(h.id));
        break;
      case Act::RefKey:
        Hand(parent, b.prop, reg_.GetKey(h.id));
        break;
      case Act::RefAction:
        Hand(parent, b.prop, reg_.GetAction(h.id));
        break;
      case Act::RefActionList:
        Hand(parent, b.prop, reg_.GetOrCreateActionList(h.id, false));
        break;
      case Act::RefBitmap:
        Hand(parent, b.prop, reg_.GetOrCreateBitmap(h.id, false));
        break;
      case Act::RefExtender:
        Hand(parent, b.prop, reg_.GetOrCreateExtender(h.id, false));
        break;
      // Id 0 stands for no button here, and the property is left unset.
      case Act::RefButton:
        if (h.id != 0)
          Hand(parent, b.prop, reg_.GetOrCreateTyped(Kind::Item, h.id, TYPE_BUTTON, false));
        break;
      // The id is read as signed: 3 refers to extender 3, while 0 or a wrapped negative such as
      // 4294967295, which is -1, marks the record as having no extender.
      case Act::IrExtender:
        if (!parent) break;
        if (static_cast<int32_t>(h.id) > 0) {
          Hand(parent, Prop::Extender, reg_.GetOrCreateExtender(h.id, false));
        } else {
          parent->setNumber(Prop::NoExtender, 0);
        }
        break;
      // The new port becomes the context, so the port-kind elements inside set their value on the
      // port and not on the extender. Outside an extender the context is null and those children
      // have no effect.
      case Act::AddPort: {
        auto* ext = dynamic_cast<Extender*>(parent);
        h.context = ext ? ext->addPort(static_cast<int32_t>(h.id)) : nullptr;
        break;
      }
      // The registry's one root record is used, so the element's id plays no part.
      case Act::UseRoot:
        h.context = &reg_.GetRoot();
        break;
      // As with the root, there is one settings record; its type code is set when the element
      // appears.
      case Act::UseSettings: {
        Settings& s = reg_.GetSettings();
        s.typeCode = TYPE_SETTINGS;
        h.context = &s;
        break;
      }
      case Act::DefineModule: {
        Module* m = reg_.GetOrCreateModule(h.id, true);
        // The type code is set by the definition only. A module that is merely referred to does
        // not get it here.
        if (m) m->typeCode = TYPE_ACTIVITY;
        h.context = m;
        break;
      }
      case Act::DefinePage: {
        Page* p = reg_.GetOrCreatePage(h.id, true);
        // Same rule as for modules: a reference alone does not set the type.
        if (p) p->typeCode = TYPE_PAGE;
        h.context = p;
        break;
      }
      case Act::DefineString:
        h.context = reg_.GetOrCreateString(h.id, true);
        break;
      case Act::DefineModuleExtData:
        h.context = reg_.GetOrCreateModuleExtData(h.id, true);
        break;
      case Act::RefString:
        Hand(parent, b.prop, reg_.GetOrCreateString(h.id, false));
        break;
      case Act::RefModule:
        Hand(parent, b.prop, reg_.GetOrCreateModule(h.id, false));
        break;
      case Act::RefPage:
        Hand(parent, b.prop, reg_.GetOrCreatePage(h.id, false));
        break;
      // The value is the element's id attribute, not its text, so it can be stored at the start
      // tag.
      case Act::IdNumber:
        if (parent) parent->setNumber(b.prop, h.id);
        break;
      // Stores a fixed value before any child is read; MarkEnd does the same after the children. A
      // child that sets the same property wins over MarkStart but loses to MarkEnd.
      case Act::MarkStart:
        if (parent) parent->setNumber(b.prop, static_cast<uint32_t>(b.a));
        break;
      // The remaining acts do their work in End or do nothing. Their context stays the parent's
      // record, so children still reach it.
      default:
        break;
    }
  }

  // A missing record on either side leaves the property unset: the element may stand outside a
  // record, or the registry may have returned none.
  static void Hand(CFObject* parent, Prop p, CFObject* rec) {
    if (parent && rec) parent->setRecord(p, rec);
  }

  // Applies the element's whole text once, at its end.
  void End(TagHandler& h) {
    const Behavior& b = h.behavior();
    // Read from the handler now, not remembered from Start, because a typed child may have given
    // its wrapper a record in between.
    CFObject* ctx = h.context;
    if (b.act == Act::MarkEnd) {
      if (ctx) ctx->setNumber(b.prop, static_cast<uint32_t>(b.a));
      return;
    }
    // The path and transparency come from child elements, so the bitmap is complete only at its
    // end tag. No image is fetched once an error is recorded, since the compile has failed by
    // then.
    if (b.act == Act::DefineBitmap) {
      ImageLoader* loader = reg_.GetImageLoader();
      const auto* bitmap = dynamic_cast<const Bitmap*>(ctx);
      if (loader && bitmap && !reg_.HasError()) loader->Prefetch(*bitmap);
      return;
    }
    // Handled before the test for missing text, so an empty value element does set an empty
    // string. Text is converted to ANSI first and its escapes are decoded afterwards, as for the
    // Escaped act.
    if (b.act == Act::Value) {
      if (auto* s = dynamic_cast<String*>(ctx)) {
        s->setText(DecodeEscaped(Utf8ToAnsi(h.text)), true, reg_.GetFontMapping());
      }
      h.text.clear();
      return;
    }
    // A typed element's own text fills one property: for a delay with the text 500, DelayValue
    // becomes 500. Any text mode other than TYPED_NUMBER takes the text as the name of a system
    // object.
    if (b.act == Act::DefineTyped && b.text != TYPED_NO_TEXT) {
      if (h.hadText && ctx) {
        const std::string t = Utf8ToAnsi(h.text);
        ctx->setNumber(b.prop, b.text == TYPED_NUMBER ? StrToUL(t, 10)
                                                      : static_cast<uint32_t>(LookupName(
                                                            NameTable::SystemObjects, t)));
      }
      h.text.clear();
      return;
    }
    // Covers acts without text, empty elements and elements outside a record. Clearing here keeps
    // a text that was gathered but not applied from staying around.
    if (!CollectsText(b) || !h.hadText || !ctx) {
      h.text.clear();
      return;
    }
    const std::string t = Utf8ToAnsi(h.text);
    h.text.clear();
    // The buffer is reused by the next element of the same kind; only a very long
    // text (a script) gives its memory back.
    if (h.text.capacity() > kKeptTextCapacity) h.text.shrink_to_fit();
    const FontMapping& fm = reg_.GetFontMapping();
    switch (b.act) {
      // b.a is the base, so the text 1F gives 31 where the table says 16.
      case Act::Number:
        ctx->setNumber(b.prop, StrToUL(t, b.a));
        break;
      // Exact and case-sensitive: True gives 0, as does any other word.
      case Act::Flag:
        ctx->setNumber(b.prop, t == "true" ? 1 : 0);
        break;
      // The reverse default of Flag: any text except exactly Off turns the setting on, so an
      // unknown word counts as on.
      case Act::NotOff:
        ctx->setNumber(b.prop, t == "Off" ? 0 : 1);
        break;
      // The conditional applies to the whole or-expression: either spelling gives 1, all else 0.
      case Act::OnFlag:
        ctx->setNumber(b.prop, t == "true" || t == "On" ? 1 : 0);
        break;
      case Act::Name:
        ctx->setNumber(b.prop, static_cast<uint32_t>(LookupName(b.table, t)));
        break;
      // Negative coordinates pass through the cast modulo 2^32, so -1 arrives in setNumber as
      // 4294967295.
      case Act::Pair: {
        const auto [x, y] = ScanTwoInts(t);
        ctx->setNumber(b.prop, static_cast<uint32_t>(x));
        ctx->setNumber(b.prop2, static_cast<uint32_t>(y));
        break;
      }
      case Act::Text:
        ctx->setText(b.prop, t, fm);
        break;
      case Act::Escaped:
        ctx->setText(b.prop, DecodeEscaped(t), fm);
        break;
      case Act::Limited:
        ctx->setText(b.prop,
                     DecodeEscapedLimited(t, static_cast<size_t>(b.a), static_cast<size_t>(b.b)),
                     fm);
        break;
      case Act::FirstWord: {
        // As "%15s" reads it: blanks before the word are skipped.
        const std::vector<std::string> w = Words(t, 1, static_cast<size_t>(b.a));
        // A text of blanks alone still counts as text and stores an empty string.
        ctx->setText(b.prop, w.empty() ? std::string() : w[0], fm);
        break;
      }
      case Act::Script:
        ctx->setText(b.prop, t, fm);
        break;
      case Act::Colour:
        ctx->setNumber(b.prop, PackColour(t));
        break;
      case Act::TransColour:
        ctx->setNumber(b.prop, PackTransparency(t));
        break;
      case Act::Font:
        ctx->setText(b.prop, t, fm);
        break;
      // Only the first letter of each word counts. The horizontal code goes into the low byte and
      // the vertical one into the next: Left Bottom gives 1 | (2 << 8), which is 513. Other words
      // and missing ones give 0 for their part.
      case Act::Align: {
        const std::vector<std::string> w = Words(t, 2, 11);
        const char hc = w.size() > 0 && !w[0].empty() ? w[0][0] : 0;
        const char vc = w.size() > 1 && !w[1].empty() ? w[1][0] : 0;
        const uint32_t hv = hc == 'L' ? 1 : hc == 'R' ? 2 : 0;
        const uint32_t vv = vc == 'T' ? 1 : vc == 'B' ? 2 : 0;
        ctx->setNumber(b.prop, hv | (vv << 8));
        break;
      }
      // Turns the first word into a code; except for directions, one or two leading letters
      // decide, and case matters. A text of blanks gives an empty word and so falls to the default
      // of its set.
      case Act::Coded: {
        const std::vector<std::string> w = Words(t, 1, b.a == WORDS_DIRECTION ? 20 : 19);
        const std::string word = w.empty() ? std::string() : w[0];
        const char c0 = word.size() > 0 ? word[0] : 0, c1 = word.size() > 1 ? word[1] : 0;
        uint32_t code = 0;
        switch (b.a) {
          case WORDS_DIRECTION:
            code = DirectionCode(word);
            break;
          case WORDS_SUBTYPE:
            // Two letters are needed here because two of the words begin with C: Ch gives 3, Cu
            // gives 1. T gives 2 and anything else 0.
            code = c0 == 'C' && c1 == 'h' ? 3 : c0 == 'C' && c1 == 'u' ? 1 : c0 == 'T' ? 2 : 0;
            break;
          case WORDS_SELECTION:
            // M gives 5 and S gives 4; every other word, even an empty one, gives 6.
            code = c0 == 'M' ? 5 : c0 == 'S' ? 4 : 6;
            break;
          default:
            code = c0 == 'P' ? 1 : 0;
            break;
        }
        ctx->setNumber(b.prop, code);
        break;
      }
      // A path that is refused arrives as an empty string and replaces what the record held.
      case Act::Path:
        ctx->setText(b.prop, ResolveImagePath(t), fm);
        break;
      case Act::SoundName: {
        const std::string path = SoundPath(t);
        // Without a usable name or program folder neither the path nor the sound record is set, so
        // the two stay in step.
        if (path.empty()) break;
        ctx->setText(b.prop, path, fm);
        ctx->setRecord(Prop::Sound, reg_.GetSound(path));
        break;
      }
      default:
        break;
    }
  }

  // Up to count words of at most maxLen characters each (longer ones are cut).
  static std::vector<std::string> Words(std::string_view t, size_t count, size_t maxLen) {
    // Splits at white space and stops after count words or at the end of the text. Fewer words
    // than asked for may come back, so callers check the size before they index.
    std::vector<std::string> out;
    size_t i = 0;
    while (out.size() < count) {
      while (i < t.size() && std::isspace(static_cast<unsigned char>(t[i]))) ++i;
      // Trailing blanks end the search here instead of adding an empty word.
      if (i >= t.size()) break;
      const size_t start = i;
      while (i < t.size() && !std::isspace(static_cast<unsigned char>(t[i]))) ++i;
      // The rest of a cut word is skipped, not returned as the next one: with a limit of 3, abcdef
      // gh yields abc and gh.
      out.emplace_back(t.substr(start, std::min(i - start, maxLen)));
    }
    return out;
  }

  // The image's full path: both separators accepted, relative names taken from the
  // document's folder; an empty text or a path of more than 259 characters is none.
  std::string ResolveImagePath(std::string name) const {
    if (name.empty()) return {};
    for (char& c : name)
      if (c == '\\') c = '/';
    // Built after the separators are replaced, because on this platform a backslash is an ordinary
    // character and would not divide folders.
    std::filesystem::path p(name);
    if (p.is_relative()) p = reg_.GetBaseFolder() / p;
    // Folds . and .. by text alone, without looking at the disk: img/../a.png becomes a.png. Two
    // spellings of one path thus end up equal.
    std::string full = p.lexically_normal().string();
    // The limit applies to the full path after the folder is added: 259 bytes pass, 260 give an
    // empty result.
    return full.size() > 259 ? std::string() : full;
  }

  // The sound file of a sound name: "Sounds" in the program folder, the name with
  // ".wav", matched ignoring case.
  std::string SoundPath(const std::string& escaped) const {
    // Escapes are decoded before the separators are replaced, so a separator written as an escape
    // is treated like a plain one.
    std::string name = DecodeEscapedLimited(escaped, escaped.size(), 259);
    if (reg_.GetProgramFolder().empty() || name.empty()) return {};
    for (char& c : name)
      if (c == '\\') c = '/';
    const std::filesystem::path folder = reg_.GetProgramFolder() / "Sounds";
    const std::string file = name + ".wav";
    std::filesystem::path exact = folder / file;
    std::error_code ec;
    // The exact spelling wins and spares the folder scan. A name with a slash is returned as it
    // is, since the scan compares plain file names within one folder.
    if (std::filesystem::exists(exact, ec) || file.find('/') != std::string::npos)
      return exact.string();
    // The cast is needed because toupper is undefined for negative char values, which bytes above
    // 127 have where char is signed.
    auto upper = [](std::string s) {
      for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      return s;
    };
    const std::string wanted = upper(file);
    // The error_code forms keep a missing or unreadable folder from throwing; the loop then simply
    // ends. With the wanted name beep, a file Beep.WAV matches because both become BEEP.WAV.
    for (auto it = std::filesystem::directory_iterator(folder, ec);
         !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
      // If several files differ only in case, the first one in directory order is taken, and that
      // order is not defined.
      if (upper(it->path().filename().string()) == wanted) return it->path().string();
    }
    // No match still gives the expected path, so the sound is recorded under it even though no
    // such file was found.
    return exact.string();
  }

  TagHandler& root_;
  ObjectRegistry& reg_;
  // Not owned. RunParser sets it for the length of one parse and frees the context itself.
  xmlParserCtxtPtr ctxt_ = nullptr;
  std::vector<TagHandler*> stack_;  // null stands for a swallowed element
  // Once true it is not reset, so a dispatcher serves a single parse.
  bool error_ = false;
  struct ChildCacheLine {
    const TagHandler* parent = nullptr;
    const char* name = nullptr;
    TagHandler* child = nullptr;
  };
  static constexpr size_t kChildCacheLines = 1024;
  std::vector<ChildCacheLine> childCache_ = std::vector<ChildCacheLine>(kChildCacheLines);
};

// libxml2 callbacks: plain C frames, so nothing may be thrown through them. An
// exception (running out of memory) becomes the compile's error and stops the parse.
template <typename F>
void Guarded(void* ud, F&& f) {
  // The library hands back the pointer given when the context was created, which ParseSource makes
  // the Dispatcher.
  auto* d = static_cast<Dispatcher*>(ud);
  try {
    f(*d);
  } catch (const std::exception& e) {
    d->Abort(e.what());
  } catch (...) {
    d->Abort("unknown failure");
  }
}

// Only the local name and the attributes are used. Prefix and namespace are ignored, so an element
// with a prefix matches the same handler as one without.
void OnStart(void* ud, const xmlChar* localname, const xmlChar*, const xmlChar*, int,
             const xmlChar**, int nbAttributes, int, const xmlChar** attributes) {
  Guarded(ud, [&](Dispatcher& d) {
    d.StartElement(reinterpret_cast<const char*>(localname), nbAttributes, attributes);
  });
}
void OnEnd(void* ud, const xmlChar*, const xmlChar*, const xmlChar*) {
  Guarded(ud, [](Dispatcher& d) { d.EndElement(); });
}
// The characters are not zero-terminated; len alone marks their end.
void OnCharacters(void* ud, const xmlChar* ch, int len) {
  Guarded(ud, [&](Dispatcher& d) { d.Characters(reinterpret_cast<const char*>(ch), len); });
}
void OnError(void* ud, xmlErrorPtr error) {
  Guarded(ud, [&](Dispatcher& d) { d.FatalError(error); });
}

// The handler starts zeroed, so events without a callback here are skipped and no document tree is
// built. The magic number is required: without it the library ignores the namespace-aware
// callbacks and the structured error one.
xmlSAXHandler MakeSax() {
  xmlSAXHandler sax;
  std::memset(&sax, 0, sizeof sax);
  sax.initialized = XML_SAX2_MAGIC;
  sax.startElementNs = OnStart;
  sax.endElementNs = OnEnd;
  sax.characters = OnCharacters;
  // Blanks and CDATA sections take the same way as ordinary text, so a script inside CDATA is
  // gathered whole.
  sax.ignorableWhitespace = OnCharacters;
  sax.cdataBlock = OnCharacters;
  sax.serror = OnError;
  return sax;
}

// Feeds the reader from a file or from memory, a block at a time.
// The parser asks for about 4 kB at a time: a file is read in large chunks
// into one buffer and handed out from there, so that a large configuration
// costs a few dozen reads instead of thousands.
struct Source {
  // Stays -1 for a document in memory, which keeps ReadSource from ever reading a file.
  int fd = -1;
  // The part not yet handed out: a view of the caller's document or of chunk. It must be used up
  // before chunk is filled again.
  std::string_view memory;
  std::vector<char, largemem::LargeAllocator<char>> chunk;
  // Set after a read error so that the file is not read again; later calls report the end of
  // input.
  bool failed = false;
};

constexpr size_t kReadChunk = largemem::kHugePage;

// Read callback of the parser: returns the number of bytes copied, 0 at the end and -1 on a read
// error. Fewer bytes than asked for are normal: with 1000 left in the chunk and a request for 4000
// it returns 1000, and the next call refills.
int ReadSource(void* ctx, char* buffer, int len) {
  auto* src = static_cast<Source*>(ctx);
  if (src->fd >= 0 && src->memory.empty() && !src->failed) {
    // The buffer is allocated at the first file read, so parsing from memory does without it.
    if (src->chunk.empty()) src->chunk.resize(kReadChunk);
    for (;;) {
      const ssize_t got = ::read(src->fd, src->chunk.data(), src->chunk.size());
      // A signal can interrupt the read before any data arrives; that is no error and the read is
      // repeated.
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) {
        src->failed = true;
        return -1;
      }
      // At the end of the file got is 0, the view stays empty and the function returns 0, which
      // the parser takes as the end of input.
      src->memory = std::string_view(src->chunk.data(), static_cast<size_t>(got));
      break;
    }
  }
  const size_t n = std::min(src->memory.size(), static_cast<size_t>(len));
  std::memcpy(buffer, src->memory.data(), n);
  src->memory.remove_prefix(n);
  return static_cast<int>(n);
}
// ParseConfiguration opened the descriptor and closes it itself, so the parser's close callback
// has nothing to do.
int CloseNothing(void*) { return 0; }

void SilentError(void*, const char*, ...) {}

// Runs one parse and frees the context. The result is whether the registry holds no error, so one
// that was recorded before the call also makes it false.
bool RunParser(xmlParserCtxtPtr ctxt, Dispatcher& d, ObjectRegistry& reg, const char* what) {
  // The context could not be created. An error that is already recorded says more and is kept.
  if (!ctxt) {
    if (!reg.HasError()) reg.RecordError("Could not create the XML reader for %s.\n", what);
    return false;
  }
  d.SetParser(ctxt);
  // The handler refers to d, which lives in the caller's frame, so it has to be removed again
  // before this function returns.
  reg.SetStopHandler([&d] { d.Stop(); });
  // No network access and no entity expansion: the configuration needs neither.
  xmlCtxtUseOptions(ctxt, XML_PARSE_NONET);
  // The library prints nothing: reader messages that do not reach the error
  // callback (encoding failures) are dropped for this thread while it parses, and
  // the parse then ends as not well-formed.
  xmlGenericErrorFunc savedFunc = xmlGenericError;
  // Function and context belong together and are both put back afterwards, so other users of the
  // library on this thread keep their own error output.
  void* savedContext = xmlGenericErrorContext;
  xmlSetGenericErrorFunc(nullptr, SilentError);
  xmlParseDocument(ctxt);
  xmlSetGenericErrorFunc(savedContext, savedFunc);
  // Read before the context is freed below.
  const bool wellFormed = ctxt->wellFormed != 0;
  // The dispatcher lets go of the parser and the registry of the dispatcher before the context is
  // freed; an error recorded after that point stops nothing that is gone.
  d.SetParser(nullptr);
  reg.SetStopHandler(nullptr);
  xmlFreeParserCtxt(ctxt);
  // Fallback for a document the parser rejected without a report through the error callback. A
  // parse that was stopped on purpose is left out, because its document was not read to the end.
  if (!reg.HasError() && !wellFormed && !d.Stopped()) {
    reg.RecordError("The XML file %s is not well-formed.\n", what);
  }
  return !reg.HasError();
}

}  // namespace

// Status tags become a MarkEnd on StatusKind with their own code. A name found in neither table
// gets a default Behavior. The linear search runs while the tree is built, not for each element of
// a document.
Behavior BehaviorOf(std::string_view handlerClass) {
  for (const StatusTag& t : kStatusTags) {
    if (handlerClass == t.handlerClass) return B(Act::MarkEnd, Prop::StatusKind, t.code);
  }
  const auto& table = Behaviors();
  auto it = table.find(handlerClass);
  return it == table.end() ? Behavior{} : it->second;
}

// Builds the tree in one pass and returns the root, through which the whole tree is owned. The
// table must begin with its single row of depth 0.
std::unique_ptr<TagHandler> BuildTagTree() {
  std::unique_ptr<TagHandler> root;
  std::vector<TagHandler*> open;  // open[d] = the latest handler at depth d
  for (const TreeRow& row : kTree) {
    auto h = std::make_unique<TagHandler>(row.tag, row.handlerClass, BehaviorOf(row.handlerClass));
    // Drops the handlers that are as deep as this row or deeper, so the last one left is its
    // parent. For depths 0, 1, 2, 1 the fourth row cuts the list from three entries to one and
    // becomes a child of the root. A row may be at most one level deeper than the row before it,
    // or the list would be filled up with nulls.
    open.resize(static_cast<size_t>(row.depth));
    TagHandler* raw;
    if (row.depth == 0) {
      // The plain pointer is taken before the handler is moved away, because the list needs it for
      // the children.
      raw = h.get();
      root = std::move(h);
    } else {
      raw = open.back()->addChild(std::move(h));
    }
    open.push_back(raw);
  }
  return root;
}

namespace {
// Common part of both entry points. Dispatcher, callbacks and source are used by pointer during
// the parse and outlive it, since RunParser frees the context before it returns.
bool ParseSource(Source& src, TagHandler& root, ObjectRegistry& registry, const char* what) {
  xmlInitParser();  // once per process; later calls return at once
  Dispatcher d(root, registry);
  xmlSAXHandler sax = MakeSax();
  xmlParserCtxtPtr ctxt =
      xmlCreateIOParserCtxt(&sax, &d, ReadSource, CloseNothing, &src, XML_CHAR_ENCODING_NONE);
  return RunParser(ctxt, d, registry, what);
}
}  // namespace

// Reads the file into the registry through the handler tree. False means that the registry holds
// an error text.
bool ParseConfiguration(const std::filesystem::path& xmlPath, TagHandler& root,
                        ObjectRegistry& registry) {
  std::error_code ec;
  // Opening a folder for reading succeeds on POSIX systems and fails only at the first read, so it
  // is caught here with a clearer message. A path that does not exist is no folder and goes on to
  // the open below.
  if (std::filesystem::is_directory(xmlPath, ec)) {
    registry.RecordError("The XML file %s is a folder.\n", xmlPath.c_str());
    return false;
  }
  Source src;
  // O_CLOEXEC keeps the descriptor from passing to a program started while the parse runs.
  src.fd = ::open(xmlPath.c_str(), O_RDONLY | O_CLOEXEC);
  if (src.fd < 0) {
    registry.RecordError("Could not open the XML file %s.\n", xmlPath.c_str());
    return false;
  }
  const bool parsed = ParseSource(src, root, registry, xmlPath.c_str());
  ::close(src.fd);
  return parsed;
}

// Same parse from memory. The view is not copied as a whole, so the caller's text must stay valid
// until the call returns.
bool ParseConfigurationBuffer(std::string_view xml, TagHandler& root, ObjectRegistry& registry) {
  Source src;
  // With fd left at -1, the end of this view is the end of the input.
  src.memory = xml;
  return ParseSource(src, root, registry, "in memory");
}

}  // namespace binforge
