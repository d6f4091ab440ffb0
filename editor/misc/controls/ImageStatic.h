// A picture with its transparency and an optional caption; the previews of
// the import dialogs and the properties pages.
#pragma once

#include <wx/bitmap.h>
#include <wx/font.h>
#include <wx/window.h>

#include <cstdint>
#include <string>
#include <vector>

#include "ControlLogic.h"
#include "model/datamodel/ValueTypes.h"

class CImageSource;

// The picture of an image file's bytes fitted into a box (its proportions
// kept, never enlarged), shown with the transparency as the canvas shows
// it; invalid when the bytes do not decode. Any thread: it decodes at once,
// through the model's reader.
wxImage DecodeFitted(const std::vector<std::uint8_t>& bytes, const tagTransparency& transparency,
                     int boxWidth, int boxHeight);
// The picture of a valid image source fitted into a screen of the remote.
wxImage DecodeImageSource(const CImageSource& source, const tagTransparency& transparency);
// Installs the toolkit's image handlers unless the editor did (user-interface
// thread); they write pictures, the model's reader reads them.
void EnsureImageHandlers();

class CImageStatic : public wxWindow {
 public:
  CImageStatic(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
               const wxSize& size = wxDefaultSize);

  // Not owned; null shows nothing. Empties the caption.
  void SetImage(CImageSource* image);
  CImageSource* GetImage() const { return m_image; }
  void SetCaption(const std::string& caption);
  void SetTransparency(const tagTransparency& transparency);
  void SetBackgroundColor(const wxColour& colour);
  void SetKeepSize(bool keepSize);
  void SetFrame(bool frame);
  const std::string& GetCaption() const { return m_caption; }

  // Where the picture is drawn now (empty when nothing is drawn).
  tagCtlRect GetPictureRect() const;

 private:
  void OnPaint(wxPaintEvent& event);
  const wxImage& Decoded() const;

  CImageSource* m_image = nullptr;
  tagTransparency m_transparency;
  bool m_keepSize = true;
  std::string m_caption;
  wxFont m_font;
  wxColour m_background;
  wxColour m_frameColour{20, 130, 255};
  bool m_frame = false;
  // The decoded picture, kept while the image's bytes stay the same.
  mutable wxImage m_decoded;
  mutable std::uint64_t m_decodedHash = 0;
  mutable const CImageSource* m_decodedSource = nullptr;
  mutable wxSize m_decodedSize;
  mutable bool m_decodedValid = false;
};
