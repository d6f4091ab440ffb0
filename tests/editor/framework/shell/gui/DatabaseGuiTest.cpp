// The database windows reached from the main menu: search on the Factory
// page, Add To My Database, shown on My Database; the device sheet with a
// quick-added function and its code; delete into the bin and restore; and
// the backup and restore of My Database through the file prompt.
// (Linked before the shell's own tests, so it runs while the editor is up.)
#include <cairo.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <wx/bookctrl.h>
#include <wx/button.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/evtloop.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/sound.h>
#include <wx/stattext.h>
#include <wx/toolbar.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <thread>

#include "FailOnWxAssert.h"
#include "GuiKit.h"
#include "OnScreenBox.h"
#include "OnScreenWindows.h"
#include "ProgramRemote.h"
#include "ShellGuiWatch.h"
#include "database/core/DbConn.h"
#include "database/core/DbHost.h"
#include "database/core/EditorDB.h"
#include "database/core/MMDbTable.h"
#include "database/tools/FactoryGen.h"
#include "database/ui/DatabasePropSheet.h"
#include "database/ui/DbAddNewItemDlg.h"
#include "database/ui/DbDevicePages.h"
#include "database/ui/DbDevicePropSheet.h"
#include "database/ui/DbRecycleBin.h"
#include "database/ui/ircode/DbAddFunctionDlg.h"
#include "dialogs/ircode/DeviceDialogs.h"
#include "editor/database/ForeignLock.h"
#include "editor/framework/shell/ShellTestHost.h"
#include "framework/shell/core/MainCommands.h"
#include "framework/shell/ui/EditorApp.h"
#include "framework/shell/ui/MainFrame.h"
#include "linkwell/DeviceCommunicator.h"
#include "linkwell/VirtualRemote.h"
#include "logbrook/Logbrook.h"
#include "markweave/Markweave.h"
#include "services/CommandIds.h"
#include "services/host/ViewHost.h"
#ifdef KP_WITH_VIEWS
#include "framework/shell/PaneFactories.h"
#include "framework/shell/ui/ChildFrame.h"
#include "framework/shell/ui/EditorViews.h"
#include "model/datamodel/ActionList.h"
#include "model/datamodel/ButtonElement.h"
#include "model/datamodel/DeviceElement.h"
#include "model/datamodel/IrAction.h"
#include "model/datamodel/PageElement.h"
#include "viewmodel/widgets/PageWidget.h"
#include "views/canvas/PageView.h"
#endif

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

using guikit::Pump;
using guikit::PumpUntil;

fs::path Artifacts() {
  const char* home = std::getenv("KP_TEST_HOME");
  return fs::path(home ? home : "/tmp/kp-shell-gui") / "artifacts";
}

void Shot(wxWindow* window, const std::string& name) {
  window->Raise();
  window->Refresh();
  window->Update();
  Pump();
  const wxRect rect = window->GetScreenRect();
  wxBitmap shot(rect.GetSize());
  wxScreenDC screen;
  if (void* context = screen.GetImpl()->GetCairoContext())
    cairo_surface_mark_dirty(cairo_get_target(static_cast<cairo_t*>(context)));
  wxMemoryDC memory(shot);
  memory.Blit(0, 0, rect.width, rect.height, &screen, rect.x, rect.y);
  memory.SelectObject(wxNullBitmap);
  fs::create_directories(Artifacts());
  EXPECT_TRUE(shot.SaveFile((Artifacts() / name).string(), wxBITMAP_TYPE_PNG));
}

// The pointer and the keyboard, as a person uses them.
void Click(wxWindow* button) { guikit::ClickOn(button); }
void Tool(wxToolBar* tools, int id) { guikit::ClickTool(tools, id); }
void Radio(wxRadioButton* radio) {
  guikit::ClickBox(radio);
  ASSERT_TRUE(PumpUntil([radio] { return radio->GetValue(); }, 2s)) << radio->GetLabel();
}
void Select(wxListCtrl* list, long row) { guikit::SelectRow(list, row); }
wxToolBar* BinToolBar(wxWindow* bin) {
  for (wxWindow* child : bin->GetChildren())
    if (auto* tools = dynamic_cast<wxToolBar*>(child)) return tools;
  return nullptr;
}
int RowOf(wxListCtrl* list, const wxString& model) {
  for (long i = 0; i < list->GetItemCount(); ++i)
    if (list->GetItemText(i, 2) == model) return static_cast<int>(i);
  return -1;
}
// Brings a page of a sheet forward with a click on its tab.
void ShowPage(wxPropertySheetDialog* sheet, int page) {
  wxBookCtrlBase* book = sheet->GetBookCtrl();
  for (int y = 4; y < 40; y += 4)
    for (int x = 4; x < book->GetClientSize().x; x += 6)
      if (book->HitTest(wxPoint(x, y)) == page) {
        guikit::ClickAt(book, {x + 3, y});
        ASSERT_TRUE(PumpUntil([&] { return book->GetSelection() == page; }, 5s));
        Pump();
        return;
      }
  FAIL() << "no tab for page " << page;
}
// A command of the main window's menus, chosen with the keyboard.
void Menu(int command) {
  CMainFrame* frame = wxGetApp().GetMainFrame();
  frame->UpdateWindowUI(wxUPDATE_UI_RECURSE);
  ASSERT_TRUE(frame->GetMenuBar()->IsEnabled(CommandToMenuId(command))) << command;
  EXPECT_TRUE(guikit::ChooseFromMenuBar(frame, CommandToMenuId(command)));
}
int MyDeviceCount() {
  irdb::CEditorDB* db = irdb::CEditorDB::PeekInstance();
  return db ? db->GetDeviceCount(true) : -1;
}

class DatabaseWindows : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(PumpUntil([] {
      return !wxGetApp().GetLoaders().IsDatabaseLoaderRunning() && wxGetApp().GetMainFrame()->IsDatabaseIdle();
    }));
    ASSERT_NE(irdb::CEditorDB::PeekInstance(), nullptr);
  }
};

