// Other programs' top-level windows on the test's X display, seen and moved
// the way a window manager does: found by process and title, taken off the
// screen as an iconify does, compared in the stacking order and given the
// keyboard as a click on them would. The display has no window manager, so
// these are the X server's own answers.
#pragma once

#include <string>
#include <vector>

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
  // The same, among the windows on the screen only.
  unsigned long FindShown(long pid, const std::string& title);
  // The largest of process `pid`'s windows on the screen whose title starts
  // with `titleStart`; 0 when there is none.
  unsigned long FindLargestShown(long pid, const std::string& titleStart);
  // The top-level windows on the screen now, bottom to top.
  std::vector<unsigned long> Shown();
  // True when the window is mapped and all its ancestors too.
  bool IsOnScreen(unsigned long window);
  // Takes the window off the screen as a window manager's iconify does.
  void Iconify(unsigned long window);
  // A plain window of this connection, shown above every other.
  unsigned long MakeCover(int width, int height);
  // True when `upper` lies above `lower` among the root's children.
  bool IsAbove(unsigned long upper, unsigned long lower);
  // Brings the window up and gives it the keyboard, as a window manager
  // does when the window is clicked; the pointer rests over its middle.
  void GiveKeyboard(unsigned long window);
  // The text on the clipboard (the CLIPBOARD selection, asked for as UTF-8
  // from its owner); empty when nobody owns it or it gave no answer within
  // `milliseconds`.
  std::string ClipboardText(int milliseconds = 3000);
  // Leaves the clipboard without an owner, so that an old text cannot be
  // taken for a new one.
  void ClearClipboard();

 private:
  void* m_display = nullptr;
};

}  // namespace xtop
