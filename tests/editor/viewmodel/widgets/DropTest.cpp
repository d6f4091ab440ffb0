// Drops on the page widget and on item widgets: which command a drop gives.
#include "WidgetTestUtil.h"
#include "model/datamodel/ActionList.h"
#include "model/undoredo/ButtonCommands.h"
#include "model/undoredo/ItemCommands.h"
#include "model/undoredo/MultiSelectionCommands.h"
#include "model/undoredo/PanelCommands.h"

using namespace widgettest;

namespace {

// Drags child widgets of a shown page, drops them on a page widget and checks the command that
// comes back. A drop has two stages: OnDrop builds a command, or returns null when the drop gives
// nothing, and the model changes when that command is executed, directly or through a
// CCommandList. Tests that look at the widgets afterwards first hand the executed command to
// OnCommand. Where two pages are needed, the second widget's origin is put at x 700, clear of the
// 640-pixel page of the first.
class Drops : public CWidgetFixture {
 protected:
  // The payload of dragging a child widget, grabbed at (5, 5) inside it.
  std::unique_ptr<COleDragObject> Drag(CPageWidget* from, int child, bool control = false,
                                       bool alt = false, bool shift = false) {
    // The modifiers choose the operation: none moves, control copies, and on a button alt takes
    // the action list, shift the appearance and both together the linked action.
    tagKeyModifiers keys;
    keys.control = control;
    keys.alt = alt;
    keys.shift = shift;
    auto payload = from->GetChild(child)->GetDragObject(keys);
    if (payload) {
      payload->m_hotSpotX = 5;
      payload->m_hotSpotY = 5;
    }
    return payload;
  }
  // Drops so that the dragged widget's top-left lands on a page pixel.
  std::unique_ptr<CCommand> DropAt(CPageWidget* on, const COleDragObject* payload, int x, int y,
                                   bool* recordOut = nullptr) {
    // OnDrop receives this by reference and may turn it false, so it starts true and is copied out
    // after the call.
    bool record = true;
    const tagPosition p = At(on, x, y);
    // Adding 5 cancels the hot spot set in Drag: for x = 41 the pointer is 46 pixels in, and 46 -
    // 5 puts the left edge at 41.
    auto command = on->OnDrop(payload, {p.x + 5, p.y + 5}, record, on->GetPage());
    if (recordOut) *recordOut = record;
    return command;
  }
};

TEST_F(Drops, SamePlaceGivesNothingOnePixelAwayMoves) {
  CButtonElement* b = AddButton(page, 40, 30, 20, 20);
  CPageWidget* w = Show(page);
  auto payload = Drag(w, 0);
  ASSERT_NE(payload, nullptr);
  EXPECT_EQ(payload->m_operation, DRAG_MOVE_BUTTON);
  // The target equals the button's present position, so there is no change to make and no command.
  // The payload is not used up and serves the next drop too.
  EXPECT_EQ(DropAt(w, payload.get(), 40, 30), nullptr);
  auto command = DropAt(w, payload.get(), 41, 30);
  ASSERT_NE(command, nullptr);
  EXPECT_EQ(command->GetHint(), HINT_BUTTON_POSITION);
  ASSERT_TRUE(command->Execute());
  EXPECT_EQ(b->GetPosition(), (tagPosition{41, 30}));
}

TEST_F(Drops, DropPositionsAtOtherZoomsTruncate) {
  CButtonElement* b = AddButton(page, 40, 30, 20, 20);
  for (int zoom : {1, 3, 5}) {
    b->SetPosition({40, 30});
    view.zoomIndex = zoom;
    CPageWidget* w = Show(page);
    const float f = PainterZoomFactor(zoom);
    auto payload = Drag(w, 0);
    bool record = true;
    const tagPosition at = w->GetChild(0)->GetScreenPos();
    // Hot spot scaled by the factor: the same point puts the widget back.
    payload->m_zoomIndex = zoom;
    EXPECT_EQ(w->OnDrop(payload.get(), {at.x + 5, at.y + 5}, record, page), nullptr) << zoom;
    // With factors 0.5, 2 and 4 the nine pixels become 18, 4 and 2, so the button ends at (58,
    // 12), (44, 26) and (42, 28). Flooring would lift the upward move by one more at 2 and 4: -4.5
    // would give -5.
    auto command = w->OnDrop(payload.get(), {at.x + 5 + 9, at.y + 5 - 9}, record, page);
    ASSERT_NE(command, nullptr) << zoom;
    command->Execute();
    // Nine canvas pixels are trunc(9 / f) page pixels, toward zero also upward.
    EXPECT_EQ(b->GetPosition(),
              (tagPosition{40 + static_cast<int>(9 / f), 30 - static_cast<int>(9 / f)}))
        << zoom;
  }
}

TEST_F(Drops, StatusFieldsMoveOnlyWithinTheirPageButCopyAnywhere) {
  AddStatusField(page, 10, 10, 30, 10);
  CPageElement* other = AddPage("Other", PAGETYPE_NORMAL);
  CPageWidget* from = Show(page);
  CPageWidget* to = Show(other);
  to->SetOrigin({700, 0});
  auto move = Drag(from, 0);
  EXPECT_EQ(move->m_operation, DRAG_MOVE_STATUSFIELD);
  // The payload is a move from another page, which a status field does not allow, so the result is
  // null even though the spot is free.
  EXPECT_EQ(DropAt(to, move.get(), 50, 50), nullptr);
  auto copy = Drag(from, 0, true);
  EXPECT_EQ(copy->m_operation, DRAG_COPY_STATUSFIELD);
  auto command = DropAt(to, copy.get(), 50, 50);
  ASSERT_NE(command, nullptr);
  EXPECT_EQ(command->GetHint(), HINT_STATUS_FIELD_PASTED);
  ASSERT_TRUE(command->Execute());
  ASSERT_EQ(other->GetItemCount(false), 1);
  EXPECT_EQ(other->GetItem(0, false)->GetItemPosition(), (tagPosition{50, 50}));
}

TEST_F(Drops, AFullPageRefusesEverythingFromOutsideButMovesWithin) {
  CPageElement* full = AddPage("Full", PAGETYPE_NORMAL);
  // 255 buttons fill the page: 20 to a row at a pitch of 30, so the last, i = 254, sits at (420,
  // 360) and the 25-pixel squares do not overlap.
  for (int i = 0; i < 255; ++i) AddButton(full, (i % 20) * 30, (i / 20) * 30, 25, 25);
  AddButton(page, 10, 10, 20, 20);
  AddPanel(page, 100, 100, 20, 20);
  CPageWidget* from = Show(page);
  CPageWidget* to = Show(full);
  to->SetOrigin({700, 0});
  EXPECT_EQ(DropAt(to, Drag(from, 0).get(), 5, 5), nullptr);        // move
  EXPECT_EQ(DropAt(to, Drag(from, 0, true).get(), 5, 5), nullptr);  // copy
  from->SelectAll();
  auto selection = from->GetMulSelWidget()->GetDragObject(tagKeyModifiers{});
  selection->m_hotSpotX = selection->m_hotSpotY = 5;
  EXPECT_EQ(DropAt(to, selection.get(), 5, 5), nullptr);
  auto image = MakeImage(10, 10);
  CGalBitmapOleDragObject gallery;
  gallery.m_operation = DRAG_GALLERY_BITMAP;
  gallery.m_bitmap = image.get();
  bool record = true;
  EXPECT_EQ(to->OnDrop(&gallery, At(to, 1, 1), record, full), nullptr);
  CButtonElement* extra = m.CreateButton();
  // A refused paste does not take the button over, so it still belongs to the test and is deleted
  // next.
  EXPECT_EQ(to->MakePasteCommand({extra}), nullptr);
  delete extra;
  // Within the full page a move still works.
  auto inside = Drag(to, 0);
  auto command = DropAt(to, inside.get(), 3, 3);
  ASSERT_NE(command, nullptr);
  EXPECT_EQ(command->GetHint(), HINT_BUTTON_POSITION);
}

TEST_F(Drops, PanelMovedOntoTextlessPageLosesItsTextOnlyWhenTheMoveRuns) {
  for (int type : {PAGETYPE_DOT, PAGETYPE_POT}) {
    CPanelElement* panel = AddPanel(page, 10, 10, 40, 20, "Volume");
    CPageElement* dot = AddPage("DOT", type);
    CPageWidget* from = Show(page);
    CPageWidget* to = Show(dot);
    to->SetOrigin({700, 0});
    // The panel of the first pass is back on the page after its undo, so the index is looked up
    // rather than taken as 0.
    auto payload = Drag(from, from->IndexOfElement(panel));
    CCommandList history(&m, 50);
    std::unique_ptr<CCommand> owned = DropAt(to, payload.get(), 30, 40);
    // Ownership goes to the history below, while this plain pointer stays usable for OnCommand
    // because the history keeps the command for undo.
    CCommand* command = owned.get();
    ASSERT_NE(command, nullptr);
    EXPECT_EQ(command->GetHint(), HINT_PANEL_MOVED);
    // Building the command changes nothing.
    EXPECT_EQ(panel->GetLabel(), "Volume");
    ASSERT_TRUE(history.ExecuteCommand(std::move(owned), true));
    EXPECT_EQ(panel->GetLabel(), "");
    EXPECT_EQ(panel->GetParentPage(), dot);
    EXPECT_EQ(panel->GetPosition(), (tagPosition{30, 40}));
    EXPECT_TRUE(to->OnCommand(command));
    EXPECT_TRUE(from->OnCommand(command));
    EXPECT_EQ(to->GetSelectedWidget()->GetElement(), panel);
    EXPECT_EQ(from->IndexOfElement(panel), -1);
    history.Undo();
    EXPECT_EQ(panel->GetLabel(), "Volume");
    EXPECT_EQ(panel->GetParentPage(), page);
    // Redo must clear the text again without overwriting the saved label, which the second undo
    // still has to restore.
    history.Redo();
    EXPECT_EQ(panel->GetLabel(), "");
    history.Undo();
    EXPECT_EQ(panel->GetLabel(), "Volume");
    // These widgets were told of the move but not of the undo and redo, so they are discarded
    // before the next pass shows the page again.
    widgets.clear();
  }
}

TEST_F(Drops, SelectionMovedOntoTextlessPageClearsPanelTextsOnlyWhenRun) {
  CPanelElement* panel = AddPanel(page, 10, 10, 40, 20, "Volume");
  AddButton(page, 60, 10, 20, 20, "Mute");
  CPageElement* dot = AddPage("DOT", PAGETYPE_DOT);
  CPageWidget* from = Show(page);
  CPageWidget* to = Show(dot);
  to->SetOrigin({700, 0});
  from->SelectAll();
  auto payload = from->GetMulSelWidget()->GetDragObject(tagKeyModifiers{});
  payload->m_hotSpotX = payload->m_hotSpotY = 5;
  CCommandList history(&m, 50);
  // The selection's top-left is the panel's (10, 10), so the drop shifts by (10, 10) and the panel
  // lands on (20, 20).
  std::unique_ptr<CCommand> owned = DropAt(to, payload.get(), 20, 20);
  CCommand* command = owned.get();
  ASSERT_NE(command, nullptr);
  EXPECT_EQ(command->GetHint(), HINT_MULSEL_MOVED);
  EXPECT_EQ(panel->GetLabel(), "Volume");
  ASSERT_TRUE(history.ExecuteCommand(std::move(owned), true));
  EXPECT_EQ(panel->GetLabel(), "");
  EXPECT_EQ(panel->GetPosition(), (tagPosition{20, 20}));
  EXPECT_TRUE(to->OnCommand(command));
  EXPECT_EQ(to->GetMulSelWidget()->GetChildCount(), 2);
  history.Undo();
  EXPECT_EQ(panel->GetLabel(), "Volume");
  EXPECT_EQ(panel->GetPosition(), (tagPosition{10, 10}));
}

TEST_F(Drops, CopyOntoTextlessPageDropsActionsAndLabel) {
  CButtonElement* b = AddButton(page, 10, 10, 20, 20, "Power");
  b->GetActionList();  // gives the button its list
  ASSERT_NE(b->PeekActionList(), nullptr);
  CPageElement* dot = AddPage("DOT", PAGETYPE_DOT);
  CPageWidget* from = Show(page);
  CPageWidget* to = Show(dot);
  to->SetOrigin({700, 0});
  // The payload dies at the end of this statement, before Execute, so the command must not depend
  // on it afterwards.
  auto command = DropAt(to, Drag(from, 0, true).get(), 5, 5);
  ASSERT_NE(command, nullptr);
  EXPECT_EQ(command->GetHint(), HINT_BUTTON_PASTED);
  ASSERT_TRUE(command->Execute());
  auto* copy = dynamic_cast<CButtonElement*>(dot->GetItem(0, false));
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->GetLabel(), "");
  EXPECT_EQ(copy->PeekActionList(), nullptr);
  EXPECT_EQ(copy->GetPosition(), (tagPosition{5, 5}));
  // Stripping must act on the copy; the source keeps its label and list.
  EXPECT_EQ(b->GetLabel(), "Power");
  EXPECT_NE(b->PeekActionList(), nullptr);
}