TEST_F(DatabaseWindows, FactoryDeviceFoundAddedShownEditedDeletedAndRestored) {
  irdb::CEditorDB* db = irdb::CEditorDB::PeekInstance();
  // A factory model to search for: the first device of the first brand.
  const irdb::CStringArray* ids = nullptr;
  const irdb::CStringArray* brands = nullptr;
  bool release = false;
  ASSERT_GE(db->GetBrands(&ids, &brands, &release, false), 0);
  ASSERT_FALSE(brands->empty());
  const std::string brand = brands->front();
  if (release) db->ReleaseResults();
  const irdb::CStringArray* modelIds = nullptr;
  const irdb::CStringArray* types = nullptr;
  std::vector<int> rows;
  ASSERT_GE(db->GetDeviceTypesByBrandName(brand, &modelIds, &types, &release, rows, false), 0);
  ASSERT_NE(types, nullptr);
  const std::string type = rows.empty() || rows.front() < 0 ? types->front() : (*types)[static_cast<size_t>(rows.front())];
  if (release) db->ReleaseResults();
  rows.clear();
  const irdb::CStringArray* models = nullptr;
  ASSERT_GE(db->GetModelsByName(brand, type, &modelIds, &models, &release, rows, false), 0);
  const std::string model = rows.empty() || rows.front() < 0 ? models->front() : (*models)[static_cast<size_t>(rows.front())];
  if (release) db->ReleaseResults();
  const int before = MyDeviceCount();
  const std::string code = "5000 0000 0000 0001 0001 000C";

  onscreen::CDialogWatch windows;
  onscreen::CBoxAnswerer boxes;
  bool sheetSeen = false, deviceSheetSeen = false, binSeen = false, addSeen = false;
  bool sheetDone = false, deviceSheetDone = false, nameDone = false;
  // The remote: a virtual one whose learn queue holds an RC5 code.
  const fs::path remote = remotetest::UseProgramRemote();
  const std::string learnt = irdb::Rc5Code(0, 12);
  const std::string fastLearnt = irdb::Rc5Code(0, 13);
  std::string firstFunction;
  std::vector<std::string> sounds;
  windows.Then<CDatabasePropSheet>([&](CDatabasePropSheet* sheet) {
    sheetSeen = true;
    EXPECT_EQ(sheet->GetTitle(), "My Database");
    EXPECT_EQ(sheet->GetBookCtrl()->GetSelection(), 0);  // opens on My Database
    // Factory page: keyword search, then Add To My Database.
    ShowPage(sheet, 1);
    CFactoryDatabasePropPage* factory = sheet->GetFactoryPage();
    Radio(factory->SearchRadio());
    guikit::TypeInto(factory->SearchField(), model.c_str());
    Pump();
    wxListCtrl* list = factory->ListCtrl();
    const int found = RowOf(list, wxString::FromUTF8(model));
    ASSERT_GE(found, 0);
    EXPECT_GE(list->GetItemCount(), 1);
    Select(list, found);
    EXPECT_EQ(factory->ToolBar()->GetToolShortHelp(ID_DB_ADD_TO_MYDB), "Adds the selected device to My Database");
    Shot(sheet, "database-factory-page.png");
    Tool(factory->ToolBar(), ID_DB_ADD_TO_MYDB);
    EXPECT_EQ(MyDeviceCount(), before + 1);

    // My Database shows it when it comes to the front.
    ShowPage(sheet, 0);
    CMyDatabasePropPage* mine = sheet->GetMyDatabasePage();
    wxListCtrl* myList = mine->ListCtrl();
    const int row = RowOf(myList, wxString::FromUTF8(model));
    ASSERT_GE(row, 0) << "the added device is not on My Database";
    EXPECT_EQ(mine->SelectedRow(), row);
    Shot(sheet, "database-my-database-page.png");

    // Its sheet: quick add "Power Toggle" with a code, then Close.
    Select(myList, row);
    Tool(mine->ToolBar(), ID_DB_PROPERTIES);
    EXPECT_TRUE(PumpUntil([&] { return deviceSheetDone; }, 120s));
    EXPECT_TRUE(deviceSheetSeen);

    // Delete into the bin, then the bin restores it.
    const int count = myList->GetItemCount();
    Select(myList, RowOf(myList, wxString::FromUTF8(model)));
    Tool(mine->ToolBar(), ID_DB_DELETE_DEVICE);
    EXPECT_EQ(myList->GetItemCount(), count - 1);
    EXPECT_EQ(RowOf(myList, wxString::FromUTF8(model)), -1);
    EXPECT_EQ(MyDeviceCount(), before);
    Tool(mine->ToolBar(), ID_DB_RECYCLE_BIN);
    EXPECT_TRUE(PumpUntil([&] { return binSeen && !windows.Waiting(); }, 30s));
    Pump();
    EXPECT_GE(RowOf(myList, wxString::FromUTF8(model)), 0);
    EXPECT_EQ(MyDeviceCount(), before + 1);

    // Enter and Esc do not close the sheet; its Close button does.
    guikit::ClickBox(mine->FilterRadio());
    for (int key : {WXK_ESCAPE, WXK_RETURN}) {
      guikit::Key(key);
      Pump();
      EXPECT_TRUE(sheet->IsModal());
    }
    Click(sheet->FindWindow(wxID_CLOSE));
    sheetDone = true;
  });
  windows.Then<CDbDevicePropSheet>([&](CDbDevicePropSheet* sheet) {
    deviceSheetSeen = true;
    EXPECT_EQ(sheet->GetTitle(), "Configure Device");
    CDbFunctionsPropPage* functions = sheet->GetFunctionsPage();
    wxListCtrl* list = functions->GetList();
    const int shown = list->GetItemCount();
    EXPECT_GT(shown, 0);
    Click(functions->FindWindow(IDC_DBF_QUICK_ADD));
    ASSERT_TRUE(PumpUntil([list] { return list->GetEditControl() != nullptr; }, 5s));
    guikit::Type("  Power Toggle ");
    guikit::Key(WXK_RETURN);
    ASSERT_TRUE(PumpUntil([list] { return list->GetEditControl() == nullptr; }, 5s));
    ASSERT_EQ(list->GetItemCount(), shown + 1);
    const long added = list->GetItemCount() - 1;
    EXPECT_EQ(list->GetItemText(added), "Power Toggle");
    Select(list, added);
    Pump();
    // Typed digit by digit: the field groups by four; a lower-case digit
    // is refused.
    guikit::ClickOn(functions->GetCodeField());
    guikit::Key(WXK_END);
    guikit::Type("50000000000000010001000Cx");
    EXPECT_EQ(functions->GetCodeField()->GetValue(), code);
    Shot(sheet, "database-device-sheet.png");
    // A rename to a shown name is refused; to a free one taken trimmed.
    Select(list, 0);
    guikit::Key(WXK_F2);
    ASSERT_TRUE(PumpUntil([list] { return list->GetEditControl() != nullptr; }, 5s));
    guikit::Key('A', wxMOD_CONTROL);
    guikit::Type("power toggle");
    guikit::Key(WXK_RETURN);
    ASSERT_TRUE(PumpUntil([list] { return list->GetEditControl() == nullptr; }, 5s));
    EXPECT_NE(list->GetItemText(0), "power toggle");
    // Add: a new function name, a learnt RC5 code, 1.5 s.
    wxWindow* add = functions->FindWindow(IDC_DBF_ADD);
    ASSERT_TRUE(add->IsEnabled());
    Click(add);
    EXPECT_TRUE(PumpUntil([&] { return addSeen && nameDone; }, 60s));
    ASSERT_TRUE(PumpUntil([&] { return list->GetItemCount() == shown + 2; }, 10s));
    EXPECT_EQ(list->GetItemText(list->GetItemCount() - 1), "Learnt Power");

    // Fast learning from the first function: one code queued, then Stop
    // while the remote waits for the second.
    firstFunction = list->GetItemText(0).utf8_string();
    Select(list, 0);
    {
      std::ofstream queue(remote / linkwell::LW_LEARN_QUEUE_FILE);
      queue << fastLearnt << "\n";
      // The first press is not taken: one retry before the code.
      std::ofstream(remote / linkwell::LW_FAULT_FILE) << "FastLearn=-43,1\n";
    }
    // The sounds asked for, as the program's log tells them (played, or
    // not for want of an audio device).
    const fs::path logFile = logbrook::CLogbrook::Instance().GetPath();
    ASSERT_FALSE(logFile.empty());
    const std::uintmax_t logged = fs::file_size(logFile);
    Click(functions->FindWindow(IDC_DBF_FAST_LEARN));
    ASSERT_TRUE(functions->IsFastLearning());
    EXPECT_FALSE(list->IsEnabled());  // no editing during a run
    ASSERT_TRUE(PumpUntil([&] { return functions->GetStatus()->GetValue().StartsWith("Code learnt"); }, 10s))
        << functions->GetStatus()->GetValue();
    EXPECT_TRUE(functions->GetStatus()->GetValue().Contains(wxString::Format("(1 of %d)", list->GetItemCount())));
    {
      wxWindow* stop = functions->FindWindow(IDC_DBF_STOP_LEARN);
      guikit::MoveTo(stop, guikit::Centre(stop));
      guikit::Sim().MouseClick();
      // Editing stays off until the worker has ended.
      ASSERT_TRUE(PumpUntil([&] {
        if (functions->IsFastLearning() && !stop->IsEnabled()) {
          EXPECT_FALSE(list->IsEnabled());
        }
        return !functions->IsFastLearning();
      }, 10s));
    }
    {
      std::ifstream in(logFile, std::ios::binary);
      in.seekg(static_cast<std::streamoff>(logged));
      std::string line;
      while (std::getline(in, line)) {
        std::size_t at = line.find("Learning sound played: ");
        if (at == std::string::npos) at = line.find("Learning sound not played: ");
        if (at == std::string::npos) continue;
        const std::string path = line.substr(line.find(": ", at) + 2);
        sounds.push_back(fs::path(path).filename().string());
        EXPECT_TRUE(fs::is_regular_file(path)) << path;
      }
    }
    // A sound for the press not taken, one for the code learnt.
    EXPECT_EQ(sounds, (std::vector<std::string>{kLearnRetrySound, kLearnNextSound}));
    EXPECT_TRUE(list->IsEnabled());
    EXPECT_EQ(functions->GetList()->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED), 1);
    Click(sheet->FindWindow(wxID_CLOSE));
    EXPECT_TRUE(PumpUntil([&] { return !sheet->IsModal(); }, 10s));
    deviceSheetDone = true;
  });
  windows.Then<CDbAddFunctionDlg>([&](CDbAddFunctionDlg* add) {
    addSeen = true;
    EXPECT_EQ(add->GetTitle(), "Add Function");
    // The function box names the function: no "Name:" label without its field.
    std::function<void(wxWindow*)> noNameLabel = [&](wxWindow* w) {
      for (wxWindow* c : w->GetChildren()) {
        if (auto* label = dynamic_cast<wxStaticText*>(c); label && label->GetLabel() == "Name:") {
          EXPECT_FALSE(label->IsShownOnScreen()) << "a Name: label with no field beside it";
        }
        noNameLabel(c);
      }
    };
    noNameLabel(add);
    Click(add->FindWindow(IDC_DBA_NEW_NAME));
    EXPECT_EQ(add->GetFunctionBox()->GetStringSelection(), "Learnt Power");
    {
      std::ofstream queue(remote / linkwell::LW_LEARN_QUEUE_FILE);
      queue << learnt << "\n";
    }
    Click(add->FindWindow(IDC_IR_LEARN));
    EXPECT_TRUE(PumpUntil([add] { return !add->IsLearning() && !add->GetCodeEdit()->GetValue().empty(); }, 10s));
    Radio(add->GetCustomRadio());
    guikit::TypeInto(add->GetSecondsField(), "1.5");
    EXPECT_EQ(add->GetTestDuration(), 1500);
    ASSERT_TRUE(add->FindWindow(wxID_OK)->IsEnabled());
    Click(add->FindWindow(wxID_OK));
  });
  windows.Then<CDbAddNewItemDlg>([&](CDbAddNewItemDlg* name) {
    auto* field = dynamic_cast<wxTextCtrl*>(name->FindWindow(IDC_DB_NEW_ITEM_NAME));
    ASSERT_NE(field, nullptr);
    guikit::TypeInto(field, " Learnt Power ");
    Click(name->FindWindow(wxID_OK));
    nameDone = true;
  });
  windows.Then<CDbRecycleBin>([&](CDbRecycleBin* bin) {
    binSeen = true;
    ASSERT_GE(bin->Bin().Count(), 1);
    int row = -1;
    for (int i = 0; i < bin->Bin().Count(); ++i)
      if (bin->Bin().CellText(i, 2) == model) row = i;
    ASSERT_GE(row, 0);
    Select(bin->GetList(), row);
    Tool(BinToolBar(bin), ID_BIN_RESTORE);
    EXPECT_TRUE(PumpUntil([&] { return MyDeviceCount() == before + 1; }, 5s));
    Click(bin->FindWindow(wxID_CLOSE));
  });

  Menu(ID_MY_DATABASE);
  EXPECT_TRUE(PumpUntil([&] { return sheetDone && !windows.Waiting(); }, 300s));
  EXPECT_TRUE(sheetSeen);
  for (const onscreen::tagBoxSeen& box : boxes.Seen()) ADD_FAILURE() << "message: " << box.Whole();

  // The code typed on the sheet is the code the database gives.
  std::string stored;
  bool isProtected = true;
  ASSERT_GE(db->GetIRCode(brand, type, model, "Power Toggle", stored, isProtected, true), 0);
  EXPECT_EQ(stored, code);
  EXPECT_FALSE(isProtected);
  auto bare = [](std::string t) {
    t.erase(std::remove(t.begin(), t.end(), ' '), t.end());
    for (char& c : t) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return t;
  };
  ASSERT_GE(db->GetIRCode(brand, type, model, "Learnt Power", stored, isProtected, true), 0);
  EXPECT_EQ(bare(stored), bare(learnt));
  EXPECT_EQ(db->GetDuration(brand, type, model, "Learnt Power"), 1500);
  EXPECT_EQ(irdb::DbHost().GetRegistryValue("Last IR Duration"), 1500u);
  ASSERT_FALSE(firstFunction.empty());
  ASSERT_GE(db->GetIRCode(brand, type, model, firstFunction, stored, isProtected, true), 0);
  EXPECT_EQ(bare(stored), bare(fastLearnt));
}

