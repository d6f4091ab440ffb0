// The page canvas under X: a real window with real page widgets over a small
// configuration, driven by window events and by drags through the editor's
// drag transport.
#include <gtest/gtest.h>
#include <wx/mstream.h>

#include <cstdlib>
#include <filesystem>

#include "PageViewFixture.h"
#include "viewmodel/painters/DeviceFont.h"

namespace fs = std::filesystem;
using namespace canvas_test;

namespace {

const auto* const g_env = ::testing::AddGlobalTestEnvironment(new WxEnvironment);

TEST_F(PageViewTest, OpensAtHalfZoomAndShowsEachPageOnce) {
  EXPECT_EQ(view->GetZoomIndex(), 1);
  EXPECT_FLOAT_EQ(view->GetZoomFactor(), 0.5f);
  EXPECT_EQ(view->GetPageCount(), 0);
  EXPECT_EQ(view->GetSelectedWidgetType(), CANVASKIND_NONE);

  EXPECT_TRUE(view->ShowPage(pages[0], devices[0]));
  EXPECT_TRUE(view->ShowPage(pages[1], devices[0]));
  EXPECT_TRUE(view->ShowPage(pages[0], devices[0]));  // already shown: made current only
  EXPECT_EQ(view->GetPageCount(), 2);
  EXPECT_EQ(view->GetCurrentPage(), 0);
  EXPECT_FALSE(view->ShowPage(pages[2], devices[0]));  // not a page of that device
  EXPECT_FALSE(view->ShowPage(nullptr, devices[0]));
  EXPECT_EQ(view->GetPageCount(), 2);

  // Thumbnails stand in their grid slots.
  EXPECT_EQ(view->GetPageWidget(0)->GetOrigin(), (tagPosition{20, 40}));
  const canvas::tagCanvasPoint slot1 = view->GetSlotPosition(1);
  EXPECT_EQ(view->GetPageWidget(1)->GetOrigin(), (tagPosition{slot1.x, slot1.y}));
  EXPECT_EQ(view->GetSelectedWidgetType(), CANVASKIND_PAGE);
}

TEST_F(PageViewTest, ZoomRelayoutsAndWheelStopsAtTheEnds) {
  view->ShowPage(pages[0], devices[0]);
  view->SetZoomIndex(5);
  EXPECT_EQ(view->GetPageWidget(0)->GetRect().width, 2562);
  wxMouseEvent wheel(wxEVT_MOUSEWHEEL);
  wheel.m_wheelRotation = -120;
  wheel.m_wheelDelta = 120;
  wheel.m_controlDown = true;
  view->GetEventHandler()->ProcessEvent(wheel);
  EXPECT_EQ(view->GetZoomIndex(), 5);
  wheel.m_wheelRotation = 120;
  view->GetEventHandler()->ProcessEvent(wheel);
  EXPECT_EQ(view->GetZoomIndex(), 4);
  EXPECT_EQ(view->GetPageWidget(0)->GetRect().width, 1922);
  EXPECT_TRUE(view->DoCommand(ID_ZOOM_100));
  EXPECT_EQ(view->GetZoomIndex(), 2);
}

TEST_F(PageViewTest, SeveralArrowPressesThenReleaseGiveOneMoveCommand) {
  view->ShowPage(pages[0], devices[0]);
  CButtonElement* button = ButtonOf(0, 0);
  Click(ClientOf(0, {25, 45}));
  Release(ClientOf(0, {25, 45}));
  ASSERT_EQ(view->GetSelectedWidgetType(), WIDGET_BUTTON);
  CCommandList* history = doc.GetCommandHistory();
  const int before = history->GetCount();

  for (int code : {WXK_RIGHT, WXK_RIGHT, WXK_RIGHT, WXK_DOWN}) {
    wxKeyEvent down = Key(wxEVT_KEY_DOWN, code);
    view->GetEventHandler()->ProcessEvent(down);
  }
  EXPECT_TRUE(view->IsKeyboardMovePending());
  EXPECT_EQ(history->GetCount(), before);  // nothing committed while keys are down
  EXPECT_EQ(button->GetPosition(), (tagPosition{20, 40}));
  // At factor 0.5 each press moves one canvas pixel, two page pixels.
  EXPECT_EQ(view->GetStatusPosition(), "26,42");
  wxKeyEvent up = Key(wxEVT_KEY_UP, WXK_DOWN);
  view->GetEventHandler()->ProcessEvent(up);
  EXPECT_FALSE(view->IsKeyboardMovePending());
  EXPECT_EQ(history->GetCount(), before + 1);
  EXPECT_EQ(button->GetPosition(), (tagPosition{26, 42}));

  // A release without a move builds nothing.
  view->GetEventHandler()->ProcessEvent(up);
  EXPECT_EQ(history->GetCount(), before + 1);
  // Moves that return to the start build nothing either.
  for (int code : {WXK_LEFT, WXK_RIGHT}) {
    wxKeyEvent down = Key(wxEVT_KEY_DOWN, code);
    view->GetEventHandler()->ProcessEvent(down);
  }
  view->GetEventHandler()->ProcessEvent(up);
  EXPECT_EQ(history->GetCount(), before + 1);

  history->Undo();
  EXPECT_EQ(button->GetPosition(), (tagPosition{20, 40}));
}

TEST_F(PageViewTest, DragOfAButtonToAnotherPageMovesItAndUndoRestoresIt) {
  view->SetZoomIndex(2);
  view->ShowPage(pages[0], devices[0]);
  view->ShowPage(pages[1], devices[0]);
  CButtonElement* button = ButtonOf(0, 0);
  view->SelectPage(0, false);
  const wxPoint press = ClientOf(0, {30, 50});  // 10, 10 inside the button
  Click(press);
  ASSERT_EQ(view->GetSelectedWidgetType(), WIDGET_BUTTON);
  ASSERT_TRUE(view->HasPendingDrag());

  const wxPoint over = ClientOf(1, {300, 200});
  const wxPoint drop = ClientOf(1, {310, 210});
  CScriptedDrag drag(view, {over, drop});
  DragAway(press);
  EXPECT_EQ(drag.runs, 1);
  EXPECT_TRUE(drag.acceptedOver);

  EXPECT_FALSE(pages[0]->ContainsItem(button));
  EXPECT_TRUE(pages[1]->ContainsItem(button));
  EXPECT_EQ(button->GetPosition(), (tagPosition{300, 200}));
  EXPECT_EQ(doc.GetCommandHistory()->GetCount(), 1);
  // The target page shows the button and is current; the dragged widget is
  // no longer hidden anywhere.
  EXPECT_EQ(view->GetCurrentPage(), 1);
  EXPECT_NE(view->GetPageWidget(1)->FindWidget(button), nullptr);
  EXPECT_EQ(view->GetPageWidget(0)->IndexOfElement(button), -1);
  EXPECT_EQ(view->GetFeedbackWidget(), nullptr);
  EXPECT_EQ(view->GetHoveredPage(), -1);

  doc.GetCommandHistory()->Undo();
  EXPECT_TRUE(pages[0]->ContainsItem(button));
  EXPECT_FALSE(pages[1]->ContainsItem(button));
  EXPECT_EQ(button->GetPosition(), (tagPosition{20, 40}));
  EXPECT_GE(view->GetPageWidget(0)->IndexOfElement(button), 0);
  EXPECT_EQ(view->GetPageWidget(1)->IndexOfElement(button), -1);
  EXPECT_EQ(view->GetCurrentPage(), 0);
}

TEST_F(PageViewTest, DropAtTheSamePlaceGivesNoCommandOnePixelAwayMoves) {
  view->SetZoomIndex(2);
  view->ShowPage(pages[0], devices[0]);
  CButtonElement* button = ButtonOf(0, 0);
  const wxPoint press = ClientOf(0, {30, 50});
  {
    Click(press);
    CScriptedDrag drag(view, {press, press});
    DragAway(press);
    EXPECT_EQ(drag.runs, 1);
  }
  EXPECT_EQ(doc.GetCommandHistory()->GetCount(), 0);
  EXPECT_EQ(button->GetPosition(), (tagPosition{20, 40}));
  // The dragged widget is shown again after the drag.
  EXPECT_FALSE(view->GetPageWidget(0)->FindWidget(button)->IsHidden());
  {
    Click(press);
    const wxPoint next(press.x + 1, press.y);
    CScriptedDrag drag(view, {next, next});
    DragAway(press);
  }
  EXPECT_EQ(doc.GetCommandHistory()->GetCount(), 1);
  EXPECT_EQ(button->GetPosition(), (tagPosition{21, 40}));
}

TEST_F(PageViewTest, NoPageDragWithASinglePage) {
  view->ShowPage(pages[0], devices[0]);
  const tagCanvasRect title = view->GetPageWidget(0)->GetTitleRect();
  const canvas::tagCanvasPoint press = view->LogicalToClient({title.x + 20, title.y + 5});
  Click({press.x, press.y});
  EXPECT_FALSE(view->HasPendingDrag());
  EXPECT_EQ(view->GetCurrentPage(), 0);
}

TEST_F(PageViewTest, PageDragByTitleReordersTheViewOnly) {
  for (int i = 0; i < 3; ++i) view->ShowPage(pages[i], pages[i]->GetParentDevice());
  view->SelectPage(0, false);
  const tagCanvasRect title = view->GetPageWidget(0)->GetTitleRect();
  const canvas::tagCanvasPoint press = view->LogicalToClient({title.x + 20, title.y + 5});
  Click({press.x, press.y});
  ASSERT_TRUE(view->HasPendingDrag());
  // Onto its own slot: nothing changes.
  {
    CScriptedDrag drag(view, {{press.x, press.y}});
    DragAway({press.x, press.y});
  }
  EXPECT_EQ(view->GetPageWidget(0)->GetPage(), pages[0]);
  // After the last page: it becomes the last.
  Click({press.x, press.y});
  const canvas::tagCanvasPoint end = view->GetSlotPosition(3);
  const canvas::tagCanvasPoint endClient = view->LogicalToClient({end.x, end.y + 10});
  {
    CScriptedDrag drag(view, {{endClient.x, endClient.y}});
    DragAway({press.x, press.y});
  }
  EXPECT_EQ(view->GetPageWidget(0)->GetPage(), pages[1]);
  EXPECT_EQ(view->GetPageWidget(2)->GetPage(), pages[0]);
  EXPECT_EQ(view->GetCurrentPage(), 2);
  EXPECT_EQ(view->GetPageWidget(2)->GetOrigin(),
            (tagPosition{view->GetSlotPosition(2).x, view->GetSlotPosition(2).y}));
  EXPECT_EQ(view->GetInsertMarker(), -1);
  EXPECT_EQ(devices[0]->GetPageIndex(pages[0], false), 0);  // the model keeps its order
}

TEST_F(PageViewTest, UndoingAPageInsertClosesItsThumbnailRedoDoesNotReopen) {
  CPageElement* page = doc.GetDataManager()->CreatePage();
  page->SetLabel("New");
  auto* insert = new CPageInsertCommand(page, pages[1], devices[0]);
  ASSERT_TRUE(doc.GetCommandHistory()->ExecuteCommand(std::unique_ptr<CCommand>(insert), true));
  view->ShowPage(pages[0], devices[0]);
  view->ShowPage(page, devices[0]);
  ASSERT_EQ(view->GetPageCount(), 2);
  doc.GetCommandHistory()->Undo();
  EXPECT_EQ(view->GetPageCount(), 1);
  EXPECT_EQ(view->FindPageIndex(page), -1);
  doc.GetCommandHistory()->Redo();
  EXPECT_EQ(view->GetPageCount(), 1);
}

TEST_F(PageViewTest, CuttingADeviceClosesAllItsPagesAndOthersMoveUp) {
  view->ShowPage(pages[0], devices[0]);
  view->ShowPage(pages[2], devices[1]);
  view->ShowPage(pages[1], devices[0]);
  view->ShowPage(pages[3], devices[1]);
  auto* cut = new CDeviceCutCommand(devices[0], doc.GetDataManager());
  ASSERT_TRUE(doc.GetCommandHistory()->ExecuteCommand(std::unique_ptr<CCommand>(cut), true));
  doc.UpdateAllViewsAndProperties(nullptr, cut->GetHint(), cut);
  ASSERT_EQ(view->GetPageCount(), 2);
  EXPECT_EQ(view->GetPageWidget(0)->GetPage(), pages[2]);
  EXPECT_EQ(view->GetPageWidget(1)->GetPage(), pages[3]);
  EXPECT_EQ(view->GetPageWidget(0)->GetOrigin(), (tagPosition{20, 40}));
  const canvas::tagCanvasPoint slot1 = view->GetSlotPosition(1);
  EXPECT_EQ(view->GetPageWidget(1)->GetOrigin(), (tagPosition{slot1.x, slot1.y}));
}

TEST_F(PageViewTest, DeviceRenameUpdatesTitlesNotTheCurrentPage) {
  view->ShowPage(pages[0], devices[0]);
  view->ShowPage(pages[2], devices[1]);
  view->ShowPage(pages[1], devices[0]);
  view->SelectPage(1, false);
  auto* rename = new CDeviceLabelCommand(devices[0], "Television");
  ASSERT_TRUE(doc.GetCommandHistory()->ExecuteCommand(std::unique_ptr<CCommand>(rename), true));
  doc.UpdateAllViewsAndProperties(nullptr, rename->GetHint(), rename);
  EXPECT_EQ(view->GetPageWidget(0)->GetTitle().GetText(), "Television - Page 0");
  EXPECT_EQ(view->GetPageWidget(2)->GetTitle().GetText(), "Television - Page 1");
  EXPECT_EQ(view->GetPageWidget(1)->GetTitle().GetText(), "DVD - Page 0");
  EXPECT_EQ(view->GetCurrentPage(), 1);
}

TEST_F(PageViewTest, APageMovedToAnotherDeviceChangesItsTitle) {
  view->ShowPage(pages[0], devices[0]);
  view->ShowPage(pages[2], devices[1]);
  auto* move = new CPageMoveCommand(pages[0], pages[2], devices[0], devices[1]);
  ASSERT_TRUE(doc.GetCommandHistory()->ExecuteCommand(std::unique_ptr<CCommand>(move), true));
  doc.UpdateAllViewsAndProperties(nullptr, move->GetHint(), move);
  EXPECT_EQ(view->GetPageWidget(0)->GetDevice(), devices[1]);
  EXPECT_EQ(view->GetPageWidget(0)->GetTitle().GetText(), "DVD - Page 0");
  EXPECT_EQ(view->GetCurrentPage(), 0);
  doc.GetCommandHistory()->Undo();
  EXPECT_EQ(view->GetPageWidget(0)->GetDevice(), devices[0]);
  EXPECT_EQ(view->GetPageWidget(0)->GetTitle().GetText(), "TV - Page 0");
}

TEST_F(PageViewTest, OwnUpdatesAreIgnoredAndSettingsHintsReload) {
  view->ShowPage(pages[0], devices[0]);
  CPageElement* page = doc.GetDataManager()->CreatePage();
  auto* insert = new CPageInsertCommand(page, pages[1], devices[0]);
  ASSERT_TRUE(doc.GetCommandHistory()->ExecuteCommand(std::unique_ptr<CCommand>(insert), true));
  view->ShowPage(page, devices[0]);
  insert->SetUndone(true);  // as if undone, but announced by the view itself
  view->OnDocumentUpdate(static_cast<IDocumentView*>(view), 48, insert);
  EXPECT_EQ(view->GetPageCount(), 2);
  insert->SetUndone(false);

  bool grid = true, onTop = true;
  view->GetGridDisplay(grid, onTop);
  EXPECT_FALSE(grid);
  ASSERT_TRUE(CEditorRegistryWrite("Show Grid", 1));
  ASSERT_TRUE(CEditorRegistryWrite("Enable Snap To Grid", 1));
  view->OnDocumentUpdate(nullptr, HINT_GRID_SETTINGS, nullptr);
  view->GetGridDisplay(grid, onTop);
  EXPECT_TRUE(grid);
  EXPECT_TRUE(view->IsSnapActive());
  ASSERT_TRUE(CEditorRegistryWrite("Show Grid", 0));
  ASSERT_TRUE(CEditorRegistryWrite("Enable Snap To Grid", 0));
  doc.UpdateAllViewsAndProperties(nullptr, HINT_GRID_SETTINGS, static_cast<void*>(nullptr));
  EXPECT_FALSE(view->IsSnapActive());
}

TEST_F(PageViewTest, SystemBackgroundIsTakenFromTheSystemPage) {
  EXPECT_FALSE(view->IsRefreshPending());
  ASSERT_NE(view->GetSystemBackground(), nullptr);
  EXPECT_EQ(view->GetSystemBackground()->GetWidth(), 640);
  EXPECT_EQ(view->GetSystemBackground()->GetHeight(), 480);
  view->ShowPage(pages[0], devices[0]);
  EXPECT_EQ(view->GetPageWidget(0)->GetFrame().GetBackgroundImage(), view->GetSystemBackground());
}

TEST_F(PageViewTest, SystemDeviceWithoutSystemPageSkipsTheBackgroundRefresh) {
  system->RemovePage(systemPage, false);
  view->RequestRefresh();
  view->RefreshSystemBackground();  // must neither fail nor drop the old picture
  EXPECT_TRUE(view->IsRefreshPending());
  EXPECT_NE(view->GetSystemBackground(), nullptr);
  view->ShowPage(pages[0], devices[0]);
  doc.UpdateAllViewsAndProperties(nullptr, HINT_ACTION_ICON_SETTINGS, static_cast<void*>(nullptr));
  EXPECT_EQ(view->GetPageCount(), 1);
  system->AddPage(systemPage);
}

TEST_F(PageViewTest, CloseButtonClosesTheCurrentPageAndEmptiesTheStatusBar) {
  view->ShowPage(pages[0], devices[0]);
  view->ShowPage(pages[1], devices[0]);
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
  view->SetZoomIndex(2);
  view->ShowPage(pages[0], devices[0]);
  const int items = pages[0]->GetItemCount(false);
  EXPECT_TRUE(view->DoCommand(ID_INSERT_BUTTON));  // default button
  EXPECT_EQ(pages[0]->GetItemCount(false), items + 1);
  EXPECT_EQ(doc.broadcasts, 0);         // inserts are not broadcast
  EXPECT_TRUE(view->DoCommand(ID_SELECT_ALL));  // select all
  EXPECT_EQ(view->GetSelectedWidgetType(), WIDGET_MULSEL);
  EXPECT_TRUE(view->DoCommand(ID_EDIT_DELETE));  // delete
  EXPECT_EQ(pages[0]->GetItemCount(false), 0);
  EXPECT_EQ(doc.lastBroadcastHint, 43);
  EXPECT_EQ(doc.lastBroadcastSender, static_cast<void*>(static_cast<IDocumentView*>(view)));
  doc.GetCommandHistory()->Undo();
  EXPECT_EQ(pages[0]->GetItemCount(false), items + 1);
  EXPECT_EQ(view->GetPageWidget(0)->GetChildCount() -
                (view->GetPageWidget(0)->IsMultiSelection() ? 1 : 0),
            items + 1);
}

std::vector<std::uint8_t> PngBytes(int width, int height) {
  wxImage image(width, height);
  image.SetRGB(wxRect(0, 0, width, height), 40, 120, 200);
  wxMemoryOutputStream out;
  image.SaveFile(out, wxBITMAP_TYPE_PNG);
  std::vector<std::uint8_t> bytes(out.GetSize());
  out.CopyTo(bytes.data(), bytes.size());
  return bytes;
}

TEST_F(PageViewTest, GalleryBitmapDropLandsCentredOnThePoint) {
  view->SetZoomIndex(2);
  view->ShowPage(pages[0], devices[0]);
  struct Row {
    int width, height;
    tagPosition drop;
    tagPosition expected;
    int hint;
  };
  // A 100 x 50 picture dropped at page pixel (200, 200) is centred there; a
  // full-page picture becomes the background panel at (0, 0).
  const Row rows[] = {{100, 50, {200, 200}, {150, 175}, HINT_PANEL_PASTED},
                      {640, 480, {300, 100}, {0, 0}, HINT_PANEL_PASTED_AND_REORDERED}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.width);
    gallery::CGalleryBitmap bitmap(7, 1, "Picture.png");
    ASSERT_TRUE(bitmap.LoadFromBytes(PngBytes(r.width, r.height)));
    CGalBitmapOleDragObject payload;
    payload.m_operation = 16;
    // The gallery's drag carries its bitmap, an image source.
    payload.m_bitmap = &bitmap;
    payload.m_sourceWindow = frame;
    payload.m_zoomIndex = 2;
    const int count = pages[0]->GetItemCount(false);
    const wxPoint at = ClientOf(0, r.drop);
    const tagDropPoint point{at.x, at.y};
    EXPECT_TRUE(view->CanDrop(&payload, point));
    view->DoDragEnter(&payload, point);
    EXPECT_EQ(view->GetFeedbackWidget(), nullptr);  // gallery drags show no feedback
    ASSERT_TRUE(view->DoDrop(&payload, point));
    ASSERT_EQ(pages[0]->GetItemCount(false), count + 1);
    CItemElement* panel = nullptr;
    for (int i = 0; i < pages[0]->GetItemCount(false); ++i)
      if (pages[0]->GetItem(i, false)->GetElementType() == ELEMENT_PANEL)
        panel = pages[0]->GetItem(i, false);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->GetItemPosition(), r.expected);
    EXPECT_EQ(doc.lastBroadcastHint, r.hint);
    EXPECT_NE(view->GetPageWidget(0)->FindWidget(panel), nullptr);
    doc.GetCommandHistory()->Undo();
    EXPECT_EQ(pages[0]->GetItemCount(false), count);
  }
}

