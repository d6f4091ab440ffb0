/*
 * Packs folders into zip archives, unpacks them again and feeds the reader archives built to break
 * it, checking both the result on disk and the error text. ZOvZip does its work in single calls
 * that take a path, while ZOvArchive is opened first and then asked for its comment and its
 * entries. Archives that Zip itself would not produce are built directly with libzip by two
 * helpers, and Tree turns a folder into a set of names, so that a missing, extra or left-over file
 * shows up as a difference. The fixture's dir_ is the one place shared by the steps of a test,
 * which is why several tests compare the whole of it at the end.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zip.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "FileSizeLimit.h"
#include "PackruneTestUtil.h"
#include "packrune/Packrune.h"

namespace fs = std::filesystem;

namespace {

using packrunetest::ReadAll;
using packrunetest::WriteFile;

// Lists what lies below root as relative paths with forward slashes. Folders get a trailing "/",
// so a.png in Bitmaps gives "Bitmaps/" and "Bitmaps/a.png", and an empty folder still counts. The
// set sorts the names, which makes the comparison independent of the order in which the file
// system returns them. A root that does not exist throws.
std::set<std::string> Tree(const fs::path& root) {
  std::set<std::string> names;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    names.insert(fs::relative(e.path(), root).generic_string() + (e.is_directory() ? "/" : ""));
  }
  return names;
}

// Writes an archive with the given raw entry names, bypassing Zip's own
// naming, as a crafted archive from elsewhere would be.
void WriteCrafted(const fs::path& archive, const std::vector<std::string>& names) {
  // A failed ASSERT in these void helpers returns from the helper alone; the calling test is
  // marked as failed but runs on.
  int err = 0;
  zip_t* za = zip_open(archive.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
  ASSERT_NE(za, nullptr);
  for (const auto& n : names) {
    static const char kData[] = "payload";
    // libzip does not copy the buffer and reads it as late as zip_close, so the data has to live
    // until then; being static, it does. The size leaves out the terminating zero, which gives 7
    // bytes.
    zip_source_t* src = zip_source_buffer(za, kData, sizeof kData - 1, 0);
    ASSERT_GE(zip_file_add(za, n.c_str(), src, ZIP_FL_ENC_RAW), 0) << n;
  }
  // The archive is written here; up to this call the entries are only queued.
  ASSERT_EQ(zip_close(za), 0);
}

// The prefix is joined with the process id to name dir_, so test processes running side by side do
// not touch each other's files.
class PackruneTest : public packrunetest::CScratchFolderTest {
 protected:
  PackruneTest() : CScratchFolderTest("packrune_test_") {}
};

TEST_F(PackruneTest, FolderWithSubFoldersAndCommentRoundTrips) {
  fs::path src = dir_ / "DATA";
  WriteFile(src / "PanelCraft.xml", "<ConfigurationFile/>");
  // The length is given because the data holds a zero byte: built from the literal alone, the
  // string would end after 8 of its 10 bytes. The carriage return and newlines would also reveal
  // any text conversion.
  WriteFile(src / "Bitmaps" / "a.png", std::string("\x89PNG\r\n\x1a\n\0\xff", 10));
  WriteFile(src / "Bitmaps" / "deep" / "b c.bmp", std::string(200000, 'x'));
  // An empty folder has no file whose path could bring it back, so the archive must record it by
  // itself. The Tree comparison below looks for "Empty/".
  fs::create_directories(src / "Empty");
  const std::string comment = "Type:1400\nVersion:004.001\n";

  ZOvZip zip;
  fs::path archive = dir_ / "project.jvf";
  ASSERT_TRUE(zip.Zip(src, archive, comment)) << zip.GetLastError();

  // The comment can be read without unpacking anything.
  std::string read;
  ASSERT_TRUE(zip.GetZipComment(archive, read)) << zip.GetLastError();
  EXPECT_EQ(read, comment);

  fs::path out = dir_ / "out";
  ASSERT_TRUE(zip.Unzip(archive, out, read)) << zip.GetLastError();
  EXPECT_EQ(read, comment);
  // Tree compares names only, so the contents are compared separately below.
  EXPECT_EQ(Tree(out), Tree(src));
  EXPECT_EQ(ReadAll(out / "Bitmaps" / "a.png"), ReadAll(src / "Bitmaps" / "a.png"));
  EXPECT_EQ(ReadAll(out / "Bitmaps" / "deep" / "b c.bmp"), std::string(200000, 'x'));
}

TEST_F(PackruneTest, ZipReplacesExistingArchiveAndEmptyFolderGivesCommentOnlyArchive) {
  fs::path src = dir_ / "src";
  fs::create_directories(src);
  fs::path archive = dir_ / "a.zip";
  // The target already exists and is no archive: Zip must replace it, not open it to add entries.
  WriteFile(archive, "old contents that are not a zip");
  ZOvZip zip;
  ASSERT_TRUE(zip.Zip(src, archive, "V_1_0_0_0")) << zip.GetLastError();
  std::string comment;
  ASSERT_TRUE(zip.GetZipComment(archive, comment)) << zip.GetLastError();
  EXPECT_EQ(comment, "V_1_0_0_0");
  ASSERT_TRUE(zip.Unzip(archive, dir_ / "out", comment)) << zip.GetLastError();
  // is_empty throws for a path that does not exist, so this also demands that Unzip makes the
  // target folder when there is no entry to put in it.
  EXPECT_TRUE(fs::is_empty(dir_ / "out"));
}

TEST_F(PackruneTest, FailedZipLeavesOldTargetAndNoPartialFile) {
  fs::path archive = dir_ / "keep.jvf";
  WriteFile(archive, "good data");
  ZOvZip zip;
  // The source folder is missing, so the call has to fail before the existing target is touched.
  EXPECT_FALSE(zip.Zip(dir_ / "missing-folder", archive, "c"));
  EXPECT_NE(zip.GetLastError().find("missing-folder"), std::string::npos);
  EXPECT_EQ(ReadAll(archive), "good data");

  // Target in a folder that does not exist: nothing is created anywhere.
  fs::path src = dir_ / "src";
  WriteFile(src / "f.txt", "x");
  EXPECT_FALSE(zip.Zip(src, dir_ / "nofolder" / "x.jvf", "c"));
  EXPECT_FALSE(fs::exists(dir_ / "nofolder"));
  std::set<std::string> expected = {"keep.jvf", "src/", "src/f.txt"};
  // The whole scratch folder is compared, so a temporary file left by either failed call would
  // appear as an extra name.
  EXPECT_EQ(Tree(dir_), expected);
}

// Saves killed before the rename leave temporaries (ours and the zip
// library's, beside ours); the next zip into the folder removes them. The
// archive's permissions come from the create call or the replaced archive.
TEST_F(PackruneTest, ZipClearsTemporariesOfKilledSavesAndKeepsPermissions) {
  // The child exits at once and is reaped, which yields the id of a process that has ended.
  // Without waitpid it would remain as a zombie and its id would still count as in use. The child
  // leaves through _exit so that it does not run the test program's exit handlers.
  const pid_t dead = ::fork();
  ASSERT_GE(dead, 0);
  if (dead == 0) ::_exit(0);
  ASSERT_EQ(::waitpid(dead, nullptr, 0), dead);
  const std::string owner = std::to_string(dead);
  // The second name carries one more suffix, the form of the zip library's own temporary. The
  // third belongs to another archive, so the clearing must cover the folder and not just the
  // target being written.
  const std::string leftovers[] = {".project.jvf.kp-tmp." + owner + ".0123abcd",
                                   ".project.jvf.kp-tmp." + owner + ".4567ef01.Ab3dEf",
                                   ".gallery.jvg.kp-tmp." + owner + ".89abcdef"};
  for (const std::string& name : leftovers) WriteFile(dir_ / name, std::string(4096, 'p'));
  fs::path src = dir_ / "src";
  WriteFile(src / "f.txt", "x");

  // A new file asked for with 0666 under this mask becomes 0666 & ~027 = 0640, the mode checked
  // below. The mask applies to the whole process, so it is put back before the first ASSERT that
  // could leave the test.
  const mode_t old = ::umask(027);
  ZOvZip zip;
  const bool fresh = zip.Zip(src, dir_ / "project.jvf", "c");
  ::umask(old);
  ASSERT_TRUE(fresh) << zip.GetLastError();
  std::set<std::string> expected = {"project.jvf", "src/", "src/f.txt"};
  EXPECT_EQ(Tree(dir_), expected);
  struct stat st {};
  ASSERT_EQ(::stat((dir_ / "project.jvf").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);

  // The usual mask is back by now, and 0600 differs from the 0640 of the first save, so the mode
  // found afterwards must have been taken over from the replaced archive.
  ASSERT_EQ(::chmod((dir_ / "project.jvf").c_str(), 0600), 0);
  ASSERT_TRUE(zip.Zip(src, dir_ / "project.jvf", "c")) << zip.GetLastError();
  ASSERT_EQ(::stat((dir_ / "project.jvf").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(Tree(dir_), expected);
}

TEST_F(PackruneTest, ArchiveInsideThePackedFolderIsNotPackedIntoItself) {
  fs::path src = dir_ / "gallery";
  WriteFile(src / "Gallery.dat", "db");
  ZOvZip zip;
  // The target lies in the folder being packed, so the walk over the files can meet the archive or
  // its temporary. Neither may become an entry: unpacking must give Gallery.dat and nothing else.
  ASSERT_TRUE(zip.Zip(src, src / "gallery.gef", "V_1_0_0_0")) << zip.GetLastError();
  std::string comment;
  ASSERT_TRUE(zip.Unzip(src / "gallery.gef", dir_ / "out", comment));
  std::set<std::string> expected = {"Gallery.dat"};
  EXPECT_EQ(Tree(dir_ / "out"), expected);
}

TEST_F(PackruneTest, BackslashNamesUnpackIntoFolders) {
  fs::path archive = dir_ / "win.jvf";
  // The doubled backslashes are single ones in the stored names. The archive has no entries for
  // the folders, so the unpacker has to create Bitmaps and Bitmaps/sub from the file names. The
  // "./" in front of dot.txt must drop out.
  WriteCrafted(archive, {"PanelCraft.xml", "Bitmaps\\img.bmp", "Bitmaps\\sub\\x.bmp", "./dot.txt"});
  ZOvZip zip;
  std::string comment;
  ASSERT_TRUE(zip.Unzip(archive, dir_ / "out", comment)) << zip.GetLastError();
  std::set<std::string> expected = {"PanelCraft.xml", "Bitmaps/", "Bitmaps/img.bmp",
                                    "Bitmaps/sub/", "Bitmaps/sub/x.bmp", "dot.txt"};
  EXPECT_EQ(Tree(dir_ / "out"), expected);
}

TEST_F(PackruneTest, CraftedNamesAreRefusedAndNothingIsWritten) {
  // Parent steps, absolute paths and drive letters, with either kind of slash. "c:relative" has no
  // root but still names a drive. "ok/.." would lead back to the target folder itself and is
  // refused too, because a ".." part is not accepted even where the path stays inside.
  const std::vector<std::string> bad = {"../x",          "/etc/x",        "a/../../x",
                                        "..\\x",         "\\etc\\x",      "C:\\Windows\\x",
                                        "c:relative",    "ok/..",         ".."};
  for (const auto& name : bad) {
    fs::path archive = dir_ / "bad.zip";
    // The harmless entry comes first. An unpacker that checked each name just before writing it
    // would already have created first.txt when it met the bad one.
    WriteCrafted(archive, {"first.txt", name});
    fs::path out = dir_ / "out";
    fs::remove_all(out);
    ZOvZip zip;
    std::string comment;
    EXPECT_FALSE(zip.Unzip(archive, out, comment)) << name;
    EXPECT_NE(zip.GetLastError().find("unsafe entry name"), std::string::npos) << name;
    EXPECT_FALSE(fs::exists(out)) << "nothing may be written for " << name;
  }
  EXPECT_FALSE(fs::exists(dir_.parent_path() / "x"));
  // From out, "../x" and "a/../../x" would both land at dir_/x, which this comparison would show.
  std::set<std::string> expected = {"bad.zip"};
  EXPECT_EQ(Tree(dir_), expected);
}

TEST_F(PackruneTest, SymbolicLinkInTargetIsNotFollowed) {
  fs::path outside = dir_ / "outside";
  fs::create_directories(outside);
  fs::path out = dir_ / "out";
  fs::create_directories(out);
  // The entry name is harmless as text, so the name check cannot stop it. The unpacker has to
  // notice that the existing Bitmaps is a link; otherwise the file would be written into outside.
  fs::create_directory_symlink(outside, out / "Bitmaps");
  fs::path archive = dir_ / "a.zip";
  WriteCrafted(archive, {"Bitmaps/evil.bmp"});
  ZOvZip zip;
  std::string comment;
  EXPECT_FALSE(zip.Unzip(archive, out, comment));
  EXPECT_TRUE(fs::is_empty(outside));
}

TEST_F(PackruneTest, DamagedArchivesFailWithAClearError) {
  fs::path src = dir_ / "src";
  WriteFile(src / "f.txt", std::string(5000, 'q'));
  fs::path good = dir_ / "good.zip";
  ZOvZip zip;
  ASSERT_TRUE(zip.Zip(src, good, "c"));
  const std::string bytes = ReadAll(good);

  // The end record of a zip is 22 bytes plus the comment, here 23 with "c". Cutting 10 bytes
  // leaves a piece of it, while cutting the file in half removes it completely.
  struct Case {
    const char* what;
    std::string data;
  } cases[] = {
      {"empty file", ""},
      {"not a zip", "hello world, this is plainly not an archive"},
      {"cut in half", bytes.substr(0, bytes.size() / 2)},
      {"cut before the end record", bytes.substr(0, bytes.size() - 10)},
  };
  for (const auto& c : cases) {
    fs::path damaged = dir_ / "damaged.zip";
    WriteFile(damaged, c.data);
    std::string comment;
    EXPECT_FALSE(zip.GetZipComment(damaged, comment)) << c.what;
    EXPECT_FALSE(zip.Unzip(damaged, dir_ / "out", comment)) << c.what;
    EXPECT_FALSE(zip.GetLastError().empty()) << c.what;
  }

  // Corrupted compressed data: the entry fails its check and no file stays.
  std::string flipped = bytes;
  // A local header takes 30 bytes plus the name, so with "f.txt" and no extra field the data
  // starts at 35, and bytes 40 and 45 lie inside it. XOR with a value other than zero is certain
  // to change the byte.
  flipped[40] = static_cast<char>(flipped[40] ^ 0x55);
  flipped[45] = static_cast<char>(flipped[45] ^ 0x55);
  fs::path damaged = dir_ / "flipped.zip";
  WriteFile(damaged, flipped);
  std::string comment;
  fs::remove_all(dir_ / "out2");
  EXPECT_FALSE(zip.Unzip(damaged, dir_ / "out2", comment));
  // The check is on the file alone; the folder out2 may have been made before the damage was
  // noticed.
  EXPECT_FALSE(fs::exists(dir_ / "out2" / "f.txt"));

  EXPECT_FALSE(zip.GetZipComment(dir_ / "missing.zip", comment));
  EXPECT_NE(zip.GetLastError().find("missing.zip"), std::string::npos);
}

TEST_F(PackruneTest, UnpackLimitStopsExpandingArchives) {
  fs::path src = dir_ / "src";
  // 1 << 20 is 1,048,576 bytes of zeros, which pack very small but are far above the limit of 1000
  // set below. The limit is set on the object that unpacks, after packing is done.
  WriteFile(src / "big.bin", std::string(1 << 20, '\0'));
  fs::path archive = dir_ / "bomb.zip";
  ZOvZip zip;
  ASSERT_TRUE(zip.Zip(src, archive, ""));
  zip.SetUnpackLimit(1000);
  std::string comment;
  EXPECT_FALSE(zip.Unzip(archive, dir_ / "out", comment));
  EXPECT_NE(zip.GetLastError().find("too large"), std::string::npos);
}

// An entry of a crafted archive: a file, or a Unix symbolic link whose
// data is the link's target.
struct tagRawEntry {
  std::string name;
  std::string data;
  // The default lets ordinary files be written as a name and data only.
  bool link = false;
};

// Unlike WriteCrafted, this gives each entry its own data and Unix mode and the archive a comment.
// The entries must stay alive during the call, because libzip reads their data in zip_close; a
// temporary list in the call is enough, as it lives until the statement ends.
void WriteEntries(const fs::path& archive, const std::vector<tagRawEntry>& entries,
                  const std::string& comment) {
  fs::remove(archive);
  int err = 0;
  zip_t* za = zip_open(archive.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
  ASSERT_NE(za, nullptr);
  for (const tagRawEntry& e : entries) {
    zip_source_t* src = zip_source_buffer(za, e.data.data(), e.data.size(), 0);
    const zip_int64_t index = zip_file_add(za, e.name.c_str(), src, ZIP_FL_ENC_RAW);
    ASSERT_GE(index, 0) << e.name;
    // Zip keeps the Unix mode in the upper 16 bits of the external attributes. A plain file is
    // 0100644, or 0x81A4, and is stored as 0x81A40000; a link is 0120777, or 0xA1FF, stored as
    // 0xA1FF0000. A link differs from a file in this mode alone, its target being ordinary entry
    // data.
    const zip_uint32_t mode = e.link ? (S_IFLNK | 0777) : (S_IFREG | 0644);
    ASSERT_EQ(zip_file_set_external_attributes(za, static_cast<zip_uint64_t>(index), 0,
                                               ZIP_OPSYS_UNIX, mode << 16),
              0);
  }
  // The length field of a zip comment has 16 bits, so a comment passed here must stay below 65536
  // bytes.
  zip_set_archive_comment(za, comment.data(), static_cast<zip_uint16_t>(comment.size()));
  ASSERT_EQ(zip_close(za), 0);
}

// The newline at the end is part of the comment and has to come back with it.
const char kComment[] = "Type:1400\nVersion:004.001\n";

// The archive is opened once: its comment is read then, and the entries are
// unpacked later from that same open file, even when another archive has
// taken its name on disk in between.
TEST_F(PackruneTest, ArchiveReadsTheCommentOnceAndUnpacksTheFileItOpened) {
  fs::path src = dir_ / "src";
  WriteFile(src / "PanelCraft.xml", "<ConfigurationFile/>");
  WriteFile(src / "Bitmaps" / "a.bmp", std::string(3000, 'a'));
  fs::path archive = dir_ / "project.jvf";
  ASSERT_TRUE(ZOvZip().Zip(src, archive, kComment));
  fs::path other = dir_ / "other";
  WriteFile(other / "readme.txt", "not a project");
  ASSERT_TRUE(ZOvZip().Zip(other, dir_ / "other.jvf", "Kind:other"));

  // A reader that was never opened must fail with an error text and must not create the target
  // folder.
  ZOvArchive reader;
  EXPECT_FALSE(reader.IsOpen());
  EXPECT_FALSE(reader.ExtractAll(dir_ / "never"));
  EXPECT_FALSE(reader.GetLastError().empty());
  EXPECT_FALSE(fs::exists(dir_ / "never"));

  ASSERT_TRUE(reader.Open(archive)) << reader.GetLastError();
  EXPECT_TRUE(reader.IsOpen());
  EXPECT_EQ(reader.GetComment(), kComment);
  // The rename gives the name to another file, but the file that the reader holds open stays
  // readable until it is closed. Opening the path again for unpacking would deliver readme.txt
  // instead of the project.
  fs::rename(dir_ / "other.jvf", archive);
  EXPECT_EQ(reader.GetComment(), kComment);
  // Unpacked twice from the one open file: the checked archive both times.
  for (const char* into : {"out1", "out2"}) {
    SCOPED_TRACE(into);
    ASSERT_TRUE(reader.ExtractAll(dir_ / into)) << reader.GetLastError();
    EXPECT_EQ(Tree(dir_ / into), Tree(src));
    EXPECT_EQ(ReadAll(dir_ / into / "Bitmaps" / "a.bmp"), std::string(3000, 'a'));
  }
  // A new Open reads the file now under that name.
  ASSERT_TRUE(reader.Open(archive)) << reader.GetLastError();
  // No Close was needed in between: the second Open replaced the archive that was still open.
  EXPECT_EQ(reader.GetComment(), "Kind:other");
  reader.Close();
  EXPECT_FALSE(reader.IsOpen());
  EXPECT_FALSE(reader.ExtractAll(dir_ / "closed"));
  EXPECT_FALSE(fs::exists(dir_ / "closed"));

  // Entries that a Unix zip tool marks as ordinary files unpack as usual.
  WriteEntries(archive, {{"PanelCraft.xml", "<x/>"}, {"Bitmaps/b.bmp", "BM"}}, "");
  ASSERT_TRUE(reader.Open(archive)) << reader.GetLastError();
  // An empty comment is a valid result here and no sign of failure, since Open has returned true.
  EXPECT_EQ(reader.GetComment(), "");
  ASSERT_TRUE(reader.ExtractAll(dir_ / "unix")) << reader.GetLastError();
  EXPECT_EQ(ReadAll(dir_ / "unix" / "Bitmaps" / "b.bmp"), "BM");
}

// Names that leave the folder and entries stored as links are refused after
// the comment was read and before anything is written.
TEST_F(PackruneTest, ArchiveRefusesUnsafeEntriesBeforeWritingAnything) {
  struct Case {
    tagRawEntry entry;
    const char* error;
  };
  // The two link cases have acceptable names, so they can be refused only by the mode stored with
  // them. The expected text includes the name as stored, backslash included.
  const Case cases[] = {
      {{"../x", "payload"}, "unsafe entry name: ../x"},
      {{"/etc/x", "payload"}, "unsafe entry name: /etc/x"},
      {{"C:\\x", "payload"}, "unsafe entry name: C:\\x"},
      {{"Bitmaps/link", "/etc/passwd", true}, "symbolic link: Bitmaps/link"},
      {{"Bitmaps", "..", true}, "symbolic link: Bitmaps"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry.name);
    fs::path archive = dir_ / "crafted.jvf";
    // The unsafe entry comes last: the safe ones before it are not written
    // either.
    WriteEntries(archive, {{"PanelCraft.xml", "<x/>"}, {"Bitmaps/a.bmp", "BM"}, c.entry}, kComment);
    ZOvArchive reader;
    // Open succeeds with the bad entry in place; the refusal belongs to ExtractAll, so the comment
    // can still be read.
    ASSERT_TRUE(reader.Open(archive)) << reader.GetLastError();
    EXPECT_EQ(reader.GetComment(), kComment);
    fs::path out = dir_ / "out";
    EXPECT_FALSE(reader.ExtractAll(out));
    EXPECT_NE(reader.GetLastError().find(c.error), std::string::npos) << reader.GetLastError();
    EXPECT_FALSE(fs::exists(out));
    // Unpacking into an existing folder leaves it as it was.
    fs::create_directories(out);
    EXPECT_FALSE(reader.ExtractAll(out));
    EXPECT_TRUE(fs::is_empty(out));
    fs::remove_all(out);
    // With out removed, the archive is all that may remain, which also rules out temporaries
    // beside the target.
    std::set<std::string> expected = {"crafted.jvf"};
    EXPECT_EQ(Tree(dir_), expected);
    // The old reader refuses alike.
    std::string comment;
    EXPECT_FALSE(ZOvZip().Unzip(archive, out, comment));
    EXPECT_FALSE(fs::exists(out));
  }
  EXPECT_FALSE(fs::exists(dir_.parent_path() / "x"));
}

// An unpack that fails on the folder's side (a full disk, a folder that
// cannot be made) says so, apart from a fault of the archive itself.
TEST_F(PackruneTest, UnpackFailuresTellTheFolderFromTheArchive) {
  // SCOPED_TRACE below prints these as numbers, so a failure in the FULL_DISK case shows as 1.
  enum Fault { NONE, FULL_DISK, FOLDER_IS_A_FILE, UNSAFE_ENTRY };
  struct Case {
    Fault fault;
    bool folderFault;
    const char* error;
  };
  const Case cases[] = {
      {FULL_DISK, true, std::strerror(EFBIG)},
      {FOLDER_IS_A_FILE, true, "Cannot create the folder"},
      {UNSAFE_ENTRY, false, "unsafe entry name"},
      {NONE, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault);
    fs::path archive = dir_ / "project.jvf";
    // 64 * 1024 = 65536 bytes go well past the 4096 allowed in the FULL_DISK case, so the write
    // fails within the first entry.
    std::vector<tagRawEntry> entries = {{"PanelCraft.xml", std::string(64 * 1024, 'x')},
                                        {"Bitmaps/a.bmp", "BM"}};
    if (c.fault == UNSAFE_ENTRY) entries.push_back({"../x", "payload"});
    WriteEntries(archive, entries, kComment);
    fs::path out = dir_ / "out";
    // A plain file takes the place of the target folder, so the folder cannot be made.
    if (c.fault == FOLDER_IS_A_FILE) WriteFile(out, "in the way");
    ZOvArchive reader;
    ASSERT_TRUE(reader.Open(archive)) << reader.GetLastError();
    bool ok = false;
    {
      // The pointer lets the limit object exist in one case only, and the block destroys it right
      // after the unpack. The archive is written before it starts, and the checks and later cases
      // run after it has gone.
      std::unique_ptr<CFileSizeLimit> limit;
      if (c.fault == FULL_DISK) limit = std::make_unique<CFileSizeLimit>(4096);
      ok = reader.ExtractAll(out);
    }
    EXPECT_EQ(ok, c.fault == NONE) << reader.GetLastError();
    EXPECT_EQ(reader.IsFolderFault(), c.folderFault) << reader.GetLastError();
    // For NONE the expected text is empty, and find returns 0 for an empty string, so the check
    // passes whatever the message is.
    EXPECT_NE(reader.GetLastError().find(c.error), std::string::npos) << reader.GetLastError();
    // A later open starts clean.
    ASSERT_TRUE(reader.Open(archive));
    EXPECT_FALSE(reader.IsFolderFault());
    fs::remove_all(out);
  }
}

// A damaged file does not open: no comment, nothing to unpack, and a
// reader that had an archive open before lets it go.
TEST_F(PackruneTest, DamagedArchiveDoesNotOpen) {
  fs::path src = dir_ / "src";
  WriteFile(src / "f.txt", std::string(5000, 'q'));
  fs::path good = dir_ / "good.jvf";
  ASSERT_TRUE(ZOvZip().Zip(src, good, kComment));
  const std::string bytes = ReadAll(good);
  struct Case {
    const char* what;
    std::string data;
    bool exists;
  };
  // "not a zip" begins with the signature of a local header, so looking at the first four bytes is
  // not enough to accept a file.
  const Case cases[] = {
      {"missing", "", false},
      {"empty", "", true},
      {"not a zip", "PK\x03\x04 plainly not an archive", true},
      {"cut in half", bytes.substr(0, bytes.size() / 2), true},
      {"end record cut", bytes.substr(0, bytes.size() - 10), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::path damaged = dir_ / "damaged.jvf";
    // The previous case leaves its file under this name, and the "missing" case needs it gone.
    // Removing a file that does not exist is no error.
    fs::remove(damaged);
    if (c.exists) WriteFile(damaged, c.data);
    ZOvArchive reader;
    // A good archive is opened first, so the checks below show that the failed Open drops it and
    // its comment and does not leave the reader on the old file.
    ASSERT_TRUE(reader.Open(good));
    EXPECT_FALSE(reader.Open(damaged));
    EXPECT_FALSE(reader.IsOpen());
    EXPECT_EQ(reader.GetComment(), "");
    EXPECT_NE(reader.GetLastError().find("damaged.jvf"), std::string::npos)
        << reader.GetLastError();
    EXPECT_FALSE(reader.ExtractAll(dir_ / "out"));
    EXPECT_FALSE(fs::exists(dir_ / "out"));
  }
  // Damaged data behind a sound directory: it opens, the unpack fails and
  // the broken file does not stay.
  std::string flipped = bytes;
  flipped[40] = static_cast<char>(flipped[40] ^ 0x55);
  flipped[45] = static_cast<char>(flipped[45] ^ 0x55);
  WriteFile(dir_ / "flipped.jvf", flipped);
  ZOvArchive reader;
  // The directory at the end of the file is intact, so Open has nothing to object to; the damage
  // shows when the data is unpacked.
  ASSERT_TRUE(reader.Open(dir_ / "flipped.jvf")) << reader.GetLastError();
  EXPECT_EQ(reader.GetComment(), kComment);
  EXPECT_FALSE(reader.ExtractAll(dir_ / "out"));
  EXPECT_FALSE(reader.GetLastError().empty());
  EXPECT_FALSE(fs::exists(dir_ / "out" / "f.txt"));
}

// SafeEntryPath works on the name alone, so no scratch folder is needed. Backslashes become
// slashes, and empty and "." parts drop out, so "a//b" and "a/./b" both give "a/b". A name with
// nothing left is refused. Dots matter only as a whole part: "..a/b.." passes while "a/../b" does
// not.
TEST(PackruneNames, SafeEntryPath) {
  struct Case {
    const char* name;
    bool ok;
    const char* path;
    // True where the name ends in a slash, the way zip marks a folder entry; the slash is not kept
    // in the path.
    bool folder;
  } cases[] = {
      {"a.txt", true, "a.txt", false},       {"Bitmaps\\x.bmp", true, "Bitmaps/x.bmp", false},
      {"Bitmaps/", true, "Bitmaps", true},   {"a//b", true, "a/b", false},
      {"./a", true, "a", false},             {"a/./b", true, "a/b", false},
      {"..a/b..", true, "..a/b..", false},   {"", false, "", false},
      {"/", false, "", false},               {".", false, "", false},
      {"../a", false, "", false},            {"a/../b", false, "", false},
      {"D:x", false, "", false},
  };
  for (const auto& c : cases) {
    fs::path p;
    bool folder = false;
    EXPECT_EQ(packrune::SafeEntryPath(c.name, p, folder), c.ok) << c.name;
    // The outputs are compared for accepted names only; after a refusal nothing is asked of them.
    if (c.ok) {
      EXPECT_EQ(p.generic_string(), c.path) << c.name;
      EXPECT_EQ(folder, c.folder) << c.name;
    }
  }
}

// What a tap saw of its entry while the archive was unpacked.
struct CTapLog {
  // One element per begin call, so the length also tells how often the entry was started.
  std::vector<std::uint64_t> declared;
  // The pieces of all calls joined together; where one piece ended is not recorded.
  std::string bytes;
  std::size_t filesAtBegin = 0;  // regular files in the folder when it began
};

// The callbacks hold log by reference, so it must outlive the tap, whereas folder is copied into
// the callback. The folder has to exist before unpacking starts, because the iterator in begin
// throws on a missing one; the tests create it beforehand.
ZOvEntryTap TapOn(const fs::path& entry, const fs::path& folder, CTapLog& log, bool first) {
  ZOvEntryTap tap;
  tap.entry = entry;
  tap.first = first;
  tap.begin = [&log, folder](std::uint64_t declared) {
    log.declared.push_back(declared);
    for (const auto& e : fs::recursive_directory_iterator(folder))
      if (e.is_regular_file()) ++log.filesAtBegin;
  };
  tap.bytes = [&log](const char* data, std::size_t size) { log.bytes.append(data, size); };
  return tap;
}

// A tap sees its entry's bytes, in order and whole, as the entry is
// unpacked; asked to, the entry goes before all the others. The folder ends
// the same either way, and an entry named twice ("./" makes the same name)
// is seen twice, the later one winning in the folder as without a tap.
TEST_F(PackruneTest, ATapSeesItsEntryAsItIsUnpacked) {
  std::string xml = "<?xml version=\"1.0\"?>";
  // The text grows to 288,911 bytes, and each element has its own number, so a piece lost,
  // repeated or delivered out of order would change the result.
  for (int i = 0; i < 20000; ++i) xml += "<a id='" + std::to_string(i) + "'/>";
  // The tapped entry stands last, so that moving it to the front makes a visible difference.
  const std::vector<tagRawEntry> entries = {{"Bitmaps/a.bmp", std::string(3000, 'a'), false},
                                            {"Bitmaps/b.bmp", "BM", false},
                                            {"PanelCraft.xml", xml, false}};
  fs::path archive = dir_ / "tapped.jvf";
  WriteEntries(archive, entries, kComment);
  for (bool first : {false, true}) {
    SCOPED_TRACE(first ? "first" : "in archive order");
    const fs::path out = dir_ / (first ? "first" : "inorder");
    fs::create_directories(out);
    CTapLog log;
    const ZOvEntryTap tap = TapOn("PanelCraft.xml", out, log, first);
    ZOvArchive reader;
    ASSERT_TRUE(reader.Open(archive)) << reader.GetLastError();
    ASSERT_TRUE(reader.ExtractAll(out, &tap)) << reader.GetLastError();
    EXPECT_EQ(log.declared, std::vector<std::uint64_t>{xml.size()});
    EXPECT_EQ(log.bytes, xml);
    // Its own temporary file exists when it begins; first, nothing else does.
    EXPECT_EQ(log.filesAtBegin, first ? 1u : 3u);
    EXPECT_EQ(ReadAll(out / "PanelCraft.xml"), xml);
    EXPECT_EQ(ReadAll(out / "Bitmaps" / "a.bmp"), std::string(3000, 'a'));
    EXPECT_EQ(Tree(out), (std::set<std::string>{"Bitmaps/", "Bitmaps/a.bmp", "Bitmaps/b.bmp",
                                                "PanelCraft.xml"}));
  }

  WriteEntries(archive,
               {{"PanelCraft.xml", "<one/>", false}, {"./PanelCraft.xml", "<two/>", false}},
               kComment);
  for (bool first : {false, true}) {
    const fs::path out = dir_ / (first ? "twice_first" : "twice");
    fs::create_directories(out);
    CTapLog log;
    const ZOvEntryTap tap = TapOn("PanelCraft.xml", out, log, first);
    ZOvArchive reader;
    ASSERT_TRUE(reader.Open(archive)) << reader.GetLastError();
    ASSERT_TRUE(reader.ExtractAll(out, &tap)) << reader.GetLastError();
    // "<one/>" and "<two/>" are 6 bytes each, and begin runs once for each of them.
    // "./PanelCraft.xml" must therefore match the tap by its cleaned path, not by its stored name.
    EXPECT_EQ(log.declared, (std::vector<std::uint64_t>{6, 6}));
    EXPECT_EQ(log.bytes, "<one/><two/>");
    EXPECT_EQ(ReadAll(out / "PanelCraft.xml"), "<two/>");
  }
}

}  // namespace