TEST_F(DatabaseWindows, BackupThenRestoreBringsMyDatabaseBackAndBadFilesChangeNothing) {
  onscreen::CBoxAnswerer& boxes = shellgui::Boxes();
  onscreen::CChooserAnswerer& choosers = shellgui::Choosers();
  auto choose = [&](const fs::path& file) { choosers.Then(onscreen::TypePath(file.string())); };
  auto lastBox = [&] { return boxes.Seen().empty() ? std::string() : boxes.Seen().back().Whole(); };
  irdb::CEditorDB* db = irdb::CEditorDB::PeekInstance();
  ASSERT_GE(db->AddToMyDB("1", "Backup Brand", "TV", "Kept"), 0);
  irdb::CEditorDB::TakeCachedData("ADDTOMYDB");
  const int kept = MyDeviceCount();
  const fs::path folder = Artifacts().parent_path() / "db-backups";
  fs::remove_all(folder);
  fs::create_directories(folder);
  const fs::path backup = folder / "mine.db";

  // The chooser proposes a dated name and offers database files.
  choose(backup);
  const size_t shown = choosers.Seen().size();
  Menu(ID_DB_BACKUP);
  ASSERT_EQ(choosers.Seen().size(), shown + 1);
  EXPECT_TRUE(choosers.Seen().back().save);
  EXPECT_EQ(choosers.Seen().back().name,
            "BK_MYDATABASE_" + irdb::CEditorDB::GetCurrentDate() + ".db");
  EXPECT_EQ(choosers.Seen().back().filters, "Veltrin Kelvora Plus Database Files (*.db)|*.db|");
  ASSERT_TRUE(fs::exists(backup));
  EXPECT_EQ(fs::status(backup).permissions() & fs::perms::owner_write, fs::perms::none);

  // A change after the backup: the restore takes it away again.
  ASSERT_GE(db->AddToMyDB("1", "Backup Brand", "TV", "Later"), 0);
  irdb::CEditorDB::TakeCachedData("ADDTOMYDB");
  EXPECT_EQ(MyDeviceCount(), kept + 1);
  choose(backup);
  size_t messages = boxes.Seen().size();
  Menu(ID_DB_RESTORE);
  EXPECT_EQ(boxes.Seen().size(), messages);
  db = irdb::CEditorDB::PeekInstance();
  ASSERT_NE(db, nullptr);
  EXPECT_EQ(MyDeviceCount(), kept);
  EXPECT_TRUE(wxGetApp().GetMainFrame()->IsDatabaseIdle());

  // A text file named .db: the restore fails and My Database stays.
  const fs::path text = folder / "notes.db";
  { std::ofstream(text) << "not a database\n"; }
  choose(text);
  Menu(ID_DB_RESTORE);
  ASSERT_EQ(boxes.Seen().size(), messages + 1);
  EXPECT_EQ(lastBox().rfind("Database restore failed!", 0), 0u);
  EXPECT_NE(lastBox().find(text.string()), std::string::npos);
  EXPECT_EQ(MyDeviceCount(), kept);
  // A backup whose table is a view without end: refused at once, naming the
  // file and the view.
  const fs::path hostile = folder / "hostile.db";
  fs::copy_file(backup, hostile);
  fs::permissions(hostile, fs::perms::owner_write, fs::perm_options::add);
  {
    sqlite3* h = nullptr;
    ASSERT_EQ(sqlite3_open(hostile.string().c_str(), &h), SQLITE_OK);
    EXPECT_EQ(
        sqlite3_exec(
            h,
            "DROP TABLE M_Brands; CREATE VIEW M_Brands AS WITH RECURSIVE r(BrandID, BrandName) "
            "AS (SELECT 1, 'x' UNION ALL SELECT BrandID + 1, BrandName || 'x' FROM r) "
            "SELECT * FROM r;",
            nullptr, nullptr, nullptr),
        SQLITE_OK);
    sqlite3_close(h);
  }
  choose(hostile);
  Menu(ID_DB_RESTORE);
  ASSERT_EQ(boxes.Seen().size(), messages + 2);
  EXPECT_NE(lastBox().find(hostile.string()), std::string::npos);
  EXPECT_NE(lastBox().find("the view M_Brands"), std::string::npos) << lastBox();
  EXPECT_EQ(MyDeviceCount(), kept);
  EXPECT_TRUE(wxGetApp().GetMainFrame()->IsDatabaseIdle());
  ++messages;
  // Another extension is refused before anything runs. (The chooser shows
  // database files only: the name is typed.)
  { std::ofstream(folder / "notes.txt") << "not a database\n"; }
  choose(folder / "notes.txt");
  Menu(ID_DB_RESTORE);
  EXPECT_EQ(lastBox(), "Trying to restore an invalid database file.");
  // Cancelled choices do nothing.
  choosers.Then(onscreen::CancelChooser());
  Menu(ID_DB_BACKUP);
  EXPECT_EQ(boxes.Seen().size(), messages + 2);
  EXPECT_EQ(choosers.Waiting(), 0u);
  EXPECT_EQ(boxes.Waiting(), 0u);
}