TEST_F(PageViewTest, ToolboxInsertsTheTemplateAtItsOwnPosition) {
  doc.MakeSystemConfiguration(true);
  view->ShowPage(pages[0], devices[0]);
  // Only the system page takes status fields, and the toolbox is enabled
  // only where a status field could go.
  EXPECT_FALSE(view->IsCommandEnabled(ID_TOOLBOX_ITEM_1));
  view->ShowPage(systemPage, system);
  ASSERT_EQ(view->GetCurrentPage(), 1);
  EXPECT_TRUE(view->IsCommandEnabled(ID_TOOLBOX_ITEM_1));
  const int broadcasts = doc.broadcasts;
  EXPECT_TRUE(view->DoCommand(ID_TOOLBOX_ITEM_1));  // template 1: a button at (30, 40)
  ASSERT_EQ(systemPage->GetItemCount(false), 1);
  EXPECT_EQ(systemPage->GetItem(0, false)->GetItemPosition(), (tagPosition{30, 40}));
  EXPECT_EQ(doc.broadcasts, broadcasts);  // not broadcast
  EXPECT_EQ(view->GetSelectedWidgetType(), WIDGET_BUTTON);
  EXPECT_TRUE(view->DoCommand(ID_TOOLBOX_ITEM_2));  // template 2: a panel
  EXPECT_EQ(systemPage->GetItem(1, false)->GetElementType(), ELEMENT_PANEL);
  EXPECT_FALSE(view->DoCommand(ID_TOOLBOX_ITEM_3));  // no third template: nothing happens
  EXPECT_EQ(systemPage->GetItemCount(false), 2);
}

