// The gallery window's sheet, its two pages and the window host that the
// gallery manager opens and closes it through.
#include "GalleryWindow.h"

#include <wx/bookctrl.h>
#include <wx/button.h>
#include <wx/display.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/utils.h>

#include <filesystem>
#include <system_error>

#include "GalleryDialogs.h"
#include "gallery/core/GalleryHost.h"
#include "codepage/include/codepage/WxCodePage.h"
#include "logbrook/Logbrook.h"
#include "misc/EditorRegistry.h"
#include "misc/controls/ImageStatic.h"

namespace gallery {

namespace {

// The function-local static is built on first use, so installing dialogs does not depend on the
// order in which source files initialise their globals.
std::shared_ptr<IGalleryDialogs>& DialogsSlot() {
  static std::shared_ptr<IGalleryDialogs> dialogs;
  return dialogs;
}

constexpr const char* TITLE = "Gallery";
// These strings are the storage keys themselves; a changed spelling would leave the value stored
// earlier unread.
constexpr const char* KEY_LEFT = "Gallery last left position";
constexpr const char* KEY_TOP = "Gallery last top position";
constexpr const char* KEY_TAB = "Gallery last selected tab";
constexpr const char* KEY_CATEGORY = "Gallery last selected category";

// Without installed dialogs the answer is No, so the deletions that ask through here do not go
// ahead unconfirmed.
bool AskYes(wxWindow* parent, const std::string& text) {
  IGalleryDialogs* d = GetGalleryDialogs();
  return d && d->AskYes(parent, text);
}

// Without installed dialogs the message is dropped silently; callers log separately where a record
// is wanted.
void Message(wxWindow* parent, const std::string& text, bool error) {
  if (IGalleryDialogs* d = GetGalleryDialogs()) d->ShowMessage(parent, text, error);
}

const char* EXISTS_TEXT = "A category of that name exists already.";

}  // namespace

void SetGalleryDialogs(std::shared_ptr<IGalleryDialogs> dialogs) {
  DialogsSlot() = std::move(dialogs);
}
// The pointer is borrowed from the slot: a later SetGalleryDialogs may destroy the object, so
// fetch it for each use instead of storing it.
IGalleryDialogs* GetGalleryDialogs() { return DialogsSlot().get(); }

// ------------------------------------------------------------------ pages

CGalPropPage::CGalPropPage(wxWindow* parent, CGalleryPropSheet* sheet)
    : wxPanel(parent, wxID_ANY), m_sheet(sheet) {}

// Becomes null once the sheet is detached, which is why the page methods test it before they reach
// for the bitmap or button manager.
CGalleryManager* CGalPropPage::GetManager() const { return m_sheet ? m_sheet->GetManager() : nullptr; }

// Both pages write the same two keys, so the stored category belongs to the stored tab. The values
// 0 and 1 match the order in which the sheet adds its pages.
void CGalPropPage::SaveSelection() {
  CEditorRegistry::SetRegistryValue(KEY_TAB, IsBitmapPage() ? 0 : 1);
  CEditorRegistry::SetRegistryText(KEY_CATEGORY, m_tree->GetSelectedText());
}

// Both pages share this handler; IsBitmapPage, CategoryExists and AddCategory supply the
// differences between images and buttons.
void CGalPropPage::OnNewCategory(wxCommandEvent&) {
  IGalleryDialogs* d = GetGalleryDialogs();
  std::string name;
  // The manager is tested before the dialog opens, and CategoryExists and AddCategory below rely
  // on that test because they do not repeat it.
  if (!GetManager() || !d || !d->AskText(this, "New category", name)) return;
  // Letters, digits and blanks, as a rename keeps.
  name = TrimBoth(FilterCategoryName(name));
  // Filtering comes before trimming because it can expose new blanks: "- Icons" becomes " Icons",
  // then "Icons". A new name therefore cannot begin with a blank as " All" does. A name such as
  // "!!" ends here without a message.
  if (name.empty()) return;
  if (CategoryExists(name)) {
    KP_LOG(IsBitmapPage() ? 1 : 2,
           IsBitmapPage() ? "CGalBitmapPropPage::OnNewCat" : "CGalButtonPropPage::OnNewCat",
           IsBitmapPage() ? "Attempted to add an already existing bitmap category"
                          : "Attempted to add an already existing button category");
    Message(this, EXISTS_TEXT, true);
    // The user is taken to the category that already has the name, so the refused request still
    // ends where it was heading.
    const wxTreeItemId existing = m_tree->FindCategory(name);
    if (existing.IsOk()) {
      m_tree->SelectItem(existing);
      m_tree->EnsureVisible(existing);
      m_tree->SetFocus();
    }
    return;
  }
  const long id = AddCategory(name);
  // A negative id means that the manager added nothing, so the tree is left as it was.
  if (id < 0) {
    if (IsBitmapPage()) KP_LOG(4, "CGalBitmapPropPage::OnNewCat", "Could not add bitmap category.");
    return;
  }
  const wxTreeItemId item = m_tree->AddCategory(id, name);
  // Selecting the new item raises the tree's selection event, and through it OnCategoryChanged
  // shows the new category's list.
  m_tree->SelectItem(item);
  m_tree->EnsureVisible(item);
  m_tree->SetFocus();
}

namespace {
// Tree, list and the column of buttons and previews beside them.
wxBoxSizer* PageLayout(wxWindow* tree, wxWindow* list, wxSizer* column) {
  // The sizer has no owner until the caller hands it to SetSizer; from then on the page deletes it
  // together with the nested column.
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  row->Add(tree, 0, wxEXPAND | wxALL, 5);
  // Only the list has a proportion above 0, so it alone takes up extra width when the sheet is
  // resized.
  row->Add(list, 1, wxEXPAND | wxALL, 5);
  row->Add(column, 0, wxEXPAND | wxALL, 5);
  return row;
}
}  // namespace

// Bitmaps page.

CGalBitmapPropPage::CGalBitmapPropPage(wxWindow* parent, CGalleryPropSheet* sheet)
    : CGalPropPage(parent, sheet) {
  // The controls are children of the page, so wxWidgets destroys them with it; the member pointers
  // only refer to them.
  m_tree = new CCategoriesTreeCtrl(this, this);
  m_list = new CODBitmapsListBox(this, this);
  auto* column = new wxBoxSizer(wxVERTICAL);
  auto* newCat = new wxButton(this, IDC_GALLERY_NEW_CATEGORY, "&New category...");
  m_import = new wxButton(this, IDC_GALLERY_IMPORT, "&Import images...");
  m_preview = new CImageStatic(this, IDC_GALLERY_PREVIEW, wxDefaultPosition, wxSize(160, 140));
  m_preview->SetFrame(true);
  column->Add(newCat, 0, wxEXPAND | wxBOTTOM, 5);
  column->Add(m_import, 0, wxEXPAND | wxBOTTOM, 10);
  column->Add(new wxStaticText(this, wxID_ANY, "Preview"), 0, wxBOTTOM, 2);
  column->Add(m_preview, 1, wxEXPAND);
  SetSizer(PageLayout(m_tree, m_list, column));
  newCat->Bind(wxEVT_BUTTON, &CGalBitmapPropPage::OnNewCategory, this);
  m_import->Bind(wxEVT_BUTTON, &CGalBitmapPropPage::OnImport, this);
  // The handlers use the preview, the import button and the list, so all of these are created
  // before the events are bound and the tree is filled.
  m_tree->Bind(wxEVT_TREE_SEL_CHANGED, [this](wxTreeEvent&) { OnCategoryChanged(); });
  m_list->Bind(wxEVT_LISTBOX, [this](wxCommandEvent&) { ShowListSelection(); });
  if (CGalleryManager* m = GetManager(); m && m->GetBitmapManager())
    m_tree->Fill(m->GetBitmapManager()->GetCategories());
}

// Dereferences the manager without a test, so a caller must have checked GetManager() first, as
// OnNewCategory and RenameCategory do.
bool CGalBitmapPropPage::CategoryExists(const std::string& name) {
  return GetManager()->GetBitmapManager()->CategoryExists(name);
}

long CGalBitmapPropPage::AddCategory(const std::string& name) {
  return GetManager()->GetBitmapManager()->AddBitmapCategory(name);
}

void CGalBitmapPropPage::OnCategoryChanged() {
  // The preview lets go of its image before the list changes.
  m_preview->SetImage(nullptr);
  m_preview->Refresh();
  // Import stays off unless a real category turns out to be selected below, so the early return
  // also leaves it disabled.
  m_import->Enable(false);
  CGalleryManager* m = GetManager();
  if (!m || !m->GetBitmapManager()) {
    m_list->SetItems({});
    return;
  }
  // The rows are about to be replaced, so the name picked from the old ones is cleared;
  // ShowListSelection sets it again when a row is chosen.
  m->SetSelectedBitmapName("");
  const wxTreeItemId item = m_tree->GetSelection();
  std::vector<CGalleryListBox::tagItem> items;
  if (!item.IsOk()) {
    KP_LOG(4, "CGalBitmapPropPage::OnSelchangedCategories",
           "Error retrieving selected category handle");
  } else if (m_tree->GetItemCategory(item) == CATEGORY_ALL) {
    // " All" lists every image but leaves Import disabled, since an imported file needs one
    // category to go into.
    for (const auto& b : m->GetBitmapManager()->GetBitmaps().Items())
      items.push_back({b->GetId(), b->GetFileName()});
  } else {
    m_import->Enable(true);
    for (CGalleryBitmap* b : m->GetBitmapManager()->GetBitmapsOfCategory(m_tree->GetItemCategory(item)))
      items.push_back({b->GetId(), b->GetFileName()});
  }
  // With no valid tree selection `items` is still empty, so the list is cleared instead of showing
  // the previous category.
  m_list->SetItems(std::move(items));
}

void CGalBitmapPropPage::ShowLastItem() {
  m_list->SetFocus();
  m_list->SelectLast();
  // Called directly so that the preview and the manager's selected name follow the new row without
  // depending on a list event.
  ShowListSelection();
}

void CGalBitmapPropPage::ShowListSelection() {
  CGalleryManager* m = GetManager();
  const int n = m_list->GetSelection();
  // With no row selected nothing changes here; callers that remove an image have to clear the
  // preview themselves.
  if (!m || !m->GetBitmapManager() || n < 0) return;
  const std::string name = m_list->GetItems()[n].text;
  // This is how the choice leaves the window: the picker returns only OK or Cancel, and the name
  // stays with the manager.
  m->SetSelectedBitmapName(name);
  if (name.empty()) {
    KP_LOG(4, "CGalBitmapPropPage::OnSelchangeListBitmaps", "Attempted to draw bitmap with NULL path");
    return;
  }
  CGalleryBitmap* image = m->GetBitmapManager()->FindBitmap(name);
  if (!image) KP_LOG(4, "CGalBitmapPropPage::OnSelchangeListBitmaps", "Could not get image source pointer.");
  // A failed lookup passes null on, which empties the preview instead of leaving the previous
  // image in it.
  m_preview->SetImage(image);
  m_preview->Refresh();
}

bool CGalBitmapPropPage::DeleteCategory(long id) {
  if (!GetManager() || !AskYes(this, "Delete this category with all its images?")) return false;
  // Preview and list let go before the deletion, because both may refer to images of the category
  // that is about to disappear. A declined question returns earlier and leaves them as they are.
  m_preview->SetImage(nullptr);
  m_list->SetItems({});
  return GetManager()->GetBitmapManager()->DeleteBitmapCategory(id);
}

bool CGalBitmapPropPage::RenameCategory(long id, const std::string& name) {
  if (!GetManager()) return false;
  // The name is compared with all existing categories, and a taken one leaves the category under
  // its old name.
  if (CategoryExists(name)) {
    Message(this, EXISTS_TEXT, true);
    return false;
  }
  return GetManager()->GetBitmapManager()->RenameCategory(id, name);
}

// With `ask` false the image goes without a question. False is returned both for a declined
// question and for a failed deletion.
bool CGalBitmapPropPage::DeleteBitmap(long id, bool ask) {
  if (!GetManager()) return false;
  if (ask && !AskYes(this, "Delete this image from the gallery?")) return false;
  // The preview must not show an image that is about to go.
  if (m_preview->GetImage() == GetManager()->GetBitmapManager()->GetBitmap(id))
    m_preview->SetImage(nullptr);
  if (!GetManager()->GetBitmapManager()->DeleteBitmap(id)) {
    KP_LOG(4, "CGalBitmapPropPage::DeleteBitmap", "Could not delete bitmap.");
    return false;
  }
  // The row goes only after the manager has deleted the image, so a failure keeps the list in step
  // with the gallery. The call after it shows whatever row is selected now, if there is one.
  m_list->RemoveId(id);
  ShowListSelection();
  return true;
}

bool CGalBitmapPropPage::AddDraggedBitmap(long category, CGalleryBitmap& image) {
  if (!GetManager()) return false;
  // This overload reports failure as -1. The page's list is not refreshed here, unlike in
  // AddDraggedButton.
  if (GetManager()->GetBitmapManager()->AddBitmap(category, image) == -1) {
    KP_LOG(4, "CGalBitmapPropPage::AddDraggedBitmap", "Add bitmap failed.");
    return false;
  }
  return true;
}

void CGalBitmapPropPage::OnImport(wxCommandEvent&) {
  IGalleryDialogs* d = GetGalleryDialogs();
  std::vector<std::string> paths;
  if (!d || !d->ChooseImageFiles(this, paths)) return;
  // The dialog only supplies the paths; ImportFiles checks the manager and the category itself and
  // can be called without any dialog.
  ImportFiles(paths);
}

// Each path is handled on its own: a failure is noted and the loop goes on, so one bad file does
// not stop the others.
void CGalBitmapPropPage::ImportFiles(const std::vector<std::string>& paths) {
  CGalleryManager* m = GetManager();
  const long category = m_tree->GetSelectedCategory();
  if (!m || !m->GetBitmapManager() || category == CATEGORY_ALL) return;
  CGalleryBitmapManager* bitmaps = m->GetBitmapManager();
  bool addFailed = false;
  std::vector<std::string> skipped;
  for (const std::string& path : paths) {
    // The id is needed before the copy because the file name is built from it: id 12 and
    // "Logo.PNG" give "bmp12.png". The same id then registers the image, which ties the entry to
    // its file.
    const long id = bitmaps->GetNewBitmapId();
    const std::string name = ImportedBitmapName(path, id);
    std::error_code ec;
    // An empty name means that the file type was refused, so nothing is copied for it.
    bool copied = !name.empty();
    if (copied) {
      // Both calls report through `ec` instead of throwing. A folder that could not be created
      // needs no test of its own, because the copy into it then fails too.
      std::filesystem::create_directories(GalleryBitmapsFolder(), ec);
      copied = std::filesystem::copy_file(path, GalleryBitmapsFolder() / name,
                                          std::filesystem::copy_options::overwrite_existing, ec);
    }
    if (!copied) {
      KP_LOG(4, "CGalBitmapPropPage::OnImport", "Copy file failed on import.");
      // Refused types and failed copies end up in the same list, which is shown to the user by
      // path after the loop.
      skipped.push_back(path);
      continue;
    }
    // Here the copy has succeeded but the gallery did not accept the entry; that is counted apart
    // and reported as an error without file names.
    if (!bitmaps->AddBitmap(id, category, name)) {
      addFailed = true;
      continue;
    }
    m_list->AppendItem(id, name);
    m_list->SetFocus();
    // Each success selects its own row, so after several files the last one imported is selected
    // and previewed.
    m_list->SelectLast();
    ShowListSelection();
  }
  // Reporting after the loop limits the user to two messages, however many files failed.
  if (addFailed) Message(this, "Not every image could be imported into the gallery.", true);
  if (!skipped.empty()) Message(this, DescribeSkippedFiles(skipped), false);
}

// Releases what the page shows of the manager's images; the sheet calls this before it drops its
// manager pointer.
void CGalBitmapPropPage::Detach() {
  m_preview->SetImage(nullptr);
  m_list->SetItems({});
  m_list->ForgetThumbnails();
}

// Buttons page.

CGalButtonPropPage::CGalButtonPropPage(wxWindow* parent, CGalleryPropSheet* sheet)
    : CGalPropPage(parent, sheet) {
  m_tree = new CCategoriesTreeCtrl(this, this);
  m_list = new CODButtonsListBox(this, this);
  auto* column = new wxBoxSizer(wxVERTICAL);
  auto* newCat = new wxButton(this, IDC_GALLERY_NEW_CATEGORY, "&New category...");
  m_import = new wxButton(this, IDC_GALLERY_IMPORT, "&Import a button...");
  m_setDefault = new wxButton(this, IDC_GALLERY_SET_DEFAULT, "Set as &default");
  m_default =
      new CImageStatic(this, IDC_GALLERY_DEFAULT_PREVIEW, wxDefaultPosition, wxSize(160, 110));
  m_default->SetFrame(true);
  column->Add(newCat, 0, wxEXPAND | wxBOTTOM, 5);
  column->Add(m_import, 0, wxEXPAND | wxBOTTOM, 5);
  column->Add(m_setDefault, 0, wxEXPAND | wxBOTTOM, 10);
  column->Add(new wxStaticText(this, wxID_ANY, "Default button"), 0, wxBOTTOM, 2);
  column->Add(m_default, 1, wxEXPAND);
  SetSizer(PageLayout(m_tree, m_list, column));
  newCat->Bind(wxEVT_BUTTON, &CGalButtonPropPage::OnNewCategory, this);
  m_import->Bind(wxEVT_BUTTON, &CGalButtonPropPage::OnImport, this);
  m_setDefault->Bind(wxEVT_BUTTON, &CGalButtonPropPage::OnSetDefault, this);
  m_tree->Bind(wxEVT_TREE_SEL_CHANGED, [this](wxTreeEvent&) { OnCategoryChanged(); });
  // No row is selected yet, so there is nothing to make the default; OnCategoryChanged disables
  // the button again for the same reason.
  m_setDefault->Enable(false);
  if (CGalleryManager* m = GetManager(); m && m->GetButtonManager())
    m_tree->Fill(m->GetButtonManager()->GetCategories());
  // Comes last because it needs m_default, and it has to run even without a manager so that the
  // preview gets its "No Default Button" caption.
  DrawDefaultButtonPreview();
}

bool CGalButtonPropPage::CategoryExists(const std::string& name) {
  return GetManager()->GetButtonManager()->CategoryExists(name);
}

long CGalButtonPropPage::AddCategory(const std::string& name) {
  return GetManager()->GetButtonManager()->AddButtonCategory(name);
}

void CGalButtonPropPage::OnCategoryChanged() {
  m_setDefault->Enable(false);
  RefreshButtonListBox();
}

void CGalButtonPropPage::ShowLastItem() {
  m_list->SetFocus();
  m_list->SelectLast();
}

// Rebuilds the rows from the tree's selection and the manager's present contents, so it serves
// both a change of category and a newly added button.
void CGalButtonPropPage::RefreshButtonListBox() {
  CGalleryManager* m = GetManager();
  std::vector<CGalleryListBox::tagItem> items;
  const wxTreeItemId item = m_tree->GetSelection();
  if (!m || !m->GetButtonManager()) {
    m_list->SetItems({});
    return;
  }
  if (!item.IsOk()) {
    KP_LOG(4, "CGalButtonPropPage::RefreshButtonListBox",
           "Could not get selected button category handle.");
  } else if (m_tree->GetItemCategory(item) == CATEGORY_ALL) {
    // " All" cannot receive an imported button, so Import is switched off here and on again for a
    // real category.
    m_import->Enable(false);
    for (const auto& b : m->GetButtonManager()->GetButtons())
      items.push_back({b->GetButtonId(), b->GetLabel()});
  } else {
    m_import->Enable(true);
    for (CGalleryButton* b : m->GetButtonManager()->GetButtonsOfCategory(m_tree->GetItemCategory(item)))
      items.push_back({b->GetButtonId(), b->GetLabel()});
  }
  m_list->SetItems(std::move(items));
}

// A missing default button and one without an image end the same way, with a log entry and an
// empty, captioned preview.
void CGalButtonPropPage::DrawDefaultButtonPreview() {
  CGalleryManager* m = GetManager();
  CGalleryButton* button = m && m->GetButtonManager() ? m->GetButtonManager()->GetDefaultButton()
                                                      : nullptr;
  if (!button) {
    KP_LOG(2, "CGalButtonPropPage::DrawDefaultButtonPreview", "Default button pointer equal to NULL.");
    ClearDefaultButtonPreview();
    return;
  }
  if (!button->GetImageSource()) {
    KP_LOG(2, "CGalButtonPropPage::DrawDefaultButtonPreview",
           "Default button returned NULL image pointer.");
    ClearDefaultButtonPreview();
    return;
  }
  // The preview now refers to the button's own image source, which is why the deleting methods
  // clear it before they remove the default button.
  m_default->SetImage(button->GetImageSource());
  m_default->SetTransparency(button->GetTransparency());
  m_default->SetCaption(button->GetLabel());
  m_default->Refresh();
}

void CGalButtonPropPage::ClearDefaultButtonPreview() {
  m_default->SetImage(nullptr);
  m_default->SetCaption("No Default Button");
  m_default->Refresh();
}

bool CGalButtonPropPage::DeleteCategory(long id) {
  CGalleryManager* m = GetManager();
  if (!m || !AskYes(this, "Delete this category with all its buttons?")) return false;
  // Read before the deletion, since afterwards the manager may no longer know where the default
  // button was.
  const long defaultCategory = m->GetButtonManager()->GetDefaultButtonCategoryId();
  // The default preview may show a button of that category: it goes first.
  if (defaultCategory == id) m_default->SetImage(nullptr);
  m_list->SetItems({});
  const bool ok = m->GetButtonManager()->DeleteButtonCategory(id);
  // The preview was emptied in advance, so it is settled now: captioned as empty after a success,
  // drawn again when the deletion failed and the button may still be there.
  if (defaultCategory == id) {
    if (ok)
      ClearDefaultButtonPreview();
    else
      DrawDefaultButtonPreview();
  }
  return ok;
}

bool CGalButtonPropPage::RenameCategory(long id, const std::string& name) {
  if (!GetManager()) return false;
  if (CategoryExists(name)) {
    Message(this, EXISTS_TEXT, true);
    return false;
  }
  return GetManager()->GetButtonManager()->RenameCategory(id, name);
}

bool CGalButtonPropPage::DeleteButton(long id, bool ask) {
  CGalleryManager* m = GetManager();
  if (!m) return false;
  if (ask && !AskYes(this, "Delete this button from the gallery?")) return false;
  // The default id is taken before the deletion and used on both sides of it: first to release the
  // image, then to decide between clearing and redrawing the preview.
  const long defaultId = m->GetButtonManager()->GetDefaultButtonId();
  if (defaultId == id) m_default->SetImage(nullptr);
  const bool ok = m->GetButtonManager()->DeleteButton(id);
  if (defaultId == id) {
    if (ok)
      ClearDefaultButtonPreview();
    else
      DrawDefaultButtonPreview();
  }
  if (ok) m_list->RemoveId(id);
  return ok;
}

// Hands the default role to the button added last when `fromId` holds it. If default button 7 was
// dropped and its copy got id 12, MoveDefault(7) makes 12 the default. It has to run after
// AddDraggedButton and while the manager still names `fromId` as the default.
void CGalButtonPropPage::MoveDefault(long fromId) {
  CGalleryManager* m = GetManager();
  if (!m || m_lastAddedId < 0) return;
  if (m->GetButtonManager()->GetDefaultButtonId() != fromId) return;
  if (m->GetButtonManager()->SetDefaultButton(m_lastAddedId)) DrawDefaultButtonPreview();
}

bool CGalButtonPropPage::AddDraggedButton(long category, CButtonElement& button) {
  CGalleryManager* m = GetManager();
  if (!m || !m->GetButtonManager()->AddButton(category, button)) {
    KP_LOG(4, "CGalButtonPropPage::AddDraggedButton", "Could not add dragged button.");
    return false;
  }
  // The last entry is taken as the new button, which relies on the manager appending at the end. A
  // failed add returns earlier and keeps the previous id.
  m_lastAddedId = m->GetButtonManager()->GetButtons().back()->GetButtonId();
  RefreshButtonListBox();
  return true;
}

void CGalButtonPropPage::OnImport(wxCommandEvent&) {
  IGalleryDialogs* d = GetGalleryDialogs();
  const long category = m_tree->GetSelectedCategory();
  if (!d || category == CATEGORY_ALL) return;
  CButtonElement* chosen = d->ChooseButton(this);
  // A cancelled choice stops before anything is added, and a failed add leaves the list's
  // selection alone.
  if (!chosen || !AddDraggedButton(category, *chosen)) return;
  ShowLastItem();
}

void CGalButtonPropPage::OnSetDefault(wxCommandEvent&) {
  CGalleryManager* m = GetManager();
  const long id = m_list->GetSelectedId();
  // A negative id means that no row is selected.
  if (!m || id < 0) return;
  if (m->GetButtonManager()->SetDefaultButton(id)) DrawDefaultButtonPreview();
}

void CGalButtonPropPage::Detach() {
  m_default->SetImage(nullptr);
  m_list->SetItems({});
  m_list->ForgetThumbnails();
}

// ------------------------------------------------------------------ sheet

CGalleryPropSheet::CGalleryPropSheet(wxWindow* parent, CGalleryManager* manager, bool picker)
    : m_manager(manager), m_picker(picker) {
  // The base class is set up in two steps: the book control and the buttons used below exist only
  // after Create.
  Create(parent, wxID_ANY, TITLE, wxDefaultPosition, wxDefaultSize,
         wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER, GALLERY_WINDOW_NAME);
  CreateButtons(picker ? (wxOK | wxCANCEL) : wxCLOSE);
  wxBookCtrlBase* book = GetBookCtrl();
  m_bitmaps = new CGalBitmapPropPage(book, this);
  book->AddPage(m_bitmaps, "Bitmaps");
  // The picker chooses images only, so it has no buttons page, and code that walks both pages must
  // allow for a null m_buttons.
  if (!picker) {
    m_buttons = new CGalButtonPropPage(book, this);
    book->AddPage(m_buttons, "Buttons");
  }
  LayoutDialog();
  SetSize(wxSize(760, 460));
  // Needs the pages and their filled trees. PlaceWindow follows SetSize because centring depends
  // on the final size.
  RestoreSelection();
  PlaceWindow();
  Bind(wxEVT_CLOSE_WINDOW, &CGalleryPropSheet::OnClose, this);
  Bind(wxEVT_BUTTON, &CGalleryPropSheet::OnOk, this, wxID_OK);
  Bind(wxEVT_BUTTON, &CGalleryPropSheet::OnCancel, this, wxID_CANCEL);
  // The Close button goes through Close(), so it runs the same saving and detaching in OnClose as
  // the title bar does.
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Close(); }, wxID_CLOSE);
  // Enter and Escape while a category is renamed end the rename only.
  Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& event) {
    const int key = event.GetKeyCode();
    if (key == WXK_RETURN || key == WXK_ESCAPE || key == WXK_NUMPAD_ENTER) {
      for (CGalPropPage* page : {static_cast<CGalPropPage*>(m_bitmaps),
                                 static_cast<CGalPropPage*>(m_buttons)}) {
        // An edit control exists only while a label is being edited; otherwise the key travels on
        // to the dialog.
        if (page && page->GetTree()->GetEditControl()) {
          // The second argument discards the edit, so Escape drops the text and Enter keeps it.
          // Returning without Skip() keeps the key from also pressing the dialog's default or
          // Cancel button.
          page->GetTree()->EndEditLabel(page->GetTree()->GetSelection(), key == WXK_ESCAPE);
          return;
        }
      }
    }
    event.Skip();
  });
}

