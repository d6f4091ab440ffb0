// The gallery window: a property sheet with the bitmaps page and the
// buttons page, shown as the modeless browser (both pages) or as the modal
// image picker (bitmaps page only). Decisions and layout come from
// GalleryDecisions; this is the thin wx layer over them.
#pragma once

#include <wx/imaglist.h>
#include <wx/propdlg.h>
#include <wx/treectrl.h>
#include <wx/vlbox.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "gallery/core/GalleryManager.h"
#include "gallery/core/GalleryWindowHost.h"
#include "gallery/ui/GalleryDecisions.h"
#include "gallery/ui/GalleryThumbs.h"
#include "services/dnd/EditorDragDrop.h"

class wxButton;
class CImageStatic;

namespace gallery {

class CGalleryPropSheet;
class CGalPropPage;

enum : int {
  IDC_GALLERY_IMPORT = 1012,
  IDC_GALLERY_BITMAPS = 1050,
  IDC_GALLERY_BUTTONS = 1051,
  IDC_GALLERY_DEFAULT_PREVIEW = 1140,
  IDC_GALLERY_NEW_CATEGORY = 1187,
  IDC_GALLERY_TREE = 1188,
  IDC_GALLERY_PREVIEW = 1220,
  IDC_GALLERY_SET_DEFAULT = 1244,
};

// The window's name, by which the browser and the picker can be found.
constexpr const char* GALLERY_WINDOW_NAME = "gallery";

// ---------------------------------------------------------- category tree

class CCategoriesTreeCtrl : public wxTreeCtrl, public IEditorDropTarget {
 public:
  CCategoriesTreeCtrl(wxWindow* parent, CGalPropPage* page);

  // " All" first, then every category sorted by name.
  void Fill(const CCategoryArray& categories);
  // Adds a category in sorted place.
  wxTreeItemId AddCategory(long id, const std::string& name);
  long GetItemCategory(const wxTreeItemId& item) const;
  // CATEGORY_ALL also when nothing is selected.
  long GetSelectedCategory() const;
  std::string GetSelectedText() const;
  std::vector<std::string> GetTopTexts() const;
  std::vector<wxTreeItemId> GetTopItems() const;
  // First top-level item equal to the name without regard to case.
  wxTreeItemId FindCategory(const std::string& name) const;
  wxTreeItemId FindCategoryId(long id) const;
  // The item under a drag shows the second icon.
  int GetHighlightedCount() const;

  void DoDragEnter(COleDragObject* data, tagDropPoint point) override;
  void DoDragOver(COleDragObject* data, tagDropPoint point) override;
  bool DoDrop(COleDragObject* data, tagDropPoint point) override;
  void DoDragLeave() override;
  bool CanDrop(COleDragObject* data, tagDropPoint point) override;

 private:
  void OnBeginEdit(wxTreeEvent& event);
  void OnEndEdit(wxTreeEvent& event);
  void OnKeyDown(wxTreeEvent& event);
  void ResetIcons();
  wxTreeItemId ItemAt(tagDropPoint point) const;

  CGalPropPage* m_page;
  wxImageList m_icons{16, 16, true, 2};
  wxTreeItemId m_root;
  std::string m_before;
};

// -------------------------------------------------------------- the lists

// The common part of the two owner-drawn lists: items of id and text, 50
// pixels high, drags that start once the pointer leaves the system's drag
// rectangle, Delete on the selected item.
class CGalleryListBox : public wxVListBox, public IEditorDragSource {
 public:
  CGalleryListBox(wxWindow* parent, wxWindowID id, CGalPropPage* page);
  struct tagItem {
    long id = -1;
    std::string text;
  };
  void SetItems(std::vector<tagItem> items);
  void AppendItem(long id, const std::string& text);
  const std::vector<tagItem>& GetItems() const { return m_items; }
  long GetSelectedId() const;
  int FindId(long id) const;
  void RemoveId(long id);
  void SelectLast();
  void DoBeginDrag() override {}
  // The toolkit answers this by making a widget each time; the answer is
  // kept for the list's life (every item draw and paint asks for it).
  wxVisualAttributes GetDefaultAttributes() const override;

 protected:
  wxCoord OnMeasureItem(size_t) const override { return GALLERY_ITEM_HEIGHT; }
  void OnDrawBackground(wxDC& dc, const wxRect& rect, size_t n) const override;
  // Starts the drag of an item; the modifier keys as held at the press.
  virtual void StartDrag(int item, const tagDragModifiers& keys) = 0;
  virtual void OnItemPressed(int) {}
  virtual void DeleteItem(long id) = 0;
  wxColour TextColour(size_t n) const;

