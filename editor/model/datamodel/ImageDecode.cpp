/*
 * Turns picture bytes into pixels and pixels back into BMP bytes. CheckPicture and DecodePicture
 * hand the work to ReadPicture and differ in the request they pass, while DecodeBmpMasked unpacks
 * BMP rows itself. Its result has the layout EncodeBmp takes, RGBA with the top row first and no
 * padding, so the two can be chained to rewrite a BMP in a plainer form. Nothing is kept between
 * calls, and a failure comes back as false with a reason, or from the encoder as an empty vector.
 */
#include "ImageDecode.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace imagedecode {

namespace {

// Stores the low byte first whatever the machine's own byte order. The position is not checked, so
// the buffer must already have its full size.
void PutLe16(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
  b[at] = static_cast<std::uint8_t>(v);
  b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
void PutLe32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i)
    b[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}

}  // namespace

bool CheckPicture(const std::vector<std::uint8_t>& bytes, std::string& error) {
  tagReadRequest request;
  request.width = request.height = 0;
  request.wholeData = true;
  tagPixels none;
  return ReadPicture(bytes, request, none, error);
}

bool DecodePicture(const std::vector<std::uint8_t>& bytes, tagPixels& out, std::string& error) {
  return ReadPicture(bytes, tagReadRequest{}, out, error);
}

bool IsMaskRun(std::uint32_t mask, bool allowEmpty) {
  if (mask == 0) return allowEmpty;
  // Shifted down to bit 0, a single run has the form 2^n - 1, which shares no bit with its
  // successor. 0x07E0 becomes 0x3F, and 0x3F & 0x40 is 0; 0x0500 becomes 5, and 5 & 6 is 4, so it
  // is refused. Zero has to be answered before this, as it would shift by 32.
  const std::uint32_t run = mask >> std::countr_zero(mask);
  return (run & (run + 1)) == 0;
}

bool DecodeBmpMasked(const std::vector<std::uint8_t>& b, std::uint32_t pixelOffset, int width,
                     int height, int bpp, const std::uint32_t masks[4], tagPixels& out,
                     std::string& error) {
  out = tagPixels{};
  const std::uint32_t limit = bpp == 16 ? 0xFFFFu : 0xFFFFFFFFu;
  for (int i = 0; i < 4; ++i) {
    if (!IsMaskRun(masks[i], i == 3) || masks[i] > limit) {
      error = "BMP colour masks are invalid";
      return false;
    }
  }
  if ((masks[0] & masks[1]) || (masks[0] & masks[2]) || (masks[1] & masks[2]) ||
      ((masks[0] | masks[1] | masks[2]) & masks[3])) {
    error = "BMP colour masks overlap";
    return false;
  }
  const bool topDown = height < 0;
  // Widened before the sign is changed, because the negated smallest int does not fit an int.
  const std::uint64_t h = topDown ? static_cast<std::uint64_t>(-static_cast<std::int64_t>(height))
                                  : static_cast<std::uint64_t>(height);
  if ((bpp != 16 && bpp != 32) || !SizeAllowed(static_cast<std::uint64_t>(width), h)) {
    error = "BMP picture cannot be read";
    return false;
  }
  const std::uint64_t w = static_cast<std::uint64_t>(width);
  // Rows are padded to whole 4-byte units: three 16-bit pixels take 48 bits, and (48 + 31) / 32 *
  // 4 gives 8 bytes.
  const std::uint64_t row = ((w * static_cast<unsigned>(bpp) + 31) / 32) * 4;
  // Dividing the bytes left avoids a product h * row that might overflow, and testing the offset
  // first keeps the subtraction from wrapping.
  if (pixelOffset > b.size() || h > (b.size() - pixelOffset) / row) {
    error = "BMP pixel data is shorter than the picture";
    return false;
  }
  // Scales a field of any width to 0..255, rounded to the nearest. For five bits max is 31, so 16
  // gives (4080 + 15) / 31 = 132 and 31 gives 255. The 64-bit arithmetic lets a mask cover all 32
  // bits.
  auto channel = [](std::uint32_t pixel, std::uint32_t mask) -> std::uint8_t {
    const int shift = std::countr_zero(mask);
    const int bits = std::popcount(mask);
    const std::uint64_t v = (pixel & mask) >> shift;
    const std::uint64_t max = (std::uint64_t{1} << bits) - 1;
    return static_cast<std::uint8_t>((v * 255 + max / 2) / max);
  };
  out.width = width;
  out.height = static_cast<int>(h);
  out.rgba.resize(static_cast<std::size_t>(w * h * 4));
  for (std::uint64_t fr = 0; fr < h; ++fr) {
    const std::uint8_t* src = b.data() + pixelOffset + fr * row;
    const std::uint64_t y = topDown ? fr : h - 1 - fr;
    std::uint8_t* dst = &out.rgba[static_cast<std::size_t>(y * w * 4)];
    for (std::uint64_t x = 0; x < w; ++x, dst += 4) {
      std::uint32_t p;
      if (bpp == 16) {
        p = static_cast<std::uint32_t>(src[2 * x] | (src[2 * x + 1] << 8));
      } else {
        const std::uint8_t* s = src + 4 * x;
        p = static_cast<std::uint32_t>(s[0]) | (static_cast<std::uint32_t>(s[1]) << 8) |
            (static_cast<std::uint32_t>(s[2]) << 16) | (static_cast<std::uint32_t>(s[3]) << 24);
      }
      dst[0] = channel(p, masks[0]);
      dst[1] = channel(p, masks[1]);
      dst[2] = channel(p, masks[2]);
      // An empty mask must not reach channel, where max would be 0 and the division would fail.
      dst[3] = masks[3] ? channel(p, masks[3]) : 255;
    }
  }
  return true;
}