TEST_F(PageViewTest, CopyPasteOfItemsAndNoPasteOfPages) {
  CClipboard clipboard;
  clipboard.Attach(doc.GetDataManager());
  view->SetZoomIndex(2);
  view->ShowPage(pages[0], devices[0]);
  view->ShowPage(pages[1], devices[0]);
  view->SelectPage(0, false);
  Click(ClientOf(0, {25, 45}));
  Release(ClientOf(0, {25, 45}));
  ASSERT_TRUE(view->DoCommand(ID_EDIT_COPY));  // copy the button
  view->SelectPage(1, false);
  const int count = pages[1]->GetItemCount(false);
  EXPECT_TRUE(view->IsCommandEnabled(ID_EDIT_PASTE));
  EXPECT_TRUE(view->DoCommand(ID_EDIT_PASTE));
  EXPECT_EQ(pages[1]->GetItemCount(false), count + 1);
  EXPECT_EQ(doc.lastBroadcastHint, 11);
  EXPECT_EQ(view->GetSelectedWidgetType(), WIDGET_BUTTON);
  // A page on the clipboard pastes nothing onto the canvas.
  clipboard.Copy(pages[2]);
  const int history = doc.GetCommandHistory()->GetCount();
  EXPECT_FALSE(view->DoCommand(ID_EDIT_PASTE));
  EXPECT_EQ(doc.GetCommandHistory()->GetCount(), history);
  EXPECT_EQ(pages[1]->GetItemCount(false), count + 1);
  clipboard.Detach(doc.GetDataManager());
}

