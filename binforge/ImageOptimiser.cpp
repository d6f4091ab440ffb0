/*
 * Decodes BMP and PNG pictures and writes them again as PNGs whose colours have 5-6-5 precision,
 * either as a palette or as 16-bit words packed into the samples. LoadFile passes a file through
 * ReadBmp or ReadPng into a DecodedImage, which Encode reduces and hands to libpng. Reduce565
 * keeps its rounding error in the optimiser from pixel to pixel and from picture to picture, so
 * the order of Load calls can change the output. With workers, Prefetch has pictures converted
 * early by separate optimisers; Load then adopts both the result and its end state, or converts
 * again when the picture continues the current run.
 */
#include "ImageOptimiser.h"

#include <png.h>

#include <algorithm>
#include <cctype>
#include <condition_variable>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>
#include <thread>
#include <unordered_map>

namespace binforge {

// Bytes per pixel in DecodedImage::pixels. A palette image stores one index byte, and RGB falls
// under the default.
int DecodedImage::channels() const {
  switch (colorType) {
    case GRAY:
    case PALETTE:
      return 1;
    case GRAY_ALPHA:
      return 2;
    case RGBA:
      return 4;
    default:
      return 3;
  }
}

// Cuts the low bits off without rounding, so callers round first with Reduce565. Red (248, 0, 0)
// gives 31 << 11 = 0xF800.
uint16_t Rgb565(uint8_t r, uint8_t g, uint8_t b) {
  return static_cast<uint16_t>(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
}

namespace {

// Built from single bytes, so neither the alignment of p nor the byte order of the host matters.
uint32_t Le16(const uint8_t* p) { return static_cast<uint32_t>(p[0] | (p[1] << 8)); }
uint32_t Le32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// Both sides are tested before the product is formed, so the area is computed for bounded values
// only. A zero side is refused too.
bool SizeAllowed(uint64_t w, uint64_t h) {
  return w > 0 && h > 0 && w <= kMaxImageSide && h <= kMaxImageSide && w * h <= kMaxImagePixels;
}

// Nearest multiple of 8 for a sample of 0 to 255, halves going up: 100 becomes 104. From 252 on
// the sum would reach 256, which no longer fits a byte, hence the cap at 248. Round6 does the same
// with multiples of 4 and a cap at 252.
int Round5(int v) { return v >= 252 ? 248 : ((v + 4) & ~7); }
int Round6(int v) { return v >= 254 ? 252 : ((v + 2) & ~3); }
int Clamp(int v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }

}  // namespace

// ------------------------------------------------------------------ BMP reader

bool ReadBmp(std::string_view file, DecodedImage& out, std::string& error) {
  const auto* data = reinterpret_cast<const uint8_t*>(file.data());
  const size_t size = file.size();
  size_t base = 0;
  // The 18 bytes cover the magic, the pixel offset at 10 and the header size at 14, so those
  // fields can be read without another check.
  auto isBm = [&](size_t at) { return at + 18 <= size && data[at] == 'B' && data[at + 1] == 'M'; };
  if (!isBm(0)) {
    if (!isBm(128)) {
      error = "Not a BMP file";
      return false;
    }
    // A BMP may sit behind 128 leading bytes. The offsets inside it count from its own start, so
    // base is added to each of them below.
    base = 128;
  }
  const uint8_t* fh = data + base;
  const uint64_t offBits = Le32(fh + 10);
  const uint32_t h = Le32(fh + 14);
  // The pixel data must start after both headers. This also keeps the subtraction that yields the
  // palette length from wrapping round.
  if (h < 12 || h > 124 || offBits < uint64_t{h} + 14) {
    error = "Not a BMP file or Invalid BMP file";
    return false;
  }
  if (base + 14 + h > size) {
    error = "Error reading BMP";
    return false;
  }
  const uint8_t* ih = fh + 14;
  int64_t width, height;
  uint32_t bits, compression = 0;
  size_t entrySize;
  // The 12-byte header has 16-bit sides, three-byte palette entries and no compression field, so
  // compression stays 0.
  if (h == 12) {
    width = static_cast<int16_t>(Le16(ih + 4));
    height = static_cast<int16_t>(Le16(ih + 6));
    bits = Le16(ih + 10);
    entrySize = 3;
  } else {
    // The compression field ends at byte 20 of the header, so a shorter one cannot be read past
    // this point.
    if (h < 20) {
      error = "Invalid BMP file";
      return false;
    }
    width = static_cast<int32_t>(Le32(ih + 4));
    height = static_cast<int32_t>(Le32(ih + 8));
    bits = Le16(ih + 14);
    compression = Le32(ih + 16);
    entrySize = 4;
  }
  bool topDown = false;
  // A negative height means that the rows are stored top first. The value is held in 64 bits, so
  // negating the lowest 32-bit number does not overflow.
  if (height < 0) {
    topDown = true;
    height = -height;
  }
  if (width <= 0 || height <= 0) {
    error = "Invalid BMP file";
    return false;
  }
  // Together with the next test this leaves 1, 4, 8, 16, 24 and 32 bits, the depths that the row
  // loop handles.
  if (bits == 0 || !(bits == 1 || bits == 4 || bits % 8 == 0)) {
    error = "Invalid BMP file";
    return false;
  }
  if (bits > 32) {
    error = "Unsupported bit depth in BMP";
    return false;
  }
  if (!SizeAllowed(static_cast<uint64_t>(width), static_cast<uint64_t>(height))) {
    error = "BMP image too large";
    return false;
  }
  // 0 is plain rows, 1 is run-length coding of 8-bit indexes, 2 the same for 4-bit indexes, and 3
  // is bit-field masks. Each coding is tied to its depths, so the decoders below need not check
  // again.
  if (compression > 3 || (compression == 1 && bits != 8) || (compression == 2 && bits != 4) ||
      (compression == 3 && bits != 16 && bits != 32)) {
    error = "Invalid BMP file";
    return false;
  }
  const uint64_t palettePlace = base + 14 + uint64_t{h};
  const uint64_t pixelStart = base + offBits;
  if (pixelStart > size) {
    error = "Error reading BMP";
    return false;
  }
  // Bit-field masks: in the header from its version 2 on, else where the palette is.
  uint32_t masks[3] = {0, 0, 0};
  // The three masks take 12 bytes. At offset 40 they end at byte 52, which is why a header needs
  // that size to contain them.
  if (compression == 3) {
    const uint8_t* m = h >= 52 ? ih + 40 : data + palettePlace;
    if (static_cast<uint64_t>(m - data) + 12 > size) {
      error = "Error reading BMP";
      return false;
    }
    for (int i = 0; i < 3; ++i) masks[i] = Le32(m + 4 * i);
  }
  std::vector<uint8_t> palette;
  if (bits <= 8) {
    // The number of entries comes from the gap between header and pixels, not from the header's
    // own colour count. With a 40-byte header and pixels at 1078 it is (1078 - 40 - 14) / 4 = 256.
    uint64_t entries = (offBits - h - 14) / entrySize;
    if (entries > 256) entries = 256;  // a longer palette is cut to 256 entries
    if (palettePlace + entries * entrySize > size) {
      error = "Error reading BMP";
      return false;
    }
    for (uint64_t i = 0; i < entries; ++i) {
      // Entries are stored blue, green, red and are turned into red, green, blue here. A fourth
      // byte is skipped by entrySize.
      const uint8_t* e = data + palettePlace + i * entrySize;
      palette.push_back(e[2]);
      palette.push_back(e[1]);
      palette.push_back(e[0]);
    }
  }
  const auto w = static_cast<uint32_t>(width), ht = static_cast<uint32_t>(height);
  // Failures above leave the caller's image untouched. Those below may leave it partly filled, so
  // out counts only when the result is true.
  out = DecodedImage{};
  out.width = w;
  out.height = ht;
  if (bits <= 8) {
    // Eight-bit samples without a palette are taken as gray levels. One-bit and four-bit images
    // without one are refused just below.
    out.colorType = (bits == 8 && palette.empty()) ? DecodedImage::GRAY : DecodedImage::PALETTE;
  } else {
    out.colorType = DecodedImage::RGB;
  }
  if (out.colorType == DecodedImage::PALETTE && palette.empty()) {
    error = "Invalid BMP file";
    return false;
  }
  out.palette = palette;
  const int ch = out.channels();
  // Stored rows must be in the file before their room is taken.
  const uint64_t rowSize = ((uint64_t{w} * bits + 31) / 32) * 4;
  if (compression != 1 && compression != 2 && pixelStart + rowSize * ht > size) {
    error = "Error reading BMP";
    return false;
  }
  // The zero fill matters for run-length images: pixels that a jump or an early end leaves out
  // keep index 0.
  out.pixels.assign(uint64_t{w} * ht * static_cast<uint64_t>(ch), 0);
  // Turns a row's place in the file into its place in the image, as BMP rows normally run from the
  // bottom up.
  auto rowOf = [&](uint64_t fileRow) { return topDown ? fileRow : ht - 1 - fileRow; };

  if (compression == 1 || compression == 2) {
    // Run-length coded indexes; every write is checked against the image.
    const bool rle4 = compression == 2;
    size_t p = pixelStart;
    uint64_t x = 0, y = 0;
    // Moves x on even when the pixel lies outside the image and is dropped, so a run that is too
    // long cannot spill into the next row.
    auto put = [&](uint8_t v) {
      if (x < w && y < ht) out.pixels[rowOf(y) * w + x] = v;
      ++x;
    };
    while (y < ht) {
      if (p + 2 > size) {
        error = "Error reading BMP";
        return false;
      }
      const uint8_t count = data[p], value = data[p + 1];
      p += 2;
      // A run repeats one byte. With 4-bit indexes its two halves alternate, high half first:
      // count 5 and value 0x12 give 1, 2, 1, 2, 1.
      if (count > 0) {
        for (uint32_t i = 0; i < count && x < w; ++i)
          put(rle4 ? static_cast<uint8_t>(i % 2 == 0 ? value >> 4 : value & 15) : value);
        continue;
      }
      // After a zero count the second byte is a command: 0 ends the row, 1 ends the picture, 2
      // jumps right and on by the next two bytes, and 3 or more gives the number of literal pixels
      // that follow.
      if (value == 0) {
        x = 0;
        ++y;
      } else if (value == 1) {
        break;
      } else if (value == 2) {
        if (p + 2 > size) {
          error = "Error reading BMP";
          return false;
        }
        x += data[p];
        y += data[p + 1];
        p += 2;
      } else {
        // Literal pixels are padded to an even number of bytes: five 4-bit pixels take 3 bytes and
        // occupy 4. The pad byte may be missing at the end of the file, so the step over it is
        // limited to what is left.
        const size_t bytes = rle4 ? (value + 1) / 2 : value;
        const size_t padded = (bytes + 1) & ~size_t{1};
        if (p + bytes > size) {
          error = "Error reading BMP";
          return false;
        }
        for (uint32_t i = 0; i < value; ++i) {
          const uint8_t byte = data[p + (rle4 ? i / 2 : i)];
          put(rle4 ? static_cast<uint8_t>(i % 2 == 0 ? byte >> 4 : byte & 15) : byte);
        }
        p += std::min(padded, size - p);
      }
    }
  } else {
    const uint32_t rm = masks[0], gm = masks[1], bm = masks[2];
    for (uint64_t fr = 0; fr < ht; ++fr) {
      const uint8_t* src = data + pixelStart + fr * rowSize;
      uint8_t* dst = &out.pixels[rowOf(fr) * w * static_cast<uint64_t>(ch)];
      for (uint32_t x = 0; x < w; ++x) {
        switch (bits) {
          case 1:
            dst[x] = (src[x / 8] >> (7 - x % 8)) & 1;
            break;
          case 4:
            dst[x] = (src[x / 2] >> (x % 2 == 0 ? 4 : 0)) & 15;
            break;
          case 8:
            dst[x] = src[x];
            break;
          // Each field is moved to the top of its byte. Without masks the layout is 5-5-5, and the
          // unused top bit that 0xFC00 lets through falls off in the cast: 0xFFFF gives red 0x1F8,
          // cut to 0xF8. The 5-6-5 masks need one more step right for red and green.
          case 16: {
            const uint32_t px = Le16(src + 2 * x);
            const uint32_t rmask = compression == 3 ? rm : 0xFC00,
                           gmask = compression == 3 ? gm : 0x03E0,
                           bmask = compression == 3 ? bm : 0x001F;
            dst[3 * x] = static_cast<uint8_t>((px & rmask) >> (rmask == 0xF800 ? 8 : 7));
            dst[3 * x + 1] = static_cast<uint8_t>((px & gmask) >> (gmask == 0x07E0 ? 3 : 2));
            dst[3 * x + 2] = static_cast<uint8_t>((px & bmask) << 3);
            break;
          }
          case 24:
            dst[3 * x] = src[3 * x + 2];
            dst[3 * x + 1] = src[3 * x + 1];
            dst[3 * x + 2] = src[3 * x];
            break;
          // The fourth byte is not carried over, as the result has three channels and no alpha.
          default: {  // 32
            const uint8_t* s4 = src + 4 * x;
            if (compression == 3) {
              const uint32_t px = Le32(s4);
              dst[3 * x] = static_cast<uint8_t>(s4[2] & (rm >> 16));
              dst[3 * x + 1] = static_cast<uint8_t>((px >> 8) & (gm >> 8));
              dst[3 * x + 2] = static_cast<uint8_t>(s4[0] & bm);
            } else {
              dst[3 * x] = s4[2];
              dst[3 * x + 1] = s4[1];
              dst[3 * x + 2] = s4[0];
            }
            break;
          }
        }
      }
    }
  }
  // An index outside the palette would make the encoder read past it.
  if (out.colorType == DecodedImage::PALETTE) {
    const size_t entries = out.palette.size() / 3;
    for (uint8_t v : out.pixels) {
      if (v >= entries) {
        error = "Invalid BMP file";
        return false;
      }
    }
  }
  return true;
}

// ------------------------------------------------------------------ PNG reader

namespace {

struct MemReader {
  const uint8_t* data;
  size_t size;
  size_t at;
};

// png_error does not return, so a short file never reaches the copy. The jump lands in ReadPngRaw.
void ReadMem(png_structp png, png_bytep out, size_t n) {
  auto* r = static_cast<MemReader*>(png_get_io_ptr(png));
  if (r->at + n > r->size) png_error(png, "Read past the end of the PNG data");
  std::memcpy(out, r->data + r->at, n);
  r->at += n;
}

// Given to libpng so that its warnings are dropped instead of printed to stderr.
void SilentWarning(png_structp, png_const_charp) {}

// A fixed array, filled without allocating, because the text has to outlive an error jump. The
// encoder uses it too.
struct PngReadState {
  char message[200];
};

// libpng requires that an error handler does not return. This one keeps the message, cut to 199
// characters, and jumps to the setjmp of ReadPngRaw or EncodeRaw.
void ErrorToState(png_structp png, png_const_charp msg) {
  auto* st = static_cast<PngReadState*>(png_get_error_ptr(png));
  if (st) std::snprintf(st->message, sizeof st->message, "%s", msg ? msg : "libpng error");
  png_longjmp(png, 1);
}

// What the libpng stage fills; it lives in the caller's frame, so nothing that an
// error jump skips over is local to the function that holds the jump target.
struct PngReadTarget {
  DecodedImage* image;
  std::vector<png_bytep> rows;
  // Set by our own checks to a fixed text. ReadPng prefers it to a message from libpng.
  const char* refusal = nullptr;
};

// libpng stage: the header is read and checked before any pixel memory is taken.
int ReadPngRaw(MemReader* src, PngReadState* st, PngReadTarget* target) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, st, ErrorToState, SilentWarning);
  if (!png) return 1;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return 1;
  }
  // Any libpng error from here on comes back to this branch, which frees both structs. The setup
  // above has its own exits because there is no jump target yet.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return 1;
  }
  // The limits must be in place before png_read_info, which already parses the header and the
  // chunks before the image data.
  png_set_user_limits(png, kMaxImageSide, kMaxImageSide);
  png_set_chunk_malloc_max(png, 64u << 20);
  png_set_read_fn(png, src, ReadMem);
  png_set_sig_bytes(png, 0);
  png_read_info(png, info);
  DecodedImage& out = *target->image;
  out.width = png_get_image_width(png, info);
  out.height = png_get_image_height(png, info);
  if (!SizeAllowed(out.width, out.height)) {
    target->refusal = "PNG image too large";
    png_destroy_read_struct(&png, &info, nullptr);
    return 1;
  }
  double gamma = 0;
  if (png_get_gAMA(png, info, &gamma)) out.gamma = gamma;
  // Samples become 8 bits wide, palettes become RGB, and a transparency chunk becomes an alpha
  // channel. So a PNG never arrives as PALETTE, and Encode counts its colours afresh.
  // png_read_update_info must follow, or the type and row size asked for below would still
  // describe the file.
  png_set_strip_16(png);
  png_set_expand(png);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  const int type = png_get_color_type(png, info);
  switch (type) {
    case PNG_COLOR_TYPE_GRAY:
      out.colorType = DecodedImage::GRAY;
      break;
    case PNG_COLOR_TYPE_GRAY_ALPHA:
      out.colorType = DecodedImage::GRAY_ALPHA;
      break;
    case PNG_COLOR_TYPE_RGB:
      out.colorType = DecodedImage::RGB;
      break;
    case PNG_COLOR_TYPE_RGB_ALPHA:
      out.colorType = DecodedImage::RGBA;
      break;
    default:
      target->refusal = "Unsupported PNG image";
      png_destroy_read_struct(&png, &info, nullptr);
      return 1;
  }
  const size_t rowBytes = static_cast<size_t>(out.width) * static_cast<size_t>(out.channels());
  // libpng writes whole rows through the pointers set up below. This equality guarantees that each
  // row fits its part of the pixel buffer.
  if (png_get_bit_depth(png, info) != 8 || png_get_rowbytes(png, info) != rowBytes) {
    target->refusal = "Unsupported PNG image";
    png_destroy_read_struct(&png, &info, nullptr);
    return 1;
  }
  png_color_16p bg = nullptr;
  if (png_get_bKGD(png, info, &bg) && bg) {
    out.hasBackground = true;
    // A gray background fills the first slot only; Encode copies it into the missing ones.
    if (type == PNG_COLOR_TYPE_GRAY || type == PNG_COLOR_TYPE_GRAY_ALPHA) {
      out.background[0] = bg->gray;
    } else {
      out.background[0] = bg->red;
      out.background[1] = bg->green;
      out.background[2] = bg->blue;
    }
  }
  // Running out of memory becomes a refusal here, so the libpng structs are freed before the
  // function returns.
  try {
    out.pixels.resize(rowBytes * out.height);
    target->rows.resize(out.height);
  } catch (const std::bad_alloc&) {
    target->refusal = "PNG image too large";
    png_destroy_read_struct(&png, &info, nullptr);
    return 1;
  }
  for (uint32_t y = 0; y < out.height; ++y) target->rows[y] = &out.pixels[y * rowBytes];
  png_read_image(png, target->rows.data());
  // Reads on to the end chunk, so a file cut off after its pixels is rejected as well.
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return 0;
}

}  // namespace

