// The jump and alias dialog's tree and its OK rules, without windows.
#include <gtest/gtest.h>

#include "dialogs/ircode/core/AliasTree.h"
#include "model/datamanager/DataManager.h"
#include "model/datamodel/ActionList.h"
#include "model/datamodel/AliasAction.h"
#include "model/datamodel/ButtonElement.h"
#include "model/datamodel/DeviceElement.h"
#include "model/datamodel/Enumerations.h"
#include "model/datamodel/GroupElement.h"
#include "model/datamodel/KeyElement.h"
#include "model/datamodel/PageElement.h"

namespace {

using namespace ircode;

// Builds a small device model in memory and checks two functions against it: BuildAliasTree, which
// turns the model into tree items for one mode, and ChooseAliasTarget, which accepts or refuses a
// selected element. GoogleTest makes a new fixture object and runs SetUp before each test, so
// aliases wired in one test do not reach another. The Add helpers create elements through the
// manager and attach them to their parent, and Alias links two buttons. The tests index children
// by position, so the order in which SetUp adds pages and buttons matters.
class AliasTree : public ::testing::Test {
 protected:
  void SetUp() override {
    home = AddDevice("Home", DEVICETYPE_HOME);
    // AddDevice does not append a home device to the manager's list, so it has to be registered
    // here.
    m.SetHomeDevicePtr(home);
    homePage = AddPage(home, "Welcome", PAGETYPE_HOME);
    tv = AddDevice("TV", DEVICETYPE_NORMAL);
    main = AddPage(tv, "Main", PAGETYPE_NORMAL);
    dot = AddPage(tv, "Dot", PAGETYPE_DOT);
    hidden = AddPage(tv, "Secret", PAGETYPE_NORMAL);
    // Hidden pages stay in the jump tree, but their label is put in brackets: "Secret" is expected
    // as "[Secret]".
    hidden->SetHidden(true);
    a = AddButton(main, "A");
    // The line break checks label cleaning: CR and LF each become one blank, so the tree shows
    // "Two  Lines" with two blanks.
    b = AddButton(main, "Two\r\nLines");
    auto* group = m.CreateGroup();
    grouped = m.CreateButton();
    grouped->SetLabel("In group");
    group->AddItem(grouped);
    // The group goes in after A and B, which makes its button the third child of main in the alias
    // tree.
    main->AddItem(group);
    escient = AddDevice("Music", DEVICETYPE_ESCIENT);
    AddPage(escient, "Albums", PAGETYPE_ESCIENT);
    // The first programmable default hard key goes to key, the second to otherKey, and then the
    // loop ends. If the device has none, key stays null, which TreesPerMode asserts against.
    for (int i = 0; i < tv->GetKeyCount(); ++i) {
      CKeyElement* k = tv->GetKey(i);
      if (k->IsDefaultHardKey() && k->IsProgrammable()) {
        (key ? otherKey : key) = k;
        if (otherKey) break;
      }
    }
  }
  CDeviceElement* AddDevice(const std::string& label, int type) {
    CDeviceElement* d = m.CreateDevice(true);
    d->SetLabel(label);
    d->SetDeviceType(type);
    if (type != DEVICETYPE_HOME) m.AppendDevice(d);
    return d;
  }
  CPageElement* AddPage(CDeviceElement* d, const std::string& label, int type) {
    CPageElement* p = m.CreatePage();
    p->SetLabel(label);
    // A refused page still belongs to the caller, so it is deleted here and the caller gets null.
    if (d->AddPage(p) < 0) {  // a device that takes no more pages
      delete p;
      return nullptr;
    }
    p->SetPageType(type);
    return p;
  }
  CButtonElement* AddButton(CPageElement* p, const std::string& label) {
    CButtonElement* button = m.CreateButton();
    button->SetLabel(label);
    p->AddItem(button);
    return button;
  }
  // An alias action on "from" that plays "to".
  void Alias(CButtonElement* from, CButtonElement* to) {
    CAliasAction* alias = m.CreateAliasAction();
    alias->SetAliasType(ALIAS_BUTTON);
    alias->SetButton(to);
    std::vector<CActionProperty*> list{alias};
    from->SetActionType(ACTIONTYPE_LIST);
    from->SetActions(&list);
  }
  // Searches depth first and compares element pointers, not labels. The result points into the
  // vector passed in, so the tree must outlive it; the tests keep each tree in a local variable.
  static const tagAliasTreeItem* Find(const std::vector<tagAliasTreeItem>& items,
                                      const CDataElement* element) {
    for (const auto& i : items) {
      if (i.element == element) return &i;
      if (const auto* f = Find(i.children, element)) return f;
    }
    return nullptr;
  }

