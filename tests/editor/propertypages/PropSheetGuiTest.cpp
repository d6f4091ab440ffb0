// The properties window in the running editor: what is clicked on the page
// canvas or in the device tree picks the sheet; typing and clicking in the
// pages submit one undoable command each; refusals leave the project alone.
// Only the pointer and the keyboard drive it.
#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/textctrl.h>

#include <fstream>
#include <memory>
#include <vector>

#include "OnScreenBox.h"
#include "OnScreenWindows.h"
#include "PropSheetGuiKit.h"
#ifdef KP_WITH_BINFORGE
#include "BinaryCheck.h"
#include "binforge/BinForge.h"
#include "markweave/Markweave.h"
#endif
#include "dialogs/common/SettingsWindows.h"
#include "misc/EditorRegistry.h"
#include "model/datamodel/ExtenderElement.h"
#include "model/datamodel/ImageSource.h"
#include "viewmodel/painters/ActionIconOverlay.h"
#include "viewmodel/painters/PageChrome.h"
#include "viewmodel/painters/WidgetLabel.h"
#include "viewmodel/widgets/LeafWidgets.h"
#include "views/canvas/CanvasDecisions.h"

using namespace editorgui;

namespace {

// A project with its page "Main" open on the canvas and the properties
// window shown from the View menu.
class PropSheetGuiTest : public EditorGuiTest {
 protected:
  void Start(const std::function<void(CDataManager&)>& build = {}) {
    OpenProject(build);
    OpenOnCanvas(page);
    ClickAt(Canvas(), PagePoint(page, {600, 400}));
    ShowProperties();
    ASSERT_TRUE(CPropSheetMgr::GetInstance()->IsVisible());
  }
  // Types at the end of what a field holds.
  void Append(wxTextCtrl* edit, const char* text) {
    ClickOn(edit);
    Key(WXK_END);
    Type(text);
  }
  // A character of the label page's grid: its set, then its cell.
  void ClickCharacter(int set, int entry) {
    ClickOn(SheetControl<wxButton>(std::string(pagectl::CHARSET) + std::to_string(set)));
    ClickOn(SheetControl<wxButton>(std::string(pagectl::CHARACTER) + std::to_string(entry)));
  }
  // Import from the Appearance page: a real click on its button opens the
  // image import dialog, the toolkit's file chooser, met on the screen: the
  // file's path is typed into it. The boxes that showed meanwhile (a file
  // that cannot be read as a picture is refused in one), each answered on
  // the screen with its default button, are returned.
  std::vector<onscreen::tagBoxSeen> ImportReleased(const fs::path& file, bool refused = false) {
    const size_t chosen = g_choosers->Seen().size();
    const size_t mark = BoxMark();
    g_choosers->Then(onscreen::TypePath(file.string()));
    if (refused) Answer(onscreen::Return());
    ClickOn(SheetControl<wxButton>(pagectl::IMPORT_RELEASED));
    EXPECT_TRUE(g_choosers->WaitFor(chosen + 1)) << "the button did not ask for a file";
    if (g_choosers->Seen().size() > chosen) {
      EXPECT_FALSE(g_choosers->Seen()[chosen].save) << "an open chooser";
      EXPECT_TRUE(g_choosers->Seen()[chosen].closed) << "the typed path did not end the chooser";
    }
    if (refused)
      EXPECT_TRUE(WaitForBoxes(mark, 1, 5s)) << "no refusal showed";
    else
      Pump(300ms);
    return BoxesSince(mark);
  }
  CButtonWidget* ButtonWidget() {
    return dynamic_cast<CButtonWidget*>(Canvas()->GetCurrentPageWidget()->FindWidget(button));
  }
  // The keyboard is in the properties window.
  static bool KeyboardInSheet() {
    wxWindow* focus = wxWindow::FindFocus();
    return focus && ShownSheet() && wxGetTopLevelParent(focus) == ShownSheet();
  }
  static int ActivePageKind() {
    return ShownSheet() ? ShownSheet()->GetSheet().GetActivePageKind() : -1;
  }
  // An entry of the canvas's pop-up menu on an element, chosen with the
  // keys once the menu is up: Home, Down to the entry, Return.
  void ChooseFromCanvasMenu(CDataElement* on, int command) {
    auto chosen = std::make_shared<bool>(false);
    wxWindow* canvas = Canvas();
    auto open = [canvas, command, chosen](wxMenuEvent& event) {
      event.Skip();
      wxMenu* menu = event.GetMenu();
      if (!menu || *chosen) return;
      int enabled = 0, target = 0;
      for (wxMenuItem* item : menu->GetMenuItems()) {
        if (item->IsSeparator() || !item->IsEnabled()) continue;
        ++enabled;
        if (canvas::FromMenuId(item->GetId()) == command) target = enabled;
      }
      *chosen = true;
      canvas->CallAfter([target] {
        wxUIActionSimulator sim;
        if (!target) {
          sim.Char(WXK_ESCAPE);
          return;
        }
        sim.Char(WXK_HOME);
        for (int i = 1; i < target; ++i) sim.Char(WXK_DOWN);
        sim.Char(WXK_RETURN);
      });
    };
    canvas->Bind(wxEVT_MENU_OPEN, open);
    ClickAt(canvas, WidgetPoint(on), wxMOUSE_BTN_RIGHT);
    PumpUntil([&] { return *chosen; }, 3s);
    Pump();
    canvas->Unbind(wxEVT_MENU_OPEN, open);
    EXPECT_TRUE(*chosen) << "no menu";
  }
};

TEST_F(PropSheetGuiTest, AButtonClickedOnTheCanvasShowsTheButtonSheet) {
  Start();
  ClickOnCanvas(button);
  ASSERT_TRUE(Shows(SHEET_BUTTON)) << ShownSheetKind();
  EXPECT_TRUE(ShownSheet()->IsShown());
  ClickTab(PAGEKIND_LABEL);
  Screenshot("properties-sheet-1.png");
  // The background: the page sheet; hidden through the command again.
  ClickAt(Canvas(), PagePoint(page, {600, 400}));
  EXPECT_TRUE(Shows(SHEET_PAGE)) << ShownSheetKind();
  ToggleProperties();
  EXPECT_TRUE(PumpUntil([] { return ShownSheet() == nullptr; }, 5s));
  EXPECT_FALSE(CPropSheetMgr::GetInstance()->IsVisible());
}

TEST_F(PropSheetGuiTest, ALabelTypedWithACharacterFromTheGridIsOneEntryAndTheCanvasShowsIt) {
  Start();
  ClickOnCanvas(button);
  ASSERT_TRUE(Shows(SHEET_BUTTON));
  ClickTab(PAGEKIND_LABEL);
  auto* edit = SheetControl<wxTextCtrl>(pagectl::LABEL_EDIT);
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(edit->GetValue(), "Play");
  Append(edit, " Caf");
  ClickCharacter(2, 4);  // é
  EXPECT_EQ(HistoryCount(), 0);
  // The canvas previews it before anything is submitted.
  CButtonWidget* widget = ButtonWidget();
  ASSERT_NE(widget, nullptr);
  EXPECT_EQ(widget->GetLabel()->GetText(), "Play Caf\xE9");
  ClickTab(PAGEKIND_APPEARANCE);  // the page is left
  EXPECT_EQ(HistoryCount(), 1);
  EXPECT_EQ(button->GetLabel(), "Play Caf\xE9");
  EXPECT_EQ(ButtonWidget()->GetLabel()->GetText(), "Play Caf\xE9");
  UndoKey(button);
  EXPECT_EQ(button->GetLabel(), "Play");
  ClickTab(PAGEKIND_LABEL);
  EXPECT_EQ(SheetControl<wxTextCtrl>(pagectl::LABEL_EDIT)->GetValue(), "Play");
  RedoKey(button);
  EXPECT_EQ(SheetControl<wxTextCtrl>(pagectl::LABEL_EDIT)->GetValue(),
            wxString::FromUTF8("Play Caf\xC3\xA9"));
}

TEST_F(PropSheetGuiTest, AWidthTypedAndLeftIsOneEntry) {
  Start();
  ClickOnCanvas(button);
  ASSERT_TRUE(Shows(SHEET_BUTTON));
  ClickTab(PAGEKIND_DIMENSIONS);
  auto* width = SheetControl<wxTextCtrl>(std::string(pagectl::FIELD) + "width");
  ASSERT_NE(width, nullptr);
  TypeInto(width, "12x0");
  EXPECT_EQ(width->GetValue(), "120");
  Key(WXK_TAB);  // leaving the field submits it
  EXPECT_EQ(HistoryCount(), 1);
  EXPECT_EQ(button->GetStoredDimension().width, 120);
  ClickOn(width);  // unchanged: nothing more
  Key(WXK_TAB);
  EXPECT_EQ(HistoryCount(), 1);
  UndoKey(button);
  EXPECT_EQ(width->GetValue(), "60");
  RedoKey(button);
  EXPECT_EQ(width->GetValue(), "120");
}

TEST_F(PropSheetGuiTest, AnImageImportedForAPanelIsOneEntryAndBadOnesAreRefused) {
  Start([](CDataManager& m) {
    for (int d = 0; d < m.GetDeviceCountEx(false); ++d)
      if (CDeviceElement* device = m.GetDeviceAt(d, false); device->GetLabel() == "TV")
        if (auto* panel = dynamic_cast<CPanelElement*>(device->GetPage(0, false)->GetItem(1, false)))
          panel->SetPosition(tagPosition{200, 200});
  });
  wxImage picture(48, 24);
  picture.SetRGB(wxRect(0, 0, 48, 24), 200, 30, 30);
  const fs::path good = dir / "panel.png";
  ASSERT_TRUE(picture.SaveFile(good.string(), wxBITMAP_TYPE_PNG));
  const fs::path bad = dir / "bad.png";
  std::ofstream(bad) << "no picture here";
  ClickOnCanvas(panel);
  ASSERT_TRUE(Shows(SHEET_PANEL)) << ShownSheetKind();
  ClickTab(PAGEKIND_APPEARANCE);
  const std::vector<onscreen::tagBoxSeen> refusal = ImportReleased(bad, true);
  ASSERT_EQ(refusal.size(), 1u);
  EXPECT_EQ(refusal[0].kind, onscreen::BoxKind::Error) << refusal[0].Whole();
  EXPECT_TRUE(refusal[0].closed);
  EXPECT_EQ(HistoryCount(), 0);
  const std::vector<onscreen::tagBoxSeen> none = ImportReleased(good);
  EXPECT_TRUE(none.empty()) << none[0].Whole();
  EXPECT_EQ(HistoryCount(), 1);
  ASSERT_NE(panel->GetImageSource(), nullptr);
  EXPECT_EQ(panel->GetImageSource()->GetWidth(), 48);
  EXPECT_EQ(panel->GetDimension().width, 48);
  UndoKey(panel);
  EXPECT_EQ(panel->GetImageSource(), nullptr);
  RedoKey(panel);
  EXPECT_NE(panel->GetImageSource(), nullptr);
}

// The system device clicked in the tree while the canvas shows a page, as a
// user meets them: the window stays on the system sheet while its pages are
// worked in.
TEST_F(PropSheetGuiTest, ExtenderTicksAndAddressesOnTheSystemSheet) {
  // Extender 3 is the one the TV is routed through.
  Start([](CDataManager& m) {
    CExtenderElement* den = m.CreateExtender(true);
    den->SetIdentifier(3);
    den->SetExtenderType(EXTENDER_ADVANCED);
    den->SetName("Den");
    m.AppendExtender(den);
    for (int d = 0; d < m.GetDeviceCountEx(false); ++d)
      if (CDeviceElement* device = m.GetDeviceAt(d, false); device->GetLabel() == "TV")
        device->SetExtender(den);
  });
  CExtenderElement* den = Model().FindExtenderByNumber(3);
  ASSERT_NE(den, nullptr);
  ClickInTree(system);
  ASSERT_TRUE(Shows(SHEET_SYSTEM)) << ShownSheetKind();
  ClickTab(PAGEKIND_EXTENDERS);
  auto* list = SheetControl<wxListCtrl>(pagectl::EXTENDER_LIST);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->GetItemText(10), "Extender A");
  auto clickCheck = [&](int row) { ClickListCheck(list, row); };
  clickCheck(10);
  CExtenderElement* e = nullptr;
  EXPECT_TRUE(PumpUntil([&] { return (e = Model().FindExtenderByNumber(10)) != nullptr; }, 3s));
  ASSERT_NE(e, nullptr);
  EXPECT_TRUE(list->IsItemChecked(10));
  EXPECT_EQ(HistoryCount(), 1);
  EXPECT_EQ(list->GetItemText(10, 1), "Basic");
  Screenshot("properties-sheet-4.png");
  // Referenced: the warning answered Cancel keeps it ticked and in place.
  bool warned = false;
  Meet("Kelvora Plus", [&warned](wxDialog* warning) {
    warned = true;
    Shot("extender-warning");
    ClickOn(warning->FindWindow(wxID_CANCEL));
  });
  const std::size_t dialogs = g_watch->Met().size();
  clickCheck(3);
  EXPECT_TRUE(PumpUntil([&] { return warned; }, 5s));
  EXPECT_EQ(g_watch->Met().size(), dialogs + 1);
  EXPECT_TRUE(list->IsItemChecked(3));
  EXPECT_EQ(Model().FindExtenderByNumber(3), den);
  EXPECT_EQ(device->GetExtender(), den);
  EXPECT_EQ(HistoryCount(), 1);
  EXPECT_EQ(ShownSheetKind(), SHEET_SYSTEM);
  // A fixed address for extender 10: one entry; an octet of 300 then gets
  // a clear message and no entry.
  ClickRow(list, 10);
  ASSERT_EQ(list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED), 10);
  auto* fixed = SheetControl<wxCheckBox>(pagectl::FIXED_ADDRESS);
  ASSERT_NE(fixed, nullptr);
  ASSERT_TRUE(fixed->IsEnabled());
  // The address row reached with the keyboard.
  Key('F', wxMOD_ALT);  // &Fixed address
  EXPECT_EQ(HistoryCount(), 2);
  // The command puts a changed copy of the extender in its place.
  e = Model().FindExtenderByNumber(10);
  ASSERT_NE(e, nullptr);
  EXPECT_TRUE(e->UsesNetworkAddress());
  EXPECT_TRUE(fixed->GetValue());
  const tagNetworkAddress before = e->GetNetworkAddress();
  auto* octet = SheetControl<wxTextCtrl>(std::string(pagectl::ADDRESS) + "3");
  ASSERT_NE(octet, nullptr);
  ASSERT_TRUE(octet->IsEnabled());
  for (int i = 0; i < 4 && wxWindow::FindFocus() != octet; ++i) Key(WXK_TAB);
  ASSERT_EQ(wxWindow::FindFocus(), octet);
  Key('A', wxMOD_CONTROL);
  Type("300");
  const std::size_t messages = BoxMark();
  Answer(onscreen::Return());
  Key(WXK_TAB);
  ASSERT_TRUE(WaitForBoxes(messages, 1));
  ASSERT_EQ(BoxesSince(messages).size(), 1u);
  EXPECT_EQ(BoxesSince(messages)[0].Whole(), "Each part of the address is a number from 0 to 255.");
  EXPECT_EQ(HistoryCount(), 2);
  EXPECT_TRUE(e->GetNetworkAddress() == before);
  EXPECT_TRUE(e->UsesNetworkAddress());
  EXPECT_EQ(ShownSheetKind(), SHEET_SYSTEM);
}

