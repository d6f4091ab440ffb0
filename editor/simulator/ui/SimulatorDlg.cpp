/*
 * Builds and runs the shaped simulator window. The constructor computes the layout, loads the
 * picture, cuts the outline and creates the keys and the view; m_ready turns true only at its end,
 * and RunSimulatorDialog shows the window only then. Hard keys report to OnHardKey, which passes
 * them to the view. The mouse on the body either drags the window or works the close button,
 * depending on where the press began.
 */
#include "SimulatorDlg.h"

#include <wx/clipbrd.h>
#include <wx/dcbuffer.h>
#include <wx/display.h>
#include <wx/menu.h>
#include <wx/stattext.h>

#include <cstdlib>
#include <string>

#include "SimHardKey.h"
#include "SimView.h"
#include "logbrook/Logbrook.h"
#include "misc/HardKeyTable.h"
#include "model/datamanager/DataManager.h"
#include "services/CommandIds.h"

namespace fs = std::filesystem;

namespace {
constexpr int kTabId = 1438;
constexpr int kViewId = 397;
// The tab's colour: light yellow.
const wxColour kTabColour(255, 255, 180);

wxBitmapBundle LoadSvg(const fs::path& file, const wxSize& size) {
  // With an error code an unreadable path counts as missing instead of throwing. The empty bundle
  // it then returns stops the set-up for the body's picture, while a hard key falls back to a
  // plain rectangle.
  std::error_code ec;
  if (!fs::is_regular_file(file, ec)) return wxBitmapBundle();
  return wxBitmapBundle::FromSVGFile(wxString::FromUTF8(file.string()), size);
}
}  // namespace

CSimulatorDlg::CSimulatorDlg(wxWindow* parent, CDataManager* model, int productCode,
                             CPageElement* start)
    : wxDialog(parent, wxID_ANY, "Simulator", wxPoint(200, 200), wxDefaultSize,
               wxBORDER_NONE | wxFRAME_SHAPED) {
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  // This and the later early returns leave m_ready false, with no view and no handlers bound.
  if (productCode != SKIN_PRODUCT_CODE) return;
  const fs::path skins = FindSkinFolder();
  if (skins.empty()) return;

  // The remote at its real size on this display.
  const wxSize px = wxGetDisplaySize(), mm = wxGetDisplaySizeMM();
  m_layout = ComputeSkinLayout(ComputeSkinScale(px.x, mm.x, px.y, mm.y));
  m_skin = LoadSvg(skins / "tx1400.svg", wxSize(m_layout.width, m_layout.height));
  if (!m_skin.IsOk()) return;

  // The window is taller than the picture by the unscaled tab. This must precede ApplyShape, which
  // sizes its mask from the window.
  SetSize(wxSize(m_layout.width, m_layout.height + SKIN_TAB_HEIGHT));
  Move(200, 200);
  ApplyShape();

  m_tab = new wxStaticText(this, kTabId, "Simulator", wxPoint(m_layout.tab.x + 6, m_layout.tab.y + 3));
  m_tab->SetBackgroundColour(kTabColour);
  m_tab->SetFont(m_tab->GetFont().Smaller());

  // The keys take the pictures of the model's hard-key table, in order.
  CHardKeyTable table;
  table.BuildHardKeyTable(productCode);
  std::vector<const tagHardKeyInfo*> records;
  table.GetHardKeyInfo(records);
  // Records and skin keys are paired by index, so surplus entries on either side are left out and
  // the loop stays within both lists.
  const size_t count = std::min(records.size(), SkinKeys().size());
  for (size_t i = 0; i < count; ++i) {
    const tagCanvasRect& r = m_layout.keys[i];
    const wxSize size(r.width, r.height);
    // A record with normalBitmap 12, for instance, loads key12.svg.
    const std::string normal = "key" + std::to_string(records[i]->normalBitmap) + ".svg";
    const std::string pressed = "key" + std::to_string(records[i]->selectedBitmap) + ".svg";
    // The dialog owns the keys as child windows; m_keys only refers to them and must not delete
    // them.
    auto* key = new CSimHardKey(this, SkinKeys()[i].controlId, wxRect(r.x, r.y, r.width, r.height),
                                LoadSvg(skins / normal, size), LoadSvg(skins / pressed, size),
                                [this](int hardKey, bool down) { OnHardKey(hardKey, down); });
    // The table supplies just the pictures; the code reported on a press comes from the skin's own
    // list.
    key->SetKey(SkinKeys()[i].key);
    m_keys.push_back(key);
  }

  const tagCanvasRect& s = m_layout.screen;
  m_view = new CSimView(this, kViewId, wxRect(s.x, s.y, s.width, s.height), model, start);

  Bind(wxEVT_PAINT, &CSimulatorDlg::OnPaint, this);
  Bind(wxEVT_LEFT_DOWN, &CSimulatorDlg::OnLeftDown, this);
  Bind(wxEVT_LEFT_DCLICK, &CSimulatorDlg::OnLeftDown, this);
  Bind(wxEVT_LEFT_UP, &CSimulatorDlg::OnLeftUp, this);
  Bind(wxEVT_MOTION, &CSimulatorDlg::OnMotion, this);
  Bind(wxEVT_MOUSE_CAPTURE_LOST, &CSimulatorDlg::OnCaptureLost, this);
  Bind(wxEVT_CONTEXT_MENU, &CSimulatorDlg::OnContextMenu, this);
  Bind(wxEVT_MENU, &CSimulatorDlg::OnMenu, this);
  // The hook sees keys before the focused child does, so Escape and Ctrl+Print work while the view
  // has the focus.
  Bind(wxEVT_CHAR_HOOK, &CSimulatorDlg::OnCharHook, this);
  m_ready = true;
}

