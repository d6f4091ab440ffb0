#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "ProgramRemote.h"
#include "RemoteTestUtil.h"
#include "linkwell/Conversions.h"
#include "linkwell/DeviceCommunicator.h"
#include "linkwell/RemoteSettings.h"
#include "linkwell/VirtualRemote.h"
#include "registry/Registry.h"

using namespace linkwell;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

class CommunicatorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = remotetest::UseProgramRemote();
    // The conversions reach the stand-ins of the compiler and the
    // translator: their folder is on this test's loader path.
    work = lwtest::FreshFolder("work");
  }
  void TearDown() override { CDeviceCommunicator().ExitDownloadSession("TX1400"); }
  fs::path folder, work;
};

TEST_F(CommunicatorTest, DefaultDeviceIsTheRemoteOfTheSetting) {
  registry::CRegistry reg(registry::CRegistry::DefaultFile());
  std::string setting;
  ASSERT_EQ(reg.ReadText(SettingsKey(), "Remote Folder", setting), registry::RegResult::Ok);
  EXPECT_EQ(setting, folder.string());
  auto remote = std::dynamic_pointer_cast<CVirtualRemote>(CDeviceCommunicator::GetDevice());
  ASSERT_TRUE(remote);
  EXPECT_EQ(remote->Folder(), folder);
  // Without the value the remote lives in the working folder.
  ASSERT_EQ(reg.DeleteValue(SettingsKey(), "Remote Folder"), registry::RegResult::Ok);
  EXPECT_EQ(GetRemoteFolderSetting(), DefaultWorkingFolder() / "Remote");
  const char* data = std::getenv("XDG_DATA_HOME");
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(DefaultWorkingFolder(), fs::path(data) / "Veltrin" / "Veltrin Kelvora Plus");
}

TEST_F(CommunicatorTest, SessionOfOneCommunicatorServesAnothersTransfer) {
  CDeviceCommunicator opener, worker;
  std::string error;
  ASSERT_TRUE(opener.OpenDownloadSession("TX1400", error)) << error;
  std::string mount, label;
  int drive = -1;
  EXPECT_EQ(opener.GetDriveInfo("TX1400", mount, drive, label), 0);
  EXPECT_EQ(drive, 0);
  const fs::path bin = work / "default.bin";
  lwtest::WriteFile(bin, std::string(40000, 'b'));
  EXPECT_TRUE(worker.Download("TX1400", bin.string(), error)) << error;
  EXPECT_EQ(worker.GetLastErrorCode(), 0);
  EXPECT_EQ(worker.GetTransferProgress(), 100u);
  EXPECT_EQ(lwtest::ReadFile(folder / LW_REMOTE_BINARY), std::string(40000, 'b'));
  EXPECT_FALSE(worker.GetProgressText().empty());
  opener.ExitDownloadSession("TX1400");
  EXPECT_FALSE(worker.Download("TX1400", bin.string(), error));
  EXPECT_EQ(worker.GetLastErrorCode(), LW_ERR_NO_SESSION);
  EXPECT_FALSE(error.empty());
}

TEST_F(CommunicatorTest, SessionFailsWithTheRemotesText) {
  lwtest::WriteFile(folder / LW_FAULT_FILE, "OpenSession=-26,0,Another application\n");
  CDeviceCommunicator c;
  std::string error;
  EXPECT_FALSE(c.OpenDownloadSession("TX1400", error));
  EXPECT_EQ(error, "Another application");
  EXPECT_EQ(c.GetLastErrorCode(), -26);
}

TEST_F(CommunicatorTest, XmlConversionGoesThroughTheLoadedLibrary) {
  CDeviceCommunicator c;
  const fs::path xml = work / "PanelCraft.xml", bin = work / "default.bin";
  lwtest::WriteFile(xml, "<ConfigurationFile/>");
  std::string error;
  ASSERT_TRUE(c.ConvertXmlToBin(xml.string(), bin.string(), "TX1400", error)) << error;
  EXPECT_EQ(lwtest::ReadFile(bin), "BIN:<ConfigurationFile/>");
  EXPECT_EQ(c.GetCFConversionProgress(), 100u);

  lwtest::WriteFile(xml, "FAIL");
  EXPECT_FALSE(c.ConvertXmlToBin(xml.string(), (work / "other.bin").string(), "TX1400", error));
  EXPECT_EQ(error, "Error 042: the source is damaged");
  EXPECT_FALSE(fs::exists(work / "other.bin"));
}

