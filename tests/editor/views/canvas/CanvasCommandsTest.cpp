/*
 * Checks the canvas commands as plain rules, with no window involved: which may run, which action
 * and argument each id carries, how zoom steps and which zoom entry is checked. Most tests are
 * tables of rows. A row's setup edits a fresh FakeState, the rule functions question it through
 * ICommandState, and the answer is compared with the row. The alignment numbers are shared: the
 * argument of an align command is also the kind its enable rule asks the state about.
 */
#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "model/datamodel/Enumerations.h"
#include "services/CommandIds.h"
#include "views/canvas/CanvasCommands.h"
#include "views/canvas/CanvasLayout.h"

using namespace canvas;

namespace {

// A current page as the rules see it: a normal page, nothing selected,
// nothing possible, until a row says otherwise.
struct FakeState : ICommandState {
  // Page and page count are separate answers, so a state without a page has to change both, as
  // NoPage does.
  bool page = true;
  int pageCount = 1;
  int pageType = PAGETYPE_NORMAL;
  eSelectionKind selection = eSelectionKind::NONE;
  // A set and not a flag, so that a row can offer room for one element type and show that another
  // type is still refused.
  std::set<int> addable;  // element types the page accepts
  // These answers do not depend on the selection or on each other. A row can therefore allow a
  // move while nothing is selected and show that the rule itself checks the selection.
  bool paste = false, forward = false, backward = false, multi = false, group = false;
  bool selectAll = false;
  // Uses the numbers of the ALIGN arguments listed further down: 0 for left edges, 6 for vertical
  // centring, 8 for spreading top to bottom.
  std::set<int> centred;   // alignment kinds already met
  std::set<int> pictures;  // 0 normal, 1 pressed
  // With both at 0 a selected button counts as a plain one, for which editing actions is allowed.
  int systemObject = 0, gid = 0;
  // Index 2 is 100%, from which zooming in is possible.
  int zoom = 2;

  bool HasPage() const override { return page; }
  int GetPageCount() const override { return pageCount; }
  int GetPageType() const override { return pageType; }
  eSelectionKind GetSelectionKind() const override { return selection; }
  bool CanAddItem(int type) const override { return addable.count(type) > 0; }
  bool CanPasteClipboard() const override { return paste; }
  bool CanBringForward() const override { return forward; }
  bool CanSendBackward() const override { return backward; }
  bool IsSelectedCentred(int kind) const override { return centred.count(kind) > 0; }
  bool IsMultiSelection() const override { return multi; }
  bool CanGroup() const override { return group; }
  bool CanSelectAll() const override { return selectAll; }
  bool HasSelectedPicture(int kind) const override { return pictures.count(kind) > 0; }
  int GetSelectedSystemObject() const override { return systemObject; }
  int GetSelectedGid() const override { return gid; }
  // 0 is not a model with a simulator picture, so ID_SIMULATOR is off unless Tx1400 changes it.
  int product = 0;
  int GetProductCode() const override { return product; }
  int GetZoomIndex() const override { return zoom; }
};

using Arrange = std::function<void(FakeState&)>;

// Every row's setup gets called, and calling an empty std::function throws, so rows that keep the
// default state name this one.
void Nothing(FakeState&) {}
void NoPage(FakeState& s) {
  s.page = false;
  s.pageCount = 0;
}
// Sets the kind only. Pictures, system object and GID keep their defaults, and rows that need them
// add them after this call.
void Button(FakeState& s) { s.selection = eSelectionKind::BUTTON; }
void Panel(FakeState& s) { s.selection = eSelectionKind::PANEL; }
void Tx1400(FakeState& s) { s.product = 1400; }
// The simulator is the case that needs this pair: it stays enabled for this model even when no
// page is shown.
void Tx1400NoPage(FakeState& s) {
  NoPage(s);
  Tx1400(s);
}

}  // namespace

