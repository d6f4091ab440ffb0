// The actions page in the real properties window: tool-bar clicks, keys
// and double-clicks open the real dialogs, which a modal driver fills in;
// leaving the page commits the list, which survives save and reopen.
#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/notebook.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>
#include <wx/toolbar.h>
#include <wx/listbox.h>
#include <wx/treectrl.h>
#include <wx/wx.h>

#include <filesystem>
#include <fstream>

#include "ModalDriver.h"
#ifdef KP_WITH_BINFORGE
#include "BinaryCheck.h"
#include "binforge/BinForge.h"
#endif
#include "PropTestKit.h"
#include "dialogs/actions/ActionDialogsWx.h"
#include "markweave/Markweave.h"
#include "dialogs/ircode/AliasDlg.h"
#include "model/datamodel/ActionList.h"
#include "model/datamodel/ActionProperty.h"
#include "model/datamodel/AliasAction.h"
#include "model/datamodel/KeyElement.h"
#include "propertypages/core/ActionsPage.h"
#include "propertypages/core/HardKeysPage.h"
#include "propertypages/ui/ActionPageWindows.h"
#include "propertypages/ui/SheetWindow.h"

using namespace proptest;
namespace fs = std::filesystem;

namespace {

bool g_wxReady = false;

class WxEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) return;
    static char name[] = "editor_actionpages_gui_test";
    static char* argv[] = {name, nullptr};
    int argc = 1;
    wxApp::SetInstance(new wxApp());
    g_wxReady = wxEntryStart(argc, argv) && wxTheApp->CallOnInit();
    wxInitAllImageHandlers();
    wxSetAssertHandler([](const wxString& file, int line, const wxString&, const wxString& cond,
                          const wxString& msg) {
      ADD_FAILURE() << "wx assertion " << cond << " " << msg << " at " << file << ":" << line;
    });
  }
  void TearDown() override {
    if (g_wxReady) {
      wxTheApp->OnExit();
      wxEntryCleanup();
    }
  }
};
const auto* g_env = ::testing::AddGlobalTestEnvironment(new WxEnvironment);

void Flush() {
  for (int i = 0; i < 10; ++i) {
    wxTheApp->ProcessPendingEvents();
    wxYield();
  }
}

wxTreeItemId FindItem(wxTreeCtrl* tree, wxTreeItemId from, const wxString& text) {
  if (!from.IsOk()) return {};
  if (tree->GetItemText(from).StartsWith(text)) return from;
  wxTreeItemIdValue cookie;
  for (wxTreeItemId c = tree->GetFirstChild(from, cookie); c.IsOk();
       c = tree->GetNextChild(from, cookie))
    if (wxTreeItemId f = FindItem(tree, c, text); f.IsOk()) return f;
  return {};
}

#ifdef KP_WITH_BINFORGE
// Compiles a saved project with the shared compiler and checks the image.
std::vector<uint8_t> Compile(const fs::path& xml, bftest::CheckReport* report = nullptr);
#endif

void Click(wxWindow* dialog, int id) {
  wxWindow* w = dialog->FindWindow(id);
  ASSERT_NE(w, nullptr) << id;
  wxCommandEvent e(wxEVT_BUTTON, id);
  e.SetEventObject(w);
  w->GetEventHandler()->ProcessEvent(e);
}

#ifdef KP_WITH_BINFORGE
std::vector<uint8_t> Compile(const fs::path& xml, bftest::CheckReport* report) {
  const fs::path out = xml.parent_path() / "default.bin";
  const bool compiled = BinForge(xml.c_str(), out.c_str(), "TX1400", 0);
  char* error = BinForge_GetError();
  EXPECT_TRUE(compiled) << (error ? error : "");
  BinForge_FreeText(error);
  std::vector<uint8_t> image = bftest::ReadFile(out.string());
  if (!image.empty() && report) {
    *report = bftest::CheckImage(image, nullptr);
    EXPECT_TRUE(report->ok()) << report->text();
  }
  return image;
}
#endif

