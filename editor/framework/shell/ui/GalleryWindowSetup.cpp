// The gallery window's dialogs in the editor: the one-line input, the image
// file chooser, the button chooser over the open projects and the
// application's questions and messages.
#include "GalleryWindowSetup.h"

#include "ChildFrame.h"
#include "EditorApp.h"
#include "MainFrame.h"
#include "dialogs/common/ImportDialogs.h"
#include "dialogs/common/SmallDialogs.h"
#include "gallery/ui/GalleryDialogs.h"
#include "gallery/ui/GalleryWindow.h"

namespace {

// Answers the gallery window's questions with the editor's own dialogs and prompt. The text and
// path parameters are written only after the user confirms, so a cancelled dialog leaves the
// caller's values as they were.
class CEditorGalleryDialogs : public gallery::IGalleryDialogs {
 public:
  bool AskText(wxWindow* parent, const std::string& title, std::string& text) override {
    CInputStringDlg dialog(parent, wxString::FromUTF8(title.c_str()));
    // The input dialog ends with its own result codes, not the toolkit's.
    if (dialog.ShowModal() != RESULT_OK) return false;
    text = dialog.GetInputString();
    return true;
  }
  bool ChooseImageFiles(wxWindow* parent, std::vector<std::string>& paths) override {
    CImportBitmapDlg dialog(parent, "bmp", 0,
                            "All Image Files (*.bmp;*.png;*.jpg)|*.bmp;*.png;*.jpg|BMP Files "
                            "(*.bmp)|*.bmp|PNG Files (*.png)|*.png|JPEG Files (*.jpg)|*.jpg");
    if (dialog.DoModal() != 1) return false;
    // The chosen files replace what the list held; they are not added to it.
    paths.clear();
    for (int i = 0; i < dialog.GetFileCount(); ++i) paths.push_back(dialog.GetFileName(i));
    return true;
  }
  CButtonElement* ChooseButton(wxWindow* parent) override {
    return wxGetApp().SelectGalleryButton(parent);
  }
  bool AskYes(wxWindow*, const std::string& text) override {
    // No and Cancel both come back as false, so the gallery sees a single kind of refusal.
    return wxGetApp().GetPrompt().AskYesNoCancel(0, text) == IShellPrompt::ANSWER_YES;
  }
  void ShowMessage(wxWindow*, const std::string& text, bool error) override {
    wxGetApp().GetPrompt().ShowMessage(0, text, error ? 1 : 0);
  }
};

}  // namespace

void InstallEditorGalleryWindow() {
  gallery::SetGalleryDialogs(std::make_shared<CEditorGalleryDialogs>());
  // The main frame is looked up when the gallery asks for it, not captured here.
  gallery::InstallGalleryWindow([]() -> wxWindow* { return wxGetApp().GetMainFrame(); });
}

// Collects one entry per project window that has a document. A project with an empty path is
// listed by its title instead.
CButtonElement* CEditorApp::SelectGalleryButton(wxWindow* parent) {
  std::vector<tagOpenProject> projects;
  if (m_frame)
    for (CChildFrame* child : m_frame->GetChildFrames())
      if (CEditorDoc* doc = child->GetDocument())
        projects.push_back({doc->GetPathName().empty() ? doc->GetTitle() : doc->GetPathName(),
                            doc->GetDataManager()});
  // Without an open project no dialog appears; the caller gets null, as it does for a cancelled
  // dialog.
  if (projects.empty()) return nullptr;
  CImportButtonDlg dialog(projects, parent);
  return dialog.DoModal() == wxID_OK ? dialog.GetButton() : nullptr;
}
