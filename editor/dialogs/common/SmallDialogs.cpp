/*
 * Asks short modal questions and hands back the RESULT_ numbers instead of wx ids. The button
 * handlers end their dialogs with those numbers themselves, while the jump warning, a native
 * message box, translates its answer after it closes. CEditorCommandPrompt sits on top for the
 * commands: it builds a dialog on the stack for one question, runs it and turns the RESULT_ value
 * into an ANSWER_ value. Text from the model and the string tables is code-page bytes and passes
 * through Text() before it reaches a control.
 */
#include "SmallDialogs.h"

#include <wx/artprov.h>
#include <wx/button.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/utils.h>

#include "DialogLogic.h"
#include "codepage/include/codepage/WxCodePage.h"
#include "logbrook/Logbrook.h"
#include "misc/controls/ControlLogic.h"

namespace {
wxString Text(const std::string& bytes) { return codepage::ToWx(bytes); }
}  // namespace

// ------------------------------------------------------------------ jump warning

CLinkJumpWarnDlg::CLinkJumpWarnDlg(wxWindow* parent, const std::string& details)
    : wxMessageDialog(parent, "Jump or alias actions point at what is about to be removed.",
                      "Kelvora Plus", wxYES_NO | wxNO_DEFAULT | wxICON_WARNING) {
  // Without details the box still has to say what happens to the actions, so a general sentence
  // takes their place. The question set below follows in either case.
  const wxString what = details.empty() ? wxString("They will no longer work.") : Text(details);
  SetExtendedMessage(what + "\n\nDo you want to go on?");
}

// The base class returns a wx id, which is mapped to 6 or 7 here. Anything other than wxID_YES
// counts as "stop", so an unclear answer never lets the removal go ahead.
int CLinkJumpWarnDlg::ShowModal() {
  if (!IsJumpWarningEnabled()) return RESULT_YES;  // switched off: go on unasked
  return wxMessageDialog::ShowModal() == wxID_YES ? RESULT_YES : RESULT_NO;
}

// ------------------------------------------------------------------ extender warning

CExtenderWarningDlg::CExtenderWarningDlg(int textId, int detailId, int questionId, wxWindow* parent)
    : wxDialog(parent, wxID_ANY, "Kelvora Plus") {
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  row->Add(new wxStaticBitmap(
               this, wxID_ANY,
               wxArtProvider::GetBitmap(wxART_WARNING, wxART_MESSAGE_BOX, wxSize(32, 32))),
           0, wxALL, 20);
  auto* texts = new wxBoxSizer(wxVERTICAL);
  // The order of the ids is the order on screen: the statement, its detail, then the question, one
  // below the other.
  for (int id : {textId, detailId, questionId})
    texts->Add(new wxStaticText(this, wxID_ANY, Text(LoadDialogString(id))), 0, wxBOTTOM, 8);
  row->Add(texts, 1, wxTOP | wxRIGHT, 20);
  sizer->Add(row, 1, wxEXPAND);
  sizer->Add(CreateButtonSizer(wxOK | wxCANCEL), 0, wxALL | wxEXPAND, 10);
  SetSizerAndFit(sizer);
  // Without these two handlers wxDialog would end with its own ids, for example 5100 for wxID_OK,
  // and the comparison with RESULT_OK (1) in AskExtenderWarning would read an OK as a cancel.
  Bind(
      wxEVT_BUTTON, [this](wxCommandEvent&) { EndModal(RESULT_OK); }, wxID_OK);
  Bind(
      wxEVT_BUTTON, [this](wxCommandEvent&) { EndModal(RESULT_CANCEL); }, wxID_CANCEL);
}

// ------------------------------------------------------------------ gallery import

CImportGalleryMsgDlg::CImportGalleryMsgDlg(wxWindow* parent)
    : wxDialog(parent, 112, "Import Gallery") {
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(new wxStaticText(this, wxID_ANY,
                              "Merge the imported gallery into the gallery, or replace the "
                              "gallery with it?"),
             0, wxALL, 15);
  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  buttons->Add(new wxButton(this, IDC_GALLERY_MERGE, "&Merge"), 0, wxRIGHT, 8);
  buttons->Add(new wxButton(this, IDC_GALLERY_REPLACE, "&Replace"), 0, wxRIGHT, 8);
  buttons->Add(new wxButton(this, wxID_CANCEL, "Cancel"));
  sizer->Add(buttons, 0, wxALL | wxALIGN_RIGHT, 10);
  SetSizerAndFit(sizer);
  Bind(wxEVT_BUTTON, &CImportGalleryMsgDlg::OnMerge, this, IDC_GALLERY_MERGE);
  Bind(wxEVT_BUTTON, &CImportGalleryMsgDlg::OnReplace, this, IDC_GALLERY_REPLACE);
  Bind(
      wxEVT_BUTTON, [this](wxCommandEvent&) { EndModal(RESULT_CANCEL); }, wxID_CANCEL);
  // Escape and the close box are treated as a click on Cancel, so they too go through the handler
  // above and give 2.
  SetEscapeId(wxID_CANCEL);
}