// An extender's fixed address is one control: typing replaces the 0 a
// field shows, a full field and "." move on, and the whole address is one
// command, submitted when the control is left.
TEST_F(PropSheetGuiTest, TheFixedAddressIsTypedThroughAndSubmittedOnce) {
  Start([](CDataManager& m) {
    CExtenderElement* hall = m.CreateExtender(true);
    hall->SetIdentifier(5);
    hall->SetName("Hall");
    m.AppendExtender(hall);
  });
  ClickInTree(system);
  ASSERT_TRUE(Shows(SHEET_SYSTEM)) << ShownSheetKind();
  ClickTab(PAGEKIND_EXTENDERS);
  auto* list = SheetControl<wxListCtrl>(pagectl::EXTENDER_LIST);
  ASSERT_NE(list, nullptr);
  ClickRow(list, 5);
  ASSERT_EQ(list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED), 5);
  auto* fixed = SheetControl<wxCheckBox>(pagectl::FIXED_ADDRESS);
  ASSERT_NE(fixed, nullptr);
  ClickBox(fixed);
  ASSERT_TRUE(PumpUntil([&] { return HistoryCount() == 1; }, 5s));
  CExtenderElement* hall = Model().FindExtenderByNumber(5);
  ASSERT_NE(hall, nullptr);
  ASSERT_TRUE(hall->UsesNetworkAddress());
  auto* first = SheetControl<wxTextCtrl>(std::string(pagectl::ADDRESS) + "0");
  ASSERT_NE(first, nullptr);
  ASSERT_TRUE(first->IsEnabled());
  EXPECT_EQ(first->GetValue(), "0");
  ClickOn(first);
  Type("192.168.1.20");
  for (int i = 0; i < 4; ++i) {
    auto* field = SheetControl<wxTextCtrl>(std::string(pagectl::ADDRESS) + std::to_string(i));
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->GetValue(), std::vector<wxString>({"192", "168", "1", "20"})[static_cast<std::size_t>(i)]) << i;
  }
  // Nothing submitted while the control has the keyboard; once on leaving it.
  EXPECT_EQ(HistoryCount(), 1);
  Key(WXK_TAB);
  EXPECT_TRUE(PumpUntil([&] { return HistoryCount() == 2; }, 5s));
  Pump(300ms);
  EXPECT_EQ(HistoryCount(), 2);
  hall = Model().FindExtenderByNumber(5);
  ASSERT_NE(hall, nullptr);
  const tagIpAddress typed(192, 168, 1, 20);
  EXPECT_TRUE(hall->GetNetworkAddress().address == typed);
}

