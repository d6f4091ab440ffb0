// The device sheet of My Database driven as a user does: Tools > My Database
// by keys, rows, tabs and buttons by real clicks, fields by typing. Test
// sends reach the virtual remote, the code status follows the selected
// function, a new device offers its type's function names, a missing field
// at close offers to close without saving, the information buttons answer.
// (Linked before the shell's own tests, so it runs while the editor is up.)
#include <dlfcn.h>
#include <glib.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <wx/bookctrl.h>
#include <wx/button.h>
#include <wx/evtloop.h>
#include <wx/listctrl.h>
#include <wx/notebook.h>
#include <wx/settings.h>
#include <wx/toolbar.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "GuiKit.h"
#include "OnScreenBox.h"
#include "OnScreenWindows.h"
#include "ProgramRemote.h"
#include "database/core/DbConn.h"
#include "database/core/DbHost.h"
#include "database/core/EditorDB.h"
#include "database/tools/FactoryGen.h"
#include "database/ui/DatabasePropSheet.h"
#include "database/ui/DbDevicePages.h"
#include "database/ui/DbDevicePropSheet.h"
#include "database/ui/core/DbSheetRules.h"
#include "database/ui/ircode/DbAddFunctionDlg.h"
#include "dialogs/ircode/core/IrCodeTexts.h"
#include "framework/shell/ui/EditorApp.h"
#include "framework/shell/ui/MainFrame.h"
#include "linkwell/BasicIrCode.h"
#include "linkwell/DeviceCommunicator.h"
#include "linkwell/VirtualRemote.h"
#include "raycode/RayCode.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// The toolkit's own geometry of tool bar buttons and notebook tabs, which
// the class library does not report (the toolkit is loaded with it).
template <class F>
F Gtk(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_DEFAULT, name));
}
// The tool bar widget of a wxToolBar: its handle, or the child of the box
// the class library wraps it in.
void* ToolbarWidget(void* handle) {
  static auto type = Gtk<size_t (*)()>("gtk_toolbar_get_type");
  static auto is = Gtk<int (*)(void*, size_t)>("g_type_check_instance_is_a");
  static auto bin = Gtk<size_t (*)()>("gtk_bin_get_type");
  static auto child = Gtk<void* (*)(void*)>("gtk_bin_get_child");
  if (!type || !is || !bin || !child || !handle) return nullptr;
  if (is(handle, type())) return handle;
  if (is(handle, bin())) {
    void* inner = child(handle);
    if (inner && is(inner, type())) return inner;
  }
  return nullptr;
}
void* gtk_toolbar_get_nth_item(void* handle, int n) {
  static auto f = Gtk<void* (*)(void*, int)>("gtk_toolbar_get_nth_item");
  void* toolbar = ToolbarWidget(handle);
  return f && toolbar ? f(toolbar, n) : nullptr;
}
void* gtk_notebook_get_tab_label(void* notebook, void* child) {
  static auto f = Gtk<void* (*)(void*, void*)>("gtk_notebook_get_tab_label");
  return f ? f(notebook, child) : nullptr;
}
int gtk_widget_translate_coordinates(void* from, void* to, int x, int y, int* outX, int* outY) {
  static auto f = Gtk<int (*)(void*, void*, int, int, int*, int*)>("gtk_widget_translate_coordinates");
  return f ? f(from, to, x, y, outX, outY) : 0;
}
int gtk_widget_get_allocated_width(void* widget) {
  static auto f = Gtk<int (*)(void*)>("gtk_widget_get_allocated_width");
  return f ? f(widget) : 0;
}
int gtk_widget_get_allocated_height(void* widget) {
  static auto f = Gtk<int (*)(void*)>("gtk_widget_get_allocated_height");
  return f ? f(widget) : 0;
}

using guikit::Pump;
using guikit::PumpUntil;

