// Start of the editor as a user sees it, timed from outside on the display:
// - from the program's start to its main window being mapped, against the
//   floor of the same run: a minimal wx program that maps one frame;
// - from the program's start with a project on its command line (1k, 12k
//   and 48k buttons) to the first picture of the project's window, against
//   the floor of the same run: that minimal wx start plus the open floor
//   (unzip of the project and a plain libxml2 parse of its XML).
// Each start gets a fresh home (settings, working folder), as a new user's
// first start. The CPU figures are the started program's (all its
// threads, read from the system when the picture came) and the floor's.
// Needs a display (scripts/bench gives it one); ratios are of medians.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>
#include <benchmark/benchmark.h>
#include <libxml/parser.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "BenchTiming.h"
#include "ProjectMaker.h"
#include "packrune/Packrune.h"

namespace {

using benchtiming::Median;

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr const char* kEditorTitle = "Veltrin Kelvora Plus";
// The caption of the progress dialog an open shows.
constexpr const char* kOpeningTitle = "Opening the project";

int IgnoreXError(Display*, XErrorEvent*) { return 0; }

struct tagRect {
  int x = 0, y = 0, width = 0, height = 0;
};

// What the display shows: top-level windows mapped and unmapped, by title,
// and what is drawn into one of them.
class CDisplayWatch {
 public:
  CDisplayWatch() : m_display(XOpenDisplay(nullptr)) {
    if (!m_display) return;
    XSetErrorHandler(IgnoreXError);
    int error = 0;
    m_hasDamage = XDamageQueryExtension(m_display, &m_damageEvent, &error) != 0;
    XSelectInput(m_display, DefaultRootWindow(m_display), SubstructureNotifyMask);
    XSync(m_display, False);
  }
  ~CDisplayWatch() {
    if (m_display) XCloseDisplay(m_display);
  }
  bool IsOpen() const { return m_display != nullptr; }
  bool HasDamage() const { return m_hasDamage; }

  // Drops what earlier starts left in the queue.
  void Drain() {
    XSync(m_display, False);
    while (XPending(m_display)) {
      XEvent e;
      XNextEvent(m_display, &e);
    }
    if (m_damage) XDamageDestroy(m_display, m_damage);
    m_damage = 0;
  }

  // Waits until a window whose title begins with `title` is mapped.
  bool WaitMapped(const std::string& title, Clock::time_point deadline, Window* window = nullptr) {
    return Wait(deadline, [&](const XEvent& e) {
      if (e.type != MapNotify || !HasTitle(e.xmap.window, title)) return false;
      if (window) *window = e.xmap.window;
      return true;
    });
  }

  bool WaitUnmapped(Window window, Clock::time_point deadline) {
    return Wait(deadline, [&](const XEvent& e) {
      return e.type == UnmapNotify && e.xunmap.window == window;
    });
  }

  // From now on every drawing into the window is reported.
  void WatchDrawing(Window window) {
    if (m_damage) XDamageDestroy(m_display, m_damage);
    m_damage = XDamageCreate(m_display, window, XDamageReportRawRectangles);
    XSync(m_display, False);
  }

  // The colour of one pixel of a window as the display shows it now.
  unsigned long PixelOf(Window window, int x, int y) {
    XImage* image = XGetImage(m_display, window, x, y, 1, 1, AllPlanes, ZPixmap);
    if (!image) return 0;
    const unsigned long pixel = XGetPixel(image, 0, 0);
    XDestroyImage(image);
    return pixel;
  }

  // Waits for a drawing into the watched window after which its pixel at
  // (x, y) no longer has the colour `was`.
  bool WaitDrawnOver(Window window, int x, int y, unsigned long was, Clock::time_point deadline) {
    return Wait(deadline, [&](const XEvent& e) {
      if (!m_damage || e.type != m_damageEvent + XDamageNotify) return false;
      const auto& d = reinterpret_cast<const XDamageNotifyEvent&>(e);
      if (d.damage != m_damage) return false;
      if (x < d.area.x || y < d.area.y || x >= d.area.x + d.area.width ||
          y >= d.area.y + d.area.height)
        return false;
      return PixelOf(window, x, y) != was;
    });
  }

  tagRect RectOf(Window window) {
    XWindowAttributes a{};
    tagRect r;
    if (!XGetWindowAttributes(m_display, window, &a)) return r;
    Window child = 0;
    XTranslateCoordinates(m_display, window, DefaultRootWindow(m_display), 0, 0, &r.x, &r.y,
                          &child);
    r.width = a.width;
    r.height = a.height;
    return r;
  }

