// The action-list editor against an in-memory tree: the move table, delete
// and restore, the limit, insert places, duplicate, tool-bar sets, icons
// and the wrap of Up and Down. Lists are written as strings: d delay,
// i IR code, s sound, r relay, x special, [ a power-sense start, ] its end;
// an action standing in a block is shown in upper case.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ActionTestKit.h"
#include "PropTestKit.h"
#include "model/datamodel/ActionList.h"
#include "model/datamodel/ActionProperty.h"
#include "model/datamodel/AliasAction.h"
#include "model/datamodel/ExtenderElement.h"
#include "model/datamodel/IrAction.h"
#include "propertypages/core/ActionListEditor.h"
#include "model/strings/StringTable.h"
#include "model/strings/StringTable.h"

namespace {

using proptest::Document;
using proptest::ScriptedHost;

// Drives the action-list editor through its own commands and reads the result back from an
// in-memory tree as a string. LoadList turns letters into actions on the button's list and hands
// that list to the editor; Select picks a row, commands change the items, and Shown checks the
// tree against the editor's items while it spells them out. The scripted host answers for dialogs,
// messages and the shift key, so tests set its fields before running a command. Tests that loop
// over cases keep one fixture throughout and must empty the button's list before each load.
class ActionListEditorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    context.manager = &doc.m;
    context.device = doc.device;
    context.page = doc.page;
    context.button = doc.button;
  }

  // Takes only the lower-case letters and the brackets; both brackets make the same kind of action
  // and differ only in the end flag. An unknown letter gives null, which LoadList skips.
  CActionProperty* Make(char c) {
    CDataManager& m = doc.m;
    switch (c) {
      case 'd': {
        CDelayAction* d = m.CreateDelayAction();
        d->SetDelay(500);
        return d;
      }
      case 'i': return m.CreateIrAction();
      case 's': return m.CreateSoundAction();
      case 'r': return m.CreateRelayAction();
      case 'x': return m.CreateSpecialAction();
      case '[':
      case ']': {
        CPowerSenseAction* p = m.CreatePowerSenseAction();
        p->SetEnd(c == ']' ? 1 : 0);
        return p;
      }
      default: return nullptr;
    }
  }

  // The button's list holds the actions written in `text`; loaded.
  void LoadList(const std::string& text) {
    // Actions are added to whatever the list already holds, so a second load in one test needs
    // DeleteAllActions first.
    CActionListProperty* list = doc.button->GetActionList();
    for (char c : text)
      if (CActionProperty* a = Make(static_cast<char>(std::tolower(c)))) list->AddAction(a);
    // Make sets no links, so pairing has to wait until the whole list stands, and must come before
    // the editor reads it.
    list->RelinkPairs();
    editor.Load(list, context, true);
  }

  // The tree read top to bottom; checks that it shows the collection's
  // items that are not deleted, in order.
  std::string Shown() {
    std::string out;
    std::vector<int> order;
    // Item 0 means "no item" and ends the walk.
    for (ActionTreeItem t = tree.GetFirstItem(); t; t = tree.GetNextItem(t)) {
      int index = tree.GetItemData(t);
      EXPECT_GE(index, 0);
      const CActionItem& item = editor.GetItems()[index];
      // The link is checked both ways: the row's data is an index into the items, and the item at
      // that index must name the same row.
      EXPECT_EQ(item.treeItem, t);
      order.push_back(index);
      out += Letter(item);
    }
    // A deleted item takes up an index but has no row, so row positions and item indexes can drift
    // apart. With item 0 of three deleted, rows 0 and 1 must carry indexes 1 and 2.
    std::vector<int> expected;
    for (int i = 0; i < static_cast<int>(editor.GetItems().size()); ++i)
      if (!editor.GetItems()[i].deleted) expected.push_back(i);
    EXPECT_EQ(order, expected);
    return out;
  }

  // Kinds without a letter of their own come out as '?', so they stand out in a comparison.
  // Brackets return early because they have no upper case to show block membership with.
  static char Letter(const CActionItem& item) {
    char c = '?';
    switch (item.action->GetKind()) {
      case ACTION_DELAY: c = 'd'; break;
      case ACTION_IRCODE: c = 'i'; break;
      case ACTION_SOUND: c = 's'; break;
      case ACTION_RELAY: c = 'r'; break;
      case ACTION_SPECIAL: c = 'x'; break;
      case ACTION_POWERSENSE:
        return static_cast<CPowerSenseAction*>(item.action)->IsEnd() ? ']' : '[';
      default: break;
    }
    // The flag is the editor's own marking and is not worked out from the brackets here, so
    // comparing case tests that marking too.
    return item.inBlock ? static_cast<char>(std::toupper(c)) : c;
  }

  // Selects the n-th shown item.
  void Select(int n) {
    // Here n counts shown rows from 0 and is not an index into the editor's items; the two differ
    // once something is deleted.
    ActionTreeItem t = tree.GetFirstItem();
    for (int i = 0; i < n && t; ++i) t = tree.GetNextItem(t);
    // A position past the last row leaves t at 0 and fails here. The assertion returns from this
    // helper only, not from the test that called it.
    ASSERT_NE(t, 0u);
    tree.SelectItem(t);
    // The row is selected directly in the tree, so the editor is told in a separate step; its
    // commands and tool states depend on the selection.
    editor.OnSelectionChanged();
  }
  // Gives -1 when nothing is selected, since the walk stops before it could match item 0.
  int SelectedPosition() {
    int n = 0;
    for (ActionTreeItem t = tree.GetFirstItem(); t; t = tree.GetNextItem(t), ++n)
      if (t == tree.GetSelection()) return n;
    return -1;
  }

  // The extender is registered with the manager and also set on the device; a test that wants to
  // be rid of it has to undo both.
  void GiveDeviceAnExtender(int type) {
    CExtenderElement* e = doc.m.CreateExtender(true);
    e->SetExtenderType(type);
    doc.m.AppendExtender(e);
    doc.device->SetExtender(e);
  }

  Document doc;
  // Handed over with each load, so a change to it, such as another device, has to be made before
  // LoadList.
  tagActionContext context;
  CMemoryActionTree tree;
  ScriptedHost host;
  // Declared after the tree and the host it is built on: members are built in this order and
  // destroyed in reverse, so both outlast the editor.
  CActionListEditor editor{tree, host};
};

