// Who refers to what: the configuration lists every alias and jump under
// the element it refers to, and a removal asks only those. Each case below
// brings references in and out in one of the ways the editor does (reading,
// merging, action edits, paste, undo and redo, the referring element going)
// and then removes referenced elements. What the removal takes out is
// compared with what the walk over every action list of the configuration
// and the clipboard answered, which is done here once more, as a check
// only: the lists are asked, nothing is changed. Elements the history holds
// (cut, or inserted and undone) are not walked: they keep their actions,
// since they come back only once the removal is undone.
#include <functional>
#include <set>

#include "CommandTestUtil.h"
#include "editor/model/files/FilesTestUtil.h"
#include "model/clipboard/Clipboard.h"
#include "model/undoredo/DeviceCommands.h"
#include "model/undoredo/ItemCommands.h"
#include "model/undoredo/MultiSelectionCommands.h"
#include "model/undoredo/PageCommands.h"
#include "model/undoredo/SettingsCommands.h"
#include "model/undoredo/ButtonCommands.h"

using namespace cmdtest;

namespace {

// What is removed, as the notice names it (groups not yet expanded).
struct IndexRemoval {
  CDeviceElement* device = nullptr;
  CPageElement* page = nullptr;
  const CItemArray* items = nullptr;
  const CKeyArray* keys = nullptr;
};

// The walk every removal notice made over the whole configuration, the
// clipboard and the history's elements, with the same elements passed over:
// the removed device's own content when it alone goes, the removed page's
// own items, the removed buttons' own lists.
class FullWalk {
 public:
  explicit FullWalk(const IndexRemoval& r) : m_r(r) {
    if (r.items) {
      CItemArray open = *r.items;
      for (std::size_t i = 0; i < open.size(); ++i) {
        if (!open[i]) continue;
        if (open[i]->GetElementType() == ELEMENT_GROUP) {
          auto* g = static_cast<CGroupElement*>(open[i]);
          for (int j = 0; j < g->GetItemCount(true); ++j) open.push_back(g->GetItem(j, true));
        } else if (open[i]->GetElementType() == ELEMENT_BUTTON) {
          m_items.push_back(open[i]);
        }
      }
    }
    if (r.keys) m_keys = *r.keys;
  }
  void Root(CDataElement* e) {
    switch (e->GetElementType()) {
      case ELEMENT_DEVICE:
        Device(static_cast<CDeviceElement*>(e));
        break;
      case ELEMENT_PAGE:
        Page(static_cast<CPageElement*>(e));
        break;
      case ELEMENT_KEY:
        List(static_cast<CKeyElement*>(e)->PeekActionList());
        break;
      default:
        Item(static_cast<CItemElement*>(e));
        break;
    }
  }
  const std::set<CActionProperty*>& Answered() const { return m_answered; }

 private:
  CItemArray* Items() { return m_r.items ? &m_items : nullptr; }
  CKeyArray* Keys() { return m_r.keys ? &m_keys : nullptr; }
  void List(CActionListProperty* list) {
    if (!list) return;
    for (int i = 0; i < list->GetActionCount(); ++i) {
      CActionProperty* a = list->GetAction(i);
      if (a->OnElementsRemoved(m_r.device, m_r.page, Items(), Keys())) m_answered.insert(a);
    }
  }
  void Item(CItemElement* item) {
    if (item->GetElementType() == ELEMENT_GROUP) {
      auto* g = static_cast<CGroupElement*>(item);
      for (int i = 0; i < g->GetItemCount(true); ++i) Item(g->GetItem(i, true));
    } else if (item->GetElementType() == ELEMENT_BUTTON) {
      if (Items() && std::find(m_items.begin(), m_items.end(), item) != m_items.end()) return;
      List(static_cast<CButtonElement*>(item)->PeekActionList());
    }
  }
  void Page(CPageElement* p) {
    if (p == m_r.page && !Items()) return;
    for (int i = 0; i < p->GetItemCount(true); ++i) Item(p->GetItem(i, true));
  }
  void Device(CDeviceElement* d) {
    if (!m_r.page && !Items() && !Keys() && (!m_r.device || m_r.device == d)) return;
    for (int i = 0; i < d->GetKeyCount(); ++i) List(d->GetKey(i)->PeekActionList());
    for (int i = 0; i < d->GetPageCount(true); ++i) Page(d->GetPage(i, true));
  }

