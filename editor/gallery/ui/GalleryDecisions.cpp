/*
 * Stateless functions turn plain values from the gallery's controls into answers: whether a drop
 * is taken, what an edited name becomes, which row is restored, where pixels go. A tree drop
 * passes through three of them: TreeCanDrop accepts it, TreeDropAction says what the target adds,
 * and SourceDeletesAfterDrag says whether the source then removes its own item. The name functions
 * share one character filter and one notion of a blank, so new and renamed categories follow the
 * same alphabet. Nothing is remembered between calls, so the caller supplies the whole situation
 * each time.
 */
#include "GalleryDecisions.h"

#include <cctype>
#include <cstdio>

#include "gallery/core/GalleryHost.h"

namespace gallery {

bool TreeCanDrop(const tagTreeDropQuery& q) {
  // " All" is a view over the categories, not a place to store anything, so no kind may be dropped
  // there.
  if (!q.overItem || q.targetCategory == CATEGORY_ALL) return false;
  switch (q.kind) {
    case DRAG_COPY_BUTTON:
      return !q.bitmapPage && q.firstElementIsButton;
    case DRAG_MOVE_GALLERY_BITMAP:
      // A move out of " All" is refused first; the plain drag enters at the shared test below and
      // has no such limit.
      if (q.selectedCategory == CATEGORY_ALL) return false;
      [[fallthrough]];
    case DRAG_GALLERY_BITMAP:
      return q.bitmapPage && q.draggedCategory != q.targetCategory;
    case DRAG_MOVE_GALLERY_BUTTON:
      if (q.selectedCategory == CATEGORY_ALL) return false;
      [[fallthrough]];
    case DRAG_GALLERY_BUTTON:
      return !q.bitmapPage && q.draggedCategory != q.targetCategory;
    default:
      return false;
  }
}

// Move and plain kinds give the same action because the target only adds; removal is left to the
// source.
enumTreeDropAction TreeDropAction(int kind) {
  switch (kind) {
    case DRAG_COPY_BUTTON:
      return TREE_DROP_ADD_ELEMENT;
    case DRAG_MOVE_GALLERY_BUTTON:
    case DRAG_GALLERY_BUTTON:
      return TREE_DROP_ADD_BUTTON;
    case DRAG_MOVE_GALLERY_BITMAP:
    case DRAG_GALLERY_BITMAP:
      return TREE_DROP_ADD_BITMAP;
    default:
      return TREE_DROP_REFUSED;
  }
}

bool ButtonListCanDrop(int kind, std::size_t elementCount, bool firstElementIsButton,
                       long selectedCategory) {
  return kind == DRAG_COPY_BUTTON && elementCount == 1 && firstElementIsButton &&
         selectedCategory != CATEGORY_ALL;
}

bool SourceDeletesAfterDrag(int kind, bool dropSucceeded) {
  return dropSucceeded && (kind == DRAG_MOVE_GALLERY_BITMAP || kind == DRAG_MOVE_GALLERY_BUTTON);
}

std::string FilterCategoryName(const std::string& text) {
  std::string out;
  for (char c : text) {
    const unsigned char u = static_cast<unsigned char>(c);
    // Bytes from 0x80 up are dropped, so "Köln 2" becomes "Kln 2". The unsigned value matters:
    // isalnum is undefined for a negative char.
    if (u < 0x80 && (std::isalnum(u) || c == ' ')) out += c;
  }
  return out;
}

namespace {
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
}  // namespace

enumRenameDecision DecideCategoryRename(const std::string& edited, const std::string& before,
                                        std::string& result) {
  std::string text = edited;
  while (!text.empty() && IsBlank(text.back())) text.pop_back();
  // Tested before filtering, so blanks alone cancel while "!!" reaches the filter, comes out empty
  // and is invalid. On cancel `result` is left untouched.
  if (text.empty()) return RENAME_CANCELLED;
  result = FilterCategoryName(text);
  if (result.empty() || result[0] == ' ') return RENAME_INVALID;
  if (LowerAscii(result) == LowerAscii(before)) return RENAME_UNCHANGED;
  return RENAME_APPLY;
}

std::string TrimBoth(const std::string& text) {
  std::size_t b = 0, e = text.size();
  while (b < e && IsBlank(text[b])) ++b;
  while (e > b && IsBlank(text[e - 1])) --e;
  return text.substr(b, e - b);
}

int RestoreTab(long storedTab, int pageCount) {
  // The range test precedes the cast, so a large stored value cannot be truncated into a valid
  // page.
  return storedTab < 0 || storedTab >= pageCount ? 0 : static_cast<int>(storedTab);
}

std::size_t RestoreCategoryIndex(const std::vector<std::string>& items, const std::string& stored) {
  const std::string wanted = LowerAscii(stored);
  for (std::size_t i = 0; i < items.size(); ++i)
    if (LowerAscii(items[i]) == wanted) return i;
  // Index 0 is also the answer for an empty list, so callers must check for items before using it.
  return 0;
}

std::string ImportedBitmapName(const std::string& sourcePath, long newId) {
  std::string name = sourcePath;
  const std::size_t slash = name.find_last_of("/\\");
  if (slash != std::string::npos) name = name.substr(slash + 1);
  // The folder part is gone by now, so the dot in "v1.2/logo" does not count as an extension.
  // "pics/Logo.PNG" with id 12 gives "bmp12.png".
  if (name.find('.') == std::string::npos) return {};
  const std::string ext = LowerAscii(ExtensionOf(name));
  const char* kind = ext == "png" ? "png" : ext == "bmp" ? "bmp" : ext == "jpg" ? "jpg" : nullptr;
  if (!kind || newId < 0) return {};
  return "bmp" + std::to_string(newId) + "." + kind;
}

std::string DescribeSkippedFiles(const std::vector<std::string>& skipped) {
  if (skipped.empty()) return {};
  std::string text = skipped.size() == 1 ? "This file was not imported (only BMP, PNG and JPG "
                                           "files can be, and the file must be readable):"
                                         : "These files were not imported (only BMP, PNG and "
                                           "JPG files can be, and each must be readable):";
  for (const std::string& s : skipped) text += "\n" + s;
  return text;
}

tagBitmapItemLayout LayoutBitmapItem(const tagItemBox& item) {
  tagBitmapItemLayout out;
  // An item from (0,0) to (400,50) gives an image box from (5,5) to (105,45) and a text box
  // starting at x 200.
  out.image = {item.left + 5, item.top + 5, item.left + 5 + item.Width() / 4,
               item.top + 5 + (item.Height() - 10)};
  out.sizeText = {item.right / 2, item.top, item.right, item.bottom};
  return out;
}

tagButtonItemLayout LayoutButtonItem(const tagItemBox& item) {
  tagButtonItemLayout out;
  const int third = item.Width() / 3;
  out.released = {item.left, item.top, item.left + third, item.bottom};
  out.pressed = {item.left + third, item.top, item.left + 2 * third, item.bottom};
  out.text = {item.right / 3 * 2, item.top + 10, item.right, item.bottom - 10};
  return out;
}

tagItemBox FitPicture(int width, int height, const tagItemBox& box) {
  // An empty picture or box yields an empty rectangle, which also keeps zero out of the divisions
  // below.
  if (width <= 0 || height <= 0 || box.Width() <= 0 || box.Height() <= 0)
    return {box.left, box.top, box.left, box.top};
  int w = width, h = height;
  if (w > box.Width() || h > box.Height()) {
    // Scale by the tighter side; long long keeps large pictures exact.
    if (static_cast<long long>(w) * box.Height() > static_cast<long long>(h) * box.Width()) {
      // A 400 x 100 picture in a 100 x 40 box: 16000 > 10000, so the width rules and the result is
      // 100 x 25.
      h = static_cast<int>(static_cast<long long>(h) * box.Width() / w);
      w = box.Width();
    } else {
      w = static_cast<int>(static_cast<long long>(w) * box.Height() / h);
      h = box.Height();
    }
    // Integer division can reach 0, as for 1000 x 1 in that box; one pixel is kept.
    w = std::max(w, 1);
    h = std::max(h, 1);
  }
  const int x = box.left + (box.Width() - w) / 2;
  const int y = box.top + (box.Height() - h) / 2;
  return {x, y, x + w, y + h};
}

std::string SizeText(int width, int height) {
  char text[48];
  std::snprintf(text, sizeof text, "(%d x %d)", width, height);
  return text;
}

std::string LabelLine(const std::string& label, int width, const TextMeasure& measure) {
  std::string line;
  for (std::size_t i = 0; i < label.size(); ++i) {
    if (label[i] == '\r' && i + 1 < label.size() && label[i + 1] == '\n') {
      line += ' ';
      ++i;
    } else {
      line += label[i];
    }
  }
  // `measure` must hold a function, since calling an empty std::function throws.
  if (measure(line) <= width) return line;
  // The longest start that fits together with the ellipsis.
  std::string cut = line;
  while (!cut.empty()) {
    cut.pop_back();
    if (measure(cut + "...") <= width) return cut + "...";
  }
  // Returned even when the ellipsis alone is wider than `width`.
  return "...";
}

}  // namespace gallery
