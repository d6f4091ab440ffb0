// The gallery window's decisions, without a window: drag kinds, what the
// category trees and the button list accept, category names, the stored
// selection, the names of imported image files and the layout of the two
// owner-drawn lists. The wx classes of the window compose these.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "gallery/core/GalleryDrag.h"

namespace gallery {

// The first item of every category tree; it lists everything.
constexpr const char* ALL_CATEGORIES = " All";
// Item data of " All" (category ids are never negative).
constexpr long CATEGORY_ALL = -1;

// ------------------------------------------------------------- drag & drop

// A drag over a category tree.
struct tagTreeDropQuery {
  int kind = 0;
  bool overItem = false;             // an item lies under the point
  long targetCategory = CATEGORY_ALL;  // that item's data
  long selectedCategory = CATEGORY_ALL;  // the tree's selected item
  bool bitmapPage = true;
  // Kind 2: the first dragged element is a button element.
  bool firstElementIsButton = false;
  // Kinds 15 to 18: the category of the dragged image or button.
  long draggedCategory = CATEGORY_ALL;
};
bool TreeCanDrop(const tagTreeDropQuery& query);

// What a drop onto a category tree does.
enum enumTreeDropAction {
  TREE_DROP_REFUSED,
  TREE_DROP_ADD_ELEMENT,  // a button of a configuration joins the category
  TREE_DROP_ADD_BUTTON,   // a gallery button is copied into the category
  TREE_DROP_ADD_BITMAP,   // a gallery image is copied into the category
};
enumTreeDropAction TreeDropAction(int kind);

// A configuration's button dragged onto the button list.
bool ButtonListCanDrop(int kind, std::size_t elementCount, bool firstElementIsButton,
                       long selectedCategory);

// The source list deletes the dragged item after the drag only for the
// move kinds, and only when the target reported success.
bool SourceDeletesAfterDrag(int kind, bool dropSucceeded);

// ------------------------------------------------------------ categories

// Letters, digits and blanks of the text, in order.
std::string FilterCategoryName(const std::string& text);

enum enumRenameDecision {
  RENAME_CANCELLED,  // no text: the edit was cancelled
  RENAME_INVALID,    // nothing left, or it begins with a blank
  RENAME_UNCHANGED,  // the same name, letter case aside
  RENAME_APPLY,      // rename to `result`
};
// The end of a category label edit: trims the edited text at the right,
// filters it and compares it with the name before the edit.
enumRenameDecision DecideCategoryRename(const std::string& edited, const std::string& before,
                                        std::string& result);

// A new category's name from the input dialog: trimmed at both ends; empty
// means nothing is to be done.
std::string TrimBoth(const std::string& text);

// --------------------------------------------------------------- selection

// The page to open: the stored tab when it names a page, else the first.
int RestoreTab(long storedTab, int pageCount);
// The tree item to select: the first whose text equals the stored name
// without regard to case, else the first item (" All").
std::size_t RestoreCategoryIndex(const std::vector<std::string>& items, const std::string& stored);

// --------------------------------------------------------------- imports

// The gallery name of an imported image file: "bmp<id>.bmp", "bmp<id>.png"
// or "bmp<id>.jpg" after its type (extensions in any case); empty for every
// other file, which is refused.
std::string ImportedBitmapName(const std::string& sourcePath, long newId);

// Picture files an import names to the user: those that were not copied.
std::string DescribeSkippedFiles(const std::vector<std::string>& skipped);

// ----------------------------------------------------------------- layout

struct tagItemBox {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
  bool operator==(const tagItemBox&) const = default;
};

// Both lists: items 50 pixels high.
constexpr int GALLERY_ITEM_HEIGHT = 50;

struct tagBitmapItemLayout {
  tagItemBox image;     // the thumbnail's box
  tagItemBox sizeText;  // "(w x h)", centred on one line
};
tagBitmapItemLayout LayoutBitmapItem(const tagItemBox& item);

struct tagButtonItemLayout {
  tagItemBox released;  // first third
  tagItemBox pressed;   // second third
  tagItemBox text;      // right third, 10 pixels in from top and bottom
};
tagButtonItemLayout LayoutButtonItem(const tagItemBox& item);

// The picture of w by h drawn into the box: scaled down to fit, keeping
// its proportions, never enlarged; centred in the box.
tagItemBox FitPicture(int width, int height, const tagItemBox& box);

// "(w x h)"
std::string SizeText(int width, int height);

// The label on one line: every CR LF pair becomes a blank; when the
// measured text is wider than `width` it is cut and ends with "...".
using TextMeasure = std::function<int(const std::string&)>;
std::string LabelLine(const std::string& label, int width, const TextMeasure& measure);

}  // namespace gallery
