// The properties window manager: which sheet a selection gets, how the
// shown sheet follows broadcasts, and what it drops or forgets when the
// shown objects or their document go.
#include <gtest/gtest.h>

#include "PropTestKit.h"
#include "model/datamanager/IXml.h"
#include "model/undoredo/ButtonCommands.h"
#include "model/undoredo/ItemCommands.h"
#include "model/undoredo/PageCommands.h"
#include "propertypages/core/LabelPage.h"

using namespace proptest;

namespace {

// A sheet window that records what the manager asks of it.
class FakeWindow : public ISheetWindow {
 public:
  // The parameter hides the member of the same name, so the initialiser stores the address of the
  // sheet passed in. The window does not own that sheet.
  explicit FakeWindow(CPropertiesPropSheet& sheet) : sheet(&sheet) {}
  // Like the dialog: a window that ends first tells the manager.
  ~FakeWindow() override {
    // OnSheetGone sets gone when the manager lets go first, and then the stored sheet pointer is
    // not used again. HasInstance comes before GetInstance because GetInstance would make a new
    // manager just to be told of an old sheet.
    if (!gone && CPropSheetMgr::HasInstance()) CPropSheetMgr::GetInstance()->ForgetSheet(sheet);
  }
  CPropertiesPropSheet* sheet;
  void ShowAt(int x, int y, int width, int height) override {
    shown = true;
    this->x = x;
    this->y = y;
    // A width or height of zero or less means "keep the size": ShowAt(5, 5, 0, 0) on a new window
    // moves it and leaves it 300 by 200. The corner is taken as given, negative values included.
    if (width > 0) w = width;
    if (height > 0) h = height;
  }
  void HideSheet() override { shown = false; }
  bool IsSheetShown() const override { return shown; }
  void GetSheetRect(int& rx, int& ry, int& rw, int& rh) const override {
    rx = x;
    ry = y;
    rw = w;
    rh = h;
  }
  void SelectPageIndex(int index) override { selected = index; }
  void FocusActivePage() override { ++focused; }
  // From here on the destructor stays silent, since the sheet it would name may no longer exist.
  void OnSheetGone() override { gone = true; }
  bool gone = false;
  bool shown = false;
  int x = 0, y = 0, w = 300, h = 200, selected = -1, focused = 0;
};

// Stands in for the maker of real sheet windows and owns what it makes; the manager gets plain
// pointers. A test keeps it as a local, so the windows end with the test body, before TearDown
// destroys the manager, and each one not yet marked gone reports to ForgetSheet.
struct WindowFactory {
  // Filled in the order the manager builds its sheets, so the index equals the sheet kind, which
  // the tests rely on: windows[4] belongs to SHEET_SYSTEM. Holding pointers keeps each window's
  // address valid while the vector grows.
  std::vector<std::unique_ptr<FakeWindow>> windows;
  bool fail = false;
  void Install() {
    // The factory function captures this object, so it must not be called after the object is
    // gone; the destructor takes it out again. The fail flag is read at each call, not at
    // installation.
    CPropSheetMgr::SetSheetWindowFactory([this](CPropertiesPropSheet& sheet) -> ISheetWindow* {
      if (fail) return nullptr;
      windows.push_back(std::make_unique<FakeWindow>(sheet));
      return windows.back().get();
    });
  }
  // The destructor body runs before the members are destroyed, so the manager can ask for no new
  // window while the old ones are going.
  ~WindowFactory() { CPropSheetMgr::SetSheetWindowFactory(nullptr); }
};

class PropSheetMgrTest : public ManagerTest {
 protected:
  // A view's submit: executed, recorded, broadcast with the view as sender.
  void Submit(View& view, std::unique_ptr<CCommand> command) {
    // The pointer is taken before the move empties the unique_ptr. It stays usable for the
    // broadcast because the history keeps the executed command.
    CCommand* raw = command.get();
    // A failed ASSERT leaves only this helper, so the broadcast is skipped but the calling test
    // goes on.
    ASSERT_TRUE(doc.history->ExecuteCommand(std::move(command), true));
    // The cast starts from CCommand*, the type that receivers cast the void pointer back to. The
    // view is the sender, unlike with Undo and Redo, where the history itself starts the
    // broadcast.
    doc.UpdateAllViewsAndProperties(&view, raw->GetHint(), static_cast<void*>(raw));
  }
};

TEST_F(PropSheetMgrTest, NothingActsBeforeTheSheetsExist) {
  ASSERT_EQ(mgr, CPropSheetMgr::GetInstance());
  View view(IPropertySelectionView::VIEWKIND_TREE, &doc);
  // These calls are dropped rather than saved up: the view handed over here is not remembered, as
  // the null active view below shows.
  mgr->Show(true);
  mgr->SetActiveView(&view, 2);
  mgr->SetActivePage(3);
  mgr->OnUpdate(nullptr, HINT_BUTTON_LABEL, nullptr);
  EXPECT_FALSE(mgr->IsVisible());
  EXPECT_EQ(mgr->GetActiveView(), nullptr);
  EXPECT_EQ(mgr->GetCurrentSheet(), nullptr);
  EXPECT_TRUE(mgr->CreateSheets());
  EXPECT_FALSE(mgr->CreateSheets());  // once only
}

TEST_F(PropSheetMgrTest, PositionIsStoredAtDestructionAndRestoredWithTheSheets) {
  mgr->SetPosition(120, 45);
  // Destroying the manager is what writes the position, so the registry is read only after this
  // call. It also leaves mgr dangling until GetInstance makes a new manager below.
  CPropSheetMgr::DestroyInstance();
  EXPECT_FALSE(CPropSheetMgr::HasInstance());
  EXPECT_EQ(CEditorRegistry::GetRegistryValue("Property Position X"), 120u);
  mgr = CPropSheetMgr::GetInstance();
  // A fresh manager is asked for its position only once its sheets are built, since restoring
  // belongs to CreateSheets.
  ASSERT_TRUE(mgr->CreateSheets());
  EXPECT_EQ(mgr->GetPositionX(), 120);
  EXPECT_EQ(mgr->GetPositionY(), 45);
  CPropSheetMgr::DestroyInstance();
  CPropSheetMgr::DestroyInstance();  // harmless
}

TEST_F(PropSheetMgrTest, SheetsHoldTheirPagesInTabOrder) {
  ASSERT_TRUE(mgr->CreateSheets());
  // The outer index is the sheet kind and each row lists page kinds from the first tab to the
  // last; sheet 4, for instance, opens with page 19 and then 5. The loop runs to SHEET_COUNT and
  // indexes this table, so a new sheet kind needs a row here.
  const std::vector<std::vector<int>> expected = {
      {0},           {1, 6, 2, 4}, {6, 2, 4, 18}, {6, 17},   {19, 5, 8, 7, 13, 12},
      {6, 3, 5, 15}, {6, 2, 4},    {6, 2, 4},     {6, 9, 5}, {6, 10, 11},
      {6, 14, 5},    {6, 16, 5}};
  for (int kind = 0; kind < SHEET_COUNT; ++kind) {
    CPropertiesPropSheet* sheet = mgr->GetSheet(kind);
    // This has to be an ASSERT: the next lines go through the pointer.
    ASSERT_NE(sheet, nullptr);
    std::vector<int> pages;
    for (int i = 0; i < sheet->GetPageCount(); ++i)
      pages.push_back(sheet->GetPage(i)->GetPageKind());
    EXPECT_EQ(pages, expected[static_cast<std::size_t>(kind)]) << "sheet " << kind;
  }
}

// A sheet comes up where the last one stood, moved only as far as it takes
// to stay on the screen.
TEST(SheetPlacementTest, ASheetStaysInsideTheWorkArea) {
  struct Case {
    const char* what;
    int x, y, width, height;
    int wantX, wantY;
  } cases[] = {
      {"fits where it was", 100, 200, 400, 300, 100, 200},
      {"a taller sheet low on the screen moves up", 100, 600, 400, 700, 100, 324},
      {"too far right moves left", 1000, 10, 400, 300, 880, 10},
      {"above and left of the area comes inside", -50, -20, 400, 300, 0, 0},
      {"larger than the area keeps its corner on it", 300, 300, 1500, 1200, 0, 0},
  };
  for (const Case& c : cases) {
    // KeepSheetInArea changes its first two arguments in place, so it works on copies of the
    // constant case.
    int x = c.x, y = c.y;
    KeepSheetInArea(x, y, c.width, c.height, 0, 0, 1280, 1024);
    EXPECT_EQ(x, c.wantX) << c.what;
    EXPECT_EQ(y, c.wantY) << c.what;
  }
  int x = 5000, y = 5000;
  // An area of zero size counts as unknown. Clamping to it would pull the sheet to the corner, so
  // the position has to come back unchanged.
  KeepSheetInArea(x, y, 400, 300, 0, 0, 0, 0);
  EXPECT_EQ(x, 5000) << "no work area known: left alone";
}

TEST(SheetChoiceTest, EveryTreeKind) {
  // Every number up to past the last kind: those not listed take the empty
  // sheet.
  const std::pair<int, tagSheetChoice> table[] = {
      {TREEKIND_SYSTEM_DEVICE, {SHEET_SYSTEM, true}},
      {TREEKIND_HOME_DEVICE, {SHEET_DEVICE, false}},
      {TREEKIND_DEVICE, {SHEET_DEVICE, false}},
      {TREEKIND_DEVICE_HIDDEN, {SHEET_DEVICE, false}},
      {TREEKIND_UNUSED_5, {SHEET_DEVICE, false}},
      {TREEKIND_PAGE, {SHEET_PAGE, false}},
      {TREEKIND_PAGE_HIDDEN, {SHEET_PAGE, false}},
      {TREEKIND_HOME_PAGE, {SHEET_PAGE, false}},
      {TREEKIND_HOME_PAGE_HIDDEN, {SHEET_PAGE, false}},
      {TREEKIND_SYSTEM_PAGE, {SHEET_SYSTEM, true}},
      {TREEKIND_KEYS, {SHEET_DEVICE, true}},  // of a normal device
      {TREEKIND_ESCIENT_DEVICE, {SHEET_ESCIENT, false}},
      {TREEKIND_LUTRON_DEVICE, {SHEET_LUTRON, false}},
      {TREEKIND_IMERGE_DEVICE, {SHEET_IMERGE, false}},
      {TREEKIND_WMCE_DEVICE, {SHEET_WMCE, false}},
  };
  CDataManager m;
  // One device serves the whole test. It keeps its normal type through the loop over the tree
  // kinds, on which the TREEKIND_KEYS row depends, and is given other types only afterwards.
  CDeviceElement* normal = m.CreateDevice(false);
  m.AppendDevice(normal);
  for (int kind = TREEKIND_NONE; kind <= TREEKIND_WMCE_PAGE + 1; ++kind) {
    // The empty sheet is the starting value and a listed row replaces it, so a tree kind added
    // inside the range without a row is expected to show the empty sheet.
    tagSheetChoice expected{SHEET_EMPTY, false};
    for (const auto& [listed, choice] : table)
      if (listed == kind) expected = choice;
    EXPECT_EQ(ChooseTreeSheet(kind, normal), expected) << "tree kind " << kind;
  }
  // A device item under another item goes by the device's type.
  const std::pair<int, tagSheetChoice> byType[] = {
      {DEVICETYPE_SYSTEM, {SHEET_SYSTEM, true}},  {DEVICETYPE_ESCIENT, {SHEET_ESCIENT, false}},
      {DEVICETYPE_LUTRON, {SHEET_LUTRON, false}}, {DEVICETYPE_IMERGE, {SHEET_IMERGE, false}},
      {DEVICETYPE_WMCEPC, {SHEET_WMCE, false}},   {DEVICETYPE_HOME, {SHEET_DEVICE, true}},
      {DEVICETYPE_NORMAL, {SHEET_DEVICE, true}}};
  for (const auto& [type, choice] : byType) {
    // Only the device type changes between rows while the tree kind stays TREEKIND_KEYS, so a
    // different sheet can come from the type alone. Home and normal devices share one choice.
    normal->SetDeviceType(type);
    EXPECT_EQ(ChooseTreeSheet(TREEKIND_KEYS, normal), choice) << "device type " << type;
  }
}

TEST(SheetChoiceTest, EveryCanvasCase) {
  CDataManager m;
  CDeviceElement* device = m.CreateDevice(false);
  m.AppendDevice(device);
  CPageElement* page = m.CreatePage();
  device->AddPage(page);
  CButtonElement* button = m.CreateButton();
  page->AddItem(button);
  CPanelElement* panel = m.CreatePanel();
  page->AddItem(panel);
  struct Case {
    int kind, pageType, systemObject;
    CDataElement* element;
    tagSheetChoice expected;
  };
  // The firm key sheet needs both a system page and a matching system object.
  // SYSTEM_OBJECT_FIRMKEY1 on a normal page gives the button sheet, and so does object 0 or 10 on
  // a system page. A panel gets its sheet on normal and system pages, and the empty sheet on the
  // other page types listed.
  const Case cases[] = {
      {CANVASKIND_NONE, PAGETYPE_NORMAL, 0, nullptr, {SHEET_EMPTY, false}},
      {CANVASKIND_PAGE, PAGETYPE_NORMAL, 0, nullptr, {SHEET_PAGE, false}},
      {CANVASKIND_PAGE, PAGETYPE_HOME, 0, nullptr, {SHEET_PAGE, false}},
      {CANVASKIND_PAGE, PAGETYPE_SYSTEM, 0, nullptr, {SHEET_SYSTEM, true}},
      {CANVASKIND_PAGE, PAGETYPE_DOT, 0, nullptr, {SHEET_EMPTY, false}},
      {CANVASKIND_PAGE, PAGETYPE_POT, 0, nullptr, {SHEET_EMPTY, false}},
      {CANVASKIND_PAGE, PAGETYPE_ESCIENT, 0, nullptr, {SHEET_EMPTY, false}},
      {CANVASKIND_PAGE, PAGETYPE_WMCEPC, 0, nullptr, {SHEET_EMPTY, false}},
      {CANVASKIND_BUTTON, PAGETYPE_NORMAL, 0, button, {SHEET_BUTTON, false}},
      {CANVASKIND_BUTTON, PAGETYPE_NORMAL, SYSTEM_OBJECT_FIRMKEY1, button, {SHEET_BUTTON, false}},
      {CANVASKIND_BUTTON, PAGETYPE_SYSTEM, 0, button, {SHEET_BUTTON, false}},
      {CANVASKIND_BUTTON, PAGETYPE_SYSTEM, SYSTEM_OBJECT_FIRMKEY1, button, {SHEET_FIRMKEY, false}},
      {CANVASKIND_BUTTON, PAGETYPE_SYSTEM, SYSTEM_OBJECT_FIRMKEY5, button, {SHEET_FIRMKEY, false}},
      {CANVASKIND_BUTTON, PAGETYPE_SYSTEM, SYSTEM_OBJECT_SETTINGS, button, {SHEET_FIRMKEY, false}},
      {CANVASKIND_BUTTON, PAGETYPE_SYSTEM, 10, button, {SHEET_BUTTON, false}},
      {CANVASKIND_PANEL, PAGETYPE_NORMAL, 0, panel, {SHEET_PANEL, false}},
      {CANVASKIND_PANEL, PAGETYPE_SYSTEM, 0, panel, {SHEET_PANEL, false}},
      {CANVASKIND_PANEL, PAGETYPE_ESCIENT, 0, panel, {SHEET_EMPTY, false}},
      {CANVASKIND_PANEL, PAGETYPE_LUTRON, 0, panel, {SHEET_EMPTY, false}},
      {CANVASKIND_PANEL, PAGETYPE_IMERGE, 0, panel, {SHEET_EMPTY, false}},
      {CANVASKIND_PANEL, PAGETYPE_WMCEPC, 0, panel, {SHEET_EMPTY, false}},
      {CANVASKIND_STATUSFIELD, PAGETYPE_NORMAL, 0, nullptr, {SHEET_EMPTY, false}},
      {CANVASKIND_GROUP, PAGETYPE_NORMAL, 0, nullptr, {SHEET_EMPTY, false}},
      {CANVASKIND_MULSEL, PAGETYPE_NORMAL, 0, nullptr, {SHEET_EMPTY, false}},
  };
  for (const Case& c : cases) {
    // Page and button are shared by all rows, so both values are set again each time, even where a
    // row does not depend on them. Otherwise a row would inherit the state of the one before.
    page->SetPageType(c.pageType);
    button->SetSystemObject(c.systemObject);
    EXPECT_EQ(ChooseCanvasSheet(c.kind, page, c.element), c.expected)
        << "kind " << c.kind << " page type " << c.pageType << " object " << c.systemObject;
  }
}

TEST_F(PropSheetMgrTest, TheShownSheetFollowsTheSelection) {
  WindowFactory windows;
  windows.Install();
  View tree(IPropertySelectionView::VIEWKIND_TREE, &doc);
  Start(tree);
  ASSERT_EQ(windows.windows.size(), 12u);
  // The system device: sheet 4 with the hard keys in front.
  tree.Select(TREEKIND_SYSTEM_DEVICE, doc.system);
  // Select only stores the selection in the test view; the manager sees it when
  // UpdatePropertySheet asks the view for it. Each selection in these tests therefore needs this
  // call or a broadcast after it.
  mgr->UpdatePropertySheet();
  ASSERT_EQ(mgr->GetCurrentSheet()->GetKind(), SHEET_SYSTEM);
  EXPECT_EQ(mgr->GetCurrentSheet()->GetActivePageKind(), PAGEKIND_HARD_KEYS);
  EXPECT_TRUE(windows.windows[4]->shown);
  // A normal device: sheet 5 on the page it showed last.
  tree.Select(TREEKIND_DEVICE, doc.device);
  mgr->UpdatePropertySheet();
  // The page is chosen while the device sheet is shown. The move to the page sheet and back then
  // proves that each sheet remembers its own page.
  mgr->SetActivePage(PAGEKIND_DEVICE_ADVANCED);
  tree.Select(TREEKIND_PAGE, doc.device, doc.page);
  mgr->UpdatePropertySheet();
  EXPECT_EQ(mgr->GetCurrentSheet()->GetKind(), SHEET_PAGE);
  EXPECT_FALSE(windows.windows[5]->shown);
  tree.Select(TREEKIND_DEVICE, doc.device);
  mgr->UpdatePropertySheet();
  EXPECT_EQ(mgr->GetCurrentSheet()->GetActivePageKind(), PAGEKIND_DEVICE_ADVANCED);
  // Nothing selected: the empty sheet at the size of the sheet before.
  windows.windows[5]->w = 410;
  windows.windows[5]->h = 333;
  tree.Select(TREEKIND_NONE, nullptr);
  mgr->UpdatePropertySheet();
  EXPECT_EQ(mgr->GetCurrentSheet()->GetKind(), SHEET_EMPTY);
  EXPECT_EQ(windows.windows[0]->w, 410);
  EXPECT_EQ(windows.windows[0]->h, 333);
  EXPECT_FALSE(windows.windows[5]->shown);
  // Hiding hides the shown sheet; the view's 32832 reads the state.
  mgr->Show(false);
  EXPECT_FALSE(windows.windows[0]->shown);
  EXPECT_FALSE(mgr->IsVisible());
}

// The window system may place a sheet without a move notice (a window
// manager's placement): the next sheet appears where the user sees the
// window, not at the stored corner.
TEST_F(PropSheetMgrTest, TheNextSheetTakesThePlaceOfTheShownOne) {
  WindowFactory windows;
  windows.Install();
  View tree(IPropertySelectionView::VIEWKIND_TREE, &doc);
  Start(tree);
  tree.Select(TREEKIND_DEVICE, doc.device);
  mgr->UpdatePropertySheet();
  ASSERT_TRUE(windows.windows[SHEET_DEVICE]->shown);
  // Changing the fields bypasses the manager, so its stored corner is out of date until the next
  // switch, when it has to read 640, 310 from the window it is about to hide.
  windows.windows[SHEET_DEVICE]->x = 640;
  windows.windows[SHEET_DEVICE]->y = 310;
  tree.Select(TREEKIND_NONE, nullptr);  // nothing: the empty sheet
  mgr->UpdatePropertySheet();
  ASSERT_TRUE(windows.windows[SHEET_EMPTY]->shown);
  EXPECT_EQ(windows.windows[SHEET_EMPTY]->x, 640);
  EXPECT_EQ(windows.windows[SHEET_EMPTY]->y, 310);
  // The switch also updates the stored position, which is the one written to the registry when the
  // manager ends.
  EXPECT_EQ(mgr->GetPositionX(), 640);
  EXPECT_EQ(mgr->GetPositionY(), 310);
  // Shown again after hiding: where it was last.
  mgr->Show(false);
  mgr->Show(true);
  EXPECT_EQ(windows.windows[SHEET_EMPTY]->x, 640);
}

TEST_F(PropSheetMgrTest, ASheetWhoseWindowCannotBeMadeLeavesNothingBuilt) {
  WindowFactory windows;
  // The factory returns null from its first call, so CreateSheets has to report failure and the
  // manager must behave as if it had not been called: Show(true) afterwards brings up no sheet.
  windows.fail = true;
  windows.Install();
  EXPECT_FALSE(mgr->CreateSheets());
  EXPECT_FALSE(mgr->AreSheetsCreated());
  mgr->Show(true);
  EXPECT_EQ(mgr->GetCurrentSheet(), nullptr);
}

TEST_F(PropSheetMgrTest, DeletingTheShownButtonShowsTheEmptySheetAndItsUndoDoesNotSwitchBack) {
  View canvas(IPropertySelectionView::VIEWKIND_CANVAS, &doc);
  Start(canvas);
  SelectButton(canvas);
  ASSERT_EQ(mgr->GetCurrentSheet()->GetKind(), SHEET_BUTTON);
  // Puts the dimensions page in front, so this test has no typed label pending when the button
  // goes; the tests further down cover that case.
  mgr->SetActivePage(PAGEKIND_DIMENSIONS);
  // The canvas still names the button while the delete is broadcast: the
  // window does not turn back to what was just removed.
  Submit(canvas, std::make_unique<CButtonDeleteCommand>(doc.button, doc.page));
  EXPECT_EQ(mgr->GetCurrentSheet()->GetKind(), SHEET_EMPTY);
  // Then it selects nothing; the undo restores the button but selects
  // nothing either.
  canvas.Select(CANVASKIND_NONE, doc.device, doc.page);
  // Undo broadcasts through the document by itself, so the manager has already reacted when the
  // next line checks the sheet.
  doc.history->Undo();
  EXPECT_EQ(mgr->GetCurrentSheet()->GetKind(), SHEET_EMPTY);
  // The view's selection change brings the button sheet back.
  SelectButton(canvas);
  EXPECT_EQ(mgr->GetCurrentSheet()->GetKind(), SHEET_BUTTON);
}

// A view that moves its selection when the document tells it of a change,
// as the device tree does after an undo or redo of a page insert: to the
// page before it when the page goes, to the page when it comes back.
class CMovingTree : public IDocumentView {
 public:
  CMovingTree(View& tree, CDeviceElement* device, CPageElement* before, CPageElement* page)
      : m_tree(tree), m_device(device), m_before(before), m_page(page) {}
  void OnDocumentUpdate(void*, int hint, void* object) override {
    // The object is a command only for hints that carry one, so the hint is tested before the cast
    // below. Undo and redo arrive with the same hint, and IsUndone tells them apart.
    if (hint != HINT_PAGE_INSERTED) return;
    const bool undone = static_cast<CCommand*>(object)->IsUndone();
    // This works because the document calls its views before the manager: when the manager handles
    // the same broadcast, it already reads the moved selection.
    m_tree.Select(TREEKIND_PAGE, m_device, undone ? m_before : m_page);
  }

