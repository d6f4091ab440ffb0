// Builder and getter interfaces through which the XML layer reads a
// configuration into the model (setters, add operations) and writes it out
// (getters), with the kind values they exchange. Slot order is part of the
// contract with that layer. The XML layer includes this header and nothing
// else of the model: everything it calls is declared here.
#pragma once

#include <string>

#include "DataObject.h"
#include "model/datamodel/ValueTypes.h"

// The interfaces mention one another before their bodies appear, for example an action list hands
// out actions, so the names are declared ahead.
class IXmlActionList;
class IXmlAction;
class IXmlExtendedData;
class IXmlExtender;
class IXmlImage;
class IXmlKey;
class IXmlPage;
class IXmlDevice;
class IXmlButton;
class IXmlPanel;
class IXmlStatusField;
class IXmlGroup;
class IXmlControlPanelSettings;
class IXmlDelayAction;
class IXmlSoundAction;
class IXmlIrCodeAction;
class IXmlLegacyAction;
class IXmlSpecialAction;
class IXmlAliasAction;
class IXmlRelayAction;
class IXmlRs232Action;
class IXmlPowerSenseAction;
// The name alone is enough to declare the IR code methods below. Code that calls or implements
// them needs the full type, since one of them returns it by value.
class CBasicIrCode;

// Kind values the interfaces exchange.
enum enumActionKind : int {
  // Each of these nine kinds has its own Add method in the data manager. The numbers are written
  // out because they cross the interface as plain integers; a new kind must not renumber the old
  // ones.
  ACTION_DELAY = 0,
  ACTION_IRCODE = 1,
  ACTION_ALIAS = 2,
  ACTION_SOUND = 3,
  ACTION_POWERSENSE = 4,
  ACTION_RELAY = 5,
  ACTION_RS232 = 6,
  ACTION_LEGACY = 7,
  ACTION_SPECIAL = 8,
};

// Lists of items are handed out as the common item interface, and GetItemType tells which of these
// four kinds lies behind it. The enumerators convert to the int it returns without a cast.
enum enumItemType : int { ITEM_BUTTON = 0, ITEM_PANEL = 1, ITEM_STATUSFIELD = 2, ITEM_GROUP = 3 };
// Most levels of groups inside groups, counting a group on a page as one.
// The remote's compiler follows items no deeper than 64 levels, and a
// button inside the innermost group still reaches further items; every
// walk over groups in the editor stays this shallow.
inline constexpr int MAX_GROUP_NESTING = 32;
// How a button behaves, which is separate from its item type: all three are ITEM_BUTTON.
enum { BUTTON_NORMAL = 0, BUTTON_TOGGLE = 1, BUTTON_ENUMERATION = 2 };
// Keys and buttons have both an action list and a gid setter; the action type is a value of its
// own beside them, so setting one of the two does not by itself state the type through this
// interface.
enum { ACTIONTYPE_LIST = 0, ACTIONTYPE_GID = 1 };
enum { KEY_FIRMKEY = 0, KEY_HARDKEY = 1 };
enum { EXTENDER_BASIC = 0, EXTENDER_ADVANCED = 1 };
// Only two device types have a name here. The type travels as a plain int, so other numbers can
// pass through as well.
enum { DEVICETYPE_IMERGE = 5, DEVICETYPE_WMCEPC = 6 };

// How long or how often an IR code is sent: kind 0 while pressed, 1 a number
// of repeats, 2 a duration in milliseconds.
struct tagIrDuration {
  // A default duration is kind 0, sent while pressed. As examples, kind 1 with value 3 is three
  // repeats and kind 2 with value 500 is half a second.
  int kind = 0;
  int value = 0;
  // The value counts for every kind, also while pressed: kind 0 with value 0 differs from kind 0
  // with value 5.
  bool operator==(const tagIrDuration& o) const { return kind == o.kind && value == o.value; }
  // Written as the negation of equality, so that a new field has to be added in one place only.
  bool operator!=(const tagIrDuration& o) const { return !(*this == o); }
};
// Names for tagIrDuration::kind. The struct starts at a literal 0, which has to stay the
// while-pressed value.
enum { IRDURATION_WHILEPRESSED = 0, IRDURATION_NRREPEATS = 1, IRDURATION_DURATION = 2 };

