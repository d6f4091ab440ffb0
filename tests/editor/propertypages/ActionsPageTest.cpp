// The actions page on a properties window: commits, links, GID buttons,
// channel macros, scripts, and who frees which action when a commit is
// refused or dropped.
#include <gtest/gtest.h>

#include "ActionTestKit.h"
#include "PropTestKit.h"
#include "model/datamodel/ActionList.h"
#include "model/datamodel/ActionProperty.h"
#include "model/datamodel/KeyElement.h"
#include "model/undoredo/ButtonCommands.h"
#include "model/undoredo/SettingsCommands.h"
#include "propertypages/core/ActionsPage.h"

namespace {

using proptest::ScriptedHost;

// Keeps the texts in order of arrival, so a test can check how many were set as well as what they
// said.
class Status : public IActionStatus {
 public:
  void SetActionStatusText(const std::string& text) override { texts.push_back(text); }
  std::vector<std::string> texts;
};

class ActionsPageTest : public proptest::ManagerTest {
 protected:
  // The view has to be active and the button selected before the page is asked for. The result is
  // null when the active page is not the actions page, so tests assert it first. Tests that need
  // certain actions, a label or an action type set them on the button before this call, so the
  // page loads them.
  CActionsPropPage* Open() {
    Start(canvas);
    mgr->SetActiveView(&canvas, 1);
    SelectButton(canvas);
    CActionsPropPage* page = ActivePage<CActionsPropPage>(PAGEKIND_ACTIONS);
    if (page) {
      page->Attach(&tree, &host);
      page->SetStatusSink(&status);
    }
    return page;
  }
  CActionListProperty* List() { return doc.button->GetActionList(); }
  // Relinks once, after the last action is in, because links follow from the order of the whole
  // list: {start, ir, end, delay} leaves ir linked to start and delay outside the block.
  void Fill(std::initializer_list<CActionProperty*> actions) {
    for (CActionProperty* a : actions) List()->AddAction(a);
    List()->RelinkPairs();
  }
  CPowerSenseAction* PowerSense(bool end) {
    CPowerSenseAction* p = doc.m.CreatePowerSenseAction();
    p->SetEnd(end ? 1 : 0);
    return p;
  }
  // Counts rows from 0 as the tree shows them now, so earlier moves and inserts shift what n
  // means. The editor is told by hand once the tree has the new selection; if another page is
  // active, only the tree changes.
  void SelectShown(int n) {
    ActionTreeItem t = tree.GetFirstItem();
    for (int i = 0; i < n; ++i) t = tree.GetNextItem(t);
    tree.SelectItem(t);
    if (CActionsPropPage* page = dynamic_cast<CActionsPropPage*>(
            mgr->GetCurrentSheet()->GetActivePage()))
      page->GetEditor().OnSelectionChanged();
  }