TEST_F(PropSheetGuiTest, NothingSelectedShowsTheEmptySheet) {
  Start();
  ClickOnCanvas(button);
  ASSERT_TRUE(Shows(SHEET_BUTTON));
  // View > Close All Pa&ges.
  MenuCommand('V', {'g'});
  ASSERT_TRUE(PumpUntil([&] { return Canvas()->GetPageCount() == 0; }, 5s));
  ASSERT_TRUE(Shows(SHEET_EMPTY)) << ShownSheetKind();
  EXPECT_TRUE(ShownSheet()->IsShown());
  Screenshot("properties-sheet-0.png");
}

// F7 in any control of the properties window commits what the page holds
// and lets the view the window follows select its next item (the same one
// when it is the only one); the keyboard stays in the window.
TEST_F(PropSheetGuiTest, F7InAFieldOfTheWindowCommitsItAndTheCanvasSelectsItsNextItem) {
  Start();
  ClickOnCanvas(button);
  ASSERT_TRUE(Shows(SHEET_BUTTON));
  ClickTab(PAGEKIND_LABEL);
  auto* edit = SheetControl<wxTextCtrl>(pagectl::LABEL_EDIT);
  ASSERT_NE(edit, nullptr);
  Append(edit, " Now");
  ASSERT_TRUE(KeyboardInSheet());
  EXPECT_EQ(HistoryCount(), 0);
  Key(WXK_F7);
  // The button's label was committed, then the panel chosen on the canvas.
  EXPECT_TRUE(PumpUntil([&] { return button->GetLabel() == "Play Now"; }, 3s))
      << button->GetLabel();
  EXPECT_EQ(HistoryCount(), 1);
  ASSERT_TRUE(Shows(SHEET_PANEL)) << ShownSheetKind();
  EXPECT_TRUE(PumpUntil([] { return KeyboardInSheet(); }, 3s));
  // Again from whatever control has the keyboard now: back to the button.
  Key(WXK_F7);
  ASSERT_TRUE(Shows(SHEET_BUTTON)) << ShownSheetKind();
  EXPECT_TRUE(PumpUntil([] { return KeyboardInSheet(); }, 3s));
  EXPECT_EQ(HistoryCount(), 1);
  EXPECT_EQ(SheetControl<wxTextCtrl>(pagectl::LABEL_EDIT)->GetValue(), "Play Now");

  // With the panel deleted the button is the page's only item: F7 keeps
  // it selected, and what was typed is committed all the same.
  ClickOnCanvas(panel);
  ASSERT_TRUE(Shows(SHEET_PANEL)) << ShownSheetKind();
  Key(WXK_DELETE);
  ASSERT_TRUE(PumpUntil([&] { return panel->IsDeleted(); }, 3s));
  ClickOnCanvas(button);
  ASSERT_TRUE(Shows(SHEET_BUTTON)) << ShownSheetKind();
  ClickTab(PAGEKIND_LABEL);
  const int edits = HistoryCount();
  EXPECT_EQ(SheetControl<wxTextCtrl>(pagectl::LABEL_EDIT)->GetValue(), "Play Now");
  TypeInto(SheetControl<wxTextCtrl>(pagectl::LABEL_EDIT), "Play Again");
  Key(WXK_F7);
  EXPECT_TRUE(PumpUntil([&] { return button->GetLabel() == "Play Again"; }, 3s))
      << button->GetLabel();
  EXPECT_EQ(HistoryCount(), edits + 1);
  EXPECT_EQ(ShownSheetKind(), SHEET_BUTTON);
  EXPECT_TRUE(PumpUntil([] { return KeyboardInSheet(); }, 3s));
}