TEST_F(PageViewTest, PicturesFromFilesGoToTheSelectedButton) {
  view->SetZoomIndex(2);
  view->ShowPage(pages[0], devices[0]);
  Click(ClientOf(0, {25, 45}));
  Release(ClientOf(0, {25, 45}));
  ASSERT_EQ(view->GetSelectedWidgetType(), WIDGET_BUTTON);
  EXPECT_FALSE(view->IsCommandEnabled(ID_SAVE_NORMAL_PICTURE));  // no normal picture yet
  const char* home = std::getenv("KP_TEST_HOME");
  const fs::path dir = fs::path(home ? home : ".");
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
  EXPECT_EQ(doc.lastBroadcastHint, 7);
  EXPECT_TRUE(view->IsCommandEnabled(ID_SAVE_NORMAL_PICTURE));
  // Saving writes the picture as it is.
  const fs::path out = dir / "saved.png";
  EXPECT_TRUE(CPageView::WriteImageFile(*button->GetImageSource(), out.string()));
  CImageSource back;
  EXPECT_TRUE(back.LoadFromFile(out));
  EXPECT_EQ(back.GetImageType(), IMAGETYPE_PNG);
  doc.GetCommandHistory()->Undo();
  EXPECT_EQ(button->GetImageSource(), nullptr);
}

