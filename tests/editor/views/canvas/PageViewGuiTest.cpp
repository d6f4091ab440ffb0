// The page canvas in the running editor, driven with the pointer, the wheel
// and the keyboard: pages opened from the device tree, zoom, selection,
// keyboard moves, drags of buttons and pages with the toolkit's own drag
// loop, context menus, and what the canvas shows after changes the rest of
// the editor makes to the project.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "PageViewFixture.h"
#include "gallery/core/GalleryBitmapManager.h"
#include "gallery/core/GalleryManager.h"
#include "gallery/ui/GalleryWindow.h"
#include "model/datamodel/ImageSource.h"
#include "model/undoredo/DeviceCommands.h"
#include "model/undoredo/ItemCommands.h"
#include "model/undoredo/PageCommands.h"
#include "viewmodel/painters/DeviceFont.h"

using namespace canvas_test;

namespace {

TEST_F(PageViewTest, OpensAtHalfZoomAndShowsEachPageOnce) {
  EXPECT_EQ(view->GetZoomIndex(), 1);
  EXPECT_FLOAT_EQ(view->GetZoomFactor(), 0.5f);
  EXPECT_EQ(view->GetPageCount(), 0);
  EXPECT_EQ(view->GetSelectedWidgetType(), CANVASKIND_NONE);

  Open(0);
  Open(1);
  Open(0);  // already shown: made current only
  EXPECT_EQ(view->GetPageCount(), 2);
  EXPECT_EQ(view->GetCurrentPage(), 0);
  // A page is shown only with the device that holds it.
  EXPECT_FALSE(view->ShowPage(pages[2], devices[0]));
  EXPECT_FALSE(view->ShowPage(nullptr, devices[0]));
  EXPECT_EQ(view->GetPageCount(), 2);

  // Thumbnails stand in their grid slots.
  EXPECT_EQ(view->GetPageWidget(0)->GetOrigin(), (tagPosition{20, 40}));
  const canvas::tagCanvasPoint slot1 = view->GetSlotPosition(1);
  EXPECT_EQ(view->GetPageWidget(1)->GetOrigin(), (tagPosition{slot1.x, slot1.y}));
  EXPECT_EQ(view->GetSelectedWidgetType(), CANVASKIND_PAGE);
}

TEST_F(PageViewTest, ZoomRelayoutsAndWheelStopsAtTheEnds) {
  Open(0);
  Zoom(5);
  EXPECT_EQ(view->GetPageWidget(0)->GetRect().width, 2562);
  ZoomWheel(false);  // towards the user: already at the largest
  EXPECT_EQ(view->GetZoomIndex(), 5);
  ZoomWheel(true);
  EXPECT_EQ(view->GetZoomIndex(), 4);
  EXPECT_EQ(view->GetPageWidget(0)->GetRect().width, 1922);
  // 100% from the page's context menu.
  // The page fills the canvas: the pointer at the bottom of the window is
  // on its background.
  CPopupChoice choice(view, ID_ZOOM_100);
  RightClick({view->GetClientSize().x / 2, view->GetClientSize().y - 30});
  ASSERT_EQ(choice.popups, 1);
  EXPECT_TRUE(choice.enabled);
  EXPECT_TRUE(PumpUntil([&] { return view->GetZoomIndex() == 2; }, 3s)) << view->GetZoomIndex();
}

TEST_F(PageViewTest, SeveralArrowPressesThenReleaseGiveOneMoveCommand) {
  Open(0);
  CButtonElement* button = ButtonOf(0, 0);
  ClickAndRelease(ClientOf(0, {25, 45}));
  ASSERT_EQ(view->GetSelectedWidgetType(), WIDGET_BUTTON);
  CCommandList* history = doc->GetCommandHistory();
  const int before = history->GetCount();

  // Right held for three presses, then Down while it is held.
  KeyDown(WXK_RIGHT, 3);
  KeyDown(WXK_DOWN);
  EXPECT_TRUE(view->IsKeyboardMovePending());
  EXPECT_EQ(history->GetCount(), before);  // nothing committed while keys are down
  EXPECT_EQ(button->GetPosition(), (tagPosition{20, 40}));
  // At factor 0.5 each press moves one canvas pixel, two page pixels.
  EXPECT_EQ(view->GetStatusPosition(), "26,42");
  KeyUp(WXK_DOWN);
  EXPECT_FALSE(view->IsKeyboardMovePending());
  EXPECT_EQ(history->GetCount(), before + 1);
  EXPECT_EQ(button->GetPosition(), (tagPosition{26, 42}));

  // A release without a move builds nothing.
  KeyUp(WXK_RIGHT);
  EXPECT_EQ(history->GetCount(), before + 1);
  // Moves that return to the start build nothing either.
  KeyDown(WXK_LEFT);
  KeyDown(WXK_RIGHT);
  KeyUp(WXK_LEFT);
  KeyUp(WXK_RIGHT);
  EXPECT_EQ(history->GetCount(), before + 1);

  Press('Z', true);
  EXPECT_EQ(button->GetPosition(), (tagPosition{20, 40}));
}

// Two pages side by side at half size: the other page is in reach of a drag.
TEST_F(PageViewTest, DragOfAButtonToAnotherPageMovesItAndUndoRestoresIt) {
  Open(0);
  Open(1);
  ASSERT_EQ(view->GetZoomIndex(), 1);
  CButtonElement* button = ButtonOf(0, 0);
  MakeCurrent(0);
  const wxPoint press = ClientOf(0, {30, 50});  // 10, 10 inside the button
  Click(press);
  ASSERT_EQ(view->GetSelectedWidgetType(), WIDGET_BUTTON);
  ASSERT_TRUE(view->HasPendingDrag());

  const wxPoint over = ClientOf(1, {300, 200});
  const wxPoint drop = ClientOf(1, {310, 210});
  const tagDragSeen drag = DragAway(press, {over, drop});
  EXPECT_EQ(drag.runs, 1);
  EXPECT_TRUE(drag.acceptedOver);

  EXPECT_FALSE(pages[0]->ContainsItem(button));
  EXPECT_TRUE(pages[1]->ContainsItem(button));
  EXPECT_EQ(button->GetPosition(), (tagPosition{300, 200}));
  EXPECT_EQ(doc->GetCommandHistory()->GetCount(), 1);
  // The target page shows the button and is current; the dragged widget is
  // no longer hidden anywhere.
  EXPECT_EQ(view->GetCurrentPage(), 1);
  EXPECT_NE(view->GetPageWidget(1)->FindWidget(button), nullptr);
  EXPECT_EQ(view->GetPageWidget(0)->IndexOfElement(button), -1);
  EXPECT_EQ(view->GetFeedbackWidget(), nullptr);
  EXPECT_EQ(view->GetHoveredPage(), -1);

  Press('Z', true);
  EXPECT_TRUE(pages[0]->ContainsItem(button));
  EXPECT_FALSE(pages[1]->ContainsItem(button));
  EXPECT_EQ(button->GetPosition(), (tagPosition{20, 40}));
  EXPECT_GE(view->GetPageWidget(0)->IndexOfElement(button), 0);
  EXPECT_EQ(view->GetPageWidget(1)->IndexOfElement(button), -1);
  EXPECT_EQ(view->GetCurrentPage(), 0);
}

TEST_F(PageViewTest, DropAtTheSamePlaceGivesNoCommandOnePixelAwayMoves) {
  Open(0);
  Zoom(2);
  CButtonElement* button = ButtonOf(0, 0);
  const wxPoint press = ClientOf(0, {30, 50});
  Click(press);
  EXPECT_EQ(DragAway(press, {press}).runs, 1);
  EXPECT_EQ(doc->GetCommandHistory()->GetCount(), 0);
  EXPECT_EQ(button->GetPosition(), (tagPosition{20, 40}));
  // The dragged widget is shown again after the drag.
  EXPECT_FALSE(view->GetPageWidget(0)->FindWidget(button)->IsHidden());
  Click(press);
  DragAway(press, {{press.x + 1, press.y}});
  EXPECT_EQ(doc->GetCommandHistory()->GetCount(), 1);
  EXPECT_EQ(button->GetPosition(), (tagPosition{21, 40}));
}

TEST_F(PageViewTest, NoPageDragWithASinglePage) {
  Open(0);
  const tagCanvasRect title = view->GetPageWidget(0)->GetTitleRect();
  const canvas::tagCanvasPoint press = view->LogicalToClient({title.x + 20, title.y + 5});
  Click({press.x, press.y});
  EXPECT_FALSE(view->HasPendingDrag());
  EXPECT_EQ(view->GetCurrentPage(), 0);
  Release({press.x, press.y});
}

TEST_F(PageViewTest, PageDragByTitleReordersTheViewOnly) {
  for (int i = 0; i < 3; ++i) Open(i);
  MakeCurrent(0);
  const tagCanvasRect title = view->GetPageWidget(0)->GetTitleRect();
  const canvas::tagCanvasPoint at = view->LogicalToClient({title.x + 20, title.y + 5});
  const wxPoint press(at.x, at.y);
  Click(press);
  ASSERT_TRUE(view->HasPendingDrag());
  // Onto its own slot: nothing changes.
  DragAway(press, {press});
  EXPECT_EQ(view->GetPageWidget(0)->GetPage(), pages[0]);
  // After the last page: it becomes the last.
  Click(press);
  const canvas::tagCanvasPoint end = view->GetSlotPosition(3);
  const canvas::tagCanvasPoint endClient = view->LogicalToClient({end.x, end.y + 10});
  DragAway(press, {{endClient.x, endClient.y}});
  EXPECT_EQ(view->GetPageWidget(0)->GetPage(), pages[1]);
  EXPECT_EQ(view->GetPageWidget(2)->GetPage(), pages[0]);
  EXPECT_EQ(view->GetCurrentPage(), 2);
  EXPECT_EQ(view->GetPageWidget(2)->GetOrigin(),
            (tagPosition{view->GetSlotPosition(2).x, view->GetSlotPosition(2).y}));
  EXPECT_EQ(view->GetInsertMarker(), -1);
  EXPECT_EQ(devices[0]->GetPageIndex(pages[0], false), 0);  // the model keeps its order
}

TEST_F(PageViewTest, UndoingAPageInsertClosesItsThumbnailRedoDoesNotReopen) {
  // A page for the TV from the device's menu in the tree.
  const int count = devices[0]->GetPageCount(false);
  WhenMenuOpens(Tree(), {'g'});  // Insert Pa&ge
  ClickAt(Tree(), TreePoint(devices[0]), wxMOUSE_BTN_RIGHT);
  ASSERT_TRUE(PumpUntil([&] { return devices[0]->GetPageCount(false) == count + 1; }, 5s));
  CPageElement* page = nullptr;
  for (int i = 0; i < devices[0]->GetPageCount(false); ++i)
    if (devices[0]->GetPage(i, false) != pages[0] && devices[0]->GetPage(i, false) != pages[1])
      page = devices[0]->GetPage(i, false);
  ASSERT_NE(page, nullptr);
  Open(0);
  Open(page);
  ASSERT_EQ(view->GetPageCount(), 2);
  ClickInTree(devices[1]);
  Press('Z', true);
  EXPECT_EQ(view->GetPageCount(), 1);
  EXPECT_EQ(view->FindPageIndex(page), -1);
  Press('Y', true);
  EXPECT_EQ(devices[0]->GetPageCount(false), count + 1);
  EXPECT_EQ(view->GetPageCount(), 1);
}

TEST_F(PageViewTest, CuttingADeviceClosesAllItsPagesAndOthersMoveUp) {
  Open(0);
  Open(2);
  Open(1);
  Open(3);
  ClickInTree(devices[0]);
  Press('X', true);
  ASSERT_TRUE(PumpUntil([&] { return view->GetPageCount() == 2; }, 5s)) << view->GetPageCount();
  EXPECT_EQ(view->GetPageWidget(0)->GetPage(), pages[2]);
  EXPECT_EQ(view->GetPageWidget(1)->GetPage(), pages[3]);
  EXPECT_EQ(view->GetPageWidget(0)->GetOrigin(), (tagPosition{20, 40}));
  const canvas::tagCanvasPoint slot1 = view->GetSlotPosition(1);
  EXPECT_EQ(view->GetPageWidget(1)->GetOrigin(), (tagPosition{slot1.x, slot1.y}));
}

TEST_F(PageViewTest, DeviceRenameUpdatesTitlesNotTheCurrentPage) {
  Open(0);
  Open(2);
  Open(1);
  MakeCurrent(1);
  // The label typed in the properties window, submitted when the tree's
  // selection moves on.
  ClickInTree(devices[0]);
  ShowProperties();
  ASSERT_TRUE(Shows(SHEET_DEVICE)) << ShownSheetKind();
  ClickTab(PAGEKIND_LABEL);
  TypeInto(SheetControl<wxTextCtrl>(pagectl::LABEL_EDIT), "Television");
  ClickInTree(devices[1]);
  ASSERT_TRUE(PumpUntil([&] { return devices[0]->GetLabel() == "Television"; }, 5s))
      << devices[0]->GetLabel();
  EXPECT_EQ(view->GetPageWidget(0)->GetTitle().GetText(), "Television - Page 0");
  EXPECT_EQ(view->GetPageWidget(2)->GetTitle().GetText(), "Television - Page 1");
  EXPECT_EQ(view->GetPageWidget(1)->GetTitle().GetText(), "DVD - Page 0");
  EXPECT_EQ(view->GetCurrentPage(), 1);
}

TEST_F(PageViewTest, APageMovedToAnotherDeviceChangesItsTitle) {
  Open(0);
  Open(2);
  // The TV's first page dragged in the tree onto the DVD's first page.
  const wxPoint from = TreePoint(pages[0]);
  MoveTo(Tree(), from);
  wxUIActionSimulator().MouseDown();
  Pump(50ms);
  DragIn(Tree(), from, {TreePoint(pages[2])});
  ASSERT_TRUE(PumpUntil([&] { return pages[0]->GetParentDevice() == devices[1]; }, 5s));
  EXPECT_EQ(view->GetPageWidget(0)->GetDevice(), devices[1]);
  EXPECT_EQ(view->GetPageWidget(0)->GetTitle().GetText(), "DVD - Page 0");
  EXPECT_EQ(view->GetCurrentPage(), 0);
  ClickInTree(devices[1]);
  Press('Z', true);
  EXPECT_EQ(view->GetPageWidget(0)->GetDevice(), devices[0]);
  EXPECT_EQ(view->GetPageWidget(0)->GetTitle().GetText(), "TV - Page 0");
}

TEST_F(PageViewTest, OwnUpdatesAreIgnoredAndSettingsHintsReload) {
  Open(0);
  CPageElement* page = Model().CreatePage();
  auto* insert = new CPageInsertCommand(page, pages[1], devices[0]);
  ASSERT_TRUE(doc->GetCommandHistory()->ExecuteCommand(std::unique_ptr<CCommand>(insert), true));
  doc->UpdateAllViewsAndProperties(nullptr, insert->GetHint(), static_cast<void*>(insert));
  Open(page);
  insert->SetUndone(true);  // as if undone, but announced by the canvas itself
  doc->UpdateAllViewsAndProperties(static_cast<IDocumentView*>(view), 48, static_cast<void*>(insert));
  EXPECT_EQ(view->GetPageCount(), 2);
  insert->SetUndone(false);

  bool grid = true, onTop = true;
  ASSERT_TRUE(CEditorRegistryWrite("Show Grid", 0));
  doc->UpdateAllViewsAndProperties(nullptr, HINT_GRID_SETTINGS, static_cast<void*>(nullptr));
  view->GetGridDisplay(grid, onTop);
  EXPECT_FALSE(grid);
  ASSERT_TRUE(CEditorRegistryWrite("Show Grid", 1));
  ASSERT_TRUE(CEditorRegistryWrite("Enable Snap To Grid", 1));
  doc->UpdateAllViewsAndProperties(nullptr, HINT_GRID_SETTINGS, static_cast<void*>(nullptr));
  view->GetGridDisplay(grid, onTop);
  EXPECT_TRUE(grid);
  EXPECT_TRUE(view->IsSnapActive());
  ASSERT_TRUE(CEditorRegistryWrite("Show Grid", 0));
  ASSERT_TRUE(CEditorRegistryWrite("Enable Snap To Grid", 0));
  doc->UpdateAllViewsAndProperties(nullptr, HINT_GRID_SETTINGS, static_cast<void*>(nullptr));
  EXPECT_FALSE(view->IsSnapActive());
}

TEST_F(PageViewTest, SystemBackgroundIsTakenFromTheSystemPage) {
  EXPECT_FALSE(view->IsRefreshPending());
  ASSERT_NE(view->GetSystemBackground(), nullptr);
  EXPECT_EQ(view->GetSystemBackground()->GetWidth(), 640);
  EXPECT_EQ(view->GetSystemBackground()->GetHeight(), 480);
  Open(0);
  EXPECT_EQ(view->GetPageWidget(0)->GetFrame().GetBackgroundImage(), view->GetSystemBackground());
}

TEST_F(PageViewTest, SystemDeviceWithoutSystemPageSkipsTheBackgroundRefresh) {
  ASSERT_NE(systemPage, nullptr);
  system->RemovePage(systemPage, false);
  view->RequestRefresh();
  view->RefreshSystemBackground();  // must neither fail nor drop the old picture
  EXPECT_TRUE(view->IsRefreshPending());
  EXPECT_NE(view->GetSystemBackground(), nullptr);
  Open(0);
  doc->UpdateAllViewsAndProperties(nullptr, HINT_ACTION_ICON_SETTINGS, static_cast<void*>(nullptr));
  EXPECT_EQ(view->GetPageCount(), 1);
  system->AddPage(systemPage);
}

TEST_F(PageViewTest, CloseButtonClosesTheCurrentPageAndEmptiesTheStatusBar) {
  Open(0);
  Open(1);
  ASSERT_TRUE(ScrollIntoView(1));
  CPageWidget* page = view->GetPageWidget(1);
  const tagCanvasRect close = page->GetTitle().GetCloseButtonRect();
  const canvas::tagCanvasPoint c =
      view->LogicalToClient({close.x + close.width / 2, close.y + close.height / 2});
  Click({c.x, c.y});
  EXPECT_TRUE(view->GetPageWidget(1)->IsCloseButtonHeld());
  Release({c.x, c.y});
  EXPECT_EQ(view->GetPageCount(), 1);
  EXPECT_EQ(view->GetCurrentPage(), -1);
  EXPECT_EQ(view->GetStatusPosition(), "");
  EXPECT_EQ(view->GetStatusText(), "");
}

TEST_F(PageViewTest, EditCommandsGoThroughTheHistory) {
  Open(0);
  Zoom(2);
  const int items = pages[0]->GetItemCount(false);
  const int broadcasts = updates.broadcasts;
  {
    CPopupChoice choice(view, ID_INSERT_BUTTON);  // a default button
    RightClick(ClientOf(0, {400, 300}));
    ASSERT_EQ(choice.popups, 1);
  }
  EXPECT_EQ(pages[0]->GetItemCount(false), items + 1);
  EXPECT_EQ(updates.broadcasts, broadcasts);  // inserts are not broadcast
  Press('A', true);  // select all
  EXPECT_EQ(view->GetSelectedWidgetType(), WIDGET_MULSEL);
  Press(WXK_DELETE);
  EXPECT_EQ(pages[0]->GetItemCount(false), 0);
  EXPECT_EQ(updates.lastHint, 43);
  EXPECT_EQ(updates.lastSender, static_cast<void*>(static_cast<IDocumentView*>(view)));
  Press('Z', true);
  EXPECT_EQ(pages[0]->GetItemCount(false), items + 1);
  EXPECT_EQ(view->GetPageWidget(0)->GetChildCount() -
                (view->GetPageWidget(0)->IsMultiSelection() ? 1 : 0),
            items + 1);
}

// A picture of the gallery dragged with the pointer from the gallery
// window's list onto the page: a picture smaller than the page lands
// centred on the point where the button is let go; a full-page one becomes
// the background panel at (0, 0). The gallery's own pictures: one of each
// kind in its "Backgrounds" category, their sizes read from the gallery.
TEST_F(PageViewTest, GalleryBitmapDropLandsCentredOnThePoint) {
  Open(0);
  Zoom(2);
  // The gallery window opens where the user left it, below and right of
  // the page, on its pictures page and the backgrounds.
  const wxSize screen = wxGetDisplaySize();
  CEditorRegistry::SetRegistryValue("Gallery last selected tab", 0);
  CEditorRegistry::SetRegistryText("Gallery last selected category", "Backgrounds");
  CEditorRegistry::SetRegistryValue("Gallery last left position",
                                    static_cast<std::uint32_t>(screen.x - 780));
  CEditorRegistry::SetRegistryValue("Gallery last top position",
                                    static_cast<std::uint32_t>(screen.y - 480));
  auto toolsGallery = [] {
    MoveTo(Frame(), {10, 10});
    WhenMenuOpens(Frame(), {'g'});  // &Gallery
    Key('T', wxMOD_ALT);
    Pump(300ms);
  };
  toolsGallery();
  gallery::CGalleryPropSheet* sheet = gallery::GetGalleryBrowser();
  ASSERT_NE(sheet, nullptr);
  gallery::CGalBitmapPropPage* bitmaps = sheet->GetBitmapPage();
  ASSERT_EQ(sheet->GetBookCtrl()->GetCurrentPage(), bitmaps);
  ASSERT_EQ(bitmaps->GetTree()->GetSelectedText(), "Backgrounds");
  gallery::CGalleryListBox* list = bitmaps->GetList();
  gallery::CGalleryManager* manager = gallery::CGalleryManager::GetInstance(false, 1s);
  ASSERT_NE(manager, nullptr);
  // The list's rows with the pictures they show.
  int fullPage = -1, smaller = -1;
  wxSize smallerSize;
  for (std::size_t row = 0; row < list->GetItems().size(); ++row) {
    gallery::CGalleryBitmap* picture =
        manager->GetBitmapManager()->GetBitmap(list->GetItems()[row].id);
    ASSERT_NE(picture, nullptr);
    const wxSize size(picture->GetWidth(), picture->GetHeight());
    if (size == wxSize(640, 480)) {
      fullPage = static_cast<int>(row);
    } else if (size.x < 640 && size.y < 480) {
      smaller = static_cast<int>(row);
      smallerSize = size;
    }
  }
  ASSERT_GE(fullPage, 0) << "no full-page picture in the backgrounds";
  ASSERT_GE(smaller, 0) << "no smaller picture in the backgrounds";

  struct Row {
    int row;
    tagPosition drop;
    tagPosition expected;
    tagDimension size;
    int hint;
  };
  const Row rows[] = {
      {smaller,
       {200, 200},
       {200 - smallerSize.x / 2, 200 - smallerSize.y / 2},
       {smallerSize.x, smallerSize.y},
       HINT_PANEL_PASTED},
      {fullPage, {300, 100}, {0, 0}, {640, 480}, HINT_PANEL_PASTED_AND_REORDERED}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.size.width);
    const int count = pages[0]->GetItemCount(false);
    const wxRect rect = list->GetItemRect(static_cast<std::size_t>(r.row));
    ASSERT_FALSE(rect.IsEmpty()) << "row " << r.row << " is not on the screen";
    const wxPoint press = rect.GetPosition() + wxPoint(20, rect.height / 2);
    // The drop point in the list's coordinates, for the pointer's path.
    const wxPoint drop = list->ScreenToClient(view->ClientToScreen(ClientOf(0, r.drop)));
    MoveTo(list, press);
    wxUIActionSimulator().MouseDown();
    Pump(50ms);
    bool accepted = false, feedback = true;
    const tagDragSeen drag = DragIn(list, press, {drop}, [&] {
      const CEditorOleDropSource* source = GetActiveEditorDropSource();
      accepted = source && source->GetShownCursor() != 0 &&
                 source->GetShownCursor() != DRAG_CURSOR_NO_DROP;
      feedback = view->GetFeedbackWidget() != nullptr;
    });
    EXPECT_EQ(drag.runs, 1);
    EXPECT_TRUE(accepted) << "the canvas refused the picture";
    EXPECT_FALSE(feedback) << "gallery drags show no feedback";
    ASSERT_TRUE(PumpUntil([&] { return pages[0]->GetItemCount(false) == count + 1; }, 5s));
    CItemElement* panel = nullptr;
    for (int i = 0; i < pages[0]->GetItemCount(false); ++i)
      if (pages[0]->GetItem(i, false)->GetElementType() == ELEMENT_PANEL)
        panel = pages[0]->GetItem(i, false);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->GetItemPosition(), r.expected);
    EXPECT_EQ(panel->GetItemDimension(), r.size);
    EXPECT_EQ(updates.lastHint, r.hint);
    EXPECT_NE(view->GetPageWidget(0)->FindWidget(panel), nullptr);
    // Undo from the Edit menu of the project window.
    MoveTo(view, ClientOf(0, {600, 20}));
    MenuCommand('E', {'u'});
    EXPECT_TRUE(PumpUntil([&] { return pages[0]->GetItemCount(false) == count; }, 5s));
  }
  // The gallery window closes from the menu again.
  toolsGallery();
  EXPECT_EQ(gallery::GetGalleryBrowser(), nullptr);
}

