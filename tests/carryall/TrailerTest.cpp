/*
 * Checks reading a package's trailer, extracting the two embedded files beside it, and the
 * download error texts. The file-based tests write a package into a folder of their own, read its
 * trailer into a tagPackageInfo and compare the result with the parts that went in. Extraction
 * takes that same info, so a successful read has to come first. Most packages come from
 * BuildPackage; one optional test uses the real writer instead, to show that both ends agree on
 * the format.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "PackageBuilder.h"
#include "carryall/CarryonErrors.h"
#include "carryall/CarryonTexts.h"
#include "carryall/PackageTrailer.h"
#ifdef KP_HAVE_PACKAGE_WRITER
#include "framework/PackageWriter.h"
#endif

namespace fs = std::filesystem;
using cytest::BuildPackage;
using cytest::PutU32;
using cytest::tagPackageParts;

namespace {

// Binary mode keeps the bytes unchanged, so offsets from the trailer can index the returned string
// directly. A file that cannot be opened gives an empty string.
std::string Read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Replaces earlier content. The stream closes on return, so the code under test then opens a
// finished file.
void Write(const fs::path& p, const std::string& content) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << content;
}

class TrailerTest : public ::testing::Test {
 protected:
  // The folder is named after the running test, which keeps tests apart. It is emptied here and
  // not after the test, so leftovers of an earlier run cannot upset FileCount.
  void SetUp() override {
    const char* home = std::getenv("KP_TEST_HOME");
    dir =
        fs::path(home ? home : fs::temp_directory_path().string()) /
        ("trailer_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  // Counts regular files directly in the folder; subfolders are neither counted nor entered.
  std::size_t FileCount() const {
    std::size_t n = 0;
    for (const auto& e : fs::directory_iterator(dir)) n += e.is_regular_file();
    return n;
  }
  fs::path dir;
};

TEST_F(TrailerTest, ReadsEveryField) {
  tagPackageParts parts;
  const fs::path pkg = dir / "p.exe";
  Write(pkg, BuildPackage(parts));
  tagPackageInfo info;
  ASSERT_EQ(ReadPackageTrailer(pkg, info), TRAILER_OK);
  EXPECT_EQ(info.comments, parts.comments);
  EXPECT_EQ(info.distributor, parts.distributor);
  EXPECT_EQ(info.configurationName, "default.bin");
  EXPECT_EQ(info.modelName, "TX1400");
  const std::string bytes = Read(pkg);
  // Offset and length are checked together by cutting the block out of the package, since the
  // builder does not hand out its offsets.
  EXPECT_EQ(bytes.substr(info.configurationOffset, info.configurationLength), parts.configuration);
  EXPECT_EQ(bytes.substr(info.libraryOffset, info.libraryLength), parts.library);
}

// A model code other than 1400 is no error: the read succeeds and only the model name stays empty.
// Empty texts still have their length fields, holding zero.
TEST_F(TrailerTest, OtherModelCodeGivesAnEmptyModelAndEmptyTextsStayEmpty) {
  tagPackageParts parts;
  parts.code = 6200;
  parts.distributor.clear();
  parts.comments.clear();
  const fs::path pkg = dir / "p";
  Write(pkg, BuildPackage(parts));
  tagPackageInfo info;
  ASSERT_EQ(ReadPackageTrailer(pkg, info), TRAILER_OK);
  EXPECT_EQ(info.modelName, "");
  EXPECT_EQ(info.distributor, "");
  EXPECT_EQ(info.comments, "");
}

TEST_F(TrailerTest, BadPackagesAreRefused) {
  const std::string magic = "CYAL_KELVPLUS1.1";
  // Builds 22 bytes: two of filler, the length where the comments length belongs, and the mark.
  // Only the length varies, so it alone decides the outcome.
  auto withLength = [&](std::uint32_t len) {
    std::string s = "xx";
    PutU32(s, len);
    return s + magic;
  };
  std::string libPastEnd = BuildPackage(tagPackageParts{});
  {
    // The library offset (behind the library block) pointed far past the end.
    tagPackageParts p;
    // Steps back from the end over the mark, both texts with their lengths, and the library's
    // offset and length. With the default parts that is 108 - 16 - 4 - 13 - 4 - 4 - 8 = 59, just
    // behind the library bytes.
    const std::size_t at =
        libPastEnd.size() - 16 - 4 - p.comments.size() - 4 - p.distributor.size() - 8;
    std::string patched = libPastEnd.substr(0, at);
    PutU32(patched, 0x7FFFFF00u);
    // Skips the four bytes replaced, so the size and all other fields stay as they were.
    libPastEnd = patched + libPastEnd.substr(at + 4);
  }
  struct Case {
    const char* name;
    std::string bytes;
    int expected;
  };
  // Missing magic has its own code only when the file is long enough to hold one; shorter files
  // count as damaged. 0x80000000 is negative as a signed 32-bit value. The truncated case loses 30
  // of 108 bytes, cutting into the name length at 28 to 31, while the stored offsets still count
  // from the old start.
  const Case cases[] = {
      {"bare template",
       "\x7f"
       "ELF a program and nothing else, long enough",
       TRAILER_NO_MAGIC},
      {"under 16 bytes", "CYAL_KELV", TRAILER_DAMAGED},
      {"empty file", "", TRAILER_DAMAGED},
      {"magic only", magic, TRAILER_DAMAGED},
      {"text longer than the file", withLength(0x00FFFFF0u), TRAILER_DAMAGED},
      {"negative length", withLength(0x80000000u), TRAILER_DAMAGED},
      {"library offset past the end", libPastEnd, TRAILER_DAMAGED},
      {"truncated front", BuildPackage(tagPackageParts{}).substr(30), TRAILER_DAMAGED},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path pkg = dir / "bad.exe";
    Write(pkg, c.bytes);
    tagPackageInfo info;
    // A failed read must also clear what the caller's structure held before.
    info.comments = "stale";
    EXPECT_EQ(ReadPackageTrailer(pkg, info), c.expected);
    EXPECT_EQ(info.comments, "");
  }
  // A path that cannot be opened is reported as damaged too, not by a separate code.
  tagPackageInfo info;
  EXPECT_EQ(ReadPackageTrailer("", info), TRAILER_DAMAGED);
  EXPECT_EQ(ReadPackageTrailer(dir / "missing.exe", info), TRAILER_DAMAGED);
}

TEST_F(TrailerTest, ExtractsBesideTheProgramAndRemovesAgain) {
  struct Case {
    const char* program;
    const char* base;
  };
  // Only a final .exe is dropped, in either case of letters; a name without it, or with it in the
  // middle, is kept whole. The base name then prefixes both extracted files.
  for (const Case& c : {Case{"Living Room.exe", "Living Room"}, Case{"Copy of x.EXE", "Copy of x"},
                        Case{"den", "den"}, Case{"carry.exe.bak", "carry.exe.bak"}}) {
    SCOPED_TRACE(c.program);
    EXPECT_EQ(PackageBaseName(dir / c.program), c.base);
    tagPackageParts parts;
    const fs::path pkg = dir / c.program;
    Write(pkg, BuildPackage(parts));
    tagPackageInfo info;
    ASSERT_EQ(ReadPackageTrailer(pkg, info), TRAILER_OK);
    tagExtractedFiles files;
    std::string error;
    ASSERT_TRUE(ExtractPackageFiles(pkg, info, files, error)) << error;
    EXPECT_EQ(files.libraryPath, dir / (std::string(c.base) + "_Carryall.dll"));
    EXPECT_EQ(files.configurationPath, dir / (std::string(c.base) + "_Panelcraft.bin"));
    EXPECT_EQ(Read(files.libraryPath), parts.library);
    EXPECT_EQ(Read(files.configurationPath), parts.configuration);
    // Removal works from the paths that extraction filled in, so files must be passed on
    // unchanged.
    RemoveExtractedFiles(files);
    EXPECT_FALSE(fs::exists(files.libraryPath));
    EXPECT_FALSE(fs::exists(files.configurationPath));
    fs::remove(pkg);
  }
}

// The file shrank after its trailer was read: the copy falls short, which
// is an error, and the partial files go.
TEST_F(TrailerTest, ShortCopyIsAnErrorAndLeavesNoFiles) {
  const fs::path pkg = dir / "p.exe";
  Write(pkg, BuildPackage(tagPackageParts{}));
  tagPackageInfo info;
  ASSERT_EQ(ReadPackageTrailer(pkg, info), TRAILER_OK);
  for (int which = 0; which < 2; ++which) {
    // Each round starts from the good info, so just one length is wrong: the library's first, then
    // the configuration's. 100000 bytes more is far beyond the 108-byte package.
    tagPackageInfo damaged = info;
    (which == 0 ? damaged.libraryLength : damaged.configurationLength) += 100000;
    tagExtractedFiles files;
    std::string error;
    EXPECT_FALSE(ExtractPackageFiles(pkg, damaged, files, error));
    EXPECT_EQ(error, STR_CARRYON_CORRUPTED);
    EXPECT_EQ(FileCount(), 1u) << "only the package may remain";
    // After a failure the paths are empty too, so the caller is not left with names of files that
    // are gone.
    EXPECT_TRUE(files.libraryPath.empty());
  }
}

TEST_F(TrailerTest, UnwritableFolderIsReported) {
  if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind root";
  const fs::path pkg = dir / "p.exe";
  Write(pkg, BuildPackage(tagPackageParts{}));
  tagPackageInfo info;
  ASSERT_EQ(ReadPackageTrailer(pkg, info), TRAILER_OK);
  // Read and execute still allow the package to be opened and the folder listed; only creating
  // files is denied.
  fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec);
  tagExtractedFiles files;
  std::string error;
  EXPECT_FALSE(ExtractPackageFiles(pkg, info, files, error));
  // Write access must come back whatever the outcome, or the next run's SetUp could not empty the
  // folder. The check before it is therefore an EXPECT, which does not leave the test.
  fs::permissions(dir, fs::perms::owner_all);
  EXPECT_EQ(error, STR_CARRYON_CORRUPTED);
  EXPECT_EQ(FileCount(), 1u);
}

#ifdef KP_HAVE_PACKAGE_WRITER
// What the editor writes is what the downloader reads.
TEST_F(TrailerTest, ReadsWhatTheWriterWrote) {
  Write(dir / "tmpl", std::string(3000, 'P'));
  Write(dir / "bin", "BINARY CONFIGURATION");
  Write(dir / "lib", std::string(2500, 'L'));
  tagCarryallParams params;
  params.templatePath = dir / "tmpl";
  params.binaryPath = dir / "bin";
  params.libraryPath = dir / "lib";
  params.packagePath = (dir / "pkg.exe").string();
  params.firstText = "the comments";
  params.secondText = "the distributor";
  std::string error;
  ASSERT_TRUE(WritePackage(params, error)) << error;
  tagPackageInfo info;
  ASSERT_EQ(ReadPackageTrailer(dir / "pkg.exe", info), TRAILER_OK);
  EXPECT_EQ(info.comments, "the comments");
  EXPECT_EQ(info.distributor, "the distributor");
  EXPECT_EQ(info.modelName, "TX1400");
  // 3000 template bytes, then 19 as in BuildPackage's layout: 4 for the model code, 11 for a name
  // as long as default.bin and 4 for its length.
  EXPECT_EQ(info.configurationOffset, 3000 + 19);
  const std::string bytes = Read(dir / "pkg.exe");
  EXPECT_EQ(bytes.substr(info.configurationOffset, info.configurationLength),
            "BINARY CONFIGURATION");
  EXPECT_EQ(bytes.substr(info.libraryOffset, info.libraryLength), std::string(2500, 'L'));
}
#endif

TEST(DownloadErrorTexts, CodesMapToTheirTexts) {
  // The table covers -2 to -46, which is 45 codes, including -39 with its empty text. -1 gives the
  // generic text, as does any code outside the table; -47 tests the first one past its end.
  EXPECT_EQ(GetDownloadErrorTextCount(), 45u);
  const std::string generic = GetDownloadErrorText(-1);
  EXPECT_EQ(generic, "Communication with the TX1400 failed. Please retry.\n(Error: C1, Unknown)");
  EXPECT_EQ(GetDownloadErrorText(-39), "");
  for (int unknown : {-47, 1, 0, -1000})
    EXPECT_EQ(GetDownloadErrorText(unknown), generic) << unknown;
  EXPECT_EQ(GetDownloadErrorText(-20),
            "The file to be downloaded exceeds the size limit of the TX1400.");
  EXPECT_EQ(GetDownloadErrorText(-46),
            "The TX1400 did not receive any Infrared signal. Please try again.\n(Error: C46, Learn "
            "IR Timeout)");
  EXPECT_NE(GetDownloadErrorText(-43).find("(Error: C43, Learn Failed)"), std::string::npos);
  // Every listed code has a text of its own.
  for (int code = -2; code >= -46; --code) {
    if (code == -39) continue;
    EXPECT_NE(GetDownloadErrorText(code), generic) << code;
  }
}

}  // namespace