class ActionPagesGuiTest : public ManagerTest {
 protected:
  void SetUp() override {
    if (!g_wxReady) GTEST_SKIP() << "no display";
    ManagerTest::SetUp();
    frame = new wxFrame(nullptr, wxID_ANY, "canvas", wxDefaultPosition, wxSize(800, 600));
    frame->CreateStatusBar();
    RegisterPropertySheetWindows(frame);
    ASSERT_TRUE(mgr->CreateSheets());
    frame->Show();
    mgr->Show(true);
    mgr->SetActiveView(&canvas, 1);
    canvas.Select(2, doc.device, doc.page, doc.button);
    mgr->UpdatePropertySheet();
    Flush();
    ASSERT_NE(Dialog(), nullptr);
  }
  void TearDown() override {
    if (!g_wxReady) return;
    if (frame) frame->Destroy();
    Flush();
    CPropSheetMgr::SetSheetWindowFactory(nullptr);
    ManagerTest::TearDown();
  }
  CPropertiesSheetDialog* Dialog() {
    CPropertiesPropSheet* sheet = mgr->GetCurrentSheet();
    return sheet ? dynamic_cast<CPropertiesSheetDialog*>(sheet->GetWindow()) : nullptr;
  }
  void Tab(int pageKind) {
    CPropertiesSheetDialog* d = Dialog();
    for (int i = 0; i < d->GetSheet().GetPageCount(); ++i)
      if (d->GetSheet().GetPage(i)->GetPageKind() == pageKind) d->GetNotebook()->SetSelection(i);
    Flush();
  }
  template <class T>
  T* Control(const std::string& name) {
    return dynamic_cast<T*>(wxWindow::FindWindowByName(name, Dialog()));
  }
  void Tool(int id) {
    auto* bar = Control<wxToolBar>(actionctl::TOOLBAR);
    ASSERT_NE(bar, nullptr);
    ASSERT_TRUE(bar->GetToolEnabled(id)) << id;
    wxCommandEvent e(wxEVT_TOOL, id);
    e.SetEventObject(bar);
    bar->GetEventHandler()->ProcessEvent(e);
    Flush();
  }
  void Key(int code) {
    auto* tree = Control<wxTreeCtrl>(actionctl::TREE);
    wxKeyEvent key(wxEVT_KEY_DOWN);
    key.m_keyCode = code;
    wxTreeEvent e(wxEVT_TREE_KEY_DOWN, tree);
    e.SetKeyEvent(key);
    tree->GetEventHandler()->ProcessEvent(e);
    Flush();
  }
  void DoubleClickSelected() {
    auto* tree = Control<wxTreeCtrl>(actionctl::TREE);
    wxTreeEvent e(wxEVT_TREE_ITEM_ACTIVATED, tree, tree->GetSelection());
    tree->GetEventHandler()->ProcessEvent(e);
    Flush();
  }
  std::vector<wxString> Texts() {
    std::vector<wxString> out;
    auto* tree = Control<wxTreeCtrl>(actionctl::TREE);
    wxTreeItemIdValue cookie;
    for (wxTreeItemId c = tree->GetFirstChild(tree->GetRootItem(), cookie); c.IsOk();
         c = tree->GetNextChild(tree->GetRootItem(), cookie))
      out.push_back(tree->GetItemText(c));
    return out;
  }
  void Screenshot(const std::string& name) {
    CPropertiesSheetDialog* d = Dialog();
    d->Raise();
    d->Refresh();
    d->Update();
    for (int i = 0; i < 5; ++i) {
      Flush();
      wxMilliSleep(20);
    }
    const wxSize size = d->GetClientSize();
    wxBitmap bitmap(size);
    wxMemoryDC memory(bitmap);
    wxClientDC client(d);
    memory.Blit(0, 0, size.x, size.y, &client, 0, 0);
    memory.SelectObject(wxNullBitmap);
    const char* home = std::getenv("KP_TEST_HOME");
    fs::path out = fs::path(home ? home : ".") / "artifacts";
    fs::create_directories(out);
    EXPECT_TRUE(bitmap.ConvertToImage().SaveFile((out / name).string(), wxBITMAP_TYPE_PNG));
  }

