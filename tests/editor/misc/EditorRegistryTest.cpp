/*
 * Runs the editor's settings accessors against a registry held in an ini file in a temporary
 * folder, and checks both what they return and what they log. The file, the key names and the
 * product version are static state of CEditorRegistry, so SetUp sets them again before each test.
 * The keys do not exist at that point; a test that wants working reads and writes creates them
 * first. A second CRegistry on the same file plays another program or looks at the result from
 * outside.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "logbrook/Logbrook.h"
#include "misc/EditorRegistry.h"
#include "misc/VersionInfoReader.h"
#include "registry/Registry.h"

namespace fs = std::filesystem;
using logbrook::CLogbrook;
using registry::CRegistry;

namespace {

// The version and the Settings part follow directly after the trailing backslash. The toolbar
// section is named relative to this key, so it starts at the version.
const char* kAppKey = "Software\\Veltrin\\Veltrin Kelvora Plus\\";
const char* kCommonKey = "Software\\Veltrin\\CommonDB\\";

class EditorRegistryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps parallel runs apart. Tests within one process share the folder, which
    // is why it is emptied first.
    dir_ = fs::temp_directory_path() / ("editor_registry_" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    file_ = dir_ / "registry.ini";
    log_ = dir_ / "Message.log";
    CEditorRegistry::SetRegistryFile(file_);
    CEditorRegistry::SetAppKey(kAppKey);
    CEditorRegistry::SetProductVersion("1.0.9.0");
    CEditorRegistry::SetCommonDBKey(kCommonKey);
    ASSERT_TRUE(CLogbrook::Instance().Open(log_, 15));
  }
  void TearDown() override {
    // Closed before the folder is deleted, so the log does not keep a file open in it.
    CLogbrook::Instance().Close();
    fs::remove_all(dir_);
  }
  // A failed ASSERT in here leaves this helper only; the calling test is marked as failed but runs
  // on.
  void CreateBothKeys() {
    CRegistry reg(file_);
    ASSERT_EQ(reg.CreateKey(CEditorRegistry::GetSettingsKey()), registry::RegResult::Ok);
    ASSERT_EQ(reg.CreateKey(kCommonKey), registry::RegResult::Ok);
  }
  // The log is closed so that its lines are in the file before it is read, then opened again for
  // whatever the test does next. A file with no content gives an empty string.
  std::string Log() {
    CLogbrook::Instance().Close();
    std::ifstream in(log_);
    std::stringstream ss;
    ss << in.rdbuf();
    CLogbrook::Instance().Open(log_, 15);
    return ss.str();
  }
  static int Count(const std::string& text, const std::string& what) {
    int n = 0;
    // The search moves on by one character, so overlapping matches count too: "aa" is found twice
    // in "aaa".
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  }
  fs::path dir_, file_, log_;
};

TEST_F(EditorRegistryTest, KeyNamesFollowTheProductVersion) {
  EXPECT_EQ(CEditorRegistry::GetSettingsKey(),
            "Software\\Veltrin\\Veltrin Kelvora Plus\\1.0.9.0\\Settings");
  EXPECT_EQ(CEditorRegistry::GetToolbarStateSection(), "1.0.9.0\\Settings\\ToolbarState");
}

TEST_F(EditorRegistryTest, NeverWrittenValuesReadAsZeroOrEmptyWithOneLogLine) {
  CreateBothKeys();
  // The result 0 looks the same as a stored 0; the log line is what tells a missing value apart.
  EXPECT_EQ(CEditorRegistry::GetRegistryValue("Show Grid"), 0u);
  EXPECT_EQ(CEditorRegistry::GetRegistryText("Last File Open Path"), "");
  std::string log = Log();
  EXPECT_EQ(Count(log, "Failed to query Show Grid"), 1) << log;
  EXPECT_EQ(Count(log, "Failed to query Last File Open Path"), 1) << log;
  EXPECT_NE(log.find("ERROR"), std::string::npos);
}

TEST_F(EditorRegistryTest, TypedValuesRoundTrip) {
  CreateBothKeys();
  EXPECT_TRUE(CEditorRegistry::SetRegistryValue("Default CF DCT", 1400));
  EXPECT_TRUE(CEditorRegistry::SetRegistryText("Last File Save Path", "/home/me/remote"));
  EXPECT_EQ(CEditorRegistry::GetRegistryValue("Default CF DCT"), 1400u);
  EXPECT_EQ(CEditorRegistry::GetRegistryText("Last File Save Path"), "/home/me/remote");
  EXPECT_EQ(Count(Log(), "Failed"), 0);
}

// The unpack limit is kept in megabytes; absent or 0 gives the default, and
// reading it logs nothing (installations from before the setting lack it).
TEST_F(EditorRegistryTest, UnpackLimitComesFromTheSettingWithADefault) {
  CreateBothKeys();
  // Nothing has been written yet, so this is the default: 1024 MB, or 2^30 bytes.
  EXPECT_EQ(CEditorRegistry::GetUnpackLimit(), std::uint64_t{1} << 30);
  // Megabytes become bytes by a shift of 20, so 1 gives 1048576. The largest setting needs the
  // 64-bit type: in 32 bits, 0xFFFFFFFF shifted by 20 would shrink to 0xFFF00000.
  const struct {
    std::uint32_t megabytes;
    std::uint64_t bytes;
  } cases[] = {{1, 1u << 20},
               {0, std::uint64_t{1} << 30},
               {1024, std::uint64_t{1} << 30},
               {0xFFFFFFFF, std::uint64_t{0xFFFFFFFF} << 20}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.megabytes);
    ASSERT_TRUE(
        CEditorRegistry::SetRegistryValue(CEditorRegistry::UNPACK_LIMIT_VALUE, c.megabytes));
    EXPECT_EQ(CEditorRegistry::GetUnpackLimit(), c.bytes);
  }
  EXPECT_EQ(Count(Log(), "Unpack Limit MB"), 0);
}

TEST_F(EditorRegistryTest, LongTextComesBackCutTo259Characters) {
  CreateBothKeys();
  CRegistry other(file_);  // "another program" writes directly
  const std::string longText(300, 'p');
  // Written past CEditorRegistry, so all 300 characters reach the file and the cut to 259 is known
  // to happen on reading.
  ASSERT_EQ(other.WriteText(CEditorRegistry::GetSettingsKey(), "Application Path", longText),
            registry::RegResult::Ok);
  EXPECT_EQ(CEditorRegistry::GetRegistryText("Application Path"), std::string(259, 'p'));
}

TEST_F(EditorRegistryTest, CommonDBText) {
  CreateBothKeys();
  CRegistry other(file_);
  ASSERT_EQ(other.WriteText(kCommonKey, "Database Path", "/var/lib/db"), registry::RegResult::Ok);
  EXPECT_EQ(CEditorRegistry::GetCommonDBRegistryText("Database Path"), "/var/lib/db");
  EXPECT_EQ(CEditorRegistry::GetCommonDBRegistryText("Missing"), "");
  EXPECT_EQ(Count(Log(), "Failed to query Missing"), 1);
}

TEST_F(EditorRegistryTest, AccessCheckNeedsBothKeys) {
  EXPECT_FALSE(CEditorRegistry::CheckRegistryAccess());
  CRegistry reg(file_);
  ASSERT_EQ(reg.CreateKey(CEditorRegistry::GetSettingsKey()), registry::RegResult::Ok);
  EXPECT_FALSE(CEditorRegistry::CheckRegistryAccess());  // no CommonDB key
  std::string log = Log();
  // One line from each of the two checks so far. The first check had neither key, so a missing
  // Settings key does not stop it from trying the CommonDB key as well.
  EXPECT_EQ(Count(log, "Failed to open CommonDB registry key"), 2) << log;
  ASSERT_EQ(reg.CreateKey(kCommonKey), registry::RegResult::Ok);
  EXPECT_TRUE(CEditorRegistry::CheckRegistryAccess());
}

TEST_F(EditorRegistryTest, WritesWithoutTheKeyFailAndCreateNothing) {
  EXPECT_FALSE(CEditorRegistry::SetRegistryValue("Show Grid", 1));
  EXPECT_FALSE(CEditorRegistry::SetRegistryText("Last File Save Path", "/x"));
  EXPECT_EQ(CEditorRegistry::GetRegistryValue("Show Grid"), 0u);
  // A fresh CRegistry looks at the file itself, to show that neither the failed writes nor the
  // read made the key.
  EXPECT_FALSE(CRegistry(file_).KeyExists(CEditorRegistry::GetSettingsKey()));
  // At least two, one for each write; the read in between may add its own.
  EXPECT_GE(Count(Log(), "Failed to open Settings registry key"), 2);
}

TEST_F(EditorRegistryTest, NewProductVersionStartsWithItsOwnEmptyKey) {
  CreateBothKeys();
  ASSERT_TRUE(CEditorRegistry::SetRegistryValue("Grid Columns", 16));
  CEditorRegistry::SetProductVersion("1.1.0.0");
  // The CommonDB key is still there, so the check fails because of the Settings key, whose name
  // now contains 1.1.0.0.
  EXPECT_FALSE(CEditorRegistry::CheckRegistryAccess());
  CRegistry reg(file_);
  ASSERT_EQ(reg.CreateKey(CEditorRegistry::GetSettingsKey()), registry::RegResult::Ok);
  EXPECT_EQ(CEditorRegistry::GetRegistryValue("Grid Columns"), 0u);
  // Going back to the old version finds 16 again: changing the version picks another key and
  // leaves the stored values alone.
  CEditorRegistry::SetProductVersion("1.0.9.0");
  EXPECT_EQ(CEditorRegistry::GetRegistryValue("Grid Columns"), 16u);
}

TEST_F(EditorRegistryTest, VersionBlock) {
  CVersionInfoReader reader;
  ASSERT_TRUE(reader.IsValid());
  EXPECT_EQ(reader.GetProductName(), "Kelvora Plus");
  EXPECT_EQ(reader.GetFileVersion(), "1.0.9.0");
  EXPECT_EQ(reader.GetProductVersion(), "1.0.9.0");
  // An unknown name gives an empty optional, not an empty string, and leaves the log line checked
  // below.
  EXPECT_FALSE(reader.GetValue("NoSuchValue").has_value());
  std::string log = Log();
  EXPECT_NE(log.find("CVersionInfoReader::GetValue: NoSuchValue: Unable to get value"),
            std::string::npos)
      << log;
}

}  // namespace