void MoveTo(const wxPoint& screen) {
  wxUIActionSimulator sim;
  sim.MouseMove(screen);
  Pump();
}
void ClickAt(const wxPoint& screen) {
  MoveTo(screen);
  wxUIActionSimulator sim;
  sim.MouseClick();
  Pump();
}
void ClickWindow(wxWindow* window) {
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(window->IsShownOnScreen() && window->IsEnabled()) << window->GetLabel();
  const wxSize size = window->GetSize();
  ClickAt(window->GetScreenPosition() + wxPoint(size.x / 2, size.y / 2));
}
using guikit::Key;
using guikit::Type;
// The centre of a toolkit widget inside `owner`, on the screen.
wxPoint CentreOf(wxWindow* owner, void* widget) {
  int x = 0, y = 0;
  if (!widget || !gtk_widget_translate_coordinates(widget, owner->GetHandle(), 0, 0, &x, &y)) return {-1, -1};
  return owner->GetScreenPosition() +
         wxPoint(x + gtk_widget_get_allocated_width(widget) / 2, y + gtk_widget_get_allocated_height(widget) / 2);
}
void ClickTool(wxToolBar* tools, int id) {
  const int pos = tools->GetToolPos(id);
  ASSERT_GE(pos, 0) << id;
  const wxPoint at = CentreOf(tools, gtk_toolbar_get_nth_item(tools->GetHandle(), pos));
  ASSERT_NE(at, wxPoint(-1, -1)) << id;
  ClickAt(at);
}
void ClickTab(wxBookCtrlBase* book, size_t page) {
  const wxPoint at = CentreOf(book, gtk_notebook_get_tab_label(book->GetHandle(), book->GetPage(page)->GetHandle()));
  ASSERT_NE(at, wxPoint(-1, -1)) << page;
  ClickAt(at);
}
void ClickRow(wxListCtrl* list, long item, bool twice = false) {
  list->EnsureVisible(item);
  Pump();
  wxRect rect;
  ASSERT_TRUE(list->GetItemRect(item, rect));
  MoveTo(list->ClientToScreen(wxPoint(rect.x + std::min(30, rect.width / 2), rect.y + rect.height / 2)));
  wxUIActionSimulator sim;
  if (twice)
    sim.MouseDblClick();
  else
    sim.MouseClick();
  Pump();
}
long ItemOf(wxListCtrl* list, const wxString& text, int column = 0) {
  for (long i = 0; i < list->GetItemCount(); ++i)
    if (list->GetItemText(i, column) == text) return i;
  return -1;
}
long Selected(wxListCtrl* list) { return list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); }
// Steps a choice box with the arrow keys until it shows `text`.
void ChooseByKeys(wxChoice* box, const wxString& text) {
  box->SetFocus();
  Pump();
  for (unsigned i = 0; i <= box->GetCount() && box->GetStringSelection() != text; ++i) Key(WXK_DOWN);
  ASSERT_EQ(box->GetStringSelection(), text);
}
int SheetMyDeviceCount() {
  irdb::CEditorDB* db = irdb::CEditorDB::PeekInstance();
  return db ? db->GetDeviceCount(true) : -1;
}
// Tools > My Database, by the menu's keys.
void OpenMyDatabaseByKeys() {
  CMainFrame* frame = wxGetApp().GetMainFrame();
  frame->Raise();
  frame->SetFocus();
  Pump();
  Key('t', wxMOD_ALT);
  Key('d');
}
std::vector<std::string> RemoteLog(const fs::path& remote) {
  std::ifstream in(remote / linkwell::LW_IR_LOG_FILE);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) lines.push_back(line);
  return lines;
}
// The ECF ("super HEX") text of a HEX code, as the translator writes it.
std::string EcfText(const std::string& hex) {
  std::vector<uint8_t> a(RAYCODE_OUTPUT_ROOM), b(RAYCODE_OUTPUT_ROOM);
  IrData in{0, 0, a.data()}, out{0, 0, b.data()};
  if (ConvertFromString(hex.c_str(), &in) != RAYCODE_OK || ConvertToECF(&in, &out) != RAYCODE_OK) return {};
  std::vector<char> text(RAYCODE_TEXT_ROOM);
  if (ConvertToString(&out, text.data()) != RAYCODE_OK) return {};
  return text.data();
}

// Notes the waiting box of a test send ("Sending IR Code") once it is on
// the screen, from the toolkit's main context (the box runs a modal loop of
// its own): whether it is modal, and what the remote had been sent by then.
class CWaitingBoxNote {
 public:
  explicit CWaitingBoxNote(std::function<void(wxDialog*)> note)
      : m_note(std::move(note)), m_source(g_timeout_add(20, &CWaitingBoxNote::Tick, this)) {}
  ~CWaitingBoxNote() { g_source_remove(m_source); }
  CWaitingBoxNote(const CWaitingBoxNote&) = delete;
  CWaitingBoxNote& operator=(const CWaitingBoxNote&) = delete;

