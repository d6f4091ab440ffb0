#include "SeedMaker.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace seedmaker {

namespace {
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// Reads one line of any length; false at the end of the file.
bool ReadScriptLine(std::FILE* file, std::string& line) {
  line.clear();
  size_t capacity = 100;
  std::string buffer(capacity, '\0');
  bool any = false;
  for (;;) {
    if (capacity - line.size() < 100) capacity = capacity * 2 + 100;
    buffer.resize(capacity - line.size());
    if (!std::fgets(buffer.data(), static_cast<int>(buffer.size()), file)) return any;
    any = true;
    const size_t n = std::char_traits<char>::length(buffer.data());
    line.append(buffer.data(), n);
    if (n > 0 && line.back() == '\n') {
      line.pop_back();
      return true;
    }
    if (std::feof(file)) return true;
  }
}

bool EndsWithSemicolon(const std::string& statement) {
  size_t end = statement.size();
  while (end > 0 && IsSpace(statement[end - 1])) --end;
  return end > 0 && statement[end - 1] == ';';
}
}  // namespace

bool IsAllWhiteSpace(const char* z) {
  while (*z) {
    if (IsSpace(*z)) {
      ++z;
    } else if (z[0] == '/' && z[1] == '*') {
      z += 2;
      while (*z && !(z[0] == '*' && z[1] == '/')) ++z;
      if (!*z) return false;
      z += 2;
    } else if (z[0] == '-' && z[1] == '-') {
      z += 2;
      while (*z && *z != '\n') ++z;
      if (!*z) return true;
      ++z;
    } else {
      return false;
    }
  }
  return true;
}

bool IsCommandTerminator(const char* line) {
  while (IsSpace(*line)) ++line;
  if (*line == '/') return IsAllWhiteSpace(line + 1);
  if ((line[0] == 'g' || line[0] == 'G') && (line[1] == 'o' || line[1] == 'O')) return IsAllWhiteSpace(line + 2);
  return false;
}

bool RunScript(const std::string& scriptPath, const std::string& databasePath) {
  std::FILE* script = std::fopen(scriptPath.c_str(), "r");
  if (!script) return false;
  sqlite3* db = nullptr;
  if (sqlite3_open(databasePath.c_str(), &db) != SQLITE_OK) {
    if (db) sqlite3_close(db);
    std::fclose(script);
    return false;
  }
  std::string statement;
  std::string line;
  bool ok = true;
  try {
    while (ReadScriptLine(script, line)) {
      if (statement.empty() && IsAllWhiteSpace(line.c_str())) continue;
      if (IsCommandTerminator(line.c_str())) line = ";";
      if (statement.empty()) {
        if (line.find_first_not_of(" \t\r\n\v\f") != std::string::npos) statement = line;
      } else {
        statement += "\n" + line;
      }
      if (!statement.empty() && EndsWithSemicolon(statement) && sqlite3_complete(statement.c_str())) {
        char* error = nullptr;
        const int rc = sqlite3_exec(db, statement.c_str(), nullptr, nullptr, &error);
        if (error) sqlite3_free(error);
        statement.clear();
        if (rc != SQLITE_OK) {
          ok = false;
          break;
        }
      }
    }
  } catch (...) {
    ok = false;  // out of memory while collecting a statement
  }
  if (ok && !statement.empty() && !IsAllWhiteSpace(statement.c_str())) ok = false;
  sqlite3_close(db);
  std::fclose(script);
  return ok;
}

int CreateOutputFolder(const std::string& folder) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (!ec || std::filesystem::is_directory(folder)) return 0;
  std::printf("%d", ec.value());
  return ec.value();
}

std::string InstanceLockPath() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime && *runtime) return std::string(runtime) + "/TaviroFamilyDatabase.lock";
  return "/tmp/TaviroFamilyDatabase-" + std::to_string(getuid()) + ".lock";
}

int AcquireInstanceLock() {
  const int fd = open(InstanceLockPath().c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return SEEDMAKER_FAILED;
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const bool held = errno == EWOULDBLOCK;
    close(fd);
    return held ? SEEDMAKER_RUNNING : SEEDMAKER_FAILED;
  }
  return fd;
}

void ReleaseInstanceLock(int fd) {
  if (fd < 0) return;
  flock(fd, LOCK_UN);
  close(fd);
}

int BuildDatabase(int argc, const char* const* argv) {
  const int lock = AcquireInstanceLock();
  if (lock < 0) return lock;
  int result = SEEDMAKER_FAILED;
  try {
    std::string database = "ComponentDatabase.db";
    if (argc == 2) {
      CreateOutputFolder(argv[1]);
      database = std::string(argv[1]) + "/" + "ComponentDatabase.db";
    }
    result = RunScript("Database.SQL", database) ? SEEDMAKER_OK : SEEDMAKER_FAILED;
  } catch (...) {
    result = SEEDMAKER_FAILED;
  }
  ReleaseInstanceLock(lock);
  return result;
}

}  // namespace seedmaker
