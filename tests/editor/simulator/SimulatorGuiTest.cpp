// The simulator window used as a user uses it: real clicks on the screen,
// on the hard keys and on the close button, Ctrl+Print Screen, and what the
// screen then shows.
#include <gtest/gtest.h>
#include <wx/clipbrd.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/uiaction.h>
#include <wx/wx.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>

#include "GuiKit.h"
#include "SimFixture.h"
#include "editor/services/dnd/WxTestEnv.h"
#include "linkwell/RemoteSettings.h"
#include "services/CommandIds.h"
#include "simulator/ui/SimHardKey.h"
#include "simulator/ui/SimView.h"
#include "simulator/ui/SimulatorDlg.h"

namespace fs = std::filesystem;
using namespace std::chrono;
using guikit::Pump;
using simtest::SimModel;

namespace {

class SimulatorGui : public ::testing::Test {
 protected:
  // Opens the window modally and runs the body inside its modal loop. A
  // window the body left open is closed afterwards as a user closes it, with
  // Escape; the result is then -1, otherwise the window's own.
  int Run(const std::function<void(CSimulatorDlg&)>& body) {
    CSimulatorDlg dialog(nullptr, &model.m, 1400, model.Page(SimModel::PAGE_A));
    EXPECT_TRUE(dialog.IsReady());
    if (!dialog.IsReady()) return -1;
    bool ran = false, leftOpen = false;
    dialog.CallAfter([&] {
      Pump(200ms);
      body(dialog);
      ran = true;
      leftOpen = dialog.IsModal();
      // No window manager runs on the test's display: the window is brought
      // up and given the keyboard as a click on it would.
      for (int attempt = 0; attempt < 3 && dialog.IsModal(); ++attempt) {
        dialog.Raise();
        WaitFor([&] { return dialog.IsActive(); }, milliseconds(2000));
        sim.Char(WXK_ESCAPE);
        WaitFor([&] { return !dialog.IsModal(); }, milliseconds(3000));
      }
      EXPECT_FALSE(dialog.IsModal()) << "Escape did not close the simulator";
    });
    const int result = dialog.ShowModal();
    EXPECT_TRUE(ran);
    return leftOpen ? -1 : result;
  }
  void ClickAt(const wxPoint& screen) {
    sim.MouseMove(screen);
    Pump(60ms);
    sim.MouseDown();
    Pump(60ms);
    sim.MouseUp();
    Pump(60ms);
  }
  // The left button pressed (and held) on the middle of a hard key.
  CSimHardKey* PressKey(CSimulatorDlg& dlg, int hardKey) {
    CSimHardKey* key = dlg.GetHardKey(hardKey);
    if (!key) return nullptr;
    const wxRect r = key->GetScreenRect();
    sim.MouseMove(r.GetPosition() + wxPoint(r.width / 2, r.height / 2));
    Pump(60ms);
    sim.MouseDown();
    Pump(60ms);
    return key;
  }
  // The centre of a button of the page shown, in screen pixels.
  wxPoint ButtonOnScreen(CSimView* view, int buttonId) {
    CSimPage* layer = view->GetScreen().GetPageLayer();
    CSimWidget* w = layer ? layer->FindWidget(model.Button(buttonId)) : nullptr;
    EXPECT_NE(w, nullptr) << buttonId;
    if (!w) return {};
    const tagCanvasRect r = w->GetRect();
    return view->ClientToScreen(wxPoint(r.x + r.width / 2, r.y + r.height / 2));
  }
  bool WaitFor(const std::function<bool()>& done, milliseconds limit) {
    const auto end = steady_clock::now() + limit;
    while (!done()) {
      if (steady_clock::now() > end) return false;
      Pump(10ms);
    }
    return true;
  }
  // A right click on the skin's body opens the context menu; the item is
  // chosen by its underlined letter once the menu shows (the menu runs its
  // own loop, so the key goes from inside it).
  bool ChooseFromContextMenu(CSimulatorDlg& dlg, char letter) {
    bool opened = false;
    auto onOpen = [&](wxMenuEvent& event) {
      opened = true;
      dlg.CallAfter([this, letter] {
        Pump(100ms);
        sim.Char(letter);
      });
      event.Skip();
    };
    dlg.Bind(wxEVT_MENU_OPEN, onOpen);
    dlg.Raise();
    Pump(100ms);
    const wxSize size = dlg.GetSize();
    sim.MouseMove(dlg.ClientToScreen(wxPoint(size.x * 900 / 1209, size.y * 700 / 789)));
    Pump(60ms);
    sim.MouseClick(wxMOUSE_BTN_RIGHT);
    WaitFor([&] { return opened; }, milliseconds(3000));
    Pump(300ms);
    dlg.Unbind(wxEVT_MENU_OPEN, onOpen);
    return opened;
  }
  SimModel model;
  wxUIActionSimulator sim;
};

TEST_F(SimulatorGui, ClickPlaysCodesDelayAndJumpLikeTheRemote) {
  const fs::path sendLog = linkwell::GetRemoteFolderSetting() / "IrLog.txt";
  std::error_code ec;
  fs::remove(sendLog, ec);
  Run([&](CSimulatorDlg& dlg) {
    CSimView* view = dlg.GetView();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->GetPaintedPage(), model.Page(SimModel::PAGE_A));
    CSimWidget* w =
        view->GetScreen().GetPageLayer()->FindWidget(model.Button(SimModel::BTN_CODES_THEN_B));
    ASSERT_NE(w, nullptr);
    const wxPoint at = ButtonOnScreen(view, SimModel::BTN_CODES_THEN_B);
    sim.MouseMove(at);
    Pump(60ms);
    const auto pressed = steady_clock::now();
    sim.MouseDown();
    Pump(20ms);
    sim.MouseUp();
    // The button shows pressed while its list plays.
    ASSERT_TRUE(WaitFor([&] { return view->GetScreen().GetPlayer()->IsRunning(); },
                        milliseconds(2000)));
    EXPECT_TRUE(w->IsPressed());
    ASSERT_TRUE(WaitFor([&] { return view->GetCurrentPage() == model.Page(SimModel::PAGE_B); },
                        milliseconds(3000)));
    EXPECT_GE(steady_clock::now() - pressed, milliseconds(300));
    // (Page A's layer, and the widget w with it, goes when the run ends.)
    ASSERT_TRUE(WaitFor([&] { return !view->GetScreen().GetPlayer()->IsRunning(); },
                        milliseconds(2000)));
    Pump(100ms);
    EXPECT_EQ(view->GetScreen().GetRunningLayer(), nullptr) << "the pressed look ends with the run";
    // The window painted page B, whose picture has the green panel.
    EXPECT_EQ(view->GetPaintedPage(), model.Page(SimModel::PAGE_B));
    const wxImage shown = view->RenderBitmap().ConvertToImage();
    EXPECT_EQ(wxColour(shown.GetRed(320, 300), shown.GetGreen(320, 300), shown.GetBlue(320, 300)),
              wxColour(0, 200, 0));
  });
  EXPECT_FALSE(fs::exists(sendLog) && fs::file_size(sendLog) > 0)
      << "the simulator sends nothing to the remote";
}