// Edit Actions from the canvas's menu and a double-click on a device's
// keys item show the window on their page and hand it the keyboard.
TEST_F(PropSheetGuiTest, EditActionsAndTheKeysItemHandTheKeyboardToTheWindow) {
  OpenProject();
  OpenOnCanvas(page);
  if (CPropSheetMgr::GetInstance()->IsVisible()) ToggleProperties();
  ASSERT_TRUE(PumpUntil([] { return ShownSheet() == nullptr; }, 5s));
  ChooseFromCanvasMenu(button, ID_EDIT_ACTIONS);
  ASSERT_TRUE(Shows(SHEET_BUTTON)) << ShownSheetKind();
  EXPECT_TRUE(PumpUntil([] { return ActivePageKind() == PAGEKIND_LABEL; }, 3s)) << ActivePageKind();
  EXPECT_TRUE(PumpUntil([] { return KeyboardInSheet(); }, 3s));

  // The keys item is the device item's first child.
  const wxTreeItemId deviceItem = FindTreeItem(Tree(), Tree()->GetRootItem(), device);
  ASSERT_TRUE(deviceItem.IsOk());
  wxTreeItemIdValue cookie;
  const wxTreeItemId keys = Tree()->GetFirstChild(deviceItem, cookie);
  ASSERT_TRUE(keys.IsOk());
  ClickAt(Tree(), ItemPoint(Tree(), deviceItem));
  ASSERT_FALSE(KeyboardInSheet());
  DoubleClickAt(Tree(), ItemPoint(Tree(), keys));
  ASSERT_TRUE(Shows(SHEET_DEVICE)) << ShownSheetKind();
  EXPECT_TRUE(PumpUntil([] { return ActivePageKind() == PAGEKIND_HARD_KEYS; }, 3s))
      << ActivePageKind();
  EXPECT_TRUE(PumpUntil([] { return KeyboardInSheet(); }, 3s));
}

