// Action base and the simple action kinds.
#pragma once

#include <filesystem>
#include <string>

#include "model/datamanager/IXml.h"

class CActionListProperty;
class CExtDataProperty;

// Common base of the action kinds. The virtuals with a body do nothing or give a neutral answer,
// so a kind overrides only those its own references call for: a delay takes part in linking, relay
// and RS-232 actions in extender handling, and a sound in neither. GetKind, GetXmlAction,
// GetDescription, Clone, Assign and IsEqualTo have no default, so a new kind must supply them
// before it can be created.
class CActionProperty : public CDataProperty {
 public:
  explicit CActionProperty(CDataManager* manager) : CDataProperty(manager) {}
  ~CActionProperty() override;

  // Const, unlike the XML side's GetType, so it can be asked through the const pointers that
  // Assign and IsEqualTo receive. Those two rely on it before they cast down, so two classes must
  // not share a value.
  virtual int GetKind() const = 0;
  // Each kind returns itself, and the conversion moves the pointer to the interface part of the
  // object. With two base classes the addresses may differ, so get the interface here and not by a
  // raw cast.
  virtual IXmlAction* GetXmlAction() = 0;

  // Swaps references for the replacements listed in the table. A kind that points at no element
  // has nothing to swap; an alias action keeps a reference for which the table has no entry.
  virtual void Substitute(CSubstitutionTable* /*table*/) {}
  // True when the action points into a configuration other than its own. This can be the case
  // after Clone, so it is worth asking once a copy has been through Substitute.
  virtual bool HasForeignReferences() const { return false; }
  // Whether a removal takes what the action refers to. An action that can
  // answer yes lists itself under its target (CDataManager::NoteReference):
  // the configuration asks only the actions listed under what goes.
  virtual bool OnElementsRemoved(CDeviceElement*, CPageElement*, CItemArray*, CKeyArray*) {
    return false;
  }
  // Goes together with SetLinkedAction and GetLinkedAction. The delay, power-sense and legacy
  // kinds override all three; the default setter drops its argument and the default getter answers
  // null, so overriding just one of them would lose the link.
  virtual bool UnlinkAction(CActionProperty* /*action*/) { return false; }
  // The arguments are, in the order the overrides name them, the extender that goes, its
  // replacement, whether it is replaced and whether the type changed.
  virtual bool OnExtenderRemoved(CExtenderElement*, CExtenderElement*, bool, bool) { return false; }
  // Relay and RS-232 actions let go of their extender here. The power-sense action keeps the
  // default, because it holds no extender pointer of its own.
  virtual void ReleaseReferences() {}
  virtual void RemoveForeignReferences() {}
  virtual void SetLinkedAction(CActionProperty* /*action*/) {}
  virtual CActionProperty* GetLinkedAction() const { return nullptr; }
  // Stores a plain back pointer without counting the list. Null means the action is in no list.
  virtual void SetActionList(CActionListProperty* list) { m_list = list; }
  virtual CActionListProperty* GetActionList() const { return m_list; }
  virtual bool IsValid() { return true; }
  virtual std::string GetDescription() = 0;
  // The copy is created for the target configuration, but that alone does not move its references.
  // An alias clone still points at the source's elements until Substitute or
  // RemoveForeignReferences has run, while relay and RS-232 actions have CExtenderHolder::Rehome
  // for this.
  virtual CActionProperty* Clone(CDataManager* target) = 0;
  virtual CActionProperty* Assign(const CActionProperty* other) = 0;
  // Same kind and the kind's own comparison.
  virtual bool IsEqualTo(const CActionProperty* other) const = 0;
  // An action an edit took out of its list lets go of the elements it
  // counts while the edit keeps it, and takes them again when the edit is
  // undone and the action goes back (alias actions; the others count
  // nothing once they are out).
  virtual void SetAside() {}
  virtual void TakeBack() {}
  // The extender the action counts (relay and RS-232 actions), and taking
  // it again when an undo gives back what a removal took.
  virtual CExtenderElement* GetCountedExtender() const { return nullptr; }
  virtual void RestoreCountedExtender(CExtenderElement* /*extender*/) {}

  std::string Dump() override;

 protected:
  // The part of the dump common to the kinds. A kind's Dump puts its own heading before it and its
  // fields after it.
  std::string BaseDump();
  // The device whose list holds this action, if any.
  CDeviceElement* GetOwnerDevice() const;
  CActionListProperty* m_list = nullptr;
};