void CGalleryPropSheet::PlaceWindow() {
  // Coordinates are stored as unsigned 32-bit values. The cast brings negative ones back: -1200 is
  // stored as 4294966096 and read as -1200 again, as happens with a display left of the main one.
  const auto left = static_cast<std::int32_t>(CEditorRegistry::GetRegistryValue(KEY_LEFT));
  const auto top = static_cast<std::int32_t>(CEditorRegistry::GetRegistryValue(KEY_TOP));
  // Both this corner and a point 40 pixels right and 20 down must lie on a display, so a window
  // with only a sliver visible is centred as well.
  const wxPoint stored(left, top);
  // A stored place off every display (a display removed since) comes back
  // onto the main one.
  if (wxDisplay::GetFromPoint(stored) == wxNOT_FOUND ||
      wxDisplay::GetFromPoint(stored + wxPoint(40, 20)) == wxNOT_FOUND) {
    CentreOnScreen();
  } else {
    Move(stored);
  }
}

void CGalleryPropSheet::SaveWindowPosition() {
  const wxPoint p = GetPosition();
  CEditorRegistry::SetRegistryValue(KEY_LEFT, static_cast<std::uint32_t>(p.x));
  CEditorRegistry::SetRegistryValue(KEY_TOP, static_cast<std::uint32_t>(p.y));
}