// Properties from the canvas's menu: with the window hidden it shows the
// sheet of what was clicked and hands it the keyboard; chosen again, it
// hides the window, and what was typed there reaches the project.
TEST_F(PropSheetGuiTest, TheCanvasMenusPropertiesShowsAndHidesTheWindow) {
  OpenProject();
  OpenOnCanvas(page);
  if (CPropSheetMgr::GetInstance()->IsVisible()) ToggleProperties();
  ASSERT_TRUE(PumpUntil([] { return ShownSheet() == nullptr; }, 5s));
  ChooseFromCanvasMenu(button, ID_PROPERTIES_WINDOW);
  ASSERT_TRUE(Shows(SHEET_BUTTON)) << ShownSheetKind();
  EXPECT_TRUE(CPropSheetMgr::GetInstance()->IsVisible());
  EXPECT_TRUE(PumpUntil([] { return KeyboardInSheet(); }, 3s));
  ClickTab(PAGEKIND_LABEL);
  auto* edit = SheetControl<wxTextCtrl>(pagectl::LABEL_EDIT);
  ASSERT_NE(edit, nullptr);
  TypeInto(edit, "Typed");
  ChooseFromCanvasMenu(button, ID_PROPERTIES_WINDOW);
  EXPECT_TRUE(PumpUntil([] { return !CPropSheetMgr::GetInstance()->IsVisible(); }, 5s));
  EXPECT_EQ(button->GetLabel(), "Typed");
  // Hiding leaves the keyboard where it was, not in the hidden window.
  EXPECT_FALSE(KeyboardInSheet());
  // Shown again, for the tests after this one.
  ShowProperties();
}

