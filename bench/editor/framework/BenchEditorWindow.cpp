// What a user waits for in the editor's window with its views (device tree,
// page canvas, properties window shown), in projects of 1k, 12k and 48k
// buttons (devices of 20 pages of 25 buttons): a click that selects a
// button, a double-click that opens a page, Ctrl+A, a device copied and
// pasted in the tree, 15 wheel notches over the canvas and over the tree
// (sent at once, as a fast turn of the wheel sends them), the same 15 over
// the tree one at a time (each handled and drawn before the next, as a
// slow turn), and a button cut and the cut undone; and one idle pass,
// which every input pays once it has been handled. Every action is real
// input (X test events) into the program's own start-up and windows; its
// time runs from the input until the program has handled it, run its idle
// work and drawn the result. Each figure is the median of several runs,
// with the process's CPU time beside the wall time; an action should cost
// what its page or selection costs, so the 48k figure is also given over
// the 1k one.
//
// Needs a display (scripts/bench gives it one).
// bench_editor_window [--runs N] [buttons...]
#include <dlfcn.h>
#include <time.h>
#include <wx/evtloop.h>
#include <wx/toplevel.h>
#include <wx/treectrl.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "BenchTiming.h"
#include "ProjectMaker.h"
#include "framework/shell/core/EditorDoc.h"
#include "framework/shell/ui/ChildFrame.h"
#include "framework/shell/ui/EditorApp.h"
#include "framework/shell/ui/EditorViews.h"
#include "framework/shell/ui/MainFrame.h"
#include "model/clipboard/Clipboard.h"
#include "model/datamanager/DataManager.h"
#include "model/datamodel/ButtonElement.h"
#include "model/datamodel/DeviceElement.h"
#include "model/datamodel/PageElement.h"
#include "model/undoredo/Command.h"
#include "propertypages/PropSheetMgr.h"
#include "viewmodel/widgets/PageWidget.h"
#include "views/canvas/PageView.h"
#include "views/devicetree/DeviceTreeWindow.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using benchtiming::Median;

double CpuNow() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// ------------------------------------------------------------ the event loop

// Handles what is queued: X events, posted events, idle work.
void Dispatch() {
  wxTheApp->ProcessPendingEvents();
  if (wxEventLoopBase* loop = wxEventLoopBase::GetActive()) loop->YieldFor(wxEVT_CATEGORY_ALL);
}

bool Busy() { return wxTheApp->Pending() || wxTheApp->HasPendingEvents(); }

// Until the program has nothing left to do and every shown window has
// drawn what changed.
void Settle() {
  for (int quiet = 0; quiet < 2;) {
    Dispatch();
    for (wxWindow* top : wxTopLevelWindows)
      if (top->IsShown()) top->Update();
    quiet = Busy() ? 0 : quiet + 1;
  }
}

template <class Done>
bool Wait(Done done, std::chrono::milliseconds limit = std::chrono::seconds(60)) {
  const auto until = Clock::now() + limit;
  // Nothing is handed over while nothing is queued: the program's idle work
  // runs once after what came, as in its own event loop.
  bool dispatched = false;
  while (!done()) {
    if (Clock::now() > until) return false;
    if (Busy() || !dispatched) {
      Dispatch();
      dispatched = true;
    } else {
      std::this_thread::sleep_for(std::chrono::microseconds(200));
      dispatched = false;
    }
  }
  return true;
}

void Pump(std::chrono::milliseconds time) {
  Wait([] { return false; }, time);
}

struct tagCost {
  double wall = -1;
  double cpu = 0;
};

// The input, then the wait until `done` holds and the program has settled.
template <class Done>
tagCost Timed(const std::function<void()>& input, Done done) {
  Settle();
  tagCost c;
  const double cpu0 = CpuNow();
  const auto t0 = Clock::now();
  input();
  if (!Wait(done)) return c;
  Settle();
  c.wall = std::chrono::duration<double>(Clock::now() - t0).count();
  c.cpu = CpuNow() - cpu0;
  return c;
}

