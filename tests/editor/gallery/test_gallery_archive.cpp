// Gallery archives: export, merge and replace imports, and archives that
// must be refused without changing the gallery.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zip.h>

#include <atomic>
#include <map>
#include <set>
#include <thread>

#include "GalleryFixture.h"
#include "gallery/core/GalleryImportManager.h"
#include "gallery/tools/GallerySeed.h"
#include "model/datamanager/DataFactory.h"
#include "packrune/Packrune.h"

using namespace gallery;
using namespace galtest;

namespace {

// Rows and files of a gallery that goes into an archive.
struct SourceGallery {
  // Root of the tree that gets zipped: Gallery.dat and the Bitmaps folder. MakeArchive sets it
  // before fill runs, since File builds its paths from it.
  fs::path folder;
  // Open while fill runs and closed before zipping, so fill must not keep it for later use.
  CDatabase db;
  void Sql(const std::string& sql) { db.ExecuteSQL(sql); }
  void File(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    WriteAll(folder / "Bitmaps" / name, bytes);
  }
  // The id serves as category id and as id of the group link. Group 0 holds bitmap categories and
  // group 1 button categories. Both groups share the CATEGORIES table, so the tests number their
  // categories across the two, as in (0, 0, "Arrows") and (1, 1, "Arrows").
  void Category(long id, long group, const std::string& name) {
    db.ExecuteSQL("INSERT INTO CATEGORIES VALUES (?, ?)", {id, name});
    db.ExecuteSQL("INSERT INTO GRP_CAT VALUES (?, ?, ?)", {id, group, id});
  }
  void Image(long id, long category, const std::string& name,
             const std::vector<std::uint8_t>& bytes) {
    File(name, bytes);
    db.ExecuteSQL("INSERT INTO BITMAPS VALUES (?, ?)", {id, name});
    // Link rows get an id of their own: image 1 in category 0 becomes the link (1001, 0, 1).
    db.ExecuteSQL("INSERT INTO CAT_BMP VALUES (?, ?, ?)", {id + 1000, category, id});
  }
  // pressed and released are ids of BITMAPS rows, or -1 for no image; the two inactive states get
  // -1. The image may belong to a category of the other group, which the sharing tests rely on.
  void Button(long id, long category, const std::string& label, long pressed, long released) {
    db.ExecuteSQL(
        "INSERT INTO BUTTONS (BUT_ID, BUT_LABEL, BUT_BMP_ACT_PRESSED, BUT_BMP_ACT_RELEASED, "
        "BUT_BMP_IACT_PRESSED, BUT_BMP_IACT_RELEASED, BUT_FONTSIZE, BUT_WIDTH, BUT_HEIGHT, "
        "BUT_CLR_ACT_BACK_RELEASED) VALUES (?, ?, ?, ?, -1, -1, 11, 50, 20, 255)",
        {id, label, pressed, released});
    // The column order differs from CAT_BMP: button, category, then the link's own id, so button 0
    // in category 1 is (0, 1, 2000, 0).
    db.ExecuteSQL("INSERT INTO CAT_BUT VALUES (?, ?, ?, 0)", {id, category, id + 2000});
  }
};

// Tests here build a small source gallery, zip it and import it into the fixture's gallery. They
// fetch the manager again after an import instead of keeping the earlier pointer, because an
// import can end in a reload of the instance.
class ArchiveTest : public GalleryFixture {
 protected:
  // Lies beside the application's folder, not in it, so archives and source trees do not show up
  // among the files an import works on.
  fs::path Work() { return m_app.parent_path() / "work"; }

  // Builds an archive from rows and files that `fill` writes.
  fs::path MakeArchive(const std::string& name, const std::function<void(SourceGallery&)>& fill,
                       const std::string& comment = GEF_COMMENT) {
    SourceGallery src;
    src.folder = Work() / (name + ".src");
    // A second archive of the same name in one test must not inherit rows or images from the
    // first.
    fs::remove_all(src.folder);
    fs::create_directories(src.folder / "Bitmaps");
    std::string error;
    EXPECT_TRUE(CreateGalleryDatabase((src.folder / "Gallery.dat").string(), error)) << error;
    // Names the file directly instead of using the gallery's DSN, so m_db stays connected to the
    // gallery under test.
    EXPECT_TRUE(src.db.OpenEx("DRIVER=SQLite3;Database=" + (src.folder / "Gallery.dat").string()));
    fill(src);
    // The database must be closed before its file is zipped, so that the archive holds everything
    // fill wrote.
    src.db.Close();
    fs::path archive = Work() / name;
    ZOvZip zip;
    EXPECT_TRUE(zip.Zip(src.folder, archive, comment));
    return archive;
  }

  // Creates the instance if there is none and loads it if that has not happened yet. A failed load
  // is reported but the pointer is still returned. Rows a test wants loaded, such as those of
  // SeedDefault, have to be in place before this call.
  CGalleryManager* Manager() {
    CGalleryManager* m = CGalleryManager::GetInstance(true);
    if (!m->IsInitialized()) {
      EXPECT_TRUE(m->Initialize());
    }
    return m;
  }

  // Category name -> sorted image contents, for bitmap categories; and
  // "category/label" -> released image bytes for buttons.
  std::multiset<std::string> Content(CGalleryManager* m) {
    // A multiset leaves out ids and order but counts repeats, so two galleries compare equal even
    // when an import has renumbered everything. A missing or doubled image still shows.
    std::multiset<std::string> out;
    CGalleryBitmapManager* bm = m->GetBitmapManager();
    for (const auto& c : bm->GetCategories())
      for (CGalleryBitmap* b : bm->GetBitmapsOfCategory(c->GetId()))
        out.insert("bmp:" + c->GetName() + ":" +
                   std::string(b->GetBytes().begin(), b->GetBytes().end()));
    CGalleryButtonManager* btn = m->GetButtonManager();
    for (const auto& c : btn->GetCategories())
      for (CGalleryButton* b : btn->GetButtonsOfCategory(c->GetId())) {
        // Stays empty for a button without a released image, so the entry then ends in a bare
        // colon. The pressed image is not part of the comparison.
        std::string img;
        if (b->GetImageSource())
          img.assign(b->GetImageSource()->GetBytes().begin(),
                     b->GetImageSource()->GetBytes().end());
        out.insert("but:" + c->GetName() + ":" + b->GetLabel() + ":" +
                   std::to_string(b->GetBackgroundColor().ToColorRef()) + ":" + img);
      }
    return out;
  }

