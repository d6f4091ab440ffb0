/*
 * Turns legacy bitmap records into RGB pictures, pictures into .bmp bytes, and puts finished files
 * on disk. ReadBitmapRecord checks and copies a record; DecodeGrey or DecodeColour then expands it
 * through Decompress when bit 7 of its flags is set, and looks its pixel values up in a grey table
 * or the fixed palette. Only the reader limits width and height: the decoders take them from the
 * header as they are. EncodeBmp goes the other way, mapping RGB back to palette indexes or four
 * grey levels.
 */
#include "QVFCodec.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <system_error>
#include <unordered_map>

#include "KdxPortApp.h"
#include "safefile/SafeFile.h"

namespace kdxport {

namespace {

// Record headers store numbers high byte first: the bytes 01 40 give 320.
uint16_t Be16(const uint8_t* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }

int Flags(const std::vector<uint8_t>& r) { return r[6]; }
int ColourByte(const std::vector<uint8_t>& r) { return r[7]; }

enum class PixFormat { Bpp8, OneGrey, Bpp2, Bpp1 };

// The test for all three low bits has to come first, since such flags also have bit 0 set and
// would pass for two bits per pixel. Flags 0x05 give Bpp2, 0x18 give Bpp1.
PixFormat FormatOf(const std::vector<uint8_t>& r) {
  int f = Flags(r);
  if ((f & 7) == 7) return ColourByte(r) == 1 ? PixFormat::Bpp8 : PixFormat::OneGrey;
  if (f & 1) return PixFormat::Bpp2;
  return PixFormat::Bpp1;
}

size_t Ceil(size_t a, size_t b) { return (a + b - 1) / b; }

size_t RowBytes(PixFormat fmt, size_t w) {
  switch (fmt) {
    case PixFormat::Bpp1: return Ceil(w, 8);
    case PixFormat::Bpp2: {
      size_t n = Ceil(w, 4);
      // Two-bit rows end on an even byte count: 10 pixels need 3 bytes and take 4.
      return n + (n & 1);
    }
    case PixFormat::Bpp8: return w;
    case PixFormat::OneGrey: return 0;
  }
  return 0;
}

// Reads the pixel data of an uncompressed record; bytes past the record's
// end read as 0 so a short record cannot take the decoder out of bounds.
struct DataReader {
  const std::vector<uint8_t>& r;
  size_t end;
  uint8_t At(size_t i) const {
    size_t pos = kBitmapHeaderSize + i;
    return pos < end ? r[pos] : 0;
  }
};

size_t DataEnd(const std::vector<uint8_t>& r) {
  size_t size = static_cast<size_t>(RecordSize(r));
  return std::min(size, r.size());
}

}  // namespace

int RecordSize(const std::vector<uint8_t>& record) { return Be16(record.data()); }
int RecordWidth(const std::vector<uint8_t>& record) { return Be16(record.data() + 2); }
int RecordHeight(const std::vector<uint8_t>& record) { return Be16(record.data() + 4); }

// The header is judged before the declared size is compared with the bytes at hand, so a bad
// header in a short file reports BMPREAD_HEADER_REFUSED. A width or height of 0 is accepted and
// decodes to an empty picture.
std::vector<uint8_t> ReadBitmapRecord(const uint8_t* data, size_t available, int& status) {
  if (!data || available < kBitmapHeaderSize) {
    status = BMPREAD_READ_ERROR;
    return {};
  }
  int size = Be16(data);
  int width = Be16(data + 2);
  int height = Be16(data + 4);
  int colour = data[7];
  if ((colour != 0 && colour != 1) || width > kMaxBitmapWidth || height > kMaxBitmapHeight ||
      size < kBitmapHeaderSize) {
    status = BMPREAD_HEADER_REFUSED;
    return {};
  }
  if (static_cast<size_t>(size) > available) {
    status = BMPREAD_READ_ERROR;
    return {};
  }
  std::vector<uint8_t> record;
  try {
    record.assign(data, data + size);
  } catch (const std::bad_alloc&) {
    status = BMPREAD_NO_MEMORY;
    return {};
  }
  status = BMPREAD_OK;
  return record;
}

// Does not test bit 7 itself: the callers do, since raw pixels passed in here would be read as run
// codes. The output starts zeroed at its full size, so input that ends early leaves the remaining
// pixels 0.
std::vector<uint8_t> Decompress(const std::vector<uint8_t>& record) {
  if (record.size() < kBitmapHeaderSize) return record;
  const size_t w = static_cast<size_t>(RecordWidth(record));
  const size_t h = static_cast<size_t>(RecordHeight(record));
  PixFormat fmt = FormatOf(record);
  size_t bpp = fmt == PixFormat::Bpp8 ? 8 : fmt == PixFormat::Bpp2 ? 2 : fmt == PixFormat::Bpp1 ? 1 : 0;
  // Counting whole groups of eight pixels matches RowBytes for one and two bits: 10 pixels at two
  // bits give 2 * 2 = 4 bytes. For Bpp8 it can exceed width times height; DecodeColour does not
  // read the surplus.
  size_t room = bpp * Ceil(w, 8) * h;
  std::vector<uint8_t> out(kBitmapHeaderSize + room, 0);
  std::copy(record.begin(), record.begin() + kBitmapHeaderSize, out.begin());
  out[6] = static_cast<uint8_t>(record[6] & 0x7F);
  // The size field is only 16 bits; the decoders take the real length.
  size_t outSize = out.size();
  // A 240 by 320 picture at eight bits takes 76,808 bytes, so the field is capped at 65,535
  // instead of wrapping to a small number.
  out[0] = static_cast<uint8_t>(std::min<size_t>(outSize, 0xFFFF) >> 8);
  out[1] = static_cast<uint8_t>(std::min<size_t>(outSize, 0xFFFF) & 0xFF);

  const size_t srcEnd = DataEnd(record);
  size_t src = kBitmapHeaderSize;
  size_t dst = kBitmapHeaderSize;
  auto next = [&](uint8_t& b) {
    if (src >= srcEnd) return false;
    b = record[src++];
    return true;
  };
  auto put = [&](uint8_t b) {
    if (dst < out.size()) out[dst++] = b;
  };

  if (fmt == PixFormat::Bpp1 || fmt == PixFormat::Bpp2) {
    const bool two = fmt == PixFormat::Bpp2;
    const int bits = two ? 2 : 1;
    // This state lives outside the row loop because a run or a literal may go on into the next
    // row; only the packing into bytes starts afresh there.
    int runLeft = 0, runValue = 0;
    int litLeft = 0;
    uint8_t lit = 0;
    bool exhausted = false;
    for (size_t y = 0; y < h; ++y) {
      uint8_t acc = 0;
      int filled = 0;
      size_t written = 0;
      for (size_t x = 0; x < w; ++x) {
        if (runLeft == 0 && litLeft == 0 && !exhausted) {
          uint8_t e = 0;
          if (!next(e)) {
            exhausted = true;
          } else if (e & 0x80) {
            // The count sits between bit 7 and the value in the lowest bits. At two bits 0x8E is 3
            // + 4 = 7 pixels of value 2; at one bit 0x85 is 2 + 8 = 10 pixels of value 1. The
            // added 4 and 8 start runs one above the 3 or 7 pixels of a literal byte.
            runLeft = two ? ((e >> 2) & 0x1F) + 4 : ((e >> 1) & 0x3F) + 8;
            runValue = two ? (e & 3) : (e & 1);
          } else {
            lit = e;
            litLeft = two ? 3 : 7;
          }
        }
        int value = 0;
        if (runLeft > 0) {
          value = runValue;
          --runLeft;
        } else if (litLeft > 0) {
          --litLeft;
          value = two ? (lit >> (2 * litLeft)) & 3 : (lit >> litLeft) & 1;
        }
        acc = static_cast<uint8_t>((acc << bits) | value);
        filled += bits;
        if (filled == 8) {
          put(acc);
          ++written;
          acc = 0;
          filled = 0;
        }
      }
      if (filled > 0) {
        // A last byte that is not full is shifted left, because the decoders read pixels from bit
        // 7 down: two leftover one-bit pixels move up by 6.
        put(static_cast<uint8_t>(acc << (8 - filled)));
        ++written;
      }
      size_t rowBytes = RowBytes(fmt, w);
      for (; written < rowBytes; ++written) put(0);
    }
  } else if (fmt == PixFormat::Bpp8) {
    out[7] = 1;
    // Commands come in twos, ahead of the data of both, and two zeros end the picture. With bit 7
    // set a command copies that many byte pairs; otherwise it repeats one pair. So 03 82 writes
    // the next pair three times, then copies two pairs, 10 bytes in all.
    for (;;) {
      uint8_t c0 = 0, c1 = 0;
      if (!next(c0) || !next(c1)) break;
      if (c0 == 0 && c1 == 0) break;
      for (uint8_t cmd : {c0, c1}) {
        if (cmd & 0x80) {
          int units = cmd - 128;
          for (int i = 0; i < units; ++i) {
            uint8_t a = 0, b = 0;
            // This leaves only the copying loop, but the input is at its end by then, so later
            // reads fail too and the outer loop stops.
            if (!next(a) || !next(b)) break;
            put(a);
            put(b);
          }
        } else {
          uint8_t a = 0, b = 0;
          if (!next(a) || !next(b)) break;
          for (int i = 0; i < cmd; ++i) {
            put(a);
            put(b);
          }
        }
      }
    }
  }
  return out;
}

// Eight-bit records go to DecodeColour, which hands records with colour byte 0 back here. The two
// cannot call each other endlessly, because FormatOf yields Bpp8 only for colour byte 1.
std::unique_ptr<QVFImage> DecodeGrey(const std::vector<uint8_t>& recordIn) {
  if (recordIn.size() < kBitmapHeaderSize) return nullptr;
  PixFormat fmt = FormatOf(recordIn);
  if (fmt == PixFormat::Bpp8) return DecodeColour(recordIn);
  std::vector<uint8_t> expanded;
  const std::vector<uint8_t>* rec = &recordIn;
  if ((Flags(recordIn) & 0x80) && fmt != PixFormat::OneGrey) {
    expanded = Decompress(recordIn);
    rec = &expanded;
  }
  const auto& r = *rec;
  auto img = std::make_unique<QVFImage>();
  img->width = RecordWidth(r);
  img->height = RecordHeight(r);
  const size_t w = static_cast<size_t>(img->width), h = static_cast<size_t>(img->height);
  img->pixels.assign(w * h, 0);
  const auto& greys = App().GreyValues();
  const int flags = Flags(r);
  if (fmt == PixFormat::OneGrey) {
    std::fill(img->pixels.begin(), img->pixels.end(), greys[static_cast<size_t>((flags >> 3) & 3)]);
    return img;
  }
  // An expanded record is bounded by its real length: with a capped size field, pixels past it
  // would read as 0.
  DataReader in{r, rec == &expanded ? r.size() : DataEnd(r)};
  const size_t rowBytes = RowBytes(fmt, w);
  // One-bit pixels choose between two greys named in the flags: 0x18 makes a clear bit greys[0]
  // and a set bit greys[3]. Two-bit pixels index the table directly.
  const uint32_t zeroGrey = greys[static_cast<size_t>((flags >> 1) & 3)];
  const uint32_t oneGrey = greys[static_cast<size_t>((flags >> 3) & 3)];
  for (size_t y = 0; y < h; ++y) {
    for (size_t x = 0; x < w; ++x) {
      uint32_t colour;
      if (fmt == PixFormat::Bpp2) {
        uint8_t b = in.At(y * rowBytes + x / 4);
        colour = greys[static_cast<size_t>((b >> (6 - 2 * (x % 4))) & 3)];
      } else {
        uint8_t b = in.At(y * rowBytes + x / 8);
        colour = ((b >> (7 - x % 8)) & 1) ? oneGrey : zeroGrey;
      }
      img->pixels[y * w + x] = colour;
    }
  }
  return img;
}

std::unique_ptr<QVFImage> DecodeColour(const std::vector<uint8_t>& recordIn) {
  if (recordIn.size() < kBitmapHeaderSize) return nullptr;
  if (ColourByte(recordIn) == 0) return DecodeGrey(recordIn);
  std::vector<uint8_t> expanded;
  const std::vector<uint8_t>* rec = &recordIn;
  if (Flags(recordIn) & 0x80) {
    expanded = Decompress(recordIn);
    rec = &expanded;
  }
  const auto& r = *rec;
  auto img = std::make_unique<QVFImage>();
  img->width = RecordWidth(r);
  img->height = RecordHeight(r);
  const size_t w = static_cast<size_t>(img->width), h = static_cast<size_t>(img->height);
  img->pixels.assign(w * h, 0);
  DataReader in{r, rec == &expanded ? r.size() : DataEnd(r)};
  const auto& pal = Palette256();
  for (size_t y = 0; y < h; ++y)
    for (size_t x = 0; x < w; ++x) img->pixels[y * w + x] = pal[in.At(y * w + x)];
  return img;
}

// Built once, on first use. Indexes below 216 form a six-step colour cube in which red changes
// fastest: index 8 has red step 2, green step 1 and blue step 0, giving 0x663300. The order must
// stay, since records store these indexes and EncodeBmp writes them.
const std::array<uint32_t, 256>& Palette256() {
  static const std::array<uint32_t, 256> palette = [] {
    std::array<uint32_t, 256> p{};
    static const uint32_t levels[6] = {0x00, 0x33, 0x66, 0x99, 0xCC, 0xFF};
    for (int i = 0; i < 216; ++i)
      p[static_cast<size_t>(i)] = (levels[i % 6] << 16) | (levels[(i / 6) % 6] << 8) | levels[i / 36];
    static const uint32_t tail[40] = {
        0xC0D0F0, 0x90B0F0, 0x7090D0, 0x5070D0, 0x3060E0, 0x4050E0, 0x2040C0, 0x2030B0,
        0xA0A0D0, 0x7070A0, 0x505090, 0x304090, 0x303080, 0x202070, 0x101070, 0x101050,
        0xD0B0D0, 0xB090B0, 0x908090, 0xA080A0, 0x908090, 0x907090, 0x807080, 0x806080,
        0xFFFFFF, 0xF0F0F0, 0xE0E0E0, 0xD0D0D0, 0xC0C0C0, 0xB0B0B0, 0xA0A0A0, 0x909090,
        0x808080, 0x707070, 0x606060, 0x505050, 0x404040, 0x303030, 0x202020, 0x101010};
    for (int i = 0; i < 40; ++i) p[static_cast<size_t>(216 + i)] = tail[i];
    return p;
  }();
  return palette;
}

// Compares squared RGB distances and keeps the lowest index on a tie. White is therefore 215, the
// end of the cube, and not the equal entry at 240.
int NearestPaletteIndex(uint32_t rgb) {
  const auto& pal = Palette256();
  int best = 0;
  long bestDist = -1;
  const long r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
  for (int i = 0; i < 256; ++i) {
    uint32_t c = pal[static_cast<size_t>(i)];
    long dr = r - static_cast<long>((c >> 16) & 0xFF), dg = g - static_cast<long>((c >> 8) & 0xFF),
         db = b - static_cast<long>(c & 0xFF);
    long d = dr * dr + dg * dg + db * db;
    if (bestDist < 0 || d < bestDist) {
      bestDist = d;
      best = i;
      if (d == 0) break;
    }
  }
  return best;
}

namespace {
double Luminance(uint32_t rgb) {
  return (0.2125 * ((rgb >> 16) & 0xFF) + 0.7154 * ((rgb >> 8) & 0xFF) + 0.0721 * (rgb & 0xFF)) / 255.0;
}
}  // namespace

// Cuts the range into four equal parts, whereas GreyLevel rounds to the nearest of four evenly
// spaced levels. 0x333333 has luminance 0.2, which gives 0 here and 1 there.
int LuminanceLevel(uint32_t rgb) {
  double x = Luminance(rgb);
  if (x < 0.25) return 0;
  if (x < 0.5) return 1;
  if (x < 0.75) return 2;
  return 3;
}

int GreyLevel(int value, int levels, bool colourModel) {
  if (colourModel) {
    uint32_t rgb = Palette256()[static_cast<size_t>(value & 0xFF)];
    double x = Luminance(rgb);
    if (levels == 4) {
      if (x < 0.166666) return 0;
      if (x < 0.5) return 1;
      if (x < 0.833333) return 2;
      return 3;
    }
    return static_cast<int>(x * 15 + 0.5);
  }
  if (levels == 4) return value < 0 ? 0 : value > 3 ? 3 : value;
  // Without the colour model, levels 0 to 3 are spread over 0 to 15 in steps of 5, and values
  // outside are clamped.
  if (value <= 0) return 0;
  return value >= 3 ? 15 : value * 5;
}

namespace {
void Put16(std::string& s, uint32_t v) {
  s.push_back(static_cast<char>(v & 0xFF));
  s.push_back(static_cast<char>((v >> 8) & 0xFF));
}
void Put32(std::string& s, uint32_t v) {
  Put16(s, v & 0xFFFF);
  Put16(s, v >> 16);
}
}  // namespace

std::string EncodeBmp(const QVFImage& image, bool colour) {
  const uint32_t w = static_cast<uint32_t>(image.width), h = static_cast<uint32_t>(image.height);
  // Rows are padded to a multiple of four bytes: 10 pixels take 12 bytes in colour and 8 in grey,
  // where 5 hold pixels.
  const uint32_t rowSize = colour ? (w + 3) / 4 * 4 : (4 * w + 31) / 32 * 4;
  // 14 bytes of file header, 40 of picture header and four for each palette entry: 256 entries
  // reach 1078, 16 reach 118.
  const uint32_t offset = colour ? 1078 : 118;
  std::string s;
  s.reserve(offset + rowSize * h);
  s += "BM";
  Put32(s, rowSize * h + offset);
  Put32(s, 0);
  Put32(s, offset);
  Put32(s, 40);
  Put32(s, w);
  Put32(s, h);
  Put16(s, 1);
  Put16(s, colour ? 8 : 4);
  Put32(s, 0);
  Put32(s, rowSize * h);
  Put32(s, 0);
  Put32(s, 0);
  Put32(s, colour ? 256 : 16);
  Put32(s, colour ? 256 : 16);
  auto putEntry = [&](uint32_t rgb) {
    s.push_back(static_cast<char>(rgb & 0xFF));
    s.push_back(static_cast<char>((rgb >> 8) & 0xFF));
    s.push_back(static_cast<char>((rgb >> 16) & 0xFF));
    s.push_back(0);
  };
  if (colour) {
    for (uint32_t c : Palette256()) putEntry(c);
  } else {
    for (uint32_t c : App().GreyValues()) putEntry(c);
    for (int i = 0; i < 12; ++i) putEntry(0);
  }
  // The rows are filled in place, bottom row first. Pictures hold runs of
  // one colour: the last pixel's index is kept before the table is asked.
  const std::size_t start = s.size();
  s.resize(start + static_cast<std::size_t>(rowSize) * h, '\0');
  std::unordered_map<uint32_t, int> nearest;
  uint32_t lastPx = 0;
  // -1 means no pixel has been seen yet; otherwise a first black pixel would match the initial
  // lastPx.
  int lastIndex = -1;
  auto indexOf = [&](uint32_t px) {
    if (lastIndex >= 0 && px == lastPx) return lastIndex;
    int index = 0;
    if (colour) {
      auto it = nearest.find(px);
      if (it == nearest.end()) it = nearest.emplace(px, NearestPaletteIndex(px)).first;
      index = it->second;
    } else {
      index = LuminanceLevel(px);
    }
    lastPx = px;
    lastIndex = index;
    return index;
  };
  uint8_t* line = reinterpret_cast<uint8_t*>(s.data() + start);
  for (uint32_t row = h; row-- > 0; line += rowSize) {
    const uint32_t* pixels = image.pixels.data() + static_cast<std::size_t>(row) * w;
    for (uint32_t x = 0; x < w; ++x) {
      const int index = indexOf(pixels[x] & 0xFFFFFF);
      // Two grey pixels share a byte, the left one in the high half: levels 2 and 3 give 0x23. The
      // OR depends on the zeros that resize put there.
      if (colour)
        line[x] = static_cast<uint8_t>(index);
      else
        line[x / 2] = static_cast<uint8_t>(line[x / 2] | (x % 2 == 0 ? index << 4 : index));
    }
  }
  return s;
}

bool WriteBmpFile(const std::filesystem::path& path, const QVFImage& image, bool colour) {
  // EncodeBmp reads width times height pixels without a check, so a vector of another size is
  // turned away here.
  if (image.width < 0 || image.height < 0 ||
      image.pixels.size() != static_cast<size_t>(image.width) * static_cast<size_t>(image.height))
    return false;
  const std::string bytes = EncodeBmp(image, colour);
  return safefile::ReplaceFileContents(path, bytes.data(), bytes.size(), nullptr, false);
}

bool WriteFileAtomic(const std::filesystem::path& path, const std::vector<std::string_view>& pieces,
                     std::string* reason, std::span<const std::filesystem::path> alsoFlush,
                     std::span<const std::filesystem::path> folders) {
  std::filesystem::path temp;
  const int fd = safefile::CreateTemporaryFor(path, 0666, temp);
  auto fail = [&](int code) {
    if (reason) *reason = std::generic_category().message(code != 0 ? code : EIO);
    if (!temp.empty()) ::unlink(temp.c_str());
    return false;
  };
  if (fd < 0) return fail(errno);
  for (std::string_view piece : pieces) {
    while (!piece.empty()) {
      const ssize_t n = ::write(fd, piece.data(), piece.size());
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        // The code is taken before close, which can change errno. A write that took nothing
        // without an error counts as a full disk, since retrying might never end.
        const int code = n < 0 ? errno : ENOSPC;
        ::close(fd);
        return fail(code);
      }
      piece.remove_prefix(static_cast<std::size_t>(n));
    }
  }
  // Some write errors show up only on close, so its result counts as well.
  if (::close(fd) != 0) return fail(errno);
  // One flush for the batch and the file: the file system commits its
  // records once for all of them, and each commit waits for whatever other
  // programs wrote meanwhile.
  std::vector<std::filesystem::path> batch(alsoFlush.begin(), alsoFlush.end());
  batch.push_back(temp);
  std::string why;
  if (!safefile::FlushFiles(batch, folders, &why)) {
    if (reason) *reason = why;
    ::unlink(temp.c_str());
    return false;
  }
  // Flushed already: the commit only renames, then flushes the folder.
  if (!safefile::CommitTemporary(temp, path, nullptr, false, reason)) return false;
  std::filesystem::path folder = path.parent_path();
  if (folder.empty()) folder = ".";
  const std::filesystem::path last[] = {folder};
  safefile::FlushFiles({}, last);
  return true;
}

}  // namespace kdxport
