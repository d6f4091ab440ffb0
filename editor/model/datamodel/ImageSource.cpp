/*
 * Keeps the bytes of one picture file as they came, together with the type, size and hash taken
 * from them, and hands them out again for saving. Loading ends in DecodeBytes, which stores the
 * bytes, lets ParseHeaders fill in the fields and, on failure, clears everything but the reason.
 * The bytes lie in a shared constant buffer, so copying a source copies no picture data.
 * GetFileBytes decides whether a save needs a conversion, and SaveToFile writes what it returns.
 */
#include "ImageSource.h"

#include <bit>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <system_error>

#include "../datamanager/DataObject.h"
#include "ImageDecode.h"
#include "PictureSink.h"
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
  // Each byte is widened before the shift, because a promoted byte of 0x80 or more shifted by 24
  // would reach the sign bit of an int. The caller must have checked that four bytes are there.
  return static_cast<std::uint32_t>(b[at]) | (static_cast<std::uint32_t>(b[at + 1]) << 8) |
         (static_cast<std::uint32_t>(b[at + 2]) << 16) |
         (static_cast<std::uint32_t>(b[at + 3]) << 24);
}
// A quick filter for IsEqual, which still compares the bytes when two hashes agree.
std::uint64_t Fnv1a(const std::vector<std::uint8_t>& bytes) {
  std::uint64_t h = 1469598103934665603ull;
  for (std::uint8_t c : bytes) {
    h ^= c;
    h *= 1099511628211ull;
  }
  return h;
}

using BmpInfo = imagedecode::tagBmpHeader;

BmpInfo ReadBmp(const std::vector<std::uint8_t>& b) {
  return imagedecode::ReadBmpHeader(b.data(), b.size());
}

// 16-bit pixels and alpha bit fields are stored as a plain BMP.
bool NeedsBmpConversion(const BmpInfo& info) { return info.bpp == 16 || info.compression == 6; }

// The BMP that SaveToFile writes for one that needs conversion; empty with
// a reason when it cannot be made. 16-bit pictures become 24-bit (their
// alpha bit, if any, is dropped); 32-bit alpha bit fields keep their alpha.
std::vector<std::uint8_t> ConvertBmp(const std::vector<std::uint8_t>& b, const BmpInfo& info,
                                     std::string& reason) {
  std::uint32_t masks[4] = {info.masks[0], info.masks[1], info.masks[2], info.masks[3]};
  // With the alpha mask at 0 the decoder sets each pixel opaque, and the alpha check below is
  // skipped.
  if (info.bpp == 16) masks[3] = 0;
  imagedecode::tagPixels pixels;
  if (!imagedecode::DecodeBmpMasked(b, info.offset, info.width, info.height, info.bpp, masks,
                                    pixels, reason))
    return {};
  // Writers that leave the alpha bytes empty mean an opaque picture.
  if (masks[3]) {
    bool anyAlpha = false;
    for (std::size_t i = 3; i < pixels.rgba.size() && !anyAlpha; i += 4) anyAlpha = pixels.rgba[i];
    if (!anyAlpha)
      for (std::size_t i = 3; i < pixels.rgba.size(); i += 4) pixels.rgba[i] = 255;
  }
  // Allowing alpha does not force it: a 32-bit picture whose pixels all turn out opaque is still
  // written with 24 bits.
  return imagedecode::EncodeBmp(pixels, info.bpp == 32);
}