 private:
  View& m_tree;
  CDeviceElement* m_device;
  CPageElement* m_before;
  CPageElement* m_page;
};

TEST_F(PropSheetMgrTest, TheWindowShowsWhatTheViewSelectsAfterUndoAndRedo) {
  View tree(IPropertySelectionView::VIEWKIND_TREE, &doc);
  Start(tree);
  CPageElement* fresh = doc.m.CreatePage();
  fresh->SetLabel("Volume");
  auto insert = std::make_unique<CPageInsertCommand>(fresh, doc.page, doc.device);
  CCommand* raw = insert.get();
  // Submit is not used here, since the new page has to be selected between the execution and the
  // broadcast.
  ASSERT_TRUE(doc.history->ExecuteCommand(std::move(insert), true));
  tree.Select(TREEKIND_PAGE, doc.device, fresh);
  doc.UpdateAllViewsAndProperties(&tree, raw->GetHint(), static_cast<void*>(raw));
  mgr->UpdatePropertySheet();
  CMovingTree mover(tree, doc.device, doc.page, fresh);
  // Added only after the insert was broadcast, so the mover hears just the undo and the redo.
  doc.AddDocumentView(&mover);
  struct Step {
    const char* name;
    bool undo;
    CPageElement* shown;
  };
  const Step steps[] = {{"undo", true, doc.page}, {"redo", false, fresh}};
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    if (step.undo)
      doc.history->Undo();
    else
      doc.history->Redo();
    CDeviceElement* d = nullptr;
    CPageElement* p = nullptr;
    CDataElement* e = nullptr;
    // GetSelection fills the three references. On undo the page must be the old one and on redo
    // the fresh one; the sheet kind alone could not tell them apart, as both give SHEET_PAGE.
    mgr->GetSelection(d, p, e);
    EXPECT_EQ(p, step.shown);
    EXPECT_EQ(mgr->GetCurrentSheet()->GetKind(), SHEET_PAGE);
  }
  // The document belongs to the fixture and outlives this local, so a later broadcast would
  // otherwise call a destroyed view.
  doc.RemoveDocumentView(&mover);
}