TEST_F(Drops, GalleryBitmapsBecomePanels) {
  CPageWidget* w = Show(page);
  // An image as large as the 640 x 480 page goes to (0, 0), and its panel is reordered. A smaller
  // one is centred on the drop point (200, 200): 200 - 100 / 2 = 150 and 200 - 50 / 2 = 175.
  const struct {
    int width, height;
    int hint;
    tagPosition expected;
  } cases[] = {
      {640, 480, HINT_PANEL_PASTED_AND_REORDERED, {0, 0}},
      {100, 50, HINT_PANEL_PASTED, {150, 175}},
  };
  for (const auto& c : cases) {
    auto image = MakeImage(c.width, c.height);
    CGalBitmapOleDragObject payload;
    payload.m_operation = DRAG_GALLERY_BITMAP;
    payload.m_bitmap = image.get();
    bool record = true;
    ASSERT_TRUE(w->CanAcceptDrop(&payload, At(w, 200, 200)));
    auto command = w->OnDrop(&payload, At(w, 200, 200), record, page);
    ASSERT_NE(command, nullptr);
    EXPECT_EQ(command->GetHint(), c.hint);
    ASSERT_TRUE(command->Execute());
    // Counted after Execute so that it includes the new panel. A plain paste is appended, whereas
    // the reordered panel stands at index 0.
    const int last = page->GetItemCount(false) - 1;
    auto* panel = dynamic_cast<CPanelElement*>(c.hint == HINT_PANEL_PASTED_AND_REORDERED
                                                   ? page->GetItem(0, false)
                                                   : page->GetItem(last, false));
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->GetPosition(), c.expected);
    EXPECT_EQ(panel->GetDimension(), (tagDimension{c.width, c.height}));
  }
}