void CGalleryPropSheet::SaveSelection() {
  // Does nothing once the sheet is detached, so it must be called before Detach.
  if (!m_manager) return;
  wxWindow* current = GetBookCtrl()->GetCurrentPage();
  if (auto* page = dynamic_cast<CGalPropPage*>(current)) page->SaveSelection();
}

void CGalleryPropSheet::RestoreSelection() {
  wxBookCtrlBase* book = GetBookCtrl();
  if (book->GetPageCount() == 0) return;
  const std::string category = CEditorRegistry::GetRegistryText(KEY_CATEGORY);
  const long tab = static_cast<std::int32_t>(CEditorRegistry::GetRegistryValue(KEY_TAB));
  // The tab may come from the other form of the sheet: a stored 1 in the picker, which has one
  // page, falls back to 0.
  const int page = RestoreTab(tab, static_cast<int>(book->GetPageCount()));
  book->SetSelection(static_cast<size_t>(page));
  for (CGalPropPage* p : {static_cast<CGalPropPage*>(m_bitmaps),
                          static_cast<CGalPropPage*>(m_buttons)}) {
    if (!p) continue;
    CCategoriesTreeCtrl* tree = p->GetTree();
    const std::vector<wxTreeItemId> items = tree->GetTopItems();
    if (items.empty()) continue;
    // Only the page that was open takes the stored category.
    const bool open = book->GetPage(static_cast<size_t>(page)) == p;
    // The index found among the texts is used on `items`, so both tree calls must list the items
    // in the same order.
    const std::size_t index = open ? RestoreCategoryIndex(tree->GetTopTexts(), category) : 0;
    tree->SelectItem(items[index]);
    // Called explicitly so that the list is filled even if the item was selected already and no
    // event came.
    p->OnCategoryChanged();
  }
}

