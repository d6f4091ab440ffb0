/*
 * Turns a Painter, a function from pixel position to colour, into the bytes of an image file in
 * memory. MakePng and MakeBmp call the painter once for each pixel, so the picture needs no buffer
 * of its own. ButtonFace, Arrow and Gradient return such painters; they copy their arguments and
 * may outlive the call that made them. A painter's size should match the size given to the
 * encoder, as neither checks the other.
 */
#include "ImageGen.h"

#include <png.h>

#include <algorithm>
#include <cmath>

namespace galgen {

// The result is empty when libpng fails, so callers can tell a failure by its size.
std::vector<std::uint8_t> MakePng(int width, int height, const Painter& paint) {
  std::vector<std::uint8_t> out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return out;
  png_infop info = png_create_info_struct(png);
  // libpng reports errors by jumping back to this setjmp, which then returns non-zero; the bytes
  // written so far are dropped.
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    out.clear();
    return out;
  }
  png_set_write_fn(
      png, &out,
      [](png_structp p, png_bytep data, png_size_t len) {
        // libpng hands back the pointer to out given above; each chunk is appended to it.
        auto* v = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(p));
        v->insert(v->end(), data, data + len);
      },
      nullptr);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  // One row of four bytes per pixel is reused for every line.
  std::vector<png_byte> row(static_cast<std::size_t>(width) * 4);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      Rgba c = paint(x, y);
      png_byte* p = &row[static_cast<std::size_t>(x) * 4];
      p[0] = c.r;
      p[1] = c.g;
      p[2] = c.b;
      p[3] = c.a;
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

namespace {
// Low byte first, as BMP wants: 24 becomes 24, 0.
void Put16(std::vector<std::uint8_t>& v, unsigned x) {
  v.push_back(static_cast<std::uint8_t>(x));
  v.push_back(static_cast<std::uint8_t>(x >> 8));
}
void Put32(std::vector<std::uint8_t>& v, std::uint32_t x) {
  for (int i = 0; i < 4; ++i) v.push_back(static_cast<std::uint8_t>(x >> (8 * i)));
}
}  // namespace

std::vector<std::uint8_t> MakeBmp(int width, int height, const Painter& paint) {
  // Rows are padded to a multiple of 4 bytes: width 5 needs 15 bytes and gets 16, width 80 needs
  // 240 and gets no padding.
  std::uint32_t stride = (static_cast<std::uint32_t>(width) * 3 + 3) & ~3u;
  // 54 is the length of everything pushed before the pixels, and the same value is written below
  // as the pixel offset. A new header field would change both.
  std::uint32_t size = 54 + stride * static_cast<std::uint32_t>(height);
  std::vector<std::uint8_t> v;
  v.reserve(size);
  v.push_back('B');
  v.push_back('M');
  Put32(v, size);
  Put32(v, 0);
  Put32(v, 54);
  Put32(v, 40);
  Put32(v, static_cast<std::uint32_t>(width));
  Put32(v, static_cast<std::uint32_t>(height));
  Put16(v, 1);
  Put16(v, 24);
  Put32(v, 0);
  Put32(v, stride * static_cast<std::uint32_t>(height));
  Put32(v, 2835);
  Put32(v, 2835);
  Put32(v, 0);
  Put32(v, 0);
  // A positive height in the header means the bottom row comes first, so y runs downwards.
  for (int y = height - 1; y >= 0; --y) {
    std::size_t start = v.size();
    for (int x = 0; x < width; ++x) {
      Rgba c = paint(x, y);
      // BMP stores blue, green, red; the painter's alpha is lost.
      v.push_back(c.b);
      v.push_back(c.g);
      v.push_back(c.r);
    }
    while (v.size() - start < stride) v.push_back(0);
  }
  return v;
}

std::vector<std::uint8_t> MakeJpegHeader(int width, int height) {
  std::vector<std::uint8_t> v = {0xFF, 0xD8, 0xFF, 0xC0, 0x00, 0x11, 0x08};
  // JPEG puts height before width, high byte first: 640 becomes 0x02, 0x80. Sizes above 65535 lose
  // their upper bits.
  v.push_back(static_cast<std::uint8_t>(height >> 8));
  v.push_back(static_cast<std::uint8_t>(height));
  v.push_back(static_cast<std::uint8_t>(width >> 8));
  v.push_back(static_cast<std::uint8_t>(width));
  v.insert(v.end(), {0x03, 0x01, 0x22, 0x00, 0x02, 0x11, 0x01, 0x03, 0x11, 0x01, 0xFF, 0xD9});
  return v;
}

Painter ButtonFace(int width, int height, Rgba colour, int radius) {
  return [=](int x, int y) {
    // dx and dy tell how far the pixel lies outside the inner rectangle, and are 0 within it. For
    // 64 by 64 with radius 21, pixel (0, 0) gives 21 and 21; 882 exceeds 441, so the corner is
    // transparent.
    int dx = std::max({radius - x, x - (width - 1 - radius), 0});
    int dy = std::max({radius - y, y - (height - 1 - radius), 0});
    if (dx * dx + dy * dy > radius * radius) return Rgba{0, 0, 0, 0};
    // The shade falls from 1.25 at the top to 0.75 at the bottom. The clamp matters at the top:
    // 230 * 1.25 is 287.5 and becomes 255. The max avoids dividing by zero at height 1.
    double shade = 1.25 - 0.5 * y / std::max(1, height - 1);
    auto s = [&](std::uint8_t c) {
      return static_cast<std::uint8_t>(std::clamp(c * shade, 0.0, 255.0));
    };
    return Rgba{s(colour.r), s(colour.g), s(colour.b), 255};
  };
}

Painter Arrow(int size, int direction, Rgba colour) {
  return [=](int x, int y) {
    // Map to "pointing up", then test the triangle and the shaft.
    int u = x, v = y;
    // For size 48 and direction 1, pixel (47, 24) maps to u = 24, v = 0, the tip of the upward
    // arrow, so the tip lies at the right edge.
    switch (direction) {
      case 1:
        u = y;
        v = size - 1 - x;
        break;
      case 2:
        u = x;
        v = size - 1 - y;
        break;
      case 3:
        u = y;
        v = x;
        break;
      default:
        break;
    }
    int half = size / 2;
    // The head widens by one pixel to each side per row. The shaft below it reaches size / 8 to
    // each side: 13 pixels wide for size 48.
    bool head = v < half && std::abs(u - half) <= v;
    bool shaft = v >= half && std::abs(u - half) <= size / 8;
    return (head || shaft) ? colour : Rgba{0, 0, 0, 0};
  };
}

Painter Gradient(int width, int height, Rgba from, Rgba to) {
  return [=](int x, int y) {
    // t is the mean of the two relative positions: 0 at the top left, 1 at the bottom right. A
    // channel may also fall, as b - a is computed in int. The result is opaque whatever alpha the
    // two colours have.
    double t = (static_cast<double>(x) / std::max(1, width - 1) +
                static_cast<double>(y) / std::max(1, height - 1)) /
               2.0;
    auto mix = [&](std::uint8_t a, std::uint8_t b) {
      return static_cast<std::uint8_t>(a + (b - a) * t);
    };
    return Rgba{mix(from.r, to.r), mix(from.g, to.g), mix(from.b, to.b), 255};
  };
}

}  // namespace galgen