// How many definitions of each kind a file holds, counted before the first
// of them is added.
struct tagXmlCounts {
  // Images, extenders and extended data have no count here, so a manager cannot size for them from
  // this struct. Fields left alone stay 0.
  int devices = 0, pages = 0, items = 0, keys = 0, actionLists = 0, actions = 0;
};

// A read creates objects by XML id through the Add methods, fills in the interface each one
// returns, and connects them by passing XML ids to setters. A write goes the other way, from the
// counts and indexed getters down into each device. This class stands apart from IXmlInterface and
// has no id of its own.
class IXmlDataManager {
 public:
  // Told before the first Add of a read: a manager may size its tables.
  virtual void ExpectCounts(const tagXmlCounts& counts) { (void)counts; }
  // The id comes by reference and may be bound to a temporary, as when a literal is passed, so an
  // implementation must copy the value and not keep its address. The same holds for the other
  // const int& parameters in this header.
  virtual IXmlDevice* AddDevice(const int& xmlId) = 0;
  virtual IXmlPage* AddPage(const int& xmlId) = 0;
  virtual IXmlKey* AddKey(const int& xmlId) = 0;
  virtual IXmlButton* AddButton(const int& xmlId) = 0;
  virtual IXmlPanel* AddPanel(const int& xmlId) = 0;
  virtual IXmlStatusField* AddStatusField(const int& xmlId) = 0;
  virtual IXmlGroup* AddGroup(const int& xmlId) = 0;
  virtual IXmlActionList* AddActionList(const int& xmlId) = 0;
  virtual IXmlDelayAction* AddDelayAction(const int& xmlId) = 0;
  // Returned as the root interface, so a caller can ask only for its id. The method has to stay in
  // place even so, because taking it out would shift every slot after it.
  virtual IXmlInterface* AddReservedA(const int& xmlId) = 0;
  virtual IXmlSoundAction* AddSoundAction(const int& xmlId) = 0;
  virtual IXmlIrCodeAction* AddIrCodeAction(const int& xmlId) = 0;
  virtual IXmlLegacyAction* AddLegacyAction(const int& xmlId) = 0;
  virtual IXmlSpecialAction* AddSpecialAction(const int& xmlId) = 0;
  virtual IXmlAliasAction* AddAliasAction(const int& xmlId) = 0;
  virtual IXmlRelayAction* AddRelayAction(const int& xmlId) = 0;
  virtual IXmlRs232Action* AddRs232Action(const int& xmlId) = 0;
  virtual IXmlPowerSenseAction* AddPowerSenseAction(const int& xmlId) = 0;
  virtual IXmlExtendedData* AddExtendedData(const int& xmlId) = 0;
  virtual IXmlImage* AddImage(const int& xmlId) = 0;
  virtual IXmlInterface* AddReservedB(const int& xmlId) = 0;
  virtual IXmlExtender* AddExtender(const int& xmlId) = 0;
  // Takes no XML id, unlike the Add methods, so other objects cannot refer to the settings by an
  // id given here.
  virtual IXmlControlPanelSettings* CreateControlPanelSettings() = 0;
  virtual void SetName(const char* name) = 0;
  // The system and home devices are named by XML id and have getters of their own, apart from the
  // indexed walk over the devices.
  virtual void SetSystemDevice(const int& xmlId) = 0;
  virtual void SetHomeDevice(const int& xmlId) = 0;
  // The read side gives a starting device here and a following one through
  // IXmlDevice::SetNextDeviceId. No getter returns these ids: a writer sees the order through the
  // index of GetDevice.
  virtual void SetFirstDeviceId(const int& xmlId) = 0;
  virtual void SetSecondXmlId(const int& xmlId) = 0;
  virtual void SetReserved(const int& value) = 0;
  virtual std::string GetName() = 0;
  virtual int GetImageCount() = 0;
  virtual int GetReservedCount() = 0;
  virtual int GetExtenderCount() = 0;
  virtual int GetDeviceCount() = 0;
  // The result has two ways out, the return value and the out parameter. An implementation has to
  // settle both, since a caller may read either.
  virtual IXmlImage* GetImage(int index, IXmlImage** out) = 0;
  virtual IXmlInterface* GetReserved(int index, IXmlInterface** out) = 0;
  virtual IXmlExtender* GetExtender(int index, IXmlExtender** out) = 0;
  virtual IXmlDevice* GetDevice(int index, IXmlDevice** out) = 0;
  virtual IXmlDevice* GetSystemDevice(IXmlDevice** out) = 0;
  virtual IXmlDevice* GetHomeDevice(IXmlDevice** out) = 0;
  // Text is returned by value, so the caller's copy stays valid when the model changes later.
  virtual std::string GetDocumentText() = 0;
  virtual std::string GetDocumentText2() = 0;
  virtual bool GetReservedFlagA() = 0;
  virtual bool GetReservedFlagB() = 0;
  virtual IXmlControlPanelSettings* GetControlPanelSettings(IXmlControlPanelSettings** out) = 0;
  virtual void SetStatus(int percent, const char* text) = 0;
  virtual bool GetFlag() = 0;
  // Declared here because the class does not inherit the virtual destructor of IXmlInterface;
  // deleting through this type must still destroy the whole implementation.
  virtual ~IXmlDataManager() = default;
};