bool ReadPng(std::string_view file, DecodedImage& out, std::string& error) {
  MemReader src{reinterpret_cast<const uint8_t*>(file.data()), file.size(), 0};
  PngReadState st{};
  // The image is cleared before reading and again after a failure, so the caller does not see a
  // half-read picture.
  out = DecodedImage{};
  PngReadTarget target{&out, {}, nullptr};
  if (ReadPngRaw(&src, &st, &target) != 0) {
    error = target.refusal ? target.refusal
                           : (st.message[0] ? st.message : "Could not read the PNG image");
    out = DecodedImage{};
    return false;
  }
  return true;
}

// ------------------------------------------------------------------ encoder

void PngOptimiser::Reduce565(int r, int g, int b, bool gray, uint8_t& outR, uint8_t& outG,
                             uint8_t& outB) {
  // Spreads rounding error along a run of near-equal colours. With threshold 1, gray 100 repeated
  // gives 104, then 104 with error -4, then 96 with error 0, then 104 again, so the average moves
  // towards 100. The calls must follow pixel or palette order, since each depends on the one
  // before.
  const int in[3] = {r, g, b};
  // Remembers the very first colour this optimiser saw. Load compares it with the end of the
  // previous picture.
  if (!reduced_) {
    reduced_ = true;
    std::copy(in, in + 3, first_);
  }
  int adj[3];
  // The distance is measured between unadjusted inputs. At or above the threshold the run is
  // broken: old error is dropped and the colour is rounded on its own.
  const int diff = std::abs(r - prev_[0]) + std::abs(g - prev_[1]) + std::abs(b - prev_[2]);
  const bool reset = diff >= threshold_;
  for (int i = 0; i < 3; ++i) {
    if (reset) err_[i] = 0;
    adj[i] = reset ? in[i] : Clamp(in[i] + err_[i]);
    prev_[i] = in[i];
  }
  int rounded[3];
  // Gray uses the 5-bit step for all three channels to stay neutral. With its own step green 100
  // would stay 100 beside red and blue at 104.
  if (gray) {
    rounded[0] = rounded[1] = rounded[2] = Round5(adj[0]);
  } else {
    rounded[0] = Round5(adj[0]);
    rounded[1] = Round6(adj[1]);
    rounded[2] = Round5(adj[2]);
  }
  // The first colour of a run leaves no error behind, so its rounding does not affect the second.
  if (!reset)
    for (int i = 0; i < 3; ++i) err_[i] = adj[i] - rounded[i];
  outR = static_cast<uint8_t>(rounded[0]);
  outG = static_cast<uint8_t>(rounded[1]);
  outB = static_cast<uint8_t>(rounded[2]);
}