 private:
  static gboolean Tick(gpointer self) {
    auto* me = static_cast<CWaitingBoxNote*>(self);
    static auto mapped =
        reinterpret_cast<int (*)(void*)>(dlsym(RTLD_DEFAULT, "gtk_widget_get_mapped"));
    for (wxWindow* w : wxTopLevelWindows)
      if (auto* box = dynamic_cast<wxDialog*>(w); box && box->GetTitle() == "Sending IR Code" &&
                                                  mapped && box->GetHandle() &&
                                                  mapped(box->GetHandle())) {
        if (me->m_note) me->m_note(box);
        me->m_note = nullptr;
      }
    return G_SOURCE_CONTINUE;
  }
  std::function<void(wxDialog*)> m_note;
  guint m_source;
};

class DeviceSheetWindows : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(PumpUntil([] {
      return !wxGetApp().GetLoaders().IsDatabaseLoaderRunning() && wxGetApp().GetMainFrame()->IsDatabaseIdle();
    }));
    ASSERT_NE(irdb::CEditorDB::PeekInstance(), nullptr);
  }
};

constexpr const char* kBrand = "Sheet Test";
// A device type of the factory database, and the function names its
// factory devices use.
struct tagFactoryType {
  std::string name;
  std::vector<std::string> functions;
};
const tagFactoryType& FactoryType() {
  static tagFactoryType type;
  if (!type.name.empty()) return type;
  irdb::CEditorDB* db = irdb::CEditorDB::PeekInstance();
  const irdb::CStringArray* ids = nullptr;
  const irdb::CStringArray* types = nullptr;
  bool release = false;
  std::vector<std::string> all;
  if (db->GetDeviceTypes(&ids, &types, &release, false) >= 0 && types) all.assign(types->begin(), types->end());
  if (release) db->ReleaseResults();
  for (const std::string& t : all) {
    const irdb::CStringArray* names = nullptr;
    if (db->GetFunctionNamesOfType(t, &names, &release, true, nullptr) >= 0 && names && !names->empty()) {
      type.name = t;
      type.functions.assign(names->begin(), names->end());
    }
    if (release) db->ReleaseResults();
    if (!type.name.empty()) break;
  }
  return type;
}
constexpr const char* kModel = "ST-1";

// A My Database device with a HEX code of 1.5 s, a super-HEX code and a
// broken code (stored once, for the tests below).
void EnsureTestDevice(const std::string& hex, const std::string& ecf) {
  irdb::CEditorDB* db = irdb::CEditorDB::PeekInstance();
  std::string code;
  bool isProtected = false;
  if (db->GetIRCode(kBrand, FactoryType().name, kModel, "A Hex", code, isProtected, true) >= 0 && !code.empty()) return;
  irdb::CDbDeviceDetails record;
  record.BrandName = kBrand;
  record.TypeName = FactoryType().name;
  record.ModelName = kModel;
  record.FunctionNames = {"A Hex", "B Super", "C Broken"};
  record.IRCodes = {hex, ecf, "0000 12"};
  record.IsZMTCodes = {"1", "1", "1"};
  record.Durations = {"1500", "0", "0"};
  ASSERT_FALSE(record.TypeName.empty());
  ASSERT_GT(db->SaveDeviceToMyDB(&record), 0);
}

