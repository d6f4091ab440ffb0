// The download library of stand-alone packages, on the virtual remote whose
// folder the "Remote Folder" setting names.
#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "Carryall.h"
#include "linkwell/LinkwellDevice.h"
#include "linkwell/RemoteSettings.h"
#include "linkwell/VirtualRemote.h"

namespace {

std::mutex g_mutex;
std::shared_ptr<linkwell::CVirtualRemote> g_remote;

std::shared_ptr<linkwell::CVirtualRemote> Remote() {
  std::lock_guard<std::mutex> lock(g_mutex);
  if (!g_remote)
    g_remote = std::make_shared<linkwell::CVirtualRemote>(linkwell::GetRemoteFolderSetting());
  return g_remote;
}

std::string Text(const char* s) { return s ? std::string(s) : std::string(); }

}  // namespace

extern "C" {

CARRYALL_API int32_t StartDownloadSession(const char* model, int32_t) {
  std::string error;
  return Remote()->OpenSession(Text(model), error);
}

CARRYALL_API int32_t CloseDownloadSession(const char* model, int32_t) {
  Remote()->CloseSession(Text(model));
  return 0;
}

CARRYALL_API int32_t DownloadConfigurationFile(const char* model, int32_t,
                                               const char* configurationPath, CarryallPump pump,
                                               int32_t) {
  std::shared_ptr<linkwell::CVirtualRemote> remote = Remote();
  const std::string m = Text(model);
  const std::string path = Text(configurationPath);
  // The transfer runs beside the caller, whose thread keeps pumping its
  // window messages until the transfer has ended.
  auto transfer = std::async(std::launch::async, [remote, m, path] {
    std::string error;
    return remote->Transfer(m, path, error);
  });
  while (transfer.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready) {
    if (pump) pump(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
  }
  return transfer.get();
}

CARRYALL_API int32_t GetActivityProgress(int32_t* progress) {
  if (!progress) return linkwell::LW_ERR_UNKNOWN;
  *progress = Remote()->GetTransferProgress();
  return 0;
}

}  // extern "C"
