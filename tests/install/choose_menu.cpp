// Chooses a command from the menu bar of another program's main window with
// the keyboard, as a person does: the pointer over the window, Alt and the
// menu's letter, then the command's letter. The window is found among the
// display's top-level windows by its process and the start of its title.
//
//   kp_choose_menu <pid> <title start> <menu letter> <command letter>
//
// Ends with 0 once the keys were sent, 1 when no such window showed within
// a minute or its menu did not open.
#include <wx/app.h>
#include <wx/uiaction.h>
#include <wx/utils.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

// After the toolkit's headers: Xlib's macros would clash with their names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

long PidOf(Display* d, Window w) {
  const Atom pidAtom = XInternAtom(d, "_NET_WM_PID", True);
  if (pidAtom == None) return -1;
  Atom type = None;
  int format = 0;
  unsigned long items = 0, left = 0;
  unsigned char* data = nullptr;
  long pid = -1;
  if (XGetWindowProperty(d, w, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &items, &left,
                         &data) == Success &&
      data && items == 1 && format == 32)
    pid = static_cast<long>(*reinterpret_cast<unsigned long*>(data));
  if (data) XFree(data);
  return pid;
}

std::string TitleOf(Display* d, Window w) {
  XTextProperty text{};
  std::string title;
  if (XGetWMName(d, w, &text) && text.value) {
    title.assign(reinterpret_cast<const char*>(text.value), text.nitems);
    XFree(text.value);
  }
  return title;
}

// The process's largest window on the screen whose title starts so.
Window FindWindow(Display* d, long pid, const std::string& title) {
  Window root = 0, parent = 0, *children = nullptr, found = 0;
  unsigned count = 0;
  long best = 0;
  if (!XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &count) || !children)
    return 0;
  for (unsigned i = 0; i < count; ++i) {
    XWindowAttributes a{};
    if (!XGetWindowAttributes(d, children[i], &a) || a.map_state != IsViewable) continue;
    if (PidOf(d, children[i]) != pid || TitleOf(d, children[i]).rfind(title, 0) != 0) continue;
    const long area = static_cast<long>(a.width) * a.height;
    if (area > best) {
      best = area;
      found = children[i];
    }
  }
  XFree(children);
  return found;
}

// The windows on the screen now.
std::vector<Window> Shown(Display* d) {
  Window root = 0, parent = 0, *children = nullptr;
  unsigned count = 0;
  std::vector<Window> out;
  XSync(d, False);
  if (!XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &count) || !children)
    return out;
  for (unsigned i = 0; i < count; ++i) {
    XWindowAttributes a{};
    if (XGetWindowAttributes(d, children[i], &a) && a.map_state == IsViewable)
      out.push_back(children[i]);
  }
  XFree(children);
  return out;
}

// Waits up to `seconds` for a window on the screen that `before` did not
// have (the menu that opened).
bool NewWindowShows(Display* d, const std::vector<Window>& before, int seconds) {
  for (int i = 0; i < seconds * 20; ++i) {
    for (Window w : Shown(d)) {
      bool known = false;
      for (Window b : before) known = known || b == w;
      if (!known) return true;
    }
    wxMilliSleep(50);
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5 || !argv[3][0] || !argv[4][0]) {
    std::fprintf(stderr, "usage: %s <pid> <title start> <menu letter> <command letter>\n", argv[0]);
    return 2;
  }
  const long pid = std::strtol(argv[1], nullptr, 10);
  const std::string title = argv[2];
  const char menu = argv[3][0], command = argv[4][0];
  wxApp::SetInstance(new wxApp());
  int wxArgc = 1;
  if (!wxEntryStart(wxArgc, argv) || !wxTheApp->CallOnInit()) return 2;
  Display* d = XOpenDisplay(nullptr);
  if (!d) return 2;
  Window w = 0;
  for (int i = 0; i < 600 && !w; ++i) {
    XSync(d, False);
    w = FindWindow(d, pid, title);
    if (!w) wxMilliSleep(100);
  }
  int code = 1;
  if (w) {
    // No window manager on the test display: the window is brought up and
    // given the keyboard as one would.
    XRaiseWindow(d, w);
    XSetInputFocus(d, w, RevertToParent, CurrentTime);
    XWindowAttributes a{};
    XGetWindowAttributes(d, w, &a);
    int x = 0, y = 0;
    Window child = 0;
    XTranslateCoordinates(d, w, DefaultRootWindow(d), a.width / 2, a.height / 2, &x, &y, &child);
    XWarpPointer(d, None, DefaultRootWindow(d), 0, 0, 0, 0, x, y);
    XSync(d, False);
    wxMilliSleep(300);
    wxUIActionSimulator sim;
    // The command's letter goes to the menu once it shows; a busy program
    // may miss the first Alt and letter, so they are given again.
    for (int attempt = 0; attempt < 3 && code != 0; ++attempt) {
      const std::vector<Window> before = Shown(d);
      sim.Char(menu, wxMOD_ALT);
      if (NewWindowShows(d, before, 10)) {
        wxMilliSleep(200);
        sim.Char(command);
        wxMilliSleep(300);
        code = 0;
      } else {
        sim.Char(WXK_ESCAPE);
      }
    }
    if (code != 0) std::fprintf(stderr, "%s: the menu did not open\n", argv[0]);
  } else {
    std::fprintf(stderr, "%s: no window of process %ld titled \"%s...\"\n", argv[0], pid,
                 title.c_str());
  }
  XCloseDisplay(d);
  wxTheApp->OnExit();
  wxEntryCleanup();
  return code;
}
