// The area of the main window behind the project windows while no project
// is open: grey, with the program's picture in its middle. The project
// windows' own area is a native control that paints nothing of ours, so
// this window takes its place until the first project opens.
#pragma once

#include <wx/bitmap.h>
#include <wx/window.h>

class CMDIBackground : public wxWindow {
 public:
  // Opaque grey, 197 in each channel.
  static const wxColour kColour;

  CMDIBackground(wxWindow* parent, const wxBitmap& picture);
  const wxBitmap& GetPicture() const { return m_picture; }

 private:
  void OnPaint(wxPaintEvent& event);
  void OnSize(wxSizeEvent& event);

  wxBitmap m_picture;
};