TEST_F(ActionListEditorTest, LoadingMarksBlocksAndSelectsTheLastItem) {
  LoadList("d[id]s");
  EXPECT_EQ(Shown(), "d[ID]s");
  // Six items stand at positions 0 to 5, so 5 is the last.
  EXPECT_EQ(SelectedPosition(), 5);
  // Two steps from the first row lead to the i inside the block, whose text is indented by three
  // spaces.
  EXPECT_EQ(tree.GetItemText(tree.GetNextItem(tree.GetNextItem(tree.GetFirstItem()))).substr(0, 3),
            "   ");
  EXPECT_EQ(editor.GetToolState(ID_ACTION_RESTORE), TOOLSTATE_GREYED);
  EXPECT_FALSE(editor.IsListChanged());
}

TEST_F(ActionListEditorTest, EveryCellOfTheMoveTableBothWays) {
  // Delays and IR codes may cross a bracket one step at a time, in or out. Sounds and relays may
  // not stand in a block, so they jump over all of it: in "[i]s" the s at 3 moves up to give
  // "s[I]". A bracket can likewise step over a delay or IR code, taking it in or letting it out,
  // but not over a sound or its own partner.
  const struct {
    const char* list;
    int selected;
    bool up;
    const char* after;  // nullptr: nothing moves and the button is greyed
  } cases[] = {
      {"ds", 1, true, "sd"},        {"ds", 0, false, "sd"},
      {"[]", 1, true, nullptr},     {"[]", 0, false, nullptr},
      {"[i]d", 3, true, "[ID]"},    {"d[i]", 0, false, "[DI]"},
      {"[i]s", 3, true, "s[I]"},    {"r[i]", 0, false, "[I]r"},
      {"[id]", 2, true, "[DI]"},    {"[id]", 1, false, "[DI]"},
      {"[i]", 1, true, "i[]"},      {"[i]", 1, false, "[]i"},
      {"d[i]", 1, true, "[DI]"},    {"[i]d", 2, false, "[ID]"},
      {"s[i]", 1, true, nullptr},   {"[i]s", 2, false, nullptr},
      {"[i]", 2, true, "[]i"},      {"[i]", 0, false, "i[]"},
      {"d", 0, true, nullptr},      {"di", 1, false, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.list) + (c.up ? " up " : " down ") + std::to_string(c.selected));
    doc.button->GetActionList()->DeleteAllActions();
    LoadList(c.list);
    Select(c.selected);
    int command = c.up ? ID_ACTION_MOVE_UP : ID_ACTION_MOVE_DOWN;
    std::string before = Shown();
    // The action is remembered by pointer because its index changes with the move.
    CActionProperty* moved = editor.GetItems()[editor.GetSelectedIndex()].action;
    // A forbidden move must be refused twice over: the button is greyed, and running the command
    // anyway returns false and leaves the rows as they were.
    if (!c.after) {
      EXPECT_FALSE(editor.IsCommandEnabled(command));
      EXPECT_FALSE(editor.RunCommand(command));
      EXPECT_EQ(Shown(), before);
      continue;
    }
    EXPECT_TRUE(editor.IsCommandEnabled(command));
    EXPECT_TRUE(editor.RunCommand(command));
    EXPECT_EQ(Shown(), c.after);
    // The moved item stays selected and the edit is pending.
    EXPECT_EQ(editor.GetItems()[editor.GetSelectedIndex()].action, moved);
    EXPECT_TRUE(editor.IsListChanged());
  }
}