  CGalPropPage* m_page;
  std::vector<tagItem> m_items;
  size_t m_itemsVersion = 0;  // counts the changes of m_items

 private:
  void OnLeftDown(wxMouseEvent& event);
  void OnMotion(wxMouseEvent& event);
  void OnLeftUp(wxMouseEvent& event);
  void OnKey(wxKeyEvent& event);
  void OnWheel(wxMouseEvent&) {}

  int m_pressedItem = wxNOT_FOUND;
  wxPoint m_pressedAt;
  tagDragModifiers m_keys;
  mutable std::optional<wxVisualAttributes> m_attributes;
};

class CODBitmapsListBox : public CGalleryListBox {
 public:
  CODBitmapsListBox(wxWindow* parent, CGalPropPage* page);
  // Thumbnails are decoded once per image, most of them ahead of the
  // scrolling by the loader.
  void ForgetThumbnails();
  int GetDecodeCount() const { return m_decodes; }
  const CThumbnailLoader& GetLoader() const { return m_loader; }

 protected:
  void OnDrawItem(wxDC& dc, const wxRect& rect, size_t n) const override;
  void StartDrag(int item, const tagDragModifiers& keys) override;
  void OnItemPressed(int item) override;
  void DeleteItem(long id) override;

 private:
  // Asks the loader for the thumbnails of the items around item n.
  void RequestAround(size_t n, const tagItemBox& box) const;

  mutable std::map<long, wxBitmap> m_thumbs;
  mutable std::size_t m_thumbBytes = 0;  // the thumbnails' pixels, bounded
  mutable int m_decodes = 0;
  mutable CThumbnailLoader m_loader;
  // The items from m_requestedFrom up to m_requestedTo (exclusive) were asked for.
  mutable size_t m_requestedFrom = 0;
  mutable size_t m_requestedTo = 0;
  mutable size_t m_requestedVersion = 0;
};

class CODButtonsListBox : public CGalleryListBox, public IEditorDropTarget {
 public:
  CODButtonsListBox(wxWindow* parent, CGalPropPage* page);
  void ForgetThumbnails() {
    m_thumbs.clear();
    m_thumbBytes = 0;
  }

  void DoDragEnter(COleDragObject*, tagDropPoint) override {}
  void DoDragOver(COleDragObject*, tagDropPoint) override {}
  bool DoDrop(COleDragObject* data, tagDropPoint point) override;
  void DoDragLeave() override {}
  bool CanDrop(COleDragObject* data, tagDropPoint point) override;

 protected:
  void OnDrawItem(wxDC& dc, const wxRect& rect, size_t n) const override;
  void StartDrag(int item, const tagDragModifiers& keys) override;
  void OnItemPressed(int item) override;
  void DeleteItem(long id) override;

 private:
  const wxBitmap& Thumb(long key, CImageSource* image, const wxSize& box,
                        const tagTransparency& transparency) const;
  mutable std::map<long, wxBitmap> m_thumbs;
  mutable std::size_t m_thumbBytes = 0;  // the thumbnails' pixels, bounded
  mutable wxFont m_font;
};

// ------------------------------------------------------------------ pages

class CGalPropPage : public wxPanel {
 public:
  CGalPropPage(wxWindow* parent, CGalleryPropSheet* sheet);
  CGalleryPropSheet* GetSheet() const { return m_sheet; }
  CGalleryManager* GetManager() const;
  CCategoriesTreeCtrl* GetTree() const { return m_tree; }

  virtual bool DeleteCategory(long) { return false; }
  virtual bool RenameCategory(long, const std::string&) { return false; }
  virtual bool AddDraggedButton(long, CButtonElement&) { return false; }
  virtual bool AddDraggedBitmap(long, CGalleryBitmap&) { return false; }
  virtual bool IsBitmapPage() const { return false; }
  virtual bool IsButtonPage() const { return false; }
  // The tree's selection changed (also after a drop selected the target).
  virtual void OnCategoryChanged() {}
  // Focuses the list and selects its last item (after an add).
  virtual void ShowLastItem() {}
  virtual void SaveSelection();
  // Lets go of every image of the manager (lists and previews).
  virtual void Detach() {}

