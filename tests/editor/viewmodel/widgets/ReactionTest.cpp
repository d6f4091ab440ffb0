// The widget tree follows executed, undone and redone commands.
#include "WidgetTestUtil.h"
#include "model/undoredo/ButtonCommands.h"
#include "model/undoredo/ItemCommands.h"
#include "model/undoredo/MultiSelectionCommands.h"
#include "model/undoredo/PageCommands.h"
#include "model/undoredo/PanelCommands.h"

using namespace widgettest;

namespace {

// Fixture with three buttons in one row, shown on w. A test builds a command, runs it through the
// history and then passes the same command to OnCommand, which brings the child widgets and the
// selection in line with the model. The same call follows an undo or redo, so the widget has to
// work out from the command and the current model which way the change went.
class Reactions : public CWidgetFixture {
 protected:
  void SetUp() override {
    // The base set-up comes first, since the buttons are added to the page it provides.
    CWidgetFixture::SetUp();
    a = AddButton(page, 10, 10, 20, 20, "A");
    b = AddButton(page, 50, 10, 20, 20, "B");
    c = AddButton(page, 90, 10, 20, 20, "C");
    w = Show(page);
  }
  // Runs a command through the history and lets the page follow it.
  CCommand* Run(std::unique_ptr<CCommand> command) {
    CCommand* raw = command.get();
    EXPECT_TRUE(history.ExecuteCommand(std::move(command), true));
    return raw;
  }
  std::vector<CDataElement*> ChildElements() const {
    std::vector<CDataElement*> out;
    for (int i = 0; i < w->GetChildCount(); ++i) out.push_back(w->GetChild(i)->GetElement());
    return out;
  }
  // The children match the page's items in order.
  void ExpectInStep() const {
    std::vector<CDataElement*> items;
    for (int i = 0; i < page->GetItemCount(false); ++i) items.push_back(page->GetItem(i, false));
    std::vector<CDataElement*> children = ChildElements();
    // A multiple selection is itself the last child of the page and has no item of its own on it,
    // so it is taken off before the comparison.
    if (w->IsMultiSelection()) children.pop_back();
    EXPECT_EQ(children, items);
  }
  CButtonElement *a, *b, *c;
  CPageWidget* w = nullptr;
  // The history works on the fixture's model m, which the base class constructs before this member
  // and destroys after it.
  CCommandList history{&m, 50};
};

// b is the middle item, so a widget put back at either end would fail the order check after the
// undo.
TEST_F(Reactions, CutUndoPutsTheWidgetBackAtItsPlaceAndSelectsIt) {
  w->SetSelectedIndex(1);
  CCommand* cut = Run(w->MakeCutCommand());
  EXPECT_TRUE(w->OnCommand(cut));
  EXPECT_EQ(ChildElements(), (std::vector<CDataElement*>{a, c}));
  EXPECT_EQ(w->GetSelectedIndex(), -1);
  history.Undo();
  // The same cut command is passed again after the undo; now it has to add a widget instead of
  // removing one. The cut left no selection, so b being selected here is the work of this call.
  EXPECT_TRUE(w->OnCommand(cut));
  EXPECT_EQ(ChildElements(), (std::vector<CDataElement*>{a, b, c}));
  ASSERT_NE(w->GetSelectedWidget(), nullptr);
  EXPECT_EQ(w->GetSelectedWidget()->GetElement(), b);
  history.Redo();
  w->OnCommand(cut);
  ExpectInStep();
}

TEST_F(Reactions, DeleteInsertAndReorderKeepTheChildrenInStep) {
  w->SetSelectedIndex(0);
  CCommand* del = Run(w->MakeDeleteCommand());
  w->OnCommand(del);
  ExpectInStep();
  history.Undo();
  w->OnCommand(del);
  ExpectInStep();
  EXPECT_EQ(w->GetSelectedWidget()->GetElement(), a);

  CButtonElement* fresh = m.CreateButton();
  fresh->SetDimension({10, 10});
  // The button is created in the model without belonging to a page; the insert command puts it on
  // this one. Its widget becomes the selection, and undoing the insert leaves nothing selected,
  // unlike undoing a delete, which selects the returned item.
  CCommand* insert = Run(std::make_unique<CButtonInsertCommand>(fresh, page));
  w->OnCommand(insert);
  ExpectInStep();
  EXPECT_EQ(w->GetSelectedWidget()->GetElement(), fresh);
  history.Undo();
  w->OnCommand(insert);
  ExpectInStep();
  EXPECT_EQ(w->GetSelectedIndex(), -1);

  w->SetSelectedIndex(0);
  CCommand* front = Run(w->MakeReorderCommand(CItemReorderCommand::REORDER_TO_FRONT));
  w->OnCommand(front);
  // The front is the end of the child order, so a moves from index 0 to 2 and b and c close up.
  // The selection follows the element, not the index. A second move to the front would change
  // nothing, hence the null command.
  EXPECT_EQ(ChildElements(), (std::vector<CDataElement*>{b, c, a}));
  EXPECT_EQ(w->GetSelectedWidget()->GetElement(), a);
  EXPECT_EQ(w->MakeReorderCommand(CItemReorderCommand::REORDER_TO_FRONT), nullptr);
}

TEST_F(Reactions, SeveralItemsPositionAndCut) {
  w->SelectAll();
  auto align = w->MakeCentreCommand(6);
  ASSERT_NE(align, nullptr);
  CCommand* position = Run(std::move(align));
  // The selection is dropped before the command is passed on, so the multiple selection found
  // below must have been made by OnCommand from the command's own items.
  w->SetSelectedIndex(-1);
  EXPECT_TRUE(w->OnCommand(position));
  ASSERT_TRUE(w->IsMultiSelection());
  CMulSelWidget* mulsel = w->GetMulSelWidget();
  EXPECT_EQ(mulsel->GetChildCount(), 3);
  EXPECT_EQ(mulsel->GetChild(0)->GetElement(), a);
  EXPECT_TRUE(mulsel->GetChild(0)->IsPrimary());
  const tagPosition inner = w->GetFrame().GetInnerOrigin();
  EXPECT_EQ(w->GetChild(1)->GetScreenPos().y, inner.y + 230);  // (480 - 20) / 2

  CCommand* cut = Run(w->MakeCutCommand());
  EXPECT_TRUE(w->OnCommand(cut));
  // The multiple selection goes as well; otherwise one child would be left.
  EXPECT_EQ(w->GetChildCount(), 0);
  history.Undo();
  EXPECT_TRUE(w->OnCommand(cut));
  ExpectInStep();
  EXPECT_EQ(w->GetMulSelWidget()->GetChildCount(), 3);
}

TEST_F(Reactions, GroupAndUngroup) {
  w->SelectAll();
  CCommand* group = Run(w->MakeGroupCommand());
  EXPECT_TRUE(w->OnCommand(group));
  // The three button widgets and the multiple selection give way to a single group widget.
  ASSERT_EQ(w->GetChildCount(), 1);
  EXPECT_EQ(w->GetSelectedType(), WIDGET_GROUP);
  CCommand* ungroup = Run(w->MakeUngroupCommand());
  EXPECT_TRUE(w->OnCommand(ungroup));
  ExpectInStep();
  EXPECT_TRUE(w->IsMultiSelection());
  // The history undoes in reverse order: first the ungrouping, then the grouping. Each OnCommand
  // must get the command that was just undone, so the two pointers are not interchangeable.
  history.Undo();
  EXPECT_TRUE(w->OnCommand(ungroup));
  EXPECT_EQ(w->GetSelectedType(), WIDGET_GROUP);
  history.Undo();
  EXPECT_TRUE(w->OnCommand(group));
  ExpectInStep();
  EXPECT_EQ(w->GetMulSelWidget()->GetChildCount(), 3);
}

TEST_F(Reactions, PropertyCommandsReachTheirWidget) {
  // The fourth argument picks the colour that changes: true reaches the text colour of the label,
  // false, used further down, the fill colour of the image.
  CCommand* color = Run(
      std::make_unique<CButtonTextColorCommand>(b, nullptr, tagColor(255, 1, 2, 3), true, false));
  EXPECT_TRUE(w->OnCommand(color));
  // This pointer is used until the end of the position checks, which relies on property commands
  // updating the existing widget instead of replacing it.
  auto* widget = static_cast<CButtonWidget*>(w->GetChild(1));
  EXPECT_EQ(widget->GetLabel()->GetTextColor(), tagColor(255, 1, 2, 3).ToArgb());
  // Nothing was selected before, so the command also selects the widget it changed.
  EXPECT_EQ(w->GetSelectedWidget(), widget);

  CCommand* back = Run(
      std::make_unique<CButtonTextColorCommand>(b, nullptr, tagColor(255, 9, 8, 7), false, false));
  EXPECT_TRUE(w->OnCommand(back));
  EXPECT_EQ(widget->GetImage().GetFillColor(), tagColor(255, 9, 8, 7).ToArgb());

  // Positions in the model are relative to the page, while the widget reports screen positions;
  // the inner origin of the frame is the difference between them.
  CCommand* move = Run(std::make_unique<CButtonPositionCommand>(b, nullptr, tagPosition{70, 80}));
  EXPECT_TRUE(w->OnCommand(move));
  const tagPosition inner = w->GetFrame().GetInnerOrigin();
  EXPECT_EQ(widget->GetScreenPos(), (tagPosition{inner.x + 70, inner.y + 80}));
  history.Undo();
  w->OnCommand(move);
  EXPECT_EQ(widget->GetScreenPos(), (tagPosition{inner.x + 50, inner.y + 10}));

  CCommand* label = Run(std::make_unique<CButtonLabelCommand>(c, nullptr, std::string("New")));
  EXPECT_TRUE(w->OnCommand(label));
  EXPECT_EQ(static_cast<CButtonWidget*>(w->GetChild(2))->GetLabel()->GetText(), "New");
}

TEST_F(Reactions, CommandsOfTheSystemPageAskOtherPagesForABackgroundRefresh) {
  CPageElement* system = AddPage("System", PAGETYPE_SYSTEM);
  CButtonElement* s = AddButton(system, 0, 0, 10, 10);
  CPageWidget* sw = Show(system);
  // At 642 wide, the first page ends before x = 700, so the two pages do not overlap.
  sw->SetOrigin({700, 0});
  view.refreshRequests = 0;
  CCommand* image = Run(std::make_unique<CButtonPositionCommand>(s, nullptr, tagPosition{5, 5}));
  // A page widget has two answers to a command: the return value says whether the change was its
  // own, and a refresh request to the view can come with either answer.
  EXPECT_FALSE(w->OnCommand(image));  // another page: not taken...
  // ... but the system background changes (each button of the page asks; the
  // request is a flag).
  EXPECT_GE(view.refreshRequests, 1);
  EXPECT_TRUE(sw->OnCommand(image));
  sw->SetSelectedIndex(0);
  CCommand* cut = Run(sw->MakeCutCommand());
  // The counter is reset after the cut has run, so only requests made by OnCommand count. Each
  // page then asks once: w for its background, making 1, and sw for its own change, making 2.
  view.refreshRequests = 0;
  EXPECT_FALSE(w->OnCommand(cut));
  EXPECT_EQ(view.refreshRequests, 1);
  EXPECT_TRUE(sw->OnCommand(cut));
  EXPECT_EQ(view.refreshRequests, 2);
}

TEST_F(Reactions, ItemMovesBetweenPagesAndPageTitles) {
  CPageElement* other = AddPage("Other", PAGETYPE_NORMAL);
  CPageWidget* ow = Show(other);
  ow->SetOrigin({700, 0});
  CCommand* move = Run(std::make_unique<CButtonMoveCommand>(a, page, other, tagPosition{1, 2}));
  // One move concerns two widgets, and each handles its own half: w drops the child, ow adds and
  // selects it. After the undo the roles swap, so both must be told again, or one page would keep
  // a widget for an item it no longer holds.
  EXPECT_TRUE(w->OnCommand(move));
  EXPECT_TRUE(ow->OnCommand(move));
  EXPECT_EQ(ow->GetSelectedWidget()->GetElement(), a);
  EXPECT_EQ(w->IndexOfElement(a), -1);
  history.Undo();
  w->OnCommand(move);
  ow->OnCommand(move);
  EXPECT_EQ(w->GetSelectedWidget()->GetElement(), a);
  EXPECT_EQ(ow->GetChildCount(), 0);

  CCommand* rename = Run(std::make_unique<CPageLabelCommand>(page, device, std::string("Renamed")));
  // Both pages belong to the same device, but only the widget of the renamed page takes the
  // command. Its title joins the device name and the page label, as in TV - Renamed.
  EXPECT_FALSE(ow->OnCommand(rename));
  EXPECT_TRUE(w->OnCommand(rename));
  EXPECT_EQ(w->GetTitle().GetText(), "TV - Renamed");
  // Sets the title directly, without a command, and keeps the device name in front.
  w->SetLabelText("Typing");
  EXPECT_EQ(w->GetTitle().GetText(), "TV - Typing");
}

TEST_F(Reactions, CopiesColoursAndGroupMovesReachTheirWidgets) {
  // The colours go straight into the model with no command. The copy command then gives them to c,
  // whose widget is at index 2.
  b->SetBackgroundColor(tagColor(255, 10, 20, 30));
  b->SetTextColor(tagColor(255, 40, 50, 60));
  CCommand* look = Run(std::make_unique<CButtonAppearanceCopyCommand>(b, c, nullptr));
  EXPECT_TRUE(w->OnCommand(look));
  auto* target = static_cast<CButtonWidget*>(w->GetChild(2));
  EXPECT_EQ(w->GetSelectedWidget(), target);
  EXPECT_EQ(target->GetImage().GetFillColor(), tagColor(255, 10, 20, 30).ToArgb());
  EXPECT_EQ(target->GetLabel()->GetTextColor(), tagColor(255, 40, 50, 60).ToArgb());

  CPanelElement* panel = AddPanel(page, 200, 200, 40, 20);
  // The panel was added to the model without a command, so OnCommand had no chance to create its
  // widget; the rebuild does that and places it at index 3, after the three buttons.
  w->RebuildChildren();
  CCommand* color = Run(
      std::make_unique<CPanelTextColorCommand>(panel, page, tagColor(255, 7, 7, 7), false, false));
  EXPECT_TRUE(w->OnCommand(color));
  auto* panelWidget = static_cast<CPanelWidget*>(w->GetChild(3));
  EXPECT_EQ(panelWidget->GetImage().GetFillColor(), tagColor(255, 7, 7, 7).ToArgb());

  CGroupElement* group = page->GroupItems({a, b});
  w->RebuildChildren();
  CCommand* move = Run(std::make_unique<CGroupPositionCommand>(group, page, tagPosition{15, 40}));
  EXPECT_TRUE(w->OnCommand(move));
  // Grouping a and b changed the order and number of children, so the index is looked up and the
  // widget fetched anew after the rebuild.
  const int index = w->IndexOfElement(group);
  ASSERT_GE(index, 0);
  auto* groupWidget = static_cast<CGroupWidget*>(w->GetChild(index));
  const tagPosition inner = w->GetFrame().GetInnerOrigin();
  EXPECT_EQ(groupWidget->GetScreenPos(), (tagPosition{inner.x + 15, inner.y + 40}));
  // The first member is a, which lies at the top left corner of the group, so its offset within
  // the group is 0,0 and both report the same screen position. Members have to move along with
  // their group for this to hold.
  EXPECT_EQ(groupWidget->GetMember(0)->GetScreenPos(), (tagPosition{inner.x + 15, inner.y + 40}));
  EXPECT_EQ(w->GetSelectedWidget(), groupWidget);
}

}  // namespace