namespace {

// A plain malloc block, since an error jump must not skip a destructor. Encode frees it whether or
// not the encoding worked.
struct MemWriter {
  uint8_t* data = nullptr;
  size_t size = 0;
  size_t capacity = 0;
  size_t firstCapacity = 0;
};

// The first call allocates the estimated size, at least 64 bytes, and later calls double it when
// needed. If realloc fails the old block stays in data, so Encode still frees it.
void WriteMem(png_structp png, png_bytep in, size_t n) {
  auto* w = static_cast<MemWriter*>(png_get_io_ptr(png));
  if (w->capacity == 0) w->capacity = std::max<size_t>(w->firstCapacity, 64);
  size_t cap = w->capacity;
  while (w->size + n > cap) {
    if (cap > (SIZE_MAX >> 1)) png_error(png, "PNG output too large");
    cap *= 2;
  }
  if (!w->data || cap != w->capacity) {
    void* grown = std::realloc(w->data, cap);
    if (!grown) png_error(png, "Out of memory for the PNG output");
    w->data = static_cast<uint8_t*>(grown);
    w->capacity = cap;
  }
  std::memcpy(w->data + w->size, in, n);
  w->size += n;
}
// Memory needs no flush, but libpng puts its stdio flush in place of a null pointer.
void FlushNothing(png_structp) {}

// Borrows its pointers: the rows, palette and alpha table belong to Encode and must live until
// EncodeRaw returns.
struct EncodeJob {
  uint32_t width, height;
  int outType;
  const uint8_t* rows;  // rowBytes per row
  size_t rowBytes;
  const png_color* palette;
  int paletteCount;
  const uint8_t* trns;
  int trnsCount;
  bool sbit;
  bool hasGamma;
  double gamma;
  bool hasBackground;
  png_color_16 background;
  MemWriter* writer;
  PngReadState* state;
};

// libpng stage of the encoder: plain locals only, since an error jumps back here.
int EncodeRaw(EncodeJob* job) {
  png_structp png =
      png_create_write_struct(PNG_LIBPNG_VER_STRING, job->state, ErrorToState, SilentWarning);
  if (!png) return 1;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return 1;
  }
  // The writer may hold part of a PNG at this point. Encode discards it when the result is not 0.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return 1;
  }
  png_set_write_fn(png, job->writer, WriteMem, FlushNothing);
  png_set_IHDR(png, info, job->width, job->height, 8, job->outType, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (job->hasBackground) png_set_bKGD(png, info, &job->background);
  if (job->hasGamma) png_set_gAMA(png, info, job->gamma);
  png_set_compression_level(png, 6);
  if (job->paletteCount > 0) png_set_PLTE(png, info, job->palette, job->paletteCount);
  if (job->trnsCount > 0) png_set_tRNS(png, info, job->trns, job->trnsCount, nullptr);
  // Encode asks for this in one case: a gray picture with alpha that is written as three-byte
  // pixels.
  if (job->sbit) {
    png_color_8 bits{};
    bits.red = 5;
    bits.green = 6;
    bits.blue = 5;
    png_set_sBIT(png, info, &bits);
  }
  // Writes the header chunks from info, so everything they should contain has to be set before
  // this call.
  png_write_info(png, info);
  for (uint32_t y = 0; y < job->height; ++y)
    png_write_row(png, const_cast<png_bytep>(job->rows + y * job->rowBytes));
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return 0;
}

