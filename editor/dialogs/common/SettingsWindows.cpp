/*
 * Runs two small tool windows whose settings and screen positions are kept in the registry. Each
 * is a single object made by the first GetInstance, while its wx window is made only by the first
 * ToggleVisible. From then on the close button merely hides it, and DestroyInstance ends object
 * and window together. A click or a finished edit goes from the control's handler to the settings
 * object, and the handler then updates the controls that depend on the result.
 */
#include "SettingsWindows.h"

#include <wx/dcmemory.h>
#include <wx/sizer.h>

#include <cstdint>

#include "misc/EditorRegistry.h"

#ifdef KP_HAVE_ACTION_ICON_PIXELS
#include <wx/image.h>

#include "viewmodel/painters/ActionIconOverlay.h"
#endif

// ------------------------------------------------------------------ shared

void CToolSettingsWindow::FinishCreate() {
  Bind(wxEVT_CLOSE_WINDOW, &CToolSettingsWindow::OnClose, this);
  // Set before LoadSettings, which skips the controls while IsCreated is false; in the other order
  // the new window would come up with unfilled fields.
  m_created = true;
  // As the dialog's start-up did: to the stored place, then the values.
  MoveToStoredPosition();
  LoadSettings();
}

void CToolSettingsWindow::StorePosition() {
  const wxPoint at = GetScreenPosition();
  // A negative coordinate wraps around in the unsigned store: -5 is kept as 4294967291, and the
  // cast in MoveToStoredPosition turns it back into -5.
  CEditorRegistry::SetRegistryValue(m_positionX, static_cast<std::uint32_t>(at.x));
  CEditorRegistry::SetRegistryValue(m_positionY, static_cast<std::uint32_t>(at.y));
}

void CToolSettingsWindow::MoveToStoredPosition() {
  // Stored as 32-bit values: a position left of or above the screen's
  // origin comes back negative.
  const int x = static_cast<std::int32_t>(CEditorRegistry::GetRegistryValue(m_positionX));
  const int y = static_cast<std::int32_t>(CEditorRegistry::GetRegistryValue(m_positionY));
  Move(x, y);
}

void CToolSettingsWindow::ToggleVisible() {
  if (!m_created) {
    CreateWindow();
    FinishCreate();
    Show();
  } else if (IsShown()) {
    StorePosition();
    Hide();
  } else {
    MoveToStoredPosition();
    Show();
    Raise();
  }
}

void CToolSettingsWindow::OnClose(wxCloseEvent& event) {
  // The close button hides the window; it lives until the main frame goes.
  if (event.CanVeto()) {
    event.Veto();
    StorePosition();
    Hide();
    return;
  }
  // A forced close cannot be vetoed, so it goes on to wx's default handling, and the position is
  // not stored.
  event.Skip();
}

// ------------------------------------------------------------------ grid and border

namespace {
// Top-level windows belong to wx once created; the main frame's close
// sequence destroys them through DestroyInstance.
CGridBorderSettingsDlg* g_grid = nullptr;
CActionIconSettingsDlg* g_icons = nullptr;

// Ends a singleton in the way its state demands. A created window goes through Destroy, which lets
// wx finish pending events before the object is deleted; one that never got its window is deleted
// directly. The pointer is taken by reference so that the global becomes null and a later
// GetInstance starts afresh.
template <typename T>
void DestroyWindow(T*& window) {
  if (!window) return;
  if (window->IsCreated())
    window->Destroy();
  else
    delete window;
  window = nullptr;
}
}  // namespace

CGridBorderSettingsDlg* CGridBorderSettingsDlg::GetInstance() {
  if (!g_grid) g_grid = new CGridBorderSettingsDlg;
  return g_grid;
}

void CGridBorderSettingsDlg::DestroyInstance() { DestroyWindow(g_grid); }
bool CGridBorderSettingsDlg::IsInstanceVisible() { return g_grid && g_grid->IsVisible(); }