// ------------------------------------------------------------------ input

// The X server's test extension, reached through the libraries the toolkit
// loaded: each input goes out at once, with no wait of its own (the
// toolkit's simulator waits after every event, which would be timed too).
class CXTest {
 public:
  static CXTest& Get() {
    static CXTest x;
    return x;
  }
  bool IsOpen() const { return m_display != nullptr; }
  void Button(unsigned button, bool down) { m_button(m_display, button, down, 0); }
  void Key(unsigned long keysym, bool down) {
    m_key(m_display, m_keycode(m_display, keysym), down, 0);
  }
  void Move(int x, int y) { m_motion(m_display, -1, x, y, 0); }
  void Flush() { m_flush(m_display); }

 private:
  CXTest() {
    void* x11 = ::dlopen("libX11.so.6", RTLD_NOW | RTLD_GLOBAL);
    void* xtst = ::dlopen("libXtst.so.6", RTLD_NOW);
    if (!x11 || !xtst) return;
    auto open = reinterpret_cast<void* (*)(const char*)>(::dlsym(x11, "XOpenDisplay"));
    m_flush = reinterpret_cast<int (*)(void*)>(::dlsym(x11, "XFlush"));
    m_keycode =
        reinterpret_cast<unsigned char (*)(void*, unsigned long)>(::dlsym(x11, "XKeysymToKeycode"));
    m_button = reinterpret_cast<int (*)(void*, unsigned, int, unsigned long)>(
        ::dlsym(xtst, "XTestFakeButtonEvent"));
    m_key = reinterpret_cast<int (*)(void*, unsigned, int, unsigned long)>(
        ::dlsym(xtst, "XTestFakeKeyEvent"));
    m_motion = reinterpret_cast<int (*)(void*, int, int, int, unsigned long)>(
        ::dlsym(xtst, "XTestFakeMotionEvent"));
    if (open && m_flush && m_keycode && m_button && m_key && m_motion) m_display = open(nullptr);
  }
  void* m_display = nullptr;
  int (*m_flush)(void*) = nullptr;
  unsigned char (*m_keycode)(void*, unsigned long) = nullptr;
  int (*m_button)(void*, unsigned, int, unsigned long) = nullptr;
  int (*m_key)(void*, unsigned, int, unsigned long) = nullptr;
  int (*m_motion)(void*, int, int, int, unsigned long) = nullptr;
};

constexpr unsigned long kControlKey = 0xffe3;  // the left Control key's symbol

void Click(int clicks = 1) {
  CXTest& x = CXTest::Get();
  for (int i = 0; i < clicks; ++i) {
    x.Button(1, true);
    x.Button(1, false);
  }
  x.Flush();
}

// A letter with Control held.
void ControlKey(char letter) {
  CXTest& x = CXTest::Get();
  const unsigned long symbol = static_cast<unsigned char>(letter | 0x20);
  x.Key(kControlKey, true);
  x.Key(symbol, true);
  x.Key(symbol, false);
  x.Key(kControlKey, false);
  x.Flush();
}

void WheelNotches(int notches, bool away) {
  CXTest& x = CXTest::Get();
  for (int i = 0; i < notches; ++i) {
    x.Button(away ? 4 : 5, true);
    x.Button(away ? 4 : 5, false);
  }
  x.Flush();
}

// Puts the pointer over a client point of a window. A click into another
// top-level window takes the keyboard, which a window manager would see to;
// the virtual display has none.
void MoveTo(wxWindow* window, wxPoint client) {
  wxWindow* top = wxGetTopLevelParent(window);
  if (auto* tlw = dynamic_cast<wxTopLevelWindow*>(top); tlw && !tlw->IsActive()) {
    tlw->Raise();
    Wait([tlw] { return tlw->IsActive(); }, std::chrono::seconds(2));
  }
  const wxPoint at = window->ClientToScreen(client);
  CXTest::Get().Move(at.x, at.y);
  CXTest::Get().Flush();
  Pump(std::chrono::milliseconds(30));
}

