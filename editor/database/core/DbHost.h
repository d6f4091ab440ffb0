// What the database layer needs of the application around it: the database
// folder, the settings values, the main window's state messages, the free
// memory, the user's name and the start-up loader thread. The editor installs
// its own host; tests install one that records what the layer asked for.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace irdb {

using CStringArray = std::vector<std::string>;

// Private messages to the main window and their lParam codes.
constexpr unsigned DB_MSG_STATE = 0x8017;          // WM_APP+23
constexpr unsigned DB_MSG_INTEGRITY = 0x8018;      // WM_APP+24, no effect on the main window
constexpr long DB_STATE_NOT_AVAILABLE = 0x8018;    // 32792
constexpr long DB_STATE_READY = 0x8019;            // 32793
constexpr long DB_STATE_BUSY_PAGES = 0x801A;       // 32794
constexpr long DB_STATE_BUSY_BACKUP = 0x801B;      // 32795
constexpr long DB_STATE_BUSY_RESTORE = 0x801C;     // 32796

class CDbHost {
 public:
  virtual ~CDbHost() = default;
  // Registry text "Database Path" under the common database key.
  virtual std::string GetDatabaseFolder() { return {}; }
  // DWORD values under the editor's settings key; absent values read as 0.
  virtual uint32_t GetRegistryValue(const std::string& name);
  virtual bool SetRegistryValue(const std::string& name, uint32_t value);
  // Posts a private message to the main window (no main window: nothing).
  virtual void PostMainWindowMessage(unsigned /*msg*/, uintptr_t /*wParam*/, intptr_t /*lParam*/) {}
  // Free physical memory plus free swap, in megabytes.
  virtual uint64_t GetAvailableMemoryMB();
  // The login name; empty when it cannot be found.
  virtual std::string GetLoginName();
  // Waits until the start-up database thread has ended (no thread: returns).
  virtual void WaitForDatabaseThread() {}

 private:
  std::vector<std::pair<std::string, uint32_t>> m_values;
};

// The installed host (a default one until the application installs its own).
CDbHost& DbHost();
void SetDbHost(std::shared_ptr<CDbHost> host);

// Process-wide values of the start-up loader.
extern std::atomic<bool> g_dbLoaderStop;    // set by the main window while the loader runs
extern std::atomic<int> g_dbLoaderState;    // -1 once the start-up loader has ended

}  // namespace irdb
