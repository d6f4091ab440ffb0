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
#include <wx/uiaction.h>
#include <wx/wx.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>

#include "ModalDriver.h"
#ifdef KP_WITH_BINFORGE
#include "BinaryCheck.h"
#include "binforge/BinForge.h"
#endif
#ifdef KP_WITH_DOWNLOAD
#include "../database/DbTestUtil.h"
#include "../dialogs/ircode/IrGuiTestUtil.h"
#include "binforge/Elements.h"
#include "dialogs/ircode/ChannelMacroDlg.h"
#include "dialogs/ircode/IrCodeDialogs.h"
#include "linkwell/Conversions.h"
#include "linkwell/DeviceCommunicator.h"
#include "linkwell/VirtualRemote.h"
#include "model/datamodel/IrAction.h"
#endif
#include "PropTestKit.h"
#include "WxTestApp.h"
#include "dialogs/actions/ActionDialogsWx.h"
#include "markweave/Markweave.h"
#include "dialogs/ircode/AliasDlg.h"
#include "model/datamodel/ActionList.h"
#include "model/datamodel/ActionProperty.h"
#include "model/datamodel/AliasAction.h"
#include "model/datamodel/KeyElement.h"
#include "model/strings/StringTable.h"
#include "model/datamodel/ExtenderElement.h"
#include "propertypages/core/ActionsPage.h"
#include "propertypages/core/HardKeysPage.h"
#include "propertypages/ui/ActionPageWindows.h"
#include "propertypages/ui/SheetWindow.h"

using namespace proptest;
namespace fs = std::filesystem;

namespace {

using wxtest::Flush;
using wxtest::g_wxReady;

const auto* g_env =
    ::testing::AddGlobalTestEnvironment(new wxtest::WxEnvironment("editor_actionpages_gui_test"));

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
#ifdef KP_WITH_DOWNLOAD
  // As the editor downloads: converted through libbinforge.so and sent to
  // the (virtual) remote, whose stored image is what is checked.
  linkwell::SetConversionLibraryPath(linkwell::enumConversionLibrary::BinForge, BINFORGE_LIB);
  const fs::path remote = xml.parent_path() / "remote";
  fs::create_directories(remote);
  CDeviceCommunicator::SetDevice(std::make_shared<linkwell::CVirtualRemote>(remote));
  CDeviceCommunicator comm;
  std::string error;
  const std::string bin = (xml.parent_path() / "out.bin").string();
  EXPECT_TRUE(comm.ConvertXmlToBin(xml.string(), bin, "TX1400", error)) << error;
  EXPECT_TRUE(comm.OpenDownloadSession("TX1400", error)) << error;
  EXPECT_TRUE(comm.Download("TX1400", bin, error)) << error;
  comm.ExitDownloadSession("TX1400");
  CDeviceCommunicator::SetDevice(nullptr);
  std::vector<uint8_t> image = bftest::ReadFile((remote / linkwell::LW_REMOTE_BINARY).string());
#else
  const fs::path out = xml.parent_path() / "default.bin";
  const bool compiled = BinForge(xml.c_str(), out.c_str(), "TX1400", 0);
  char* error = BinForge_GetError();
  EXPECT_TRUE(compiled) << (error ? error : "");
  BinForge_FreeText(error);
  std::vector<uint8_t> image = bftest::ReadFile(out.string());
#endif
  if (!image.empty() && report) {
    *report = bftest::CheckImage(image, nullptr);
    EXPECT_TRUE(report->ok()) << report->text();
  }
  return image;
}
#endif

#ifdef KP_WITH_DOWNLOAD
// Factory codes of the sample database (F_Codes 1, 2 and 4).
constexpr const char* kPowerCode = "5000 0000 0000 0001 0001 000c";
constexpr const char* kMuteCode = "5000 0000 0000 0001 0001 000d";
constexpr const char* kGuideCode = "9001 0000 0000 0001 0004 0008";