TEST_F(PropSheetMgrTest, DeletingAnotherButtonKeepsTheSheet) {
  View canvas(IPropertySelectionView::VIEWKIND_CANVAS, &doc);
  Start(canvas);
  CButtonElement* other = doc.m.CreateButton();
  // Added to the page directly, without a command. The delete below names this button while the
  // canvas still selects doc.button, so the manager has to compare the removed object with the
  // shown one.
  doc.page->AddItem(other);
  SelectButton(canvas);
  Submit(canvas, std::make_unique<CButtonDeleteCommand>(other, doc.page));
  EXPECT_EQ(mgr->GetCurrentSheet()->GetKind(), SHEET_BUTTON);
}

TEST_F(PropSheetMgrTest, ALabelTypedForADeletedButtonIsDroppedNotSubmitted) {
  View canvas(IPropertySelectionView::VIEWKIND_CANVAS, &doc);
  Start(canvas);
  SelectButton(canvas);
  auto* label = ActivePage<CLabelPropPage>(PAGEKIND_LABEL);
  ASSERT_NE(label, nullptr);
  // The text is now pending in the page and not yet in the button. Leaving the page would normally
  // submit it, and the switch to the empty sheet must not.
  label->SetEditText("Typed");
  Submit(canvas, std::make_unique<CButtonDeleteCommand>(doc.button, doc.page));
  EXPECT_EQ(mgr->GetCurrentSheet()->GetKind(), SHEET_EMPTY);
  // The one entry is the delete. A submitted label would have made a second, and the Undo below
  // would then have taken back the label instead of restoring the button.
  EXPECT_EQ(doc.history->GetCount(), 1);
  doc.history->Undo();
  EXPECT_EQ(doc.button->GetLabel(), "Play");
}

