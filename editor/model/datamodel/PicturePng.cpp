// PNG files for the picture reader, through libpng. Rows are read one at a
// time; an interlaced picture is read pass by pass, each pixel placed where
// its pass puts it, so that no whole picture is ever held.
#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>

#include "PictureSink.h"

namespace imagedecode {

namespace {

struct tagPngSource {
  const std::uint8_t* data;
  std::size_t size;
  std::size_t at;
  char message[160];
};

void PngRead(png_structp png, png_bytep out, png_size_t count) {
  auto* src = static_cast<tagPngSource*>(png_get_io_ptr(png));
  if (count > src->size - src->at) {
    std::snprintf(src->message, sizeof src->message, "PNG data ends early");
    png_longjmp(png, 1);
  }
  std::memcpy(out, src->data + src->at, count);
  src->at += count;
}

void PngError(png_structp png, png_const_charp text) {
  auto* src = static_cast<tagPngSource*>(png_get_error_ptr(png));
  if (src && !src->message[0]) std::snprintf(src->message, sizeof src->message, "%s", text);
  png_longjmp(png, 1);
}

void PngWarning(png_structp, png_const_charp) {}

// Chunks a picture shows without: skipped unread, so that none of them
// (compressed text and colour profiles included) costs memory or time.
const png_byte kIgnored[] = {'i', 'C', 'C', 'P', 0,   'i', 'T', 'X', 't', 0,   's', 'P', 'L',
                             'T', 0,   't', 'E', 'X', 't', 0,   'z', 'T', 'X', 't', 0,   'e',
                             'X', 'I', 'f', 0,   'h', 'I', 'S', 'T', 0,   'p', 'C', 'A', 'L',
                             0,   's', 'C', 'A', 'L', 0,   't', 'I', 'M', 'E', 0};

// Both halves are kept apart from anything with a destructor: libpng
// leaves by longjmp. The first reads the headers and sets every form to
// eight-bit red, green, blue and alpha.
bool RunPngHeader(png_structp png, png_infop info, tagPngSource& src, png_uint_32& width,
                  png_uint_32& height, std::size_t rowSize) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_user_limits(png, kMaxSide, kMaxSide);
  png_set_chunk_malloc_max(png, 1u << 20);
  png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, 0);
  png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, kIgnored, sizeof kIgnored / 5);
  png_set_read_fn(png, &src, PngRead);
  png_read_info(png, info);
  width = png_get_image_width(png, info);
  height = png_get_image_height(png, info);
  if (!SizeAllowed(width, height)) {
    std::snprintf(src.message, sizeof src.message, "exceeds user limit");
    return false;
  }
  const int type = png_get_color_type(png, info);
  png_set_expand(png);
  png_set_strip_16(png);
  if (type == PNG_COLOR_TYPE_GRAY || type == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
  if (!(type & PNG_COLOR_MASK_ALPHA) && !png_get_valid(png, info, PNG_INFO_tRNS))
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
  png_read_update_info(png, info);
  if (png_get_rowbytes(png, info) > rowSize || png_get_channels(png, info) != 4) {
    std::snprintf(src.message, sizeof src.message, "PNG picture cannot be read");
    return false;
  }
  return true;
}

// The rows: row holds one of the widest pass, four bytes a pixel.
bool RunPngRows(png_structp png, png_infop info, CPixelSink& sink, png_uint_32 width,
                png_uint_32 height, std::uint8_t* row) {
  if (setjmp(png_jmpbuf(png))) return false;
  const bool all = sink.WholeData();
  if (png_get_interlace_type(png, info) == PNG_INTERLACE_NONE) {
    // Rows in order: stop after the last one the part needs.
    const int last = all ? static_cast<int>(height) : sink.RowEnd();
    for (int y = 0; y < last; ++y) {
      png_read_row(png, row, nullptr);
      sink.Put(y, 0, 1, row, static_cast<int>(width));
    }
    if (all) png_read_end(png, nullptr);
    return true;
  }
  // Adam7: seven passes, each a smaller picture of every n-th pixel; each
  // pixel comes once. libpng skips the passes that hold no pixel of a small
  // picture, and so does this loop.
  for (int pass = 0; pass < 7; ++pass) {
    const png_uint_32 cols = PNG_PASS_COLS(width, pass);
    const png_uint_32 rows = PNG_PASS_ROWS(height, pass);
    if (cols == 0 || rows == 0) continue;
    for (png_uint_32 r = 0; r < rows; ++r) {
      png_read_row(png, row, nullptr);
      const int y = static_cast<int>(PNG_ROW_FROM_PASS_ROW(r, pass));
      sink.Put(y, static_cast<int>(PNG_PASS_START_COL(pass)), 1 << PNG_PASS_COL_SHIFT(pass), row,
               static_cast<int>(cols));
    }
  }
  if (all) png_read_end(png, nullptr);
  return true;
}

}  // namespace

bool DecodePngInto(const std::uint8_t* data, std::size_t size, CPixelSink& sink,
                   std::string& error) {
  tagPngSource src{data, size, 0, {}};
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &src, PngError, PngWarning);
  if (!png) {
    error = "PNG data cannot be read";
    return false;
  }
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    error = "PNG data cannot be read";
    return false;
  }
  // Four bytes a pixel of the widest row the limits allow; the header's
  // own width is checked against them before a row is read.
  std::vector<std::uint8_t> row(static_cast<std::size_t>(kMaxSide) * 4);
  png_uint_32 width = 0, height = 0;
  bool ok = RunPngHeader(png, info, src, width, height, row.size());
  if (ok) {
    ok = sink.Prepare(static_cast<int>(width), static_cast<int>(height), error) &&
         sink.Begin(static_cast<int>(width), static_cast<int>(height), error);
    if (!ok) {
      png_destroy_read_struct(&png, &info, nullptr);
      return false;
    }
    ok = RunPngRows(png, info, sink, width, height, row.data());
  }
  png_destroy_read_struct(&png, &info, nullptr);
  if (!ok) {
    if (std::strstr(src.message, "exceeds user limit")) {
      tagPictureInfo header;
      std::string reason;
      error = ReadPictureInfo(data, size, header, reason) ? "PNG picture is too large" : reason;
    } else {
      error = std::string("PNG data cannot be read: ") +
              (src.message[0] ? src.message : "unknown error");
    }
    return false;
  }
  return true;
}

}  // namespace imagedecode
