#include "ImageSource.h"

#include <bit>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <mutex>
#include <system_error>

#include "../datamanager/DataObject.h"
#include "logbrook/Logbrook.h"
#include "safefile/SafeFile.h"

namespace {

// Image files above this size are refused: the remote's screen is 640 x 480
// and the largest plain bitmap of it stays far below.
constexpr std::uintmax_t kMaxImageFile = 64u * 1024u * 1024u;

std::uint32_t Le16(const std::vector<std::uint8_t>& b, std::size_t at) {
  return static_cast<std::uint32_t>(b[at] | (b[at + 1] << 8));
}
std::uint32_t Le32(const std::vector<std::uint8_t>& b, std::size_t at) {
  return static_cast<std::uint32_t>(b[at]) | (static_cast<std::uint32_t>(b[at + 1]) << 8) |
         (static_cast<std::uint32_t>(b[at + 2]) << 16) |
         (static_cast<std::uint32_t>(b[at + 3]) << 24);
}
std::uint32_t Be16(const std::vector<std::uint8_t>& b, std::size_t at) {
  return static_cast<std::uint32_t>((b[at] << 8) | b[at + 1]);
}
std::uint32_t Be32(const std::vector<std::uint8_t>& b, std::size_t at) {
  return (static_cast<std::uint32_t>(b[at]) << 24) | (static_cast<std::uint32_t>(b[at + 1]) << 16) |
         (static_cast<std::uint32_t>(b[at + 2]) << 8) | static_cast<std::uint32_t>(b[at + 3]);
}
void PutLe16(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
  b[at] = static_cast<std::uint8_t>(v);
  b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
void PutLe32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i)
    b[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}

std::uint64_t Fnv1a(const std::vector<std::uint8_t>& bytes) {
  std::uint64_t h = 1469598103934665603ull;
  for (std::uint8_t c : bytes) {
    h ^= c;
    h *= 1099511628211ull;
  }
  return h;
}

struct BmpInfo {
  bool ok = false;
  std::uint32_t offset = 0, headerSize = 0, compression = 0;
  std::int32_t width = 0, height = 0;
  int bpp = 0;
};

BmpInfo ReadBmp(const std::vector<std::uint8_t>& b) {
  BmpInfo info;
  if (b.size() < 26 || b[0] != 'B' || b[1] != 'M') return info;
  info.offset = Le32(b, 10);
  info.headerSize = Le32(b, 14);
  if (info.headerSize == 12) {
    info.width = static_cast<std::int32_t>(Le16(b, 18));
    info.height = static_cast<std::int32_t>(Le16(b, 20));
    info.bpp = static_cast<int>(Le16(b, 24));
  } else if (info.headerSize >= 40 && b.size() >= 14u + 40u) {
    info.width = static_cast<std::int32_t>(Le32(b, 18));
    info.height = static_cast<std::int32_t>(Le32(b, 22));
    info.bpp = static_cast<int>(Le16(b, 28));
    info.compression = Le32(b, 30);
  } else {
    return info;
  }
  if (info.width <= 0 || info.height == 0 || info.height == INT32_MIN) return info;
  if (info.offset > b.size()) return info;
  if (info.compression == 0 || info.compression == 3) {
    // Uncompressed rows must lie inside the file.
    std::uint64_t row =
        ((static_cast<std::uint64_t>(info.width) * static_cast<unsigned>(info.bpp) + 31) / 32) * 4;
    std::uint64_t h = static_cast<std::uint64_t>(
        info.height < 0 ? -static_cast<std::int64_t>(info.height) : info.height);
    // Compared by division: a hostile width and depth overflow the product.
    if (info.bpp == 0 || row == 0 || h > (b.size() - info.offset) / row) return info;
  }
  if (info.bpp == 16 && info.compression == 3) {
    // Colour masks follow the 40-byte header (or lie inside a longer one).
    if (b.size() < 14u + 40u + 12u) return info;
    if (!CImageSource::AreBmp16MasksValid(Le32(b, 54), Le32(b, 58), Le32(b, 62))) return info;
  }
  info.ok = true;
  return info;
}

bool HasBadBmp16Masks(const std::vector<std::uint8_t>& b) {
  return b.size() >= 14u + 40u + 12u && b[0] == 'B' && b[1] == 'M' && Le32(b, 14) >= 40 &&
         Le16(b, 28) == 16 && Le32(b, 30) == 3 &&
         !CImageSource::AreBmp16MasksValid(Le32(b, 54), Le32(b, 58), Le32(b, 62));
}

}  // namespace