TEST_F(PageViewTest, UnrecordedDropLeavesTheHistoryAndIsBroadcast) {
  view->SetZoomIndex(2);
  view->ShowPage(pages[0], devices[0]);
  CButtonElement* source = ButtonOf(0, 0);
  CButtonElement* target = ButtonOf(0, 1);
  COleDragObject payload;
  payload.m_operation = DRAG_ACTION_LIST;
  payload.m_elements.push_back(source);
  payload.m_sourceWindow = frame;
  const wxPoint at = ClientOf(0, {130, 50});  // on the second button
  const int broadcasts = doc.broadcasts;
  ASSERT_TRUE(view->DoDrop(&payload, {at.x, at.y}));
  EXPECT_EQ(doc.GetCommandHistory()->GetCount(), 0);
  EXPECT_EQ(doc.broadcasts, broadcasts + 1);
  EXPECT_EQ(doc.lastBroadcastHint, 2);
  EXPECT_EQ(view->GetPageWidget(0)->GetSelectedWidget(),
            view->GetPageWidget(0)->FindWidget(target));
}

TEST_F(PageViewTest, DeactivationCommitsTheKeyboardMoveAndDrawsInactive) {
  view->ShowPage(pages[0], devices[0]);
  Click(ClientOf(0, {25, 45}));
  Release(ClientOf(0, {25, 45}));
  view->OnActivateView(true, false);
  EXPECT_FALSE(view->GetCurrentPageWidget()->IsSelectionInactive());
  ASSERT_TRUE(view->OnArrowKey(canvas::ARROW_LEFT, 3));
  view->OnActivateView(false, true);
  EXPECT_FALSE(view->IsKeyboardMovePending());
  EXPECT_EQ(doc.GetCommandHistory()->GetCount(), 1);
  EXPECT_EQ(ButtonOf(0, 0)->GetPosition(), (tagPosition{14, 40}));
  EXPECT_TRUE(view->GetCurrentPageWidget()->IsSelectionInactive());
  EXPECT_EQ(view->GetStatusPosition(), "");
}

