#include "ImageDecode.h"

#include <algorithm>
#include <bit>
#include <csetjmp>
#include <cstdio>
#include <cstring>

// The JPEG library's header needs size_t and FILE declared first.
#include <jpeglib.h>
#include <jerror.h>

#include <gif_lib.h>

namespace imagedecode {

namespace {

bool SizeAllowed(std::uint64_t w, std::uint64_t h) {
  return w > 0 && h > 0 && w <= static_cast<std::uint64_t>(kMaxSide) &&
         h <= static_cast<std::uint64_t>(kMaxSide) && w * h <= kMaxPixels;
}

void PutLe16(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
  b[at] = static_cast<std::uint8_t>(v);
  b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
void PutLe32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i)
    b[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}

// ------------------------------------------------------------------ JPEG

// A progressive file may hold any number of scans, each one a pass over the
// whole picture; real encoders write a dozen or so.
constexpr int kMaxJpegScans = 500;

struct JpegError {
  jpeg_error_mgr pub;
  jpeg_progress_mgr progress;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
  bool damaged;  // a warning that means the data is corrupt
};

[[noreturn]] void JpegErrorExit(j_common_ptr cinfo) {
  auto* err = reinterpret_cast<JpegError*>(cinfo->err);
  (*cinfo->err->format_message)(cinfo, err->message);
  std::longjmp(err->jump, 1);
}

void JpegEmitMessage(j_common_ptr cinfo, int level) {
  if (level >= 0) return;  // trace output
  auto* err = reinterpret_cast<JpegError*>(cinfo->err);
  switch (cinfo->err->msg_code) {
    case JWRN_JPEG_EOF:
    case JWRN_HIT_MARKER:
    case JWRN_HUFF_BAD_CODE:
    case JWRN_ARITH_BAD_CODE:
    case JWRN_MUST_RESYNC:
      if (!err->damaged) (*cinfo->err->format_message)(cinfo, err->message);
      err->damaged = true;
      break;
    default:
      break;  // harmless oddities (extra bytes, unknown versions)
  }
}

void JpegOutputMessage(j_common_ptr) {}  // nothing goes to the terminal

void JpegOnProgress(j_common_ptr common) {
  auto* cinfo = reinterpret_cast<j_decompress_ptr>(common);
  if (cinfo->input_scan_number > kMaxJpegScans) {
    auto* err = reinterpret_cast<JpegError*>(common->err);
    std::snprintf(err->message, sizeof err->message, "JPEG file has more than %d scans",
                  kMaxJpegScans);
    std::longjmp(err->jump, 1);
  }
}

std::uint8_t Mul255(unsigned a, unsigned b) { return static_cast<std::uint8_t>((a * b + 127) / 255); }

// Kept apart from anything with a destructor: the error path leaves by
// longjmp. Rows go into out, which the caller sized.
bool RunJpeg(jpeg_decompress_struct& cinfo, JpegError& err, const std::uint8_t* data,
             std::size_t size, tagPixels& out, std::vector<std::uint8_t>& row) {
  if (setjmp(err.jump)) return false;
  jpeg_create_decompress(&cinfo);
  err.progress.progress_monitor = JpegOnProgress;
  cinfo.progress = &err.progress;
  jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
  jpeg_read_header(&cinfo, TRUE);
  if (!SizeAllowed(cinfo.image_width, cinfo.image_height)) {
    std::snprintf(err.message, sizeof err.message, "JPEG picture of %u x %u pixels is too large",
                  static_cast<unsigned>(cinfo.image_width),
                  static_cast<unsigned>(cinfo.image_height));
    return false;
  }
  const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
  const bool grey = cinfo.jpeg_color_space == JCS_GRAYSCALE;
  cinfo.out_color_space = cmyk ? JCS_CMYK : (grey ? JCS_GRAYSCALE : JCS_RGB);
  jpeg_start_decompress(&cinfo);
  const unsigned w = cinfo.output_width, h = cinfo.output_height;
  const unsigned comps = static_cast<unsigned>(cinfo.output_components);
  if (w == 0 || h == 0 || !SizeAllowed(w, h) || (comps != 1 && comps != 3 && comps != 4)) {
    std::snprintf(err.message, sizeof err.message, "JPEG output cannot be read");
    return false;
  }
  out.width = static_cast<int>(w);
  out.height = static_cast<int>(h);
  out.rgba.assign(static_cast<std::size_t>(w) * h * 4, 255);
  row.assign(static_cast<std::size_t>(w) * comps, 0);
  // Adobe's CMYK files store the inks inverted.
  const bool inverted = cinfo.saw_Adobe_marker;
  while (cinfo.output_scanline < h) {
    const unsigned y = cinfo.output_scanline;
    JSAMPROW rows[1] = {row.data()};
    if (jpeg_read_scanlines(&cinfo, rows, 1) != 1) {
      std::snprintf(err.message, sizeof err.message, "JPEG data ends early");
      return false;
    }
    std::uint8_t* dst = &out.rgba[static_cast<std::size_t>(y) * w * 4];
    for (unsigned x = 0; x < w; ++x, dst += 4) {
      const std::uint8_t* s = &row[static_cast<std::size_t>(x) * comps];
      if (comps == 1) {
        dst[0] = dst[1] = dst[2] = s[0];
      } else if (comps == 3) {
        dst[0] = s[0];
        dst[1] = s[1];
        dst[2] = s[2];
      } else {
        const unsigned k = inverted ? s[3] : 255u - s[3];
        for (int c = 0; c < 3; ++c) dst[c] = Mul255(inverted ? s[c] : 255u - s[c], k);
      }
    }
  }
  jpeg_finish_decompress(&cinfo);
  return true;
}

// ------------------------------------------------------------------- GIF

struct GifReader {
  const std::uint8_t* data;
  std::size_t size;
  std::size_t at;
};

int GifRead(GifFileType* gif, GifByteType* buffer, int count) {
  auto* r = static_cast<GifReader*>(gif->UserData);
  if (count <= 0) return 0;
  std::size_t n = std::min(static_cast<std::size_t>(count), r->size - r->at);
  std::memcpy(buffer, r->data + r->at, n);
  r->at += n;
  return static_cast<int>(n);
}

struct GifCloser {
  GifFileType* gif;
  ~GifCloser() {
    int error = 0;
    if (gif) DGifCloseFile(gif, &error);
  }
};

std::string GifError(const char* what, int code) {
  const char* text = GifErrorString(code);
  return std::string(what) + (text ? std::string(": ") + text : std::string());
}

}  // namespace

bool tagPixels::HasTransparency() const {
  for (std::size_t i = 3; i < rgba.size(); i += 4)
    if (rgba[i] != 255) return true;
  return false;
}

bool DecodeJpeg(const std::vector<std::uint8_t>& bytes, tagPixels& out, std::string& error) {
  out = tagPixels{};
  if (bytes.empty()) {
    error = "JPEG data is empty";
    return false;
  }
  jpeg_decompress_struct cinfo{};
  JpegError err{};
  cinfo.err = jpeg_std_error(&err.pub);
  err.pub.error_exit = JpegErrorExit;
  err.pub.emit_message = JpegEmitMessage;
  err.pub.output_message = JpegOutputMessage;
  std::vector<std::uint8_t> row;
  const bool ok = RunJpeg(cinfo, err, bytes.data(), bytes.size(), out, row);
  jpeg_destroy_decompress(&cinfo);
  if (!ok || err.damaged) {
    error = std::string(err.damaged ? "JPEG data is damaged: " : "JPEG data cannot be read: ") +
            err.message;
    out = tagPixels{};
    return false;
  }
  return true;
}

bool DecodeGif(const std::vector<std::uint8_t>& bytes, tagPixels& out, std::string& error) {
  out = tagPixels{};
  GifReader reader{bytes.data(), bytes.size(), 0};
  int code = 0;
  GifCloser file{DGifOpen(&reader, GifRead, &code)};
  GifFileType* gif = file.gif;
  if (!gif) {
    error = GifError("GIF data cannot be read", code);
    return false;
  }
  if (!SizeAllowed(static_cast<std::uint64_t>(std::max(gif->SWidth, 0)),
                   static_cast<std::uint64_t>(std::max(gif->SHeight, 0)))) {
    error = "GIF picture is empty or too large";
    return false;
  }
  int transparent = -1;
  for (;;) {
    GifRecordType type = UNDEFINED_RECORD_TYPE;
    if (DGifGetRecordType(gif, &type) == GIF_ERROR) {
      error = GifError("GIF data is damaged", gif->Error);
      return false;
    }
    if (type == TERMINATE_RECORD_TYPE) {
      error = "GIF file holds no picture";
      return false;
    }
    if (type == EXTENSION_RECORD_TYPE) {
      int extCode = 0;
      GifByteType* ext = nullptr;
      if (DGifGetExtension(gif, &extCode, &ext) == GIF_ERROR) {
        error = GifError("GIF data is damaged", gif->Error);
        return false;
      }
      // The graphic control block before the first picture names its
      // transparent colour.
      if (extCode == GRAPHICS_EXT_FUNC_CODE && ext && ext[0] >= 4)
        transparent = (ext[1] & 1) ? ext[4] : -1;
      while (ext) {
        if (DGifGetExtensionNext(gif, &ext) == GIF_ERROR) {
          error = GifError("GIF data is damaged", gif->Error);
          return false;
        }
      }
      continue;
    }
    if (type != IMAGE_DESC_RECORD_TYPE) continue;
    if (DGifGetImageDesc(gif) == GIF_ERROR) {
      error = GifError("GIF data is damaged", gif->Error);
      return false;
    }
    break;
  }
  const GifImageDesc& d = gif->Image;
  const ColorMapObject* map = d.ColorMap ? d.ColorMap : gif->SColorMap;
  if (!map || !map->Colors || map->ColorCount <= 0) {
    error = "GIF picture has no colour table";
    return false;
  }
  if (d.Width <= 0 || d.Height <= 0 || !SizeAllowed(static_cast<std::uint64_t>(d.Width),
                                                     static_cast<std::uint64_t>(d.Height))) {
    error = "GIF picture is empty or too large";
    return false;
  }
  out.width = gif->SWidth;
  out.height = gif->SHeight;
  // Where the first frame does not reach, the screen shows its background,
  // or nothing when the frame has a transparent colour.
  std::uint8_t fill[4] = {0, 0, 0, 0};
  if (transparent < 0) {
    const int bg = gif->SColorMap && gif->SBackGroundColor < gif->SColorMap->ColorCount
                       ? gif->SBackGroundColor
                       : -1;
    if (bg >= 0) {
      const GifColorType& c = gif->SColorMap->Colors[bg];
      fill[0] = c.Red;
      fill[1] = c.Green;
      fill[2] = c.Blue;
    }
    fill[3] = 255;
  }
  const std::size_t pixels = static_cast<std::size_t>(out.width) * out.height;
  out.rgba.resize(pixels * 4);
  for (std::size_t i = 0; i < pixels; ++i) std::memcpy(&out.rgba[i * 4], fill, 4);

  std::vector<GifPixelType> line(static_cast<std::size_t>(d.Width));
  // Interlaced rows come in four passes.
  static const int kStart[4] = {0, 4, 2, 1}, kStep[4] = {8, 8, 4, 2};
  const int passes = d.Interlace ? 4 : 1;
  for (int pass = 0; pass < passes; ++pass) {
    const int start = d.Interlace ? kStart[pass] : 0, step = d.Interlace ? kStep[pass] : 1;
    for (int r = start; r < d.Height; r += step) {
      if (DGifGetLine(gif, line.data(), d.Width) == GIF_ERROR) {
        error = GifError("GIF data is damaged", gif->Error);
        out = tagPixels{};
        return false;
      }
      const long y = static_cast<long>(d.Top) + r;
      if (y < 0 || y >= out.height) continue;
      for (int x = 0; x < d.Width; ++x) {
        const long px = static_cast<long>(d.Left) + x;
        if (px < 0 || px >= out.width) continue;
        std::uint8_t* dst = &out.rgba[(static_cast<std::size_t>(y) * out.width + px) * 4];
        const int index = line[static_cast<std::size_t>(x)];
        if (index == transparent) {
          dst[0] = dst[1] = dst[2] = dst[3] = 0;
          continue;
        }
        // An index past the table shows black, as viewers do.
        if (index < map->ColorCount) {
          const GifColorType& c = map->Colors[index];
          dst[0] = c.Red;
          dst[1] = c.Green;
          dst[2] = c.Blue;
        } else {
          dst[0] = dst[1] = dst[2] = 0;
        }
        dst[3] = 255;
      }
    }
  }
  return true;
}

bool IsMaskRun(std::uint32_t mask, bool allowEmpty) {
  if (mask == 0) return allowEmpty;
  const std::uint32_t run = mask >> std::countr_zero(mask);
  return (run & (run + 1)) == 0;
}

bool DecodeBmpMasked(const std::vector<std::uint8_t>& b, std::uint32_t pixelOffset, int width,
                     int height, int bpp, const std::uint32_t masks[4], tagPixels& out,
                     std::string& error) {
  out = tagPixels{};
  const std::uint32_t limit = bpp == 16 ? 0xFFFFu : 0xFFFFFFFFu;
  for (int i = 0; i < 4; ++i) {
    if (!IsMaskRun(masks[i], i == 3) || masks[i] > limit) {
      error = "BMP colour masks are invalid";
      return false;
    }
  }
  if ((masks[0] & masks[1]) || (masks[0] & masks[2]) || (masks[1] & masks[2]) ||
      ((masks[0] | masks[1] | masks[2]) & masks[3])) {
    error = "BMP colour masks overlap";
    return false;
  }
  const bool topDown = height < 0;
  const std::uint64_t h = topDown ? static_cast<std::uint64_t>(-static_cast<std::int64_t>(height))
                                  : static_cast<std::uint64_t>(height);
  if ((bpp != 16 && bpp != 32) || !SizeAllowed(static_cast<std::uint64_t>(width), h)) {
    error = "BMP picture cannot be read";
    return false;
  }
  const std::uint64_t w = static_cast<std::uint64_t>(width);
  const std::uint64_t row = ((w * static_cast<unsigned>(bpp) + 31) / 32) * 4;
  if (pixelOffset > b.size() || h > (b.size() - pixelOffset) / row) {
    error = "BMP pixel data is shorter than the picture";
    return false;
  }
  auto channel = [](std::uint32_t pixel, std::uint32_t mask) -> std::uint8_t {
    const int shift = std::countr_zero(mask);
    const int bits = std::popcount(mask);
    const std::uint64_t v = (pixel & mask) >> shift;
    const std::uint64_t max = (std::uint64_t{1} << bits) - 1;
    return static_cast<std::uint8_t>((v * 255 + max / 2) / max);
  };
  out.width = width;
  out.height = static_cast<int>(h);
  out.rgba.resize(static_cast<std::size_t>(w * h * 4));
  for (std::uint64_t fr = 0; fr < h; ++fr) {
    const std::uint8_t* src = b.data() + pixelOffset + fr * row;
    const std::uint64_t y = topDown ? fr : h - 1 - fr;
    std::uint8_t* dst = &out.rgba[static_cast<std::size_t>(y * w * 4)];
    for (std::uint64_t x = 0; x < w; ++x, dst += 4) {
      std::uint32_t p;
      if (bpp == 16) {
        p = static_cast<std::uint32_t>(src[2 * x] | (src[2 * x + 1] << 8));
      } else {
        const std::uint8_t* s = src + 4 * x;
        p = static_cast<std::uint32_t>(s[0]) | (static_cast<std::uint32_t>(s[1]) << 8) |
            (static_cast<std::uint32_t>(s[2]) << 16) | (static_cast<std::uint32_t>(s[3]) << 24);
      }
      dst[0] = channel(p, masks[0]);
      dst[1] = channel(p, masks[1]);
      dst[2] = channel(p, masks[2]);
      dst[3] = masks[3] ? channel(p, masks[3]) : 255;
    }
  }
  return true;
}

std::vector<std::uint8_t> EncodeBmp(const tagPixels& pixels, bool keepAlpha) {
  if (pixels.width <= 0 || pixels.height <= 0 ||
      pixels.rgba.size() != static_cast<std::size_t>(pixels.width) * pixels.height * 4)
    return {};
  const bool alpha = keepAlpha && pixels.HasTransparency();
  const std::size_t w = static_cast<std::size_t>(pixels.width);
  const std::size_t h = static_cast<std::size_t>(pixels.height);
  const std::size_t header = 40;
  const std::size_t offset = 14 + header;
  const std::size_t row = alpha ? w * 4 : ((w * 24 + 31) / 32) * 4;
  std::vector<std::uint8_t> out(offset + row * h, 0);
  out[0] = 'B';
  out[1] = 'M';
  PutLe32(out, 2, static_cast<std::uint32_t>(out.size()));
  PutLe32(out, 10, static_cast<std::uint32_t>(offset));
  PutLe32(out, 14, static_cast<std::uint32_t>(header));
  PutLe32(out, 18, static_cast<std::uint32_t>(w));
  PutLe32(out, 22, static_cast<std::uint32_t>(h));
  PutLe16(out, 26, 1);
  PutLe16(out, 28, alpha ? 32 : 24);
  // Plain rows: 32-bit rows carry alpha in their fourth byte, which the
  // editor's drawing reads and the compiler leaves aside.
  PutLe32(out, 30, 0);
  PutLe32(out, 34, static_cast<std::uint32_t>(row * h));
  PutLe32(out, 38, 2835);  // 72 dots an inch
  PutLe32(out, 42, 2835);
  for (std::size_t y = 0; y < h; ++y) {
    const std::uint8_t* src = &pixels.rgba[(h - 1 - y) * w * 4];
    std::uint8_t* dst = out.data() + offset + y * row;
    for (std::size_t x = 0; x < w; ++x, src += 4) {
      *dst++ = src[2];
      *dst++ = src[1];
      *dst++ = src[0];
      if (alpha) *dst++ = src[3];
    }
  }
  return out;
}

}  // namespace imagedecode
