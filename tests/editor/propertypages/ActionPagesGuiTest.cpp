// The actions and hard-keys pages in the running editor (see
// PropSheetGuiKit.h): the button is clicked on the canvas or the device in
// the tree, the page's tab clicked; the tool bar's tools are clicked where
// the pointer finds them, keys pressed in the list, its items double-clicked
// and right-clicked; the dialogs they open are worked with the pointer and
// the keyboard. Leaving the page commits the list, which survives save and
// reopen and reaches the remote's binary in order.
#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/listbox.h>
#include <wx/notebook.h>
#include <wx/radiobut.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>
#include <wx/toolbar.h>
#include <wx/treectrl.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <typeinfo>
#include <vector>

#include "GuiKit.h"
#include "HardKeysPictureCheck.h"
#include "PropSheetGuiKit.h"
#include "database/core/EditorDB.h"
#include "dialogs/actions/ActionDialogsWx.h"
#include "dialogs/ircode/AliasDlg.h"
#include "dialogs/ircode/ChannelMacroDlg.h"
#include "dialogs/ircode/IrCodeDialogs.h"
#include "markweave/Markweave.h"
#include "misc/EditorRegistry.h"
#include "model/datamodel/ActionList.h"
#include "model/datamodel/ActionProperty.h"
#include "model/datamodel/AliasAction.h"
#include "model/datamodel/ExtenderElement.h"
#include "model/datamodel/IrAction.h"
#include "model/datamodel/KeyElement.h"
#include "model/strings/StringTable.h"
#include "propertypages/core/ActionsPage.h"
#include "propertypages/core/HardKeysPage.h"
#include "propertypages/ui/ActionPageWindows.h"
#ifdef KP_WITH_BINFORGE
#include "BinaryCheck.h"
#include "binforge/BinForge.h"
#endif
#ifdef KP_WITH_DOWNLOAD
#include "ProgramRemote.h"
#include "binforge/Elements.h"
#include "linkwell/Conversions.h"
#include "linkwell/DeviceCommunicator.h"
#include "linkwell/VirtualRemote.h"
#endif

using namespace editorgui;

