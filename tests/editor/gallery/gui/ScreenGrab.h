// What the X display shows in a rectangle, as RGB bytes (X11 kept out of
// the test's own includes: its macros clash with ours).
#pragma once

#include <cstdint>
#include <vector>

bool GrabScreen(int x, int y, int width, int height, std::vector<std::uint8_t>& rgb);
