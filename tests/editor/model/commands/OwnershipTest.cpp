// Who frees the new item of a single-item insert or paste: the command while
// the item is not on its page (built and never run, refused, undone), the
// model once it stands there. Every item counts its destructions, so a leak
// shows as zero and a double free as two (AddressSanitizer reports that one
// on its own as well).
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include "CommandTestUtil.h"
#include "model/undoredo/DeviceCommands.h"
#include "model/undoredo/ItemCommands.h"
#include "model/undoredo/PageCommands.h"
#include "model/undoredo/PanelCommands.h"

using namespace cmdtest;

namespace {

// Adds a destruction counter to any element type that is built from the manager alone. It works
// through a base pointer because the destructor is an override.
template <class T>
class CCounted final : public T {
 public:
  CCounted(CDataManager* manager, int* gone) : T(manager), m_gone(gone) {}
  ~CCounted() override { ++*m_gone; }

 private:
  int* m_gone;
};

// The new item: one element, or a group with one member (two to free).
struct tagNewItem {
  CItemElement* item = nullptr;
  // How many counted destructions mean that the item is completely freed.
  int parts = 0;
};

struct OwnershipCase {
  const char* name;
  std::function<tagNewItem(CDataManager&, int*)> make;
  std::function<CCommand*(CItemElement*, CPageElement*)> command;
};
// GoogleTest uses this to print the parameter; without it the output would show the raw bytes of
// the struct.
void PrintTo(const OwnershipCase& k, std::ostream* os) { *os << k.name; }

// The makers return an item that has no owner yet. It gets one as soon as a command is built
// around it.
tagNewItem NewOwnedButton(CDataManager& m, int* gone) {
  auto* b = new CCounted<CButtonElement>(&m, gone);
  b->SetLabel("new");
  b->SetPosition(tagPosition{7, 7});
  return {b, 1};
}
tagNewItem NewPanel(CDataManager& m, int* gone) {
  return {new CCounted<CPanelElement>(&m, gone), 1};
}
tagNewItem NewStatusField(CDataManager& m, int* gone) {
  return {new CCounted<CStatusFieldElement>(&m, gone), 1};
}
tagNewItem NewGroup(CDataManager& m, int* gone) {
  auto* g = new CCounted<CGroupElement>(&m, gone);
  auto* member = new CCounted<CButtonElement>(&m, gone);
  // ADD_FAILURE is used because the ASSERT macros return without a value and so don't compile in a
  // function that returns one. A refused member would make the count of two parts wrong.
  if (g->AddItem(member) < 0) ADD_FAILURE() << "the group refused its member";
  return {g, 2};
}

// Gives one factory for every command class whose constructor takes an item and a page.
template <class Command>
std::function<CCommand*(CItemElement*, CPageElement*)> Build() {
  return [](CItemElement* item, CPageElement* page) { return new Command(item, page); };
}

const OwnershipCase kOwnershipCases[] = {
    {"ButtonInsert", NewOwnedButton, Build<CButtonInsertCommand>()},
    {"ButtonPaste", NewOwnedButton, Build<CButtonPasteCommand>()},
    {"PanelInsert", NewPanel, Build<CPanelInsertCommand>()},
    {"PanelPaste", NewPanel, Build<CPanelPasteCommand>()},
    {"StatusFieldInsert", NewStatusField, Build<CStatusFieldInsertCommand>()},
    {"StatusFieldPaste", NewStatusField, Build<CStatusFieldPasteCommand>()},
    {"GroupPaste", NewGroup, Build<CGroupPasteCommand>()},
    {"PanelPasteAndReorder", NewPanel,
     [](CItemElement* item, CPageElement* page) {
       // This constructor wants a panel, so the shared factory doesn't fit. The cast holds because
       // the case is paired with NewPanel.
       return new CPanelPasteAndReorderCommand(static_cast<CPanelElement*>(item), page);
     }},
};

// Whether the command says it holds the item (the composite has no say).
testing::AssertionResult Holds(CCommand* command, bool expected) {
  // A command of another type passes unchecked here; the destruction counts in the tests still
  // cover it.
  auto* insert = dynamic_cast<CItemInsertCommandBase*>(command);
  if (!insert) return testing::AssertionSuccess();
  if (insert->OwnsElement() == expected) return testing::AssertionSuccess();
  return testing::AssertionFailure() << "OwnsElement() is " << insert->OwnsElement();
}

class Ownership : public CommandFixture, public testing::WithParamInterface<OwnershipCase> {
 protected:
  int gone = 0;
};

TEST_P(Ownership, ACommandThatNeverRunsFreesItsItem) {
  const OwnershipCase& k = GetParam();
  const std::string before = Dump();
  tagNewItem fresh = k.make(m, &gone);
  CCommand* command = k.command(fresh.item, Page(1, 0));
  // The command holds the item from construction on, not only after running.
  EXPECT_TRUE(Holds(command, true));
  delete command;
  EXPECT_EQ(gone, fresh.parts);
  EXPECT_TRUE(Dump() == before);
}

TEST_P(Ownership, ARefusedCommandFreesItsItemAndChangesNothing) {
  const OwnershipCase& k = GetParam();
  const std::string before = Dump();
  tagNewItem fresh = k.make(m, &gone);
  // An item another page claims is one no page takes.
  fresh.item->SetParentPage(Page(2, 0));
  EXPECT_FALSE(Submit(k.command(fresh.item, Page(1, 0))));
  // Submit has already dropped the refused command, so the item must be gone: 1 part for a single
  // element, 2 for the group.
  EXPECT_EQ(gone, fresh.parts);
  EXPECT_TRUE(Dump() == before);
  EXPECT_EQ(history->GetCount(), 0);
}

// Follows one item through four paths and checks the count twice: after the history goes and after
// the model goes. Whoever holds the item at the end frees it, and the total must equal its parts
// on every path.
TEST_P(Ownership, OnThePageTheModelFreesTheItemOnce) {
  const OwnershipCase& k = GetParam();
  // What the history does before the command is dropped, and how many parts
  // the command must have freed by then.
  const struct {
    const char* path;
    std::function<void(CCommandList&)> steps;
    // True where the path ends undone, so that the command holds the item and not the page.
    bool freedWithCommand;
  } paths[] = {
      {"done", [](CCommandList&) {}, false},
      {"undone", [](CCommandList& h) { h.Undo(); }, true},
      {"undone and redone",
       [](CCommandList& h) {
         h.Undo();
         h.Redo();
       },
       false},
      {"twice round, undone",
       [](CCommandList& h) {
         h.Undo();
         h.Redo();
         h.Undo();
       },
       true},
  };
  for (const auto& p : paths) {
    SCOPED_TRACE(p.path);
    // Each path has its own model, because the test destroys it. The counter is declared before
    // the model so that it is still there when the last item is freed.
    int freed = 0;
    modeltest::FakeDocument document;
    auto model = std::make_unique<CDataManager>();
    model->SetDocument(&document);
    CDeviceElement* device = model->CreateDevice(true);
    model->AppendDevice(device);
    CPageElement* page = model->CreatePage();
    device->AddPage(page);
    auto list = std::make_unique<CCommandList>(model.get(), 50);

    tagNewItem fresh = k.make(*model, &freed);
    // The raw pointer is kept to question the command later. It stays valid because the history
    // records the command.
    CCommand* command = k.command(fresh.item, page);
    ASSERT_TRUE(list->ExecuteCommand(std::unique_ptr<CCommand>(command), true));
    EXPECT_TRUE(Holds(command, false));
    EXPECT_TRUE(page->ContainsItem(fresh.item));
    p.steps(*list);
    EXPECT_EQ(page->ContainsItem(fresh.item), !p.freedWithCommand);
    EXPECT_TRUE(Holds(command, p.freedWithCommand));
    // Nothing may be freed yet on any path: an undone command needs its item for a later Redo.
    EXPECT_EQ(freed, 0);

    // The history goes before the model, which separates the two owners: whatever is counted now
    // was freed by the command.
    list.reset();
    EXPECT_EQ(freed, p.freedWithCommand ? fresh.parts : 0);
    model.reset();
    // Items left on the page are freed here. For an undone command the number must not change, or
    // the item would be freed twice.
    EXPECT_EQ(freed, fresh.parts);
  }
}

TEST_P(Ownership, AnUndoneCommandDroppedFromTheRedoTailFreesItsItem) {
  const OwnershipCase& k = GetParam();
  tagNewItem fresh = k.make(m, &gone);
  ASSERT_TRUE(Submit(k.command(fresh.item, Page(1, 0))));
  history->Undo();
  // While it can still be redone, the undone command keeps its item.
  EXPECT_EQ(gone, 0);
  // A new edit drops the redo tail, and with it the undone insert.
  ASSERT_TRUE(Submit(new CButtonDeleteCommand(Button(1, 0, 0), Page(1, 0))));
  EXPECT_EQ(gone, fresh.parts);
  // Only the delete command is left, because the undone insert is gone.
  EXPECT_EQ(history->GetCount(), 1);
}

// Runs each Ownership test for all eight commands. The case name becomes part of the test name, so
// it must be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Kinds, Ownership, testing::ValuesIn(kOwnershipCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The same rule for the new page, device or extender of the structure
// commands: built and dropped, or refused, the command frees it; once in the
// model, the model does.
class CCountedDevice final : public CDeviceElement {
 public:
  CCountedDevice(CDataManager* manager, int* gone) : CDeviceElement(manager), m_gone(gone) {}
  ~CCountedDevice() override { ++*m_gone; }
  // Left empty, so a counted device gets no default keys.
  void FillDefaultHardKeys() override {}

