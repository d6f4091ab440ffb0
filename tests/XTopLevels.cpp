/*
 * Answers questions about windows by asking the X server over one connection and filtering the
 * root's children. A lookup first syncs, so that requests sent earlier are carried out, then takes
 * a fresh snapshot and tests process id, title and map state. The methods that change a window or
 * the clipboard sync at the end, so the effect is in place on return. Every call but IsOpen needs
 * an open display.
 */
#include "XTopLevels.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <thread>
#include <vector>

namespace xtop {

namespace {

Display* D(void* d) { return static_cast<Display*>(d); }

std::vector<Window> TopLevels(Display* d) {
  Window root = 0, parent = 0, *children = nullptr;
  unsigned count = 0;
  std::vector<Window> out;
  if (XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &count) && children) {
    out.assign(children, children + count);  // bottom to top
    XFree(children);
  }
  return out;
}

long PidOf(Display* d, Window w) {
  // With True the atom is looked up, not created. If no client has ever interned it, no window can
  // carry the property, so -1 is the answer.
  const Atom pidAtom = XInternAtom(d, "_NET_WM_PID", True);
  if (pidAtom == None) return -1;
  Atom type = None;
  int format = 0;
  unsigned long items = 0, left = 0;
  unsigned char* data = nullptr;
  long pid = -1;
  // Asks for one 32-bit item. Xlib hands format-32 data back as an array of C longs, even where a
  // long has 64 bits, hence the cast to unsigned long.
  if (XGetWindowProperty(d, w, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &items, &left,
                         &data) == Success &&
      data && items == 1 && format == 32)
    pid = static_cast<long>(*reinterpret_cast<unsigned long*>(data));
  if (data) XFree(data);
  return pid;
}

// Reads WM_NAME and keeps its bytes as they are, without converting the encoding; a window without
// a name gives an empty title.
std::string TitleOf(Display* d, Window w) {
  XTextProperty text{};
  std::string title;
  if (XGetWMName(d, w, &text) && text.value) {
    title.assign(reinterpret_cast<const char*>(text.value), text.nitems);
    XFree(text.value);
  }
  return title;
}

}  // namespace

CDisplay::CDisplay() : m_display(XOpenDisplay(nullptr)) {}

CDisplay::~CDisplay() {
  if (m_display) XCloseDisplay(D(m_display));
}

// Candidates come bottom to top, so among several matches the lowest in the stack is returned.
unsigned long CDisplay::Find(long pid, const std::string& title) {
  Display* d = D(m_display);
  XSync(d, False);
  for (Window w : TopLevels(d))
    if (PidOf(d, w) == pid && TitleOf(d, w) == title) return w;
  return 0;
}

unsigned long CDisplay::FindShown(long pid, const std::string& title) {
  Display* d = D(m_display);
  XSync(d, False);
  for (Window w : TopLevels(d))
    if (PidOf(d, w) == pid && TitleOf(d, w) == title && IsOnScreen(w)) return w;
  return 0;
}

unsigned long CDisplay::FindLargestShown(long pid, const std::string& titleStart) {
  Display* d = D(m_display);
  XSync(d, False);
  Window found = 0;
  long best = 0;
  for (Window w : TopLevels(d)) {
    XWindowAttributes a{};
    if (!XGetWindowAttributes(d, w, &a) || a.map_state != IsViewable) continue;
    if (PidOf(d, w) != pid || TitleOf(d, w).rfind(titleStart, 0) != 0) continue;
    // Widened before multiplying. A 640x480 window (307200) replaces a 200x100 one (20000); on
    // equal areas the lower window stays.
    const long area = static_cast<long>(a.width) * a.height;
    if (area > best) {
      best = area;
      found = w;
    }
  }
  return found;
}

std::vector<unsigned long> CDisplay::Shown() {
  std::vector<unsigned long> out;
  XSync(D(m_display), False);
  for (Window w : TopLevels(D(m_display)))
    if (IsOnScreen(w)) out.push_back(w);
  return out;
}