  IndexRemoval m_r;
  CItemArray m_items;
  CKeyArray m_keys;
  std::set<CActionProperty*> m_answered;
};

// Every alias and jump under an element.
void CollectAliases(CDataElement* e, std::set<CAliasAction*>& out) {
  auto list = [&](CActionListProperty* l) {
    if (!l) return;
    for (int i = 0; i < l->GetActionCount(); ++i)
      if (auto* a = dynamic_cast<CAliasAction*>(l->GetAction(i))) out.insert(a);
  };
  switch (e->GetElementType()) {
    case ELEMENT_DEVICE: {
      auto* d = static_cast<CDeviceElement*>(e);
      for (int i = 0; i < d->GetKeyCount(); ++i) CollectAliases(d->GetKey(i), out);
      for (int i = 0; i < d->GetPageCount(true); ++i) CollectAliases(d->GetPage(i, true), out);
      break;
    }
    case ELEMENT_PAGE: {
      auto* p = static_cast<CPageElement*>(e);
      for (int i = 0; i < p->GetItemCount(true); ++i) CollectAliases(p->GetItem(i, true), out);
      break;
    }
    case ELEMENT_GROUP: {
      auto* g = static_cast<CGroupElement*>(e);
      for (int i = 0; i < g->GetItemCount(true); ++i) CollectAliases(g->GetItem(i, true), out);
      break;
    }
    case ELEMENT_KEY:
      list(static_cast<CKeyElement*>(e)->PeekActionList());
      break;
    case ELEMENT_BUTTON:
      list(static_cast<CButtonElement*>(e)->PeekActionList());
      break;
    default:
      break;
  }
}

class ReferenceIndex : public CommandFixture {
 public:
  void SetUp() override {
    CommandFixture::SetUp();
    clipboard.Attach(&m);
  }
  void TearDown() override {
    clipboard.Detach(&m);
    CommandFixture::TearDown();
  }

  // The configuration's devices, the clipboard's replicas and, unless only
  // those a removal notice reaches are wanted, the elements the history
  // holds (those a case has put there).
  std::vector<CDataElement*> Roots(bool withHeld = true) {
    std::vector<CDataElement*> roots;
    for (int i = 0; i < m.GetDeviceCountEx(true); ++i) roots.push_back(m.GetDeviceAt(i, true));
    roots.push_back(m.GetSystemDevicePtr());
    roots.push_back(m.GetHomeDevicePtr());
    for (CDataElement* e : clipboard.GetElements()) roots.push_back(e);
    if (withHeld) roots.insert(roots.end(), held.begin(), held.end());
    return roots;
  }
  std::set<CAliasAction*> Aliases() {
    std::set<CAliasAction*> out;
    for (CDataElement* e : Roots())
      if (e) CollectAliases(e, out);
    return out;
  }
  // Every alias is listed under its target, and the configuration lists
  // nothing else.
  void ExpectIndexInStep(const std::string& when) {
    std::set<const CDataElement*> targets;
    for (CAliasAction* a : Aliases()) {
      const CDataElement* target = a->GetReferencedElement();
      if (!target) continue;
      CDataManager* owner = target->GetDataManager();
      ASSERT_NE(owner, nullptr) << when;
      const std::vector<CActionProperty*>* listed = owner->FindReferrers(target);
      ASSERT_NE(listed, nullptr) << when;
      EXPECT_EQ(std::count(listed->begin(), listed->end(), a), 1) << when;
      if (owner == &m) targets.insert(target);
    }
    EXPECT_EQ(m.GetReferencedElementCount(), static_cast<int>(targets.size())) << when;
  }
  // Runs the removal and checks that it took out exactly the aliases the
  // full walk answers, and how many those are.
  void ExpectLikeFullWalk(const std::string& what, const IndexRemoval& r, int dropped,
                          const std::function<void()>& remove,
                          const std::vector<CDataElement*>& heldAfter) {
    SCOPED_TRACE(what);
    ExpectIndexInStep(what + " (before)");
    std::set<CAliasAction*> before = Aliases();
    FullWalk walk(r);
    for (CDataElement* e : Roots(false))
      if (e) walk.Root(e);
    std::set<CAliasAction*> expected;
    for (CAliasAction* a : before)
      if (!walk.Answered().count(a)) expected.insert(a);
    EXPECT_EQ(static_cast<int>(before.size() - expected.size()), dropped);
    remove();
    held = heldAfter;
    EXPECT_EQ(Aliases(), expected);
    ExpectIndexInStep(what + " (after)");
  }
  CAliasAction* AliasOn(CActionListProperty* list, int kind, CDataElement* target) {
    CAliasAction* a = m.CreateAliasAction();
    a->SetAliasType(kind);
    switch (kind) {
      case ALIAS_JUMP:
        a->SetPage(static_cast<CPageElement*>(target));
        break;
      case ALIAS_KEY:
        a->SetKey(static_cast<CKeyElement*>(target));
        break;
      case ALIAS_BUTTON:
        a->SetButton(static_cast<CButtonElement*>(target));
        break;
      default:
        a->SetDevice(static_cast<CDeviceElement*>(target));
        break;
    }
    list->AddAction(a);
    return a;
  }
  CDeviceElement* Labelled(CDataManager& in, const std::string& label) {
    for (int i = 0; i < in.GetDeviceCountEx(true); ++i)
      if (in.GetDeviceAt(i, true)->GetLabelText() == label) return in.GetDeviceAt(i, true);
    return nullptr;
  }
  bool Cut(CItemElement* item, CPageElement* page) {
    return Submit(new CButtonCutCommand(item, page));
  }

