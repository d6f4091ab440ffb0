// Fuzz target: the BMP and PNG readers and the encoder behind them.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "binforge/ImageOptimiser.h"

// Hands input that opens with the four bytes \x89PNG to ReadPng and all other input to ReadBmp,
// then encodes what was decoded unless its pixels exceed 1 MiB, which bounds one run's work.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  binforge::DecodedImage img;
  std::string error;
  const std::string_view file(reinterpret_cast<const char*>(data), size);
  const bool png = file.substr(0, 4) == "\x89PNG";
  const bool read = png ? binforge::ReadPng(file, img, error) : binforge::ReadBmp(file, img, error);
  if (read && img.pixels.size() <= (1u << 20)) {
    binforge::PngOptimiser opt;
    std::vector<uint8_t> out;
    opt.Encode(img, 1, true, out);
  }
  return 0;
}