// The transparency kind, colour and index are set by separate calls, so an implementation must
// cope with having received only some of them.
class IXmlImage : public IXmlInterface {
 public:
  virtual void SetFileName(const char* name) = 0;
  virtual void SetTransparencyType(const int& kind) = 0;
  virtual void SetTransparencyColor(const tagColor& color) = 0;
  virtual void SetTransparencyIndex(int index) = 0;
  virtual std::string GetFileName() = 0;
  virtual int GetTransparencyType() = 0;
  virtual tagColor GetTransparencyColor() = 0;
  virtual int GetTransparencyIndex() = 0;
};

// The device, code set and brand numbers are the same trio that a legacy action carries. A device
// and a legacy action both refer to such an object by its XML id.
class IXmlExtendedData : public IXmlInterface {
 public:
  // A plain id, not the XML id of a device in the configuration; parameters that refer to an
  // object of the file are named xmlId.
  virtual void SetDeviceId(int id) = 0;
  virtual void SetCodeSetId(int id) = 0;
  virtual void SetBrandId(int id) = 0;
  virtual void SetReservedA(int value) = 0;
  virtual void SetReservedB(int value) = 0;
  virtual int GetDeviceId() = 0;
  virtual int GetCodeSetId() = 0;
  virtual int GetBrandId() = 0;
  virtual int GetReservedA() = 0;
  virtual int GetReservedB() = 0;
  // There is no setter for this flag, so a read cannot supply it through this interface.
  virtual bool GetReservedFlag() = 0;
};

// Each setter has a matching getter, so what is read can be written out again. A new setting needs
// both, added where no existing slot moves.
class IXmlControlPanelSettings : public IXmlInterface {
 public:
  virtual void SetText(const char* text) = 0;
  virtual void SetTimeSettings(const tagTimeSettings& value) = 0;
  virtual void SetWifiSettings(const tagWifiSettings& value) = 0;
  virtual void SetLanguage(const int& value) = 0;
  virtual void SetOnOffOption(bool value) = 0;
  virtual void SetAnimationMode(const int& value) = 0;
  virtual void SetLevelPair(const tagPosition& value) = 0;
  virtual void SetDisplayBacklight(const tagBacklight& value) = 0;
  virtual void SetKeysBacklight(const tagBacklight& value) = 0;
  virtual void SetKeysBehaviour1(const int& value) = 0;
  virtual void SetKeysBehaviour2(const int& value) = 0;
  virtual void SetUserAreaTopLeft(const tagPosition& value) = 0;
  virtual void SetUserAreaBottomRight(const tagPosition& value) = 0;
  virtual std::string GetText() = 0;
  virtual tagTimeSettings GetTimeSettings() = 0;
  virtual tagWifiSettings GetWifiSettings() = 0;
  virtual int GetLanguage() = 0;
  virtual bool GetOnOffOption() = 0;
  virtual int GetAnimationMode() = 0;
  virtual tagPosition GetLevelPair() = 0;
  virtual tagBacklight GetDisplayBacklight() = 0;
  virtual tagBacklight GetKeysBacklight() = 0;
  virtual int GetKeysBehaviour1() = 0;
  virtual int GetKeysBehaviour2() = 0;
  // The corners are set as one position but read back into two integers, so an implementation has
  // to take the position apart here.
  virtual void GetUserAreaTopLeft(int& x, int& y) = 0;
  virtual void GetUserAreaBottomRight(int& x, int& y) = 0;
};