  void SetUp() override {
    // The base runs first because Work() is derived from m_app.
    GalleryFixture::SetUp();
    fs::remove_all(Work());
    fs::create_directories(Work());
  }

  // Replaces the fixture's empty gallery with the default one.
  void SeedDefault() {
    // The connection is closed before its file is deleted and opened again on the new one. m_db
    // has to be fetched anew, as the old pointer belongs to the closed connection.
    m_conn.Close();
    fs::remove_all(m_app / "Gallery");
    std::string error;
    ASSERT_TRUE(galgen::SeedDefaultGallery(m_app / "Gallery", error)) << error;
    m_db = m_conn.Open(MakeConnectString(GALLERY_DSN));
    ASSERT_NE(m_db, nullptr);
  }
};

// Goes full circle: the content of the default gallery is recorded, exported, merged into an empty
// gallery and recorded again. Equal records mean that names, labels, colours and image bytes
// survived.
TEST_F(ArchiveTest, ExportThenImportGivesTheSameGallery) {
  SeedDefault();
  CGalleryManager* m = Manager();
  auto original = Content(m);
  ASSERT_EQ(original.size(), 12u);  // 6 images, 6 buttons
  // The name is given without an extension; the export adds .gef, hence out.gef below.
  ASSERT_TRUE(m->ExportGallery((Work() / "out").string()));
  fs::path archive = Work() / "out.gef";
  ASSERT_TRUE(fs::exists(archive));
  // The export closed and reopened its connection: the managers still work.
  EXPECT_GE(m->GetBitmapManager()->AddBitmapCategory("After export"), 0);
  m->GetBitmapManager()->DeleteBitmapCategory(
      m->GetBitmapManager()->GetCategories().back()->GetId());

  // A separate program reads the archive, so an error shared by the export and import code cannot
  // hide. The option -z prints the archive comment with the version, -l the entry names; both end
  // up in z.txt.
  std::string cmd =
      "cd '" + Work().string() + "' && unzip -z out.gef > z.txt && unzip -l out.gef >> z.txt";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  std::string listing;
  {
    auto bytes = ReadAll(Work() / "z.txt");
    listing.assign(bytes.begin(), bytes.end());
  }
  EXPECT_NE(listing.find("V_1_0_0_0"), std::string::npos);
  EXPECT_NE(listing.find("Gallery.dat"), std::string::npos);
  // Entry names are relative to the gallery folder, with a forward slash.
  EXPECT_NE(listing.find("Bitmaps/bmp4.png"), std::string::npos);

  // An empty gallery takes the archive in.
  CGalleryManager::DestroyInstance();
  m_conn.Close();
  fs::remove_all(m_app / "Gallery");
  fs::create_directories(Bitmaps());
  std::string error;
  ASSERT_TRUE(CreateGalleryDatabase(DbFile().string(), error));
  ASSERT_TRUE(Manager()->MergeGallery(archive.string()));
  CGalleryManager* after = CGalleryManager::GetInstance(false);
  ASSERT_TRUE(after->IsInitialized());
  EXPECT_EQ(Content(after), original);
  // Import is the folder an archive is unpacked into; a finished import removes it.
  EXPECT_FALSE(fs::exists(m_app / "Import"));
  // The default button setting is not part of an import.
  EXPECT_EQ(after->GetButtonManager()->GetDefaultButtonId(), -1);
}

// Checks that a merge looks up categories by name within their group, but adds images and buttons
// without looking for equal ones.
TEST_F(ArchiveTest, MergingTwiceAddsEverythingTwiceAndReusesCategories) {
  fs::path archive = MakeArchive("a.gef", [](SourceGallery& s) {
    s.Category(0, 0, "Arrows");
    s.Category(1, 1, "Arrows");
    s.Image(0, 0, "bmp0.png", SmallPng(1));
    s.Image(1, 1, "bmp1.png", SmallPng(2));  // a button image
    s.Button(0, 1, "Go", 1, -1);
  });
  CGalleryManager* m = Manager();
  // The gallery already has a bitmap category "arrows" and a button
  // category "Arrows": each half matches its own group only.
  long bmpArrows = m->GetBitmapManager()->AddBitmapCategory("arrows");
  ASSERT_TRUE(m->MergeGallery(archive.string()));
  ASSERT_TRUE(CGalleryManager::GetInstance(false)->MergeGallery(archive.string()));
  m = CGalleryManager::GetInstance(false);
  // "Arrows" from the archive matched "arrows" without regard to case, so no second category
  // appeared. The existing one kept its id and took one image from each merge.
  EXPECT_EQ(m->GetBitmapManager()->GetCategories().size(), 1u);
  EXPECT_EQ(m->GetBitmapManager()->GetBitmapsOfCategory(bmpArrows).size(), 2u);
  EXPECT_EQ(m->GetButtonManager()->GetCategories().size(), 1u);
  ASSERT_EQ(m->GetButtonManager()->GetButtons().size(), 2u);
  for (const auto& b : m->GetButtonManager()->GetButtons()) {
    EXPECT_EQ(b->GetLabel(), "Go");
    // The released state is -1 in the archive, so just the pressed image may be there. A fatal
    // check stands before the pointer is used.
    ASSERT_NE(b->GetImagePressedSource(), nullptr);
    EXPECT_EQ(b->GetImagePressedSource()->GetBytes(), SmallPng(2));
    EXPECT_EQ(b->GetImageSource(), nullptr);
  }
  // The released image id -1 stays -1; every row got a new id.
  EXPECT_EQ(Count("BUTTONS", "BUT_BMP_ACT_RELEASED=-1"), 2);
  // Each merge adds two rows, one for the category's image and one for the button's pressed image;
  // two merges make four.
  EXPECT_EQ(Count("BITMAPS"), 4);
  // Four distinct ids mean that the second merge did not reuse those of the first. The count comes
  // back as text, hence the comparison with a string.
  EXPECT_EQ(m_db->Query("SELECT COUNT(DISTINCT BMP_ID) FROM BITMAPS", {}, 1)[0][0],
            CDbValue(std::string("4")));
}

// The unpacked images become the gallery's files without a copy of their
// bytes; an image that several rows use is copied for the others, so that
// every gallery file stands alone: writing or removing one leaves the rest.
TEST_F(ArchiveTest, EveryMergedImageIsAFileOfItsOwn) {
  fs::path archive = MakeArchive("shared.gef", [](SourceGallery& s) {
    s.Category(0, 0, "Arrows");
    s.Category(1, 1, "Keys");
    s.Image(0, 0, "bmp0.png", SmallPng(1));
    s.Image(1, 1, "bmp1.png", SmallPng(2));
    // With the next line this makes both kinds of sharing: image 1 twice on one button, and image
    // 0 in a category and on a button. The archive holds two files, the gallery must end up with
    // four.
    s.Button(0, 1, "Both", 1, 1);    // one image for two states
    s.Button(1, 1, "Other", 0, -1);  // the bitmap category's image
  });
  ASSERT_TRUE(Manager()->MergeGallery(archive.string()));
  CGalleryManager* m = CGalleryManager::GetInstance(false);
  EXPECT_FALSE(fs::exists(m_app / "Import"));
  // Image 0 in its category and on one button, image 1 on both states of
  // the other: four files, each with a name and bytes of its own.
  const auto rows = m_db->Query("SELECT BMP_FILENAME FROM BITMAPS", {}, 1);
  ASSERT_EQ(rows.size(), 4u);
  auto text = [](const std::vector<std::uint8_t>& b) { return std::string(b.begin(), b.end()); };
  std::multiset<std::string> contents;
  std::set<ino_t> inodes;
  for (const auto& row : rows) {
    const fs::path file = Bitmaps() / std::get<std::string>(row[0]);
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0) << file;
    // A hard link would give the right bytes under two names, yet writing through one name would
    // change the other. A link count of 1 rules that out, and the inode set below shows that no
    // two rows lead to the same file.
    EXPECT_EQ(st.st_nlink, 1u) << file;
    inodes.insert(st.st_ino);
    contents.insert(text(ReadAll(file)));
  }
  EXPECT_EQ(inodes.size(), rows.size());
  // Each source image was needed twice, so its bytes must turn up exactly twice.
  EXPECT_EQ(contents, (std::multiset<std::string>{text(SmallPng(1)), text(SmallPng(1)),
                                                  text(SmallPng(2)), text(SmallPng(2))}));
  // Each button shows its own images.
  std::map<std::string, std::vector<std::uint8_t>> pressed;
  // Buttons are looked up by label because their ids change in the import. "Other" must show image
  // 0 although that image came in with the bitmap category.
  for (const auto& b : m->GetButtonManager()->GetButtons()) {
    ASSERT_NE(b->GetImagePressedSource(), nullptr) << b->GetLabel();
    pressed[b->GetLabel()] = b->GetImagePressedSource()->GetBytes();
  }
  EXPECT_EQ(pressed["Both"], SmallPng(2));
  EXPECT_EQ(pressed["Other"], SmallPng(1));
}

