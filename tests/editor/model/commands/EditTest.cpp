// Multiple-selection, button detail, panel, group, z-order, key and settings
// commands.
#include <gtest/gtest.h>

#include <memory>

#include "CommandTestUtil.h"
#include "model/datamodel/ActionProperty.h"
#include "model/datamodel/ControlPanelSettings.h"
#include "model/datamodel/ImageSource.h"
#include "model/undoredo/ButtonCommands.h"
#include "model/undoredo/MultiSelectionCommands.h"
#include "model/undoredo/PanelCommands.h"
#include "model/undoredo/SettingsCommands.h"

using namespace cmdtest;

namespace {

// ---------------------------------------------------------------- multiple selection

class MulSel : public CommandFixture {
 public:
  // A page of eight buttons, ids by position.
  void SetUp() override {
    CommandFixture::SetUp();
    // The base set-up has to come first, because Page() looks into the model it builds.
    page = Page(2, 1);
    // The page already holds three buttons, so i runs from 3 to 7 and the five new ones bring it
    // to eight. Each of these sits at (i, i), so its position tells its index: the button at index
    // 4 is at (4, 4).
    for (int i = 3; i < 8; ++i) {
      CButtonElement* b = m.CreateButton();
      b->SetPosition(tagPosition{i, i});
      page->AddItem(b);
    }
  }
  // Looks an item up by its present index, so a test takes its pointers before a command shifts
  // the order.
  CItemElement* At(int i) { return page->GetItem(i, true); }
  CPageElement* page = nullptr;
};

TEST_F(MulSel, CutPutsItemsBackInAscendingOrderOfTheirPositions) {
  // The selection is listed as 5, 2, 7 on purpose. Put back in that order, a would go to index 5
  // of the five remaining items, and inserting b at 2 would then push it on to 6. Only 2, 5, 7
  // gives each item its own index again.
  CItemElement *a = At(5), *b = At(2), *c = At(7);
  std::string before = Dump();
  ASSERT_TRUE(Submit(new CMulSelCutCommand({a, b, c}, page)));
  EXPECT_EQ(page->GetItemCount(true), 5);
  history->Undo();
  EXPECT_EQ(page->GetItemIndex(b, true), 2);
  EXPECT_EQ(page->GetItemIndex(a, true), 5);
  EXPECT_EQ(page->GetItemIndex(c, true), 7);
  // Comparing inside EXPECT_TRUE reports just true or false on failure, where EXPECT_EQ would
  // print both dumps in full.
  EXPECT_TRUE(Dump() == before);
  // Redo has to take the same three items out again, which leaves 8 - 3 = 5.
  history->Redo();
  EXPECT_EQ(page->GetItemCount(true), 5);
}

// Two of the three selected items are the target of a reference, so a command that asked per item
// would count 2. One No must stop the whole edit, including item a, which nothing refers to.
TEST_F(MulSel, JumpWarningIsAskedOncePerEdit) {
  CItemElement *a = At(0), *b = At(1), *c = At(2);
  Refer(b);
  Refer(c);
  struct Case {
    const char* name;
    // The command is built only when its case runs. Each lambda captures the locals by reference,
    // which is fine because they are called while the test body is still running.
    std::function<CCommand*()> make;
  };
  const Case cases[] = {
      {"cut",
       [&] {
         return new CMulSelCutCommand({a, b, c}, page);
       }},
      {"delete",
       [&] {
         return new CMulSelDeleteCommand({a, b, c}, page);
       }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // Both cases share one prompt, so the counter and the scripted answer are set anew for each.
    // They can share the buttons too, since a refused edit leaves them on the page.
    prompt.jumpAsked = 0;
    prompt.answers = {ICommandPrompt::ANSWER_NO};
    std::string before = Dump();
    EXPECT_FALSE(Submit(k.make()));
    EXPECT_EQ(prompt.jumpAsked, 1);
    EXPECT_TRUE(Dump() == before);
  }
  // A refused command is not recorded, so two refusals leave the history empty.
  EXPECT_EQ(history->GetCount(), 0);
}

// One deleted item is enough to refuse the whole selection; item a must not be cut, deleted or
// moved on its own.
TEST_F(MulSel, SelectionWithADeletedItemIsRefused) {
  CItemElement *a = At(0), *b = At(1);
  // The item is deleted directly on the page, outside the history, and its pointer stays usable
  // for building the three commands below.
  page->DeleteItem(b);
  std::string before = Dump();
  EXPECT_FALSE(Submit(new CMulSelCutCommand({a, b}, page)));
  EXPECT_FALSE(Submit(new CMulSelDeleteCommand({a, b}, page)));
  EXPECT_FALSE(Submit(new CMulSelMoveCommand({a, b}, page, Page(1, 0), 1, 1)));
  EXPECT_TRUE(Dump() == before);
}

TEST_F(MulSel, DeleteAndUndoUnmarkEveryItem) {
  CItemElement *a = At(3), *b = At(4);
  std::string before = Dump();
  ASSERT_TRUE(Submit(new CMulSelDeleteCommand({a, b}, page)));
  // Deleting sets a mark and leaves the objects alive, so both can still be asked here. Undo then
  // only has to clear the marks to reach the earlier dump.
  EXPECT_TRUE(a->IsDeleted() && b->IsDeleted());
  history->Undo();
  EXPECT_TRUE(Dump() == before);
}

TEST_F(MulSel, MoveByAnOffsetAndUndoRestoresPositionsAndSystemObjects) {
  page->SetPageType(PAGETYPE_SYSTEM);
  // The casts hold because every item on this page is a button.
  auto* a = static_cast<CButtonElement*>(At(4));
  auto* b = static_cast<CButtonElement*>(At(6));
  a->SetSystemObject(SYSTEM_OBJECT_FIRMKEY5);
  b->SetGid(tagGID{GID_FIRMKEY2});
  std::string before = Dump();
  // The offset is added to each item's own position, and the items are passed in reverse drawing
  // order to show that the order of the selection does not decide the order on the target page.
  ASSERT_TRUE(Submit(new CMulSelMoveCommand({b, a}, page, Page(1, 0), 10, -5)));
  // The button started at (4, 4), so the offset (10, -5) gives (14, -1). The negative coordinate
  // is kept as it is, not clamped to 0.
  EXPECT_EQ(a->GetPosition(), (tagPosition{14, -1}));
  // The system object does not go along to the other page; Undo has to give it back, which the
  // final dump comparison covers.
  EXPECT_EQ(a->GetSystemObject(), SYSTEM_OBJECT_NONE);
  EXPECT_EQ(b->GetStoredGid().gid, GID_FIRMKEY2);   // a selection move keeps GIDs
  EXPECT_EQ(Page(1, 0)->GetItemIndex(a, true), 3);  // restore order: a came first
  history->Undo();
  EXPECT_TRUE(Dump() == before);
}

// The two commands are stacked: the paste is recorded first and the positioning second, so the
// first Undo must return to the state just after the paste and the second to the state before it.
TEST_F(MulSel, PasteAndAlign) {
  CButtonElement* n1 = m.CreateButton();
  CButtonElement* n2 = m.CreateButton();
  n1->SetSystemObject(SYSTEM_OBJECT_SETTINGS);
  n2->SetGid(tagGID{GID_FIRMKEY1});
  std::string before = Dump();
  ASSERT_TRUE(Submit(new CMulSelPasteCommand({n1, n2}, Page(1, 0))));
  // As with a selection move, a paste clears the system object but leaves the GID alone.
  EXPECT_EQ(n1->GetSystemObject(), SYSTEM_OBJECT_NONE);
  EXPECT_EQ(n2->GetStoredGid().gid, GID_FIRMKEY1);
  std::string pasted = Dump();
  ASSERT_TRUE(
      Submit(new CMulSelPositionCommand({n1, n2}, 0, {tagPosition{1, 1}, tagPosition{2, 2}})));
  // Positions are matched to items by their place in the list, so the second item gets the second
  // position.
  EXPECT_EQ(n2->GetPosition(), (tagPosition{2, 2}));
  history->Undo();
  EXPECT_TRUE(Dump() == pasted);
  history->Undo();
  EXPECT_TRUE(Dump() == before);
  // The undone paste holds the two buttons; the history frees them.
}

// The cut command ends up holding both a button whose action list refers to b and b itself.
// Listing b first makes the target come before the button that refers to it, so freeing must cope
// with a reference between two held items.
TEST_F(MulSel, CutHoldingAnAliasAndItsTargetFreesBoth) {
  auto* a = static_cast<CButtonElement*>(At(0));
  auto* b = static_cast<CButtonElement*>(At(1));
  CAliasAction* alias = m.CreateAliasAction();
  alias->SetAliasType(ALIAS_BUTTON);
  alias->SetButton(b);
  a->GetActionList()->AddAction(alias);
  prompt.aliasWarning = false;
  ASSERT_TRUE(Submit(new CMulSelCutCommand({b, a}, page)));
  history->Clear();  // ASan reports any dangling reference while freeing
  // Clearing the history drops the command without undoing it, so the two buttons stay off the
  // page: 8 - 2 = 6.
  EXPECT_EQ(page->GetItemCount(true), 6);
}

// ---------------------------------------------------------------- button details

TEST_F(CommandFixture, FirstImageAndUndoRestoresTheFormerSize) {
  CButtonElement* b = Button(1, 0, 0);
  // A size that differs from the image in both directions, so that a resize and its Undo can each
  // be told apart.
  b->SetDimension(tagDimension{33, 44});
  CImageSource image;
  ASSERT_TRUE(image.LoadFromBytes(modeltest::MakeBmp(8, 6, 24, 0x112233)));
  // The fourth argument chooses between the normal image (false) and the pressed image (true). The
  // fifth switches off the size check, as the next test shows.
  ASSERT_TRUE(Submit(new CButtonImageCommand(b, nullptr, &image, false, false)));
  // The first image gives the button its own size, 8 by 6 in place of 33 by 44. The command has to
  // remember the former size, as it can't be worked out from the image when undoing.
  EXPECT_EQ(b->GetStoredDimension(), (tagDimension{8, 6}));
  history->Undo();
  EXPECT_EQ(b->GetImageSource(), nullptr);
  EXPECT_EQ(b->GetStoredDimension(), (tagDimension{33, 44}));
  history->Redo();
  EXPECT_EQ(b->GetStoredDimension(), (tagDimension{8, 6}));
}

// The pressed image is 9 by 2 against a normal one of 4 by 4. It is wider but lower, so exceeding
// the normal image in one direction is enough for a refusal.
TEST_F(CommandFixture, PressedImageLargerThanTheNormalOne) {
  CButtonElement* b = Button(1, 0, 0);
  CImageSource normal, large;
  ASSERT_TRUE(normal.LoadFromBytes(modeltest::MakeBmp(4, 4, 24, 0)));
  ASSERT_TRUE(large.LoadFromBytes(modeltest::MakeBmp(9, 2, 24, 0)));
  b->SetImage(&normal);
  // Through the properties window: refused with the message.
  EXPECT_FALSE(Submit(new CButtonImageCommand(b, nullptr, &large, true, false)));
  // The refusal gives exactly one message. The list is not cleared afterwards, so the size of 1 at
  // the end also proves that the accepted command, its Undo and its Redo added none.
  EXPECT_EQ(prompt.messages, (std::vector<int>{33140}));
  EXPECT_EQ(b->GetImagePressedSource(), nullptr);
  // Accepted without the check; Undo and Redo never get stuck on it.
  ASSERT_TRUE(Submit(new CButtonImageCommand(b, nullptr, &large, true, true)));
  history->Undo();
  EXPECT_EQ(b->GetImagePressedSource(), nullptr);
  history->Redo();
  EXPECT_EQ(b->GetImagePressedSource()->GetWidth(), 9);
  // The refused command left no entry, and the accepted one is done again after Undo and Redo.
  EXPECT_EQ(history->GetDoneCount(), 1);
  EXPECT_EQ(prompt.messages.size(), 1u);
}

TEST_F(CommandFixture, AppearanceCopyAppliesEveryPartAndUndoesThemAll) {
  CButtonElement* source = Button(1, 0, 0);
  CButtonElement* target = Button(1, 0, 1);
  source->SetTextColor(tagColor{255, 9, 8, 7});
  source->SetBackgroundColorPressed(tagColor{255, 1, 1, 1});
  source->SetFont(tagFont{"Bold", 14});
  // Taken after the source is prepared, so the comparison at the end covers the target's three
  // changed parts and would also notice a change to the source.
  std::string before = Dump();
  ASSERT_TRUE(Submit(new CButtonAppearanceCopyCommand(source, target, nullptr)));
  EXPECT_EQ(target->GetTextColor(), source->GetTextColor());
  EXPECT_EQ(target->GetBackgroundColorPressed(), source->GetBackgroundColorPressed());
  EXPECT_EQ(target->GetFont(), source->GetFont());
  // A single Undo has to revert text colour, pressed background and font together, because the
  // copy is one entry in the history.
  history->Undo();
  EXPECT_TRUE(Dump() == before);
}

// The source has a GID instead of actions, so copying its action list means taking over the GID
// and the action type that goes with it. The target's own delay action must go, or the button
// would carry both.
TEST_F(CommandFixture, ActionListCopyOfAGidButton) {
  CButtonElement* source = Button(1, 0, 0);
  CButtonElement* target = Button(1, 0, 1);
  source->SetGid(tagGID{GID_FIRMKEY2});
  target->GetActionList()->AddAction(m.CreateDelayAction());
  // The second argument asks for an unrecorded submit. It is executed all the same, but the
  // history stays at zero entries and the edit can't be undone.
  ASSERT_TRUE(Submit(new CButtonActionListCopyCommand(source, target, nullptr), false));
  EXPECT_EQ(target->PeekActionList(), nullptr);
  EXPECT_EQ(target->GetStoredActionType(), ACTIONTYPE_GID);
  EXPECT_EQ(target->GetStoredGid().gid, GID_FIRMKEY2);
  EXPECT_EQ(history->GetCount(), 0);
}

// The link is submitted twice from the same source. The first time it finds room, the second time
// the target's list has been filled up to its maximum.
TEST_F(CommandFixture, LinkActionRefusedWhenTheListIsFullChangesNothing) {
  CButtonElement* source = Button(1, 0, 0);
  CButtonElement* target = Button(1, 0, 1);
  target->SetGid(tagGID{GID_FIRMKEY1});
  // A GID button gets an alias list: the link goes through.
  ASSERT_TRUE(Submit(new CButtonLinkActionCommand(source, target, nullptr), false));
  // The reference count shows the link from the other side: one link, one reference to the source.
  EXPECT_EQ(source->GetRefCount(), 1);
  CActionListProperty* list = target->GetActionList();
  while (list->GetActionCount() < list->GetMaxActions()) list->AddAction(m.CreateDelayAction());
  // Taken once the list is full, so that it records the exact state the refused link must leave
  // behind.
  std::string before = Dump();
  EXPECT_FALSE(Submit(new CButtonLinkActionCommand(source, target, nullptr), false));
  EXPECT_TRUE(Dump() == before);
  // A link that was made and then not accepted by the list would leave the count at 2 if it were
  // not undone or freed.
  EXPECT_EQ(source->GetRefCount(), 1);
}

// The first command is destroyed without ever running, so its delay action is still its own to
// free. No expectation looks at that; a leak or memory checker has to report it. The second
// command hands its action to the button's list.
TEST_F(CommandFixture, ActionListCommandFreesActionsItNeverHandedOver) {
  CButtonElement* b = Button(1, 0, 0);
  { CButtonActionListCommand unused(b, nullptr, {m.CreateDelayAction()}, false, ""); }
  ASSERT_TRUE(
      Submit(new CButtonActionListCommand(b, nullptr, {m.CreateDelayAction()}, true, "Go"), false));
  // The command was submitted unrecorded, so the list must keep the action by itself.
  EXPECT_EQ(b->PeekActionList()->GetActionCount(), 1);
  EXPECT_EQ(b->GetLabel(), "Go");
}

// ---------------------------------------------------------------- keys

TEST_F(CommandFixture, KeyActionAssignments) {
  CKeyElement* key = devices[1]->GetKey(3);
  // The list starts with one action. The refused first case must leave it in place, and the second
  // case must replace it, giving 2 actions and not 3.
  key->GetActionList()->AddAction(m.CreateDelayAction());
  struct Case {
    const char* name;
    // Kind 0 stands for an action list and 1 for a built-in function in the cases below; 5 is not
    // accepted.
    int kind;
    bool withActions;
    bool ok;
    // Whether the key has a list after the case, including after a refused one.
    bool hasList;
    int actionType;
  };
  const Case cases[] = {
      {"unknown kind refused first", 5, true, false, true, 0},
      {"actions replace the list", 0, true, true, true, 0},
      {"built-in function drops the list", 1, false, true, false, 1},
      {"no actions: no list", 0, false, true, false, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    std::unique_ptr<std::vector<CActionProperty*>> actions;
    if (k.withActions)
      actions = std::make_unique<std::vector<CActionProperty*>>(
          std::vector<CActionProperty*>{m.CreateDelayAction(), m.CreateDelayAction()});
    // The same GID is passed in each case, yet the stored action type becomes 1 only for kind 1,
    // so the kind decides and not the presence of a GID. The last case starts at type 1 and must
    // bring it back to 0.
    auto* c = new CKeyActionListCommand(key, devices[1], k.kind, std::move(actions),
                                        tagGID{GID_FIRMKEY1});
    // Submitted unrecorded, which is why the history is still empty after the loop while the
    // document counts as modified.
    EXPECT_EQ(Submit(c, false), k.ok);
    EXPECT_EQ(key->GetStoredActionType(), k.actionType);
    EXPECT_EQ(key->PeekActionList() != nullptr, k.hasList);
    if (k.ok && k.withActions) {
      EXPECT_EQ(key->PeekActionList()->GetActionCount(), 2);
    }
  }
  EXPECT_EQ(history->GetCount(), 0);
  EXPECT_TRUE(doc.modified);
}

TEST_F(CommandFixture, KeySwapCommands) {
  CKeyElement* key = devices[1]->GetKey(3);
  // Read first, so that the command below changes the value whatever the key started with.
  bool punch = key->IsPunchThrough();
  ASSERT_TRUE(Submit(new CKeyPunchThroughCommand(key, devices[1], !punch)));
  // This command sets the active state and the script text together, so one Undo has to put back
  // both.
  ASSERT_TRUE(Submit(new CKeyTaviroScriptCommand(key, devices[1], true, "script")));
  EXPECT_EQ(key->IsPunchThrough(), !punch);
  EXPECT_EQ(key->GetTaviroScript(), "script");
  // Undo goes backwards: the script goes first, then the punch-through flag.
  history->Undo();
  history->Undo();
  EXPECT_EQ(key->IsPunchThrough(), punch);
  EXPECT_FALSE(key->IsActiveTaviroScript());
  EXPECT_EQ(key->GetTaviroScript(), "");
}

// ---------------------------------------------------------------- settings

TEST_F(CommandFixture, ControlPanelGroupsChangeOnlyTheirValues) {
  // The command changes this live object, while wanted is a separate set of values that belongs to
  // no model.
  CControlPanelSettings* live = m.GetControlPanelSettingsObject();
  ASSERT_NE(live, nullptr);
  CControlPanelSettings wanted(nullptr);
  wanted.SetDisplayBacklight(tagBacklight{9, 99});
  // The keys backlight and the language differ from the live values only to show that group 1
  // leaves them out and takes nothing but the display backlight.
  wanted.SetKeysBacklight(tagBacklight{8, 88});
  wanted.SetLanguage(4);
  tagBacklight keysBefore = live->GetKeysBacklight();
  ASSERT_TRUE(Submit(new CControlPanelSettingsCommand(wanted, &m, 1)));
  EXPECT_EQ(live->GetDisplayBacklight(), (tagBacklight{9, 99}));
  EXPECT_EQ(live->GetKeysBacklight(), keysBefore);
  // If the command saved and restored all the settings, its Undo would overwrite this later
  // change. It must put back only the values of its own group.
  live->SetLanguage(2);  // changed meanwhile by something else
  history->Undo();
  EXPECT_EQ(live->GetLanguage(), 2);
  // The former backlight was not read beforehand, so the check is only that the new one is gone.
  EXPECT_NE(live->GetDisplayBacklight(), (tagBacklight{9, 99}));
  // Group 0 takes and restores all ten.
  ASSERT_TRUE(Submit(new CControlPanelSettingsCommand(wanted, &m, 0)));
  // This time the values left out before are taken as well, the language going from 2 to 4.
  EXPECT_EQ(live->GetKeysBacklight(), (tagBacklight{8, 88}));
  EXPECT_EQ(live->GetLanguage(), 4);
  history->Undo();
  EXPECT_EQ(live->GetKeysBacklight(), keysBefore);
  // Undo goes back to the value found when this command ran, which is the 2 set in between, not
  // the language the test began with.
  EXPECT_EQ(live->GetLanguage(), 2);
}

TEST_F(CommandFixture, ProjectLayoutAndSceneSettings) {
  CControlPanelSettings* live = m.GetControlPanelSettingsObject();
  m.SetName("Old");
  live->SetText("old text");
  // The text comes before the name in the arguments. The two are kept in different objects, the
  // text in the settings and the name in the model, and one Undo restores both.
  ASSERT_TRUE(Submit(new CProjectSettingsCommand(&m, "new text", "New")));
  ASSERT_TRUE(Submit(new CLayoutSettingsCommand(live, nullptr, {1, 2}, {3, 4})));
  int x = 0, y = 0;
  live->GetUserAreaBottomRight(x, y);
  // The second pair is the bottom right corner, so x is 3; a 1 here would mean that the corners
  // were swapped.
  EXPECT_EQ(x, 3);
  EXPECT_EQ(m.GetName(), "New");
  history->Undo();
  history->Undo();
  EXPECT_EQ(m.GetName(), "Old");
  EXPECT_EQ(live->GetText(), "old text");

  devices[2]->SetDeviceType(DEVICETYPE_LUTRON);
  // Scene numbers 12 and 0 are refused and 3 is accepted.
  EXPECT_FALSE(Submit(new CLutronSceneDataCommand(devices[2], {"none", 12})));
  EXPECT_FALSE(Submit(new CLutronSceneDataCommand(devices[2], {"zero", 0})));
  // Copied into its own string before the edit, so Undo is compared with whatever name the scene
  // had.
  std::string name = devices[2]->FindSceneData(3).name;
  ASSERT_TRUE(Submit(new CLutronSceneDataCommand(devices[2], {"Evening", 3})));
  EXPECT_EQ(devices[2]->FindSceneData(3).name, "Evening");
  history->Undo();
  EXPECT_EQ(devices[2]->FindSceneData(3).name, name);
}

}  // namespace

// ---------------------------------------------------------------- panels, groups, order

namespace {

// The members are public because the case lambdas reach them through a Panels reference. Inside a
// class derived from Panels, protected members could not be used through a reference of the base
// type.
class Panels : public CommandFixture {
 public:
  void SetUp() override {
    CommandFixture::SetUp();
    page = Page(1, 0);  // three buttons, then the panel at index 3
    panel = m.CreatePanel();
    panel->SetPosition(tagPosition{7, 7});
    page->AddItem(panel);
    // Grouping takes the two buttons off the top level and puts one group there, so the page
    // counts three items from here on. It is done directly on the page and leaves nothing in the
    // history.
    group = page->GroupItems({Button(1, 0, 1), Button(1, 0, 2)});  // [b0, group, panel]
  }
  CPageElement* page = nullptr;
  CPanelElement* panel = nullptr;
  CGroupElement* group = nullptr;
};

// The cases share one model and one history, so each must end exactly where it began. The group
// pointer is used again after the ungroup case, so undoing an ungroup has to bring back the same
// object.
TEST_F(Panels, ExecuteUndoRedoRestoreTheWholeModel) {
  struct Case {
    const char* name;
    // The fixture is passed in when the case runs, so a command is built from the state of the
    // page at that moment.
    std::function<CCommand*(Panels&)> make;
    std::function<void(Panels&)> checkAfter;
  };
  const Case cases[] = {
      {"panel cut goes back to its place in the drawing order",
       [](Panels& f) { return new CPanelCutCommand(f.panel, f.page); },
       [](Panels& f) { EXPECT_FALSE(f.page->ContainsItem(f.panel)); }},
      {"group cut", [](Panels& f) { return new CGroupCutCommand(f.group, f.page); },
       [](Panels& f) { EXPECT_EQ(f.page->GetItemCount(true), 2); }},
      {"group move keeps its screen place on Undo",
       [](Panels& f) {
         // The move changes both the page and the position, so Undo has to restore the two
         // together.
         return new CGroupMoveCommand(f.group, f.page, f.Page(2, 0), tagPosition{100, 100});
       },
       [](Panels& f) {
         EXPECT_EQ(f.group->GetPosition(), (tagPosition{100, 100}));
       }},
      {"ungroup", [](Panels& f) { return new CUngroupCommand(f.group, f.page); },
       [](Panels& f) { EXPECT_EQ(f.page->GetItemCount(true), 4); }},
      {"to front",
       [](Panels& f) {
         // Index 0 is the single button. Moving it to the front turns [b0, group, panel] into
         // [group, panel, b0], so the check expects a button at index 2.
         return new CItemReorderCommand(f.page->GetItem(0, true), f.page,
                                        CItemReorderCommand::REORDER_TO_FRONT);
       },
       [](Panels& f) { EXPECT_EQ(f.page->GetItem(2, true)->GetElementType(), ELEMENT_BUTTON); }},
      {"panel colour with no fill",
       [](Panels& f) {
         // One command sets the colour and the fill state, and its Undo must take back both.
         return new CPanelTextColorCommand(f.panel, f.page, tagColor{255, 1, 2, 3}, false, true);
       },
       [](Panels& f) { EXPECT_TRUE(f.panel->IsNoFill()); }},
      {"group position moves its members",
       [](Panels& f) {
         return new CGroupPositionCommand(f.group, f.page, tagPosition{50, 60});
       },
       [](Panels& f) {
         EXPECT_EQ(f.group->GetPosition(), (tagPosition{50, 60}));
       }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    std::string before = Dump();
    // From the second case on, this submit also drops the previous case's undone command.
    // Destroying that command must not free items it has already given back to the page.
    ASSERT_TRUE(Submit(k.make(*this)));
    std::string after = Dump();
    k.checkAfter(*this);
    history->Undo();
    EXPECT_TRUE(Dump() == before) << "Undo";
    history->Redo();
    EXPECT_TRUE(Dump() == after) << "Redo";
    // The second Undo shows that Redo left the command able to undo again, and it leaves the page
    // ready for the next case.
    history->Undo();
    EXPECT_TRUE(Dump() == before) << "second Undo";
  }
}

// The alias points to a button inside the group, not to the group itself, so the cut has to look
// for references to the members as well.
TEST_F(Panels, CuttingAGroupDropsAliasesToItsMembers) {
  CAliasAction* alias = Refer(group->GetItem(0, true));
  CActionListProperty* list = holder->GetKey(0)->GetActionList();
  // Makes sure the alias is where the test expects it; otherwise the zero count after the cut
  // would prove nothing.
  ASSERT_TRUE(list->ContainsAction(alias));
  ASSERT_TRUE(Submit(new CGroupCutCommand(group, page)));
  EXPECT_EQ(prompt.jumpAsked, 1);
  EXPECT_EQ(list->GetActionCount(), 0);
  // An unreferenced button is cut without the model-wide notice; a
  // referenced one with it.
  modeltest::FakeObserver observer;
  // The history makes way for an observer that counts the notices sent by the model. The commands
  // below are therefore executed directly, as locals, without a history.
  history.reset();
  m.SetHistory(&observer);
  CButtonCutCommand quiet(Button(1, 0, 0), page);
  ASSERT_TRUE(quiet.Execute());
  EXPECT_EQ(observer.removalNotices, 0);
  CButtonElement* referenced = Button(2, 0, 0);
  Refer(referenced);
  CButtonCutCommand loud(referenced, Page(2, 0));
  ASSERT_TRUE(loud.Execute());
  EXPECT_EQ(observer.removalNotices, 1);
  // The observer is local to this test while the model belongs to the fixture, so the pointer must
  // be cleared before the observer goes out of scope.
  m.SetHistory(nullptr);
}

// The panel is last in [b0, group, panel] and so already at the front. The command still succeeds
// and does not count as refused.
TEST_F(Panels, BringingTheFrontItemForwardChangesNothing) {
  std::string before = Dump();
  ASSERT_TRUE(Submit(new CItemReorderCommand(panel, page, CItemReorderCommand::REORDER_FORWARD)));
  EXPECT_TRUE(Dump() == before);
}

// Paste and reorder form one history entry, so one Undo takes back both steps and one Redo has to
// put the panel at index 0 again, not merely back on the page.
TEST_F(Panels, PasteAndReorderPutsThePanelAtTheBackAndOneUndoRemovesIt) {
  CPanelElement* fresh = m.CreatePanel();
  std::string before = Dump();
  ASSERT_TRUE(Submit(new CPanelPasteAndReorderCommand(fresh, page)));
  EXPECT_EQ(page->GetItemIndex(fresh, true), 0);
  history->Undo();
  EXPECT_TRUE(Dump() == before);
  history->Redo();
  EXPECT_EQ(page->GetItemIndex(fresh, true), 0);
}

TEST_F(Panels, FirstImageAndAppearanceCopy) {
  panel->SetDimension(tagDimension{40, 30});
  CImageSource image;
  ASSERT_TRUE(image.LoadFromBytes(modeltest::MakeBmp(5, 4, 24, 0x445566)));
  ASSERT_TRUE(Submit(new CPanelImageCommand(panel, page, &image)));
  // As with a button, the first image sets the size: 40 by 30 becomes 5 by 4.
  EXPECT_EQ(panel->GetDimension(), (tagDimension{5, 4}));
  history->Undo();
  EXPECT_EQ(panel->GetImageSource(), nullptr);
  EXPECT_EQ(panel->GetDimension(), (tagDimension{40, 30}));
  history->Redo();
  EXPECT_EQ(panel->GetDimension(), (tagDimension{5, 4}));

  // A panel without image copied onto it removes the image; Undo gives it back.
  CPanelElement* plain = m.CreatePanel();
  // Added directly to the page, so the history still has the image command as its latest entry and
  // the Undo below reverts only the copy.
  page->AddItem(plain);
  ASSERT_TRUE(Submit(new CPanelAppearanceCopyCommand(plain, panel, page)));
  EXPECT_EQ(panel->GetImageSource(), nullptr);
  history->Undo();
  // An assertion, because the next line dereferences the pointer.
  ASSERT_NE(panel->GetImageSource(), nullptr);
  EXPECT_EQ(panel->GetImageSource()->GetWidth(), 5);
}

TEST_F(Panels, ScriptCommandShowsAnEmptyMenuText) {
  ASSERT_TRUE(Submit(new CPanelTaviroScriptCommand(panel, page, "run")));
  // The command has an empty description, so the text is the same as for an empty history: the
  // space stays and the shortcut follows the tab.
  EXPECT_EQ(history->GetUndoMenuText(), "&Undo \tCtrl+Z");
  EXPECT_EQ(panel->GetTaviroScript(), "run");
}

}  // namespace
