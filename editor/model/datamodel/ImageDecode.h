// Decoding of the picture formats that the project file stores as BMP data
// (JPEG, GIF and the BMP forms the remote cannot read), and the BMP writer
// that stores the result.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace imagedecode {

// Pictures larger than this are refused before any pixel memory is taken:
// the remote's screen is 640 x 480.
inline constexpr int kMaxSide = 16384;
inline constexpr std::uint64_t kMaxPixels = std::uint64_t{1} << 25;

// A decoded picture, top row first, four bytes a pixel: red, green, blue,
// alpha.
struct tagPixels {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;
  bool HasTransparency() const;
};

// Each false result leaves a reason in error that a user can read.
// Baseline, progressive, greyscale and CMYK JPEG; damaged data is refused.
bool DecodeJpeg(const std::vector<std::uint8_t>& bytes, tagPixels& out, std::string& error);
// The first picture of a GIF (the first frame of an animation) on the
// GIF's logical screen; its transparent colour becomes alpha 0.
bool DecodeGif(const std::vector<std::uint8_t>& bytes, tagPixels& out, std::string& error);
// A BMP with colour masks: 16 or 32 bits a pixel, each mask one run of
// bits (alpha mask 0 when there is none).
bool DecodeBmpMasked(const std::vector<std::uint8_t>& bytes, std::uint32_t pixelOffset,
                     int width, int height, int bitsPerPixel, const std::uint32_t masks[4],
                     tagPixels& out, std::string& error);

// Whether a mask is one run of bits (or, with allowEmpty, zero).
bool IsMaskRun(std::uint32_t mask, bool allowEmpty);

// A BMP file of the pixels: 24 bits a pixel when every pixel is opaque or
// alpha is dropped, else 32 bits with alpha in each pixel's fourth byte.
std::vector<std::uint8_t> EncodeBmp(const tagPixels& pixels, bool keepAlpha);

}  // namespace imagedecode
