// BMP files for the picture reader.
#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>

#include "ImageDecode.h"
#include "PictureSink.h"

namespace imagedecode {

namespace {

// Turns BMP bytes into RGBA pixels and hands them to a sink that may want only part of the
// picture. The header is checked in full first, because the uncompressed path then reads rows
// without bounds checks of its own. After the sink accepts the size, the palette is loaded and one
// of two decoders runs: one jumps straight to the wanted rows, the other walks run-length codes
// from the start and checks the input as it goes. Rows are normally stored bottom first, so both
// translate stored rows to picture rows.
std::string BmpText(const char* text, unsigned value) {
  // Holds 95 characters and the terminator; a longer message is cut off. The text must contain
  // exactly one unsigned placeholder.
  char buffer[96];
  std::snprintf(buffer, sizeof buffer, text, value);
  return buffer;
}

// A channel scaled to 0-255. A mask that is not one run of bits (allowed
// where nothing converts the picture) reads as well as it can.
std::uint8_t MaskChannel(std::uint32_t pixel, std::uint32_t mask) {
  // Without this the division below would be by zero.
  if (!mask) return 0;
  const int shift = std::countr_zero(mask);
  const std::uint64_t max = mask >> shift;
  // With mask 0x7C00 the shift is 10 and the maximum 31, so pixel 0x4000 gives 16 * 255 / 31 =
  // 131. The product is 64 bits wide because a mask covering all 32 bits would overflow a smaller
  // one.
  const std::uint64_t value = static_cast<std::uint64_t>((pixel & mask) >> shift) * 255u / max;
  return static_cast<std::uint8_t>(std::min<std::uint64_t>(value, 255));
}

// Works only on a header whose ok is set. It holds references to the header and the sink, which
// must outlive it. ReadPalette has to run before either decoder, and Plain sets alpha before it
// asks for pixels.
struct tagBmpReader {
  const std::uint8_t* data;
  std::size_t size;
  const tagBmpHeader& h;
  CPixelSink& sink;
  int width, height;
  bool topDown;
  std::uint8_t palette[256][4];
  int paletteCount;
  bool alpha;  // 32-bit pixels whose fourth byte (or alpha mask) is used

  // Picture row of a stored row.
  int RowOf(int stored) const { return topDown ? stored : height - 1 - stored; }

  void ReadPalette() {
    // Entries the file lacks show black.
    std::memset(palette, 0, sizeof palette);
    // Opaque in advance, since the file's entries supply only three colour bytes; entries never
    // read stay opaque black.
    for (auto& entry : palette) entry[3] = 255;
    paletteCount = 0;
    if (h.bpp > 8) return;
    // The 12-byte header goes with three-byte entries, the longer ones with four. Both store blue
    // first, hence the swapped order below.
    const std::size_t entrySize = h.headerSize == 12 ? 3 : 4;
    std::size_t at = 14 + h.headerSize;
    // The cap by depth keeps the index inside the 256 entries, as bpp is at most 8 here.
    const std::uint32_t wanted = std::min<std::uint32_t>(h.colours, 1u << h.bpp);
    for (std::uint32_t i = 0; i < wanted && at + entrySize <= size; ++i, at += entrySize) {
      palette[i][0] = data[at + 2];
      palette[i][1] = data[at + 1];
      palette[i][2] = data[at];
      ++paletteCount;
    }
  }

  // Whether 32-bit pixels carry alpha: yes unless every alpha is 0, which
  // writers leave in pictures that have none.
  bool UsesAlpha(std::size_t rowBytes) const {
    const bool masked = h.compression == 3 || h.compression == 6;
    if (h.bpp != 32 || (masked && h.masks[3] == 0)) return false;
    // Looks at the whole picture even if the sink wants a part, so that different parts of one
    // picture agree on whether it has alpha. Row order does not matter, as one non-zero alpha
    // settles it.
    for (int r = 0; r < height; ++r) {
      const std::uint8_t* row = data + h.offset + static_cast<std::size_t>(r) * rowBytes;
      for (int x = 0; x < width; ++x) {
        const std::uint8_t* p = row + 4 * static_cast<std::size_t>(x);
        if (masked ? (ReadLe32(p) & h.masks[3]) != 0 : p[3] != 0) return true;
      }
    }
    return false;
  }