// Packs a pixel as alpha, red, green, blue from the top byte down, with 0 for a missing alpha.
// Gray is repeated in all three colour bytes (0x80 becomes 0x808080), so a palette entry is
// unpacked the same way for gray and colour.
uint32_t KeyOf(const uint8_t* px, int type) {
  switch (type) {
    case DecodedImage::GRAY:
      return px[0] * 0x010101u;
    case DecodedImage::GRAY_ALPHA:
      return (uint32_t{px[1]} << 24) | px[0] * 0x010101u;
    case DecodedImage::RGBA:
      return (uint32_t{px[3]} << 24) | (uint32_t{px[0]} << 16) | (uint32_t{px[1]} << 8) | px[2];
    default:
      return (uint32_t{px[0]} << 16) | (uint32_t{px[1]} << 8) | px[2];
  }
}

}  // namespace

bool PngOptimiser::Encode(const DecodedImage& img, int resetThreshold, bool dropAlpha,
                          std::vector<uint8_t>& out) {
  // Stored before any check can fail, because ConvertAhead reads from threshold_ whether Encode
  // was reached.
  threshold_ = resetThreshold;
  const int type = img.colorType;
  const int ch = img.channels();
  const uint64_t pixels = uint64_t{img.width} * img.height;
  if (!SizeAllowed(img.width, img.height) || img.pixels.size() < pixels * static_cast<uint64_t>(ch))
    return false;
  const bool gray = type == DecodedImage::GRAY || type == DecodedImage::GRAY_ALPHA;
  const bool withAlpha = type == DecodedImage::GRAY_ALPHA || type == DecodedImage::RGBA;

  // Colour counting stops at the 257th colour.
  std::vector<uint32_t> table;
  std::unordered_map<uint32_t, uint8_t> index;
  if (type != DecodedImage::PALETTE) {
    // Alpha is part of the key, so one colour with two alpha values takes two entries, even when
    // alpha is dropped later. The table keeps the order of first appearance, which is also the
    // order in which Reduce565 sees the colours.
    for (uint64_t i = 0; i < pixels && table.size() <= 256; ++i) {
      const uint32_t key = KeyOf(&img.pixels[i * static_cast<uint64_t>(ch)], type);
      if (index.count(key)) continue;
      // The 257th colour enters the table but not the index. Its size of 257 then rules out the
      // indexed form.
      if (table.size() == 256) {
        table.push_back(key);
        break;
      }
      index.emplace(key, static_cast<uint8_t>(table.size()));
      table.push_back(key);
    }
  }
  const bool indexed = type == DecodedImage::PALETTE || (!table.empty() && table.size() <= 256);

  std::vector<png_color> palette;
  std::vector<uint8_t> trns;
  std::vector<uint8_t> rows;
  size_t rowBytes;
  int outType;
  bool sbit = false;
  if (indexed) {
    outType = PNG_COLOR_TYPE_PALETTE;
    rowBytes = img.width;
    if (type == DecodedImage::PALETTE) {
      // Entries are reduced in palette order, so equal neighbours form a run and may come out
      // different. Pixel indexes stay as they are, because no entry is merged or moved.
      for (size_t i = 0; i + 2 < img.palette.size() && palette.size() < 256; i += 3) {
        png_color c;
        Reduce565(img.palette[i], img.palette[i + 1], img.palette[i + 2], false, c.red, c.green,
                  c.blue);
        palette.push_back(c);
      }
      rows.assign(img.pixels.begin(), img.pixels.begin() + static_cast<ptrdiff_t>(pixels));
    } else {
      for (uint32_t key : table) {
        png_color c;
        Reduce565((key >> 16) & 0xFF, (key >> 8) & 0xFF, key & 0xFF, gray, c.red, c.green, c.blue);
        palette.push_back(c);
        // One alpha per palette entry, in the same order, so that an index selects both.
        if (withAlpha) trns.push_back(static_cast<uint8_t>(key >> 24));
      }
      if (dropAlpha) trns.clear();
      rows.resize(pixels);
      // Each key is found: the count went through all pixels without meeting a 257th colour.
      for (uint64_t i = 0; i < pixels; ++i)
        rows[i] = index[KeyOf(&img.pixels[i * static_cast<uint64_t>(ch)], type)];
    }
  } else {
    // The PNG type is only a container here. Its samples are the low byte and the high byte of a
    // 5-6-5 word, written as gray and alpha, or as red and green with the real alpha in blue.
    const bool keepAlpha = withAlpha && !dropAlpha;
    outType = keepAlpha ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_GRAY_ALPHA;
    sbit = keepAlpha && type == DecodedImage::GRAY_ALPHA;
    const int outCh = keepAlpha ? 3 : 2;
    rowBytes = static_cast<size_t>(img.width) * outCh;
    rows.resize(pixels * static_cast<uint64_t>(outCh));
    // The run goes on from the end of one row to the start of the next, so this loop has to stay
    // in order.
    for (uint64_t i = 0; i < pixels; ++i) {
      const uint8_t* px = &img.pixels[i * static_cast<uint64_t>(ch)];
      uint8_t r, g, b;
      if (gray) {
        Reduce565(px[0], px[0], px[0], true, r, g, b);
      } else {
        Reduce565(px[0], px[1], px[2], false, r, g, b);
      }
      // Pure red (255, 0, 0) is rounded to 248 and packed as 0xF800, so the bytes are 00 F8. With
      // alpha 128 kept, a third byte 80 follows.
      const uint16_t word = Rgb565(r, g, b);
      uint8_t* o = &rows[i * static_cast<uint64_t>(outCh)];
      o[0] = static_cast<uint8_t>(word & 0xFF);
      o[1] = static_cast<uint8_t>(word >> 8);
      if (keepAlpha) o[2] = px[ch - 1];
    }
  }

  // Only a starting size: if it is too small WriteMem grows the block, and the cap limits the
  // first allocation for a large picture.
  MemWriter writer;
  // The chunks before the image data, then room for the pixels.
  writer.firstCapacity = static_cast<size_t>(std::min<uint64_t>(
      25 + 18 + 16 + 18 + trns.size() + 12 + 3 * palette.size() + 16 + 20 + 8 * pixels,
      uint64_t{1} << 28));
  PngReadState st{};
  EncodeJob job{};
  job.width = img.width;
  job.height = img.height;
  job.outType = outType;
  job.rows = rows.data();
  job.rowBytes = rowBytes;
  job.palette = palette.data();
  job.paletteCount = static_cast<int>(palette.size());
  job.trns = trns.data();
  job.trnsCount = static_cast<int>(trns.size());
  job.sbit = sbit;
  job.hasGamma = img.gamma.has_value();
  job.gamma = img.gamma.value_or(0);
  // Leaves three-byte pixels as the one form that carries a background. Missing green and blue
  // take the red value, which is how a gray background fills all three.
  job.hasBackground = img.hasBackground && outType != PNG_COLOR_TYPE_PALETTE &&
                      outType != PNG_COLOR_TYPE_GRAY_ALPHA;
  if (job.hasBackground) {
    job.background.red = img.background[0].value_or(0);
    job.background.green = img.background[1].value_or(job.background.red);
    job.background.blue = img.background[2].value_or(job.background.red);
  }
  job.writer = &writer;
  job.state = &st;
  const int rc = EncodeRaw(&job);
  // out changes only on success, so a failed encoding leaves the caller's bytes alone.
  if (rc == 0) out.assign(writer.data, writer.data + writer.size);
  std::free(writer.data);
  return rc == 0;
}

