// Start of the editor, from the program's start to its main window being
// mapped on the display, against the floor of the same run: a minimal wx
// program that maps one frame. Each start gets a fresh home (settings,
// working folder), as a new user's first start. Needs a display
// (xvfb-run -a); the ratio is of the medians.
#include <benchmark/benchmark.h>

#include <X11/Xlib.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>
#include "BenchTiming.h"

namespace {

using benchtiming::Median;

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

int IgnoreXError(Display*, XErrorEvent*) { return 0; }

// Top-level windows mapped on the display, by title.
class CMapWatch {
 public:
  CMapWatch() : m_display(XOpenDisplay(nullptr)) {
    if (!m_display) return;
    XSetErrorHandler(IgnoreXError);
    XSelectInput(m_display, DefaultRootWindow(m_display), SubstructureNotifyMask);
    XSync(m_display, False);
  }
  ~CMapWatch() {
    if (m_display) XCloseDisplay(m_display);
  }
  bool IsOpen() const { return m_display != nullptr; }
  // Drops what earlier starts left in the queue.
  void Drain() {
    XSync(m_display, False);
    while (XPending(m_display)) {
      XEvent e;
      XNextEvent(m_display, &e);
    }
  }
  // Waits until a window whose title begins with `title` is mapped.
  bool WaitMapped(const std::string& title, Clock::time_point deadline) {
    for (;;) {
      while (XPending(m_display)) {
        XEvent e;
        XNextEvent(m_display, &e);
        if (e.type == MapNotify && HasTitle(e.xmap.window, title)) return true;
      }
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
      if (left.count() <= 0) return false;
      pollfd p{ConnectionNumber(m_display), POLLIN, 0};
      poll(&p, 1, static_cast<int>(std::min<long>(left.count(), 100)));
    }
  }

 private:
  bool HasTitle(Window w, const std::string& title) {
    char* name = nullptr;
    bool match = XFetchName(m_display, w, &name) && name &&
                 std::strncmp(name, title.c_str(), title.size()) == 0;
    if (name) XFree(name);
    return match;
  }
  Display* m_display;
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

// Starts the program and returns the seconds until its window is mapped
// (negative when it never is), then ends it.
double StartAndTime(CMapWatch& watch, const char* program, const std::vector<std::string>& args,
                    const std::string& title) {
  CFreshHome home;
  watch.Drain();
  const Clock::time_point t0 = Clock::now();
  pid_t pid = fork();
  if (pid == 0) {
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
  if (pid < 0) return -1;
  const bool mapped = watch.WaitMapped(title, t0 + std::chrono::seconds(30));
  const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
  kill(pid, SIGKILL);
  int status = 0;
  waitpid(pid, &status, 0);
  return mapped ? seconds : -1;
}

// The floor is started just before each start of the editor, so that both
// see the same load on the machine. The splash is left out: it is shown on
// purpose for a set time before the main window.
void BM_EditorStartToMappedWindow(benchmark::State& state) {
  CMapWatch watch;
  if (!watch.IsOpen()) {
    state.SkipWithError("no display (run under xvfb-run -a)");
    return;
  }
  std::vector<double> times, floors;
  for (auto _ : state) {
    const double floor = StartAndTime(watch, KP_FLOOR_PROGRAM, {}, "Start-up floor");
    const double editor =
        StartAndTime(watch, KP_EDITOR_PROGRAM, {"--no-splash"}, "Veltrin Kelvora Plus");
    if (floor < 0 || editor < 0) {
      state.SkipWithError("a window was not mapped within 30 s");
      return;
    }
    floors.push_back(floor);
    times.push_back(editor);
    state.SetIterationTime(editor);
  }
  state.counters["floor_ms"] = Median(floors) * 1000;
  state.counters["median_ms"] = Median(times) * 1000;
  state.counters["ratio"] = Median(times) / Median(floors);
}
BENCHMARK(BM_EditorStartToMappedWindow)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(7);

}  // namespace

BENCHMARK_MAIN();
