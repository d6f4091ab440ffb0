/*
 * Turns BMP, PNG, GIF or JPEG data in memory into eight-bit red, green, blue and alpha pixels,
 * whole, cropped or reduced. ReadPicture checks the headers through ReadPictureInfo, then hands a
 * CPixelSink to the decoder of that format. The sink is driven in order: Prepare clips the request
 * to the picture, Begin fixes the decoder's grid and sets up the buffers, Put and PutRun take rows
 * in, and Finish gives the result. An exact read lands directly in m_pixels; a reduced one gathers
 * weighted sums in m_sums, which Finish divides out. EstimateReadCost works from the headers
 * alone.
 */
#include "PictureReader.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "PictureSink.h"

namespace imagedecode {

namespace {

std::string TooLarge(std::uint64_t w, std::uint64_t h) {
  return "picture of " + std::to_string(w) + " x " + std::to_string(h) +
         " pixels is larger than the editor takes (at most " + std::to_string(kMaxSide) +
         " pixels a side and " + std::to_string(kMaxPixels) + " pixels)";
}

// Each test checks the length before it compares bytes, so short or empty data falls through to
// FORMAT_NONE.
int FormatOf(const std::uint8_t* b, std::size_t n) {
  static const std::uint8_t kPng[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  if (n >= 8 && std::memcmp(b, kPng, 8) == 0) return FORMAT_PNG;
  if (n >= 6 && (std::memcmp(b, "GIF87a", 6) == 0 || std::memcmp(b, "GIF89a", 6) == 0))
    return FORMAT_GIF;
  if (n >= 3 && b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF) return FORMAT_JPEG;
  if (n >= 2 && b[0] == 'B' && b[1] == 'M') return FORMAT_BMP;
  return FORMAT_NONE;
}

// The interlace flag of a GIF's first picture: past the extensions before
// it, sub-block by sub-block, without decoding anything.
bool GifFirstFrameInterlaced(const std::uint8_t* b, std::size_t n) {
  if (n < 13) return false;
  std::size_t at = 13;
  // A global colour table, when flagged, follows the 13 header bytes with three bytes a colour.
  // Low bits of 7 mean 2^8 = 256 colours, so 768 bytes are skipped and the scan starts at 781.
  if (b[10] & 0x80) at += 3u * (std::size_t{1} << ((b[10] & 7) + 1));
  while (at < n) {
    // 0x2C opens an image descriptor; its flags come after the separator and four 16-bit fields,
    // hence offset 9. Data cut off before that byte counts as not interlaced.
    if (b[at] == 0x2C) return at + 9 < n && (b[at + 9] & 0x40) != 0;
    if (b[at] != 0x21 || at + 2 > n) return false;
    // Past the introducer and label, each sub-block is a length byte and that many data bytes. A
    // zero length ends the extension, and the increment after the loop steps over it.
    at += 2;
    while (at < n && b[at] != 0) at += 1u + b[at];
    ++at;
  }
  return false;
}

}  // namespace

bool tagPixels::HasTransparency() const {
  for (std::size_t i = 3; i < rgba.size(); i += 4)
    if (rgba[i] != 255) return true;
  return false;
}

// The sides are tested before the product, so w * h is only formed from values within kMaxSide and
// cannot overflow 64 bits.
bool SizeAllowed(std::uint64_t w, std::uint64_t h) {
  return w > 0 && h > 0 && w <= static_cast<std::uint64_t>(kMaxSide) &&
         h <= static_cast<std::uint64_t>(kMaxSide) && w * h <= kMaxPixels;
}

bool ReadPictureInfo(const std::uint8_t* b, std::size_t n, tagPictureInfo& info,
                     std::string& error) {
  info = tagPictureInfo{};
  std::uint64_t w = 0, h = 0, pngRaw = 0, pngBits = 0;
  switch (FormatOf(b, n)) {
    case FORMAT_PNG:
      // Byte 28, the interlace method, is the last one read below, so 29 bytes must be there.
      if (n < 29 || std::memcmp(b + 12, "IHDR", 4) != 0) {
        error = "PNG data cannot be read";
        return false;
      }
      w = ReadBe32(b + 16);
      h = ReadBe32(b + 20);
      info.format = FORMAT_PNG;
      info.interlaced = b[28] != 0;
      {
        // The data the rows inflate to, as bits a pixel of its colour type.
        static const int kChannels[7] = {1, 0, 3, 1, 2, 0, 4};
        // Colour types 1 and 5 do not exist and have zero channels, as does any type above 6; the
        // index is checked before the table is read.
        pngBits = static_cast<std::uint64_t>(b[25] <= 6 ? kChannels[b[25]] : 0) * b[24];
        // Each row carries one filter byte before its pixels, which are rounded up to whole bytes.
        // At 100 pixels of 32 bits a row takes 1 + 400 = 401 bytes.
        pngRaw = h * (1 + (w * pngBits + 7) / 8);
      }
      break;
    case FORMAT_GIF:
      if (n < 13) {
        error = "GIF data cannot be read";
        return false;
      }
      w = ReadLe16(b + 6);
      h = ReadLe16(b + 8);
      info.format = FORMAT_GIF;
      info.interlaced = GifFirstFrameInterlaced(b, n);
      break;
    case FORMAT_JPEG:
      if (!ReadJpegInfo(b, n, info, error)) return false;
      // Copied out so that JPEG sides go through the same size check as PNG and GIF sides.
      w = static_cast<std::uint64_t>(info.width);
      h = static_cast<std::uint64_t>(info.height);
      break;
    case FORMAT_BMP: {
      const tagBmpHeader bmp = ReadBmpHeader(b, n);
      if (!bmp.ok) {
        error = bmp.reason.empty() ? "Image data not recognised" : bmp.reason;
        return false;
      }
      info.format = FORMAT_BMP;
      info.width = bmp.width;
      // A negative BMP height marks rows stored top down; callers get the plain number of rows.
      info.height = bmp.height < 0 ? -bmp.height : bmp.height;
      return true;
    }
    default:
      error = "Image data not recognised";
      return false;
  }
  // The sides are judged before the work limits, so a picture that breaks both is reported by its
  // size. A refusal here or below clears info again, leaving no half-filled header behind.
  if (!SizeAllowed(w, h)) {
    error = w == 0 || h == 0 ? std::string("picture has no pixels") : TooLarge(w, h);
    info = tagPictureInfo{};
    return false;
  }
  if (pngRaw > kMaxPngRawBytes) {
    error = "PNG file needs too much work to decode (" + std::to_string(w) + " x " +
            std::to_string(h) + " pixels of " + std::to_string(pngBits) + " bits)";
    info = tagPictureInfo{};
    return false;
  }
  if (info.format == FORMAT_JPEG &&
      (info.scans > kMaxJpegScans || info.blockPasses > kMaxJpegBlockPasses)) {
    error = JpegWorkText(info.scans, static_cast<unsigned>(w), static_cast<unsigned>(h));
    info = tagPictureInfo{};
    return false;
  }
  info.width = static_cast<int>(w);
  info.height = static_cast<int>(h);
  return true;
}

bool ReadPicture(const std::uint8_t* data, std::size_t size, const tagReadRequest& request,
                 tagPixels& out, std::string& error) {
  out = tagPixels{};
  // The headers first: what is too large or too costly is refused before
  // any decoder starts.
  tagPictureInfo info;
  if (!ReadPictureInfo(data, size, info, error)) return false;
  if (request.keyFromPicture) {
    tagReadRequest keyed = request;
    // With the flag cleared, the second call goes straight to decoding, so the recursion ends
    // there.
    keyed.keyFromPicture = false;
    const bool inside = request.keyX >= 0 && request.keyY >= 0 && request.keyX < info.width &&
                        request.keyY < info.height;
    // The key pixel is fetched by a separate read of a 1 x 1 part. Because the point lies inside
    // the picture, that part is not empty and its four bytes can be indexed.
    if (inside) {
      tagReadRequest point;
      point.left = request.keyX;
      point.top = request.keyY;
      point.width = point.height = 1;
      tagPixels pixel;
      if (!ReadPicture(data, size, point, pixel, error)) return false;
      // The key is packed as 0xRRGGBB, the order FilterPixels unpacks: red 255, green 128, blue 0
      // gives 0xFF8000. The pixel's alpha is dropped.
      keyed.key = static_cast<std::uint32_t>(pixel.rgba[0]) << 16 |
                  static_cast<std::uint32_t>(pixel.rgba[1]) << 8 | pixel.rgba[2];
    } else {
      // A point outside the picture has no colour to match, so the filter keeps only its part that
      // needs no key.
      keyed.filter = FilterWithoutKey(keyed.filter);
    }
    return ReadPicture(data, size, keyed, out, error);
  }
  CPixelSink sink(request);
  bool ok = false;
  switch (info.format) {
    case FORMAT_BMP:
      ok = DecodeBmpInto(data, size, sink, error);
      break;
    case FORMAT_PNG:
      ok = DecodePngInto(data, size, sink, error);
      break;
    case FORMAT_GIF:
      ok = DecodeGifInto(data, size, sink, error);
      break;
    case FORMAT_JPEG:
      ok = DecodeJpegInto(data, size, sink, error);
      break;
    default:
      error = "Image data not recognised";
      return false;
  }
  if (!ok) return false;
  sink.Finish(out);
  return true;
}

// The result is a rough count of pixels passed over, not a time. Data whose headers are refused
// costs 0, since ReadPicture stops there too. A key taken from the picture means two decodes, so
// both are added.
std::uint64_t EstimateReadCost(const std::uint8_t* data, std::size_t size,
                               const tagReadRequest& r) {
  if (r.keyFromPicture) {
    tagReadRequest main = r, point;
    main.keyFromPicture = false;
    point.left = r.keyX;
    point.top = r.keyY;
    point.width = point.height = 1;
    return EstimateReadCost(data, size, main) + EstimateReadCost(data, size, point);
  }
  tagPictureInfo info;
  std::string error;
  if (!ReadPictureInfo(data, size, info, error)) return 0;
  const std::uint64_t w = static_cast<std::uint64_t>(info.width);
  const std::uint64_t h = static_cast<std::uint64_t>(info.height);
  const std::uint64_t whole = w * h;
  const bool reduce = r.outWidth > 0 || r.outHeight > 0;
  // Rows from the top down to the part's last row: what a decoder that
  // delivers rows in order passes over for an exact part.
  const std::uint64_t bottom =
      r.height < 0 ? h
                   : std::min<std::uint64_t>(
                         h, static_cast<std::uint64_t>(std::max(0, r.top + std::max(r.height, 0))));
  switch (info.format) {
    case FORMAT_BMP: {
      // Plain rows are read where they lie; RLE data is walked whole, and
      // the part's pixels set.
      const tagBmpHeader bmp = ReadBmpHeader(data, size);
      const std::uint64_t part =
          (r.width < 0 ? w : std::min<std::uint64_t>(w, static_cast<std::uint64_t>(r.width))) *
          (r.height < 0 ? h : std::min<std::uint64_t>(h, static_cast<std::uint64_t>(r.height)));
      if (bmp.compression == 1 || bmp.compression == 2) return size + (reduce ? whole : part);
      // An exact part 50 rows high at top 200 of an 800 pixel wide picture counts 800 * 250, as
      // the rows above it are included.
      return reduce ? whole : w * bottom;
    }
    case FORMAT_JPEG:
      // Progressive: every scan passes over the whole picture; count ten.
      if (info.interlaced) return whole * 10;
      return reduce ? whole / 4 : w * bottom;
    default:
      // Interlaced rows arrive spread over the passes, so stopping early at the part's last row is
      // not possible and the whole picture counts.
      return info.interlaced || reduce || r.wholeData ? whole : w * bottom;
  }
}

// ---------------------------------------------------------------- the sink

bool CPixelSink::Prepare(int pictureWidth, int pictureHeight, std::string& error) {
  m_picW = pictureWidth;
  m_picH = pictureHeight;
  // A negative length means up to the far edge. Both ends are clipped separately, in 64 bits so
  // that from + length cannot overflow: from -5, length 20, limit 100 gives start 0 and count 15.
  const auto clip = [](int from, int length, int limit, int& start, int& count) {
    long long a = std::clamp<long long>(from, 0, limit);
    long long b =
        length < 0 ? limit : std::clamp<long long>(static_cast<long long>(from) + length, 0, limit);
    start = static_cast<int>(a);
    count = static_cast<int>(std::max(0LL, b - a));
  };
  clip(m_request.left, m_request.width, m_picW, m_partX, m_partW);
  clip(m_request.top, m_request.height, m_picH, m_partY, m_partH);
  // The output is never larger than the part: a request for more is cut to the part's size, and
  // zero or less means no reduction on that axis.
  m_outW = m_request.outWidth > 0 ? std::min(m_request.outWidth, m_partW) : m_partW;
  m_outH = m_request.outHeight > 0 ? std::min(m_request.outHeight, m_partH) : m_partH;
  m_reduce = m_outW != m_partW || m_outH != m_partH;
  if (m_reduce &&
      static_cast<std::uint64_t>(m_outW) * static_cast<std::uint64_t>(m_outH) > kMaxReducedPixels) {
    error = "reduced picture is too large";
    return false;
  }
  return true;
}

// Needs the values Prepare stored. The grid is the size the decoder really delivers; it may differ
// from the picture only when reducing, because an exact read copies grid pixels one to one.
bool CPixelSink::Begin(int gridW, int gridH, std::string& error) {
  if (gridW <= 0 || gridH <= 0 || (!m_reduce && (gridW != m_picW || gridH != m_picH))) {
    error = "picture cannot be read at this size";
    return false;
  }
  m_gridW = gridW;
  m_gridH = gridH;
  m_begun = true;
  // An empty part is a success, not an error: no buffer is allocated and Finish returns an empty
  // picture.
  if (IsEmpty()) {
    m_rowFirst = m_rowEnd = m_colFirst = m_colEnd = 0;
    return true;
  }
  // Grid pixel g covers picture [g * pic / grid, (g + 1) * pic / grid).
  const auto span = [](int from, int count, int pic, int grid, int& first, int& end) {
    // The start rounds down and the end rounds up, so partly covered grid pixels are included.
    // With a picture of 1000, a grid of 500 and a part of 10 from 101, this gives grid pixels 50
    // up to but not including 56.
    first = static_cast<int>(static_cast<long long>(from) * grid / pic);
    end = static_cast<int>((static_cast<long long>(from + count) * grid + pic - 1) / pic);
    end = std::min(end, grid);
  };
  span(m_partX, m_partW, m_picW, m_gridW, m_colFirst, m_colEnd);
  span(m_partY, m_partH, m_picH, m_gridH, m_rowFirst, m_rowEnd);
  if (!m_reduce) {
    // Zero filled, so pixels the decoder does not deliver stay transparent.
    m_pixels.assign(static_cast<std::size_t>(m_partW) * m_partH * 4, 0);
    return true;
  }
  // Five sums for each output pixel: red, green and blue times alpha, then alpha, then the weight
  // alone.
  m_sums.assign(static_cast<std::size_t>(m_outW) * m_outH * 5, 0.0);
  // The output pixels each grid pixel covers, in picture units as the
  // screen's own reduction weighs them.
  const auto cover = [](int first, int end, int pic, int grid, int partFrom, int partCount,
                        int outCount, std::vector<tagCover>& table) {
    table.assign(static_cast<std::size_t>(end - first), tagCover{});
    const double unit = static_cast<double>(pic) / grid;
    const double step = static_cast<double>(partCount) / outCount;
    for (int g = first; g < end; ++g) {
      double a = std::max<double>(g * unit, partFrom);
      double b = std::min<double>((g + 1) * unit, partFrom + partCount);
      if (b <= a) continue;
      a -= partFrom;
      b -= partFrom;
      tagCover& c = table[static_cast<std::size_t>(g - first)];
      // Ten pixels reduced to four make a step of 2.5. Pixel 2 spans 2 to 3 and the edge is at
      // 2.5, so output 0 gets w0 = 0.5 and output 1 gets w1 = 0.5. The minimum keeps a rounding
      // error in the division from pointing past the last output pixel.
      const int o = std::min(outCount - 1, static_cast<int>(a / step));
      c.first = o;
      const double edge = (o + 1) * step;
      c.w0 = std::min(b, edge) - a;
      // The last output pixel has no neighbour, so w1 stays 0 there; Keep and ReduceSpan rely on
      // this to stay inside m_sums.
      c.w1 = o + 1 < outCount && b > edge ? b - edge : 0.0;
    }
  };
  cover(m_colFirst, m_colEnd, m_picW, m_gridW, m_partX, m_partW, m_outW, m_colCover);
  cover(m_rowFirst, m_rowEnd, m_picH, m_gridH, m_partY, m_partH, m_outH, m_rowCover);
  return true;
}

void FilterPixels(std::uint8_t* rgba, std::size_t count, int filter, std::uint32_t key) {
  const std::uint8_t r = static_cast<std::uint8_t>(key >> 16);
  const std::uint8_t g = static_cast<std::uint8_t>(key >> 8);
  const std::uint8_t b = static_cast<std::uint8_t>(key);
  for (std::uint8_t* p = rgba; p < rgba + count * 4; p += 4) {
    switch (filter) {
      case FILTER_OPAQUE:
        p[3] = 255;
        break;
      case FILTER_KEY:
      case FILTER_OPAQUE_KEY:
        // Red, green and blue decide; the pixel's alpha does not.
        if (p[0] == r && p[1] == g && p[2] == b)
          p[3] = 0;
        else if (filter == FILTER_OPAQUE_KEY)
          p[3] = 255;
        break;
      default:
        // The filter is the same for the whole run, so any other value leaves all pixels as they
        // are and the loop can end at once.
        return;
    }
  }
}

int FilterWithoutKey(int filter) {
  if (filter == FILTER_KEY) return FILTER_KEEP;
  if (filter == FILTER_OPAQUE_KEY) return FILTER_OPAQUE;
  return filter;
}

void CPixelSink::Filter(std::uint8_t* p) const {
  FilterPixels(p, 1, m_request.filter, m_request.key);
}

void CPixelSink::Keep(int y, int x, const std::uint8_t* pixel) {
  std::uint8_t p[4] = {pixel[0], pixel[1], pixel[2], pixel[3]};
  // Filtering comes before the weighing, so a pixel matching the key adds no colour to the average
  // but still thins its alpha.
  Filter(p);
  if (!m_reduce) {
    std::memcpy(&m_pixels[(static_cast<std::size_t>(y - m_partY) * m_partW + (x - m_partX)) * 4], p,
                4);
    return;
  }
  const tagCover& cx = m_colCover[static_cast<std::size_t>(x - m_colFirst)];
  const tagCover& cy = m_rowCover[static_cast<std::size_t>(y - m_rowFirst)];
  if (cx.first < 0 || cy.first < 0) return;
  // Colours are weighted by alpha so that invisible pixels do not tint the result. An opaque red
  // pixel averaged with a fully transparent green one gives pure red at alpha 128.
  const double a = p[3];
  if (cx.w1 <= 0 && cy.w1 <= 0) {
    // Inside one output pixel: the usual case of a large reduction.
    const double w = cx.w0 * cy.w0, aw = a * w;
    double* s = &m_sums[(static_cast<std::size_t>(cy.first) * m_outW + cx.first) * 5];
    s[0] += p[0] * aw;
    s[1] += p[1] * aw;
    s[2] += p[2] * aw;
    s[3] += aw;
    s[4] += w;
    return;
  }
  const double wx[2] = {cx.w0, cx.w1}, wy[2] = {cy.w0, cy.w1};
  for (int j = 0; j < 2; ++j) {
    // Skipping zero weights also keeps cy.first + 1 and cx.first + 1 from being used at the last
    // row or column.
    if (wy[j] <= 0) continue;
    for (int i = 0; i < 2; ++i) {
      if (wx[i] <= 0) continue;
      const double w = wx[i] * wy[j];
      double* s = &m_sums[(static_cast<std::size_t>(cy.first + j) * m_outW + (cx.first + i)) * 5];
      const double aw = a * w;
      s[0] += p[0] * aw;
      s[1] += p[1] * aw;
      s[2] += p[2] * aw;
      s[3] += aw;
      s[4] += w;
    }
  }
}

// Pixel i of the input belongs at column x0 + i * step, which lets an interlaced pass deliver its
// spread-out pixels in one call.
void CPixelSink::Put(int y, int x0, int step, const std::uint8_t* rgba, int count) {
  if (!m_begun || !WantsRow(y) || step <= 0 || count <= 0) return;
  // The pixels inside the part's columns: i from first to end.
  const long long lo =
      x0 >= m_colFirst ? 0 : (static_cast<long long>(m_colFirst) - x0 + step - 1) / step;
  // Both bounds round up to the next delivered pixel. With x0 4, step 8 and columns 10 to 30, i
  // runs from 1 to 3, which are columns 12, 20 and 28.
  const long long hi = std::min<long long>(
      count, x0 >= m_colEnd ? 0 : (static_cast<long long>(m_colEnd) - x0 + step - 1) / step);
  if (lo >= hi) return;
  const int first = static_cast<int>(lo), end = static_cast<int>(hi);
  if (!m_reduce && step == 1) {
    // The usual case: a run of a row copied, then filtered in place.
    std::uint8_t* dst =
        &m_pixels[(static_cast<std::size_t>(y - m_partY) * m_partW + (x0 + first - m_partX)) * 4];
    const std::size_t n = static_cast<std::size_t>(end - first);
    std::memcpy(dst, rgba + static_cast<std::size_t>(first) * 4, n * 4);
    FilterPixels(dst, n, m_request.filter, m_request.key);
    return;
  }
  // Only when the grid is as wide as the picture does a column weigh exactly 1.0, which the
  // whole-number sums of ReduceSpan depend on.
  if (m_reduce && m_gridW == m_picW) {
    ReduceSpan(y, x0, step, rgba, first, end);
    return;
  }
  for (int i = first; i < end; ++i) Keep(y, x0 + i * step, rgba + static_cast<std::size_t>(i) * 4);
}

void CPixelSink::ReduceSpan(int y, int x0, int step, const std::uint8_t* rgba, int first, int end) {
  const tagCover& cy = m_rowCover[static_cast<std::size_t>(y - m_rowFirst)];
  if (cy.first < 0) return;
  // Pixels wholly inside one output column (all but those on a column's
  // edge) are summed as whole numbers for the row first, then added with
  // the row's weights once; the others go the general way.
  if (m_rowSums.size() != static_cast<std::size_t>(m_outW) * 5)
    m_rowSums.assign(static_cast<std::size_t>(m_outW) * 5, 0);
  // Starts as an empty range, so the second loop does nothing when no pixel went into the row
  // sums.
  int touchedFirst = m_outW, touchedLast = -1;
  for (int i = first; i < end; ++i) {
    const int x = x0 + i * step;
    const tagCover& cx = m_colCover[static_cast<std::size_t>(x - m_colFirst)];
    if (cx.first < 0) continue;
    // The exact comparison holds because a pixel wholly inside a column has whole-number ends
    // here, and their difference is exactly 1.
    if (cx.w1 > 0 || cx.w0 != 1.0) {
      Keep(y, x, rgba + static_cast<std::size_t>(i) * 4);
      continue;
    }
    std::uint8_t p[4];
    std::memcpy(p, rgba + static_cast<std::size_t>(i) * 4, 4);
    Filter(p);
    std::uint64_t* t = &m_rowSums[static_cast<std::size_t>(cx.first) * 5];
    t[0] += static_cast<std::uint64_t>(p[0]) * p[3];
    t[1] += static_cast<std::uint64_t>(p[1]) * p[3];
    t[2] += static_cast<std::uint64_t>(p[2]) * p[3];
    t[3] += p[3];
    t[4] += 1;
    touchedFirst = std::min(touchedFirst, cx.first);
    touchedLast = std::max(touchedLast, cx.first);
  }
  const double wy[2] = {cy.w0, cy.w1};
  for (int o = touchedFirst; o <= touchedLast; ++o) {
    std::uint64_t* t = &m_rowSums[static_cast<std::size_t>(o) * 5];
    // The pixel count is tested rather than the alpha sum, since fully transparent pixels must
    // still add their weight. Columns that a wide step jumped over have a count of 0.
    if (!t[4]) continue;
    for (int j = 0; j < 2; ++j) {
      if (wy[j] <= 0) continue;
      double* sum = &m_sums[(static_cast<std::size_t>(cy.first + j) * m_outW + o) * 5];
      for (int k = 0; k < 5; ++k) sum[k] += static_cast<double>(t[k]) * wy[j];
    }
    // m_rowSums is kept between calls and must be all zero when the next one starts; clearing just
    // the touched columns is enough.
    std::fill_n(t, 5, 0);
  }
}

void CPixelSink::PutRun(int y, int x0, int count, const std::uint8_t rgba[4]) {
  if (!m_begun || !WantsRow(y)) return;
  const int from = std::max(x0, m_colFirst);
  const int to =
      static_cast<int>(std::min<long long>(static_cast<long long>(x0) + count, m_colEnd));
  if (from >= to) return;
  if (!m_reduce) {
    std::uint8_t p[4] = {rgba[0], rgba[1], rgba[2], rgba[3]};
    // One colour fills the run, so it is filtered once and then copied.
    Filter(p);
    std::uint8_t* dst =
        &m_pixels[(static_cast<std::size_t>(y - m_partY) * m_partW + (from - m_partX)) * 4];
    for (int x = from; x < to; ++x, dst += 4) std::memcpy(dst, p, 4);
    return;
  }
  // A reduced run goes through the row sums in pieces.
  std::uint8_t piece[256 * 4];
  for (int i = 0; i < 256; ++i) std::memcpy(piece + 4 * i, rgba, 4);
  // The unfiltered colour is passed on, because Put filters it itself. A run of 600 goes as 256,
  // 256 and 88.
  for (int x = from; x < to; x += 256) Put(y, x, 1, piece, std::min(256, to - x));
}

void CPixelSink::Finish(tagPixels& out) {
  out = tagPixels{};
  if (IsEmpty()) return;
  out.width = m_outW;
  out.height = m_outH;
  if (!m_reduce) {
    // The buffer is moved out, not copied, so the sink has no pixels left to finish a second time.
    out.rgba = std::move(m_pixels);
    return;
  }
  out.rgba.assign(static_cast<std::size_t>(m_outW) * m_outH * 4, 0);
  for (std::size_t i = 0; i < static_cast<std::size_t>(m_outW) * m_outH; ++i) {
    const double* s = &m_sums[i * 5];
    std::uint8_t* d = &out.rgba[i * 4];
    // Dividing by the alpha sum undoes the weighting, and adding 0.5 rounds to nearest. Where
    // alpha sums to zero the colour stays black.
    if (s[3] > 0)
      for (int k = 0; k < 3; ++k)
        d[k] = static_cast<std::uint8_t>(std::clamp(s[k] / s[3] + 0.5, 0.0, 255.0));
    // Alpha is averaged over the weight actually received, so an output pixel that got nothing
    // becomes transparent.
    d[3] = s[4] > 0 ? static_cast<std::uint8_t>(std::clamp(s[3] / s[4] + 0.5, 0.0, 255.0)) : 0;
  }
  m_sums.clear();
  m_sums.shrink_to_fit();
}

}  // namespace imagedecode
