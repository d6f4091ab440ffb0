// The page canvas in the running editor (see EditorGuiKit.h): each test
// opens a project of its own, written by the program's save, with two
// devices of two pages of two buttons each, and drives the canvas with the
// pointer, the wheel and the keyboard only (X input events), reading what
// the canvas and the project show.
#pragma once

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <wx/menu.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "ContextMenuChoice.h"
#include "editor/propertypages/PropSheetGuiKit.h"
#include "misc/EditorRegistry.h"
#include "model/clipboard/Clipboard.h"
#include "model/undoredo/Command.h"
#include "registry/Registry.h"
#include "services/CommandIds.h"
#include "services/dnd/DragObject.h"
#include "services/dnd/EditorDragDrop.h"
#include "viewmodel/widgets/LeafWidgets.h"
#include "viewmodel/widgets/PageWidget.h"
#include "views/canvas/CanvasPane.h"
#include "views/canvas/PageView.h"

namespace canvas_test {

using namespace editorgui;

inline bool CEditorRegistryWrite(const std::string& name, std::uint32_t value) {
  registry::CRegistry reg(CEditorRegistry::GetRegistryFile());
  reg.CreateKey(CEditorRegistry::GetSettingsKey());
  return CEditorRegistry::SetRegistryValue(name, value);
}

// ---------------------------------------------------------------- the wheel

// The display's own client library, loaded by the toolkit already, and its
// test extension: for what the toolkit's simulator lacks.
struct tagXServer {
  void* display = nullptr;
  int (*fakeButton)(void*, unsigned, int, unsigned long) = nullptr;
  int (*flush)(void*) = nullptr;
  int (*autoRepeatRate)(void*, unsigned, unsigned, unsigned) = nullptr;
};

inline const tagXServer& XServer() {
  static const tagXServer server = [] {
    tagXServer s;
    void* x11 = ::dlopen("libX11.so.6", RTLD_NOW | RTLD_GLOBAL);
    void* xtst = ::dlopen("libXtst.so.6", RTLD_NOW);
    if (!x11 || !xtst) return s;
    auto open = reinterpret_cast<void* (*)(const char*)>(::dlsym(x11, "XOpenDisplay"));
    s.flush = reinterpret_cast<int (*)(void*)>(::dlsym(x11, "XFlush"));
    s.autoRepeatRate = reinterpret_cast<int (*)(void*, unsigned, unsigned, unsigned)>(
        ::dlsym(x11, "XkbSetAutoRepeatRate"));
    s.fakeButton = reinterpret_cast<int (*)(void*, unsigned, int, unsigned long)>(
        ::dlsym(xtst, "XTestFakeButtonEvent"));
    if (open && s.flush && s.fakeButton) s.display = open(nullptr);
    return s;
  }();
  return server;
}

// One notch of the wheel where the pointer is: the X server's buttons 4
// (away from the user) and 5 (towards), pressed through its test extension
// as a mouse would press them. The toolkit's simulator has no wheel.
inline bool WheelNotch(bool away) {
  const tagXServer& x = XServer();
  if (!x.display) return false;
  const unsigned button = away ? 4 : 5;
  x.fakeButton(x.display, button, 1, 0);
  x.fakeButton(x.display, button, 0, 0);
  x.flush(x.display);
  return true;
}

// A key held down repeats as a keyboard repeats it, slowly enough that a
// test knows how many presses the canvas got: one at once, then one each
// period.
constexpr std::chrono::milliseconds kRepeatPeriod{1500};

inline bool SetKeyRepeat() {
  const tagXServer& x = XServer();
  if (!x.display || !x.autoRepeatRate) return false;
  const unsigned coreKeyboard = 0x100;
  const auto period = static_cast<unsigned>(kRepeatPeriod.count());
  x.autoRepeatRate(x.display, coreKeyboard, period, period);
  x.flush(x.display);
  return true;
}

// ------------------------------------------------------------- the document

// Sees every broadcast of the document, as each of its views does.
class CBroadcastLog : public IDocumentView {
 public:
  void OnDocumentUpdate(void* sender, int hint, void*) override {
    ++broadcasts;
    lastHint = hint;
    lastSender = sender;
  }
  int broadcasts = 0;
  int lastHint = -1;
  void* lastSender = nullptr;
};

// What a drag with the pointer saw while the toolkit's drag loop ran.
struct tagDragSeen {
  int runs = 0;               // drag loops run
  bool acceptedOver = false;  // the move picture shown before the drop
};

class PageViewTest : public EditorGuiTest {
 protected:
  void SetUp() override {
    EditorGuiTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(SetKeyRepeat()) << "no keyboard settings on this display";
    // The properties window, where an earlier test left it shown, would
    // stand over the canvas: hidden from the View menu.
    if (CPropSheetMgr::GetInstance()->IsVisible()) {
      ToggleProperties();
      ASSERT_TRUE(PumpUntil([] { return ShownSheet() == nullptr; }, 5s));
    }
    OpenCanvasProject();
    if (HasFatalFailure()) return;
    doc->AddDocumentView(&updates);
    logged = true;
  }
  void TearDown() override {
    wxUIActionSimulator sim;
    sim.MouseUp();
    for (int key : {WXK_SHIFT, WXK_CONTROL}) sim.KeyUp(key);
    Pump(50ms);
    if (logged && doc) doc->RemoveDocumentView(&updates);
    logged = false;
    EditorGuiTest::TearDown();
  }