// Ports are added one at a time during a read and fetched by index, from 0 to GetPortCount() - 1,
// during a write.
class IXmlExtender : public IXmlInterface {
 public:
  // The extender's own number, which CDataManager::FindExtenderByNumber compares. It is not the
  // XML id that devices and actions pass to SetExtenderId.
  virtual void SetIdentifier(int id) = 0;
  virtual void SetExtenderType(int type) = 0;
  virtual void SetName(const std::string& name) = 0;
  virtual void SetNetworkAddress(const tagNetworkAddress& address) = 0;
  // The flag is kept apart from the address, so an address can be present while it is not in use.
  // Check the flag before relying on the address.
  virtual void SetUsesNetworkAddress(bool uses) = 0;
  virtual void AddPort(const tagExtenderPort& port) = 0;
  virtual int GetIdentifier() = 0;
  virtual int GetExtenderType() = 0;
  virtual std::string GetName() = 0;
  virtual tagNetworkAddress GetNetworkAddress() = 0;
  virtual int GetPortCount() = 0;
  virtual tagExtenderPort GetPort(int index) = 0;
  virtual bool UsesNetworkAddress() = 0;
};

class IXmlActionList : public IXmlInterface {
 public:
  // Told before the first AddAction: how many follow.
  virtual void ExpectActions(int count) { (void)count; }
  // Takes the id of an action, which the data manager creates through the Add method for its kind.
  // A write gets the action itself back and asks GetType which interface it has.
  virtual void AddAction(const int& xmlId) = 0;
  virtual int GetActionCount() = 0;
  virtual IXmlAction* GetAction(int index, IXmlAction** out) = 0;
};

// A key takes its action list by XML id and gives it back as an interface. It has a script and an
// active flag but, unlike a button, no script name.
class IXmlKey : public IXmlInterface {
 public:
  // The key's own number, apart from its XML id. Alias actions name a key by such a number, not by
  // XML id.
  virtual void SetKeyId(int id) = 0;
  virtual void SetFunctionId(int id) = 0;
  virtual void SetKeyKind(const int& kind) = 0;
  virtual void SetActionType(const int& type) = 0;
  virtual void SetActionList(const int& xmlId) = 0;
  virtual void SetGid(const tagGID& gid) = 0;
  virtual void SetLabel(const std::string& label) = 0;
  virtual void SetPunchThrough(bool value) = 0;
  virtual void SetTaviroScript(const std::string& script) = 0;
  virtual void SetActiveTaviroScript(bool value) = 0;
  virtual int GetKeyId() = 0;
  virtual int GetFunctionId() = 0;
  virtual int GetKeyKind() = 0;
  virtual int GetActionType() = 0;
  virtual IXmlActionList* GetActionListInterface() = 0;
  virtual tagGID GetGid() = 0;
  virtual std::string GetLabel() = 0;
  // Whether the key is programmable, whether it is a system key and what it is called can only be
  // read: an implementation has to work them out or know them itself.
  virtual bool IsProgrammable() = 0;
  virtual bool IsPunchThrough() = 0;
  virtual bool IsSystemKey() = 0;
  virtual std::string GetKeyName() = 0;
  virtual std::string GetTaviroScript() = 0;
  virtual bool IsActiveTaviroScript() = 0;
};

// Holds just what all four item kinds share. A group has no position or dimension, so those are
// declared by the other three kinds and cannot be read through this type. The slots here come
// before those of the derived interfaces, so adding one shifts all four.
class IXmlItem : public IXmlInterface {
 public:
  virtual void SetTextAlignment(const tagTextAlignment& alignment) = 0;
  virtual void SetSystemObject(const int& object) = 0;
  // No setter exists: the kind follows from which Add method created the item.
  virtual int GetItemType() = 0;
  virtual tagTextAlignment GetTextAlignment() = 0;
  virtual int GetSystemObject() = 0;
};