// The keyboard to a pane of the main window. A sheet of the properties
// window shown after a click may have taken it (a window manager might
// have kept it where the user clicked).
void KeyboardTo(wxWindow* pane) {
  auto* top = dynamic_cast<wxTopLevelWindow*>(wxGetTopLevelParent(pane));
  if (top && !top->IsActive()) {
    top->Raise();
    Wait([top] { return top->IsActive(); }, std::chrono::seconds(2));
  }
  if (wxWindow::FindFocus() != pane) pane->SetFocus();
  Settle();
}

// ---------------------------------------------------------------- results

struct tagFigures {
  std::vector<double> wall, cpu;
  int failed = 0;
  void Add(const tagCost& c) {
    if (c.wall < 0) {
      ++failed;
      return;
    }
    wall.push_back(c.wall);
    cpu.push_back(c.cpu);
  }
};

// action -> buttons -> figures
std::map<std::string, std::map<int, tagFigures>> g_results;
const char* const kActions[] = {"open page (double-click in the tree)",
                                "select a button (click)",
                                "select all (Ctrl+A)",
                                "copy a device (Ctrl+C in the tree)",
                                "paste a device (Ctrl+V in the tree)",
                                "scroll the canvas (15 wheel notches)",
                                "scroll the tree (15 wheel notches)",
                                "cut a button (Ctrl+X)",
                                "undo the cut (Ctrl+Z)",
                                "one idle pass (after every input)",
                                "scroll the tree (15 notches, 1 by 1)"};

// ------------------------------------------------------------- the project

CEditorApp* g_app = nullptr;

CDataElement* TreeElement(CDeviceTreeWindow* tree, wxTreeItemId id) {
  return tree->GetAdapter().GetItemData(CWxTreeAdapter::ToItem(id));
}

wxTreeItemId FindTreeItem(CDeviceTreeWindow* tree, wxTreeItemId from, const CDataElement* e) {
  if (!from.IsOk()) return {};
  if (from != tree->GetRootItem() && TreeElement(tree, from) == e) return from;
  wxTreeItemIdValue cookie;
  for (wxTreeItemId c = tree->GetFirstChild(from, cookie); c.IsOk();
       c = tree->GetNextChild(from, cookie)) {
    // Pages lie under their devices only.
    if (dynamic_cast<CPageElement*>(TreeElement(tree, c))) {
      if (TreeElement(tree, c) == e) return c;
      continue;
    }
    if (wxTreeItemId f = FindTreeItem(tree, c, e); f.IsOk()) return f;
  }
  return {};
}

class CProjectRun {
 public:
  CProjectRun(CEditorDoc* doc, CChildFrame* child, int buttons, int runs)
      : m_doc(doc), m_child(child), m_buttons(buttons), m_runs(runs) {
    m_tree = dynamic_cast<CDeviceTreeWindow*>(child->GetDeviceTreePane());
    m_canvas = dynamic_cast<CPageView*>(child->GetCanvasPane());
    // The notches each window has been handed (the window handles each one
    // before the next is handed over).
    for (wxWindow* w : {static_cast<wxWindow*>(m_tree), static_cast<wxWindow*>(m_canvas)})
      if (w)
        w->Bind(wxEVT_MOUSEWHEEL, [this](wxMouseEvent& e) {
          ++m_wheelEvents;
          e.Skip();
        });
  }

  bool Ready() const { return m_tree && m_canvas; }