TEST_F(DatabaseWindows, NewDeviceNeedsItsMandatoryDataAndANewBrandIsTrimmed) {
  onscreen::CDialogWatch windows;
  onscreen::CBoxAnswerer boxes;
  int before = MyDeviceCount();
  bool newSeen = false, newDone = false, sheetDone = false;
  windows.Then<CDatabasePropSheet>([&](CDatabasePropSheet* sheet) {
    CMyDatabasePropPage* mine = sheet->GetMyDatabasePage();
    Tool(mine->ToolBar(), ID_DB_NEW_DEVICE);
    EXPECT_TRUE(PumpUntil([&] { return newDone && !windows.Waiting(); }, 60s));
    EXPECT_TRUE(newSeen);
    const int row = mine->SelectedRow();
    ASSERT_GE(row, 0);
    EXPECT_EQ(mine->ListCtrl()->GetItemText(row, 0), "Zeta");
    EXPECT_EQ(mine->ListCtrl()->GetItemText(row, 2), "Z-1");
    Click(sheet->FindWindow(wxID_CLOSE));
    sheetDone = true;
  });
  windows.Then<CDbDevicePropSheet>([&](CDbDevicePropSheet* sheet) {
    newSeen = true;
    EXPECT_EQ(sheet->GetBookCtrl()->GetSelection(), 1);  // a new device opens on Properties
    CDbPropertiesPropPage* props = sheet->GetPropertiesPage();
    Click(props->FindWindow(IDC_DBP_ADD_BRAND));
    EXPECT_TRUE(
        PumpUntil([&] { return props->GetBrandBox()->GetStringSelection() == "Zeta"; }, 30s));
    EXPECT_EQ(props->GetBrandBox()->GetStringSelection(), "Zeta");
    guikit::ChooseEntry(props->GetTypeBox(), 1);
    // Without a model the sheet stays open with the mandatory-data text.
    guikit::TypeInto(props->GetModelField(), "   ");
    // The question is answered No: the sheet stays.
    boxes.Then(onscreen::Mnemonic('N'));
    const size_t messages = boxes.Seen().size();
    Click(sheet->FindWindow(wxID_CLOSE));
    ASSERT_TRUE(boxes.WaitFor(messages + 1));
    EXPECT_EQ(boxes.Seen().back().Whole(),
              "Please fill in the mandatory data - Model Name!\n\nClose without saving?");
    EXPECT_TRUE(sheet->IsModal());
    guikit::TypeInto(props->GetModelField(), " Z-1 ");
    guikit::TypeInto(props->GetGenericDelayField(), "40");
    Click(sheet->FindWindow(wxID_CLOSE));
    EXPECT_TRUE(PumpUntil([&] { return !sheet->IsModal(); }, 10s));
    newDone = true;
  });
  windows.Then<CDbAddNewItemDlg>([&](CDbAddNewItemDlg* name) {
    guikit::TypeInto(name->FindWindow(IDC_DB_NEW_ITEM_NAME), " Zeta ");
    Click(name->FindWindow(wxID_OK));
  });
  Menu(ID_MY_DATABASE);
  EXPECT_TRUE(PumpUntil([&] { return sheetDone; }, 120s));
  EXPECT_EQ(boxes.Seen().size(), 1u);
  EXPECT_EQ(MyDeviceCount(), before + 1);
  irdb::CEditorDB* db = irdb::CEditorDB::PeekInstance();
  const irdb::CStringArray* ids = nullptr;
  const irdb::CStringArray* names = nullptr;
  bool release = false;
  ASSERT_GE(db->GetBrands(&ids, &names, &release, true), 0);
  int zeta = 0;
  // One brand "Zeta", none with the blanks.
  for (const auto& n : *names) zeta += n == "Zeta" ? 1 : (n.find("Zeta") != std::string::npos ? 100 : 0);
  if (release) db->ReleaseResults();
  EXPECT_EQ(zeta, 1);
}

