// Builders of BMP and PNG files for the image tests.
#pragma once

#include <png.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace bftest {

// Turns a function from coordinates to colour into the bytes of an image file, and reads a PNG
// back so that tests can examine it. MakeBmp24 fills a BmpLayout and passes it to MakeBmp, which
// also takes layouts with palettes, masks or run-length data. MakePng and ReadPngFacts run libpng
// on memory through callbacks that find their string or PngSource in the io pointer; both return
// an empty result when libpng reports an error.
struct Rgba {
  uint8_t r, g, b, a;
};
using PixelFn = std::function<Rgba(uint32_t x, uint32_t y)>;

// Stores the low byte first and drops bits above 16: 0xF800 becomes 00 F8.
inline void Put16(std::string& s, uint32_t v) {
  s += static_cast<char>(v & 0xFF);
  s += static_cast<char>((v >> 8) & 0xFF);
}
inline void Put32(std::string& s, uint32_t v) {
  for (int i = 0; i < 4; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// A BMP with a 40-byte info header (52 with bit-field masks). pixels holds the rows
// as the file stores them (bottom-up unless height is negative), without padding
// when rawRows is false.
struct BmpLayout {
  int32_t width = 0, height = 0;
  uint16_t bits = 24;
  uint32_t compression = 0;
  std::vector<uint8_t> palette;  // b, g, r, 0 per entry
  std::vector<uint32_t> masks;   // bit fields
  std::string data;              // pixel data exactly as stored
};

// Sizes and offsets follow from the vectors, while the other fields are written as given, so
// header and data may disagree. Masks count as extra, not as header: three of them put the pixels
// at 14 + 40 + 12 = 66.
inline std::string MakeBmp(const BmpLayout& s) {
  const uint32_t header = 40;
  const uint32_t extra = static_cast<uint32_t>(s.palette.size() + 4 * s.masks.size());
  std::string f = "BM";
  Put32(f, static_cast<uint32_t>(14 + header + extra + s.data.size()));
  Put32(f, 0);
  Put32(f, 14 + header + extra);
  Put32(f, header);
  Put32(f, static_cast<uint32_t>(s.width));
  // The cast keeps the bits of a negative height: -2 is stored as FE FF FF FF.
  Put32(f, static_cast<uint32_t>(s.height));
  Put16(f, 1);
  Put16(f, s.bits);
  Put32(f, s.compression);
  Put32(f, static_cast<uint32_t>(s.data.size()));
  Put32(f, 2835);
  Put32(f, 2835);
  Put32(f, 0);
  Put32(f, 0);
  for (uint32_t m : s.masks) Put32(f, m);
  f.append(s.palette.begin(), s.palette.end());
  f += s.data;
  return f;
}

// A 24-bit BMP of the given pixels (top row first in px).
inline std::string MakeBmp24(uint32_t w, uint32_t h, const PixelFn& px) {
  BmpLayout s;
  s.width = static_cast<int32_t>(w);
  s.height = static_cast<int32_t>(h);
  // Rows are padded to whole 32-bit words: 6 pixels take 18 bytes, and (144 + 31) / 32 * 4 gives
  // 20.
  const uint32_t row = ((w * 24 + 31) / 32) * 4;
  for (uint32_t fy = 0; fy < h; ++fy) {
    const uint32_t y = h - 1 - fy;
    std::string r;
    for (uint32_t x = 0; x < w; ++x) {
      const Rgba c = px(x, y);
      r += static_cast<char>(c.b);
      r += static_cast<char>(c.g);
      r += static_cast<char>(c.r);
    }
    r.resize(row, '\0');
    s.data += r;
  }
  return MakeBmp(s);
}

inline void WritePngBytes(png_structp png, png_bytep data, size_t n) {
  auto* out = static_cast<std::string*>(png_get_io_ptr(png));
  out->append(reinterpret_cast<const char*>(data), n);
}
// Must be passed even though a string needs no flushing: given null, libpng would flush the io
// pointer as a FILE.
inline void FlushNone(png_structp) {}

// An 8-bit RGBA (alpha) or RGB PNG of the given pixels.
inline std::string MakePng(uint32_t w, uint32_t h, bool alpha, const PixelFn& px) {
  std::string out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  std::vector<uint8_t> rows(static_cast<size_t>(w) * h * (alpha ? 4 : 3));
  size_t i = 0;
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x) {
      const Rgba c = px(x, y);
      rows[i++] = c.r;
      rows[i++] = c.g;
      rows[i++] = c.b;
      if (alpha) rows[i++] = c.a;
    }
  // Both the string and the rows exist before this point, so a jump back from libpng skips no
  // construction.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return {};
  }
  png_set_write_fn(png, &out, WritePngBytes, FlushNone);
  png_set_IHDR(png, info, w, h, 8, alpha ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  const size_t rowBytes = static_cast<size_t>(w) * (alpha ? 4 : 3);
  for (uint32_t y = 0; y < h; ++y) png_write_row(png, &rows[y * rowBytes]);
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return out;
}

// Colour type, width, height and palette size of a PNG stream, read back with libpng.
struct PngFacts {
  bool ok = false;
  int colorType = -1;
  uint32_t width = 0, height = 0;
  int paletteSize = 0;
  int trnsCount = 0;
  std::vector<std::vector<uint8_t>> rows;
};

struct PngSource {
  const uint8_t* data;
  size_t size, at;
};
inline void ReadPngBytes(png_structp png, png_bytep out, size_t n) {
  auto* s = static_cast<PngSource*>(png_get_io_ptr(png));
  // png_error does not return but jumps to the setjmp in ReadPngFacts, so the copy below stays
  // within the data.
  if (s->at + n > s->size) png_error(png, "short");
  std::memcpy(out, s->data + s->at, n);
  s->at += n;
}

inline PngFacts ReadPngFacts(const std::vector<uint8_t>& bytes) {
  PngFacts f;
  PngSource src{bytes.data(), bytes.size(), 0};
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return PngFacts{};
  }
  png_set_read_fn(png, &src, ReadPngBytes);
  // No transform is applied, so the rows keep palette indexes and channels as the file stores
  // them.
  png_read_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
  f.colorType = png_get_color_type(png, info);
  f.width = png_get_image_width(png, info);
  f.height = png_get_image_height(png, info);
  png_colorp pal = nullptr;
  // Without a palette chunk the size stays 0, as does trnsCount without a transparency chunk.
  png_get_PLTE(png, info, &pal, &f.paletteSize);
  png_bytep trans = nullptr;
  png_get_tRNS(png, info, &trans, &f.trnsCount, nullptr);
  png_bytepp rows = png_get_rows(png, info);
  const size_t rb = png_get_rowbytes(png, info);
  // The rows belong to info, so they are copied before it is destroyed.
  for (uint32_t y = 0; y < f.height; ++y) f.rows.emplace_back(rows[y], rows[y] + rb);
  png_destroy_read_struct(&png, &info, nullptr);
  f.ok = true;
  return f;
}

}  // namespace bftest
