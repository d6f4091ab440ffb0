// The simulated screen without its window: layers, the press walk, hard
// keys, system-object texts, page queries, and what a run leaves pressed.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <vector>

#include "FakeLoop.h"
#include "SimFixture.h"
#include "simulator/core/SimScreen.h"

using namespace std::chrono;
using namespace simtest;

namespace {

// Records what the screen asks its host to repaint instead of painting. Tests read the count of
// full repaints before and after a step to tell whether the shown page really changed.
class FakeHost : public ISimScreenHost {
 public:
  void RepaintRect(const tagCanvasRect& r) override { rects.push_back(r); }
  void RepaintAll() override { ++all; }
  std::vector<tagCanvasRect> rects;
  int all = 0;
};

class ScreenTest : public ::testing::Test {
 protected:
  // Calling this again within a test replaces the screen, so each round begins on its start page
  // with a fresh history.
  void Start(int startPage = SimModel::PAGE_A) {
    screen = std::make_unique<CSimScreen>(&model.m, model.Page(startPage), host, loop);
    // At full size, view pixels equal remote pixels, so the positions set in SimModel can be used
    // directly as press coordinates.
    screen->Setup(SIM_SCREEN_WIDTH, SIM_SCREEN_HEIGHT);
  }
  // Clicks at a remote pixel as the view does: press, dispatch, release.
  CDataElement* Click(int x, int y) {
    // The jumps of a started list wait in the loop until the test pumps it, so the page cannot
    // change between press and release. The result tells what was hit, not whether a list began to
    // play.
    CDataElement* element = screen->Press(x, y);
    screen->Dispatch(element);
    screen->Release();
    return element;
  }
  // Pumps the loop on the test's thread, because the player's jumps only happen there. With
  // nothing playing it returns true at once, which the hard-key test relies on for keys that play
  // nothing.
  bool WaitEnd() {
    return loop.RunUntil([&] { return !screen->GetPlayer()->IsRunning(); }, milliseconds(5000));
  }
  CSimWidget* WidgetOf(CSimPage* layer, int buttonId) {
    return layer ? layer->FindWidget(model.Button(buttonId)) : nullptr;
  }
  // A missing widget gives "(none)" and not an empty string, because an empty text is a valid
  // result: the page number of a hidden page is expected to be "".
  std::string TextOf(int systemObject) {
    for (CSimWidget* w : screen->GetSystemLayer()->GetSystemObjectWidgets())
      if (w->GetSystemObject() == systemObject) return w->GetLabel().GetText();
    return "(none)";
  }
  void TearDown() override {
    // A failed ASSERT leaves a test early, perhaps with a 30 s delay still playing, so the player
    // is stopped here. Some tests have already called Abort themselves, so it must bear a second
    // call.
    if (screen) screen->Abort();
  }

