// GIF files for the picture reader: the first picture (the first frame of
// an animation) on the GIF's logical screen. Later frames are never read.
#include <gif_lib.h>

#include <algorithm>
#include <cstring>

#include "PictureSink.h"

namespace imagedecode {

namespace {

// Decodes the first GIF picture from memory through giflib and places it on the logical screen as
// RGBA rows for a sink. Records are read in order until an image descriptor appears, noting the
// transparent colour on the way. Screen areas the frame does not cover are filled first, then the
// frame's lines are decoded, clipped to the screen and to the part the sink wants. The compressed
// lines form one stream, so unwanted lines above the part must still be decoded.
struct tagGifSource {
  const std::uint8_t* data;
  std::size_t size;
  std::size_t at;
};

// giflib's read callback. At the end of the data it returns fewer bytes than asked, down to 0,
// which the library takes as a failed read. The position never passes the size, so the subtraction
// cannot wrap.
int GifRead(GifFileType* gif, GifByteType* buffer, int count) {
  auto* r = static_cast<tagGifSource*>(gif->UserData);
  if (count <= 0) return 0;
  const std::size_t n = std::min(static_cast<std::size_t>(count), r->size - r->at);
  std::memcpy(buffer, r->data + r->at, n);
  r->at += n;
  return static_cast<int>(n);
}

// Closes the file on every return path of the decoder; the pointer is null when opening failed.
struct tagGifCloser {
  GifFileType* gif;
  ~tagGifCloser() {
    int error = 0;
    if (gif) DGifCloseFile(gif, &error);
  }
};

std::string GifError(const char* what, int code) {
  const char* text = GifErrorString(code);
  return std::string(what) + (text ? std::string(": ") + text : std::string());
}

}  // namespace

bool DecodeGifInto(const std::uint8_t* data, std::size_t size, CPixelSink& sink,
                   std::string& error) {
  // Declared before the closer so that it is destroyed after it, as the library keeps a pointer to
  // it.
  tagGifSource source{data, size, 0};
  int code = 0;
  tagGifCloser file{DGifOpen(&source, GifRead, &code)};
  GifFileType* gif = file.gif;
  if (!gif) {
    error = GifError("GIF data cannot be read", code);
    return false;
  }
  // Negative sizes become 0 first, as the conversion to unsigned would make them huge.
  if (!SizeAllowed(static_cast<std::uint64_t>(std::max(gif->SWidth, 0)),
                   static_cast<std::uint64_t>(std::max(gif->SHeight, 0)))) {
    error = "GIF picture is empty or too large";
    return false;
  }
  // -1 matches no colour index. If several control blocks precede the picture, the last one
  // decides.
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
      // The remaining sub-blocks must be read to the end, or the next record type would be looked
      // for in the middle of this extension.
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
  // The frame's own colour table takes precedence over the screen's.
  const ColorMapObject* map = d.ColorMap ? d.ColorMap : gif->SColorMap;
  if (!map || !map->Colors || map->ColorCount <= 0) {
    error = "GIF picture has no colour table";
    return false;
  }
  // Checked apart from the screen, because the line buffer is sized by the frame's width, which
  // may exceed it.
  if (d.Width <= 0 || d.Height <= 0 ||
      !SizeAllowed(static_cast<std::uint64_t>(d.Width), static_cast<std::uint64_t>(d.Height))) {
    error = "GIF picture is empty or too large";
    return false;
  }
  const int width = gif->SWidth, height = gif->SHeight;
  if (!sink.Prepare(width, height, error) || !sink.Begin(width, height, error)) return false;

  // Where the first frame does not reach, the screen shows its background,
  // or nothing when the frame has a transparent colour.
  std::uint8_t fill[4] = {0, 0, 0, 0};
  if (transparent < 0) {
    // The background index refers to the screen's table, even if the frame has its own. Without a
    // usable entry the fill is opaque black.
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
  // The frame on the screen: [left, right) x [top, bottom), maybe empty.
  const long left = std::clamp<long>(d.Left, 0, width), top = std::clamp<long>(d.Top, 0, height);
  // On a screen 100 wide, a frame at 90 with width 20 ends at 100, and its last 10 columns are
  // dropped.
  const long right = std::clamp<long>(static_cast<long>(d.Left) + d.Width, 0, width);
  const long bottom = std::clamp<long>(static_cast<long>(d.Top) + d.Height, 0, height);
  for (int y = sink.RowFirst(); y < sink.RowEnd(); ++y) {
    if (y < top || y >= bottom || left >= right) {
      sink.PutRun(y, 0, width, fill);
    } else {
      sink.PutRun(y, 0, static_cast<int>(left), fill);
      sink.PutRun(y, static_cast<int>(right), static_cast<int>(width - right), fill);
    }
  }
  if (left >= right || top >= bottom) {
    // With the whole data wanted, decoding continues although nothing is visible, so damaged lines
    // are still reported.
    if (!sink.WholeData()) return true;
  }

  std::vector<GifPixelType> line(static_cast<std::size_t>(d.Width));
  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(std::max<long>(right - left, 0)) * 4);
  // Interlaced rows come in four passes.
  static const int kStart[4] = {0, 4, 2, 1}, kStep[4] = {8, 8, 4, 2};
  const int passes = d.Interlace ? 4 : 1;
  for (int pass = 0; pass < passes; ++pass) {
    // For 10 lines the passes give 0 and 8, then 4, then 2 and 6, then 1, 3, 5, 7 and 9.
    const int start = d.Interlace ? kStart[pass] : 0, step = d.Interlace ? kStep[pass] : 1;
    for (int r = start; r < d.Height; r += step) {
      // Rows in order: nothing below the part is needed.
      const long y = static_cast<long>(d.Top) + r;
      // Not possible for interlaced frames, where a later pass returns to rows further up.
      if (!d.Interlace && !sink.WholeData() && y >= sink.RowEnd()) return true;
      if (DGifGetLine(gif, line.data(), d.Width) == GIF_ERROR) {
        error = GifError("GIF data is damaged", gif->Error);
        return false;
      }
      if (y < top || y >= bottom || !sink.WantsRow(static_cast<int>(y))) continue;
      const long from = std::max<long>(left, sink.ColFirst());
      const long to = std::min<long>(right, sink.ColEnd());
      if (from >= to) continue;
      for (long x = from; x < to; ++x) {
        // The output buffer starts at the visible left edge, while the decoded line starts at the
        // frame's own.
        std::uint8_t* dst = &rgba[static_cast<std::size_t>(x - left) * 4];
        const int index = line[static_cast<std::size_t>(x - d.Left)];
        // Tested before the table lookup, so a transparent index past the table's end is still
        // clear and not black.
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
      sink.Put(static_cast<int>(y), static_cast<int>(from), 1,
               &rgba[static_cast<std::size_t>(from - left) * 4], static_cast<int>(to - from));
    }
  }
  return true;
}

}  // namespace imagedecode