// The object toolbox's templates come from the system configuration's
// system page; only the system page takes them, each at its own position.
TEST_F(PageViewTest, ToolboxInsertsTheTemplateAtItsOwnPosition) {
  CPageElement* templates = doc->GetSystemConfiguration()->GetSystemDevicePtr()->GetSystemPage();
  ASSERT_NE(templates, nullptr);
  auto source = [&](int kind) -> CItemElement* {
    for (int i = 0; i < templates->GetItemCount(true); ++i)
      if (templates->GetItem(i, true)->GetXmlId() == kind) return templates->GetItem(i, true);
    return nullptr;
  };
  ASSERT_NE(source(1), nullptr);
  ASSERT_NE(source(3), nullptr);
  CMainFrame* frame = Frame();
  if (!frame->IsBarShown(frame->GetObjectToolbox())) {
    MenuCommand('V', {'o'});  // &Object toolbox
    ASSERT_TRUE(PumpUntil([&] { return frame->IsBarShown(frame->GetObjectToolbox()); }, 5s));
  }
  wxAuiToolBar* toolbox = frame->GetObjectToolbox();
  const int tool1 = CommandToMenuId(ID_TOOLBOX_ITEM_1) ? CommandToMenuId(ID_TOOLBOX_ITEM_1)
                                                       : ID_TOOLBOX_ITEM_1;
  Open(0);
  ClickAndRelease(ClientOf(0, {400, 300}));
  // Only the system page takes status fields, and the toolbox is enabled
  // only where a status field could go.
  Pump(300ms);
  EXPECT_FALSE(toolbox->GetToolEnabled(tool1));
  Open(systemPage);
  ASSERT_EQ(view->GetCurrentPage(), 1);
  ClickAndRelease(ClientOf(1, {630, 470}));
  ASSERT_TRUE(PumpUntil([&] { return toolbox->GetToolEnabled(tool1); }, 3s));
  const int items = systemPage->GetItemCount(false);
  const int broadcasts = updates.broadcasts;
  ClickTool(toolbox, ID_TOOLBOX_ITEM_1);
  ASSERT_TRUE(PumpUntil([&] { return systemPage->GetItemCount(false) == items + 1; }, 3s));
  CItemElement* made = systemPage->GetItem(items, false);
  EXPECT_EQ(made->GetItemPosition(), source(1)->GetItemPosition());
  EXPECT_EQ(made->GetElementType(), source(1)->GetElementType());
  EXPECT_EQ(updates.broadcasts, broadcasts);  // not broadcast
  EXPECT_EQ(view->GetSelectedWidgetType(), WIDGET_BUTTON);
  ClickTool(toolbox, ID_TOOLBOX_ITEM_3);  // a panel
  ASSERT_TRUE(PumpUntil([&] { return systemPage->GetItemCount(false) == items + 2; }, 3s));
  EXPECT_EQ(systemPage->GetItem(items + 1, false)->GetElementType(), ELEMENT_PANEL);
  EXPECT_EQ(systemPage->GetItem(items + 1, false)->GetItemPosition(), source(3)->GetItemPosition());
}