// Toolkit assertions counted while it lives; each is a test failure too.
class CAssertCount {
 public:
  CAssertCount() {
    count = 0;
    m_previous = wxSetAssertHandler([](const wxString& file, int line, const wxString& func,
                                       const wxString& cond, const wxString& msg) {
      ++count;
      ADD_FAILURE() << "wx assertion " << cond << " " << msg << " in " << func << " at " << file << ":"
                    << line;
    });
  }
  ~CAssertCount() { wxSetAssertHandler(m_previous); }
  static inline int count = 0;

 private:
  wxAssertHandler_t m_previous;
};

// The bin's context menu with the pointer and the keys: Restore brings the
// right-clicked device back to My Database, Remove deletes the right-clicked
// one for good; its items (whose commands lie above the toolkit's id range)
// raise no toolkit assertion.
TEST_F(DatabaseWindows, RecycleBinContextMenuRestoresAndRemovesTheClickedDevice) {
  irdb::CEditorDB* db = irdb::CEditorDB::PeekInstance();
  const std::vector<std::string> models{"Binned A", "Binned B"};
  for (const std::string& model : models) {
    ASSERT_GE(db->AddToMyDB("1", "Bin Brand", "TV", model), 0);
    irdb::CEditorDB::TakeCachedData("ADDTOMYDB");
  }
  const int kept = MyDeviceCount();
  CAssertCount asserts;
  onscreen::CDialogWatch windows;
  onscreen::CBoxAnswerer boxes;
  bool binSeen = false, binDone = false, sheetDone = false;
  windows.Then<CDatabasePropSheet>([&](CDatabasePropSheet* sheet) {
    CMyDatabasePropPage* mine = sheet->GetMyDatabasePage();
    wxListCtrl* list = mine->ListCtrl();
    for (const std::string& model : models) {
      const int row = RowOf(list, model);
      ASSERT_GE(row, 0) << model;
      Select(list, row);
      Tool(mine->ToolBar(), ID_DB_DELETE_DEVICE);
      ASSERT_TRUE(PumpUntil([&] { return RowOf(list, model) < 0; }, 5s)) << model;
    }
    EXPECT_EQ(MyDeviceCount(), kept - 2);
    Tool(mine->ToolBar(), ID_DB_RECYCLE_BIN);
    EXPECT_TRUE(PumpUntil([&] { return binDone; }, 60s));
    EXPECT_TRUE(binSeen);
    Pump();
    EXPECT_GE(RowOf(list, "Binned B"), 0);
    EXPECT_EQ(RowOf(list, "Binned A"), -1);
    Click(sheet->FindWindow(wxID_CLOSE));
    sheetDone = true;
  });
  windows.Then<CDbRecycleBin>([&](CDbRecycleBin* bin) {
    binSeen = true;
    auto binRow = [bin](const std::string& model) {
      for (int i = 0; i < bin->Bin().Count(); ++i)
        if (bin->Bin().CellText(i, 2) == model) return i;
      return -1;
    };
    wxListCtrl* list = bin->GetList();
    const int count = bin->Bin().Count();
    const struct {
      const char* model;
      int command;
      int devices;  // in My Database afterwards
    } steps[] = {{"Binned B", ID_BIN_RESTORE, kept - 1}, {"Binned A", ID_BIN_REMOVE, kept - 1}};
    int gone = 0;
    for (const auto& step : steps) {
      SCOPED_TRACE(step.model);
      const int row = binRow(step.model);
      ASSERT_GE(row, 0);
      // Another row selected first: the menu acts on the right-clicked one.
      if (const int other = row == 0 ? 1 : 0; other < bin->Bin().Count()) Select(list, other);
      EXPECT_TRUE(guikit::ChooseFromMenus(CommandToMenuId(step.command),
                                          [&] { guikit::ClickRow(list, row, wxMOUSE_BTN_RIGHT); }));
      ++gone;
      EXPECT_TRUE(PumpUntil([&] { return binRow(step.model) == -1; }, 5s));
      EXPECT_EQ(bin->Bin().Count(), count - gone);
      EXPECT_EQ(list->GetItemCount(), count - gone);
      EXPECT_EQ(MyDeviceCount(), step.devices);
    }
    Click(bin->FindWindow(wxID_CLOSE));
    EXPECT_TRUE(PumpUntil([&] { return !bin->IsModal(); }, 10s));
    binDone = true;
  });
  Menu(ID_MY_DATABASE);
  EXPECT_TRUE(PumpUntil([&] { return sheetDone && !windows.Waiting(); }, 120s));
  EXPECT_TRUE(binSeen);
  for (const onscreen::tagBoxSeen& box : boxes.Seen()) ADD_FAILURE() << "message: " << box.Whole();
  EXPECT_EQ(CAssertCount::count, 0);
  // Restored to My Database: the model is there again, the removed one not.
  const irdb::CStringArray* ids = nullptr;
  const irdb::CStringArray* names = nullptr;
  bool release = false;
  std::vector<int> rows;
  ASSERT_GE(db->GetModelsByName("Bin Brand", "TV", &ids, &names, &release, rows, true), 0);
  const std::vector<std::string> left(names->begin(), names->end());
  if (release) db->ReleaseResults();
  EXPECT_NE(std::find(left.begin(), left.end(), "Binned B"), left.end());
  EXPECT_EQ(std::find(left.begin(), left.end(), "Binned A"), left.end());
}

