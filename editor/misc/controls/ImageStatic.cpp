/*
 * Decodes pictures at the size they are shown and paints one in a window, with an optional frame
 * and caption. The free functions decode at once, while the control asks shownpictures::Show,
 * which may deliver the pixels later. Both paths take their size from PlaceImage, so the reader is
 * asked for the size that will be drawn. The control's setters record state and request a repaint;
 * decoding waits until OnPaint needs the picture.
 */
#include "ImageStatic.h"

#include <wx/control.h>
#include <wx/dcbuffer.h>
#include <wx/log.h>
#include <wx/settings.h>

#include <algorithm>

#include "codepage/include/codepage/WxCodePage.h"
#include "misc/pictures/ShownPictures.h"
#include "model/datamodel/Enumerations.h"
#include "model/datamodel/ImageSource.h"

void EnsureImageHandlers() {
  // The PNG handler stands for the whole set: when it is registered, the handlers count as
  // installed and are not added a second time.
  if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxInitAllImageHandlers();
}

// Reads the picture's dimensions first, so that the decoder can be asked for the final size
// directly. An 800 x 600 picture in a 400 x 400 box is decoded at 400 x 300; one of 100 x 50 stays
// at 100 x 50. Each failure gives an invalid image, and the error text is dropped.
wxImage DecodeFitted(const std::vector<std::uint8_t>& bytes, const tagTransparency& transparency,
                     int boxWidth, int boxHeight) {
  imagedecode::tagPictureInfo info;
  std::string error;
  if (boxWidth <= 0 || boxHeight <= 0 ||
      !imagedecode::ReadPictureInfo(bytes.data(), bytes.size(), info, error))
    return wxImage();
  imagedecode::tagReadRequest request;
  const tagCtlRect fit = PlaceImage({0, 0, boxWidth, boxHeight}, info.width, info.height, true);
  request.outWidth = fit.Width();
  request.outHeight = fit.Height();
  SetShownTransparency(request, transparency, info.format);
  imagedecode::tagPixels pixels;
  if (!imagedecode::ReadPicture(bytes, request, pixels, error)) return wxImage();
  return shownpictures::ToImage(pixels);
}

wxImage DecodeImageSource(const CImageSource& source, const tagTransparency& transparency) {
  if (!source.IsValid()) return wxImage();
  return DecodeFitted(source.GetBytes(), transparency, imagedecode::kScreenWidth,
                      imagedecode::kScreenHeight);
}

CImageStatic::CImageStatic(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size)
    : wxWindow(parent, id, pos, size, wxFULL_REPAINT_ON_RESIZE),
      m_font(wxFontInfo(10).FaceName("Taviro")),
      m_background(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE)) {
  m_transparency.kind = TRANSPARENCY_BITMAP;
  // wxAutoBufferedPaintDC needs this style; OnPaint then has to fill the whole background itself.
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  Bind(wxEVT_PAINT, &CImageStatic::OnPaint, this);
}

// Call this before SetCaption, since it empties the caption. The object must stay alive while it
// is set here, because painting reads it through the stored pointer.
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
  // The transparency is not among the values Decoded compares, so the kept picture has to be
  // dropped by hand.
  m_decodedValid = false;
  Refresh();
}

void CImageStatic::SetBackgroundColor(const wxColour& colour) {
  m_background = colour;
  Refresh();
}

// The kept picture needs no reset: if the switch changes the drawn size, Decoded sees the new size
// and reads again.
void CImageStatic::SetKeepSize(bool keepSize) {
  m_keepSize = keepSize;
  Refresh();
}

void CImageStatic::SetFrame(bool frame) {
  m_frame = frame;
  Refresh();
}

const wxImage& CImageStatic::Decoded() const {
  // The picture at the size it is drawn (or its own size when that is
  // smaller), made again when the picture, its bytes, the transparency or
  // the size change. A picture that costs more than a moment is made on
  // the reader's worker; the control is painted again when it is ready.
  const std::uint64_t hash = m_image ? m_image->GetHash() : 0;
  const tagCtlRect rect = GetPictureRect();
  if (!m_decodedValid || m_decodedSource != m_image || m_decodedHash != hash ||
      m_decodedSize != wxSize(rect.Width(), rect.Height())) {
    // The old picture goes first, so a failed or pending read leaves an invalid image and OnPaint
    // draws no outdated one.
    m_decoded = wxImage();
    m_decodedSource = m_image;
    m_decodedHash = hash;
    m_decodedSize = wxSize(rect.Width(), rect.Height());
    // Set before the attempt, so a picture that cannot be read is not tried again at each paint.
    // Only a pending answer clears it below.
    m_decodedValid = true;
    if (m_image && m_image->IsValid() && rect.Width() > 0 && rect.Height() > 0) {
      imagedecode::tagReadRequest request;
      request.outWidth = rect.Width();
      request.outHeight = rect.Height();
      SetShownTransparency(request, m_transparency, m_image->GetImageType());
      const shownpictures::tagShown shown = shownpictures::Show(*m_image, request);
      if (shown.pixels) m_decoded = shownpictures::ToImage(*shown.pixels);
      // Asked again at the next paint, which the worker's news brings.
      if (shown.pending) m_decodedValid = false;
    }
  }
  return m_decoded;
}

// Uses the current client size, so the result changes with the window. Without a valid picture all
// four sides are 0.
tagCtlRect CImageStatic::GetPictureRect() const {
  if (!m_image || !m_image->IsValid()) return {};
  const wxSize client = GetClientSize();
  return PlaceImage({0, 0, client.x, client.y}, m_image->GetWidth(), m_image->GetHeight(),
                    m_keepSize);
}

void CImageStatic::OnPaint(wxPaintEvent& /*event*/) {
  wxAutoBufferedPaintDC dc(this);
  dc.SetBackground(wxBrush(m_background));
  dc.Clear();
  if (!m_image || !m_image->IsValid()) return;  // no picture: no caption either
  const wxImage& image = Decoded();
  const tagCtlRect rect = GetPictureRect();
  if (image.IsOk() && rect.Width() > 0 && rect.Height() > 0) {
    // Scaling is left for a decoded size that differs from the rectangle. Scale returns a new
    // image, so the kept one is unchanged.
    const wxImage scaled = (rect.Width() == image.GetWidth() && rect.Height() == image.GetHeight())
                               ? image
                               : image.Scale(rect.Width(), rect.Height(), wxIMAGE_QUALITY_HIGH);
    dc.DrawBitmap(wxBitmap(scaled), rect.left, rect.top, true);
    if (m_frame) {
      dc.SetPen(wxPen(m_frameColour));
      dc.SetBrush(*wxTRANSPARENT_BRUSH);
      // The frame lies one pixel outside the picture and covers none of it: a 100 x 50 picture at
      // (10, 10) gets a 102 x 52 rectangle at (9, 9).
      dc.DrawRectangle(rect.left - 1, rect.top - 1, rect.Width() + 2, rect.Height() + 2);
    }
  }
  // Drawn last, so the caption lies over the picture, on a solid strip of the background colour.
  // The font is set before Ellipsize, which measures the text with it.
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
