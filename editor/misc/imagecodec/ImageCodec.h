// The process-wide object that writes an image to a file in one of the
// editor's image kinds: 1 BMP, 2 PNG, 3 GIF, 4 JPEG, 6 TIFF. The list of
// encoders is read once, when the codec is first used.
#pragma once

#include <string>
#include <vector>

class wxImage;

class CImageCodec {
 public:
  static CImageCodec* GetInstance();
  static void DestroyInstance();
  virtual ~CImageCodec() = default;

  // The MIME type of a kind; empty for kinds without an encoder (5 and
  // every value not listed).
  static std::string MimeTypeOf(int kind);
  // False when the kind has no encoder, no encoder serves its type, or
  // writing fails. The path is 8-bit text; each byte reaches the file
  // system as it stands.
  bool SaveImage(const wxImage& image, int kind, const std::string& path);
  int GetEncoderCount() const { return static_cast<int>(m_encoders.size()); }

 private:
  CImageCodec();
  struct tagEncoder {
    std::string mimeType;
    int bitmapType;
  };
  std::vector<tagEncoder> m_encoders;
};