TEST_F(SimulatorGui, AliasPlaysTheOtherButtonAndBackReturns) {
  Run([&](CSimulatorDlg& dlg) {
    CSimView* view = dlg.GetView();
    ASSERT_NE(view, nullptr);
    // Page D's button jumps to B: played through the alias on page A.
    ClickAt(ButtonOnScreen(view, SimModel::BTN_ALIAS_OTHER));
    ASSERT_TRUE(WaitFor([&] { return view->GetCurrentPage() == model.Page(SimModel::PAGE_B); },
                        milliseconds(3000)));
    ASSERT_TRUE(WaitFor([&] { return !view->GetScreen().GetPlayer()->IsRunning(); },
                        milliseconds(2000)));
    ClickAt(ButtonOnScreen(view, SimModel::BTN_BACK_ON_B));
    EXPECT_TRUE(WaitFor([&] { return view->GetCurrentPage() == model.Page(SimModel::PAGE_A); },
                        milliseconds(3000)));
  });
}

TEST_F(SimulatorGui, HardKeyPlaysItsList) {
  Run([&](CSimulatorDlg& dlg) {
    CSimHardKey* key = PressKey(dlg, HK_VOLUMEUP);
    ASSERT_NE(key, nullptr);
    EXPECT_TRUE(key->IsPressed());
    sim.MouseUp();
    Pump(60ms);
    EXPECT_FALSE(key->IsPressed());
    EXPECT_TRUE(WaitFor(
        [&] { return dlg.GetView()->GetCurrentPage() == model.Page(SimModel::PAGE_D); },
        milliseconds(3000)));
  });
}

TEST_F(SimulatorGui, HardKeyReleasedOutsideIsReleased) {
  Run([&](CSimulatorDlg& dlg) {
    CSimHardKey* key = PressKey(dlg, HK_FIRM3);
    ASSERT_NE(key, nullptr);
    const wxRect r = key->GetScreenRect();
    EXPECT_TRUE(key->IsPressed());
    EXPECT_TRUE(dlg.GetView()->GetScreen().GetSystemLayer()->GetAt(2)->IsPressed());
    sim.MouseMove(r.GetPosition() + wxPoint(r.width / 2, -40));
    Pump(60ms);
    sim.MouseUp();
    Pump(60ms);
    EXPECT_FALSE(key->IsPressed());
    EXPECT_FALSE(dlg.GetView()->GetScreen().GetSystemLayer()->GetAt(2)->IsPressed());
  });
}