  // Devices "TV" and "DVD", each with pages "Page 0" and "Page 1" holding
  // buttons "B0" at (20, 40) and "B1" at (120, 40), 60 x 40.
  void OpenCanvasProject() {
    const fs::path file = dir / "canvas.jvf";
    {
      CEditorDoc made(*g_app);
      ASSERT_TRUE(made.OnNewDocument());
      CDataManager& m = *made.GetDataManager();
      for (int d = 0; d < 2; ++d) {
        CDeviceElement* device = m.CreateDevice(false);
        device->SetLabel(d == 0 ? "TV" : "DVD");
        m.AppendDevice(device);
        for (int p = 0; p < 2; ++p) {
          CPageElement* page = m.CreatePage();
          page->SetLabel("Page " + std::to_string(p));
          device->AddPage(page);
          for (int b = 0; b < 2; ++b) {
            CButtonElement* button = m.CreateButton();
            button->SetLabel("B" + std::to_string(b));
            button->SetPosition(tagPosition{20 + 100 * b, 40});
            button->SetDimension(tagDimension{60, 40});
            page->AddItem(button);
          }
        }
      }
      ASSERT_EQ(made.DoSave(file.string()), 0) << made.GetErrorText();
    }
    const std::size_t before = Frame()->GetChildFrames().size();
    doc = g_app->OpenDocumentFile(file.string());
    ASSERT_NE(doc, nullptr);
    ASSERT_EQ(Frame()->GetChildFrames().size(), before + 1);
    for (CChildFrame* c : Frame()->GetChildFrames())
      if (c->GetDocument() == doc) child = c;
    ASSERT_NE(child, nullptr);
    ASSERT_NE(Tree(), nullptr);
    view = Canvas();
    ASSERT_NE(view, nullptr);
    Pump(300ms);
    CDataManager& m = Model();
    system = m.GetSystemDevicePtr();
    ASSERT_NE(system, nullptr);
    systemPage = system->GetSystemPage();
    for (const char* label : {"TV", "DVD"})
      for (int d = 0; d < m.GetDeviceCountEx(false); ++d)
        if (m.GetDeviceAt(d, false)->GetLabel() == label) devices.push_back(m.GetDeviceAt(d, false));
    ASSERT_EQ(devices.size(), 2u);
    for (CDeviceElement* d : devices)
      for (int p = 0; p < 2; ++p) pages.push_back(d->GetPage(p, false));
    for (CPageElement* p : pages) ASSERT_NE(p, nullptr);
    // The whole device tree in view, from the View menu.
    ClickAt(Tree(), {4, 4});
    MenuCommand('V', {'e'});
  }

  CButtonElement* ButtonOf(int page, int index) {
    return static_cast<CButtonElement*>(pages[page]->GetItem(index, false));
  }

