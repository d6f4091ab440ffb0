/*
 * Builds GIF, BMP, PNG and JPEG files in memory at sizes the caller chooses, most of them tiny for
 * the work or the pixel area they declare. Libraries write what they can; the rest is put together
 * byte by byte, by repeating minimal frames or scans or by compressing a counted run of zeros.
 * Each builder returns a finished file and keeps no state that a later call depends on.
 */
#include "HostilePictures.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>

// The JPEG library's header needs size_t and FILE declared first.
#include <jpeglib.h>
// (kept apart from the JPEG header above)
#include <gif_lib.h>

namespace hostile {

namespace {

void Put16Le(std::vector<std::uint8_t>& b, unsigned v) {
  b.push_back(static_cast<std::uint8_t>(v));
  b.push_back(static_cast<std::uint8_t>(v >> 8));
}
void Put32Le(std::vector<std::uint8_t>& b, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void Put32Be(std::vector<std::uint8_t>& b, std::uint32_t v) {
  for (int i = 3; i >= 0; --i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// Output callback for giflib: UserData is the vector given to EGifOpen. Returning less than count
// would tell the library that the write failed.
int GifWrite(GifFileType* gif, const GifByteType* data, int count) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(gif->UserData);
  out->insert(out->end(), data, data + count);
  return count;
}

// Appends one PNG chunk. The length counts the data alone, while the checksum covers the four type
// letters and the data, so start is taken after the length is written. A null data pointer is fine
// when size is 0.
void PngChunk(std::vector<std::uint8_t>& b, const char* type, const std::uint8_t* data,
              std::size_t size) {
  Put32Be(b, static_cast<std::uint32_t>(size));
  const std::size_t start = b.size();
  b.insert(b.end(), type, type + 4);
  if (size) b.insert(b.end(), data, data + size);
  Put32Be(b, static_cast<std::uint32_t>(
                 crc32(0, b.data() + start, static_cast<uInt>(b.size() - start))));
}

}  // namespace

// Lets giflib write the header, palette and first full frame, then appends the other frames by
// hand. Each of those takes 14 bytes whatever the side, so 200 frames add only 199 * 14 = 2786
// bytes. The side must fit in 16 bits, as the descriptor stores it that way.
std::vector<std::uint8_t> ManyFrameGif(int side, int frames) {
  std::vector<std::uint8_t> out;
  int error = 0;
  GifFileType* gif = EGifOpen(&out, GifWrite, &error);
  if (!gif) throw std::runtime_error("GIF writer");
  GifColorType colours[2] = {{40, 120, 200}, {255, 255, 255}};
  ColorMapObject* map = GifMakeMapObject(2, colours);
  EGifSetGifVersion(gif, true);
  EGifPutScreenDesc(gif, side, side, 1, 0, map);
  EGifPutImageDesc(gif, 0, 0, side, side, false, nullptr);
  std::vector<GifPixelType> row(static_cast<std::size_t>(side), 0);
  for (int y = 0; y < side; ++y) EGifPutLine(gif, row.data(), side);
  EGifCloseFile(gif, &error);
  GifFreeMapObject(map);
  // The trailer byte must come last in the file, so it is taken off here to make room for more
  // frames and put back after the loop.
  if (out.empty() || out.back() != 0x3B) throw std::runtime_error("GIF writer");
  out.pop_back();
  for (int f = 1; f < frames; ++f) {
    // Image descriptor, then two-bit codes: a clear code and the end code
    // (3-bit codes 4 and 5 in one byte), and the end of the data.
    out.push_back(0x2C);
    Put16Le(out, 0);
    Put16Le(out, 0);
    Put16Le(out, static_cast<unsigned>(side));
    Put16Le(out, static_cast<unsigned>(side));
    out.push_back(0);
    out.push_back(2);
    out.push_back(1);
    out.push_back(4 | (5 << 3));
    out.push_back(0);
  }
  out.push_back(0x3B);
  return out;
}

// The file is 1080 bytes for any width and height: 1078 of headers and palette, then two bytes of
// data that end the picture before a single pixel is coded.
std::vector<std::uint8_t> EmptyRle8Bmp(int width, int height) {
  std::vector<std::uint8_t> b = {'B', 'M'};
  const std::uint32_t offset = 14 + 40 + 256 * 4;
  Put32Le(b, offset + 2);
  Put32Le(b, 0);
  Put32Le(b, offset);
  Put32Le(b, 40);
  Put32Le(b, static_cast<std::uint32_t>(width));
  Put32Le(b, static_cast<std::uint32_t>(height));
  Put16Le(b, 1);
  Put16Le(b, 8);
  Put32Le(b, 1);  // RLE8
  Put32Le(b, 2);
  Put32Le(b, 2835);
  Put32Le(b, 2835);
  Put32Le(b, 256);
  Put32Le(b, 0);
  // Grey ramp: multiplying by 0x010101 puts i in blue, green and red and leaves the fourth byte 0.
  for (int i = 0; i < 256; ++i) Put32Le(b, static_cast<std::uint32_t>(i * 0x010101));
  b.push_back(0);
  b.push_back(1);  // end of picture
  return b;
}

// Writes a valid PNG whose pixels are all zero without ever holding them in memory; only the
// compressed data is collected. Colour type must be 0, 2, 4 or 6, since anything else is counted
// as four channels.
std::vector<std::uint8_t> ZeroPng(int width, int height, int bitDepth, int colourType,
                                  bool interlaced) {
  const int channels = colourType == 0 ? 1 : colourType == 2 ? 3 : colourType == 4 ? 2 : 4;
  const auto rowBytes = [&](std::uint64_t pixels) {
    return (pixels * static_cast<std::uint64_t>(channels * bitDepth) + 7) / 8;
  };
  std::vector<std::uint8_t> b = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  std::vector<std::uint8_t> ihdr;
  Put32Be(ihdr, static_cast<std::uint32_t>(width));
  Put32Be(ihdr, static_cast<std::uint32_t>(height));
  ihdr.push_back(static_cast<std::uint8_t>(bitDepth));
  ihdr.push_back(static_cast<std::uint8_t>(colourType));
  ihdr.push_back(0);
  ihdr.push_back(0);
  ihdr.push_back(interlaced ? 1 : 0);
  PngChunk(b, "IHDR", ihdr.data(), ihdr.size());
  // Filtered rows are all zero bytes (filter 0, pixels 0): only their count
  // matters, and it is streamed through the compressor.
  std::uint64_t total = 0;
  if (!interlaced) {
    // Each row carries one filter byte before its pixels. A 20000 x 20000 picture at 1 bit has
    // rows of 2501 bytes, 50,020,000 in all.
    total = static_cast<std::uint64_t>(height) * (1 + rowBytes(static_cast<std::uint64_t>(width)));
  } else {
    // Start and step of the seven Adam7 passes. The counts must match what a decoder expects
    // exactly, or the data would be short or too long.
    static const int xs[7] = {0, 4, 0, 2, 0, 1, 0}, ys[7] = {0, 0, 4, 0, 2, 0, 1};
    static const int dx[7] = {8, 8, 4, 4, 2, 2, 1}, dy[7] = {8, 8, 8, 4, 4, 2, 2};
    for (int p = 0; p < 7; ++p) {
      // Rounds up the columns left after the start: width 16384 in the second pass gives 2048,
      // width 4 gives none. A pass without columns or rows has no bytes at all, not even filter
      // bytes.
      const std::uint64_t cols = width > xs[p] ? (width - xs[p] + dx[p] - 1) / dx[p] : 0;
      const std::uint64_t rows = height > ys[p] ? (height - ys[p] + dy[p] - 1) / dy[p] : 0;
      if (cols && rows) total += rows * (1 + rowBytes(cols));
    }
  }
  z_stream z{};
  deflateInit(&z, 9);
  std::vector<std::uint8_t> zeros(1 << 16, 0), chunk(1 << 16), idat;
  std::uint64_t left = total;
  int flush = Z_NO_FLUSH;
  do {
    // Refill only once the last block is used up. The same buffer of zeros serves every time, and
    // the final block may be shorter.
    if (z.avail_in == 0 && left > 0) {
      const std::uint64_t n = std::min<std::uint64_t>(left, zeros.size());
      z.next_in = zeros.data();
      z.avail_in = static_cast<uInt>(n);
      left -= n;
    }
    // Finishing starts only when all input is consumed and then stays on, as zlib requires. The
    // loop ends when a finishing call leaves output space unused, which shows that nothing is
    // still pending.
    flush = left == 0 && z.avail_in == 0 ? Z_FINISH : Z_NO_FLUSH;
    z.next_out = chunk.data();
    z.avail_out = static_cast<uInt>(chunk.size());
    deflate(&z, flush);
    idat.insert(idat.end(), chunk.data(), chunk.data() + (chunk.size() - z.avail_out));
  } while (!(flush == Z_FINISH && z.avail_out != 0));
  deflateEnd(&z);
  PngChunk(b, "IDAT", idat.data(), idat.size());
  PngChunk(b, "IEND", nullptr, 0);
  return b;
}

namespace {

// jpeg_mem_dest allocates the buffer with malloc and leaves it to the caller, hence free here.
// Pointer and size are final only after jpeg_finish_compress.
struct tagJpegOut {
  unsigned char* data = nullptr;
  unsigned long size = 0;
  ~tagJpegOut() { std::free(data); }
};

// Where each marker segment of a JPEG starts.
std::size_t FindMarker(const std::vector<std::uint8_t>& b, std::uint8_t marker, std::size_t from) {
  // A plain search for the byte pair works across scan data because JPEG writes a zero after any
  // 0xFF that is coded data.
  for (std::size_t i = from; i + 1 < b.size(); ++i)
    if (b[i] == 0xFF && b[i + 1] == marker) return i;
  throw std::runtime_error("JPEG marker missing");
}

}  // namespace

// Has libjpeg write two scans, keeps everything up to the second, then repeats that scan under
// altered headers. The DC scan counts towards scans; 497 means 496 AC scans, or 62 bands of 8
// steps. At most 1 + 63 * 8 = 505 can be made.
std::vector<std::uint8_t> ScanHeavyJpeg(int side, int scans) {
  // A grey picture of all-zero coefficients with two scans: a DC scan and
  // one AC scan. Every AC scan of such a picture codes the same decisions
  // (one end of block per block), so its data serves for any band and
  // refinement step.
  jpeg_compress_struct c{};
  jpeg_error_mgr e{};
  c.err = jpeg_std_error(&e);
  jpeg_create_compress(&c);
  tagJpegOut mem;
  jpeg_mem_dest(&c, &mem.data, &mem.size);
  c.image_width = static_cast<JDIMENSION>(side);
  c.image_height = static_cast<JDIMENSION>(side);
  c.input_components = 1;
  c.in_color_space = JCS_GRAYSCALE;
  jpeg_set_defaults(&c);
  c.arith_code = TRUE;
  static jpeg_scan_info script[2];
  script[0] = jpeg_scan_info{1, {0, 0, 0, 0}, 0, 0, 0, 0};
  script[1] = jpeg_scan_info{1, {0, 0, 0, 0}, 1, 63, 0, 0};
  c.scan_info = script;
  c.num_scans = 2;
  const JDIMENSION blocks = static_cast<JDIMENSION>((side + 7) / 8);
  // The TRUE asks for zeroed blocks, which is where the all-zero coefficients come from; the array
  // is never filled. A side of 5792 needs 724 blocks each way.
  jvirt_barray_ptr arrays[1] = {(*c.mem->request_virt_barray)(
      reinterpret_cast<j_common_ptr>(&c), JPOOL_IMAGE, TRUE, blocks, blocks, 1)};
  jpeg_write_coefficients(&c, arrays);
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  const std::vector<std::uint8_t> two(mem.data, mem.data + mem.size);

  const std::size_t sos1 = FindMarker(two, 0xDA, 2);
  const std::size_t sos2 = FindMarker(two, 0xDA, sos1 + 2);
  const std::size_t eoi = two.size() - 2;
  constexpr std::size_t headerLength = 2 + 8;  // marker, then the one-component header
  std::vector<std::uint8_t> out(two.begin(), two.begin() + static_cast<long>(sos2));
  const std::vector<std::uint8_t> acData(two.begin() + static_cast<long>(sos2 + headerLength),
                                         two.begin() + static_cast<long>(eoi));
  // Bands 1, 2, ...: a first pass at point transform 7, then seven
  // refinements down to 0.
  int made = 1;
  for (int band = 1; band <= 63 && made < scans; ++band) {
    for (int step = 0; step < 8 && made < scans; ++step, ++made) {
      // Step 0 gives 0 and 7, step 1 gives 7 and 6, step 7 gives 1 and 0: each refinement names
      // the previous step's low bit as its high one.
      const int ah = step == 0 ? 0 : 8 - step, al = 7 - step;
      // The AC scan's own header with this band and step.
      std::uint8_t header[headerLength];
      std::memcpy(header, &two[sos2], headerLength);
      // Bytes 7 and 8 hold the first and last coefficient of the band, so each scan covers just
      // one; byte 9 packs the two bit positions.
      header[7] = header[8] = static_cast<std::uint8_t>(band);
      header[9] = static_cast<std::uint8_t>(ah << 4 | al);
      out.insert(out.end(), header, header + headerLength);
      out.insert(out.end(), acData.begin(), acData.end());
    }
  }
  out.push_back(0xFF);
  out.push_back(0xD9);
  return out;
}

// Encodes a real RGB picture at quality 85, progressive on request. Quality and progression are
// set after jpeg_set_defaults, which would otherwise overwrite them.
std::vector<std::uint8_t> BaselineJpeg(int width, int height, bool progressive) {
  jpeg_compress_struct c{};
  jpeg_error_mgr e{};
  c.err = jpeg_std_error(&e);
  jpeg_create_compress(&c);
  tagJpegOut mem;
  jpeg_mem_dest(&c, &mem.data, &mem.size);
  c.image_width = static_cast<JDIMENSION>(width);
  c.image_height = static_cast<JDIMENSION>(height);
  c.input_components = 3;
  c.in_color_space = JCS_RGB;
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, 85, TRUE);
  if (progressive) jpeg_simple_progression(&c);
  jpeg_start_compress(&c, TRUE);
  std::vector<std::uint8_t> row(static_cast<std::size_t>(width) * 3);
  while (c.next_scanline < c.image_height) {
    const unsigned y = c.next_scanline;
    for (int x = 0; x < width; ++x) {
      // Red and green are smooth ramps across and down (x = 2000 of 4000 gives 127), while blue
      // changes from pixel to pixel, so the blocks have detail to code.
      row[static_cast<std::size_t>(x) * 3] = static_cast<std::uint8_t>(x * 255 / width);
      row[static_cast<std::size_t>(x) * 3 + 1] = static_cast<std::uint8_t>(y * 255 / height);
      row[static_cast<std::size_t>(x) * 3 + 2] = static_cast<std::uint8_t>((x ^ y) & 0xFF);
    }
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&c, rows, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  return std::vector<std::uint8_t>(mem.data, mem.data + mem.size);
}

}  // namespace hostile