// A pause in an action list. Its value is the delay alone; the linked action is a relation to
// another entry and not part of the value.
class CDelayAction : public CActionProperty, public IXmlDelayAction {
 public:
  explicit CDelayAction(CDataManager* manager) : CActionProperty(manager) {}
  ~CDelayAction() override;
  int GetId() override { return m_id; }
  int GetType() override { return ACTION_DELAY; }
  int GetKind() const override { return ACTION_DELAY; }
  IXmlAction* GetXmlAction() override { return this; }
  void SetDelay(const int& delay) override { m_delay = delay; }
  int GetDelay() override { return m_delay; }

  // A delay has no stored identifiers to look up, so it counts as used at once. An alias action,
  // by contrast, clears the flag again when its target can't be found.
  void ResolveAfterLoad() override { m_used = true; }
  bool UnlinkAction(CActionProperty* action) override;
  // Keeps the pointer without taking a count, so the link doesn't keep the other action alive. It
  // has to be undone through UnlinkAction before that action is destroyed.
  void SetLinkedAction(CActionProperty* action) override { m_linked = action; }
  CActionProperty* GetLinkedAction() const override { return m_linked; }
  std::string GetDescription() override;
  CActionProperty* Clone(CDataManager* target) override;
  CActionProperty* Assign(const CActionProperty* other) override;
  bool IsEqualTo(const CActionProperty* other) const override;
  std::string Dump() override;
  CDelayAction& operator=(const CDelayAction& other);
  // Leaves out m_linked, so two delays of 500 are equal even when they are linked to different
  // actions.
  bool operator==(const CDelayAction& other) const { return m_delay == other.m_delay; }
  bool operator!=(const CDelayAction& other) const { return !(*this == other); }

 private:
  int m_delay = 0;
  CActionProperty* m_linked = nullptr;
};

// Holds a sound by name. The program folder is static and therefore shared by all sound actions in
// the process, so changing it affects the actions of each open configuration.
class CSoundAction : public CActionProperty, public IXmlSoundAction {
 public:
  explicit CSoundAction(CDataManager* manager) : CActionProperty(manager) {}
  ~CSoundAction() override;
  int GetId() override { return m_id; }
  int GetType() override { return ACTION_SOUND; }
  int GetKind() const override { return ACTION_SOUND; }
  IXmlAction* GetXmlAction() override { return this; }
  void SetFileName(std::string name) override;
  std::string GetFileName() override { return m_name; }
  std::string GetFilePath() override;

  void ResolveAfterLoad() override { m_used = true; }
  bool IsValid() override;
  std::string GetDescription() override;
  CActionProperty* Clone(CDataManager* target) override;
  CActionProperty* Assign(const CActionProperty* other) override;
  bool IsEqualTo(const CActionProperty* other) const override;
  std::string Dump() override;
  CSoundAction& operator=(const CSoundAction& other);
  bool operator==(const CSoundAction& other) const;
  bool operator!=(const CSoundAction& other) const { return !(*this == other); }

  // The program folder whose "Sounds" folder holds the sound files. Sounds
  // are matched ignoring case.
  static void SetProgramFolder(const std::filesystem::path& folder);
  static std::filesystem::path GetProgramFolder();

 private:
  std::string m_name;
};

// Shared by the relay and RS-232 actions: one counted extender reference.
class CExtenderHolder {
 public:
  // Lends the pointer without adding a count. A caller that keeps it beyond the holder's next Set
  // or Drop needs a count of its own.
  CExtenderElement* Get() const { return m_extender; }
  // Changes to the reference go through here so that the count follows the pointer. Null is
  // allowed and lets go of the current extender, which is how Drop works.
  void Set(CExtenderElement* extender);
  void Drop() { Set(nullptr); }
  // The holder doesn't know which action it sits in, so the action passes its own configuration
  // for the comparison.
  bool IsForeign(CDataManager* own) const;
  // Points at the box with the same identifier in the target configuration,
  // or at none: a clone never keeps a link into another configuration.
  void Rehome(CDataManager* target);

 private:
  // The class declares no destructor and no copy operations, and the implicit ones treat this as a
  // bare pointer. The owning action must therefore call Drop before it goes, and copy a reference
  // with Set and not by assigning one holder to another.
  CExtenderElement* m_extender = nullptr;
};