TEST_F(DeviceSheetWindows, TestSendAndCodeStatusFollowTheSelectedFunction) {
  const std::string hex = irdb::Rc5Code(0, 12);
  const std::string ecf = EcfText(hex);
  {
    CBasicIrCode check;
    ASSERT_TRUE(check.FromString(ecf)) << ecf;
    ASSERT_EQ(check.GetType(), 1) << ecf;
  }
  EnsureTestDevice(hex, ecf);
  const fs::path remote = remotetest::UseProgramRemote();

  onscreen::CDialogWatch windows;
  windows.cancelLeftOpen = false;
  onscreen::CBoxAnswerer boxes;
  bool databaseSeen = false, deviceSeen = false, boxSeen = false, databaseDone = false;
  bool sheetOpen = false;
  std::vector<std::string> logAtBox;
  windows.Then<CDatabasePropSheet>([&](CDatabasePropSheet* sheet) {
    databaseSeen = true;
    CMyDatabasePropPage* mine = sheet->GetMyDatabasePage();
    // Search for the model, then a double click opens its sheet.
    ClickWindow(mine->SearchRadio());
    ClickWindow(mine->SearchField());
    Type(kModel);
    const long row = ItemOf(mine->ListCtrl(), kModel, 2);
    ASSERT_GE(row, 0);
    ClickRow(mine->ListCtrl(), row, true);
    EXPECT_TRUE(PumpUntil([&] { return deviceSeen && !sheetOpen; }, 60s));
    // The Factory Database page's information button.
    ClickTab(sheet->GetBookCtrl(), 1);
    ASSERT_EQ(sheet->GetBookCtrl()->GetSelection(), 1);
    const size_t messages = boxes.Seen().size();
    ClickWindow(sheet->GetFactoryPage()->FindWindow(IDC_DB_INFO));
    ASSERT_TRUE(boxes.WaitFor(messages + 1));
    EXPECT_EQ(boxes.Seen().back().Whole(), TXT_FACTORY_INFO);
    ClickWindow(sheet->FindWindow(wxID_CLOSE));
    databaseDone = true;
  });
  windows.Then<CDbDevicePropSheet>([&](CDbDevicePropSheet* sheet) {
    deviceSeen = true;
    sheetOpen = true;
    CDbFunctionsPropPage* functions = sheet->GetFunctionsPage();
    wxListCtrl* list = functions->GetList();
    wxTextCtrl* status = functions->GetStatus();
    wxTextCtrl* code = functions->GetCodeField();
    // Each code's status text and colour.
    struct Case {
      const char* function;
      const char* status;
      wxColour colour;
      int duration;
    };
    const Case cases[] = {
        {"A Hex", "HEX Code.", wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOWTEXT), 1500},
        {"B Super", "Super HEX Code.", *wxBLUE, 250},
        {"C Broken", "Invalid IR Code.", *wxRED, 250},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.function);
      const long item = ItemOf(list, c.function);
      ASSERT_GE(item, 0);
      ClickRow(list, item);
      ASSERT_EQ(Selected(list), item);
      EXPECT_EQ(status->GetValue(), c.status);
      EXPECT_EQ(code->GetForegroundColour(), c.colour);
      EXPECT_EQ(functions->GetTestDuration(), c.duration);
    }

    // The information button.
    const size_t messages = boxes.Seen().size();
    ClickWindow(functions->FindWindow(IDC_DBF_INFO));
    ASSERT_TRUE(boxes.WaitFor(messages + 1));
    EXPECT_EQ(boxes.Seen().back().Whole(), irdb::TXT_FUNCTION_CODE_INFO);

    // A test send of "A Hex": pressed, released before its 1.5 s are over
    // (the waiting box shows), stopped when they are.
    const long hexItem = ItemOf(list, "A Hex");
    ClickRow(list, hexItem);
    CWaitingBoxNote waiting([&](wxDialog* box) {
      boxSeen = box->IsModal();
      logAtBox = RemoteLog(remote);
    });
    const wxSize size = functions->GetTestButton()->GetSize();
    MoveTo(functions->GetTestButton()->GetScreenPosition() + wxPoint(size.x / 2, size.y / 2));
    wxUIActionSimulator sim;
    sim.MouseDown();
    ASSERT_TRUE(PumpUntil([&] { return !RemoteLog(remote).empty(); }, 5s));
    sim.MouseUp();
    ASSERT_TRUE(PumpUntil([&] { return status->GetValue() == ircode::TXT_STOPPED; }, 10s)) << status->GetValue();
    Pump();
    EXPECT_TRUE(boxSeen);
    CBasicIrCode sent;
    ASSERT_TRUE(sent.FromString(hex));
    EXPECT_EQ(logAtBox, std::vector<std::string>{"SEND " + sent.ToString()});
    EXPECT_EQ(RemoteLog(remote), (std::vector<std::string>{"SEND " + sent.ToString(), "STOP"}));
    // The next function is ready for the next test.
    EXPECT_EQ(Selected(list), hexItem + 1);

    // A broken code is not sent.
    ClickRow(list, ItemOf(list, "C Broken"));
    ClickWindow(functions->GetTestButton());
    Pump();
    EXPECT_EQ(status->GetValue(), ircode::TXT_INVALID_CODE);
    EXPECT_EQ(RemoteLog(remote).size(), 2u);

    // While fast learning waits for the remote, the page is kept.
    ClickWindow(functions->FindWindow(IDC_DBF_FAST_LEARN));
    ASSERT_TRUE(functions->IsFastLearning());
    ClickTab(sheet->GetBookCtrl(), 1);
    EXPECT_EQ(sheet->GetBookCtrl()->GetSelection(), 0);
    ClickWindow(functions->FindWindow(IDC_DBF_STOP_LEARN));
    ASSERT_TRUE(PumpUntil([&] { return !functions->IsFastLearning(); }, 10s));
    ClickTab(sheet->GetBookCtrl(), 1);
    EXPECT_EQ(sheet->GetBookCtrl()->GetSelection(), 1);
    ClickWindow(sheet->FindWindow(wxID_CLOSE));
    EXPECT_TRUE(PumpUntil([&] { return !sheet->IsModal(); }, 5s));
    sheetOpen = false;
  });

  OpenMyDatabaseByKeys();
  ASSERT_TRUE(PumpUntil([&] { return databaseSeen; }, 10s)) << "Tools > My Database did not open";
  EXPECT_TRUE(PumpUntil([&] { return databaseDone && !windows.Waiting(); }, 120s));
  EXPECT_TRUE(deviceSeen);
}

