// Logbrook: the editor's message log.
//
// One process-wide log. Each event is one line with its level, the source
// file, the class and method name, the line number and a text. Levels are
// bits: 1 information, 2 warning, 4 error, 8 trace. The configured level is a
// mask of the levels that are written ("Log Level" 0 writes nothing, 15
// writes everything). Thread-safe.
#pragma once

#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>

namespace logbrook {

enum : unsigned {
  LOG_INFO = 1,
  LOG_WARNING = 2,
  LOG_ERROR = 4,
  LOG_TRACE = 8,
};

class CLogbrook {
 public:
  static CLogbrook& Instance();

  // Opens (appends to) the log file and sets the level mask. Returns false
  // with an error text when the file cannot be opened; logging then goes
  // nowhere until a later Open succeeds.
  bool Open(const std::filesystem::path& file, unsigned levelMask);
  void Close();
  bool IsOpen() const;

  void SetLevel(unsigned levelMask);
  unsigned GetLevel() const;
  std::filesystem::path GetPath() const;
  std::string GetLastError() const;

  // Whether a line of this level would be written.
  bool Enabled(unsigned level) const;

  // Writes one line when the level is enabled. The file name is cut to its
  // last component.
  void Log(unsigned level, std::string_view sourceFile, std::string_view method, int line,
           std::string_view text);

  CLogbrook(const CLogbrook&) = delete;
  CLogbrook& operator=(const CLogbrook&) = delete;

 private:
  CLogbrook() = default;
  ~CLogbrook();

  mutable std::mutex m_mutex;
  std::FILE* m_file = nullptr;
  std::filesystem::path m_path;
  unsigned m_level = 0;
  std::string m_lastError;
};

// Word of a level as written in the log ("INFO", "WARNING", "ERROR", "TRACE").
const char* LevelWord(unsigned level);

}  // namespace logbrook

// One call per event: KP_LOG(4, "CEditorRegistry::GetRegistryValue", "Failed to query " + name);
// The text is only built when its level is switched on.
#define KP_LOG(level, method, text)                                  \
  do {                                                               \
    auto& kpLog = ::logbrook::CLogbrook::Instance();                 \
    if (kpLog.Enabled(level))                                        \
      kpLog.Log((level), __FILE__, (method), __LINE__, (text));      \
  } while (false)
