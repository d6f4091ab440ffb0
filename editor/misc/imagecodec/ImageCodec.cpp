#include "ImageCodec.h"

#include <wx/filename.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/quantize.h>

#include <memory>

namespace {
std::unique_ptr<CImageCodec>& Instance() {
  static std::unique_ptr<CImageCodec> instance;
  return instance;
}
}  // namespace

CImageCodec* CImageCodec::GetInstance() {
  if (!Instance()) Instance().reset(new CImageCodec());
  return Instance().get();
}

void CImageCodec::DestroyInstance() { Instance().reset(); }

CImageCodec::CImageCodec() {
  // The encoders available in this process: the image handlers that can
  // write (the codec makes sure the usual ones are registered).
  wxInitAllImageHandlers();
  for (wxList::compatibility_iterator node = wxImage::GetHandlers().GetFirst(); node;
       node = node->GetNext()) {
    auto* handler = static_cast<wxImageHandler*>(node->GetData());
    if (!handler || handler->GetMimeType().empty()) continue;
    // The toolkit names some types the old way ("image/x-bmp").
    std::string mime = handler->GetMimeType().ToStdString();
    if (mime.rfind("image/x-", 0) == 0) mime = "image/" + mime.substr(8);
    m_encoders.push_back({mime, handler->GetType()});
  }
}

std::string CImageCodec::MimeTypeOf(int kind) {
  switch (kind) {
    case 1:
      return "image/bmp";
    case 2:
      return "image/png";
    case 3:
      return "image/gif";
    case 4:
      return "image/jpeg";
    case 6:
      return "image/tiff";
    default:
      return {};
  }
}

bool CImageCodec::SaveImage(const wxImage& image, int kind, const std::string& path) {
  const std::string mime = MimeTypeOf(kind);
  if (m_encoders.empty() || mime.empty() || !image.IsOk()) return false;
  const tagEncoder* encoder = nullptr;
  for (const tagEncoder& e : m_encoders)
    if (e.mimeType == mime) encoder = &e;
  if (!encoder) return false;
  // A UTF-8 path is this platform's own; any other bytes become one
  // character per byte, each byte taken as an unsigned value.
  wxString name = wxString::FromUTF8(path.c_str(), path.size());
  if (name.empty() && !path.empty()) {
    for (unsigned char c : path) name += wxUniChar(static_cast<unsigned>(c));
  }
  wxImage copy = image;
  if (kind == 3) {
    // GIF holds at most 256 colours: reduce to a palette first.
    if (copy.HasAlpha()) copy.ConvertAlphaToMask();
    wxImage reduced;
    if (wxQuantize::Quantize(copy, reduced, 256, nullptr, wxQUANTIZE_FILL_DESTINATION_IMAGE))
      copy = reduced;
  }
  wxLogNull quiet;  // failures are the result, not a message
  return copy.SaveFile(name, static_cast<wxBitmapType>(encoder->bitmapType));
}
