// The gallery exporter run as a program: arguments, archive names, exit codes.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "packrune/Packrune.h"
#include "picship/PicShipApp.h"

namespace fs = std::filesystem;

namespace {

// A fixture builds a small gallery folder, and its tests run the built program there through the
// shell, judging it by exit status, captured output and the files left behind. Run does this for
// most tests, overwriting err.txt on each call and returning its text with the code. The archive
// test also unpacks the result with ZOvZip, while the name test calls ArchiveName directly and
// starts no process.
struct Result {
  int code;
  std::string err;
};

class PicShipTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* home = std::getenv("KP_TEST_HOME");
    // Both branches must be const char*, hence c_str() on the temporary path, which lives until
    // the end of this statement.
    m_dir = fs::path(home ? home : fs::temp_directory_path().c_str()) / "picship";
    // Every test uses this same folder, so archives of an earlier test must go first; two runs
    // sharing one KP_TEST_HOME would delete each other's files.
    fs::remove_all(m_dir);
    fs::create_directories(m_dir / "Gallery" / "Bitmaps");
    std::ofstream(m_dir / "Gallery" / "Gallery.dat") << "db";
    std::ofstream(m_dir / "Gallery" / "Bitmaps" / "bmp0.png") << "png";
  }
  // Runs the real program in the test folder.
  Result Run(const std::string& args) {
    // The arguments stay unquoted so that the shell splits them: "Gallery out extra" arrives as
    // three, an empty string as none.
    std::string cmd = "cd '" + m_dir.string() + "' && '" PICSHIP_EXE "' " + args + " 2>err.txt";
    int status = std::system(cmd.c_str());
    std::ifstream in(m_dir / "err.txt");
    std::string err((std::istreambuf_iterator<char>(in)), {});
    // system() returns a wait status, not the exit code; -1 matches no expected code.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, err};
  }
  fs::path m_dir;
};

TEST(PicShipName, GefIsAppendedUnlessPresent) {
  // The extension is compared without regard to case, and a foreign one is kept: "out.zip" becomes
  // "out.zip.gef".
  struct {
    const char* in;
    const char* out;
  } cases[] = {{"out", "out.gef"},         {"out.GEF", "out.GEF"},
               {"ab", "ab.gef"},           {"x.gef", "x.gef"},
               {".gef", ".gef"},           {"out.zip", "out.zip.gef"},
               {"dir/a.Gef", "dir/a.Gef"}, {"", ".gef"}};
  for (const auto& c : cases) EXPECT_EQ(CPicShipApp::ArchiveName(c.in), c.out) << c.in;
}

TEST_F(PicShipTest, WritesArchiveWithCommentAndBothFiles) {
  Result r = Run("Gallery out");
  EXPECT_EQ(r.code, 0) << r.err;
  ASSERT_TRUE(fs::exists(m_dir / "out.gef"));
  EXPECT_FALSE(fs::exists(m_dir / "out"));
  std::string comment;
  ZOvZip zip;
  ASSERT_TRUE(zip.Unzip(m_dir / "out.gef", m_dir / "unpacked", comment));
  EXPECT_EQ(comment, "V_1_0_0_0");
  // Entries are stored relative to the gallery folder, so no "Gallery" level appears here.
  EXPECT_TRUE(fs::exists(m_dir / "unpacked" / "Gallery.dat"));
  EXPECT_TRUE(fs::exists(m_dir / "unpacked" / "Bitmaps" / "bmp0.png"));
  // The system's unzip reads it and shows the comment.
  std::string cmd = "cd '" + m_dir.string() + "' && unzip -z out.gef > z.txt 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  std::ifstream in(m_dir / "z.txt");
  std::string z((std::istreambuf_iterator<char>(in)), {});
  EXPECT_NE(z.find("V_1_0_0_0"), std::string::npos) << z;
}

TEST_F(PicShipTest, UpperCaseExtensionIsKept) {
  EXPECT_EQ(Run("Gallery out.GEF").code, 0);
  EXPECT_TRUE(fs::exists(m_dir / "out.GEF"));
  EXPECT_FALSE(fs::exists(m_dir / "out.GEF.gef"));
}