// The grid and action-icon windows, opened from the View menu: every change
// made in them reaches the open canvas at once.
TEST_F(PropSheetGuiTest, TheSettingsWindowsReachTheOpenCanvas) {
  Start();
  // View > Grid and border settings: the menu's last entry but one, reached
  // with Up from the open menu once it has the keyboard.
  auto gridSettingsCommand = [this] {
    // The main window has the keyboard after a click on its canvas.
    ClickAt(Canvas(), PagePoint(page, {600, 400}));
    auto done = std::make_shared<bool>(false);
    CMainFrame* frame = Frame();
    frame->Bind(wxEVT_MENU_OPEN, [frame, done](wxMenuEvent& event) {
      event.Skip();
      if (*done) return;
      *done = true;
      frame->CallAfter([] {
        wxMilliSleep(300);
        wxUIActionSimulator sim;
        for (int key : {WXK_UP, WXK_UP, WXK_RETURN}) {
          sim.Char(key);
          wxMilliSleep(100);
        }
      });
    });
    Key('V', wxMOD_ALT);
    Pump();
  };
  // The keys may reach the menu before it took the keyboard on a loaded
  // machine: the user then closes the menu and tries again.
  auto switchGridWindow = [&](bool shown) {
    for (int attempt = 0; attempt < 3; ++attempt) {
      gridSettingsCommand();
      if (PumpUntil([shown] { return CGridBorderSettingsDlg::IsInstanceVisible() == shown; }, 3s))
        return true;
      Key(WXK_ESCAPE);
      Key(WXK_ESCAPE);
      Pump();
    }
    return false;
  };
  ASSERT_TRUE(switchGridWindow(true));
  CGridBorderSettingsDlg* grid = CGridBorderSettingsDlg::GetInstance();
  auto* columns = static_cast<wxTextCtrl*>(grid->FindWindow(IDC_GRID_COLUMNS));
  ASSERT_NE(columns, nullptr);
  const struct {
    const char* typed;
    int shown;
  } edits[] = {{"99", 63}, {"17", 17}, {"1", 2}};
  for (const auto& e : edits) {
    SCOPED_TRACE(e.typed);
    TypeInto(columns, e.typed);
    Key(WXK_TAB);
    EXPECT_EQ(columns->GetValue(), std::to_string(e.shown));
    // The grid the canvas draws.
    EXPECT_TRUE(
        PumpUntil([&] { return CPageGridBorder::GetInstance()->GetColumns() == e.shown; }, 3s))
        << CPageGridBorder::GetInstance()->GetColumns();
  }
  auto showsGrid = [this] {
    bool shown = false, onTop = false;
    Canvas()->GetGridDisplay(shown, onTop);
    return shown;
  };
  const bool gridShown = showsGrid();
  ClickBox(grid->FindWindow(IDC_SHOW_GRID));
  EXPECT_TRUE(PumpUntil([&] { return showsGrid() != gridShown; }, 3s));
  ClickBox(grid->FindWindow(IDC_SHOW_GRID));
  EXPECT_TRUE(PumpUntil([&] { return showsGrid() == gridShown; }, 3s));
  ASSERT_TRUE(switchGridWindow(false));

  // The action icons: each box the canvas's icons follow.
  ClickAt(Canvas(), PagePoint(page, {600, 400}));
  MenuCommand('V', {'a'});
  ASSERT_TRUE(PumpUntil([] { return CActionIconSettingsDlg::IsInstanceVisible(); }, 3s));
  CActionIconSettingsDlg* icons = CActionIconSettingsDlg::GetInstance();
  for (int box :
       {1467, 1288, static_cast<int>(IDC_ICONS_MASTER), static_cast<int>(IDC_ICONS_MASTER)}) {
    SCOPED_TRACE(box);
    const std::uint32_t before = CEditorRegistry::GetRegistryValue("Show Button Icons");
    ClickBox(icons->FindWindow(box));
    const std::uint32_t after = CEditorRegistry::GetRegistryValue("Show Button Icons");
    EXPECT_NE(after, before);
    EXPECT_TRUE(
        PumpUntil([&] { return CActionIconOverlay::GetInstance()->GetShowMask() == after; }, 3s))
        << CActionIconOverlay::GetInstance()->GetShowMask();
  }
  ClickAt(Canvas(), PagePoint(page, {600, 400}));
  MenuCommand('V', {'a'});
  ASSERT_TRUE(PumpUntil([] { return !CActionIconSettingsDlg::IsInstanceVisible(); }, 3s));
}

