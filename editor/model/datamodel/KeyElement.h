// A hard or firm key of the remote as one device uses it.
#pragma once

#include <vector>

#include "model/datamanager/IXml.h"

class CActionListProperty;
class CActionProperty;


// Owns its action list and deletes it, but only points to its parent device. The XML interface and
// the model's own methods work on the same fields.
class CKeyElement : public CDataElement, public IXmlKey {
 public:
  explicit CKeyElement(CDataManager* manager) : CDataElement(manager) {}
  ~CKeyElement() override;

  int GetId() override { return m_id; }
  void SetKeyId(int id) override;
  void SetFunctionId(int id) override { m_functionId = id; }
  // Overrides the kind that SetKeyId derives, so it has an effect only when called after it.
  void SetKeyKind(const int& kind) override { m_kind = kind; }
  void SetActionType(const int& type) override { m_actionType = type; }
  void SetActionList(const int& xmlId) override;
  // Only stores the GID and marks it as pending. Until ResolveAfterLoad converts it, GetActionList
  // returns null and UseActionList refuses a list.
  void SetGid(const tagGID& gid) override {
    m_actionType = 1;
    m_gid = gid;
  }
  void SetLabel(const std::string& label) override;
  void SetPunchThrough(bool v) override { m_punchThrough = v; }
  void SetTaviroScript(const std::string& s) override { m_script = s; }
  void SetActiveTaviroScript(bool v) override { m_activeScript = v; }
  int GetKeyId() override { return m_keyId; }
  int GetFunctionId() override { return m_functionId; }
  int GetKeyKind() override { return m_kind; }
  // Readers of the XML interface see an action list whatever is stored, and GetGid matches this
  // with a blank GID. GetStoredActionType gives the real value.
  int GetActionType() override { return 0; }
  IXmlActionList* GetActionListInterface() override;
  tagGID GetGid() override { return tagGID{}; }
  std::string GetLabel() override;
  bool IsProgrammable() override { return m_programmable; }
  bool IsPunchThrough() override { return m_punchThrough; }
  bool IsSystemKey() override;
  std::string GetKeyName() override { return GetHardKeyName(); }
  std::string GetTaviroScript() override { return m_script; }
  bool IsActiveTaviroScript() override { return m_activeScript; }

  std::string Dump() override;
  void ResolveAfterLoad() override;
  // The count decides whether SetDeleted broadcasts the removal, so each holder must pair AddRef
  // with Release.
  void AddRef() override { CountedAddRef(); }
  void Release() override { CountedRelease(); }
  int GetRefCount() const override { return m_refCount; }
  bool IsReferenced() const override { return m_refCount > 0; }
  void ReleaseReferences() override;
  void RemoveForeignReferences() override;
  void Substitute(CSubstitutionTable* table) override;
  void OnExtenderRemoved(CExtenderElement* e, CExtenderElement* r, bool replaced,
                         bool typeChanged) override;
  void OnElementsRemoved(CDeviceElement* device, CPageElement* page, CItemArray* items,
                         CKeyArray* keys) override;
  void SetDeleted(bool deleted, bool notify) override;
  int GetElementType() const override { return ELEMENT_KEY; }
  bool CanDrop(const CDragPayload*) const override { return false; }

  virtual CActionListProperty* GetActionList();
  virtual void DeleteActionList();
  virtual void UseActionList(CActionListProperty* list);
  virtual void CopyActionList(const CActionListProperty* list);
  virtual void SetActions(const std::vector<CActionProperty*>* actions);
  virtual std::string GetHardKeyName() const;
  virtual void SetDefaultHardKey(bool v) { m_defaultHardKey = v; }
  virtual bool IsDefaultHardKey() const { return m_defaultHardKey; }
  virtual CKeyElement* Clone(CDataManager* target, CSubstitutionTable* table);
  virtual void CopyFrom(CKeyElement& other);
  virtual CDeviceElement* GetParentDevice() const { return m_device; }
  // Stores the pointer without taking ownership. IsSystemKey reads the device type through it and
  // is false without a device.
  virtual void SetParentDevice(CDeviceElement* device) { m_device = device; }

  int GetStoredActionType() const { return m_actionType; }
  // The list as it stands, possibly null, without the type check and log entry of GetActionList.
  // The key keeps ownership.
  CActionListProperty* PeekActionList() const { return m_actionList; }
  // Reads the label without the kind test, so a hard key gives its stored text and no log entry.
  std::string GetLabelText() const { return m_label; }

 private:
  int m_keyId = HK_INVALID;
  int m_functionId = -1;
  int m_kind = KEY_HARDKEY;
  // 0 means the action list applies, 1 that m_gid waits for ResolveAfterLoad.
  int m_actionType = 0;
  std::string m_label;
  std::string m_script;
  bool m_activeScript = false;
  // Owned: freed by the destructor, by DeleteActionList or when SetActionList replaces it.
  CActionListProperty* m_actionList = nullptr;
  // Has no setter of its own; SetKeyId computes it and clears it only for the backlight key.
  bool m_programmable = true;
  tagGID m_gid;
  CDeviceElement* m_device = nullptr;
  // On by default. ResolveAfterLoad switches it off for a key with actions or a labelled firm key,
  // and never on.
  bool m_punchThrough = true;
  bool m_defaultHardKey = false;
};

// Display name of a hard-key id ("Volume +", "Firm1", ...), empty when none.
std::string HardKeyDisplayName(int keyId);
