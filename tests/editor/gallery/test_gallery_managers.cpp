// Bitmap and button managers on a real gallery database.
#include <gtest/gtest.h>

#include "GalleryFixture.h"
#include "model/datamanager/DataFactory.h"
#include "model/datamodel/ActionList.h"

using namespace gallery;
using namespace galtest;

namespace {

// Runs the bitmap and button managers against a real database and image folder, and checks rows,
// files and in-memory lists together. Each fixture builds its manager on the connection that the
// base fixture opens, so the base set-up has to run first. Most tests change the gallery through
// that manager, then reload it or build a second one on the same connection, which proves that the
// state came from the rows and files. Some rows are written by direct SQL to create states that
// the managers' own calls do not produce here.
class BitmapManagerTest : public GalleryFixture {
 protected:
  void SetUp() override {
    GalleryFixture::SetUp();
    m_mgr = std::make_unique<CGalleryBitmapManager>(m_db);
  }
  // An image file in the bitmaps folder plus its rows.
  long AddFile(long category, const std::string& name, const std::vector<std::uint8_t>& bytes) {
    // The file is put in place before the rows that name it. The caller picks the name, so it is
    // up to each test to keep the number in bmpN in step with the id handed out next.
    WriteAll(Bitmaps() / name, bytes);
    long id = m_mgr->GetNewBitmapId();
    EXPECT_TRUE(m_mgr->AddBitmap(id, category, name));
    return id;
  }
  std::unique_ptr<CGalleryBitmapManager> m_mgr;
};

// The second manager has never seen the added objects, so what it lists can only come from the
// rows and the files. Ids start at 0 for categories and images alike, which means that 0 is a
// valid id and must not be taken for a failure.
TEST_F(BitmapManagerTest, AddedImagesAndCategoriesComeBackAfterReload) {
  long arrows = m_mgr->AddBitmapCategory("Arrows");
  long icons = m_mgr->AddBitmapCategory("Icons");
  ASSERT_EQ(arrows, 0);
  ASSERT_EQ(icons, 1);
  long a = AddFile(arrows, "bmp0.png", SmallPng(1));
  long b = AddFile(icons, "bmp1.bmp", SmallBmp(2));
  long c = AddFile(arrows, "bmp2.png", SmallPng(3));
  EXPECT_EQ(a, 0);
  EXPECT_EQ(b, 1);
  EXPECT_EQ(c, 2);

  CGalleryBitmapManager fresh(m_db);
  fresh.Initialize();
  ASSERT_EQ(fresh.GetCategories().size(), 2u);
  EXPECT_EQ(fresh.GetBitmaps().GetSize(), 3u);
  auto& ofArrows = fresh.GetBitmapsOfCategory(arrows);
  ASSERT_EQ(ofArrows.size(), 2u);
  EXPECT_EQ(ofArrows[0]->GetBytes(), SmallPng(1));
  // The search by name ignores case and returns the very object that the search by id returns, not
  // a copy.
  EXPECT_EQ(fresh.FindBitmap("BMP1.BMP"), fresh.GetBitmap(b));
  EXPECT_TRUE(fresh.CategoryExists("ICONS"));
  // The whole name has to match: "Icon" is merely the start of "Icons".
  EXPECT_FALSE(fresh.CategoryExists("Icon"));
}

TEST_F(BitmapManagerTest, RowWhoseFileIsMissingIsSkippedAndKept) {
  long cat = m_mgr->AddBitmapCategory("Arrows");
  AddFile(cat, "bmp0.png", SmallPng());
  fs::remove(Bitmaps() / "bmp0.png");
  CGalleryBitmapManager fresh(m_db);
  fresh.Initialize();
  EXPECT_EQ(fresh.GetBitmaps().GetSize(), 0u);
  // Skipping concerns the list in memory; loading must not tidy the row away.
  EXPECT_EQ(Count("BITMAPS"), 1);
}

// The category's own name counts as taken too, so a rename that changes nothing but the case is
// refused by the manager. The last name holds an apostrophe, which has to survive its way into the
// SQL and back.
TEST_F(BitmapManagerTest, RenameRefusesNamesThatDifferOnlyInCase) {
  long a = m_mgr->AddBitmapCategory("Arrows");
  m_mgr->AddBitmapCategory("Icons");
  EXPECT_FALSE(m_mgr->RenameCategory(a, "ICONS"));
  EXPECT_FALSE(m_mgr->RenameCategory(a, "arrows"));  // itself too
  EXPECT_TRUE(m_mgr->RenameCategory(a, "O'Neil's arrows"));
  CGalleryBitmapManager fresh(m_db);
  fresh.Initialize();
  EXPECT_TRUE(fresh.CategoryExists("o'neil's ARROWS"));
  EXPECT_EQ(m_mgr->GetCategories()[0]->GetName(), "O'Neil's arrows");
}

TEST_F(BitmapManagerTest, DraggedCopyGetsANewFileAndUnknownTypesAreRefused) {
  long a = m_mgr->AddBitmapCategory("A");
  long b = m_mgr->AddBitmapCategory("B");
  AddFile(a, "bmp0.png", SmallPng(4));
  CGalleryBitmap* original = m_mgr->GetBitmap(0);
  ASSERT_NE(original, nullptr);
  // This overload takes the next free id itself and builds the file name from it and the source's
  // extension: id 1 and a png give bmp1.png.
  long copy = m_mgr->AddBitmap(b, *original);
  ASSERT_EQ(copy, 1);
  EXPECT_EQ(ReadAll(Bitmaps() / "bmp1.png"), SmallPng(4));
  EXPECT_EQ(m_mgr->GetBitmapsOfCategory(b).size(), 1u);

  // A gif (or any name without a known extension) would give an image row
  // with an empty file name: refused before anything is written.
  const char* names[] = {"anim.gif", "noext", "x.jpeg"};
  // Each file holds valid PNG bytes and loads, so the refusal can only be due to the name. The
  // snapshot is taken after the file is written, so that the test's own file does not count as a
  // change.
  for (const char* n : names) {
    SCOPED_TRACE(n);
    WriteAll(Bitmaps() / n, SmallPng());
    CGalleryBitmap dragged(9, a, n);
    ASSERT_TRUE(dragged.Load());
    std::string before = Snap();
    EXPECT_EQ(m_mgr->AddBitmap(b, dragged), -1);
    EXPECT_EQ(Snap(), before);
  }
  EXPECT_EQ(Count("BITMAPS", "BMP_FILENAME=''"), 0);
  // A file that has gone meanwhile is refused as well.
  CGalleryBitmap gone(7, a, "gone.png");
  std::string before = Snap();
  EXPECT_EQ(m_mgr->AddBitmap(b, gone), -1);
  EXPECT_EQ(Snap(), before);
}

// Two of three images sit in the deleted category. Their files, image rows and category links go
// along with the category and its group row, while everything of the other category stays. A
// second delete finds no category and reports false.
TEST_F(BitmapManagerTest, DeletingACategoryDeletesItsImagesFirst) {
  long a = m_mgr->AddBitmapCategory("A");
  long b = m_mgr->AddBitmapCategory("B");
  AddFile(a, "bmp0.png", SmallPng(1));
  AddFile(a, "bmp1.png", SmallPng(2));
  AddFile(b, "bmp2.png", SmallPng(3));
  EXPECT_TRUE(m_mgr->DeleteBitmapCategory(a));
  EXPECT_FALSE(fs::exists(Bitmaps() / "bmp0.png"));
  EXPECT_FALSE(fs::exists(Bitmaps() / "bmp1.png"));
  EXPECT_TRUE(fs::exists(Bitmaps() / "bmp2.png"));
  EXPECT_EQ(Count("BITMAPS"), 1);
  EXPECT_EQ(Count("CAT_BMP"), 1);
  EXPECT_EQ(Count("CATEGORIES"), 1);
  EXPECT_EQ(Count("GRP_CAT"), 1);
  EXPECT_EQ(m_mgr->GetCategories().size(), 1u);
  EXPECT_EQ(m_mgr->GetBitmaps().GetSize(), 1u);
  EXPECT_FALSE(m_mgr->DeleteBitmapCategory(a));
}

TEST_F(BitmapManagerTest, NewIdsContinueAfterButtonImagesAndPathsStayInside) {
  m_db->ExecuteSQL("INSERT INTO BITMAPS (BMP_ID, BMP_FILENAME) VALUES (57, '')");
  // The row has no file name and belongs to no listed image, yet its id is used up: 57 is the
  // highest, so 58 comes next.
  EXPECT_EQ(m_mgr->GetNewBitmapId(), 58);
  // A file name column holding a path: the row neither loads nor removes
  // anything outside the bitmaps folder.
  fs::path outside = m_app / "outside.png";
  WriteAll(outside, SmallPng());
  long cat = m_mgr->AddBitmapCategory("A");
  m_db->ExecuteSQL("INSERT INTO BITMAPS (BMP_ID, BMP_FILENAME) VALUES (60, '../../outside.png')");
  // The link gives the image a category, so a missing category cannot be the reason why it does
  // not load.
  m_db->ExecuteSQL("INSERT INTO CAT_BMP (CBM_ID, CBM_CAT_ID, CBM_BMP_ID) VALUES (5, " +
                   std::to_string(cat) + ", 60)");
  m_mgr->Initialize();
  EXPECT_EQ(m_mgr->GetBitmaps().GetSize(), 0u);
  // Removal works from the row, although the image was never loaded into the list.
  EXPECT_TRUE(m_mgr->RemoveBitmapFromDb(60));
  EXPECT_TRUE(fs::exists(outside));
  EXPECT_EQ(Count("BITMAPS", "BMP_ID=60"), 0);
}

// Adds a factory-made button element whose looks are easy to tell apart, so that a mixed-up column
// shows after a reload.
class ButtonManagerTest : public GalleryFixture {
 protected:
  void SetUp() override {
    GalleryFixture::SetUp();
    m_mgr = std::make_unique<CGalleryButtonManager>(m_db);
  }
  std::unique_ptr<CButtonElement> MakeButton(const std::string& label, bool images) {
    // The factory hands over a raw pointer, and the caller has to own it from here on.
    std::unique_ptr<CButtonElement> e(CDataFactory::GetInstance()->CreateButton(nullptr));
    e->SetLabel(label);
    e->SetDimension(tagDimension{80, 30});
    e->SetFont(tagFont{"STANDARD", 14});
    // The colour channels run from 1 to 12 without a repeat, so two swapped colours or channels
    // cannot compare equal.
    e->SetTextColor(tagColor(255, 1, 2, 3));
    e->SetTextColorPressed(tagColor(255, 4, 5, 6));
    e->SetBackgroundColor(tagColor(255, 7, 8, 9));
    e->SetBackgroundColorPressed(tagColor(255, 10, 11, 12));
    if (images) {
      // The two images differ in content and in format, which shows in the stored extension. They
      // live until the end of this block while the element is used afterwards, so the element must
      // not go on pointing at them.
      CImageSource released, pressed;
      EXPECT_TRUE(released.LoadFromBytes(SmallPng(1)));
      EXPECT_TRUE(pressed.LoadFromBytes(SmallBmp(2)));
      e->SetImage(&released);
      e->SetImagePressed(&pressed);
    }
    return e;
  }
  std::unique_ptr<CGalleryButtonManager> m_mgr;
};

// The pressed and released states each get an image row even when there is no image. The pressed
// row is created first, with id 0, and the released one follows with 1.
TEST_F(ButtonManagerTest, ButtonWithoutImagesWritesTwoEmptyImageRows) {
  long cat = m_mgr->AddButtonCategory("Round");
  auto e = MakeButton("Plain", false);
  ASSERT_TRUE(m_mgr->AddButton(cat, *e));
  EXPECT_EQ(Count("BITMAPS", "BMP_FILENAME=''"), 2);
  auto rows = m_db->Query(
      "SELECT BUT_BMP_ACT_PRESSED, BUT_BMP_ACT_RELEASED, BUT_BMP_IACT_PRESSED, "
      "BUT_CLR_IACT_TEXT_RELEASED, BUT_FUNCTION_ID FROM BUTTONS",
      {}, 5);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(std::get<std::string>(rows[0][0]), "0");
  EXPECT_EQ(std::get<std::string>(rows[0][1]), "1");  // pressed id is one less
  // The inactive state and the function are not filled in by adding a button, and -1 stands for
  // nothing there.
  EXPECT_EQ(std::get<std::string>(rows[0][2]), "-1");
  EXPECT_EQ(std::get<std::string>(rows[0][3]), "-1");
  EXPECT_EQ(std::get<std::string>(rows[0][4]), "-1");
  CGalleryButtonManager fresh(m_db);
  fresh.Initialize();
  ASSERT_EQ(fresh.GetButtons().size(), 1u);
  // An image row with an empty file name comes back as a null source, not as an empty picture.
  EXPECT_EQ(fresh.GetButtons()[0]->GetImageSource(), nullptr);
  EXPECT_EQ(fresh.GetButtons()[0]->GetImagePressedSource(), nullptr);
}

TEST_F(ButtonManagerTest, LooksSurviveAReloadAndActionsAreDropped) {
  long cat = m_mgr->AddButtonCategory("Round");
  auto e = MakeButton("O'Neil", true);
  ASSERT_NE(e->GetActionList(), nullptr);
  ASSERT_TRUE(m_mgr->AddButton(cat, *e));
  EXPECT_EQ(m_mgr->GetButtons()[0]->PeekActionList(), nullptr);
  // The extension follows the image's format: id 0 holds a BMP and becomes bmp0.bmp, id 1 holds a
  // PNG and becomes bmp1.png.
  EXPECT_EQ(ReadAll(Bitmaps() / "bmp0.bmp"), SmallBmp(2));  // pressed, bytes unchanged
  EXPECT_EQ(ReadAll(Bitmaps() / "bmp1.png"), SmallPng(1));

  CGalleryButtonManager fresh(m_db);
  fresh.Initialize();
  ASSERT_EQ(fresh.GetButtons().size(), 1u);
  CGalleryButton* b = fresh.GetButtons()[0].get();
  EXPECT_EQ(b->GetLabel(), "O'Neil");
  EXPECT_EQ(b->GetFont().size, 14);
  EXPECT_EQ(b->GetTextColor(), tagColor(255, 1, 2, 3));
  EXPECT_EQ(b->GetTextColorPressed(), tagColor(255, 4, 5, 6));
  EXPECT_EQ(b->GetBackgroundColor(), tagColor(255, 7, 8, 9));
  EXPECT_EQ(b->GetBackgroundColorPressed(), tagColor(255, 10, 11, 12));
  // MakeButton sets no transparency, so this is the kind that the reloaded button has without
  // being given one.
  EXPECT_EQ(b->GetTransparency().kind, TRANSPARENCY_BITMAP);
  ASSERT_NE(b->GetImageSource(), nullptr);
  EXPECT_EQ(b->GetImageSource()->GetBytes(), SmallPng(1));
  ASSERT_NE(b->GetImagePressedSource(), nullptr);
  EXPECT_EQ(b->GetImagePressedSource()->GetBytes(), SmallBmp(2));
  EXPECT_EQ(fresh.GetButtonsOfCategory(cat).size(), 1u);
}

// The default button can be had in two ways that differ on purpose here: the gallery's own object,
// and a new element built from the rows. The function id and the font tell which way a result
// took.
TEST_F(ButtonManagerTest, DefaultButtonFromMemoryAndFromRows) {
  long cat = m_mgr->AddButtonCategory("Wide");
  auto e = MakeButton("New", true);
  ASSERT_TRUE(m_mgr->AddButton(cat, *e));
  ASSERT_TRUE(m_mgr->AddButton(cat, *MakeButton("Other", false)));
  EXPECT_EQ(m_mgr->GetDefaultButtonId(), -1);
  EXPECT_EQ(m_mgr->MakeDefaultButtonElement(), nullptr);
  ASSERT_TRUE(m_mgr->SetDefaultButton(0));
  ASSERT_TRUE(m_mgr->SetDefaultButton(0));  // edits the one row
  EXPECT_EQ(Count("GENERAL"), 1);
  // Adding a button stores -1, so 77 is written directly. The element made from the rows carries
  // 77, while the object in memory still reports -1 after a reload.
  m_db->ExecuteSQL("UPDATE BUTTONS SET BUT_FUNCTION_ID=77 WHERE BUT_ID=0");
  EXPECT_EQ(m_mgr->GetDefaultButtonId(), 0);
  EXPECT_EQ(m_mgr->GetDefaultButtonCategoryId(), cat);

  m_mgr->Initialize();
  CGalleryButton* inMemory = m_mgr->GetDefaultButton();
  ASSERT_NE(inMemory, nullptr);
  EXPECT_EQ(inMemory->GetFont().size, 14);
  EXPECT_EQ(inMemory->GetFunctionId(), -1);
  auto made = m_mgr->MakeDefaultButtonElement();
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->GetLabel(), "New");
  EXPECT_EQ(made->GetFunctionId(), 77);
  // The font is not taken over into the new element, although the object in memory has size 14.
  EXPECT_EQ(made->GetFont(), tagFont{});
  ASSERT_NE(made->GetImageSource(), nullptr);

