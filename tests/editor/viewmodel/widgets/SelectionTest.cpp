// Page widget: layout, hit tests and the selection by click, keyboard and
// select-all.
#include "WidgetTestUtil.h"

using namespace widgettest;

namespace {

// The arguments come in the order shift, alt, control; as three plain bools they are easy to swap
// without a compiler message.
tagKeyModifiers Keys(bool shift, bool alt, bool control) {
  tagKeyModifiers k;
  k.shift = shift;
  k.alt = alt;
  k.control = control;
  return k;
}
const tagKeyModifiers kNone = Keys(false, false, false);
const tagKeyModifiers kShift = Keys(true, false, false);
const tagKeyModifiers kAlt = Keys(false, true, false);
const tagKeyModifiers kControl = Keys(false, false, true);

// Five equal buttons on one page: a to d form a block from 10,10 to 70,70 with gaps of 20, and e
// lies well outside it. The Shift tests depend on these distances. Clicks go through SelectAt in
// screen coordinates, and the result is read back as elements, so the tests do not depend on
// widget indexes.
class PageSelection : public CWidgetFixture {
 protected:
  void SetUp() override {
    CWidgetFixture::SetUp();
    // Reading order: a, b (top row), c, d (second row); e far away.
    a = AddButton(page, 10, 10, 20, 20);
    b = AddButton(page, 50, 10, 20, 20);
    c = AddButton(page, 10, 50, 20, 20);
    d = AddButton(page, 50, 50, 20, 20);
    e = AddButton(page, 300, 300, 20, 20);
    w = Show(page);
  }
  // Gives the screen point 5 in from the button's top left corner, which lies inside each of the
  // 20 by 20 buttons here.
  tagPosition Centre(CButtonElement* button) const {
    const tagPosition p = button->GetPosition();
    return At(w, p.x + 5, p.y + 5);
  }
  // A null button means a click at 200,200, which is empty page between the block and e. The drag
  // flag starts as false for every click, so a true result was set by SelectAt itself. Only the
  // press is simulated: a test that needs the release calls FinishSelectAt afterwards.
  bool Click(const tagKeyModifiers& keys, CButtonElement* button, bool* mayDragOut = nullptr) {
    bool mayDrag = false;
    const bool handled = w->SelectAt(keys, button ? Centre(button) : At(w, 200, 200), mayDrag);
    if (mayDragOut) *mayDragOut = mayDrag;
    return handled;
  }
  // The elements come in page order, whatever the order in which they were clicked.
  std::vector<CDataElement*> Selected() const {
    std::vector<CDataElement*> out;
    w->GetSelectedElements(out);
    return out;
  }
  CButtonElement *a, *b, *c, *d, *e;
  CPageWidget* w = nullptr;
};

// Uses the base fixture directly, so the page holds only what the test adds.
TEST_F(CWidgetFixture, PageLayoutSizesAndIdentity) {
  AddButton(page, 0, 0, 10, 10);
  CPageWidget* w = Show(page);
  EXPECT_EQ(w->GetWidgetType(), WIDGET_PAGE);
  EXPECT_EQ(w->GetElementSize(), (tagDimension{642, 514}));
  EXPECT_EQ(w->GetPageArea(), (tagDimension{640, 480}));
  EXPECT_EQ(w->GetTitle().GetText(), "TV - Main");
  const tagCanvasRect title = w->GetTitleRect();
  const tagCanvasRect frame = w->GetFrame().GetRect();
  EXPECT_EQ(frame.y, title.Bottom() - 1);
  EXPECT_EQ(w->GetRect().height, title.height + frame.height);
  // The button is at 0,0 on the page, so its origin is exactly the corner inside the frame.
  EXPECT_EQ(w->GetChild(0)->GetOrigin(), w->GetFrame().GetInnerOrigin());
  EXPECT_TRUE(w->IsWidgetOf(device));
  EXPECT_TRUE(w->IsWidgetOf(page));
  EXPECT_EQ(w->FindWidget(page), w);
  for (int zoom = 1; zoom <= 5; ++zoom) {
    view.zoomIndex = zoom;
    // The origin is set after the zoom index and the rectangle read after both. The static size
    // function needs no page widget, so it must arrive at the same numbers on its own for each of
    // the five zoom steps.
    w->SetOrigin({0, 0});
    const tagDimension size = CPageWidget::GetSizeAtZoom(zoom);
    EXPECT_EQ(size.width, w->GetRect().width) << zoom;
    // The page's rectangle counts the row that title and frame share twice.
    EXPECT_EQ(size.height, w->GetRect().height - 1) << zoom;
  }
}

TEST_F(PageSelection, ClickWithoutModifiers) {
  bool mayDrag = false;
  EXPECT_TRUE(Click(kNone, a, &mayDrag));
  EXPECT_TRUE(mayDrag);
  EXPECT_EQ(Selected(), (std::vector<CDataElement*>{a}));
  // The status shows the position and size of the selected item from the model, not its place on
  // the screen.
  EXPECT_EQ(view.status, "10,10 20x20");
  // The background clears the selection.
  EXPECT_TRUE(Click(kNone, nullptr, &mayDrag));
  EXPECT_EQ(w->GetSelectedIndex(), -1);
  EXPECT_EQ(view.status, "clear");
}

TEST_F(PageSelection, BackgroundWithShiftOrControlKeepsTheSelection) {
  Click(kNone, a);
  // The click counts as not handled, unlike a plain click on the background, which returns true
  // and clears the selection.
  EXPECT_FALSE(Click(kShift, nullptr));
  EXPECT_FALSE(Click(kControl, nullptr));
  EXPECT_EQ(Selected(), (std::vector<CDataElement*>{a}));
}

TEST_F(PageSelection, ControlBuildsAndShrinksAMultipleSelection) {
  Click(kNone, a);
  bool mayDrag = false;
  EXPECT_TRUE(Click(kControl, d, &mayDrag));
  EXPECT_TRUE(mayDrag);
  ASSERT_TRUE(w->IsMultiSelection());
  EXPECT_EQ(w->GetChildCount(), 6);  // five buttons and the multiple selection last
  CMulSelWidget* mulsel = w->GetMulSelWidget();
  // a was the single selection before, so it becomes the first member and leads; the item added by
  // Control does not take over.
  EXPECT_TRUE(mulsel->GetChild(0)->IsPrimary());
  EXPECT_FALSE(mulsel->GetChild(1)->IsPrimary());
  EXPECT_EQ(view.statusText, "Multiple selection");
  Click(kControl, b);
  // The members were added as a, d, b, yet the result is in page order.
  EXPECT_EQ(Selected(), (std::vector<CDataElement*>{a, b, d}));

  // A plain click on a member keeps all three and may drag them.
  mayDrag = false;
  EXPECT_TRUE(Click(kNone, b, &mayDrag));
  EXPECT_TRUE(mayDrag);
  EXPECT_EQ(Selected().size(), 3u);

  // Control on a member waits for the release: a drag keeps it...
  EXPECT_TRUE(Click(kControl, b, &mayDrag));
  // The press alone changes nothing, because it is not yet known whether a drag follows.
  // FinishSelectAt settles it: true means the mouse was dragged, so the members stay and it
  // returns false; false means a plain release, so the member is taken out and it returns true.
  EXPECT_TRUE(w->HasPendingSelect());
  EXPECT_FALSE(w->FinishSelectAt(true));
  EXPECT_EQ(Selected().size(), 3u);
  // ... a release without moving takes it out.
  Click(kControl, a);
  EXPECT_TRUE(w->FinishSelectAt(false));
  EXPECT_EQ(Selected(), (std::vector<CDataElement*>{b, d}));
  EXPECT_TRUE(w->GetMulSelWidget()->GetChild(0)->IsPrimary());  // the next member leads
  // One member left: it is the single selection, no longer primary.
  Click(kControl, d);
  w->FinishSelectAt(false);
  EXPECT_FALSE(w->IsMultiSelection());
  ASSERT_NE(w->GetSelectedWidget(), nullptr);
  EXPECT_EQ(w->GetSelectedWidget()->GetElement(), b);
  EXPECT_TRUE(w->GetSelectedWidget()->IsSelected());
  EXPECT_FALSE(w->GetSelectedWidget()->IsPrimary());
  // Back to the five buttons: the multiple selection widget, the sixth child, is gone as soon as
  // fewer than two members remain.
  EXPECT_EQ(w->GetChildCount(), 5);
}

// The span is worked out anew on each Shift click as the box around the anchor and the clicked
// item, and it replaces the old selection. From a to d the box runs from 10,10 to 70,70 and holds
// four buttons; from a to b it is only 20 high and holds two.
TEST_F(PageSelection, ShiftSpanFromSingleSelectionAndShrinking) {
  Click(kNone, a);
  // From a to d diagonally: everything wholly inside the box of the two.
  EXPECT_TRUE(Click(kShift, d));
  EXPECT_EQ(Selected(), (std::vector<CDataElement*>{a, b, c, d}));
  EXPECT_EQ(w->GetMulSelWidget()->GetChild(0)->GetElement(), a);  // the anchor leads
  // Shift on an item inside the span shrinks it; the anchor stays.
  EXPECT_TRUE(Click(kShift, b));
  EXPECT_EQ(Selected(), (std::vector<CDataElement*>{a, b}));
  // c is outside the current span of a and b. The new box is the left column alone, so b drops out
  // instead of c being added to the pair.
  EXPECT_TRUE(Click(kShift, c));
  EXPECT_EQ(Selected(), (std::vector<CDataElement*>{a, c}));
  // Back to the anchor: one item left, a single selection.
  EXPECT_TRUE(Click(kShift, a));
  EXPECT_FALSE(w->IsMultiSelection());
  EXPECT_EQ(Selected(), (std::vector<CDataElement*>{a}));
  // With nothing selected Shift selects the item.
  w->SetSelectedIndex(-1);
  bool mayDrag = false;
  EXPECT_TRUE(Click(kShift, e, &mayDrag));
  EXPECT_TRUE(mayDrag);
  EXPECT_EQ(Selected(), (std::vector<CDataElement*>{e}));
}

TEST_F(PageSelection, AltSelectsAndMayDragExceptOnSystemAndTextlessPages) {
  bool mayDrag = false;
  EXPECT_TRUE(Click(kAlt, a, &mayDrag));
  EXPECT_TRUE(mayDrag);
  EXPECT_EQ(Selected(), (std::vector<CDataElement*>{a}));
  for (int type : {PAGETYPE_SYSTEM, PAGETYPE_DOT, PAGETYPE_POT}) {
    // Only the model is changed, with no rebuild, so the page widget must look up the page type at
    // the time of the click.
    page->SetPageType(type);
    mayDrag = false;
    EXPECT_TRUE(Click(kAlt, b, &mayDrag));
    EXPECT_FALSE(mayDrag) << type;
    EXPECT_EQ(Selected(), (std::vector<CDataElement*>{b}));
  }
  // Control wins over Alt and Shift.
  page->SetPageType(PAGETYPE_NORMAL);
  // b is still selected, so the three modifiers can be told apart: Control adds c and gives b and
  // c, Alt alone would leave just c, and Shift would take the box around b and c, which holds a
  // and d too.
  Click(Keys(true, true, true), c);
  EXPECT_EQ(Selected(), (std::vector<CDataElement*>{b, c}));
}

// The loop covers the whole range of values between the two constants, both ends included, so a
// page type numbered in between is tested as well. Hit tests find no item on such a page, and the
// click is reported as not handled.
TEST_F(PageSelection, BrandPagesRefuseEverything) {
  for (int type = PAGETYPE_ESCIENT; type <= PAGETYPE_WMCEPC; ++type) {
    page->SetPageType(type);
    EXPECT_EQ(w->GetWidgetIndexAt(Centre(a)), -1);
    EXPECT_FALSE(Click(kNone, a));
    EXPECT_FALSE(w->SelectAll());
    EXPECT_FALSE(w->CanSelectAll());
    EXPECT_FALSE(w->SelectNext());
    EXPECT_FALSE(w->SelectPrevious());
    EXPECT_FALSE(w->SelectNextWrapping());
    EXPECT_FALSE(w->CanBringForward());
    EXPECT_EQ(w->GetSelectedIndex(), -1);
  }
}

TEST_F(PageSelection, SelectAllAndKeyboardSelection) {
  EXPECT_TRUE(w->CanSelectAll());
  EXPECT_TRUE(w->SelectAll());
  ASSERT_TRUE(w->IsMultiSelection());
  EXPECT_EQ(w->GetMulSelWidget()->GetChildCount(), 5);
  EXPECT_TRUE(w->GetMulSelWidget()->GetChild(0)->IsPrimary());
  EXPECT_FALSE(w->CanSelectAll());
  // A multiple selection has no single place in the order, so it moves neither forward nor
  // backward.
  EXPECT_FALSE(w->CanBringForward());
  EXPECT_FALSE(w->CanSendBackward());
  // A click on a member hits the multiple selection.
  EXPECT_EQ(w->GetWidgetIndexAt(Centre(c)), w->GetSelectedIndex());

  w->SetSelectedIndex(-1);
  for (int i = 0; i < 5; ++i) EXPECT_FALSE(w->GetChild(i)->IsSelected());
  // With nothing selected, stepping back starts at the last item. SelectNext and SelectPrevious
  // stop at the ends and return false; only SelectNextWrapping goes on from 4 to 0.
  EXPECT_TRUE(w->SelectPrevious());
  EXPECT_EQ(w->GetSelectedIndex(), 4);
  EXPECT_FALSE(w->SelectNext());
  EXPECT_TRUE(w->SelectNextWrapping());
  EXPECT_EQ(w->GetSelectedIndex(), 0);
  EXPECT_FALSE(w->SelectPrevious());
  EXPECT_TRUE(w->SelectNext());
  EXPECT_EQ(w->GetSelectedIndex(), 1);
  // Index 1 of five has neighbours on both sides, so both directions are open.
  EXPECT_TRUE(w->CanBringForward());
  EXPECT_TRUE(w->CanSendBackward());
}

// A multiple selection needs at least two members, so a lone item is selected directly at its own
// index. CanSelectAll is then false, as nothing is left to add.
TEST_F(CWidgetFixture, SelectAllWithOneItemIsASingleSelection) {
  AddButton(page, 0, 0, 10, 10);
  CPageWidget* w = Show(page);
  EXPECT_TRUE(w->SelectAll());
  EXPECT_FALSE(w->IsMultiSelection());
  EXPECT_EQ(w->GetSelectedIndex(), 0);
  EXPECT_FALSE(w->CanSelectAll());
}

TEST_F(CWidgetFixture, SelectAllOn255ItemsAndTheLimit) {
  // Twenty buttons to a row with a step of 30 and a size of 25 leave gaps of 5. The last one,
  // number 254, is at 420,360, so all 255 fit on the page without overlapping.
  for (int i = 0; i < 255; ++i) AddButton(page, (i % 20) * 30, (i / 20) * 30, 25, 25);
  CPageWidget* w = Show(page);
  EXPECT_EQ(w->GetChildCount(), 255);
  EXPECT_TRUE(w->SelectAll());
  EXPECT_EQ(w->GetMulSelWidget()->GetChildCount(), 255);
  std::vector<CDataElement*> selected;
  w->GetSelectedElements(selected);
  EXPECT_EQ(selected.size(), 255u);
  // A full page takes no paste.
  CButtonElement* extra = m.CreateButton();
  EXPECT_EQ(w->MakePasteCommand({extra}), nullptr);
  // No command was built, so nothing took over the button and the test deletes it itself.
  delete extra;
}

TEST_F(CWidgetFixture, SystemPageBackgroundAndSelectionFlags) {
  AddButton(page, 0, 0, 10, 10);
  CPageWidget* w = Show(page);
  w->SetSelectedIndex(0);
  EXPECT_EQ(w->GetTitleState(), 0);
  w->SetCloseButtonHeld(true);
  // The title states have an order of precedence: a held close button gives 4, an inactive
  // selection overrides that with 2, and a drop highlight overrides both with 3. The flags are
  // added one on top of the other without being cleared, which is what shows the ranking.
  EXPECT_EQ(w->GetTitleState(), 4);
  w->SetSelectionInactive(true);
  EXPECT_EQ(w->GetTitleState(), 2);
  EXPECT_FALSE(w->GetChild(0)->IsSelectionInactive());  // the children are not told
  w->SetDropHighlight(true);
  EXPECT_EQ(w->GetTitleState(), 3);
  w->SetDropHighlight(false);
  w->SetSelected(false);
  // The test has not cleared the inactive and held flags, yet the state is 1: being unselected
  // outranks them.
  EXPECT_EQ(w->GetTitleState(), 1);
  EXPECT_EQ(w->GetSelectedIndex(), -1);  // deselecting the page clears its selection
}

TEST_F(CWidgetFixture, InsertPositionStepsAndWrapsAtThePageEdge) {
  CPageWidget* w = Show(page);
  EXPECT_EQ(w->GetInsertPos(), (tagPosition{0, 0}));
  w->AdvanceInsertPos();
  EXPECT_EQ(w->GetInsertPos(), (tagPosition{5, 5}));
  // Each step adds 5 to x and y. One step before the loop and 94 in it make 95, so the position is
  // 475,475; the next y would be 480, the page height, and both values return to 0 together.
  for (int i = 0; i < 94; ++i) w->AdvanceInsertPos();
  EXPECT_EQ(w->GetInsertPos(), (tagPosition{475, 475}));
  w->AdvanceInsertPos();  // y reaches 480
  EXPECT_EQ(w->GetInsertPos(), (tagPosition{0, 0}));
}

// Builders return null when the selection does not suit them or the command would change nothing.
// The commands built here are dropped at the end of their statement without being executed, so the
// page stays as it is throughout and only the selection varies.
TEST_F(CWidgetFixture, BuildersNeedASuitableSelection) {
  CButtonElement* b = AddButton(page, 0, 0, 10, 10);
  AddPanel(page, 20, 0, 10, 10);
  CPageWidget* w = Show(page);
  auto image = MakeImage(8, 8);
  // No selection counts as centred already, which is how the builder below comes to return null
  // instead of an empty command.
  EXPECT_TRUE(w->IsSelectedCentred(6));  // nothing selected
  EXPECT_EQ(w->MakeCentreCommand(6), nullptr);
  EXPECT_EQ(w->MakeImageCommand(image.get(), false), nullptr);
  EXPECT_EQ(w->MakeDeleteCommand(), nullptr);
  EXPECT_EQ(w->MakeCutCommand(), nullptr);
  EXPECT_EQ(w->MakeReorderCommand(1), nullptr);
  EXPECT_EQ(w->MakeGroupCommand(), nullptr);
  w->SetSelectedIndex(0);
  const struct {
    int kind;
    int hint;
  } builders[] = {{6, HINT_BUTTON_POSITION}, {7, HINT_BUTTON_POSITION}};
  for (const auto& c : builders) EXPECT_EQ(w->MakeCentreCommand(c.kind)->GetHint(), c.hint);
  // Kinds 6 and 7 centre on the page and work for a single item; kind 0 aligns to another member
  // and needs a multiple selection.
  EXPECT_EQ(w->MakeCentreCommand(0), nullptr);
  EXPECT_EQ(w->MakeImageCommand(image.get(), true)->GetHint(), HINT_BUTTON_IMAGE);
  EXPECT_EQ(w->MakeDeleteCommand()->GetHint(), HINT_BUTTON_DELETED);
  EXPECT_EQ(w->MakeCutCommand()->GetHint(), HINT_BUTTON_CUT);
  EXPECT_EQ(w->MakeReorderCommand(0), nullptr);  // already at the back
  EXPECT_EQ(w->MakeReorderCommand(1)->GetHint(), HINT_ITEM_REORDERED);
  EXPECT_EQ(w->MakeReorderCommand(4), nullptr);
  // The target is the place where the button already is, and a command is still built: unlike the
  // centring and reorder builders, this one does not return null for an unchanged result.
  EXPECT_EQ(w->MakeMoveCommand(w->GetChild(0)->GetScreenPos())->GetHint(), HINT_BUTTON_POSITION);
  w->SetSelectedIndex(1);
  EXPECT_EQ(w->MakeImageCommand(image.get(), false)->GetHint(), HINT_PANEL_IMAGE);
  EXPECT_EQ(w->MakeDeleteCommand()->GetHint(), HINT_PANEL_DELETED);
  // The panel is the last of the two items, so it is at the front, just as the button at index 0
  // was at the back.
  EXPECT_EQ(w->MakeReorderCommand(1), nullptr);  // already at the front
  w->SelectAll();
  // The same builder picks the command by the kind of selection: button, panel or several items.
  // An image has no form for several items, so that builder returns null.
  EXPECT_EQ(w->MakeDeleteCommand()->GetHint(), HINT_MULSEL_DELETED);
  EXPECT_EQ(w->MakeCutCommand()->GetHint(), HINT_MULSEL_CUT);
  EXPECT_EQ(w->MakeImageCommand(image.get(), false), nullptr);
  (void)b;
}

}  // namespace
