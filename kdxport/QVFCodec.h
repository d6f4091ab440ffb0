// Legacy bitmap records, their three pixel formats and run-length coding,
// decoding into RGB images, ".bmp" output and the grey and colour rules.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kdxport {

// A decoded picture: 0x00RRGGBB pixels, rows from the top.
struct QVFImage {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint32_t> pixels;
  uint32_t Pixel(int x, int y) const { return pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)]; }
};

enum : int {
  BMPREAD_OK = 0,
  BMPREAD_READ_ERROR = 1,
  BMPREAD_HEADER_REFUSED = 2,
  BMPREAD_NO_MEMORY = 3,
};

inline constexpr int kBitmapHeaderSize = 8;
inline constexpr int kMaxBitmapWidth = 240;
inline constexpr int kMaxBitmapHeight = 320;

// Reads one bitmap record from the bytes at hand (available = bytes left in
// the file from the record on). Returns the record, or an empty vector with
// status 1 (short), 2 (header refused) or 3 (no memory).
std::vector<uint8_t> ReadBitmapRecord(const uint8_t* data, size_t available, int& status);

// Header fields of a record (the record holds at least 8 bytes).
int RecordSize(const std::vector<uint8_t>& record);
int RecordWidth(const std::vector<uint8_t>& record);
int RecordHeight(const std::vector<uint8_t>& record);

// The record with its run-length coded pixels expanded (flags bit 7 clear).
std::vector<uint8_t> Decompress(const std::vector<uint8_t>& record);

std::unique_ptr<QVFImage> DecodeGrey(const std::vector<uint8_t>& record);
std::unique_ptr<QVFImage> DecodeColour(const std::vector<uint8_t>& record);

// Bytes of a ".bmp" file: 4-bit grey, or 8-bit with the fixed palette.
std::string EncodeBmp(const QVFImage& image, bool colour);
// Writes EncodeBmp to path through a temporary file; false leaves no file.
// The file is not forced to the disk: a translation writes its pictures
// unflushed and flushes them together, with safefile::FlushFiles, before
// its XML.
bool WriteBmpFile(const std::filesystem::path& path, const QVFImage& image, bool colour);

// A picture waiting to be written as a ".bmp" file: a copy of its record.
struct tagPictureFile {
  std::vector<uint8_t> record;
  std::filesystem::path file;
};

const std::array<uint32_t, 256>& Palette256();
int NearestPaletteIndex(uint32_t rgb);
int LuminanceLevel(uint32_t rgb);
// Quantises a model colour value to 4 or 16 grey levels.
int GreyLevel(int value, int levels, bool colourModel);

// Writes the pieces, one after the other, to path through a temporary file
// in the same folder. The temporary is flushed to disk together with
// `alsoFlush` (files written unflushed) and `folders` in one batch, and only
// then takes path's name; the folder of path is flushed last. False, with
// the system's reason, when anything cannot be written or flushed: path is
// then as it was and no temporary is left.
bool WriteFileAtomic(const std::filesystem::path& path, const std::vector<std::string_view>& pieces,
                     std::string* reason = nullptr,
                     std::span<const std::filesystem::path> alsoFlush = {},
                     std::span<const std::filesystem::path> folders = {});

}  // namespace kdxport
