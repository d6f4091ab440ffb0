/*
 * Lets the user pick image files or one button of an open project. The image chooser reopens the
 * file dialog until CheckImageFiles accepts the selection, then keeps the sorted paths for the
 * caller, while its preview follows the cursor by polling. In the button chooser a new project
 * rebuilds the tree, and a new tree selection decides the two pictures and whether OK is usable.
 * The button it hands out is a borrowed pointer that comes from the project's data and is not
 * deleted here.
 */
#include "ImportDialogs.h"

#include <wx/button.h>
#include <wx/dcmemory.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <stdexcept>

#include "codepage/include/codepage/WxCodePage.h"
#include "misc/EditorRegistry.h"
#include "misc/controls/ImageStatic.h"
#include "model/datamodel/ButtonElement.h"

namespace {

// Configuration and program texts are code-page bytes; paths are UTF-8.
wxString ImportText(const std::string& bytes) { return codepage::ToWx(bytes); }
wxString PathText(const std::string& path) { return wxString::FromUTF8(path.c_str(), path.size()); }

// Our own tree pictures in the order of the chooser's image list.
wxBitmap TreeIcon(int icon) {
  // One row per BTNICON value. The icon indexes this table without a check, so it must lie in 0 to
  // 7; a new icon needs a row here and a higher count in the button chooser's image loop.
  static const unsigned char colours[8][3] = {{230, 140, 20},  {40, 120, 220},  {150, 170, 200},
                                              {120, 60, 200},  {170, 170, 170}, {20, 150, 80},
                                              {250, 250, 250}, {220, 40, 40}};
  wxBitmap bitmap(16, 16);
  wxMemoryDC dc(bitmap);
  dc.SetBackground(*wxWHITE_BRUSH);
  dc.Clear();
  dc.SetPen(*wxBLACK_PEN);
  dc.SetBrush(wxBrush(wxColour(colours[icon][0], colours[icon][1], colours[icon][2])));
  if (icon <= BTNICON_TEMPLATE_DEVICE)
    dc.DrawRoundedRectangle(3, 1, 10, 14, 2);  // a remote
  else if (icon == BTNICON_BUTTON)
    dc.DrawEllipse(2, 4, 12, 8);
  else
    dc.DrawRectangle(1, 3, 14, 10);  // a page
  // The bitmap must leave the memory DC before it is used elsewhere, such as in an image list.
  dc.SelectObject(wxNullBitmap);
  return bitmap;
}

// Ties a tree item to its button. The tree control owns this object and deletes it with the item,
// but the button itself is only borrowed.
class CButtonItemData : public wxTreeItemData {
 public:
  explicit CButtonItemData(CButtonElement* button) : m_button(button) {}
  CButtonElement* m_button;
};

}  // namespace

// ------------------------------------------------------------------ image import

CImportBitmapDlg::CImportBitmapDlg(wxWindow* parent, const wxString& defaultExtension, long flags,
                                   const wxString& filter)
    : wxFileDialog(parent, "Import Image",
                   PathText(CEditorRegistry::GetRegistryText("Last Image Insert Save Path")), "",
                   filter,
                   flags | wxFD_OPEN | wxFD_MULTIPLE | wxFD_FILE_MUST_EXIST | wxRESIZE_BORDER) {
  (void)defaultExtension;  // the filter names the types
  // The stored index counts from one, so 3 selects filter 2 in wx's zero-based count. Zero selects
  // the first filter.
  const int index =
      static_cast<int>(CEditorRegistry::GetRegistryValue("Last ImageType Filter Index"));
  SetFilterIndex(index > 0 ? index - 1 : 0);
  // The preview of the file under the cursor, beside the chooser's list.
  SetExtraControlCreator([](wxWindow* holder) -> wxWindow* {
    auto* preview = new CImageStatic(holder, 1056, wxDefaultPosition, wxSize(160, 120));
    // wx sends update events repeatedly in idle time, which serves as a poll of the chooser's
    // cursor. The dialog is looked up through the window tree because the creator function
    // receives only the holder.
    preview->Bind(wxEVT_UPDATE_UI, [preview](wxUpdateUIEvent&) {
      if (auto* dialog = dynamic_cast<CImportBitmapDlg*>(wxGetTopLevelParent(preview)))
        dialog->UpdatePreview(preview);
    });
    return preview;
  });
}

