// The canvas's commands reached the way a user reaches them: the context
// menu popped up by a right-click or the menu key, with an item chosen in
// it from the keyboard, and the command keys. Each command changes the model and Undo restores it;
// a command the table disables does nothing.
#include <gtest/gtest.h>

#include "PageViewFixture.h"
#include "model/datamodel/GroupElement.h"

using namespace canvas_test;

namespace {

class PageViewUserTest : public PageViewTest {
 protected:
  void SetUp() override {
    PageViewTest::SetUp();
    if (HasFatalFailure()) return;
    Open(0);
    Open(1);
    Zoom(2);
    MakeCurrent(0);
  }
  // A command that acts changes the model with one history step, and Undo
  // brings the model back; one that may not act changes nothing.
  void ExpectChangeThenUndo(bool changes, const std::string& before, int history) {
    if (changes) {
      EXPECT_NE(Model(), before);
      EXPECT_EQ(doc->GetCommandHistory()->GetDoneCount(), history + 1);
      Press('Z', true);
    } else {
      EXPECT_EQ(doc->GetCommandHistory()->GetDoneCount(), history);
    }
    EXPECT_EQ(Model(), before);
  }
  // The menu key: the menu opens at the selection.
  void MenuKey() { Key(WXK_MENU); }
  void SelectNothing() {
    const wxPoint background = ClientOf(0, {400, 400});
    ClickAndRelease(background);
  }
  void SelectButton(int index) {
    const wxPoint at = ClientOf(0, {30 + 100 * index, 50});
    ClickAndRelease(at);
  }
  // What the model shows of page 0: its items in z-order with kind and
  // position.
  std::string Model(int pageIndex = 0) {
    std::string out;
    CPageElement* page = pages[static_cast<std::size_t>(pageIndex)];
    for (int i = 0; i < page->GetItemCount(false); ++i) {
      CItemElement* item = page->GetItem(i, false);
      const tagPosition p = item->GetItemPosition();
      auto* button = dynamic_cast<CButtonElement*>(item);
      out += std::to_string(item->GetElementType()) + ":" + (button ? button->GetLabel() : "") + "@" +
             std::to_string(p.x) + "," + std::to_string(p.y) + " ";
    }
    return out;
  }
};

// The menu: what is selected before the right-click, where it lands, the
// command picked, and whether it changes page 0.
TEST_F(PageViewUserTest, ContextMenuCommandsChangeTheModelAndUndoRestoresIt) {
  enum eBefore { NOTHING, BUTTON0, BUTTON1, ALL, GROUPED };
  struct Row {
    const char* name;
    eBefore before;
    tagPosition click;  // page pixel on page 0
    int command;
    bool changes;
  };
  const Row rows[] = {
      {"bring the first button to front", BUTTON0, {30, 50}, ID_BRING_TO_FRONT, true},
      {"bring the last button forward", BUTTON1, {130, 50}, ID_BRING_FORWARD, false},
      {"send the last button to back", BUTTON1, {130, 50}, ID_SEND_TO_BACK, true},
      {"send the first button backward", BUTTON0, {30, 50}, ID_SEND_BACKWARD, false},
      {"align left edges", ALL, {30, 50}, ID_ALIGN_LEFT, true},
      {"align top edges of aligned items", ALL, {30, 50}, ID_ALIGN_TOP, false},
      {"spread with two items", ALL, {30, 50}, ID_SPREAD_LEFT_TO_RIGHT, false},
      {"centre vertically", BUTTON0, {30, 50}, ID_CENTRE_VERTICALLY, true},
      {"group", ALL, {30, 50}, ID_GROUP, true},
      {"ungroup", GROUPED, {30, 50}, ID_UNGROUP, true},
      {"paste with a page on the clipboard", NOTHING, {400, 400}, ID_EDIT_PASTE, false},
      {"cut", BUTTON0, {30, 50}, ID_EDIT_CUT, true},
      {"paste what was cut", NOTHING, {400, 400}, ID_EDIT_PASTE, true},
      {"delete", BUTTON1, {130, 50}, ID_EDIT_DELETE, true},
      {"delete on the background", NOTHING, {400, 400}, ID_EDIT_DELETE, false},
      {"cut on the background", NOTHING, {400, 400}, ID_EDIT_CUT, false},
      {"insert a button", NOTHING, {400, 400}, ID_INSERT_BUTTON, true},
      {"insert a panel", NOTHING, {400, 400}, ID_INSERT_PANEL, true},
  };
  // The clipboard starts with no item on it: a page copied in the tree.
  ClickInTree(pages[2]);
  Press('C', true);
  MakeCurrent(0);
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    SelectNothing();
    if (r.before == GROUPED) {
      Press('A', true);
      CPopupChoice group(view, ID_GROUP);
      RightClick(ClientOf(0, {30, 50}));
      ASSERT_EQ(group.popups, 1);
      ASSERT_TRUE(group.enabled);
    }
    const std::string before = Model();
    const int history = doc->GetCommandHistory()->GetDoneCount();
    if (r.before == BUTTON0 || r.before == BUTTON1) SelectButton(r.before == BUTTON0 ? 0 : 1);
    if (r.before == ALL) Press('A', true);
    {
      CPopupChoice choice(view, r.command);
      RightClick(ClientOf(0, r.click));
      ASSERT_EQ(choice.popups, 1);
      EXPECT_TRUE(choice.present);
      EXPECT_EQ(choice.enabled, r.changes);
    }
    EXPECT_EQ(view->GetCurrentPage(), 0);
    ExpectChangeThenUndo(r.changes, before, history);
    // The canvas shows the model again: one widget per item.
    CPageWidget* page = view->GetPageWidget(0);
    EXPECT_EQ(page->GetChildCount() - (page->IsMultiSelection() ? 1 : 0),
              pages[0]->GetItemCount(false));
    if (r.before == GROUPED) Press('Z', true);
    ASSERT_EQ(Model(), "3:B0@20,40 3:B1@120,40 ");
  }
}