TEST_F(SimulatorGui, CloseButtonClosesOnlyWhenReleasedOnIt) {
  const int result = Run([&](CSimulatorDlg& dlg) {
    const tagCanvasRect c = dlg.GetLayout().close;
    const wxPoint centre = dlg.ClientToScreen(wxPoint(c.x + c.width / 2, c.y + c.height / 2));
    // Pressed on it, released away from it: stays open.
    sim.MouseMove(centre);
    Pump(60ms);
    sim.MouseDown();
    Pump(60ms);
    EXPECT_TRUE(dlg.IsClosePressed());
    sim.MouseMove(centre + wxPoint(60, 60));
    Pump(60ms);
    sim.MouseUp();
    Pump(100ms);
    EXPECT_TRUE(dlg.IsModal()) << "released outside the close button";
    // Pressed and released on it: closes.
    sim.MouseMove(centre);
    Pump(60ms);
    sim.MouseDown();
    Pump(60ms);
    EXPECT_TRUE(dlg.IsClosePressed());
    sim.MouseUp();
    Pump(60ms);
    Pump(100ms);
    EXPECT_FALSE(dlg.IsModal());
  });
  EXPECT_EQ(result, 0) << "closed by the close button, not by the test";
}

TEST_F(SimulatorGui, CtrlPrintScreenCopiesTheScreen) {
  Run([&](CSimulatorDlg& dlg) {
    CSimView* view = dlg.GetView();
    ASSERT_NE(view, nullptr);
    if (wxTheClipboard->Open()) {
      wxTheClipboard->Clear();
      wxTheClipboard->Close();
    }
    dlg.Raise();
    view->SetFocus();
    Pump(100ms);
    sim.Char(WXK_PRINT, wxMOD_CONTROL);
    Pump(200ms);
    bool copied = false;
    wxBitmapDataObject data;
    if (wxTheClipboard->Open()) {
      copied = wxTheClipboard->IsSupported(wxDF_BITMAP) && wxTheClipboard->GetData(data);
      wxTheClipboard->Close();
    }
    if (!copied) {
      // Some desktops keep Print Screen to themselves: the menu copies too.
      ChooseFromContextMenu(dlg, 'c');
      ASSERT_TRUE(wxTheClipboard->Open());
      copied = wxTheClipboard->GetData(data);
      wxTheClipboard->Close();
    }
    ASSERT_TRUE(copied);
    const wxImage got = data.GetBitmap().ConvertToImage();
    const wxImage expected = view->RenderBitmap().ConvertToImage();
    ASSERT_EQ(got.GetWidth(), 640);
    ASSERT_EQ(got.GetHeight(), 480);
    EXPECT_EQ(0, memcmp(got.GetData(), expected.GetData(), 640 * 480 * 3))
        << "the clipboard holds the simulated screen";
  });
}

TEST_F(SimulatorGui, TheContextMenuOpensWithoutToolkitComplaintsAndCloses) {
  // A toolkit check that fails while the menu is built fails this test.
  bool opened = false;
  const int result = Run([&](CSimulatorDlg& dlg) {
    opened = ChooseFromContextMenu(dlg, 'l');
    Pump(100ms);
    EXPECT_FALSE(dlg.IsModal()) << "Close in the context menu ends the window";
  });
  EXPECT_TRUE(opened);
  EXPECT_EQ(result, 0) << "closed by the menu, not by the test";
}

TEST_F(SimulatorGui, OtherModelsHaveNoPictureAndShowNothing) {
  for (int product : {6200, 0}) {
    CSimulatorDlg dialog(nullptr, &model.m, product, nullptr);
    EXPECT_FALSE(dialog.IsReady()) << product;
    EXPECT_EQ(dialog.GetView(), nullptr) << product;
    EXPECT_FALSE(RunSimulatorDialog(nullptr, &model.m, product, nullptr)) << product;
  }
}

TEST_F(SimulatorGui, Screenshot) {
  Run([&](CSimulatorDlg& dlg) {
    dlg.Raise();
    Pump(200ms);
    // Where the window really lies: its client origin on the display.
    const wxRect rect(dlg.ClientToScreen(wxPoint(0, 0)), dlg.GetSize());
    wxBitmap shot(rect.GetSize());
    {
      wxScreenDC screen;
      wxMemoryDC memory(shot);
      memory.Blit(0, 0, rect.width, rect.height, &screen, rect.x, rect.y);
    }
    const char* home = std::getenv("KP_TEST_HOME");
    const fs::path dir = fs::path(home ? home : ".") / "artifacts";
    fs::create_directories(dir);
    EXPECT_TRUE(shot.SaveFile((dir / "simulator.png").string(), wxBITMAP_TYPE_PNG));
    // The picture's body is on the display, not the desktop behind it.
    const wxImage image = shot.ConvertToImage();
    const wxPoint body(rect.width * 900 / 1209, rect.height * 700 / 789);
    EXPECT_LT(image.GetRed(body.x, body.y), 120);
  });
}

}  // namespace