TEST_F(PageViewTest, CopyPasteOfItemsAndNoPasteOfPages) {
  Open(0);
  Open(1);
  Zoom(2);
  MakeCurrent(0);
  ClickAndRelease(ClientOf(0, {25, 45}));
  Press('C', true);  // copy the button
  MakeCurrent(1);
  const int count = pages[1]->GetItemCount(false);
  Press('V', true);
  EXPECT_EQ(pages[1]->GetItemCount(false), count + 1);
  EXPECT_EQ(updates.lastHint, 11);
  EXPECT_EQ(view->GetSelectedWidgetType(), WIDGET_BUTTON);
  // A page on the clipboard, copied in the tree, pastes nothing onto the
  // canvas.
  ClickInTree(pages[2]);
  Press('C', true);
  MakeCurrent(1);
  const int history = doc->GetCommandHistory()->GetCount();
  Press('V', true);
  EXPECT_EQ(doc->GetCommandHistory()->GetCount(), history);
  EXPECT_EQ(pages[1]->GetItemCount(false), count + 1);
}

TEST_F(PageViewTest, PicturesFromFilesGoToTheSelectedButton) {
  Open(0);
  Zoom(2);
  ClickAndRelease(ClientOf(0, {25, 45}));
  ASSERT_EQ(view->GetSelectedWidgetType(), WIDGET_BUTTON);
  EXPECT_FALSE(view->IsCommandEnabled(ID_SAVE_NORMAL_PICTURE));  // no normal picture yet
  const fs::path png = dir / "picture.png";
  {
    wxImage image(32, 24);
    ASSERT_TRUE(image.SaveFile(png.string(), wxBITMAP_TYPE_PNG));
  }
  EXPECT_EQ(view->LoadBitmapFile((dir / "missing.png").string(), false), nullptr);
  CImageSource* picture = view->LoadBitmapFile(png.string(), false);
  ASSERT_NE(picture, nullptr);
  ASSERT_TRUE(view->InsertImage(picture, 0));
  CButtonElement* button = ButtonOf(0, 0);
  ASSERT_NE(button->GetImageSource(), nullptr);
  EXPECT_EQ(button->GetImageSource()->GetWidth(), 32);
  EXPECT_EQ(updates.lastHint, 7);
  EXPECT_TRUE(view->IsCommandEnabled(ID_SAVE_NORMAL_PICTURE));
  // Saving writes the picture as it is.
  const fs::path out = dir / "saved.png";
  EXPECT_TRUE(CPageView::WriteImageFile(*button->GetImageSource(), out.string()));
  CImageSource back;
  EXPECT_TRUE(back.LoadFromFile(out));
  EXPECT_EQ(back.GetImageType(), IMAGETYPE_PNG);
  Press('Z', true);
  EXPECT_EQ(button->GetImageSource(), nullptr);
}

