// The bytes of one image file with the type and pixel size read from its
// headers. Drawing belongs to the GUI; the model keeps, compares, measures
// and writes the bytes, and decodes the formats that it stores as BMP.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "PictureReader.h"
#include "ValueTypes.h"

enum enumImageType : int {
  IMAGETYPE_UNKNOWN = 0,
  IMAGETYPE_BMP = 1,
  IMAGETYPE_PNG = 2,
  IMAGETYPE_GIF = 3,
  IMAGETYPE_JPEG = 4,
};

// File extension of an image type: 1 "bmp", 2 "png", 3 "gif", 4 "jpg",
// 5 "icn", 6 "tif", 8 "wmf", 9 "emf", 10 "exif", otherwise empty.
std::string GetImageTypeExtension(int type);

// How a picture is shown with a transparency, as every window paints it:
// NONE opaque; BITMAP with its own alpha; UPPERLEFT, INDEX, COLOR and PIXEL
// with their key colour transparent (a BMP keyed as it is, any other picture
// made opaque first); any other kind as keyed without a key. Sets the
// request's filter and key.
void SetShownTransparency(imagedecode::tagReadRequest& request, const tagTransparency& t,
                          int imageType);

class CImageSource {
 public:
  CImageSource() = default;
  virtual ~CImageSource() = default;
  CImageSource(const CImageSource&) = delete;

  virtual void Clear();
  virtual bool IsValid() const {
    return m_bytes && !m_bytes->empty() && m_width > 0 && m_height > 0;
  }
  virtual int GetImageType() const { return IsValid() ? m_type : IMAGETYPE_UNKNOWN; }
  virtual std::string GetTypeExtension() const { return GetImageTypeExtension(GetImageType()); }
  virtual tagDimension GetSize() const;
  virtual int GetHeight() const { return IsValid() ? m_height : 0; }
  virtual int GetWidth() const { return IsValid() ? m_width : 0; }
  virtual void AddRef() { ++m_refCount; }
  virtual int Release() {
    if (m_refCount > 0) --m_refCount;
    return m_refCount;
  }
  virtual int GetRefCount() const { return m_refCount; }
  // Copies the other's bytes; an invalid other leaves this empty (true).
  virtual bool CopyFrom(const CImageSource& other);
  // Reads the whole file and checks it as an image (a JPEG or GIF is
  // decoded once, so that damaged data is refused here). False leaves it
  // empty, logs the reason with the path and keeps it for GetLoadError.
  virtual bool LoadFromFile(const std::filesystem::path& path);
  // Takes the bytes of an image file held in memory.
  virtual bool LoadFromBytes(std::vector<std::uint8_t> bytes);
  // Reads the whole file but checks only its headers and the limits, without
  // decoding the picture: enough to show it (a preview that follows the
  // cursor); what is taken into a configuration is read by LoadFromFile.
  bool LoadPreviewFromFile(const std::filesystem::path& path);
  // Writes the file through a temporary file in the target folder. A 16-bit
  // BMP is written as 24-bit BMP, one with alpha bit fields as a plain BMP.
  // With convert, a GIF or JPEG is decoded and written as BMP (a GIF's
  // transparent colour as alpha). An invalid source writes nothing (false).
  virtual bool SaveToFile(const std::filesystem::path& path, bool convert = false) const;
  // The bytes SaveToFile writes; false with a reason when they cannot be
  // made. Every source that loaded can make them.
  bool GetFileBytes(bool convert, std::vector<std::uint8_t>& out, std::string& reason) const;
  // Why the last load failed; empty after a successful one.
  const std::string& GetLoadError() const { return m_loadError; }
  virtual CImageSource& operator=(const CImageSource& other) {
    CopyFrom(other);
    return *this;
  }
  virtual bool IsEqual(const CImageSource& other) const;
  virtual bool IsNotEqual(const CImageSource& other) const { return !IsEqual(other); }
  virtual std::string Dump() const;

  const std::vector<std::uint8_t>& GetBytes() const { return Bytes(); }
  // The same bytes, shared: they never change once loaded, so a worker may
  // read them while this source is cleared or loaded anew.
  std::shared_ptr<const std::vector<std::uint8_t>> GetSharedBytes() const { return m_bytes; }
  std::uint64_t GetHash() const { return m_hash; }
  int GetBitsPerPixel() const { return m_bitsPerPixel; }

  // The largest size with the image's aspect ratio inside the box.
  static tagDimension FitSize(int width, int height, int boxWidth, int boxHeight);
  // A 16-bit BMP file (any header, plain or with colour masks) converted to
  // a 24-bit BMP file; empty when the bytes are not a 16-bit BMP that can
  // be read.
  static std::vector<std::uint8_t> ConvertBmp16To24(const std::vector<std::uint8_t>& bytes);
  // Whether the colour masks of a 16-bit BMP can be converted: each one a
  // single run of bits inside the pixel, none empty, none overlapping.
  static bool AreBmp16MasksValid(std::uint32_t red, std::uint32_t green, std::uint32_t blue);

 private:
  const std::vector<std::uint8_t>& Bytes() const;
  bool ParseHeaders(std::string& reason);
  bool DecodeBytes(std::vector<std::uint8_t> bytes, bool checkWhole = true);
  bool ReadFile(const std::filesystem::path& path, std::vector<std::uint8_t>& bytes);
  std::vector<std::uint8_t> EncodeAsBmp(std::string& reason) const;

  int m_refCount = 0;
  std::shared_ptr<const std::vector<std::uint8_t>> m_bytes;
  int m_type = IMAGETYPE_UNKNOWN;
  int m_width = 0;
  int m_height = 0;
  int m_bitsPerPixel = 0;
  std::uint64_t m_hash = 0;
  std::string m_loadError;
};