 private:
  int* m_gone;
};

struct StructureCase {
  const char* name;
  // Takes the fixture as an argument because the model and its devices exist only once a test is
  // running.
  std::function<CCommand*(CommandFixture&, int*)> build;
};
void PrintTo(const StructureCase& k, std::ostream* os) { *os << k.name; }

// The builders are static and public so that the parameter list outside the class can name them.
class StructureOwnership : public CommandFixture,
                           public testing::WithParamInterface<StructureCase> {
 public:
  static CCommand* PageInsert(CommandFixture& f, int* gone) {
    return new CPageInsertCommand(new CCounted<CPageElement>(&f.m, gone), nullptr, f.devices[1]);
  }
  static CCommand* PagePaste(CommandFixture& f, int* gone) {
    return new CPagePasteCommand(new CCounted<CPageElement>(&f.m, gone), nullptr, f.devices[1]);
  }
  static CCommand* DeviceInsert(CommandFixture& f, int* gone) {
    return new CDeviceInsertCommand(new CCountedDevice(&f.m, gone), nullptr, &f.m);
  }
  static CCommand* DevicePaste(CommandFixture& f, int* gone) {
    return new CDevicePasteCommand(new CCountedDevice(&f.m, gone), nullptr, &f.m);
  }

 protected:
  int gone = 0;
};

// Builds the command twice, each time with a new element: the first is destroyed unrun, the second
// is executed and then dropped from the history.
TEST_P(StructureOwnership, DroppedUnrunFreesItsElementRunOnceTheModelKeepsIt) {
  const StructureCase& k = GetParam();
  const std::string before = Dump();
  delete k.build(*this, &gone);
  EXPECT_EQ(gone, 1);
  EXPECT_TRUE(Dump() == before);

  // The counter is shared by both elements, so the first one's destruction is cleared before the
  // second is built.
  gone = 0;
  ASSERT_TRUE(Submit(k.build(*this, &gone)));
  // Clear destroys the executed command without undoing it, so a count above zero would mean that
  // the command freed an element the model is using.
  history->Clear();
  EXPECT_EQ(gone, 0) << "the model holds the element now";
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, StructureOwnership,
    testing::Values(StructureCase{"PageInsert", StructureOwnership::PageInsert},
                    StructureCase{"PagePaste", StructureOwnership::PagePaste},
                    StructureCase{"DeviceInsert", StructureOwnership::DeviceInsert},
                    StructureCase{"DevicePaste", StructureOwnership::DevicePaste}),
    [](const auto& info) { return std::string(info.param.name); });

// Needs its own class because the extender's constructor takes a second argument, which the
// general template doesn't pass.
class CCountedExtender final : public CExtenderElement {
 public:
  CCountedExtender(CDataManager* manager, int* gone)
      : CExtenderElement(manager, false), m_gone(gone) {}
  ~CCountedExtender() override { ++*m_gone; }

 private:
  int* m_gone;
};

TEST_F(CommandFixture, AnUnrunExtenderInsertFreesItsExtender) {
  int gone = 0;
  // The command is never executed, so its destructor alone has to free the extender.
  delete new CExtenderInsertCommand(new CCountedExtender(&m, &gone), &m);
  EXPECT_EQ(gone, 1);
}

}  // namespace
