// Undoable edits of devices and extenders.
#pragma once

#include <string>
#include <tuple>

#include "SwapCommand.h"
#include "model/datamodel/DeviceElement.h"
#include "model/datamodel/ExtenderElement.h"

// Puts a new device into the configuration. The command owns the device from construction until
// Execute, and again after Undo; in between it belongs to the configuration. Redo is a plain
// second Execute, because Undo returns the command to its starting state.
class CDeviceInsertCommand : public CCommand {
 public:
  CDeviceInsertCommand(CDeviceElement* device, CDeviceElement* after, CDataManager* configuration)
      : CDeviceInsertCommand(33052, device, after, configuration) {}
  enumUpdateHint GetHint() const override { return HINT_DEVICE_INSERTED; }
  void Describe(tagCommandFacts& facts) const override {
    CCommand::Describe(facts);
    facts.element = m_device.Get();
  }
  bool Execute() override;
  bool Undo() override;
  bool Redo() override { return Execute(); }
  // A device held by the command stands outside the configuration, so the history's removal
  // notices reach it through here. Without this it could keep references to elements that are
  // gone.
  void OnElementsDeleted(CDeviceElement* d, CPageElement* p, CItemArray* i, CKeyArray* k) override {
    m_device.PassOn(d, p, i, k);
  }
  // True before the first Execute and after an Undo, false while the device is in the
  // configuration.
  bool OwnsElement() const { return m_device.Owns(); }

 protected:
  CDeviceInsertCommand(int descriptionId, CDeviceElement* device, CDeviceElement* after,
                       CDataManager* configuration)
      : CCommand(descriptionId),
        m_device(device, true),
        m_after(after),
        m_configuration(configuration) {}

 private:
  // Constructed as owned, since the caller hands over a device that no configuration holds yet.
  CHeldElement<CDeviceElement> m_device;
  // Not owned. Each Execute passes it on, also as Redo, so it must still be valid then.
  CDeviceElement* m_after;
  CDataManager* m_configuration;
};

// Works exactly as an insert and differs in its description and its hint, by which the views can
// tell a paste from a new device.
class CDevicePasteCommand : public CDeviceInsertCommand {
 public:
  CDevicePasteCommand(CDeviceElement* device, CDeviceElement* after, CDataManager* configuration)
      : CDeviceInsertCommand(33054, device, after, configuration) {}
  enumUpdateHint GetHint() const override { return HINT_DEVICE_PASTED; }
};

// Takes a device out of the configuration and keeps it for Undo. Ownership runs opposite to the
// insert command: the command owns the device after Execute and gives it back on Undo. Redo runs
// Execute, so it reads the indexes afresh and may ask the jump question again.
class CDeviceCutCommand : public CCommand {
 public:
  CDeviceCutCommand(CDeviceElement* device, CDataManager* configuration)
      : CCommand(33050), m_device(device), m_configuration(configuration) {}
  enumUpdateHint GetHint() const override { return HINT_DEVICE_CUT; }
  void Describe(tagCommandFacts& facts) const override {
    CCommand::Describe(facts);
    facts.element = m_device.Get();
  }
  bool Execute() override;
  bool Undo() override;
  bool Redo() override { return Execute(); }
  // Needed while the cut device is out of the configuration, for the same reason as in the insert
  // command.
  void OnElementsDeleted(CDeviceElement* d, CPageElement* p, CItemArray* i, CKeyArray* k) override {
    m_device.PassOn(d, p, i, k);
  }
  bool OwnsElement() const { return m_device.Owns(); }

 private:
  CHeldElement<CDeviceElement> m_device;
  CDataManager* m_configuration;
  // Set by each Execute; -1 means not found. Undo refuses on -1 and otherwise uses this index,
  // while the counted one serves just as a check in Execute.
  int m_absolute = -1;
  int m_counted = -1;
};

// Deletes a device by marking it, in contrast to a cut: the device stays with the configuration
// and Undo lifts the mark. The command therefore keeps a plain pointer, has no ownership to switch
// and needs no stored index.
class CDeviceDeleteCommand : public CCommand {
 public:
  CDeviceDeleteCommand(CDeviceElement* device, CDataManager* configuration)
      : CCommand(33051), m_device(device), m_configuration(configuration) {}
  enumUpdateHint GetHint() const override { return HINT_DEVICE_DELETED; }
  void Describe(tagCommandFacts& facts) const override {
    CCommand::Describe(facts);
    facts.element = m_device;
  }
  bool Execute() override;
  bool Undo() override;
  bool Redo() override { return Execute(); }

