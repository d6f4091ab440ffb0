// The command history: recording, the limit, the redo tail, refusals,
// notifications and menu texts.
#include <gtest/gtest.h>

#include <memory>

#include "CommandTestUtil.h"
#include "model/undoredo/Command.h"

using namespace cmdtest;

namespace {

struct Counters {
  // Goes up in the constructor and down in the destructor of each probe, so it shows how many
  // commands still exist. The other counters only go up.
  int alive = 0;
  int executed = 0;
  int undone = 0;
  int redone = 0;
  int elementNotices = 0;
  int extenderNotices = 0;
};

// A command whose answers the test sets; it counts what the history does
// with it.
class ProbeCommand : public CCommand {
 public:
  // The two flags decide whether Execute and Undo succeed; by default both do.
  ProbeCommand(Counters& c, const char* name, bool executes = true, bool undoes = true)
      : CCommand(name), m_undoes(undoes), m_c(c), m_executes(executes) {
    ++m_c.alive;
  }
  ~ProbeCommand() override { --m_c.alive; }
  enumUpdateHint GetHint() const override { return HINT_BUTTON_POSITION; }
  // The && stops before the counter when the command refuses, so only successful runs are counted.
  // The increment gives a value above zero, which makes the result true.
  bool Execute() override { return m_executes && ++m_c.executed; }
  bool Undo() override { return m_undoes && ++m_c.undone; }
  // Redo has no switch and always succeeds.
  bool Redo() override { return ++m_c.redone; }
  void OnElementsDeleted(CDeviceElement*, CPageElement*, CItemArray*, CKeyArray*) override {
    ++m_c.elementNotices;
  }
  void OnExtenderChanged(CExtenderElement*, CExtenderElement*, bool, bool) override {
    ++m_c.extenderNotices;
  }
  // Public so that a test can let a stuck command go while the history holds it.
  bool m_undoes;