TEST_F(PageViewTest, ArrowMoveThatWouldLeaveThePageIsRefused) {
  view->ShowPage(pages[0], devices[0]);
  Click(ClientOf(0, {25, 45}));
  Release(ClientOf(0, {25, 45}));
  EXPECT_FALSE(view->OnArrowKey(canvas::ARROW_LEFT, 200));  // would end left of the frame
  EXPECT_FALSE(view->IsKeyboardMovePending());
  EXPECT_TRUE(view->OnArrowKey(canvas::ARROW_LEFT, 5));
}

TEST_F(PageViewTest, ContextMenusFollowWhatLiesUnderThePoint) {
  view->SetZoomIndex(2);
  view->ShowPage(pages[0], devices[0]);
  view->ShowPage(pages[1], devices[0]);
  view->SelectPage(0, false);
  // Outside the pages: the view menu with the current zoom checked.
  std::unique_ptr<wxMenu> menu = view->BuildContextMenu({5, 5});
  ASSERT_TRUE(menu);
  EXPECT_TRUE(menu->IsEnabled(canvas::ToMenuId(ID_CLOSE_ALL_PAGES)));
  EXPECT_TRUE(menu->IsChecked(canvas::ToMenuId(ID_ZOOM_100)));
  EXPECT_FALSE(menu->IsChecked(canvas::ToMenuId(ID_ZOOM_50)));
  // On a button of the other page: that page becomes current, the button
  // selected; without pictures nothing can be saved.
  const wxPoint onButton = ClientOf(1, {130, 50});
  menu = view->BuildContextMenu({onButton.x, onButton.y});
  ASSERT_TRUE(menu);
  EXPECT_EQ(view->GetCurrentPage(), 1);
  EXPECT_EQ(view->GetSelectedWidgetType(), WIDGET_BUTTON);
  EXPECT_FALSE(menu->IsEnabled(canvas::ToMenuId(ID_SAVE_NORMAL_PICTURE)));
  EXPECT_FALSE(menu->IsEnabled(canvas::ToMenuId(ID_SAVE_PRESSED_PICTURE)));
  EXPECT_FALSE(menu->IsEnabled(canvas::ToMenuId(ID_EDIT_PASTE)));  // empty clipboard
  EXPECT_FALSE(menu->IsEnabled(canvas::ToMenuId(ID_BRING_TO_FRONT)));  // the last item cannot come forward
  EXPECT_TRUE(menu->IsEnabled(canvas::ToMenuId(ID_SEND_TO_BACK)));
  EXPECT_TRUE(menu->IsChecked(canvas::ToMenuId(ID_HIDE_ACTION_ICONS)));  // icons shown: bit 0 clear
  // On the background: the selection goes, inserts are offered.
  const wxPoint background = ClientOf(1, {400, 400});
  menu = view->BuildContextMenu({background.x, background.y});
  ASSERT_TRUE(menu);
  EXPECT_EQ(view->GetSelectedWidgetType(), CANVASKIND_PAGE);
  EXPECT_TRUE(menu->IsEnabled(canvas::ToMenuId(ID_INSERT_BUTTON)));
  EXPECT_FALSE(menu->IsEnabled(canvas::ToMenuId(ID_EDIT_CUT)));
  // A multiple selection offers spreading only from three members on.
  view->DoCommand(ID_SELECT_ALL);
  ASSERT_EQ(view->GetSelectedWidgetType(), WIDGET_MULSEL);
  const wxPoint member = ClientOf(1, {30, 50});
  menu = view->BuildContextMenu({member.x, member.y});
  ASSERT_TRUE(menu);
  EXPECT_FALSE(menu->IsEnabled(canvas::ToMenuId(ID_SPREAD_TOP_TO_BOTTOM)));
  EXPECT_TRUE(menu->IsEnabled(canvas::ToMenuId(ID_GROUP)));
  // DOT and POT pages show no menu on their background.
  pages[1]->SetPageType(PAGETYPE_DOT);
  EXPECT_FALSE(view->BuildContextMenu({background.x, background.y}));
  pages[1]->SetPageType(PAGETYPE_NORMAL);
}

