#include "ImageStatic.h"

#include <wx/control.h>
#include <wx/dcbuffer.h>
#include <wx/log.h>
#include <wx/mstream.h>
#include <wx/settings.h>

#include <algorithm>

#include "codepage/include/codepage/WxCodePage.h"
#include "model/datamodel/Enumerations.h"
#include "model/datamodel/ImageSource.h"

namespace {

void MakeColourTransparent(wxImage& image, unsigned char r, unsigned char g, unsigned char b) {
  if (!image.HasAlpha()) image.InitAlpha();
  const int count = image.GetWidth() * image.GetHeight();
  const unsigned char* rgb = image.GetData();
  unsigned char* alpha = image.GetAlpha();
  for (int i = 0; i < count; ++i)
    if (rgb[3 * i] == r && rgb[3 * i + 1] == g && rgb[3 * i + 2] == b) alpha[i] = 0;
}

}  // namespace

void EnsureImageHandlers() {
  // The editor installs the handlers at start; a control used alone does.
  if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxInitAllImageHandlers();
}

wxImage DecodeImageSource(const CImageSource& source, const tagTransparency& transparency) {
  if (!source.IsValid()) return wxImage();
  EnsureImageHandlers();
  return DecodeImageBytes(source.GetBytes(), transparency);
}

wxImage DecodeImageBytes(const std::vector<std::uint8_t>& bytes,
                         const tagTransparency& transparency) {
  wxMemoryInputStream stream(bytes.data(), bytes.size());
  wxImage image;
  {
    wxLogNull quiet;  // a broken file simply shows nothing
    if (!image.LoadFile(stream, wxBITMAP_TYPE_ANY)) return wxImage();
  }
  if (image.HasMask()) image.InitAlpha();
  switch (transparency.kind) {
    case TRANSPARENCY_NONE:
      if (image.HasAlpha()) image.ClearAlpha();
      break;
    case TRANSPARENCY_UPPERLEFT:
      MakeColourTransparent(image, image.GetRed(0, 0), image.GetGreen(0, 0), image.GetBlue(0, 0));
      break;
    case TRANSPARENCY_PIXEL: {
      const int x = std::clamp(transparency.pixel.x, 0, image.GetWidth() - 1);
      const int y = std::clamp(transparency.pixel.y, 0, image.GetHeight() - 1);
      MakeColourTransparent(image, image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y));
      break;
    }
    case TRANSPARENCY_COLOR:
      MakeColourTransparent(image, static_cast<unsigned char>(transparency.color.red),
                            static_cast<unsigned char>(transparency.color.green),
                            static_cast<unsigned char>(transparency.color.blue));
      break;
    case TRANSPARENCY_INDEX: {
      const tagColor c = transparency.GetIndexColor();
      MakeColourTransparent(image, static_cast<unsigned char>(c.red),
                            static_cast<unsigned char>(c.green),
                            static_cast<unsigned char>(c.blue));
      break;
    }
    default:  // the picture's own alpha
      break;
  }
  return image;
}

CImageStatic::CImageStatic(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size)
    : wxWindow(parent, id, pos, size, wxFULL_REPAINT_ON_RESIZE),
      m_font(wxFontInfo(10).FaceName("Taviro")),
      m_background(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE)) {
  m_transparency.kind = TRANSPARENCY_BITMAP;
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  Bind(wxEVT_PAINT, &CImageStatic::OnPaint, this);
}

void CImageStatic::SetImage(CImageSource* image) {
  m_image = image;
  m_caption.clear();
  m_decodedValid = false;
  Refresh();
}

void CImageStatic::SetCaption(const std::string& caption) {
  m_caption = caption;
  Refresh();
}

void CImageStatic::SetTransparency(const tagTransparency& transparency) {
  m_transparency = transparency;
  m_decodedValid = false;
  Refresh();
}

void CImageStatic::SetBackgroundColor(const wxColour& colour) {
  m_background = colour;
  Refresh();
}

void CImageStatic::SetKeepSize(bool keepSize) {
  m_keepSize = keepSize;
  Refresh();
}

void CImageStatic::SetFrame(bool frame) {
  m_frame = frame;
  Refresh();
}

const wxImage& CImageStatic::Decoded() const {
  const std::uint64_t hash = m_image ? m_image->GetHash() : 0;
  if (!m_decodedValid || m_decodedSource != m_image || m_decodedHash != hash) {
    m_decoded = m_image ? DecodeImageSource(*m_image, m_transparency) : wxImage();
    m_decodedSource = m_image;
    m_decodedHash = hash;
    m_decodedValid = true;
  }
  return m_decoded;
}

tagCtlRect CImageStatic::GetPictureRect() const {
  const wxImage& image = Decoded();
  if (!image.IsOk()) return {};
  const wxSize client = GetClientSize();
  return PlaceImage({0, 0, client.x, client.y}, image.GetWidth(), image.GetHeight(), m_keepSize);
}

void CImageStatic::OnPaint(wxPaintEvent& /*event*/) {
  wxAutoBufferedPaintDC dc(this);
  dc.SetBackground(wxBrush(m_background));
  dc.Clear();
  const wxImage& image = Decoded();
  if (!image.IsOk()) return;  // no picture: no caption either
  const tagCtlRect rect = GetPictureRect();
  if (rect.Width() > 0 && rect.Height() > 0) {
    const wxImage scaled = (rect.Width() == image.GetWidth() && rect.Height() == image.GetHeight())
                               ? image
                               : image.Scale(rect.Width(), rect.Height(), wxIMAGE_QUALITY_HIGH);
    dc.DrawBitmap(wxBitmap(scaled), rect.left, rect.top, true);
    if (m_frame) {
      dc.SetPen(wxPen(m_frameColour));
      dc.SetBrush(*wxTRANSPARENT_BRUSH);
      dc.DrawRectangle(rect.left - 1, rect.top - 1, rect.Width() + 2, rect.Height() + 2);
    }
  }
  if (!m_caption.empty()) {
    dc.SetFont(m_font);
    dc.SetTextBackground(m_background);
    dc.SetBackgroundMode(wxBRUSHSTYLE_SOLID);
    const wxSize client = GetClientSize();
    const wxString text =
        wxControl::Ellipsize(codepage::ToWx(m_caption), dc, wxELLIPSIZE_END, client.x);
    dc.DrawLabel(text, wxRect(client), wxALIGN_CENTER);
  }
}