  // The page is given plain pointers to the tree, host and status below, so they must live as long
  // as the page uses them.
  proptest::View canvas{IPropertySelectionView::VIEWKIND_CANVAS, &doc};
  CMemoryActionTree tree;
  ScriptedHost host;
  Status status;
};

TEST_F(ActionsPageTest, LeavingThePageCommitsTheListUnrecorded) {
  CActionsPropPage* page = Open();
  ASSERT_NE(page, nullptr);
  // Read after the window is open, so that only the inserts and the commit could change it.
  int recorded = doc.history->GetCount();
  SelectShown(0);
  ASSERT_TRUE(page->RunCommand(ID_ACTION_INSERT_IRCODE));
  ASSERT_TRUE(page->RunCommand(ID_ACTION_INSERT_DELAY));
  EXPECT_EQ(List()->GetActionCount(), 0);  // nothing reaches the model yet
  doc.hints.clear();
  page->OnKillActive();
  ASSERT_EQ(List()->GetActionCount(), 2);
  EXPECT_EQ(List()->GetAction(0)->GetKind(), ACTION_IRCODE);
  // 1250 is the value the scripted dialog sets. Finding it at index 1 shows that the edit survived
  // the commit and that the second insert went below the first.
  EXPECT_EQ(static_cast<CDelayAction*>(List()->GetAction(1))->GetDelay(), 1250);
  EXPECT_EQ(doc.history->GetCount(), recorded);
  EXPECT_EQ(doc.hints, std::vector<int>{HINT_BUTTON_ACTION_LIST});
  ASSERT_EQ(status.texts.size(), 1u);
  EXPECT_NE(status.texts[0].find("cannot be undone"), std::string::npos);
  // The page shows the model's actions again, none of them new.
  ASSERT_EQ(page->GetEditor().GetItems().size(), 2u);
  EXPECT_FALSE(page->GetEditor().GetItems()[0].isNew);
  // Leaving again without edits commits nothing.
  doc.hints.clear();
  page->OnKillActive();
  EXPECT_TRUE(doc.hints.empty());
}

// Traces two moves: start, ir, end, delay becomes ir, start, end, delay, and then ir, start,
// delay, end. The links must follow the final order, not the one the list was loaded with.
TEST_F(ActionsPageTest, LinksAreRewrittenAfterACommit) {
  CPowerSenseAction* start = PowerSense(false);
  CPowerSenseAction* end = PowerSense(true);
  CIrAction* ir = doc.m.CreateIrAction();
  CDelayAction* delay = doc.m.CreateDelayAction();
  Fill({start, ir, end, delay});
  ASSERT_EQ(ir->GetLinkedAction(), start);
  CActionsPropPage* page = Open();
  ASSERT_NE(page, nullptr);
  SelectShown(1);  // the IR code leaves the block upwards
  ASSERT_TRUE(page->RunCommand(ID_ACTION_MOVE_UP));
  // The first move swapped rows 0 and 1 only, so the delay is still at row 3.
  SelectShown(3);  // the delay enters it from below
  ASSERT_TRUE(page->RunCommand(ID_ACTION_MOVE_UP));
  page->OnKillActive();
  ASSERT_EQ(List()->GetActionCount(), 4);
  EXPECT_EQ(List()->GetAction(0), ir);
  EXPECT_EQ(ir->GetLinkedAction(), nullptr);
  EXPECT_EQ(List()->GetAction(2), delay);
  // An action inside the block links to its start, the start links to its end, and an action
  // outside has no link.
  EXPECT_EQ(delay->GetLinkedAction(), start);
  EXPECT_EQ(start->GetLinkedAction(), end);
}

TEST_F(ActionsPageTest, AButtonUsingAGidShowsAnEmptyDisabledList) {
  doc.button->SetActionType(ACTIONTYPE_GID);
  CActionsPropPage* page = Open();
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(tree.GetCount(), 0);
  EXPECT_FALSE(tree.IsTreeEnabled());
  EXPECT_FALSE(page->RunCommand(ID_ACTION_INSERT_IRCODE));
  EXPECT_FALSE(page->InsertChannelMacro());
  // Leaving the page must not commit the empty list it shows, nor turn the button away from its
  // GID.
  page->OnKillActive();
  EXPECT_EQ(doc.button->GetStoredActionType(), ACTIONTYPE_GID);
  // The insert was turned down before the host was asked. The macro call does not raise this
  // count, so for it only the false result above counts.
  EXPECT_EQ(host.dialogs, 0);
}

TEST_F(ActionsPageTest, AChannelMacroTakesTheLabelsDigitsAndCommitsAtOnce) {
  const struct {
    const char* label;
    // A label is taken whole or not at all: "12.5" passes unchanged, while the space in "1 2" and
    // the letter in "A1" give an empty string rather than the digits found.
    const char* digits;
  } cases[] = {{"12.5", "12.5"}, {"-3", "-3"}, {"1 2", ""}, {"A1", ""}, {"", ""}};
  for (const auto& c : cases) EXPECT_EQ(CActionsPropPage::DigitsFromLabel(c.label), c.digits);

  doc.button->SetLabel("12");
  CActionsPropPage* page = Open();
  ASSERT_NE(page, nullptr);
  host.macroCount = 3;
  doc.hints.clear();
  // No OnKillActive follows: unlike a plain insert, the macro's three actions are in the model as
  // soon as the command returns.
  ASSERT_TRUE(page->RunCommand(ID_ACTION_INSERT_MACRO));
  EXPECT_EQ(host.digits, "12");
  EXPECT_EQ(List()->GetActionCount(), 3);
  EXPECT_EQ(doc.hints, std::vector<int>{HINT_BUTTON_ACTION_LIST});
}

TEST_F(ActionsPageTest, ReloadingWithPendingNewActionsFreesThem) {
  // Run under LeakSanitizer: the dropped new actions must not leak, and the
  // model's actions must survive.
  CDelayAction* kept = doc.m.CreateDelayAction();
  Fill({kept});
  CActionsPropPage* page = Open();
  ASSERT_NE(page, nullptr);
  page->RunCommand(ID_ACTION_INSERT_IRCODE);
  page->RunCommand(ID_ACTION_INSERT_SOUND);
  SelectShown(1);
  page->RunCommand(ID_ACTION_DELETE);  // a deleted new one too
  // Dropping comes before the reload, so the page starts again from the model's list, which holds
  // only kept.
  page->DropPendingEdits();
  page->UpdateFromSelection();
  ASSERT_EQ(page->GetEditor().GetItems().size(), 1u);
  // Compares pointers: the page must show the model's own object, not a copy. Reading its delay
  // next would touch freed memory if the drop had taken it along.
  EXPECT_EQ(page->GetEditor().GetItems()[0].action, kept);
  EXPECT_EQ(kept->GetDelay(), 0);
  // And pending new actions when the page goes with its window.
  page->RunCommand(ID_ACTION_INSERT_IRCODE);
}

TEST_F(ActionsPageTest, ARefusedListCommandFreesOnlyWhatTheListLacks) {
  CDelayAction* kept = doc.m.CreateDelayAction();
  kept->SetDelay(700);
  Fill({kept});
  {
    std::vector<CActionProperty*> actions{kept, doc.m.CreateIrAction()};
    // Destroyed at the closing brace without being executed. Its destructor has to tell the two
    // actions apart: kept is still in the button's list and stays, while the IR action is in no
    // list and has to be freed.
    CButtonActionListCommand command(doc.button, doc.page, actions, false, "");
  }
  ASSERT_EQ(List()->GetActionCount(), 1);
  EXPECT_EQ(static_cast<CDelayAction*>(List()->GetAction(0))->GetDelay(), 700);

  // A key command of an unknown kind is refused: the key's own action
  // stays, the new one is freed once.
  CKeyElement* key = doc.m.CreateKey();
  CDelayAction* keyAction = doc.m.CreateDelayAction();
  key->GetActionList()->AddAction(keyAction);
  auto actions = std::make_unique<std::vector<CActionProperty*>>();
  actions->push_back(keyAction);
  actions->push_back(doc.m.CreateIrAction());
  {
    // The vector moves into the command, so the test can reach keyAction only through its own
    // pointer afterwards. The inner block ends the command before the checks, so they also cover
    // what its destructor does.
    CKeyActionListCommand keyCommand(key, doc.device, 7, std::move(actions), tagGID{});
    EXPECT_FALSE(keyCommand.Execute());
  }
  ASSERT_TRUE(key->GetActionList()->ContainsAction(keyAction));
  EXPECT_EQ(keyAction->GetDelay(), 0);
  // This test never puts the key on the device, so it frees the key itself.
  delete key;
}

TEST_F(ActionsPageTest, AScriptTheCodePageCannotHoldIsRefused) {
  CActionsPropPage* page = Open();
  ASSERT_NE(page, nullptr);
  page->SetScriptText("print(\"\xE6\x97\xA5\")");
  page->OnScriptFieldLeft();
  // A refusal leaves the stored script as it was, here empty, and shows the user a message.
  EXPECT_EQ(doc.button->GetTaviroScript(), "");
  EXPECT_FALSE(messages.shown.empty());
  page->SetScriptText("print(\"\xE2\x82\xAC\")");  // the euro sign is 0x80
  page->OnScriptFieldLeft();
  // The field holds UTF-8 and the button holds code page text, so the three bytes of the euro sign
  // are stored as one.
  EXPECT_EQ(doc.button->GetTaviroScript(), "print(\"\x80\")");
  // The toggle greys the list and is recorded (undoable).
  int recorded = doc.history->GetCount();
  ASSERT_TRUE(page->RunCommand(ID_ACTION_SCRIPT_MODE));
  EXPECT_TRUE(doc.button->IsActiveTaviroScript());
  EXPECT_EQ(doc.history->GetCount(), recorded + 1);
  EXPECT_FALSE(page->GetEditor().IsCommandEnabled(ID_ACTION_INSERT_IRCODE));
}

}  // namespace