TEST_F(PropSheetMgrTest, ALabelTypedForAnUndoneInsertKeepsTheRedoStep) {
  View canvas(IPropertySelectionView::VIEWKIND_CANVAS, &doc);
  Start(canvas);
  CButtonElement* fresh = doc.m.CreateButton();
  fresh->SetLabel("New");
  // Executed without a broadcast; the selection and UpdatePropertySheet below bring up the button
  // sheet instead.
  ASSERT_TRUE(
      doc.history->ExecuteCommand(std::make_unique<CButtonInsertCommand>(fresh, doc.page), true));
  canvas.Select(CANVASKIND_BUTTON, doc.device, doc.page, fresh);
  mgr->UpdatePropertySheet();
  auto* label = ActivePage<CLabelPropPage>(PAGEKIND_LABEL);
  label->SetEditText("Typed");
  // Undo takes the button out again; the insert command owns it now.
  doc.history->Undo();
  EXPECT_EQ(mgr->GetCurrentSheet()->GetKind(), SHEET_EMPTY);
  // Nothing was submitted, so the redo step (and the button) survive.
  EXPECT_EQ(doc.history->GetCount(), 1);
  // A new command after an undo drops the steps that could be redone, and here that step owns the
  // button. Submitting the typed label would destroy the object it was meant for.
  ASSERT_TRUE(doc.history->CanRedo());
  doc.history->Redo();
  EXPECT_EQ(fresh->GetLabel(), "New");
  doc.history->Undo();
}

