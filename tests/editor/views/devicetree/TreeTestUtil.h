// Shared pieces of the device tree tests: a document owning a configuration
// and its history, a small project built through the model's API, and an
// in-memory tree that stands for the tree control.
#pragma once

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "FakeTree.h"
#include "model/clipboard/Clipboard.h"
#include "model/datamanager/DataManager.h"
#include "model/datamodel/DeviceElement.h"
#include "model/datamodel/Enumerations.h"
#include "model/datamodel/PageElement.h"
#include "model/undoredo/Command.h"
#include "services/host/ViewHost.h"
#include "views/devicetree/DeviceView.h"

namespace treetest {

struct Broadcast {
  void* sender;
  int hint;
};

// The document as the views see it: owns the configuration and the history
// and hands every broadcast (its views', Undo's and Redo's) to its views.
class FakeDocument : public IViewDocument, public ICommandSink, public IModelDocument {
 public:
  FakeDocument() {
    m.SetDocument(this);
    history = std::make_unique<CCommandList>(&m, 50, this);
  }
  ~FakeDocument() override { history.reset(); }

  CDataManager* GetDataManager() override { return &m; }
  CCommandList* GetCommandHistory() override { return history.get(); }
  void AddDocumentView(IDocumentView* view) override { views.push_back(view); }
  void RemoveDocumentView(IDocumentView* view) override {
    views.erase(std::remove(views.begin(), views.end(), view), views.end());
  }
  void UpdateAllViewsAndProperties(void* sender, int hint, void* object) override {
    broadcasts.push_back({sender, hint});
    for (IDocumentView* v : std::vector<IDocumentView*>(views))
      v->OnDocumentUpdate(sender, hint, object);
  }
  void UpdateAllViewsAndProperties(void* sender, int hint, CCommand* command) override {
    UpdateAllViewsAndProperties(sender, hint, static_cast<void*>(command));
  }
  void SetModifiedFlag(bool modified) override { this->modified = modified; }
  bool IsModified() const override { return modified; }
  std::string GetTitleText() const override { return "TX1400 - Test"; }
  CDataManager* GetSystemConfiguration() override { return system; }
  CButtonElement* CreateDefaultButton() override { return nullptr; }
  CPanelElement* CreateDefaultPanel() override { return nullptr; }
  CDataElement* CreateItemFromTemplate(int) override { return nullptr; }
  int GetFontSizeCount() const override { return 0; }
  int GetFontSizeAt(int) const override { return 0; }
  int GetProductCode() const override { return productCode; }
  std::string GetVendorName() override { return "Veltrin"; }
  std::string GetModelName() override { return "TX1400"; }

  CDataManager m;
  std::unique_ptr<CCommandList> history;
  std::vector<IDocumentView*> views;
  std::vector<Broadcast> broadcasts;
  CDataManager* system = nullptr;
  bool modified = false;
  int productCode = 0;
};

inline CPageElement* AddPage(CDataManager& m, CDeviceElement* device, const std::string& label,
                             bool hidden = false) {
  CPageElement* page = m.CreatePage();
  page->SetLabel(label);
  page->SetHidden(hidden);
  device->AddPage(page);
  return page;
}

inline CDeviceElement* AddDevice(CDataManager& m, const std::string& label, int type = 0,
                                 bool hidden = false) {
  CDeviceElement* device = m.CreateDevice(true);
  device->SetLabel(label);
  device->SetHidden(hidden);
  m.AppendDevice(device);
  if (type != DEVICETYPE_NORMAL) device->SetDeviceType(type);
  return device;
}

// System device with its system page; home device with two pages; "TV"
// with three pages; hidden "DVD" with a shown and a hidden page; a deleted
// device; an Escient device with one page.
struct Project {
  CDeviceElement* system = nullptr;
  CDeviceElement* home = nullptr;
  CDeviceElement* tv = nullptr;
  CDeviceElement* dvd = nullptr;
  CDeviceElement* gone = nullptr;
  CDeviceElement* escient = nullptr;
  CPageElement* systemPage = nullptr;
  std::vector<CPageElement*> homePages, tvPages, dvdPages;

  void Build(CDataManager& m) {
    system = m.CreateDevice(true);
    system->SetDeviceType(DEVICETYPE_SYSTEM);
    m.SetSystemDevicePtr(system);
    systemPage = m.CreatePage();
    systemPage->SetPageType(PAGETYPE_SYSTEM);
    systemPage->SetLabel("System Page");
    system->AddPage(systemPage);
    home = m.CreateDevice(true);
    home->SetDeviceType(DEVICETYPE_HOME);
    m.SetHomeDevicePtr(home);
    homePages = {AddPage(m, home, "Welcome"), AddPage(m, home, "Rooms")};
    tv = AddDevice(m, "TV");
    tvPages = {AddPage(m, tv, "Main"), AddPage(m, tv, "Menu"), AddPage(m, tv, "Numbers")};
    dvd = AddDevice(m, "DVD", DEVICETYPE_NORMAL, true);
    dvdPages = {AddPage(m, dvd, "Play"), AddPage(m, dvd, "Setup", true)};
    gone = AddDevice(m, "Gone");
    m.DeleteDevice(gone);
    escient = AddDevice(m, "Music");
    AddPage(m, escient, "Albums");
    escient->SetDeviceType(DEVICETYPE_ESCIENT);
  }
};

// The expected tree of Project, as FakeTree::Dump writes it.
inline const char* kProjectTree =
    "System #0\n"
    "  System Keys #8\n"
    "  System Page #7\n"
    "Home #1\n"
    "  Home Keys #8\n"
    "  Welcome #6\n"
    "  Rooms #6\n"
    "TV #2\n"
    "  TV Keys #8\n"
    "  Main #4\n"
    "  Menu #4\n"
    "  Numbers #4\n"
    "[DVD] #3\n"
    "  DVD Keys #8\n"
    "  Play #4\n"
    "  [Setup] #5\n"
    "Music #9\n"
    "  Music Keys #8\n"
    "  Albums #4\n";

}  // namespace treetest