// Refers to its extender in two ways: by the XML identifier while a file is being read, and by the
// counted pointer afterwards. ResolveAfterLoad stands between the two, since an identifier can be
// read before the extender it names exists.
class CRelayAction : public CActionProperty, public IXmlRelayAction {
 public:
  explicit CRelayAction(CDataManager* manager);
  ~CRelayAction() override;
  int GetId() override { return m_id; }
  int GetType() override { return ACTION_RELAY; }
  int GetKind() const override { return ACTION_RELAY; }
  IXmlAction* GetXmlAction() override { return this; }
  void SetRelayState(const tagRelayState& state) override { m_state = state; }
  // Records the number only. GetExtender doesn't change until the reference itself is set.
  void SetExtenderId(const int& xmlId) override { m_extenderXmlId = xmlId; }
  void SetPort(const tagExtenderPort& port) override;
  tagRelayState GetRelayState() override { return m_state; }
  IXmlExtender* GetExtenderXml() override;
  tagExtenderPort GetPort() override { return m_port; }

  virtual void SetExtender(CExtenderElement* extender) { m_extender.Set(extender); }
  virtual CExtenderElement* GetExtender() const { return m_extender.Get(); }
  CExtenderElement* GetCountedExtender() const override { return m_extender.Get(); }
  void RestoreCountedExtender(CExtenderElement* extender) override {
    // Fills an empty reference only. If the action was given another extender after the removal,
    // that choice stays and the restored one is ignored.
    if (!m_extender.Get()) m_extender.Set(extender);
  }

  void ResolveAfterLoad() override;
  bool HasForeignReferences() const override;
  // Drops the pointer but leaves the port and the relay state, so these settings are still there
  // when an extender is set again.
  void ReleaseReferences() override { m_extender.Drop(); }
  void RemoveForeignReferences() override;
  bool OnExtenderRemoved(CExtenderElement* extender, CExtenderElement* replacement, bool replaced,
                         bool typeChanged) override;
  bool IsValid() override;
  std::string GetDescription() override;
  CActionProperty* Clone(CDataManager* target) override;
  CActionProperty* Assign(const CActionProperty* other) override;
  bool IsEqualTo(const CActionProperty* other) const override;
  std::string Dump() override;
  CRelayAction& operator=(const CRelayAction& other);
  bool operator==(const CRelayAction& other) const;
  bool operator!=(const CRelayAction& other) const { return !(*this == other); }

 private:
  tagRelayState m_state;
  int m_extenderXmlId = 0;
  CExtenderHolder m_extender;
  tagExtenderPort m_port;
};

// Sends a command through a port of an extender, which it references the same way as the relay
// action does. The serial settings are kept as codes and not as plain values, and the setters
// store what they get without a range check.
class CRs232Action : public CActionProperty, public IXmlRs232Action {
 public:
  explicit CRs232Action(CDataManager* manager);
  ~CRs232Action() override;
  int GetId() override { return m_id; }
  int GetType() override { return ACTION_RS232; }
  int GetKind() const override { return ACTION_RS232; }
  IXmlAction* GetXmlAction() override { return this; }
  void SetName(std::string name) override { m_name = std::move(name); }
  void SetCommand(std::string command) override { m_command = std::move(command); }
  void SetCommandType(const int& type) override { m_commandType = type; }
  void SetExtenderId(const int& xmlId) override { m_extenderXmlId = xmlId; }
  void SetPort(const tagExtenderPort& port) override;
  void SetRepeatCount(const int& count) override { m_repeatCount = count; }
  void SetRepeatDelay(const int& delay) override { m_repeatDelay = delay; }
  // Takes a code, not a rate. BaudRateOfCode does the translation and answers 0 for a code it
  // doesn't know, so a bad value shows up there and not here.
  void SetBaudRate(const int& code) override { m_baudRate = code; }
  void SetDataBits(const int& code) override { m_dataBits = code; }
  void SetParity(const int& code) override { m_parity = code; }
  void SetStopBits(const int& code) override { m_stopBits = code; }
  std::string GetName() override { return m_name; }
  std::string GetCommand() override { return m_command; }
  int GetCommandType() override { return m_commandType; }
  IXmlExtender* GetExtenderXml() override;
  tagExtenderPort GetPort() override { return m_port; }
  int GetRepeatCount() override { return m_repeatCount; }
  int GetRepeatDelay() override { return m_repeatDelay; }
  int GetBaudRate() override { return m_baudRate; }
  int GetDataBits() override { return m_dataBits; }
  int GetParity() override { return m_parity; }
  int GetStopBits() override { return m_stopBits; }

