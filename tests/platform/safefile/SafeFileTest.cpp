/*
 * Runs the safefile functions against a real folder on disk and checks the bytes, permission bits,
 * error texts and folder entries they leave behind. The fixture gives each test an empty folder
 * whose path depends on the process id alone, so tests in one process reuse the same path in turn
 * and rely on it being cleared in between. Leftover temporaries are found by counting the folder's
 * entries. The umask and the file size limit apply to the whole process, so tests change them
 * around the writes alone and check results afterwards.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <sstream>

#include "FileSizeLimit.h"
#include "UmaskCounter.h"
#include "safefile/SafeFile.h"

namespace fs = std::filesystem;

namespace {

class SafeFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_dir = fs::temp_directory_path() / ("safefile-" + std::to_string(::getpid()));
    // A crashed earlier run with the same process id may have left this folder behind.
    fs::remove_all(m_dir);
    fs::create_directories(m_dir);
  }
  void TearDown() override {
    // A test that takes away write permission may stop early on a failed ASSERT; without this,
    // remove_all could not delete the folder's entries.
    fs::permissions(m_dir, fs::perms::owner_all, fs::perm_options::add);
    fs::remove_all(m_dir);
  }
  // Binary mode keeps the bytes exact, NULs included. A file that cannot be opened reads as an
  // empty string, so only a comparison with non-empty text also proves that the file exists.
  static std::string Read(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // Counts direct entries, hidden ones included, so a leftover dot-file temporary raises the
  // number. Contents of sub-folders are not counted.
  int EntryCount() const {
    int n = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(m_dir)) ++n;
    return n;
  }
  fs::path m_dir;
};

TEST_F(SafeFileTest, WritesNewAndReplacesExistingWithoutLeftovers) {
  const fs::path file = m_dir / "settings.ini";
  ASSERT_TRUE(safefile::ReplaceFileContents(file, std::string("first")));
  EXPECT_EQ(Read(file), "first");
  // One MiB with a NUL inside: a writer that stopped at the NUL or after a short write would fail
  // the comparison.
  std::string big(1 << 20, 'x');
  big[12345] = '\0';
  ASSERT_TRUE(safefile::ReplaceFileContents(file, big));
  EXPECT_EQ(Read(file), big);
  ASSERT_TRUE(safefile::ReplaceFileContents(file, std::string()));
  // Read would give an empty string for a missing file too; file_size throws in that case, so this
  // proves the empty file is there.
  EXPECT_EQ(fs::file_size(file), 0u);
  EXPECT_EQ(EntryCount(), 1);
}

TEST_F(SafeFileTest, NewFileGetsUmaskPermissionsNotPrivateOnes) {
  // With mask 022 a file created as 0666 ends up as 0644. A temporary made with private 0600
  // permissions and then renamed would show up as 0600.
  const mode_t old = ::umask(022);
  const fs::path file = m_dir / "out.bin";
  ASSERT_TRUE(safefile::ReplaceFileContents(file, std::string("abc")));
  ::umask(old);
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);
}

TEST_F(SafeFileTest, ModeComesFromTheCreateCallNotFromChangingTheUmask) {
  const mode_t old = ::umask(027);
  // Taken after the test's own first umask call, and the difference is computed before its second
  // one, so neither is counted against the writes.
  const int before = g_umaskCalls.load();
  const fs::path fresh = m_dir / "fresh.ini";
  ASSERT_TRUE(safefile::ReplaceFileContents(fresh, std::string("new")));
  // A file the user made private stays private when it is replaced.
  const fs::path kept = m_dir / "private.ini";
  ASSERT_TRUE(safefile::ReplaceFileContents(kept, std::string("old")));
  // Under mask 027 a new file gets 0640, so finding 0600 after the replacement shows that the mode
  // was carried over from the old file.
  ASSERT_EQ(::chmod(kept.c_str(), 0600), 0);
  ASSERT_TRUE(safefile::ReplaceFileContents(kept, std::string("replaced")));
  const int calls = g_umaskCalls.load() - before;
  // umask returns the previous mask, so this one call both restores the old value and reads what
  // the writes left in force.
  const mode_t after = ::umask(old);
  EXPECT_EQ(calls, 0) << "the process umask was changed while writing";
  EXPECT_EQ(after, 027u);
  struct stat st {};
  ASSERT_EQ(::stat(fresh.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  ASSERT_EQ(::stat(kept.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(Read(kept), "replaced");
}

TEST_F(SafeFileTest, TemporaryNamesNameTheirTargetAndOwner) {
  const fs::path temp = safefile::TemporaryPathFor(m_dir / "project.jvf");
  EXPECT_EQ(temp.parent_path(), m_dir);
  // rfind with position 0 can match only at the start, which makes this a prefix test.
  EXPECT_EQ(temp.filename().string().rfind(".project.jvf.kp-tmp.", 0), 0u) << temp;
  pid_t owner = 0;
  EXPECT_TRUE(safefile::ParseTemporaryName(temp.filename().string(), owner));
  EXPECT_EQ(owner, ::getpid());
  // A second name for the same target must differ, or two saves in one process would share a
  // temporary.
  EXPECT_NE(temp, safefile::TemporaryPathFor(m_dir / "project.jvf"));
  // Each name breaks the pattern in one way: no marker (the first two), an owner that is not a
  // number, no leading dot, an empty tail, no tail at all, and owner 0.
  for (const char* other : {"project.jvf", ".project.jvf", ".p.kp-tmp.x1.abc", "p.kp-tmp.12.abc",
                            ".p.kp-tmp.12.", ".p.kp-tmp.12", ".p.kp-tmp.0.abc"})
    EXPECT_FALSE(safefile::ParseTemporaryName(other, owner)) << other;
}

// Temporaries left in a folder by processes that are gone (killed during a
// save) go when the folder is next written; a save in progress elsewhere
// keeps its file.
TEST_F(SafeFileTest, NextWriteRemovesStaleTemporariesAndKeepsLiveOnes) {
  // The child exits at once and is reaped, so its id no longer names a process; before waitpid it
  // would linger as a zombie. _exit skips the exit handlers and stream buffers inherited from the
  // test.
  const pid_t dead = ::fork();
  ASSERT_GE(dead, 0);
  if (dead == 0) ::_exit(0);
  ASSERT_EQ(::waitpid(dead, nullptr, 0), dead);
  // The live child blocks reading this pipe until the parent closes the write end at the end of
  // the test. The child closes its own copy of that end, as otherwise it would never see end of
  // file.
  int hold[2];
  ASSERT_EQ(::pipe(hold), 0);
  const pid_t live = ::fork();
  ASSERT_GE(live, 0);
  if (live == 0) {
    ::close(hold[1]);
    char c;
    // A negative result, such as an interruption by a signal, is retried; end of file returns 0
    // and ends the loop.
    while (::read(hold[0], &c, 1) < 0) {
    }
    ::_exit(0);
  }
  ::close(hold[0]);

  // For target project.jvf, process 12 and tail 1a2b this gives .project.jvf.kp-tmp.12.1a2b.
  const auto name = [](const char* target, pid_t pid, const char* tail) {
    return std::string(".") + target + ".kp-tmp." + std::to_string(pid) + "." + tail;
  };
  struct Case {
    std::string name;
    bool ancient;  // last written long before any running process started
    bool folder;
    bool removed;
  };
  // Age matters only for an id that is still running: a file older than its process cannot belong
  // to it. A folder is kept even with a dead owner, and the last three names do not fit the
  // pattern, so they stay despite their age.
  const Case cases[] = {
      {name("project.jvf", dead, "1a2b"), false, false, true},
      {name("gallery.jvg", dead, "77ff.XyZ123"), false, false, true},  // the zip library's own
      {name("project.jvf", live, "3c4d"), false, false, false},
      {name("project.jvf", live, "5e6f"), true, false, true},  // its id was reused
      {name("project.jvf", ::getpid(), "7a8b"), false, false, false},
      {name("project.jvf", ::getpid(), "9c0d"), true, false, true},
      {name("project.jvf", dead, "dir"), false, true, false},
      {".project.jvf.XXXXXX", true, false, false},
      {"notes.kp-tmp.1.txt", true, false, false},
      {".notes", true, false, false},
  };
  for (const Case& c : cases) {
    const fs::path p = m_dir / c.name;
    if (c.folder) {
      fs::create_directory(p);
    } else {
      std::ofstream(p) << "partial";
    }
    if (c.ancient) {
      // Sets access and modification time to one billion seconds after the epoch, in 2001.
      const struct timespec times[2] = {{1000000000, 0}, {1000000000, 0}};
      ASSERT_EQ(::utimensat(AT_FDCWD, p.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
    }
  }
  // The target is none of the names above, so the clean-up has to go by folder and not by the file
  // being written.
  ASSERT_TRUE(safefile::ReplaceFileContents(m_dir / "settings.ini", std::string("x")));
  for (const Case& c : cases) EXPECT_EQ(fs::exists(m_dir / c.name), !c.removed) << c.name;

  ::close(hold[1]);
  ::waitpid(live, nullptr, 0);
}

TEST_F(SafeFileTest, FailureKeepsOldFileAndSaysWhy) {
  if (::geteuid() == 0) GTEST_SKIP() << "root ignores folder permissions";
  const fs::path file = m_dir / "project.jvf";
  ASSERT_TRUE(safefile::ReplaceFileContents(file, std::string("good data")));
  // Without write permission on the folder no temporary can be created in it, so the save fails
  // before the old file is touched.
  fs::permissions(m_dir, fs::perms::owner_read | fs::perms::owner_exec);
  std::string error;
  EXPECT_FALSE(safefile::ReplaceFileContents(file, std::string("new data"), &error));
  EXPECT_NE(error.find("Cannot write"), std::string::npos) << error;
  fs::permissions(m_dir, fs::perms::owner_all, fs::perm_options::add);
  EXPECT_EQ(Read(file), "good data");
  EXPECT_EQ(EntryCount(), 1);
}

TEST_F(SafeFileTest, MissingFolderOrFolderAsTargetFails) {
  std::string error;
  EXPECT_FALSE(
      safefile::ReplaceFileContents(m_dir / "no" / "such" / "file", std::string("x"), &error));
  EXPECT_FALSE(error.empty());
  fs::create_directories(m_dir / "folder" / "inside");
  EXPECT_FALSE(safefile::ReplaceFileContents(m_dir / "folder", std::string("x"), &error));
  EXPECT_NE(error.find("Cannot replace"), std::string::npos) << error;
  EXPECT_TRUE(fs::is_directory(m_dir / "folder" / "inside"));
  // Only "folder" remains: the failed replacement left no temporary, and the missing parents "no"
  // and "such" were not created.
  EXPECT_EQ(EntryCount(), 1);
}

TEST_F(SafeFileTest, OneFlushForABatchSaysWhyItCannotFlush) {
  ASSERT_TRUE(safefile::ReplaceFileContents(m_dir / "a", std::string("a")));
  // A marker value shows that success leaves the caller's reason alone.
  std::string reason = "untouched";
  EXPECT_TRUE(safefile::FlushFileSystem(m_dir, &reason));
  EXPECT_EQ(reason, "untouched");
  const struct {
    fs::path folder;
    const char* reason;
  } cases[] = {
      {m_dir / "missing", "No such file or directory"},
      {m_dir / "a", "Not a directory"},
  };
  for (const auto& c : cases) {
    reason.clear();
    EXPECT_FALSE(safefile::FlushFileSystem(c.folder, &reason)) << c.folder;
    EXPECT_EQ(reason, c.reason) << c.folder;
  }
}

// A batch of files written unflushed, and their folder, flushed together:
// true when all are on disk; a file or folder that cannot be flushed makes
// it false with the first failure's reason, and the rest are flushed still
// (a failure later in the batch is found too).
TEST_F(SafeFileTest, FilesOfABatchFlushTogetherAndTheFirstFailureIsReported) {
  std::vector<fs::path> written;
  for (int i = 0; i < 40; ++i) {
    written.push_back(m_dir / ("picture" + std::to_string(i) + ".bmp"));
    // Sizes run from 1000 to 1039 bytes, so contents swapped between two files would be noticed.
    const std::string bytes(1000 + static_cast<std::size_t>(i), 'p');
    ASSERT_TRUE(
        safefile::ReplaceFileContents(written.back(), bytes.data(), bytes.size(), nullptr, false));
  }
  std::ofstream(m_dir / "plain") << "a file, not a folder";
  const std::vector<fs::path> folder = {m_dir};
  std::string reason = "untouched";
  EXPECT_TRUE(safefile::FlushFiles(written, folder, &reason));
  EXPECT_EQ(reason, "untouched");
  // Empty lists have nothing to fail and count as success.
  EXPECT_TRUE(safefile::FlushFiles({}, {}, &reason));
  // In "first failure counts" both a file and a folder are bad, and the file's reason is expected,
  // so files come before folders. In "last one fails" a good folder precedes the bad one.
  const struct {
    const char* name;
    std::vector<fs::path> files;
    std::vector<fs::path> folders;
    const char* reason;
  } cases[] = {
      {"file gone",
       {written[0], m_dir / "gone.bmp", written[1]},
       folder,
       "No such file or directory"},
      {"folder gone", written, {m_dir / "gone"}, "No such file or directory"},
      {"folder is a file", written, {m_dir / "plain"}, "Not a directory"},
      {"first failure counts",
       {written[2], m_dir / "gone.bmp"},
       {m_dir / "plain"},
       "No such file or directory"},
      {"last one fails", written, {m_dir, m_dir / "plain"}, "Not a directory"},
  };
  for (const auto& c : cases) {
    reason.clear();
    EXPECT_FALSE(safefile::FlushFiles(c.files, c.folders, &reason)) << c.name;
    EXPECT_EQ(reason, c.reason) << c.name;
  }
  // Flushing, failed calls included, must leave the contents as written.
  for (std::size_t i = 0; i < written.size(); ++i)
    EXPECT_EQ(Read(written[i]), std::string(1000 + i, 'p')) << i;
}

TEST_F(SafeFileTest, ReasonAloneIsGivenForEveryKindOfFailure) {
  std::ofstream(m_dir / "plain") << "a file, not a folder";
  fs::create_directories(m_dir / "folder" / "inside");
  const fs::path kept = m_dir / "kept.bin";
  ASSERT_TRUE(safefile::ReplaceFileContents(kept, std::string("old")));
  struct Case {
    const char* name;
    fs::path target;
    std::size_t size;
    const char* reason;
  };
  // The first two targets get 10 bytes, well under the 4096 limit, so their failures come from the
  // path; 65536 bytes exceed it.
  const Case cases[] = {
      {"folder is a file", m_dir / "plain" / "x.bin", 10, "Not a directory"},
      {"target is a folder", m_dir / "folder", 10, "Is a directory"},
      {"write past the limit", kept, 1 << 16, "File too large"},
  };
  for (const Case& c : cases) {
    const std::string bytes(c.size, 'n');
    std::string error, reason;
    bool written = true;
    {
      // The inner block confines the limit to the write, so the checks below run without it.
      CFileSizeLimit limit(4096);
      ASSERT_TRUE(limit.ok());
      written = safefile::ReplaceFileContents(c.target, bytes.data(), bytes.size(), &error, true,
                                              &reason);
    }
    EXPECT_FALSE(written) << c.name;
    EXPECT_EQ(reason, c.reason) << c.name;
    // The full text still names the file and ends with the same reason.
    EXPECT_NE(error.find(c.target.filename().string()), std::string::npos) << error;
    // Compares the tail of the full text. Were the reason longer than the text, the subtraction
    // would wrap and substr would throw.
    EXPECT_EQ(error.substr(error.size() - reason.size()), reason) << c.name;
  }
  EXPECT_EQ(Read(kept), "old");
  // The three entries are plain, folder and kept.bin.
  EXPECT_EQ(EntryCount(), 3);
}

TEST_F(SafeFileTest, PiecesAreWrittenInOrderAndALateFailureKeepsTheOldFile) {
  const fs::path file = m_dir / "config.xml";
  const std::string big(3000, 'b');
  // The empty piece must neither end the list nor count as a failure.
  const std::string_view pieces[] = {"<head>", "", big, "</head>\n"};
  ASSERT_TRUE(safefile::ReplaceFileContents(file, pieces));
  EXPECT_EQ(Read(file), "<head>" + big + "</head>\n");

  // The first pieces fit under the limit, the last one does not: nothing of
  // the new file may replace the old one.
  const std::string tail(4096, 't');
  // The first two pieces make 3003 bytes, under 4096; the tail brings the total to 7099.
  const std::string_view failing[] = {"new", big, tail};
  std::string error, reason;
  {
    CFileSizeLimit limit(4096);
    ASSERT_TRUE(limit.ok());
    EXPECT_FALSE(safefile::ReplaceFileContents(file, failing, &error, true, &reason));
  }
  EXPECT_EQ(reason, "File too large");
  EXPECT_EQ(Read(file), "<head>" + big + "</head>\n");
  EXPECT_EQ(EntryCount(), 1);
}

// A work folder with files, hidden files, nested folders and a link to a
// folder outside it.
void Populate(const fs::path& dir, const fs::path& outside) {
  fs::create_directories(dir / "Bitmaps" / "deep");
  std::ofstream(dir / "PanelCraft.xml") << "<x/>";
  std::ofstream(dir / ".hidden") << "h";
  std::ofstream(dir / "Bitmaps" / "deep" / "a.png") << "png";
  // Following this link while emptying would delete the files of the outside folder.
  fs::create_directory_symlink(outside, dir / "link");
}

TEST_F(SafeFileTest, EmptyFolderDeletesEverythingInsideButNotThroughLinks) {
  const fs::path outside = m_dir / "outside";
  fs::create_directories(outside);
  std::ofstream(outside / "keep.txt") << "keep";
  struct Case {
    const char* name;
    bool prepare;  // PrepareEmptyFolder instead of EmptyFolder
    bool exists;   // the folder is there before the call
  };
  const Case cases[] = {{"empty existing", false, true},
                        {"empty missing", false, false},
                        {"prepare existing", true, true},
                        {"prepare missing", true, false}};
  for (const Case& c : cases) {
    const fs::path dir = m_dir / "work" / c.name;
    // Clears the previous case, so the "missing" cases really start without the folder; remove_all
    // deletes the link itself, not its target.
    fs::remove_all(m_dir / "work");
    if (c.exists) Populate(dir, outside);
    std::string error;
    const bool ok =
        c.prepare ? safefile::PrepareEmptyFolder(dir, &error) : safefile::EmptyFolder(dir, &error);
    EXPECT_TRUE(ok) << c.name << ": " << error;
    // Emptying never makes a folder; preparing does.
    EXPECT_EQ(fs::is_directory(dir), c.exists || c.prepare) << c.name;
    // is_empty throws for a folder that does not exist, as in the "empty missing" case.
    if (fs::is_directory(dir)) {
      EXPECT_TRUE(fs::is_empty(dir)) << c.name;
    }
    EXPECT_EQ(Read(outside / "keep.txt"), "keep") << c.name;
  }
}

TEST_F(SafeFileTest, EmptyFolderRefusesAFileAndReportsWhatStayed) {
  const fs::path file = m_dir / "plain";
  std::ofstream(file) << "data";
  std::string error;
  EXPECT_FALSE(safefile::EmptyFolder(file, &error));
  EXPECT_FALSE(safefile::PrepareEmptyFolder(file, &error));
  EXPECT_NE(error.find("Not a folder"), std::string::npos) << error;
  EXPECT_EQ(Read(file), "data");

  if (::geteuid() == 0) GTEST_SKIP() << "root ignores folder permissions";
  // A locked sub-folder stays; everything else still goes.
  const fs::path dir = m_dir / "work";
  fs::create_directories(dir / "locked");
  std::ofstream(dir / "locked" / "inner.txt") << "x";
  std::ofstream(dir / "loose.txt") << "y";
  // Without write permission inner.txt cannot be deleted, so its folder is not empty and has to
  // stay.
  fs::permissions(dir / "locked", fs::perms::owner_read | fs::perms::owner_exec);
  error.clear();
  EXPECT_FALSE(safefile::EmptyFolder(dir, &error));
  EXPECT_NE(error.find("locked"), std::string::npos) << error;
  EXPECT_FALSE(fs::exists(dir / "loose.txt"));
  // TearDown unlocks only the top folder, so this one is unlocked here, which also lets the second
  // call finish.
  fs::permissions(dir / "locked", fs::perms::owner_all);
  EXPECT_TRUE(safefile::EmptyFolder(dir, &error)) << error;
  EXPECT_TRUE(fs::is_empty(dir));
}

}  // namespace
