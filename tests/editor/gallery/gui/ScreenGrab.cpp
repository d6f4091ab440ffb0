/*
 * Copies a rectangle of the root window into rgb, row by row from the top left, three bytes a
 * pixel. If the display or the image cannot be had, it returns false and leaves rgb as it was.
 */
#include "ScreenGrab.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

bool GrabScreen(int x, int y, int width, int height, std::vector<std::uint8_t>& rgb) {
  Display* display = XOpenDisplay(nullptr);
  if (!display) return false;
  XImage* grab = XGetImage(display, DefaultRootWindow(display), x, y,
                           static_cast<unsigned>(width), static_cast<unsigned>(height), AllPlanes,
                           ZPixmap);
  if (!grab) {
    XCloseDisplay(display);
    return false;
  }
  rgb.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
  std::size_t at = 0;
  for (int row = 0; row < height; ++row)
    for (int col = 0; col < width; ++col) {
      // Red lies in bits 16 to 23, green below it: 0xff8000 becomes 255, 128, 0.
      const unsigned long p = XGetPixel(grab, col, row);
      rgb[at++] = static_cast<std::uint8_t>((p >> 16) & 0xff);
      rgb[at++] = static_cast<std::uint8_t>((p >> 8) & 0xff);
      rgb[at++] = static_cast<std::uint8_t>(p & 0xff);
    }
  XDestroyImage(grab);
  XCloseDisplay(display);
  return true;
}