// The pages go first, while they can still reach the manager; after the last line their
// GetManager() returns null.
void CGalleryPropSheet::Detach() {
  if (m_bitmaps) m_bitmaps->Detach();
  if (m_buttons) m_buttons->Detach();
  m_manager = nullptr;
}

void CGalleryPropSheet::OnClose(wxCloseEvent& event) {
  if (m_picker) {
    // The window manager's close is Cancel.
    wxCommandEvent cancel(wxEVT_BUTTON, wxID_CANCEL);
    // The picker lives on the stack of RunPicker, so it only ends its modal loop here and must not
    // be destroyed.
    OnCancel(cancel);
    (void)event;
    return;
  }
  // Position and selection are saved while the manager is still set, because SaveSelection ignores
  // a detached sheet.
  SaveWindowPosition();
  SaveSelection();
  // Kept in a local because Detach clears the member, and the manager still has to be told that
  // its window is gone.
  CGalleryManager* manager = m_manager;
  Detach();
  if (manager) manager->ClearWindow();
  // The host forgets its pointer before the sheet is destroyed, so GetGalleryBrowser cannot hand
  // out a dying window.
  if (m_onClosed) m_onClosed();
  Destroy();
}

void CGalleryPropSheet::OnOk(wxCommandEvent&) {
  SaveWindowPosition();
  SaveSelection();
  // EndModal is valid only for a dialog shown with ShowModal, hence the test.
  if (IsModal()) EndModal(wxID_OK);
}