// Of the item kinds, only the button has an action list, and only it has a second set of colours
// and a second image for the pressed state.
class IXmlButton : public IXmlItem {
 public:
  virtual void SetButtonType(const int& type) = 0;
  virtual void SetPosition(const tagPosition& position) = 0;
  virtual void SetDimension(const tagDimension& dimension) = 0;
  virtual void SetTextColor(const tagColor& color) = 0;
  virtual void SetBackgroundColor(const tagColor& color) = 0;
  virtual void SetTextColorPressed(const tagColor& color) = 0;
  virtual void SetBackgroundColorPressed(const tagColor& color) = 0;
  virtual void SetFont(const tagFont& font) = 0;
  // Images go by XML id in both directions, while the action list is set by id but read as an
  // interface.
  virtual void SetImageId(const int& xmlId) = 0;
  virtual void SetImagePressedId(const int& xmlId) = 0;
  virtual void SetLabel(const std::string& label) = 0;
  virtual void SetFunctionId(const int& id) = 0;
  virtual void SetActionType(const int& type) = 0;
  virtual void SetActionList(const int& xmlId) = 0;
  virtual void SetGid(const tagGID& gid) = 0;
  virtual void SetTaviroScript(const std::string& script) = 0;
  virtual void SetTaviroScriptName(const std::string& name) = 0;
  // The active flag is separate from the script text, so a script can be kept while it is switched
  // off.
  virtual void SetActiveTaviroScript(bool active) = 0;
  virtual int GetButtonType() = 0;
  virtual tagPosition GetPosition() = 0;
  virtual tagDimension GetDimension() = 0;
  virtual tagColor GetTextColor() = 0;
  virtual tagColor GetBackgroundColor() = 0;
  virtual tagColor GetTextColorPressed() = 0;
  virtual tagColor GetBackgroundColorPressed() = 0;
  virtual tagFont GetFont() = 0;
  virtual int GetImageId() = 0;
  virtual int GetImagePressedId() = 0;
  virtual std::string GetLabel() = 0;
  virtual int GetFunctionId() = 0;
  virtual int GetActionType() = 0;
  virtual IXmlActionList* GetActionListInterface() = 0;
  virtual tagGID GetGid() = 0;
  virtual std::string GetTaviroScript() = 0;
  virtual std::string GetTaviroScriptName() = 0;
  virtual bool IsActiveTaviroScript() = 0;
};

// Much like a button without actions: one set of colours, one image, and a script with neither a
// name nor an active flag.
class IXmlPanel : public IXmlItem {
 public:
  virtual void SetPosition(const tagPosition& position) = 0;
  virtual void SetDimension(const tagDimension& dimension) = 0;
  virtual void SetTextColor(const tagColor& color) = 0;
  virtual void SetBackgroundColor(const tagColor& color) = 0;
  // Independent of the background colour, which can still be set and read while the fill is off.
  virtual void SetNoFill(bool noFill) = 0;
  virtual void SetFont(const tagFont& font) = 0;
  virtual void SetImageId(const int& xmlId) = 0;
  virtual void SetLabel(const std::string& label) = 0;
  virtual void SetGid(const tagGID& gid) = 0;
  virtual void SetTaviroScript(const std::string& script) = 0;
  virtual tagPosition GetPosition() = 0;
  virtual tagDimension GetDimension() = 0;
  virtual tagColor GetTextColor() = 0;
  virtual tagColor GetBackgroundColor() = 0;
  virtual bool IsNoFill() = 0;
  virtual tagFont GetFont() = 0;
  virtual int GetImageId() = 0;
  virtual std::string GetLabel() = 0;
  virtual tagGID GetGid() = 0;
  virtual std::string GetTaviroScript() = 0;
};