// Covers what an import changes on the way in: quotes are taken out of category names, and files
// get new names whose number and extension need not match the archive's.
TEST_F(ArchiveTest, NamesAreCleanedAndJpegKeepsItsBytesAndType) {
  auto jpeg = galgen::MakeJpegHeader(20, 10);
  fs::path archive = MakeArchive("b.gef", [&](SourceGallery& s) {
    s.Category(0, 0, "O'Neil");
    // A name of one quote would be empty once cleaned, so it becomes "~" instead.
    s.Category(1, 0, "'");
    s.Image(0, 0, "photo.jpg", jpeg);
    // The upper case extension is deliberate: the file must arrive with a lower case .png.
    s.Image(1, 1, "bmp1.PNG", SmallPng(3));
  });
  ASSERT_TRUE(Manager()->MergeGallery(archive.string()));
  CGalleryManager* m = CGalleryManager::GetInstance(false);
  std::set<std::string> names;
  for (const auto& c : m->GetBitmapManager()->GetCategories()) names.insert(c->GetName());
  EXPECT_EQ(names, (std::set<std::string>{"ONeil", "~"}));
  auto rows = m_db->Query("SELECT BMP_FILENAME FROM BITMAPS ORDER BY BMP_ID", {}, 1);
  ASSERT_EQ(rows.size(), 2u);
  std::set<std::string> files{std::get<std::string>(rows[0][0]), std::get<std::string>(rows[1][0])};
  // Rows go in by category name: "'" (the PNG) before "O'Neil" (the JPEG).
  EXPECT_EQ(files, (std::set<std::string>{"bmp0.png", "bmp1.jpg"}));
  // Each keeps its bytes under a name of its own type.
  EXPECT_EQ(ReadAll(Bitmaps() / "bmp1.jpg"), jpeg);
  // The numbers changed places: the archive's bmp1.PNG is now bmp0.png. Comparing bytes shows that
  // the contents moved along with the names.
  EXPECT_EQ(ReadAll(Bitmaps() / "bmp0.png"), SmallPng(3));
}

TEST_F(ArchiveTest, ReplaceSwapsTheCategoriesAndKeepsTheDefaultSetting) {
  SeedDefault();
  CGalleryManager* m = Manager();
  // Remembered because the row with this id has to outlive the button it points to.
  long defaultId = m->GetButtonManager()->GetDefaultButtonId();
  ASSERT_GE(defaultId, 0);
  // The names before the replace, to tell an old file that stayed from a new one.
  auto oldFiles = std::set<std::string>();
  for (auto& e : fs::directory_iterator(Bitmaps())) oldFiles.insert(e.path().filename().string());
  fs::path archive = MakeArchive("c.gef", [](SourceGallery& s) {
    s.Category(0, 0, "Fresh");
    s.Image(0, 0, "bmp0.png", SmallPng(9));
    s.Category(1, 1, "Fresh buttons");
    // No image in either state, so the archive brings one image file in all and the count of 1
    // below is exact.
    s.Button(0, 1, "Hi", -1, -1);
  });
  ASSERT_TRUE(m->ReplaceGallery(archive.string()));
  m = CGalleryManager::GetInstance(false);
  ASSERT_EQ(m->GetBitmapManager()->GetCategories().size(), 1u);
  EXPECT_EQ(m->GetBitmapManager()->GetCategories()[0]->GetName(), "Fresh");
  ASSERT_EQ(m->GetButtonManager()->GetCategories().size(), 1u);
  EXPECT_EQ(m->GetButtonManager()->GetButtons().size(), 1u);
  // The old image files of both halves are gone, the new one is there.
  std::set<std::string> files;
  for (auto& e : fs::directory_iterator(Bitmaps())) files.insert(e.path().filename().string());
  ASSERT_EQ(files.size(), 1u);
  // The new file must have a name that no old file had, whatever the archive called it.
  EXPECT_EQ(oldFiles.count(*files.begin()), 0u);
  // The setting in the row is left alone, but its button is gone with the old categories. The
  // manager therefore reports -1 and not an id that leads nowhere.
  EXPECT_EQ(Count("GENERAL", "GEN_DEFAULT_BUTTON_ID=" + std::to_string(defaultId)), 1);
  EXPECT_EQ(m->GetButtonManager()->GetDefaultButtonId(), -1);
}

