// The simulator window: the remote at its real size, shaped like it,
// dragged by its body, with the touch screen view, the hard keys, a close
// button on the picture and a tab below it. Ctrl+Print Screen (or the
// context menu) copies the 640 x 480 screen to the clipboard.
#pragma once

#include <wx/bmpbndl.h>
#include <wx/dialog.h>

#include <filesystem>
#include <vector>

#include "misc/controls/RemoteArt.h"
#include "simulator/core/SkinGeometry.h"

class CDataManager;
class CPageElement;
class CSimHardKey;
class CSimView;
class wxStaticText;


class CSimulatorDlg : public wxDialog {
 public:
  CSimulatorDlg(wxWindow* parent, CDataManager* model, int productCode, CPageElement* start);
  ~CSimulatorDlg() override;

  // False when the model has no picture or the picture or the screen could
  // not be made: such a window is not shown.
  bool IsReady() const { return m_ready; }
  CSimView* GetView() const { return m_view; }
  CSimHardKey* GetHardKey(int hardKey) const;
  const tagSkinLayout& GetLayout() const { return m_layout; }
  wxStaticText* GetTab() const { return m_tab; }
  bool IsClosePressed() const { return m_closePressed; }
  // The screen onto the clipboard as a bitmap; false when the clipboard
  // could not be opened.
  bool CopyScreen();

 private:
  void OnPaint(wxPaintEvent& event);
  void OnLeftDown(wxMouseEvent& event);
  void OnLeftUp(wxMouseEvent& event);
  void OnMotion(wxMouseEvent& event);
  void OnCaptureLost(wxMouseCaptureLostEvent& event);
  void OnContextMenu(wxContextMenuEvent& event);
  void OnMenu(wxCommandEvent& event);
  void OnCharHook(wxKeyEvent& event);
  void OnHardKey(int hardKey, bool pressed);
  void ApplyShape();
  void DrawCloseButton(wxDC& dc, bool pushed);
  bool InClose(const wxPoint& p) const;

  bool m_ready = false;
  tagSkinLayout m_layout;
  wxBitmapBundle m_skin;
  CSimView* m_view = nullptr;
  std::vector<CSimHardKey*> m_keys;
  wxStaticText* m_tab = nullptr;
  bool m_closePressed = false;
  bool m_closeDrawnPushed = false;
  bool m_dragging = false;
  wxPoint m_dragOffset;
};

// Runs the simulator modally on the configuration, starting at the page
// (null: the start page). Returns false when there was nothing to show.
bool RunSimulatorDialog(wxWindow* parent, CDataManager* model, int productCode,
                        CPageElement* start);