// Shows a format string and can hold several images, where a button or panel names them in fixed
// places. It has no label and no script.
class IXmlStatusField : public IXmlItem {
 public:
  virtual void SetStatusFieldType(const int& type) = 0;
  virtual void SetFormatString(const std::string& format) = 0;
  virtual void SetPosition(const tagPosition& position) = 0;
  virtual void SetDimension(const tagDimension& dimension) = 0;
  virtual void SetTextColor(const tagColor& color) = 0;
  virtual void SetBackgroundColor(const tagColor& color) = 0;
  virtual void SetFont(const tagFont& font) = 0;
  // Adds to the list with each call; there is no call to clear it, so repeating a read into the
  // same object may add the ids again.
  virtual void AddImage(const int& xmlId) = 0;
  virtual void SetGid(const tagGID& gid) = 0;
  virtual int GetStatusFieldType() = 0;
  virtual std::string GetFormatString() = 0;
  virtual tagPosition GetPosition() = 0;
  virtual tagDimension GetDimension() = 0;
  virtual tagColor GetTextColor() = 0;
  virtual tagColor GetBackgroundColor() = 0;
  virtual tagFont GetFont() = 0;
  virtual int GetImageCount() = 0;
  // XML id of the index-th image; -1 outside the list.
  virtual int GetImage(int index) = 0;
  virtual tagGID GetGid() = 0;
};

// An item of a group can itself be a group, so a walk over items has to recurse. A group on a page
// that holds another group makes two levels, counted against MAX_GROUP_NESTING.
class IXmlGroup : public IXmlItem {
 public:
  virtual void AddItem(const int& xmlId) = 0;
  virtual int GetItemCount() = 0;
  // Returns the common interface; ask GetItemType before treating the result as a button, panel,
  // status field or group.
  virtual IXmlItem* GetItem(int index) = 0;
};

// The top of an item tree: items are added by XML id and read back by index as interfaces.
class IXmlPage : public IXmlInterface {
 public:
  virtual void SetHidden(bool hidden) = 0;
  virtual void SetLabel(const std::string& label) = 0;
  virtual void AddItem(const int& xmlId) = 0;
  // Names the page that follows, starting from the first page given to the device. There is no
  // getter for it; a writer takes the order from the index of IXmlDevice::GetPageXml.
  virtual void SetNextPageId(const int& xmlId) = 0;
  virtual void SetTaviroScript(const std::string& script) = 0;
  virtual void SetTaviroScriptName(const std::string& name) = 0;
  virtual void SetRepeatScript(const int& value) = 0;
  virtual bool IsHidden() = 0;
  virtual std::string GetLabel() = 0;
  virtual int GetItemCount() = 0;
  virtual IXmlItem* GetItem(int index) = 0;
  virtual std::string GetTaviroScript() = 0;
  virtual std::string GetTaviroScriptName() = 0;
  virtual int GetRepeatScript() = 0;
};