// Writes a zip whose entries are given by name, byte for byte.
fs::path RawZip(const fs::path& path,
                const std::vector<std::pair<std::string, std::string>>& entries,
                const char* comment) {
  int err = 0;
  zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
  EXPECT_NE(z, nullptr);
  for (const auto& [name, data] : entries) {
    // The buffer has to come from malloc: the last argument of zip_source_buffer hands it to
    // libzip, which frees it. The data is read when the archive is closed, so it cannot point into
    // a temporary. The extra byte keeps the allocation above zero for an empty entry.
    char* copy = static_cast<char*>(malloc(data.size() + 1));
    memcpy(copy, data.data(), data.size());
    zip_source_t* src = zip_source_buffer(z, copy, data.size(), 1);
    EXPECT_GE(zip_file_add(z, name.c_str(), src, ZIP_FL_ENC_RAW), 0) << name;
  }
  // With a null pointer the archive gets no comment at all, which is a case of its own: an import
  // reads the version from there.
  if (comment) zip_set_archive_comment(z, comment, static_cast<zip_uint16_t>(strlen(comment)));
  // The file is written at this point, so a failure to create it shows here.
  EXPECT_EQ(zip_close(z), 0);
  return path;
}

// Each archive is tried as a merge and as a replace. After every attempt the gallery must be as
// before, with no unpack folder left and nothing written at the places the entry names lead to.
TEST_F(ArchiveTest, BadArchivesChangeNothing) {
  SeedDefault();
  // The bytes of a working database go into most of these archives, so that the path, version,
  // comment or extension is what gets them refused and not a bad database.
  auto dbBytes = ReadAll(DbFile());
  std::string db(dbBytes.begin(), dbBytes.end());
  fs::path w = Work();
  { std::ofstream(w / "damaged.gef") << "PK\x03\x04 this is not a whole zip"; }
  std::vector<fs::path> archives = {
      w / "damaged.gef",
      w / "missing.gef",
      RawZip(w / "dotdot.gef", {{"Gallery.dat", db}, {"../evil.txt", "x"}}, "V_1_0_0_0"),
      RawZip(w / "deep.gef", {{"Gallery.dat", db}, {"Bitmaps/../../../evil.txt", "x"}},
             "V_1_0_0_0"),
      RawZip(w / "absolute.gef", {{"Gallery.dat", db}, {"/tmp/kp_gallery_evil.txt", "x"}},
             "V_1_0_0_0"),
      RawZip(w / "v2.gef", {{"Gallery.dat", db}}, "V_2_0_0_0"),
      RawZip(w / "nocomment.gef", {{"Gallery.dat", db}}, nullptr),
      RawZip(w / "notdb.gef", {{"Gallery.dat", "Standard Jet DB\0\0\0\0"}}, "V_1_0_0_0"),
      RawZip(w / "nodb.gef", {{"Bitmaps/bmp0.png", "x"}}, "V_1_0_0_0"),
      RawZip(w / "archive.zip", {{"Gallery.dat", db}}, "V_1_0_0_0"),
  };
  CGalleryManager* m = Manager();
  std::string before = Snap();
  for (const fs::path& a : archives) {
    for (bool replace : {false, true}) {
      SCOPED_TRACE(a.filename().string() + (replace ? " replace" : " merge"));
      // Fetched anew each round, as the attempt before may have reloaded the instance.
      m = CGalleryManager::GetInstance(false);
      EXPECT_FALSE(replace ? m->ReplaceGallery(a.string()) : m->MergeGallery(a.string()));
      EXPECT_EQ(Snap(), before);
      EXPECT_FALSE(fs::exists(m_app / "Import"));
      // Where the entries would land if their names were followed. From the Import folder
      // "../evil.txt" leads to the application's folder, and "Bitmaps/../../../evil.txt" goes up
      // three levels, to the folder above it.
      EXPECT_FALSE(fs::exists(m_app / "evil.txt"));
      EXPECT_FALSE(fs::exists(m_app.parent_path() / "evil.txt"));
      EXPECT_FALSE(fs::exists("/tmp/kp_gallery_evil.txt"));
    }
  }
  // The gallery still loads.
  EXPECT_TRUE(CGalleryManager::GetInstance(false)->IsInitialized());
}

// The host's unpack limit holds for imports: an archive that unpacks past it
// is refused before the gallery changes, and one within it is merged.
TEST_F(ArchiveTest, ImportsStayWithinTheHostsUnpackLimit) {
  SeedDefault();
  auto dbBytes = ReadAll(DbFile());
  std::string db(dbBytes.begin(), dbBytes.end());
  // Unpacks to the size of the database plus 200000 bytes. The repeated letter packs down to very
  // little, so the size of the archive itself cannot be what is measured. No row names big.bin,
  // yet it counts.
  const fs::path archive =
      RawZip(Work() / "large.gef",
             {{"Gallery.dat", db}, {"Bitmaps/big.bin", std::string(200000, 'b')}}, "V_1_0_0_0");
  // The test keeps its own pointer to the host so that it can change the limit between imports.
  auto host = std::make_shared<CTestHost>(m_app);
  SetGalleryHost(host);
  std::string before = Snap();
  for (bool replace : {false, true}) {
    SCOPED_TRACE(replace ? "replace" : "merge");
    // 100000 bytes short of what the archive unpacks to, so both kinds of import must be refused.
    host->unpackLimit = db.size() + 100000;
    CGalleryManager* m = Manager();
    EXPECT_FALSE(replace ? m->ReplaceGallery(archive.string()) : m->MergeGallery(archive.string()));
    EXPECT_EQ(Snap(), before);
    EXPECT_FALSE(fs::exists(m_app / "Import"));
  }
  // Exactly the unpacked size: the limit itself is still allowed, one byte less would not be.
  host->unpackLimit = db.size() + 200000;
  EXPECT_TRUE(Manager()->MergeGallery(archive.string()));
  EXPECT_FALSE(fs::exists(m_app / "Import"));
}

