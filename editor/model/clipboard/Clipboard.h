// The editor's internal clipboard: replicas of copied elements kept in a
// configuration of its own, so that later edits of the originals do not
// change them and they can be pasted into any open document, any number of
// times. Nothing of it goes to the system clipboard.
#pragma once

#include <vector>

#include "model/datamanager/DataManager.h"
#include "model/datamanager/ModelHost.h"
#include "model/datamodel/PageElement.h"

// The content kinds the page knows (pages 2-5, items 11-19) and the rest.
enum : int {
  CLIPBOARD_EMPTY = 0,
  CLIPBOARD_DEVICE = 1,
  CLIPBOARD_HOME_PAGE = 6,
  CLIPBOARD_ESCIENT_PAGE = 7,
  CLIPBOARD_LUTRON_PAGE = 8,
  CLIPBOARD_IMERGE_PAGE = 9,
  CLIPBOARD_WMCEPC_PAGE = 10,
};

class CClipboard : public IModelObserver {
 public:
  CClipboard();
  ~CClipboard() override;
  CClipboard(const CClipboard&) = delete;
  CClipboard& operator=(const CClipboard&) = delete;

  // Each copy replaces the content; returns the number of elements held.
  int Copy(CDeviceElement* device);
  int Copy(CPageElement* page);
  int Copy(CButtonElement* button);
  int Copy(CPanelElement* panel);
  int Copy(CStatusFieldElement* field);
  int Copy(CGroupElement* group);
  int Copy(const std::vector<CDataElement*>& selection);
  void Clear();

  int GetContentKind() const { return m_kind; }
  const CObjectCollection<CDataElement>& GetElements() const { return m_elements; }
  // The only element held, null when none or several.
  CDataElement* GetSingleElement() const;
  CDataManager* GetDataManager() { return &m_manager; }

  // Connects a document's configuration: its copies, pastes and removal
  // notices reach this clipboard.
  void Attach(CDataManager* document);
  // Before a document's objects are freed: replicas drop every reference
  // they keep into other configurations, so none outlives its target.
  void Detach(CDataManager* document);

  void NotifyElementsRemoved(CDeviceElement* device, CPageElement* page, CItemArray* items,
                             CKeyArray* keys);
  void NotifyReferencesRemoved(CExtenderElement* extender, CExtenderElement* replacement,
                               bool replaced, bool typeChanged);
  void OnExtenderChange(CExtenderElement* extender, CExtenderElement* replacement, bool replaced,
                        bool typeChanged) override {
    NotifyReferencesRemoved(extender, replacement, replaced, typeChanged);
  }
  void OnElementsRemoved(CDeviceElement* device, CPageElement* page, CItemArray* items,
                         CKeyArray* keys) override {
    NotifyElementsRemoved(device, page, items, keys);
  }

 private:
  int Hold(CDataElement* replica, int kind);

  CObjectCollection<CDataElement> m_elements{257};
  CDataManager m_manager;
  // Documents attached and not yet detached: unhooked when the clipboard goes.
  std::vector<CDataManager*> m_documents;
  int m_kind = CLIPBOARD_EMPTY;
};

// The clipboard kind of a page type.
int ClipboardKindOfPageType(int pageType);