// A delete into the recycle bin or a save of the device sheet that the
// database refuses (another program holds its file locked) says so on the
// screen, and My Database lists the device as it was, also when it is
// opened again; once the file is free the delete goes through.
TEST_F(DatabaseWindows, ARefusedDeleteOrSaveKeepsTheDeviceListedAsItWas) {
  irdb::CEditorDB* db = irdb::CEditorDB::PeekInstance();
  const bool cached = db->CacheOn();
  if (!cached) db->Reload(true);
  ASSERT_GE(db->AddToMyDB("1", "Lock Brand", "TV", "Held"), 0);
  irdb::CEditorDB::TakeCachedData("ADDTOMYDB");
  const int kept = MyDeviceCount();
  const fs::path file = fs::path(irdb::DbHost().GetDatabaseFolder()) / irdb::DB_DEFAULT_FILE_NAME;
  ASSERT_TRUE(fs::exists(file)) << file;
  irdb::CDbConn::SetBusyTimeout(100);
  std::optional<dbtest::CForeignLock> lock;
  onscreen::CDialogWatch windows;
  onscreen::CBoxAnswerer boxes;
  auto boxSays = [&](size_t count, const std::string& text) {
    ASSERT_TRUE(
        PumpUntil([&] { return boxes.Seen().size() == count && boxes.Seen().back().closed; }, 20s))
        << boxes.Seen().size()
        << " boxes: " << (boxes.Seen().empty() ? "" : boxes.Seen().back().Whole());
    EXPECT_EQ(boxes.Seen().back().Whole(), text);
  };
  bool deviceSheetSeen = false;
  windows.Then<CDatabasePropSheet>([&](CDatabasePropSheet* sheet) {
    wxListCtrl* list = sheet->GetMyDatabasePage()->ListCtrl();
    const int count = list->GetItemCount();
    ASSERT_GE(RowOf(list, "Held"), 0);
    Select(list, RowOf(list, "Held"));
    lock.emplace(file);
    ASSERT_TRUE(lock->Held());
    Tool(sheet->GetMyDatabasePage()->ToolBar(), ID_DB_DELETE_DEVICE);
    boxSays(1, "The device could not be moved to the recycle bin.");
    lock.reset();
    EXPECT_EQ(list->GetItemCount(), count);
    EXPECT_GE(RowOf(list, "Held"), 0);
    // Its sheet: a new model name whose save is refused.
    Select(list, RowOf(list, "Held"));
    Tool(sheet->GetMyDatabasePage()->ToolBar(), ID_DB_PROPERTIES);
    EXPECT_TRUE(PumpUntil([&] { return deviceSheetSeen && !lock; }, 30s));
    EXPECT_GE(RowOf(list, "Held"), 0);
    EXPECT_EQ(RowOf(list, "Held Renamed"), -1);
    EXPECT_EQ(list->GetItemCount(), count);
    Click(sheet->FindWindow(wxID_CLOSE));
  });
  windows.Then<CDbDevicePropSheet>([&](CDbDevicePropSheet* sheet) {
    deviceSheetSeen = true;
    ShowPage(sheet, 1);
    guikit::TypeInto(sheet->GetPropertiesPage()->GetModelField(), "Held Renamed");
    lock.emplace(file);
    ASSERT_TRUE(lock->Held());
    Click(sheet->FindWindow(wxID_CLOSE));
    boxSays(2, "The device could not be saved to My Database.");
    EXPECT_TRUE(PumpUntil([&] { return !sheet->IsModal(); }, 5s));
    lock.reset();
  });
  Menu(ID_MY_DATABASE);
  EXPECT_FALSE(windows.Waiting());

  // Opened again: still listed; now the delete goes through.
  windows.Then<CDatabasePropSheet>([&](CDatabasePropSheet* sheet) {
    wxListCtrl* list = sheet->GetMyDatabasePage()->ListCtrl();
    const int row = RowOf(list, "Held");
    ASSERT_GE(row, 0) << "the device vanished from My Database";
    Select(list, row);
    Tool(sheet->GetMyDatabasePage()->ToolBar(), ID_DB_DELETE_DEVICE);
    EXPECT_TRUE(PumpUntil([&] { return RowOf(list, "Held") < 0; }, 5s));
    Click(sheet->FindWindow(wxID_CLOSE));
  });
  Menu(ID_MY_DATABASE);
  EXPECT_FALSE(windows.Waiting());
  EXPECT_EQ(boxes.Seen().size(), 2u) << boxes.Seen().back().Whole();
  EXPECT_EQ(MyDeviceCount(), kept - 1);
  irdb::CDbConn::SetBusyTimeout(2000);
  if (!cached) db->Reload(false);
}

