// A small document for the canvas tests: it owns a configuration and its
// history, broadcasts to its views like the editor's document, and keeps a
// system configuration whose system page holds the toolbox templates.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "model/datamanager/DataManager.h"
#include "model/datamodel/ButtonElement.h"
#include "model/datamodel/DeviceElement.h"
#include "model/datamodel/PageElement.h"
#include "model/datamodel/PanelElement.h"
#include "model/undoredo/Command.h"
#include "services/host/ViewHost.h"

// Serves as the document for the views and as the sink for its own command history, so undo and
// redo reach the views through the same broadcast as a direct call.
class CFakeViewDocument : public IViewDocument, public ICommandSink {
 public:
  CFakeViewDocument() : m_history(&m_manager, 50, this) {}
  ~CFakeViewDocument() override = default;

  CDataManager* GetDataManager() override { return &m_manager; }
  CCommandList* GetCommandHistory() override { return &m_history; }
  // Views are not owned and duplicates are not filtered: one added twice is told twice, and a
  // single removal drops both entries.
  void AddDocumentView(IDocumentView* view) override { m_views.push_back(view); }
  void RemoveDocumentView(IDocumentView* view) override { std::erase(m_views, view); }
  void UpdateAllViewsAndProperties(void* sender, int hint, void* object) override {
    ++broadcasts;
    lastBroadcastHint = hint;
    lastBroadcastSender = sender;
    // Walks a copy, so a view may add or remove views while it is being told. One removed during
    // the round is still called, so it must stay alive until the round ends.
    for (IDocumentView* v : std::vector<IDocumentView*>(m_views))
      v->OnDocumentUpdate(sender, hint, object);
  }
  // Undo and Redo of the history arrive here.
  void UpdateAllViewsAndProperties(void* sender, int hint, CCommand* command) override {
    // The cast selects the void* overload; without it this function would call itself without end.
    UpdateAllViewsAndProperties(sender, hint, static_cast<void*>(command));
  }
  void SetModifiedFlag(bool modified) override { m_modified = modified; }
  bool IsModified() const override { return m_modified; }
  std::string GetTitleText() const override { return "TX1400 - Untitled1"; }
  // Null until MakeSystemConfiguration has run.
  CDataManager* GetSystemConfiguration() override { return m_system.get(); }
  // The new button belongs to no page yet; placing it is left to the caller.
  CButtonElement* CreateDefaultButton() override {
    CButtonElement* b = m_manager.CreateButton();
    b->SetDimension(tagDimension{60, 40});
    b->SetLabel("Button");
    return b;
  }
  CPanelElement* CreateDefaultPanel() override {
    CPanelElement* p = m_manager.CreatePanel();
    p->SetDimension(tagDimension{100, 100});
    return p;
  }
  // Kinds count from 1, so kind 1 reads item 0, and kind 3 on a page of two items returns null.
  // The copy is made in the document's own manager, not the system one, and takes over only
  // position and dimension.
  CDataElement* CreateItemFromTemplate(int templateKind) override {
    if (!m_system || !m_system->GetSystemDevicePtr()) return nullptr;
    CPageElement* page = m_system->GetSystemDevicePtr()->GetSystemPage();
    if (!page || templateKind < 1 || templateKind > page->GetItemCount(false)) return nullptr;
    CItemElement* source = page->GetItem(templateKind - 1, false);
    if (source->GetElementType() == ELEMENT_BUTTON) {
      CButtonElement* b = m_manager.CreateButton();
      b->SetPosition(source->GetItemPosition());
      b->SetDimension(source->GetItemDimension());
      return b;
    }
    if (source->GetElementType() == ELEMENT_PANEL) {
      CPanelElement* p = m_manager.CreatePanel();
      p->SetPosition(source->GetItemPosition());
      p->SetDimension(source->GetItemDimension());
      return p;
    }
    return nullptr;
  }
  int GetFontSizeCount() const override { return 13; }
  // Indices 0 to 12 give sizes 8 to 20; the index is not checked.
  int GetFontSizeAt(int index) const override { return 8 + index; }

  // A system configuration with a system device; with a system page when
  // asked, holding a button and a panel template.
  void MakeSystemConfiguration(bool withSystemPage) {
    // A second call destroys the earlier configuration, so pointers into it must not be kept.
    m_system = std::make_unique<CDataManager>();
    CDeviceElement* device = m_system->CreateDevice(false);
    device->SetDeviceType(DEVICETYPE_SYSTEM);
    m_system->SetSystemDevicePtr(device);
    if (withSystemPage) {
      CPageElement* page = m_system->CreatePage();
      page->SetPageType(PAGETYPE_SYSTEM);
      device->AddPage(page);
      CButtonElement* b = m_system->CreateButton();
      b->SetPosition(tagPosition{30, 40});
      b->SetDimension(tagDimension{50, 30});
      page->AddItem(b);
      CPanelElement* p = m_system->CreatePanel();
      p->SetPosition(tagPosition{100, 100});
      p->SetDimension(tagDimension{80, 60});
      page->AddItem(p);
    }
  }

  // Counts rounds, not views told, and is raised before the views are called.
  int broadcasts = 0;
  int lastBroadcastHint = -1;
  void* lastBroadcastSender = nullptr;

 private:
  // Must stay declared before m_history, which is constructed with its address and is destroyed
  // first.
  CDataManager m_manager;
  CCommandList m_history;
  std::unique_ptr<CDataManager> m_system;
  std::vector<IDocumentView*> m_views;
  bool m_modified = false;
};