// A My Database of the test's own: the sample factory data, whose cable
// box also has digit functions, with Alpha TV K1 and the box in My
// Database. The process-wide database state is reset on both ends.
class CMyDatabase {
 public:
  explicit CMyDatabase(const fs::path& folder) {
    dbtest::ResetDatabaseState();
    m_host->folder = folder.string();
    irdb::SetDbHost(m_host);
    dbtest::MakeDatabase(folder, dbtest::SampleData() +
                                     "INSERT INTO F_CodeLink (SetOfCodesID, CodeID, UniversalNameID, "
                                     "FunctionName, Duration, Ratings) VALUES "
                                     "(4, 1, NULL, 'Digit 1', 0, ''), (4, 2, NULL, '2', 300, '');");
    db = irdb::CEditorDB::GetInstance(false);
    if (!db) return;
    EXPECT_EQ(db->AddToMyDB("1", "Alpha", "TV", "K1"), 1);
    EXPECT_EQ(db->AddToMyDB("4", "O'Neil", "Cable Box", "Box 1"), 1);
  }
  ~CMyDatabase() {
    dbtest::ResetDatabaseState();
    irdb::SetDbHost(nullptr);
  }
  irdb::CEditorDB* db = nullptr;

 private:
  std::shared_ptr<dbtest::CRecordingHost> m_host = std::make_shared<dbtest::CRecordingHost>();
};

// In the IR code dialog: the database side, Alpha TV K1 and a function.
void ChooseDatabaseFunction(wxDialog* d, const char* function) {
  irguitest::Select(d, IDC_IR_BRAND, "Alpha");
  irguitest::Select(d, IDC_IR_DEVICE, "TV");
  irguitest::Select(d, IDC_IR_MODEL, "K1");
  auto* list = dynamic_cast<wxListBox*>(d->FindWindow(IDC_IR_FUNCTIONS));
  ASSERT_NE(list, nullptr);
  const int at = list->FindString(function);
  ASSERT_NE(at, wxNOT_FOUND) << function;
  list->SetSelection(at);
  wxCommandEvent pick(wxEVT_LISTBOX, IDC_IR_FUNCTIONS);
  pick.SetEventObject(list);
  pick.SetInt(at);
  list->GetEventHandler()->ProcessEvent(pick);
  Click(d, wxID_OK);
}

// The bytes the remote sends for an IR action of the image: the ECF the
// compiler makes of the code text.
void ExpectEcf(const std::vector<uint8_t>& image, const bftest::ActionEntry& action,
               const char* code) {
  ASSERT_EQ(action.type, 351);
  int32_t format = 0;
  const std::vector<uint8_t> ecf = binforge::ConvertIrCodeText(code, false, format);
  ASSERT_FALSE(ecf.empty());
  EXPECT_EQ(format, 1);
  EXPECT_EQ(bftest::ReadIrCode(image, action), ecf) << code;
}