bool HasBadBmp16Masks(const std::vector<std::uint8_t>& b) {
  // The 66 bytes asked for first cover the two headers and the three masks, the last of which is
  // read at 62 to 65. The size test must stay in front, since Le16 and Le32 check nothing.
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

const std::vector<std::uint8_t>& CImageSource::Bytes() const {
  // A static empty vector gives callers a valid reference while no buffer is held.
  static const std::vector<std::uint8_t> kNone;
  return m_bytes ? *m_bytes : kNone;
}

// Translates a transparency setting into the filter and key colour of a read request. Kinds that
// need no key return from within the switch; the others leave it with a key, or with the pixel to
// take it from, and get their filter on the last line. That filter depends on whether the picture
// is a BMP.
void SetShownTransparency(imagedecode::tagReadRequest& r, const tagTransparency& t, int imageType) {
  using namespace imagedecode;
  const bool bmp = imageType == IMAGETYPE_BMP;
  // Reset first, so that a request used before does not carry its old key into kinds that set
  // none.
  r.keyFromPicture = false;
  r.key = 0;
  switch (t.kind) {
    case TRANSPARENCY_NONE:
      r.filter = FILTER_OPAQUE;
      return;
    case TRANSPARENCY_BITMAP:
      r.filter = FILTER_KEEP;
      return;
    case TRANSPARENCY_UPPERLEFT:
    case TRANSPARENCY_PIXEL:
      r.keyFromPicture = true;
      // The upper left kind is the pixel kind fixed at 0, 0.
      r.keyX = t.kind == TRANSPARENCY_PIXEL ? t.pixel.x : 0;
      r.keyY = t.kind == TRANSPARENCY_PIXEL ? t.pixel.y : 0;
      break;
    case TRANSPARENCY_INDEX:
      // The mask drops the alpha byte, so the key holds colour alone: 0xFFFF00FF becomes 0xFF00FF.
      r.key = t.GetIndexColor().ToArgb() & 0xFFFFFF;
      break;
    case TRANSPARENCY_COLOR:
      r.key = t.color.ToArgb() & 0xFFFFFF;
      break;
    default:
      r.filter = bmp ? FILTER_KEEP : FILTER_OPAQUE;
      return;
  }
  r.filter = bmp ? FILTER_KEY : FILTER_OPAQUE_KEY;
}

// The load error and the reference count are left as they are, so callers reset or set the error
// themselves.
void CImageSource::Clear() {
  m_bytes.reset();
  m_type = IMAGETYPE_UNKNOWN;
  m_width = m_height = m_bitsPerPixel = 0;
  m_hash = 0;
}

tagDimension CImageSource::GetSize() const {
  return IsValid() ? tagDimension{m_width, m_height} : tagDimension{};
}

bool CImageSource::ParseHeaders(std::string& reason) {
  const auto& b = Bytes();
  m_type = IMAGETYPE_UNKNOWN;
  m_width = m_height = m_bitsPerPixel = 0;
  // The reader's limits hold for every format; a BMP is also checked for
  // the forms that can be written again.
  imagedecode::tagPictureInfo info;
  if (!imagedecode::ReadPictureInfo(b.data(), b.size(), info, reason)) return false;
  if (info.format == imagedecode::FORMAT_BMP) {
    BmpInfo bmp = ReadBmp(b);
    // The conversion is tried at load time and its result thrown away, so that a BMP which could
    // not be written again is refused here and not at the save.
    if (NeedsBmpConversion(bmp) && ConvertBmp(b, bmp, reason).empty()) return false;
    m_bitsPerPixel = bmp.bpp;
  }
  // Set only after the checks have passed, so a refused picture keeps the unknown type and zero
  // size. The bit depth is filled in for BMP alone and stays 0 for other formats.
  m_type = info.format;
  m_width = info.width;
  m_height = info.height;
  return true;
}

bool CImageSource::DecodeBytes(std::vector<std::uint8_t> bytes, bool checkWhole) {
  Clear();
  m_loadError.clear();
  // Stored before parsing, because ParseHeaders reads through Bytes(). The buffer is constant from
  // here on, which is what lets CopyFrom share it.
  m_bytes = std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes));
  std::string reason;
  bool ok = ParseHeaders(reason);
  if (ok && checkWhole && (m_type == IMAGETYPE_JPEG || m_type == IMAGETYPE_GIF)) {
    // Decoded once now (without keeping the pixels), so that a damaged
    // picture is refused when it comes in rather than when the project is
    // saved.
    ok = imagedecode::CheckPicture(*m_bytes, reason);
  }
  if (!ok) {
    if (reason.empty()) reason = "Image data not recognised";
    // Known but unsupported formats replace the reader's reason with one that names the format.
    // Four bytes are enough for the signature tests, and the two that look further in check the
    // size again.
    if (m_bytes->size() >= 4) {
      const auto& b = *m_bytes;
      if ((b[0] == 0xD7 && b[1] == 0xCD && b[2] == 0xC6 && b[3] == 0x9A) ||
          (b[0] == 0x01 && b[1] == 0x00 && b[2] == 0x09 && b[3] == 0x00))
        reason = "WMF images are not supported";
      else if (b.size() >= 44 && std::memcmp(&b[40], " EMF", 4) == 0)
        reason = "EMF images are not supported";
      else if (b[0] == 0 && b[1] == 0 && (b[2] == 1 || b[2] == 2) && b[3] == 0)
        reason = "Icon images are not supported";
      else if (HasBadBmp16Masks(b))
        reason = "16-bit BMP colour masks are invalid";
      else if ((b[0] == 'I' && b[1] == 'I' && b[2] == 42) ||
               (b[0] == 'M' && b[1] == 'M' && b[3] == 42))
        reason = "TIFF images are not supported";
    }
    // The reason has to be settled before this call, since the tests above read the buffer it
    // releases. The error is set after it and outlives the cleared picture.
    Clear();
    m_loadError = reason;
    return false;
  }
  m_hash = Fnv1a(*m_bytes);
  return true;
}

