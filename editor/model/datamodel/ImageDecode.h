// What the model asks of the picture reader: the check of a picture coming
// in, the whole picture for the formats that the project file stores as BMP
// data (JPEG, GIF and the BMP forms the remote cannot read), and the BMP
// writer that stores the result.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "PictureReader.h"

namespace imagedecode {

// Decodes every byte of the picture without keeping its pixels, so that a
// damaged picture (or one that asks for more work than allowed) is refused
// when it comes in. False with a reason a user can read.
bool CheckPicture(const std::vector<std::uint8_t>& bytes, std::string& error);
// The whole picture: baseline, progressive, greyscale and CMYK JPEG; the
// first picture of a GIF (the first frame of an animation) on the GIF's
// logical screen, its transparent colour as alpha 0; every BMP form taken.
bool DecodePicture(const std::vector<std::uint8_t>& bytes, tagPixels& out, std::string& error);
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
