// The action player against a fake screen: what it shows, when, and how it
// stops.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "FakeLoop.h"
#include "SimFixture.h"
#include "simulator/core/PageList.h"
#include "simulator/core/SimActionPlayer.h"

using namespace std::chrono;
using namespace simtest;

namespace {

// A screen that shows one page at a time among the television's pages and
// notes what it was asked to do, with the time.
class FakeView : public ISimPlayerView {
 public:
  explicit FakeView(SimModel& model) : m_model(model), m_current(model.Page(SimModel::PAGE_A)) {}

  CPageElement* GetCurrentPage() override { return m_current; }
  CPageElement* GetHomePage() override { return m_model.Page(SimModel::PAGE_HOME); }
  CPageElement* GetSystemPage() override { return m_model.Page(SimModel::PAGE_SYSTEM); }
  CPageElement* GetPreviousPage(CPageElement* page) override { return Step(page, -1); }
  CPageElement* GetNextPage(CPageElement* page) override { return Step(page, 1); }
  void OnJump(CPageElement* page) override {
    m_current = page;
    Note("jump " + page->GetLabel());
  }
  void OnRunStarted() override { Note("started"); }
  void OnRunEnded() override {
    Note("ended");
    ++ended;
  }

  struct Event {
    std::string what;
    steady_clock::time_point at;
  };
  std::vector<Event> events;
  int ended = 0;
  void SetCurrent(int pageId) { m_current = m_model.Page(pageId); }

  std::vector<std::string> Names() const {
    std::vector<std::string> out;
    for (const Event& e : events) out.push_back(e.what);
    return out;
  }
  steady_clock::time_point At(const std::string& what) const {
    for (const Event& e : events)
      if (e.what == what) return e.at;
    return {};
  }

 private:
  // The visible pages A, B, C, D with wrap-around (the hidden page is left
  // out as the screen leaves it out).
  CPageElement* Step(CPageElement* page, int step) {
    const int ids[] = {SimModel::PAGE_A, SimModel::PAGE_B, SimModel::PAGE_C, SimModel::PAGE_D};
    for (int i = 0; i < 4; ++i)
      if (m_model.Page(ids[i]) == page) return m_model.Page(ids[((i + step) % 4 + 4) % 4]);
    return nullptr;
  }
  void Note(const std::string& what) { events.push_back({what, steady_clock::now()}); }

  SimModel& m_model;
  CPageElement* m_current;
};

class PlayerTest : public ::testing::Test {
 protected:
  PlayerTest() : view(model), player(view, loop, history) {
    history.Push(model.Page(SimModel::PAGE_A));
  }
  CActionListProperty* ListOf(int button) { return model.Button(button)->PeekActionList(); }
  // Plays the button's list to its end; false when it did not end in time.
  bool PlayToEnd(int button, milliseconds limit = milliseconds(5000)) {
    const int before = view.ended;
    if (!player.Run(ListOf(button))) return false;
    return loop.RunUntil([&] { return view.ended > before; }, limit);
  }