namespace {

// ---------------------------------------------------------------- input


wxToolBar* ActionToolBar() { return SheetControl<wxToolBar>(actionctl::TOOLBAR); }
wxTreeCtrl* ActionTree() { return SheetControl<wxTreeCtrl>(actionctl::TREE); }

// A click on a tool of the page's bar.
void ClickActionTool(int id) { guikit::ClickTool(ActionToolBar(), id); }

// The list's items, top to bottom.
std::vector<wxTreeItemId> ActionItems() {
  std::vector<wxTreeItemId> out;
  wxTreeCtrl* tree = ActionTree();
  if (!tree) return out;
  wxTreeItemIdValue cookie;
  for (wxTreeItemId c = tree->GetFirstChild(tree->GetRootItem(), cookie); c.IsOk();
       c = tree->GetNextChild(tree->GetRootItem(), cookie))
    out.push_back(c);
  return out;
}

std::vector<wxString> Texts() {
  std::vector<wxString> out;
  for (const wxTreeItemId& item : ActionItems()) out.push_back(ActionTree()->GetItemText(item));
  return out;
}

void ClickActionItem(std::size_t n, int button = wxMOUSE_BTN_LEFT) {
  const std::vector<wxTreeItemId> items = ActionItems();
  ASSERT_LT(n, items.size());
  ClickAt(ActionTree(), ItemPoint(ActionTree(), items[n]), button);
  if (button == wxMOUSE_BTN_LEFT) {
    ASSERT_TRUE(PumpUntil([&] { return ActionTree()->GetSelection() == items[n]; }, 3s)) << n;
  }
}

void DoubleClickSelected() {
  wxTreeCtrl* tree = ActionTree();
  ASSERT_NE(tree, nullptr);
  ASSERT_TRUE(tree->GetSelection().IsOk());
  DoubleClickAt(tree, ItemPoint(tree, tree->GetSelection()));
}

// A key pressed in the list, which has the keyboard after a click on its
// selected item.
void ListKey(int code) {
  wxTreeCtrl* tree = ActionTree();
  ASSERT_NE(tree, nullptr);
  ASSERT_TRUE(tree->GetSelection().IsOk());
  ClickAt(tree, ItemPoint(tree, tree->GetSelection()));
  Key(code);
}

template <class T = wxWindow>
T* DialogControl(wxWindow* dialog, int id) {
  T* w = dynamic_cast<T*>(dialog->FindWindow(id));
  EXPECT_NE(w, nullptr) << id;
  return w;
}

// A row of a list box: clicked where the list hit-tests it whole, or
// reached with the arrow keys from a row clicked there.
void ChooseListRow(wxListBox* list, int row) {
  ASSERT_NE(list, nullptr);
  ASSERT_GE(row, 0);
  MoveTo(list, Centre(list));
  // The rows' spans as the list hit-tests them.
  std::map<int, std::pair<int, int>> spans;
  for (int y = 1; y < list->GetClientSize().y - 1; ++y) {
    const int at = list->HitTest(wxPoint(20, y));
    if (at == wxNOT_FOUND) continue;
    auto [it, made] = spans.emplace(at, std::make_pair(y, y));
    if (!made) it->second.second = y;
  }
  auto whole = [&](int r) {
    auto it = spans.find(r);
    return it != spans.end() && it->second.second - it->second.first >= 8;
  };
  int clicked = whole(row) ? row : wxNOT_FOUND;
  for (const auto& [r, span] : spans)
    if (clicked == wxNOT_FOUND && whole(r)) clicked = r;
  ASSERT_NE(clicked, wxNOT_FOUND) << "no row in view";
  ClickAt(list, {20, (spans[clicked].first + spans[clicked].second) / 2});
  ASSERT_TRUE(PumpUntil([&] { return list->GetSelection() == clicked; }, 3s)) << clicked;
  for (int at = clicked; at != row; at += row > at ? 1 : -1) Key(row > at ? WXK_DOWN : WXK_UP);
  ASSERT_TRUE(PumpUntil([&] { return list->GetSelection() == row; }, 3s)) << row;
}

void ChooseText(wxWindow* dialog, int id, const char* text) {
  auto* choice = DialogControl<wxChoice>(dialog, id);
  ASSERT_NE(choice, nullptr);
  const int at = choice->FindString(wxString::FromUTF8(text));
  ASSERT_NE(at, wxNOT_FOUND) << text;
  ChooseEntry(choice, at);
}

// The item of a dialog's tree whose text starts with `text`, its parents
// opened with the Right key, then clicked.
wxTreeItemId FindByText(wxTreeCtrl* tree, wxTreeItemId from, const wxString& text) {
  if (!from.IsOk()) return {};
  if (from != tree->GetRootItem() && tree->GetItemText(from).StartsWith(text)) return from;
  wxTreeItemIdValue cookie;
  for (wxTreeItemId c = tree->GetFirstChild(from, cookie); c.IsOk();
       c = tree->GetNextChild(from, cookie))
    if (wxTreeItemId f = FindByText(tree, c, text); f.IsOk()) return f;
  return {};
}

void ClickTreeText(wxTreeCtrl* tree, const wxString& text) {
  ASSERT_NE(tree, nullptr);
  const wxTreeItemId item = FindByText(tree, tree->GetRootItem(), text);
  ASSERT_TRUE(item.IsOk()) << text;
  std::vector<wxTreeItemId> parents;
  for (wxTreeItemId p = tree->GetItemParent(item); p.IsOk() && p != tree->GetRootItem();
       p = tree->GetItemParent(p))
    parents.insert(parents.begin(), p);
  for (const wxTreeItemId& p : parents)
    if (!tree->IsExpanded(p)) {
      ClickAt(tree, ItemPoint(tree, p));
      Key(WXK_RIGHT);
      PumpUntil([&] { return tree->IsExpanded(p); }, 2s);
    }
  ClickAt(tree, ItemPoint(tree, item));
  ASSERT_TRUE(PumpUntil([&] { return tree->GetSelection() == item; }, 3s)) << text;
}

void ClickOk(wxWindow* dialog) { ClickOn(DialogControl(dialog, wxID_OK)); }

// In the IR code dialog: My Database's Alpha TV K1 and a function.
void ChooseDatabaseFunction(wxDialog* d, const char* function) {
  ChooseText(d, IDC_IR_BRAND, "Alpha");
  ChooseText(d, IDC_IR_DEVICE, "TV");
  ChooseText(d, IDC_IR_MODEL, "K1");
  auto* list = DialogControl<wxListBox>(d, IDC_IR_FUNCTIONS);
  ASSERT_NE(list, nullptr);
  const int at = list->FindString(function);
  ASSERT_NE(at, wxNOT_FOUND) << function;
  ChooseListRow(list, at);
  ClickOk(d);
}

// ------------------------------------------------------------ the project

CDeviceElement* DeviceLabelled(CDataManager& m, const std::string& label) {
  for (int d = 0; d < m.GetDeviceCountEx(false); ++d)
    if (m.GetDeviceAt(d, false)->GetLabel() == label) return m.GetDeviceAt(d, false);
  return nullptr;
}

CButtonElement* ButtonLabelled(CPageElement* page, const std::string& label) {
  for (int i = 0; page && i < page->GetItemCount(false); ++i)
    if (auto* b = dynamic_cast<CButtonElement*>(page->GetItem(i, false)); b && b->GetLabel() == label)
      return b;
  return nullptr;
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

int ActionCount(CActionListProperty* list) { return list ? list->GetActionCount() : 0; }

// The factory database's code of a function of a code set.
std::string FactoryCode(int setOfCodes, const char* function) {
  return testdb::FactoryCode(g_program / "Database" / "ComponentDatabase.db", setOfCodes, function);
}

// My Database, once per run: factory set 1 (a TV) as Alpha TV K1 and set 3
// (a cable box whose functions include the digits 2 and 5 and Guide) as
// O'Neil Cable Box Box 1.
constexpr int kAlphaSet = 1;
constexpr int kBoxSet = 3;
void FillMyDatabase() {
  static bool filled = false;
  if (filled) return;
  irdb::CEditorDB* db = irdb::CEditorDB::GetInstance(false);
  ASSERT_NE(db, nullptr);
  ASSERT_EQ(db->AddToMyDB(std::to_string(kAlphaSet), "Alpha", "TV", "K1"), 1);
  ASSERT_EQ(db->AddToMyDB(std::to_string(kBoxSet), "O'Neil", "Cable Box", "Box 1"), 1);
  filled = true;
}

#ifdef KP_WITH_BINFORGE
// Saves the configuration, compiles it through the compiler library and
// downloads it into a virtual remote, whose stored image is returned.
std::vector<uint8_t> Compile(const fs::path& xml, bftest::CheckReport* report = nullptr) {
#ifdef KP_WITH_DOWNLOAD
  const fs::path remote = remotetest::UseProgramRemote();
  CDeviceCommunicator comm;
  std::string error;
  const std::string bin = (xml.parent_path() / "out.bin").string();
  EXPECT_TRUE(comm.ConvertXmlToBin(xml.string(), bin, "TX1400", error)) << error;
  EXPECT_TRUE(comm.OpenDownloadSession("TX1400", error)) << error;
  EXPECT_TRUE(comm.Download("TX1400", bin, error)) << error;
  comm.ExitDownloadSession("TX1400");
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
// The bytes the remote sends for an IR action of the image: the ECF the
// compiler makes of the code text.
void ExpectEcf(const std::vector<uint8_t>& image, const bftest::ActionEntry& action,
               const std::string& code) {
  ASSERT_EQ(action.type, 351);
  int32_t format = 0;
  const std::vector<uint8_t> ecf = binforge::ConvertIrCodeText(code, false, format);
  ASSERT_FALSE(ecf.empty());
  EXPECT_EQ(format, 1);
  EXPECT_EQ(bftest::ReadIrCode(image, action), ecf) << code;
}
#endif

// Saves the open configuration as XML into a folder of the test's.
void SaveXml(CDataManager& m, const fs::path& folder, const char* name) {
  fs::create_directories(folder);
  auto writer = CXmlParserFactory().CreateXmlParser(4, 1);
  ASSERT_TRUE(m.Save(folder.string(), name, writer.get(), true, "Kelvora Plus 1.0.9.0"))
      << m.GetLastFileError();
}

// ------------------------------------------------------------------ fixture

class ActionPagesGuiTest : public EditorGuiTest {
 protected:
  // The project open, its page on the canvas, the button clicked there and
  // the actions page in front.
  // Opens the project (its progress window shows meanwhile); from then on
  // the dialogs met on the screen are counted.
  void Open(const std::function<void(CDataManager&)>& build) {
    OpenProject(build);
    m_met = g_watch->Met().size();
  }
  // The dialogs met since the project opened.
  int Shown() const { return static_cast<int>(g_watch->Met().size() - m_met); }
  void StartOnButton(const std::function<void(CDataManager&)>& build = {}) {
    Open(build);
    button = ButtonLabelled(page, "Play");
    ASSERT_NE(button, nullptr);
    OpenOnCanvas(page);
    ShowProperties();
    ChooseButton(button);
  }
  void ChooseButton(CButtonElement* which) {
    ClickOnCanvas(which);
    ASSERT_TRUE(PumpUntil([&] { return ShownSheetKind() == SHEET_BUTTON && ShownElement() == which; },
                          5s))
        << ShownSheetKind() << [&] {
             CDeviceElement* d = nullptr;
             CPageElement* p = nullptr;
             CDataElement* e = nullptr;
             Canvas()->GetSelection(d, p, e);
             Shot("fail-choose-button");
             auto label = [](CDataElement* x) {
               auto* b = dynamic_cast<CButtonElement*>(x);
               return b ? b->GetLabel() : std::string(x ? "other" : "none");
             };
             return " canvas has " + label(e) + ", the window shows " + label(ShownElement());
           }();
    ClickTab(PAGEKIND_ACTIONS);
    ASSERT_NE(ActionTree(), nullptr);
  }
  static CDataElement* ShownElement() {
    CDeviceElement* d = nullptr;
    CPageElement* p = nullptr;
    CDataElement* e = nullptr;
    CPropSheetMgr::GetInstance()->GetSelection(d, p, e);
    return e;
  }
  static CActionListEditor& Editor() {
    auto* actions = dynamic_cast<CActionsPropPage*>(
        CPropSheetMgr::GetInstance()->GetCurrentSheet()->GetActivePage());
    EXPECT_NE(actions, nullptr);
    return actions->GetEditor();
  }
  // A dialog the next click opens, met on the screen by its title and
  // worked by `work`; the test waits until it has run.
  void Then(const std::string& title, std::function<void(wxDialog*)> work) {
    auto ran = std::make_shared<bool>(false);
    m_ran.push_back(ran);
    Meet(title, [work, ran](wxDialog* d) {
      work(d);
      *ran = true;
    });
  }
  void DialogsRan() {
    for (auto& ran : m_ran) EXPECT_TRUE(PumpUntil([&] { return *ran; }, 20s)) << "a dialog did not run";
    m_ran.clear();
  }
  std::string StatusText() { return Frame()->GetStatusBar()->GetStatusText().utf8_string(); }

  std::vector<std::shared_ptr<bool>> m_ran;
  std::size_t m_met = 0;
};

// The delay dialog: the shown length checked, then a new one typed.
auto TypeDelay(const char* expected, const char* typed) {
  return [expected, typed](wxDialog* d) {
    auto* edit = DialogControl<wxTextCtrl>(d, IDC_DELAY_EDIT);
    ASSERT_NE(edit, nullptr);
    if (expected) {
      EXPECT_EQ(edit->GetValue(), expected);
    }
    TypeInto(edit, typed);
    ClickOk(d);
  };
}

auto JumpTo(const char* pageLabel) {
  return [pageLabel](wxDialog* d) {
    ClickTreeText(DialogControl<wxTreeCtrl>(d, IDC_ALIAS_TREE), pageLabel);
    ClickOk(d);
  };
}

TEST_F(ActionPagesGuiTest, DialogsFillTheListWhichIsCommittedWhenThePageIsLeft) {
  StartOnButton();
  // A delay without Shift takes the last duration; double-click edits it.
  CEditorRegistry::SetRegistryValue("Last Delay Duration", 500);
  ClickActionTool(ID_ACTION_INSERT_DELAY);
  ASSERT_EQ(Texts().size(), 1u);
  EXPECT_EQ(Shown(), 0);
  Then("Delay", TypeDelay("0.50", "1.25"));
  DoubleClickSelected();
  DialogsRan();
  EXPECT_EQ(Shown(), 1);

  // A jump to the page, chosen in the jump dialog.
  Then("Jump", JumpTo("Main"));
  ClickActionTool(ID_ACTION_INSERT_JUMP);
  DialogsRan();

  // A special action: Page Up.
  Then("Special Action", [](wxDialog* d) {
    ClickBox(DialogControl(d, SpecialRadioId(4)));
    ASSERT_TRUE(DialogControl<wxRadioButton>(d, SpecialRadioId(4))->GetValue());
    ClickOk(d);
  });
  ClickActionTool(ID_ACTION_INSERT_SPECIAL);
  DialogsRan();
  ASSERT_EQ(Texts().size(), 3u);
  EXPECT_EQ(ActionCount(button->GetActionList()), 0);

  // Delete removes the special action; restore brings it back.
  ListKey(WXK_DELETE);
  EXPECT_EQ(Texts().size(), 2u);
  ClickActionTool(ID_ACTION_RESTORE);
  EXPECT_EQ(Texts().size(), 3u);
  // Up on the first item wraps to the last.
  ClickActionItem(0);
  Key(WXK_UP);
  EXPECT_EQ(ActionTree()->GetSelection(), ActionItems().back());
  Screenshot("actions_page.png");

  const int recorded = HistoryCount();
  ClickTab(PAGEKIND_LABEL);
  CActionListProperty* list = button->GetActionList();
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->GetActionCount(), 3);
  EXPECT_EQ(HistoryCount(), recorded);  // committed unrecorded
  ASSERT_EQ(list->GetAction(0)->GetKind(), ACTION_DELAY);
  EXPECT_EQ(static_cast<CDelayAction*>(list->GetAction(0))->GetDelay(), 1250);
  ASSERT_EQ(list->GetAction(1)->GetKind(), ACTION_ALIAS);
  EXPECT_EQ(static_cast<CAliasAction*>(list->GetAction(1))->GetTargetPage(), page);
  ASSERT_EQ(list->GetAction(2)->GetKind(), ACTION_SPECIAL);
  EXPECT_EQ(static_cast<CSpecialAction*>(list->GetAction(2))->GetSpecialTypeCode(), 4);
  EXPECT_NE(StatusText().find("cannot be undone"), std::string::npos) << StatusText();

  // Saved and read back: the same list.
  const fs::path folder = dir / "saved";
  SaveXml(Model(), folder, "Actions.xml");
  CDataManager back;
  auto reader = CXmlParserFactory().CreateXmlParser(4, 1);
  ASSERT_TRUE(back.Load(reader.get(), folder.string(), "Actions.xml")) << back.GetLastFileError();
  CActionListProperty* reopened = ListsByLabel(back)["Play"];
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
  std::vector<bftest::ActionEntry> actions;
  for (uint32_t record : bftest::RecordsOfType(report, 501))
    if (bftest::ReadActions(image, record).size() == 3) actions = bftest::ReadActions(image, record);
  ASSERT_EQ(actions.size(), 3u);
  EXPECT_EQ(actions[0].type, 306);
  EXPECT_EQ(actions[0].value, 1250u);
  EXPECT_EQ(actions[1].type, 305);
  ASSERT_NE(actions[1].value, 0u);
  EXPECT_EQ(bftest::Get16(image, actions[1].value), 403);
  EXPECT_GE(bftest::RecordsOfType(report, 403).size(), 1u);
  EXPECT_EQ(actions[2].type, 304);
  EXPECT_EQ(actions[2].value, 0x403u);
#endif
}

// The list's context menu: each item runs its command, chosen with the
// keys once the menu is up (Up from the top lands on the last enabled item).
TEST_F(ActionPagesGuiTest, TheListsContextMenuRunsItsCommands) {
  StartOnButton([](CDataManager& m) {
    CActionListProperty* list = m.CreateActionList();
    for (int ms : {500, 700}) {
      CDelayAction* delay = m.CreateDelayAction();
      delay->SetDelay(ms);
      list->AddAction(delay);
    }
    ButtonLabelled(DeviceLabelled(m, "TV")->GetPage(0, false), "Play")->UseActionList(list);
  });
  ASSERT_EQ(Texts().size(), 2u);
  const std::vector<wxString> before = Texts();
  wxWindow* pageWindow = ActionTree()->GetParent();
  struct Row {
    const char* name;
    std::size_t item;
    std::vector<int> keys;
    std::vector<wxString> expected;
  };
  const Row rows[] = {
      {"Duplicate", 0, {WXK_UP, WXK_RETURN}, {before[0], before[0], before[1]}},
      // Restore is greyed with nothing deleted: Delete is next above.
      {"Delete", 1, {WXK_UP, WXK_UP, WXK_RETURN}, {before[0], before[1]}},
      {"Restore the last deleted", 0, {WXK_UP, WXK_UP, WXK_RETURN}, {before[0], before[0], before[1]}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    WhenMenuOpens(pageWindow, row.keys);
    ClickActionItem(row.item, wxMOUSE_BTN_RIGHT);
    Pump(300ms);
    EXPECT_TRUE(PumpUntil([&] { return Texts() == row.expected; }, 3s)) << Texts().size();
  }
  // The list as the menu left it is what leaving the page commits.
  ClickTab(PAGEKIND_LABEL);
  ASSERT_EQ(ActionCount(button->GetActionList()), 3);
  std::vector<int> delays;
  for (int i = 0; i < 3; ++i)
    delays.push_back(static_cast<CDelayAction*>(button->GetActionList()->GetAction(i))->GetDelay());
  EXPECT_EQ(delays, (std::vector<int>{500, 500, 700}));
}

#ifdef KP_WITH_DOWNLOAD
TEST_F(ActionPagesGuiTest, MyDatabaseCodeDelayJumpAndChannelMacroReachTheRemoteInOrder) {
  FillMyDatabase();
  // A second button whose label holds the channel's digits.
  StartOnButton([](CDataManager& m) {
    CButtonElement* channel = m.CreateButton();
    channel->SetLabel("25");
    channel->SetPosition(tagPosition{100, 20});
    channel->SetDimension(tagDimension{60, 40});
    DeviceLabelled(m, "TV")->GetPage(0, false)->AddItem(channel);
  });
  CButtonElement* channel = ButtonLabelled(page, "25");
  ASSERT_NE(channel, nullptr);

  // The IR code from My Database, chosen in the IR code dialog.
  CEditorRegistry::SetRegistryValue("Last Selected IR Type", 0);
  Then("IR Code", [](wxDialog* d) { ChooseDatabaseFunction(d, "Power"); });
  ClickActionTool(ID_ACTION_INSERT_IRCODE);
  DialogsRan();
  ASSERT_EQ(Shown(), 1);
  ASSERT_EQ(Texts().size(), 1u);
  // A delay (the last duration), edited to 1.25 s in its dialog.
  CEditorRegistry::SetRegistryValue("Last Delay Duration", 500);
  ClickActionTool(ID_ACTION_INSERT_DELAY);
  Then("Delay", TypeDelay(nullptr, "1.25"));
  DoubleClickSelected();
  DialogsRan();
  // A jump to the page.
  Then("Jump", JumpTo("Main"));
  ClickActionTool(ID_ACTION_INSERT_JUMP);
  DialogsRan();
  EXPECT_EQ(Shown(), 3);
  ASSERT_EQ(Texts().size(), 3u);

  // One click on the button "25" commits the list and chooses "25": the
  // committed list's command must not take the selection back to the
  // button it changed. There the channel macro takes its digits from the
  // label.
  ChooseButton(channel);
  EXPECT_EQ(ActionCount(button->GetActionList()), 3);
  CActionListProperty* list = button->GetActionList();
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->GetActionCount(), 3);
  ASSERT_EQ(list->GetAction(0)->GetKind(), ACTION_IRCODE);
  auto* power = static_cast<CIrAction*>(list->GetAction(0));
  EXPECT_EQ(power->GetIrType(), IRCODE_DB);
  EXPECT_EQ(power->GetFunction(), "Power");
  EXPECT_EQ(static_cast<CDelayAction*>(list->GetAction(1))->GetDelay(), 1250);
  EXPECT_EQ(static_cast<CAliasAction*>(list->GetAction(2))->GetTargetPage(), page);

  wxString digits;
  Then("Channel Macro", [&digits](wxDialog* d) {
    auto* edit = DialogControl<wxTextCtrl>(d, IDC_MACRO_DIGITS);
    ASSERT_NE(edit, nullptr);
    digits = edit->GetValue();
    ChooseText(d, IDC_IR_BRAND, "O'Neil");
    ChooseText(d, IDC_IR_DEVICE, "Cable Box");
    ChooseText(d, IDC_MACRO_MODEL, "Box 1");
    ChooseText(d, IDC_MACRO_END, "Guide");
    ClickOk(d);
  });
  ClickActionTool(ID_ACTION_INSERT_MACRO);
  DialogsRan();
  EXPECT_EQ(digits, "25");
  ASSERT_EQ(Texts().size(), 5u);
  ClickTab(PAGEKIND_LABEL);
  CActionListProperty* macro = channel->GetActionList();
  ASSERT_NE(macro, nullptr);
  ASSERT_EQ(macro->GetActionCount(), 5);

  // Saved and read back: both lists as they were.
  const fs::path folder = dir / "download";
  SaveXml(Model(), folder, "Actions.xml");
  CDataManager back;
  auto reader = CXmlParserFactory().CreateXmlParser(4, 1);
  ASSERT_TRUE(back.Load(reader.get(), folder.string(), "Actions.xml")) << back.GetLastFileError();
  std::map<std::string, CActionListProperty*> reopened = ListsByLabel(back);
  for (const auto& [label, original] :
       {std::pair<std::string, CActionListProperty*>{"Play", list}, {"25", macro}}) {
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
  for (uint32_t record : bftest::RecordsOfType(report, 501))
    byCount[bftest::ReadActions(image, record).size()] = bftest::ReadActions(image, record);
  ASSERT_EQ(byCount.count(3), 1u);
  const std::vector<bftest::ActionEntry>& play = byCount[3];
  ExpectEcf(image, play[0], FactoryCode(kAlphaSet, "Power"));
  EXPECT_EQ(play[1].type, 306);
  EXPECT_EQ(play[1].value, 1250u);
  EXPECT_EQ(play[2].type, 305);
  ASSERT_NE(play[2].value, 0u);
  EXPECT_EQ(bftest::Get16(image, play[2].value), 403);
  ASSERT_EQ(byCount.count(5), 1u);
  const std::vector<bftest::ActionEntry>& digitsSent = byCount[5];
  ExpectEcf(image, digitsSent[0], FactoryCode(kBoxSet, "Digit 2"));
  EXPECT_EQ(digitsSent[1].type, 306);
  EXPECT_EQ(digitsSent[1].value, 100u);
  ExpectEcf(image, digitsSent[2], FactoryCode(kBoxSet, "Digit 5"));
  EXPECT_EQ(digitsSent[3].type, 306);
  EXPECT_EQ(digitsSent[3].value, 100u);
  ExpectEcf(image, digitsSent[4], FactoryCode(kBoxSet, "Guide"));
}
#endif

// The sounds are the program folder's (the installed Alert, Beep, Chime and
// Click, and a Beep2 put there), each found by its whole name.
TEST_F(ActionPagesGuiTest, SoundsAreChosenFromTheProgramFoldersSoundsByWholeName) {
  StartOnButton();
  wxArrayString listed;
  Then("Sound", [&listed](wxDialog* d) {
    auto* list = DialogControl<wxListBox>(d, IDC_SOUND_LIST);
    ASSERT_NE(list, nullptr);
    listed = list->GetStrings();
    ChooseListRow(list, list->FindString("Chime"));
    ClickOk(d);
  });
  ClickActionTool(ID_ACTION_INSERT_SOUND);
  DialogsRan();
  EXPECT_EQ(std::vector<wxString>(listed.begin(), listed.end()),
            (std::vector<wxString>{"Alert", "Beep", "Beep2", "Chime", "Click"}));
  ASSERT_EQ(Editor().GetItems().size(), 1u);
  auto* chime = dynamic_cast<CSoundAction*>(Editor().GetItems().at(0).action);
  ASSERT_NE(chime, nullptr);
  EXPECT_EQ(chime->GetFileName(), "CHIME");

  // A sound named BEEP opens on Beep, not Beep2; OK keeps it.
  Then("Sound", [](wxDialog* d) {
    auto* list = DialogControl<wxListBox>(d, IDC_SOUND_LIST);
    ASSERT_NE(list, nullptr);
    ChooseListRow(list, list->FindString("Beep"));
    ClickOk(d);
  });
  ClickActionTool(ID_ACTION_INSERT_SOUND);
  DialogsRan();
  ASSERT_EQ(Editor().GetItems().size(), 2u);
  ASSERT_EQ(ActionTree()->GetSelection(), ActionItems().back());
  auto* beep = dynamic_cast<CSoundAction*>(Editor().GetItems().at(1).action);
  ASSERT_NE(beep, nullptr);
  EXPECT_EQ(beep->GetFileName(), "BEEP");
  wxString chosen;
  Then("Sound", [&chosen](wxDialog* d) {
    auto* list = DialogControl<wxListBox>(d, IDC_SOUND_LIST);
    ASSERT_NE(list, nullptr);
    chosen = list->GetStringSelection();
    ClickOk(d);
  });
  DoubleClickSelected();
  DialogsRan();
  EXPECT_EQ(chosen, "Beep");
  EXPECT_EQ(beep->GetFileName(), "BEEP");
}

TEST_F(ActionPagesGuiTest, ScriptToggleShowsTheScriptAndGreysTheList) {
  StartOnButton();
  wxTreeCtrl* tree = ActionTree();
  EXPECT_TRUE(tree->IsShown());
  ClickActionTool(ID_ACTION_SCRIPT_MODE);
  EXPECT_TRUE(PumpUntil([&] { return button->IsActiveTaviroScript(); }, 3s));
  EXPECT_FALSE(tree->IsShown());
  auto* script = SheetControl<wxTextCtrl>(actionctl::SCRIPT);
  ASSERT_NE(script, nullptr);
  EXPECT_TRUE(script->IsShown());
  wxToolBar* bar = ActionToolBar();
  EXPECT_FALSE(bar->GetToolEnabled(ID_ACTION_INSERT_IRCODE));
  EXPECT_TRUE(bar->GetToolState(ID_ACTION_SCRIPT_MODE));
  TypeInto(script, "beep()");
  // Leaving the script for the name field stores it.
  ClickOn(SheetControl<wxTextCtrl>(actionctl::SCRIPT_NAME));
  EXPECT_TRUE(PumpUntil([&] { return button->GetTaviroScript() == "beep()"; }, 3s))
      << button->GetTaviroScript();
}

// "Play" on the TV, whose device has an advanced extender: a delay, then a
// power sense block.
void DelayThenPowerSenseBlock(CDataManager& m) {
  CExtenderElement* extender = m.CreateExtender(true);
  extender->SetIdentifier(2);
  extender->SetName("Den");
  extender->SetExtenderType(EXTENDER_ADVANCED);
  m.AppendExtender(extender);
  CDeviceElement* tv = DeviceLabelled(m, "TV");
  tv->SetExtender(extender);
  CActionListProperty* list = m.CreateActionList();
  CDelayAction* delay = m.CreateDelayAction();
  delay->SetDelay(500);
  list->AddAction(delay);
  list->AddAction(m.CreatePowerSenseAction());
  CPowerSenseAction* end = m.CreatePowerSenseAction();
  end->SetEnd(1);
  list->AddAction(end);
  list->RelinkPairs();
  ButtonLabelled(tv->GetPage(0, false), "Play")->UseActionList(list);
}

TEST_F(ActionPagesGuiTest, RelayAndPowerSenseTipsFollowTheClickedItem) {
  // An advanced extender on the device; the list: a delay, then a power
  // sense block, inside which neither relay nor power sense may go.
  StartOnButton(DelayThenPowerSenseBlock);
  wxToolBar* bar = ActionToolBar();
  ASSERT_NE(bar, nullptr);
  ASSERT_EQ(Texts().size(), 3u);
  auto tip = [&](int id) { return std::string(ActionToolBar()->GetToolShortHelp(id).utf8_str()); };
  ClickActionItem(1);
  EXPECT_FALSE(bar->GetToolEnabled(ID_ACTION_INSERT_RELAY));
  EXPECT_EQ(tip(ID_ACTION_INSERT_RELAY), LoadStringById(IDS_TIP_RELAY_GREYED));
  EXPECT_EQ(tip(ID_ACTION_INSERT_POWERSENSE), LoadStringById(IDS_TIP_POWERSENSE_GREYED));
  ClickActionItem(0);
  EXPECT_TRUE(bar->GetToolEnabled(ID_ACTION_INSERT_RELAY));
  EXPECT_EQ(tip(ID_ACTION_INSERT_RELAY), LoadStringById(IDS_TIP_INSERT_RELAY));
  EXPECT_EQ(tip(ID_ACTION_INSERT_POWERSENSE), LoadStringById(IDS_TIP_INSERT_POWERSENSE));
  // A button of the system device (the installed system page has some):
  // power sense tells why it cannot be.
  CPageElement* systemPage = nullptr;
  CButtonElement* systemButton = nullptr;
  for (int p = 0; !systemButton && p < system->GetPageCount(false); ++p)
    for (int i = 0; !systemButton && i < system->GetPage(p, false)->GetItemCount(false); ++i)
      if ((systemButton = dynamic_cast<CButtonElement*>(system->GetPage(p, false)->GetItem(i, false))))
        systemPage = system->GetPage(p, false);
  ASSERT_NE(systemButton, nullptr);
  OpenOnCanvas(systemPage);
  ChooseButton(systemButton);
  EXPECT_EQ(tip(ID_ACTION_INSERT_POWERSENSE), LoadStringById(IDS_TIP_POWERSENSE_SYSTEM));
}

// F8 anywhere in the button's sheet while the actions page is in front opens
// the channel macro, but only while the page's channel-macro tool is
// enabled; with another page in front it does nothing.
TEST_F(ActionPagesGuiTest, F8OpensTheChannelMacroFromAnyControlWhileItsToolIsEnabled) {
  FillMyDatabase();
  // The list: a delay, then a power sense block, inside which a channel
  // macro may not go.
  StartOnButton(DelayThenPowerSenseBlock);
  wxToolBar* bar = ActionToolBar();
  ASSERT_NE(bar, nullptr);
  ASSERT_EQ(Texts().size(), 3u);
  // Inside the block the tool is greyed, and F8 opens nothing.
  ClickActionItem(1);
  ASSERT_FALSE(bar->GetToolEnabled(ID_ACTION_INSERT_MACRO));
  Key(WXK_F8);
  Pump(300ms);
  EXPECT_EQ(Shown(), 0);

  // Outside it the tool is enabled: F8 from the tabs, not the list.
  ClickActionItem(0);
  ASSERT_TRUE(bar->GetToolEnabled(ID_ACTION_INSERT_MACRO));
  wxNotebook* book = ShownSheet()->GetNotebook();
  const int tab = book->GetSelection();
  bool clicked = false;
  for (int y = 4; y < 40 && !clicked; y += 4)
    for (int x = 4; x < book->GetClientSize().x && !clicked; x += 6)
      if (book->HitTest(wxPoint(x, y)) == tab) {
        ClickAt(book, {x + 3, y});
        clicked = true;
      }
  ASSERT_TRUE(clicked);
  ASSERT_NE(wxWindow::FindFocus(), static_cast<wxWindow*>(ActionTree()));
  ASSERT_EQ(wxGetTopLevelParent(wxWindow::FindFocus()), ShownSheet());
  bool macro = false;
  Then("Channel Macro", [&macro](wxDialog* d) {
    macro = dynamic_cast<CAddChannelMacroDlg*>(d) != nullptr;
    Key(WXK_ESCAPE);
  });
  Key(WXK_F8);
  DialogsRan();
  EXPECT_TRUE(macro);
  EXPECT_EQ(Shown(), 1);
  EXPECT_EQ(Texts().size(), 3u);  // cancelled: the list as it was

  // The label page in front: F8 is the field's, nothing opens.
  ClickTab(PAGEKIND_LABEL);
  ClickOn(SheetControl(pagectl::LABEL_EDIT));
  Key(WXK_F8);
  Pump(300ms);
  EXPECT_EQ(Shown(), 1);
}

// ------------------------------------------------------------ hard keys

// The device clicked in the tree, its hard-keys page in front.
class HardKeysGuiTest : public ActionPagesGuiTest {
 protected:
  void StartOnDevice() {
    Open([](CDataManager& m) {
      CDeviceElement* tv = DeviceLabelled(m, "TV");
      for (int id : {HK_FIRM1, HK_MUTE, HK_VOLUMEUP}) {
        CKeyElement* k = tv->FindKey(id);
        if (!k) {
          k = m.CreateKey();
          k->SetKeyId(id);
          ASSERT_TRUE(tv->AppendKey(k));
        }
        k->SetKeyKind(id == HK_FIRM1 ? KEY_FIRMKEY : KEY_HARDKEY);
        k->SetPunchThrough(false);
      }
    });
    ClickInTree(device);
    ShowProperties();
    ASSERT_TRUE(Shows(SHEET_DEVICE)) << ShownSheetKind();
    ClickTab(PAGEKIND_HARD_KEYS);
  }
  static CHardKeysPropPage* Page() {
    return dynamic_cast<CHardKeysPropPage*>(
        CPropSheetMgr::GetInstance()->GetCurrentSheet()->GetActivePage());
  }
  // A key of the remote's picture, clicked with the pointer.
  void ClickKey(int key) {
    wxWindow* w = SheetControl(std::string(actionctl::KEY) + std::to_string(key));
    ASSERT_NE(w, nullptr) << key;
    ClickOn(w);
    ASSERT_TRUE(PumpUntil([key] { return Page() && Page()->GetSelectedKeyId() == key; }, 3s)) << key;
  }
};

TEST_F(HardKeysGuiTest, AKeysListAndAFirmKeysLabelAreEditedOnThePicture) {
  StartOnDevice();
  ASSERT_NE(Page(), nullptr);
  ClickKey(HK_MUTE);
  auto* label = SheetControl<wxTextCtrl>(actionctl::KEY_LABEL);
  ASSERT_NE(label, nullptr);
  EXPECT_FALSE(label->IsEnabled());  // a hard key has no label

  // IR-free list: delay, special action (Home), delay.
  CEditorRegistry::SetRegistryValue("Last Delay Duration", 300);
  ClickActionTool(ID_ACTION_INSERT_DELAY);
  Then("Special Action", [](wxDialog* d) {
    ClickBox(DialogControl(d, SpecialRadioId(1)));
    ASSERT_TRUE(DialogControl<wxRadioButton>(d, SpecialRadioId(1))->GetValue());
    ClickOk(d);
  });
  ClickActionTool(ID_ACTION_INSERT_SPECIAL);
  DialogsRan();
  ClickActionTool(ID_ACTION_INSERT_DELAY);
  CKeyElement* mute = device->FindKey(HK_MUTE);
  ASSERT_NE(mute, nullptr);
  EXPECT_EQ(ActionCount(mute->GetActionList()), 0);

  // Choosing the firm key commits the list first.
  ClickKey(HK_FIRM1);
  ASSERT_EQ(ActionCount(mute->GetActionList()), 3);
  EXPECT_EQ(mute->GetActionList()->GetAction(1)->GetKind(), ACTION_SPECIAL);

  // The label keyboard: set 3, the cells of the euro and cent signs, OK.
  Then("Key Label", [](wxDialog* d) {
    ClickOn(DialogControl(d, kLabelSetIds[3]));
    ClickOn(DialogControl(d, IDC_LABEL_FIRST_CELL + 25));
    ClickOn(DialogControl(d, IDC_LABEL_FIRST_CELL + 18));
    ClickOk(d);
  });
  ClickOn(SheetControl(actionctl::KEY_LABEL_BUTTON));
  DialogsRan();
  CKeyElement* firm = device->FindKey(HK_FIRM1);
  ASSERT_NE(firm, nullptr);
  EXPECT_EQ(firm->GetLabelText(), std::string("\x80\xA2"));
  EXPECT_EQ(label->GetValue(), wxString::FromUTF8("\xE2\x82\xAC\xC2\xA2"));

  // An unchanged label changes nothing.
  const int edits = HistoryCount();
  const int done = doc->GetCommandHistory()->GetDoneCount();
  Then("Key Label", [](wxDialog* d) { ClickOk(d); });
  ClickOn(SheetControl(actionctl::KEY_LABEL_BUTTON));
  DialogsRan();
  EXPECT_EQ(HistoryCount(), edits);
  EXPECT_EQ(doc->GetCommandHistory()->GetDoneCount(), done);

  // Punch-through shows the (absent) system key: nothing editable.
  auto* punch = SheetControl<wxCheckBox>(actionctl::PUNCH_THROUGH);
  ASSERT_NE(punch, nullptr);
  ClickBox(punch);
  EXPECT_TRUE(PumpUntil([&] { return firm->IsPunchThrough(); }, 3s));
  EXPECT_FALSE(label->IsEnabled());
  EXPECT_EQ(firm->GetLabelText(), std::string("\x80\xA2"));  // kept in the model

#ifdef KP_WITH_BINFORGE
  {
    // The key's list reaches the remote in order: DELAY, HOME (system
    // object 0x401), DELAY.
    const fs::path folder = dir / "project";
    SaveXml(Model(), folder, "Keys.xml");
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

  // A picture of the page on a normal key.
  ClickBox(punch);
  EXPECT_TRUE(PumpUntil([&] { return !firm->IsPunchThrough(); }, 3s));
  ClickKey(HK_MUTE);
  // At the desktop's normal font: the keys on their places of the remote,
  // the page's texts whole.
  hardkeyscheck::ExpectPictureAndTextsWhole(ShownSheet());
  Screenshot("hard_keys_page.png");
}

#ifdef KP_WITH_DOWNLOAD
TEST_F(HardKeysGuiTest, AKeysDatabaseCodesAndDelayReachTheRemoteInOrder) {
  FillMyDatabase();
  StartOnDevice();
  ClickKey(HK_MUTE);
  ClickKey(HK_VOLUMEUP);

  CEditorRegistry::SetRegistryValue("Last Selected IR Type", 0);
  CEditorRegistry::SetRegistryValue("Last Delay Duration", 400);
  Then("IR Code", [](wxDialog* d) { ChooseDatabaseFunction(d, "Power"); });
  ClickActionTool(ID_ACTION_INSERT_IRCODE);
  DialogsRan();
  ClickActionTool(ID_ACTION_INSERT_DELAY);
  Then("IR Code", [](wxDialog* d) { ChooseDatabaseFunction(d, "Mute"); });
  ClickActionTool(ID_ACTION_INSERT_IRCODE);
  DialogsRan();
  EXPECT_EQ(Shown(), 2);
  ClickKey(HK_MUTE);  // commits
  CActionListProperty* list = device->FindKey(HK_VOLUMEUP)->GetActionList();
  ASSERT_EQ(ActionCount(list), 3);

  const fs::path folder = dir / "download";
  SaveXml(Model(), folder, "Keys.xml");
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
  ExpectEcf(image, found[0], FactoryCode(kAlphaSet, "Power"));
  EXPECT_EQ(found[1].type, 306);
  EXPECT_EQ(found[1].value, 400u);
  ExpectEcf(image, found[2], FactoryCode(kAlphaSet, "Mute"));
}
#endif

}  // namespace

int main(int argc, char** argv) {
  editorgui::tagProgram program;
  program.name = "editor_actionpages_gui_test";
  program.home = "/tmp/editor_actionpages_gui_test";
  // A sound whose name starts with another's, beside the installed ones.
  program.setUp = [] {
    ASSERT_TRUE(fs::exists(g_program / "Sounds" / "Beep.wav"));
    std::ofstream(g_program / "Sounds" / "Beep2.wav") << "RIFF";
    ASSERT_TRUE(fs::exists(g_program / "Sounds" / "Beep2.wav"));
  };
  return editorgui::Main(argc, argv, program);
}
