// An action that refers to another element: a page to jump to, a key or a
// button whose list runs in its place, or a device.
#pragma once

#include "ActionProperty.h"

class CButtonElement;
class CKeyElement;

class CAliasAction : public CActionProperty, public IXmlAliasAction {
 public:
  explicit CAliasAction(CDataManager* manager) : CActionProperty(manager) {}
  ~CAliasAction() override;

  int GetId() override { return m_id; }
  int GetType() override { return ACTION_ALIAS; }
  int GetKind() const override { return ACTION_ALIAS; }
  IXmlAction* GetXmlAction() override { return this; }
  void SetAliasType(const int& kind) override;
  void SetDeviceId(const int& id) override { m_deviceXmlId = id; }
  void SetPageId(const int& id) override { m_pageXmlId = id; }
  void SetKeyId(const int& keyId) override { m_keyId = keyId; }
  void SetButtonId(const int& id) override { m_buttonXmlId = id; }
  int GetAliasType() override { return m_kind; }
  IXmlDevice* GetDeviceXml() override;
  IXmlPage* GetPageXml() override;
  int GetKeyID() override;
  IXmlButton* GetButtonXml() override;

  virtual void SetDevice(CDeviceElement* device);
  virtual void SetPage(CPageElement* page);
  virtual void SetButton(CButtonElement* button);
  virtual CDeviceElement* GetTargetDevice() const;
  virtual CPageElement* GetTargetPage() const;
  virtual CButtonElement* GetButton() const { return m_button; }
  virtual void SetKey(CKeyElement* key);
  virtual CKeyElement* GetKey() const;
  // The element the action holds its counted reference on (the jump's page,
  // the key, the button, the device), or none.
  const CDataElement* GetReferencedElement() const;
  virtual CAliasAction& operator=(const CAliasAction& other);
  virtual bool operator==(const CAliasAction& other) const;
  virtual bool operator!=(const CAliasAction& other) const { return !(*this == other); }

  void ResolveAfterLoad() override;
  void Substitute(CSubstitutionTable* table) override;
  bool HasForeignReferences() const override;
  bool OnElementsRemoved(CDeviceElement* device, CPageElement* page, CItemArray* items,
                         CKeyArray* keys) override;
  void ReleaseReferences() override { ClearTargets(); }
  void SetAside() override;
  void TakeBack() override;
  void RemoveForeignReferences() override;
  std::string GetDescription() override;
  CActionProperty* Clone(CDataManager* target) override;
  CActionProperty* Assign(const CActionProperty* other) override;
  bool IsEqualTo(const CActionProperty* other) const override;
  std::string Dump() override;

 private:
  void ClearTargets();
  void ClearDevice();
  void ClearPage();
  void ClearButton();
  void ClearKey();

  int m_kind = 0;
  int m_deviceXmlId = 0;
  int m_pageXmlId = 0;
  int m_buttonXmlId = 0;
  int m_keyId = 0;
  CDeviceElement* m_device = nullptr;
  CPageElement* m_page = nullptr;
  CButtonElement* m_button = nullptr;
  CKeyElement* m_key = nullptr;
  // The target while the action is set aside by an edit (not counted).
  CDataElement* m_aside = nullptr;
};
