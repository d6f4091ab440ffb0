#include "SheetWindow.h"

#include <wx/display.h>
#include <wx/eventfilter.h>
#include <wx/msgdlg.h>
#include <wx/notebook.h>
#include <wx/sizer.h>
#include <wx/weakref.h>

#include <algorithm>
#include <filesystem>

#include "PageWindows.h"
#include "dialogs/common/ImportDialogs.h"
#include "propertypages/PropSheetMgr.h"
#include "propertypages/core/ActionListEditor.h"
#include "propertypages/core/ActionsPage.h"

wxDEFINE_EVENT(EVT_PROPERTIES_NEXT, wxCommandEvent);

namespace {

// Whether the user's last input was a key (a tree walked with the arrow
// keys) rather than a pointer button (a click on an item or a tab).
class CLastInput : public wxEventFilter {
 public:
  CLastInput() { wxEvtHandler::AddFilter(this); }
  ~CLastInput() override { wxEvtHandler::RemoveFilter(this); }
  int FilterEvent(wxEvent& event) override {
    const wxEventType type = event.GetEventType();
    if (type == wxEVT_KEY_DOWN)
      m_key = true;
    else if (type == wxEVT_LEFT_DOWN || type == wxEVT_RIGHT_DOWN || type == wxEVT_MIDDLE_DOWN)
      m_key = false;
    return Event_Skip;
  }
  bool WasKey() const { return m_key; }

 private:
  bool m_key = false;
};

class CBoxMessages : public IPropertyMessages {
 public:
  void ShowPropertyMessage(const std::string& text) override {
    wxMessageBox(wxString::FromUTF8(text), "Properties", wxOK | wxICON_STOP);
  }
};

}  // namespace

// The file chosen for an image import in the image import dialog; empty
// when cancelled.
std::filesystem::path ChooseImageFile(wxWindow* parent) {
  CImportBitmapDlg dialog(parent, wxEmptyString, wxFD_OPEN | wxFD_FILE_MUST_EXIST,
                          "All Image Files (*.bmp;*.png;*.jpg)|*.bmp;*.png;*.jpg|BMP Files "
                          "(*.bmp)|*.bmp|PNG Files (*.png)|*.png|JPEG Files (*.jpg)|*.jpg");
  if (dialog.DoModal() != 1 || dialog.GetFileCount() < 1) return {};
  return std::filesystem::path(dialog.GetFileName(0));
}

void RegisterPropertySheetWindows(wxWindow* owner) {
  static CBoxMessages messages;
  CPropSheetMgr::GetInstance()->SetMessageSink(&messages);
  CPropSheetMgr::SetSheetWindowFactory([owner](CPropertiesPropSheet& sheet) -> ISheetWindow* {
    return new CPropertiesSheetDialog(owner, sheet);
  });
}

CPropertiesSheetDialog::CPropertiesSheetDialog(wxWindow* owner, CPropertiesPropSheet& sheet)
    : wxDialog(owner, wxID_ANY, wxString::FromUTF8(sheet.GetTitle()), wxDefaultPosition,
               wxDefaultSize, wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER,
               "properties_sheet_" + std::to_string(sheet.GetKind())),
      m_sheet(sheet) {
  m_notebook = new wxNotebook(this, wxID_ANY);
  for (int i = 0; i < sheet.GetPageCount(); ++i) {
    CPropertyPage* page = sheet.GetPage(i);
    m_notebook->AddPage(CreatePageWindow(m_notebook, *page), wxString::FromUTF8(page->GetTitle()));
  }
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(m_notebook, 1, wxEXPAND | wxALL, 4);
  SetSizerAndFit(sizer);
  m_sheet.SetWindow(this);
  m_notebook->Bind(wxEVT_NOTEBOOK_PAGE_CHANGED, &CPropertiesSheetDialog::OnPageChanged, this);
  Bind(wxEVT_CLOSE_WINDOW, &CPropertiesSheetDialog::OnClose, this);
  Bind(wxEVT_MOVE, &CPropertiesSheetDialog::OnMove, this);
  Bind(wxEVT_ACTIVATE, &CPropertiesSheetDialog::OnActivate, this);
  Bind(wxEVT_CHAR_HOOK, &CPropertiesSheetDialog::OnCharHook, this);
  m_lastInput = std::make_unique<CLastInput>();
  Bind(wxEVT_SHOW, &CPropertiesSheetDialog::OnShowNotice, this);
  Bind(wxEVT_SIZE, &CPropertiesSheetDialog::OnSizeChanged, this);
}

CPropertiesSheetDialog::~CPropertiesSheetDialog() {
  if (m_sheetGone) return;
  // The page windows go first; then the manager stops reaching this sheet.
  m_notebook->DeleteAllPages();
  if (CPropSheetMgr::HasInstance()) CPropSheetMgr::GetInstance()->ForgetSheet(&m_sheet);
}