CSimulatorDlg::~CSimulatorDlg() {
  if (HasCapture()) ReleaseMouse();
}

// Tests each window pixel against the outline and paints a white-on-black mask from which the
// region is made. It needs m_layout.scale and the final window size.
void CSimulatorDlg::ApplyShape() {
  const CSkinShape shape(m_layout.scale);
  const wxSize size = GetSize();
  wxImage mask(size.x, size.y);
  unsigned char* rgb = mask.GetData();
  for (int y = 0; y < size.y; ++y) {
    // The image holds three bytes per pixel with no gap between rows, so one pointer can run
    // through it all.
    for (int x = 0; x < size.x; ++x, rgb += 3) {
      const unsigned char v = shape.Contains(x, y) ? 255 : 0;
      rgb[0] = rgb[1] = rgb[2] = v;
    }
  }
  // Black pixels lie outside the window.
  SetShape(wxRegion(wxBitmap(mask), *wxBLACK));
}

CSimHardKey* CSimulatorDlg::GetHardKey(int hardKey) const {
  for (CSimHardKey* k : m_keys)
    if (k->GetKey() == hardKey) return k;
  return nullptr;
}

void CSimulatorDlg::OnHardKey(int hardKey, bool pressed) {
  // Key code 0 means that no key was assigned.
  if (!hardKey || !m_view) return;
  if (pressed)
    m_view->PressHardKey(hardKey);
  else
    m_view->ReleaseHardKey(hardKey);
}

bool CSimulatorDlg::InClose(const wxPoint& p) const {
  const tagCanvasRect& c = m_layout.close;
  return c.Contains(p.x, p.y);
}

void CSimulatorDlg::DrawCloseButton(wxDC& dc, bool pushed) {
  // GTK has no caption button to borrow: a small framed cross.
  const tagCanvasRect& c = m_layout.close;
  const wxRect r(c.x, c.y, c.width, c.height);
  dc.SetPen(wxPen(wxColour(20, 20, 20)));
  dc.SetBrush(wxBrush(pushed ? wxColour(150, 40, 30) : wxColour(205, 70, 55)));
  dc.DrawRoundedRectangle(r, 2);
  dc.SetPen(wxPen(*wxWHITE, 2));
  const int off = pushed ? 1 : 0;
  // GetRight and GetBottom are the last pixels inside. For a 16 x 14 button at (0, 0) they are 15
  // and 13, so this stroke runs from (4, 3) to (12, 11), or from (5, 4) to (13, 12) when pushed.
  dc.DrawLine(r.x + 4 + off, r.y + 3 + off, r.GetRight() - 3 + off, r.GetBottom() - 2 + off);
  dc.DrawLine(r.GetRight() - 3 + off, r.y + 3 + off, r.x + 4 + off, r.GetBottom() - 2 + off);
}

void CSimulatorDlg::OnPaint(wxPaintEvent&) {
  wxAutoBufferedPaintDC dc(this);
  // Clears the full window, so the strip below the picture shows the tab's colour.
  dc.SetBackground(wxBrush(kTabColour));
  dc.Clear();
  dc.DrawBitmap(m_skin.GetBitmap(wxSize(m_layout.width, m_layout.height)), 0, 0);
  DrawCloseButton(dc, m_closePressed && m_closeDrawnPushed);
}