TEST_F(Drops, ButtonDropsOfActionsAndAppearance) {
  CButtonElement* source = AddButton(page, 10, 10, 20, 20, "Src");
  CButtonElement* target = AddButton(page, 100, 10, 20, 20, "Dst");
  CPageWidget* w = Show(page);
  const tagPosition onTarget = At(w, 105, 15);
  const tagPosition onSource = At(w, 15, 15);
  // The recorded column is the value record must have after OnDrop: of these three drops, the
  // appearance copy alone leaves it true.
  const struct {
    bool alt, shift;
    int code, hint;
    bool recorded;
  } cases[] = {
      {true, false, DRAG_ACTION_LIST, HINT_BUTTON_ACTION_LIST_COPIED, false},
      {false, true, DRAG_BUTTON_APPEARANCE, HINT_BUTTON_APPEARANCE_COPIED, true},
      {true, true, DRAG_LINKED_ACTION, HINT_BUTTON_ACTION_LINKED, false},
  };
  for (const auto& c : cases) {
    auto payload = Drag(w, 0, false, c.alt, c.shift);
    ASSERT_NE(payload, nullptr);
    EXPECT_EQ(payload->m_operation, c.code);
    bool record = true;
    // The source is child 0, so this drop gives null and must leave record alone, because the next
    // call reuses it.
    EXPECT_EQ(w->OnDrop(payload.get(), onSource, record, page), nullptr);  // onto itself
    EXPECT_TRUE(record);
    auto command = w->OnDrop(payload.get(), onTarget, record, page);
    ASSERT_NE(command, nullptr) << c.code;
    EXPECT_EQ(command->GetHint(), c.hint);
    EXPECT_EQ(record, c.recorded);
  }
  // Drag feedback: the button under the point is highlighted.
  auto payload = Drag(w, 0, false, false, true);
  bool pageLevel = true;
  EXPECT_TRUE(w->DragEnterAt(payload.get(), onTarget, pageLevel));
  EXPECT_FALSE(pageLevel);
  EXPECT_EQ(w->GetDropHighlightWidget()->GetElement(), target);
  // Leaving the button takes the highlight away; nothing under the point
  // while nothing is highlighted is no change.
  EXPECT_FALSE(w->DragOverAt(payload.get(), At(w, 300, 300), pageLevel));
  EXPECT_EQ(w->GetDropHighlightIndex(), -1);
  EXPECT_TRUE(w->DragOverAt(payload.get(), At(w, 300, 300), pageLevel));
  EXPECT_TRUE(w->DragOverAt(payload.get(), onTarget, pageLevel));
  // The return value tells whether a highlight was there to remove, so the second call gives
  // false.
  EXPECT_TRUE(w->ClearDropHighlight());
  EXPECT_FALSE(w->ClearDropHighlight());
  (void)source;
}