// Joins pages, keys, an extender and extended data to one device. Keys are added one by one, but
// pages are not: a read gives the first page's id and each page can name the next.
class IXmlDevice : public IXmlInterface {
 public:
  virtual void SetUserAreaTop(const tagPosition& position) = 0;
  virtual void SetUserAreaBottom(const tagPosition& position) = 0;
  virtual void SetHidden(bool hidden) = 0;
  virtual void SetLabel(const std::string& label) = 0;
  virtual void SetFirstPageId(const int& xmlId) = 0;
  virtual void SetSpareValue(const int& value) = 0;
  virtual void AddKey(const int& xmlId) = 0;
  virtual void SetExtendedData(const int& xmlId) = 0;
  // The extender is given by XML id and read as an interface. The port on it is set separately, so
  // the two calls belong together when a device moves to another extender.
  virtual void SetExtenderId(const int& xmlId) = 0;
  virtual void SetPort(const tagExtenderPort& port) = 0;
  virtual void SetNextDeviceId(const int& xmlId) = 0;
  virtual void SetNetworkAddress(const tagNetworkAddress& address) = 0;
  virtual void SetDeviceType(const int& type) = 0;
  virtual void SetDatabaseBrand(const std::string& text) = 0;
  virtual void SetDatabaseDeviceType(const std::string& text) = 0;
  virtual void SetDatabaseModel(const std::string& text) = 0;
  virtual void SetNetworkValue1(const int& value) = 0;
  virtual void SetNetworkValue2(const int& value) = 0;
  virtual void SetTaviroScript(const std::string& script) = 0;
  virtual void SetTaviroScriptName(const std::string& name) = 0;
  virtual tagPosition GetUserAreaTop() = 0;
  virtual tagPosition GetUserAreaBottom() = 0;
  virtual bool IsHidden() = 0;
  virtual std::string GetLabel() = 0;
  virtual int GetPageCountXml() = 0;
  virtual IXmlPage* GetPageXml(int index) = 0;
  virtual int GetSpareValue() = 0;
  virtual int GetKeyCount() = 0;
  virtual IXmlKey* GetKeyXml(int index) = 0;
  virtual IXmlExtendedData* GetExtendedDataXml() = 0;
  virtual IXmlExtender* GetExtenderXml() = 0;
  // The result tells whether there is a port, and the value comes through the parameter, so look
  // at the result before using the port. GetNetworkAddress works in the same way.
  virtual bool GetPort(tagExtenderPort& port) = 0;
  virtual bool IsTemplate() = 0;
  virtual bool GetNetworkAddress(tagNetworkAddress& address) = 0;
  virtual int GetDeviceType() = 0;
  virtual std::string GetDatabaseBrand() = 0;
  virtual std::string GetDatabaseDeviceType() = 0;
  virtual std::string GetDatabaseModel() = 0;
  virtual int GetSceneCount() = 0;
  virtual tagLutronSceneData GetSceneData(int index) = 0;
  virtual int SetSceneData(const tagLutronSceneData& scene) = 0;
  virtual int GetNetworkValue1() = 0;
  virtual int GetNetworkValue2() = 0;
  virtual std::string GetTaviroScript() = 0;
  virtual std::string GetTaviroScriptName() = 0;
  // Stands at the end, away from IsTemplate; moving it up beside its getter would shift the slots
  // between them.
  virtual void SetTemplate(bool isTemplate) = 0;
};

// The type is fixed by the Add method that created the action, so it has a getter only. A caller
// uses it to choose the derived interface.
class IXmlAction : public IXmlInterface {
 public:
  virtual int GetType() = 0;
};

class IXmlDelayAction : public IXmlAction {
 public:
  virtual void SetDelay(const int& delay) = 0;
  virtual int GetDelay() = 0;
};

// Only the file name can be set. The path is for reading, so an implementation has to supply it
// itself.
class IXmlSoundAction : public IXmlAction {
 public:
  virtual void SetFileName(std::string name) = 0;
  virtual std::string GetFileName() = 0;
  virtual std::string GetFilePath() = 0;
};

// The relay is found by extender and port together; the state says what to do with it.
class IXmlRelayAction : public IXmlAction {
 public:
  virtual void SetRelayState(const tagRelayState& state) = 0;
  virtual void SetExtenderId(const int& xmlId) = 0;
  virtual void SetPort(const tagExtenderPort& port) = 0;
  virtual tagRelayState GetRelayState() = 0;
  virtual IXmlExtender* GetExtenderXml() = 0;
  virtual tagExtenderPort GetPort() = 0;
};

class IXmlRs232Action : public IXmlAction {
 public:
  virtual void SetName(std::string name) = 0;
  virtual void SetCommand(std::string command) = 0;
  virtual void SetCommandType(const int& type) = 0;
  virtual void SetExtenderId(const int& xmlId) = 0;
  virtual void SetPort(const tagExtenderPort& port) = 0;
  virtual void SetRepeatCount(const int& count) = 0;
  virtual void SetRepeatDelay(const int& delay) = 0;
  // The serial settings, from here to the stop bits, pass as code numbers. Hand them through
  // unchanged instead of taking them for the literal rate or bit count.
  virtual void SetBaudRate(const int& code) = 0;
  virtual void SetDataBits(const int& code) = 0;
  virtual void SetParity(const int& code) = 0;
  virtual void SetStopBits(const int& code) = 0;
  virtual std::string GetName() = 0;
  virtual std::string GetCommand() = 0;
  virtual int GetCommandType() = 0;
  virtual IXmlExtender* GetExtenderXml() = 0;
  virtual tagExtenderPort GetPort() = 0;
  virtual int GetRepeatCount() = 0;
  virtual int GetRepeatDelay() = 0;
  virtual int GetBaudRate() = 0;
  virtual int GetDataBits() = 0;
  virtual int GetParity() = 0;
  virtual int GetStopBits() = 0;
};

