/*
 * Exercises CRegistry, a store of typed values under key paths that is kept in one INI-like text
 * file. Most tests write through one object and read back through it or a second one on the same
 * file, comparing the result code as well as the value, since an absent key, an absent value, a
 * wrong type, a bad name and a failed write are told apart. Others prepare the file or its folder
 * by hand to see how damage and blocked writes are handled. The last fixture tests cover two
 * processes writing at once and the merging of defaults into a user's file.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "registry/Registry.h"

namespace fs = std::filesystem;
using registry::CRegistry;
using registry::RegResult;

namespace {

const char* kSettings = "Software\\Veltrin\\Veltrin Kelvora Plus\\1.0.9.0\\Settings";

// Only the folder is created, not file_, so each test starts without a settings file.
class RegistryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("registry_test_" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    file_ = dir_ / "registry.ini";
  }
  void TearDown() override {
    // A test may have taken rights away; the owner needs them back on the folder for its contents
    // to be deleted.
    fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add);
    fs::remove_all(dir_);
  }
  fs::path dir_;
  fs::path file_;
};

TEST_F(RegistryTest, AbsentFileKeyAndValueAreReportedApart) {
  CRegistry reg(file_);
  // Both outputs start with a value of their own, so the checks below prove that a failed read
  // resets them to 0 and "" and does not leave them as they were.
  std::uint32_t n = 7;
  std::string s = "x";
  EXPECT_EQ(reg.ReadNumber(kSettings, "Log Level", n), RegResult::NoKey);
  EXPECT_EQ(n, 0u);
  EXPECT_FALSE(reg.KeyExists(kSettings));
  // A key can exist without values, which moves the answer from NoKey to NoValue.
  ASSERT_EQ(reg.CreateKey(kSettings), RegResult::Ok);
  EXPECT_TRUE(reg.KeyExists(kSettings));
  EXPECT_EQ(reg.ReadNumber(kSettings, "Log Level", n), RegResult::NoValue);
  EXPECT_EQ(reg.ReadText(kSettings, "Last File Save Path", s), RegResult::NoValue);
  EXPECT_EQ(s, "");
}

TEST_F(RegistryTest, TypedValuesRoundTripAndTypesAreKept) {
  CRegistry reg(file_);
  ASSERT_EQ(reg.WriteNumber(kSettings, "Show Grid", 1), RegResult::Ok);
  // The largest 32-bit value, which a signed conversion on the way to the file or back would
  // spoil.
  ASSERT_EQ(reg.WriteNumber(kSettings, "Big", 0xFFFFFFFFu), RegResult::Ok);
  // Holds what a line-based file could lose: blanks at both ends, backslashes, a newline, a tab,
  // the "=" and brackets of the file's own syntax, a control character and a byte that is not
  // valid UTF-8 here.
  const std::string awkward = " lead and trail \\ back\\slash\nnew line\ttab =eq [br] \x01 \xE9 ";
  ASSERT_EQ(reg.WriteText(kSettings, "Last File Save Path", awkward), RegResult::Ok);
  ASSERT_EQ(reg.WriteText(kSettings, "Empty", ""), RegResult::Ok);

  CRegistry again(file_);  // a second reader of the same file
  std::uint32_t n = 0;
  std::string s;
  EXPECT_EQ(again.ReadNumber(kSettings, "Show Grid", n), RegResult::Ok);
  EXPECT_EQ(n, 1u);
  EXPECT_EQ(again.ReadNumber(kSettings, "big", n), RegResult::Ok);  // names ignore case
  EXPECT_EQ(n, 0xFFFFFFFFu);
  EXPECT_EQ(again.ReadText(kSettings, "Last File Save Path", s), RegResult::Ok);
  EXPECT_EQ(s, awkward);
  EXPECT_EQ(again.ReadText(kSettings, "Empty", s), RegResult::Ok);
  EXPECT_EQ(s, "");
  // The value exists under the other type. It is neither converted nor reported as absent, and n
  // goes back to 0 from 0xFFFFFFFF.
  EXPECT_EQ(again.ReadText(kSettings, "Show Grid", s), RegResult::WrongType);
  EXPECT_EQ(again.ReadNumber(kSettings, "Empty", n), RegResult::WrongType);
  EXPECT_EQ(n, 0u);
}

TEST_F(RegistryTest, KeyPathsIgnoreCaseAndSeparatorForm) {
  CRegistry reg(file_);
  ASSERT_EQ(reg.WriteText("Software\\Veltrin\\CommonDB\\", "Database Path", "/db"), RegResult::Ok);
  std::string s;
  // Slash or backslash, letter case, and doubled, leading or trailing separators must all lead to
  // the same key.
  for (const char* form : {"Software\\Veltrin\\CommonDB", "software/veltrin/commondb",
                           "\\SOFTWARE\\\\Veltrin\\CommonDB\\\\"}) {
    EXPECT_EQ(reg.ReadText(form, "database path", s), RegResult::Ok) << form;
    EXPECT_EQ(s, "/db");
  }
  EXPECT_EQ(reg.ValueNames("Software/Veltrin/CommonDB"), std::vector<std::string>{"Database Path"});
}

TEST_F(RegistryTest, OverwriteKeepsOneEntryAndOtherKeysUntouched) {
  CRegistry reg(file_);
  ASSERT_EQ(reg.WriteNumber(kSettings, "Grid Columns", 10), RegResult::Ok);
  // A neighbouring key that differs in one level of its path; its 4 must survive the writes and
  // the delete in the other key.
  ASSERT_EQ(reg.WriteNumber("Software\\Veltrin\\Veltrin Kelvora Plus\\1.0.8.0\\Settings",
                            "Grid Columns", 4),
            RegResult::Ok);
  ASSERT_EQ(reg.WriteNumber(kSettings, "GRID COLUMNS", 12), RegResult::Ok);
  // The second write differs in case only, so it changes the existing entry, which keeps its first
  // spelling.
  EXPECT_EQ(reg.ValueNames(kSettings), std::vector<std::string>{"Grid Columns"});
  std::uint32_t n = 0;
  EXPECT_EQ(reg.ReadNumber(kSettings, "Grid Columns", n), RegResult::Ok);
  EXPECT_EQ(n, 12u);
  EXPECT_EQ(reg.ReadNumber("Software\\Veltrin\\Veltrin Kelvora Plus\\1.0.8.0\\Settings",
                           "Grid Columns", n),
            RegResult::Ok);
  EXPECT_EQ(n, 4u);
  EXPECT_EQ(reg.DeleteValue(kSettings, "grid columns"), RegResult::Ok);
  // NoValue and not NoKey: deleting the last value leaves the key in place.
  EXPECT_EQ(reg.ReadNumber(kSettings, "Grid Columns", n), RegResult::NoValue);
}

TEST_F(RegistryTest, SeveralTextsOfOneKeyAreWrittenTogether) {
  CRegistry reg(file_);
  const char* recent = "Software\\Veltrin\\Veltrin Kelvora Plus\\Recent File List";
  ASSERT_EQ(reg.WriteText(recent, "FILE1", "/old/one.jvf"), RegResult::Ok);
  ASSERT_EQ(reg.WriteNumber(recent, "File3", 7), RegResult::Ok);
  ASSERT_EQ(reg.WriteNumber(kSettings, "Show Grid", 1), RegResult::Ok);
  // Names already present are changed where they stand, and new ones go to the end. FILE1 and
  // File3 existed, so the order becomes FILE1, File3, File2, File4.
  ASSERT_EQ(reg.WriteTexts(recent, {{"File1", "/new/a.jvf"},
                                    {"File2", "/old/one.jvf"},
                                    {"File3", ""},
                                    {"File4", "/x/y z.jvf"}}),
            RegResult::Ok);
  // The name keeps its first spelling; a number of the same name is a text now.
  EXPECT_EQ(reg.ValueNames(recent), (std::vector<std::string>{"FILE1", "File3", "File2", "File4"}));
  std::string s;
  EXPECT_EQ(reg.ReadText(recent, "File1", s), RegResult::Ok);
  EXPECT_EQ(s, "/new/a.jvf");
  EXPECT_EQ(reg.ReadText(recent, "File2", s), RegResult::Ok);
  EXPECT_EQ(s, "/old/one.jvf");
  EXPECT_EQ(reg.ReadText(recent, "File3", s), RegResult::Ok);
  EXPECT_EQ(s, "");
  EXPECT_EQ(reg.ReadText(recent, "File4", s), RegResult::Ok);
  EXPECT_EQ(s, "/x/y z.jvf");
  std::uint32_t n = 0;
  EXPECT_EQ(reg.ReadNumber(kSettings, "Show Grid", n), RegResult::Ok);
  EXPECT_EQ(n, 1u);
}

TEST_F(RegistryTest, SeveralTextsWithOneBadNameWriteNothing) {
  CRegistry reg(file_);
  ASSERT_EQ(reg.WriteText(kSettings, "Kept", "before"), RegResult::Ok);
  // The good name comes before the bad one, so the names must be checked before the first value is
  // stored; otherwise "Kept" would already read "after".
  EXPECT_EQ(reg.WriteTexts(kSettings, {{"Kept", "after"}, {"a=b", "x"}}), RegResult::InvalidName);
  EXPECT_EQ(reg.WriteTexts("Bad]Key", {{"Kept", "after"}}), RegResult::InvalidName);
  std::string s;
  EXPECT_EQ(reg.ReadText(kSettings, "Kept", s), RegResult::Ok);
  EXPECT_EQ(s, "before");
  EXPECT_EQ(reg.ValueNames(kSettings), std::vector<std::string>{"Kept"});
  // A file that cannot be replaced: reported, nothing half written.
  fs::path blocked = dir_ / "blocked";
  // A folder with something in it stands where the file should be, so no file can be renamed over
  // it.
  fs::create_directories(blocked / "registry.ini" / "inner");
  CRegistry bad(blocked / "registry.ini");
  EXPECT_EQ(bad.WriteTexts(kSettings, {{"A", "1"}, {"B", "2"}}), RegResult::IoError);
  EXPECT_TRUE(fs::exists(blocked / "registry.ini" / "inner"));
}

TEST_F(RegistryTest, NamesTheFileCannotHoldAreRefused) {
  CRegistry reg(file_);
  // Each would be misread from the file: "=" ends a name, a newline ends the line, leading blanks
  // are skipped and "[" opens a key header.
  for (const char* name : {"", "a=b", "line\nbreak", " lead", "[x"}) {
    EXPECT_EQ(reg.WriteNumber(kSettings, name, 1), RegResult::InvalidName) << name;
  }
  EXPECT_EQ(reg.WriteNumber("Bad]Key", "x", 1), RegResult::InvalidName);
  // Two backslashes are separators only, which leaves no key name at all.
  EXPECT_EQ(reg.WriteNumber("\\\\", "x", 1), RegResult::InvalidName);
  // The refusals come before any writing, so not even an empty file appears.
  EXPECT_FALSE(fs::exists(file_));
}

TEST_F(RegistryTest, HandEditedAndDamagedFileIsReadWithoutFailing) {
  {
    std::ofstream out(file_);
    // The value above the first key belongs nowhere. The next lines mix line endings and put
    // blanks around names and values, which must be accepted. Then come a number with letters
    // after it, a text ending in a lone backslash, a value without a type and a header without its
    // closing bracket.
    out << "; a comment\n"
        << "orphan=sz:no key above\n"
        << "[Software\\Veltrin\\CommonDB]\r\n"
        << "  Database Path =  sz:/srv/db\r\n"
        << "Count = dword:42\n"
        << "Broken=dword:12abc\n"
        << "BadEscape=sz:ends with \\\n"
        << "NoType=hello\n"
        << "[unterminated\n"
        << "Lost=dword:1\n";
  }
  CRegistry reg(file_);
  std::string s;
  std::uint32_t n = 0;
  EXPECT_EQ(reg.ReadText("Software\\Veltrin\\CommonDB", "Database Path", s), RegResult::Ok);
  EXPECT_EQ(s, "/srv/db");
  EXPECT_EQ(reg.ReadNumber("Software\\Veltrin\\CommonDB", "Count", n), RegResult::Ok);
  EXPECT_EQ(n, 42u);
  // A damaged value is still there, so it is reported as WrongType and not as NoValue, and the
  // good values around it stay readable.
  EXPECT_EQ(reg.ReadNumber("Software\\Veltrin\\CommonDB", "Broken", n), RegResult::WrongType);
  EXPECT_EQ(reg.ReadText("Software\\Veltrin\\CommonDB", "BadEscape", s), RegResult::WrongType);
  EXPECT_EQ(reg.ReadText("Software\\Veltrin\\CommonDB", "NoType", s), RegResult::WrongType);
  EXPECT_FALSE(reg.KeyExists("unterminated"));
}

TEST_F(RegistryTest, AccessCheckNeedsKeyAndWritableFile) {
  CRegistry reg(file_);
  EXPECT_EQ(reg.CheckAccess(kSettings), RegResult::NoKey);
  ASSERT_EQ(reg.CreateKey(kSettings), RegResult::Ok);
  EXPECT_EQ(reg.CheckAccess(kSettings), RegResult::Ok);
  if (::geteuid() != 0) {  // root passes every permission check
    // The file can still be read and the key is found, so IoError here can only come from the
    // missing right to write.
    fs::permissions(file_, fs::perms::owner_read, fs::perm_options::replace);
    EXPECT_EQ(reg.CheckAccess(kSettings), RegResult::IoError);
    EXPECT_FALSE(reg.LastError().empty());
  }
}

TEST_F(RegistryTest, FailedWriteIsReportedAndLeavesNoTemporaryFile) {
  // A folder where the settings file should be: the write cannot replace it.
  fs::path blocked = dir_ / "blocked";
  fs::create_directories(blocked / "registry.ini" / "inner");
  CRegistry bad(blocked / "registry.ini");
  EXPECT_EQ(bad.WriteNumber(kSettings, "X", 1), RegResult::IoError);
  EXPECT_FALSE(bad.LastError().empty());
  // Anything besides the blocking folder and the lock file would be a temporary left by the failed
  // write.
  for (const auto& e : fs::directory_iterator(blocked)) {
    if (e.path().filename() == "registry.ini.lock") continue;  // kept on purpose
    EXPECT_EQ(e.path().filename(), "registry.ini") << "temporary file left behind";
  }
  EXPECT_TRUE(fs::exists(blocked / "registry.ini" / "inner"));
}

// Two processes changing settings at once, each through a new object per
// call as the editor does: every change that reported success is kept.
TEST_F(RegistryTest, ConcurrentWritersInTwoProcessesLoseNothing) {
  constexpr int kWriters = 2;
  constexpr int kValues = 300;
  // The pipe is a starting gate: nothing is ever written to it, and read returns 0 once the last
  // write end is closed. Each child closes its own copy first, as it would otherwise wait for
  // itself.
  int go[2];
  ASSERT_EQ(::pipe(go), 0);
  pid_t children[kWriters];
  for (int w = 0; w < kWriters; ++w) {
    children[w] = ::fork();
    ASSERT_GE(children[w], 0);
    if (children[w] == 0) {
      ::close(go[1]);
      char c;
      // A negative result is an error such as an interrupting signal, so the read is tried again;
      // end of file gives 0 and lets the child go on.
      while (::read(go[0], &c, 1) < 0) {
      }
      int failures = 0;
      for (int i = 0; i < kValues; ++i) {
        // The writer's number keeps the names apart, from W0-0 to W1-299, so a missing one means a
        // lost update and not an overwrite.
        const std::string name = "W" + std::to_string(w) + "-" + std::to_string(i);
        CRegistry reg(file_);
        const RegResult r = i % 2 ? reg.WriteNumber(kSettings, name, static_cast<std::uint32_t>(i))
                                  : reg.WriteText(kSettings, name, name);
        // The count is reduced to exit code 0 or 1 for the parent. The child leaves with _exit, so
        // it never reaches TearDown, which would delete the folder under the other writer.
        if (r != RegResult::Ok) ++failures;
      }
      ::_exit(failures == 0 ? 0 : 1);
    }
  }
  ::close(go[0]);
  ::close(go[1]);  // both start now
  for (pid_t child : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a write reported failure";
  }
  CRegistry reg(file_);
  int missing = 0;
  for (int w = 0; w < kWriters; ++w) {
    for (int i = 0; i < kValues; ++i) {
      const std::string name = "W" + std::to_string(w) + "-" + std::to_string(i);
      if (i % 2) {
        std::uint32_t n = 0;
        if (reg.ReadNumber(kSettings, name, n) != RegResult::Ok || n != static_cast<std::uint32_t>(i))
          ++missing;
      } else {
        std::string text;
        if (reg.ReadText(kSettings, name, text) != RegResult::Ok || text != name) ++missing;
      }
    }
  }
  EXPECT_EQ(missing, 0) << "of " << kWriters * kValues << " values";
  // 2 * 300 = 600 names exactly, so no entry was doubled either.
  EXPECT_EQ(reg.ValueNames(kSettings).size(), static_cast<std::size_t>(kWriters * kValues));
}

TEST_F(RegistryTest, CopyMissingFromDefaultsKeepsUserValues) {
  CRegistry defaults(dir_ / "defaults.ini");
  ASSERT_EQ(defaults.WriteNumber(kSettings, "Show Grid", 1), RegResult::Ok);
  ASSERT_EQ(defaults.WriteNumber(kSettings, "Grid Columns", 8), RegResult::Ok);
  // This key has no values, to check that the copy brings over empty keys as well.
  ASSERT_EQ(defaults.CreateKey("Software\\Veltrin\\CommonDB"), RegResult::Ok);
  CRegistry user(file_);
  // The user's 20 stands against the default 8 and has to win, while "Show Grid", which the user
  // lacks, is filled in.
  ASSERT_EQ(user.WriteNumber(kSettings, "Grid Columns", 20), RegResult::Ok);
  ASSERT_EQ(user.CopyMissingFrom(defaults), RegResult::Ok);
  std::uint32_t n = 0;
  EXPECT_EQ(user.ReadNumber(kSettings, "Grid Columns", n), RegResult::Ok);
  EXPECT_EQ(n, 20u);
  EXPECT_EQ(user.ReadNumber(kSettings, "Show Grid", n), RegResult::Ok);
  EXPECT_EQ(n, 1u);
  EXPECT_TRUE(user.KeyExists("Software\\Veltrin\\CommonDB"));
}

TEST(RegistryDefaults, DefaultFileFollowsXdgConfigHome) {
  ::setenv("XDG_CONFIG_HOME", "/tmp/xdg-here", 1);
  // XDG_CONFIG_HOME is used when set, and .config below HOME otherwise. The second call must see
  // the changed environment, so the path cannot be remembered from the first.
  EXPECT_EQ(CRegistry::DefaultFile(), fs::path("/tmp/xdg-here/Veltrin/registry.ini"));
  ::unsetenv("XDG_CONFIG_HOME");
  ::setenv("HOME", "/home/someone", 1);
  EXPECT_EQ(CRegistry::DefaultFile(), fs::path("/home/someone/.config/Veltrin/registry.ini"));
}

}  // namespace
