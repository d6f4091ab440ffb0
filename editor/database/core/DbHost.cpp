/*
 * Supplies the default host: settings held in memory, and memory size and login name asked from
 * Linux. One shared host serves the process, created on first use unless one was installed before.
 */
#include "DbHost.h"

#include <pwd.h>
#include <sys/sysinfo.h>
#include <unistd.h>

#include <mutex>

namespace irdb {

std::atomic<bool> g_dbLoaderStop{false};
std::atomic<int> g_dbLoaderState{0};

namespace {
std::mutex g_hostMutex;
std::shared_ptr<CDbHost> g_host;
}  // namespace

uint32_t CDbHost::GetRegistryValue(const std::string& name) {
  for (const auto& [key, value] : m_values)
    if (key == name) return value;
  return 0;
}

bool CDbHost::SetRegistryValue(const std::string& name, uint32_t value) {
  for (auto& [key, stored] : m_values)
    if (key == name) {
      stored = value;
      return true;
    }
  m_values.emplace_back(name, value);
  return true;
}

uint64_t CDbHost::GetAvailableMemoryMB() {
  struct sysinfo info {};
  if (sysinfo(&info) != 0) return 0;
  const uint64_t unit = info.mem_unit ? info.mem_unit : 1;
  // Each sum is cut to whole megabytes before adding: 1.5 MB of memory and 1.5 MB of swap give 2.
  return ((static_cast<uint64_t>(info.freeram) + info.bufferram) * unit >> 20) +
         (static_cast<uint64_t>(info.freeswap) * unit >> 20);
}

std::string CDbHost::GetLoginName() {
  struct passwd pwd {};
  struct passwd* result = nullptr;
  char buffer[1024];
  // The call can succeed without finding an entry, which leaves result null.
  if (getpwuid_r(getuid(), &pwd, buffer, sizeof buffer, &result) != 0 || !result || !pwd.pw_name)
    return {};
  return pwd.pw_name;
}

CDbHost& DbHost() {
  std::lock_guard lock(g_hostMutex);
  if (!g_host) g_host = std::make_shared<CDbHost>();
  return *g_host;
}

// Installing null makes the next DbHost() call create a fresh default host.
void SetDbHost(std::shared_ptr<CDbHost> host) {
  std::lock_guard lock(g_hostMutex);
  g_host = std::move(host);
}

}  // namespace irdb