  // ---- pages ----
  // A page opens on the canvas (or becomes current there) with a
  // double-click on its tree item.
  void Open(CPageElement* shown) {
    OpenOnCanvas(shown);
    ASSERT_TRUE(PumpUntil([&] {
      CPageWidget* w = view->GetCurrentPageWidget();
      return w && w->GetPage() == shown;
    }, 5s)) << "the page is not current";
  }
  void Open(int page) { Open(pages[static_cast<std::size_t>(page)]); }
  // Makes a shown page current with a click on its title (scrolled into
  // view with the wheel when it is out of sight).
  void MakeCurrent(int shownIndex) {
    ASSERT_TRUE(ScrollIntoView(shownIndex));
    const tagCanvasRect title = view->GetPageWidget(shownIndex)->GetTitleRect();
    const canvas::tagCanvasPoint at = view->LogicalToClient({title.x + 10, title.y + title.height / 2});
    ClickAt(view, {at.x, at.y});
    ASSERT_EQ(view->GetCurrentPage(), shownIndex);
  }
  // The wheel scrolls until the page's title and its top-left part are in
  // the canvas's client area.
  bool ScrollIntoView(int shownIndex) {
    for (int tries = 0; tries < 40; ++tries) {
      const tagCanvasRect r = view->GetPageWidget(shownIndex)->GetRect();
      const canvas::tagCanvasPoint top = view->LogicalToClient({r.x, r.y});
      const wxSize client = view->GetClientSize();
      if (top.y >= 0 && top.y + std::min(r.height, 300) <= client.y && top.x >= 0 &&
          top.x < client.x)
        return true;
      MoveTo(view, {client.x / 2, client.y / 2});
      const bool shift = top.y >= 0 && top.y < client.y;  // sideways
      wxUIActionSimulator sim;
      if (shift) sim.KeyDown(WXK_SHIFT);
      WheelNotch(shift ? top.x < 0 : top.y < 0);
      Pump(60ms);
      if (shift) sim.KeyUp(WXK_SHIFT);
      Pump(60ms);
    }
    return false;
  }

  // ---- the zoom ----
  // Ctrl and the wheel over the canvas: away from the user zooms out.
  void ZoomWheel(bool away, int notches = 1) {
    const wxSize client = view->GetClientSize();
    MoveTo(view, {client.x / 2, client.y / 2});
    wxUIActionSimulator sim;
    sim.KeyDown(WXK_CONTROL);
    Pump(50ms);
    for (int i = 0; i < notches; ++i) {
      EXPECT_TRUE(WheelNotch(away)) << "no wheel on this display";
      Pump(80ms);
    }
    sim.KeyUp(WXK_CONTROL);
    Pump();
  }
  void Zoom(int index) {
    const int now = view->GetZoomIndex();
    if (index != now) ZoomWheel(index < now, std::abs(index - now));
    ASSERT_EQ(view->GetZoomIndex(), index);
  }

  // ---- the pointer ----
  // Client point of a page pixel on a shown page.
  wxPoint ClientOf(int shownIndex, tagPosition pagePixel) {
    CPageWidget* w = view->GetPageWidget(shownIndex);
    const tagCanvasRect inner = w->GetFrameRect();
    const float f = view->GetZoomFactor();
    const canvas::tagCanvasPoint c = view->LogicalToClient(
        {inner.x + static_cast<int>(pagePixel.x * f), inner.y + static_cast<int>(pagePixel.y * f)});
    return {c.x, c.y};
  }
  // The left button pressed at a client point, with Shift or Control held
  // while it goes down.
  void Click(wxPoint client, bool shift = false, bool control = false) {
    MoveTo(view, client);
    wxUIActionSimulator sim;
    if (shift) sim.KeyDown(WXK_SHIFT);
    if (control) sim.KeyDown(WXK_CONTROL);
    if (shift || control) Pump(50ms);
    sim.MouseDown();
    Pump();
    if (control) sim.KeyUp(WXK_CONTROL);
    if (shift) sim.KeyUp(WXK_SHIFT);
    if (shift || control) Pump(50ms);
  }
  void Release(wxPoint client) {
    MoveTo(view, client);
    wxUIActionSimulator sim;
    sim.MouseUp();
    Pump();
  }
  // A right-click: the context menu opens while the button is down.
  void RightClick(wxPoint client) {
    MoveTo(view, client);
    wxUIActionSimulator sim;
    sim.MouseDown(wxMOUSE_BTN_RIGHT);
    Pump();
    sim.MouseUp(wxMOUSE_BTN_RIGHT);
    Pump();
  }
  void ClickAndRelease(wxPoint client) {
    Click(client);
    Release(client);
  }