TEST_F(PropSheetMgrTest, PendingEditsAreCommittedBeforeHidingAndOnRequest) {
  View canvas(IPropertySelectionView::VIEWKIND_CANVAS, &doc);
  Start(canvas);
  SelectButton(canvas);
  auto* label = ActivePage<CLabelPropPage>(PAGEKIND_LABEL);
  label->SetEditText("First");
  mgr->CommitActivePage();  // before Undo, Redo and a close's question
  EXPECT_EQ(doc.button->GetLabel(), "First");
  label->SetEditText("Second");
  // Hiding leaves the active page, so the pending text is submitted first. With the commit above
  // this makes two entries, one for "First" and one for "Second".
  mgr->Show(false);
  EXPECT_EQ(doc.button->GetLabel(), "Second");
  EXPECT_EQ(doc.history->GetCount(), 2);
  mgr->CommitActivePage();  // nothing pending: no entry
  EXPECT_EQ(doc.history->GetCount(), 2);
}

TEST_F(PropSheetMgrTest, AClosingDocumentIsForgottenAndItsPagesSubmitNothing) {
  View canvas(IPropertySelectionView::VIEWKIND_CANVAS, &doc);
  Start(canvas);
  SelectButton(canvas);
  auto* label = ActivePage<CLabelPropPage>(PAGEKIND_LABEL);
  label->SetEditText("Typed");
  // Another document's close changes nothing here.
  Document other;
  // HINT_NONE with a document as the object announces that document's close. Document has several
  // base classes whose addresses can differ, so the pointer is turned into IViewDocument* before
  // it becomes a void pointer.
  mgr->OnUpdate(nullptr, HINT_NONE, static_cast<void*>(static_cast<IViewDocument*>(&other)));
  EXPECT_EQ(mgr->GetActiveView(), &canvas);
  EXPECT_TRUE(label->IsEdited());
  mgr->OnUpdate(nullptr, HINT_NONE, static_cast<void*>(static_cast<IViewDocument*>(&doc)));
  EXPECT_EQ(mgr->GetActiveView(), nullptr);
  EXPECT_EQ(mgr->GetCurrentSheet()->GetKind(), SHEET_EMPTY);
  CDeviceElement* d = nullptr;
  CPageElement* p = nullptr;
  CDataElement* e = nullptr;
  mgr->GetSelection(d, p, e);
  EXPECT_EQ(d, nullptr);
  EXPECT_EQ(e, nullptr);
  EXPECT_FALSE(label->ShowsObject(doc.button));
  // The page still exists and accepts text, but it shows no object now. OnKillActive, which
  // otherwise submits, must find nothing to submit to, so neither "Typed" nor "Late" reaches the
  // history.
  label->SetEditText("Late");
  label->OnKillActive();
  EXPECT_EQ(doc.history->GetCount(), 0);
  EXPECT_EQ(doc.button->GetLabel(), "Play");
}

