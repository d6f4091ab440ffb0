// JPEG files for the picture reader: baseline, progressive, greyscale and
// CMYK; damaged data is refused. The work of the scans is budgeted, and a
// part or a reduced picture is decoded as such: rows above the part are
// skipped, columns beside it cropped, and a reduced picture is scaled while
// it is decoded.
#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>

// The JPEG library's header needs size_t and FILE declared first.
#include <jpeglib.h>
// (after it: it uses the library's types)
#include <jerror.h>

#include "PictureSink.h"

namespace imagedecode {

namespace {

struct tagJpegError {
  jpeg_error_mgr pub;
  jpeg_progress_mgr progress;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX + 64];
  bool damaged;  // a warning that means the data is corrupt
  int lastScan;
  std::uint64_t blockPasses;
};

[[noreturn]] void JpegErrorExit(j_common_ptr cinfo) {
  auto* err = reinterpret_cast<tagJpegError*>(cinfo->err);
  (*cinfo->err->format_message)(cinfo, err->message);
  std::longjmp(err->jump, 1);
}

void JpegEmitMessage(j_common_ptr cinfo, int level) {
  if (level >= 0) return;  // trace output
  auto* err = reinterpret_cast<tagJpegError*>(cinfo->err);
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

// Each new scan adds the blocks it passes over; a file that asks for more
// than the budget is refused before that scan is decoded.
void JpegOnProgress(j_common_ptr common) {
  auto* cinfo = reinterpret_cast<j_decompress_ptr>(common);
  auto* err = reinterpret_cast<tagJpegError*>(common->err);
  if (cinfo->input_scan_number == err->lastScan) return;
  err->lastScan = cinfo->input_scan_number;
  if (cinfo->input_scan_number > kMaxJpegScans) {
    std::snprintf(err->message, sizeof err->message, "JPEG file has more than %d scans",
                  kMaxJpegScans);
    std::longjmp(err->jump, 1);
  }
  for (int i = 0; i < cinfo->comps_in_scan && i < MAX_COMPS_IN_SCAN; ++i) {
    const jpeg_component_info* c = cinfo->cur_comp_info[i];
    if (c) err->blockPasses += static_cast<std::uint64_t>(c->width_in_blocks) * c->height_in_blocks;
  }
  if (err->blockPasses > kMaxJpegBlockPasses) {
    std::snprintf(
        err->message, sizeof err->message, "%s",
        JpegWorkText(cinfo->input_scan_number, cinfo->image_width, cinfo->image_height).c_str());
    std::longjmp(err->jump, 1);
  }
}

std::uint8_t Mul255(unsigned a, unsigned b) {
  return static_cast<std::uint8_t>((a * b + 127) / 255);
}

void ToRgba(const std::uint8_t* s, unsigned comps, bool inverted, unsigned count,
            std::uint8_t* dst) {
  for (unsigned x = 0; x < count; ++x, dst += 4, s += comps) {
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
    dst[3] = 255;
  }
}

// The header, with the size checked before anything else is taken.
bool RunJpegHeader(jpeg_decompress_struct& cinfo, tagJpegError& err, const std::uint8_t* data,
                   std::size_t size, bool& sizeRefused) {
  if (setjmp(err.jump)) return false;
  jpeg_create_decompress(&cinfo);
  err.progress.progress_monitor = JpegOnProgress;
  cinfo.progress = &err.progress;
  jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
  jpeg_read_header(&cinfo, TRUE);
  if (!SizeAllowed(cinfo.image_width, cinfo.image_height)) {
    sizeRefused = true;
    return false;
  }
  return true;
}

// Colour space and scale (the largest power-of-two reduction that still
// gives at least the output's pixels across the part), then the start of decoding (which reads
// every scan of a progressive file). Kept apart from anything with a destructor, as the parts
// below: the error path leaves by longjmp.
bool RunJpegStart(jpeg_decompress_struct& cinfo, tagJpegError& err, const CPixelSink& sink) {
  if (setjmp(err.jump)) return false;
  const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
  const bool grey = cinfo.jpeg_color_space == JCS_GRAYSCALE;
  cinfo.out_color_space = cmyk ? JCS_CMYK : (grey ? JCS_GRAYSCALE : JCS_RGB);
  if (!sink.WholeData() &&
      (sink.OutWidth() != sink.PartWidth() || sink.OutHeight() != sink.PartHeight())) {
    unsigned denom = 8;
    while (denom > 1 && (static_cast<unsigned>(sink.PartWidth()) < sink.OutWidth() * denom ||
                         static_cast<unsigned>(sink.PartHeight()) < sink.OutHeight() * denom))
      denom /= 2;
    cinfo.scale_num = 1;
    cinfo.scale_denom = denom;
  }
  jpeg_start_decompress(&cinfo);
  const unsigned comps = static_cast<unsigned>(cinfo.output_components);
  if (cinfo.output_width == 0 || cinfo.output_height == 0 ||
      cinfo.output_width > cinfo.image_width || (comps != 1 && comps != 3 && comps != 4)) {
    std::snprintf(err.message, sizeof err.message, "JPEG output cannot be read");
    return false;
  }
  return true;
}

// The rows the part needs once the sink knows the grid: rows above it are
// skipped, columns beside it cropped. row holds one output row of the
// library, rgba four bytes for each of its pixels.
bool RunJpegRows(jpeg_decompress_struct& cinfo, tagJpegError& err, CPixelSink& sink,
                 std::uint8_t* row, std::uint8_t* rgba) {
  if (setjmp(err.jump)) return false;
  const unsigned comps = static_cast<unsigned>(cinfo.output_components);
  const bool all = sink.WholeData();
  // Adobe's CMYK files store the inks inverted.
  const bool inverted = cinfo.saw_Adobe_marker;
  JDIMENSION xoffset = 0, width = cinfo.output_width;
  if (!all && !sink.IsEmpty() &&
      static_cast<JDIMENSION>(sink.ColEnd() - sink.ColFirst()) < cinfo.output_width) {
    xoffset = static_cast<JDIMENSION>(sink.ColFirst());
    width = static_cast<JDIMENSION>(sink.ColEnd() - sink.ColFirst());
    jpeg_crop_scanline(&cinfo, &xoffset, &width);
  }
  const JDIMENSION first = all ? 0 : static_cast<JDIMENSION>(sink.RowFirst());
  const JDIMENSION end = all ? cinfo.output_height : static_cast<JDIMENSION>(sink.RowEnd());
  if (first > 0) jpeg_skip_scanlines(&cinfo, first);
  while (cinfo.output_scanline < end) {
    const int y = static_cast<int>(cinfo.output_scanline);
    JSAMPROW rows[1] = {row};
    if (jpeg_read_scanlines(&cinfo, rows, 1) != 1) {
      std::snprintf(err.message, sizeof err.message, "JPEG data ends early");
      return false;
    }
    if (!sink.WantsRow(y)) continue;
    ToRgba(row, comps, inverted, width, rgba);
    sink.Put(y, static_cast<int>(xoffset), 1, rgba, static_cast<int>(width));
  }
  if (all) jpeg_finish_decompress(&cinfo);
  return true;
}

}  // namespace

std::string JpegWorkText(int scans, unsigned width, unsigned height) {
  char text[160];
  std::snprintf(text, sizeof text,
                "JPEG file needs too much work to decode (%d scans over %u x %u pixels)", scans,
                width, height);
  return text;
}

bool ReadJpegInfo(const std::uint8_t* b, std::size_t n, tagPictureInfo& info, std::string& error) {
  struct tagComponent {
    int id, h, v;
  };
  std::vector<tagComponent> components;
  int hmax = 1, vmax = 1;
  bool frame = false;
  std::size_t at = 2;
  while (at + 4 <= n) {
    if (b[at] != 0xFF) break;
    const std::uint8_t marker = b[at + 1];
    if (marker == 0xFF) {
      ++at;
      continue;
    }
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) {
      at += 2;
      continue;
    }
    if (marker == 0xD9) break;
    const std::uint32_t len = ReadBe16(b + at + 2);
    if (len < 2 || at + 2 + len > n) break;
    const bool sof =
        marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (sof && !frame) {
      if (len < 8) break;
      frame = true;
      info.format = FORMAT_JPEG;
      info.height = static_cast<int>(ReadBe16(b + at + 5));
      info.width = static_cast<int>(ReadBe16(b + at + 7));
      info.interlaced = marker == 0xC2 || marker == 0xC6 || marker == 0xCA || marker == 0xCE;
      const int count = b[at + 9];
      for (int i = 0; i < count && 10u + 3u * static_cast<unsigned>(i) + 3u <= len + 2u; ++i) {
        const std::uint8_t* c = b + at + 10 + 3 * i;
        const int h = std::max(1, c[1] >> 4), v = std::max(1, c[1] & 15);
        components.push_back({c[0], h, v});
        hmax = std::max(hmax, h);
        vmax = std::max(vmax, v);
      }
    } else if (marker == 0xDA && frame) {
      // A scan: the blocks of its components, then past its coded data to
      // the next marker (0xFF followed by neither 0 nor a restart).
      const int count = b[at + 4];
      std::uint64_t blocks = 0;
      for (int i = 0; i < count && 5u + 2u * static_cast<unsigned>(i) < len + 2u; ++i) {
        const int id = b[at + 5 + 2 * i];
        for (const tagComponent& c : components) {
          if (c.id != id) continue;
          const std::uint64_t w = (static_cast<std::uint64_t>(info.width) * c.h + hmax - 1) / hmax;
          const std::uint64_t h = (static_cast<std::uint64_t>(info.height) * c.v + vmax - 1) / vmax;
          blocks += ((w + 7) / 8) * ((h + 7) / 8);
          break;
        }
      }
      ++info.scans;
      info.blockPasses += blocks;
      at += 2 + len;
      while (at + 1 < n) {
        const void* ff = std::memchr(b + at, 0xFF, n - at - 1);
        if (!ff) {
          at = n;
          break;
        }
        at = static_cast<std::size_t>(static_cast<const std::uint8_t*>(ff) - b);
        const std::uint8_t next = b[at + 1];
        if (next != 0 && !(next >= 0xD0 && next <= 0xD7) && next != 0xFF) break;
        at += next == 0xFF ? 1 : 2;
      }
      continue;
    }
    at += 2 + len;
  }
  if (!frame) {
    error = "JPEG data cannot be read";
    info = tagPictureInfo{};
    return false;
  }
  return true;
}

