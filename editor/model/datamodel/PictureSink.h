// Inside the picture reader: where the decoders put their pixels, and the
// decoders of each format. Not for callers outside the reader and the image
// source.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "PictureReader.h"

namespace imagedecode {

// Numbers stored in the files, little- and big-endian.
inline std::uint32_t ReadLe16(const std::uint8_t* b) {
  return static_cast<std::uint32_t>(b[0] | (b[1] << 8));
}
inline std::uint32_t ReadLe32(const std::uint8_t* b) {
  return static_cast<std::uint32_t>(b[0]) | (static_cast<std::uint32_t>(b[1]) << 8) |
         (static_cast<std::uint32_t>(b[2]) << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
}
inline std::uint32_t ReadBe16(const std::uint8_t* b) {
  return static_cast<std::uint32_t>((b[0] << 8) | b[1]);
}
inline std::uint32_t ReadBe32(const std::uint8_t* b) {
  return (static_cast<std::uint32_t>(b[0]) << 24) | (static_cast<std::uint32_t>(b[1]) << 16) |
         (static_cast<std::uint32_t>(b[2]) << 8) | static_cast<std::uint32_t>(b[3]);
}

// Takes the pixels of one picture from a decoder, keeps those of the part
// asked for (or averages them into the reduced size) after the pixel filter.
// Each pixel is given once, in any order. A decoder delivers a grid: the
// picture itself, or (a JPEG scaled while it decodes) a smaller grid that
// covers the whole picture.
class CPixelSink {
 public:
  explicit CPixelSink(const tagReadRequest& request) : m_request(request) {}
  CPixelSink(const CPixelSink&) = delete;
  CPixelSink& operator=(const CPixelSink&) = delete;

  // The picture's size and the part asked for, before the grid is known:
  // a decoder that can scale chooses its grid from these.
  bool Prepare(int pictureWidth, int pictureHeight, std::string& error);
  int PartWidth() const { return m_partW; }
  int PartHeight() const { return m_partH; }
  int OutWidth() const { return m_outW; }
  int OutHeight() const { return m_outH; }
  bool IsEmpty() const { return m_partW <= 0 || m_partH <= 0; }

  // The grid the decoder delivers; the picture's own size unless scaled.
  bool Begin(int gridWidth, int gridHeight, std::string& error);
  // Grid rows and columns the part needs: [RowFirst, RowEnd) x [ColFirst, ColEnd).
  int RowFirst() const { return m_rowFirst; }
  int RowEnd() const { return m_rowEnd; }
  int ColFirst() const { return m_colFirst; }
  int ColEnd() const { return m_colEnd; }
  bool WantsRow(int y) const { return y >= m_rowFirst && y < m_rowEnd; }
  // Whether the decoder must read all data whatever the part needs.
  bool WholeData() const { return m_request.wholeData; }

  // count pixels of grid row y at columns x0, x0 + step, ... (RGBA each).
  void Put(int y, int x0, int step, const std::uint8_t* rgba, int count);
  // count pixels of one colour from column x0 on.
  void PutRun(int y, int x0, int count, const std::uint8_t rgba[4]);

  // The result; the sink is spent.
  void Finish(tagPixels& out);

 private:
  void Keep(int y, int x, const std::uint8_t* pixel);
  void ReduceSpan(int y, int x0, int step, const std::uint8_t* rgba, int first, int end);
  void Filter(std::uint8_t* pixel) const;

  tagReadRequest m_request;
  int m_picW = 0, m_picH = 0;
  int m_partX = 0, m_partY = 0, m_partW = 0, m_partH = 0;
  int m_outW = 0, m_outH = 0;
  int m_gridW = 0, m_gridH = 0;
  int m_rowFirst = 0, m_rowEnd = 0, m_colFirst = 0, m_colEnd = 0;
  bool m_reduce = false;
  bool m_begun = false;
  // Exact part: the pixels themselves.
  std::vector<std::uint8_t> m_pixels;
  // Reduced part: for each output pixel the sums of colour x alpha x area,
  // alpha x area and area.
  std::vector<double> m_sums;
  // For each grid column and row of the part: the output columns (rows)
  // it covers and by how much; at most two each, since the grid is never
  // coarser than the output.
  struct tagCover {
    int first = -1;
    double w0 = 0, w1 = 0;
  };
  std::vector<tagCover> m_colCover, m_rowCover;
  // One row's whole-number sums for each output column.
  std::vector<std::uint64_t> m_rowSums;
};

// The decoders. Each checks the limits, calls Prepare and Begin, and puts
// the pixels of its grid; false with a reason a user can read.
bool DecodeBmpInto(const std::uint8_t* data, std::size_t size, CPixelSink& sink,
                   std::string& error);
bool DecodePngInto(const std::uint8_t* data, std::size_t size, CPixelSink& sink,
                   std::string& error);
bool DecodeGifInto(const std::uint8_t* data, std::size_t size, CPixelSink& sink,
                   std::string& error);
bool DecodeJpegInto(const std::uint8_t* data, std::size_t size, CPixelSink& sink,
                    std::string& error);

// The frame and scan headers of a JPEG: size, coding and the work of its
// scans. False with a reason when there is no frame header.
bool ReadJpegInfo(const std::uint8_t* data, std::size_t size, tagPictureInfo& info,
                  std::string& error);
// The refusal of a JPEG whose scans ask for too much work.
std::string JpegWorkText(int scans, unsigned width, unsigned height);

// The headers of a BMP file, as far as the editor takes BMP files.
struct tagBmpHeader {
  bool ok = false;
  std::uint32_t offset = 0, headerSize = 0, compression = 0;
  std::int32_t width = 0, height = 0;  // height below 0: rows top-down
  int bpp = 0;
  std::uint32_t colours = 0;              // entries of the colour table
  std::uint32_t masks[4] = {0, 0, 0, 0};  // red, green, blue, alpha of masked pixels
  std::string reason;                     // why a BMP is refused
};
// The BMP forms the editor takes: plain rows of 1, 4, 8, 16, 24 and 32 bits
// (uncompressed rows lie inside the file), RLE8, RLE4, colour masks of 16
// and 32 bits, within the size limits.
tagBmpHeader ReadBmpHeader(const std::uint8_t* data, std::size_t size);

}  // namespace imagedecode