  // Without its category link the default row makes no element.
  m_db->ExecuteSQL("DELETE FROM CAT_BUT WHERE CBU_BUT_ID=0");
  EXPECT_EQ(m_mgr->MakeDefaultButtonElement(), nullptr);
  // Deleting the default button leaves the setting pointing at nothing.
  EXPECT_TRUE(m_mgr->DeleteButton(0));
  // The stored id is still 0, so the answer depends on the button's existence and not just on the
  // setting.
  EXPECT_EQ(m_mgr->GetDefaultButtonId(), -1);
  EXPECT_EQ(Count("GENERAL", "GEN_DEFAULT_BUTTON_ID=0"), 1);
}

TEST_F(ButtonManagerTest, DeleteRemovesAllFourStateImages) {
  long cat = m_mgr->AddButtonCategory("C");
  ASSERT_TRUE(m_mgr->AddButton(cat, *MakeButton("B", true)));
  // Inactive images written by another installation.
  WriteAll(Bitmaps() / "bmp5.png", SmallPng());
  WriteAll(Bitmaps() / "bmp6.png", SmallPng());
  m_db->ExecuteSQL("INSERT INTO BITMAPS VALUES (5, 'bmp5.png')");
  m_db->ExecuteSQL("INSERT INTO BITMAPS VALUES (6, 'bmp6.png')");
  // The statement has no WHERE clause and relies on there being a single button.
  m_db->ExecuteSQL("UPDATE BUTTONS SET BUT_BMP_IACT_PRESSED=5, BUT_BMP_IACT_RELEASED=6");
  // The rows were changed without the manager's knowledge, so it reloads before it deletes.
  m_mgr->Initialize();
  EXPECT_TRUE(m_mgr->DeleteButton(0));
  EXPECT_EQ(Count("BITMAPS"), 0);
  EXPECT_EQ(Count("BUTTONS"), 0);
  EXPECT_EQ(Count("CAT_BUT"), 0);
  // Adding the button made two files and the test wrote two more; all four have to be gone.
  EXPECT_TRUE(fs::is_empty(Bitmaps()));
  EXPECT_TRUE(m_mgr->GetButtons().empty());
}

TEST_F(ButtonManagerTest, CategoryRenameAndDelete) {
  long a = m_mgr->AddButtonCategory("Round");
  long b = m_mgr->AddButtonCategory("Wide");
  ASSERT_TRUE(m_mgr->AddButton(a, *MakeButton("1", false)));
  ASSERT_TRUE(m_mgr->AddButton(b, *MakeButton("2", false)));
  // "wide" clashes with the other category, "Wide", because names are compared without regard to
  // case.
  EXPECT_FALSE(m_mgr->RenameCategory(a, "wide"));
  EXPECT_TRUE(m_mgr->RenameCategory(a, "It's round"));
  // The reload shows that the new name reached the database, apostrophe included.
  m_mgr->Initialize();
  EXPECT_TRUE(m_mgr->CategoryExists("IT'S ROUND"));
  EXPECT_TRUE(m_mgr->DeleteButtonCategory(a));
  EXPECT_EQ(Count("BUTTONS"), 1);
  EXPECT_EQ(Count("CATEGORIES"), 1);
  EXPECT_EQ(Count("GRP_CAT"), 1);
  EXPECT_EQ(m_mgr->GetButtons().size(), 1u);
  EXPECT_EQ(m_mgr->GetCategories().size(), 1u);
}

}  // namespace
