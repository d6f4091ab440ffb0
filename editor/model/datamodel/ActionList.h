// The ordered list of actions behind a button or a hard key.
#pragma once

#include <vector>

#include "model/datamanager/IXml.h"

class CActionProperty;
class CEditJournal;

class CActionListProperty : public CDataProperty, public IXmlActionList {
 public:
  explicit CActionListProperty(CDataManager* manager);
  ~CActionListProperty() override;

  // IXmlInterface / IXmlActionList
  int GetId() override { return m_id; }
  void ExpectActions(int count) override {
    if (count > 0) m_actionXmlIds.reserve(m_actionXmlIds.size() + static_cast<std::size_t>(count));
  }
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
  // Puts an action that is in no list at the index (the end when the list
  // is shorter); returns its index, or -1 when it is in a list already.
  int InsertAction(int index, CActionProperty* action);
  virtual CActionProperty* GetAction(int index) const { return m_actions.GetAt(index); }
  virtual int GetMaxActions() const { return 250; }
  virtual bool ContainsAction(const CActionProperty* action) const {
    return m_actions.IndexOf(action) >= 0;
  }
  int IndexOfAction(const CActionProperty* action) const { return m_actions.IndexOf(action); }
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

  // Links every power-sense start to the next end and back, and every action
  // between them to the start; an action outside a block links to nothing.
  // Editors run it after committing a reordered list.
  void RelinkPairs();
  // Frees the actions that answered a notice, those still held, in the
  // given order. While an edit records what notices do (the configuration's
  // edit journal), they are set aside in the journal instead, so that
  // undoing the edit gives them back.
  void DeleteAnswered(std::vector<CActionProperty*>& doomed);

 private:
  // Takes the action out (its parent list cleared) and frees it, after its
  // partners have let go of it.
  void TakeOutAndDelete(CActionProperty* action);
  // The journal of the edit that runs now, for this list's actions; none
  // outside an edit or for a list that no button or key holds.
  CEditJournal* RecordingJournal() const;
  std::vector<unsigned> m_actionXmlIds;
  CObjectCollection<CActionProperty> m_actions{257};
  CDataElement* m_parent = nullptr;
};

// The action list a button or a key holds, once the element has checked that
// its action type takes one: both elements share these steps.
namespace actionlistslot {
// The held list, made in the owner's configuration (or by the data factory
// without one) on first use.
CActionListProperty* Get(CActionListProperty*& slot, CDataElement* owner, CDataManager* manager);
// Holds the given list (or none); the old one is let go, not freed.
void Use(CActionListProperty*& slot, CActionListProperty* list, CDataElement* owner);
// The owner's list takes a copy of the given one's actions, without
// references into other configurations; no list deletes the owner's.
template <class Element>
void Copy(Element& owner, const CActionListProperty* list) {
  if (!list) {
    owner.DeleteActionList();
    return;
  }
  if (CActionListProperty* own = owner.GetActionList()) {
    *own = *list;
    own->RemoveForeignReferences();
  }
}
// The owner's list takes these actions; none deletes the owner's list.
template <class Element>
void SetActions(Element& owner, const std::vector<CActionProperty*>* actions) {
  if (!actions) {
    owner.DeleteActionList();
    return;
  }
  if (CActionListProperty* own = owner.GetActionList()) own->SetActions(*actions);
}
}  // namespace actionlistslot
