// Where the programs find the data they ship: the folder the environment
// names comes first and is taken as it stands; the installed folder beside
// the program only when it exists; else the caller's fallback.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "misc/AppFolders.h"

namespace {

namespace fs = std::filesystem;

fs::path AppFoldersRoot() {
  const char* home = std::getenv("KP_TEST_HOME");
  fs::path root = fs::path(home ? home : fs::temp_directory_path().string()) / "app_folders";
  fs::remove_all(root);
  fs::create_directories(root);
  return root;
}

// Sets or clears the program folder's override for one case.
void NameProgramFolder(const fs::path& folder) {
  if (folder.empty())
    ::unsetenv("KP_PROGRAM_FOLDER");
  else
    ::setenv("KP_PROGRAM_FOLDER", folder.c_str(), 1);
}

TEST(AppFoldersTest, ProgramFolderComesFromTheOverrideThenTheInstallThenTheFallback) {
  const fs::path root = AppFoldersRoot();
  const fs::path installedExe = root / "usr" / "bin" / "kelvora-plus";
  const fs::path installed = root / "usr" / "share" / "kelvora-plus";
  fs::create_directories(installed);
  const fs::path bareExe = root / "opt" / "bin" / "kelvora-plus";  // no share folder beside it
  const fs::path staged = root / "staged";                         // never made: taken as named
  const fs::path fallback = root / "fallback";

  struct Case {
    const char* what;
    fs::path named;
    fs::path exe;
    std::vector<fs::path> candidates;
    fs::path found;
  };
  const Case cases[] = {
      {"named and installed", staged, installedExe, {staged, installed}, staged},
      // The installed folder as the system resolves it (the test root may
      // lie behind a link).
      {"installed only", {}, installedExe, {installed}, fs::canonical(installed)},
      {"neither exists", {}, bareExe, {root / "opt" / "share" / "kelvora-plus"}, fallback},
      {"named, program unknown", staged, {}, {staged}, staged},
      {"nothing known", {}, {}, {}, fallback},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    NameProgramFolder(c.named);
    const std::vector<fs::path> candidates = ProgramFolderCandidates(c.exe);
    ASSERT_EQ(candidates.size(), c.candidates.size());
    for (std::size_t i = 0; i < candidates.size(); ++i)
      EXPECT_EQ(candidates[i], c.candidates[i]) << i;
    EXPECT_EQ(FindProgramFolder(c.exe, fallback), c.found);
  }
  NameProgramFolder({});
}

TEST(AppFoldersTest, AnEmptyOverrideIsNoOverride) {
  const fs::path root = AppFoldersRoot();
  ::setenv("KP_PROGRAM_FOLDER", "", 1);
  EXPECT_TRUE(ProgramFolderCandidates({}).empty());
  EXPECT_EQ(FindProgramFolder({}, root / "fallback"), root / "fallback");
  ::unsetenv("KP_PROGRAM_FOLDER");
}

}  // namespace