// The extender has a getter but no setter here, so a read passes only the port, the condition and
// the end value.
class IXmlPowerSenseAction : public IXmlAction {
 public:
  virtual IXmlExtender* GetExtenderXml() = 0;
  virtual tagExtenderPort GetPort() = 0;
  virtual int GetCondition() = 0;
  virtual bool IsEnd() = 0;
  virtual void SetPort(const tagExtenderPort& port) = 0;
  virtual void SetCondition(const int& condition) = 0;
  // Set as an integer but read as a yes or no, so a caller cannot get the exact number back.
  virtual void SetEnd(const int& end) = 0;
};

// The special type is free text, not one of the numbered kinds above, so unknown texts can be
// carried as they are.
class IXmlSpecialAction : public IXmlAction {
 public:
  virtual void SetSpecialType(std::string text) = 0;
  virtual std::string GetSpecialType() = 0;
};

class IXmlLegacyAction : public IXmlAction {
 public:
  virtual void SetDuration(const tagIrDuration& duration) = 0;
  // Refers to extended data by XML id, while the setters below give device, brand, code set and
  // function as plain numbers. No getter returns this id, so a writer sees only the numbers.
  virtual void SetExtendedDataId(int xmlId) = 0;
  virtual void SetDeviceId(int id) = 0;
  virtual void SetBrandId(int id) = 0;
  virtual void SetCodeSetId(int id) = 0;
  virtual void SetFunctionId(int id) = 0;
  virtual tagIrDuration GetDuration() = 0;
  virtual int GetDeviceId() = 0;
  virtual int GetBrandId() = 0;
  virtual int GetCodeSetId() = 0;
  virtual int GetFunctionId() = 0;
};

// Points at another place in the configuration. Device, page and button are set by XML id and read
// as interfaces; the key is a plain key number both ways.
class IXmlAliasAction : public IXmlAction {
 public:
  virtual void SetAliasType(const int& kind) = 0;
  virtual void SetDeviceId(const int& xmlId) = 0;
  virtual void SetPageId(const int& xmlId) = 0;
  virtual void SetKeyId(const int& keyId) = 0;
  virtual void SetButtonId(const int& xmlId) = 0;
  virtual int GetAliasType() = 0;
  virtual IXmlDevice* GetDeviceXml() = 0;
  virtual IXmlPage* GetPageXml() = 0;
  virtual int GetKeyID() = 0;
  virtual IXmlButton* GetButtonXml() = 0;
};

// Carries the code itself together with descriptive texts about where it belongs, while a legacy
// action carries only numbers that identify one.
class IXmlIrCodeAction : public IXmlAction {
 public:
  virtual void SetIrType(const int& type) = 0;
  virtual void SetDuration(const tagIrDuration& duration) = 0;
  virtual void SetIrCode(const CBasicIrCode& code) = 0;
  virtual void SetName(std::string name) = 0;
  virtual void SetBrand(std::string brand) = 0;
  virtual void SetDevice(std::string device) = 0;
  virtual void SetModel(std::string model) = 0;
  virtual void SetFunction(std::string function) = 0;
  // The flag and the protected code are set by separate calls, so neither can be taken to imply
  // the other.
  virtual void SetProtected(bool isProtected) = 0;
  virtual void SetProtectedCode(std::string code) = 0;
  virtual void SetReservedA(int value) = 0;
  virtual void SetReservedB(int value) = 0;
  virtual int GetIrType() = 0;
  virtual tagIrDuration GetDuration() = 0;
  virtual CBasicIrCode GetIrCode() = 0;
  virtual std::string GetName() = 0;
  virtual std::string GetBrand() = 0;
  virtual std::string GetDevice() = 0;
  virtual std::string GetModel() = 0;
  virtual std::string GetFunction() = 0;
  virtual bool IsProtected() = 0;
  virtual std::string GetProtectedCode() = 0;
  // Returns through its parameter, unlike GetReservedB. The form is part of the contract with the
  // XML layer, so the two cannot simply be made alike.
  virtual void GetReservedA(int& value) = 0;
  virtual int GetReservedB() = 0;
};
