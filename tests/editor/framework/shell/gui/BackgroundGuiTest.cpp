// The main window's area behind the project windows, as the screen shows
// it: grey (197 in each channel) with the program's picture at its own size
// in the middle, while no project is open, again once the last one closes,
// and centred again after the window was resized (also through a height of
// nothing). The pixels are read back from the screen; projects are opened
// and closed with the keyboard.
//
// The tests run in their order and build on each other.
#include <gtest/gtest.h>
#include <wx/aui/framemanager.h>
#include <wx/image.h>

#include <cstdlib>
#include <sstream>
#include <string>

#include "EditorGuiKit.h"
#include "OnScreenWindows.h"
#include "WindowRules.h"

using namespace editorgui;

namespace {

constexpr int kGrey = 197;
// Rounding of the picture's soft edges when it is drawn over the grey.
constexpr int kTolerance = 8;

// What the screen shows in `area` (screen coordinates).
wxImage ScreenPixels(const wxRect& area) {
  Pump(200ms);
  wxBitmap shot(area.GetSize());
  wxScreenDC screen;
  // The screen's surface keeps what it read last unless told of the change.
  if (void* context = screen.GetImpl()->GetCairoContext())
    cairo_surface_mark_dirty(cairo_get_target(static_cast<cairo_t*>(context)));
  {
    wxMemoryDC memory(shot);
    memory.Blit(0, 0, area.width, area.height, &screen, area.x, area.y);
  }
  return shot.ConvertToImage();
}

// The main window's centre area (what the tool bars and the docked
// toolboxes leave), in screen coordinates; empty unless exactly one window
// is shown there.
wxRect CentreArea() {
  CMainFrame* frame = g_app->GetMainFrame();
  wxAuiManager* dock = wxAuiManager::GetManager(frame);
  if (!dock) return {};
  wxRect centre;
  wxWindow* found = nullptr;
  int shown = 0;
  wxAuiPaneInfoArray& panes = dock->GetAllPanes();
  for (std::size_t i = 0; i < panes.GetCount(); ++i)
    if (const wxAuiPaneInfo& pane = panes.Item(i);
        pane.dock_direction == wxAUI_DOCK_CENTER && pane.IsShown() && pane.window &&
        MappedOnScreen(pane.window) && pane.window != found) {
      found = pane.window;
      ++shown;
      centre = pane.window->GetScreenRect();
    }
  return shown == 1 ? centre : wxRect();
}

// The picture as the user sees it: over the grey.
wxImage PictureOverGrey() {
  wxImage picture = g_app->GetMainFrame()->GetBackgroundPicture().ConvertToImage();
  if (!picture.IsOk()) return picture;
  if (!picture.HasAlpha()) picture.InitAlpha();
  wxImage over(picture.GetWidth(), picture.GetHeight());
  for (int y = 0; y < picture.GetHeight(); ++y)
    for (int x = 0; x < picture.GetWidth(); ++x) {
      const int a = picture.GetAlpha(x, y);
      auto mix = [a](int c) {
        return static_cast<unsigned char>((c * a + kGrey * (255 - a)) / 255);
      };
      over.SetRGB(x, y, mix(picture.GetRed(x, y)), mix(picture.GetGreen(x, y)),
                  mix(picture.GetBlue(x, y)));
    }
  return over;
}

bool Near(const wxImage& image, int x, int y, int r, int g, int b) {
  return std::abs(image.GetRed(x, y) - r) <= kTolerance &&
         std::abs(image.GetGreen(x, y) - g) <= kTolerance &&
         std::abs(image.GetBlue(x, y) - b) <= kTolerance;
}

std::string Pixel(const wxImage& image, int x, int y) {
  std::ostringstream o;
  o << "(" << x << "," << y << ") is " << int(image.GetRed(x, y)) << "/"
    << int(image.GetGreen(x, y)) << "/" << int(image.GetBlue(x, y));
  return o.str();
}

// Every pixel of the centre area: grey, and the picture with its top left
// corner at ((width - picture width) div 2, (height - picture height) div 2).
// The first pixels that differ, or an empty text.
std::string BackgroundFault() {
  const wxRect area = CentreArea();
  if (area.IsEmpty()) return "no single window fills the centre area";
  const wxImage screen = ScreenPixels(area);
  const wxImage picture = PictureOverGrey();
  if (!picture.IsOk()) return "the program has no picture";
  const int left = (area.width - picture.GetWidth()) / 2;
  const int top = (area.height - picture.GetHeight()) / 2;
  std::ostringstream fault;
  int wrong = 0;
  for (int y = 0; y < area.height; ++y)
    for (int x = 0; x < area.width; ++x) {
      const int px = x - left, py = y - top;
      const bool inPicture =
          px >= 0 && py >= 0 && px < picture.GetWidth() && py < picture.GetHeight();
      const bool ok = inPicture ? Near(screen, x, y, picture.GetRed(px, py),
                                       picture.GetGreen(px, py), picture.GetBlue(px, py))
                                : Near(screen, x, y, kGrey, kGrey, kGrey);
      if (!ok && wrong++ < 5)
        fault << Pixel(screen, x, y) << (inPicture ? " (picture)" : " (grey)") << "; ";
    }
  if (wrong) fault << wrong << " pixels of " << area.width * area.height << " in " << Where(area);
  return fault.str();
}

// The picture is something to see: it differs from the grey somewhere.
TEST(Background, ThePictureIsNotBlank) {
  const wxImage picture = PictureOverGrey();
  ASSERT_TRUE(picture.IsOk());
  EXPECT_EQ(picture.GetWidth(), 192);
  EXPECT_EQ(picture.GetHeight(), 192);
  int visible = 0;
  for (int y = 0; y < picture.GetHeight(); ++y)
    for (int x = 0; x < picture.GetWidth(); ++x)
      visible += !Near(picture, x, y, kGrey, kGrey, kGrey);
  EXPECT_GT(visible, 1000);
}

TEST(Background, ShownAtStartWithNoProject) {
  CMainFrame* frame = g_app->GetMainFrame();
  ASSERT_TRUE(frame->GetChildFrames().empty());
  frame->Raise();
  Pump(300ms);
  Shot("background-01-start");
  EXPECT_EQ(BackgroundFault(), "");
  // It fills what the bars leave: the whole width without a docked toolbox
  // (less the dock's frame line on each side).
  EXPECT_GE(CentreArea().width, frame->GetClientSize().x - 2);
}

TEST(Background, ProjectsCoverItAndItComesBackWhenTheLastCloses) {
  CMainFrame* frame = g_app->GetMainFrame();
  for (int open = 1; open <= 2; ++open) {
    // Ctrl+N; the product chooser, when there is one, taken as it comes.
    frame->Raise();
    PumpUntil([frame] { return frame->IsActive(); }, 2s);
    onscreen::CDialogWatch chooser;
    chooser.Then<wxDialog>([](wxDialog*) { Key(WXK_RETURN); });
    Key('N', wxMOD_CONTROL);
    ASSERT_TRUE(
        PumpUntil([&] { return frame->GetChildFrames().size() == std::size_t(open); }, 20s));
  }
  ASSERT_TRUE(PumpUntil([] { return !CentreArea().IsEmpty(); }, 5s));
  CChildFrame* child = frame->GetActiveChildFrame();
  ASSERT_NE(child, nullptr);
  // The project window is what the centre shows now.
  EXPECT_TRUE(CentreArea().Contains(child->GetDeviceTreePane()->GetScreenRect()));
  EXPECT_NE(BackgroundFault(), "");
  Shot("background-02-projects");

  // One closed: the other still covers it.
  Key('W', wxMOD_CONTROL);
  ASSERT_TRUE(PumpUntil([&] { return frame->GetChildFrames().size() == 1; }, 20s));
  ASSERT_TRUE(PumpUntil([] { return !CentreArea().IsEmpty(); }, 5s));
  EXPECT_NE(BackgroundFault(), "");
  Key('W', wxMOD_CONTROL);
  ASSERT_TRUE(PumpUntil([&] { return frame->GetChildFrames().empty(); }, 20s));
  std::string fault;
  PumpUntil(
      [&] {
        fault = BackgroundFault();
        return fault.empty();
      },
      5s);
  Shot("background-03-closed");
  EXPECT_EQ(fault, "");
}

// Resized smaller, through no height at all, and back: the picture stays in
// the middle of what is there.
TEST(Background, CentredAgainAfterAResize) {
  CMainFrame* frame = g_app->GetMainFrame();
  const wxRect was = frame->GetRect();
  struct Row {
    const char* name;
    wxSize size;
  };
  const Row rows[] = {
      {"smaller", {700, 520}},
      {"no height", {700, 0}},
      {"back", {was.width, was.height}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // What a window manager does when the user drags the frame's edge.
    frame->SetSize(was.x, was.y, row.size.x, row.size.y);
    Pump(300ms);
    if (row.size.y == 0) continue;  // nothing there to look at
    std::string fault;
    PumpUntil(
        [&] {
          fault = BackgroundFault();
          return fault.empty();
        },
        5s);
    EXPECT_EQ(fault, "");
  }
  Shot("background-04-resized");
}

}  // namespace

int main(int argc, char** argv) {
  editorgui::tagProgram program;
  program.name = "test_background_gui";
  program.home = "/tmp/kp-background-gui";
  program.artifacts = KP_BACKGROUND_ARTIFACTS;
  return editorgui::Main(argc, argv, program);
}