std::vector<std::uint8_t> EncodeBmp(const tagPixels& pixels, bool keepAlpha) {
  if (pixels.width <= 0 || pixels.height <= 0 ||
      pixels.rgba.size() != static_cast<std::size_t>(pixels.width) * pixels.height * 4)
    return {};
  const bool alpha = keepAlpha && pixels.HasTransparency();
  const std::size_t w = static_cast<std::size_t>(pixels.width);
  const std::size_t h = static_cast<std::size_t>(pixels.height);
  const std::size_t header = 40;
  const std::size_t offset = 14 + header;
  const std::size_t row = alpha ? w * 4 : ((w * 24 + 31) / 32) * 4;
  // The zero fill also supplies the row padding and the header fields that are not written below.
  std::vector<std::uint8_t> out(offset + row * h, 0);
  out[0] = 'B';
  out[1] = 'M';
  PutLe32(out, 2, static_cast<std::uint32_t>(out.size()));
  PutLe32(out, 10, static_cast<std::uint32_t>(offset));
  PutLe32(out, 14, static_cast<std::uint32_t>(header));
  PutLe32(out, 18, static_cast<std::uint32_t>(w));
  PutLe32(out, 22, static_cast<std::uint32_t>(h));
  PutLe16(out, 26, 1);
  PutLe16(out, 28, alpha ? 32 : 24);
  // Plain rows: 32-bit rows carry alpha in their fourth byte, which the
  // editor's drawing reads and the compiler leaves aside.
  PutLe32(out, 30, 0);
  PutLe32(out, 34, static_cast<std::uint32_t>(row * h));
  PutLe32(out, 38, 2835);  // 72 dots an inch
  PutLe32(out, 42, 2835);
  for (std::size_t y = 0; y < h; ++y) {
    // The positive height in the header means bottom row first, so the source is read from its
    // last row upwards.
    const std::uint8_t* src = &pixels.rgba[(h - 1 - y) * w * 4];
    std::uint8_t* dst = out.data() + offset + y * row;
    for (std::size_t x = 0; x < w; ++x, src += 4) {
      *dst++ = src[2];
      *dst++ = src[1];
      *dst++ = src[0];
      if (alpha) *dst++ = src[3];
    }
  }
  return out;
}

}  // namespace imagedecode