// The player of the learning sounds plays the program's own files and
// fails quietly where it cannot (no file; under Xvfb often no audio device).
TEST(DatabaseSounds, TheLearningSoundsAreOursAndAMissingOneFailsQuietly) {
  const char* program = std::getenv("KP_PROGRAM_FOLDER");
  ASSERT_NE(program, nullptr);
  for (const char* file : {kLearnRetrySound, kLearnNextSound}) {
    const fs::path path = fs::path(program) / "Sounds" / file;
    std::ifstream in(path, std::ios::binary);
    char head[12] = {};
    in.read(head, sizeof head);
    EXPECT_EQ(std::string(head, 4), "RIFF") << path;
    EXPECT_EQ(std::string(head + 8, 4), "WAVE") << path;
    PlayDbSoundFile(path.string());  // with or without a device: no failure
  }
  EXPECT_FALSE(PlayDbSoundFile((fs::path(program) / "Sounds" / "NoSuchSound.wav").string()));
  wxSound::Stop();
}

#ifdef KP_WITH_VIEWS

// The program's views in the project windows for one test.
struct ViewsOn {
  ViewsOn() { RegisterEditorViews(); }
  ~ViewsOn() {
    SetDeviceTreePaneFactory({});
    SetCanvasPaneFactory({});
    SetCanvasPageShowFunction({});
    SetCanvasPageShownFunction({});
    SetCanvasActivateFunction({});
    SetViewsExitFunction({});
    SetPaneCommandFunction({});
    SetPaneCheckFunction({});
  }
};

// A new project with one button on the home page, shown on its canvas.
struct tagButtonProject {
  CEditorDoc* doc = nullptr;
  CPageView* canvas = nullptr;
  CButtonElement* button = nullptr;
};
// (Opened from a file, so that the numbering of new projects stays as the
// shell's own tests expect it.)
tagButtonProject NewButtonProject(const std::string& name) {
  tagButtonProject p;
  const fs::path folder = Artifacts().parent_path() / ("dragged-" + name);
  fs::remove_all(folder);
  fs::create_directories(folder);
  const fs::path project = folder / (name + ".jvf");
  fs::copy_file(KP_SYSTEMPAGE_CFG, project);
  p.doc = wxGetApp().OpenDocumentFile(project.string());
  if (!p.doc) return p;
  CChildFrame* child = wxGetApp().GetMainFrame()->FindChildFrame(p.doc);
  if (!child) return p;
  child->Activate();
  Pump();
  p.canvas = dynamic_cast<CPageView*>(child->GetCanvasPane());
  CDataManager* m = p.doc->GetDataManager();
  CPageElement* page = m->GetHomeDevicePtr()->GetPage(0, false);
  if (!page) return p;
  p.button = m->CreateButton();
  p.button->SetPosition({40, 40});
  p.button->SetDimension({80, 50});
  p.button->SetLabel("Key");
  page->AddItem(p.button);
  GetEditorServices()->ShowPage(p.doc, page);
  Pump();
  return p;
}

