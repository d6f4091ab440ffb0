// The canvas's picture import as a user meets it when the file is no
// picture: the toolkit's file chooser and the message box are met on the
// screen (no modal hook answers them), with real input only.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "OnScreenBox.h"
#include "OnScreenWindows.h"
#include "PageViewFixture.h"
#include "model/datamodel/ImageSource.h"

using namespace canvas_test;

namespace {

// A file chosen from the button's context menu that cannot be read as a
// picture: the box names the file and says why, as the log does, and
// nothing changes.
TEST_F(PageViewTest, APictureThatCannotBeLoadedIsRefusedWithItsReasonOnScreen) {
  Open(0);
  Zoom(2);
  ClickAndRelease(ClientOf(0, {25, 45}));
  ASSERT_EQ(view->GetSelectedWidgetType(), WIDGET_BUTTON);
  const fs::path junk = dir / "not a picture.png";
  std::ofstream(junk) << "these bytes are no picture at all";
  const int history = doc->GetCommandHistory()->GetCount();

  // The kit meets the chooser and the box on the screen.
  const size_t mark = editorgui::BoxMark();
  const size_t chosen = editorgui::g_choosers->Seen().size();
  editorgui::g_choosers->Then(onscreen::TypePath(junk.string()));
  editorgui::Answer(onscreen::Return());
  {
    CPopupChoice choice(view, ID_INSERT_NORMAL_PICTURE);
    RightClick(ClientOf(0, {25, 45}));
    ASSERT_EQ(choice.popups, 1);
    ASSERT_TRUE(choice.enabled);
    ASSERT_TRUE(editorgui::g_choosers->WaitFor(chosen + 1)) << "no file chooser was answered";
    ASSERT_TRUE(editorgui::WaitForBoxes(mark, 1)) << "no message was shown";
  }
  const onscreen::tagBoxSeen box = editorgui::BoxesSince(mark)[0];
  const std::string shown = box.Whole();
  EXPECT_NE(shown.find("The picture could not be loaded (33138):"), std::string::npos) << shown;
  EXPECT_NE(shown.find(junk.string()), std::string::npos) << shown;
  EXPECT_NE(shown.find("Image data not recognised"), std::string::npos) << shown;
  EXPECT_EQ(box.kind, onscreen::BoxKind::Error);
  EXPECT_EQ(doc->GetCommandHistory()->GetCount(), history);
  EXPECT_EQ(ButtonOf(0, 0)->GetImageSource(), nullptr);
}

}  // namespace

int main(int argc, char** argv) {
  editorgui::tagProgram program;
  program.name = "editor_canvas_message_gui_test";
  program.home = "/tmp/editor_canvas_message_gui_test";
  return editorgui::Main(argc, argv, program);
}