  SimModel model;
  FakeView view;
  FakeLoop loop;
  CPageList history;
  CSimActionPlayer player;
};

TEST_F(PlayerTest, JumpShowsAtOnceAndTheNextJumpAfterTheDelay) {
  const auto start = steady_clock::now();
  ASSERT_TRUE(PlayToEnd(SimModel::BTN_JUMP_DELAY_JUMP));
  EXPECT_EQ(view.Names(),
            (std::vector<std::string>{"started", "jump Page B", "jump Page C", "ended"}));
  EXPECT_LT(view.At("jump Page B") - start, milliseconds(1000));
  EXPECT_GE(view.At("jump Page C") - view.At("jump Page B"), milliseconds(1950));
  EXPECT_EQ(history.GetCount(), 3);
}

TEST_F(PlayerTest, AliasesThatCallEachOtherPlayEachListOnce) {
  ASSERT_TRUE(PlayToEnd(SimModel::BTN_LOOP_1));
  // Loop 1 runs loop 2 (which cannot run loop 1 again) and then jumps itself.
  EXPECT_EQ(view.Names(),
            (std::vector<std::string>{"started", "jump Page C", "jump Page B", "ended"}));
}

TEST_F(PlayerTest, KeyAliasPlaysTheKeysList) {
  ASSERT_TRUE(PlayToEnd(SimModel::BTN_KEY_ALIAS));
  EXPECT_EQ(view.Names(), (std::vector<std::string>{"started", "jump Page D", "ended"}));
}

TEST_F(PlayerTest, BrowseBackwardAndForwardFollowTheHistory) {
  // Right after the start there is nowhere to go back to.
  ASSERT_TRUE(PlayToEnd(SimModel::BTN_BACK));
  EXPECT_EQ(view.GetCurrentPage(), model.Page(SimModel::PAGE_A));
  ASSERT_TRUE(PlayToEnd(SimModel::BTN_JUMP_B));
  ASSERT_TRUE(PlayToEnd(SimModel::BTN_BACK));
  EXPECT_EQ(view.GetCurrentPage(), model.Page(SimModel::PAGE_A));
  ASSERT_TRUE(PlayToEnd(SimModel::BTN_FORWARD));
  EXPECT_EQ(view.GetCurrentPage(), model.Page(SimModel::PAGE_B));
  // Forward at the newest page does nothing.
  ASSERT_TRUE(PlayToEnd(SimModel::BTN_FORWARD));
  EXPECT_EQ(view.GetCurrentPage(), model.Page(SimModel::PAGE_B));
}

TEST_F(PlayerTest, PageNavigationWrapsAndHomeJumps) {
  struct Case {
    int from, button, expected;
  } cases[] = {
      {SimModel::PAGE_D, SimModel::BTN_PAGE_DOWN, SimModel::PAGE_A},
      {SimModel::PAGE_A, SimModel::BTN_PAGE_UP, SimModel::PAGE_D},
      {SimModel::PAGE_B, SimModel::BTN_PAGE_DOWN, SimModel::PAGE_C},
      {SimModel::PAGE_B, SimModel::BTN_HOME, SimModel::PAGE_HOME},
      {SimModel::PAGE_HOME, SimModel::BTN_HOME, SimModel::PAGE_HOME},
  };
  for (const Case& c : cases) {
    view.SetCurrent(c.from);
    ASSERT_TRUE(PlayToEnd(c.button));
    EXPECT_EQ(view.GetCurrentPage(), model.Page(c.expected)) << c.from << " " << c.button;
  }
}

TEST_F(PlayerTest, ListOfCodesOnlyEndsAtOnce) {
  const auto start = steady_clock::now();
  ASSERT_TRUE(PlayToEnd(SimModel::BTN_IR_ONLY));
  EXPECT_EQ(view.Names(), (std::vector<std::string>{"started", "ended"}));
  EXPECT_LT(steady_clock::now() - start, milliseconds(1000));
}

TEST_F(PlayerTest, SecondRunWhileOnePlaysIsDropped) {
  ASSERT_TRUE(player.Run(ListOf(SimModel::BTN_LONG_DELAY)));
  EXPECT_TRUE(player.IsRunning());
  EXPECT_FALSE(player.Run(ListOf(SimModel::BTN_JUMP_B)));
  EXPECT_FALSE(player.Run(nullptr));
  player.Abort();
  loop.Drain(milliseconds(50));
  EXPECT_EQ(view.Names(), (std::vector<std::string>{"started"}));
  EXPECT_FALSE(player.Run(ListOf(SimModel::BTN_JUMP_B))) << "an aborted player stays stopped";
}

TEST_F(PlayerTest, AbortCutsALongDelayShort) {
  ASSERT_TRUE(player.Run(ListOf(SimModel::BTN_LONG_DELAY)));
  std::this_thread::sleep_for(milliseconds(100));
  const auto before = steady_clock::now();
  player.Abort();
  EXPECT_LT(steady_clock::now() - before, milliseconds(100));
  loop.Drain(milliseconds(50));
  EXPECT_EQ(view.GetCurrentPage(), model.Page(SimModel::PAGE_A)) << "the jump after the delay";
}

TEST_F(PlayerTest, AbortWhileAJumpWaitsForTheScreenReturns) {
  ASSERT_TRUE(player.Run(ListOf(SimModel::BTN_JUMP_B)));
  // The worker has queued the jump and waits for this thread to take it.
  ASSERT_TRUE(loop.WaitPending(milliseconds(2000)));
  const auto before = steady_clock::now();
  player.Abort();
  EXPECT_LT(steady_clock::now() - before, milliseconds(1000));
  // The jump still queued reaches no screen.
  loop.Drain(milliseconds(50));
  EXPECT_EQ(view.GetCurrentPage(), model.Page(SimModel::PAGE_A));
  EXPECT_EQ(view.ended, 0);
}

TEST_F(PlayerTest, PlayingReadsListsWithoutMakingThem) {
  // A key alias to a key without a list plays nothing and leaves the key
  // without one.
  CKeyElement* mute = model.System()->FindKey(HK_MUTE);
  if (!mute) GTEST_SKIP() << "the system device has no mute key";
  ASSERT_EQ(mute->PeekActionList(), nullptr);
  auto* alias = dynamic_cast<CAliasAction*>(model.Button(SimModel::BTN_KEY_ALIAS)
                                                ->PeekActionList()
                                                ->GetAction(0));
  ASSERT_NE(alias, nullptr);
  alias->SetKey(model.TvKey(HK_MUTE));
  ASSERT_TRUE(PlayToEnd(SimModel::BTN_KEY_ALIAS));
  EXPECT_EQ(mute->PeekActionList(), nullptr);
  EXPECT_EQ(model.TvKey(HK_MUTE)->PeekActionList(), nullptr);
  EXPECT_EQ(view.Names(), (std::vector<std::string>{"started", "ended"}));
}

}  // namespace
