// The internal clipboard: content kinds, where content may be pasted,
// references among replicas, pasting into another configuration and the
// lifetime of replicas' references when a document closes.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "CommandTestUtil.h"
#include "model/clipboard/Clipboard.h"
#include "model/undoredo/DeviceCommands.h"
#include "model/undoredo/ItemCommands.h"

using namespace cmdtest;

namespace {

// The target of the first action of a button's list, when it is a button alias.
CButtonElement* AliasTargetOf(CDataElement* e) {
  // Neither cast is checked: e must be a button, and its first action, if there is one, an alias
  // action. A null list or a null action gives null.
  auto* b = static_cast<CButtonElement*>(e);
  CActionListProperty* list = b->PeekActionList();
  auto* a = list ? static_cast<CAliasAction*>(list->GetAction(0)) : nullptr;
  return a ? a->GetButton() : nullptr;
}

// Joins a clipboard to the fixture's model for each test. As a member of the derived class it is
// destroyed before m.
class Clipboard : public CommandFixture {
 public:
  void SetUp() override {
    CommandFixture::SetUp();
    clipboard.Attach(&m);
  }
  void TearDown() override {
    // The clipboard lets go of the model while the history and the model still exist; the base
    // TearDown then drops the history.
    clipboard.Detach(&m);
    CommandFixture::TearDown();
  }
  // Adds the alias at the end of the list, so AliasTarget, which reads only action 0, finds it
  // only if the button had no action before.
  CAliasAction* AliasOn(CButtonElement* from, CButtonElement* to) {
    CAliasAction* a = m.CreateAliasAction();
    a->SetAliasType(ALIAS_BUTTON);
    a->SetButton(to);
    from->GetActionList()->AddAction(a);
    return a;
  }
  static CButtonElement* AliasTarget(CDataElement* e) { return AliasTargetOf(e); }
  CClipboard clipboard;
};

// The cases share one fixture, and their edits to the model stay: page (1, 0) becomes type 9, then
// DOT, then Lutron, and remains so for the later cases that take buttons from it. Each grouping
// case therefore uses buttons that no other case has grouped.
TEST_F(Clipboard, ContentKinds) {
  modeltest::LogCapture log;
  struct Case {
    const char* name;
    // Takes the fixture as an argument, so the lambdas in the table need no captures.
    std::function<int(Clipboard&)> copy;
    int kind;
    int held;
  };
  const Case cases[] = {
      {"device", [](Clipboard& f) { return f.clipboard.Copy(f.devices[1]); }, 1, 1},
      {"normal page", [](Clipboard& f) { return f.clipboard.Copy(f.Page(1, 0)); }, 2, 1},
      {"page of unknown type",
       [](Clipboard& f) {
         // A page of unknown type counts as a normal one, kind 2, and leaves a log message that is
         // counted at the end.
         f.Page(1, 0)->SetPageType(9);
         return f.clipboard.Copy(f.Page(1, 0));
       },
       2, 1},
      {"DOT page",
       [](Clipboard& f) {
         f.Page(1, 0)->SetPageType(PAGETYPE_DOT);
         return f.clipboard.Copy(f.Page(1, 0));
       },
       3, 1},
      {"Lutron page",
       [](Clipboard& f) {
         f.Page(1, 0)->SetPageType(PAGETYPE_LUTRON);
         return f.clipboard.Copy(f.Page(1, 0));
       },
       8, 1},
      {"button", [](Clipboard& f) { return f.clipboard.Copy(f.Button(1, 0, 0)); }, 11, 1},
      {"panel",
       [](Clipboard& f) {
         CPanelElement* p = f.m.CreatePanel();
         f.Page(1, 0)->AddItem(p);
         return f.clipboard.Copy(p);
       },
       12, 1},
      {"group",
       [](Clipboard& f) {
         CGroupElement* g = f.Page(2, 0)->GroupItems({f.Button(2, 0, 0), f.Button(2, 0, 1)});
         return f.clipboard.Copy(g);
       },
       14, 1},
      {"group with a status field",
       [](Clipboard& f) {
         CStatusFieldElement* s = f.m.CreateStatusField();
         f.Page(2, 1)->AddItem(s);
         // One status field among the members turns the group's kind from 14 into 15.
         CGroupElement* g = f.Page(2, 1)->GroupItems({f.Button(2, 1, 0), s});
         return f.clipboard.Copy(g);
       },
       15, 1},
      {"two buttons",
       [](Clipboard& f) {
         // A list with something in it gives a kind from 16 up even where a single element would
         // have its own: plain items give 16, a loose status field 17, a group 18.
         return f.clipboard.Copy(std::vector<CDataElement*>{f.Button(1, 0, 0), f.Button(1, 0, 1)});
       },
       16, 2},
      {"button and status field",
       [](Clipboard& f) {
         CStatusFieldElement* s = f.m.CreateStatusField();
         f.Page(1, 0)->AddItem(s);
         return f.clipboard.Copy(std::vector<CDataElement*>{f.Button(1, 0, 0), s});
       },
       17, 2},
      {"button and group",
       [](Clipboard& f) {
         CGroupElement* g = f.Page(1, 1)->GroupItems({f.Button(1, 1, 1), f.Button(1, 1, 2)});
         return f.clipboard.Copy(std::vector<CDataElement*>{f.Button(1, 0, 2), g});
       },
       18, 2},
      {"only keys and devices: a selection that holds nothing",
       [](Clipboard& f) {
         // Devices and keys in a selection are skipped. The kind is still 16, with nothing held,
         // whereas an empty selection gives kind 0.
         return f.clipboard.Copy(std::vector<CDataElement*>{f.devices[1], f.devices[1]->GetKey(0)});
       },
       16, 0},
      {"empty selection",
       [](Clipboard& f) { return f.clipboard.Copy(std::vector<CDataElement*>{}); }, 0, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    clipboard.Copy(Button(1, 1, 0));  // some earlier content is replaced
    EXPECT_EQ(k.copy(*this), k.held);
    EXPECT_EQ(clipboard.GetContentKind(), k.kind);
    EXPECT_EQ(m.GetClipboardContent(), k.kind);
    EXPECT_EQ(clipboard.GetElements().GetSize(), k.held);
    // A paste gives what is held, nothing more.
    if (k.kind >= 16) {
      // For the selection of only keys and devices this is an empty collection, not null, so the
      // null check and the size check say different things.
      auto pasted = m.PasteFromClipboard();
      ASSERT_NE(pasted, nullptr);
      EXPECT_EQ(pasted->GetSize(), k.held);
      // The pasted elements were not added to the model, so the test has to delete them.
      for (int i = 0; i < pasted->GetSize(); ++i) delete pasted->GetAt(i);
    }
  }
  // One log covers all cases, so a count of 1 also shows that a status field copied loose, outside
  // a group, does not log the group message.
  EXPECT_EQ(log.Count("Received a Page of unknown type. Setting to Normal."), 1);
  EXPECT_EQ(log.Count("Received a Group Element containing Status Field(s)"), 1);
}

// Each target is asked about every kind from 0 to 19, and a kind not in its list must be refused.
// The numbers are those of ContentKinds: a normal page refuses 15 and 17, which contain status
// fields, and a DOT page also refuses 14 and 18, which contain groups. Kind 1, a device, is
// accepted by none of these targets.
TEST_F(Clipboard, WhereContentMayBePasted) {
  CDeviceElement* system = m.CreateDevice(false);
  system->SetDeviceType(DEVICETYPE_SYSTEM);
  CDeviceElement* lutron = m.CreateDevice(false);
  lutron->SetDeviceType(DEVICETYPE_LUTRON);
  // These two devices are never appended to the model, so the test owns them; the raw pointers
  // stay in use in the table below.
  std::unique_ptr<CDeviceElement> own1(system), own2(lutron);
  struct Case {
    const char* name;
    CDataElement* target;
    std::vector<int> accepted;
  };
  CPageElement* normal = Page(1, 0);
  std::unique_ptr<CPageElement> sys(m.CreatePage()), dot(m.CreatePage()), brand(m.CreatePage());
  sys->SetPageType(PAGETYPE_SYSTEM);
  dot->SetPageType(PAGETYPE_DOT);
  brand->SetPageType(PAGETYPE_ESCIENT);
  const Case cases[] = {
      {"normal device", devices[1], {2}},
      {"system device", system, {3, 4, 5}},
      {"Lutron device", lutron, {}},
      {"normal page", normal, {11, 12, 14, 16, 18}},
      {"DOT page", dot.get(), {11, 12, 16}},
      {"system page", sys.get(), {11, 12, 13, 14, 15, 16, 17, 18, 19}},
      {"Escient page", brand.get(), {}},
      {"button", Button(1, 0, 0), {}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    for (int kind = 0; kind <= 19; ++kind) {
      bool expected = std::find(k.accepted.begin(), k.accepted.end(), kind) != k.accepted.end();
      EXPECT_EQ(k.target->CanPaste(kind), expected) << "kind " << kind;
    }
  }
}

TEST_F(Clipboard, AliasesAmongCopiedItemsPointAtTheReplicas) {
  CButtonElement* from = Button(1, 0, 0);
  CButtonElement* to = Button(1, 0, 1);
  AliasOn(from, to);
  std::vector<CDataElement*> selection{from, to};
  ASSERT_EQ(m.CopySelectionToClipboard(&selection), 2);
  // The replica in the clipboard points at the other replica.
  CDataElement* heldFrom = clipboard.GetElements().GetAt(0);
  EXPECT_EQ(AliasTarget(heldFrom), clipboard.GetElements().GetAt(1));

  auto first = m.PasteFromClipboard();
  // Pasting twice shows that each paste links its alias to its own copy of the target, not to the
  // clipboard's replica or the earlier paste.
  auto second = m.PasteFromClipboard();
  ASSERT_EQ(first->GetSize(), 2);
  ASSERT_EQ(second->GetSize(), 2);
  EXPECT_EQ(AliasTarget(first->GetAt(0)), first->GetAt(1));
  EXPECT_EQ(AliasTarget(second->GetAt(0)), second->GetAt(1));
  EXPECT_NE(first->GetAt(0)->GetObjectId(), second->GetAt(0)->GetObjectId());
  EXPECT_EQ(clipboard.GetElements().GetSize(), 2);  // a paste leaves the content
  for (auto* c : {first.get(), second.get()})
    for (CDataElement* e : *c) {
      // The first element still refers to the second through its alias, so references are dropped
      // before anything is deleted.
      e->ReleaseReferences();
      delete e;
    }
}

TEST_F(Clipboard, AliasToAnItemLeftBehindIsKeptInTheSameDocumentAndDroppedInAnother) {
  CButtonElement* from = Button(1, 0, 0);
  CButtonElement* to = Button(1, 0, 1);
  AliasOn(from, to);
  // The alias target is not selected, so there is no replica the alias could be moved to.
  std::vector<CDataElement*> selection{from, Button(1, 0, 2)};
  m.CopySelectionToClipboard(&selection);

  auto same = m.PasteFromClipboard();
  EXPECT_EQ(AliasTarget(same->GetAt(0)), to);
  CDataManager other;
  // The same content is now offered to a second model, where the original button would be a
  // foreign object.
  clipboard.Attach(&other);
  auto pasted = other.PasteFromClipboard();
  ASSERT_EQ(pasted->GetSize(), 2);
  EXPECT_EQ(AliasTarget(pasted->GetAt(0)), nullptr);
  // No ReleaseReferences is needed here, since the alias arrived without a target. The elements in
  // same still refer to a live button and do need it.
  for (CDataElement* e : *pasted) delete e;
  clipboard.Detach(&other);
  // Joins the clipboard to m again, as TearDown expects to detach it from there.
  clipboard.Attach(&m);
  for (CDataElement* e : *same) {
    e->ReleaseReferences();
    delete e;
  }
}

// The clipboard does hold the page, as kind 8, but pasting gives an empty collection, which
// differs from the null of a model without a clipboard.
TEST_F(Clipboard, PastingBrandPagesYieldsNothing) {
  Page(1, 0)->SetPageType(PAGETYPE_LUTRON);
  clipboard.Copy(Page(1, 0));
  ASSERT_EQ(clipboard.GetContentKind(), 8);
  auto pasted = m.PasteFromClipboard();
  ASSERT_NE(pasted, nullptr);
  EXPECT_EQ(pasted->GetSize(), 0);
}

TEST_F(Clipboard, NoClipboardGivesNoCollection) {
  // The fixture's clipboard is attached to m only, so this model has none.
  CDataManager alone;
  EXPECT_EQ(alone.PasteFromClipboard(), nullptr);
  EXPECT_EQ(alone.GetClipboardContent(), 0);
}

TEST_F(Clipboard, CopiedDeviceIsPastedAsAnIndependentReplica) {
  clipboard.Copy(devices[1]);
  // The replica is made when copying, so this later change must not show in the pasted label.
  devices[1]->SetLabel("changed later");
  auto pasted = m.PasteFromClipboard();
  ASSERT_EQ(pasted->GetSize(), 1);
  auto* device = static_cast<CDeviceElement*>(pasted->GetAt(0));
  EXPECT_EQ(device->GetLabelText(), "Device 1");
  EXPECT_EQ(device->GetPageCount(true), 2);
  ASSERT_TRUE(Submit(new CDevicePasteCommand(device, devices[2], &m)));
  // The index counts deleted devices: 0 is the deleted one, 1 and 2 follow, and the pasted device
  // lands right after devices[2], before the holder.
  EXPECT_EQ(m.GetDeviceIndex(device, true), 3);
}

// Copy a selection whose alias points at a button that stays in the
// document, cut a device (the copied items' own, or the referenced one),
// close the document, paste elsewhere and exit: no replica may reach a freed
// object.
TEST(ClipboardLifetime, ReferencesIntoAClosedDocumentAreDropped) {
  for (bool cutReferenced : {false, true}) {
    SCOPED_TRACE(cutReferenced ? "referenced device cut" : "copied items' device cut");
    // Declared outside the block so that it outlives the document and carries the content over to
    // the next one.
    CClipboard clipboard;
    {
      auto doc = std::make_unique<CDataManager>();
      CDeviceElement* d = doc->CreateDevice(true);
      doc->AppendDevice(d);
      CPageElement* p = doc->CreatePage();
      d->AddPage(p);
      CButtonElement* target = doc->CreateButton();
      p->AddItem(target);
      CDeviceElement* other = doc->CreateDevice(true);
      doc->AppendDevice(other);
      CPageElement* q = doc->CreatePage();
      other->AddPage(q);
      CButtonElement* a = doc->CreateButton();
      CButtonElement* b = doc->CreateButton();
      q->AddItem(a);
      q->AddItem(b);
      CAliasAction* alias = doc->CreateAliasAction();
      alias->SetAliasType(ALIAS_BUTTON);
      alias->SetButton(target);
      a->GetActionList()->AddAction(alias);
      clipboard.Attach(doc.get());
      std::vector<CDataElement*> selection{a, b};
      ASSERT_EQ(doc->CopySelectionToClipboard(&selection), 2);
      // An alias to a button makes the device that contains the button count as referenced, so the
      // cut meets a live reference when d is the one cut.
      ASSERT_TRUE(d->IsReferenced());
      {
        // The inner block ends the history while the document still exists.
        CCommandList history(doc.get(), 50);
        ASSERT_TRUE(history.ExecuteCommand(
            std::make_unique<CDeviceCutCommand>(cutReferenced ? d : other, doc.get()), true));
        // Closing: the clipboard lets go first, then the history, then the model.
        clipboard.Detach(doc.get());
      }
    }
    // Created only after the first document is gone, so a pointer kept from there would now lead
    // to freed memory.
    CDataManager elsewhere;
    clipboard.Attach(&elsewhere);
    auto pasted = elsewhere.PasteFromClipboard();
    // Both items survive the closing of their document; only the alias target is lost.
    ASSERT_EQ(pasted->GetSize(), 2);
    EXPECT_EQ(AliasTargetOf(pasted->GetAt(0)), nullptr);
    for (CDataElement* e : *pasted) delete e;
    clipboard.Detach(&elsewhere);  // as every document does when it closes
  }
}

}  // namespace