  CClipboard clipboard;
  std::vector<CDataElement*> held;
};

struct Case {
  const char* name;
  std::function<void(ReferenceIndex&)> run;
};

class ReferenceIndexCases : public ReferenceIndex, public ::testing::WithParamInterface<Case> {};

TEST_P(ReferenceIndexCases, RemovalFreesWhatTheFullWalkAnswers) { GetParam().run(*this); }

// Buttons of the second device, page 0: the usual targets.
const Case kIndexCases[] = {
    {"ReadFromAFile",
     [](ReferenceIndex& t) {
       t.Refer(t.Button(1, 0, 0));
       t.Refer(t.Button(1, 0, 0));
       t.Refer(t.Page(2, 1));
       t.AliasOn(t.Button(2, 0, 0)->GetActionList(), ALIAS_BUTTON, t.Button(1, 0, 0));
       t.AliasOn(t.Button(2, 0, 1)->GetActionList(), ALIAS_KEY, t.holder->GetKey(3));
       std::filesystem::path folder = filestest::Folder("refindex_read");
       auto parser = filestest::Parser41();
       ASSERT_TRUE(t.m.Save(folder.string(), "PanelCraft.xml", parser.get(), true, nullptr));
       t.history->Clear();
       ASSERT_TRUE(t.m.Load(parser.get(), folder.string(), "PanelCraft.xml"));
       t.ExpectIndexInStep("after reading");
       CPageElement* page = t.Labelled(t.m, "Device 1")->GetPage(0, true);
       CItemElement* target = page->GetItem(0, true);
       CItemArray items{target};
       t.ExpectLikeFullWalk("cut of the read target", {nullptr, nullptr, &items, nullptr}, 3,
                            [&] { ASSERT_TRUE(t.Cut(target, page)); }, {target});
       CKeyElement* key = t.Labelled(t.m, "Holder")->GetKey(3);
       CKeyArray keys{key};
       t.ExpectLikeFullWalk("removal of the read key", {nullptr, nullptr, nullptr, &keys}, 1,
                            [&] { key->SetDeleted(true, true); }, {target});
     }},
    {"MergedFromAFile",
     [](ReferenceIndex& t) {
       CDataManager other;
       // The file's system and home devices first; then what a user made.
       other.PostLoad();
       CDeviceElement* d = other.CreateDevice(true);
       d->SetLabel("Merged");
       other.AppendDevice(d);
       CPageElement* p = other.CreatePage();
       d->AddPage(p);
       CButtonElement* b0 = other.CreateButton();
       CButtonElement* b1 = other.CreateButton();
       p->AddItem(b0);
       p->AddItem(b1);
       for (CActionListProperty* list : {b1->GetActionList(), d->GetKey(0)->GetActionList()}) {
         CAliasAction* a = other.CreateAliasAction();
         a->SetAliasType(ALIAS_BUTTON);
         a->SetButton(b0);
         list->AddAction(a);
       }
       std::filesystem::path folder = filestest::Folder("refindex_merge");
       auto parser = filestest::Parser41();
       ASSERT_TRUE(other.Save(folder.string(), "PanelCraft.xml", parser.get(), true, nullptr));
       t.Refer(t.Button(1, 0, 0));
       ASSERT_TRUE(t.m.Merge(parser.get(), folder.string(), "PanelCraft.xml"));
       t.ExpectIndexInStep("after merging");
       CPageElement* page = t.Labelled(t.m, "Merged")->GetPage(0, true);
       CItemElement* target = page->GetItem(0, true);
       CItemArray items{target};
       t.ExpectLikeFullWalk("cut of the merged target", {nullptr, nullptr, &items, nullptr}, 2,
                            [&] { ASSERT_TRUE(t.Cut(target, page)); }, {target});
       CItemArray own{t.Button(1, 0, 0)};
       t.ExpectLikeFullWalk("cut of the own target", {nullptr, nullptr, &own, nullptr}, 1,
                            [&] { ASSERT_TRUE(t.Cut(own[0], t.Page(1, 0))); }, {target, own[0]});
     }},
    {"ActionEditsAddAndTakeAway",
     [](ReferenceIndex& t) {
       CButtonElement* target = t.Button(1, 0, 0);
       CKeyElement* key = t.holder->GetKey(0);
       // Added by the key's action editor and by linking a button action.
       auto actions = std::make_unique<std::vector<CActionProperty*>>();
       for (int i = 0; i < 2; ++i) {
         CAliasAction* a = t.m.CreateAliasAction();
         a->SetAliasType(ALIAS_BUTTON);
         a->SetButton(target);
         actions->push_back(a);
       }
       ASSERT_TRUE(t.Submit(new CKeyActionListCommand(key, t.holder,
                                                      CKeyActionListCommand::ASSIGN_ACTIONLIST,
                                                      std::move(actions), tagGID{}),
                            false));
       ASSERT_TRUE(t.Submit(new CButtonLinkActionCommand(target, t.Button(2, 0, 0), nullptr),
                            false));
       // The key's editor then keeps one of its two and the button's editor
       // drops the link.
       std::vector<CActionProperty*> kept{key->GetActionList()->GetAction(1)};
       ASSERT_TRUE(t.Submit(
           new CKeyActionListCommand(key, t.holder, CKeyActionListCommand::ASSIGN_ACTIONLIST,
                                     std::make_unique<std::vector<CActionProperty*>>(kept),
                                     tagGID{}),
           false));
       ASSERT_TRUE(t.Submit(new CButtonActionListCommand(t.Button(2, 0, 0), nullptr,
                                                         {t.m.CreateDelayAction()}, false, ""),
                            false));
       ASSERT_NE(t.m.FindReferrers(target), nullptr);
       EXPECT_EQ(t.m.FindReferrers(target)->size(), 1u);
       CItemArray items{target};
       t.ExpectLikeFullWalk("cut after the edits", {nullptr, nullptr, &items, nullptr}, 1,
                            [&] { ASSERT_TRUE(t.Cut(target, t.Page(1, 0))); }, {target});
       EXPECT_EQ(t.m.FindReferrers(target), nullptr);
     }},
    {"ActionPointedElsewhereThenBothTargetsCut",
     [](ReferenceIndex& t) {
       CButtonElement* before = t.Button(1, 0, 0);
       CButtonElement* after = t.Button(1, 0, 1);
       CButtonElement* referring = t.Button(2, 0, 0);
       // The key's alias is pointed elsewhere where it stands; the button's
       // list is replaced by its editor with one whose alias points there.
       CAliasAction* moved = t.AliasOn(t.holder->GetKey(0)->GetActionList(), ALIAS_BUTTON, before);
       t.AliasOn(referring->GetActionList(), ALIAS_BUTTON, before);
       moved->SetButton(after);
       CAliasAction* edited = t.m.CreateAliasAction();
       edited->SetAliasType(ALIAS_BUTTON);
       edited->SetButton(after);
       ASSERT_TRUE(
           t.Submit(new CButtonActionListCommand(referring, nullptr, {edited}, false, ""), false));
       EXPECT_EQ(t.m.FindReferrers(before), nullptr);
       ASSERT_NE(t.m.FindReferrers(after), nullptr);
       EXPECT_EQ(t.m.FindReferrers(after)->size(), 2u);
       // The old target takes nothing with it; the new one takes both.
       CItemArray old{before};
       t.ExpectLikeFullWalk("cut of the old target", {nullptr, nullptr, &old, nullptr}, 0,
                            [&] { ASSERT_TRUE(t.Cut(before, t.Page(1, 0))); }, {before});
       EXPECT_EQ(t.holder->GetKey(0)->GetActionList()->GetActionCount(), 1);
       CItemArray current{after};
       t.ExpectLikeFullWalk("cut of the new target", {nullptr, nullptr, &current, nullptr}, 2,
                            [&] { ASSERT_TRUE(t.Cut(after, t.Page(1, 0))); }, {before, after});
       EXPECT_EQ(t.holder->GetKey(0)->GetActionList()->GetActionCount(), 0);
       EXPECT_EQ(referring->GetActionList()->GetActionCount(), 0);
       // Undo gives the button back with both aliases in their lists and
       // listed under it again; redo takes them out again.
       t.history->Undo();
       t.held = {before};
       t.ExpectIndexInStep("after the undo of the second cut");
       ASSERT_NE(t.m.FindReferrers(after), nullptr);
       EXPECT_EQ(t.m.FindReferrers(after)->size(), 2u);
       EXPECT_TRUE(after->IsReferenced());
       EXPECT_EQ(t.holder->GetKey(0)->GetActionList()->GetActionCount(), 1);
       EXPECT_EQ(referring->GetActionList()->GetActionCount(), 1);
       t.history->Redo();
       t.held = {before, after};
       t.ExpectIndexInStep("after its redo");
       EXPECT_EQ(t.m.FindReferrers(after), nullptr);
       EXPECT_FALSE(after->IsReferenced());
       t.history->Undo();
       t.history->Undo();
       t.held = {};
       t.ExpectIndexInStep("after both cuts are undone");
       EXPECT_EQ(t.m.FindReferrers(before), nullptr);
       ASSERT_NE(t.m.FindReferrers(after), nullptr);
       EXPECT_EQ(t.m.FindReferrers(after)->size(), 2u);
       // A new alias is listed beside the two that came back.
       t.AliasOn(referring->GetActionList(), ALIAS_BUTTON, after);
       t.ExpectLikeFullWalk("cut of the new target again", {nullptr, nullptr, &current, nullptr}, 3,
                            [&] { ASSERT_TRUE(t.Cut(after, t.Page(1, 0))); }, {after});
     }},
    {"PasteUndoAndRedoOfReferences",
     [](ReferenceIndex& t) {
       CButtonElement* target = t.Button(1, 0, 0);
       CButtonElement* referring = t.Button(1, 0, 1);
       t.AliasOn(referring->GetActionList(), ALIAS_BUTTON, target);
       // Copied together, the copies refer to each other: the clipboard's
       // replicas in its own configuration, the pasted ones in this one.
       std::vector<CDataElement*> selection{referring, target};
       ASSERT_EQ(t.m.CopySelectionToClipboard(&selection), 2);
       auto pasted = t.m.PasteFromClipboard();
       ASSERT_EQ(pasted->GetSize(), 2);
       CItemArray copies{static_cast<CItemElement*>(pasted->GetAt(0)),
                         static_cast<CItemElement*>(pasted->GetAt(1))};
       ASSERT_TRUE(t.Submit(new CMulSelPasteCommand(copies, t.Page(2, 1))));
       t.ExpectIndexInStep("after the paste");
       ASSERT_NE(t.m.FindReferrers(copies[1]), nullptr);
       t.history->Undo();
       t.held = {copies[0], copies[1]};
       t.ExpectIndexInStep("after its undo");
       t.history->Redo();
       t.held = {};
       CItemArray pastedTarget{copies[1]};
       t.ExpectLikeFullWalk("cut of the pasted target", {nullptr, nullptr, &pastedTarget, nullptr},
                            1, [&] { ASSERT_TRUE(t.Cut(copies[1], t.Page(2, 1))); },
                            {copies[1]});
       CItemArray items{target};
       t.ExpectLikeFullWalk("cut of the target", {nullptr, nullptr, &items, nullptr}, 1,
                            [&] { ASSERT_TRUE(t.Cut(target, t.Page(1, 0))); },
                            {copies[1], target});
       t.history->Undo();
       t.held = {copies[1]};
       t.ExpectIndexInStep("after the undo of the cut");
     }},
    {"CutAndPasteOfTheTarget",
     [](ReferenceIndex& t) {
       CButtonElement* target = t.Button(1, 0, 1);
       t.Refer(target);
       CItemArray items{target};
       t.ExpectLikeFullWalk("first cut", {nullptr, nullptr, &items, nullptr}, 1,
                            [&] { ASSERT_TRUE(t.Cut(target, t.Page(1, 0))); }, {target});
       t.history->Undo();
       t.held = {};
       t.ExpectIndexInStep("after the undo of the first cut");
       t.history->Redo();
       t.held = {target};
       t.history->Undo();
       t.held = {};
       // Undo gave the first alias back; a second one joins it.
       t.Refer(target);
       // A pasted copy of the target is not referred to.
       t.m.CopyToClipboard(target);
       auto pasted = t.m.PasteFromClipboard();
       auto* copy = static_cast<CItemElement*>(pasted->GetAt(0));
       ASSERT_TRUE(t.Submit(new CButtonPasteCommand(copy, t.Page(1, 1))));
       CItemArray copies{copy};
       t.ExpectLikeFullWalk("delete of the copy", {nullptr, nullptr, &copies, nullptr}, 0,
                            [&] { ASSERT_TRUE(t.Submit(new CButtonDeleteCommand(copy, t.Page(1, 1)))); },
                            {});
       t.ExpectLikeFullWalk("second cut", {nullptr, nullptr, &items, nullptr}, 2,
                            [&] { ASSERT_TRUE(t.Cut(target, t.Page(1, 0))); }, {target});
     }},
    {"ReferringElementRemoved",
     [](ReferenceIndex& t) {
       CButtonElement* target = t.Button(1, 1, 0);
       CButtonElement* cutAway = t.Button(2, 0, 0);
       CButtonElement* deleted = t.Button(2, 0, 1);
       t.AliasOn(cutAway->GetActionList(), ALIAS_BUTTON, target);
       t.AliasOn(deleted->GetActionList(), ALIAS_BUTTON, target);
       t.AliasOn(t.Button(0, 0, 0)->GetActionList(), ALIAS_BUTTON, target);
       ASSERT_TRUE(t.Cut(cutAway, t.Page(2, 0)));
       t.held = {cutAway};
       ASSERT_TRUE(t.Submit(new CButtonDeleteCommand(deleted, t.Page(2, 0))));
       // The one cut away is held by the history and keeps its alias (it
       // comes back only after the target's cut is undone); the deleted one
       // and the one on a deleted device are still in the configuration.
       CItemArray items{target};
       t.ExpectLikeFullWalk("cut of the target", {nullptr, nullptr, &items, nullptr}, 2,
                            [&] { ASSERT_TRUE(t.Cut(target, t.Page(1, 1))); }, {cutAway, target});
     }},
    {"SelfAndMutualReferences",
     [](ReferenceIndex& t) {
       CButtonElement* b0 = t.Button(1, 0, 0);
       CButtonElement* b1 = t.Button(1, 0, 1);
       CButtonElement* b2 = t.Button(1, 0, 2);
       t.AliasOn(b0->GetActionList(), ALIAS_BUTTON, b1);
       t.AliasOn(b1->GetActionList(), ALIAS_BUTTON, b0);
       t.AliasOn(b2->GetActionList(), ALIAS_BUTTON, b2);
       t.AliasOn(b2->GetActionList(), ALIAS_JUMP, t.Page(1, 0));
       CItemArray all{b0, b1, b2};
       t.ExpectLikeFullWalk("cut of all three", {nullptr, nullptr, &all, nullptr}, 0,
                            [&] { ASSERT_TRUE(t.Submit(new CMulSelCutCommand(all, t.Page(1, 0)))); },
                            {b0, b1, b2});
       t.history->Undo();
       t.held = {};
       CItemArray one{b1};
       t.ExpectLikeFullWalk("cut of one", {nullptr, nullptr, &one, nullptr}, 1,
                            [&] { ASSERT_TRUE(t.Cut(b1, t.Page(1, 0))); }, {b1});
     }},
    {"GroupsAtAnyDepth",
     [](ReferenceIndex& t) {
       CPageElement* page = t.Page(1, 0);
       CButtonElement* inner = t.Button(1, 0, 0);
       CButtonElement* middle = t.Button(1, 0, 1);
       CButtonElement* outer = t.Button(1, 0, 2);
       CButtonElement* outside = t.Button(1, 1, 0);
       ASSERT_TRUE(t.Submit(new CGroupCommand({inner, middle}, page)));
       CGroupElement* innerGroup = inner->GetParentGroup();
       ASSERT_NE(innerGroup, nullptr);
       ASSERT_TRUE(t.Submit(new CGroupCommand({innerGroup, outer}, page)));
       CGroupElement* group = outer->GetParentGroup();
       ASSERT_NE(group, nullptr);
       ASSERT_EQ(innerGroup->GetParentGroup(), group);
       t.Refer(inner);
       t.Refer(outer);
       t.AliasOn(inner->GetActionList(), ALIAS_BUTTON, outside);
       t.AliasOn(t.Button(2, 0, 0)->GetActionList(), ALIAS_BUTTON, inner);
       CItemArray one{outside};
       t.ExpectLikeFullWalk("cut of a button the group refers to",
                            {nullptr, nullptr, &one, nullptr}, 1,
                            [&] { ASSERT_TRUE(t.Cut(outside, t.Page(1, 1))); }, {outside});
       CItemArray groups{group};
       t.ExpectLikeFullWalk("cut of the group", {nullptr, nullptr, &groups, nullptr}, 3,
                            [&] { ASSERT_TRUE(t.Submit(new CGroupCutCommand(group, page))); },
                            {outside, group});
     }},
    {"PageAndDeviceRemovals",
     [](ReferenceIndex& t) {
       CPageElement* page = t.Page(1, 0);
       t.Refer(page);
       t.Refer(t.Button(1, 0, 1));
       t.Refer(t.devices[1]);
       t.AliasOn(t.holder->GetKey(10)->GetActionList(), ALIAS_KEY, t.devices[1]->GetKey(0));
       // Inside the page: a jump to it and an alias to its own button stay.
       t.AliasOn(t.Button(1, 0, 0)->GetActionList(), ALIAS_JUMP, page);
       t.AliasOn(t.Button(1, 0, 0)->GetActionList(), ALIAS_BUTTON, t.Button(1, 0, 2));
       // Elsewhere on the device: the jump to the page goes.
       t.AliasOn(t.Button(1, 1, 0)->GetActionList(), ALIAS_JUMP, page);
       t.ExpectLikeFullWalk("cut of the page", {nullptr, page, nullptr, nullptr}, 3,
                            [&] { ASSERT_TRUE(t.Submit(new CPageCutCommand(page, t.devices[1]))); },
                            {page});
       t.ExpectLikeFullWalk("cut of the device", {t.devices[1], nullptr, nullptr, nullptr}, 2,
                            [&] {
                              ASSERT_TRUE(
                                  t.Submit(new CDeviceCutCommand(t.devices[1], &t.m)));
                            },
                            {page, t.devices[1]});
     }},
};

INSTANTIATE_TEST_SUITE_P(Ways, ReferenceIndexCases, ::testing::ValuesIn(kIndexCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