void CImportGalleryMsgDlg::OnMerge(wxCommandEvent& /*event*/) {
  KP_LOG(8, "CImportGalleryMsgDlg::OnButtonMerge", "");
  EndModal(RESULT_MERGE);
}

void CImportGalleryMsgDlg::OnReplace(wxCommandEvent& /*event*/) {
  KP_LOG(8, "CImportGalleryMsgDlg::OnButtonReplace", "");
  EndModal(RESULT_REPLACE);
}

// ------------------------------------------------------------------ text input

CInputStringDlg::CInputStringDlg(wxWindow* parent, const wxString& title)
    : wxDialog(parent, 113, title) {
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  m_edit = new wxTextCtrl(this, IDC_INPUT_STRING, "", wxDefaultPosition, wxSize(260, -1));
  // The limit counts characters in the control and applies before OnText sees the text.
  m_edit->SetMaxLength(255);
  sizer->Add(m_edit, 0, wxALL | wxEXPAND, 12);
  sizer->Add(CreateButtonSizer(wxOK | wxCANCEL), 0, wxALL | wxEXPAND, 10);
  SetSizerAndFit(sizer);
  FindWindow(wxID_OK)->Disable();  // an empty text is not valid
  m_edit->Bind(wxEVT_TEXT, &CInputStringDlg::OnText, this);
  Bind(wxEVT_BUTTON, &CInputStringDlg::OnOk, this, wxID_OK);
  Bind(
      wxEVT_BUTTON, [this](wxCommandEvent&) { EndModal(RESULT_CANCEL); }, wxID_CANCEL);
  m_edit->SetFocus();
}

// Runs on each change by the user: converts the text to code-page bytes, drops what is not
// allowed, writes the rest back if needed and sets the OK button. m_text then holds the same text
// as the field.
void CInputStringDlg::OnText(wxCommandEvent& /*event*/) {
  const std::string typed = codepage::FromWx(m_edit->GetValue()).bytes;
  // Characters outside the code page come back as '?', which the filter
  // removes with the other characters it does not allow.
  const auto [kept, removed] = FilterAllowedCharacters(typed, INPUT_STRING_CHARACTERS);
  // The text also counts as filtered when the number of bytes differs from the number of
  // characters, since the field then does not match its byte form one to one.
  m_filtered = removed || typed.size() != m_edit->GetValue().length();
  if (m_filtered) {
    wxBell();
    const long caret = m_edit->GetInsertionPoint();
    // ChangeValue sends no wxEVT_TEXT, so writing the filtered text back does not call this method
    // again.
    m_edit->ChangeValue(Text(kept));
    // The caret steps back over the one character just removed. With three characters, the caret
    // at 3 and the last one refused, this gives min(2, 2) = 2; a caret at 0 would give -1 and is
    // held at 0. The upper bound matters when a paste loses several characters.
    m_edit->SetInsertionPoint(std::max(0L, std::min<long>(caret - 1, kept.size())));
  }
  m_text = kept;
  const bool valid = IsValidInputString(m_text);
  if (valid) m_edit->ShowPosition(m_edit->GetInsertionPoint());
  FindWindow(wxID_OK)->Enable(valid);
}

// Repeats the check behind the button state, so the dialog cannot end with RESULT_OK while m_text
// is invalid, however the event got here.
void CInputStringDlg::OnOk(wxCommandEvent& /*event*/) {
  if (!IsValidInputString(m_text)) return;
  EndModal(RESULT_OK);
}

// ------------------------------------------------------------------ prompt

bool CEditorCommandPrompt::IsAliasWarningEnabled() { return IsJumpWarningEnabled(); }

// The dialog's ShowModal answers Yes by itself when the warning is switched off, so callers need
// not test IsAliasWarningEnabled first.
int CEditorCommandPrompt::AskJumpWarning(const std::string& details) {
  CLinkJumpWarnDlg dialog(Parent(), details);
  return dialog.ShowModal() == RESULT_YES ? ANSWER_YES : ANSWER_NO;
}

int CEditorCommandPrompt::AskExtenderWarning(int textId, int detailId, int questionId) {
  CExtenderWarningDlg dialog(textId, detailId, questionId, Parent());
  return dialog.DoModal() == RESULT_OK ? ANSWER_OK : ANSWER_CANCEL;
}

// Looks the id up in the dialog strings first and takes the command strings when that gives an
// empty text. An id known to both therefore shows the dialog string.
void CEditorCommandPrompt::ShowMessage(int stringId) {
  std::string text = LoadDialogString(stringId);
  if (text.empty()) text = LoadCommandString(stringId);
  wxMessageBox(Text(text), "Kelvora Plus", wxOK | wxICON_STOP, Parent());
}