CGridBorderSettingsDlg::CGridBorderSettingsDlg()
    : CToolSettingsWindow("GridBorder Position X", "GridBorder Position Y") {
  // Loads the values right away, so GetSettings is usable before the window is ever shown.
  m_settings.LoadSettings();
}

void CGridBorderSettingsDlg::CreateWindow() {
  // Second step of wx's two-step creation: the base was default-constructed, so the native window
  // comes into being here, and the controls can only be made after it.
  Create(nullptr, 109, "Grid and Border", wxDefaultPosition, wxDefaultSize,
         wxCAPTION | wxCLOSE_BOX | wxSTAY_ON_TOP);
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  auto* grid = new wxFlexGridSizer(2, wxSize(8, 6));
  // Ties each control id to its field. The pairs go into m_editFields, which ShowSettings and
  // OnEditKillFocus look up, so a new row needs no code there.
  const struct {
    int id;
    EGridField field;
    const char* label;
  } edits[] = {{IDC_GRID_COLUMNS, GRID_COLUMNS, "Grid columns (2-63):"},
               {IDC_GRID_ROWS, GRID_ROWS, "Grid rows (2-47):"},
               {IDC_BORDER_MARGIN, BORDER_MARGIN, "Border margin (1-100):"}};
  for (const auto& e : edits) {
    grid->Add(new wxStaticText(this, wxID_ANY, e.label), 0, wxALIGN_CENTER_VERTICAL);
    auto* edit = new wxTextCtrl(this, e.id, "", wxDefaultPosition, wxSize(60, -1));
    // Bound to each edit itself, since focus events do not travel up to the parent window.
    edit->Bind(wxEVT_KILL_FOCUS, &CGridBorderSettingsDlg::OnEditKillFocus, this);
    grid->Add(edit);
    m_editFields[e.id] = e.field;
  }
  sizer->Add(grid, 0, wxALL, 10);
  const struct {
    int id;
    EGridCheck check;
    const char* label;
  } checks[] = {{IDC_SHOW_GRID, CHECK_SHOW_GRID, "Show grid"},
                {IDC_SNAP_TO_GRID, CHECK_SNAP_TO_GRID, "Snap to grid"},
                {IDC_GRID_ON_TOP, CHECK_GRID_ON_TOP, "Grid on top of the items"},
                {IDC_SHOW_BORDER, CHECK_SHOW_BORDER, "Show border"}};
  for (const auto& c : checks) {
    auto* box = new wxCheckBox(this, c.id, c.label);
    box->Bind(wxEVT_CHECKBOX, &CGridBorderSettingsDlg::OnCheck, this);
    sizer->Add(box, 0, wxLEFT | wxRIGHT | wxBOTTOM, 10);
    m_checkFields[c.id] = c.check;
  }
  SetSizerAndFit(sizer);
}

void CGridBorderSettingsDlg::LoadSettings() {
  m_settings.LoadSettings();
  // Before creation FindWindow would find no controls and ShowSettings would use null pointers.
  if (IsCreated()) ShowSettings();
}

void CGridBorderSettingsDlg::ShowSettings() {
  // ChangeValue, unlike SetValue, sends no text event, so filling an edit does not look like
  // typing.
  for (const auto& [id, field] : m_editFields)
    static_cast<wxTextCtrl*>(FindWindow(id))
        ->ChangeValue(std::to_string(m_settings.GetValue(field)));
  for (const auto& [id, check] : m_checkFields)
    static_cast<wxCheckBox*>(FindWindow(id))->SetValue(m_settings.GetCheck(check));
  FindWindow(IDC_SNAP_TO_GRID)->Enable(m_settings.AreGridOptionsEnabled());
  FindWindow(IDC_GRID_ON_TOP)->Enable(m_settings.AreGridOptionsEnabled());
}