// The lists of every button of a loaded configuration, by label.
std::map<std::string, CActionListProperty*> ListsByLabel(CDataManager& m) {
  std::map<std::string, CActionListProperty*> out;
  for (int d = 0; d < m.GetDeviceCountEx(false); ++d) {
    CDeviceElement* device = m.GetDeviceAt(d, false);
    for (int p = 0; device && p < device->GetPageCount(false); ++p)
      for (int i = 0; i < device->GetPage(p, false)->GetItemCount(false); ++i)
        if (auto* b = dynamic_cast<CButtonElement*>(device->GetPage(p, false)->GetItem(i, false)))
          out[b->GetLabel()] = b->GetActionList();
  }
  return out;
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

#ifdef KP_WITH_DOWNLOAD
TEST_F(ActionPagesGuiTest, MyDatabaseCodeDelayJumpAndChannelMacroReachTheRemoteInOrder) {
  CMyDatabase myDatabase(dir / "db");
  ASSERT_NE(myDatabase.db, nullptr);
  CButtonElement* twelve = doc.m.CreateButton();
  twelve->SetLabel("12");
  twelve->SetPosition(tagPosition{100, 20});
  twelve->SetDimension(tagDimension{60, 40});
  doc.page->AddItem(twelve);
  // Shown again so that the tool bar sees My Database.
  Tab(PAGEKIND_LABEL);
  Tab(PAGEKIND_ACTIONS);

  // The IR code from My Database, chosen in the IR code dialog.
  CEditorRegistry::SetRegistryValue("Last Selected IR Type", 0);
  driver.queue.push_back([](wxDialog* d) { ChooseDatabaseFunction(d, "Power"); });
  Tool(ID_ACTION_INSERT_IRCODE);
  ASSERT_EQ(driver.shown, 1);
  ASSERT_EQ(Texts().size(), 1u);
  // A delay (the last duration), edited to 1.25 s in its dialog.
  CEditorRegistry::SetRegistryValue("Last Delay Duration", 500);
  Tool(ID_ACTION_INSERT_DELAY);
  driver.queue.push_back([](wxDialog* d) {
    auto* edit = dynamic_cast<wxTextCtrl*>(d->FindWindow(IDC_DELAY_EDIT));
    ASSERT_NE(edit, nullptr);
    edit->SetValue("1.25");
    Click(d, wxID_OK);
  });
  DoubleClickSelected();
  // A jump to the page.
  driver.queue.push_back([](wxDialog* d) {
    auto* tree = dynamic_cast<wxTreeCtrl*>(d->FindWindow(IDC_ALIAS_TREE));
    ASSERT_NE(tree, nullptr);
    wxTreeItemId item = FindItem(tree, tree->GetRootItem(), "Main");
    ASSERT_TRUE(item.IsOk());
    tree->SelectItem(item);
    Click(d, wxID_OK);
  });
  Tool(ID_ACTION_INSERT_JUMP);
  EXPECT_EQ(driver.shown, 3);
  ASSERT_EQ(Texts().size(), 3u);

  // Choosing the button "12" commits the list; there the channel macro
  // takes its digits from the label.
  canvas.Select(2, doc.device, doc.page, twelve);
  mgr->UpdatePropertySheet();
  Flush();
  CActionListProperty* list = doc.button->GetActionList();
  ASSERT_EQ(list->GetActionCount(), 3);
  ASSERT_EQ(list->GetAction(0)->GetKind(), ACTION_IRCODE);
  auto* power = static_cast<CIrAction*>(list->GetAction(0));
  EXPECT_EQ(power->GetIrType(), IRCODE_DB);
  EXPECT_EQ(power->GetFunction(), "Power");
  EXPECT_EQ(static_cast<CDelayAction*>(list->GetAction(1))->GetDelay(), 1250);
  EXPECT_EQ(static_cast<CAliasAction*>(list->GetAction(2))->GetTargetPage(), doc.page);

  wxString digits;
  driver.queue.push_back([&digits](wxDialog* d) {
    auto* edit = dynamic_cast<wxTextCtrl*>(d->FindWindow(IDC_MACRO_DIGITS));
    ASSERT_NE(edit, nullptr);
    digits = edit->GetValue();
    irguitest::Select(d, IDC_IR_BRAND, "O'Neil");
    irguitest::Select(d, IDC_IR_DEVICE, "Cable Box");
    irguitest::Select(d, IDC_MACRO_MODEL, "Box 1");
    irguitest::Select(d, IDC_MACRO_END, "Guide");
    Click(d, wxID_OK);
  });
  Tool(ID_ACTION_INSERT_MACRO);
  EXPECT_EQ(digits, "12");
  CActionListProperty* macro = twelve->GetActionList();
  ASSERT_NE(macro, nullptr);
  ASSERT_EQ(macro->GetActionCount(), 5);
  ASSERT_EQ(Texts().size(), 5u);

  // Save As and reopen: both lists as they were.
  const fs::path folder = dir / "download";
  fs::create_directories(folder);
  auto writer = CXmlParserFactory().CreateXmlParser(4, 1);
  ASSERT_TRUE(doc.m.Save(folder.string(), "Actions.xml", writer.get(), true, "Kelvora Plus 1.0.9.0"))
      << doc.m.GetLastFileError();
  CDataManager back;
  auto reader = CXmlParserFactory().CreateXmlParser(4, 1);
  ASSERT_TRUE(back.Load(reader.get(), folder.string(), "Actions.xml")) << back.GetLastFileError();
  std::map<std::string, CActionListProperty*> reopened = ListsByLabel(back);
  for (const auto& [label, original] : {std::pair<std::string, CActionListProperty*>{"Play", list},
                                        {"12", macro}}) {
    SCOPED_TRACE(label);
    CActionListProperty* again = reopened[label];
    ASSERT_NE(again, nullptr);
    ASSERT_EQ(again->GetActionCount(), original->GetActionCount());
    for (int i = 0; i < original->GetActionCount(); ++i) {
      EXPECT_EQ(again->GetAction(i)->GetKind(), original->GetAction(i)->GetKind()) << i;
      EXPECT_EQ(again->GetAction(i)->GetDescription(), original->GetAction(i)->GetDescription()) << i;
      if (auto* ir = dynamic_cast<CIrAction*>(original->GetAction(i))) {
        auto* irAgain = dynamic_cast<CIrAction*>(again->GetAction(i));
        ASSERT_NE(irAgain, nullptr);
        EXPECT_EQ(irAgain->GetIrCode(), ir->GetIrCode()) << i;
        EXPECT_EQ(irAgain->GetFunction(), ir->GetFunction()) << i;
      }
    }
  }

  // Downloaded: the ACTIONLISTs hold, in order, the database code's ECF,
  // DELAY 1250 and the JUMP to the page's record; and the macro's digits
  // and end function with the box's delay between them.
  bftest::CheckReport report;
  const std::vector<uint8_t> image = Compile(folder / "Actions.xml", &report);
  ASSERT_FALSE(image.empty());
  std::map<size_t, std::vector<bftest::ActionEntry>> byCount;
  for (uint32_t button : bftest::RecordsOfType(report, 501))
    byCount[bftest::ReadActions(image, button).size()] = bftest::ReadActions(image, button);
  ASSERT_EQ(byCount.count(3), 1u);
  const std::vector<bftest::ActionEntry>& play = byCount[3];
  ExpectEcf(image, play[0], kPowerCode);
  EXPECT_EQ(play[1].type, 306);
  EXPECT_EQ(play[1].value, 1250u);
  EXPECT_EQ(play[2].type, 305);
  ASSERT_NE(play[2].value, 0u);
  EXPECT_EQ(bftest::Get16(image, play[2].value), 403);
  ASSERT_EQ(byCount.count(5), 1u);
  const std::vector<bftest::ActionEntry>& channel = byCount[5];
  ExpectEcf(image, channel[0], kPowerCode);  // "Digit 1" is factory code 1
  EXPECT_EQ(channel[1].type, 306);
  EXPECT_EQ(channel[1].value, 100u);
  ExpectEcf(image, channel[2], kMuteCode);  // "2" is factory code 2
  EXPECT_EQ(channel[3].type, 306);
  EXPECT_EQ(channel[3].value, 100u);
  ExpectEcf(image, channel[4], kGuideCode);
}
#endif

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

TEST_F(ActionPagesGuiTest, RelayAndPowerSenseTipsFollowTheClickedItem) {
  // An advanced extender on the device; the list: a delay, then a power
  // sense start, inside whose block neither relay nor power sense may go.
  CExtenderElement* extender = doc.m.CreateExtender(true);
  extender->SetExtenderType(EXTENDER_ADVANCED);
  doc.m.AppendExtender(extender);
  doc.device->SetExtender(extender);
  CActionListProperty* list = doc.button->GetActionList();
  CDelayAction* delay = doc.m.CreateDelayAction();
  delay->SetDelay(500);
  list->AddAction(delay);
  list->AddAction(doc.m.CreatePowerSenseAction());
  list->RelinkPairs();
  canvas.Select(2, doc.device, doc.page, doc.button);
  mgr->UpdatePropertySheet();
  Flush();
  auto* tree = Control<wxTreeCtrl>(actionctl::TREE);
  auto* bar = Control<wxToolBar>(actionctl::TOOLBAR);
  ASSERT_TRUE(tree && bar);
  ASSERT_EQ(Texts().size(), 2u);
  auto clickItem = [&](std::size_t n) {
    wxTreeItemIdValue cookie;
    wxTreeItemId item = tree->GetFirstChild(tree->GetRootItem(), cookie);
    for (std::size_t i = 0; i < n; ++i) item = tree->GetNextChild(tree->GetRootItem(), cookie);
    wxRect rect;
    ASSERT_TRUE(tree->GetBoundingRect(item, rect, true));
    Dialog()->Raise();
    Flush();
    wxUIActionSimulator mouse;
    mouse.MouseMove(tree->ClientToScreen(rect.GetPosition() + wxPoint(rect.width / 2, rect.height / 2)));
    Flush();
    mouse.MouseClick();
    Flush();
    ASSERT_EQ(tree->GetSelection(), item);
  };
  auto tip = [&](int id) { return std::string(bar->GetToolShortHelp(id).utf8_str()); };
  clickItem(1);
  EXPECT_FALSE(bar->GetToolEnabled(ID_ACTION_INSERT_RELAY));
  EXPECT_EQ(tip(ID_ACTION_INSERT_RELAY), LoadStringById(IDS_TIP_RELAY_GREYED));
  EXPECT_EQ(tip(ID_ACTION_INSERT_POWERSENSE), LoadStringById(IDS_TIP_POWERSENSE_GREYED));
  clickItem(0);
  EXPECT_TRUE(bar->GetToolEnabled(ID_ACTION_INSERT_RELAY));
  EXPECT_EQ(tip(ID_ACTION_INSERT_RELAY), LoadStringById(IDS_TIP_INSERT_RELAY));
  EXPECT_EQ(tip(ID_ACTION_INSERT_POWERSENSE), LoadStringById(IDS_TIP_INSERT_POWERSENSE));
  // A button of the system device: power sense tells why it cannot be.
  CButtonElement* systemButton = doc.m.CreateButton();
  CPageElement* systemPage = doc.m.CreatePage();
  systemPage->SetPageType(PAGETYPE_SYSTEM);
  doc.system->AddPage(systemPage);
  systemPage->AddItem(systemButton);
  canvas.Select(2, doc.system, systemPage, systemButton);
  mgr->UpdatePropertySheet();
  Flush();
  EXPECT_EQ(tip(ID_ACTION_INSERT_POWERSENSE), LoadStringById(IDS_TIP_POWERSENSE_SYSTEM));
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
    if (name.rfind(actionctl::KEY, 0) == 0) return ClickKey(std::stoi(name.substr(std::strlen(actionctl::KEY))));
    auto* b = Control<wxButton>(name);
    ASSERT_NE(b, nullptr) << name;
    wxCommandEvent e(wxEVT_BUTTON, b->GetId());
    e.SetEventObject(b);
    b->GetEventHandler()->ProcessEvent(e);
    Flush();
  }
  // A key of the remote's picture, clicked with the pointer.
  void ClickKey(int key) {
    wxWindow* w = Control<wxWindow>(std::string(actionctl::KEY) + std::to_string(key));
    ASSERT_NE(w, nullptr) << key;
    Dialog()->Raise();
    Flush();
    const wxRect r(w->GetScreenPosition(), w->GetSize());
    wxUIActionSimulator sim;
    sim.MouseMove(r.x + r.width / 2, r.y + r.height / 2);
    Flush();
    sim.MouseClick();
    auto* page = dynamic_cast<CHardKeysPropPage*>(mgr->GetCurrentSheet()->GetActivePage());
    for (int i = 0; i < 200 && page && page->GetSelectedKeyId() != key; ++i) {
      Flush();
      wxMilliSleep(10);
    }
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


#ifdef KP_WITH_DOWNLOAD
TEST_F(HardKeysGuiTest, AKeysDatabaseCodesAndDelayReachTheRemoteInOrder) {
  CMyDatabase myDatabase(dir / "db");
  ASSERT_NE(myDatabase.db, nullptr);
  // Chosen again so that the tool bar sees My Database.
  Press(std::string(actionctl::KEY) + std::to_string(HK_MUTE));
  Press(std::string(actionctl::KEY) + std::to_string(HK_VOLUMEUP));
  auto* page = dynamic_cast<CHardKeysPropPage*>(mgr->GetCurrentSheet()->GetActivePage());
  ASSERT_NE(page, nullptr);
  ASSERT_EQ(page->GetSelectedKeyId(), HK_VOLUMEUP);

  CEditorRegistry::SetRegistryValue("Last Selected IR Type", 0);
  CEditorRegistry::SetRegistryValue("Last Delay Duration", 400);
  driver.queue.push_back([](wxDialog* d) { ChooseDatabaseFunction(d, "Power"); });
  Tool(ID_ACTION_INSERT_IRCODE);
  Tool(ID_ACTION_INSERT_DELAY);
  driver.queue.push_back([](wxDialog* d) { ChooseDatabaseFunction(d, "Mute"); });
  Tool(ID_ACTION_INSERT_IRCODE);
  EXPECT_EQ(driver.shown, 2);
  Press(std::string(actionctl::KEY) + std::to_string(HK_MUTE));  // commits
  CActionListProperty* list = doc.device->FindKey(HK_VOLUMEUP)->GetActionList();
  ASSERT_EQ(list->GetActionCount(), 3);

  const fs::path folder = dir / "download";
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
  ExpectEcf(image, found[0], kPowerCode);
  EXPECT_EQ(found[1].type, 306);
  EXPECT_EQ(found[1].value, 400u);
  ExpectEcf(image, found[2], kMuteCode);
}
#endif

}  // namespace