  CDataManager m;
  CDeviceElement *home = nullptr, *tv = nullptr, *escient = nullptr;
  CPageElement *homePage = nullptr, *main = nullptr, *dot = nullptr, *hidden = nullptr;
  CButtonElement *a = nullptr, *b = nullptr, *grouped = nullptr;
  CKeyElement *key = nullptr, *otherKey = nullptr;
};

TEST_F(AliasTree, TreesPerMode) {
  // No button is given as the target, so the page main is the deepest one named and is the item
  // expected to be expanded and selected.
  const auto jump = BuildAliasTree(m, ALIASMODE_JUMP, a, {tv, main, nullptr, nullptr});
  // Home, TV and Music, with the home device first.
  ASSERT_EQ(jump.size(), 3u);
  EXPECT_EQ(jump[0].element, home);
  EXPECT_EQ(jump[0].icon, 0);
  EXPECT_EQ(jump[2].icon, 10);  // an Escient device in jump mode
  const tagAliasTreeItem* tvItem = Find(jump, tv);
  ASSERT_NE(tvItem, nullptr);
  // The children follow the order of SetUp: main, dot, hidden. That is why index 2 is the hidden
  // page below.
  ASSERT_EQ(tvItem->children.size(), 3u);  // pages only, no keys
  EXPECT_EQ(tvItem->children[0].text, std::string("Main") + TXT_CURRENT_MARK);
  EXPECT_TRUE(tvItem->children[0].expandAndSelect);
  EXPECT_EQ(tvItem->children[2].text, "[Secret]");
  EXPECT_EQ(tvItem->children[2].icon, 4);
  EXPECT_EQ(Find(jump, homePage)->icon, 3);
  // The jump tree ends at the pages: main has buttons, yet its item has no children.
  EXPECT_TRUE(tvItem->children[0].children.empty());

  // Here a is the button being edited and b its present target. The mark for the current element
  // goes to a, while the selection goes to b.
  const auto alias = BuildAliasTree(m, ALIASMODE_ALIAS, a, {tv, main, nullptr, b});
  EXPECT_EQ(alias.size(), 2u);  // the Escient device is left out
  EXPECT_EQ(Find(alias, escient), nullptr);
  ASSERT_NE(key, nullptr);
  const tagAliasTreeItem* keyItem = Find(alias, key);
  ASSERT_NE(keyItem, nullptr);
  EXPECT_EQ(keyItem->icon, 8);
  const tagAliasTreeItem* mainItem = Find(alias, main);
  // The group gets no item of its own; its button is listed directly under the page.
  ASSERT_EQ(mainItem->children.size(), 3u);  // buttons, then the group's button
  EXPECT_EQ(mainItem->children[0].text, std::string("A") + TXT_CURRENT_MARK);
  EXPECT_EQ(mainItem->children[0].icon, 7);
  EXPECT_EQ(mainItem->children[1].text, "Two  Lines");
  EXPECT_TRUE(mainItem->children[1].expandAndSelect);
  EXPECT_EQ(mainItem->children[2].element, grouped);
  // With a button as the target, the page above it is not the selected item.
  EXPECT_FALSE(mainItem->expandAndSelect);
}

TEST_F(AliasTree, OkRules) {
  struct Case {
    const char* name;
    int mode;
    CDataElement* selected;
    CDataElement* current;
    int kind;  // -1: refused
  };
  // Jumps accept normal and home pages only among these rows, and aliases accept buttons and keys
  // other than the one being edited. The last two columns are the element being edited and the
  // kind expected.
  const Case cases[] = {
      {"jump to a normal page", ALIASMODE_JUMP, main, a, ALIAS_JUMP},
      {"jump to the home page", ALIASMODE_JUMP, homePage, a, ALIAS_JUMP},
      {"jump to a DOT page", ALIASMODE_JUMP, dot, a, -1},
      {"jump to a device", ALIASMODE_JUMP, tv, a, -1},
      {"jump to a button", ALIASMODE_JUMP, b, a, -1},
      {"alias of another button", ALIASMODE_ALIAS, b, a, ALIAS_BUTTON},
      {"alias of the button edited", ALIASMODE_ALIAS, a, a, -1},
      {"alias of a key", ALIASMODE_ALIAS, key, a, ALIAS_KEY},
      {"alias of the key edited", ALIASMODE_ALIAS, key, key, -1},
      {"alias of a page", ALIASMODE_ALIAS, main, a, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const tagAliasChoice choice = ChooseAliasTarget(c.mode, c.selected, c.current);
    // The three results go together: an accepted choice has a kind and no message, a refused one
    // has kind -1 and a message to show.
    EXPECT_EQ(choice.accepted, c.kind != -1);
    EXPECT_EQ(choice.kind, c.kind);
    EXPECT_EQ(choice.message.empty(), c.kind != -1);
  }
  // The button's direct parent is a group, so the page must be found by going up past it.
  const tagAliasChoice button = ChooseAliasTarget(ALIASMODE_ALIAS, grouped, a);
  EXPECT_EQ(button.targets.page, main);
  EXPECT_EQ(button.targets.device, tv);
  const tagAliasChoice jump = ChooseAliasTarget(ALIASMODE_JUMP, main, a);
  EXPECT_EQ(jump.targets.device, tv);
}

// An alias whose target plays (through further aliases) the button being
// edited would never end: refused.
TEST_F(AliasTree, LoopsBackToTheEditedButtonAreRefused) {
  // With this alias in place, pointing a at b would give a, b, a and so on.
  Alias(b, a);  // b plays a
  tagAliasChoice direct = ChooseAliasTarget(ALIASMODE_ALIAS, b, a);
  EXPECT_FALSE(direct.accepted);
  EXPECT_EQ(direct.message, TXT_ALIAS_LOOPS);
  // Two steps now lead from grouped to a, so looking only at the target's own action would miss
  // the loop.
  Alias(grouped, b);  // grouped plays b plays a
  EXPECT_FALSE(ChooseAliasTarget(ALIASMODE_ALIAS, grouped, a).accepted);
  // From b's point of view grouped is fine only if it does not lead to b.
  EXPECT_FALSE(ChooseAliasTarget(ALIASMODE_ALIAS, grouped, b).accepted);
  // The chain from b ends at a, which has no actions, and never reaches grouped.
  EXPECT_TRUE(ChooseAliasTarget(ALIASMODE_ALIAS, b, grouped).accepted);
  // A target without actions of its own cannot lead back to anything.
  EXPECT_TRUE(ChooseAliasTarget(ALIASMODE_ALIAS, a, grouped).accepted);
}

}  // namespace
