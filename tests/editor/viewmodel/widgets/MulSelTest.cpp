// The multiple-selection widget: members, z-order, alignment kinds 0 to 9,
// moves, grouping and the drag payload.
#include <map>

#include "WidgetTestUtil.h"
#include "model/undoredo/ItemCommands.h"
#include "model/undoredo/MultiSelectionCommands.h"

using namespace widgettest;

namespace {

// The members are raw pointers to page buttons and their page widget, filled by each test, so a
// test that skips MakeTwoRows has to set a to d and w itself before Place or Positions reads them.
class MulSel : public CWidgetFixture {
 protected:
  // Two rows of two: a and b on top, c and d below; a leads.
  void MakeTwoRows() {
    a = AddButton(page, 10, 10, 20, 10);
    b = AddButton(page, 90, 14, 30, 20);
    c = AddButton(page, 20, 60, 10, 10);
    d = AddButton(page, 90, 64, 40, 12);
    w = Show(page);
    ASSERT_TRUE(w->SelectAll());
    ASSERT_TRUE(w->IsMultiSelection());
  }
  // Writes the positions straight into the model, then drops the selection, rebuilds the child
  // widgets and selects them again. This order makes the new multiple selection measure its bounds
  // from the restored positions, and a, the first item on the page, leads again.
  void Place(const std::map<CButtonElement*, tagPosition>& at) {
    for (auto& [button, pos] : at) button->SetPosition(pos);
    w->SetSelectedIndex(-1);
    w->RebuildChildren();
    w->SelectAll();
  }
  std::map<CButtonElement*, tagPosition> Positions() const {
    return {
        {a, a->GetPosition()}, {b, b->GetPosition()}, {c, c->GetPosition()}, {d, d->GetPosition()}};
  }
  CButtonElement *a = nullptr, *b = nullptr, *c = nullptr, *d = nullptr;
  CPageWidget* w = nullptr;
};

using P = tagPosition;

// Kinds 0 to 5 take a as the reference and leave it in place. For kind 1 its right edge is 10 + 20
// = 30, so d, 40 wide, lands at x = -10: an aligned member may leave the page. Kinds 6 and 7
// centre each member on the 640 by 480 page by itself, such as a at (480 - 10) / 2 = 235 and (640
// - 20) / 2 = 310.
TEST_F(MulSel, AlignmentKindsZeroToNineOnTwoRows) {
  MakeTwoRows();
  const auto start = Positions();
  const struct {
    int kind;
    std::map<CButtonElement*, tagPosition> expected;
  } cases[] = {
      {0, {{a, P{10, 10}}, {b, P{10, 14}}, {c, P{10, 60}}, {d, P{10, 64}}}},
      {1, {{a, P{10, 10}}, {b, P{0, 14}}, {c, P{20, 60}}, {d, P{-10, 64}}}},
      {2, {{a, P{10, 10}}, {b, P{5, 14}}, {c, P{15, 60}}, {d, P{0, 64}}}},
      {3, {{a, P{10, 10}}, {b, P{90, 10}}, {c, P{20, 10}}, {d, P{90, 10}}}},
      {4, {{a, P{10, 10}}, {b, P{90, 0}}, {c, P{20, 10}}, {d, P{90, 8}}}},
      {5, {{a, P{10, 10}}, {b, P{90, 5}}, {c, P{20, 10}}, {d, P{90, 9}}}},
      {6, {{a, P{10, 235}}, {b, P{90, 230}}, {c, P{20, 235}}, {d, P{90, 234}}}},
      {7, {{a, P{310, 10}}, {b, P{305, 14}}, {c, P{315, 60}}, {d, P{300, 64}}}},
      // Columns: (a, c) and (b, d), spread over the selection's 66 rows.
      {8, {{a, P{10, 10}}, {b, P{90, 10}}, {c, P{20, 66}}, {d, P{90, 64}}}},
      // Rows: (a, b) and (c, d), spread over the selection's 120 columns.
      {9, {{a, P{10, 10}}, {b, P{100, 14}}, {c, P{10, 60}}, {d, P{90, 64}}}},
  };
  for (const auto& tc : cases) {
    // Each kind starts from the same layout, since the command run for the kind before it has
    // moved the buttons.
    Place(start);
    ASSERT_FALSE(w->IsSelectedCentred(tc.kind)) << tc.kind;
    std::unique_ptr<CCommand> command = w->MakeCentreCommand(tc.kind);
    ASSERT_NE(command, nullptr) << tc.kind;
    EXPECT_EQ(command->GetHint(), HINT_MULSEL_POSITION);
    EXPECT_EQ(static_cast<CMulSelPositionCommand*>(command.get())->GetAlignment(), tc.kind);
    ASSERT_TRUE(command->Execute());
    EXPECT_EQ(Positions(), tc.expected) << "kind " << tc.kind;
  }
  // With the start layout and a full selection restored, the null result can only come from the
  // kind being out of range.
  Place(start);
  EXPECT_EQ(w->MakeCentreCommand(10), nullptr);
}

// For kind 9 the first member of a row goes to the left edge of the selection and the last one to
// its right edge; a lone member goes to the middle. The bounds run from 10 to 120, so they are 110
// wide, and a and b already sit at the two edges.
TEST_F(MulSel, ARowWithOneMemberIsCentredAndTwoMembersNeedNoSpread) {
  a = AddButton(page, 10, 10, 20, 10);
  b = AddButton(page, 100, 10, 20, 10);
  c = AddButton(page, 40, 60, 20, 10);
  w = Show(page);
  w->AddToSelection(0);
  w->AddToSelection(1);
  // Two members count as spread already.
  EXPECT_TRUE(w->IsSelectedCentred(8));
  EXPECT_TRUE(w->IsSelectedCentred(9));
  EXPECT_EQ(w->MakeCentreCommand(9), nullptr);
  // The third member opens a second row, which is what makes a spread possible.
  w->AddToSelection(2);
  auto command = w->MakeCentreCommand(9);
  ASSERT_NE(command, nullptr);
  command->Execute();
  EXPECT_EQ(a->GetPosition(), (P{10, 10}));
  EXPECT_EQ(b->GetPosition(), (P{100, 10}));
  EXPECT_EQ(c->GetPosition(), (P{55, 60}));  // 10 + (110 - 20) / 2
}

// The reference is the member added first, not the first on the page: x40 has index 1, yet x10 and
// x25 both move to column 40. The y values stay as they were.
TEST_F(MulSel, LeftAlignOnTheFirstAddedMember) {
  CButtonElement* x10 = AddButton(page, 10, 0, 10, 10);
  CButtonElement* x40 = AddButton(page, 40, 20, 10, 10);
  CButtonElement* x25 = AddButton(page, 25, 40, 10, 10);
  w = Show(page);
  w->SetSelectedIndex(1);
  w->AddToSelection(1);
  w->AddToSelection(0);
  w->AddToSelection(2);
  EXPECT_FALSE(w->IsSelectedCentred(0));
  auto command = w->MakeCentreCommand(0);
  ASSERT_NE(command, nullptr);
  command->Execute();
  EXPECT_EQ(x40->GetPosition(), (P{40, 20}));
  EXPECT_EQ(x10->GetPosition(), (P{40, 0}));
  EXPECT_EQ(x25->GetPosition(), (P{40, 40}));
  // Once aligned, no command is built.
  w->RebuildChildren();
  // The members are added again after the rebuild, in the same order, so x40 is the reference once
  // more.
  w->AddToSelection(1);
  w->AddToSelection(0);
  w->AddToSelection(2);
  EXPECT_TRUE(w->IsSelectedCentred(0));
  EXPECT_EQ(w->MakeCentreCommand(0), nullptr);
}

// The bounds are the union of the four members: from 10,10 to the right edge of d at 90 + 40 = 130
// and its bottom at 64 + 12 = 76, which gives 120 by 66.
TEST_F(MulSel, MembersBoundsZOrderHitTestAndPayload) {
  MakeTwoRows();
  CMulSelWidget* mulsel = w->GetMulSelWidget();
  EXPECT_EQ(mulsel->GetElementPos(), (P{10, 10}));
  EXPECT_EQ(mulsel->GetElementSize(), (tagDimension{120, 66}));
  const tagPosition o = w->GetFrame().GetInnerOrigin();
  EXPECT_EQ(mulsel->GetRect(), (tagCanvasRect{o.x + 10, o.y + 10, 120, 66}));
  EXPECT_TRUE(mulsel->HitTest(At(w, 11, 11)));
  EXPECT_FALSE(mulsel->HitTest(At(w, 50, 40)));  // inside the bounds, on no member
  EXPECT_EQ(mulsel->GetWidgetAt(At(w, 95, 20))->GetElement(), b);
  EXPECT_TRUE(mulsel->ContainsElement(c));
  EXPECT_FALSE(mulsel->ContainsGroup());
  // Both orders hold member indexes. b starts 4 rows below a but overlaps it in height, so the two
  // share a row; c starts 10 columns right of a and overlaps it in width, so they share a column.
  EXPECT_EQ(mulsel->GetMembersInReadingOrder(), (std::vector<int>{0, 1, 2, 3}));
  EXPECT_EQ(mulsel->GetMembersInColumnOrder(), (std::vector<int>{0, 2, 1, 3}));

  // Members added out of page order: the z-order follows the page.
  w->SetSelectedIndex(-1);
  w->AddToSelection(3);
  w->AddToSelection(0);
  w->AddToSelection(2);
  mulsel = w->GetMulSelWidget();
  // The members are d, a, c by index 0, 1, 2. Page order is a, c, d, hence 1, 2, 0. The drag
  // payload below lists its elements in this same order.
  EXPECT_EQ(mulsel->GetZOrder(), (std::vector<int>{1, 2, 0}));
  tagKeyModifiers control;
  control.control = true;
  auto copy = mulsel->GetDragObject(control);
  EXPECT_EQ(copy->m_operation, DRAG_COPY_SELECTION);
  EXPECT_EQ(copy->m_elements, (std::vector<CDataElement*>{a, c, d}));
  EXPECT_EQ(mulsel->GetDragObject(tagKeyModifiers{})->m_operation, DRAG_MOVE_SELECTION);

  // Removing the first member makes the next one primary.
  CWidget* first = mulsel->GetChild(0);
  CWidget* second = mulsel->GetChild(1);
  mulsel->RemoveChild(first);
  EXPECT_FALSE(first->IsSelected());
  EXPECT_FALSE(first->IsPrimary());
  EXPECT_TRUE(second->IsPrimary());
}

TEST_F(MulSel, MoveAndGroupCommands) {
  MakeTwoRows();
  CMulSelWidget* mulsel = w->GetMulSelWidget();
  const tagPosition screen = mulsel->GetScreenPos();
  // The target is a screen position for the top left corner of the selection. The command turns it
  // into an offset, here 7 and -3, and adds it to every member, so a goes from 10,10 to 17,7.
  auto move = w->MakeMoveCommand({screen.x + 7, screen.y - 3});
  ASSERT_NE(move, nullptr);
  move->Execute();
  EXPECT_EQ(Positions(), (std::map<CButtonElement*, P>{
                             {a, P{17, 7}}, {b, P{97, 11}}, {c, P{27, 57}}, {d, P{97, 61}}}));
  auto group = w->MakeGroupCommand();
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->GetHint(), HINT_GROUPED);
  // Ungrouping needs a group in the selection, and the group command above was built but not
  // executed.
  EXPECT_EQ(w->MakeUngroupCommand(), nullptr);
}

}  // namespace