// A button dragged with Alt held carries its action list: dropped on another
// button it is not recorded in the history but announced to every view.
TEST_F(PageViewTest, UnrecordedDropLeavesTheHistoryAndIsBroadcast) {
  Open(0);
  Zoom(2);
  CButtonElement* target = ButtonOf(0, 1);
  const wxPoint press = ClientOf(0, {30, 50});
  const wxPoint at = ClientOf(0, {130, 50});  // on the second button
  const int broadcasts = updates.broadcasts;
  wxUIActionSimulator sim;
  sim.KeyDown(WXK_ALT);
  Pump(50ms);
  Click(press);
  const tagDragSeen drag = DragAway(press, {at});
  sim.KeyUp(WXK_ALT);
  Pump();
  EXPECT_EQ(drag.runs, 1);
  EXPECT_EQ(doc->GetCommandHistory()->GetCount(), 0);
  EXPECT_EQ(updates.broadcasts, broadcasts + 1);
  EXPECT_EQ(updates.lastHint, 2);
  EXPECT_EQ(view->GetPageWidget(0)->GetSelectedWidget(),
            view->GetPageWidget(0)->FindWidget(target));
}

// A keyboard move ends when the user turns to the device tree.
TEST_F(PageViewTest, DeactivationCommitsTheKeyboardMoveAndDrawsInactive) {
  Open(0);
  ClickAndRelease(ClientOf(0, {25, 45}));
  EXPECT_FALSE(view->GetCurrentPageWidget()->IsSelectionInactive());
  KeyDown(WXK_LEFT, 3);
  EXPECT_TRUE(view->IsKeyboardMovePending());
  ClickInTree(devices[1]);
  KeyUp(WXK_LEFT);
  EXPECT_FALSE(view->IsKeyboardMovePending());
  EXPECT_EQ(doc->GetCommandHistory()->GetCount(), 1);
  EXPECT_EQ(ButtonOf(0, 0)->GetPosition(), (tagPosition{14, 40}));
  EXPECT_TRUE(view->GetCurrentPageWidget()->IsSelectionInactive());
  EXPECT_EQ(view->GetStatusPosition(), "");
}