TEST_F(ArchiveTest, AcceptsLowerCaseVersionAndSkipsPathsInFileNames) {
  // The place "../../victim.png" leads to from Import/Bitmaps. As a merge turns unpacked files
  // into gallery files, following the path could take this file away, not just read it.
  fs::path outside = m_app / "victim.png";
  WriteAll(outside, SmallPng(5));
  fs::path archive = MakeArchive(
      "d.gef",
      [](SourceGallery& s) {
        s.Category(0, 0, "Mixed");
        s.Image(0, 0, "bmp0.png", SmallPng(1));
        // The next rows are proper links to images outside the archive. They are written with
        // plain SQL because Image would also create the file.
        s.db.ExecuteSQL("INSERT INTO BITMAPS VALUES (1, '../../victim.png')");
        s.db.ExecuteSQL("INSERT INTO CAT_BMP VALUES (7, 0, 1)");
        s.db.ExecuteSQL("INSERT INTO BITMAPS VALUES (2, '/etc/passwd')");
        s.db.ExecuteSQL("INSERT INTO CAT_BMP VALUES (8, 0, 2)");
      },
      "v_1_3");
  ASSERT_TRUE(Manager()->MergeGallery(archive.string()));
  // The two rows are left out and the rest goes in: a bad file name costs its own image, not the
  // whole import.
  EXPECT_EQ(Count("BITMAPS"), 1);
  auto files = std::distance(fs::directory_iterator(Bitmaps()), fs::directory_iterator());
  EXPECT_EQ(files, 1);
  // Still there with its bytes, so it was neither moved nor overwritten.
  EXPECT_EQ(ReadAll(outside), SmallPng(5));
}

// Each operation is tried with the database file missing. They have to fail without creating one,
// since an empty database would look like a gallery afterwards.
TEST_F(ArchiveTest, WithoutAGalleryNothingIsExportedOrMerged) {
  m_conn.Close();
  fs::remove(DbFile());
  CGalleryManager* m = CGalleryManager::GetInstance(true);
  EXPECT_FALSE(m->IsAvailable());
  EXPECT_FALSE(m->Initialize());
  EXPECT_FALSE(m->ExportGallery((Work() / "x.gef").string()));
  EXPECT_FALSE(fs::exists(Work() / "x.gef"));
  // A sound archive, so the refusal comes from the missing gallery and not from what is being
  // imported.
  fs::path archive = MakeArchive("e.gef", [](SourceGallery& s) { s.Category(0, 0, "A"); });
  EXPECT_FALSE(m->MergeGallery(archive.string()));
  m = CGalleryManager::GetInstance(false);
  // Replace goes on but its steps fail: no gallery database appears.
  EXPECT_FALSE(m->ReplaceGallery(archive.string()));
  EXPECT_FALSE(fs::exists(DbFile()));
  CButtonElement* none = nullptr;
  EXPECT_FALSE(CGalleryManager::GetInstance(false)->GetDefaultButton(none));
}

// Fills a button twice, once before the manager is loaded and once after, since the default takes
// a different way in each case. Both must give the same label.
TEST_F(ArchiveTest, DefaultButtonFillsANewButton) {
  SeedDefault();
  // Before the manager is loaded the default comes from the rows.
  CGalleryManager* m = CGalleryManager::GetInstance(true);
  std::unique_ptr<CButtonElement> e(CDataFactory::GetInstance()->CreateButton(nullptr));
  // The call gets the raw pointer; the unique_ptr still owns the element.
  CButtonElement* p = e.get();
  ASSERT_TRUE(m->GetDefaultButton(p));
  EXPECT_EQ(e->GetLabel(), "New");
  EXPECT_NE(e->GetImageSource(), nullptr);
  ASSERT_TRUE(m->Initialize());
  std::unique_ptr<CButtonElement> e2(CDataFactory::GetInstance()->CreateButton(nullptr));
  // Gives the button an action list before it is filled, so the last check proves that the default
  // takes the list away and does not merely leave it unset.
  ASSERT_NE(e2->GetActionList(), nullptr);
  p = e2.get();
  ASSERT_TRUE(m->GetDefaultButton(p));
  EXPECT_EQ(e2->GetLabel(), "New");
  EXPECT_EQ(e2->PeekActionList(), nullptr);
}

TEST_F(ArchiveTest, WaitingForTheManagerIsBounded) {
  // With no instance left and nobody creating one, the next call has to wait out its 50 ms and
  // return null.
  CGalleryManager::DestroyInstance();
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(CGalleryManager::GetInstance(false, std::chrono::milliseconds(50)), nullptr);
  // Far above the 50 ms on purpose: this catches a wait without end and does not fail on a slow
  // machine.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  // Creates the instance about 100 ms later, normally while the call below is waiting; that call
  // must then return it long before its 20 seconds are up.
  std::thread loader([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    CGalleryManager::GetInstance(true);
  });
  CGalleryManager* waited = CGalleryManager::GetInstance(false, std::chrono::seconds(20));
  // Joined before the checks, as destroying a running std::thread would end the whole program.
  loader.join();
  EXPECT_NE(waited, nullptr);
  EXPECT_EQ(waited, CGalleryManager::GetInstance(false));
}

// Quotes are dropped wherever they stand. A name that is one single quote becomes "~", while two
// quotes leave an empty name.
TEST(ImportNames, CategoryNamesAreCleaned) {
  struct {
    const char* in;
    const char* out;
  } cases[] = {{"O'Neil", "ONeil"}, {"'", "~"}, {"''", ""},
               {"a", "a"},          {"", ""},   {"It's 'x'", "Its x"}};
  for (const auto& c : cases)
    EXPECT_EQ(CGalleryImportManager::CleanCategoryName(c.in), c.out) << c.in;
}

}  // namespace