  // Writes red, green, blue and alpha for column x of one stored row. It trusts that the row lies
  // inside the file and that x is below the width.
  void Pixel(const std::uint8_t* row, int x, std::uint8_t* out) const {
    switch (h.bpp) {
      case 1:
      case 4:
      case 8: {
        const int perByte = 8 / h.bpp;
        const std::uint8_t byte = row[x / perByte];
        // The leftmost pixel sits in the highest bits. At 4 bits, x = 2 reads byte 1 with shift 4
        // and x = 3 reads the same byte with shift 0.
        const int shift = 8 - h.bpp * (x % perByte + 1);
        std::memcpy(out, palette[(byte >> shift) & ((1 << h.bpp) - 1)], 4);
        return;
      }
      case 24: {
        const std::uint8_t* p = row + 3 * static_cast<std::size_t>(x);
        out[0] = p[2];
        out[1] = p[1];
        out[2] = p[0];
        out[3] = 255;
        return;
      }
      case 16: {
        const std::uint32_t v = ReadLe16(row + 2 * static_cast<std::size_t>(x));
        out[0] = MaskChannel(v, h.masks[0]);
        out[1] = MaskChannel(v, h.masks[1]);
        out[2] = MaskChannel(v, h.masks[2]);
        out[3] = 255;
        return;
      }
      default: {  // 32
        const std::uint8_t* p = row + 4 * static_cast<std::size_t>(x);
        if (h.compression == 3 || h.compression == 6) {
          const std::uint32_t v = ReadLe32(p);
          out[0] = MaskChannel(v, h.masks[0]);
          out[1] = MaskChannel(v, h.masks[1]);
          out[2] = MaskChannel(v, h.masks[2]);
          out[3] = alpha ? MaskChannel(v, h.masks[3]) : 255;
        } else {
          out[0] = p[2];
          out[1] = p[1];
          out[2] = p[0];
          out[3] = alpha ? p[3] : 255;
        }
        return;
      }
    }
  }

  bool Plain(std::string& /*error*/) {
    // Rows are padded to four bytes: 5 pixels of 24 bits are 120 bits, which round up to 16 bytes.
    const std::size_t rowBytes =
        ((static_cast<std::size_t>(width) * static_cast<unsigned>(h.bpp) + 31) / 32) * 4;
    // Must come before the loop, because Pixel consults it for each 32-bit pixel.
    alpha = UsesAlpha(rowBytes);
    std::vector<std::uint8_t> line(static_cast<std::size_t>(sink.ColEnd() - sink.ColFirst()) * 4);
    for (int y = sink.RowFirst(); y < sink.RowEnd(); ++y) {
      const int stored = topDown ? y : height - 1 - y;
      const std::uint8_t* row = data + h.offset + static_cast<std::size_t>(stored) * rowBytes;
      for (int x = sink.ColFirst(); x < sink.ColEnd(); ++x)
        Pixel(row, x, &line[static_cast<std::size_t>(x - sink.ColFirst()) * 4]);
      sink.Put(y, sink.ColFirst(), 1, line.data(), sink.ColEnd() - sink.ColFirst());
    }
    return true;
  }