// A new device: the Properties page names it, the Functions page then adds
// functions with the names its type's devices use; closing with a field
// missing asks, No returns to the field, Yes closes and saves nothing.
TEST_F(DeviceSheetWindows, NewDeviceOffersItsTypesFunctionsAndMissingFieldsCanBeLeft) {
  EnsureTestDevice(irdb::Rc5Code(0, 12), EcfText(irdb::Rc5Code(0, 12)));
  ASSERT_FALSE(FactoryType().name.empty());
  const int before = SheetMyDeviceCount();
  onscreen::CDialogWatch windows;
  windows.cancelLeftOpen = false;
  onscreen::CBoxAnswerer boxes;
  bool databaseSeen = false, newSeen = false, newDone = false, addSeen = false,
       databaseDone = false;
  std::vector<wxString> offered;
  windows.Then<CDatabasePropSheet>([&](CDatabasePropSheet* sheet) {
    databaseSeen = true;
    ClickTool(sheet->GetMyDatabasePage()->ToolBar(), ID_DB_NEW_DEVICE);
    EXPECT_TRUE(PumpUntil([&] { return newDone; }, 60s));
    ClickWindow(sheet->FindWindow(wxID_CLOSE));
    databaseDone = true;
  });
  windows.Then<CDbDevicePropSheet>([&](CDbDevicePropSheet* sheet) {
    newSeen = true;
    ASSERT_EQ(sheet->GetBookCtrl()->GetSelection(), 1);
    CDbPropertiesPropPage* props = sheet->GetPropertiesPage();
    CDbFunctionsPropPage* functions = sheet->GetFunctionsPage();
    ChooseByKeys(props->GetBrandBox(), kBrand);
    EXPECT_TRUE(props->GetTypeBox()->IsEnabled());

    // Close without a device type: the question names it; No goes back.
    boxes.Then(onscreen::Mnemonic('N'));
    size_t messages = boxes.Seen().size();
    ClickWindow(sheet->FindWindow(wxID_CLOSE));
    ASSERT_TRUE(boxes.WaitFor(messages + 1));
    const std::string question = boxes.Seen().back().Whole();
    EXPECT_EQ(question.rfind("Please fill in the mandatory data - Device Type", 0), 0u) << question;
    EXPECT_NE(question.find("Close without saving?"), std::string::npos) << question;
    EXPECT_TRUE(sheet->IsModal());
    EXPECT_EQ(wxWindow::FindFocus(), props->GetTypeBox());

    // Without a type and model the Functions page cannot be reached.
    ClickTab(sheet->GetBookCtrl(), 0);
    EXPECT_EQ(sheet->GetBookCtrl()->GetSelection(), 1);
    ChooseByKeys(props->GetTypeBox(), wxString::FromUTF8(FactoryType().name));
    ClickWindow(props->GetModelField());
    Type("NS-9");
    // An emptied version gets its default back when the field is left.
    ClickWindow(props->GetVersionField());
    Key(WXK_END);
    for (int i = 0; i < 6; ++i) Key(WXK_BACK);
    EXPECT_EQ(props->GetVersionField()->GetValue(), "");
    ClickWindow(props->GetModelField());
    EXPECT_EQ(props->GetVersionField()->GetValue(), "1.0");

    ClickTab(sheet->GetBookCtrl(), 0);
    ASSERT_EQ(sheet->GetBookCtrl()->GetSelection(), 0);
    wxWindow* add = functions->FindWindow(IDC_DBF_ADD);
    EXPECT_TRUE(functions->FindWindow(IDC_DBF_QUICK_ADD)->IsEnabled());
    ClickWindow(add);
    EXPECT_TRUE(PumpUntil([&] { return addSeen; }, 30s));
    // The names that the type's devices use are offered.
    ASSERT_FALSE(FactoryType().functions.empty());
    for (const std::string& name : FactoryType().functions)
      EXPECT_NE(std::find(offered.begin(), offered.end(), wxString::FromUTF8(name)), offered.end()) << name;

    // Back on Properties, the model emptied: Yes closes without saving.
    ClickTab(sheet->GetBookCtrl(), 1);
    ASSERT_EQ(sheet->GetBookCtrl()->GetSelection(), 1);
    ClickWindow(props->GetModelField());
    Key(WXK_END);
    for (int i = 0; i < 4; ++i) Key(WXK_BACK);
    boxes.Then(onscreen::Mnemonic('Y'));
    messages = boxes.Seen().size();
    ClickWindow(sheet->FindWindow(wxID_CLOSE));
    ASSERT_TRUE(boxes.WaitFor(messages + 1));
    EXPECT_NE(boxes.Seen().back().Whole().find("Model Name"), std::string::npos)
        << boxes.Seen().back().Whole();
    EXPECT_TRUE(PumpUntil([&] { return !sheet->IsModal(); }, 5s));
    newDone = true;
  });
  windows.Then<CDbAddFunctionDlg>([&](CDbAddFunctionDlg* add) {
    for (unsigned i = 0; i < add->GetFunctionBox()->GetCount(); ++i)
      offered.push_back(add->GetFunctionBox()->GetString(i));
    addSeen = true;
    ClickWindow(add->FindWindow(wxID_CANCEL));
  });

  OpenMyDatabaseByKeys();
  ASSERT_TRUE(PumpUntil([&] { return databaseSeen; }, 10s)) << "Tools > My Database did not open";
  EXPECT_TRUE(PumpUntil([&] { return databaseDone && !windows.Waiting(); }, 120s));
  EXPECT_TRUE(newSeen);
  EXPECT_EQ(boxes.Seen().size(), 2u);
  EXPECT_EQ(SheetMyDeviceCount(), before);
  irdb::CEditorDB* db = irdb::CEditorDB::PeekInstance();
  const irdb::CStringArray* ids = nullptr;
  const irdb::CStringArray* models = nullptr;
  bool release = false;
  std::vector<int> rows;
  if (db->GetModelsByName(kBrand, FactoryType().name, &ids, &models, &release, rows, true) >= 0 && models) {
    for (const std::string& m : *models) EXPECT_NE(m, "NS-9");
  }
  if (release) db->ReleaseResults();
}