  View canvas{IPropertySelectionView::VIEWKIND_CANVAS, &doc};
  wxFrame* frame = nullptr;
  CModalDriver driver;
};

TEST_F(ActionPagesGuiTest, DialogsFillTheListWhichIsCommittedWhenThePageIsLeft) {
  CActionListProperty* list = doc.button->GetActionList();
  // A delay without Shift takes the last duration; double-click edits it.
  CEditorRegistry::SetRegistryValue("Last Delay Duration", 500);
  Tool(ID_ACTION_INSERT_DELAY);
  EXPECT_EQ(driver.shown, 0);
  driver.queue.push_back([](wxDialog* d) {
    auto* edit = dynamic_cast<wxTextCtrl*>(d->FindWindow(IDC_DELAY_EDIT));
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->GetValue(), "0.50");
    edit->SetValue("1.25");
    Click(d, wxID_OK);
  });
  DoubleClickSelected();
  EXPECT_EQ(driver.shown, 1);

  // A jump to the page, chosen in the jump dialog.
  driver.queue.push_back([](wxDialog* d) {
    auto* tree = dynamic_cast<wxTreeCtrl*>(d->FindWindow(IDC_ALIAS_TREE));
    ASSERT_NE(tree, nullptr);
    wxTreeItemId item = FindItem(tree, tree->GetRootItem(), "Main");
    ASSERT_TRUE(item.IsOk());
    tree->SelectItem(item);
    Click(d, wxID_OK);
  });
  Tool(ID_ACTION_INSERT_JUMP);

  // A special action: Page Up.
  driver.queue.push_back([](wxDialog* d) {
    auto* radio = dynamic_cast<wxRadioButton*>(d->FindWindow(SpecialRadioId(4)));
    ASSERT_NE(radio, nullptr);
    radio->SetValue(true);
    Click(d, wxID_OK);
  });
  Tool(ID_ACTION_INSERT_SPECIAL);
  ASSERT_EQ(Texts().size(), 3u);
  EXPECT_EQ(list->GetActionCount(), 0);

  // Delete removes the special action, Insert duplicates nothing else yet;
  // restore brings it back.
  Key(WXK_DELETE);
  EXPECT_EQ(Texts().size(), 2u);
  Tool(ID_ACTION_RESTORE);
  EXPECT_EQ(Texts().size(), 3u);
  // Up on the first item wraps to the last.
  auto* tree = Control<wxTreeCtrl>(actionctl::TREE);
  wxTreeItemIdValue cookie;
  tree->SelectItem(tree->GetFirstChild(tree->GetRootItem(), cookie));
  Flush();
  Key(WXK_UP);
  EXPECT_EQ(tree->GetSelection(), tree->GetLastChild(tree->GetRootItem()));
  Screenshot("actions_page.png");

  int recorded = doc.history->GetCount();
  Tab(PAGEKIND_LABEL);
  ASSERT_EQ(list->GetActionCount(), 3);
  EXPECT_EQ(doc.history->GetCount(), recorded);  // committed unrecorded
  ASSERT_EQ(list->GetAction(0)->GetKind(), ACTION_DELAY);
  EXPECT_EQ(static_cast<CDelayAction*>(list->GetAction(0))->GetDelay(), 1250);
  ASSERT_EQ(list->GetAction(1)->GetKind(), ACTION_ALIAS);
  EXPECT_EQ(static_cast<CAliasAction*>(list->GetAction(1))->GetTargetPage(), doc.page);
  ASSERT_EQ(list->GetAction(2)->GetKind(), ACTION_SPECIAL);
  EXPECT_EQ(static_cast<CSpecialAction*>(list->GetAction(2))->GetSpecialTypeCode(), 4);
  EXPECT_NE(frame->GetStatusBar()->GetStatusText().Find("cannot be undone"), wxNOT_FOUND);

  // Save As and reopen: the same list.
  const fs::path folder = dir / "project";
  fs::create_directories(folder);
  auto writer = CXmlParserFactory().CreateXmlParser(4, 1);
  ASSERT_TRUE(doc.m.Save(folder.string(), "Actions.xml", writer.get(), true, "Kelvora Plus 1.0.9.0"))
      << doc.m.GetLastFileError();
  CDataManager back;
  auto reader = CXmlParserFactory().CreateXmlParser(4, 1);
  ASSERT_TRUE(back.Load(reader.get(), folder.string(), "Actions.xml")) << back.GetLastFileError();
  CActionListProperty* reopened = nullptr;
  for (int d = 0; d < back.GetDeviceCountEx(false); ++d) {
    CDeviceElement* device = back.GetDeviceAt(d, false);
    for (int p = 0; device && p < device->GetPageCount(false); ++p)
      for (int i = 0; i < device->GetPage(p, false)->GetItemCount(false); ++i)
        if (auto* b = dynamic_cast<CButtonElement*>(device->GetPage(p, false)->GetItem(i, false)))
          reopened = b->GetActionList();
  }
  ASSERT_NE(reopened, nullptr);
  ASSERT_EQ(reopened->GetActionCount(), 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(reopened->GetAction(i)->GetKind(), list->GetAction(i)->GetKind());
    EXPECT_EQ(reopened->GetAction(i)->GetDescription(), list->GetAction(i)->GetDescription());
  }
  EXPECT_EQ(static_cast<CDelayAction*>(reopened->GetAction(0))->GetDelay(), 1250);
  CPageElement* target = static_cast<CAliasAction*>(reopened->GetAction(1))->GetTargetPage();
  ASSERT_NE(target, nullptr);
  EXPECT_EQ(target->GetLabel(), "Main");