TEST_F(PageViewUserTest, MenuKeyOpensTheMenuAtTheSelectionAndCopyThenPasteAddsAnItem) {
  SelectButton(0);
  {
    CPopupChoice choice(view, ID_EDIT_COPY);
    MenuKey();
    ASSERT_EQ(choice.popups, 1);
    EXPECT_TRUE(choice.enabled);
    // The menu stands at the selected button's corner inside the page.
    const wxPoint corner = view->ClientToScreen(ClientOf(0, {20, 40}));
    EXPECT_NEAR(choice.screenAt.x, corner.x, 2);
    EXPECT_NEAR(choice.screenAt.y, corner.y, 2);
  }
  EXPECT_EQ(doc->GetCommandHistory()->GetDoneCount(), 0);  // a copy changes nothing
  // Paste on the other page's background.
  const int count = pages[1]->GetItemCount(false);
  {
    ASSERT_TRUE(ScrollIntoView(1));
    CPopupChoice choice(view, ID_EDIT_PASTE);
    RightClick(ClientOf(1, {400, 250}));
    EXPECT_EQ(view->GetCurrentPage(), 1);
    EXPECT_TRUE(choice.enabled);
  }
  EXPECT_EQ(pages[1]->GetItemCount(false), count + 1);
  Press('Z', true);
  EXPECT_EQ(pages[1]->GetItemCount(false), count);
}

TEST_F(PageViewUserTest, KeysRunTheirCommandsAndDisabledOnesDoNothing) {
  struct Row {
    const char* name;
    bool selectButton;
    int code;
    bool control, shift;
    bool changes;
  };
  const Row rows[] = {
      {"Ctrl+V with a page on the clipboard", false, 'V', true, false, false},
      {"Delete", true, WXK_DELETE, false, false, true},
      {"Delete with nothing selected", false, WXK_DELETE, false, false, false},
      {"Shift+Delete cuts", true, WXK_DELETE, false, true, true},
      {"Ctrl+X", true, 'X', true, false, true},
      {"Ctrl+X with nothing selected", false, 'X', true, false, false},
      {"Ctrl+V of what was cut", false, 'V', true, false, true},
      {"Left arrow", true, WXK_LEFT, false, false, true},
      {"Down arrow with nothing selected", false, WXK_DOWN, false, false, false},
      {"a plain letter", true, 'X', false, false, false},
  };
  // The clipboard starts with no item on it: a page copied in the tree.
  ClickInTree(pages[2]);
  Press('C', true);
  MakeCurrent(0);
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    const std::string before = Model();
    const int history = doc->GetCommandHistory()->GetDoneCount();
    if (r.selectButton) {
      SelectButton(0);
    } else {
      SelectNothing();
    }
    Press(r.code, r.control, r.shift);
    ExpectChangeThenUndo(r.changes, before, history);
  }
}

TEST_F(PageViewUserTest, CtrlASelectsAllThenDeleteAndCtrlCCtrlVCopy) {
  Press('A', true);
  EXPECT_EQ(view->GetSelectedWidgetType(), WIDGET_MULSEL);
  Press(WXK_DELETE);
  EXPECT_EQ(pages[0]->GetItemCount(false), 0);
  EXPECT_EQ(updates.lastHint, HINT_MULSEL_DELETED);
  Press('Z', true);
  EXPECT_EQ(Model(), "3:B0@20,40 3:B1@120,40 ");

  SelectNothing();
  SelectButton(1);
  ASSERT_EQ(view->GetSelectedWidgetType(), WIDGET_BUTTON);
  const int done = doc->GetCommandHistory()->GetDoneCount();
  Press('C', true);
  EXPECT_EQ(doc->GetCommandHistory()->GetDoneCount(), done);  // the copy records nothing
  MakeCurrent(1);
  const int count = pages[1]->GetItemCount(false);
  Press('V', true);
  EXPECT_EQ(pages[1]->GetItemCount(false), count + 1);
  EXPECT_EQ(view->GetSelectedWidgetType(), WIDGET_BUTTON);
  Press(WXK_INSERT, false, true);  // Shift+Insert pastes too
  EXPECT_EQ(pages[1]->GetItemCount(false), count + 2);
  Press('Z', true);
  Press('Z', true);
  EXPECT_EQ(pages[1]->GetItemCount(false), count);
}

}  // namespace
