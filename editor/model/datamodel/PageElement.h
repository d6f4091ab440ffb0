// A page: one screen of a device with its items in drawing order.
#pragma once

#include <memory>
#include <vector>

#include "model/datamanager/IXml.h"

class CItemElement;
class CGroupElement;

// Internal clipboard content kinds a page or device is asked about.
enum enumClipboardContent : int {
  // The four page kinds are refused by CPageElement::CanPaste; a page can only receive items.
  CLIPBOARD_NORMAL_PAGE = 2,
  CLIPBOARD_DOT_PAGE = 3,
  CLIPBOARD_POT_PAGE = 4,
  CLIPBOARD_SYSTEM_PAGE = 5,
  // Kinds for items. Those naming status fields are kept apart because only a system page accepts
  // them.
  CLIPBOARD_BUTTON = 11,
  CLIPBOARD_PANEL = 12,
  CLIPBOARD_STATUSFIELD = 13,
  CLIPBOARD_GROUP = 14,
  CLIPBOARD_GROUP_STATUSFIELDS = 15,
  CLIPBOARD_SELECTION = 16,
  CLIPBOARD_SELECTION_STATUSFIELDS = 17,
  CLIPBOARD_SELECTION_GROUPS = 18,
  CLIPBOARD_SELECTION_GROUPS_STATUSFIELDS = 19,
};

// Back is index 0 and front is the last index of the item list; the other two move past one
// visible neighbour.
enum { REORDER_BACK = 0, REORDER_FRONT = 1, REORDER_BACKWARD = 2, REORDER_FORWARD = 3 };

// Owns the items in its list and frees them in its destructor, while members of a group belong to
// the group. Interface methods without an "all" argument hide deleted items; the overloads taking
// one can show the stored list.
class CPageElement : public CDataElement, public IXmlPage {
 public:
  explicit CPageElement(CDataManager* manager) : CDataElement(manager) {}
  ~CPageElement() override;

  int GetId() override { return m_id; }
  void SetHidden(bool h) override { m_hidden = h; }
  void SetLabel(const std::string& l) override { m_label = l; }
  // This overload takes an id during loading and only records it; the one taking a pointer places
  // a real item.
  void AddItem(const int& xmlId) override;
  void SetNextPageId(const int& id) override { m_nextPageXmlId = id; }
  void SetTaviroScript(const std::string& s) override { m_script = s; }
  void SetTaviroScriptName(const std::string& s) override { m_scriptName = s; }
  void SetRepeatScript(const int& v) override { m_repeatScript = v; }
  // A brand page always reports itself visible, although the stored flag is kept and still copied
  // and dumped.
  bool IsHidden() override { return IsBrandPage() ? false : m_hidden; }
  std::string GetLabel() override { return m_label; }
  int GetItemCount() override { return GetItemCount(false); }
  IXmlItem* GetItem(int index) override;
  std::string GetTaviroScript() override { return m_script; }
  std::string GetTaviroScriptName() override { return m_scriptName; }
  int GetRepeatScript() override { return m_repeatScript; }

  void PrepareSave() override;
  std::string Dump() override;
  void ResolveAfterLoad() override;
  // Counts links to the page itself; IsReferenced also considers its items, so a count of 0 does
  // not mean the page is free of links.
  void AddRef() override { CountedAddRef(); }
  void Release() override { CountedRelease(); }
  int GetRefCount() const override { return m_refCount; }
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
  int GetElementType() const override { return ELEMENT_PAGE; }
  // Judges a payload without changing anything; carrying out the drop is up to the caller.
  bool CanDrop(const CDragPayload* payload) const override;
  bool CanPaste(int contentKind) const override;

  virtual std::unique_ptr<CDragPayload> GetDragObject(const tagKeyModifiers& modifiers);
  virtual int GetItemCount(bool all) const;
  virtual CItemElement* GetItem(int index, bool all) const;
  virtual bool CanAddItem(int elementType) const;
  // Does not check the items already present against the new type, so the caller must see that
  // they fit.
  virtual void SetPageType(int type) { m_type = type; }
  virtual int GetPageType() const { return m_type; }
  // Holds the id read during loading and is 0 once ResolveAfterLoad has run.
  virtual int GetNextPageId() const { return m_nextPageXmlId; }
  // Limit used by CanAddItem only; InsertItem and AddItem do not enforce it.
  virtual int GetMaxItemCount() const { return 255; }
  virtual tagDimension GetPageSize() const { return tagDimension{640, 480}; }
  virtual bool ContainsItem(const CItemElement* item) const;
  virtual int GetItemIndex(const CItemElement* item, bool all) const;
  virtual CItemElement* FindSystemItem(int systemObject) const;
  virtual int GetItemCountExpanded() const;
  virtual int InsertItem(CItemElement* item, int index, bool all);
  virtual int AddItem(CItemElement* item);
  virtual void RemoveItem(CItemElement* item, bool notify);
  virtual int RemoveItems(const CItemArray& items, bool notify);
  // Marks only. The pointer stays valid until Compact or until the page is destroyed.
  virtual void DeleteItem(CItemElement* item, bool notify = true);
  virtual void DeleteItems(const CItemArray& items);
  virtual void UndeleteItem(CItemElement* item, bool notify = true);
  virtual void GetItems(CItemArray& out) const;
  // Old items are dropped from the list, not freed.
  virtual void SetItems(const CItemArray& items);
  virtual int ReorderItem(CItemElement* item, int how);
  // Puts items into a group that already exists, while GroupItems creates one and first checks
  // that the items go together.
  virtual void GroupItemsInto(const CItemArray& items, CGroupElement* group);
  virtual CGroupElement* GroupItems(const CItemArray& items);
  // The members put back on the page; null when the group is not on it.
  virtual std::unique_ptr<CItemArray> Ungroup(CGroupElement* group);
  // The caller passes a table when several elements are copied together and their links are to be
  // settled at the end; null makes the copy complete in itself.
  virtual CPageElement* Clone(CDataManager* target, CSubstitutionTable* table);
  // Destroys the items this page had before, so pointers to them become invalid.
  virtual CPageElement& operator=(CPageElement& other);
  virtual CDeviceElement* GetParentDevice() const { return m_device; }
  virtual void SetParentDevice(CDeviceElement* device);

  // A range test: it relies on the brand page types lying together between these two values, so a
  // new brand type must be placed inside them.
  bool IsBrandPage() const { return m_type >= PAGETYPE_ESCIENT && m_type <= PAGETYPE_WMCEPC; }
  std::string GetLabelText() const { return m_label; }

 private:
  bool SameConfiguration(const CDragPayload* payload) const;
  bool AcceptGroupCopy(const CDataElement* element) const;
  void DeleteAllItems();
  // Whether the item may be placed on this page (not held elsewhere).
  bool CanTake(const CItemElement* item) const;

  bool m_hidden = false;
  int m_type = PAGETYPE_NORMAL;
  std::string m_label = "New Page";
  // Used between reading the file and ResolveAfterLoad, as is the id list below.
  int m_nextPageXmlId = 0;
  std::vector<int> m_itemXmlIds;
  // Index 0 is drawn first. Entries marked deleted stay in here until Compact, so stored and
  // visible indexes can differ.
  CObjectCollection<CItemElement> m_items{257};
  CVisibleCursor m_cursor;
  // Not owned; the page never frees it.
  CDeviceElement* m_device = nullptr;
  std::string m_script;
  std::string m_scriptName;
  int m_repeatScript = 0;
};
