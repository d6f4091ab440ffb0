// The remote a test program talks to, reached as on a user's machine: the
// "Remote Folder" setting names a folder, and the program makes its virtual
// remote there on first use and keeps it while it runs. So a test program
// has one remote folder; each test gets it back empty, attached and idle.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include "linkwell/DeviceCommunicator.h"
#include "linkwell/RemoteSettings.h"
#include "linkwell/VirtualRemote.h"
#include "registry/Registry.h"

namespace remotetest {

// Points "Remote Folder" at this program's folder ($KP_TEST_HOME/remote)
// and returns the folder, emptied. What an earlier test left running on the
// remote ends first: an open download session, fast learning, a learn that
// still waits for a key. Call it before the program first reaches the
// remote; a remote made earlier in another folder fails the test.
inline std::filesystem::path UseProgramRemote() {
  namespace fs = std::filesystem;
  const char* home = std::getenv("KP_TEST_HOME");
  const fs::path folder =
      (home && *home ? fs::path(home)
                     : fs::temp_directory_path() / ("kp-test-" + std::to_string(::getpid()))) /
      "remote";
  registry::CRegistry reg(registry::CRegistry::DefaultFile());
  EXPECT_EQ(reg.WriteText(linkwell::SettingsKey(), "Remote Folder", folder.string()),
            registry::RegResult::Ok);
  std::error_code ec;
  fs::create_directories(folder, ec);
  const auto remote =
      std::dynamic_pointer_cast<linkwell::CVirtualRemote>(CDeviceCommunicator::GetDevice());
  if (!remote || remote->Folder() != folder) {
    ADD_FAILURE() << "the program made its remote in "
                  << (remote ? remote->Folder().string() : std::string("no folder"))
                  << " before the test set its folder " << folder;
    return folder;
  }
  std::string error;
  remote->CloseSession(linkwell::LW_MODEL_TX1400);
  remote->StopFastLearn(linkwell::LW_MODEL_TX1400, error);
  remote->StopSend(linkwell::LW_MODEL_TX1400, error);
  fs::remove_all(folder, ec);
  fs::create_directories(folder, ec);
  EXPECT_TRUE(fs::is_directory(folder)) << folder;
  return folder;
}

}  // namespace remotetest