  void RunAll() {
    CDataManager& m = *m_doc->GetDataManager();
    // The first device's pages, as a user opens them first; other buttons
    // of the project refer to its buttons.
    CDeviceElement* device = m.GetDeviceAt(0, false);
    // Eight pages at least, so that the canvas has something to scroll.
    for (int i = 0; i < std::max(m_runs + 1, 8); ++i) {
      CPageElement* page = device->GetPage(i % device->GetPageCount(false), false);
      const tagCost c = OpenPage(page);
      if (i <= m_runs) Record(0, i, c);
    }
    CPageElement* page = m_canvas->GetCurrentPageWidget()->GetPage();
    for (int i = 0; i < m_runs + 1; ++i)
      Record(1, i, SelectButton(static_cast<CButtonElement*>(page->GetItem(i % 2 ? 3 : 7, false))));
    for (int i = 0; i < m_runs + 1; ++i) Record(2, i, SelectAll());
    for (int i = 0; i < m_runs + 1; ++i) Record(9, i, IdlePass());
    for (int i = 0; i < m_runs + 1; ++i) {
      Record(7, i, Cut(static_cast<CButtonElement*>(page->GetItem(5, false))));
      Record(8, i, Undo());
    }
    for (int i = 0; i < m_runs + 1; ++i) Record(5, i, Scroll(m_canvas, i % 2 == 0));
    // The whole project in the tree, as the View menu's command shows it.
    m_tree->ExpandAll();
    Settle();
    for (int i = 0; i < m_runs + 1; ++i) Record(6, i, Scroll(m_tree, i % 2 == 0));
    for (int i = 0; i < m_runs + 1; ++i) Record(10, i, ScrollNotchByNotch(m_tree, i % 2 == 0));
    // A device no jump leads into: taking its copy away again asks nothing.
    CDeviceElement* copied = m.GetDeviceAt(1, false);
    for (int i = 0; i < m_runs + 1; ++i) {
      Record(3, i, CopyDevice(copied));
      Record(4, i, PasteDevice(copied));
    }
  }

 private:
  // The first run of each warms caches and is left out.
  void Record(int action, int run, const tagCost& c) {
    tagFigures& f = g_results[kActions[action]][m_buttons];
    if (c.wall < 0) {
      std::fprintf(stderr, "%d buttons: %s did not finish\n", m_buttons, kActions[action]);
      f.Add(c);
      return;
    }
    if (run > 0) f.Add(c);
  }

  wxPoint TreePoint(CDataElement* element) {
    wxTreeItemId item = FindTreeItem(m_tree, m_tree->GetRootItem(), element);
    if (!item.IsOk()) return {-1, -1};
    m_tree->EnsureVisible(item);
    Settle();
    wxRect rect;
    if (!m_tree->GetBoundingRect(item, rect, true)) return {-1, -1};
    return rect.GetPosition() + wxPoint(rect.width / 2, rect.height / 2);
  }

  wxPoint WidgetPoint(CDataElement* element) {
    CPageWidget* shown = m_canvas->GetCurrentPageWidget();
    CWidget* widget = shown ? shown->FindWidget(element) : nullptr;
    if (!widget) return {-1, -1};
    const tagCanvasRect w = widget->GetRect();
    const canvas::tagCanvasRect r = m_canvas->LogicalRectToClient({w.x, w.y, w.width, w.height});
    return {r.x + r.width / 2, r.y + r.height / 2};
  }

  tagCost OpenPage(CPageElement* page) {
    const wxPoint at = TreePoint(page);
    if (at.x < 0) return {};
    MoveTo(m_tree, at);
    return Timed([] { Click(2); },
                 [&] {
                   CPageWidget* w = m_canvas->GetCurrentPageWidget();
                   return w && w->GetPage() == page;
                 });
  }

  // What the toolkit's idle time costs with nothing to do: every window
  // of the program is visited once after each input it handles.
  tagCost IdlePass() {
    Settle();
    tagCost c;
    const double cpu0 = CpuNow();
    const auto t0 = Clock::now();
    wxTheApp->ProcessIdle();
    c.wall = std::chrono::duration<double>(Clock::now() - t0).count();
    c.cpu = CpuNow() - cpu0;
    return c;
  }