TEST_F(ActionListEditorTest, DeletingEitherHalfOfAPairDeletesBothAndRestoreBringsBoth) {
  // In "d[ii]s" the start stands at 1 and the end at 4.
  for (int half : {1, 4}) {
    SCOPED_TRACE(half);
    doc.button->GetActionList()->DeleteAllActions();
    LoadList("d[ii]s");
    Select(half);
    ASSERT_TRUE(editor.RunCommand(ID_ACTION_DELETE));
    // The actions between the brackets survive and turn lower case, as they no longer stand in a
    // block; the next check sees their indent gone as well.
    EXPECT_EQ(Shown(), "diis");
    EXPECT_NE(tree.GetItemText(tree.GetNextItem(tree.GetFirstItem())).substr(0, 3), "   ");
    EXPECT_TRUE(editor.IsCommandEnabled(ID_ACTION_RESTORE));
    ASSERT_TRUE(editor.RunCommand(ID_ACTION_RESTORE));
    EXPECT_EQ(Shown(), "d[II]s");
    EXPECT_FALSE(editor.IsCommandEnabled(ID_ACTION_RESTORE));
  }
}

TEST_F(ActionListEditorTest, OnlyTheLatestDeleteCanBeRestored) {
  LoadList("dis");
  Select(0);
  editor.RunCommand(ID_ACTION_DELETE);
  // With d gone the rows read "is", so s is now at position 1.
  Select(1);  // s
  editor.RunCommand(ID_ACTION_DELETE);
  EXPECT_EQ(Shown(), "i");
  // Brings back s, the later of the two deletes. That uses up the restore, so the next attempt
  // fails and d stays deleted.
  editor.RunCommand(ID_ACTION_RESTORE);
  EXPECT_EQ(Shown(), "is");
  EXPECT_FALSE(editor.RunCommand(ID_ACTION_RESTORE));
  EXPECT_EQ(Shown(), "is");

  // A move or an insert after a delete makes it unrestorable.
  editor.RunCommand(ID_ACTION_INSERT_DELAY);
  Select(0);
  editor.RunCommand(ID_ACTION_DELETE);
  EXPECT_TRUE(editor.IsCommandEnabled(ID_ACTION_RESTORE));
  Select(0);
  ASSERT_TRUE(editor.RunCommand(ID_ACTION_MOVE_DOWN));
  EXPECT_FALSE(editor.IsCommandEnabled(ID_ACTION_RESTORE));
  Select(0);
  editor.RunCommand(ID_ACTION_DELETE);
  editor.RunCommand(ID_ACTION_INSERT_IRCODE);
  EXPECT_FALSE(editor.IsCommandEnabled(ID_ACTION_RESTORE));
}