// ------------------------------------------------------------------ loading

void PngOptimiser::LoadFile(const std::string& path, bool dropAlpha, std::vector<uint8_t>& png,
                            std::string& problem) {
  // Each failure sets a problem text and returns without touching png. That text makes
  // Bitmap::Omitted() true, which keeps the picture out of the binary.
  if (path.empty()) {
    problem = "the configuration names no picture file";
    return;
  }
  std::string ext = std::filesystem::path(path).extension().string();
  // The extension alone picks the reader, in either case of letters. The cast is needed because
  // tolower is undefined for negative char values.
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const bool bmp = ext == ".bmp", isPng = ext == ".png";
  if (!bmp && !isPng) {
    problem = "only BMP and PNG pictures can be sent to the remote";
    return;
  }
  // Opened at its end so that tellg gives the length, which is why seekg must come before the
  // read. A failed tellg returns -1 and is reported as an empty file.
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) {
    problem = "the file cannot be opened";
    return;
  }
  const std::streamoff n = in.tellg();
  // No image of the remote comes near this; a larger file is not read at all.
  if (n <= 0 || n > (std::streamoff{1} << 28)) {
    problem = n <= 0 ? "the file is empty" : "the file is too large";
    return;
  }
  std::string bytes(static_cast<size_t>(n), '\0');
  in.seekg(0);
  if (!in.read(bytes.data(), n)) {
    problem = "the file cannot be read";
    return;
  }
  DecodedImage img;
  std::string error;
  const bool read = bmp ? ReadBmp(bytes, img, error) : ReadPng(bytes, img, error);
  if (!read) {
    problem = "the picture cannot be decoded" + (error.empty() ? std::string() : ": " + error);
    return;
  }
  // Threshold 1 means that only an exact repeat of the previous colour continues a run. Load
  // relies on this when it decides whether an early result can be used.
  std::vector<uint8_t> data;
  if (Encode(img, 1, dropAlpha, data))
    png = std::move(data);
  else
    problem = "the picture cannot be converted for the remote";
}