namespace {

// A replace is all or nothing, a merge is not. The same archive and the same refused row are used
// for both, so the difference comes from the kind of import.
TEST_F(ArchiveTest, AReplaceThatCannotWriteLeavesTheOldGallery) {
  SeedDefault();
  // The database refuses one of the new buttons halfway through.
  m_db->ExecuteSQL(
      "CREATE TRIGGER refuse BEFORE INSERT ON BUTTONS WHEN NEW.BUT_LABEL='boom' "
      "BEGIN SELECT RAISE(ABORT, 'disk full'); END");
  fs::path archive = MakeArchive("f.gef", [](SourceGallery& s) {
    s.Category(0, 0, "Fresh");
    s.Image(0, 0, "bmp0.png", SmallPng(9));
    s.Category(1, 1, "Fresh buttons");
    s.Button(0, 1, "fine", -1, -1);
    s.Button(1, 1, "boom", -1, -1);
  });
  CGalleryManager* m = Manager();
  // Taken after the trigger was created, so the trigger does not count as a change.
  std::string before = Snap();
  EXPECT_FALSE(m->ReplaceGallery(archive.string()));
  // "fine" and the new category were acceptable to the database, but they must be gone as well,
  // and the old rows and files back in place.
  EXPECT_EQ(Snap(), before);
  m = CGalleryManager::GetInstance(false);
  EXPECT_EQ(m->GetBitmapManager()->GetCategories().size(), 2u);
  EXPECT_EQ(m->GetButtonManager()->GetButtons().size(), 6u);
  // A merge goes on past the refused row, as merges always have.
  EXPECT_TRUE(m->MergeGallery(archive.string()));
  EXPECT_EQ(Count("BUTTONS", "BUT_LABEL='fine'"), 1);
  EXPECT_EQ(Count("BUTTONS", "BUT_LABEL='boom'"), 0);
}

}  // namespace

namespace {

// Available and loaded are two things: the file exists, so the gallery is available, but its
// content is no database, so loading fails. The managers then stay null, and callers have to check
// for that.
TEST_F(ArchiveTest, AFileThatIsNotAGalleryIsNotLoaded) {
  m_conn.Close();
  fs::remove(DbFile());
  std::ofstream(DbFile()) << "Standard Jet DB from another installation";
  CGalleryManager* m = CGalleryManager::GetInstance(true);
  EXPECT_TRUE(m->IsAvailable());
  EXPECT_FALSE(m->Initialize());
  EXPECT_EQ(m->GetBitmapManager(), nullptr);
  EXPECT_EQ(m->GetSelectedBitmap(), nullptr);
}

}  // namespace

namespace {

// The extension is compared without regard to case and kept as typed. Another extension is kept
// too and .gef goes after it, and a dot in a folder's name does not count.
TEST(ArchiveNames, GefIsAppendedUnlessTheExtensionIsGef) {
  struct {
    const char* in;
    const char* out;
  } cases[] = {{"backup.GEF", "backup.GEF"},
               {"backup.zip", "backup.zip.gef"},
               {"backup", "backup.gef"},
               {"dir.gef/backup", "dir.gef/backup.gef"},
               {"a.Gef", "a.Gef"}};
  for (const auto& c : cases) EXPECT_EQ(CGalleryManager::ArchivePath(c.in), c.out) << c.in;
}

}  // namespace

