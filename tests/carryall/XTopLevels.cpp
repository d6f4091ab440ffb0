/*
 * Answers questions about the root's direct children by asking the X server anew on each call; the
 * connection is the state kept between calls. The queries call XSync first, so that this
 * connection's earlier requests have been carried out before the answer is read. Iconify and
 * MakeCover sync after their requests, so their effect is in place on return. These methods use
 * the connection unchecked, so IsOpen has to be true before they are called.
 */
#include "XTopLevels.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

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
  // True means "only if it exists": with no such atom on the server, no window can carry the
  // property, and -1 is returned.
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

}  // namespace

CDisplay::CDisplay() : m_display(XOpenDisplay(nullptr)) {}

CDisplay::~CDisplay() {
  if (m_display) XCloseDisplay(D(m_display));
}

unsigned long CDisplay::Find(long pid, const std::string& title) {
  Display* d = D(m_display);
  XSync(d, False);
  for (Window w : TopLevels(d))
    if (PidOf(d, w) == pid && TitleOf(d, w) == title) return w;
  return 0;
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
  // Positions count upwards from the bottom: for children A, B, C, IsAbove(C, A) compares 2 with
  // 0. A window that is not a child of the root keeps -1 and makes the answer false.
  int atUpper = -1, atLower = -1, i = 0;
  for (Window w : TopLevels(d)) {
    if (w == upper) atUpper = i;
    if (w == lower) atLower = i;
    ++i;
  }
  return atUpper >= 0 && atLower >= 0 && atUpper > atLower;
}

}  // namespace xtop