// Converts with a fresh optimiser, so it shares no state with the one that will adopt the result.
// The first colour and the final run state go along, which lets Load join the picture to its own
// sequence.
PngOptimiser::Converted PngOptimiser::ConvertAhead(const std::string& path, bool dropAlpha) {
  PngOptimiser opt;
  // No sample is negative: the first pixel always starts a new run.
  std::fill(opt.prev_, opt.prev_ + 3, -1);
  opt.threshold_ = -1;  // marks whether Encode set it
  Converted c;
  opt.LoadFile(path, dropAlpha, c.png, c.problem);
  // Kept apart from reduced: Encode can be reached and still refuse the picture before any colour
  // is reduced.
  c.encoded = opt.threshold_ != -1;
  c.reduced = opt.reduced_;
  std::copy(opt.first_, opt.first_ + 3, c.first);
  std::copy(opt.prev_, opt.prev_ + 3, c.prev);
  std::copy(opt.err_, opt.err_ + 3, c.err);
  return c;
}

// Worker threads that convert pictures in the order their definitions were read.
class PngOptimiser::Ahead {
 public:
  // The threads start in the body, when the mutex, queue and other members already exist.
  explicit Ahead(unsigned workers) {
    for (unsigned i = 0; i < workers; ++i) threads_.emplace_back([this] { Work(); });
  }
  // The flag is set under the mutex so that a worker about to wait cannot miss it. Queued pictures
  // are dropped, but a running conversion is finished before its thread joins.
  ~Ahead() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    wake_.notify_all();
    for (std::thread& t : threads_) t.join();
  }

  void Add(const Bitmap* b, std::string path, bool dropAlpha) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // The bitmap's address is just a key and is not read through here; the path is handed over
      // with the job. Adding a waiting picture again replaces its path, and the extra queue entry
      // is skipped once the job has started.
      Job& job = jobs_[b];
      if (job.state == State::Running) return;  // a definition read twice is an error anyway
      job.state = State::Queued;
      job.path = std::move(path);
      job.dropAlpha = dropAlpha;
      queue_.push_back(b);
    }
    wake_.notify_one();
  }

  // The picture's result, converted as a worker converts it: taken when done,
  // waited for while a worker has it, converted here when no worker has started
  // it. None when it was never queued or its conversion failed.
  std::unique_ptr<Converted> Take(const Bitmap* b) {
    std::unique_lock<std::mutex> lock(mutex_);
    auto it = jobs_.find(b);
    if (it == jobs_.end()) return nullptr;
    // Converting here spares the caller the wait behind the rest of the queue. The path is moved
    // out before the entry is erased, and the lock is released so that workers carry on meanwhile.
    if (it->second.state == State::Queued) {
      const std::string path = std::move(it->second.path);
      const bool dropAlpha = it->second.dropAlpha;
      jobs_.erase(it);  // its entry left in queue_ is skipped by the workers
      lock.unlock();
      return Run(path, dropAlpha);
    }
    // The wait gives up the mutex, which the worker needs to store its result.
    done_.wait(lock, [&] { return it->second.state == State::Done; });
    std::unique_ptr<Converted> result = std::move(it->second.result);
    jobs_.erase(it);
    return result;
  }

 private:
  // A job moves from Queued to Running to Done. Take removes it from the first or the last state
  // only.
  enum class State { Queued, Running, Done };
  struct Job {
    State state = State::Queued;
    std::string path;
    bool dropAlpha = false;
    std::unique_ptr<Converted> result;
  };

  // An exception that left a worker thread would end the program. As a null result it makes Load
  // convert the picture itself, where the error can reach its caller.
  static std::unique_ptr<Converted> Run(const std::string& path, bool dropAlpha) {
    try {
      return std::make_unique<Converted>(ConvertAhead(path, dropAlpha));
    } catch (...) {
      return nullptr;  // converted again, on its visit
    }
  }

  // Holds the mutex at all times except while waiting and during the conversion itself.
  void Work() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      wake_.wait(lock, [&] { return stop_ || next_ < queue_.size(); });
      if (stop_) return;
      // Moving next_ on under the lock gives each queue entry to one worker. An entry may be
      // stale, because Take erased the job or the picture was queued twice, so the state is
      // checked next.
      const Bitmap* b = queue_[next_++];
      auto it = jobs_.find(b);
      if (it == jobs_.end() || it->second.state != State::Queued) continue;
      it->second.state = State::Running;
      const std::string path = it->second.path;
      const bool dropAlpha = it->second.dropAlpha;
      lock.unlock();
      std::unique_ptr<Converted> result = Run(path, dropAlpha);
      // The entry is looked up again because an Add during the conversion may have rehashed the
      // map and made the iterator invalid.
      lock.lock();
      // Take does not erase a running job, so the entry is still there.
      Job& job = jobs_[b];
      job.result = std::move(result);
      job.state = State::Done;
      // Wakes every waiter, since they share one condition variable whichever picture they wait
      // for.
      done_.notify_all();
    }
  }

  // Guards the jobs, the queue, next_ and stop_.
  std::mutex mutex_;
  std::condition_variable wake_, done_;
  std::unordered_map<const Bitmap*, Job> jobs_;
  // Entries stay here after use; next_ marks the first one that no worker has looked at.
  std::vector<const Bitmap*> queue_;
  size_t next_ = 0;
  bool stop_ = false;
  std::vector<std::thread> threads_;
};