 private:
  template <class Match>
  bool Wait(Clock::time_point deadline, Match match) {
    for (;;) {
      while (XPending(m_display)) {
        XEvent e;
        XNextEvent(m_display, &e);
        if (match(e)) return true;
      }
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
      if (left.count() <= 0) return false;
      pollfd p{ConnectionNumber(m_display), POLLIN, 0};
      poll(&p, 1, static_cast<int>(std::min<long>(left.count(), 100)));
    }
  }
  bool HasTitle(Window w, const std::string& title) {
    char* name = nullptr;
    bool match = XFetchName(m_display, w, &name) && name &&
                 std::strncmp(name, title.c_str(), title.size()) == 0;
    if (name) XFree(name);
    return match;
  }
  Display* m_display;
  bool m_hasDamage = false;
  int m_damageEvent = 0;
  Damage m_damage = 0;
};

// A home of its own for one start: settings and working folder are new.
class CFreshHome {
 public:
  CFreshHome() {
    std::string pattern = (fs::temp_directory_path() / "kp_bench_startup_XXXXXX").string();
    m_path = mkdtemp(pattern.data()) ? fs::path(pattern) : fs::path();
  }
  ~CFreshHome() {
    std::error_code ec;
    if (!m_path.empty()) fs::remove_all(m_path, ec);
  }
  const fs::path& Path() const { return m_path; }