 private:
  CDeviceElement* m_device;
  CDataManager* m_configuration;
};

// Moves a device behind another one. Execute works from the target device, but Undo and Redo work
// from the absolute indexes recorded around that move, so they repeat the positions exactly. This
// holds as long as the list is in the same state as when the indexes were read, which the
// history's strict order provides.
class CDeviceReorderCommand : public CCommand {
 public:
  CDeviceReorderCommand(CDeviceElement* device, CDeviceElement* target, CDataManager* configuration)
      : CCommand(33055), m_device(device), m_target(target), m_configuration(configuration) {}
  enumUpdateHint GetHint() const override { return HINT_DEVICE_REORDERED; }
  void Describe(tagCommandFacts& facts) const override {
    CCommand::Describe(facts);
    facts.element = m_device;
  }
  bool Execute() override;
  bool Undo() override;
  bool Redo() override;

 private:
  CDeviceElement* m_device;
  // Used by Execute alone; Redo goes by m_newAbsolute.
  CDeviceElement* m_target;
  CDataManager* m_configuration;
  // All four stay -1 until Execute has looked the device up. The absolute pair drives Undo and
  // Redo, and m_oldCounted is compared with -1 before the move.
  int m_newAbsolute = -1;
  int m_oldAbsolute = -1;
  int m_newCounted = -1;
  int m_oldCounted = -1;
};

// Shows or hides a device by flipping its present state. The flip is its own reverse, so all three
// steps share one body and no old value is stored. Each step must run exactly once: a repeated run
// would turn the device back.
class CDeviceVisibilityCommand : public CCommand {
 public:
  explicit CDeviceVisibilityCommand(CDeviceElement* device) : CCommand(33058), m_device(device) {}
  enumUpdateHint GetHint() const override { return HINT_DEVICE_VISIBILITY; }
  void Describe(tagCommandFacts& facts) const override {
    CCommand::Describe(facts);
    facts.element = m_device;
  }
  bool Execute() override {
    m_device->SetHidden(!m_device->IsHidden());
    return true;
  }
  bool Undo() override { return Execute(); }
  bool Redo() override { return Execute(); }

 private:
  CDeviceElement* m_device;
};

// Changes the label. This class says just how to read and write the value; the steps themselves
// come from CSwapCommand.
class CDeviceLabelCommand : public CSwapCommand<CDeviceElement, std::string> {
 public:
  CDeviceLabelCommand(CDeviceElement* device, const std::string& label)
      : CSwapCommand(33053, device, label) {}
  enumUpdateHint GetHint() const override { return HINT_DEVICE_LABEL; }

 protected:
  std::string Read() override { return m_target->GetLabel(); }
  void Write(const std::string& v) override { m_target->SetLabel(v); }
};

using tagScriptPair = std::pair<std::string, std::string>;

// Changes the script and its name as one value, so that a single undo step brings back both. The
// pair holds the script first and the name second. As both are strings, the compiler would not
// notice if the constructor, Read and Write disagreed on that order.
class CDeviceTaviroScriptCommand : public CSwapCommand<CDeviceElement, tagScriptPair> {
 public:
  CDeviceTaviroScriptCommand(CDeviceElement* device, const std::string& script,
                             const std::string& name)
      : CSwapCommand(33349, device, tagScriptPair{script, name}) {}
  enumUpdateHint GetHint() const override { return HINT_DEVICE_TAVIRO_SCRIPT; }

 protected:
  tagScriptPair Read() override {
    return {m_target->GetTaviroScript(), m_target->GetTaviroScriptName()};
  }
  void Write(const tagScriptPair& v) override {
    m_target->SetTaviroScript(v.first);
    m_target->SetTaviroScriptName(v.second);
  }
};

using tagDatabaseLink = std::tuple<std::string, std::string, std::string>;

// Changes brand, device type and model together, in this order in the constructor, Read and Write
// alike. A swapped position would still compile, because all three are strings.
class CDeviceDatabaseSettingsCommand : public CSwapCommand<CDeviceElement, tagDatabaseLink> {
 public:
  CDeviceDatabaseSettingsCommand(CDeviceElement* device, const std::string& brand,
                                 const std::string& deviceType, const std::string& model)
      : CSwapCommand("Device DB Settings", device, tagDatabaseLink{brand, deviceType, model}) {}
  enumUpdateHint GetHint() const override { return HINT_DEVICE_DATABASE_SETTINGS; }