// Without workers ahead_ stays null: Prefetch does nothing and Load converts each picture on the
// calling thread.
PngOptimiser::PngOptimiser(unsigned workers) {
  if (workers > 0) ahead_ = std::make_unique<Ahead>(workers);
}

// Defined here because destroying the unique_ptr needs the complete Ahead class.
PngOptimiser::~PngOptimiser() = default;

// Takes path and alpha as they are now, so both must be final. An alpha of 0 drops transparency,
// the same rule as in Load.
void PngOptimiser::Prefetch(const Bitmap& b) {
  if (ahead_) ahead_->Add(&b, b.path, b.alpha == 0);
}

void PngOptimiser::Load(Bitmap& b) {
  if (ahead_) {
    if (std::unique_ptr<Converted> c = ahead_->Take(&b)) {
      // Converted from a broken run: right unless the first pixel continues ours.
      const bool continues = c->reduced && std::equal(c->first, c->first + 3, prev_);
      // Suppose the last picture ended on gray 100 with error -4 and this one starts with gray
      // 100. In sequence its first pixel becomes 96, but the early conversion made it 104, so that
      // result is discarded.
      if (!continues) {
        b.png = std::move(c->png);
        b.problem = std::move(c->problem);
        // Leaves the optimiser as if it had converted the picture itself, so the next Load sees
        // the right previous colour and error. first_ is taken over only when nothing was reduced
        // before.
        if (c->encoded) threshold_ = 1;
        if (c->reduced) {
          if (!reduced_) std::copy(c->first, c->first + 3, first_);
          reduced_ = true;
          std::copy(c->prev, c->prev + 3, prev_);
          std::copy(c->err, c->err + 3, err_);
        }
        return;
      }
    }
  }
  // Reached without workers, for a picture that was not queued, after a failed early conversion,
  // or when the picture continues the current run.
  LoadFile(b.path, b.alpha == 0, b.png, b.problem);
}

}  // namespace binforge
