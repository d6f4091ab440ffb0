/*
 * Writes time-stamped lines to a file opened for appending, through one object for the whole
 * process. Open takes the file handle and the level mask, Log filters by that mask and writes, and
 * Close or the destructor gives the handle back. Handle, mask, path and error text are shared
 * under one mutex that is not recursive, so a method holding it must not call another that locks
 * it.
 */
#include "Logbrook.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace logbrook {

CLogbrook& CLogbrook::Instance() {
  static CLogbrook instance;
  return instance;
}

CLogbrook::~CLogbrook() { Close(); }

// Any earlier file is closed first. On failure the handle stays null, but the new mask and path
// are kept.
bool CLogbrook::Open(const std::filesystem::path& file, unsigned levelMask) {
  std::lock_guard<std::mutex> lock(m_mutex);
  if (m_file) {
    std::fclose(m_file);
    m_file = nullptr;
  }
  m_level = levelMask;
  m_path = file;
  m_file = std::fopen(file.c_str(), "ab");
  if (!m_file) {
    m_lastError = "Cannot open the log file " + file.string() + ": " + std::strerror(errno);
    return false;
  }
  m_lastError.clear();
  return true;
}

void CLogbrook::Close() {
  std::lock_guard<std::mutex> lock(m_mutex);
  if (m_file) {
    std::fclose(m_file);
    m_file = nullptr;
  }
}

bool CLogbrook::IsOpen() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_file != nullptr;
}

void CLogbrook::SetLevel(unsigned levelMask) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_level = levelMask;
}

unsigned CLogbrook::GetLevel() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_level;
}

std::filesystem::path CLogbrook::GetPath() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_path;
}

std::string CLogbrook::GetLastError() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_lastError;
}

bool CLogbrook::Enabled(unsigned level) const {
  std::lock_guard<std::mutex> lock(m_mutex);
  // Mask 5 passes levels 1 and 4; level 2 gives 0 and is refused.
  return m_file != nullptr && (m_level & level) != 0;
}

const char* LevelWord(unsigned level) {
  switch (level) {
    case LOG_INFO:
      return "INFO";
    case LOG_WARNING:
      return "WARNING";
    case LOG_ERROR:
      return "ERROR";
    case LOG_TRACE:
      return "TRACE";
    default:
      return "LEVEL?";
  }
}

void CLogbrook::Log(unsigned level, std::string_view sourceFile, std::string_view method, int line,
                    std::string_view text) {
  auto slash = sourceFile.find_last_of("/\\");
  if (slash != std::string_view::npos) sourceFile.remove_prefix(slash + 1);

  // KP_LOG has asked Enabled, but the lock was released since, so handle and mask are tested again
  // under this one.
  std::lock_guard<std::mutex> lock(m_mutex);
  // Most messages are of levels switched off: skip the clock for them.
  if (!m_file || (m_level & level) == 0) return;
  auto now = std::chrono::system_clock::now();
  std::time_t secs = std::chrono::system_clock::to_time_t(now);
  int millis = static_cast<int>(
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000);
  std::tm tmLocal{};
  localtime_r(&secs, &tmLocal);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &tmLocal);
  // The views need not end in a null byte, hence the explicit lengths.
  std::fprintf(m_file, "%s.%03d %-7s %.*s(%d) %.*s: %.*s\n", stamp, millis, LevelWord(level),
               static_cast<int>(sourceFile.size()), sourceFile.data(), line,
               static_cast<int>(method.size()), method.data(), static_cast<int>(text.size()),
               text.data());
  // Flushed per line, so that a later crash of the process does not lose it.
  std::fflush(m_file);
}

}  // namespace logbrook