// Runs on every poll, so an unchanged path returns at once. The path is remembered before loading,
// so a file that fails to load is not tried again until the cursor moves elsewhere.
void CImportBitmapDlg::UpdatePreview(CImageStatic* preview) {
  const wxString current = GetCurrentlySelectedFilename();
  if (current == m_previewPath) return;
  // A folder or type change leaves no file under the cursor: no preview.
  m_previewPath = current;
  // Headers only: the preview decodes what it shows, through the reader,
  // off this thread when that costs more than a moment.
  const bool loaded = !current.empty() && m_preview->LoadPreviewFromFile(current.utf8_string());
  preview->SetImage(loaded ? m_preview.get() : nullptr);
}

// Replaces m_paths only on success, so a refused choice leaves the earlier accepted paths as they
// were.
bool CImportBitmapDlg::AcceptFiles(const std::vector<std::string>& paths) {
  const tagImageChoice choice = CheckImageFiles(paths);
  if (!choice.accepted) {
    wxMessageBox(ImportText(LoadDialogString(IDS_BAD_IMAGE_FILES)), "Kelvora Plus",
                 wxOK | wxICON_ERROR, this);
    return false;
  }
  m_paths = choice.sorted;
  return true;
}

// Wraps the chooser's own modal call in a loop: OK with a refused file shows the message and opens
// the chooser again, while cancel leaves at once. The paths belong to this run only when it
// returns wxID_OK.
int CImportBitmapDlg::ShowModal() {
  int result = wxID_CANCEL;
  for (;;) {
    result = wxFileDialog::ShowModal();
    if (result != wxID_OK) break;
    wxArrayString chosen;
    GetPaths(chosen);
    std::vector<std::string> paths;
    for (const wxString& path : chosen) paths.push_back(path.utf8_string());
    if (AcceptFiles(paths)) break;  // else the dialog stays open
  }
  // Written after cancel as well as OK. One is added because the constructor subtracts it: filter
  // 0 is stored as 1.
  CEditorRegistry::SetRegistryValue("Last ImageType Filter Index",
                                    static_cast<std::uint32_t>(GetFilterIndex() + 1));
  return result;
}

std::string CImportBitmapDlg::GetFileName(int index) const {
  // The sign is tested before the cast, because -1 as std::size_t would become a huge index.
  if (index < 0 || index >= GetFileCount()) throw std::out_of_range("image file index");
  return m_paths[static_cast<std::size_t>(index)];
}

// ------------------------------------------------------------------ file dialogs

CFileDialogExt::CFileDialogExt(bool open, const wxString& defaultExtension,
                               const wxString& fileName, long flags, const wxString& filter,
                               wxWindow* parent)
    : wxFileDialog(parent, open ? "Open" : "Save As", "", fileName, filter,
                   flags | (open ? wxFD_OPEN : wxFD_SAVE)) {
  (void)defaultExtension;
}

CImportFileDlg::CImportFileDlg(const wxString& defaultExtension, const wxString& defaultName,
                               const wxString& filter, wxWindow* parent)
    : wxFileDialog(parent, "Import", "", defaultName, filter, wxFD_OPEN | wxFD_FILE_MUST_EXIST) {
  (void)defaultExtension;
}

// ------------------------------------------------------------------ button import

