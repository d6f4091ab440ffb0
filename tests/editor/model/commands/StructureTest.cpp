// Device, extender, page and item commands: Execute, Undo and Redo leave the
// whole model equal to its state before or after; refusals change nothing;
// the jump warning is asked exactly when a referenced element goes.
#include <gtest/gtest.h>

#include <functional>

#include "CommandTestUtil.h"
#include "model/datamodel/GroupElement.h"
#include "model/undoredo/ButtonCommands.h"
#include "model/undoredo/DeviceCommands.h"
#include "model/undoredo/ItemCommands.h"
#include "model/undoredo/PageCommands.h"

using namespace cmdtest;

namespace {

// One case of the round trip. The cases are listed when the tests are registered, before a fixture
// exists, so a case holds a function that builds its command rather than the command itself.
struct RoundTrip {
  const char* name;
  // Runs in the test body after the first dump. For inserts and pastes it also creates the new
  // element, so an element that is made but not yet placed must not show up in the dump.
  std::function<CCommand*(CommandFixture&)> make;
  // Compared twice: with what the command says of itself, and with what the sink has collected
  // after undo and redo.
  int hint;
};

// GoogleTest builds a new fixture for each case, so a case may change the model freely without
// disturbing the next one.
class Structure : public CommandFixture, public ::testing::WithParamInterface<RoundTrip> {};

// Two dumps serve as reference, one from before the command and one from after it. Undo must match
// the first and Redo the second, and a further Undo shows that Redo left the command able to go
// back again.
TEST_P(Structure, ExecuteUndoRedoRestoreTheWholeModel) {
  const RoundTrip& k = GetParam();
  std::string before = Dump();
  // The test never deletes the command; Submit takes it over, and from then on it is reached
  // through the history.
  CCommand* command = k.make(*this);
  ASSERT_EQ(command->GetHint(), k.hint);
  ASSERT_TRUE(Submit(command));
  std::string after = Dump();
  // Without this check a command that does nothing would pass the comparisons below, as both dumps
  // would be equal. Comparing inside EXPECT_TRUE also keeps a failure from printing two whole
  // dumps.
  EXPECT_TRUE(before != after) << "the command changed nothing";
  history->Undo();
  EXPECT_TRUE(Dump() == before) << "Undo";
  history->Redo();
  EXPECT_TRUE(Dump() == after) << "Redo";
  history->Undo();
  EXPECT_TRUE(Dump() == before) << "second Undo";
  // The submit, two undos and one redo must leave the same hint in the sink exactly three times.
  EXPECT_EQ(sink.hints, (std::vector<int>{k.hint, k.hint, k.hint}));
  EXPECT_EQ(prompt.jumpAsked, 0);  // nothing here is referenced
}

// Makes a button that lies on no page yet; the insert command it is given to puts it on one. The
// label lets a test tell it from the fixture's own buttons.
CItemElement* NewButton(CommandFixture& f, CDataManager& m, const char* label) {
  (void)f;
  CButtonElement* b = m.CreateButton();
  b->SetLabel(label);
  b->SetPosition(tagPosition{5, 5});
  return b;
}

// The function at the end turns the name of a case into the last part of its test name, so names
// must be unique and hold letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Families, Structure,
    ::testing::Values(
        // Devices: the first device is marked deleted, so absolute and
        // counted positions differ.
        RoundTrip{"DeviceCut",
                  [](CommandFixture& f) { return new CDeviceCutCommand(f.devices[2], &f.m); },
                  HINT_DEVICE_CUT},
        RoundTrip{"DeviceDelete",
                  [](CommandFixture& f) { return new CDeviceDeleteCommand(f.devices[1], &f.m); },
                  HINT_DEVICE_DELETED},
        RoundTrip{"DeviceInsertAfterDeleted",
                  [](CommandFixture& f) {
                    // The predecessor is the device marked deleted, so the new device's place must
                    // be worked out among all devices, not just those that still count.
                    return new CDeviceInsertCommand(f.m.CreateDevice(true), f.devices[0], &f.m);
                  },
                  HINT_DEVICE_INSERTED},
        RoundTrip{"DevicePasteFirst",
                  [](CommandFixture& f) {
                    // A null predecessor asks for the first place, here in front of the deleted
                    // device as well.
                    return new CDevicePasteCommand(f.m.CreateDevice(false), nullptr, &f.m);
                  },
                  HINT_DEVICE_PASTED},
        RoundTrip{"DeviceReorderToFront",
                  [](CommandFixture& f) {
                    return new CDeviceReorderCommand(f.devices[2], nullptr, &f.m);
                  },
                  HINT_DEVICE_REORDERED},
        RoundTrip{"DeviceReorderBehindHolder",
                  [](CommandFixture& f) {
                    // The predecessor is a device this time. The move has to alter the order, or
                    // the check that something changed would fail.
                    return new CDeviceReorderCommand(f.devices[1], f.holder, &f.m);
                  },
                  HINT_DEVICE_REORDERED},
        RoundTrip{"DeviceVisibility",
                  [](CommandFixture& f) { return new CDeviceVisibilityCommand(f.devices[1]); },
                  HINT_DEVICE_VISIBILITY},
        RoundTrip{"DeviceLabel",
                  [](CommandFixture& f) { return new CDeviceLabelCommand(f.devices[1], "TV"); },
                  HINT_DEVICE_LABEL},
        // Pages.
        RoundTrip{"PageCut",
                  [](CommandFixture& f) { return new CPageCutCommand(f.Page(1, 1), f.devices[1]); },
                  HINT_PAGE_CUT},
        RoundTrip{
            "PageDelete",
            [](CommandFixture& f) { return new CPageDeleteCommand(f.Page(1, 0), f.devices[1]); },
            HINT_PAGE_DELETED},
        RoundTrip{"PageInsert",
                  [](CommandFixture& f) {
                    return new CPageInsertCommand(f.m.CreatePage(), f.Page(1, 0), f.devices[1]);
                  },
                  HINT_PAGE_INSERTED},
        RoundTrip{"PageMoveToHome",
                  [](CommandFixture& f) {
                    // The arguments are the page, its new predecessor, the device it leaves and
                    // the device it enters. With a null predecessor it becomes the first page
                    // there.
                    return new CPageMoveCommand(f.Page(1, 1), nullptr, f.devices[1], f.devices[2]);
                  },
                  HINT_PAGE_MOVED},
        RoundTrip{"PageReorderFirst",
                  [](CommandFixture& f) {
                    return new CPageReorderCommand(f.Page(2, 1), nullptr, f.devices[2]);
                  },
                  HINT_PAGE_REORDERED},
        RoundTrip{"PageVisibility",
                  [](CommandFixture& f) {
                    return new CPageVisibilityCommand(f.Page(2, 1), f.devices[2]);
                  },
                  HINT_PAGE_VISIBILITY},
        // Items.
        RoundTrip{"ButtonCut",
                  [](CommandFixture& f) {
                    return new CButtonCutCommand(f.Button(1, 0, 1), f.Page(1, 0));
                  },
                  HINT_BUTTON_CUT},
        RoundTrip{"ButtonDelete",
                  [](CommandFixture& f) {
                    return new CButtonDeleteCommand(f.Button(1, 0, 1), f.Page(1, 0));
                  },
                  HINT_BUTTON_DELETED},
        RoundTrip{"ButtonInsert",
                  [](CommandFixture& f) {
                    // The button is created while the command is being built, so Undo has to take
                    // it off the page again to match the first dump.
                    return new CButtonInsertCommand(NewButton(f, f.m, "new"), f.Page(1, 0));
                  },
                  HINT_BUTTON_INSERTED},
        RoundTrip{"ButtonMove",
                  [](CommandFixture& f) {
                    // Both the page and the position change, so Undo has to bring back the old
                    // page, the old place in its order and the old coordinates.
                    return new CButtonMoveCommand(f.Button(1, 0, 0), f.Page(1, 0), f.Page(2, 1),
                                                  tagPosition{99, 98});
                  },
                  HINT_BUTTON_MOVED},
        RoundTrip{"ButtonLabel",
                  [](CommandFixture& f) {
                    return new CButtonLabelCommand(f.Button(1, 0, 0), nullptr, "Play");
                  },
                  HINT_BUTTON_LABEL},
        RoundTrip{"ButtonColour",
                  [](CommandFixture& f) {
                    return new CButtonTextColorCommand(f.Button(1, 0, 0), nullptr,
                                                       tagColor{255, 1, 2, 3}, false, true);
                  },
                  HINT_BUTTON_TEXT_COLOR},
        RoundTrip{"ItemToBack",
                  [](CommandFixture& f) {
                    // The third item is used because an item already at the back would leave the
                    // model unchanged and fail the case.
                    return new CItemReorderCommand(f.Button(2, 0, 2), f.Page(2, 0),
                                                   CItemReorderCommand::REORDER_TO_BACK);
                  },
                  HINT_ITEM_REORDERED},
        RoundTrip{"Group",
                  [](CommandFixture& f) {
                    // Given in the order third, first, second on the page.
                    return new CGroupCommand(
                        {f.Button(2, 0, 2), f.Button(2, 0, 0), f.Button(2, 0, 1)}, f.Page(2, 0));
                  },
                  HINT_GROUPED}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- jump warning

struct Removal {
  // One way of removing something that others refer to. Target and command are separate functions
  // because the test must add the reference between choosing the element and building the command.
  const char* name;
  std::function<CDataElement*(CommandFixture&)> target;
  // Called more than once in a test: a refused command is not submitted again, so the second
  // attempt needs a new one for the same target.
  std::function<CCommand*(CommandFixture&, CDataElement*)> make;
};

class JumpWarning : public CommandFixture, public ::testing::WithParamInterface<Removal> {};

// The count of questions runs 1 after the refused removal, 2 after the accepted one, still 2 after
// Undo and 3 after Redo. Undo adds nothing because it brings the element back instead of taking it
// away.
TEST_P(JumpWarning, AskedOnceWhenReferencedAndNoChangesNothing) {
  const Removal& k = GetParam();
  CDataElement* target = k.target(*this);
  // Gives the target a reference before the first dump, so the comparison after the refusal also
  // covers that reference.
  Refer(target);
  std::string before = Dump();

  // No: model and history stay as they were.
  prompt.answers = {ICommandPrompt::ANSWER_NO};
  EXPECT_FALSE(Submit(k.make(*this, target)));
  EXPECT_EQ(prompt.jumpAsked, 1);
  EXPECT_TRUE(Dump() == before);
  // A refused command is not kept in the history, not even as something to redo, and the document
  // does not become modified.
  EXPECT_EQ(history->GetCount(), 0);
  EXPECT_FALSE(doc.modified);

  // Yes: asked once more. The removal drops the alias; one made again
  // before Redo makes Redo ask again.
  EXPECT_TRUE(Submit(k.make(*this, target)));
  EXPECT_EQ(prompt.jumpAsked, 2);
  history->Undo();
  EXPECT_EQ(prompt.jumpAsked, 2);
  // Makes sure the target is referenced when Redo removes it again, which is the condition for the
  // third question.
  Refer(target);
  history->Redo();
  EXPECT_EQ(prompt.jumpAsked, 3);
}

TEST_P(JumpWarning, NeverAskedWhenSwitchedOffOrWithoutPrompt) {
  const Removal& k = GetParam();
  CDataElement* target = k.target(*this);
  Refer(target);
  // The prompt is still in place here but must not be asked; further down it is taken away
  // altogether.
  prompt.aliasWarning = false;
  EXPECT_TRUE(Submit(k.make(*this, target)));
  EXPECT_EQ(prompt.jumpAsked, 0);
  history->Undo();
  m.SetCommandPrompt(nullptr);
  history->Redo();
  // Shows that Redo really ran: a missing prompt lets the removal through instead of blocking it.
  EXPECT_EQ(history->GetDoneCount(), 1);
  EXPECT_EQ(prompt.jumpAsked, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Families, JumpWarning,
    ::testing::Values(
        Removal{"DeviceCut", [](CommandFixture& f) -> CDataElement* { return f.devices[1]; },
                [](CommandFixture& f, CDataElement* e) -> CCommand* {
                  // The cast holds because the target function of the same entry returns a device.
                  // The two functions of an entry must be changed together.
                  return new CDeviceCutCommand(static_cast<CDeviceElement*>(e), &f.m);
                }},
        Removal{"DeviceDelete", [](CommandFixture& f) -> CDataElement* { return f.devices[2]; },
                [](CommandFixture& f, CDataElement* e) -> CCommand* {
                  return new CDeviceDeleteCommand(static_cast<CDeviceElement*>(e), &f.m);
                }},
        Removal{"PageCut", [](CommandFixture& f) -> CDataElement* { return f.Page(1, 1); },
                [](CommandFixture& f, CDataElement* e) -> CCommand* {
                  // The device passed must be the one that holds the target page, here index 1 for
                  // both.
                  return new CPageCutCommand(static_cast<CPageElement*>(e), f.devices[1]);
                }},
        Removal{"PageDelete", [](CommandFixture& f) -> CDataElement* { return f.Page(1, 1); },
                [](CommandFixture& f, CDataElement* e) -> CCommand* {
                  return new CPageDeleteCommand(static_cast<CPageElement*>(e), f.devices[1]);
                }},
        Removal{"ButtonCut", [](CommandFixture& f) -> CDataElement* { return f.Button(2, 1, 2); },
                [](CommandFixture& f, CDataElement* e) -> CCommand* {
                  // Likewise the page must be the one that holds the button: both are page 1 of
                  // device 2.
                  return new CButtonCutCommand(static_cast<CItemElement*>(e), f.Page(2, 1));
                }},
        Removal{"ButtonDelete",
                [](CommandFixture& f) -> CDataElement* { return f.Button(2, 1, 0); },
                [](CommandFixture& f, CDataElement* e) -> CCommand* {
                  return new CButtonDeleteCommand(static_cast<CItemElement*>(e), f.Page(2, 1));
                }}),
    [](const auto& info) { return std::string(info.param.name); });

// Undoing an insert is a removal, so it asks the same question. After No the insert still counts
// as done and can be undone later.
TEST_F(CommandFixture, UndoOfAnInsertAsksWhenTheNewElementIsReferenced) {
  CItemElement* fresh = NewButton(*this, m, "fresh");
  ASSERT_TRUE(Submit(new CButtonInsertCommand(fresh, Page(1, 0))));
  Refer(fresh);
  prompt.answers = {ICommandPrompt::ANSWER_NO};
  history->Undo();
  EXPECT_EQ(prompt.jumpAsked, 1);
  EXPECT_EQ(history->GetDoneCount(), 1);
  // The refused Undo must leave the button on its page, not just keep the count at 1.
  EXPECT_TRUE(Page(1, 0)->ContainsItem(fresh));
  // The single No is used up, so this Undo goes through and the count falls from 1 to 0.
  history->Undo();
  EXPECT_EQ(history->GetDoneCount(), 0);
  EXPECT_FALSE(Page(1, 0)->ContainsItem(fresh));
}

// ---------------------------------------------------------------- refusals and details

TEST_F(CommandFixture, SwapCommandsExchangeEveryValueOfTheirTuple) {
  CDeviceElement* d = devices[1];
  CPageElement* p = Page(1, 0);
  // Set directly, without a command, so that the first Undo result has a text to bring back and a
  // command that merely cleared the field would be noticed.
  p->SetTaviroScript("old");
  // Reads the current values at each call, since it captures by reference. Slashes part the values
  // of one command and bars part the commands, so a swapped or lost value shows in the text.
  auto values = [&] {
    return d->GetDatabaseBrand() + "/" + d->GetDatabaseDeviceType() + "/" + d->GetDatabaseModel() +
           "|" + d->GetTaviroScript() + "/" + d->GetTaviroScriptName() + "|" +
           p->GetTaviroScript() + "/" + p->GetTaviroScriptName() + "/" +
           std::to_string(p->GetRepeatScript());
  };
  std::string before = values();
  ASSERT_TRUE(Submit(new CDeviceDatabaseSettingsCommand(d, "Brand", "TV", "X1")));
  ASSERT_TRUE(Submit(new CDeviceTaviroScriptCommand(d, "dev", "dn")));
  ASSERT_TRUE(Submit(new CPageTaviroScriptCommand(p, d, "page", "pn", 500)));
  std::string after = values();
  EXPECT_EQ(after, "Brand/TV/X1|dev/dn|page/pn/500");
  // Three commands were submitted, so three steps go all the way back, newest first: page script,
  // device script, database settings.
  for (int i = 0; i < 3; ++i) history->Undo();
  EXPECT_EQ(values(), before);
  for (int i = 0; i < 3; ++i) history->Redo();
  EXPECT_EQ(values(), after);
}

TEST_F(CommandFixture, RefusalsLeaveModelAndHistoryUnchanged) {
  std::string before = Dump();
  CButtonElement* deleted = Button(1, 1, 0);
  // Done on the page directly, so the history stays empty and the later count of 0 speaks for the
  // refused commands alone.
  Page(1, 1)->DeleteItem(deleted);
  // Taken again because the deletion above belongs to the starting state, not to what the refusals
  // might change.
  before = Dump();
  EXPECT_FALSE(Submit(new CButtonCutCommand(deleted, Page(1, 1))));
  EXPECT_FALSE(Submit(new CDeviceCutCommand(devices[0], &m)));  // marked deleted
  EXPECT_FALSE(Submit(new CDeviceReorderCommand(devices[0], nullptr, &m)));
  EXPECT_FALSE(Submit(new CButtonCutCommand(Button(2, 0, 0), Page(1, 0))));  // not on that page
  // One unfit member refuses the whole group: the first button is on the page and could be
  // grouped, yet it must stay where it is.
  EXPECT_FALSE(Submit(new CGroupCommand({Button(2, 0, 0), deleted}, Page(2, 0))));
  EXPECT_TRUE(Dump() == before);
  EXPECT_EQ(history->GetCount(), 0);
  EXPECT_FALSE(doc.modified);
}

// Grouping a group with a new button, again and again, stops where a saved
// project could no longer be opened: the last grouping is refused and
// changes nothing.
TEST_F(CommandFixture, GroupingStopsAtTheDeepestNestingAFileKeeps) {
  CPageElement* page = Page(1, 1);
  // Starts as a plain button. After each successful grouping it stands for the newest, outermost
  // group.
  CItemElement* top = Button(1, 1, 0);
  // Runs one step past the limit. With a limit of 3, depths 1, 2 and 3 would be made and depth 4
  // refused.
  for (int depth = 1; depth <= MAX_GROUP_NESTING + 1; ++depth) {
    CButtonElement* button = m.CreateButton();
    page->AddItem(button);
    // Taken after the new button is on the page, since a refused grouping leaves that button there
    // ungrouped.
    const std::string before = Dump();
    const int done = history->GetCount();
    const bool made = Submit(new CGroupCommand({top, button}, page));
    ASSERT_EQ(made, depth <= MAX_GROUP_NESTING) << depth;
    if (!made) {
      EXPECT_TRUE(Dump() == before);
      EXPECT_EQ(history->GetCount(), done);
      break;
    }
    // The command does not hand back the group it made, so it is found as the parent of the button
    // just grouped.
    top = button->GetParentGroup();
    ASSERT_NE(top, nullptr);
    ASSERT_EQ(GroupNestingDepth(top), depth);
  }
}

TEST_F(CommandFixture, MovingToAnotherPageClearsSystemOnlyValuesAndUndoGivesThemBack) {
  CButtonElement* b = Button(1, 0, 0);
  // The type and both values are set directly and before the dump, so a single Undo must lead back
  // to exactly this state.
  Page(1, 0)->SetPageType(PAGETYPE_SYSTEM);
  b->SetSystemObject(SYSTEM_OBJECT_FIRMKEY2);
  b->SetGid(tagGID{GID_FIRMKEY3});
  std::string before = Dump();
  ASSERT_TRUE(Submit(new CButtonMoveCommand(b, Page(1, 0), Page(2, 0), tagPosition{1, 2})));
  EXPECT_EQ(b->GetSystemObject(), SYSTEM_OBJECT_NONE);
  EXPECT_EQ(b->GetStoredGid().gid, GID_NONE);
  // The move has to remember the two cleared values itself, as nothing on the button holds them
  // any more.
  history->Undo();
  EXPECT_EQ(b->GetSystemObject(), SYSTEM_OBJECT_FIRMKEY2);
  EXPECT_EQ(b->GetStoredGid().gid, GID_FIRMKEY3);
  EXPECT_TRUE(Dump() == before);
}

TEST_F(CommandFixture, PasteOntoANormalPageDropsFirmKeyValues) {
  CButtonElement* b = m.CreateButton();
  b->SetSystemObject(SYSTEM_OBJECT_SETTINGS);
  b->SetGid(tagGID{GID_FIRMKEY1});
  // Here the values are dropped as the button arrives. It comes from no page, so the target page
  // alone decides.
  ASSERT_TRUE(Submit(new CButtonPasteCommand(b, Page(1, 0))));
  EXPECT_EQ(b->GetSystemObject(), SYSTEM_OBJECT_NONE);
  EXPECT_EQ(b->GetStoredGid().gid, GID_NONE);
}

TEST_F(CommandFixture, CutUndoKeepsAbsolutePositionsAmongDeletedElements) {
  // Pages: [p0 deleted, p1]; cutting p1 and undoing puts it after p0 again.
  Page(2, 0)->SetDeleted(true, false);
  CPageElement* page = Page(2, 1);
  ASSERT_TRUE(Submit(new CPageCutCommand(page, devices[2])));
  // With true the deleted page is counted too, so one page is left after the cut.
  EXPECT_EQ(devices[2]->GetPageCount(true), 1);
  history->Undo();
  // Absolute place 1 is behind the deleted page, while the place among pages not deleted is 0.
  // Restoring by the second number would put the page in front of the deleted one.
  EXPECT_EQ(devices[2]->GetPageIndex(page, true), 1);
  EXPECT_EQ(devices[2]->GetPageIndex(page, false), 0);
}

TEST_F(CommandFixture, PageMovedIntoAnotherDeviceTakesItsKindAndUndoGivesItBack) {
  CDeviceElement* home = m.CreateDevice(true);
  home->SetDeviceType(DEVICETYPE_HOME);
  // Added without a command, so the history holds just the move and one Undo is enough.
  m.AppendDevice(home);
  CPageElement* page = Page(1, 0);
  ASSERT_TRUE(Submit(new CPageMoveCommand(page, nullptr, devices[1], home)));
  EXPECT_EQ(page->GetPageType(), PAGETYPE_HOME);
  EXPECT_EQ(page->GetParentDevice(), home);
  history->Undo();
  EXPECT_EQ(page->GetPageType(), PAGETYPE_NORMAL);
  EXPECT_EQ(devices[1]->GetPageIndex(page, true), 0);
}

TEST_F(CommandFixture, ReorderRedoGoesWhereTheFirstRunPutIt) {
  CPageElement* page = Page(1, 1);
  ASSERT_TRUE(Submit(new CPageReorderCommand(page, nullptr, devices[1])));
  EXPECT_EQ(devices[1]->GetPageIndex(page, true), 0);
  history->Undo();
  CPageElement* fresh = m.CreatePage();
  // The pages now start with the new page, then the first and second. Redo must put the moved page
  // in front of all of them, at 0, and not behind the newcomer.
  devices[1]->InsertPageAfter(fresh, nullptr);  // between undo and redo
  history->Redo();
  EXPECT_EQ(devices[1]->GetPageIndex(page, true), 0);
}

TEST_F(CommandFixture, HeldElementsAreFreedWithTheirCommands) {
  // A cut device, an undone insert and a cut button: ASan reports a leak or
  // a double free when ownership goes wrong.
  ASSERT_TRUE(Submit(new CDeviceCutCommand(devices[1], &m)));
  ASSERT_TRUE(Submit(new CButtonCutCommand(Button(2, 0, 0), Page(2, 0))));
  ASSERT_TRUE(Submit(new CPageInsertCommand(m.CreatePage(), nullptr, devices[2])));
  history->Undo();
  // A new submit drops the undone insert (and the page it holds).
  ASSERT_TRUE(Submit(new CDeviceLabelCommand(devices[2], "x")));
  // The two cuts and the label are left. A count of 4 would mean the undone insert was still kept.
  EXPECT_EQ(history->GetCount(), 3);
}

TEST_F(CommandFixture, HeldElementKeepsReferencesToWhatIsRemovedMeanwhile) {
  // The cut button's jump points at a page that is cut afterwards. The
  // button comes back only after the page does, so it keeps its jump; no
  // warning is asked for it, since no button the user sees loses anything.
  CButtonElement* b = Button(2, 0, 0);
  CPageElement* page = Page(1, 1);
  CAliasAction* jump = m.CreateAliasAction();
  jump->SetAliasType(ALIAS_JUMP);
  jump->SetPage(page);
  // Added directly and before the dump, so the jump belongs to the state that the two undos must
  // restore.
  b->GetActionList()->AddAction(jump);
  const std::string start = Dump();
  ASSERT_TRUE(Submit(new CButtonCutCommand(b, Page(2, 0))));
  ASSERT_TRUE(Submit(new CPageCutCommand(page, devices[1])));
  EXPECT_EQ(prompt.jumpAsked, 0);
  ASSERT_EQ(b->PeekActionList()->GetActionCount(), 1);
  // Compares pointers: the list must still hold the same action object, not an equal copy.
  EXPECT_EQ(b->PeekActionList()->GetAction(0), jump);
  EXPECT_EQ(jump->GetTargetPage(), page);
  history->Undo();
  history->Undo();
  EXPECT_TRUE(Dump() == start);
  EXPECT_EQ(Page(2, 0)->GetItemIndex(b, true), 0);
  EXPECT_EQ(jump->GetTargetPage(), page);

  // Both cut again and the history let go, newest first: the page goes
  // before the button that still points at it (AddressSanitizer reports a
  // use after free when the jump is not told).
  history->Redo();
  history->Redo();
  history.reset();
}

TEST_F(CommandFixture, ExtenderCommandsAskTheExtenderWarningWhenDevicesUseIt) {
  CExtenderElement* e = m.CreateExtender(true);
  ASSERT_TRUE(Submit(new CExtenderInsertCommand(e, &m)));
  ASSERT_TRUE(Submit(new CDeviceExtenderCommand(devices[1], e)));
  EXPECT_EQ(devices[1]->GetExtender(), e);
  // Advanced to basic asks; basic to advanced does not.
  ASSERT_TRUE(Submit(new CExtenderPropertyCommand(e, EXTENDER_ADVANCED, false, {})));
  EXPECT_EQ(prompt.extenderAsked, 0);
  prompt.answers = {ICommandPrompt::ANSWER_CANCEL};
  // The cancelled change never enters the history, so the next Undo meets the earlier change to
  // advanced.
  EXPECT_FALSE(Submit(new CExtenderPropertyCommand(e, EXTENDER_BASIC, false, {})));
  EXPECT_EQ(prompt.extenderAsked, 1);
  EXPECT_EQ(e->GetExtenderType(), EXTENDER_ADVANCED);
  // Undoing the change to advanced stores basic while devices use it: asked.
  history->Undo();
  EXPECT_EQ(prompt.extenderAsked, 2);
  EXPECT_EQ(e->GetExtenderType(), EXTENDER_BASIC);
  // Undoing the insert while a device uses the extender asks too.
  prompt.answers = {ICommandPrompt::ANSWER_CANCEL};
  history->Undo();  // the device's extender
  // Submitting here drops the two undone commands, the change to advanced and the first device's
  // extender. The history then holds the insert and this command.
  ASSERT_TRUE(Submit(new CDeviceExtenderCommand(devices[2], e)));
  history->Undo();  // the new device extender command (redo tail dropped the rest)
  EXPECT_EQ(devices[2]->GetExtender(), nullptr);
  history->Undo();  // the insert: no device uses it any more, nothing asked
  // The count stays at 2, so the Cancel set above is never used and cannot stop the last Undo.
  EXPECT_EQ(prompt.extenderAsked, 2);
  EXPECT_EQ(m.GetExtenderCountEx(true), 0);
}

TEST_F(CommandFixture, NetworkSettingsTidyTheAddress) {
  devices[1]->SetDeviceType(DEVICETYPE_ESCIENT);
  tagNetworkAddress host;
  host.kind = NETWORKADDRESS_HOSTNAME;
  host.hostName = "server";
  // Both forms are filled in on purpose. The kind says host name, so the address must be stored as
  // four zeros.
  host.address = tagIpAddress(1, 2, 3, 4);
  ASSERT_TRUE(Submit(new CEscientDeviceSettingsCommand(devices[1], host, 7)));
  tagNetworkAddress stored;
  devices[1]->GetNetworkAddress(stored);
  EXPECT_EQ(stored.hostName, "server");
  EXPECT_EQ(stored.address.bytes, (std::array<std::uint8_t, 4>{0, 0, 0, 0}));
  EXPECT_EQ(devices[1]->GetNetworkValue1(), 7);
  tagNetworkAddress ip;
  ip.kind = NETWORKADDRESS_IP;
  // The opposite case: with the kind set to IP, the host name must be stored empty.
  ip.hostName = "ignored";
  ip.address = tagIpAddress(10, 0, 0, 1);
  ASSERT_TRUE(Submit(new CEscientDeviceSettingsCommand(devices[1], ip, 8)));
  devices[1]->GetNetworkAddress(stored);
  EXPECT_EQ(stored.hostName, "");
  // The whole earlier address returns, including the host name that the second command had
  // emptied.
  history->Undo();
  devices[1]->GetNetworkAddress(stored);
  EXPECT_EQ(stored.hostName, "server");
}

}  // namespace
