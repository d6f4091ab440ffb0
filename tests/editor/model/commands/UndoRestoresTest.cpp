// Undo gives back exactly what the edit took away, and redo exactly what the
// undo took away: the jumps and aliases that a removal takes out of other
// lists, and what a removed extender's users let go of. The jump warning
// names the actions that would go, and is asked only when the user still
// sees such an action.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>

#include "CommandTestUtil.h"
#include "model/datamodel/ActionProperty.h"
#include "model/datamodel/ImageSource.h"
#include "model/undoredo/ButtonCommands.h"
#include "model/undoredo/DeviceCommands.h"
#include "model/undoredo/ItemCommands.h"
#include "model/undoredo/MultiSelectionCommands.h"
#include "model/undoredo/PageCommands.h"
#include "model/undoredo/PanelCommands.h"

using namespace cmdtest;

// A namespace of its own: the unity build joins this file with others.
namespace undorestores {

// Every action list of the configuration (deleted elements included), each
// action by its description and, for the pairs, whom it is linked to.
void ListText(const std::string& owner, CActionListProperty* list, std::string& out) {
  if (!list || list->GetActionCount() == 0) return;
  out += owner + ":";
  for (int i = 0; i < list->GetActionCount(); ++i) {
    CActionProperty* a = list->GetAction(i);
    out += " [" + a->GetDescription();
    if (CExtenderElement* e = a->GetCountedExtender()) out += " @" + e->GetName();
    if (CActionProperty* linked = a->GetLinkedAction())
      out += " ~" + std::to_string(list->IndexOfAction(linked));
    out += "]";
  }
  out += "\n";
}

void ItemLists(CItemElement* item, std::string& out) {
  if (item->GetElementType() == ELEMENT_GROUP) {
    auto* g = static_cast<CGroupElement*>(item);
    for (int i = 0; i < g->GetItemCount(true); ++i) ItemLists(g->GetItem(i, true), out);
  } else if (item->GetElementType() == ELEMENT_BUTTON) {
    auto* b = static_cast<CButtonElement*>(item);
    ListText("button " + b->GetLabel(), b->PeekActionList(), out);
  }
}

std::string AllLists(CDataManager& m) {
  std::string out;
  for (int d = 0; d < m.GetDeviceCountEx(true); ++d) {
    CDeviceElement* device = m.GetDeviceAt(d, true);
    out += "device " + device->GetLabelText() +
           (device->GetExtender() ? " uses " + device->GetExtender()->GetName() : "") + "\n";
    for (int k = 0; k < device->GetKeyCount(); ++k)
      ListText("key " + std::to_string(k), device->GetKey(k)->PeekActionList(), out);
    for (int p = 0; p < device->GetPageCount(true); ++p) {
      CPageElement* page = device->GetPage(p, true);
      for (int i = 0; i < page->GetItemCount(true); ++i) ItemLists(page->GetItem(i, true), out);
    }
  }
  return out;
}

CAliasAction* Jump(CDataManager& m, CPageElement* page) {
  CAliasAction* a = m.CreateAliasAction();
  a->SetAliasType(ALIAS_JUMP);
  a->SetPage(page);
  return a;
}

CAliasAction* ButtonAlias(CDataManager& m, CButtonElement* button) {
  CAliasAction* a = m.CreateAliasAction();
  a->SetAliasType(ALIAS_BUTTON);
  a->SetButton(button);
  return a;
}

CDelayAction* Delay(CDataManager& m, int ms) {
  CDelayAction* a = m.CreateDelayAction();
  a->SetDelay(ms);
  return a;
}

// ---------------------------------------------------------------- the page inserted first

TEST_F(CommandFixture, RedoGivesBackTheJumpToAPageInsertedBeforeItsButton) {
  // A page "Volume", then a button whose list ends with a jump to it (the
  // actions page hands its list over without record); undo back past the
  // page, then redo everything.
  CDeviceElement* tv = devices[1];
  CPageElement* volume = m.CreatePage();
  volume->SetLabel("Volume");
  ASSERT_TRUE(Submit(new CPageInsertCommand(volume, Page(1, 1), tv)));
  CButtonElement* play = m.CreateButton();
  play->SetLabel("Play");
  ASSERT_TRUE(Submit(new CButtonInsertCommand(play, Page(1, 0))));
  CAliasAction* jump = Jump(m, volume);
  ASSERT_TRUE(
      Submit(new CButtonActionListCommand(play, nullptr, {Delay(m, 500), jump}, false, ""), false));
  const std::string end = AllLists(m);

  history->Undo();
  history->Undo();
  EXPECT_EQ(prompt.jumpAsked, 0) << "the only jump is on a button already undone";
  EXPECT_FALSE(tv->ContainsPage(volume));
  history->Redo();
  history->Redo();
  ASSERT_NE(play->PeekActionList(), nullptr);
  ASSERT_EQ(play->PeekActionList()->GetActionCount(), 2);
  EXPECT_EQ(play->PeekActionList()->GetAction(1), jump);
  EXPECT_EQ(jump->GetTargetPage(), volume);
  EXPECT_EQ(jump->GetDescription(), "Jump to Device 1 - Volume");
  EXPECT_EQ(AllLists(m), end);
}

// ---------------------------------------------------------------- removals of what is referred to

struct Removal {
  const char* name;
  std::function<CCommand*(CommandFixture&)> make;
  int actionsGoing;  // taken out of lists the user sees
};
void PrintTo(const Removal& r, std::ostream* os) { *os << r.name; }

class RemovalUndo : public CommandFixture, public ::testing::WithParamInterface<Removal> {
 public:
  void SetUp() override {
    CommandFixture::SetUp();
    // Jumps and aliases at the start, in the middle and at the end of lists
    // on both devices and on keys.
    CButtonElement* b200 = Button(2, 0, 0);
    b200->GetActionList()->AddAction(Delay(m, 100));
    b200->GetActionList()->AddAction(Jump(m, Page(1, 1)));
    b200->GetActionList()->AddAction(Delay(m, 200));
    b200->GetActionList()->AddAction(ButtonAlias(m, Button(1, 1, 0)));
    CButtonElement* b201 = Button(2, 0, 1);
    b201->GetActionList()->AddAction(ButtonAlias(m, Button(1, 1, 1)));
    b201->GetActionList()->AddAction(Delay(m, 300));
    holder->GetKey(0)->GetActionList()->AddAction(Jump(m, Page(1, 1)));
    holder->GetKey(0)->GetActionList()->AddAction(Delay(m, 400));
    holder->GetKey(1)->GetActionList()->AddAction(Delay(m, 500));
    holder->GetKey(1)->GetActionList()->AddAction(ButtonAlias(m, Button(1, 1, 0)));
    // The first device is marked deleted: its lists are not seen, and still
    // lose their aliases and get them back.
    Button(0, 0, 0)->GetActionList()->AddAction(Jump(m, Page(1, 1)));
  }
};

TEST_P(RemovalUndo, UndoGivesTheActionsBackInTheirPlacesAndRedoTakesThemAgain) {
  const Removal& k = GetParam();
  const std::string before = AllLists(m);
  ASSERT_TRUE(Submit(k.make(*this)));
  ASSERT_EQ(prompt.jumpAsked, 1);
  // One line per action the user sees go, then a blank line and the rest.
  const std::string& details = prompt.jumpDetails[0];
  EXPECT_EQ(
      static_cast<int>(std::count(details.begin(), details.begin() + details.find("\n\n"), '\n')) +
          1,
      k.actionsGoing)
      << details;
  const std::string after = AllLists(m);
  EXPECT_NE(after, before);
  history->Undo();
  EXPECT_EQ(AllLists(m), before) << "undo";
  history->Redo();
  EXPECT_EQ(AllLists(m), after) << "redo";
  history->Undo();
  EXPECT_EQ(AllLists(m), before) << "second undo";
  // The aliases that came back are listed under their targets again: a
  // second removal takes them once more.
  ASSERT_TRUE(Submit(k.make(*this)));
  EXPECT_EQ(AllLists(m), after);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, RemovalUndo,
    ::testing::Values(
        Removal{"PageCut",
                [](CommandFixture& f) { return new CPageCutCommand(f.Page(1, 1), f.devices[1]); },
                5},
        Removal{
            "PageDelete",
            [](CommandFixture& f) { return new CPageDeleteCommand(f.Page(1, 1), f.devices[1]); },
            5},
        Removal{"DeviceCut",
                [](CommandFixture& f) { return new CDeviceCutCommand(f.devices[1], &f.m); }, 5},
        Removal{"DeviceDelete",
                [](CommandFixture& f) { return new CDeviceDeleteCommand(f.devices[1], &f.m); }, 5},
        Removal{"ButtonCut",
                [](CommandFixture& f) {
                  return new CButtonCutCommand(f.Button(1, 1, 0), f.Page(1, 1));
                },
                2},
        Removal{"ButtonDelete",
                [](CommandFixture& f) {
                  return new CButtonDeleteCommand(f.Button(1, 1, 0), f.Page(1, 1));
                },
                2},
        Removal{
            "SelectionCut",
            [](CommandFixture& f) {
              return new CMulSelCutCommand({f.Button(1, 1, 1), f.Button(1, 1, 0)}, f.Page(1, 1));
            },
            3},
        Removal{
            "SelectionDelete",
            [](CommandFixture& f) {
              return new CMulSelDeleteCommand({f.Button(1, 1, 0), f.Button(1, 1, 1)}, f.Page(1, 1));
            },
            3}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CommandFixture, RedoOfAnUndoneInsertGivesBackTheAliasesToTheNewButton) {
  CButtonElement* fresh = m.CreateButton();
  fresh->SetLabel("Fresh");
  ASSERT_TRUE(Submit(new CButtonInsertCommand(fresh, Page(1, 0))));
  // Referred to from a key and from a button, without record.
  ASSERT_TRUE(Submit(new CButtonLinkActionCommand(fresh, Button(2, 0, 0), nullptr), false));
  Refer(fresh);
  const std::string end = AllLists(m);
  history->Undo();
  EXPECT_EQ(prompt.jumpAsked, 1);
  EXPECT_FALSE(fresh->IsReferenced());
  history->Redo();
  EXPECT_EQ(AllLists(m), end);
  EXPECT_TRUE(fresh->IsReferenced());
}

// ---------------------------------------------------------------- extenders

class ExtenderUndo : public CommandFixture {
 public:
  void SetUp() override {
    CommandFixture::SetUp();
    extender = m.CreateExtender(true);
    extender->SetExtenderType(EXTENDER_ADVANCED);
    extender->SetName("Rack");
    ASSERT_TRUE(Submit(new CExtenderInsertCommand(extender, &m)));
    device = devices[2];
    device->SetExtender(extender);
    // A power-sense block around an IR code on a key, and relay and RS-232
    // actions on the key and on a button.
    CActionListProperty* key = device->GetKey(0)->GetActionList();
    auto* start = m.CreatePowerSenseAction();
    start->SetPort({EXTENDERPORT_POWERSENSE, 1});
    auto* end = m.CreatePowerSenseAction();
    end->SetEnd(1);
    key->AddAction(Delay(m, 50));
    key->AddAction(start);
    key->AddAction(m.CreateIrAction());
    key->AddAction(end);
    key->AddAction(Relay());
    key->AddAction(Serial());
    key->RelinkPairs();
    Button(2, 1, 0)->GetActionList()->AddAction(Relay());
    Button(2, 1, 0)->GetActionList()->AddAction(Delay(m, 60));
  }
  CRelayAction* Relay() {
    CRelayAction* r = m.CreateRelayAction();
    r->SetExtender(extender);
    r->SetPort({EXTENDERPORT_RELAY, 2});
    return r;
  }
  CRs232Action* Serial() {
    CRs232Action* s = m.CreateRs232Action();
    s->SetName("Input HDMI");
    s->SetExtender(extender);
    s->SetPort({EXTENDERPORT_RS232, 1});
    return s;
  }
  CExtenderElement* extender = nullptr;
  CDeviceElement* device = nullptr;
};

TEST_F(ExtenderUndo, UndoGivesBackWhatTheExtendersUsersLetGo) {
  const int references = extender->GetRefCount();
  const std::string before = AllLists(m);
  EXPECT_NE(before.find("[Power sense Rack port 1 is On ~3] [Unnamed IR code ~1]"),
            std::string::npos)
      << before;
  struct Step {
    const char* name;
    std::function<void()> run;
  };
  const Step removals[] = {
      {"delete", [&] { ASSERT_TRUE(Submit(new CExtenderDeleteCommand(extender, &m))); }},
      {"type to basic",
       [&] {
         ASSERT_TRUE(Submit(new CExtenderPropertyCommand(extender, EXTENDER_BASIC, false, {})));
       }},
  };
  for (const Step& step : removals) {
    SCOPED_TRACE(step.name);
    step.run();
    const std::string after = AllLists(m);
    EXPECT_EQ(after.find("Relay"), std::string::npos) << after;
    EXPECT_EQ(after.find("Power sense"), std::string::npos) << after;
    history->Undo();
    EXPECT_EQ(AllLists(m), before);
    EXPECT_EQ(device->GetExtender(), extender);
    EXPECT_EQ(extender->GetRefCount(), references);
    history->Redo();
    EXPECT_EQ(AllLists(m), after);
    history->Undo();
    EXPECT_EQ(AllLists(m), before);
  }
  // The insert undone takes the extender out of the configuration; redo
  // puts it back with every user it had.
  ASSERT_EQ(history->GetDoneCount(), 1);
  history->Undo();
  const std::string out = AllLists(m);
  EXPECT_EQ(out.find("Relay"), std::string::npos) << out;
  EXPECT_EQ(out.find("Rack"), std::string::npos) << out;
  history->Redo();
  EXPECT_EQ(AllLists(m), before);
  EXPECT_EQ(extender->GetRefCount(), references);
}

TEST_F(ExtenderUndo, UndoOfADeviceExtenderChangeLeavesTheActionsOnTheOldOneAlone) {
  // A device without extender whose key sends through "Rack" all the same:
  // given "Rack" and back, the key keeps its RS-232 action's extender, and
  // the device its port.
  CDeviceElement* plain = devices[1];
  ASSERT_EQ(plain->GetExtender(), nullptr);
  const tagExtenderPort port = plain->GetPortValue();
  plain->GetKey(2)->GetActionList()->AddAction(Serial());
  const std::string before = AllLists(m);
  ASSERT_TRUE(Submit(new CDeviceExtenderCommand(plain, extender)));
  EXPECT_EQ(plain->GetExtender(), extender);
  const std::string after = AllLists(m);
  history->Undo();
  EXPECT_EQ(AllLists(m), before);
  EXPECT_EQ(plain->GetExtender(), nullptr);
  EXPECT_EQ(plain->GetPortValue(), port);
  history->Redo();
  EXPECT_EQ(AllLists(m), after);
  // And the other way: the device lets "Rack" go, its relay actions with it;
  // undo gives back the extender, its port and the actions.
  const tagExtenderPort rackPort = device->GetPortValue();
  const std::string withRack = AllLists(m);
  ASSERT_TRUE(Submit(new CDeviceExtenderCommand(device, nullptr)));
  EXPECT_EQ(AllLists(m).find("Relay"), std::string::npos);
  history->Undo();
  EXPECT_EQ(AllLists(m), withRack);
  EXPECT_EQ(device->GetPortValue(), rackPort);
}

// ---------------------------------------------------------------- sizes kept behind a picture

TEST_F(CommandFixture, AnImageTakenAwayAfterAResizeComesBackAndGoesAgainWithTheSize) {
  auto picture = std::make_unique<CImageSource>();
  ASSERT_TRUE(picture->LoadFromBytes(modeltest::MakePngHeader(50, 30)));
  struct Case {
    const char* name;
    std::function<tagDimension()> shown;
    std::function<void()> give;       // the picture, then a new size behind it
    std::function<CCommand*()> take;  // the picture taken away
  };
  CButtonElement* button = Button(1, 0, 0);
  auto* panel = m.CreatePanel();
  Page(1, 0)->AddItem(panel);
  const Case cases[] = {
      {"button", [&] { return button->GetDimension(); },
       [&] {
         ASSERT_TRUE(Submit(new CButtonImageCommand(button, nullptr, picture.get(), false, false)));
         ASSERT_TRUE(Submit(new CButtonSizeCommand(button, nullptr, tagDimension{178, 71})));
       },
       [&] { return new CButtonImageCommand(button, nullptr, nullptr, false, false); }},
      {"panel", [&] { return panel->GetDimension(); },
       [&] {
         ASSERT_TRUE(Submit(new CPanelImageCommand(panel, Page(1, 0), picture.get())));
         ASSERT_TRUE(Submit(new CPanelSizeCommand(panel, Page(1, 0), tagDimension{178, 71})));
       },
       [&] { return new CPanelImageCommand(panel, Page(1, 0), nullptr); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const tagDimension first = c.shown();
    c.give();
    EXPECT_EQ(c.shown(), (tagDimension{50, 30}));  // the picture's own size
    ASSERT_TRUE(Submit(c.take()));
    EXPECT_EQ(c.shown(), (tagDimension{178, 71}));
    history->Undo();
    EXPECT_EQ(c.shown(), (tagDimension{50, 30}));
    history->Redo();
    EXPECT_EQ(c.shown(), (tagDimension{178, 71}));
    // Back to before the picture: the size the element had at first.
    history->Undo();
    history->Undo();
    history->Undo();
    EXPECT_EQ(c.shown(), first);
  }
}

// ---------------------------------------------------------------- the warning

TEST_F(CommandFixture, TheWarningNamesTheActionsTheUserWouldLoseAndWhatBecomesOfThem) {
  devices[1]->SetLabel("TV");
  CPageElement* volume = Page(1, 1);
  volume->SetLabel("Volume");
  Page(2, 0)->SetLabel("Start");
  devices[2]->SetLabel("Amp");
  CButtonElement* play = Button(2, 0, 1);
  play->SetLabel("Play\r\nnow");
  play->GetActionList()->AddAction(Delay(m, 100));
  play->GetActionList()->AddAction(Jump(m, volume));
  holder->GetKey(3)->SetLabel("Menu");
  holder->GetKey(3)->GetActionList()->AddAction(ButtonAlias(m, Button(1, 1, 2)));
  // Not seen by the user: on a button marked deleted, on a button cut away.
  CButtonElement* gone = Button(2, 0, 0);
  gone->GetActionList()->AddAction(Jump(m, volume));
  CButtonElement* cut = Button(2, 0, 2);
  cut->GetActionList()->AddAction(Jump(m, volume));
  ASSERT_TRUE(Submit(new CButtonDeleteCommand(gone, Page(2, 0))));
  ASSERT_TRUE(Submit(new CButtonCutCommand(cut, Page(2, 0))));
  ASSERT_EQ(prompt.jumpAsked, 0);

  prompt.answers = {ICommandPrompt::ANSWER_NO};
  EXPECT_FALSE(Submit(new CPageCutCommand(volume, devices[1])));
  ASSERT_EQ(prompt.jumpDetails.size(), 1u);
  EXPECT_EQ(prompt.jumpDetails[0],
            "Button \"Play now\" on page \"Start\" of \"Amp\": Jump to TV - Volume\n"
            "Key \"Menu\" of \"Holder\": Run button TV - Volume - B112\n"
            "\n"
            "If you go on, these actions are taken out of their action lists; Undo puts them "
            "back.");
  EXPECT_EQ(play->PeekActionList()->GetActionCount(), 2);

  // Only the key's alias goes with the button it runs.
  EXPECT_TRUE(Submit(new CButtonCutCommand(Button(1, 1, 2), volume)));
  ASSERT_EQ(prompt.jumpDetails.size(), 2u);
  EXPECT_EQ(prompt.jumpDetails[1],
            "Key \"Menu\" of \"Holder\": Run button TV - Volume - B112\n"
            "\n"
            "If you go on, this action is taken out of its action list; Undo puts it back.");
}

TEST_F(CommandFixture, NoWarningWhenOnlyUnseenActionsPointAtWhatGoes) {
  CPageElement* volume = Page(1, 1);
  CButtonElement* gone = Button(2, 0, 0);
  gone->GetActionList()->AddAction(Jump(m, volume));
  // A jump on a page marked deleted, one on a device marked deleted.
  Page(2, 1)->SetDeleted(true, false);
  Button(2, 1, 0)->GetActionList()->AddAction(Jump(m, volume));
  Button(0, 0, 0)->GetActionList()->AddAction(Jump(m, volume));
  ASSERT_TRUE(Submit(new CButtonDeleteCommand(gone, Page(2, 0))));
  EXPECT_TRUE(volume->IsReferenced());
  ASSERT_TRUE(Submit(new CPageDeleteCommand(volume, devices[1])));
  EXPECT_EQ(prompt.jumpAsked, 0);
  // Undone, every jump is back, the deleted ones' too.
  history->Undo();
  history->Undo();
  EXPECT_EQ(gone->PeekActionList()->GetActionCount(), 1);
  EXPECT_EQ(Button(2, 1, 0)->PeekActionList()->GetActionCount(), 1);
  EXPECT_EQ(Button(0, 0, 0)->PeekActionList()->GetActionCount(), 1);
}

TEST_F(CommandFixture, TheWarningListsADozenActionsAndCountsTheRest) {
  CPageElement* volume = Page(1, 1);
  for (int k = 0; k < 14; ++k) Refer(volume);
  EXPECT_TRUE(Submit(new CPageCutCommand(volume, devices[1])));
  ASSERT_EQ(prompt.jumpDetails.size(), 1u);
  const std::string& text = prompt.jumpDetails[0];
  int lines = 0;
  for (std::size_t at = text.find("Jump to Device 1 - Page 1\n"); at != std::string::npos;
       at = text.find("Jump to Device 1 - Page 1\n", at + 1))
    ++lines;
  EXPECT_EQ(lines, 12);
  EXPECT_NE(text.find("\n... and 2 more.\n"), std::string::npos) << text;
}

}  // namespace undorestores
