// A group binds page items so that they move, copy and delete together.
#pragma once

#include <memory>
#include <vector>

#include "ItemElement.h"

class CGroupElement : public CItemElement, public IXmlGroup {
 public:
  explicit CGroupElement(CDataManager* manager) : CItemElement(manager) {}
  ~CGroupElement() override;

  int GetId() override { return m_id; }
  void SetTextAlignment(const tagTextAlignment&) override;
  void SetSystemObject(const int&) override;
  int GetItemType() override { return ITEM_GROUP; }
  tagTextAlignment GetTextAlignment() override;
  int GetSystemObject() override;
  void AddItem(const int& xmlId) override;
  int GetItemCount() override { return GetItemCount(false); }
  IXmlItem* GetItem(int index) override;

  void PrepareSave() override;
  std::string Dump() override;
  void ResolveAfterLoad() override;
  bool IsReferenced() const override;
  void ReleaseReferences() override;
  void RemoveForeignReferences() override;
  void Substitute(CSubstitutionTable* table) override;
  void OnExtenderRemoved(CExtenderElement* e, CExtenderElement* r, bool replaced,
                         bool typeChanged) override;
  void OnElementsRemoved(CDeviceElement* device, CPageElement* page, CItemArray* items,
                         CKeyArray* keys) override;
  void SetDeleted(bool deleted, bool notify) override;
  void Compact() override;
  int GetElementType() const override { return ELEMENT_GROUP; }
  bool CanDrop(const CDragPayload*) const override { return false; }
  CItemElement* Clone(CDataManager* target, CSubstitutionTable* table) override;
  IXmlItem* GetXmlItem() override { return this; }
  tagPosition GetItemPosition() override { return GetPosition(); }
  void SetItemPosition(const tagPosition& p) override { SetPosition(p); }
  tagDimension GetItemDimension() override { return GetDimension(); }

  virtual std::unique_ptr<CDragPayload> GetDragObject(const tagKeyModifiers& modifiers);
  void SetParentPage(CPageElement* page) override;
  virtual int GetItemCount(bool all) const;
  virtual CItemElement* GetItem(int index, bool all) const;
  virtual void SetPosition(const tagPosition& position);
  virtual tagPosition GetPosition();
  virtual tagDimension GetDimension();
  virtual bool ContainsStatusField() const;
  virtual bool ContainsItem(const CItemElement* item) const;
  // Appends unless a member already; returns its position, -1 when the item
  // is held elsewhere or would contain this group.
  virtual int AddItem(CItemElement* item);
  virtual void RemoveItem(CItemElement* item);
  virtual void RemoveAllItems();
  virtual void CopyFrom(CGroupElement& other);

  int GetVisibleItemCount() const { return GetItemCount(false); }

 private:
  void DeleteAllMembers();

  std::vector<int> m_itemXmlIds;
  CObjectCollection<CItemElement> m_items{257};
  CVisibleCursor m_cursor;
};

// Levels of groups in the item, itself included: 0 for an item that is no
// group, 1 for a group that holds no group.
int GroupNestingDepth(const CItemElement* item);
// Whether one new group may hold these items without nesting groups deeper
// than MAX_GROUP_NESTING.
bool CanGroupTogether(const CItemArray& items);

// The interface of an item chosen by its element type.
IXmlItem* ItemInterface(CItemElement* item);