TEST_F(PropSheetMgrTest, ASheetWindowEndingStopsTheManager) {
  WindowFactory windows;
  windows.Install();
  View canvas(IPropertySelectionView::VIEWKIND_CANVAS, &doc);
  Start(canvas);
  SelectButton(canvas);
  CPropertiesPropSheet* sheet = mgr->GetCurrentSheet();
  // The same call that a window makes from its destructor. The sheet object outlives it and only
  // loses its window, so the pointer can still be asked on the next line.
  mgr->ForgetSheet(sheet);
  EXPECT_EQ(sheet->GetWindow(), nullptr);
  // Losing one window puts the whole manager back in the state before CreateSheets, not just the
  // sheet concerned.
  EXPECT_FALSE(mgr->AreSheetsCreated());
  EXPECT_EQ(mgr->GetCurrentSheet(), nullptr);
  // Every later call does nothing.
  mgr->Show(true);
  mgr->UpdatePropertySheet();
  mgr->SetActivePage(PAGEKIND_LABEL);
  mgr->SetFocusToSheet();
  mgr->CommitActivePage();
  mgr->OnUpdate(nullptr, HINT_BUTTON_LABEL, nullptr);
  EXPECT_EQ(mgr->GetCurrentSheet(), nullptr);
  EXPECT_FALSE(mgr->IsVisible());
}