TEST_F(Drops, DeviceFunctionDropBuildsAnUnrecordedActionList) {
  CButtonElement* target = AddButton(page, 100, 10, 20, 20, "Dst");
  CPageWidget* w = Show(page);
  CDeviceFunctionOleDragObject payload;
  payload.m_irCode = "0000 006D 0000 0002 0001 0002 0003 0004";
  payload.m_brand = "Brand";
  payload.m_deviceType = "TV";
  payload.m_model = "M1";
  payload.m_function = "Power";
  payload.m_protectedCode = true;
  payload.m_duration = 300;
  payload.m_shiftDown = true;
  bool record = true;
  auto command = w->OnDrop(&payload, At(w, 105, 15), record, page);
  ASSERT_NE(command, nullptr);
  EXPECT_EQ(command->GetHint(), HINT_BUTTON_ACTION_LIST);
  EXPECT_FALSE(record);
  ASSERT_TRUE(command->Execute());
  // The label "Dst" gives way to the payload's function name, and the button, which was given no
  // list above, now has one.
  EXPECT_EQ(target->GetLabel(), "Power");
  ASSERT_NE(target->PeekActionList(), nullptr);
}

TEST_F(Drops, PageLevelAcceptanceNeedsTheFrame) {
  AddButton(page, 10, 10, 20, 20);
  CPageWidget* w = Show(page);
  auto payload = Drag(w, 0);
  EXPECT_TRUE(w->CanAcceptDrop(payload.get(), At(w, 100, 100)));
  // Over the title the dragged widget misses the frame.
  const tagCanvasRect title = w->GetTitleRect();
  // With the hot spot at 5 the widget's top is at title.y - 20. Being 20 tall, it ends right where
  // the title begins.
  EXPECT_FALSE(w->CanAcceptDrop(payload.get(), {title.x + 50, title.y - 20 + 5}));
  EXPECT_FALSE(w->CanAcceptDrop(payload.get(), {-50, -50}));
  bool pageLevel = false;
  EXPECT_TRUE(w->DragOverAt(payload.get(), At(w, 100, 100), pageLevel));
  EXPECT_TRUE(pageLevel);
}

