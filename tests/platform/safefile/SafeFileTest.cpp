#include "SafeFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

class SafeFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_dir = fs::temp_directory_path() / ("safefile-" + std::to_string(::getpid()));
    fs::remove_all(m_dir);
    fs::create_directories(m_dir);
  }
  void TearDown() override {
    fs::permissions(m_dir, fs::perms::owner_all, fs::perm_options::add);
    fs::remove_all(m_dir);
  }
  static std::string Read(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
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
  std::string big(1 << 20, 'x');
  big[12345] = '\0';
  ASSERT_TRUE(safefile::ReplaceFileContents(file, big));
  EXPECT_EQ(Read(file), big);
  ASSERT_TRUE(safefile::ReplaceFileContents(file, std::string()));
  EXPECT_EQ(fs::file_size(file), 0u);
  EXPECT_EQ(EntryCount(), 1);
}

TEST_F(SafeFileTest, NewFileGetsUmaskPermissionsNotPrivateOnes) {
  const mode_t old = ::umask(022);
  const fs::path file = m_dir / "out.bin";
  ASSERT_TRUE(safefile::ReplaceFileContents(file, std::string("abc")));
  ::umask(old);
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);
}

TEST_F(SafeFileTest, FailureKeepsOldFileAndSaysWhy) {
  if (::geteuid() == 0) GTEST_SKIP() << "root ignores folder permissions";
  const fs::path file = m_dir / "project.jvf";
  ASSERT_TRUE(safefile::ReplaceFileContents(file, std::string("good data")));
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
  EXPECT_FALSE(safefile::ReplaceFileContents(m_dir / "no" / "such" / "file", std::string("x"),
                                             &error));
  EXPECT_FALSE(error.empty());
  fs::create_directories(m_dir / "folder" / "inside");
  EXPECT_FALSE(safefile::ReplaceFileContents(m_dir / "folder", std::string("x"), &error));
  EXPECT_NE(error.find("Cannot replace"), std::string::npos) << error;
  EXPECT_TRUE(fs::is_directory(m_dir / "folder" / "inside"));
  EXPECT_EQ(EntryCount(), 1);
}

}  // namespace