TEST_F(ActionListEditorTest, TheLimitCountsAPairAsOneAction) {
  // 248 delays and two brackets make 250 rows but only 249 actions, which leaves room for exactly
  // one more.
  LoadList(std::string(248, 'd') + "[]");
  EXPECT_EQ(tree.GetCount(), 250);
  EXPECT_EQ(editor.GetActionCount(), 249);
  ASSERT_TRUE(editor.RunCommand(ID_ACTION_INSERT_IRCODE));
  EXPECT_EQ(editor.GetActionCount(), 250);
  EXPECT_TRUE(host.messages.empty());
  // Remembered instead of compared with zero, because the insert that succeeded may have opened a
  // dialog itself.
  int dialogs = host.dialogs;
  for (int command : {ID_ACTION_INSERT_IRCODE, ID_ACTION_INSERT_SOUND, ID_ACTION_DUPLICATE}) {
    editor.RunCommand(command);
    EXPECT_EQ(editor.GetActionCount(), 250);
  }
  EXPECT_EQ(host.dialogs, dialogs);  // refused before any dialog opens
  // One message for each of the three refused commands.
  ASSERT_EQ(host.messages.size(), 3u);
  EXPECT_NE(host.messages[0].find("250"), std::string::npos);
}

TEST_F(ActionListEditorTest, InsertPlacesFollowTheSelection) {
  LoadList("ds");
  Select(0);
  editor.RunCommand(ID_ACTION_INSERT_IRCODE);
  // The new action goes right after the selected one and becomes the selection.
  EXPECT_EQ(Shown(), "dis");
  EXPECT_EQ(SelectedPosition(), 1);
  EXPECT_TRUE(editor.IsListChanged());
  editor.GetItems();
  // This is the tree's item 0, meaning no selection, unlike Select(0), which picks the first row.
  // Without a selection the sound goes to the end of the list.
  tree.SelectItem(0);
  editor.OnSelectionChanged();
  editor.RunCommand(ID_ACTION_INSERT_SOUND);
  EXPECT_EQ(Shown(), "diss");

  // Power sense: greyed inside a block, after the end when it is selected;
  // the new pair is empty and its start selected.
  GiveDeviceAnExtender(EXTENDER_ADVANCED);
  doc.button->GetActionList()->DeleteAllActions();
  LoadList("[i]d");
  Select(1);
  EXPECT_FALSE(editor.IsCommandEnabled(ID_ACTION_INSERT_POWERSENSE));
  Select(2);
  ASSERT_TRUE(editor.IsCommandEnabled(ID_ACTION_INSERT_POWERSENSE));
  editor.RunCommand(ID_ACTION_INSERT_POWERSENSE);
  // Inserting with the end at 2 selected puts the new pair behind the whole block, at 3 and 4, and
  // d moves on to 5.
  EXPECT_EQ(Shown(), "[I][]d");
  EXPECT_EQ(SelectedPosition(), 3);
  const CActionItem& start = editor.GetItems()[3];
  const CActionItem& end = editor.GetItems()[4];
  EXPECT_EQ(start.action->GetLinkedAction(), end.action);
  EXPECT_EQ(end.action->GetLinkedAction(), start.action);
  EXPECT_TRUE(start.isNew);

  // An IR code inserted after the start joins its block and links to it.
  editor.RunCommand(ID_ACTION_INSERT_IRCODE);
  EXPECT_EQ(Shown(), "[I][I]d");
  EXPECT_EQ(editor.GetItems()[4].action->GetLinkedAction(), start.action);
}

TEST_F(ActionListEditorTest, DelayWithoutShiftTakesTheLastDurationWithoutADialog) {
  LoadList("");
  // Shift decides the route: without it the delay is inserted at once, with it the dialog opens,
  // and the scripted dialog supplies 1250 ms.
  host.shift = false;
  editor.RunCommand(ID_ACTION_INSERT_DELAY);
  EXPECT_EQ(host.dialogs, 0);
  ASSERT_EQ(Shown(), "d");
  // No stored duration in a fresh registry: 0 ms, listed with the two
  // decimals the delay dialog shows.
  auto* fresh = static_cast<CDelayAction*>(editor.GetItems()[0].action);
  EXPECT_EQ(fresh->GetDelay(), 0);
  EXPECT_NE(CActionListEditor::GetItemText(fresh, false).find("0.00 sec"), std::string::npos)
      << CActionListEditor::GetItemText(fresh, false);
  host.shift = true;
  editor.RunCommand(ID_ACTION_INSERT_DELAY);
  EXPECT_EQ(host.dialogs, 1);
  EXPECT_EQ(static_cast<CDelayAction*>(editor.GetItems()[1].action)->GetDelay(), 1250);
  // A cancelled dialog must insert nothing, so the two delays from before remain.
  host.accept = false;
  editor.RunCommand(ID_ACTION_INSERT_DELAY);
  EXPECT_EQ(Shown(), "dd");
}