// Presses that would take the button off the page are refused; it stays
// where it still meets the page.
TEST_F(PageViewTest, ArrowMoveThatWouldLeaveThePageIsRefused) {
  Open(0);
  ClickAndRelease(ClientOf(0, {25, 45}));
  CWidget* widget = view->GetCurrentPageWidget()->GetSelectedWidget();
  ASSERT_NE(widget, nullptr);
  int lastX = widget->GetScreenPos().x;
  int moves = 0;
  for (int i = 0; i < 60; ++i) {
    Key(WXK_LEFT);
    if (widget->GetScreenPos().x != lastX) ++moves;
    lastX = widget->GetScreenPos().x;
  }
  EXPECT_GT(moves, 0);
  EXPECT_LT(moves, 60);  // the last presses were refused
  const tagCanvasRect frame = view->GetCurrentPageWidget()->GetFrameRect();
  EXPECT_GT(widget->GetScreenPos().x + widget->GetRect().width, frame.x);
  // Back to the right is taken again.
  Key(WXK_RIGHT);
  EXPECT_NE(widget->GetScreenPos().x, lastX);
}

TEST_F(PageViewTest, ContextMenusFollowWhatLiesUnderThePoint) {
  ASSERT_TRUE(CEditorRegistryWrite("Show Button Icons", 0));
  Open(0);
  Open(1);
  Zoom(2);
  // What the clipboard holds is no item: a page copied in the tree.
  ClickInTree(pages[2]);
  Press('C', true);
  MakeCurrent(0);
  // Outside the pages: the view menu with the current zoom checked.
  ASSERT_TRUE(ScrollIntoView(0));
  {
    CPopupChoice menu(view, 0);
    RightClick({5, 5});
    ASSERT_EQ(menu.popups, 1);
    EXPECT_TRUE(menu.IsEnabled(ID_CLOSE_ALL_PAGES));
    EXPECT_TRUE(menu.IsChecked(ID_ZOOM_100));
    EXPECT_FALSE(menu.IsChecked(ID_ZOOM_50));
  }
  // On a button of the other page: that page becomes current, the button
  // selected; without pictures nothing can be saved.
  ASSERT_TRUE(ScrollIntoView(1));
  {
    CPopupChoice menu(view, 0);
    RightClick(ClientOf(1, {130, 50}));
    ASSERT_EQ(menu.popups, 1);
    EXPECT_EQ(view->GetCurrentPage(), 1);
    EXPECT_EQ(view->GetSelectedWidgetType(), WIDGET_BUTTON);
    EXPECT_FALSE(menu.IsEnabled(ID_SAVE_NORMAL_PICTURE));
    EXPECT_FALSE(menu.IsEnabled(ID_SAVE_PRESSED_PICTURE));
    EXPECT_FALSE(menu.IsEnabled(ID_EDIT_PASTE));  // no item on the clipboard
    EXPECT_FALSE(menu.IsEnabled(ID_BRING_TO_FRONT));  // the last item cannot come forward
    EXPECT_TRUE(menu.IsEnabled(ID_SEND_TO_BACK));
    EXPECT_TRUE(menu.IsChecked(ID_HIDE_ACTION_ICONS));  // icons shown: bit 0 clear
  }
  // On the background: the selection goes, inserts are offered.
  const wxPoint background = ClientOf(1, {400, 250});
  {
    CPopupChoice menu(view, 0);
    RightClick(background);
    ASSERT_EQ(menu.popups, 1);
    EXPECT_EQ(view->GetSelectedWidgetType(), CANVASKIND_PAGE);
    EXPECT_TRUE(menu.IsEnabled(ID_INSERT_BUTTON));
    EXPECT_FALSE(menu.IsEnabled(ID_EDIT_CUT));
  }
  // A multiple selection offers spreading only from three members on.
  Press('A', true);
  ASSERT_EQ(view->GetSelectedWidgetType(), WIDGET_MULSEL);
  {
    CPopupChoice menu(view, 0);
    RightClick(ClientOf(1, {30, 50}));
    ASSERT_EQ(menu.popups, 1);
    EXPECT_FALSE(menu.IsEnabled(ID_SPREAD_TOP_TO_BOTTOM));
    EXPECT_TRUE(menu.IsEnabled(ID_GROUP));
  }
  // DOT and POT pages show no menu on their background.
  pages[1]->SetPageType(PAGETYPE_DOT);
  {
    CPopupChoice menu(view, 0);
    RightClick(background);
    EXPECT_EQ(menu.popups, 0);
  }
  pages[1]->SetPageType(PAGETYPE_NORMAL);
}