namespace {

// Rows 0 to n - 1 as "r(i)", for filling a table with one statement.
std::string Rows(int n) {
  // Recursion stops once i reaches n - 1: for 200 the last step is from 198 to 199, giving 200
  // rows. The first row comes without a test, so n has to be at least 1. The text ends before a
  // SELECT, which the caller adds.
  return "WITH RECURSIVE r(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM r WHERE i < " +
         std::to_string(n - 1) + ")";
}

// Archives whose database is hostile: each is refused before a query runs
// on it, with a message naming the archive and the reason, and the gallery
// stays as it was. Before the check, the recursive view kept the import
// running until the disk was full.
TEST_F(ArchiveTest, HostileDatabasesAreRefusedWithTheirReason) {
  SeedDefault();
  // About 5 and 10 million characters, far past the limit of 255 that is checked.
  const std::string huge5(5u << 20, 'n');
  const std::string huge10(10u << 20, 'l');
  // fill writes the defect into an otherwise empty gallery; reason is the part of the error
  // message that must appear.
  struct Case {
    const char* name;
    std::function<void(SourceGallery&)> fill;
    const char* reason;
  } cases[] = {
      {"recursive-view.gef",
       [](SourceGallery& s) {
         // The view has the right name and columns but its recursion has no end: every row calls
         // for another with a longer name.
         s.Sql("DROP TABLE CATEGORIES");
         s.Sql("CREATE VIEW CATEGORIES AS WITH RECURSIVE r(CAT_ID, CAT_NAME) AS "
               "(SELECT 0, 'x' UNION ALL SELECT CAT_ID + 1, CAT_NAME || 'x' FROM r) "
               "SELECT CAT_ID, CAT_NAME FROM r");
         s.Sql("INSERT INTO GRP_CAT VALUES (0, 0, 0)");
       },
       "the table CATEGORIES is a view, not a table"},
      {"view.gef",
       [](SourceGallery& s) {
         s.Sql("DROP TABLE GRP_CAT");
         // This view is harmless and has the right columns, which shows that being a view is
         // enough to be refused, whatever it returns.
         s.Sql("CREATE VIEW GRP_CAT AS SELECT 0 AS GC_ID, 0 AS GC_GRP_ID, 0 AS GC_CAT_ID");
       },
       "the table GRP_CAT is a view, not a table"},
      {"missing-table.gef", [](SourceGallery& s) { s.Sql("DROP TABLE CAT_BMP"); },
       "the table CAT_BMP is missing"},
      {"missing-column.gef",
       [](SourceGallery& s) {
         s.Sql("DROP TABLE BUTTONS");
         s.Sql("CREATE TABLE BUTTONS (BUT_ID INTEGER, BUT_LABEL VARCHAR(255))");
       },
       "the table BUTTONS has no column BUT_BMP_ACT_PRESSED"},
      {"computed-column.gef",
       [](SourceGallery& s) {
         s.Sql("DROP TABLE CATEGORIES");
         // The name is not stored but computed at each read, 100 million characters for a row that
         // takes a few bytes in the file. That is why the insert below names CAT_ID alone.
         s.Sql("CREATE TABLE CATEGORIES (CAT_ID INTEGER, "
               "CAT_NAME TEXT GENERATED ALWAYS AS (printf('%.*c', 100000000, 'x')))");
         s.Sql("INSERT INTO CATEGORIES (CAT_ID) VALUES (0)");
         s.Sql("INSERT INTO GRP_CAT VALUES (0, 0, 0)");
       },
       "the table CATEGORIES has a computed column CAT_NAME"},
      {"long-category.gef",
       [&](SourceGallery& s) {
         s.Category(0, 0, huge5);
         s.Image(0, 0, "bmp0.png", SmallPng(1));
       },
       "a category name is longer than 255 characters"},
      {"long-label.gef",
       [&](SourceGallery& s) {
         s.Category(0, 1, "Buttons");
         s.Button(0, 0, huge10, -1, -1);
       },
       "a button label is longer than 255 characters"},
      {"long-file-name.gef",
       [](SourceGallery& s) {
         s.Category(0, 0, "Images");
         // One character past the limit, the counterpart of the 255 that
         // TextsOfTheLongestLengthAreImported lets through.
         s.Sql("INSERT INTO BITMAPS VALUES (0, '" + std::string(256, 'f') + "')");
         s.Sql("INSERT INTO CAT_BMP VALUES (0, 0, 0)");
       },
       "an image file name is longer than 255 characters"},
      // Small archives whose joins would run for hours or fill the disk:
      // repeated ids multiply the rows of a join, and forged statistics
      // lead the engine into nested scans of every table.
      {"repeated-image-ids.gef",
       [](SourceGallery& s) {
         // All four tables repeat id 0, so each row matches all rows of the next table: 200 * 200
         // * 200 * 200 is 1.6 billion joined rows out of 800 stored ones.
         s.Sql("INSERT INTO CATEGORIES " + Rows(200) + " SELECT 0, 'c' FROM r");
         s.Sql("INSERT INTO GRP_CAT " + Rows(200) + " SELECT i, 0, 0 FROM r");
         s.Sql("INSERT INTO CAT_BMP " + Rows(200) + " SELECT i, 0, 0 FROM r");
         s.Sql("INSERT INTO BITMAPS " + Rows(200) + " SELECT 0, 'bmp0.png' FROM r");
       },
       "reading its tables takes far more work than the rows it holds need"},
      {"repeated-button-ids.gef",
       [](SourceGallery& s) {
         // The same with 100 rows a table, which is 100 million joined rows. A button link should
         // lead to one button in one category, so more rows than links gives it away.
         s.Sql("INSERT INTO CATEGORIES " + Rows(100) + " SELECT 0, 'c' FROM r");
         s.Sql("INSERT INTO GRP_CAT " + Rows(100) + " SELECT i, 1, 0 FROM r");
         s.Sql("INSERT INTO CAT_BUT " + Rows(100) + " SELECT 0, 0, i, 0 FROM r");
         s.Sql("INSERT INTO BUTTONS (BUT_ID, BUT_LABEL) " + Rows(100) + " SELECT 0, 'b' FROM r");
       },
       "its tables join into more rows than the 100 button links it holds"},
      {"forged-statistics.gef",
       [](SourceGallery& s) {
         s.Sql("INSERT INTO CATEGORIES " + Rows(300) + " SELECT i, 'c' || i FROM r");
         s.Sql("INSERT INTO GRP_CAT " + Rows(300) + " SELECT i, 0, i FROM r");
         s.Sql("INSERT INTO CAT_BMP " + Rows(300) + " SELECT i, i, i FROM r");
         s.Sql("INSERT INTO BITMAPS " + Rows(300) + " SELECT i, 'bmp' || i || '.png' FROM r");
         // The ids are unique here, so an honest join gives 300 rows. ANALYZE creates the
         // statistics table that the update then falsifies: each table is said to hold a single
         // row, which makes a full scan look free to the planner.
         s.Sql("ANALYZE");
         s.Sql("UPDATE sqlite_stat1 SET stat = '1'");
       },
       "reading its tables takes far more work than the rows it holds need"},
  };
  CGalleryManager* m = Manager();
  const std::string before = Snap();
  for (const Case& c : cases) {
    fs::path archive = MakeArchive(c.name, c.fill);
    // The hostile ones are small: what they cost comes from the joins alone.
    if (std::string(c.name).find("long-") == std::string::npos) {
      EXPECT_LT(fs::file_size(archive), 64u * 1024) << c.name;
    }
    for (bool replace : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (replace ? " replace" : " merge"));
      m = CGalleryManager::GetInstance(false);
      ASSERT_NE(m, nullptr);
      // ImportArchive reports its outcome in a result with code, error and reload, where the plain
      // calls below return just a bool.
      CGalleryManager::tagImportResult r = m->ImportArchive(archive.string(), replace);
      EXPECT_EQ(r.code, CGalleryManager::IMPORT_FAILED);
      EXPECT_NE(r.error.find(archive.string()), std::string::npos) << r.error;
      EXPECT_NE(r.error.find(c.reason), std::string::npos) << r.error;
      // Refused before anything in the gallery was touched, so the loaded manager is still right.
      EXPECT_FALSE(r.reload);
      EXPECT_EQ(Snap(), before);
      EXPECT_FALSE(fs::exists(m_app / "Import"));
      // The plain calls refuse it too.
      EXPECT_FALSE(replace ? m->ReplaceGallery(archive.string())
                           : m->MergeGallery(archive.string()));
      EXPECT_EQ(Snap(), before);
    }
  }
}

// The longest texts the gallery keeps still come in whole.
TEST_F(ArchiveTest, TextsOfTheLongestLengthAreImported) {
  const std::string name(255, 'c');
  const std::string label(255, 'l');
  fs::path archive = MakeArchive("longest.gef", [&](SourceGallery& s) {
    s.Category(0, 0, name);
    s.Image(0, 0, "bmp0.png", SmallPng(2));
    s.Category(1, 1, "Buttons");
    s.Button(0, 1, label, 0, -1);
  });
  CGalleryManager* m = Manager();
  // Called without a control, so there is no progress to read and no way to cancel.
  CGalleryManager::tagImportResult r = m->ImportArchive(archive.string(), false);
  EXPECT_EQ(r.code, CGalleryManager::IMPORT_DONE) << r.error;
  EXPECT_TRUE(r.error.empty());
  EXPECT_TRUE(r.reload);
  // ImportArchive leaves this step to its caller: reload says that the loaded manager no longer
  // matches the rows.
  CGalleryManager::ReloadInstance();
  // Searching for the full 255 characters also shows that nothing was cut off.
  EXPECT_EQ(Count("CATEGORIES", "CAT_NAME='" + name + "'"), 1);
  EXPECT_EQ(Count("BUTTONS", "BUT_LABEL='" + label + "'"), 1);
}