// Saves through File > Save, opens the saved file again and compiles it
// with the compiler library; the compiled image's bytes.
std::string SaveAndCompile(CEditorDoc* doc, const std::string& name) {
  CChildFrame* child = wxGetApp().GetMainFrame()->FindChildFrame(doc);
  child->Activate();
  Pump();
  const fs::path folder = Artifacts().parent_path() / ("dragged-" + name);
  EXPECT_TRUE(guikit::ChooseFromMenuBar(wxGetApp().GetMainFrame(), wxID_SAVE));
  const fs::path project = folder / (name + ".jvf");
  EXPECT_TRUE(fs::exists(project)) << project;
  EXPECT_FALSE(doc->IsModified());
  CEditorDoc reopened(wxGetApp());
  if (!reopened.OnOpenDocument(project.string())) {
    ADD_FAILURE() << "cannot open " << project;
    return {};
  }
  // The saved project holds the button with its IR action.
  CPageElement* page = reopened.GetDataManager()->GetHomeDevicePtr()->GetPage(0, false);
  const int count = page ? page->GetItemCount(false) : 0;
  auto* button = count ? dynamic_cast<CButtonElement*>(page->GetItem(count - 1, false)) : nullptr;
  CActionListProperty* actions = button ? button->GetActionList() : nullptr;
  EXPECT_TRUE(actions && actions->GetActionCount() == 1 && dynamic_cast<CIrAction*>(actions->GetAction(0)))
      << name << ": the saved project lacks the button's IR action";
  auto writer = CXmlParserFactory().CreateXmlParser(4, 1);
  EXPECT_TRUE(reopened.GetDataManager()->Save(folder.string(), "PanelCraft.xml", writer.get(), true,
                                              "Kelvora Plus 1.0.9.0"));
  CDeviceCommunicator comm;
  std::string error;
  const fs::path bin = folder / "out.bin";
  EXPECT_TRUE(comm.ConvertXmlToBin((folder / "PanelCraft.xml").string(), bin.string(), "TX1400", error))
      << error;
  std::ifstream in(bin, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST_F(DatabaseWindows, FunctionDraggedFromDeviceFunctionsCompilesAsTheTypedCode) {
  ViewsOn views;
  irdb::CEditorDB* db = irdb::CEditorDB::PeekInstance();
  // A My Database device: the first factory device, copied in when needed.
  const irdb::CStringArray* ids = nullptr;
  const irdb::CStringArray* names = nullptr;
  bool release = false;
  ASSERT_GE(db->GetBrands(&ids, &names, &release, false), 0);
  ASSERT_FALSE(names->empty());
  const std::string brand = names->front();
  if (release) db->ReleaseResults();
  std::vector<int> rows;
  ASSERT_GE(db->GetDeviceTypesByBrandName(brand, &ids, &names, &release, rows, false), 0);
  const std::string type = rows.empty() || rows.front() < 0 ? names->front() : (*names)[static_cast<size_t>(rows.front())];
  if (release) db->ReleaseResults();
  rows.clear();
  ASSERT_GE(db->GetModelsByName(brand, type, &ids, &names, &release, rows, false), 0);
  const std::string factoryId = rows.empty() || rows.front() < 0 ? ids->front() : (*ids)[static_cast<size_t>(rows.front())];
  const std::string model = rows.empty() || rows.front() < 0 ? names->front() : (*names)[static_cast<size_t>(rows.front())];
  if (release) db->ReleaseResults();
  rows.clear();
  if (db->GetModelsByName(brand, type, &ids, &names, &release, rows, true) < 0 || !names ||
      std::find(names->begin(), names->end(), model) == names->end()) {
    if (release) db->ReleaseResults();
    ASSERT_EQ(db->AddToMyDB(factoryId, brand, type, model), 1);
  } else if (release) {
    db->ReleaseResults();
  }
  // Its first function with an open code.
  ASSERT_GE(db->GetFunctions(brand, type, model, &ids, &names, &release, true), 0);
  const std::vector<std::string> functions(names->begin(), names->end());
  if (release) db->ReleaseResults();
  std::string function, code;
  for (const std::string& f : functions) {
    bool isProtected = true;
    std::string c;
    if (db->GetIRCode(brand, type, model, f, c, isProtected, true) >= 0 && !isProtected && !c.empty()) {
      function = f;
      code = c;
      break;
    }
  }
  ASSERT_FALSE(function.empty()) << brand << "/" << type << "/" << model;

  // The Device Functions window from the main menu, pointed at the device.
  Menu(ID_DEVICE_FUNCTIONS_WINDOW);
  CDeviceFunctionsDlg* window = CDeviceFunctionsDlg::GetInstance();
  ASSERT_TRUE(window->IsVisible());
  window->SelectModel(brand, type, model);
  Pump();
  CFunctionsListBox* list = window->GetFunctionList();
  const int item = list->FindString(function);
  ASSERT_NE(item, wxNOT_FOUND);

  // Both projects are then changed alike as a user changes them: the button
  // clicked on the canvas and moved one step right with the keyboard (the
  // move counts at the next press on the canvas), so that File > Save
  // writes them and their images stay comparable.
  auto moveRightByKey = [](tagButtonProject& p) {
    CChildFrame* child = wxGetApp().GetMainFrame()->FindChildFrame(p.doc);
    ASSERT_NE(child, nullptr);
    child->Activate();
    Pump();
    const tagCanvasRect inner = p.canvas->GetPageWidget(0)->GetFrameRect();
    const float f = p.canvas->GetZoomFactor();
    const canvas::tagCanvasPoint c = p.canvas->LogicalToClient(
        {inner.x + static_cast<int>(60 * f), inner.y + static_cast<int>(60 * f)});
    guikit::ClickAt(p.canvas, wxPoint(c.x, c.y));
    ASSERT_TRUE(PumpUntil(
        [&] {
          CPageWidget* page = p.canvas->GetCurrentPageWidget();
          return page && page->GetSelectedWidget();
        },
        5s))
        << "the click selected no button";
    guikit::Key(WXK_RIGHT);
    Pump();
    guikit::ClickAt(p.canvas, wxPoint(c.x, c.y));
    // One step is a pixel of the screen: how far on the page depends on the
    // zoom, the same in both projects.
    EXPECT_TRUE(PumpUntil([&] { return p.button->GetPosition().x > 40; }, 5s))
        << "the button did not move";
    EXPECT_EQ(p.button->GetPosition().y, 40);
    EXPECT_TRUE(p.doc->IsModified());
  };

  tagButtonProject dragged = NewButtonProject("dragged");
  ASSERT_NE(dragged.canvas, nullptr);
  ASSERT_NE(dragged.button, nullptr);
  // The drag: a press on the entry and a move past the drag rectangle; the
  // drag loop carries the data onto the button on the canvas.
  {
    const CPageWidget* pageWidget = dragged.canvas->GetPageWidget(0);
    ASSERT_NE(pageWidget, nullptr);
    const tagCanvasRect inner = pageWidget->GetFrameRect();
    const float f = dragged.canvas->GetZoomFactor();
    const canvas::tagCanvasPoint c = dragged.canvas->LogicalToClient(
        {inner.x + static_cast<int>(60 * f), inner.y + static_cast<int>(60 * f)});
    // Both windows in sight: the functions window beside the canvas's
    // point, not over it.
    const wxPoint target = dragged.canvas->ClientToScreen(wxPoint(c.x, c.y));
    if (window->GetScreenRect().Contains(target)) {
      window->Move(target.x + 40, window->GetPosition().y);
      Pump();
    }
    window->Raise();
    Pump();
    ASSERT_FALSE(window->GetScreenRect().Contains(target));
    list->EnsureVisible(item);
    Pump();
    wxPoint start(10, 0);
    for (int y = 0; y < list->GetClientSize().y; ++y)
      if (list->HitTest(wxPoint(10, y)) == item) {
        start.y = y + 2;
        break;
      }
    guikit::DragTo(list, start, dragged.canvas, wxPoint(c.x, c.y));
    ASSERT_TRUE(PumpUntil([&] {
      return dragged.button->GetActionList() && dragged.button->GetActionList()->GetActionCount() > 0;
    }, 5s)) << "the drop put no action on the button";
  }
  CActionListProperty* actions = dragged.button->GetActionList();
  ASSERT_NE(actions, nullptr);
  ASSERT_EQ(actions->GetActionCount(), 1);
  auto* ir = dynamic_cast<CIrAction*>(actions->GetAction(0));
  ASSERT_NE(ir, nullptr);
  CBasicIrCode expected;
  ASSERT_TRUE(expected.FromString(code));
  EXPECT_EQ(ir->GetIrCode(), expected);
  EXPECT_EQ(ir->GetFunction(), function);
  moveRightByKey(dragged);
  ASSERT_FALSE(::testing::Test::HasFatalFailure());

  // The same project with the code typed into the button's IR action.
  tagButtonProject typed = NewButtonProject("typed");
  ASSERT_NE(typed.button, nullptr);
  CDataManager* m = typed.doc->GetDataManager();
  CActionListProperty* typedList = m->CreateActionList();
  CIrAction* action = m->CreateIrAction();
  action->SetIrType(IRCODE_DB);
  CBasicIrCode typedCode;
  ASSERT_TRUE(typedCode.FromString(code));
  action->SetIrCode(typedCode);
  action->SetBrand(brand);
  action->SetDevice(type);
  action->SetModel(model);
  action->SetFunction(function);
  tagIrDuration duration;
  if (const int d = db->GetDuration(brand, type, model, function); d != 0) {
    duration.kind = IRDURATION_DURATION;
    duration.value = d;
  }
  action->SetDuration(duration);
  typedList->AddAction(action);
  typed.button->UseActionList(typedList);
  moveRightByKey(typed);
  ASSERT_FALSE(::testing::Test::HasFatalFailure());
  EXPECT_EQ(typed.button->GetPosition().x, dragged.button->GetPosition().x);

  const std::string fromDrag = SaveAndCompile(dragged.doc, "dragged");
  const std::string fromTyping = SaveAndCompile(typed.doc, "typed");
  ASSERT_GT(fromDrag.size(), 64u);
  EXPECT_TRUE(fromDrag == fromTyping) << "compiled images differ (" << fromDrag.size() << " and "
                                      << fromTyping.size() << " bytes)";
  // The typed code is in the image; without it the comparison proves little.
  CBasicIrCode none;
  EXPECT_NE(expected, none);
  window->ToggleVisible();
  for (CEditorDoc* doc : {dragged.doc, typed.doc})
    if (CChildFrame* child = wxGetApp().GetMainFrame()->FindChildFrame(doc)) child->Close(true);
  Pump();
}
#endif

}  // namespace