TEST_F(ActionListEditorTest, DuplicatePlacesCopies) {
  // Duplicating either bracket copies the pair without its contents and places it after the
  // original end, so "[i]d" becomes "[I][]d". Any other action is copied right behind itself.
  const struct {
    const char* list;
    int selected;
    const char* after;
  } cases[] = {
      {"[i]d", 0, "[I][]d"},
      {"[i]d", 2, "[I][]d"},
      {"[i]d", 3, "[I]dd"},
      {"sd", 0, "ssd"},
      {"[", 0, "["},  // a start without its end is not copied
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.list);
    doc.button->GetActionList()->DeleteAllActions();
    LoadList(c.list);
    Select(c.selected);
    editor.RunCommand(ID_ACTION_DUPLICATE);
    EXPECT_EQ(Shown(), c.after);
  }
  // The copied pair is linked to itself, not to the original.
  doc.button->GetActionList()->DeleteAllActions();
  LoadList("[]");
  Select(0);
  editor.RunCommand(ID_ACTION_DUPLICATE);
  const auto& items = editor.GetItems();
  EXPECT_EQ(items[2].action->GetLinkedAction(), items[3].action);
  EXPECT_EQ(items[3].action->GetLinkedAction(), items[2].action);
  // The result is "[][]" with the copy's end selected, whereas inserting a new pair selects its
  // start.
  EXPECT_EQ(SelectedPosition(), 3);
}

TEST_F(ActionListEditorTest, ToolBarSets) {
  const int inserts[] = {ID_ACTION_INSERT_IRCODE, ID_ACTION_INSERT_RELAY,
                         ID_ACTION_INSERT_DELAY,  ID_ACTION_INSERT_SOUND,
                         ID_ACTION_INSERT_JUMP,   ID_ACTION_INSERT_MACRO,
                         ID_ACTION_INSERT_POWERSENSE, ID_ACTION_INSERT_SPECIAL,
                         ID_ACTION_INSERT_RS232,  ID_ACTION_INSERT_ALIAS};
  // Collects the commands in the order of the inserts array, so the expected sets below must keep
  // that order too.
  auto enabledInserts = [&] {
    std::vector<int> out;
    for (int c : inserts)
      if (editor.IsCommandEnabled(c)) out.push_back(c);
    return out;
  };
  const std::vector<int> blockSet = {ID_ACTION_INSERT_IRCODE, ID_ACTION_INSERT_DELAY};
  const std::vector<int> noExtender = {ID_ACTION_INSERT_IRCODE, ID_ACTION_INSERT_DELAY,
                                       ID_ACTION_INSERT_SOUND,  ID_ACTION_INSERT_JUMP,
                                       ID_ACTION_INSERT_MACRO,  ID_ACTION_INSERT_SPECIAL,
                                       ID_ACTION_INSERT_RS232,  ID_ACTION_INSERT_ALIAS};
  LoadList("s[i]");
  Select(2);  // in a block
  EXPECT_EQ(enabledInserts(), blockSet);
  // The start counts as inside the block, because an action inserted after it lands between the
  // brackets; the end counts as outside.
  Select(1);  // the start
  EXPECT_EQ(enabledInserts(), blockSet);
  Select(3);  // the end: no advanced extender, relay and power sense greyed
  EXPECT_EQ(enabledInserts(), noExtender);
  Select(0);
  EXPECT_EQ(enabledInserts(), noExtender);
  host.myDatabase = false;
  // The host's flag was changed without the editor being told, so the tool states have to be
  // worked out again before they are checked.
  editor.UpdateToolbarState();
  EXPECT_FALSE(editor.IsCommandEnabled(ID_ACTION_INSERT_MACRO));
  // An advanced extender on the device enables relay and power sense.
  doc.button->GetActionList()->DeleteAllActions();
  GiveDeviceAnExtender(EXTENDER_ADVANCED);
  host.myDatabase = true;
  LoadList("s");
  EXPECT_EQ(enabledInserts().size(), std::size(inserts));
  // Script mode greys every list command.
  editor.SetScriptMode(true);
  EXPECT_TRUE(enabledInserts().empty());
  EXPECT_FALSE(editor.IsCommandEnabled(ID_ACTION_DELETE));
  EXPECT_TRUE(editor.IsCommandEnabled(ID_ACTION_SCRIPT_MODE));
}

