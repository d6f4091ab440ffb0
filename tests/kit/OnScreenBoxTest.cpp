// The message boxes of a window met as a user meets them: a box opened by a
// real click on a button is found on the screen, read, and answered by its
// keys; the answer the window gets is the button the key stands for.
#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/frame.h>
#include <wx/msgdlg.h>

#include "GuiKit.h"
#include "OnScreenBox.h"
#include "editor/services/dnd/WxTestEnv.h"

namespace {

class OnScreenBoxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    frame = new wxFrame(nullptr, wxID_ANY, "Boxes", wxPoint(50, 50), wxSize(300, 200));
    button = new wxButton(frame, wxID_ANY, "Ask");
    button->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
      wxMessageDialog box(frame, "Save the changes?", "Kelvora Plus",
                          wxYES_NO | wxCANCEL | wxICON_QUESTION);
      answers.push_back(box.ShowModal());
    });
    frame->Show();
    guikit::PumpUntil([this] { return frame->IsShownOnScreen(); });
  }
  void TearDown() override { frame->Destroy(); }
  wxFrame* frame = nullptr;
  wxButton* button = nullptr;
  std::vector<int> answers;
};

TEST_F(OnScreenBoxTest, EachKeyGivesItsButtonsAnswer) {
  struct Case {
    onscreen::tagBoxKey key;
    int answer;
  };
  const Case cases[] = {
      {onscreen::Mnemonic('Y'), wxID_YES},
      {onscreen::Mnemonic('N'), wxID_NO},
      {onscreen::Escape(), wxID_CANCEL},
  };
  onscreen::CBoxAnswerer boxes;
  for (const Case& c : cases) boxes.Then(c.key);
  for (size_t i = 0; i < std::size(cases); ++i) guikit::ClickOn(button);
  ASSERT_TRUE(boxes.WaitFor(std::size(cases)));
  ASSERT_EQ(answers.size(), std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(answers[i], cases[i].answer) << i;
    const onscreen::tagBoxSeen& seen = boxes.Seen()[i];
    EXPECT_TRUE(seen.closed) << i;
    EXPECT_NE(seen.Whole().find("Save the changes?"), std::string::npos) << seen.Whole();
    EXPECT_EQ(seen.kind, onscreen::BoxKind::Question);
  }
}

}  // namespace