TEST_F(PageViewTest, MarkerAndFeedbackArePainted) {
  // A button moved over the canvas is drawn at the feedback position.
  Open(0);
  Zoom(2);
  CPageWidget* page = view->GetPageWidget(0);
  CWidget* button = page->GetChild(0);
  const wxPoint press = ClientOf(0, {30, 50});
  Click(press);
  bool feedbackSeen = false;
  DragAway(press, {ClientOf(0, {300, 300})}, [&] {
    ASSERT_EQ(view->GetFeedbackWidget(), button);
    const canvas::tagCanvasRect feedback = view->GetFeedbackRect();
    EXPECT_EQ(feedback.width, 60);
    wxImage image;
    ASSERT_TRUE(view->RenderToImage(feedback, image));
    EXPECT_LT(image.GetRed(feedback.width / 2, 5), 64);  // the dark button face
    feedbackSeen = true;
  }, false);
  EXPECT_TRUE(feedbackSeen);
  EXPECT_EQ(view->GetFeedbackWidget(), nullptr);
  EXPECT_EQ(ButtonOf(0, 0)->GetPosition(), (tagPosition{20, 40}));  // given up

  // A page dragged by its title shows the red insert marker in the gap.
  Zoom(1);
  Open(1);
  Open(2);
  ASSERT_EQ(view->GetCurrentPage(), 2);
  const tagCanvasRect title = view->GetPageWidget(2)->GetTitleRect();
  const canvas::tagCanvasPoint from = view->LogicalToClient({title.x + 20, title.y + 5});
  const canvas::tagCanvasPoint slot = view->GetSlotPosition(1);
  const canvas::tagCanvasPoint at = view->LogicalToClient({slot.x + 5, slot.y + 50});
  Click({from.x, from.y});
  bool markerSeen = false;
  DragAway({from.x, from.y}, {{at.x, at.y}}, [&] {
    ASSERT_EQ(view->GetInsertMarker(), 1);
    const canvas::tagCanvasRect marker = view->GetInsertMarkerRect(1);
    wxImage image;
    ASSERT_TRUE(view->RenderToImage({marker.x - 2, marker.y, 6, 20}, image));
    EXPECT_EQ(image.GetRed(2, 10), 255);
    EXPECT_EQ(image.GetGreen(2, 10), 0);
    EXPECT_EQ(image.GetRed(3, 10), 255);
    EXPECT_NE(image.GetGreen(0, 10), 0);  // outside the two marker columns
    markerSeen = true;
  }, false);
  EXPECT_TRUE(markerSeen);
  EXPECT_EQ(view->GetInsertMarker(), -1);
}