#ifdef KP_WITH_BINFORGE
  // The compiled list holds the actions in order: DELAY 1250, a JUMP to the
  // page's record, the special action Page Up (written as the remote's
  // system-object code 0x403).
  bftest::CheckReport report;
  const std::vector<uint8_t> image = Compile(folder / "Actions.xml", &report);
  ASSERT_FALSE(image.empty());
  const std::vector<uint32_t> buttons = bftest::RecordsOfType(report, 501);
  ASSERT_EQ(buttons.size(), 1u);
  const std::vector<bftest::ActionEntry> actions = bftest::ReadActions(image, buttons[0]);
  ASSERT_EQ(actions.size(), 3u);
  EXPECT_EQ(actions[0].type, 306);
  EXPECT_EQ(actions[0].value, 1250u);
  EXPECT_EQ(actions[1].type, 305);
  ASSERT_NE(actions[1].value, 0u);
  EXPECT_EQ(bftest::Get16(image, actions[1].value), 403);
  EXPECT_EQ(bftest::RecordsOfType(report, 403).size(), 1u);
  EXPECT_EQ(actions[2].type, 304);
  EXPECT_EQ(actions[2].value, 0x403u);
#endif
}

TEST_F(ActionPagesGuiTest, SoundsAreChosenFromTheProgramFoldersSoundsByWholeName) {
  const fs::path program = dir / "program";
  fs::create_directories(program / "Sounds");
  for (const char* name : {"Beep2.wav", "Beep.wav", "Chime.WAV"})
    std::ofstream(program / "Sounds" / name) << "RIFF";
  CSoundAction::SetProgramFolder(program);
  wxArrayString listed;
  driver.queue.push_back([&listed](wxDialog* d) {
    auto* list = dynamic_cast<wxListBox*>(d->FindWindow(IDC_SOUND_LIST));
    ASSERT_NE(list, nullptr);
    listed = list->GetStrings();
    list->SetSelection(2);
    wxCommandEvent pick(wxEVT_LISTBOX, IDC_SOUND_LIST);
    pick.SetEventObject(list);
    pick.SetInt(2);
    list->GetEventHandler()->ProcessEvent(pick);
    Click(d, wxID_OK);
  });
  Tool(ID_ACTION_INSERT_SOUND);
  ASSERT_EQ(listed.size(), 3u);
  EXPECT_EQ(listed[0], "Beep");
  EXPECT_EQ(listed[1], "Beep2");
  CActionProperty* sound = dynamic_cast<CActionsPropPage*>(
      mgr->GetCurrentSheet()->GetActivePage())->GetEditor().GetItems().at(0).action;
  EXPECT_EQ(static_cast<CSoundAction*>(sound)->GetFileName(), "CHIME");

  // Editing a sound named BEEP opens on Beep, not Beep2; OK keeps it.
  static_cast<CSoundAction*>(sound)->SetFileName("BEEP");
  wxString chosen;
  driver.queue.push_back([&chosen](wxDialog* d) {
    auto* list = dynamic_cast<wxListBox*>(d->FindWindow(IDC_SOUND_LIST));
    chosen = list->GetStringSelection();
    Click(d, wxID_OK);
  });
  DoubleClickSelected();
  EXPECT_EQ(chosen, "Beep");
  EXPECT_EQ(static_cast<CSoundAction*>(sound)->GetFileName(), "BEEP");
  CSoundAction::SetProgramFolder({});
}