// My Database locked by another program while the window is open (the
// lists read from the file): the filter and the My Database page say so, a
// device added meanwhile is shown once the lock is gone, nothing is lost.
TEST_F(DeviceSheetWindows, LockedDatabaseShowsTheMessagesAndLosesNothing) {
  irdb::CEditorDB* db = irdb::CEditorDB::PeekInstance();
  const bool cached = db->CacheOn();
  db->Reload(false);
  irdb::CDbConn::SetBusyTimeout(100);
  const int before = SheetMyDeviceCount();
  const fs::path file = fs::path(irdb::DbHost().GetDatabaseFolder()) / irdb::DB_DEFAULT_FILE_NAME;
  ASSERT_TRUE(fs::exists(file)) << file;
  onscreen::CDialogWatch windows;
  windows.cancelLeftOpen = false;
  onscreen::CBoxAnswerer boxes;
  bool databaseSeen = false, databaseDone = false;
  int rowsBefore = -1;
  windows.Then<CDatabasePropSheet>([&](CDatabasePropSheet* sheet) {
    databaseSeen = true;
    CMyDatabasePropPage* mine = sheet->GetMyDatabasePage();
    CFactoryDatabasePropPage* factory = sheet->GetFactoryPage();
    ClickWindow(mine->SearchRadio());
    rowsBefore = mine->ListCtrl()->GetItemCount();
    ClickTab(sheet->GetBookCtrl(), 1);
    ASSERT_GT(factory->ListCtrl()->GetItemCount(), 0);
    ClickRow(factory->ListCtrl(), 0);
    ClickTool(factory->ToolBar(), ID_DB_ADD_TO_MYDB);
    ASSERT_EQ(SheetMyDeviceCount(), before + 1);

    sqlite3* lock = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &lock), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(lock, "BEGIN EXCLUSIVE;", nullptr, nullptr, nullptr), SQLITE_OK);
    ClickWindow(factory->SearchRadio());
    size_t messages = boxes.Seen().size();
    ClickWindow(factory->FilterRadio());
    ASSERT_TRUE(boxes.WaitFor(messages + 1));
    EXPECT_EQ(boxes.Seen().back().Whole(), TXT_FILTER_FAILED);
    messages = boxes.Seen().size();
    ClickTab(sheet->GetBookCtrl(), 0);
    ASSERT_TRUE(boxes.WaitFor(messages + 1));
    EXPECT_EQ(boxes.Seen().back().Whole(), TXT_FETCH_FAILED);
    EXPECT_EQ(mine->ListCtrl()->GetItemCount(), 0);
    sqlite3_exec(lock, "ROLLBACK;", nullptr, nullptr, nullptr);
    sqlite3_close(lock);

    // Free again: the page shows every device and the added one.
    ClickTab(sheet->GetBookCtrl(), 1);
    ClickTab(sheet->GetBookCtrl(), 0);
    Pump(300ms);
    EXPECT_EQ(boxes.Seen().size(), messages + 1);
    EXPECT_EQ(mine->ListCtrl()->GetItemCount(), rowsBefore + 1);
    EXPECT_GE(mine->SelectedRow(), 0);
    ClickWindow(sheet->FindWindow(wxID_CLOSE));
    databaseDone = true;
  });
  OpenMyDatabaseByKeys();
  EXPECT_TRUE(PumpUntil([&] { return databaseSeen; }, 10s)) << "Tools > My Database did not open";
  EXPECT_TRUE(PumpUntil([&] { return databaseDone && !windows.Waiting(); }, 120s));
  irdb::CDbConn::SetBusyTimeout(2000);
  db->Reload(cached);
  EXPECT_EQ(SheetMyDeviceCount(), before + 1);
}