  virtual void SetExtender(CExtenderElement* extender) { m_extender.Set(extender); }
  virtual CExtenderElement* GetExtender() const { return m_extender.Get(); }
  CExtenderElement* GetCountedExtender() const override { return m_extender.Get(); }
  void RestoreCountedExtender(CExtenderElement* extender) override {
    // As in the relay action, an extender that is already set wins over the one an undo offers.
    if (!m_extender.Get()) m_extender.Set(extender);
  }

  void ResolveAfterLoad() override;
  bool HasForeignReferences() const override;
  void ReleaseReferences() override { m_extender.Drop(); }
  void RemoveForeignReferences() override;
  bool OnExtenderRemoved(CExtenderElement* extender, CExtenderElement* replacement, bool replaced,
                         bool typeChanged) override;
  bool IsValid() override;
  std::string GetDescription() override;
  CActionProperty* Clone(CDataManager* target) override;
  CActionProperty* Assign(const CActionProperty* other) override;
  bool IsEqualTo(const CActionProperty* other) const override;
  std::string Dump() override;
  CRs232Action& operator=(const CRs232Action& other);
  bool operator==(const CRs232Action& other) const;
  bool operator!=(const CRs232Action& other) const { return !(*this == other); }

  // The rate a baud-rate code stands for, as the compiler writes it; 0 for
  // a code outside 2-11.
  static int BaudRateOfCode(int code);

 private:
  std::string m_name;
  std::string m_command;
  int m_extenderXmlId = 0;
  CExtenderHolder m_extender;
  tagExtenderPort m_port;
  // One repeat, not zero, is the starting value, so an action for which the file gives no count
  // still has a usable one.
  int m_repeatCount = 1;
  int m_repeatDelay = 0;
  // This is a code within the range 2-11, so an action whose baud rate was never set still
  // translates to a real rate and not to 0.
  int m_baudRate = 4;
  int m_dataBits = 3;
  int m_parity = 0;
  int m_stopBits = 0;
  int m_commandType = 0;
};

// Works with the extender of the device whose list holds the action, and so stores only a port on
// it. As it counts no extender, GetCountedExtender keeps its null answer and an undo has nothing
// to give back. Moving the action to another device's list can change the extender it means
// without any setter being called.
class CPowerSenseAction : public CActionProperty, public IXmlPowerSenseAction {
 public:
  explicit CPowerSenseAction(CDataManager* manager);
  ~CPowerSenseAction() override;
  int GetId() override { return m_id; }
  int GetType() override { return ACTION_POWERSENSE; }
  int GetKind() const override { return ACTION_POWERSENSE; }
  IXmlAction* GetXmlAction() override { return this; }
  IXmlExtender* GetExtenderXml() override;
  tagExtenderPort GetPort() override { return m_port; }
  int GetCondition() override { return m_condition; }
  // Any nonzero value counts as an end: after SetEnd(2) this is true, just as after SetEnd(1).
  bool IsEnd() override { return m_end != 0; }
  void SetPort(const tagExtenderPort& port) override;
  void SetCondition(const int& condition) override { m_condition = condition; }
  void SetEnd(const int& end) override { m_end = end; }

  // The owning device's extender when it is an advanced one.
  virtual CExtenderElement* GetExtender() const;
  // SetLinkedAction stores whatever it is given, so ask here first whether the link is allowed.
  virtual bool CanLink(const CActionProperty* action) const;
  virtual CExtenderElement* GetDeviceExtender() const;

  void ResolveAfterLoad() override;
  bool HasForeignReferences() const override;
  bool UnlinkAction(CActionProperty* action) override;
  bool OnExtenderRemoved(CExtenderElement* extender, CExtenderElement* replacement, bool replaced,
                         bool typeChanged) override;
  void SetLinkedAction(CActionProperty* action) override { m_linked = action; }
  CActionProperty* GetLinkedAction() const override { return m_linked; }
  bool IsValid() override;
  std::string GetDescription() override;
  CActionProperty* Clone(CDataManager* target) override;
  CActionProperty* Assign(const CActionProperty* other) override;
  bool IsEqualTo(const CActionProperty* other) const override;
  std::string Dump() override;
  CPowerSenseAction& operator=(const CPowerSenseAction& other);
  bool operator==(const CPowerSenseAction& other) const;
  bool operator!=(const CPowerSenseAction& other) const { return !(*this == other); }