 protected:
  tagDatabaseLink Read() override {
    return {m_target->GetDatabaseBrand(), m_target->GetDatabaseDeviceType(),
            m_target->GetDatabaseModel()};
  }
  void Write(const tagDatabaseLink& v) override {
    m_target->SetDatabaseBrand(std::get<0>(v));
    m_target->SetDatabaseDeviceType(std::get<1>(v));
    m_target->SetDatabaseModel(std::get<2>(v));
  }
};

// The device's extender (a counted reference, which the system device
// refuses). Handing the device another extender tells the device's lists
// that the old one goes (relay and RS-232 actions on it may let go of it);
// undo puts the old extender and port back as they were, without telling
// anyone, since the history gives back what the telling took; redo hands
// the new extender over again.
class CDeviceExtenderCommand : public CCommand {
 public:
  CDeviceExtenderCommand(CDeviceElement* device, CExtenderElement* extender)
      : CCommand("Device Extender"), m_device(device), m_extender(extender) {}
  enumUpdateHint GetHint() const override { return HINT_DEVICE_EXTENDER; }
  void Describe(tagCommandFacts& facts) const override {
    CCommand::Describe(facts);
    facts.element = m_device;
  }
  bool Execute() override;
  bool Undo() override;
  bool Redo() override { return Execute(); }
  CDeviceElement* GetTarget() const { return m_device; }

 private:
  // The command owns neither the device nor the extenders. It keeps the new extender and the old
  // one in separate fields, so Undo leaves the new one in place for Redo.
  CDeviceElement* m_device;
  CExtenderElement* m_extender;
  // What the device had before the last run.
  CExtenderElement* m_oldExtender = nullptr;
  // Saved along with the old extender, because Undo puts the two back in one call.
  tagExtenderPort m_oldPort;
};

// Changes the port and leaves the extender alone. Extender and port together are the matter of
// CDeviceExtenderCommand.
class CDeviceExtenderPortCommand : public CSwapCommand<CDeviceElement, tagExtenderPort> {
 public:
  CDeviceExtenderPortCommand(CDeviceElement* device, const tagExtenderPort& port)
      : CSwapCommand("Device Port", device, port) {}
  enumUpdateHint GetHint() const override { return HINT_DEVICE_EXTENDER_PORT; }

 protected:
  tagExtenderPort Read() override { return m_target->GetPortValue(); }
  void Write(const tagExtenderPort& v) override { m_target->SetPort(v); }
};

// The network settings of Escient, Imerge and WMCE devices.
class CNetworkSettingsCommandBase : public CCommand {
 public:
  // Exchanges the stored settings with those of the device, which is why Undo and Redo can call it
  // too. With 5 on the device and 8 in m_value1, the first run leaves 8 on the device and 5 here,
  // and the next run reverses that.
  bool Execute() override;
  bool Undo() override { return Execute(); }
  bool Redo() override { return Execute(); }
  CDeviceElement* GetDevice() const { return m_device; }
  // The device is what the command changes: its page follows undo and redo.
  void Describe(tagCommandFacts& facts) const override {
    CCommand::Describe(facts);
    facts.element = m_device;
  }

 protected:
  CNetworkSettingsCommandBase(int descriptionId, CDeviceElement* device,
                              const tagNetworkAddress& address, int value1, int value2,
                              bool hasValue2)
      : CCommand(descriptionId),
        m_device(device),
        m_address(address),
        m_value1(value1),
        m_value2(value2),
        m_hasValue2(hasValue2) {}

  CDeviceElement* m_device;
  // Holds the new settings before the first run, the device's former ones after it, and changes
  // sides with each further run. Code that reads these fields has to know which step ran last.
  tagNetworkAddress m_address;
  int m_value1;
  int m_value2;
  // When false, the device's second value is neither read nor written, and m_value2 has no effect.
  bool m_hasValue2;
};

// Uses an address and one value. The 0 passed for the second value never reaches the device,
// because the flag after it is false.
class CEscientDeviceSettingsCommand : public CNetworkSettingsCommandBase {
 public:
  CEscientDeviceSettingsCommand(CDeviceElement* device, const tagNetworkAddress& address,
                                int value1)
      : CNetworkSettingsCommandBase(33234, device, address, value1, 0, false) {}
  enumUpdateHint GetHint() const override { return HINT_ESCIENT_SETTINGS; }
};

