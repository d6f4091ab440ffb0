/*
 * Builds the modal device dialog around one CDbDeviceSheet, which both pages edit by reference.
 * The sheet is opened before the pages are made, because the Functions page reads it while it is
 * constructed. Moving from Properties to Functions first runs Leave and then OnPageShown, so the
 * list sees the new properties. The Close button and the window's own close both go through
 * TryClose, which settles whether the device is written, given up or kept on screen.
 */
#include "DbDevicePropSheet.h"

#include <wx/bookctrl.h>
#include <wx/msgdlg.h>
#include <wx/utils.h>

#include <cstdlib>

#include "DbDevicePropSheetShared.h"
#include "database/ui/core/DbSheetRules.h"

using namespace irdb;
using namespace ircode;

using dbsheet::SheetWx;

// ---- sheet -----------------------------------------------------------------------

CDbDevicePropSheet::CDbDevicePropSheet(wxWindow* parent, bool newDevice, const tagDeviceRow& row)
    : m_sheet(std::make_unique<CDbDeviceSheet>(newDevice, std::atoi(row.setOfCodesId.c_str()), row.brand, row.type,
                                               row.model, row.cacheRow)) {
  Create(parent, wxID_ANY, "Configure Device", wxDefaultPosition, wxDefaultSize,
         wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);
  CreateButtons(wxCLOSE);
  std::string error;
  const bool opened = m_sheet->Open(error);
  m_functions = new CDbFunctionsPropPage(GetBookCtrl(), *m_sheet);
  m_properties = new CDbPropertiesPropPage(GetBookCtrl(), *m_sheet);
  // The page handlers and TryClose address the pages by index, 0 for Functions and 1 for
  // Properties, so this order must stay.
  GetBookCtrl()->AddPage(m_functions, "Functions", !newDevice);
  GetBookCtrl()->AddPage(m_properties, "Properties", newDevice);
  LayoutDialog();
  SetSize(wxSize(480, 460));
  if (!opened) m_functions->GetStatus()->ChangeValue(SheetWx(error));
  GetBookCtrl()->Bind(wxEVT_BOOKCTRL_PAGE_CHANGING, [this](wxBookCtrlEvent& e) {
    // A fast-learning run keeps the Functions page; the Properties page is
    // left only with a brand, a device type and a model, which it writes
    // into the working copy.
    const int from = e.GetOldSelection();
    if ((from == 0 && m_functions->IsFastLearning()) || (from == 1 && !m_properties->Leave())) e.Veto();
  });
  GetBookCtrl()->Bind(wxEVT_BOOKCTRL_PAGE_CHANGED, [this](wxBookCtrlEvent& e) {
    if (e.GetSelection() == 0) m_functions->OnPageShown();
    e.Skip();
  });
  Bind(wxEVT_CHAR_HOOK, [](wxKeyEvent& e) {
    // Enter and Esc belong to the list's label editing, never to the sheet.
    if ((e.GetKeyCode() == WXK_ESCAPE || e.GetKeyCode() == WXK_RETURN) && !dynamic_cast<wxTextCtrl*>(e.GetEventObject()))
      return;
    e.Skip();
  });
  SetEscapeId(wxID_NONE);
  SetAffirmativeId(wxID_NONE);
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
    if (TryClose()) EndModal(wxID_CANCEL);
  }, wxID_CLOSE);
  Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent& e) {
    // A close that cannot be vetoed ends the dialog even when TryClose returned false.
    if (!TryClose() && e.CanVeto()) {
      e.Veto();
      return;
    }
    EndModal(wxID_CANCEL);
  });
}

CDbDevicePropSheet::~CDbDevicePropSheet() = default;

// A learning run is ended first, so that no learnt code arrives while the device is being written.
// True means the dialog may end, whether the device was written or abandoned.
bool CDbDevicePropSheet::TryClose() {
  m_functions->CancelFastLearn();
  std::string message;
  bool close = false;
  {
    // The block ends the busy cursor before a message box opens.
    wxBusyCursor busy;
    close = m_sheet->Close(m_properties->Read(), message);
  }
  const eDeviceField missing = close ? eDeviceField::NONE : m_sheet->MissingField();
  if (missing != eDeviceField::NONE) {
    // The user may leave without saving, or go back to the field.
    if (wxMessageBox(SheetWx(CloseWithoutSavingQuestion(message)), "My Database",
                     wxYES_NO | wxICON_QUESTION, this) == wxYES) {
      m_sheet->Abandon();
      return true;
    }
    // ChangeSelection sends no page events, so neither Leave nor the learning check can veto this
    // jump.
    GetBookCtrl()->ChangeSelection(1);
    m_properties->FocusField(missing);
    return false;
  }
  if (!message.empty())
    wxMessageBox(SheetWx(message), "My Database", wxOK | (close ? 0 : wxICON_WARNING), this);
  if (!close) GetBookCtrl()->ChangeSelection(1);
  return close;
}