TEST_F(ActionPagesGuiTest, ScriptToggleShowsTheScriptAndGreysTheList) {
  auto* tree = Control<wxTreeCtrl>(actionctl::TREE);
  ASSERT_NE(tree, nullptr);
  EXPECT_TRUE(tree->IsShown());
  Tool(ID_ACTION_SCRIPT_MODE);
  EXPECT_TRUE(doc.button->IsActiveTaviroScript());
  EXPECT_FALSE(tree->IsShown());
  auto* script = Control<wxTextCtrl>(actionctl::SCRIPT);
  ASSERT_NE(script, nullptr);
  EXPECT_TRUE(script->IsShown());
  auto* bar = Control<wxToolBar>(actionctl::TOOLBAR);
  EXPECT_FALSE(bar->GetToolEnabled(ID_ACTION_INSERT_IRCODE));
  EXPECT_TRUE(bar->GetToolState(ID_ACTION_SCRIPT_MODE));
  script->SetValue("beep()");
  wxFocusEvent leave(wxEVT_KILL_FOCUS, script->GetId());
  leave.SetEventObject(script);
  script->GetEventHandler()->ProcessEvent(leave);
  Flush();
  EXPECT_EQ(doc.button->GetTaviroScript(), "beep()");
}

// ------------------------------------------------------------ hard keys

class KeyDocument : public Document {
 public:
  int GetProductCode() const override { return 1400; }
};

class HardKeysGuiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!g_wxReady) GTEST_SKIP() << "no display";
    const char* home = std::getenv("KP_TEST_HOME");
    dir = fs::path(home ? home : "/tmp") / "hardkeys_gui";
    fs::remove_all(dir);
    fs::create_directories(dir);
    CEditorRegistry::SetRegistryFile(dir / "registry.ini");
    CEditorRegistry::SetAppKey("Software\\Veltrin\\Veltrin Kelvora Plus\\");
    CEditorRegistry::SetProductVersion("1.0.9.0");
    registry::CRegistry(dir / "registry.ini").CreateKey(CEditorRegistry::GetSettingsKey());
    for (int id : {HK_FIRM1, HK_MUTE, HK_VOLUMEUP}) {
      CKeyElement* k = doc.m.CreateKey();
      k->SetKeyId(id);
      k->SetKeyKind(id == HK_FIRM1 ? KEY_FIRMKEY : KEY_HARDKEY);
      k->SetPunchThrough(false);
      ASSERT_TRUE(doc.device->AppendKey(k));
    }
    mgr = CPropSheetMgr::GetInstance();
    mgr->SetMessageSink(&messages);
    frame = new wxFrame(nullptr, wxID_ANY, "tree", wxDefaultPosition, wxSize(800, 600));
    frame->CreateStatusBar();
    RegisterPropertySheetWindows(frame);
    ASSERT_TRUE(mgr->CreateSheets());
    frame->Show();
    mgr->Show(true);
    mgr->SetActiveView(&tree, IPropertySelectionView::VIEWKIND_TREE);
    tree.Select(1, doc.device);
    mgr->UpdatePropertySheet();
    mgr->SetActivePage(PAGEKIND_HARD_KEYS);
    Flush();
  }
  void TearDown() override {
    if (!g_wxReady) return;
    if (frame) frame->Destroy();
    Flush();
    CPropSheetMgr::SetSheetWindowFactory(nullptr);
    CPropSheetMgr::DestroyInstance();
    fs::remove_all(dir);
  }
  wxWindow* Dialog() { return mgr->GetCurrentSheet()->GetWindow() ? dynamic_cast<wxWindow*>(mgr->GetCurrentSheet()->GetWindow()) : nullptr; }
  template <class T>
  T* Control(const std::string& name) {
    return dynamic_cast<T*>(wxWindow::FindWindowByName(name, Dialog()));
  }
  void Press(const std::string& name) {
    auto* b = Control<wxButton>(name);
    ASSERT_NE(b, nullptr) << name;
    wxCommandEvent e(wxEVT_BUTTON, b->GetId());
    e.SetEventObject(b);
    b->GetEventHandler()->ProcessEvent(e);
    Flush();
  }
  void Tool(int id) {
    auto* bar = Control<wxToolBar>(actionctl::TOOLBAR);
    ASSERT_NE(bar, nullptr);
    ASSERT_TRUE(bar->GetToolEnabled(id)) << id;
    wxCommandEvent e(wxEVT_TOOL, id);
    e.SetEventObject(bar);
    bar->GetEventHandler()->ProcessEvent(e);
    Flush();
  }

  fs::path dir;
  KeyDocument doc;
  CPropSheetMgr* mgr = nullptr;
  Messages messages;
  View tree{IPropertySelectionView::VIEWKIND_TREE, &doc};
  wxFrame* frame = nullptr;
  CModalDriver driver;
};

