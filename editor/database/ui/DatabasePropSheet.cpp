#include "DatabasePropSheet.h"

#include <wx/bookctrl.h>
#include <wx/button.h>
#include <wx/sizer.h>

#include "DbDevicePages.h"

CDatabasePropSheet::CDatabasePropSheet(const wxString& caption, wxWindow* parent, int firstPage) {
  Create(parent, wxID_ANY, caption, wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);
  CreateButtons(wxCLOSE);
  m_mine = new CMyDatabasePropPage(GetBookCtrl());
  m_factory = new CFactoryDatabasePropPage(GetBookCtrl());
  GetBookCtrl()->AddPage(m_mine, "My Database", firstPage == 0);
  GetBookCtrl()->AddPage(m_factory, "Factory Database", firstPage == 1);
  LayoutDialog();
  SetMinSize(wxSize(620, 520));
  SetSize(wxSize(640, 560));
  GetBookCtrl()->Bind(wxEVT_BOOKCTRL_PAGE_CHANGED, [this](wxBookCtrlEvent& e) {
    if (auto* page = dynamic_cast<CDbDevicePage*>(GetBookCtrl()->GetPage(static_cast<size_t>(e.GetSelection()))))
      page->OnPageShown();
    e.Skip();
  });
  Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& e) {
    // Neither key closes the sheet.
    if (e.GetKeyCode() == WXK_ESCAPE || e.GetKeyCode() == WXK_RETURN ||
        e.GetKeyCode() == WXK_NUMPAD_ENTER)
      return;
    // Ctrl+Page Down and Ctrl+Page Up turn the pages wherever the keyboard
    // is (the device lists would take the keys for themselves); the
    // keyboard goes along to the page.
    if ((e.GetKeyCode() == WXK_PAGEDOWN || e.GetKeyCode() == WXK_PAGEUP) &&
        e.GetModifiers() == wxMOD_CONTROL) {
      GetBookCtrl()->AdvanceSelection(e.GetKeyCode() == WXK_PAGEDOWN);
      if (wxWindow* page = GetBookCtrl()->GetCurrentPage()) page->SetFocus();
      return;
    }
    e.Skip();
  });
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { EndModal(wxID_CANCEL); }, wxID_CLOSE);
  SetEscapeId(wxID_NONE);
  SetAffirmativeId(wxID_NONE);
}