bool CImageSource::LoadFromBytes(std::vector<std::uint8_t> bytes) {
  if (DecodeBytes(std::move(bytes))) return true;
  KP_LOG(4, "CImageSource::LoadFromBytes", m_loadError);
  return false;
}

bool CImageSource::ReadFile(const std::filesystem::path& path, std::vector<std::uint8_t>& bytes) {
  // Cleared before the file is touched, so that a failed read does not leave the previous picture
  // in place.
  Clear();
  m_loadError.clear();
  std::error_code ec;
  std::uintmax_t size = std::filesystem::file_size(path, ec);
  std::ifstream in;
  // The size is tested before the buffer is made, so an oversized file costs no memory.
  if (!ec && size > 0 && size <= kMaxImageFile) {
    in.open(path, std::ios::binary);
    bytes.resize(static_cast<std::size_t>(size));
  }
  // A file that did not open, or that has become shorter since its size was taken, fails in the
  // read and ends in the same error.
  if (ec || size == 0 || size > kMaxImageFile ||
      !in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size))) {
    m_loadError = "Cannot read image file";
    KP_LOG(4, "CImageSource::LoadFromFile", "Cannot read image file " + path.string());
    return false;
  }
  return true;
}

bool CImageSource::LoadFromFile(const std::filesystem::path& path) {
  std::vector<std::uint8_t> bytes;
  if (!ReadFile(path, bytes)) return false;
  if (DecodeBytes(std::move(bytes))) return true;
  // The picture's own path, so that the user can find the file refused.
  KP_LOG(4, "CImageSource::LoadFromFile", m_loadError + ": " + path.string());
  return false;
}

bool CImageSource::LoadPreviewFromFile(const std::filesystem::path& path) {
  std::vector<std::uint8_t> bytes;
  // Passing false leaves out the full decoding of JPEG and GIF data, so damage behind the headers
  // goes unnoticed in a preview. A refused picture is not logged here; its reason stays in
  // m_loadError.
  return ReadFile(path, bytes) && DecodeBytes(std::move(bytes), false);
}

bool CImageSource::CopyFrom(const CImageSource& other) {
  if (&other == this) return true;
  Clear();
  // Copying from an invalid source empties this one and still counts as success.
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
  // An invalid source equals nothing, not even itself.
  if (!IsValid() || !other.IsValid()) return false;
  // Ordered from cheap to dear: sizes, hashes, a shared buffer, and the bytes themselves only when
  // two separate buffers still agree.
  return Bytes().size() == other.Bytes().size() && m_hash == other.m_hash &&
         (m_bytes == other.m_bytes || *m_bytes == *other.m_bytes);
}