TEST_F(PageViewTest, MarkerAndFeedbackArePainted) {
  view->SetZoomIndex(2);
  for (int i = 0; i < 2; ++i) view->ShowPage(pages[i], devices[0]);
  // A page dragged by its title shows the red insert marker in the gap.
  COleDragObject pageDrag;
  pageDrag.m_operation = 23;
  pageDrag.m_sourceWindow = static_cast<wxWindow*>(view);
  const canvas::tagCanvasPoint slot = view->GetSlotPosition(1);
  const canvas::tagCanvasPoint at = view->LogicalToClient({slot.x + 5, slot.y + 50});
  view->DoDragEnter(&pageDrag, {at.x, at.y});
  ASSERT_EQ(view->GetInsertMarker(), 1);
  const canvas::tagCanvasRect marker = view->GetInsertMarkerRect(1);
  wxImage image;
  ASSERT_TRUE(view->RenderToImage({marker.x - 2, marker.y, 6, 20}, image));
  EXPECT_EQ(image.GetRed(2, 10), 255);
  EXPECT_EQ(image.GetGreen(2, 10), 0);
  EXPECT_EQ(image.GetRed(3, 10), 255);
  EXPECT_NE(image.GetGreen(0, 10), 0);  // outside the two marker columns
  view->DoDragLeave();
  EXPECT_EQ(view->GetInsertMarker(), -1);

  // A button moved over the canvas is drawn at the feedback position.
  CPageWidget* page = view->GetPageWidget(0);
  CWidget* button = page->GetChild(0);
  COleDragObject move;
  move.m_operation = DRAG_MOVE_BUTTON;
  move.m_elements.push_back(button->GetElement());
  move.Set(static_cast<wxWindow*>(view), page->GetPage(), button, 0, 0, 2);
  const wxPoint over = ClientOf(0, {300, 300});
  view->DoDragEnter(&move, {over.x, over.y});
  ASSERT_EQ(view->GetFeedbackWidget(), button);
  const canvas::tagCanvasRect feedback = view->GetFeedbackRect();
  EXPECT_EQ(feedback.width, 60);
  ASSERT_TRUE(view->RenderToImage(feedback, image));
  EXPECT_LT(image.GetRed(feedback.width / 2, 5), 64);  // the dark button face
  view->DoDragLeave();
  EXPECT_EQ(view->GetFeedbackWidget(), nullptr);
}