// Hide Action Icons from the canvas's menu: the action-icon settings window
// shows the switch at once while it is open, and after being shown again.
TEST_F(PropSheetGuiTest, HideActionIconsShowsInTheActionIconSettingsWindow) {
  Start();
  const std::uint32_t before = CEditorRegistry::GetRegistryValue("Show Button Icons");
  MenuCommand('V', {'a'});  // View > Action icon settings
  ASSERT_TRUE(PumpUntil([] { return CActionIconSettingsDlg::IsInstanceVisible(); }, 3s));
  auto master = [] {
    return static_cast<wxCheckBox*>(
        CActionIconSettingsDlg::GetInstance()->FindWindow(IDC_ICONS_MASTER));
  };
  ASSERT_NE(master(), nullptr);
  const bool shown = master()->GetValue();
  EXPECT_EQ(shown, (before & 1u) == 0);  // bit 0 hides them all
  ChooseFromCanvasMenu(button, ID_HIDE_ACTION_ICONS);
  EXPECT_EQ(CEditorRegistry::GetRegistryValue("Show Button Icons"), before ^ 1u);
  EXPECT_NE(master()->GetValue(), shown);
  // Hidden, switched back, shown again: the window shows the value.
  MenuCommand('V', {'a'});
  ASSERT_TRUE(PumpUntil([] { return !CActionIconSettingsDlg::IsInstanceVisible(); }, 3s));
  ChooseFromCanvasMenu(button, ID_HIDE_ACTION_ICONS);
  EXPECT_EQ(CEditorRegistry::GetRegistryValue("Show Button Icons"), before);
  MenuCommand('V', {'a'});
  ASSERT_TRUE(PumpUntil([] { return CActionIconSettingsDlg::IsInstanceVisible(); }, 3s));
  EXPECT_EQ(master()->GetValue(), shown);
  MenuCommand('V', {'a'});
}

