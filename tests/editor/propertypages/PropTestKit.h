// Pieces of the properties window tests: a document that owns a small
// configuration and its history and hands every broadcast (Undo's and
// Redo's too) to the manager like the editor's document; a view whose
// selection the test sets; settings in a scratch file.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "misc/EditorRegistry.h"
#include "model/datamanager/DataManager.h"
#include "model/datamodel/ButtonElement.h"
#include "model/datamodel/DeviceElement.h"
#include "model/datamodel/Enumerations.h"
#include "model/datamodel/PageElement.h"
#include "model/datamodel/PanelElement.h"
#include "model/undoredo/Command.h"
#include "propertypages/PropSheetMgr.h"
#include "registry/Registry.h"
#include "services/host/ViewHost.h"

namespace proptest {

// Takes three roles at once: the view's document, the history's sink and the data manager's
// document. Broadcasts from all of them meet in the void pointer overload of
// UpdateAllViewsAndProperties, which tells the views first and the manager last.
class Document : public IViewDocument, public ICommandSink, public IModelDocument {
 public:
  Document() {
    // The contents are built directly on the model, so the history starts with no entries and
    // tests can count their own from zero. The system device is set by its own call, not appended
    // like the other device.
    m.SetDocument(this);
    history = std::make_unique<CCommandList>(&m, 50, this);
    system = m.CreateDevice(false);
    system->SetDeviceType(DEVICETYPE_SYSTEM);
    m.SetSystemDevicePtr(system);
    device = m.CreateDevice(false);
    device->SetLabel("TV");
    m.AppendDevice(device);
    page = m.CreatePage();
    page->SetLabel("Main");
    device->AddPage(page);
    button = m.CreateButton();
    button->SetLabel("Play");
    button->SetPosition(tagPosition{10, 20});
    button->SetDimension(tagDimension{60, 40});
    page->AddItem(button);
    panel = m.CreatePanel();
    panel->SetLabel("Panel");
    panel->SetPosition(tagPosition{300, 300});
    panel->SetDimension(tagDimension{100, 50});
    page->AddItem(panel);
  }
  // Commands can own items taken out of the model, so the history goes while the data manager
  // still exists.
  ~Document() override { history.reset(); }

  CDataManager* GetDataManager() override { return &m; }
  CCommandList* GetCommandHistory() override { return history.get(); }
  void AddDocumentView(IDocumentView* view) override { views.push_back(view); }
  void RemoveDocumentView(IDocumentView* view) override { std::erase(views, view); }
  void UpdateAllViewsAndProperties(void* sender, int hint, void* object) override {
    hints.push_back(hint);
    // Loops over a copy, so a view may add or remove views while it is being told. A view removed
    // during the round is still called once in it.
    for (IDocumentView* v : std::vector<IDocumentView*>(views))
      v->OnDocumentUpdate(sender, hint, object);
    // Without the HasInstance test, a broadcast after the manager's end would make a new one.
    if (CPropSheetMgr::HasInstance()) CPropSheetMgr::GetInstance()->OnUpdate(sender, hint, object);
  }
  void UpdateAllViewsAndProperties(void* sender, int hint, CCommand* command) override {
    UpdateAllViewsAndProperties(sender, hint, static_cast<void*>(command));
  }
  void SetModifiedFlag(bool modified) override { this->modified = modified; }
  bool IsModified() const override { return modified; }
  std::string GetTitleText() const override { return "TX1400 - Test"; }
  CDataManager* GetSystemConfiguration() override { return nullptr; }
  CButtonElement* CreateDefaultButton() override { return nullptr; }
  CPanelElement* CreateDefaultPanel() override { return nullptr; }
  CDataElement* CreateItemFromTemplate(int) override { return nullptr; }
  int GetFontSizeCount() const override { return 3; }
  // Gives 0, 10 and 12 for the indexes 0, 1 and 2.
  int GetFontSizeAt(int index) const override { return index == 0 ? 0 : 8 + 2 * index; }
  std::string GetVendorName() override { return "Veltrin"; }
  std::string GetModelName() override { return "TX1400"; }