// Like the Escient command, leaves the device's second network value alone.
class CWMCEDeviceSettingsCommand : public CNetworkSettingsCommandBase {
 public:
  CWMCEDeviceSettingsCommand(CDeviceElement* device, const tagNetworkAddress& address, int value1)
      : CNetworkSettingsCommandBase(33348, device, address, value1, 0, false) {}
  enumUpdateHint GetHint() const override { return HINT_WMCE_SETTINGS; }
};

// The one settings command here that passes true for the second value, so Execute exchanges both
// values along with the address.
class CImergeDeviceSettingsCommand : public CNetworkSettingsCommandBase {
 public:
  CImergeDeviceSettingsCommand(CDeviceElement* device, const tagNetworkAddress& address, int value1,
                               int value2)
      : CNetworkSettingsCommandBase(33348, device, address, value1, value2, true) {}
  enumUpdateHint GetHint() const override { return HINT_IMERGE_SETTINGS; }
};

// Appends a new extender to the configuration, with ownership changing hands as in the device
// insert. Undo may be refused: when devices refer to the extender, the user has to agree first. A
// refused Undo leaves the extender in the configuration and not owned by the command.
class CExtenderInsertCommand : public CCommand {
 public:
  CExtenderInsertCommand(CExtenderElement* extender, CDataManager* configuration)
      : CCommand(33232), m_extender(extender, true), m_configuration(configuration) {}
  enumUpdateHint GetHint() const override { return HINT_EXTENDER_INSERTED; }
  bool Execute() override;
  bool Undo() override;
  bool Redo() override { return Execute(); }
  // Tells the held extender about changes to other extenders, which it would otherwise miss while
  // it is outside the configuration. The device commands pass on removed elements instead.
  void OnExtenderChanged(CExtenderElement* e, CExtenderElement* r, bool replaced,
                         bool typeChanged) override {
    m_extender.PassOn(e, r, replaced, typeChanged);
  }
  bool OwnsElement() const { return m_extender.Owns(); }
  CExtenderElement* GetExtender() const { return m_extender.Get(); }
  CDataManager* GetConfiguration() const { return m_configuration; }
  void Describe(tagCommandFacts& facts) const override {
    CCommand::Describe(facts);
    facts.element = m_extender.Get();
  }

 private:
  CHeldElement<CExtenderElement> m_extender;
  CDataManager* m_configuration;
};

// Marks an extender deleted and unmarks it on Undo. The extender stays with the configuration, so
// the pointer is not owned. Execute, and with it Redo, asks first when the extender is referenced;
// Undo takes nothing away and does not ask.
class CExtenderDeleteCommand : public CCommand {
 public:
  CExtenderDeleteCommand(CExtenderElement* extender, CDataManager* configuration)
      : CCommand(33231), m_extender(extender), m_configuration(configuration) {}
  enumUpdateHint GetHint() const override { return HINT_EXTENDER_DELETED; }
  bool Execute() override;
  bool Undo() override;
  bool Redo() override { return Execute(); }
  CExtenderElement* GetExtender() const { return m_extender; }
  CDataManager* GetConfiguration() const { return m_configuration; }
  void Describe(tagCommandFacts& facts) const override {
    CCommand::Describe(facts);
    facts.element = m_extender;
  }

 private:
  CExtenderElement* m_extender;
  CDataManager* m_configuration;
};

// Changes an extender's type, its use of a network address and the address itself in one step.
// Execute exchanges all three with the extender, so the same code serves Undo and Redo. It needs
// no configuration pointer, since it gets the one for the warning from the extender.
class CExtenderPropertyCommand : public CCommand {
 public:
  CExtenderPropertyCommand(CExtenderElement* extender, int type, bool usesAddress,
                           const tagNetworkAddress& address)
      : CCommand(33233),
        m_extender(extender),
        m_type(type),
        m_usesAddress(usesAddress),
        m_address(address) {}
  enumUpdateHint GetHint() const override { return HINT_EXTENDER_PROPERTIES; }
  bool Execute() override;
  // Can return false like Execute, as undoing a change from basic to advanced on a referenced
  // extender brings up the warning.
  bool Undo() override { return Execute(); }
  bool Redo() override { return Execute(); }
  CExtenderElement* GetExtender() const { return m_extender; }
  void Describe(tagCommandFacts& facts) const override {
    CCommand::Describe(facts);
    facts.element = m_extender;
  }

 private:
  CExtenderElement* m_extender;
  // The three values belong together: all are the new ones before the first run and all the former
  // ones after it. Exchanging just some of them would mix two states on the next Undo.
  int m_type;
  bool m_usesAddress;
  tagNetworkAddress m_address;
};