#ifdef KP_WITH_BINFORGE
// The edits made in the windows reach the remote: saved with Ctrl+S, read
// back equal, compiled by the shared compiler.
TEST_F(PropSheetGuiTest, EditsSurviveSaveReopenAndTheCompiler) {
  Start();
  ClickOnCanvas(button);
  ASSERT_TRUE(Shows(SHEET_BUTTON));
  ClickTab(PAGEKIND_LABEL);
  auto* edit = SheetControl<wxTextCtrl>(pagectl::LABEL_EDIT);
  ASSERT_NE(edit, nullptr);
  Append(edit, " Caf");
  ClickCharacter(2, 4);
  ClickTab(PAGEKIND_DIMENSIONS);
  auto* width = SheetControl<wxTextCtrl>(std::string(pagectl::FIELD) + "width");
  ASSERT_NE(width, nullptr);
  TypeInto(width, "120");
  Key(WXK_TAB);
  wxImage picture(48, 24);
  picture.SetRGB(wxRect(0, 0, 48, 24), 20, 120, 200);
  const fs::path png = dir / "panel.png";
  ASSERT_TRUE(picture.SaveFile(png.string(), wxBITMAP_TYPE_PNG));
  ClickOnCanvas(panel);
  ASSERT_TRUE(Shows(SHEET_PANEL));
  ClickTab(PAGEKIND_APPEARANCE);
  EXPECT_TRUE(ImportReleased(png).empty());
  ASSERT_EQ(HistoryCount(), 3);

  // Saved from its key into the project's file, then read back.
  ClickOnCanvas(panel);
  Key('S', wxMOD_CONTROL);
  ASSERT_TRUE(PumpUntil([&] { return !doc->IsModified(); }, 20s));
  CEditorDoc back(*g_app);
  ASSERT_TRUE(back.OnOpenDocument(doc->GetPathName()));
  std::string label;
  int buttonWidth = 0, panelWidth = 0;
  CDataManager& m = *back.GetDataManager();
  for (int d = 0; d < m.GetDeviceCountEx(false); ++d) {
    CDeviceElement* dev = m.GetDeviceAt(d, false);
    for (int p = 0; dev && p < dev->GetPageCount(false); ++p) {
      CPageElement* pg = dev->GetPage(p, false);
      for (int i = 0; i < pg->GetItemCount(false); ++i) {
        CItemElement* item = pg->GetItem(i, false);
        if (auto* b = dynamic_cast<CButtonElement*>(item); b && dev->GetLabel() == "TV") {
          label = b->GetLabel();
          buttonWidth = b->GetStoredDimension().width;
        }
        if (auto* pn = dynamic_cast<CPanelElement*>(item); pn && dev->GetLabel() == "TV")
          panelWidth = pn->GetImageSource() ? pn->GetImageSource()->GetWidth() : 0;
      }
    }
  }
  EXPECT_EQ(label, "Play Caf\xE9");
  EXPECT_EQ(buttonWidth, 120);
  EXPECT_EQ(panelWidth, 48);

  const fs::path folder = dir / "compiled";
  fs::create_directories(folder);
  auto writer = CXmlParserFactory().CreateXmlParser(4, 1);
  ASSERT_TRUE(m.Save(folder.string(), "PanelCraft.xml", writer.get(), true, "Kelvora Plus 1.0.9.0"))
      << m.GetLastFileError();
  const fs::path out = folder / "default.bin";
  const bool compiled = BinForge((folder / "PanelCraft.xml").c_str(), out.c_str(), "TX1400", 0);
  char* error = BinForge_GetError();
  EXPECT_TRUE(compiled) << (error ? error : "");
  BinForge_FreeText(error);
  const std::vector<uint8_t> image = bftest::ReadFile(out.string());
  ASSERT_FALSE(image.empty());
  const bftest::CheckReport report = bftest::CheckImage(image, nullptr);
  EXPECT_TRUE(report.ok()) << report.text();
  // The label as UTF-8: "é" through the font mapping (U+00E9) or, without
  // one, the private-use form U+F0E9.
  const std::string text(image.begin(), image.end());
  const bool found = text.find("Play Caf\xC3\xA9") != std::string::npos ||
                     text.find("Play Caf\xEF\x83\xA9") != std::string::npos;
  EXPECT_TRUE(found);
}
#endif

}  // namespace

int main(int argc, char** argv) {
  editorgui::tagProgram program;
  program.name = "editor_propertypages_gui_test";
  program.home = "/tmp/editor_propertypages_gui_test";
  return editorgui::Main(argc, argv, program);
}