 protected:
  void OnNewCategory(wxCommandEvent& event);
  virtual bool CategoryExists(const std::string& name) = 0;
  virtual long AddCategory(const std::string& name) = 0;

  CGalleryPropSheet* m_sheet;
  CCategoriesTreeCtrl* m_tree = nullptr;
  wxButton* m_import = nullptr;
};

class CGalBitmapPropPage : public CGalPropPage {
 public:
  CGalBitmapPropPage(wxWindow* parent, CGalleryPropSheet* sheet);
  bool IsBitmapPage() const override { return true; }
  bool DeleteCategory(long id) override;
  bool RenameCategory(long id, const std::string& name) override;
  bool AddDraggedBitmap(long category, CGalleryBitmap& image) override;
  bool DeleteBitmap(long id, bool ask);
  void OnCategoryChanged() override;
  void ShowLastItem() override;
  void Detach() override;
  // Shows the list's selected image in the preview and remembers its name.
  void ShowListSelection();
  CODBitmapsListBox* GetList() const { return m_list; }
  CImageStatic* GetPreview() const { return m_preview; }
  // Imports image files into the selected category (the import button's
  // work after the file chooser). Files that could not be copied are named.
  void ImportFiles(const std::vector<std::string>& paths);

 protected:
  bool CategoryExists(const std::string& name) override;
  long AddCategory(const std::string& name) override;

 private:
  void OnImport(wxCommandEvent& event);
  CODBitmapsListBox* m_list = nullptr;
  CImageStatic* m_preview = nullptr;
};

class CGalButtonPropPage : public CGalPropPage {
 public:
  CGalButtonPropPage(wxWindow* parent, CGalleryPropSheet* sheet);
  bool IsButtonPage() const override { return true; }
  bool DeleteCategory(long id) override;
  bool RenameCategory(long id, const std::string& name) override;
  bool AddDraggedButton(long category, CButtonElement& button) override;
  bool DeleteButton(long id, bool ask);
  // A moved button stays the default in its new category.
  void MoveDefault(long fromId);
  void RefreshButtonListBox();
  void DrawDefaultButtonPreview();
  void ClearDefaultButtonPreview();
  void OnCategoryChanged() override;
  void ShowLastItem() override;
  void Detach() override;
  CODButtonsListBox* GetList() const { return m_list; }
  CImageStatic* GetDefaultPreview() const { return m_default; }
  wxButton* GetSetDefaultButton() const { return m_setDefault; }

 protected:
  bool CategoryExists(const std::string& name) override;
  long AddCategory(const std::string& name) override;

 private:
  void OnImport(wxCommandEvent& event);
  void OnSetDefault(wxCommandEvent& event);
  CODButtonsListBox* m_list = nullptr;
  CImageStatic* m_default = nullptr;
  wxButton* m_setDefault = nullptr;
  long m_lastAddedId = -1;
};

// ------------------------------------------------------------------ sheet

class CGalleryPropSheet : public wxPropertySheetDialog {
 public:
  // picker: modal with the bitmaps page only (OK and Cancel); otherwise the
  // modeless browser with both pages.
  CGalleryPropSheet(wxWindow* parent, CGalleryManager* manager, bool picker);
  CGalleryManager* GetManager() const { return m_manager; }
  bool IsPicker() const { return m_picker; }
  CGalBitmapPropPage* GetBitmapPage() const { return m_bitmaps; }
  CGalButtonPropPage* GetButtonPage() const { return m_buttons; }

  void SaveWindowPosition();
  void SaveSelection();
  void RestoreSelection();
  // Clears every list and preview and forgets the manager: from here on
  // the window shows nothing of the gallery.
  void Detach();
  // Called once when the user closed the browser.
  void SetOnClosed(std::function<void()> onClosed) { m_onClosed = std::move(onClosed); }

 private:
  void OnClose(wxCloseEvent& event);
  void OnOk(wxCommandEvent& event);
  void OnCancel(wxCommandEvent& event);
  void PlaceWindow();

  CGalleryManager* m_manager;
  bool m_picker;
  CGalBitmapPropPage* m_bitmaps = nullptr;
  CGalButtonPropPage* m_buttons = nullptr;
  std::function<void()> m_onClosed;
};

// Installs the window host that makes this window; `parent` gives the
// window the browser floats on (the main frame).
void InstallGalleryWindow(std::function<wxWindow*()> parent);
// The open browser, or null.
CGalleryPropSheet* GetGalleryBrowser();

}  // namespace gallery