 private:
  fs::path m_path;
};

// The editor as installed (scripts/bench passes its path), else the one of
// the build tree.
const char* EditorProgram() {
  const char* installed = std::getenv("KP_BENCH_EDITOR");
  return installed && *installed ? installed : KP_EDITOR_PROGRAM;
}

// CPU seconds of a running process, all its threads.
double ProcessCpu(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(in, line)) return 0;
  const auto close = line.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream rest(line.substr(close + 2));
  std::string field;
  // Fields 3 to 13, then user and system time (14 and 15).
  for (int i = 3; i <= 13 && rest >> field; ++i) {
  }
  unsigned long long user = 0, system = 0;
  rest >> user >> system;
  return static_cast<double>(user + system) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

double OwnCpu() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

struct tagStart {
  double wall = -1;
  double cpu = 0;
};

pid_t Launch(const CFreshHome& home, const char* program, const std::vector<std::string>& args) {
  pid_t pid = fork();
  if (pid != 0) return pid;
  const fs::path h = home.Path();
  setenv("HOME", h.c_str(), 1);
  setenv("XDG_CONFIG_HOME", (h / ".config").c_str(), 1);
  setenv("XDG_DATA_HOME", (h / ".local/share").c_str(), 1);
  setenv("XDG_CACHE_HOME", (h / ".cache").c_str(), 1);
  unsetenv("ODBCINI");
  std::vector<char*> argv{const_cast<char*>(program)};
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  execv(program, argv.data());
  _exit(127);
}

void End(pid_t pid) {
  kill(pid, SIGKILL);
  int status = 0;
  waitpid(pid, &status, 0);
}

// Starts the program and returns the time until its window is mapped
// (negative when it never is), then ends it.
tagStart StartToMapped(CDisplayWatch& watch, const char* program,
                       const std::vector<std::string>& args, const std::string& title) {
  CFreshHome home;
  watch.Drain();
  const Clock::time_point t0 = Clock::now();
  const pid_t pid = Launch(home, program, args);
  if (pid < 0) return {};
  tagStart s;
  if (watch.WaitMapped(title, t0 + std::chrono::seconds(30))) {
    s.wall = std::chrono::duration<double>(Clock::now() - t0).count();
    s.cpu = ProcessCpu(pid);
  }
  End(pid);
  return s;
}

// Starts the editor with the project and returns the time until the
// project's window is first drawn: once the open's progress dialog has gone,
// the first drawing into the main window that changes the empty main
// window's colour where the project's device tree comes (left, half-way
// down; the dialog stands in the middle).
tagStart StartToProjectDrawn(CDisplayWatch& watch, const fs::path& project) {
  CFreshHome home;
  watch.Drain();
  const Clock::time_point t0 = Clock::now();
  const auto deadline = t0 + std::chrono::seconds(120);
  const pid_t pid = Launch(home, EditorProgram(), {"--no-splash", project.string()});
  if (pid < 0) return {};
  tagStart s;
  Window main = 0, dialog = 0;
  if (watch.WaitMapped(kEditorTitle, deadline, &main)) {
    watch.WatchDrawing(main);
    if (watch.WaitMapped(kOpeningTitle, deadline, &dialog) &&
        watch.WaitUnmapped(dialog, deadline)) {
      const tagRect rect = watch.RectOf(main);
      const int x = rect.width / 16, y = rect.height / 2;
      const unsigned long empty = watch.PixelOf(main, x, y);
      if (watch.WaitDrawnOver(main, x, y, empty, deadline)) {
        s.wall = std::chrono::duration<double>(Clock::now() - t0).count();
        s.cpu = ProcessCpu(pid);
      }
    }
  }
  End(pid);
  return s;
}

// Unzip plus a libxml2 SAX parse with no callbacks, as the open does them.
tagStart OpenFloor(const fs::path& project) {
  const fs::path staging = project.parent_path() / (project.stem().string() + ".floor");
  std::error_code ec;
  fs::remove_all(staging, ec);
  tagStart s;
  const double cpu0 = OwnCpu();
  const auto t0 = Clock::now();
  std::string comment;
  if (!ZOvZip().Unzip(project, staging, comment)) return {};
  xmlSAXHandler empty{};
  empty.initialized = XML_SAX2_MAGIC;
  xmlSAXUserParseFile(&empty, nullptr, (staging / "PanelCraft.xml").c_str());
  s.wall = std::chrono::duration<double>(Clock::now() - t0).count();
  s.cpu = OwnCpu() - cpu0;
  fs::remove_all(staging, ec);
  return s;
}

// The floor is started just before each start of the editor, so that both
// see the same load on the machine. The splash is left out: it is shown on
// purpose for a set time before the main window.
void BM_EditorStartToMappedWindow(benchmark::State& state) {
  CDisplayWatch watch;
  if (!watch.IsOpen()) {
    state.SkipWithError("no display (run under xvfb-run -a)");
    return;
  }
  std::vector<double> times, floors, cpus, floorCpus;
  for (auto _ : state) {
    const tagStart floor = StartToMapped(watch, KP_FLOOR_PROGRAM, {}, "Start-up floor");
    const tagStart editor = StartToMapped(watch, EditorProgram(), {"--no-splash"}, kEditorTitle);
    if (floor.wall < 0 || editor.wall < 0) {
      state.SkipWithError("a window was not mapped within 30 s");
      return;
    }
    floors.push_back(floor.wall);
    floorCpus.push_back(floor.cpu);
    times.push_back(editor.wall);
    cpus.push_back(editor.cpu);
    state.SetIterationTime(editor.wall);
  }
  // The same counters as the starts with a project (no buttons here): the
  // CSV output takes its columns from the first benchmark and stops at a
  // counter it has no column for.
  state.counters["buttons"] = 0;
  benchtiming::CountAgainstFloor(state.counters, times, floors, cpus, floorCpus);
}
BENCHMARK(BM_EditorStartToMappedWindow)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(7);

fs::path ProjectOf(int buttons) {
  static std::map<int, fs::path> made;
  if (made.count(buttons)) return made[buttons];
  std::string error;
  made[buttons] =
      benchproject::ProjectFor(fs::temp_directory_path() / "kp_bench_projects", buttons, error);
  return made[buttons];
}

// Start with a project on the command line to its window drawn, at 1k, 12k
// and 48k buttons (the argument). The floor is the minimal wx start plus
// the open floor, both measured in the same iteration.
void BM_EditorStartWithProjectToFirstDrawn(benchmark::State& state) {
  CDisplayWatch watch;
  if (!watch.IsOpen() || !watch.HasDamage()) {
    state.SkipWithError("no display with the damage extension (run under xvfb-run -a)");
    return;
  }
  const fs::path project = ProjectOf(static_cast<int>(state.range(0)));
  if (project.empty()) {
    state.SkipWithError("the project could not be written");
    return;
  }
  std::vector<double> times, floors, cpus, floorCpus;
  for (auto _ : state) {
    const tagStart start = StartToMapped(watch, KP_FLOOR_PROGRAM, {}, "Start-up floor");
    const tagStart open = OpenFloor(project);
    const tagStart editor = StartToProjectDrawn(watch, project);
    if (start.wall < 0 || open.wall < 0 || editor.wall < 0) {
      state.SkipWithError("the project's window was not drawn within 120 s");
      return;
    }
    floors.push_back(start.wall + open.wall);
    floorCpus.push_back(start.cpu + open.cpu);
    times.push_back(editor.wall);
    cpus.push_back(editor.cpu);
    state.SetIterationTime(editor.wall);
  }
  state.counters["buttons"] = static_cast<double>(state.range(0));
  benchtiming::CountAgainstFloor(state.counters, times, floors, cpus, floorCpus);
}
BENCHMARK(BM_EditorStartWithProjectToFirstDrawn)
    ->Arg(1000)
    ->Arg(12000)
    ->Arg(48000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