TEST_F(PicShipTest, WrongArgumentCountWritesNothingAndEndsWithZero) {
  const char* cases[] = {"", "Gallery", "Gallery out extra"};
  for (const char* args : cases) {
    SCOPED_TRACE(args);
    // Collects path names, not contents; err.txt is left out because the first Run creates it
    // between the two snapshots.
    auto entries = [&] {
      std::set<std::string> names;
      for (const auto& e : fs::recursive_directory_iterator(m_dir))
        if (e.path().filename() != "err.txt") names.insert(e.path().string());
      return names;
    };
    auto before = entries();
    Result r = Run(args);
    EXPECT_EQ(r.code, 0);
    EXPECT_NE(r.err.find("usage"), std::string::npos);
    EXPECT_EQ(entries(), before);
    EXPECT_FALSE(fs::exists(m_dir / "out.gef"));
    EXPECT_FALSE(fs::exists(m_dir / "extra.gef"));
  }
}

TEST_F(PicShipTest, ZipFailureEndsWithOneAndSaysWhy) {
  // A folder that does not exist, and an archive in a folder that does not.
  Result r = Run("NoSuchFolder out");
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("picship: The folder NoSuchFolder does not exist"), std::string::npos)
      << r.err;
  EXPECT_FALSE(fs::exists(m_dir / "out.gef"));
  r = Run("Gallery no/such/dir/out");
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("no/such/dir/out.gef"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("No such file or directory"), std::string::npos) << r.err;
  // Missing parent folders of the archive are not created.
  EXPECT_FALSE(fs::exists(m_dir / "no"));
}

// What a user types: exit code, where the usage goes, and no archive from an
// argument that begins with "-".
TEST_F(PicShipTest, ArgumentsTable) {
  // An empty err demands a silent standard error, whereas an empty out leaves standard output
  // unchecked.
  struct Case {
    const char* args;
    int code;
    const char* out;  // in standard output
    const char* err;  // in standard error
    const char* archive;  // written ("" = none)
  } cases[] = {
      {"--help", 0, "usage: picship <gallery folder> <archive name>", "", ""},
      {"-h", 0, "usage: picship", "", ""},
      {"", 0, "", "usage: picship", ""},
      {"Gallery out extra", 0, "", "usage: picship", ""},
      {"--verbose Gallery", 0, "", "usage: picship", ""},
      {"Gallery -o", 0, "", "usage: picship", ""},
      {"/nonexistent out", 1, "", "picship: The folder /nonexistent does not exist", ""},
      {"Gallery out", 0, "", "", "out.gef"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    // SetUp runs once per test, not per row, so an archive from an earlier row would falsify the
    // check below.
    fs::remove(m_dir / "out.gef");
    // Run captures only standard error; the help rows need standard output too.
    const std::string cmd = "cd '" + m_dir.string() + "' && '" PICSHIP_EXE "' " + c.args +
                            " > out.txt 2> err.txt";
    const int status = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), c.code);
    auto read = [&](const char* name) {
      std::ifstream in(m_dir / name);
      return std::string((std::istreambuf_iterator<char>(in)), {});
    };
    const std::string out = read("out.txt"), err = read("err.txt");
    if (*c.out) {
      EXPECT_NE(out.find(c.out), std::string::npos) << out;
    }
    if (*c.err) {
      EXPECT_NE(err.find(c.err), std::string::npos) << err;
    }
    if (!*c.err) {
      EXPECT_EQ(err, "");
    }
    EXPECT_EQ(fs::exists(m_dir / "out.gef"), *c.archive != 0);
    // These are the names that "Gallery -o" and "--verbose Gallery" would produce if the dash
    // argument were taken as a name or folder.
    EXPECT_FALSE(fs::exists(m_dir / "-o.gef"));
    EXPECT_FALSE(fs::exists(m_dir / "Gallery.gef"));
  }
}

}  // namespace