TEST_F(PageViewTest, ActionIconToggleAndCloseAll) {
  ASSERT_TRUE(CEditorRegistryWrite("Show Button Icons", 6));
  EXPECT_TRUE(view->DoCommand(ID_HIDE_ACTION_ICONS));
  EXPECT_EQ(CEditorRegistry::GetRegistryValue("Show Button Icons"), 7u);
  EXPECT_TRUE(view->DoCommand(ID_HIDE_ACTION_ICONS));
  EXPECT_EQ(CEditorRegistry::GetRegistryValue("Show Button Icons"), 6u);
  ASSERT_TRUE(CEditorRegistryWrite("Show Button Icons", 0));

  EXPECT_FALSE(view->DoCommand(ID_CLOSE_ALL_PAGES));  // nothing shown
  view->ShowPage(pages[0], devices[0]);
  view->ShowPage(pages[1], devices[0]);
  EXPECT_TRUE(view->DoCommand(ID_CLOSE_ALL_PAGES));
  EXPECT_EQ(view->GetPageCount(), 0);
  EXPECT_EQ(view->GetCurrentPage(), -1);
  EXPECT_EQ(view->GetStatusPosition(), "");
}

void SaveArtifact(const wxImage& image, const std::string& name) {
  const char* home = std::getenv("KP_TEST_HOME");
  fs::path dir = fs::path(home ? home : ".") / "artifacts";
  fs::create_directories(dir);
  ASSERT_TRUE(image.SaveFile((dir / name).string(), wxBITMAP_TYPE_PNG));
}

TEST_F(PageViewTest, ScreenshotsAtZoomOneAndFour) {
  view->ShowPage(pages[0], devices[0]);
  for (int zoom : {2, 5}) {
    view->SetZoomIndex(zoom);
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
}

// Labels are code-page bytes; one holding a byte Windows-1252 leaves
// undefined (0x81, 0x9D) is still typeset whole.
TEST_F(PageViewTest, LabelsWithUndefinedCodePageBytesAreDrawn) {
  ButtonOf(0, 0)->SetLabel("WW\x81\x9D");
  ButtonOf(0, 1)->SetLabel("");
  view->SetZoomIndex(2);
  view->ShowPage(pages[0], devices[0]);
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