std::string GetImageTypeExtension(int type) {
  switch (type) {
    case 1:
      return "bmp";
    case 2:
      return "png";
    case 3:
      return "gif";
    case 4:
      return "jpg";
    case 5:
      return "icn";
    case 6:
      return "tif";
    case 8:
      return "wmf";
    case 9:
      return "emf";
    case 10:
      return "exif";
    default:
      return std::string();
  }
}

void CImageSource::Clear() {
  m_bytes.clear();
  m_bytes.shrink_to_fit();
  m_type = IMAGETYPE_UNKNOWN;
  m_width = m_height = m_bitsPerPixel = 0;
  m_hash = 0;
}

tagDimension CImageSource::GetSize() const {
  return IsValid() ? tagDimension{m_width, m_height} : tagDimension{};
}

bool CImageSource::ParseHeaders() {
  const auto& b = m_bytes;
  m_type = IMAGETYPE_UNKNOWN;
  m_width = m_height = m_bitsPerPixel = 0;
  static const std::uint8_t kPng[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  if (b.size() >= 24 && std::memcmp(b.data(), kPng, 8) == 0 &&
      std::memcmp(&b[12], "IHDR", 4) == 0) {
    std::uint32_t w = Be32(b, 16), h = Be32(b, 20);
    if (w == 0 || h == 0 || w > 0x7FFFFFFF || h > 0x7FFFFFFF) return false;
    m_type = IMAGETYPE_PNG;
    m_width = static_cast<int>(w);
    m_height = static_cast<int>(h);
    return true;
  }
  if (b.size() >= 10 &&
      (std::memcmp(b.data(), "GIF87a", 6) == 0 || std::memcmp(b.data(), "GIF89a", 6) == 0)) {
    m_width = static_cast<int>(Le16(b, 6));
    m_height = static_cast<int>(Le16(b, 8));
    if (m_width == 0 || m_height == 0) return false;
    m_type = IMAGETYPE_GIF;
    return true;
  }
  if (b.size() >= 4 && b[0] == 0xFF && b[1] == 0xD8) {
    std::size_t at = 2;
    while (at + 4 <= b.size()) {
      if (b[at] != 0xFF) return false;
      std::uint8_t marker = b[at + 1];
      if (marker == 0xFF) {
        ++at;
        continue;
      }
      std::uint32_t len = Be16(b, at + 2);
      bool sof =
          marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
      if (sof) {
        if (at + 9 > b.size()) return false;
        m_height = static_cast<int>(Be16(b, at + 5));
        m_width = static_cast<int>(Be16(b, at + 7));
        if (m_width == 0 || m_height == 0) return false;
        m_type = IMAGETYPE_JPEG;
        return true;
      }
      if (len < 2) return false;
      at += 2 + len;
    }
    return false;
  }
  BmpInfo bmp = ReadBmp(b);
  if (bmp.ok) {
    m_type = IMAGETYPE_BMP;
    m_width = bmp.width;
    m_height = bmp.height < 0 ? -bmp.height : bmp.height;
    m_bitsPerPixel = bmp.bpp;
    return true;
  }
  return false;
}

bool CImageSource::LoadFromBytes(std::vector<std::uint8_t> bytes) {
  Clear();
  m_bytes = std::move(bytes);
  if (!ParseHeaders()) {
    std::string what = "Image data not recognised";
    if (m_bytes.size() >= 4) {
      const auto& b = m_bytes;
      if ((b[0] == 0xD7 && b[1] == 0xCD && b[2] == 0xC6 && b[3] == 0x9A) ||
          (b[0] == 0x01 && b[1] == 0x00 && b[2] == 0x09 && b[3] == 0x00))
        what = "WMF images are not supported";
      else if (b.size() >= 44 && std::memcmp(&b[40], " EMF", 4) == 0)
        what = "EMF images are not supported";
      else if (b[0] == 0 && b[1] == 0 && (b[2] == 1 || b[2] == 2) && b[3] == 0)
        what = "Icon images are not supported";
      else if (HasBadBmp16Masks(b))
        what = "16-bit BMP colour masks are invalid";
      else if ((b[0] == 'I' && b[1] == 'I' && b[2] == 42) ||
               (b[0] == 'M' && b[1] == 'M' && b[3] == 42))
        what = "TIFF images are not supported";
    }
    KP_LOG(4, "CImageSource::LoadFromBytes", what);
    Clear();
    return false;
  }
  m_hash = Fnv1a(m_bytes);
  return true;
}

bool CImageSource::LoadFromFile(const std::filesystem::path& path) {
  Clear();
  std::error_code ec;
  std::uintmax_t size = std::filesystem::file_size(path, ec);
  if (ec || size == 0 || size > kMaxImageFile) {
    KP_LOG(4, "CImageSource::LoadFromFile", "Cannot read image file " + path.string());
    return false;
  }
  std::ifstream in(path, std::ios::binary);
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
  if (!in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size))) {
    KP_LOG(4, "CImageSource::LoadFromFile", "Cannot read image file " + path.string());
    return false;
  }
  return LoadFromBytes(std::move(bytes));
}