void CGridBorderSettingsDlg::OnEditKillFocus(wxFocusEvent& event) {
  // The text control needs the focus event for its own work, so it is passed on in every case.
  event.Skip();
  auto* edit = dynamic_cast<wxTextCtrl*>(event.GetEventObject());
  // The count test matters because operator[] would add an unknown id with the value 0, which is
  // GRID_COLUMNS, and the text would go to the wrong field.
  if (!edit || !m_editFields.count(edit->GetId())) return;
  const std::string shown =
      m_settings.CommitEdit(m_editFields[edit->GetId()], edit->GetValue().ToStdString());
  edit->ChangeValue(shown);
}

void CGridBorderSettingsDlg::OnCheck(wxCommandEvent& event) {
  const auto it = m_checkFields.find(event.GetId());
  if (it == m_checkFields.end()) return;
  m_settings.SetCheck(it->second, event.IsChecked());
  if (it->second == CHECK_SHOW_GRID) {
    FindWindow(IDC_SNAP_TO_GRID)->Enable(event.IsChecked());
    FindWindow(IDC_GRID_ON_TOP)->Enable(event.IsChecked());
  }
}

// ------------------------------------------------------------------ action icons

namespace {

// Our own small pictures where the canvas's icon painter is not built in:
// a coloured tile with a letter per icon.
wxBitmap DrawOwnIconPicture(int icon) {
  static const struct {
    unsigned char r, g, b;
    const char* letter;
  } looks[] = {{160, 160, 160, "0"}, {40, 120, 220, "R"}, {230, 140, 20, "A"}, {120, 60, 200, "+"},
               {220, 40, 40, "IR"},  {20, 150, 80, "S"},  {60, 60, 60, "i"}};
  // Numbers outside 0 to 6 fall back to the first look, so icon 9 gives the grey tile with 0.
  const auto& look = looks[(icon >= 0 && icon <= 6) ? icon : 0];
  wxBitmap bitmap(16, 16);
  wxMemoryDC dc(bitmap);
  dc.SetBackground(wxBrush(wxColour(look.r, look.g, look.b)));
  dc.Clear();
  dc.SetTextForeground(*wxWHITE);
  dc.SetFont(wxFontInfo(6));
  dc.DrawLabel(look.letter, wxRect(0, 0, 16, 16), wxALIGN_CENTER);
  dc.SelectObject(wxNullBitmap);
  return bitmap;
}

}  // namespace

