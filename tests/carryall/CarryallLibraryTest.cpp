// libcarryall.so as the downloader loads it: by name, through dlopen.
#include <gtest/gtest.h>

#include <atomic>

#include "CarryallTestUtil.h"
#include "carryall/CarryonLibrary.h"
#include "linkwell/LinkwellDevice.h"
#include "linkwell/VirtualRemote.h"

namespace fs = std::filesystem;

namespace {

// Calls the bound library's functions and checks their return codes and the files in a folder that
// plays the remote. The binding and the folder's path are shared by the suite, while SetUp empties
// the folder and rewrites the configuration for each test. A download needs a started session, and
// this counter shows whether it called the pump.
std::atomic<int> g_pumped{0};

int32_t CountingPump(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
                     int32_t, int32_t, int32_t, int32_t, int32_t) {
  ++g_pumped;
  return 0;
}

class CarryallLibraryTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    remote = cytest::ConfigureRemote("carryall_remote");
    ASSERT_TRUE(BindDownloadLibrary(CARRYALL_LIB, lib)) << CARRYALL_LIB;
  }
  static void TearDownTestSuite() { UnbindDownloadLibrary(lib); }
  void SetUp() override {
    fs::remove_all(remote);
    fs::create_directories(remote);
    config = cytest::TestHome() / "config.bin";
    std::string bytes;
    // A period of 251 does not line up with power-of-two block sizes, so a repeated or misplaced
    // block would show in the comparison.
    for (int i = 0; i < 100000; ++i) bytes.push_back(static_cast<char>(i % 251));
    cytest::WriteAll(config, bytes);
  }
  // Runs even after a failed ASSERT, so no open session reaches the next test through the shared
  // library.
  void TearDown() override { lib.closeSession("TX1400", 0); }

  static inline fs::path remote;
  static inline tagDownloadLibrary lib;
  fs::path config;
};

TEST_F(CarryallLibraryTest, DownloadsIntoTheRemoteWhilePumping) {
  ASSERT_EQ(lib.startSession("TX1400", 0), 0);
  g_pumped = 0;
  EXPECT_EQ(lib.download("TX1400", 0, config.c_str(), &CountingPump, 0), 0);
  EXPECT_GT(g_pumped.load(), 0);
  EXPECT_EQ(cytest::ReadAll(remote / linkwell::LW_REMOTE_BINARY), cytest::ReadAll(config));
  // Starts at a value other than the expected 100, so the call itself must have written it.
  int32_t progress = -1;
  EXPECT_EQ(lib.getProgress(&progress), 0);
  EXPECT_EQ(progress, 100);
  EXPECT_NE(lib.getProgress(nullptr), 0);
  // No pump at all is allowed too.
  EXPECT_EQ(lib.download("TX1400", 0, config.c_str(), nullptr, 0), 0);
}

TEST_F(CarryallLibraryTest, FailuresComeBackAsCodes) {
  EXPECT_EQ(lib.startSession("", 0), linkwell::LW_ERR_NOT_CONNECTED);
  EXPECT_EQ(lib.startSession(nullptr, 0), linkwell::LW_ERR_NOT_CONNECTED);
  // The two refused starts above must not have left a session behind.
  EXPECT_EQ(lib.download("TX1400", 0, config.c_str(), &CountingPump, 0),
            linkwell::LW_ERR_NO_SESSION);
  ASSERT_EQ(lib.startSession("TX1400", 0), 0);
  EXPECT_EQ(lib.download("TX1400", 0, nullptr, &CountingPump, 0), linkwell::LW_ERR_FILE_PATH);
  cytest::WriteAll(remote / linkwell::LW_FAULT_FILE, "Transfer=-22,1\n");
  EXPECT_EQ(lib.download("TX1400", 0, config.c_str(), &CountingPump, 0), -22);
  // SetUp emptied the folder and no download has succeeded since, so a file here could only come
  // from the failed transfer.
  EXPECT_FALSE(fs::exists(remote / linkwell::LW_REMOTE_BINARY));
  fs::remove_all(remote);
  // The old session is closed first, so the next start has to look for the remote again and finds
  // its folder gone.
  lib.closeSession("TX1400", 0);
  EXPECT_EQ(lib.startSession("TX1400", 0), linkwell::LW_ERR_NOT_CONNECTED);
}

}  // namespace