// Each row changes as little of the default state as it can, so a failure points at one condition.
// Many ids appear twice, once on each side of their rule.
TEST(CanvasCommands, EnableRules) {
  struct Row {
    int id;
    const char* situation;
    // A std::function takes both the named setups above and the lambdas in the table.
    Arrange setup;
    bool enabled;
  };
  // Rows with the same state show where rules differ. With only forward set, ID_BRING_FORWARD is
  // off because nothing is selected, while ID_SELECT_NEXT is on. With centred = {6}, vertical
  // centring is off and horizontal centring, kind 7, stays on. In the paste row without a page,
  // paste is still true, so only the absent page can turn it off. For ID_EDIT_ACTIONS, a system
  // page with nothing selected is refused but a panel on it is accepted, and object 10 passes
  // between the refused 9 and 11.
  const Row rows[] = {
      // Selection commands need a selected widget.
      {ID_EDIT_CUT, "nothing selected", Nothing, false},
      {ID_EDIT_CUT, "a button", Button, true},
      {ID_EDIT_COPY, "a panel", Panel, true},
      {ID_EDIT_DELETE, "nothing selected", Nothing, false},
      {ID_SELECT_NONE, "a button", Button, true},
      {ID_SELECT_NONE, "nothing selected", Nothing, false},
      // Paste: the page takes the clipboard's content.
      {ID_EDIT_PASTE, "page takes it", [](FakeState& s) { s.paste = true; }, true},
      {ID_EDIT_PASTE, "page refuses", Nothing, false},
      {ID_EDIT_PASTE, "no page", [](FakeState& s) { NoPage(s), s.paste = true; }, false},
      // Inserts ask the page for room by element type.
      {ID_INSERT_BUTTON, "room for a button", [](FakeState& s) { s.addable = {ELEMENT_BUTTON}; },
       true},
      {ID_INSERT_BUTTON, "room for a panel only",
       [](FakeState& s) { s.addable = {ELEMENT_PANEL}; }, false},
      {ID_INSERT_PANEL, "room for a panel", [](FakeState& s) { s.addable = {ELEMENT_PANEL}; },
       true},
      {ID_TOOLBOX_ITEM_1, "room for a status field",
       [](FakeState& s) { s.addable = {ELEMENT_STATUSFIELD}; }, true},
      {ID_TOOLBOX_ITEM_14, "room for a button only",
       [](FakeState& s) { s.addable = {ELEMENT_BUTTON}; }, false},
      // Order.
      {ID_BRING_TO_FRONT, "selected, can come forward",
       [](FakeState& s) { Button(s), s.forward = true; }, true},
      {ID_BRING_FORWARD, "nothing selected", [](FakeState& s) { s.forward = true; }, false},
      {ID_SEND_TO_BACK, "selected, can go back", [](FakeState& s) { Panel(s), s.backward = true; },
       true},
      {ID_SEND_BACKWARD, "selected, at the back", Button, false},
      {ID_SELECT_NEXT, "page can move forward", [](FakeState& s) { s.forward = true; }, true},
      {ID_SELECT_PREVIOUS, "page at the start", Nothing, false},
      // Position.
      {ID_CENTRE_VERTICALLY, "not centred", Button, true},
      {ID_CENTRE_VERTICALLY, "centred vertically", [](FakeState& s) { s.centred = {6}; }, false},
      {ID_CENTRE_HORIZONTALLY, "centred vertically only", [](FakeState& s) { s.centred = {6}; },
       true},
      {ID_ALIGN_LEFT, "a single widget", Button, false},
      {ID_ALIGN_LEFT, "several widgets", [](FakeState& s) { s.multi = true; }, true},
      {ID_ALIGN_LEFT, "several, left edges met",
       [](FakeState& s) { s.multi = true, s.centred = {0}; }, false},
      {ID_SPREAD_LEFT_TO_RIGHT, "several, spread top to bottom",
       [](FakeState& s) { s.multi = true, s.centred = {8}; }, true},
      {ID_SPREAD_TOP_TO_BOTTOM, "several, spread top to bottom",
       [](FakeState& s) { s.multi = true, s.centred = {8}; }, false},
      // Groups.
      {ID_GROUP, "several that may group", [](FakeState& s) { s.multi = s.group = true; }, true},
      {ID_GROUP, "several that may not", [](FakeState& s) { s.multi = true; }, false},
      {ID_UNGROUP, "a group", [](FakeState& s) { s.selection = eSelectionKind::GROUP; }, true},
      {ID_UNGROUP, "a button", Button, false},
      // Pictures follow the selected widget's kind and pictures.
      {ID_INSERT_NORMAL_PICTURE, "a button", Button, true},
      {ID_INSERT_PRESSED_PICTURE, "a panel", Panel, false},
      {ID_INSERT_PANEL_PICTURE, "a panel", Panel, true},
      {ID_SAVE_NORMAL_PICTURE, "a button without pictures", Button, false},
      {ID_SAVE_NORMAL_PICTURE, "a button with a normal picture",
       [](FakeState& s) { Button(s), s.pictures = {0}; }, true},
      {ID_SAVE_PRESSED_PICTURE, "a button with a normal picture",
       [](FakeState& s) { Button(s), s.pictures = {0}; }, false},
      {ID_SAVE_PANEL_PICTURE, "a panel with a picture",
       [](FakeState& s) { Panel(s), s.pictures = {0}; }, true},
      {ID_SAVE_PANEL_PICTURE, "a button with a picture",
       [](FakeState& s) { Button(s), s.pictures = {0}; }, false},
      // Edit actions.
      {ID_EDIT_ACTIONS, "normal page, nothing selected", Nothing, true},
      {ID_EDIT_ACTIONS, "system page, nothing selected",
       [](FakeState& s) { s.pageType = PAGETYPE_SYSTEM; }, false},
      {ID_EDIT_ACTIONS, "brand page, nothing selected",
       [](FakeState& s) { s.pageType = PAGETYPE_LUTRON; }, false},
      {ID_EDIT_ACTIONS, "brand page, a panel",
       [](FakeState& s) { Panel(s), s.pageType = PAGETYPE_WMCEPC; }, false},
      {ID_EDIT_ACTIONS, "system page, a panel",
       [](FakeState& s) { Panel(s), s.pageType = PAGETYPE_SYSTEM; }, true},
      {ID_EDIT_ACTIONS, "a plain button", Button, true},
      {ID_EDIT_ACTIONS, "fixed key object 5", [](FakeState& s) { Button(s), s.systemObject = 5; },
       false},
      {ID_EDIT_ACTIONS, "fixed key object 9", [](FakeState& s) { Button(s), s.systemObject = 9; },
       false},
      {ID_EDIT_ACTIONS, "object 10", [](FakeState& s) { Button(s), s.systemObject = 10; }, true},
      {ID_EDIT_ACTIONS, "settings object 11", [](FakeState& s) { Button(s), s.systemObject = 11; },
       false},
      {ID_EDIT_ACTIONS, "GID 4", [](FakeState& s) { Button(s), s.gid = 4; }, false},
      {ID_EDIT_ACTIONS, "GID 8", [](FakeState& s) { Button(s), s.gid = 8; }, true},
      {ID_EDIT_ACTIONS, "a group", [](FakeState& s) { s.selection = eSelectionKind::GROUP; },
       false},
      {ID_EDIT_ACTIONS, "no page", NoPage, false},
      // Window commands.
      {ID_CLOSE_ALL_PAGES, "a page shown", Nothing, true},
      {ID_CLOSE_ALL_PAGES, "no page shown", NoPage, false},
      {ID_PROPERTIES_WINDOW, "no page", NoPage, true},
      {ID_HIDE_ACTION_ICONS, "no page", NoPage, true},
      {ID_SELECT_NEXT_WRAPPING, "no page", NoPage, true},
      {ID_ZOOM_400, "no page", NoPage, true},
      // Zoom in and out stop at the ends of the five factors.
      {ID_ZOOM_IN, "at 100%", Nothing, true},
      {ID_ZOOM_IN, "at 400%", [](FakeState& s) { s.zoom = 5; }, false},
      {ID_ZOOM_IN, "at 50%, no page", [](FakeState& s) { NoPage(s), s.zoom = 1; }, true},
      {ID_ZOOM_OUT, "at 50%", [](FakeState& s) { s.zoom = 1; }, false},
      {ID_ZOOM_OUT, "at 400%", [](FakeState& s) { s.zoom = 5; }, true},
      // Shown in the context menu, run by the project window.
      {ID_SIMULATOR, "a page", Nothing, false},
      // The simulator runs for the model that has a picture, from the page
      // shown or the document's start page.
      {ID_SIMULATOR, "a TX1400 page", Tx1400, true},
      {ID_SIMULATOR, "a TX1400 without a page", Tx1400NoPage, true},
      // Not a canvas command.
      {ID_INSERT_DEVICE, "a page", Nothing, false},
  };
  for (const Row& r : rows) {
    // A new state for each row, so nothing set by one row reaches the next.
    FakeState state;
    r.setup(state);
    // The line number is the same for all rows, so the message carries the id and the situation to
    // tell them apart.
    EXPECT_EQ(IsCanvasCommandEnabled(r.id, state), r.enabled) << r.id << " with " << r.situation;
  }
}