bool DecodeJpegInto(const std::uint8_t* data, std::size_t size, CPixelSink& sink,
                    std::string& error) {
  if (size == 0) {
    error = "JPEG data is empty";
    return false;
  }
  jpeg_decompress_struct cinfo{};
  tagJpegError err{};
  cinfo.err = jpeg_std_error(&err.pub);
  err.pub.error_exit = JpegErrorExit;
  err.pub.emit_message = JpegEmitMessage;
  err.pub.output_message = JpegOutputMessage;
  bool sizeRefused = false;
  bool ok = RunJpegHeader(cinfo, err, data, size, sizeRefused);
  if (ok) {
    ok = sink.Prepare(static_cast<int>(cinfo.image_width), static_cast<int>(cinfo.image_height),
                      error);
    if (!ok) {
      jpeg_destroy_decompress(&cinfo);
      return false;
    }
    ok = RunJpegStart(cinfo, err, sink);
    if (ok && !sink.Begin(static_cast<int>(cinfo.output_width),
                          static_cast<int>(cinfo.output_height), error)) {
      jpeg_destroy_decompress(&cinfo);
      return false;
    }
    if (ok) {
      // The widest output row the library can give, and its pixels.
      const std::size_t widest = std::max<std::size_t>(cinfo.output_width, 1);
      std::vector<std::uint8_t> row(widest * 4), rgba(widest * 4);
      ok = RunJpegRows(cinfo, err, sink, row.data(), rgba.data());
    }
  }
  jpeg_destroy_decompress(&cinfo);
  if (sizeRefused) {
    tagPictureInfo header;
    std::string reason;
    error = ReadPictureInfo(data, size, header, reason) ? "JPEG picture is too large" : reason;
    return false;
  }
  if (!ok || err.damaged) {
    error = std::string(err.damaged ? "JPEG data is damaged: " : "JPEG data cannot be read: ") +
            err.message;
    return false;
  }
  return true;
}

}  // namespace imagedecode
