/*
 * Runs WritePackage on small known pieces on disk and inspects what comes out: the package's
 * bytes, its mode or the error text. The fixture fills a folder with a template, a configuration
 * and a library and points the parameters at them; a test then changes a file, a path or a text
 * before the call. The failure tests also count the folder's entries, so a temporary left behind
 * shows as one too many. The file name helpers are tested apart, without the fixture.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "FileSizeLimit.h"
#include "UmaskCounter.h"
#include "framework/PackageWriter.h"

namespace fs = std::filesystem;

namespace {

std::string Read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void Write(const fs::path& p, const std::string& content) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << content;
}

// Reads four bytes as a little-endian number: 78 05 00 00 gives 0x78 + 5 * 256 = 1400. The caller
// must leave four bytes after the position, as nothing is checked here. The top byte is widened
// before its shift because a value of 0x80 or more would not fit a signed int.
std::uint32_t U32At(const std::string& bytes, std::size_t at) {
  const auto* b = reinterpret_cast<const unsigned char*>(bytes.data() + at);
  return b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
}

class PackageWriterTest : public ::testing::Test {
 protected:
  // Each test gets a folder named after itself, emptied first so that files of an earlier run
  // cannot change the entry counts. MissingPieceLeavesNothingBehind calls this again to restore
  // the piece it removed.
  void SetUp() override {
    const char* home = std::getenv("KP_TEST_HOME");
    dir = fs::path(home ? home : fs::temp_directory_path().string()) /
          ("pkg_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    Write(dir / "carryon", "TEMPLATE");
    Write(dir / "default.bin", "BIN");
    Write(dir / "libcarryall.so", "LIBRARY");
    params.packagePath = (dir / "Living Room.exe").string();
    params.templatePath = dir / "carryon";
    params.binaryPath = dir / "default.bin";
    params.libraryPath = dir / "libcarryall.so";
  }
  fs::path dir;
  tagCarryallParams params;
};

TEST_F(PackageWriterTest, EmptyTextsGiveTheExactLayout) {
  std::string error;
  ASSERT_TRUE(WritePackage(params, error)) << error;
  using namespace std::string_literals;
  // The s suffix makes the joined literal a std::string of full length; as a plain C string it
  // would end at the first zero byte.
  const std::string expected =
      "TEMPLATE"
      "\x78\x05\x00\x00"s  // 1400
      "default.bin"        // configuration name
      "\x0B\x00\x00\x00"s  // its length
      "BIN"                // configuration
      "\x1B\x00\x00\x00"s  // at 8 + 4 + 11 + 4 = 27
      "\x03\x00\x00\x00"s  // 3 bytes
      "LIBRARY"            // download library
      "\x26\x00\x00\x00"s  // at 27 + 3 + 8 = 38
      "\x07\x00\x00\x00"s  // 7 bytes
      "\x00\x00\x00\x00"s  // second text, empty
      "\x00\x00\x00\x00"s  // first text, empty
      "CYAL_KELVPLUS1.1";
  EXPECT_EQ(Read(params.packagePath), expected);
  EXPECT_TRUE(error.empty());
}

TEST_F(PackageWriterTest, OffsetsPointAtTheirBlocksAndTextsStandInOrder) {
  const std::string tmpl(5000, 'T');  // more than one copy piece
  Write(dir / "carryon", tmpl);
  params.secondText = "Distributor Ltd.";
  params.firstText = "Living room, second floor";
  std::string error;
  ASSERT_TRUE(WritePackage(params, error)) << error;
  const std::string pkg = Read(params.packagePath);
  // The package is read from its end: 16 bytes of closing mark, then each text with its length
  // behind it. A reader therefore needs no start position, and stepping back by 4 plus the length
  // reaches the block before.
  std::size_t end = pkg.size() - 16;
  EXPECT_EQ(pkg.substr(end), "CYAL_KELVPLUS1.1");
  const std::uint32_t len1 = U32At(pkg, end - 4);
  EXPECT_EQ(pkg.substr(end - 4 - len1, len1), params.firstText);
  end -= 4 + len1;
  const std::uint32_t len2 = U32At(pkg, end - 4);
  EXPECT_EQ(pkg.substr(end - 4 - len2, len2), params.secondText);
  end -= 4 + len2;
  const std::uint32_t libLen = U32At(pkg, end - 4), libOff = U32At(pkg, end - 8);
  EXPECT_EQ(pkg.substr(libOff, libLen), "LIBRARY");
  // The library's offset also leads to the configuration's record, which fills the 8 bytes before
  // the library: offset first, then length. Here the configuration starts at 5000 + 4 + 11 + 4 =
  // 5019, its record at 5022 and the library at 5030.
  const std::uint32_t cfgLen = U32At(pkg, libOff - 4), cfgOff = U32At(pkg, libOff - 8);
  EXPECT_EQ(cfgOff, tmpl.size() + 4 + 11 + 4);
  EXPECT_EQ(pkg.substr(cfgOff, cfgLen), "BIN");
  EXPECT_EQ(pkg.substr(0, tmpl.size()), tmpl);
}

TEST_F(PackageWriterTest, TextsOverAThousandBytesAreCut) {
  params.firstText = std::string(1500, 'a');
  // Three bytes over the limit, so the cut must fall exactly after the last b.
  params.secondText = std::string(1000, 'b') + "cut";
  std::string error;
  ASSERT_TRUE(WritePackage(params, error)) << error;
  const std::string pkg = Read(params.packagePath);
  const std::size_t end = pkg.size() - 16;
  EXPECT_EQ(U32At(pkg, end - 4), 1000u);
  EXPECT_EQ(pkg.substr(end - 1004, 1000), std::string(1000, 'a'));
  EXPECT_EQ(U32At(pkg, end - 1008), 1000u);
  EXPECT_EQ(pkg.substr(end - 2008, 1000), std::string(1000, 'b'));
}

TEST_F(PackageWriterTest, PackageIsExecutable) {
  std::string error;
  ASSERT_TRUE(WritePackage(params, error)) << error;
  struct stat st {};
  ASSERT_EQ(::stat(params.packagePath.c_str(), &st), 0);
  EXPECT_TRUE(st.st_mode & S_IXUSR);
}

TEST_F(PackageWriterTest, ModeFollowsTheUmaskWithoutChangingIt) {
  Write(params.packagePath, "older package, not executable");
  ASSERT_EQ(::chmod(params.packagePath.c_str(), 0600), 0);
  const mode_t old = ::umask(027);
  // Read after the test's own umask call, and again before the call that restores the mask, so the
  // difference covers WritePackage alone.
  const int before = g_umaskCalls.load();
  std::string error;
  const bool written = WritePackage(params, error);
  const int calls = g_umaskCalls.load() - before;
  // Restores the mask and checks it in one step, since umask returns the previous value. It stands
  // before the assertion below, which could otherwise leave the test with 027 still set for later
  // tests.
  EXPECT_EQ(::umask(old), 027u);
  ASSERT_TRUE(written) << error;
  EXPECT_EQ(calls, 0) << "the process umask was changed while writing";
  struct stat st {};
  ASSERT_EQ(::stat(params.packagePath.c_str(), &st), 0);
  // 0777 without the bits of 027 is 0750; the older file's 0600 must not carry over.
  EXPECT_EQ(st.st_mode & 0777, 0750u);
}

// A missing piece gives the missing-files message and leaves neither a
// partial package nor a temporary file; an older package stays as it was.
TEST_F(PackageWriterTest, MissingPieceLeavesNothingBehind) {
  for (const char* missing : {"carryon", "default.bin", "libcarryall.so"}) {
    SCOPED_TRACE(missing);
    SetUp();
    Write(params.packagePath, "older package");
    fs::remove(dir / missing);
    std::string error;
    EXPECT_FALSE(WritePackage(params, error));
    EXPECT_EQ(error, STR_PACKAGE_FILES_MISSING);
    EXPECT_EQ(Read(params.packagePath), "older package");
    int files = 0;
    for (const auto& e : fs::directory_iterator(dir)) {
      (void)e;
      ++files;
    }
    EXPECT_EQ(files, 3);  // the two pieces left and the older package
  }
}

TEST_F(PackageWriterTest, UnwritableTargetIsReportedWithTheSystemsReason) {
  Write(dir / "plain", "a file, not a folder");
  // The inner folder gives the check at the end something to find if the target folder was
  // replaced or emptied.
  fs::create_directories(dir / "folder.exe" / "inside");
  Write(dir / "Living Room.exe", "older package");
  struct Case {
    const char* name;
    std::string path;
    std::size_t limit;  // the process's file size limit while writing; 0 none
    std::string error;
  };
  const std::string failed = STR_PACKAGE_FAILED;
  // A path whose parent cannot be used gives the opening message, while a target that is a folder
  // and a write that stops give the general failure text. Both end with the system's reason.
  const Case cases[] = {
      {"missing folder", (dir / "no such folder" / "x.exe").string(), 0,
       "Error while opening  " + (dir / "no such folder" / "x.exe").string() +
           ": No such file or directory"},
      {"folder is a file", (dir / "plain" / "x.exe").string(), 0,
       "Error while opening  " + (dir / "plain" / "x.exe").string() + ": Not a directory"},
      {"target is a folder", (dir / "folder.exe").string(), 0,
       failed + " " + (dir / "folder.exe").string() + ": Is a directory"},
      // A write that stops part way, as on a full disk.
      {"write fails", (dir / "Living Room.exe").string(), 6,
       failed + " " + (dir / "Living Room.exe").string() + ": File too large"},
  };
  for (const Case& c : cases) {
    params.packagePath = c.path;
    std::string error;
    bool written = true;
    {
      std::unique_ptr<CFileSizeLimit> limit;
      // A limit of 6 bytes is already passed within the 8 bytes of the template. The enclosing
      // block destroys the limit object before the results are checked.
      if (c.limit) limit = std::make_unique<CFileSizeLimit>(c.limit);
      written = WritePackage(params, error);
    }
    EXPECT_FALSE(written) << c.name;
    EXPECT_EQ(error, c.error) << c.name;
  }
  EXPECT_EQ(Read(dir / "Living Room.exe"), "older package");
  EXPECT_TRUE(fs::is_directory(dir / "folder.exe" / "inside"));
  int files = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir)) ++files;
  EXPECT_EQ(files, 6);  // the three pieces, the file, the folder and the older package
}

TEST(PackageNames, DialogAndDefaultNames) {
  struct Case {
    const char* in;
    const char* out;
  };
  for (const Case& c : {Case{"Living Room", "Living Room"}, Case{"x.exe", "x.exe"},
                        Case{"/a/b/downloader", "/a/b/downloader"}}) {
    EXPECT_EQ(PackageFileName(c.in), c.out) << c.in;
  }
  // Folder and extension are dropped, and a backslash counts as a separator too, which a Linux
  // path would not do by itself: C:\Proj\Den.jvf gives Den.
  for (const Case& c : {Case{"/home/me/Living Room.jvf", "Living Room"},
                        Case{"C:\\Proj\\Den.jvf", "Den"}, Case{"abc", "abc"}}) {
    EXPECT_EQ(DefaultPackageName(c.in), c.out) << c.in;
  }
}

}  // namespace
