// The virtual remote reads files that a user or a test script writes into
// its folder: the fault file and the learn queue. The input is the fault
// file, a zero byte, then the learn queue. Faults always fail with a
// negative code, a learnt code is one line, and the remote answers every
// call without hanging.
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "linkwell/VirtualRemote.h"

namespace fs = std::filesystem;

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

void Write(const fs::path& file, const std::string& text) {
  std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
}

// One folder per process, removed when it ends.
struct RemoteFolder {
  fs::path path;
  RemoteFolder() : path(fs::temp_directory_path() / ("kp-fuzz-remote-" + std::to_string(getpid()))) {
    fs::create_directories(path);
  }
  ~RemoteFolder() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
};

const fs::path& Folder() {
  static const RemoteFolder folder;
  return folder.path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  const std::size_t split = input.find('\0');
  Write(Folder() / linkwell::LW_FAULT_FILE, input.substr(0, split));
  Write(Folder() / linkwell::LW_LEARN_QUEUE_FILE,
        split == std::string::npos ? std::string() : input.substr(split + 1));

  std::error_code ec;
  fs::remove(Folder() / linkwell::LW_IR_LOG_FILE, ec);  // sends append to it

  linkwell::tagRemoteTimings timings;
  timings.learnTimeLimit = std::chrono::milliseconds(0);
  timings.transferStepDelay = std::chrono::milliseconds(0);
  timings.transferSteps = 1;
  linkwell::CVirtualRemote remote(Folder(), timings);
  static const char* const kOperations[] = {"IsConnected", "OpenSession", "GetDriveInfo",
                                            "Transfer",    "Learn",       "StartFastLearn",
                                            "FastLearn",   "StopFastLearn", "Send",
                                            "StopSend"};
  // Counted faults rewrite the file: take each one a few times.
  for (int round = 0; round < 3; ++round)
    for (const char* operation : kOperations)
      if (auto fault = remote.TakeFault(operation)) Check(fault->code < 0);

  std::string error, code;
  if (remote.OpenSession("TX1400", error) == linkwell::LW_OK) {
    for (int i = 0; i < 3; ++i) {
      code.clear();
      const int rc = remote.Learn("TX1400", code, error, false);
      if (rc == linkwell::LW_OK) Check(!code.empty() && code.find('\n') == std::string::npos);
      else Check(rc < 0);
    }
    (void)remote.Send("TX1400", code, false, 1, error);
    (void)remote.StopSend("TX1400", error);
    remote.CloseSession("TX1400");
  }
  return 0;
}