  tagCost SelectButton(CButtonElement* button) {
    const wxPoint at = WidgetPoint(button);
    if (at.x < 0) return {};
    MoveTo(m_canvas, at);
    return Timed([] { Click(); },
                 [&] {
                   CPageWidget* w = m_canvas->GetCurrentPageWidget();
                   CWidget* s = w ? w->GetSelectedWidget() : nullptr;
                   return s && !w->IsMultiSelection() && s->GetElement() == button;
                 });
  }

  // A point of the current page where no item lies.
  wxPoint EmptyPagePoint() {
    CPageWidget* w = m_canvas->GetCurrentPageWidget();
    if (!w) return {-1, -1};
    const tagCanvasRect inner = w->GetFrameRect();
    const canvas::tagCanvasPoint c =
        m_canvas->LogicalToClient({inner.x + inner.width - 6, inner.y + inner.height - 6});
    return {c.x, c.y};
  }

  // From nothing selected.
  tagCost SelectAll() {
    Deselect();
    KeyboardTo(m_canvas);
    return Timed([] { ControlKey('A'); },
                 [&] {
                   CPageWidget* w = m_canvas->GetCurrentPageWidget();
                   return w && w->IsMultiSelection();
                 });
  }

  tagCost Scroll(wxWindow* window, bool down) {
    const wxSize size = window->GetClientSize();
    MoveTo(window, {size.x / 2, size.y / 2});
    const int before = m_wheelEvents;
    return Timed([down] { WheelNotches(15, !down); }, [&] { return m_wheelEvents >= before + 15; });
  }

  // The notches one at a time: each waits until the one before has been
  // handled and drawn.
  tagCost ScrollNotchByNotch(wxWindow* window, bool down) {
    const wxSize size = window->GetClientSize();
    MoveTo(window, {size.x / 2, size.y / 2});
    const int before = m_wheelEvents;
    int sent = 0;
    return Timed(
        [&] {
          WheelNotches(1, !down);
          ++sent;
        },
        [&] {
          if (m_wheelEvents < before + sent) return false;
          if (sent == 15) return true;
          Settle();
          WheelNotches(1, !down);
          ++sent;
          return false;
        });
  }

  // Nothing selected on the current page: a click where it is empty.
  void Deselect() {
    const wxPoint empty = EmptyPagePoint();
    if (empty.x < 0) return;
    MoveTo(m_canvas, empty);
    Click();
    Wait(
        [&] {
          CPageWidget* w = m_canvas->GetCurrentPageWidget();
          return w && !w->GetSelectedWidget();
        },
        std::chrono::seconds(5));
    // Far enough from the next click that the two make no double-click.
    Pump(std::chrono::milliseconds(600));
  }

  tagCost Cut(CButtonElement* button) {
    Deselect();
    const wxPoint at = WidgetPoint(button);
    if (at.x < 0) return {};
    MoveTo(m_canvas, at);
    Click();
    Wait(
        [&] {
          CPageWidget* w = m_canvas->GetCurrentPageWidget();
          CWidget* s = w ? w->GetSelectedWidget() : nullptr;
          return s && !w->IsMultiSelection() && s->GetElement() == button;
        },
        std::chrono::seconds(5));
    CPageElement* page = button->GetParentPage();
    const int count = page->GetItemCount(false);
    m_cutPage = page;
    m_cutCount = count;
    KeyboardTo(m_canvas);
    return Timed([] { ControlKey('X'); },
                 [page, count] { return page->GetItemCount(false) == count - 1; });
  }

  tagCost Undo() {
    CPageElement* page = m_cutPage;
    const int count = m_cutCount;
    KeyboardTo(m_canvas);
    return Timed([] { ControlKey('Z'); },
                 [page, count] { return page->GetItemCount(false) == count; });
  }