TEST_F(PropSheetMgrTest, TheManagerEndingFirstLetsGoOfItsWindows) {
  WindowFactory windows;
  windows.Install();
  ASSERT_TRUE(mgr->CreateSheets());
  CPropSheetMgr::DestroyInstance();
  ASSERT_EQ(windows.windows.size(), 12u);
  // With gone set, the windows' destructors at the end of the test do not report sheets that were
  // destroyed with the manager.
  for (const auto& w : windows.windows) EXPECT_TRUE(w->gone);
  // Gives the fixture a live manager again, as the old pointer is dangling; TearDown destroys this
  // one.
  mgr = CPropSheetMgr::GetInstance();
}

TEST_F(PropSheetMgrTest, AMergeReloadsTheShownPage) {
  View canvas(IPropertySelectionView::VIEWKIND_CANVAS, &doc);
  Start(canvas);
  SelectButton(canvas);
  auto* label = ActivePage<CLabelPropPage>(PAGEKIND_LABEL);
  // Changed in the model without a command or a broadcast, so the page still holds "Play" until
  // the rebuilt hint makes it read the button again. That hint comes without an object.
  doc.button->SetLabel("Merged");
  mgr->OnUpdate(nullptr, HINT_DOCUMENT_REBUILT, nullptr);
  EXPECT_EQ(label->GetEditText(), "Merged");
}

