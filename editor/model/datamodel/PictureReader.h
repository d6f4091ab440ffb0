// The one reader of picture files (BMP, PNG, GIF, JPEG) for the model and
// every window. It holds the limits of what the editor takes and decodes
// only what is asked for: a part of the picture, at its own size or reduced,
// so that no picture costs more memory or time than what it shows needs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace imagedecode {

// Pictures larger than this are refused before any pixel memory is taken.
inline constexpr int kMaxSide = 16384;
inline constexpr std::uint64_t kMaxPixels = std::uint64_t{1} << 25;

// The remote's screen: no window ever shows more of a picture at once.
inline constexpr int kScreenWidth = 640;
inline constexpr int kScreenHeight = 480;

// The work a JPEG may ask for: each of its scans passes over the 8 x 8
// blocks of the colour components it holds. 256 screens of three
// components: every picture up to the size limit decodes in one pass, and a
// progressive photograph of some fifty screens with its ten or so scans.
inline constexpr std::uint64_t kMaxJpegBlockPasses =
    std::uint64_t{256} * (kScreenWidth / 8) * (kScreenHeight / 8) * 3;
// The data a PNG's rows may inflate to: as much as the largest picture of
// eight-bit red, green, blue and alpha (a 16-bit picture of that many pixels
// asks twice the work).
inline constexpr std::uint64_t kMaxPngRawBytes = kMaxPixels * 4 + kMaxSide;
// Real encoders write a dozen scans or so.
inline constexpr int kMaxJpegScans = 500;

// A reduced picture is made in memory of its own size: at most four screens.
inline constexpr std::uint64_t kMaxReducedPixels = std::uint64_t{4} * kScreenWidth * kScreenHeight;

enum enumPictureFormat : int {
  FORMAT_NONE = 0,
  FORMAT_BMP = 1,
  FORMAT_PNG = 2,
  FORMAT_GIF = 3,
  FORMAT_JPEG = 4,
};

// A decoded picture, top row first, four bytes a pixel: red, green, blue,
// alpha.
struct tagPixels {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;
  bool HasTransparency() const;
};

// What the headers tell; read without decoding any pixel.
struct tagPictureInfo {
  int format = FORMAT_NONE;
  int width = 0;
  int height = 0;
  // Rows that come out of order: an interlaced PNG or GIF, a progressive
  // JPEG. Any part of such a picture costs the whole picture's decoding.
  bool interlaced = false;
  // A JPEG's scans and the 8 x 8 blocks they pass over, counted from the
  // scan headers.
  int scans = 0;
  std::uint64_t blockPasses = 0;
};

// Whether a size is within the limits.
bool SizeAllowed(std::uint64_t width, std::uint64_t height);

// Format and size from the headers, checked against the limits (a JPEG's
// scan headers too, against the work it may ask for). False with a reason
// a user can read when the data is no picture the editor takes, the
// picture is too large or its decoding would cost too much.
bool ReadPictureInfo(const std::uint8_t* data, std::size_t size, tagPictureInfo& info,
                     std::string& error);

// A change of every pixel before it is kept or averaged: how a picture's
// transparency is shown.
enum enumPixelFilter : int {
  FILTER_KEEP = 0,        // the picture's own alpha
  FILTER_OPAQUE = 1,      // alpha 255 everywhere
  FILTER_KEY = 2,         // pixels of the key colour become transparent
  FILTER_OPAQUE_KEY = 3,  // opaque, then the key colour transparent
};

struct tagReadRequest {
  // The part wanted, in picture pixels (clipped to the picture); a width or
  // height below 0 means to the picture's edge.
  int left = 0;
  int top = 0;
  int width = -1;
  int height = -1;
  // The size to make of that part; 0 keeps the part's own size. A smaller
  // size averages areas (colours weighted by alpha); a larger one is not
  // made here (the part is given at its own size).
  int outWidth = 0;
  int outHeight = 0;
  int filter = FILTER_KEEP;
  std::uint32_t key = 0;  // 0x00RRGGBB for the keyed filters
  // The key is the colour of the picture's own pixel (keyX, keyY), read
  // first; a point outside the picture gives no key (FILTER_KEY then keeps
  // the picture as it is, FILTER_OPAQUE_KEY makes it opaque).
  bool keyFromPicture = false;
  int keyX = 0;
  int keyY = 0;
  // Decode every byte even when the part needs fewer, so that damaged data
  // anywhere is found (the model's check of a picture coming in).
  bool wholeData = false;
};

// The filter applied to count RGBA pixels.
void FilterPixels(std::uint8_t* rgba, std::size_t count, int filter, std::uint32_t key);
// The filter to use when a key taken from the picture has no pixel there.
int FilterWithoutKey(int filter);

// The part of the picture that the request names, as asked. False with a
// reason when the data cannot be read, is damaged, is too large, or would
// cost more work than allowed. The output is empty for an empty part.
bool ReadPicture(const std::uint8_t* data, std::size_t size, const tagReadRequest& request,
                 tagPixels& out, std::string& error);
inline bool ReadPicture(const std::vector<std::uint8_t>& bytes, const tagReadRequest& request,
                        tagPixels& out, std::string& error) {
  return ReadPicture(bytes.data(), bytes.size(), request, out, error);
}

// Pixels the decoder must pass over for a request, from the headers alone:
// what a window compares with what it may spend at once before it hands
// the work to a worker. 0 when the data cannot be read.
std::uint64_t EstimateReadCost(const std::uint8_t* data, std::size_t size,
                               const tagReadRequest& request);

}  // namespace imagedecode