bool CImageSource::AreBmp16MasksValid(std::uint32_t red, std::uint32_t green, std::uint32_t blue) {
  for (std::uint32_t mask : {red, green, blue}) {
    // Each channel is one run of bits inside the 16-bit pixel.
    if (mask == 0 || mask > 0xFFFFu) return false;
    std::uint32_t run = mask >> std::countr_zero(mask);
    if ((run & (run + 1)) != 0) return false;
  }
  // 0xF800, 0x07E0 and 0x001F pass. With 0x0FE0 as green, red and green would share bit 0x0800 and
  // the set is refused.
  return (red & green) == 0 && (red & blue) == 0 && (green & blue) == 0;
}

std::vector<std::uint8_t> CImageSource::ConvertBmp16To24(const std::vector<std::uint8_t>& b) {
  BmpInfo info = ReadBmp(b);
  if (!info.ok || info.bpp != 16) return {};
  std::string reason;
  return ConvertBmp(b, info, reason);
}

std::vector<std::uint8_t> CImageSource::EncodeAsBmp(std::string& reason) const {
  imagedecode::tagPixels pixels;
  bool ok = false;
  if (m_type == IMAGETYPE_JPEG || m_type == IMAGETYPE_GIF)
    ok = imagedecode::DecodePicture(*m_bytes, pixels, reason);
  else
    reason = "no decoder for " + GetTypeExtension() + " images";
  // A GIF's transparent colour stays transparent in the BMP.
  return ok ? imagedecode::EncodeBmp(pixels, true) : std::vector<std::uint8_t>();
}

bool CImageSource::GetFileBytes(bool convert, std::vector<std::uint8_t>& out,
                                std::string& reason) const {
  out.clear();
  if (!IsValid()) {
    reason = "no picture";
    return false;
  }
  // PNG passes through unchanged even when conversion is asked for. Without conversion, JPEG and
  // GIF bytes also leave as they came.
  if (convert && m_type != IMAGETYPE_BMP && m_type != IMAGETYPE_PNG) {
    out = EncodeAsBmp(reason);
    if (out.empty()) reason = "cannot convert " + GetTypeExtension() + " image to BMP: " + reason;
    return !out.empty();
  }
  // Reached with or without convert: 16-bit and alpha bit field BMPs are rewritten on every save,
  // and other BMPs keep their bytes.
  if (m_type == IMAGETYPE_BMP) {
    const BmpInfo info = ReadBmp(*m_bytes);
    if (info.ok && NeedsBmpConversion(info)) {
      out = ConvertBmp(*m_bytes, info, reason);
      if (out.empty()) reason = "cannot convert BMP image: " + reason;
      return !out.empty();
    }
  }
  out = *m_bytes;
  return true;
}

bool CImageSource::SaveToFile(const std::filesystem::path& path, bool convert) const {
  if (!IsValid()) return false;
  std::vector<std::uint8_t> data;
  std::string reason;
  if (!GetFileBytes(convert, data, reason)) {
    KP_LOG(4, "CImageSource::SaveToFile", "Cannot write " + path.string() + ": " + reason);
    return false;
  }
  // Images are written into the staging folder that is packed right after,
  // so they are not forced to the disk one by one.
  std::string error;
  if (!safefile::ReplaceFileContents(path, data.data(), data.size(), &error, false)) {
    KP_LOG(4, "CImageSource::SaveToFile", error);
    return false;
  }
  return true;
}

tagDimension CImageSource::FitSize(int w, int h, int boxW, int boxH) {
  if (w <= 0 || h <= 0 || boxW <= 0 || boxH <= 0) return tagDimension{};
  // Compares the two aspect ratios by cross multiplication, without rounding. For 1000 x 500 in a
  // box of 640 x 480, 480000 is more than 320000, so the width fills the box and the height
  // becomes 500 * 640 / 1000 = 320. The products are formed as long long because they can exceed
  // an int.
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
  s += StrFormat("File Size\t\t\t: %d\r\n", static_cast<int>(Bytes().size()));
  s += Bytes().empty() ? "Memory file buffer\t\t: NULL\r\n" : "Memory file buffer\t\t: Valid\r\n";
  s += IsValid() ? "GDI+ image object\t\t: Valid\r\n" : "GDI+ image object\t\t: NULL\r\n";
  return s + "\r\n";
}