  SimModel model;
  FakeHost host;
  FakeLoop loop;
  // Declared last so that it is destroyed first: the screen was given the model, the host and the
  // loop and must not outlive them.
  std::unique_ptr<CSimScreen> screen;
};

// Setup is not called here: the current page and the first history entry must already be there
// after construction.
TEST_F(ScreenTest, StartsOnTheHomePageWithoutAStartPage) {
  screen = std::make_unique<CSimScreen>(&model.m, nullptr, host, loop);
  EXPECT_EQ(screen->GetCurrentPage(), model.Page(SimModel::PAGE_HOME));
  EXPECT_EQ(screen->GetHistory().GetCount(), 1);
}

TEST_F(ScreenTest, LayersHoldTheWidgetsInItemOrderWithGroupMembers) {
  Start();
  CSimPage* page = screen->GetPageLayer();
  ASSERT_NE(page, nullptr);
  // The panel is the first item added to page A and group 400 the last, so the group's only member
  // ends up as the last widget.
  EXPECT_EQ(page->GetAt(0)->GetKind(), CSimWidget::SIM_PANEL);
  EXPECT_NE(WidgetOf(page, SimModel::BTN_IN_GROUP), nullptr);
  EXPECT_EQ(page->GetAt(page->GetCount() - 1)->GetElement(), model.Button(SimModel::BTN_IN_GROUP));
  // The system layer: five firm keys, page number, activity name.
  EXPECT_EQ(screen->GetSystemLayer()->GetCount(), 7);
  EXPECT_EQ(screen->GetSystemLayer()->GetSystemObjectWidgets().size(), 7u);
}

TEST_F(ScreenTest, WidgetRectanglesFollowTheViewsScale) {
  screen = std::make_unique<CSimScreen>(&model.m, model.Page(SimModel::PAGE_A), host, loop);
  screen->Setup(320, 240);  // half size
  CSimWidget* w = WidgetOf(screen->GetPageLayer(), SimModel::BTN_OVER_PANEL);
  ASSERT_NE(w, nullptr);
  // 320, 320, 50 x 50 at factor 0.5: the last pixel stays covered.
  EXPECT_EQ(w->GetRect(), (tagCanvasRect{160, 160, 25, 25}));
  // Only the rectangle is scaled; the element's own size stays in remote pixels.
  EXPECT_EQ(w->GetElementSize(), (tagDimension{50, 50}));
}

TEST_F(ScreenTest, PressWalk) {
  // Button 201 is moved onto button 200: the later item lies on top.
  model.Button(SimModel::BTN_IR_ONLY)->SetPosition(model.Button(200)->GetPosition());
  // The screen is made after the button was moved, so its layers are built from the new position.
  Start();
  // Button 200 lies at 10, 40, so the first press is at 15, 45, which both buttons cover. The
  // panel press at 480, 390 is inside the panel (300 to 499 by 300 to 399) but outside button 212,
  // which ends at 369.
  const tagPosition top = model.Button(200)->GetPosition();
  struct Case {
    const char* name;
    int x, y;
    CDataElement* expected;
  } cases[] = {
      {"topmost first", top.x + 5, top.y + 5, model.Button(SimModel::BTN_IR_ONLY)},
      {"button over a panel", 330, 330, model.Button(SimModel::BTN_OVER_PANEL)},
      {"panel is never hit", 480, 390, nullptr},
      {"group member", 15, 205, model.Button(SimModel::BTN_IN_GROUP)},
      {"system layer below", 15, 445, model.Button(500)},
      {"nothing", 630, 300, nullptr},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(screen->Press(c.x, c.y), c.expected) << c.name;
    screen->Release();
  }
}

// The list starts with a delay of 30 s, so it is certain to be still playing during the checks.
TEST_F(ScreenTest, PlayingButtonIsPassedOverAndKeepsItsLook) {
  Start();
  CSimWidget* w = WidgetOf(screen->GetPageLayer(), SimModel::BTN_LONG_DELAY);
  ASSERT_NE(w, nullptr);
  const int x = w->GetRect().x + 2, y = w->GetRect().y + 2;
  EXPECT_EQ(Click(x, y), model.Button(SimModel::BTN_LONG_DELAY));
  EXPECT_TRUE(screen->GetPlayer()->IsRunning());
  EXPECT_TRUE(w->IsPressed()) << "pressed until its list ends";
  EXPECT_EQ(screen->GetPageLayer()->GetRunning(), w);
  // Pressing it again gives nothing to play; it becomes the pressed widget.
  EXPECT_EQ(screen->Press(x, y), nullptr);
  EXPECT_EQ(screen->GetPageLayer()->GetPressed(), w);
  screen->Release();
  // The release ends the mouse press only; the running list keeps the button's pressed look.
  EXPECT_TRUE(w->IsPressed());
  // A firm key can be pressed while the list plays (its own list is dropped).
  EXPECT_EQ(screen->Press(15, 445), model.Button(500));
  screen->Release();
  screen->Abort();
}

TEST_F(ScreenTest, FirmKeyButtonCanBePressedAgainWhilePlaying) {
  CDelayAction* delay = model.m.CreateDelayAction();
  delay->SetDelay(30000);
  // The delay keeps the key's list from ending during the test. The list's first jump stays
  // queued, since this test never pumps the loop.
  model.TvKey(HK_FIRM1)->PeekActionList()->AddAction(delay);
  Start();
  EXPECT_EQ(Click(15, 445), model.Button(500));
  ASSERT_TRUE(screen->GetPlayer()->IsRunning());
  // The system page adds its five firm-key buttons first, so index 0 to 4 stand for firm keys 1 to
  // 5.
  CSimWidget* firm = screen->GetSystemLayer()->GetAt(0);
  EXPECT_EQ(screen->GetSystemLayer()->GetRunning(), firm);
  EXPECT_FALSE(firm->IsPressed()) << "a firm key is released with the mouse";
  // Unlike an ordinary button, which is passed over while its list plays, a firm key gives its
  // element again.
  EXPECT_EQ(screen->Press(15, 445), model.Button(500));
  EXPECT_TRUE(firm->IsPressed());
  screen->Release();
  screen->Abort();
}

TEST_F(ScreenTest, RunEndsAndReleasesTheButtonOfTheLeftPage) {
  Start();
  CSimWidget* w = WidgetOf(screen->GetPageLayer(), SimModel::BTN_JUMP_DELAY_JUMP);
  ASSERT_NE(w, nullptr);
  Click(w->GetRect().x + 1, w->GetRect().y + 1);
  // The list jumps to B, waits 2000 ms and jumps to C, so the checks that follow run within the
  // wait.
  ASSERT_TRUE(loop.RunUntil([&] { return screen->GetCurrentPage() == model.Page(SimModel::PAGE_B); },
                            milliseconds(3000)));
  // Page A's layer lives on while its list plays, its button still pressed.
  ASSERT_NE(screen->GetRunningLayer(), nullptr);
  EXPECT_EQ(screen->GetRunningLayer()->GetPage(), model.Page(SimModel::PAGE_A));
  EXPECT_TRUE(w->IsPressed());
  EXPECT_EQ(screen->GetPageLayer()->GetPage(), model.Page(SimModel::PAGE_B));
  ASSERT_TRUE(WaitEnd());
  EXPECT_EQ(screen->GetCurrentPage(), model.Page(SimModel::PAGE_C));
  // WaitEnd stops pumping as soon as the player reports its end, so the running layer must be gone
  // by that moment and not one call later.
  EXPECT_EQ(screen->GetRunningLayer(), nullptr);
  EXPECT_GE(host.all, 2);
}

TEST_F(ScreenTest, ScriptButtonPlaysNothingAndOtherItemsNeither) {
  Start();
  // This button does carry a jump to page B; its active script is what keeps the list from being
  // played.
  EXPECT_EQ(screen->ListForElement(model.Button(SimModel::BTN_SCRIPT)), nullptr);
  EXPECT_EQ(screen->ListForElement(nullptr), nullptr);
  EXPECT_EQ(screen->ListForElement(model.Page(SimModel::PAGE_A)), nullptr);
  EXPECT_NE(screen->ListForElement(model.Button(SimModel::BTN_JUMP_B)), nullptr);
  // Firm-key buttons play their key: own key, or the system's through it.
  EXPECT_EQ(screen->ListForElement(model.Button(500)), model.TvKey(HK_FIRM1)->PeekActionList());
  // The television's second firm key punches through, so the list comes from the system device's
  // key with the same code.
  EXPECT_EQ(screen->ListForElement(model.Button(501)),
            model.System()->FindKey(HK_FIRM2)->PeekActionList());
}

TEST_F(ScreenTest, HardKeysPlayTheirDevicesKeys) {
  struct Case {
    const char* name;
    int key;
    bool plays;
    int page;
  } cases[] = {
      {"own key", HK_VOLUMEUP, true, SimModel::PAGE_D},
      {"punched through to the system device", HK_VOLUMEDOWN, true, SimModel::PAGE_C},
      {"a key without a list", HK_POWER, false, SimModel::PAGE_A},
      {"no such key", HK_TX17EXIT, false, SimModel::PAGE_A},
  };
  for (const Case& c : cases) {
    // A new screen for each case, so that a jump made by the one before cannot pass for this one's
    // result.
    Start();
    EXPECT_EQ(screen->PressHardKey(c.key), c.plays) << c.name;
    screen->ReleaseHardKey(c.key);
    ASSERT_TRUE(WaitEnd()) << c.name;
    EXPECT_EQ(screen->GetCurrentPage(), model.Page(c.page)) << c.name;
    screen->Abort();
  }
}

TEST_F(ScreenTest, FirmHardKeyShowsItsButtonPressed) {
  Start();
  CSimWidget* firm3 = screen->GetSystemLayer()->GetAt(2);
  // Only the look is tested here, so the result, which tells whether a list plays, is left unread.
  screen->PressHardKey(HK_FIRM3);
  EXPECT_TRUE(firm3->IsPressed());
  EXPECT_FALSE(screen->GetSystemLayer()->GetAt(0)->IsPressed());
  screen->ReleaseHardKey(HK_FIRM3);
  EXPECT_FALSE(firm3->IsPressed());
  EXPECT_EQ(screen->GetSystemLayer()->GetPressed(), nullptr);
}

TEST_F(ScreenTest, SystemObjectTexts) {
  Start();
  EXPECT_EQ(TextOf(SYSTEM_OBJECT_FIRMKEY1), "Guide");
  EXPECT_EQ(TextOf(SYSTEM_OBJECT_FIRMKEY2), "Sys two") << "punch-through takes the system's label";
  // The television has five pages, but the hidden one is not counted: the total is 4, and page D
  // is number 4.
  EXPECT_EQ(TextOf(SYSTEM_OBJECT_PAGENUMBER), "1/4");
  EXPECT_EQ(TextOf(SYSTEM_OBJECT_ACTIVITYNAME), "Television");
  struct Case {
    int page;
    const char* number;
    const char* activity;
  } cases[] = {
      {SimModel::PAGE_D, "4/4", "Television"},
      {SimModel::PAGE_C, "3/4", "Television"},
      {SimModel::PAGE_HIDDEN, "", "Television"},
      {SimModel::PAGE_HOME, "1/1", "Home"},
  };
  for (const Case& c : cases) {
    // OnJump is called directly on the test's thread, so the texts can be read at once without a
    // player or a pump.
    screen->OnJump(model.Page(c.page));
    EXPECT_EQ(TextOf(SYSTEM_OBJECT_PAGENUMBER), c.number) << c.page;
    EXPECT_EQ(TextOf(SYSTEM_OBJECT_ACTIVITYNAME), c.activity) << c.page;
  }
}

TEST_F(ScreenTest, JumpToTheShownPageChangesNothing) {
  Start();
  CSimPage* before = screen->GetPageLayer();
  // Taken after Start, so that repaints asked for while setting up do not count.
  const int repaints = host.all;
  screen->OnJump(model.Page(SimModel::PAGE_A));
  EXPECT_EQ(screen->GetPageLayer(), before);
  EXPECT_EQ(host.all, repaints);
}

TEST_F(ScreenTest, PagesShownLatelyKeepTheirLayerReleased) {
  Start();
  CSimPage* first = screen->GetPageLayer();
  // A button of page A held down while the page is left.
  CSimWidget* w = WidgetOf(first, SimModel::BTN_JUMP_B);
  ASSERT_NE(w, nullptr);
  ASSERT_NE(screen->Press(w->GetRect().x + 1, w->GetRect().y + 1), nullptr);
  screen->OnJump(model.Page(SimModel::PAGE_B));
  screen->OnJump(model.Page(SimModel::PAGE_A));
  EXPECT_EQ(screen->GetPageLayer(), first);
  // The press was never released, so leaving the page has to clear it; otherwise the kept layer
  // would come back with a button stuck down.
  EXPECT_FALSE(w->IsPressed());
  EXPECT_EQ(first->GetPressed(), nullptr);
  // Many pages later the layer is made anew.
  for (int round = 0; round < 5; ++round)
    for (int page : {SimModel::PAGE_B, SimModel::PAGE_C, SimModel::PAGE_D, SimModel::PAGE_HOME})
      screen->OnJump(model.Page(page));
  // After 20 jumps the first layer may have been destroyed, so its pointer and the widget's are no
  // longer used; only the page of the shown layer is checked.
  screen->OnJump(model.Page(SimModel::PAGE_A));
  EXPECT_EQ(screen->GetPageLayer()->GetPage(), model.Page(SimModel::PAGE_A));
}

TEST_F(ScreenTest, PageQueries) {
  Start();
  struct Case {
    int page;
    int previous, next;  // 0: none
  } cases[] = {
      {SimModel::PAGE_A, SimModel::PAGE_D, SimModel::PAGE_B},
      {SimModel::PAGE_C, SimModel::PAGE_B, SimModel::PAGE_D},
      {SimModel::PAGE_D, SimModel::PAGE_C, SimModel::PAGE_A},
      {SimModel::PAGE_HIDDEN, SimModel::PAGE_C, SimModel::PAGE_D},
      {SimModel::PAGE_HOME, 0, 0},
  };
  // The hidden page is skipped as a neighbour, so C is followed by D, yet it has neighbours of its
  // own. The ends wrap around, and a device with a single page gives none instead of the page
  // itself.
  for (const Case& c : cases) {
    EXPECT_EQ(screen->GetPreviousPage(model.Page(c.page)), c.previous ? model.Page(c.previous) : nullptr)
        << c.page;
    EXPECT_EQ(screen->GetNextPage(model.Page(c.page)), c.next ? model.Page(c.next) : nullptr)
        << c.page;
  }
  EXPECT_EQ(screen->GetHomePage(), model.Page(SimModel::PAGE_HOME));
  EXPECT_EQ(screen->GetSystemPage(), model.Page(SimModel::PAGE_SYSTEM));
  EXPECT_EQ(screen->GetNextPage(nullptr), nullptr);
}

TEST(ScreenWithoutSystemPageTest, SystemLayerIsEmpty) {
  SimModel model(false);
  FakeHost host;
  FakeLoop loop;
  CSimScreen screen(&model.m, model.Page(SimModel::PAGE_A), host, loop);
  screen.Setup(SIM_SCREEN_WIDTH, SIM_SCREEN_HEIGHT);
  EXPECT_EQ(screen.GetSystemPage(), nullptr);
  // The layer exists even without a system page, just with no widgets in it.
  ASSERT_NE(screen.GetSystemLayer(), nullptr);
  EXPECT_EQ(screen.GetSystemLayer()->GetCount(), 0);
  EXPECT_EQ(screen.Press(15, 445), nullptr);
  // The firm key finds no button to show pressed; its key still plays.
  EXPECT_TRUE(screen.PressHardKey(HK_FIRM1));
  EXPECT_EQ(screen.GetSystemLayer()->GetPressed(), nullptr);
  screen.ReleaseHardKey(HK_FIRM1);
  // This test has no fixture whose TearDown would stop the player, so it does so itself before the
  // locals go.
  screen.Abort();
}

}  // namespace