 private:
  tagExtenderPort m_port;
  // Not counted, as in the delay action; UnlinkAction has to clear it before the other action
  // goes.
  CActionProperty* m_linked = nullptr;
  int m_end = 0;
  int m_condition = 0;
};

// The XML interface passes the special type as text, the editor as a code. Both describe m_type,
// so there is no second copy that could get out of step.
class CSpecialAction : public CActionProperty, public IXmlSpecialAction {
 public:
  explicit CSpecialAction(CDataManager* manager) : CActionProperty(manager) {}
  ~CSpecialAction() override;
  int GetId() override { return m_id; }
  int GetType() override { return ACTION_SPECIAL; }
  int GetKind() const override { return ACTION_SPECIAL; }
  IXmlAction* GetXmlAction() override { return this; }
  void SetSpecialType(std::string text) override;
  std::string GetSpecialType() override;

  virtual void SetSpecialTypeCode(int code) { m_type = code; }
  virtual int GetSpecialTypeCode() const { return m_type; }

  void ResolveAfterLoad() override { m_used = true; }
  // Code 0 is the state before a type is set. Other codes pass, since SetSpecialTypeCode takes any
  // number unchecked.
  bool IsValid() override { return m_type != 0; }
  std::string GetDescription() override { return GetSpecialType(); }
  CActionProperty* Clone(CDataManager* target) override;
  CActionProperty* Assign(const CActionProperty* other) override;
  bool IsEqualTo(const CActionProperty* other) const override;
  std::string Dump() override;
  CSpecialAction& operator=(const CSpecialAction& other);
  bool operator==(const CSpecialAction& other) const { return m_type == other.m_type; }
  bool operator!=(const CSpecialAction& other) const { return !(*this == other); }

 private:
  int m_type = 0;
};

// Identifies an infrared function by device, brand, code set and function numbers, with a
// duration. Like the delay and power-sense kinds it can be linked to another action.
class CLegacyAction : public CActionProperty, public IXmlLegacyAction {
 public:
  explicit CLegacyAction(CDataManager* manager) : CActionProperty(manager) {}
  ~CLegacyAction() override;
  int GetId() override { return m_id; }
  int GetType() override { return ACTION_LEGACY; }
  int GetKind() const override { return ACTION_LEGACY; }
  IXmlAction* GetXmlAction() override { return this; }
  void SetDuration(const tagIrDuration& duration) override { m_duration = duration; }
  // Takes the XML identifier of an extended data entry, while the action holds a CExtDataProperty
  // pointer.
  void SetExtendedDataId(int xmlId) override;
  void SetDeviceId(int id) override { m_deviceId = id; }
  void SetBrandId(int id) override { m_brandId = id; }
  void SetCodeSetId(int id) override { m_codeSetId = id; }
  void SetFunctionId(int id) override { m_functionId = id; }
  tagIrDuration GetDuration() override { return m_duration; }
  int GetDeviceId() override { return m_deviceId; }
  int GetBrandId() override { return m_brandId; }
  int GetCodeSetId() override { return m_codeSetId; }
  int GetFunctionId() override { return m_functionId; }

  // Takes the three numbers that belong together. The function number isn't among them and has its
  // own setter.
  virtual void SetIds(int device, int brand, int codeSet);

  void ResolveAfterLoad() override;
  bool UnlinkAction(CActionProperty* action) override;
  void SetLinkedAction(CActionProperty* action) override { m_linked = action; }
  CActionProperty* GetLinkedAction() const override { return m_linked; }
  bool IsValid() override;
  std::string GetDescription() override;
  CActionProperty* Clone(CDataManager* target) override;
  CActionProperty* Assign(const CActionProperty* other) override;
  bool IsEqualTo(const CActionProperty* other) const override;
  std::string Dump() override;
  CLegacyAction& operator=(const CLegacyAction& other);
  bool operator==(const CLegacyAction& other) const;
  bool operator!=(const CLegacyAction& other) const { return !(*this == other); }

 private:
  tagIrDuration m_duration;
  // The identifiers start at -1, so that an identifier of 0 that was set can be told from one that
  // never was.
  int m_deviceId = -1;
  int m_brandId = -1;
  int m_codeSetId = -1;
  int m_functionId = -1;
  CExtDataProperty* m_extData = nullptr;
  CActionProperty* m_linked = nullptr;
};