  tagCost CopyDevice(CDeviceElement* device) {
    const wxPoint at = TreePoint(device);
    if (at.x < 0) return {};
    MoveTo(m_tree, at);
    Click();
    Settle();
    CClipboard* clipboard = g_app->GetClipboard();
    clipboard->Clear();
    KeyboardTo(m_tree);
    return Timed([] { ControlKey('C'); },
                 [clipboard] { return clipboard->GetSingleElement() != nullptr; });
  }

  tagCost PasteDevice(CDeviceElement* device) {
    CDataManager& m = *m_doc->GetDataManager();
    const int count = m.GetDeviceCountEx(false);
    KeyboardTo(m_tree);
    tagCost c = Timed([] { ControlKey('V'); },
                      [&m, count] { return m.GetDeviceCountEx(false) == count + 1; });
    // The pasted device goes again, so that every run sees the same project.
    KeyboardTo(m_tree);
    ControlKey('Z');
    Wait([&m, count] { return m.GetDeviceCountEx(false) == count; });
    // The copied device's item takes the selection again.
    const wxPoint at = TreePoint(device);
    if (at.x >= 0) {
      MoveTo(m_tree, at);
      Click();
      Settle();
    }
    return c;
  }

  CEditorDoc* m_doc;
  CChildFrame* m_child;
  int m_buttons;
  int m_runs;
  CDeviceTreeWindow* m_tree = nullptr;
  CPageView* m_canvas = nullptr;
  int m_wheelEvents = 0;
  CPageElement* m_cutPage = nullptr;
  int m_cutCount = 0;
};

CChildFrame* ChildOf(CEditorDoc* doc) {
  for (CChildFrame* c : g_app->GetMainFrame()->GetChildFrames())
    if (c->GetDocument() == doc) return c;
  return nullptr;
}