// Cancel keeps the window's place but not the tab and category, which only OK stores in the
// picker.
void CGalleryPropSheet::OnCancel(wxCommandEvent&) {
  SaveWindowPosition();
  if (IsModal()) EndModal(wxID_CANCEL);
}

// ------------------------------------------------------------ window host

namespace {

// Runs the same sheet in two ways: as a modal picker on the stack, and as a modeless browser on
// the heap whose address is kept until it closes.
class CGalleryWindowHost : public IGalleryWindowHost {
 public:
  explicit CGalleryWindowHost(std::function<wxWindow*()> parent) : m_parent(std::move(parent)) {}

  int RunPicker(CGalleryManager& manager) override {
    CGalleryPropSheet picker(Parent(), &manager, true);
    // The result is 1 for OK and 2 for any other ending. The chosen image is not part of it; its
    // name was left with the manager.
    const int result = picker.ShowModal() == wxID_OK ? 1 : 2;
    // Detaching before the local sheet is destroyed releases the images while the manager is
    // certainly still there.
    picker.Detach();
    return result;
  }

  bool OpenBrowser(CGalleryManager& manager) override {
    auto* sheet = new CGalleryPropSheet(Parent(), &manager, false);
    sheet->SetOnClosed([this, sheet] {
      // The comparison keeps the closing of an earlier sheet from erasing the pointer to a newer
      // one. The lambda holds `this`, so the host must outlive the sheet.
      if (m_browser == sheet) m_browser = nullptr;
    });
    m_browser = sheet;
    sheet->Show();
    return true;
  }

