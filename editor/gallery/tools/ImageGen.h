// Small image files drawn in code: the default gallery's pictures and the
// images of tests and benchmarks.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace galgen {

struct Rgba {
  std::uint8_t r, g, b, a;
};
using Painter = std::function<Rgba(int x, int y)>;

std::vector<std::uint8_t> MakePng(int width, int height, const Painter& paint);
// 24-bit bottom-up BMP.
std::vector<std::uint8_t> MakeBmp(int width, int height, const Painter& paint);
// The headers of a baseline JPEG (start, frame with the size, end): enough
// for the gallery, which keeps image bytes unchanged.
std::vector<std::uint8_t> MakeJpegHeader(int width, int height);

// A rounded button face with a vertical shade of the colour.
Painter ButtonFace(int width, int height, Rgba colour, int radius);
// An arrow pointing in one of four directions (0 up, 1 right, 2 down, 3 left).
Painter Arrow(int size, int direction, Rgba colour);
// A two-colour diagonal gradient.
Painter Gradient(int width, int height, Rgba from, Rgba to);

}  // namespace galgen