 private:
  Counters& m_c;
  bool m_executes;
};

// The order of the members matters. They are destroyed from the last to the first, so the list
// goes first and frees its probes while their counters, the sink and the model still exist.
class History : public ::testing::Test {
 protected:
  void SetUp() override { m.SetDocument(&doc); }
  bool Submit(CCommand* c, bool record = true) {
    // The result also carries any command the history did not keep. It is a temporary here, so
    // such a command is destroyed before Submit returns.
    return static_cast<bool>(list.ExecuteCommand(std::unique_ptr<CCommand>(c), record));
  }
  modeltest::FakeDocument doc;
  CDataManager m;
  RecordingSink sink;
  Counters c;
  CCommandList list{&m, 50, &sink};
};

// With a limit of 50, the 51st submit destroys the first command, so 50 remain alive.
TEST_F(History, TheFiftyFirstRecordedCommandDropsTheOldest) {
  for (int i = 0; i < 51; ++i) ASSERT_TRUE(Submit(new ProbeCommand(c, "step")));
  EXPECT_EQ(list.GetCount(), 50);
  EXPECT_EQ(list.GetDoneCount(), 50);
  EXPECT_EQ(c.alive, 50);
  // Ten calls more than there are commands: the surplus ones must do nothing, and the count stays
  // at 50.
  for (int i = 0; i < 60; ++i) list.Undo();
  EXPECT_EQ(c.undone, 50);
  EXPECT_FALSE(list.CanUndo());
  EXPECT_TRUE(list.CanRedo());
}

// Each case starts with three commands of which one is done and two form the redo tail. A recorded
// submit gives 1 + 1 = 2, an unrecorded one leaves 1, and a refused one keeps all 3.
TEST_F(History, SubmitRules) {
  struct Case {
    const char* name;
    bool record;
    bool executes;
    int countAfter;  // commands kept
    int doneAfter;
    int aliveAfter;  // commands still existing (the caller deleted the rest)
    bool modified;
  };
  // Three recorded, two undone, then one more submit.
  const Case cases[] = {
      {"recorded submit drops the redo tail", true, true, 2, 2, 2, true},
      {"unrecorded submit drops it too", false, true, 1, 1, 1, true},
      {"refused submit keeps it", true, false, 3, 1, 3, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // Fresh counters and a fresh history for each case. The counters come first so that they
    // outlive the commands in the history.
    Counters local;
    CCommandList h(&m, 50, nullptr);
    for (int i = 0; i < 3; ++i)
      ASSERT_TRUE(h.ExecuteCommand(std::make_unique<ProbeCommand>(local, "x"), true));
    h.Undo();
    h.Undo();
    // The three submits above have already set the flag, so it is cleared to see the effect of the
    // next one alone.
    doc.modified = false;
    auto next = std::make_unique<ProbeCommand>(local, "next", k.executes);
    // Kept for comparison, since the unique_ptr is empty after the move.
    CCommand* submitted = next.get();
    tagExecuteResult result = h.ExecuteCommand(std::move(next), k.record);
    const bool ok = result.executed;
    EXPECT_EQ(ok, k.executes);
    // What the history did not keep comes back to the caller, and goes.
    EXPECT_EQ(result.command.get(), (!ok || !k.record) ? submitted : nullptr);
    // Has to come before the alive check; a command handed back would otherwise still be counted.
    result.command.reset();
    EXPECT_EQ(h.GetCount(), k.countAfter);
    EXPECT_EQ(h.GetDoneCount(), k.doneAfter);
    EXPECT_EQ(local.alive, k.aliveAfter);
    EXPECT_EQ(doc.modified, k.modified);
    // Redo stays possible only after a refusal, because any executed command drops the tail.
    EXPECT_EQ(h.CanRedo(), !k.executes);
  }
}

TEST_F(History, UnrecordedSubmitOnEmptyHistoryStillMarksModified) {
  EXPECT_TRUE(Submit(new ProbeCommand(c, "x"), false));
  EXPECT_EQ(list.GetCount(), 0);
  EXPECT_EQ(c.alive, 0);
  EXPECT_TRUE(doc.modified);
}

// The stuck command is on top, so the history must neither step over it to the older one nor
// change its position, however often Undo is called.
TEST_F(History, RefusedUndoKeepsThePositionAndBroadcastsNothing) {
  ASSERT_TRUE(Submit(new ProbeCommand(c, "old")));
  auto* stuck = new ProbeCommand(c, "stuck", true, false);
  ASSERT_TRUE(Submit(stuck));
  for (int i = 0; i < 3; ++i) list.Undo();
  EXPECT_EQ(list.GetDoneCount(), 2);
  EXPECT_EQ(c.undone, 0);
  // The list has seen two submits by now, so this also shows that submitting sends no hint to this
  // sink.
  EXPECT_TRUE(sink.hints.empty());
  EXPECT_EQ(list.GetUndoDescription(), "stuck");
  // The history owns the command, and the pointer is valid because the command is still recorded.
  stuck->m_undoes = true;
  list.Undo();
  list.Undo();
  EXPECT_EQ(list.GetDoneCount(), 0);
  EXPECT_EQ(sink.hints, (std::vector<int>{HINT_BUTTON_POSITION, HINT_BUTTON_POSITION}));
  list.Redo();
  EXPECT_EQ(list.GetDoneCount(), 1);
  EXPECT_EQ(sink.hints.size(), 3u);
}

TEST_F(History, UndoAndRedoLeaveTheModifiedFlag) {
  ASSERT_TRUE(Submit(new ProbeCommand(c, "x")));
  doc.modified = false;
  list.Undo();
  list.Redo();
  EXPECT_FALSE(doc.modified);
}

// The text is the label, the description, a tab and the shortcut. After one Undo the two menus
// name different commands: first can be undone, second redone.
TEST_F(History, MenuTexts) {
  EXPECT_EQ(list.GetUndoMenuText(), "&Undo \tCtrl+Z");
  EXPECT_FALSE(list.CanUndo());
  ASSERT_TRUE(Submit(new ProbeCommand(c, "first")));
  ASSERT_TRUE(Submit(new ProbeCommand(c, "second")));
  list.Undo();
  EXPECT_EQ(list.GetUndoMenuText(), "&Undo first\tCtrl+Z");
  EXPECT_EQ(list.GetRedoMenuText(), "&Redo second\tCtrl+Y");
  list.Undo();
  EXPECT_EQ(list.GetUndoDescription(), "");
  EXPECT_EQ(list.GetRedoDescription(), "first");
  // Clear drops undone commands as well as done ones; both are undone here, and none stays alive.
  list.Clear();
  EXPECT_FALSE(list.CanUndo());
  EXPECT_FALSE(list.CanRedo());
  EXPECT_EQ(c.alive, 0);
}

// Two commands are done and one is undone, and all three must hear each notice.
TEST_F(History, NoticesReachDoneAndUndoneCommands) {
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(Submit(new ProbeCommand(c, "x")));
  list.Undo();
  // The root's broadcasts reach the history it was registered with.
  m.BroadcastElementsRemoved(nullptr, nullptr, nullptr, nullptr);
  m.BroadcastExtenderChange(nullptr, nullptr, false, false);
  // Each broadcast is sent once, so three notices mean one per command.
  EXPECT_EQ(c.elementNotices, 3);
  EXPECT_EQ(c.extenderNotices, 3);
}

}  // namespace