  // With the left button held down at `from`, the pointer moves far enough
  // to start a drag, then along `path` (client points of the canvas) and
  // lets go at its end. Once the toolkit's drag loop holds the program, the
  // pointer's moves come from a timer; `atEnd` runs at the last point
  // before the button goes up.
  tagDragSeen DragAway(wxPoint from, std::vector<wxPoint> path,
                       const std::function<void()>& atEnd = {}, bool drop = true) {
    return DragIn(view, from, std::move(path), atEnd, drop);
  }
  // The same in any window (the points in its client area); without a drop
  // the drag is given up with Escape.
  tagDragSeen DragIn(wxWindow* window, wxPoint from, std::vector<wxPoint> path,
                     const std::function<void()>& atEnd = {}, bool drop = true) {
    std::vector<wxPoint> screen;
    for (const wxPoint& p : path) screen.push_back(window->ClientToScreen(p));
    // The last point again, so that the target has answered it.
    screen.push_back(screen.back());
    tagDragSeen seen;
    bool inLoop = false, started = false, released = false, done = false;
    wxPoint lastBodyMove;
    std::size_t step = 0;
    wxTimer pointer;
    pointer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
      const CEditorOleDropSource* source = GetActiveEditorDropSource();
      if (source && !inLoop) ++seen.runs;
      inLoop = source != nullptr;
      if (!started) {
        started = source != nullptr;
        return;
      }
      wxUIActionSimulator sim;
      if (step < screen.size()) {
        sim.MouseMove(screen[step]);
      } else if (!released) {
        seen.acceptedOver = source && source->GetShownCursor() == DRAG_CURSOR_MOVE;
        if (atEnd) atEnd();
        if (!drop) sim.Char(WXK_ESCAPE);
        sim.MouseUp();
        released = true;
      } else if (!source) {
        // The move that started the drag waits for the pointer to stand
        // where it was sent.
        sim.MouseMove(lastBodyMove);
        done = true;
      } else if (step > screen.size() + 50) {
        sim.Char(WXK_ESCAPE);  // a lost drop does not hang the test
      }
      ++step;
    });
    pointer.Start(40);
    // Past the drag threshold; the move that starts the drag returns when
    // the drag is over.
    wxUIActionSimulator sim;
    for (int k = 1; k <= 4 && !started; ++k) {
      lastBodyMove = window->ClientToScreen(from + wxPoint(6 * k, 6 * k));
      sim.MouseMove(lastBodyMove);
      Pump(60ms);
    }
    EXPECT_TRUE(started) << "no drag started";
    if (!started) sim.MouseUp();
    EXPECT_TRUE(!started || PumpUntil([&] { return done; }, 15s)) << "the drag did not end";
    pointer.Stop();
    Pump();
    return seen;
  }

  // ---- keys ----
  // A key pressed and let go with modifiers held, in the window with the
  // keyboard.
  void Press(int code, bool control = false, bool shift = false) {
    int modifiers = wxMOD_NONE;
    if (control) modifiers |= wxMOD_CONTROL;
    if (shift) modifiers |= wxMOD_SHIFT;
    Key(code, modifiers);
  }
  // A key held down until the keyboard has repeated it to `presses`
  // presses (half a period after the last one).
  void KeyDown(int code, int presses = 1) {
    wxUIActionSimulator sim;
    sim.KeyDown(code);
    Pump(presses > 1 ? kRepeatPeriod * (presses - 1) + kRepeatPeriod / 2 : 80ms);
  }
  void KeyUp(int code) {
    wxUIActionSimulator sim;
    sim.KeyUp(code);
    Pump();
  }

  CBroadcastLog updates;
  bool logged = false;
  CPageView* view = nullptr;
  CDeviceElement* system = nullptr;
  CPageElement* systemPage = nullptr;
  std::vector<CDeviceElement*> devices;
  std::vector<CPageElement*> pages;  // TV 0, TV 1, DVD 0, DVD 1
};

// The canvas's context menu as a user meets it (see ContextMenuChoice.h).
class CPopupChoice : public CContextMenuChoice {
 public:
  // command 0: only look.
  CPopupChoice(wxWindow* window, int command)
      : CContextMenuChoice(window, command, [](int id) { return canvas::FromMenuId(id); }) {}
};

}  // namespace canvas_test
