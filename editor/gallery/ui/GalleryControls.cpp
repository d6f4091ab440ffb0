// The category tree and the two owner-drawn lists of the gallery pages.
#include <wx/button.h>
#include <wx/dc.h>
#include <wx/dcmemory.h>
#include <wx/settings.h>

#include <cstdlib>

#include "GalleryWindow.h"
#include "codepage/include/codepage/WxCodePage.h"
#include "gallery/core/GalleryHost.h"
#include "logbrook/Logbrook.h"
#include "misc/controls/ImageStatic.h"
#include "misc/pictures/ShownPictures.h"
#include "model/datamodel/ImageSource.h"
#include "viewmodel/painters/DeviceFont.h"

namespace gallery {

namespace {

// Ties a tree row to its category id. The tree owns the object and deletes it with the item.
class CCategoryData : public wxTreeItemData {
 public:
  explicit CCategoryData(long id) : m_id(id) {}
  long m_id;
};

// The two tree icons: a closed folder, and the folder that a drag is over.
wxBitmap FolderIcon(bool highlighted) {
  wxBitmap bitmap(16, 16);
  {
    // The DC has its own block so that it lets go of the bitmap before ConvertToImage reads it.
    wxMemoryDC dc(bitmap);
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    const wxColour body = highlighted ? wxColour(40, 120, 230) : wxColour(235, 190, 60);
    dc.SetPen(wxPen(highlighted ? wxColour(20, 60, 140) : wxColour(150, 110, 20)));
    dc.SetBrush(wxBrush(body));
    dc.DrawRectangle(1, 3, 6, 3);
    dc.DrawRectangle(1, 5, 14, 9);
  }
  wxImage image = bitmap.ConvertToImage();
  // The white background becomes transparent, so the folder itself must not use pure white.
  image.SetMaskColour(255, 255, 255);
  return wxBitmap(image);
}

// Measures with the font set in dc, so the font must be chosen before the call. Text larger than
// the box sticks out equally on both sides.
void DrawCentred(wxDC& dc, const wxString& text, const tagItemBox& box) {
  const wxSize extent = dc.GetTextExtent(text);
  dc.DrawText(text, box.left + (box.Width() - extent.x) / 2, box.top + (box.Height() - extent.y) / 2);
}

// The picture of an image fitted into a box: at once when it costs little,
// else by the reader's worker (pending meanwhile; the list is painted again
// when it is made).
wxBitmap MakeThumb(CImageSource* image, const tagItemBox& box, const tagTransparency& transparency,
                   bool& pending) {
  // Cleared first, so an image that is missing or invalid yields an empty bitmap that is not
  // pending. Callers keep that result and do not ask again at each paint.
  pending = false;
  if (!image || !image->IsValid() || box.Width() <= 0 || box.Height() <= 0) return wxBitmap();
  // The request carries the fitted size, not the box size, so the pixels come back at the size
  // they are drawn.
  const tagItemBox fit = FitPicture(image->GetWidth(), image->GetHeight(), box);
  imagedecode::tagReadRequest request;
  request.outWidth = fit.Width();
  request.outHeight = fit.Height();
  SetShownTransparency(request, transparency, image->GetImageType());
  const shownpictures::tagShown shown = shownpictures::Show(*image, request);
  pending = shown.pending;
  // Three outcomes leave here: a picture, an empty bitmap with pending set (ask again later), or
  // an empty bitmap without it (nothing to come).
  return shown.pixels ? wxBitmap(shownpictures::ToImage(*shown.pixels)) : wxBitmap();
}

// Thumbnails kept by a list: a few thousand of them at most.
constexpr std::size_t kMaxThumbBytes = std::size_t{32} * 1024 * 1024;

std::size_t ThumbBytes(const wxBitmap& b) {
  // Counted at four bytes per pixel: 80 by 80 is 25600 bytes. An empty bitmap counts as 0.
  return b.IsOk() ? static_cast<std::size_t>(b.GetWidth()) * b.GetHeight() * 4 : 0;
}

// Right and bottom lie just past the box: x 10 with width 20 gives left 10, right 30.
tagItemBox BoxOf(const wxRect& r) { return {r.x, r.y, r.x + r.width, r.y + r.height}; }

tagDragModifiers KeysOf(const wxMouseEvent& event) {
  return {event.ShiftDown(), event.AltDown(), event.ControlDown()};
}

}  // namespace

// ---------------------------------------------------------- category tree

CCategoriesTreeCtrl::CCategoriesTreeCtrl(wxWindow* parent, CGalPropPage* page)
    : wxTreeCtrl(parent, IDC_GALLERY_TREE, wxDefaultPosition, wxSize(170, 300),
                 wxTR_EDIT_LABELS | wxTR_HIDE_ROOT | wxTR_SINGLE | wxTR_NO_LINES |
                     wxTR_NO_BUTTONS | wxBORDER_SUNKEN),
      m_page(page) {
  // The order fixes the icon numbers used throughout: 0 is the plain folder, 1 the highlighted
  // one.
  m_icons.Add(FolderIcon(false));
  m_icons.Add(FolderIcon(true));
  // SetImageList leaves ownership with the caller, so m_icons has to live as long as the tree uses
  // it.
  SetImageList(&m_icons);
  // The root is hidden by the window style; the visible rows are its direct children, which
  // GetTopItems walks.
  m_root = AddRoot("categories");
  SetDropTarget(new CEditorOleDropTarget(this));
  Bind(wxEVT_TREE_BEGIN_LABEL_EDIT, &CCategoriesTreeCtrl::OnBeginEdit, this);
  Bind(wxEVT_TREE_END_LABEL_EDIT, &CCategoriesTreeCtrl::OnEndEdit, this);
  Bind(wxEVT_TREE_KEY_DOWN, &CCategoriesTreeCtrl::OnKeyDown, this);
}

// Only the children go; the root stays, as m_root is used for all later inserts. The row for all
// categories is added first because AddCategory sorts around it. The order of the given categories
// does not matter, and no row is selected here.
void CCategoriesTreeCtrl::Fill(const CCategoryArray& categories) {
  DeleteChildren(m_root);
  AppendItem(m_root, ALL_CATEGORIES, 0, -1, new CCategoryData(CATEGORY_ALL));
  for (const auto& c : categories) AddCategory(c->GetId(), c->GetName());
}

wxTreeItemId CCategoriesTreeCtrl::AddCategory(long id, const std::string& name) {
  // Sorted by name without regard to case; " All" stays first.
  const std::string key = LowerAscii(name);
  std::size_t index = 0;
  // Stops at the first row whose name sorts after the new one, so equal names go behind those
  // present. With " All", "Arrows" and "Wide" in the tree, "backgrounds" passes two rows and is
  // inserted at index 2.
  for (const wxTreeItemId& item : GetTopItems()) {
    if (GetItemCategory(item) != CATEGORY_ALL &&
        LowerAscii(codepage::FromWx(GetItemText(item)).bytes) > key)
      break;
    ++index;
  }
  return InsertItem(m_root, index, codepage::ToWx(name), 0, -1, new CCategoryData(id));
}

// An invalid item also gives CATEGORY_ALL. Where "no row" and "the All row" must differ, as in a
// drop, the caller has to test the item itself.
long CCategoriesTreeCtrl::GetItemCategory(const wxTreeItemId& item) const {
  if (!item.IsOk()) return CATEGORY_ALL;
  auto* data = dynamic_cast<CCategoryData*>(GetItemData(item));
  return data ? data->m_id : CATEGORY_ALL;
}

long CCategoriesTreeCtrl::GetSelectedCategory() const { return GetItemCategory(GetSelection()); }

std::string CCategoriesTreeCtrl::GetSelectedText() const {
  const wxTreeItemId item = GetSelection();
  return item.IsOk() ? codepage::FromWx(GetItemText(item)).bytes : std::string();
}

// Returns a copy of the row ids, the All row included, so callers may change icons while they go
// through it.
std::vector<wxTreeItemId> CCategoriesTreeCtrl::GetTopItems() const {
  std::vector<wxTreeItemId> out;
  wxTreeItemIdValue cookie;
  for (wxTreeItemId i = GetFirstChild(m_root, cookie); i.IsOk(); i = GetNextChild(m_root, cookie))
    out.push_back(i);
  return out;
}

std::vector<std::string> CCategoriesTreeCtrl::GetTopTexts() const {
  std::vector<std::string> out;
  for (const wxTreeItemId& i : GetTopItems()) out.push_back(codepage::FromWx(GetItemText(i)).bytes);
  return out;
}

// Compares without regard to ASCII case, as the sorting does. An invalid item means there is no
// such name.
wxTreeItemId CCategoriesTreeCtrl::FindCategory(const std::string& name) const {
  const std::string key = LowerAscii(name);
  for (const wxTreeItemId& i : GetTopItems())
    if (LowerAscii(codepage::FromWx(GetItemText(i)).bytes) == key) return i;
  return wxTreeItemId();
}

wxTreeItemId CCategoriesTreeCtrl::FindCategoryId(long id) const {
  for (const wxTreeItemId& i : GetTopItems())
    if (GetItemCategory(i) == id) return i;
  return wxTreeItemId();
}

// Counts the rows that carry the drag icon, which DoDragOver sets and ResetIcons removes.
int CCategoriesTreeCtrl::GetHighlightedCount() const {
  int n = 0;
  for (const wxTreeItemId& i : GetTopItems()) n += GetItemImage(i) == 1;
  return n;
}

void CCategoriesTreeCtrl::OnBeginEdit(wxTreeEvent& event) {
  // The old name is kept for OnEndEdit, which needs it to tell a real change from an unchanged
  // text.
  m_before = codepage::FromWx(GetItemText(event.GetItem())).bytes;
  if (GetItemCategory(event.GetItem()) == CATEGORY_ALL) event.Veto();
}

void CCategoriesTreeCtrl::OnEndEdit(wxTreeEvent& event) {
  // The tree never takes the edited text itself: the page renames.
  event.Veto();
  if (event.IsEditCancelled()) return;
  std::string result;
  const wxTreeItemId item = event.GetItem();
  // The name applied is the one written to result, not the raw label of the event.
  switch (DecideCategoryRename(codepage::FromWx(event.GetLabel()).bytes, m_before, result)) {
    case RENAME_CANCELLED:
    case RENAME_UNCHANGED:
      return;
    case RENAME_INVALID:
      KP_LOG(2, "CCategoriesTreeCtrl::OnEndlabeledit", "Invalid category name entered.");
      return;
    case RENAME_APPLY:
      // The page renames first; the row takes the new text only when that worked, so the tree does
      // not show a name the gallery refused.
      if (m_page->RenameCategory(GetItemCategory(item), result)) {
        // After the veto has restored the old text.
        CallAfter([this, item, result] { SetItemText(item, codepage::ToWx(result)); });
      } else {
        KP_LOG(4, "CCategoriesTreeCtrl::OnEndlabeledit", "Rename category failed.");
      }
      return;
  }
}

// Delete acts on real categories only. Every other key, and Delete on the All row or on no row, is
// passed on to the tree's own handling.
void CCategoriesTreeCtrl::OnKeyDown(wxTreeEvent& event) {
  const wxTreeItemId item = GetSelection();
  if (event.GetKeyCode() != WXK_DELETE || !item.IsOk() ||
      GetItemCategory(item) == CATEGORY_ALL) {
    event.Skip();
    return;
  }
  // The page deletes first; on failure the row stays, still matching the gallery.
  if (!m_page->DeleteCategory(GetItemCategory(item))) {
    KP_LOG(1, "CCategoriesTreeCtrl::OnKeyDown", "Delete failed");
    return;
  }
  // The next item, else the one before: the list is refilled in any case,
  // so it never keeps items of the deleted category.
  wxTreeItemId next = GetNextSibling(item);
  if (!next.IsOk()) next = GetPrevSibling(item);
  // The neighbour is looked up before this, since the item's id is no longer valid once the row is
  // gone.
  Delete(item);
  if (next.IsOk()) SelectItem(next);
  m_page->OnCategoryChanged();
}

// Rows that already have the plain icon are left alone, which spares them an update on each drag
// move.
void CCategoriesTreeCtrl::ResetIcons() {
  for (const wxTreeItemId& i : GetTopItems())
    if (GetItemImage(i) != 0) SetItemImage(i, 0);
}

wxTreeItemId CCategoriesTreeCtrl::ItemAt(tagDropPoint point) const {
  int flags = 0;
  const wxTreeItemId item = HitTest(wxPoint(point.x, point.y), flags);
  // A hit on the label, the icon, the indent or the space to the right counts, so the row works
  // over its whole width. Below the last row none of the flags is set and the result is an invalid
  // item.
  return (flags & (wxTREE_HITTEST_ONITEMLABEL | wxTREE_HITTEST_ONITEMICON |
                   wxTREE_HITTEST_ONITEMRIGHT | wxTREE_HITTEST_ONITEMINDENT))
             ? item
             : wxTreeItemId();
}

void CCategoriesTreeCtrl::DoDragEnter(COleDragObject*, tagDropPoint) {}

void CCategoriesTreeCtrl::DoDragOver(COleDragObject*, tagDropPoint point) {
  // The old highlight goes before the new one is set, so at most one row is marked. The mark shows
  // only which row is under the pointer; CanDrop decides on the drop.
  ResetIcons();
  const wxTreeItemId item = ItemAt(point);
  if (!item.IsOk()) {
    KP_LOG(1, "CCategoriesTreeCtrl::DoDragOver", "Drop not allowed, invalid category.");
    return;
  }
  SetItemImage(item, 1);
}

void CCategoriesTreeCtrl::DoDragLeave() { ResetIcons(); }

// Gathers what is known of the payload, the row and the page into one query and leaves the
// decision to TreeCanDrop.
bool CCategoriesTreeCtrl::CanDrop(COleDragObject* data, tagDropPoint point) {
  if (!data || !m_page->GetManager()) return false;
  const wxTreeItemId item = ItemAt(point);
  tagTreeDropQuery q;
  q.kind = data->m_operation;
  // Needed beside targetCategory, which is CATEGORY_ALL both for the All row and for no row.
  q.overItem = item.IsOk();
  q.targetCategory = GetItemCategory(item);
  q.selectedCategory = GetSelectedCategory();
  q.bitmapPage = m_page->IsBitmapPage();
  q.firstElementIsButton =
      !data->m_elements.empty() && dynamic_cast<CButtonElement*>(data->m_elements.front());
  // Only the gallery's own images and buttons have a source category. For any other payload the
  // query keeps its initial draggedCategory.
  if (auto* b = dynamic_cast<CGalBitmapOleDragObject*>(data)) {
    if (auto* image = dynamic_cast<CGalleryBitmap*>(b->m_bitmap))
      q.draggedCategory = image->GetCategoryId();
  }
  if (auto* u = dynamic_cast<CGalButtonOleDragObject*>(data)) {
    if (auto* button = dynamic_cast<CGalleryButton*>(u->m_button))
      q.draggedCategory = button->GetCategoryId();
  }
  return TreeCanDrop(q);
}

bool CCategoriesTreeCtrl::DoDrop(COleDragObject* data, tagDropPoint point) {
  const wxTreeItemId item = ItemAt(point);
  // Done before the checks, so that a refused drop leaves no highlighted row either.
  ResetIcons();
  // The checks run again for the final drop point, whatever was answered during the drag.
  if (!data || !item.IsOk() || !CanDrop(data, point)) return false;
  const long category = GetItemCategory(item);
  bool ok = false;
  switch (TreeDropAction(data->m_operation)) {
    case TREE_DROP_ADD_ELEMENT: {
      // A cast that fails leaves a null pointer and ok false, so a payload of the wrong type adds
      // nothing. The two cases below work the same way.
      auto* element =
          data->m_elements.empty() ? nullptr : dynamic_cast<CButtonElement*>(data->m_elements[0]);
      ok = element && m_page->AddDraggedButton(category, *element);
      break;
    }
    case TREE_DROP_ADD_BUTTON: {
      auto* u = dynamic_cast<CGalButtonOleDragObject*>(data);
      ok = u && u->m_button && m_page->AddDraggedButton(category, *u->m_button);
      break;
    }
    case TREE_DROP_ADD_BITMAP: {
      auto* b = dynamic_cast<CGalBitmapOleDragObject*>(data);
      auto* image = b ? dynamic_cast<CGalleryBitmap*>(b->m_bitmap) : nullptr;
      ok = image && m_page->AddDraggedBitmap(category, *image);
      break;
    }
    case TREE_DROP_REFUSED:
      KP_LOG(2, "CCategoriesTreeCtrl::DoDrop", "Drop not allowed, bad data");
      return false;
  }
  if (ok) {
    // The target category shows, with the new item last and selected.
    SelectItem(item);
    // The list has to be refilled for the target category before ShowLastItem, or the last item
    // would be that of the old list.
    m_page->OnCategoryChanged();
    m_page->ShowLastItem();
  }
  return ok;
}

// -------------------------------------------------------------- the lists

CGalleryListBox::CGalleryListBox(wxWindow* parent, wxWindowID id, CGalPropPage* page)
    : wxVListBox(parent, id, wxDefaultPosition, wxSize(300, 300), wxBORDER_SUNKEN), m_page(page) {
  Bind(wxEVT_LEFT_DOWN, &CGalleryListBox::OnLeftDown, this);
  Bind(wxEVT_MOTION, &CGalleryListBox::OnMotion, this);
  Bind(wxEVT_LEFT_UP, &CGalleryListBox::OnLeftUp, this);
  Bind(wxEVT_KEY_DOWN, &CGalleryListBox::OnKey, this);
}

wxVisualAttributes CGalleryListBox::GetDefaultAttributes() const {
  if (!m_attributes) m_attributes = wxVListBox::GetDefaultAttributes();
  return *m_attributes;
}

// The old selection is an index into the old items, so it is cleared. The new version number makes
// RequestAround drop the thumbnail requests it queued for the old list.
void CGalleryListBox::SetItems(std::vector<tagItem> items) {
  m_items = std::move(items);
  ++m_itemsVersion;
  SetItemCount(m_items.size());
  SetSelection(wxNOT_FOUND);
  Refresh();
}

// The new row goes to the end, so the indices before it, and with them the selection, stay valid.
void CGalleryListBox::AppendItem(long id, const std::string& text) {
  m_items.push_back({id, text});
  ++m_itemsVersion;
  SetItemCount(m_items.size());
  Refresh();
}

// Gives -1 when nothing is selected or the index lies outside the items; callers take any negative
// id as "none".
long CGalleryListBox::GetSelectedId() const {
  const int n = GetSelection();
  return n >= 0 && n < static_cast<int>(m_items.size()) ? m_items[n].id : -1;
}

int CGalleryListBox::FindId(long id) const {
  for (std::size_t i = 0; i < m_items.size(); ++i)
    if (m_items[i].id == id) return static_cast<int>(i);
  return wxNOT_FOUND;
}

// An unknown id changes nothing. Of five rows, removing index 1 selects the row that moves up to
// 1, and removing index 4 selects 3.
void CGalleryListBox::RemoveId(long id) {
  const int n = FindId(id);
  if (n == wxNOT_FOUND) return;
  m_items.erase(m_items.begin() + n);
  ++m_itemsVersion;
  SetItemCount(m_items.size());
  // The same position, or the new last item.
  if (m_items.empty())
    SetSelection(wxNOT_FOUND);
  else
    SetSelection(std::min<int>(n, static_cast<int>(m_items.size()) - 1));
  Refresh();
}

void CGalleryListBox::SelectLast() {
  if (m_items.empty()) return;
  SetSelection(static_cast<int>(m_items.size()) - 1);
}

// Must test the selection just as OnDrawBackground does, since the two system colours are readable
// only as a pair.
wxColour CGalleryListBox::TextColour(size_t n) const {
  return wxSystemSettings::GetColour(IsSelected(n) ? wxSYS_COLOUR_HIGHLIGHTTEXT
                                                   : wxSYS_COLOUR_WINDOWTEXT);
}

void CGalleryListBox::OnDrawBackground(wxDC& dc, const wxRect& rect, size_t n) const {
  const wxColour back =
      wxSystemSettings::GetColour(IsSelected(n) ? wxSYS_COLOUR_HIGHLIGHT : wxSYS_COLOUR_WINDOW);
  dc.SetBrush(wxBrush(back));
  // The pen has the same colour as the brush, so the rectangle gets no visible outline.
  dc.SetPen(wxPen(back));
  dc.DrawRectangle(rect);
}

// Handles the press without passing it on, so selection and focus are set here. It also records
// the item, the place and the keys from which OnMotion may later start a drag.
void CGalleryListBox::OnLeftDown(wxMouseEvent& event) {
  const int item = VirtualHitTest(event.GetPosition().y);
  // Stored even when no row was hit, so that an earlier press cannot start a drag from empty
  // space.
  m_pressedItem = item;
  if (item == wxNOT_FOUND) return;
  SetSelection(item);
  SetFocus();
  m_pressedAt = event.GetPosition();
  // The keys held at the press go with the drag; pressing or releasing them before the pointer has
  // moved far enough makes no difference.
  m_keys = KeysOf(event);
  OnItemPressed(item);
}

void CGalleryListBox::OnLeftUp(wxMouseEvent& event) {
  // The press is over, so later movement starts no drag until the next press.
  m_pressedItem = wxNOT_FOUND;
  event.Skip();
}

void CGalleryListBox::OnMotion(wxMouseEvent& event) {
  event.Skip();
  if (!event.LeftIsDown() || m_pressedItem == wxNOT_FOUND) return;
  // The drag begins once the pointer leaves the system's drag rectangle.
  if (!IsPastDragThreshold(this, event.GetPosition() - m_pressedAt)) return;
  const int item = m_pressedItem;
  // Cleared before StartDrag, which returns only after the drag has ended: motion events in
  // between must not start a second one. The index is checked again because the list may have
  // become shorter since the press.
  m_pressedItem = wxNOT_FOUND;
  if (item < static_cast<int>(m_items.size())) StartDrag(item, m_keys);
}

void CGalleryListBox::OnKey(wxKeyEvent& event) {
  const long id = GetSelectedId();
  // Without a selection the id is -1, and the key goes on to the default handling.
  if (event.GetKeyCode() != WXK_DELETE || id < 0) {
    event.Skip();
    return;
  }
  DeleteItem(id);
}

// Image list.

CODBitmapsListBox::CODBitmapsListBox(wxWindow* parent, CGalPropPage* page)
    : CGalleryListBox(parent, IDC_GALLERY_BITMAPS, page) {}

// The bitmaps, their byte count and the loader's work go together. An empty request range, with
// from equal to to, makes the next RequestAround start afresh.
void CODBitmapsListBox::ForgetThumbnails() {
  m_thumbs.clear();
  m_thumbBytes = 0;
  m_loader.Clear();
  m_requestedFrom = m_requestedTo = 0;
}

// Draws one row from the thumbnail cache, which is keyed by image id and so stays useful when the
// rows change order. On a miss it takes what the background loader has ready, else asks MakeThumb.
// The size text is drawn in either case, then the neighbours are requested.
void CODBitmapsListBox::OnDrawItem(wxDC& dc, const wxRect& rect, size_t n) const {
  CGalleryManager* m = m_page->GetManager();
  if (!m || !m->IsInitialized() || n >= m_items.size()) return;
  CGalleryBitmap* image = m->GetBitmapManager()->GetBitmap(m_items[n].id);
  if (!image) {
    KP_LOG(4, "CODBitmapsListBox::DrawItem", "Received NULL bitmap in DrawItem.");
    return;
  }
  const tagBitmapItemLayout layout = LayoutBitmapItem(BoxOf(rect));
  auto found = m_thumbs.find(m_items[n].id);
  if (found == m_thumbs.end()) {
    // Counts cache misses, including those the loader can serve and the repeated tries for a
    // pending picture.
    ++m_decodes;
    wxImage thumb;
    wxBitmap made;
    bool pending = false;
    // A loader result that is no valid image is kept as an empty bitmap, so it is not tried again
    // at every paint.
    if (m_loader.Take(m_items[n].id, thumb))
      made = thumb.IsOk() ? wxBitmap(thumb) : wxBitmap();
    else
      made = MakeThumb(image, tagItemBox{0, 0, layout.image.Width(), layout.image.Height()}, {},
                       pending);
    // A pending picture is not stored; its row misses the cache again at the next paint and asks
    // once more.
    if (!pending) {
      // At the limit the whole cache is emptied instead of single entries. With 25600 bytes per
      // thumbnail that happens after 1310 of them.
      if (m_thumbBytes + ThumbBytes(made) > kMaxThumbBytes) {
        m_thumbs.clear();
        m_thumbBytes = 0;
      }
      m_thumbBytes += ThumbBytes(made);
      found = m_thumbs.emplace(m_items[n].id, made).first;
    }
  }
  if (found != m_thumbs.end() && found->second.IsOk()) {
    // The thumbnail was made for a box at the origin; fitting it again into the row's own box
    // gives its place in this row.
    const tagItemBox fit = FitPicture(found->second.GetWidth(), found->second.GetHeight(),
                                      layout.image);
    dc.DrawBitmap(found->second, fit.left, fit.top, true);
  }
  dc.SetTextForeground(TextColour(n));
  dc.SetFont(GetFont());
  DrawCentred(dc, SizeText(image->GetWidth(), image->GetHeight()), layout.sizeText);
  // Comes last, so the row being painted is served before its neighbours.
  RequestAround(n, layout.image);
}

void CODBitmapsListBox::RequestAround(size_t n, const tagItemBox& box) const {
  // A screen or two either way: scrolling on finds its thumbnails made.
  constexpr size_t AHEAD = 48, BEHIND = 16;
  // The guard keeps the unsigned subtraction from wrapping. Row 100 of a long list gives the range
  // 84 up to, not including, 149; row 10 starts at 0.
  const size_t from = n > BEHIND ? n - BEHIND : 0;
  const size_t to = std::min(m_items.size(), n + AHEAD + 1);
  // The range already asked for is kept as long as it touches the new one, and it only grows.
  // After 84 to 149, drawing row 101 wants 85 to 150 and so requests just row 149.
  if (m_requestedVersion != m_itemsVersion || m_requestedFrom == m_requestedTo ||
      to < m_requestedFrom || from > m_requestedTo) {
    // Other items, or a jump: what was asked for elsewhere waits no longer.
    m_loader.CancelQueued();
    m_requestedFrom = m_requestedTo = from;
    m_requestedVersion = m_itemsVersion;
  }
  // GetManager is used without a check here because OnDrawItem, the caller, has already returned
  // when there is none.
  CGalleryBitmapManager* bitmaps = m_page->GetManager()->GetBitmapManager();
  auto request = [&](size_t i) {
    const long id = m_items[i].id;
    if (m_thumbs.count(id)) return;
    if (CGalleryBitmap* image = bitmaps->GetBitmap(id))
      m_loader.Request(id, *image, box.Width(), box.Height());
  };
  // Onward first, as the list mostly scrolls down.
  for (; m_requestedTo < to; ++m_requestedTo) request(m_requestedTo);
  // Steps down from the row before the range and stops at from, so the unsigned index never goes
  // below 0.
  for (; m_requestedFrom > from; --m_requestedFrom) request(m_requestedFrom - 1);
}

void CODBitmapsListBox::OnItemPressed(int) {
  // The pressed image shows in the preview and becomes the chosen one.
  if (auto* page = dynamic_cast<CGalBitmapPropPage*>(m_page)) page->ShowListSelection();
}

// Runs the whole drag: it builds the payload for the held keys, waits for the result and then, for
// an operation that moves the image, deletes the source.
void CODBitmapsListBox::StartDrag(int item, const tagDragModifiers& keys) {
  CGalleryManager* m = m_page->GetManager();
  if (!m || !m->IsInitialized()) return;
  const long id = m_items[item].id;
  CGalleryBitmap* image = m->GetBitmapManager()->GetBitmap(id);
  if (!image) {
    KP_LOG(4, "CODBitmapsListBox::OnLButtonDown", "NULL bitmap received.");
    return;
  }
  std::unique_ptr<CGalBitmapOleDragObject> payload = image->GetDragObject(keys);
  if (!payload) {
    KP_LOG(4, "CODBitmapsListBox::OnLButtonDown", "Could not retrieve dragged bitmap.");
    return;
  }
  // Read before the drag starts, so the test afterwards uses the operation the payload was made
  // with.
  const int kind = payload->m_operation;
  const wxDragResult result = EditorDoDragDrop(this, *payload, this);
  // None, cancel and error all count as "not dropped". The deletion goes by id and not by the
  // image pointer from before the drag, as the drop may have changed the gallery meanwhile.
  if (!SourceDeletesAfterDrag(kind, result != wxDragNone && result != wxDragCancel &&
                                        result != wxDragError))
    return;
  auto* page = dynamic_cast<CGalBitmapPropPage*>(m_page);
  if (!page || !page->DeleteBitmap(id, false))
    KP_LOG(4, "CODBitmapsListBox::OnLButtonDown", "Could not delete bitmap from source category.");
}

// The Delete key passes true where the end of a drag passes false, so the page can tell the two
// apart.
void CODBitmapsListBox::DeleteItem(long id) {
  auto* page = dynamic_cast<CGalBitmapPropPage*>(m_page);
  if (!page || !page->DeleteBitmap(id, true))
    KP_LOG(4, "CODBitmapsListBox::OnKeyDown", "Could not delete bitmap.");
}

// Button list.

CODButtonsListBox::CODButtonsListBox(wxWindow* parent, CGalPropPage* page)
    : CGalleryListBox(parent, IDC_GALLERY_BUTTONS, page) {
  // Buttons can be dropped into this list itself; the image list sets no drop target. The window
  // takes ownership of the object.
  SetDropTarget(new CEditorOleDropTarget(this));
}

// The returned reference points into the cache, or to a shared empty bitmap while the picture is
// pending. A later call may empty the cache, so use the result before asking for the next one.
const wxBitmap& CODButtonsListBox::Thumb(long key, CImageSource* image, const wxSize& box,
                                         const tagTransparency& transparency) const {
  auto found = m_thumbs.find(key);
  if (found != m_thumbs.end()) return found->second;
  bool pending = false;
  const wxBitmap made = MakeThumb(image, tagItemBox{0, 0, box.x, box.y}, transparency, pending);
  // Not stored, so the next paint asks again.
  if (pending) {
    static const wxBitmap none;
    return none;
  }
  if (m_thumbBytes + ThumbBytes(made) > kMaxThumbBytes) {
    m_thumbs.clear();
    m_thumbBytes = 0;
  }
  m_thumbBytes += ThumbBytes(made);
  return m_thumbs.emplace(key, made).first->second;
}

void CODButtonsListBox::OnDrawItem(wxDC& dc, const wxRect& rect, size_t n) const {
  CGalleryManager* m = m_page->GetManager();
  if (!m || !m->IsInitialized() || n >= m_items.size()) return;
  CGalleryButton* button = m->GetButtonManager()->FindButton(m_items[n].id);
  if (!button) {
    KP_LOG(4, "CODButtonsListBox::DrawItem", "Received a NULL button.");
    return;
  }
  // The label font is made at the first draw of each list.
  if (!m_font.IsOk()) m_font = GetDeviceDialogFont(9);
  const tagButtonItemLayout layout = LayoutButtonItem(BoxOf(rect));
  // Each button has two pictures in one cache, so the key is twice the id, plus 1 for the pressed
  // one: button 7 uses 14 and 15.
  const long key = m_items[n].id * 2;
  const struct {
    CImageSource* image;
    tagItemBox box;
    long key;
  } pictures[] = {{button->GetImageSource(), layout.released, key},
                  {button->GetImagePressedSource(), layout.pressed, key + 1}};
  for (const auto& p : pictures) {
    const wxBitmap& thumb =
        Thumb(p.key, p.image, wxSize(p.box.Width(), p.box.Height()), button->GetTransparency());
    // A picture that is missing or still pending leaves its place blank; the other picture and the
    // texts are drawn all the same.
    if (!thumb.IsOk()) continue;
    const tagItemBox fit = FitPicture(thumb.GetWidth(), thumb.GetHeight(), p.box);
    dc.DrawBitmap(thumb, fit.left, fit.top, true);
  }
  dc.SetTextForeground(TextColour(n));
  // Set before LabelLine, whose callback measures text with the font that is current in dc.
  dc.SetFont(m_font);
  const std::string line = LabelLine(button->GetLabel(), layout.text.Width(),
                                     [&dc](const std::string& s) {
                                       return dc.GetTextExtent(codepage::ToWx(s)).x;
                                     });
  const wxSize lineSize = dc.GetTextExtent(codepage::ToWx(line));
  // The label stands at the top of the text box and the size at its bottom, each centred across
  // the width.
  dc.DrawText(codepage::ToWx(line), layout.text.left + (layout.text.Width() - lineSize.x) / 2,
              layout.text.top);
  const tagDimension size = button->GetDimension();
  const wxString sizeText = SizeText(size.width, size.height);
  const wxSize extent = dc.GetTextExtent(sizeText);
  dc.DrawText(sizeText, layout.text.left + (layout.text.Width() - extent.x) / 2,
              layout.text.bottom - extent.y);
}

// Works like the drag of the image list, with two more steps for the default button.
void CODButtonsListBox::StartDrag(int item, const tagDragModifiers& keys) {
  CGalleryManager* m = m_page->GetManager();
  if (!m || !m->IsInitialized()) return;
  const long id = m_items[item].id;
  CGalleryButton* button = m->GetButtonManager()->FindButton(id);
  if (!button) {
    KP_LOG(4, "CODButtonsListBox::OnLButtonDown", "Received a NULL button.");
    return;
  }
  std::unique_ptr<CGalButtonOleDragObject> payload = button->GetDragObject(keys);
  if (!payload) {
    KP_LOG(4, "CODButtonsListBox::OnLButtonDown", "Could not retrieve dragged button.");
    return;
  }
  const int kind = payload->m_operation;
  const wxDragResult result = EditorDoDragDrop(this, *payload, this);
  auto* page = dynamic_cast<CGalButtonPropPage*>(m_page);
  // Enabled again after the drag however it ended, even when nothing was dropped.
  if (page && page->GetSetDefaultButton()) page->GetSetDefaultButton()->Enable(true);
  if (!SourceDeletesAfterDrag(kind, result != wxDragNone && result != wxDragCancel &&
                                        result != wxDragError))
    return;
  // MoveDefault gets the id before DeleteButton removes the button; in the other order it would
  // name one that is gone.
  if (page) page->MoveDefault(id);
  if (!page || !page->DeleteButton(id, false))
    KP_LOG(4, "CODButtonsListBox::OnLButtonDown", "Could not delete button from source category.");
}

void CODButtonsListBox::OnItemPressed(int) {
  // A press on a button makes it the one "Set as default" takes, whether or
  // not a drag follows.
  auto* page = dynamic_cast<CGalButtonPropPage*>(m_page);
  if (page && page->GetSetDefaultButton()) page->GetSetDefaultButton()->Enable(true);
}

void CODButtonsListBox::DeleteItem(long id) {
  auto* page = dynamic_cast<CGalButtonPropPage*>(m_page);
  if (!page || !page->DeleteButton(id, true))
    KP_LOG(4, "CODButtonsListBox::OnKeyDown", "Could not delete button.");
}

// The drop point plays no part: the target is the category selected in the tree, wherever in the
// list the pointer is.
bool CODButtonsListBox::CanDrop(COleDragObject* data, tagDropPoint) {
  if (!data || !m_page->GetManager()) return false;
  // The test for an empty list must stand first, since front needs an element.
  const bool isButton =
      !data->m_elements.empty() && dynamic_cast<CButtonElement*>(data->m_elements.front());
  return ButtonListCanDrop(data->m_operation, data->m_elements.size(), isButton,
                           m_page->GetTree()->GetSelectedCategory());
}

// The button joins the category that is already showing, so unlike a drop on the tree no row of
// the tree is selected. The list then takes the focus, and keys such as Delete act on its last
// item.
bool CODButtonsListBox::DoDrop(COleDragObject* data, tagDropPoint point) {
  if (!CanDrop(data, point)) return false;
  auto* element = dynamic_cast<CButtonElement*>(data->m_elements.front());
  if (!m_page->AddDraggedButton(m_page->GetTree()->GetSelectedCategory(), *element)) return false;
  SetFocus();
  SelectLast();
  return true;
}

}  // namespace gallery