TEST_F(ActionListEditorTest, RelayAndPowerSenseTipsTellWhyTheyAreGreyed) {
  struct Case {
    const char* what;
    int extender;        // -1 none
    const char* list;    // loaded list
    int select;          // shown item to select, -1 keep the last
    bool systemDevice;
    int relayTip, powerTip;
  } cases[] = {
      {"no extender", -1, "s", -1, false, IDS_TIP_RELAY_GREYED, IDS_TIP_POWERSENSE_GREYED},
      {"basic extender", EXTENDER_BASIC, "s", -1, false, IDS_TIP_RELAY_GREYED,
       IDS_TIP_POWERSENSE_GREYED},
      {"advanced extender", EXTENDER_ADVANCED, "s", -1, false, IDS_TIP_INSERT_RELAY,
       IDS_TIP_INSERT_POWERSENSE},
      {"inside a block", EXTENDER_ADVANCED, "s[i]", 2, false, IDS_TIP_RELAY_GREYED,
       IDS_TIP_POWERSENSE_GREYED},
      {"system device", -1, "s", -1, true, IDS_TIP_RELAY_GREYED, IDS_TIP_POWERSENSE_SYSTEM},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    doc.button->GetActionList()->DeleteAllActions();
    if (c.extender >= 0) GiveDeviceAnExtender(c.extender);
    // Set afresh for each case and before the load, as the editor gets its device through the
    // context.
    context.device = c.systemDevice ? doc.system : doc.device;
    LoadList(c.list);
    if (c.select >= 0) Select(c.select);
    EXPECT_EQ(editor.GetToolTipId(ID_ACTION_INSERT_RELAY), c.relayTip);
    EXPECT_EQ(editor.GetToolTipId(ID_ACTION_INSERT_POWERSENSE), c.powerTip);
    // Each tip id must also have text in the string table, not just be the right number.
    EXPECT_STRNE(LoadStringById(c.relayTip), "");
    EXPECT_STRNE(LoadStringById(c.powerTip), "");
    // Of the three insert commands asked here, the delay has no tip of its own and answers 0.
    EXPECT_EQ(editor.GetToolTipId(ID_ACTION_INSERT_DELAY), 0);
    // Script mode greys both: the tips follow.
    editor.SetScriptMode(true);
    EXPECT_EQ(editor.GetToolTipId(ID_ACTION_INSERT_RELAY), IDS_TIP_RELAY_GREYED);
    // On a system device the power-sense tip keeps giving that reason, even when script mode greys
    // the button as well.
    EXPECT_EQ(editor.GetToolTipId(ID_ACTION_INSERT_POWERSENSE),
              c.systemDevice ? IDS_TIP_POWERSENSE_SYSTEM : IDS_TIP_POWERSENSE_GREYED);
    editor.SetScriptMode(false);
    // The next case starts without extenders.
    for (int i = doc.m.GetExtenderCountEx(false) - 1; i >= 0; --i)
      doc.m.GetExtenderAt(i)->SetDeleted(true, false);
    // Marking the extenders deleted in the manager is not enough; the device's own pointer has to
    // go too, or the next case would still find one.
    doc.device->SetExtender(nullptr);
  }
}