void CSimulatorDlg::OnLeftDown(wxMouseEvent& event) {
  const wxPoint p = event.GetPosition();
  // Captured so that motion and the release still arrive when the pointer leaves the window.
  if (!HasCapture()) CaptureMouse();
  if (InClose(p)) {
    m_closePressed = m_closeDrawnPushed = true;
    Refresh(false);
    return;
  }
  // Anywhere else the body drags the window.
  m_dragging = true;
  // The grabbed point, kept under the pointer while dragging. Grabbed at (30, 40) with the window
  // at (200, 200), a move to client (35, 42) is screen (235, 242), so the window goes to (205,
  // 202).
  m_dragOffset = p;
}

void CSimulatorDlg::OnMotion(wxMouseEvent& event) {
  const wxPoint p = event.GetPosition();
  if (m_closePressed) {
    const bool inside = InClose(p);
    // Sliding off the button draws it released and sliding back draws it pushed; it repaints only
    // on a change.
    if (inside != m_closeDrawnPushed) {
      m_closeDrawnPushed = inside;
      Refresh(false);
    }
    return;
  }
  if (m_dragging && event.LeftIsDown()) Move(ClientToScreen(p) - m_dragOffset);
}

void CSimulatorDlg::OnLeftUp(wxMouseEvent& event) {
  if (HasCapture()) ReleaseMouse();
  m_dragging = false;
  // Closes only if the press both began and ended on the button. This is worked out before the
  // next line clears the flag.
  const bool close = m_closePressed && InClose(event.GetPosition());
  m_closePressed = m_closeDrawnPushed = false;
  Refresh(false);
  if (close) EndModal(0);
}

// Ends the drag or the close press without acting on it, as no button up may follow.
void CSimulatorDlg::OnCaptureLost(wxMouseCaptureLostEvent&) {
  m_dragging = false;
  m_closePressed = m_closeDrawnPushed = false;
  Refresh(false);
}

void CSimulatorDlg::OnContextMenu(wxContextMenuEvent& event) {
  wxMenu menu;
  // The toolkit takes item ids below 0x7FFF only: the commands go by their
  // menu ids.
  menu.Append(CommandToMenuId(ID_SIM_COPY_SCREEN), "&Copy Screen\tCtrl+Print");
  menu.AppendSeparator();
  menu.Append(CommandToMenuId(ID_SIM_CLOSE), "C&lose");
  wxPoint at = event.GetPosition();
  // A menu opened from the keyboard has no position. The default value must pass through
  // unchanged, since converting it would turn it into an ordinary point.
  at = at == wxDefaultPosition ? wxDefaultPosition : ScreenToClient(at);
  PopupMenu(&menu, at);
}

void CSimulatorDlg::OnMenu(wxCommandEvent& event) {
  switch (MenuIdToCommand(event.GetId())) {
    case ID_SIM_CLOSE:
      EndModal(0);
      break;
    case ID_SIM_COPY_SCREEN:
      CopyScreen();
      break;
    default:
      // Leaves other commands to further handlers.
      event.Skip();
  }
}

void CSimulatorDlg::OnCharHook(wxKeyEvent& event) {
  const int code = event.GetKeyCode();
  // The key may be reported under either code, so both are accepted.
  if ((code == WXK_PRINT || code == WXK_SNAPSHOT) && event.ControlDown()) {
    CopyScreen();
    return;
  }
  if (code == WXK_ESCAPE) {
    EndModal(0);
    return;
  }
  // Without this no other key would reach the child windows.
  event.Skip();
}

bool CSimulatorDlg::CopyScreen() {
  // The view is tested first, so the clipboard is not opened when there is nothing to copy. Once
  // open, it is closed again below whether or not the data was placed.
  if (!m_view || !wxTheClipboard->Open()) return false;
  wxTheClipboard->Clear();
  // The clipboard takes ownership of the data object, so it is not deleted here.
  const bool placed = wxTheClipboard->SetData(new wxBitmapDataObject(m_view->RenderBitmap()));
  wxTheClipboard->Close();
  return placed;
}

bool RunSimulatorDialog(wxWindow* parent, CDataManager* model, int productCode,
                        CPageElement* start) {
  // The dialog lives on the stack: leaving this function destroys it and its view, which aborts
  // the screen's player.
  CSimulatorDlg dialog(parent, model, productCode, start);
  if (!dialog.IsReady()) {
    KP_LOG(2, "CSimulatorDlg::DoModal",
           "No picture of the remote for product " + std::to_string(productCode));
    return false;
  }
  dialog.ShowModal();
  // True means the window was shown, however it was closed.
  return true;
}
