// The open-file dialogs of the imports and the button chooser.
#pragma once

#include <wx/choice.h>
#include <wx/dialog.h>
#include <wx/filedlg.h>
#include <wx/imaglist.h>
#include <wx/treectrl.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "DialogLogic.h"
#include "model/datamodel/ImageSource.h"

class CImageStatic;

// Open image files (several at once) with a preview of the file under the
// cursor. Refuses missing files and types other than BMP, PNG and JPG.
class CImportBitmapDlg : public wxFileDialog {
 public:
  CImportBitmapDlg(wxWindow* parent, const wxString& defaultExtension, long flags,
                   const wxString& filter);
  int ShowModal() override;  // wxID_OK once acceptable files were chosen
  int DoModal() { return ShowModal() == wxID_OK ? 1 : 2; }
  int GetFileCount() const { return static_cast<int>(m_paths.size()); }
  // A bad index throws std::out_of_range.
  std::string GetFileName(int index) const;

  // The check made when OK is pressed; false keeps the dialog open (after
  // message 33138). Public for the image page and the gallery, which
  // check files chosen elsewhere the same way.
  bool AcceptFiles(const std::vector<std::string>& paths);
  // Shows the file under the chooser's cursor in the preview.
  void UpdatePreview(CImageStatic* preview);

 private:
  wxString m_previewPath;
  std::vector<std::string> m_paths;
  std::unique_ptr<CImageSource> m_preview = std::make_unique<CImageSource>();
};

// An open or save dialog (a thumbnail view is the file chooser's own).
class CFileDialogExt : public wxFileDialog {
 public:
  CFileDialogExt(bool open, const wxString& defaultExtension, const wxString& fileName, long flags,
                 const wxString& filter, wxWindow* parent);
};

// The open dialog of the legacy and previous-generation imports.
class CImportFileDlg : public wxFileDialog {
 public:
  CImportFileDlg(const wxString& defaultExtension, const wxString& defaultName,
                 const wxString& filter, wxWindow* parent = nullptr);
};

// One open project as the button chooser lists it.
struct tagOpenProject {
  std::string pathName;
  CDataManager* configuration = nullptr;
};

enum : int {
  IDC_IMPORT_PROJECTS = 1235,
  IDC_IMPORT_TREE = 1236,
  IDC_IMPORT_NORMAL = 1237,
  IDC_IMPORT_PRESSED = 1238,
};

// Picks one button of any open project.
class CImportButtonDlg : public wxDialog {
 public:
  CImportButtonDlg(const std::vector<tagOpenProject>& projects, wxWindow* parent = nullptr);
  int DoModal() { return ShowModal(); }
  CButtonElement* GetButton() const { return m_chosen; }

  wxChoice* GetProjectList() const { return m_projects; }
  wxTreeCtrl* GetTree() const { return m_tree; }
  CImageStatic* GetNormalPreview() const { return m_normal; }
  CImageStatic* GetPressedPreview() const { return m_pressed; }
  // The button of a tree item, or null.
  CButtonElement* GetItemButton(const wxTreeItemId& item) const;

 private:
  void OnProject(wxCommandEvent& event);
  void OnSelection(wxTreeEvent& event);
  void OnOk(wxCommandEvent& event);
  void BuildTree();
  void ShowSelection();

  std::vector<tagOpenProject> m_list;
  wxChoice* m_projects = nullptr;
  wxTreeCtrl* m_tree = nullptr;
  CImageStatic* m_normal = nullptr;
  CImageStatic* m_pressed = nullptr;
  wxImageList m_images{16, 16, true, 8};
  CButtonElement* m_chosen = nullptr;
};