// Codes stored in lower case, as the factory database keeps them: the
// Functions page and the Edit Function dialog show them in capitals and
// take typing, as the IR code dialog does; what was typed is saved.
TEST_F(DeviceSheetWindows, CodesStoredInLowerCaseShowInCapitalsAndTakeTyping) {
  auto lower = [](std::string t) {
    for (char& c : t) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return t;
  };
  auto bare = [](std::string t) {
    t.erase(std::remove(t.begin(), t.end(), ' '), t.end());
    return t;
  };
  auto upper = [](std::string t) {
    for (char& c : t) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return t;
  };
  // Shown in capitals.
  const std::string a = upper(irdb::Rc5Code(0, 12)), b = upper(irdb::Rc5Code(0, 13));
  ASSERT_NE(lower(a), a);
  ASSERT_NE(lower(b), b);
  irdb::CEditorDB* db = irdb::CEditorDB::PeekInstance();
  {
    irdb::CDbDeviceDetails record;
    record.BrandName = kBrand;
    record.TypeName = FactoryType().name;
    record.ModelName = "LC-1";
    record.FunctionNames = {"Lower A", "Lower B"};
    record.IRCodes = {lower(a), lower(b)};
    record.IsZMTCodes = {"1", "1"};
    record.Durations = {"0", "0"};
    ASSERT_GT(db->SaveDeviceToMyDB(&record), 0);
  }
  onscreen::CDialogWatch windows;
  bool sheetDone = false, editDone = false;
  windows.Then<CDatabasePropSheet>([&](CDatabasePropSheet* sheet) {
    CMyDatabasePropPage* mine = sheet->GetMyDatabasePage();
    ClickWindow(mine->SearchRadio());
    ClickWindow(mine->SearchField());
    Type("LC-1");
    const long row = ItemOf(mine->ListCtrl(), "LC-1", 2);
    ASSERT_GE(row, 0);
    ClickRow(mine->ListCtrl(), row, true);
    EXPECT_TRUE(PumpUntil([&] { return sheetDone; }, 60s));
    ClickWindow(sheet->FindWindow(wxID_CLOSE));
  });
  windows.Then<CDbDevicePropSheet>([&](CDbDevicePropSheet* sheet) {
    CDbFunctionsPropPage* functions = sheet->GetFunctionsPage();
    wxListCtrl* list = functions->GetList();
    wxTextCtrl* code = functions->GetCodeField();
    // Typed at the end of the shown code on the page.
    ClickRow(list, ItemOf(list, "Lower A"));
    EXPECT_EQ(code->GetValue(), a);
    ClickWindow(code);
    Key(WXK_END);
    Type("D");
    EXPECT_TRUE(PumpUntil([&] { return code->GetValue() == a + " D"; }, 5s)) << code->GetValue();
    // And in the Edit Function dialog.
    ClickRow(list, ItemOf(list, "Lower B"));
    ClickWindow(functions->FindWindow(IDC_DBF_EDIT));
    EXPECT_TRUE(PumpUntil([&] { return editDone; }, 30s));
    ClickWindow(sheet->FindWindow(wxID_CLOSE));
    sheetDone = true;
  });
  windows.Then<CDbAddFunctionDlg>([&](CDbAddFunctionDlg* edit) {
    wxTextCtrl* code = edit->GetCodeEdit();
    EXPECT_EQ(code->GetValue(), b);
    ClickWindow(code);
    Key(WXK_END);
    Type("E");
    EXPECT_TRUE(PumpUntil([&] { return code->GetValue() == b + " E"; }, 5s)) << code->GetValue();
    ClickWindow(edit->FindWindow(wxID_OK));
    editDone = true;
  });
  OpenMyDatabaseByKeys();
  ASSERT_TRUE(PumpUntil([&] { return !windows.Waiting() && sheetDone; }, 90s))
      << "Tools > My Database did not open";
  Pump(500ms);
  std::string stored;
  bool isProtected = true;
  ASSERT_GE(db->GetIRCode(kBrand, FactoryType().name, "LC-1", "Lower A", stored, isProtected, true),
            0);
  EXPECT_EQ(bare(stored), bare(a + "D"));
  ASSERT_GE(db->GetIRCode(kBrand, FactoryType().name, "LC-1", "Lower B", stored, isProtected, true),
            0);
  EXPECT_EQ(bare(stored), bare(b + "E"));
}