// Walks the command table itself and not a list of ids, so a page action added to the table later
// is covered without a change here. Commands such as zooming or the properties window are not
// expected to fail and are filtered out by IsPageAction.
TEST(CanvasCommands, NothingOnTheSelectionWithoutAPage) {
  FakeState state;
  NoPage(state);
  for (const tagCanvasCommand& c : GetCanvasCommands()) {
    if (IsPageAction(c.action)) {
      EXPECT_FALSE(IsCanvasCommandEnabled(c.id, state)) << c.id;
    }
  }
}

TEST(CanvasCommands, OneEntryPerIdAndTheActionsTheirArguments) {
  // Collects the ids seen so far; insert reports false in second when an id is already there. Two
  // entries with one id would make the lookup by id ambiguous.
  std::set<int> ids;
  for (const tagCanvasCommand& c : GetCanvasCommands()) {
    EXPECT_TRUE(ids.insert(c.id).second) << "twice in the table: " << c.id;
    // Every entry has to bring its own enable rule, even a command that is always available.
    EXPECT_NE(c.enabled, nullptr) << c.id;
  }
  // An id that is not a canvas command is answered with null, which callers of the lookup have to
  // expect.
  EXPECT_EQ(FindCanvasCommand(ID_INSERT_DEVICE), nullptr);

  struct Row {
    int id;
    eCommandAction action;
    int argument;
  };
  // One action serves several commands and the argument tells them apart. For REORDER, 0 and 1 go
  // all the way to the back and front, while 2 and 3 move one step backward and forward. For
  // INSERT_TEMPLATE it is the toolbox number, for pictures 0 is normal and 1 pressed. Cut and
  // select all need no argument and carry 0.
  const Row rows[] = {
      {ID_TOOLBOX_ITEM_1, eCommandAction::INSERT_TEMPLATE, 1},
      {ID_TOOLBOX_ITEM_3, eCommandAction::INSERT_TEMPLATE, 3},
      {ID_TOOLBOX_ITEM_9, eCommandAction::INSERT_TEMPLATE, 9},
      {ID_TOOLBOX_ITEM_14, eCommandAction::INSERT_TEMPLATE, 14},
      {ID_BRING_TO_FRONT, eCommandAction::REORDER, 1},
      {ID_BRING_FORWARD, eCommandAction::REORDER, 3},
      {ID_SEND_TO_BACK, eCommandAction::REORDER, 0},
      {ID_SEND_BACKWARD, eCommandAction::REORDER, 2},
      {ID_CENTRE_VERTICALLY, eCommandAction::ALIGN, 6},
      {ID_CENTRE_HORIZONTALLY, eCommandAction::ALIGN, 7},
      {ID_ALIGN_HORIZONTAL_CENTRES, eCommandAction::ALIGN, 2},
      {ID_ALIGN_VERTICAL_CENTRES, eCommandAction::ALIGN, 5},
      {ID_SPREAD_TOP_TO_BOTTOM, eCommandAction::ALIGN, 8},
      {ID_SPREAD_LEFT_TO_RIGHT, eCommandAction::ALIGN, 9},
      {ID_INSERT_NORMAL_PICTURE, eCommandAction::INSERT_PICTURE, 0},
      {ID_INSERT_PRESSED_PICTURE, eCommandAction::INSERT_PICTURE, 1},
      {ID_SAVE_PRESSED_PICTURE, eCommandAction::SAVE_PICTURE, 1},
      {ID_EDIT_CUT, eCommandAction::CUT, 0},
      {ID_SELECT_ALL, eCommandAction::SELECT_ALL, 0},
  };
  for (const Row& r : rows) {
    const tagCanvasCommand* c = FindCanvasCommand(r.id);
    // Fatal on purpose: c is dereferenced in the next lines, so a missing id must end the test
    // here and not crash the run.
    ASSERT_NE(c, nullptr) << r.id;
    EXPECT_EQ(c->action, r.action) << r.id;
    EXPECT_EQ(c->argument, r.argument) << r.id;
  }
}

