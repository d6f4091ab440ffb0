// The image optimiser: reads a BMP or PNG file and encodes it as the PNG form the
// remote draws directly (indexed up to 256 colours, else RGB565 samples).
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Elements.h"

namespace binforge {

// A decoded image: 8-bit samples, rows one after the other.
struct DecodedImage {
  enum : int { GRAY = 0, RGB = 2, PALETTE = 3, GRAY_ALPHA = 4, RGBA = 6 };
  uint32_t width = 0, height = 0;
  int colorType = RGB;
  std::vector<uint8_t> pixels;
  std::vector<uint8_t> palette;  // r, g, b per entry (palette images)
  std::optional<double> gamma;
  std::optional<uint16_t> background[3];  // red, green, blue (or gray in [0])
  bool hasBackground = false;

  int channels() const;
};

// Images larger than this are refused: the remote's screen is far smaller, and the
// limit keeps a damaged header from asking for gigabytes.
constexpr uint32_t kMaxImageSide = 16384;
constexpr uint64_t kMaxImagePixels = uint64_t{1} << 26;

// BMP file bytes to a decoded image; false with the reason in error.
bool ReadBmp(std::string_view file, DecodedImage& out, std::string& error);
// PNG file bytes to a decoded image (16-bit samples stripped, everything expanded).
bool ReadPng(std::string_view file, DecodedImage& out, std::string& error);

// Colour reduction with run-preserving error diffusion and PNG encoding. The
// diffusion state runs on from one image to the next of the same compile.
//
// With workers, pictures are converted on those threads as soon as their
// definitions are read, each as if its first pixel broke the run before it. A
// picture whose first pixel continues the previous picture's last run is
// converted again on its visit, so the bytes never depend on the workers.
class PngOptimiser : public ImageLoader {
 public:
  explicit PngOptimiser(unsigned workers = 0);
  ~PngOptimiser() override;
  PngOptimiser(const PngOptimiser&) = delete;
  PngOptimiser& operator=(const PngOptimiser&) = delete;

  // Encodes img; false (out unchanged) when libpng fails.
  bool Encode(const DecodedImage& img, int resetThreshold, bool dropAlpha,
              std::vector<uint8_t>& out);
  // Rounds one pixel to RGB565 levels (8-bit values), carrying the rounding error
  // along runs of identical input pixels.
  void Reduce565(int r, int g, int b, bool gray, uint8_t& outR, uint8_t& outG, uint8_t& outB);
  // Reads the bitmap's file by its extension and converts it.
  void Load(Bitmap& b) override;
  void Prefetch(const Bitmap& b) override;

  // A picture converted ahead of its visit, and what it did to the diffusion state.
  struct Converted {
    std::vector<uint8_t> png;
    std::string problem;
    bool encoded = false;  // Encode ran (it sets the run threshold)
    bool reduced = false;  // Reduce565 ran at least once
    int first[3] = {0, 0, 0};
    int prev[3] = {0, 0, 0};
    int err[3] = {0, 0, 0};
  };

 private:
  class Ahead;
  // Converts one file: png receives the result, or problem says why there is none.
  void LoadFile(const std::string& path, bool dropAlpha, std::vector<uint8_t>& png,
                std::string& problem);
  // Converts as a worker does: from a state that any first pixel breaks.
  static Converted ConvertAhead(const std::string& path, bool dropAlpha);

  int prev_[3] = {0, 0, 0};
  int err_[3] = {0, 0, 0};
  int threshold_ = 1;
  bool reduced_ = false;
  int first_[3] = {0, 0, 0};
  std::unique_ptr<Ahead> ahead_;
};

uint16_t Rgb565(uint8_t r, uint8_t g, uint8_t b);

}  // namespace binforge