TEST_F(HardKeysGuiTest, AKeysListAndAFirmKeysLabelAreEditedOnThePicture) {
  auto* page = dynamic_cast<CHardKeysPropPage*>(mgr->GetCurrentSheet()->GetActivePage());
  ASSERT_NE(page, nullptr);
  Press(std::string(actionctl::KEY) + std::to_string(HK_MUTE));
  ASSERT_EQ(page->GetSelectedKeyId(), HK_MUTE);
  auto* label = Control<wxTextCtrl>(actionctl::KEY_LABEL);
  ASSERT_NE(label, nullptr);
  EXPECT_FALSE(label->IsEnabled());  // a hard key has no label

  // IR-free list: delay, special action (Home), delay.
  CEditorRegistry::SetRegistryValue("Last Delay Duration", 300);
  Tool(ID_ACTION_INSERT_DELAY);
  driver.queue.push_back([](wxDialog* d) { Click(d, wxID_OK); });
  Tool(ID_ACTION_INSERT_SPECIAL);
  Tool(ID_ACTION_INSERT_DELAY);
  CKeyElement* mute = doc.device->FindKey(HK_MUTE);
  EXPECT_EQ(mute->GetActionList()->GetActionCount(), 0);

  // Choosing the firm key commits the list first.
  Press(std::string(actionctl::KEY) + std::to_string(HK_FIRM1));
  ASSERT_EQ(mute->GetActionList()->GetActionCount(), 3);
  EXPECT_EQ(mute->GetActionList()->GetAction(1)->GetKind(), ACTION_SPECIAL);

  // The label keyboard: set 3, the cells of the euro and cent signs, OK.
  driver.queue.push_back([](wxDialog* d) {
    Click(d, kLabelSetIds[3]);
    Click(d, IDC_LABEL_FIRST_CELL + 25);
    Click(d, IDC_LABEL_FIRST_CELL + 18);
    Click(d, wxID_OK);
  });
  Press(actionctl::KEY_LABEL_BUTTON);
  CKeyElement* firm = doc.device->FindKey(HK_FIRM1);
  EXPECT_EQ(firm->GetLabelText(), std::string("\x80\xA2"));
  EXPECT_EQ(label->GetValue(), wxString::FromUTF8("\xE2\x82\xAC\xC2\xA2"));

  // An unchanged label sends nothing.
  doc.hints.clear();
  driver.queue.push_back([](wxDialog* d) { Click(d, wxID_OK); });
  Press(actionctl::KEY_LABEL_BUTTON);
  EXPECT_TRUE(doc.hints.empty());

  // Punch-through shows the (absent) system key: nothing editable.
  auto* punch = Control<wxCheckBox>(actionctl::PUNCH_THROUGH);
  ASSERT_NE(punch, nullptr);
  punch->SetValue(true);
  wxCommandEvent tick(wxEVT_CHECKBOX, punch->GetId());
  tick.SetEventObject(punch);
  tick.SetInt(1);
  punch->GetEventHandler()->ProcessEvent(tick);
  Flush();
  EXPECT_TRUE(firm->IsPunchThrough());
  EXPECT_FALSE(label->IsEnabled());
  EXPECT_EQ(firm->GetLabelText(), std::string("\x80\xA2"));  // kept in the model

#ifdef KP_WITH_BINFORGE
  {
    // The key's list reaches the remote in order: DELAY, HOME (system
    // object 0x401), DELAY.
    const fs::path folder = dir / "project";
    fs::create_directories(folder);
    auto writer = CXmlParserFactory().CreateXmlParser(4, 1);
    ASSERT_TRUE(doc.m.Save(folder.string(), "Keys.xml", writer.get(), true, "Kelvora Plus 1.0.9.0"))
        << doc.m.GetLastFileError();
    bftest::CheckReport report;
    const std::vector<uint8_t> image = Compile(folder / "Keys.xml", &report);
    ASSERT_FALSE(image.empty());
    std::vector<bftest::ActionEntry> found;
    for (uint16_t type : {uint16_t(175), uint16_t(176)})
      for (uint32_t key : bftest::RecordsOfType(report, type)) {
        std::vector<bftest::ActionEntry> a = bftest::ReadActions(image, key);
        if (a.size() == 3) found = a;
      }
    ASSERT_EQ(found.size(), 3u);
    EXPECT_EQ(found[0].type, 306);
    EXPECT_EQ(found[0].value, 300u);
    EXPECT_EQ(found[1].type, 304);
    EXPECT_EQ(found[1].value, 0x401u);
    EXPECT_EQ(found[2].type, 306);
  }
#endif

  // Screenshot of the page on a normal key.
  punch->SetValue(false);
  punch->GetEventHandler()->ProcessEvent(tick);
  Press(std::string(actionctl::KEY) + std::to_string(HK_MUTE));
  wxWindow* d = Dialog();
  d->Raise();
  d->Refresh();
  d->Update();
  for (int i = 0; i < 5; ++i) {
    Flush();
    wxMilliSleep(20);
  }
  const wxSize size = d->GetClientSize();
  wxBitmap bitmap(size);
  wxMemoryDC memory(bitmap);
  wxClientDC client(d);
  memory.Blit(0, 0, size.x, size.y, &client, 0, 0);
  memory.SelectObject(wxNullBitmap);
  const char* home = std::getenv("KP_TEST_HOME");
  fs::path out = fs::path(home ? home : ".") / "artifacts";
  fs::create_directories(out);
  EXPECT_TRUE(bitmap.ConvertToImage().SaveFile((out / "hard_keys_page.png").string(),
                                               wxBITMAP_TYPE_PNG));
}

}  // namespace
