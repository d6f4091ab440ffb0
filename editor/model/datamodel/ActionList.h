// The ordered list of actions behind a button or a hard key.
#pragma once

#include <vector>

#include "datamanager/IXml.h"

class CActionProperty;

class CActionListProperty : public CDataProperty, public IXmlActionList {
 public:
  explicit CActionListProperty(CDataManager* manager);
  ~CActionListProperty() override;

  // IXmlInterface / IXmlActionList
  int GetId() override { return m_id; }
  void AddAction(const int& xmlId) override {
    m_actionXmlIds.push_back(static_cast<unsigned>(xmlId));
  }
  int GetActionCount() override { return m_actions.GetSize(); }
  IXmlAction* GetAction(int index, IXmlAction** out) override;

  // CDataObject
  void PrepareSave() override;
  std::string Dump() override;
  void ResolveAfterLoad() override;

  virtual int AddAction(CActionProperty* action);
  virtual CActionProperty* GetAction(int index) const { return m_actions.GetAt(index); }
  virtual int GetMaxActions() const { return 250; }
  virtual bool ContainsAction(const CActionProperty* action) const {
    return m_actions.IndexOf(action) >= 0;
  }
  virtual void DeleteAction(CActionProperty* action);
  virtual void DeleteAllActions();
  virtual bool RemoveAction(CActionProperty* action);
  virtual void RemoveAllActions();
  virtual void SetActions(const std::vector<CActionProperty*>& actions);
  virtual int MoveActionUp(CActionProperty* action);
  virtual int MoveActionDown(CActionProperty* action);
  virtual CObjectCollection<CActionProperty>* CopyActions() const;
  virtual void ReleaseReferences();
  virtual void RemoveForeignReferences();
  virtual void Substitute(CSubstitutionTable* table);
  virtual void OnActionRemoved(CActionProperty* removed);
  virtual void OnExtenderRemoved(CExtenderElement* extender, CExtenderElement* replacement,
                                 bool replaced, bool typeChanged);
  virtual void OnElementsRemoved(CDeviceElement* device, CPageElement* page, CItemArray* items,
                                 CKeyArray* keys);
  virtual CActionListProperty& operator=(const CActionListProperty& other);
  virtual bool operator==(const CActionListProperty& other) const;
  virtual bool operator!=(const CActionListProperty& other) const { return !(*this == other); }
  virtual void SetParentElement(CDataElement* element) { m_parent = element; }
  virtual CDataElement* GetParentElement() const { return m_parent; }
  virtual CDeviceElement* GetOwnerDevice() const;

  int GetActionXmlIdCount() const { return static_cast<int>(m_actionXmlIds.size()); }

 private:
  // Takes the action out (its parent list cleared) and frees it, after its
  // partners have let go of it.
  void TakeOutAndDelete(CActionProperty* action);
  void RelinkPairs();
  // Frees the actions that answered a notice, those still held.
  void DeleteAnswered(std::vector<CActionProperty*>& doomed);

  std::vector<unsigned> m_actionXmlIds;
  CObjectCollection<CActionProperty> m_actions{257};
  CDataElement* m_parent = nullptr;
};