TEST_F(ActionListEditorTest, IconsByKindValidityAndBlock) {
  CDataManager& m = doc.m;
  CIrAction* own = m.CreateIrAction();
  own->SetIrType(IRCODE_IR);
  CIrAction* db = m.CreateIrAction();
  db->SetIrType(IRCODE_DB);
  CSpecialAction* special = m.CreateSpecialAction();
  special->SetSpecialTypeCode(2);
  CSpecialAction* noType = m.CreateSpecialAction();
  CDelayAction* delay = m.CreateDelayAction();
  CAliasAction* jump = m.CreateAliasAction();
  jump->SetAliasType(1);
  CPowerSenseAction* start = m.CreatePowerSenseAction();
  // Being in a block changes the base icon and a missing code or type adds 12 on top. A delay is 1
  // outside and 11 inside; an IR code without a code is 2 + 12 = 14 outside and 11 + 12 = 23
  // inside. Power sense shows 18 either way.
  const struct {
    CActionProperty* action;
    bool inBlock;
    int icon;
  } cases[] = {
      // IR codes without a code, a special action without a type and a
      // power sense without an extender are not valid: index + 12.
      {delay, false, 1},   {own, false, 14},   {db, false, 22},     {special, false, 9},
      {noType, false, 21}, {delay, true, 11},  {own, true, 23},     {start, false, 18},
      {start, true, 18},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.icon);
    EXPECT_EQ(CActionListEditor::GetActionIcon(c.action, c.inBlock), c.icon);
  }
  EXPECT_EQ(CActionListEditor::GetItemText(delay, true), "   " + delay->GetDescription());
  // These actions were never added to a list, so the test has to free them itself.
  for (CActionProperty* a : std::vector<CActionProperty*>{own, db, special, noType, delay, jump,
                                                          start})
    delete a;
}

TEST_F(ActionListEditorTest, UpAndDownWrapAtTheEnds) {
  LoadList("dis");
  Select(0);
  // True means the key was handled by wrapping round, here from the first row to the last. In the
  // middle of the list both calls return false and leave the selection alone.
  EXPECT_TRUE(editor.OnKeyUp());
  EXPECT_EQ(SelectedPosition(), 2);
  EXPECT_TRUE(editor.OnKeyDown());
  EXPECT_EQ(SelectedPosition(), 0);
  Select(1);
  EXPECT_FALSE(editor.OnKeyUp());
  EXPECT_FALSE(editor.OnKeyDown());
  EXPECT_EQ(SelectedPosition(), 1);
}

TEST_F(ActionListEditorTest, AChannelMacroOverTheLimitChangesNothing) {
  LoadList("ds");
  // One more than the limit of 250. The refusal has to come before the old list is touched, so
  // "ds" must still be shown.
  host.macroCount = 251;
  EXPECT_FALSE(editor.ReplaceByChannelMacro("12"));
  EXPECT_EQ(Shown(), "ds");
  ASSERT_EQ(host.messages.size(), 1u);
  EXPECT_NE(host.messages[0].find("250"), std::string::npos);
  host.macroCount = 7;
  EXPECT_TRUE(editor.ReplaceByChannelMacro("12"));
  // A macro that fits replaces the whole list: d and s are gone and seven IR codes stand in their
  // place.
  EXPECT_EQ(Shown(), "iiiiiii");
}

TEST_F(ActionListEditorTest, NoListShowsEmptyAndDisabled) {
  editor.Load(nullptr, context, true);
  EXPECT_EQ(tree.GetCount(), 0);
  EXPECT_FALSE(tree.IsTreeEnabled());
  EXPECT_FALSE(editor.IsCommandEnabled(ID_ACTION_INSERT_IRCODE));
  EXPECT_FALSE(editor.RunCommand(ID_ACTION_INSERT_IRCODE));
  // With no list even the script-mode command is greyed, though it stays enabled when script mode
  // is on over a loaded list.
  EXPECT_FALSE(editor.IsCommandEnabled(ID_ACTION_SCRIPT_MODE));
  EXPECT_EQ(host.dialogs, 0);
}

TEST_F(ActionListEditorTest, EditingRefreshesTheItemAndSkipsEndsAndCancels) {
  LoadList("x[]");
  Select(0);
  // Type 0 makes the special action invalid, so its icon is expected to be 9 + 12 = 21 after the
  // edit.
  static_cast<CSpecialAction*>(editor.GetItems()[0].action)->SetSpecialTypeCode(0);
  EXPECT_TRUE(editor.EditSelected());
  EXPECT_TRUE(editor.IsListChanged());
  EXPECT_EQ(tree.GetItemImage(tree.GetFirstItem()), 21);
  // Cleared so that the last check can show that neither the end nor the cancelled dialog marks
  // the list as changed.
  editor.SetListChanged(false);
  Select(2);
  EXPECT_FALSE(editor.EditSelected());  // an end has no dialog
  host.accept = false;
  Select(0);
  EXPECT_FALSE(editor.EditSelected());
  EXPECT_FALSE(editor.IsListChanged());
}

}  // namespace