  void CloseBrowser(CGalleryManager&) override {
    CGalleryPropSheet* sheet = m_browser;
    // Cleared first, so Browser() already answers null while the sheet is being taken down.
    m_browser = nullptr;
    if (!sheet) return;
    // The same order as in OnClose, saving before detaching, but without ClearWindow, since the
    // manager itself is closing the window.
    sheet->SaveWindowPosition();
    sheet->SaveSelection();
    sheet->Detach();
    // Destroy may delete the window only later, from the event loop, so it is hidden at once.
    sheet->Hide();
    sheet->Destroy();
  }

  // Busy cursor calls nest, so each BeginWait needs its own EndWait.
  void BeginWait() override { wxBeginBusyCursor(); }
  void EndWait() override { wxEndBusyCursor(); }

  CGalleryPropSheet* Browser() const { return m_browser; }

 private:
  // The parent is asked for at every opening, so the sheet gets the window that is current then;
  // an empty function gives no parent.
  wxWindow* Parent() const { return m_parent ? m_parent() : nullptr; }
  std::function<wxWindow*()> m_parent;
  CGalleryPropSheet* m_browser = nullptr;
};

std::shared_ptr<CGalleryWindowHost>& HostSlot() {
  static std::shared_ptr<CGalleryWindowHost> host;
  return host;
}

}  // namespace

// The slot keeps the concrete type for GetGalleryBrowser, while the gallery receives the same
// object as its window host.
void InstallGalleryWindow(std::function<wxWindow*()> parent) {
  HostSlot() = std::make_shared<CGalleryWindowHost>(std::move(parent));
  SetGalleryWindowHost(HostSlot());
}

// Null before installation and whenever no browser is open; a running picker is not reported.
CGalleryPropSheet* GetGalleryBrowser() { return HostSlot() ? HostSlot()->Browser() : nullptr; }

}  // namespace gallery