// Leaving the Properties page with its model name emptied is refused; after
// the refusal the model field has the keyboard, whether the user left by a
// click on the other tab or by its keys.
TEST_F(DeviceSheetWindows, ARefusedLeaveOfThePropertiesPageGivesTheModelFieldTheKeyboard) {
  EnsureTestDevice(irdb::Rc5Code(0, 12), EcfText(irdb::Rc5Code(0, 12)));
  onscreen::CDialogWatch windows;
  bool sheetDone = false;
  windows.Then<CDatabasePropSheet>([&](CDatabasePropSheet* sheet) {
    CMyDatabasePropPage* mine = sheet->GetMyDatabasePage();
    ClickWindow(mine->SearchRadio());
    ClickWindow(mine->SearchField());
    Type(kModel);
    const long row = ItemOf(mine->ListCtrl(), kModel, 2);
    ASSERT_GE(row, 0);
    ClickRow(mine->ListCtrl(), row, true);
    EXPECT_TRUE(PumpUntil([&] { return sheetDone; }, 60s));
    ClickWindow(sheet->FindWindow(wxID_CLOSE));
  });
  windows.Then<CDbDevicePropSheet>([&](CDbDevicePropSheet* sheet) {
    wxBookCtrlBase* book = sheet->GetBookCtrl();
    wxTextCtrl* model = sheet->GetPropertiesPage()->GetModelField();
    struct Way {
      const char* name;
      std::function<void()> leave;
      const char* typed;
    };
    const Way ways[] = {
        {"a click on the Functions tab", [&] { ClickTab(book, 0); }, "ST"},
        {"Ctrl+PgUp", [&] { Key(WXK_PAGEUP, wxMOD_CONTROL); }, "ST-"},
    };
    ClickTab(book, 1);
    ASSERT_EQ(book->GetSelection(), 1);
    for (const Way& way : ways) {
      SCOPED_TRACE(way.name);
      ClickWindow(model);
      Key('A', wxMOD_CONTROL);
      Key(WXK_DELETE);
      way.leave();
      Pump(300ms);
      EXPECT_EQ(book->GetSelection(), 1);
      Type(way.typed);
      EXPECT_TRUE(PumpUntil([&] { return model->GetValue() == way.typed; }, 5s))
          << model->GetValue();
    }
    // Its own name again: the page is left.
    Type("1");
    EXPECT_EQ(model->GetValue(), kModel);
    ClickTab(book, 0);
    EXPECT_TRUE(PumpUntil([&] { return book->GetSelection() == 0; }, 5s));
    ClickWindow(sheet->FindWindow(wxID_CLOSE));
    sheetDone = true;
  });
  OpenMyDatabaseByKeys();
  ASSERT_TRUE(PumpUntil([&] { return !windows.Waiting() && sheetDone; }, 90s))
      << "Tools > My Database did not open";
  Pump(500ms);
}

}  // namespace