bool CDisplay::IsOnScreen(unsigned long window) {
  XWindowAttributes a{};
  XSync(D(m_display), False);
  return XGetWindowAttributes(D(m_display), window, &a) && a.map_state == IsViewable;
}

void CDisplay::Iconify(unsigned long window) {
  XUnmapWindow(D(m_display), window);
  XSync(D(m_display), False);
}

unsigned long CDisplay::MakeCover(int width, int height) {
  Display* d = D(m_display);
  XSetWindowAttributes a{};
  // A window manager leaves such a window alone, so its place and stacking are exactly what is
  // requested here.
  a.override_redirect = True;
  const Window w = XCreateWindow(d, DefaultRootWindow(d), 0, 0, static_cast<unsigned>(width),
                                 static_cast<unsigned>(height), 0, CopyFromParent, InputOutput,
                                 CopyFromParent, CWOverrideRedirect, &a);
  XMapRaised(d, w);
  XSync(d, False);
  return w;
}

bool CDisplay::IsAbove(unsigned long upper, unsigned long lower) {
  Display* d = D(m_display);
  XSync(d, False);
  // Positions in the bottom-to-top list; -1 means not a direct child of the root, which makes the
  // answer false. With children A, B, C, C (2) is above A (0).
  int atUpper = -1, atLower = -1, i = 0;
  for (Window w : TopLevels(d)) {
    if (w == upper) atUpper = i;
    if (w == lower) atLower = i;
    ++i;
  }
  return atUpper >= 0 && atLower >= 0 && atUpper > atLower;
}

void CDisplay::GiveKeyboard(unsigned long window) {
  Display* d = D(m_display);
  XRaiseWindow(d, window);
  // The window must be viewable by now, or the server answers with a BadMatch error.
  XSetInputFocus(d, window, RevertToParent, CurrentTime);
  XWindowAttributes a{};
  if (XGetWindowAttributes(d, window, &a)) {
    int x = 0, y = 0;
    Window child = 0;
    // The middle is turned into root coordinates, since the warp is absolute: a borderless 400x300
    // window at 100,50 puts the pointer at 300,200.
    XTranslateCoordinates(d, window, DefaultRootWindow(d), a.width / 2, a.height / 2, &x, &y,
                          &child);
    XWarpPointer(d, None, DefaultRootWindow(d), 0, 0, 0, 0, x, y);
  }
  XSync(d, False);
}

std::string CDisplay::ClipboardText(int milliseconds) {
  Display* d = D(m_display);
  const Atom clipboard = XInternAtom(d, "CLIPBOARD", False);
  const Atom utf8 = XInternAtom(d, "UTF8_STRING", False);
  const Atom into = XInternAtom(d, "KP_XTOP_CLIPBOARD", False);
  const Window receiver = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
  std::string text;
  // The owner is asked to store the text in a property of the receiver window and to report with a
  // SelectionNotify event, which arrives without selecting any event mask.
  XConvertSelection(d, clipboard, utf8, into, receiver, CurrentTime);
  XFlush(d);
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  XEvent event{};
  bool answered = false;
  // Polls every 10 ms instead of blocking in XNextEvent, which would wait forever on an owner that
  // does not answer.
  while (!answered && std::chrono::steady_clock::now() < until) {
    if (XCheckTypedWindowEvent(d, receiver, SelectionNotify, &event))
      answered = true;
    else
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // The event carries property None when there is no owner or it refuses UTF-8; the text then
  // stays empty.
  if (answered && event.xselection.property == into) {
    Atom type = None;
    int format = 0;
    unsigned long items = 0, left = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(d, receiver, into, 0, 1 << 20, True, AnyPropertyType, &type, &format,
                           &items, &left, &data) == Success &&
        data && format == 8)
      text.assign(reinterpret_cast<const char*>(data), items);
    if (data) XFree(data);
  }
  XDestroyWindow(d, receiver);
  XSync(d, False);
  return text;
}

void CDisplay::ClearClipboard() {
  Display* d = D(m_display);
  XSetSelectionOwner(d, XInternAtom(d, "CLIPBOARD", False), None, CurrentTime);
  XSync(d, False);
}

}  // namespace xtop