wxBitmap GetActionIconPicture(int icon) {
#ifdef KP_HAVE_ACTION_ICON_PIXELS
  // The same pictures the canvas paints on buttons (the small list).
  const tagIconPixels pixels = CActionIconOverlay::GetIconPixels(icon, false);
  const int size = pixels.size;
  // The painter's pixels are used only when they form a full square, which keeps the index below
  // inside the vector; a size of 16 needs exactly 256 entries. Otherwise control falls through to
  // the drawn tile.
  if (size > 0 && pixels.pixels.size() == static_cast<std::size_t>(size) * size) {
    wxImage image(size, size);
    image.InitAlpha();
    for (int y = 0; y < size; ++y)
      for (int x = 0; x < size; ++x) {
        // Pixels lie row by row: with size 16, x 3 and y 2 read entry 2 * 16 + 3 = 35. Alpha is in
        // the top byte, then red, green and blue, so 0x80FF4020 gives alpha 128, red 255, green 64
        // and blue 32.
        const ARGB argb = pixels.pixels[static_cast<std::size_t>(y) * size + x];
        image.SetRGB(x, y, (argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF);
        image.SetAlpha(x, y, (argb >> 24) & 0xFF);
      }
    return wxBitmap(image);
  }
#endif
  return DrawOwnIconPicture(icon);
}

CActionIconSettingsDlg* CActionIconSettingsDlg::GetInstance() {
  if (!g_icons) g_icons = new CActionIconSettingsDlg;
  return g_icons;
}

void CActionIconSettingsDlg::DestroyInstance() { DestroyWindow(g_icons); }
bool CActionIconSettingsDlg::IsInstanceVisible() { return g_icons && g_icons->IsVisible(); }
bool CActionIconSettingsDlg::IsInstanceCreated() { return g_icons && g_icons->IsCreated(); }

CActionIconSettingsDlg::CActionIconSettingsDlg()
    : CToolSettingsWindow("Action Icon Settings Position X", "Action Icon Settings Position Y") {
  m_settings.LoadSettings();
}

void CActionIconSettingsDlg::CreateWindow() {
  Create(nullptr, 384, "Action Icons", wxDefaultPosition, wxDefaultSize,
         wxCAPTION | wxCLOSE_BOX | wxSTAY_ON_TOP);
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  auto* master = new wxBoxSizer(wxHORIZONTAL);
  master->Add(new wxStaticBitmap(this, IDC_ICONS_MASTER_PICTURE, GetActionIconPicture(6)), 0,
              wxRIGHT | wxALIGN_CENTER_VERTICAL, 6);
  auto* box = new wxCheckBox(this, IDC_ICONS_MASTER, "Show action icons on buttons");
  box->Bind(wxEVT_CHECKBOX, &CActionIconSettingsDlg::OnCheck, this);
  master->Add(box, 0, wxALIGN_CENTER_VERTICAL);
  sizer->Add(master, 0, wxALL, 10);
  sizer->Add(new wxStaticText(this, IDC_ICONS_LABEL, "Show an icon on buttons with:"), 0,
             wxLEFT | wxRIGHT | wxBOTTOM, 10);
  // Matched to GetIconOptions by position alone: the labels must keep its order, and there must be
  // at least one for each option, as n is not checked.
  static const char* const labels[] = {"a reference from another button",
                                       "an alias action",
                                       "an IR action",
                                       "several actions",
                                       "no action",
                                       "a script"};
  int n = 0;
  for (const tagIconOption& option : GetIconOptions()) {
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new wxStaticBitmap(this, option.pictureId, GetActionIconPicture(option.icon)), 0,
             wxRIGHT | wxALIGN_CENTER_VERTICAL, 6);
    auto* check = new wxCheckBox(this, option.controlId, labels[n++]);
    check->Bind(wxEVT_CHECKBOX, &CActionIconSettingsDlg::OnCheck, this);
    row->Add(check, 0, wxALIGN_CENTER_VERTICAL);
    sizer->Add(row, 0, wxLEFT | wxRIGHT | wxBOTTOM, 10);
  }
  SetSizerAndFit(sizer);
}

void CActionIconSettingsDlg::LoadSettings() {
  m_settings.LoadSettings();
  if (!IsCreated()) return;
  static_cast<wxCheckBox*>(FindWindow(IDC_ICONS_MASTER))->SetValue(m_settings.IsMasterChecked());
  for (const tagIconOption& option : GetIconOptions()) {
    auto* check = static_cast<wxCheckBox*>(FindWindow(option.controlId));
    check->SetValue(m_settings.IsOptionChecked(option.bit));
    check->Enable(m_settings.AreOptionsEnabled());
  }
  FindWindow(IDC_ICONS_LABEL)->Enable(m_settings.AreOptionsEnabled());
}

void CActionIconSettingsDlg::OnCheck(wxCommandEvent& event) {
  if (event.GetId() == IDC_ICONS_MASTER) {
    m_settings.SetMaster(event.IsChecked());
    // Reloads what SetMaster has just changed, so the option boxes and their label follow the
    // master box at once.
    LoadSettings();
    return;
  }
  // The control id picks the bit to change; an id outside the table changes nothing.
  for (const tagIconOption& option : GetIconOptions())
    if (option.controlId == event.GetId()) m_settings.SetOption(option.bit, event.IsChecked());
}