void CPropertiesSheetDialog::OnSheetGone() {
  m_onScreen = false;
  m_notebook->DeleteAllPages();
  m_sheetGone = true;
}

wxWindow* CPropertiesSheetDialog::FindPageWindow(int pageKind) const {
  for (int i = 0; i < m_sheet.GetPageCount(); ++i)
    if (m_sheet.GetPage(i)->GetPageKind() == pageKind)
      return m_notebook->GetPage(static_cast<std::size_t>(i));
  return nullptr;
}

void CPropertiesSheetDialog::ShowAt(int x, int y, int width, int height) {
  // Each call to the window system costs a round trip: only what changes.
  if (width > 0 && height > 0 && GetSize() != wxSize(width, height)) SetSize(width, height);
  // A window on the screen stays where the user has it: the selection
  // changes while it is dragged by its title bar, and the stored place lags
  // behind the window system's moves. A hidden one comes up at that place.
  if (m_onScreen && IsShown()) return;
  m_onScreen = true;
  // Hidden a moment ago but counted as shown by the toolkit (its late map
  // notice): hidden for real first, or the show below would not map it.
  if (IsShown()) Hide();
  // A place never stored (0, 0) is the screen's corner, over the main
  // window's menus: the sheet takes its default place instead.
  const wxPoint at = InsideScreen(x == 0 && y == 0 ? DefaultPlace() : wxPoint(x, y));
  // Moved even when it seems to stand there: a window never shown reports
  // (0, 0) without having been placed, and would come up where the window
  // system puts it.
  Move(at);
  ShowWithoutActivating();
}

wxPoint CPropertiesSheetDialog::DefaultPlace() const {
  // The bottom right of the main window (of what the screen shows of it):
  // over the window the user works in, away from its menus and the device
  // tree, over the canvas's far corner at most.
  constexpr int kMargin = 8;
  wxWindow* main = GetParent();
  const int display = main ? wxDisplay::GetFromWindow(main) : wxNOT_FOUND;
  const wxRect area =
      wxDisplay(display == wxNOT_FOUND ? 0u : static_cast<unsigned>(display)).GetClientArea();
  wxRect within = main ? main->GetScreenRect().Intersect(area) : area;
  if (within.IsEmpty()) within = area;
  const wxSize size = GetSize();
  wxPoint at(within.GetRight() + 1 - size.x - kMargin, within.GetBottom() + 1 - size.y - kMargin);
  // A sheet wider than the main window reaches past its right edge rather
  // than over the device tree on its left; one taller than it hangs below
  // it rather than over its menus.
  if (main) {
    at.x = std::max(at.x, within.x + within.width / 4);
    at.y = std::max(at.y, main->ClientToScreen(wxPoint(0, 0)).y + kMargin);
  }
  return at;
}

wxPoint CPropertiesSheetDialog::InsideScreen(wxPoint at) const {
  const wxSize size = GetSize();
  const int display = wxDisplay::GetFromPoint(at + wxPoint(size.x / 2, std::min(size.y / 2, 20)));
  const wxRect area =
      wxDisplay(display == wxNOT_FOUND ? 0u : static_cast<unsigned>(display)).GetClientArea();
  KeepSheetInArea(at.x, at.y, size.x, size.y, area.x, area.y, area.width, area.height);
  return at;
}

void CPropertiesSheetDialog::OnShowNotice(wxShowEvent& event) {
  event.Skip();
  // A map notice for a sheet the manager has hidden since: hidden again
  // once the notice is handled, so that the toolkit's flag tells the truth.
  if (event.IsShown() && !m_onScreen && !m_sheetGone)
    CallAfter([this] {
      if (!m_onScreen && IsShown()) Hide();
    });
}

void CPropertiesSheetDialog::OnSizeChanged(wxSizeEvent& event) {
  event.Skip();
  // A sheet that grows on the screen (its pages laid out once shown, its
  // frame counted once the window system reports it) is kept inside the
  // screen.
  if (!m_onScreen || m_sheetGone) return;
  CallAfter([this] {
    if (!m_onScreen || !IsShown()) return;
    const wxPoint at = InsideScreen(GetPosition());
    if (at != GetPosition()) Move(at);
  });
}

void CPropertiesSheetDialog::HideSheet() {
  m_onScreen = false;
  Hide();
}

bool CPropertiesSheetDialog::SendIdleEvents(wxIdleEvent& event) {
  if (!IsShown()) return false;
  return wxDialog::SendIdleEvents(event);
}

void CPropertiesSheetDialog::GetSheetRect(int& x, int& y, int& width, int& height) const {
  wxRect r = GetRect();
  x = r.x;
  y = r.y;
  width = r.width;
  height = r.height;
}