TEST_F(CommunicatorTest, ConversionProgressIsReadWhileItRuns) {
  CDeviceCommunicator c;
  const fs::path xml = work / "PanelCraft.xml";
  lwtest::WriteFile(xml, "SLOW");
  std::atomic<bool> done{false};
  std::vector<unsigned> seen;
  std::thread poller([&] {
    CDeviceCommunicator ui;
    while (!done) {
      seen.push_back(ui.GetCFConversionProgress());
      std::this_thread::sleep_for(2ms);
    }
  });
  std::string error;
  const bool ok = c.ConvertXmlToBin(xml.string(), (work / "d.bin").string(), "TX1400", error);
  done = true;
  poller.join();
  ASSERT_TRUE(ok) << error;
  bool between = false;
  for (unsigned p : seen) {
    EXPECT_LE(p, 100u);
    between |= p > 0 && p < 100;
  }
  EXPECT_TRUE(between) << "no progress seen while converting";
}

TEST_F(CommunicatorTest, LegacyConversionGoesThroughTheTranslator) {
  CDeviceCommunicator c;
  const fs::path qvf = work / "old.qvf", xml = work / "PanelCraft.xml";
  lwtest::WriteFile(qvf, "legacy");
  std::string error;
  ASSERT_TRUE(c.ConvertQvfToXml(qvf.string(), xml.string(), "TX1400", error)) << error;
  EXPECT_EQ(lwtest::ReadFile(xml), "<ConfigurationFile/>legacy");
  EXPECT_EQ(c.GetQvfConversionProgress(), 100u);
  // A failure without a text of the translator still tells the user something.
  EXPECT_FALSE(c.ConvertQvfToXml(qvf.string(), (work / "x.xml").string(), "VLN6200", error));
  EXPECT_FALSE(error.empty());
}

// The compiler as a user's machine may lack it: nowhere on the loader's
// path, or a library under its name that is something else. This test runs
// on its own with a folder of its own as the loader's path, which it fills.
TEST(UnusableConverters, AreReportedAndNothingIsWritten) {
  const char* path = std::getenv("LD_LIBRARY_PATH");
  ASSERT_TRUE(path != nullptr && *path != '\0') << "runs with a folder on the loader's path";
  ASSERT_EQ(std::string(path).find(':'), std::string::npos) << path;
  // The folder is there from the start (the loader does not look again into
  // a folder of its path that it found missing); what an earlier run left
  // in it goes.
  const fs::path loaderPath(path);
  ASSERT_TRUE(fs::is_directory(loaderPath)) << path;
  for (const auto& entry : fs::directory_iterator(loaderPath)) fs::remove_all(entry.path());
  const fs::path work = lwtest::FreshFolder("work");
  CDeviceCommunicator c;
  const fs::path xml = work / "PanelCraft.xml";
  lwtest::WriteFile(xml, "<x/>");
  std::string error;
  EXPECT_FALSE(c.ConvertXmlToBin(xml.string(), (work / "a.bin").string(), "TX1400", error));
  EXPECT_NE(error.find("libbinforge.so"), std::string::npos) << error;
  // A library without the compiler's exports is refused as well.
  fs::copy_file(FAKE_KDXPORT_LIB, loaderPath / "libbinforge.so");
  EXPECT_FALSE(c.ConvertXmlToBin(xml.string(), (work / "a.bin").string(), "TX1400", error));
  EXPECT_NE(error.find("lacks"), std::string::npos) << error;
  EXPECT_FALSE(fs::exists(work / "a.bin"));
}

TEST_F(CommunicatorTest, IrOperationsReachTheRemote) {
  CDeviceCommunicator c;
  std::string error;
  EXPECT_TRUE(c.IsControlPanelConnected("TX1400", error));
  EXPECT_TRUE(c.SendProtectedIr("TX1400", "PROTECTED 1", 0, error));
  EXPECT_TRUE(c.StopIr("TX1400", error));
  EXPECT_FALSE(c.SendIr("TX1400", CBasicIrCode(), 0, error)) << "an empty code is not sent";
  EXPECT_EQ(c.GetLastErrorCode(), LW_ERR_INVALID_IR);
  EXPECT_EQ(lwtest::ReadFile(folder / LW_IR_LOG_FILE), "SENDPROTECTED PROTECTED 1\nSTOP\n");
  fs::remove_all(folder);
  EXPECT_FALSE(c.IsControlPanelConnected("TX1400", error));
  EXPECT_EQ(c.GetLastErrorCode(), LW_ERR_NOT_CONNECTED);
}

// The last error code belongs to the thread that made the call.
TEST_F(CommunicatorTest, LastErrorCodeIsPerThread) {
  CDeviceCommunicator c;
  std::string error;
  lwtest::WriteFile(folder / LW_FAULT_FILE, "StopSend=-45\n");
  EXPECT_FALSE(c.StopIr("TX1400", error));
  std::thread other([&] {
    std::string e;
    EXPECT_TRUE(c.IsControlPanelConnected("TX1400", e));
    EXPECT_EQ(c.GetLastErrorCode(), 0);
  });
  other.join();
  EXPECT_EQ(c.GetLastErrorCode(), -45);
}

}  // namespace