// Cancels an import before it starts and in the middle of its work, as a merge and as a replace,
// and lets one run to its end. A cancelled import must leave no trace.
TEST_F(ArchiveTest, ImportOnAWorkerReportsProgressAndCancelLeavesTheGallery) {
  SeedDefault();
  fs::path archive = MakeArchive("many.gef", [](SourceGallery& s) {
    s.Category(0, 0, "Many");
    s.Category(1, 1, "Many buttons");
    // Enough images to catch the worker at its work. Image i doubles as the pressed image of
    // button i for the first ten, so those ten need a second file.
    for (long i = 0; i < 150; ++i) s.Image(i, 0, "bmp" + std::to_string(i) + ".png", SmallPng(3));
    for (long i = 0; i < 10; ++i) s.Button(i, 1, "b" + std::to_string(i), i, -1);
  });
  CGalleryManager* m = Manager();
  const std::string before = Snap();
  // Holds for the final count too, because each cancelled import must bring the gallery back to
  // this state.
  const long links = Count("CAT_BMP");
  for (bool replace : {false, true}) {
    SCOPED_TRACE(replace ? "replace" : "merge");
    // Cancelled before the first row.
    {
      tagGalleryImportControl control;
      // Set before the call, so the import finds it at its first look.
      control.cancel = true;
      m = CGalleryManager::GetInstance(false);
      CGalleryManager::tagImportResult r = m->ImportArchive(archive.string(), replace, &control);
      EXPECT_EQ(r.code, CGalleryManager::IMPORT_CANCELLED);
      EXPECT_TRUE(r.error.empty()) << r.error;
      // Whether a reload is due depends on how far the import got, so both answers are accepted
      // here.
      if (r.reload) CGalleryManager::ReloadInstance();
      EXPECT_EQ(Snap(), before);
      EXPECT_FALSE(fs::exists(m_app / "Import"));
    }
    // Cancelled on the window thread while the worker is part way through.
    {
      tagGalleryImportControl control;
      m = CGalleryManager::GetInstance(false);
      CGalleryManager::tagImportResult r;
      // Ends the wait below if the import stops before reaching 5 percent; without it a failing
      // import would hang the test.
      std::atomic<bool> finished{false};
      std::thread worker([&] {
        // r is a plain variable written by the worker, so it may be read after the join and not
        // before. The control has to outlive the thread for the same reason.
        r = m->ImportArchive(archive.string(), replace, &control);
        finished = true;
      });
      while (control.percent.load() < 5 && !finished.load())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      // Read before the cancel is set: this is the proof that work was under way and not yet
      // complete.
      const int seen = control.percent.load();
      control.cancel = true;
      worker.join();
      EXPECT_GE(seen, 5);
      EXPECT_LT(seen, 100);
      EXPECT_EQ(r.code, CGalleryManager::IMPORT_CANCELLED);
      // Unlike the early cancel this must ask for a reload, since the import had begun to change
      // the gallery.
      ASSERT_TRUE(r.reload);
      CGalleryManager::ReloadInstance();
      EXPECT_EQ(Snap(), before);
      EXPECT_FALSE(fs::exists(m_app / "Import"));
    }
  }
  // Not cancelled, it runs to the end and says so.
  tagGalleryImportControl control;
  m = CGalleryManager::GetInstance(false);
  CGalleryManager::tagImportResult r = m->ImportArchive(archive.string(), false, &control);
  EXPECT_EQ(r.code, CGalleryManager::IMPORT_DONE) << r.error;
  EXPECT_EQ(control.percent.load(), 100);
  CGalleryManager::ReloadInstance();
  // 150 images and one pressed image for each of the 10 buttons.
  EXPECT_EQ(Count("CAT_BMP"), links + 150 + 10);
}

}  // namespace

namespace {

// The images of a merge are written unflushed and flushed together at the
// end; temporaries that a killed import left in the folder are cleared on
// the way, and the merge itself leaves none: every file is named by exactly
// one row, with its bytes.
TEST_F(ArchiveTest, AMergeClearsTemporariesOfKilledImportsAndLeavesNone) {
  // Gets a process id that belongs to nobody: the child ends at once, through _exit so that it
  // runs none of the test program's clean-up. It must be waited for, because an ended child keeps
  // its id until then.
  const pid_t dead = ::fork();
  ASSERT_GE(dead, 0);
  if (dead == 0) ::_exit(0);
  ASSERT_EQ(::waitpid(dead, nullptr, 0), dead);
  // The name carries the process id of its writer, here one that is gone, as after a killed
  // import.
  const std::string leftover = ".bmp3.png.kp-tmp." + std::to_string(dead) + ".0123abcd";
  WriteAll(Bitmaps() / leftover, SmallPng(1));
  // Many images, flushed together.
  fs::path archive = MakeArchive("many.gef", [](SourceGallery& s) {
    s.Category(0, 0, "Many");
    s.Category(1, 1, "Buttons");
    for (long i = 0; i < 24; ++i) s.Image(i, 0, "bmp" + std::to_string(i) + ".png", SmallPng(int(i)));
    // Images 5 and 6 are also in the bitmap category, so the button needs copies of both.
    s.Button(0, 1, "b", 5, 6);
  });
  ASSERT_TRUE(Manager()->MergeGallery(archive.string()));
  EXPECT_FALSE(fs::exists(Bitmaps() / leftover));
  auto rows = m_db->Query("SELECT BMP_FILENAME FROM BITMAPS", {}, 1);
  std::set<std::string> named;
  for (const auto& r : rows) named.insert(std::get<std::string>(r[0]));
  EXPECT_EQ(named.size(), 26u);  // 24 images and the button's two
  std::set<std::string> files;
  for (const auto& e : fs::directory_iterator(Bitmaps())) files.insert(e.path().filename().string());
  // Equality works both ways: no row without its file, and no file without a row, which a
  // temporary left behind would be.
  EXPECT_EQ(files, named);
  // Compared as texts: byte vectors in an ordered set trip a false overread
  // warning of the optimiser.
  auto text = [](const std::vector<std::uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); };
  // A multiset, since the bytes of images 5 and 6 must each be found twice; a plain set would
  // accept a gallery without the copies.
  std::multiset<std::string> want, got;
  for (long i = 0; i < 24; ++i) want.insert(text(SmallPng(int(i))));
  want.insert(text(SmallPng(5)));
  want.insert(text(SmallPng(6)));
  for (const auto& n : named) got.insert(text(ReadAll(Bitmaps() / n)));
  EXPECT_EQ(got, want);
  EXPECT_FALSE(fs::exists(m_app / "Import"));
}

}  // namespace