void CPropertiesSheetDialog::SelectPageIndex(int index) {
  if (index < 0 || static_cast<std::size_t>(index) >= m_notebook->GetPageCount()) return;
  // The toolkit gives the page it turns to the keyboard, taking it from the
  // window the user works in (a tree walked with the arrow keys): when this
  // window comes to the front for it, the keyboard goes back (OnActivate),
  // unless it has been asked here meanwhile.
  // Only for a turn made from the keys: after a click the keyboard stays
  // where the click puts it.
  wxWindow* focus = wxWindow::FindFocus();
  if (static_cast<CLastInput*>(m_lastInput.get())->WasKey() && !IsActive() && focus && wxGetTopLevelParent(focus) != this) {
    m_giveBack = focus;
    m_giveBackAsked = m_focusAsked;
    m_giveBackUntil = std::chrono::steady_clock::now() + std::chrono::seconds(1);
  }
  m_selecting = true;
  m_notebook->ChangeSelection(static_cast<std::size_t>(index));
  m_selecting = false;
}

void CPropertiesSheetDialog::FocusActivePage() {
  // The keyboard comes here: the window takes it from the main window.
  ++m_focusAsked;
  if (wxWindow* page = m_notebook->GetCurrentPage()) page->SetFocus();
  if (IsShown()) Raise();
}

void CPropertiesSheetDialog::OnPageChanged(wxBookCtrlEvent& event) {
  if (!m_sheetGone && !m_selecting && event.GetSelection() >= 0)
    m_sheet.SetActivePageIndex(event.GetSelection());
  event.Skip();
}

void CPropertiesSheetDialog::OnClose(wxCloseEvent& event) {
  if (event.CanVeto() && !m_sheetGone) {
    // The window is hidden, never destroyed, by its close box.
    event.Veto();
    m_sheet.CommitActivePage();
    CPropSheetMgr::GetInstance()->Show(false);
    return;
  }
  event.Skip();
}

void CPropertiesSheetDialog::OnMove(wxMoveEvent& event) {
  if (IsShown() && CPropSheetMgr::HasInstance()) {
    wxPoint p = GetPosition();
    CPropSheetMgr::GetInstance()->SetPosition(p.x, p.y);
  }
  event.Skip();
}

void CPropertiesSheetDialog::OnActivate(wxActivateEvent& event) {
  if (event.GetActive() && m_giveBack) {
    wxWeakRef<wxWindow> back = m_giveBack;
    m_giveBack = nullptr;
    if (m_giveBackAsked == m_focusAsked && std::chrono::steady_clock::now() < m_giveBackUntil)
      CallAfter([back] {
        if (back) back->SetFocus();
      });
  }
  // Losing the activation to a window of its own (a page's dialog) keeps
  // the pending edits; to any other window commits them.
  if (!event.GetActive() && !m_sheetGone) {
    wxWindow* focus = wxWindow::FindFocus();
    wxWindow* top = focus ? wxGetTopLevelParent(focus) : nullptr;
    bool ours = top == this || (top && top->GetParent() == this);
    if (!ours) m_sheet.CommitActivePage();
  }
  event.Skip();
}

void CPropertiesSheetDialog::OnCharHook(wxKeyEvent& event) {
  // Ctrl+Page Down and Ctrl+Page Up turn the pages wherever the keyboard is
  // in the window (a list or a tree would take the keys for itself), and the
  // keyboard goes along to the page.
  const int code = event.GetKeyCode();
  if ((code == WXK_PAGEDOWN || code == WXK_PAGEUP) && event.GetModifiers() == wxMOD_CONTROL &&
      !m_sheetGone && m_notebook->GetPageCount() > 1) {
    m_notebook->AdvanceSelection(code == WXK_PAGEDOWN);
    FocusActivePage();
    return;
  }
  // F8 on the button sheet's actions page, wherever the focus is on the
  // sheet: the channel-macro command, when its tool is enabled.
  if (event.GetKeyCode() == WXK_F8 && !event.HasAnyModifiers() && !m_sheetGone &&
      m_sheet.GetKind() == SHEET_BUTTON && m_sheet.GetActivePageKind() == PAGEKIND_ACTIONS) {
    if (auto* actions = dynamic_cast<CActionsPropPage*>(m_sheet.GetActivePage()))
      actions->RunCommand(ID_ACTION_INSERT_MACRO);
    return;
  }
  if (event.GetKeyCode() == WXK_F7 && !m_sheetGone) {
    m_sheet.CommitActivePage();
    if (wxWindow* main = GetParent()) {
      wxCommandEvent next(EVT_PROPERTIES_NEXT);
      wxPostEvent(main, next);
    }
  }
  event.Skip();
}