  CDataManager m;
  std::unique_ptr<CCommandList> history;
  CDeviceElement* system = nullptr;
  CDeviceElement* device = nullptr;
  CPageElement* page = nullptr;
  CButtonElement* button = nullptr;
  CPanelElement* panel = nullptr;
  std::vector<int> hints;
  std::vector<IDocumentView*> views;
  bool modified = false;
};

// A tree or canvas whose selection the test sets.
class View : public IPropertySelectionView {
 public:
  View(int viewKind, IViewDocument* document) : viewKind(viewKind), document(document) {}
  int GetPropertyViewKind() const override { return viewKind; }
  int GetPropertySelectionKind() const override { return kind; }
  void GetPropertySelection(CDeviceElement*& d, CPageElement*& p, CDataElement*& e) const override {
    d = device;
    p = page;
    e = element;
  }
  void PreviewPropertyLabel(CDataElement* e, const std::string& text) override {
    previewElement = e;
    previews.push_back(text);
  }
  IViewDocument* GetPropertyDocument() const override { return document; }

  // Stores the selection and tells nobody. A page or element left out becomes null, so nothing of
  // the previous selection stays behind.
  void Select(int k, CDeviceElement* d, CPageElement* p = nullptr, CDataElement* e = nullptr) {
    kind = k;
    device = d;
    page = p;
    element = e;
  }

  int viewKind;
  IViewDocument* document;
  int kind = 0;
  CDeviceElement* device = nullptr;
  CPageElement* page = nullptr;
  CDataElement* element = nullptr;
  CDataElement* previewElement = nullptr;
  std::vector<std::string> previews;
};

class Messages : public IPropertyMessages {
 public:
  void ShowPropertyMessage(const std::string& text) override { shown.push_back(text); }
  std::vector<std::string> shown;
};

// Settings in a scratch file and a fresh manager with its sheets.
class ManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* home = std::getenv("KP_TEST_HOME");
    // Each test gets a folder named after itself, so tests do not share stored positions. It is
    // emptied first, in case an earlier run stopped before TearDown.
    dir = std::filesystem::path(home ? home : "/tmp") /
          ("propsheet_" +
           std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    CEditorRegistry::SetRegistryFile(dir / "registry.ini");
    CEditorRegistry::SetAppKey("Software\\Veltrin\\Veltrin Kelvora Plus\\");
    CEditorRegistry::SetProductVersion("1.0.9.0");
    registry::CRegistry(dir / "registry.ini").CreateKey(CEditorRegistry::GetSettingsKey());
    // Made after the registry is set up, so what the manager reads or writes goes to the scratch
    // file.
    mgr = CPropSheetMgr::GetInstance();
    mgr->SetMessageSink(&messages);
  }
  void TearDown() override {
    // Destroying the manager writes its position, so this comes before the folder is removed. It
    // also comes before the fixture's members go, while the document and the message sink still
    // exist.
    CPropSheetMgr::DestroyInstance();
    std::filesystem::remove_all(dir);
  }
  // Sheets built, window shown, the canvas of the document active.
  void Start(View& view) {
    // The sheets come first because the manager ignores Show and SetActiveView until they exist.
    ASSERT_TRUE(mgr->CreateSheets());
    mgr->Show(true);
    mgr->SetActiveView(&view, view.viewKind);
  }
  void SelectButton(View& canvas) {
    // The 2 is the canvas selection kind that leads to the button sheet.
    canvas.Select(2, doc.device, doc.page, doc.button);
    mgr->UpdatePropertySheet();
  }
  // Brings the page to the front and returns it, or null if the page is of another class. The
  // check is an EXPECT because a fatal assertion can stand only in a function that returns void.
  template <class Page>
  Page* ActivePage(int pageKind) {
    mgr->SetActivePage(pageKind);
    EXPECT_EQ(mgr->GetCurrentSheet()->GetActivePageKind(), pageKind);
    return dynamic_cast<Page*>(mgr->GetCurrentSheet()->GetActivePage());
  }

  std::filesystem::path dir;
  Document doc;
  CPropSheetMgr* mgr = nullptr;
  Messages messages;
};

}  // namespace proptest