TEST(CanvasCommands, ZoomCommandsSelectTheirIndexAndHaveTexts) {
  // Goes from index to command and back: the command found for an index must carry that same index
  // as its argument. 1 to 5 are the five zoom factors.
  for (int index = 1; index <= 5; ++index) {
    const tagCanvasCommand* c = FindCanvasCommand(GetZoomCommandOfIndex(index));
    ASSERT_NE(c, nullptr) << index;
    EXPECT_EQ(c->action, eCommandAction::ZOOM);
    EXPECT_EQ(c->argument, index);
    EXPECT_STRNE(c->menuText, "");
  }
  // The & marks the letter underlined in the menu, so it belongs to the expected text.
  EXPECT_STREQ(GetCanvasCommandText(ID_EDIT_CUT), "Cu&t");
  EXPECT_STREQ(GetCanvasCommandText(ID_INSERT_DEVICE), "");
}

TEST(CanvasCommands, ZoomStepsAndTheCheckedFactor) {
  struct Row {
    int index, step, after;
  };
  // In and out walk the five factors; an index outside them starts again
  // unzoomed.
  const Row rows[] = {{1, 1, 2}, {4, 1, 5}, {5, 1, 0}, {0, 1, 0}, {2, -1, 1},
                      {5, -1, 4}, {1, -1, 0}, {0, -1, 0}, {7, -1, 0}};
  // Both the start and the result have to lie in 1 to 5. From 4 a step in gives 5, from 5 it would
  // give 6 and yields 0. From 0 a step in would reach 1, which is a valid index, but the answer is
  // still 0 because the start was not one. From 7 a step out gives 6, again outside.
  for (const Row& r : rows)
    EXPECT_EQ(GetSteppedZoomIndex(r.index, r.step), r.after) << r.index << " by " << r.step;

  struct Check {
    int zoom;
    int checked;
  };
  // Index 0, where the steps above end when they leave the range, checks the same entry as index
  // 2: both mean 100%.
  const Check checks[] = {{1, ID_ZOOM_50},  {2, ID_ZOOM_100}, {3, ID_ZOOM_200},
                          {4, ID_ZOOM_300}, {5, ID_ZOOM_400}, {0, ID_ZOOM_100}};
  const int zooms[] = {ID_ZOOM_50, ID_ZOOM_100, ID_ZOOM_200, ID_ZOOM_300, ID_ZOOM_400};
  for (const Check& c : checks) {
    FakeState state;
    state.zoom = c.zoom;
    // Every zoom entry is asked for each index, so the test also fails when a second entry is
    // checked besides the right one.
    for (int id : zooms)
      EXPECT_EQ(IsCanvasCommandChecked(id, state), id == c.checked) << id << " at " << c.zoom;
    // The step commands are not a state and never show a check mark.
    EXPECT_FALSE(IsCanvasCommandChecked(ID_ZOOM_IN, state));
  }
}