TEST_F(PropSheetMgrTest, OtherPagesCommandsRefreshTheShownPage) {
  View canvas(IPropertySelectionView::VIEWKIND_CANVAS, &doc);
  Start(canvas);
  SelectButton(canvas);
  auto* label = ActivePage<CLabelPropPage>(PAGEKIND_LABEL);
  // A label changed elsewhere (the canvas's in-place edit).
  Submit(canvas, std::make_unique<CButtonLabelCommand>(doc.button, nullptr, std::string("Stop")));
  EXPECT_EQ(label->GetEditText(), "Stop");
  doc.history->Undo();
  EXPECT_EQ(label->GetEditText(), "Play");
}

TEST_F(PropSheetMgrTest, PreviewGoesToTheActiveView) {
  View canvas(IPropertySelectionView::VIEWKIND_CANVAS, &doc);
  Start(canvas);
  SelectButton(canvas);
  // The manager passes the text on with the selected element and leaves the model alone. With a
  // page selected on the canvas that element is the page, and for a device in the tree it is null.
  mgr->PreviewLabelText("Abc");
  EXPECT_EQ(canvas.previewElement, doc.button);
  canvas.Select(CANVASKIND_PAGE, doc.device, doc.page);
  mgr->UpdatePropertySheet();
  mgr->PreviewLabelText("Page");
  EXPECT_EQ(canvas.previewElement, doc.page);
  View tree(IPropertySelectionView::VIEWKIND_TREE, &doc);
  mgr->SetActiveView(&tree, 2);
  tree.Select(TREEKIND_DEVICE, doc.device);
  mgr->UpdatePropertySheet();
  mgr->PreviewLabelText("Dev");
  // One entry shows that the two earlier previews went to the canvas, which was the active view
  // then.
  ASSERT_EQ(tree.previews.size(), 1u);
  EXPECT_EQ(tree.previews[0], "Dev");
  EXPECT_EQ(tree.previewElement, nullptr);
}

}  // namespace
