// Other programs' top-level windows on the test's X display, seen and moved
// the way a window manager does: found by process and title, taken off the
// screen as an iconify does, and compared in the stacking order. The
// display has no window manager, so these are the X server's own answers.
#pragma once

#include <string>

namespace xtop {

// One connection to the display (DISPLAY); closed with the object.
class CDisplay {
 public:
  CDisplay();
  ~CDisplay();
  CDisplay(const CDisplay&) = delete;
  CDisplay& operator=(const CDisplay&) = delete;

  bool IsOpen() const { return m_display != nullptr; }
  // The top-level window of process `pid` with the title `title`; 0 when
  // there is none.
  unsigned long Find(long pid, const std::string& title);
  // True when the window is mapped and all its ancestors too.
  bool IsOnScreen(unsigned long window);
  // Takes the window off the screen as a window manager's iconify does.
  void Iconify(unsigned long window);
  // A plain window of this connection, shown above every other.
  unsigned long MakeCover(int width, int height);
  // True when `upper` lies above `lower` among the root's children.
  bool IsAbove(unsigned long upper, unsigned long lower);

 private:
  void* m_display = nullptr;
};

}  // namespace xtop