  // Run-length data: runs of one index, literal runs, line ends and jumps.
  // Pixels that no run sets show the table's first colour.
  bool Rle(std::string& error) {
    const bool four = h.compression == 2;
    const std::uint8_t* fill = palette[0];
    int x = 0, stored = 0;
    std::size_t at = h.offset;
    // Takes stored rows, not picture rows, and ignores rows past the end and empty ranges, so
    // callers need not clamp a jump that leaves the picture.
    const auto fillRow = [&](int row, int from, int to) {
      from = std::max(from, 0);
      to = std::min(to, width);
      if (row < height && from < to) sink.PutRun(RowOf(row), from, to - from, fill);
    };
    const auto colour = [&](int index) -> const std::uint8_t* { return palette[index & 255]; };
    bool ended = false;
    while (stored < height) {
      // Running out of data leaves ended false, which the check after the loop turns into an
      // error.
      if (at + 2 > size) break;
      const int n = data[at], c = data[at + 1];
      at += 2;
      if (n > 0) {
        // A run of n pixels; RLE4 alternates the two halves of the byte.
        const int row = RowOf(stored);
        // Unwanted rows are still parsed, since the place of each later code depends on the ones
        // before it; only the output is skipped.
        if (sink.WantsRow(row)) {
          if (!four) {
            // A run is cut at the right edge and does not wrap: at width 10 and x = 8, a run of 5
            // sets 2 pixels.
            sink.PutRun(row, x, std::min(n, std::max(0, width - x)), colour(c));
          } else {
            for (int i = 0; i < n && x + i < width; ++i)
              sink.PutRun(row, x + i, 1, colour(i % 2 == 0 ? c >> 4 : c & 15));
          }
        }
        x = std::min(x + n, width);
        continue;
      }
      if (c == 0) {  // end of line
        // The next line starts at column 0, so what this one left unset must be filled now.
        fillRow(stored, x, width);
        ++stored;
        x = 0;
      } else if (c == 1) {  // end of picture
        ended = true;
        break;
      } else if (c == 2) {  // jump right and up
        if (at + 2 > size) break;
        const int dx = data[at], dy = data[at + 1];
        at += 2;
        if (dy == 0) {
          fillRow(stored, x, x + dx);
        } else {
          // Everything jumped over gets the fill colour. From x = 3 on row 2, a jump of 4 right
          // and 2 up fills row 2 from column 3, all of row 3, and columns 0 to 6 of row 4, and
          // goes on at x = 7.
          fillRow(stored, x, width);
          for (int r = 1; r < dy && stored + r < height; ++r) fillRow(stored + r, 0, width);
          fillRow(stored + dy, 0, x + dx);
          stored += dy;
        }
        x = std::min(x + dx, width);
      } else {  // c pixels given one by one, padded to a whole word
        // Five RLE4 pixels take 3 bytes, and the step below adds one more to reach an even count.
        const std::size_t bytes = four ? (static_cast<std::size_t>(c) + 1) / 2 : c;
        if (at + bytes > size) break;
        const int row = RowOf(stored);
        if (sink.WantsRow(row)) {
          for (int i = 0; i < c && x + i < width; ++i) {
            const std::uint8_t b = data[at + (four ? i / 2 : i)];
            sink.PutRun(row, x + i, 1, colour(four ? (i % 2 == 0 ? b >> 4 : b & 15) : b));
          }
        }
        x = std::min(x + c, width);
        at += bytes + (bytes & 1);
      }
    }
    // Filling all rows without an end code is accepted; only data that stops before the last row
    // is refused.
    if (!ended && stored < height) {
      error = "BMP data ends early";
      return false;
    }
    // The rest of the picture: nothing set it.
    fillRow(stored, x, width);
    for (int r = stored + 1; r < height; ++r) fillRow(r, 0, width);
    return true;
  }
};

}  // namespace

// Sets ok only as the last step. Refusals for an unsupported form, size or mask carry a reason;
// plain malformed data leaves it empty and the caller supplies a general text.
tagBmpHeader ReadBmpHeader(const std::uint8_t* b, std::size_t n) {
  tagBmpHeader info;
  // 26 bytes are the 14-byte file header plus the shortest info header of 12.
  if (n < 26 || b[0] != 'B' || b[1] != 'M') return info;
  info.offset = ReadLe32(b + 10);
  info.headerSize = ReadLe32(b + 14);
  if (info.headerSize == 12) {
    info.width = static_cast<std::int32_t>(ReadLe16(b + 18));
    info.height = static_cast<std::int32_t>(ReadLe16(b + 20));
    info.bpp = static_cast<int>(ReadLe16(b + 24));
  } else if (info.headerSize >= 40 && n >= 14u + 40u) {
    info.width = static_cast<std::int32_t>(ReadLe32(b + 18));
    info.height = static_cast<std::int32_t>(ReadLe32(b + 22));
    info.bpp = static_cast<int>(ReadLe16(b + 28));
    info.compression = ReadLe32(b + 30);
    info.colours = ReadLe32(b + 46);
  } else {
    return info;
  }
  // A negative height means rows stored top first. The smallest 32-bit value is refused because it
  // has no positive counterpart, and the decoder negates the height.
  if (info.width <= 0 || info.height == 0 || info.height == INT32_MIN) return info;
  // Also keeps the subtraction n - offset below from wrapping around.
  if (info.offset > n) return info;
  const int bpp = info.bpp;
  const std::uint32_t comp = info.compression;
  bool formOk;
  switch (comp) {
    case 0:
      formOk = bpp == 1 || bpp == 4 || bpp == 8 || bpp == 16 || bpp == 24 ||
               (bpp == 32 && info.headerSize != 12);
      break;
    case 1:
      formOk = bpp == 8;
      break;
    case 2:
      formOk = bpp == 4;
      break;
    case 3:
    case 6:
      formOk = bpp == 16 || bpp == 32;
      break;
    default:
      formOk = false;
  }
  // Compression 1 with 24 bits gets the message about bits per pixel, compression 4 the one about
  // the compression.
  if (!formOk) {
    info.reason = comp <= 3 || comp == 6
                      ? BmpText("BMP images with %u bits per pixel are not supported",
                                static_cast<unsigned>(bpp))
                      : BmpText("BMP compression %u is not supported", comp);
    return info;
  }
  const std::uint64_t h = static_cast<std::uint64_t>(
      info.height < 0 ? -static_cast<std::int64_t>(info.height) : info.height);
  if (comp == 0 || comp == 3 || comp == 6) {
    // Uncompressed rows must lie inside the file.
    const std::uint64_t row =
        ((static_cast<std::uint64_t>(info.width) * static_cast<unsigned>(bpp) + 31) / 32) * 4;
    // Dividing the available bytes avoids the overflow that multiplying height by row size could
    // bring. Run-length data has no fixed size, so Rle checks it while reading.
    if (row == 0 || h > (n - info.offset) / row) return info;
  }
  if (!SizeAllowed(static_cast<std::uint64_t>(info.width), h)) {
    info.reason = "picture of " + std::to_string(info.width) + " x " + std::to_string(h) +
                  " pixels is larger than the editor takes (at most " + std::to_string(kMaxSide) +
                  " pixels a side and " + std::to_string(kMaxPixels) + " pixels)";
    return info;
  }
  // A count of 0 means a full table, and one that is too large is cut to it: at 4 bits both 0 and
  // 300 become 16, while 10 stays 10.
  if (bpp <= 8) {
    info.colours = info.headerSize == 12 || info.colours == 0 || info.colours > (1u << bpp)
                       ? 1u << bpp
                       : info.colours;
  }
  if (comp == 3 || comp == 6) {
    // Colour masks follow the 40-byte header (or lie inside a longer one);
    // alpha bit fields add a fourth.
    const bool alphaMask = comp == 6 || info.headerSize >= 56;
    // The masks start at byte 54, so three need 66 bytes and four need 70.
    if (n < 14u + 40u + (alphaMask ? 16u : 12u)) return info;
    info.masks[0] = ReadLe32(b + 54);
    info.masks[1] = ReadLe32(b + 58);
    info.masks[2] = ReadLe32(b + 62);
    if (alphaMask) info.masks[3] = ReadLe32(b + 66);
    if (bpp == 16) {
      // 16-bit pixels are converted when written: red, green and blue must
      // each be one run of bits inside the pixel, none overlapping; alpha
      // is dropped.
      info.masks[3] = 0;
      for (int i = 0; i < 3; ++i)
        if (!IsMaskRun(info.masks[i], false) || info.masks[i] > 0xFFFFu) {
          info.reason = "16-bit BMP colour masks are invalid";
          return info;
        }
      const std::uint32_t* m = info.masks;
      // A bit shared by two channels could not be converted without mixing them.
      if ((m[0] & m[1]) || (m[0] & m[2]) || (m[1] & m[2])) {
        info.reason = "16-bit BMP colour masks are invalid";
        return info;
      }
    } else if (comp == 6) {
      // Alpha bit fields are converted when written, too.
      for (int i = 0; i < 4; ++i)
        if (!IsMaskRun(info.masks[i], i == 3)) {
          info.reason = "BMP colour masks are invalid";
          return info;
        }
      const std::uint32_t* m = info.masks;
      if ((m[0] & m[1]) || (m[0] & m[2]) || (m[1] & m[2]) || ((m[0] | m[1] | m[2]) & m[3])) {
        info.reason = "BMP colour masks overlap";
        return info;
      }
    }
  } else if (bpp == 16) {
    // Without masks in the file, 16-bit pixels are five bits each of red, green and blue, with the
    // top bit ignored.
    info.masks[0] = 0x7C00;
    info.masks[1] = 0x03E0;
    info.masks[2] = 0x001F;
  }
  info.ok = true;
  return info;
}

// Returns false with error filled when the header is refused, the sink declines the size or
// run-length data ends early.
bool DecodeBmpInto(const std::uint8_t* data, std::size_t size, CPixelSink& sink,
                   std::string& error) {
  const tagBmpHeader h = ReadBmpHeader(data, size);
  if (!h.ok) {
    error = h.reason.empty() ? "BMP data cannot be read" : h.reason;
    return false;
  }
  const int height = h.height < 0 ? -h.height : h.height;
  // Both calls get the full size, since a BMP is never decoded at a reduced scale.
  if (!sink.Prepare(h.width, height, error) || !sink.Begin(h.width, height, error)) return false;
  tagBmpReader reader{data, size, h, sink, h.width, height, h.height < 0, {}, 0, false};
  reader.ReadPalette();
  // Comes before the test for an empty part, so run-length data that ends early is reported even
  // when no pixel is wanted.
  if (h.compression == 1 || h.compression == 2) return reader.Rle(error);
  if (sink.IsEmpty()) return true;
  return reader.Plain(error);
}

}  // namespace imagedecode
