// The small modal dialogs: the jump and extender warnings (also the
// commands' prompt), the gallery import question and the text input.
#pragma once

#include <wx/dialog.h>
#include <wx/msgdlg.h>
#include <wx/textctrl.h>

#include <functional>
#include <string>

#include "model/undoredo/Command.h"

enum : int {
  IDC_GALLERY_MERGE = 1223,
  IDC_GALLERY_REPLACE = 1224,
  IDC_INPUT_STRING = 1043,
  // Results as the dialogs give them.
  RESULT_OK = 1,
  RESULT_CANCEL = 2,
  RESULT_MERGE = 3,
  RESULT_REPLACE = 4,
  RESULT_YES = 6,
  RESULT_NO = 7,
};

// Yes/No before cutting, deleting or pasting what jumps or aliases point
// at: a warning box that says which actions on which buttons and keys would
// go and what becomes of them (the details, code-page bytes; see
// JumpWarningDetails). No is the default. With "Enable Alias Warning" 0 it
// ends at once with Yes.
class CLinkJumpWarnDlg : public wxMessageDialog {
 public:
  explicit CLinkJumpWarnDlg(wxWindow* parent = nullptr, const std::string& details = {});
  int ShowModal() override;  // 6 go on, 7 stop
};

// OK/Cancel before taking away or changing an extender that devices use;
// the three texts by string id.
class CExtenderWarningDlg : public wxDialog {
 public:
  CExtenderWarningDlg(int textId, int detailId, int questionId, wxWindow* parent = nullptr);
  int DoModal() { return ShowModal(); }  // 1 go on
};

// Merge, replace or cancel a gallery import: 3, 4 or 2.
class CImportGalleryMsgDlg : public wxDialog {
 public:
  explicit CImportGalleryMsgDlg(wxWindow* parent = nullptr);

 private:
  void OnMerge(wxCommandEvent& event);
  void OnReplace(wxCommandEvent& event);
};

// One line of letters, digits and blanks.
class CInputStringDlg : public wxDialog {
 public:
  explicit CInputStringDlg(wxWindow* parent = nullptr, const wxString& title = "Name");
  std::string GetInputString() const { return m_text; }
  wxTextCtrl* GetEdit() const { return m_edit; }
  // Whether the last change removed characters (and beeped).
  bool LastChangeFiltered() const { return m_filtered; }

 private:
  void OnText(wxCommandEvent& event);
  void OnOk(wxCommandEvent& event);
  wxTextCtrl* m_edit = nullptr;
  std::string m_text;
  bool m_filtered = false;
};

// The editor's answers to the commands' questions, through the dialogs
// above. The shell installs it on every document's configuration.
class CEditorCommandPrompt : public ICommandPrompt {
 public:
  // The window the dialogs belong to (the main frame), asked each time.
  explicit CEditorCommandPrompt(std::function<wxWindow*()> parent = {})
      : m_parent(std::move(parent)) {}
  bool IsAliasWarningEnabled() override;
  int AskJumpWarning(const std::string& details) override;
  int AskExtenderWarning(int textId, int detailId, int questionId) override;
  void ShowMessage(int stringId) override;

 private:
  wxWindow* Parent() const { return m_parent ? m_parent() : nullptr; }
  std::function<wxWindow*()> m_parent;
};
