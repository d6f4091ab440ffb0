// The picture steps of the canvas's commands: import a picture for the
// selected button or panel, save a picture of the selection.
#include <wx/busyinfo.h>
#include <wx/filedlg.h>
#include <wx/msgdlg.h>
#include <wx/utils.h>

#include <algorithm>

#include "PageCommands.h"
#include "PageView.h"
#include "logbrook/Logbrook.h"
#include "misc/EditorRegistry.h"
#include "model/datamodel/ImageSource.h"
#include "model/undoredo/Command.h"
#include "viewmodel/widgets/PageWidget.h"
#ifdef KP_WITH_IMPORT_DIALOGS
#include "dialogs/common/ImportDialogs.h"
#endif

namespace {
// The wxWidgets filter format: pairs of a label and its patterns, divided by bars, with semicolons
// between patterns. The adjacent literals join into one string of four pairs, the first being the
// default choice.
constexpr const char* kPictureFilter =
    "All Image Files (*.bmp;*.png;*.jpg)|*.bmp;*.png;*.jpg|BMP Files (*.bmp)|*.bmp|"
    "PNG Files (*.png)|*.png|JPEG Files (*.jpg)|*.jpg";
}  // namespace

// The caller owns the returned picture. On failure the result is null and the half-loaded object
// is freed here; the reason is a reference into it, so it is read before the return. The log entry
// is written even when showMessage is false.
CImageSource* CPageCommands::LoadBitmapFile(const std::string& path, bool showMessage) {
  auto image = std::make_unique<CImageSource>();
  if (image->LoadFromFile(path)) return image.release();
  // The reason goes into the box too: the user can act on it.
  const std::string& why = image->GetLoadError();
  if (showMessage)
    wxMessageBox(
        wxString::Format("The picture could not be loaded (33138):\n%s", wxString::FromUTF8(path)) +
            (why.empty() ? wxString() : "\n\n" + wxString::FromUTF8(why)),
        "Kelvora Plus", wxOK | wxICON_ERROR, &m_view);
  KP_LOG(4, "CPageView::ImportBitmapFromFile", why.empty() ? path : path + ": " + why);
  return nullptr;
}

// Null stands for a cancelled dialog as well as a failed load. A failure has already been reported
// by LoadBitmapFile, so callers need no message of their own.
CImageSource* CPageCommands::ImportBitmapFromFile() {
#ifdef KP_WITH_IMPORT_DIALOGS
  // The import dialog: preview, several files, the last filter and folder.
  CImportBitmapDlg dialog(wxGetTopLevelParent(&m_view), "bmp", 0, kPictureFilter);
  // One picture is imported even if several files were chosen: the first.
  if (dialog.DoModal() != 1 || dialog.GetFileCount() == 0) return nullptr;
  return LoadBitmapFile(dialog.GetFileName(0), true);
#else
  // The same registry value that SaveImageToFile writes, so import and save share one folder.
  const std::string folder = CEditorRegistry::GetRegistryText("Last Image Insert Save Path");
  wxFileDialog dialog(wxGetTopLevelParent(&m_view), "Import Picture", wxString::FromUTF8(folder),
                      "", kPictureFilter, wxFD_OPEN | wxFD_FILE_MUST_EXIST);
  if (dialog.ShowModal() != wxID_OK) return nullptr;
  return LoadBitmapFile(dialog.GetPath().ToStdString(wxConvUTF8), true);
#endif
}

// Takes ownership of the picture and frees it on every return, including the early one without a
// page. The command therefore must not hold on to the pointer it is made from. A kind of 1 passes
// true to MakeImageCommand, other values false.
bool CPageCommands::InsertImage(CImageSource* image, int kind) {
  std::unique_ptr<CImageSource> owned(image);
  CPageWidget* page = m_view.GetCurrentPageWidget();
  if (!page || !owned) return false;
  std::unique_ptr<CCommand> command = page->MakeImageCommand(owned.get(), kind == 1);
  return command && m_view.SubmitCommand(std::move(command), true, false);
}

bool CPageCommands::InsertImageFromFile(int kind) {
  CImageSource* image = ImportBitmapFromFile();
  return image ? InsertImage(image, kind) : false;
}

bool CPageCommands::WriteImageFile(const CImageSource& image, const std::string& path) {
  const int type = image.GetImageType();
  // BMP and PNG are written as they are; any other type is converted. This goes with
  // SaveImageToFile, which offers such types as bmp, so the two tests have to change together.
  const bool convert = type != IMAGETYPE_BMP && type != IMAGETYPE_PNG;
  return image.SaveToFile(path, convert);
}

bool CPageCommands::SaveImageToFile(CImageSource* image) {
  if (!image || !image->IsValid()) return false;
  const int type = image->GetImageType();
  wxString extension = "bmp";
  wxString filter = "Bitmaps (*.bmp)|*.bmp";
  // A PNG gets its own extension and filter, a BMP its extension with the bitmap filter. Any third
  // type keeps both defaults and is offered as Picture.bmp.
  if (type == IMAGETYPE_BMP || type == IMAGETYPE_PNG) extension = image->GetTypeExtension();
  if (type == IMAGETYPE_PNG) filter = "PNG Files (*.png)|*.png";
  const std::string folder = CEditorRegistry::GetRegistryText("Last Image Insert Save Path");
#ifdef KP_WITH_IMPORT_DIALOGS
  CFileDialogExt dialog(false, extension, "Picture." + extension, wxFD_OVERWRITE_PROMPT, filter,
                        wxGetTopLevelParent(&m_view));
  dialog.SetDirectory(wxString::FromUTF8(folder));
#else
  wxFileDialog dialog(wxGetTopLevelParent(&m_view), "Save Picture", wxString::FromUTF8(folder),
                      "Picture." + extension, filter, wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
#endif
  if (dialog.ShowModal() != wxID_OK) return false;
  std::string path = dialog.GetPath().ToStdString(wxConvUTF8);
  // The folder is kept as the system names it: the next save and the image
  // import open there.
  const std::string remembered = canvas::GetFolderToRemember(path);
  // An empty result leaves the last good folder in place.
  if (!remembered.empty())
    CEditorRegistry::SetRegistryText("Last Image Insert Save Path", remembered);
  bool written = false;
  {
    // The inner block ends the busy cursor before the message box below can open.
    wxBusyCursor wait;
    written = WriteImageFile(*image, path);
  }
  if (!written)
    wxMessageBox("The picture could not be saved (33122).", "Kelvora Plus", wxOK | wxICON_WARNING,
                 &m_view);
  // False covers a failed write as well as the earlier exits for an invalid picture or a cancelled
  // dialog; the message appears for the failed write alone.
  return written;
}