// A home of its own: settings and working folder are new.
fs::path FreshHome() {
  std::string pattern = (fs::temp_directory_path() / "kp_bench_window_XXXXXX").string();
  if (!mkdtemp(pattern.data())) return {};
  const fs::path h(pattern);
  ::setenv("HOME", h.c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", (h / ".config").c_str(), 1);
  ::setenv("XDG_DATA_HOME", (h / ".local/share").c_str(), 1);
  ::setenv("XDG_CACHE_HOME", (h / ".cache").c_str(), 1);
  ::setenv("ODBCINI", (h / ".odbc.ini").c_str(), 1);
  ::setenv("KP_PROGRAM_FOLDER", KP_STAGED_PROGRAM_FOLDER, 1);
  // The installed settings, with the properties window where a user keeps
  // it: beside the main window, off the canvas.
  std::ifstream in(fs::path(KP_STAGED_PROGRAM_FOLDER) / "registry-defaults.ini");
  std::stringstream text;
  text << in.rdbuf();
  std::string settings = text.str();
  for (const auto& [name, value] :
       {std::pair<std::string, std::string>{"Property Position X=", "1040"},
        {"Property Position Y=", "0"}}) {
    const std::size_t at = settings.find(name + "dword:0");
    if (at != std::string::npos) settings.replace(at, name.size() + 7, name + "dword:" + value);
  }
  fs::create_directories(h / ".config" / "Veltrin");
  std::ofstream(h / ".config" / "Veltrin" / "registry.ini") << settings;
  return h;
}

void PrintTable(const std::vector<int>& sizes) {
  std::printf("\n%-40s", "action (median ms, wall / cpu)");
  for (int n : sizes) std::printf(" %16s", (std::to_string(n / 1000) + "k buttons").c_str());
  std::printf(" %10s\n", "last/first");
  for (const char* action : kActions) {
    std::printf("%-40s", action);
    double first = 0, last = 0;
    for (int n : sizes) {
      const tagFigures& f = g_results[action][n];
      if (f.wall.empty()) {
        std::printf(" %16s", "failed");
        continue;
      }
      const double wall = Median(f.wall) * 1000, cpu = Median(f.cpu) * 1000;
      if (first == 0) first = wall;
      last = wall;
      char cell[64];
      std::snprintf(cell, sizeof cell, "%.1f / %.1f", wall, cpu);
      std::printf(" %16s", cell);
    }
    std::printf(" %10.2f\n", first > 0 ? last / first : 0.0);
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  int runs = 5;
  std::vector<int> sizes;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--help") {
      std::printf("usage: %s [--runs N] [buttons...]\n", argv[0]);
      return 0;
    }
    if (a == "--runs" && i + 1 < argc)
      runs = std::max(1, std::atoi(argv[++i]));
    else if (std::atoi(a.c_str()) > 0)
      sizes.push_back(std::atoi(a.c_str()));
  }
  if (sizes.empty()) sizes = {1000, 12000, 48000};
  if (!std::getenv("DISPLAY")) {
    std::fprintf(stderr, "bench_editor_window needs a display\n");
    return 0;
  }
  const fs::path projects = fs::temp_directory_path() / "kp_bench_projects";
  std::map<int, fs::path> files;
  for (int n : sizes) {
    std::string error;
    files[n] = benchproject::ProjectFor(projects, n, error);
    if (files[n].empty()) {
      std::fprintf(stderr, "cannot write the %d-button project: %s\n", n, error.c_str());
      return 1;
    }
  }
  const fs::path home = FreshHome();
  // As the program's own main sets it up.
  ::setenv("GTK_OVERLAY_SCROLLING", "0", 0);
  RegisterEditorViews();
  char name[] = "kelvora-plus";
  char splash[] = "--no-splash";
  char* args[] = {name, splash, nullptr};
  int count = 2;
  g_app = new CEditorApp();
  wxApp::SetInstance(g_app);
  if (!wxEntryStart(count, args)) {
    std::fprintf(stderr, "cannot start the windowing toolkit\n");
    return 1;
  }
  int result = 0;
  {
    wxGUIEventLoop loop;
    wxEventLoopBase::SetActive(&loop);
    if (!g_app->CallOnInit()) {
      std::fprintf(stderr, "the editor did not start: %s\n", g_app->GetStartError().c_str());
      result = 1;
    } else {
      g_app->GetMainFrame()->Raise();
      Wait([] {
        return !g_app->GetLoaders().IsGalleryLoaderRunning() &&
               !g_app->GetLoaders().IsDatabaseLoaderRunning();
      });
      for (int n : sizes) {
        CEditorDoc* doc = g_app->OpenDocumentFile(files[n].string());
        CChildFrame* child = doc ? ChildOf(doc) : nullptr;
        if (!child) {
          std::fprintf(stderr, "cannot open %s\n", files[n].c_str());
          result = 1;
          break;
        }
        g_app->ShowProperties(true);
        Settle();
        CProjectRun run(doc, child, n, runs);
        if (!run.Ready()) {
          std::fprintf(stderr, "the project window has no device tree or canvas\n");
          result = 1;
          break;
        }
        std::printf("%d buttons: measuring\n", n);
        run.RunAll();
        doc->SetModifiedFlag(false);
        child->CloseNow();
        Settle();
      }
      PrintTable(sizes);
      if (CMainFrame* frame = g_app->GetMainFrame()) {
        for (CChildFrame* c : frame->GetChildFrames()) c->GetDocument()->SetModifiedFlag(false);
        frame->Close(true);
        Wait([] { return g_app->GetMainFrame() == nullptr; }, std::chrono::seconds(30));
      }
      g_app->OnExit();
    }
    wxTheApp->ProcessPendingEvents();
    wxEventLoopBase::SetActive(nullptr);
  }
  wxEntryCleanup();
  std::error_code ec;
  if (!home.empty()) fs::remove_all(home, ec);
  return result;
}
