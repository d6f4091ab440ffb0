// Small picture files made in memory for the reader's tests, each from
// pixels the test names, through the formats' own writers (libpng, giflib)
// or byte by byte (BMP).
#pragma once

#include <gif_lib.h>
#include <png.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <stdexcept>
#include <vector>

namespace picturefiles {

using Bytes = std::vector<std::uint8_t>;

inline void Put16(Bytes& b, std::size_t at, std::uint32_t v) {
  b[at] = static_cast<std::uint8_t>(v);
  b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
inline void Put32(Bytes& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i)
    b[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}

// A BMP with a 40-byte header: the colour table (blue, green, red, 0 each),
// colour masks when given, then the stored rows as they stand (the caller
// pads them). height < 0 stores the rows top-down.
inline Bytes Bmp(int width, int height, int bpp, int compression, const Bytes& table,
                 const std::vector<std::uint32_t>& masks, const Bytes& rows) {
  const std::size_t offset = 14 + 40 + masks.size() * 4 + table.size();
  Bytes b(offset, 0);
  b[0] = 'B';
  b[1] = 'M';
  Put32(b, 2, static_cast<std::uint32_t>(offset + rows.size()));
  Put32(b, 10, static_cast<std::uint32_t>(offset));
  Put32(b, 14, 40);
  Put32(b, 18, static_cast<std::uint32_t>(width));
  Put32(b, 22, static_cast<std::uint32_t>(height));
  Put16(b, 26, 1);
  Put16(b, 28, static_cast<std::uint32_t>(bpp));
  Put32(b, 30, static_cast<std::uint32_t>(compression));
  Put32(b, 46, static_cast<std::uint32_t>(table.size() / 4));
  for (std::size_t i = 0; i < masks.size(); ++i) Put32(b, 54 + 4 * i, masks[i]);
  if (!table.empty()) std::memcpy(b.data() + 54 + masks.size() * 4, table.data(), table.size());
  b.insert(b.end(), rows.begin(), rows.end());
  return b;
}

struct tagPng {
  int width = 0, height = 0;
  int colourType = PNG_COLOR_TYPE_RGBA;
  int bitDepth = 8;
  bool interlaced = false;
  Bytes rows;  // packed rows, top first, as PNG stores them unfiltered
  std::vector<png_color> palette;
  Bytes transparent;  // tRNS entries of a palette
};

inline void PngWrite(png_structp png, png_bytep data, png_size_t size) {
  auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + size);
}
inline void PngFlush(png_structp) {}

inline Bytes Png(const tagPng& p) {
  Bytes out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    throw std::runtime_error("PNG writer");
  }
  png_set_write_fn(png, &out, PngWrite, PngFlush);
  png_set_IHDR(png, info, static_cast<png_uint_32>(p.width), static_cast<png_uint_32>(p.height),
               p.bitDepth, p.colourType, p.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (!p.palette.empty())
    png_set_PLTE(png, info, p.palette.data(), static_cast<int>(p.palette.size()));
  if (!p.transparent.empty())
    png_set_tRNS(png, info, p.transparent.data(), static_cast<int>(p.transparent.size()), nullptr);
  png_write_info(png, info);
  const int passes = p.interlaced ? png_set_interlace_handling(png) : 1;
  const std::size_t rowBytes = p.rows.size() / static_cast<std::size_t>(p.height);
  for (int pass = 0; pass < passes; ++pass)
    for (int y = 0; y < p.height; ++y)
      png_write_row(png, p.rows.data() + static_cast<std::size_t>(y) * rowBytes);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

inline int GifWrite(GifFileType* gif, const GifByteType* data, int count) {
  auto* out = static_cast<Bytes*>(gif->UserData);
  out->insert(out->end(), data, data + count);
  return count;
}

struct tagGif {
  int width = 0, height = 0;  // the logical screen
  int background = 0;
  std::vector<GifColorType> colours;  // the global table (2, 4, 8 ... entries)
  int transparent = -1;               // of the first frame
  int left = 0, top = 0, frameWidth = 0, frameHeight = 0;
  bool interlaced = false;
  Bytes pixels;  // the first frame's indexes, rows top first
  // Further frames: each whole-screen, all of this index.
  std::vector<int> laterFrames;
};

inline Bytes Gif(const tagGif& g) {
  Bytes out;
  int error = 0;
  GifFileType* gif = EGifOpen(&out, GifWrite, &error);
  if (!gif) throw std::runtime_error("GIF writer");
  ColorMapObject* map = GifMakeMapObject(static_cast<int>(g.colours.size()), g.colours.data());
  EGifSetGifVersion(gif, true);
  EGifPutScreenDesc(gif, g.width, g.height, 8, g.background, map);
  if (g.transparent >= 0) {
    GraphicsControlBlock block{};
    block.TransparentColor = g.transparent;
    GifByteType ext[4];
    EGifGCBToExtension(&block, ext);
    EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, ext);
  }
  EGifPutImageDesc(gif, g.left, g.top, g.frameWidth, g.frameHeight, g.interlaced, nullptr);
  Bytes line(static_cast<std::size_t>(g.frameWidth));
  // An interlaced frame is written in its four passes' row order.
  std::vector<int> order;
  if (g.interlaced) {
    for (int pass = 0; pass < 4; ++pass) {
      static const int start[4] = {0, 4, 2, 1}, step[4] = {8, 8, 4, 2};
      for (int r = start[pass]; r < g.frameHeight; r += step[pass]) order.push_back(r);
    }
  } else {
    for (int r = 0; r < g.frameHeight; ++r) order.push_back(r);
  }
  for (int r : order) {
    std::memcpy(line.data(), g.pixels.data() + static_cast<std::size_t>(r) * g.frameWidth,
                line.size());
    EGifPutLine(gif, line.data(), g.frameWidth);
  }
  for (int index : g.laterFrames) {
    EGifPutImageDesc(gif, 0, 0, g.width, g.height, false, nullptr);
    Bytes row(static_cast<std::size_t>(g.width), static_cast<std::uint8_t>(index));
    for (int y = 0; y < g.height; ++y) EGifPutLine(gif, row.data(), g.width);
  }
  EGifCloseFile(gif, &error);
  GifFreeMapObject(map);
  return out;
}

}  // namespace picturefiles