bool CImageSource::CopyFrom(const CImageSource& other) {
  if (&other == this) return true;
  Clear();
  if (!other.IsValid()) return true;
  m_bytes = other.m_bytes;
  m_type = other.m_type;
  m_width = other.m_width;
  m_height = other.m_height;
  m_bitsPerPixel = other.m_bitsPerPixel;
  m_hash = other.m_hash;
  return true;
}

bool CImageSource::IsEqual(const CImageSource& other) const {
  if (!IsValid() || !other.IsValid()) return false;
  return m_bytes.size() == other.m_bytes.size() && m_hash == other.m_hash &&
         m_bytes == other.m_bytes;
}

bool CImageSource::AreBmp16MasksValid(std::uint32_t red, std::uint32_t green, std::uint32_t blue) {
  for (std::uint32_t mask : {red, green, blue}) {
    // Each channel is one run of bits inside the 16-bit pixel.
    if (mask == 0 || mask > 0xFFFFu) return false;
    std::uint32_t run = mask >> std::countr_zero(mask);
    if ((run & (run + 1)) != 0) return false;
  }
  return (red & green) == 0 && (red & blue) == 0 && (green & blue) == 0;
}

std::vector<std::uint8_t> CImageSource::ConvertBmp16To24(const std::vector<std::uint8_t>& b) {
  BmpInfo info = ReadBmp(b);
  if (!info.ok || info.bpp != 16 || info.headerSize < 40) return {};
  std::uint32_t rmask = 0x7C00, gmask = 0x03E0, bmask = 0x001F;
  if (info.compression == 3) {
    if (b.size() < 14u + 40u + 12u) return {};
    rmask = Le32(b, 54);
    gmask = Le32(b, 58);
    bmask = Le32(b, 62);
  } else if (info.compression != 0) {
    return {};
  }
  if (!AreBmp16MasksValid(rmask, gmask, bmask)) return {};
  // Valid masks are non-zero runs below bit 16, so both counts stay in range.
  auto channel = [](std::uint32_t pixel, std::uint32_t mask) -> std::uint8_t {
    int shift = std::countr_zero(mask);
    int bits = std::popcount(mask);
    std::uint32_t v = (pixel & mask) >> shift;
    std::uint32_t max = (1u << bits) - 1;
    return static_cast<std::uint8_t>((v * 255 + max / 2) / max);
  };
  std::size_t w = static_cast<std::size_t>(info.width);
  std::size_t h = static_cast<std::size_t>(info.height < 0 ? -static_cast<std::int64_t>(info.height)
                                                           : info.height);
  std::size_t row16 = ((w * 16 + 31) / 32) * 4;
  std::size_t row24 = ((w * 24 + 31) / 32) * 4;
  std::vector<std::uint8_t> out(54 + row24 * h, 0);
  out[0] = 'B';
  out[1] = 'M';
  PutLe32(out, 2, static_cast<std::uint32_t>(out.size()));
  PutLe32(out, 10, 54);
  PutLe32(out, 14, 40);
  PutLe32(out, 18, static_cast<std::uint32_t>(info.width));
  PutLe32(out, 22, static_cast<std::uint32_t>(info.height));
  PutLe16(out, 26, 1);
  PutLe16(out, 28, 24);
  PutLe32(out, 34, static_cast<std::uint32_t>(row24 * h));
  for (std::size_t y = 0; y < h; ++y) {
    const std::uint8_t* src = b.data() + info.offset + y * row16;
    std::uint8_t* dst = out.data() + 54 + y * row24;
    for (std::size_t x = 0; x < w; ++x) {
      std::uint32_t p = static_cast<std::uint32_t>(src[2 * x] | (src[2 * x + 1] << 8));
      dst[3 * x] = channel(p, bmask);
      dst[3 * x + 1] = channel(p, gmask);
      dst[3 * x + 2] = channel(p, rmask);
    }
  }
  return out;
}