TEST_F(PageViewTest, ActionIconToggleAndCloseAll) {
  ASSERT_TRUE(CEditorRegistryWrite("Show Button Icons", 6));
  Open(0);
  for (std::uint32_t expected : {7u, 6u}) {
    CPopupChoice menu(view, ID_HIDE_ACTION_ICONS);
    RightClick(ClientOf(0, {30, 50}));
    ASSERT_EQ(menu.popups, 1);
    EXPECT_TRUE(PumpUntil([&] { return CEditorRegistry::GetRegistryValue("Show Button Icons") == expected; }, 3s))
        << CEditorRegistry::GetRegistryValue("Show Button Icons");
  }
  ASSERT_TRUE(CEditorRegistryWrite("Show Button Icons", 0));

  Open(1);
  {
    CPopupChoice menu(view, ID_CLOSE_ALL_PAGES);
    RightClick({5, 5});
    ASSERT_EQ(menu.popups, 1);
    EXPECT_TRUE(menu.enabled);
  }
  EXPECT_TRUE(PumpUntil([&] { return view->GetPageCount() == 0; }, 3s));
  EXPECT_EQ(view->GetCurrentPage(), -1);
  EXPECT_EQ(view->GetStatusPosition(), "");
  // With nothing shown there is nothing to close.
  {
    CPopupChoice menu(view, ID_CLOSE_ALL_PAGES);
    RightClick({5, 5});
    ASSERT_EQ(menu.popups, 1);
    EXPECT_FALSE(menu.enabled);
  }
}

