/*
 * Shows the shell's questions, messages and file dialogs with wxWidgets, and words the edit
 * commands' warnings on top of the same interface. CShellCommandPrompt builds a text and passes it
 * to whichever IShellPrompt its function returns; CWxPrompt turns such calls into dialogs. Both
 * hold a function instead of a pointer, so the parent window and the prompt are looked up anew at
 * each question.
 */
#include "WxPrompt.h"

#include <wx/utils.h>

#include <wx/filedlg.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <memory>

#include "codepage/include/codepage/CodePage.h"
#include "dialogs/common/ImportDialogs.h"
#include "dialogs/common/SmallDialogs.h"
#include "framework/shell/core/ShellStrings.h"
#include "misc/EditorRegistry.h"
#include "model/strings/StringTable.h"

namespace {
wxString Text(const std::string& s) { return wxString::FromUTF8(s.c_str()); }
}  // namespace

// Drops the closing bars, which the toolkit would read as further empty fields: "Text|*.txt||"
// becomes "Text|*.txt". An empty filter, or one made of bars alone, becomes "*.*".
std::string ToWildcard(const std::string& filter) {
  std::string w = filter;
  while (!w.empty() && w.back() == '|') w.pop_back();
  return w.empty() ? std::string("*.*") : w;
}

void CWxPrompt::ShowMessage(int, const std::string& text, int icon) {
  // Icon 1 is an error here but a warning in AskYesNo; 2 is a question, and other values give the
  // information sign.
  long style = wxOK | (icon == 1 ? wxICON_ERROR : icon == 2 ? wxICON_QUESTION : wxICON_INFORMATION);
  wxMessageBox(Text(text), "Kelvora Plus", style, m_parent());
}

void CWxPrompt::Beep(bool) { wxBell(); }

bool CWxPrompt::AskYesNo(int, const std::string& text, int icon) {
  long style = wxYES_NO | (icon == 1 ? wxICON_WARNING : wxICON_QUESTION);
  return wxMessageBox(Text(text), "Kelvora Plus", style, m_parent()) == wxYES;
}

// The gallery import question gets its own dialog, which ignores text: merge counts as yes,
// replace as no, and anything else as cancel. Other ids get a plain message box.
int CWxPrompt::AskYesNoCancel(int id, const std::string& text) {
  if (id == IDS_GALLERY_IMPORT_QUESTION) {
    CImportGalleryMsgDlg question(m_parent());
    const int answer = question.ShowModal();
    return answer == RESULT_MERGE     ? ANSWER_YES
           : answer == RESULT_REPLACE ? ANSWER_NO
                                      : ANSWER_CANCEL;
  }
  int r =
      wxMessageBox(Text(text), "Kelvora Plus", wxYES_NO | wxCANCEL | wxICON_WARNING, m_parent());
  return r == wxYES ? ANSWER_YES : r == wxNO ? ANSWER_NO : ANSWER_CANCEL;
}

bool CWxPrompt::ChooseFile(bool save, const tagFileChoice& choice, std::string& path,
                           int& filterIndex) {
  const wxString filter = Text(ToWildcard(choice.filter));
  std::unique_ptr<wxFileDialog> dialog;
  // The import dialog serves opening only; a save with the import flag set still gets the ordinary
  // one.
  if (!save && choice.import)
    dialog = std::make_unique<CImportFileDlg>(Text(choice.defaultExtension), Text(choice.fileName),
                                              filter, m_parent());
  else
    dialog = std::make_unique<CFileDialogExt>(
        !save, Text(choice.defaultExtension), Text(choice.fileName),
        save ? wxFD_OVERWRITE_PROMPT : wxFD_FILE_MUST_EXIST, filter, m_parent());
  if (!choice.title.empty()) dialog->SetTitle(Text(choice.title));
  dialog->SetDirectory(Text(choice.folder));
  // Filter numbers count from 1 in the shell and from 0 in the toolkit. A choice of 2 is shown as
  // 1 and comes back as 2; a choice of 0 is raised to the first filter and comes back as 1.
  dialog->SetFilterIndex(std::max(0, choice.filterIndex - 1));
  if (dialog->ShowModal() != wxID_OK) return false;
  path = dialog->GetPath().utf8_string();
  filterIndex = dialog->GetFilterIndex() + 1;
  return true;
}

// Asks for the file first and the texts second. Cancelling the second dialog returns false
// although path is already filled, so callers must go by the result. The chosen filter is not
// reported.
bool CWxPrompt::ChoosePackage(const tagFileChoice& choice, std::string& path,
                              std::string& firstText, std::string& secondText) {
  int index = 1;
  if (!ChooseFile(true, choice, path, index)) return false;
  // The two free texts the downloader shows.
  wxDialog texts(m_parent(), wxID_ANY, "Stand-alone downloader");
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(new wxStaticText(&texts, wxID_ANY, "Comments"), 0, wxLEFT | wxTOP, 8);
  auto* first = new wxTextCtrl(&texts, 1053, wxEmptyString, wxDefaultPosition, wxSize(320, 60),
                               wxTE_MULTILINE);
  sizer->Add(first, 0, wxALL | wxEXPAND, 8);
  sizer->Add(new wxStaticText(&texts, wxID_ANY, "Distributor"), 0, wxLEFT, 8);
  auto* second = new wxTextCtrl(&texts, 1054);
  sizer->Add(second, 0, wxALL | wxEXPAND, 8);
  sizer->Add(texts.CreateButtonSizer(wxOK | wxCANCEL), 0, wxALL | wxEXPAND, 8);
  texts.SetSizerAndFit(sizer);
  if (texts.ShowModal() != wxID_OK) return false;
  // The text controls are children of the dialog on the stack and go with it, so their values are
  // copied out before returning.
  firstText = first->GetValue().utf8_string();
  secondText = second->GetValue().utf8_string();
  return true;
}

bool CShellCommandPrompt::IsAliasWarningEnabled() {
  return CEditorRegistry::GetRegistryValue("Enable Alias Warning") != 0;
}

int CShellCommandPrompt::AskJumpWarning(const std::string& details) {
  // The shell's texts are UTF-8; the details name labels in code-page bytes.
  const std::string what =
      details.empty() ? "They will no longer work." : codepage::ToUtf8(details);
  // Icon 1 selects the warning sign. The details were converted above because FromUTF8 yields an
  // empty text for bytes that are not valid UTF-8, which would blank the whole question.
  return m_prompt()->AskYesNo(0,
                              "Jump or alias actions point at what is about to be removed.\n" +
                                  what + "\n\nDo you want to go on?",
                              1)
             ? ANSWER_YES
             : ANSWER_NO;
}

int CShellCommandPrompt::AskExtenderWarning(int textId, int detailId, int questionId) {
  std::string text = std::string(LoadStringById(textId)) + "\n" + LoadStringById(detailId) + "\n" +
                     LoadStringById(questionId);
  // Two line breaks are always present, so a length of 2 means that all three strings came back
  // empty and the built-in wording is needed.
  if (text.size() <= 2)
    text = "Devices use this extender; their extender actions will change. Go on?";
  return m_prompt()->AskYesNo(textId, text, 1) ? ANSWER_OK : ANSWER_CANCEL;
}

// Tries the string table first and the command strings second, then shows the result with icon 1,
// the error sign in CWxPrompt.
void CShellCommandPrompt::ShowMessage(int stringId) {
  std::string text = LoadStringById(stringId);
  if (text.empty()) text = LoadCommandString(stringId);
  m_prompt()->ShowMessage(stringId, text, 1);
}