namespace {
std::mutex g_encoderMutex;
CImageSource::BmpEncoder g_encoder;
}  // namespace

void CImageSource::SetBmpEncoder(BmpEncoder encoder) {
  std::lock_guard<std::mutex> lock(g_encoderMutex);
  g_encoder = std::move(encoder);
}

bool CImageSource::SaveToFile(const std::filesystem::path& path, bool convert) const {
  if (!IsValid()) return false;
  std::vector<std::uint8_t> converted;
  const std::vector<std::uint8_t>* data = &m_bytes;
  if (convert && m_type != IMAGETYPE_BMP && m_type != IMAGETYPE_PNG) {
    BmpEncoder encoder;
    {
      std::lock_guard<std::mutex> lock(g_encoderMutex);
      encoder = g_encoder;
    }
    if (encoder) converted = encoder(m_bytes);
    if (converted.empty()) {
      KP_LOG(4, "CImageSource::SaveToFile",
             "Cannot convert " + GetTypeExtension() + " image to BMP for " + path.string());
      return false;
    }
    data = &converted;
  } else if (m_type == IMAGETYPE_BMP && m_bitsPerPixel == 16) {
    converted = ConvertBmp16To24(m_bytes);
    if (converted.empty()) {
      KP_LOG(4, "CImageSource::SaveToFile", "Cannot convert 16-bit BMP image for " + path.string());
      return false;
    }
    data = &converted;
  }
  // Images are written into the staging folder that is packed right after,
  // so they are not forced to the disk one by one.
  std::string error;
  if (!safefile::ReplaceFileContents(path, data->data(), data->size(), &error, false)) {
    KP_LOG(4, "CImageSource::SaveToFile", error);
    return false;
  }
  return true;
}

tagDimension CImageSource::FitSize(int w, int h, int boxW, int boxH) {
  if (w <= 0 || h <= 0 || boxW <= 0 || boxH <= 0) return tagDimension{};
  long long lhs = static_cast<long long>(w) * boxH, rhs = static_cast<long long>(boxW) * h;
  if (lhs > rhs) return tagDimension{boxW, static_cast<int>(static_cast<long long>(h) * boxW / w)};
  if (lhs < rhs) return tagDimension{static_cast<int>(static_cast<long long>(w) * boxH / h), boxH};
  return tagDimension{boxW, boxH};
}

std::string CImageSource::Dump() const {
  std::string s = "IMAGE SOURCE\r\n";
  s += "Valid\t\t\t: ";
  s += BoolText(IsValid());
  s += StrFormat("Type\t\t\t: %s\r\n", GetTypeExtension().c_str());
  s += StrFormat("Reference Count\t\t: %d\r\n", m_refCount);
  s += StrFormat("Width\t\t\t: %d\r\n", GetWidth());
  s += StrFormat("Height\t\t\t: %d\r\n", GetHeight());
  s += StrFormat("File Size\t\t\t: %d\r\n", static_cast<int>(m_bytes.size()));
  s += m_bytes.empty() ? "Memory file buffer\t\t: NULL\r\n" : "Memory file buffer\t\t: Valid\r\n";
  s += IsValid() ? "GDI+ image object\t\t: Valid\r\n" : "GDI+ image object\t\t: NULL\r\n";
  return s + "\r\n";
}