TEST_F(Drops, DropsOverAMultipleSelectionGoToTheMemberUnderThePoint) {
  AddButton(page, 10, 10, 20, 20, "Src");
  CButtonElement* second = AddButton(page, 100, 10, 20, 20, "One");
  AddButton(page, 200, 10, 20, 20, "Two");
  CPageWidget* w = Show(page);
  auto payload = Drag(w, 0, false, false, true);  // appearance of the first button
  w->AddToSelection(1);
  w->AddToSelection(2);
  ASSERT_TRUE(w->IsMultiSelection());
  bool pageLevel = true;
  // (105, 15) lies in the button at (100, 10), which is child 1 and part of the selection; the
  // highlight must go to that member and not to the selection as a whole.
  EXPECT_TRUE(w->DragEnterAt(payload.get(), At(w, 105, 15), pageLevel));
  ASSERT_NE(w->GetDropHighlightWidget(), nullptr);
  EXPECT_EQ(w->GetDropHighlightWidget()->GetElement(), second);
  EXPECT_TRUE(w->GetDropHighlightWidget()->IsDropHighlighted());
  EXPECT_FALSE(w->GetChild(2)->IsDropHighlighted());
  bool record = true;
  auto command = w->OnDrop(payload.get(), At(w, 105, 15), record, page);
  ASSERT_NE(command, nullptr);
  EXPECT_EQ(command->GetHint(), HINT_BUTTON_APPEARANCE_COPIED);
}

TEST_F(Drops, SnappingMovesTheDropToTheNearestGridCrossing) {
  CButtonElement* b = AddButton(page, 100, 100, 20, 20);
  CPageWidget* w = Show(page);
  // 64 x 48 cells of 10 pixels over the 640 x 480 page.
  CPageGridBorder::GetInstance()->SetSettings(63, 47, 0, false);
  view.showGrid = true;
  view.snap = true;
  auto payload = Drag(w, 0);
  // 33 is nearer to 30 than to 40, and 41 nearer to 40 than to 50, so the drop snaps to (30, 40).
  auto command = DropAt(w, payload.get(), 33, 41);
  ASSERT_NE(command, nullptr);
  command->Execute();
  EXPECT_TRUE(w->OnCommand(command.get()));
  EXPECT_EQ(b->GetPosition(), (tagPosition{30, 40}));
  // Without snapping the drop lands where it is.
  view.snap = false;
  command = DropAt(w, payload.get(), 33, 41);
  ASSERT_NE(command, nullptr);
  command->Execute();
  EXPECT_EQ(b->GetPosition(), (tagPosition{33, 41}));
  // The grid border is a shared instance, so it is destroyed to keep these settings out of other
  // tests.
  CPageGridBorder::DestroyInstance();
}

}  // namespace
