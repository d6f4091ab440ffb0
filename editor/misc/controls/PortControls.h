// The hard-key picture button and the extender's rows of port buttons.
#pragma once

#include <wx/bitmap.h>
#include <wx/bmpbndl.h>
#include <wx/stattext.h>
#include <wx/window.h>

#include <functional>
#include <memory>
#include <vector>

#include "ControlLogic.h"

enum : int {
  APPMSG_HARDKEY_CLICKED = 0x8010,
  APPMSG_HARDKEY_DOUBLECLICKED = 0x8011,
  APPMSG_PORT_PRESSED = 0x8012,
  APPMSG_PORT_PICKED = 0x8013,
};

// Bitmaps by resource id (hard keys, port pictures). The editor's resource
// module installs its loader; without one the pictures are drawn here.
using BitmapResourceLoader = std::function<wxBitmap(int resourceId)>;
void SetBitmapResourceLoader(BitmapResourceLoader loader);
wxBitmap LoadBitmapResource(int resourceId);
// A picture that may be shown at any size: an installed loader's bitmap,
// else the remote's drawing of that id (RemoteArt.h), else one drawn here.
wxBitmapBundle LoadPictureResource(int resourceId);

// One hard key: a click posts 0x8010 (key id) to the parent, a double
// click 0x8011 when double clicks are enabled. The key's pictures fill the
// control (at their own size unless the owner gives one).
class CHardKeyStatic : public wxWindow {
 public:
  CHardKeyStatic(int normalBitmapId, int selectedBitmapId);
  bool Create(wxWindow* parent, wxWindowID id, const wxPoint& pos,
              const wxSize& size = wxDefaultSize);
  void SetSelected(bool selected);
  bool IsSelected() const { return m_selected; }
  void SetDoubleClickEnabled(bool enabled) { m_doubleClick = enabled; }
  void SetKeyId(int keyId) { m_keyId = keyId; }
  int GetKeyId() const { return m_keyId; }

 private:
  void OnPaint(wxPaintEvent& event);
  void OnLeftDown(wxMouseEvent& event);
  void OnDoubleClick(wxMouseEvent& event);

  wxBitmapBundle m_selectedBitmap;
  wxBitmapBundle m_normalBitmap;
  int m_keyId = 0;
  bool m_doubleClick = false;
  bool m_selected = false;
};

// One round port button of an extender.
class CExtenderButton : public wxWindow {
 public:
  CExtenderButton() = default;
  bool Create(wxWindow* parent, const tagCtlRect& rect, int kind, int number, int corner);
  void SetState(int state);
  int GetState() const { return m_state; }
  int GetNumber() const { return m_number; }
  int GetKind() const { return m_kind; }

 private:
  void OnPaint(wxPaintEvent& event);
  void OnLeftDown(wxMouseEvent& event);

  int m_state = PORTSTATE_DISABLED;
  int m_kind = 0;
  int m_number = 0;
  int m_corner = 0;
};

// The port picture of an extender: labelled rows of numbered port buttons;
// picking a port of the shown row posts 0x8013 (number) to the parent.
class CExtenderStatic : public wxWindow {
 public:
  CExtenderStatic(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                  const wxSize& size = wxDefaultSize);
  void AddPortRow(int kind, int count, int selectedNumber, bool enabled);
  void RemoveAllPorts();
  void SelectPort(int kind, int number);

  int GetSelectedNumber() const { return m_model.GetSelectedNumber(); }
  const std::vector<CExtenderButton*>& GetButtons() const { return m_buttons; }
  const std::vector<wxStaticText*>& GetLabels() const { return m_labels; }

 private:
  void OnAppMessage(class CAppMessageEvent& event);
  void SyncStates();

  CExtenderPortModel m_model;
  // Child windows: wx deletes them with this window; RemoveAllPorts
  // destroys them earlier.
  std::vector<CExtenderButton*> m_buttons;
  std::vector<wxStaticText*> m_labels;
};