void SaveArtifact(const wxImage& image, const std::string& name) {
  fs::create_directories(g_artifacts);
  ASSERT_TRUE(image.SaveFile((g_artifacts / name).string(), wxBITMAP_TYPE_PNG));
}

TEST_F(PageViewTest, ScreenshotsAtZoomOneAndFour) {
  Open(0);
  for (int zoom : {2, 5}) {
    Zoom(zoom);
    CPageWidget* page = view->GetPageWidget(0);
    const tagCanvasRect r = page->GetRect();
    wxImage image;
    ASSERT_TRUE(view->RenderToImage({r.x, r.y, r.width, r.height}, image));
    EXPECT_EQ(image.GetWidth(), r.width);
    // The page is drawn: the frame differs from the title band.
    const unsigned char* px = image.GetData();
    const int inner = (r.height - 10) * r.width + r.width / 2;
    const int band = 5 * r.width + r.width / 2;
    EXPECT_NE(std::make_tuple(px[inner * 3], px[inner * 3 + 1], px[inner * 3 + 2]),
              std::make_tuple(px[band * 3], px[band * 3 + 1], px[band * 3 + 2]));
    SaveArtifact(image, zoom == 2 ? "canvas-zoom1.png" : "canvas-zoom4.png");
  }
  Shot("canvas-zoom4-screen");
}

// Labels are code-page bytes; one holding a byte Windows-1252 leaves
// undefined (0x81, 0x9D) is still typeset whole.
TEST_F(PageViewTest, LabelsWithUndefinedCodePageBytesAreDrawn) {
  ButtonOf(0, 0)->SetLabel("WW\x81\x9D");
  ButtonOf(0, 1)->SetLabel("");
  Open(0);
  Zoom(2);
  CPageWidget* page = view->GetPageWidget(0);
  ASSERT_NE(page, nullptr);
  auto* labelled = dynamic_cast<CItemWidget*>(page->GetChild(0));
  auto* empty = dynamic_cast<CItemWidget*>(page->GetChild(1));
  ASSERT_TRUE(labelled && empty);
  ASSERT_NE(labelled->GetLabel(), nullptr);
  ASSERT_EQ(labelled->GetLabel()->GetLines().size(), 1u);
  // The line the label draws, in the form it is handed to the drawing.
  EXPECT_EQ(PainterText(labelled->GetLabel()->GetLines()[0]), wxString(L"WW\u0081\u009D"));

  // The two buttons differ only in their labels: the labelled one has text.
  const tagCanvasRect a = labelled->GetRect(), b = empty->GetRect();
  ASSERT_EQ(a.width, b.width);
  ASSERT_EQ(a.height, b.height);
  wxImage withText, withoutText;
  ASSERT_TRUE(view->RenderToImage({a.x, a.y, a.width, a.height}, withText));
  ASSERT_TRUE(view->RenderToImage({b.x, b.y, b.width, b.height}, withoutText));
  ASSERT_EQ(withText.GetWidth(), withoutText.GetWidth());
  int differing = 0;
  const unsigned char* p = withText.GetData();
  const unsigned char* q = withoutText.GetData();
  for (int i = 0; i < withText.GetWidth() * withText.GetHeight() * 3; ++i)
    if (p[i] != q[i]) ++differing;
  EXPECT_GT(differing, 20) << "the label was drawn empty";
  SaveArtifact(withText, "canvas-codepage-label.png");
}

}  // namespace

int main(int argc, char** argv) {
  editorgui::tagProgram program;
  program.name = "editor_canvas_gui_test";
  program.home = "/tmp/editor_canvas_gui_test";
  return editorgui::Main(argc, argv, program);
}