CImportButtonDlg::CImportButtonDlg(const std::vector<tagOpenProject>& projects, wxWindow* parent)
    : wxDialog(parent, 111, "Import Button", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_list(projects) {
  // Pictures go in by ascending BTNICON value, so the position in the list equals the icon number
  // that BuildTree passes to AppendItem.
  for (int i = 0; i < 8; ++i) m_images.Add(TreeIcon(i));
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  m_projects = new wxChoice(this, IDC_IMPORT_PROJECTS);
  for (const tagOpenProject& project : m_list) m_projects->Append(PathText(project.pathName));
  sizer->Add(m_projects, 0, wxALL | wxEXPAND, 10);
  auto* middle = new wxBoxSizer(wxHORIZONTAL);
  m_tree = new wxTreeCtrl(this, IDC_IMPORT_TREE, wxDefaultPosition, wxSize(260, 300),
                          wxTR_DEFAULT_STYLE | wxTR_HIDE_ROOT | wxTR_SINGLE);
  m_tree->SetFont(wxFontInfo(10).FaceName("Taviro"));
  m_tree->SetImageList(&m_images);
  middle->Add(m_tree, 1, wxEXPAND | wxRIGHT, 10);
  auto* previews = new wxBoxSizer(wxVERTICAL);
  m_normal = new CImageStatic(this, IDC_IMPORT_NORMAL, wxDefaultPosition, wxSize(140, 100));
  m_pressed = new CImageStatic(this, IDC_IMPORT_PRESSED, wxDefaultPosition, wxSize(140, 100));
  for (CImageStatic* preview : {m_normal, m_pressed}) {
    preview->SetBackgroundColor(*wxWHITE);
    previews->Add(preview, 0, wxBOTTOM, 10);
  }
  middle->Add(previews);
  sizer->Add(middle, 1, wxLEFT | wxRIGHT | wxEXPAND, 10);
  sizer->Add(CreateButtonSizer(wxOK | wxCANCEL), 0, wxALL | wxEXPAND, 10);
  SetSizerAndFit(sizer);
  FindWindow(wxID_OK)->Disable();

  m_projects->Bind(wxEVT_CHOICE, &CImportButtonDlg::OnProject, this);
  m_tree->Bind(wxEVT_TREE_SEL_CHANGED, &CImportButtonDlg::OnSelection, this);
  Bind(wxEVT_BUTTON, &CImportButtonDlg::OnOk, this, wxID_OK);

  std::vector<std::string> paths;
  for (const tagOpenProject& project : m_list) paths.push_back(project.pathName);
  const int index =
      ChooseProjectIndex(paths, CEditorRegistry::GetRegistryText("Gallery Last selected mvf"));
  // Selecting in code sends no choice event, so the tree is built directly. With no open project
  // the index is -1, the tree stays empty and OK stays disabled.
  if (index >= 0) {
    m_projects->SetSelection(index);
    BuildTree();
  }
}

CButtonElement* CImportButtonDlg::GetItemButton(const wxTreeItemId& item) const {
  if (!item.IsOk()) return nullptr;
  // Device and page nodes carry no item data; the cast of null gives null, so they yield no
  // button.
  auto* data = dynamic_cast<CButtonItemData*>(m_tree->GetItemData(item));
  return data ? data->m_button : nullptr;
}

void CImportButtonDlg::BuildTree() {
  m_tree->DeleteAllItems();
  const wxTreeItemId root = m_tree->AddRoot("");
  const int selection = m_projects->GetSelection();
  if (selection == wxNOT_FOUND) return;
  const std::vector<tagButtonTreeNode> nodes =
      BuildButtonTree(m_list[static_cast<std::size_t>(selection)].configuration);
  // A std::function rather than auto, because the lambda calls itself by name for the children. It
  // captures by reference and is used only inside this method.
  const std::function<void(const wxTreeItemId&, const tagButtonTreeNode&)> add =
      [&](const wxTreeItemId& parent, const tagButtonTreeNode& node) {
        const wxTreeItemId item =
            m_tree->AppendItem(parent, ImportText(node.text), node.icon, node.icon,
                               node.button ? new CButtonItemData(node.button) : nullptr);
        for (const tagButtonTreeNode& child : node.children) add(item, child);
      };
  for (const tagButtonTreeNode& node : nodes) add(root, node);
  wxTreeItemIdValue cookie;
  // Selecting the first device sends a selection event, which reaches ShowSelection through
  // OnSelection. An empty tree has nothing to select, so ShowSelection is called directly to drop
  // the former project's pictures and disable OK.
  const wxTreeItemId first = m_tree->GetFirstChild(root, cookie);
  if (first.IsOk())
    m_tree->SelectItem(first);
  else
    ShowSelection();
}

void CImportButtonDlg::OnProject(wxCommandEvent& /*event*/) {
  const int selection = m_projects->GetSelection();
  if (selection == wxNOT_FOUND) return;
  CEditorRegistry::SetRegistryText("Gallery Last selected mvf",
                                   m_list[static_cast<std::size_t>(selection)].pathName);
  BuildTree();
}

void CImportButtonDlg::ShowSelection() {
  CButtonElement* button = GetItemButton(m_tree->GetSelection());
  FindWindow(wxID_OK)->Enable(button != nullptr);
  m_normal->SetImage(button ? button->GetImageSource() : nullptr);
  m_pressed->SetImage(button ? button->GetImagePressedSource() : nullptr);
}

void CImportButtonDlg::OnSelection(wxTreeEvent& /*event*/) { ShowSelection(); }

void CImportButtonDlg::OnOk(wxCommandEvent& /*event*/) {
  // m_chosen is set only here, so GetButton stays null after a cancel. The event is not skipped,
  // so without a button the dialog stays open.
  m_chosen = GetItemButton(m_tree->GetSelection());
  if (!m_chosen) return;  // OK stands only on a button
  EndModal(wxID_OK);
}
