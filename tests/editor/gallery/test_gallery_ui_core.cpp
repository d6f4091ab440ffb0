// The gallery window's decisions without a window: what the trees and the
// button list accept, category names, the stored selection, imported file
// names and the layout of the two lists.
#include <gtest/gtest.h>

#include "gallery/ui/GalleryDecisions.h"

using namespace gallery;

namespace {

// Feeds plain decision functions with tables of cases and compares the answers, so no window or
// database is opened. The drop tests cover a drag from start to end: whether the target accepts
// it, which action follows, and whether the source is deleted afterwards. The others turn stored
// or typed text into a category name, a selection or a file name, and item rectangles into boxes
// for pictures and labels. The tests keep no state between them and can run in any order.
constexpr long CAT_A = 4;
constexpr long CAT_B = 9;

TEST(GalleryTreeDrop, KindsTargetsSelectionAndPage) {
  // The target is named by its relation to the dragged item, whose category is CAT_A in every
  // case; OVER_SAME therefore means dropping it back where it came from.
  enum Target { OVER_NOTHING, OVER_ALL, OVER_SAME, OVER_OTHER };
  struct Case {
    int kind;
    Target target;
    bool allSelected;
    bool bitmapPage;
    bool firstIsButton;
    bool expected;
  };
  const Case cases[] = {
      // Images: copy to another category; a move also needs a category
      // selected (not " All"); never onto " All", its own category or the
      // buttons page.
      {DRAG_GALLERY_BITMAP, OVER_OTHER, false, true, false, true},
      {DRAG_GALLERY_BITMAP, OVER_OTHER, true, true, false, true},
      {DRAG_GALLERY_BITMAP, OVER_SAME, false, true, false, false},
      {DRAG_GALLERY_BITMAP, OVER_ALL, false, true, false, false},
      {DRAG_GALLERY_BITMAP, OVER_NOTHING, false, true, false, false},
      {DRAG_GALLERY_BITMAP, OVER_OTHER, false, false, false, false},
      {DRAG_MOVE_GALLERY_BITMAP, OVER_OTHER, false, true, false, true},
      {DRAG_MOVE_GALLERY_BITMAP, OVER_OTHER, true, true, false, false},
      {DRAG_MOVE_GALLERY_BITMAP, OVER_SAME, false, true, false, false},
      {DRAG_MOVE_GALLERY_BITMAP, OVER_ALL, false, true, false, false},
      {DRAG_MOVE_GALLERY_BITMAP, OVER_OTHER, false, false, false, false},
      // Buttons: the same on the buttons page.
      {DRAG_GALLERY_BUTTON, OVER_OTHER, false, false, false, true},
      {DRAG_GALLERY_BUTTON, OVER_OTHER, true, false, false, true},
      {DRAG_GALLERY_BUTTON, OVER_SAME, false, false, false, false},
      {DRAG_GALLERY_BUTTON, OVER_ALL, false, false, false, false},
      {DRAG_GALLERY_BUTTON, OVER_OTHER, false, true, false, false},
      {DRAG_MOVE_GALLERY_BUTTON, OVER_OTHER, false, false, false, true},
      {DRAG_MOVE_GALLERY_BUTTON, OVER_OTHER, true, false, false, false},
      {DRAG_MOVE_GALLERY_BUTTON, OVER_SAME, false, false, false, false},
      {DRAG_MOVE_GALLERY_BUTTON, OVER_ALL, false, false, false, false},
      // A configuration's button (Control drag from the canvas): button
      // categories only.
      {DRAG_COPY_BUTTON, OVER_OTHER, false, false, true, true},
      {DRAG_COPY_BUTTON, OVER_SAME, true, false, true, true},
      {DRAG_COPY_BUTTON, OVER_OTHER, false, false, false, false},
      {DRAG_COPY_BUTTON, OVER_OTHER, false, true, true, false},
      {DRAG_COPY_BUTTON, OVER_ALL, false, false, true, false},
      // Restyling belongs to the canvas; unknown kinds go nowhere.
      {DRAG_GALLERY_BUTTON_APPEARANCE, OVER_OTHER, false, false, false, false},
      {DRAG_GALLERY_BUTTON_APPEARANCE, OVER_OTHER, false, true, false, false},
      {DRAG_ACTION_LIST, OVER_OTHER, false, false, true, false},
      {999, OVER_OTHER, false, true, false, false},
  };
  for (const Case& c : cases) {
    tagTreeDropQuery q;
    q.kind = c.kind;
    // With OVER_NOTHING the target category below still becomes CAT_B, a category that would be
    // accepted, so this flag alone has to cause the refusal.
    q.overItem = c.target != OVER_NOTHING;
    q.targetCategory = c.target == OVER_ALL ? CATEGORY_ALL : c.target == OVER_SAME ? CAT_A : CAT_B;
    // The selected category is either all of them or the dragged item's own. That difference
    // decides a move but not a copy.
    q.selectedCategory = c.allSelected ? CATEGORY_ALL : CAT_A;
    q.bitmapPage = c.bitmapPage;
    q.firstElementIsButton = c.firstIsButton;
    q.draggedCategory = CAT_A;
    EXPECT_EQ(TreeCanDrop(q), c.expected)
        << "kind " << c.kind << " target " << c.target << " all " << c.allSelected << " bitmaps "
        << c.bitmapPage;
  }
}

TEST(GalleryTreeDrop, ActionsAndTheSourcesDelete) {
  EXPECT_EQ(TreeDropAction(DRAG_COPY_BUTTON), TREE_DROP_ADD_ELEMENT);
  EXPECT_EQ(TreeDropAction(DRAG_GALLERY_BUTTON), TREE_DROP_ADD_BUTTON);
  EXPECT_EQ(TreeDropAction(DRAG_MOVE_GALLERY_BUTTON), TREE_DROP_ADD_BUTTON);
  EXPECT_EQ(TreeDropAction(DRAG_GALLERY_BITMAP), TREE_DROP_ADD_BITMAP);
  EXPECT_EQ(TreeDropAction(DRAG_MOVE_GALLERY_BITMAP), TREE_DROP_ADD_BITMAP);
  EXPECT_EQ(TreeDropAction(DRAG_GALLERY_BUTTON_APPEARANCE), TREE_DROP_REFUSED);
  EXPECT_EQ(TreeDropAction(0), TREE_DROP_REFUSED);
  // Only a move whose drop succeeded removes the source.
  struct Case {
    int kind;
    bool ok;
    bool deletes;
  };
  const Case cases[] = {{DRAG_MOVE_GALLERY_BITMAP, true, true},
                        {DRAG_MOVE_GALLERY_BITMAP, false, false},
                        {DRAG_MOVE_GALLERY_BUTTON, true, true},
                        {DRAG_MOVE_GALLERY_BUTTON, false, false},
                        {DRAG_GALLERY_BITMAP, true, false},
                        {DRAG_GALLERY_BUTTON, true, false},
                        {DRAG_GALLERY_BUTTON_APPEARANCE, true, false}};
  // Success alone is not enough: copies and restyling leave the source in place even when the drop
  // worked.
  for (const Case& c : cases)
    EXPECT_EQ(SourceDeletesAfterDrag(c.kind, c.ok), c.deletes) << c.kind << " " << c.ok;
}

// Four things must hold together: the copy kind from the canvas, exactly one element, that element
// being a button, and a real category selected. Each refused case breaks at least one of them, so
// loosening a condition makes a row fail.
TEST(GalleryButtonListDrop, OneConfigurationButtonIntoASelectedCategory) {
  struct Case {
    int kind;
    std::size_t count;
    bool isButton;
    long selected;
    bool expected;
  };
  const Case cases[] = {
      {DRAG_COPY_BUTTON, 1, true, CAT_A, true},
      {DRAG_COPY_BUTTON, 1, true, CATEGORY_ALL, false},
      {DRAG_COPY_BUTTON, 2, true, CAT_A, false},
      {DRAG_COPY_BUTTON, 0, false, CAT_A, false},
      {DRAG_COPY_BUTTON, 1, false, CAT_A, false},
      {DRAG_MOVE_BUTTON, 1, true, CAT_A, false},
      {DRAG_GALLERY_BUTTON, 1, true, CAT_A, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ButtonListCanDrop(c.kind, c.count, c.isButton, c.selected), c.expected)
        << c.kind << " " << c.count << " " << c.isButton << " " << c.selected;
}

TEST(GalleryCategoryNames, RenameDecisions) {
  struct Case {
    const char* edited;
    const char* before;
    enumRenameDecision decision;
    const char* result;
  };
  // Characters that are not allowed are dropped before the name is judged: "New Cat!" becomes "New
  // Cat" and "!x" becomes "x". Blank text cancels the edit, whereas "!!" has content but nothing
  // usable and is invalid. A leading space is invalid, while trailing ones are cut. A name that
  // differs from the old one just in case is unchanged, yet the result keeps the typed spelling.
  // In the last row the space also ends the hex escape, and the byte before it is dropped.
  const Case cases[] = {
      {"New Cat!", "Old", RENAME_APPLY, "New Cat"},
      {"New Cat   ", "Old", RENAME_APPLY, "New Cat"},
      {" x", "Old", RENAME_INVALID, ""},
      {"!!", "Old", RENAME_INVALID, ""},
      {"!x", "Old", RENAME_APPLY, "x"},
      {"tv", "TV", RENAME_UNCHANGED, "tv"},
      {"TV!", "tv", RENAME_UNCHANGED, "TV"},
      {"", "TV", RENAME_CANCELLED, ""},
      {"   ", "TV", RENAME_CANCELLED, ""},
      {"Caf\xe9 2", "Old", RENAME_APPLY, "Caf 2"},
  };
  for (const Case& c : cases) {
    std::string result;
    EXPECT_EQ(DecideCategoryRename(c.edited, c.before, result), c.decision) << c.edited;
    // For invalid and cancelled edits the result is left unchecked, so the empty strings in those
    // rows promise nothing.
    if (c.decision == RENAME_APPLY || c.decision == RENAME_UNCHANGED) {
      EXPECT_EQ(result, c.result) << c.edited;
    }
  }
  EXPECT_EQ(TrimBoth("  Arrows \t"), "Arrows");
  EXPECT_EQ(TrimBoth("   "), "");
}

TEST(GallerySelection, StoredTabAndCategory) {
  struct Tab {
    long stored;
    int pages;
    int expected;
  };
  // Valid tabs run from 0 to the page count less one. Stored 2 with two pages is already outside
  // and falls back to the first tab, as do -1 and 5.
  const Tab tabs[] = {{0, 2, 0}, {1, 2, 1}, {5, 2, 0}, {-1, 2, 0}, {1, 1, 0}, {2, 2, 0}};
  for (const Tab& t : tabs)
    EXPECT_EQ(RestoreTab(t.stored, t.pages), t.expected) << t.stored << " of " << t.pages;
  // The entry for all categories is at index 0, which doubles as the fallback. "TV" and "tv"
  // differ in case alone, and the search takes the first match, so asking for "tv" gives 2 and not
  // 3.
  const std::vector<std::string> items = {ALL_CATEGORIES, "Arrows", "TV", "tv"};
  EXPECT_EQ(RestoreCategoryIndex(items, "arrows"), 1u);
  EXPECT_EQ(RestoreCategoryIndex(items, "tv"), 2u);
  EXPECT_EQ(RestoreCategoryIndex(items, "Gone"), 0u);
  EXPECT_EQ(RestoreCategoryIndex(items, ""), 0u);
  // An empty list gives 0 as well, so the caller has to know that there are items before using the
  // index.
  EXPECT_EQ(RestoreCategoryIndex({}, "x"), 0u);
}

TEST(GalleryImport, FileNamesOfImportedImages) {
  struct Case {
    const char* source;
    long id;
    const char* name;
  };
  // The name is "bmp", the new id and the extension in lower case. An unsupported extension or the
  // id -1 gives an empty name. Only the last part of the path counts: the ".png" in a folder's
  // name does not help a file without an extension.
  const Case cases[] = {
      {"/pictures/A.BMP", 7, "bmp7.bmp"},   {"/pictures/b.JPG", 8, "bmp8.jpg"},
      {"/pictures/c.PNG", 9, "bmp9.png"},   {"/pictures/d.gif", 10, ""},
      {"/pictures.png/noext", 11, ""},      {"/p/e.jpeg", 12, ""},
      {"C:\\old\\f.Png", 13, "bmp13.png"}, {"/p/g.png", -1, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(ImportedBitmapName(c.source, c.id), c.name) << c.source;
  EXPECT_EQ(DescribeSkippedFiles({}), "");
  // The checks look for the paths and leave the wording of the message free.
  const std::string text = DescribeSkippedFiles({"/p/d.gif", "/p/x.bmp"});
  EXPECT_NE(text.find("/p/d.gif"), std::string::npos);
  EXPECT_NE(text.find("/p/x.bmp"), std::string::npos);
}

TEST(GalleryLayout, ItemBoxesAndPictures) {
  // The item is 400 wide and 50 high and does not start at the top, so a layout that forgets the
  // offset of 100 fails. The image box is inset by 5 and is 100 x 40; the size text takes the
  // right half.
  const tagItemBox item{0, 100, 400, 150};
  const tagBitmapItemLayout b = LayoutBitmapItem(item);
  EXPECT_EQ(b.image, (tagItemBox{5, 105, 105, 145}));
  EXPECT_EQ(b.sizeText, (tagItemBox{200, 100, 400, 150}));
  // The width is split into thirds with whole numbers: 400 / 3 gives 133, and the text takes the
  // rest, 134, so no pixel is lost at the right edge. The text is also inset by 10 above and
  // below.
  const tagButtonItemLayout u = LayoutButtonItem(item);
  EXPECT_EQ(u.released, (tagItemBox{0, 100, 133, 150}));
  EXPECT_EQ(u.pressed, (tagItemBox{133, 100, 266, 150}));
  EXPECT_EQ(u.text, (tagItemBox{266, 110, 400, 140}));

  const tagItemBox box{10, 10, 110, 50};  // 100 x 40
  // Pictures are shrunk to fit, never enlarged here, and centred. 200 x 40 is halved to 100 x 20,
  // and the 20 pixels left over in height are shared, so the top is 10 + 10 = 20.
  EXPECT_EQ(FitPicture(200, 40, box), (tagItemBox{10, 20, 110, 40}));  // wide: 100 x 20
  EXPECT_EQ(FitPicture(20, 80, box), (tagItemBox{55, 10, 65, 50}));     // tall: 10 x 40
  EXPECT_EQ(FitPicture(20, 10, box), (tagItemBox{50, 25, 70, 35}));     // small: kept
  // A picture without width gives an empty box; its size cannot be used as a divisor.
  EXPECT_EQ(FitPicture(0, 10, box).Width(), 0);
  // Scaled to a width of 100, the height would round down to 0, so it is held at 1 and the picture
  // stays visible.
  EXPECT_EQ(FitPicture(100000, 1, box).Height(), 1);
  EXPECT_EQ(SizeText(120, 45), "(120 x 45)");
}

TEST(GalleryLayout, LabelOnOneLine) {
  // Eight pixels a character.
  auto measure = [](const std::string& s) { return static_cast<int>(s.size()) * 8; };
  EXPECT_EQ(LabelLine("A\r\nB", 100, measure), "A B");
  // Five characters take exactly 40 pixels, and a label as wide as its space still counts as
  // fitting.
  EXPECT_EQ(LabelLine("Power", 40, measure), "Power");
  // Six characters need 48 pixels. The dots take 24 of the 40, and the remaining 16 hold two
  // characters.
  EXPECT_EQ(LabelLine("Power!", 40, measure), "Po...");
  EXPECT_EQ(LabelLine("Volume\r\nUp", 80, measure), "Volume Up");
  // "Volume Up" needs 72 pixels, one too many. After the dots 47 are left, enough for five
  // characters.
  EXPECT_EQ(LabelLine("Volume\r\nUp", 71, measure), "Volum...");
  // A carriage return with a line feed turns into one space, but a line feed alone is kept.
  EXPECT_EQ(LabelLine("A\nB", 100, measure), "A\nB");
  // Not even the dots fit into 5 pixels, and they are returned all the same.
  EXPECT_EQ(LabelLine("Long", 5, measure), "...");
}

}  // namespace
