/*
 * Runs a SQL script into a SQLite database so that the finished file appears under its name in one
 * step. BuildDatabase checks the arguments, takes the instance lock and calls BuildDatabaseFile,
 * which clears old temporaries, creates a new one, copies a present database into it, lets
 * RunScript work on it, syncs it and renames it. RunScript collects lines until they form a
 * complete statement and executes that before reading on. A failed step leaves its reason in a
 * string that BuildDatabase prints, and the lock is held until the build has ended.
 */
#include "SeedMaker.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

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
    // Keeps at least 100 bytes of room for the next read. On a long line the first read takes 99
    // characters and leaves 1, so the capacity goes from 100 to 300 and the next buffer has 201
    // bytes.
    if (capacity - line.size() < 100) capacity = capacity * 2 + 100;
    buffer.resize(capacity - line.size());
    // Null means the end of the file or a read error. Text taken by an earlier pass is still
    // returned as a line; RunScript tells the two cases apart with ferror after its loop.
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
      // An unclosed block comment is not white space: RunScript has to start collecting at such a
      // line, or the comment's later lines would be read as SQL.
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

namespace {
// Whether the text collected so far would end with a terminator in place of
// the current line: a "go" or "/" line inside a string literal, a comment or
// a trigger body is text, as the interactive shell treats it.
bool IsCompleteWithTerminator(const std::string& statement) {
  // With nothing collected, the terminator becomes an empty statement, which SQLite runs without
  // effect.
  if (statement.empty()) return true;
  // The newline ends a "--" comment on the last collected line, which would otherwise swallow the
  // semicolon. RunScript joins lines the same way.
  return sqlite3_complete((statement + "\n;").c_str()) != 0;
}

void SetWhy(std::string* why, std::string text) {
  if (why) *why = std::move(text);
}

std::string SystemReason(int error) { return std::generic_category().message(error); }
}  // namespace

bool RunScript(const std::string& scriptPath, const std::string& databasePath, std::string* why) {
  std::FILE* script = std::fopen(scriptPath.c_str(), "r");
  if (!script) {
    SetWhy(why, "cannot open the script " + scriptPath + ": " + SystemReason(errno));
    return false;
  }
  sqlite3* db = nullptr;
  // SQLite creates a missing file. Even a failed open usually gives a handle, which holds the
  // message and must still be closed.
  if (sqlite3_open(databasePath.c_str(), &db) != SQLITE_OK) {
    SetWhy(why, "cannot open the database " + databasePath + ": " +
                    (db ? sqlite3_errmsg(db) : "out of memory"));
    if (db) sqlite3_close(db);
    std::fclose(script);
    return false;
  }
  std::string statement;
  std::string line;
  long lineNumber = 0;
  long statementLine = 0;  // where the statement being collected starts
  bool ok = true;
  try {
    while (ReadScriptLine(script, line)) {
      ++lineNumber;
      // Blank and comment lines are dropped only between statements; inside one they may be part
      // of a string literal.
      if (statement.empty() && IsAllWhiteSpace(line.c_str())) continue;
      // Swapping the terminator for a semicolon lets both ways of ending a statement meet in the
      // one test below.
      if (IsCommandTerminator(line.c_str()) && IsCompleteWithTerminator(statement)) line = ";";
      if (statement.empty()) {
        if (line.find_first_not_of(" \t\r\n\v\f") != std::string::npos) {
          statement = line;
          statementLine = lineNumber;
        }
      } else {
        statement += "\n" + line;
      }
      // A closing semicolon is not enough: after "CREATE TRIGGER ... BEGIN DELETE FROM t;"
      // sqlite3_complete still says no, and collecting goes on until "END;".
      if (!statement.empty() && EndsWithSemicolon(statement) && sqlite3_complete(statement.c_str())) {
        char* error = nullptr;
        const int rc = sqlite3_exec(db, statement.c_str(), nullptr, nullptr, &error);
        if (rc != SQLITE_OK) {
          SetWhy(why, scriptPath + ", statement at line " + std::to_string(statementLine) + ": " +
                          (error ? error : sqlite3_errstr(rc)));
        }
        // The message is SQLite's own allocation, freed only after SetWhy has copied its text.
        if (error) sqlite3_free(error);
        statement.clear();
        if (rc != SQLITE_OK) {
          // The first failure ends the run. Nothing is undone here; BuildDatabaseFile deletes the
          // temporary file instead.
          ok = false;
          break;
        }
      }
    }
    if (ok && std::ferror(script)) {
      SetWhy(why, "cannot read the script " + scriptPath);
      ok = false;
    }
  } catch (...) {
    SetWhy(why, "out of memory while reading the script " + scriptPath);
    ok = false;  // out of memory while collecting a statement
  }
  // A closed comment may be left over at the end of the script; other leftover text is a statement
  // that never got its terminator.
  if (ok && !statement.empty() && !IsAllWhiteSpace(statement.c_str())) {
    SetWhy(why, scriptPath + ": the script ends inside the statement at line " +
                    std::to_string(statementLine));
    ok = false;
  }
  // The close stands first in the condition so that it runs after a failure too, while the earlier
  // reason is kept.
  if (sqlite3_close(db) != SQLITE_OK && ok) {
    SetWhy(why, "cannot close the database " + databasePath + ": " + sqlite3_errmsg(db));
    ok = false;
  }
  std::fclose(script);
  return ok;
}

std::string TemporaryPrefix(const std::string& databasePath) { return databasePath + ".seedmaker-"; }

namespace {
namespace fs = std::filesystem;

// Files an earlier run of ours left when it was killed. Only one build runs
// at a time (the instance lock), so every such file of ours is stale.
void RemoveStaleTemporaries(const std::string& databasePath) {
  const fs::path target(databasePath);
  const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
  // Directory entries are compared by bare name, so this repeats the ending of TemporaryPrefix and
  // must change with it. Journals of old temporaries match as well.
  const std::string prefix = target.filename().string() + ".seedmaker-";
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.compare(0, prefix.size(), prefix) != 0) continue;
    struct stat st {};
    // lstat does not follow links, so a symbolic link with a matching name is left alone, as are
    // other users' files.
    if (::lstat(it->path().c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::getuid()) continue;
    std::error_code ignored;
    fs::remove(it->path(), ignored);
  }
}

// A new, empty file with a name no one else uses; its descriptor, or -1.
int CreateTemporary(const std::string& databasePath, std::string& path) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    unsigned char bytes[6] = {};
    // The random bytes only make a clash unlikely; O_EXCL below is what guarantees a new file, so
    // the weaker fallback is enough.
    if (::getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) {
      for (auto& b : bytes) b = static_cast<unsigned char>(std::rand());
    }
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, "%ld-%02x%02x%02x%02x%02x%02x", static_cast<long>(::getpid()), bytes[0],
                  bytes[1], bytes[2], bytes[3], bytes[4], bytes[5]);
    path = TemporaryPrefix(databasePath) + suffix;
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    // Only a name already taken is worth another try; other errors go to the caller in errno.
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

// Copies the existing database into the new file through SQLite, so that a
// database in the middle of a transaction is copied as committed.
bool CopyDatabase(const std::string& from, const std::string& to, std::string& why) {
  // Both start as null because closing a null handle does nothing, which lets every branch share
  // the closes at the end.
  sqlite3* source = nullptr;
  sqlite3* dest = nullptr;
  bool ok = false;
  if (sqlite3_open_v2(from.c_str(), &source, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    why = "cannot open the existing database " + from + ": " + (source ? sqlite3_errmsg(source) : "out of memory");
  } else if (sqlite3_open(to.c_str(), &dest) != SQLITE_OK) {
    why = "cannot open " + to + ": " + (dest ? sqlite3_errmsg(dest) : "out of memory");
  } else if (sqlite3_backup* backup = sqlite3_backup_init(dest, "main", source, "main")) {
    // -1 copies all pages in one step, so anything but SQLITE_DONE means the copy is not whole.
    const int rc = sqlite3_backup_step(backup, -1);
    sqlite3_backup_finish(backup);
    ok = rc == SQLITE_DONE;
    if (!ok) why = "cannot copy the existing database " + from + ": " + sqlite3_errstr(rc);
  } else {
    why = "cannot copy the existing database " + from + ": " + sqlite3_errmsg(dest);
  }
  sqlite3_close(dest);
  sqlite3_close(source);
  return ok;
}

bool SyncPath(const std::string& path, int flags) {
  const int fd = ::open(path.c_str(), flags | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::fsync(fd) == 0;
  ::close(fd);
  return ok;
}
}  // namespace

bool BuildDatabaseFile(const std::string& scriptPath, const std::string& databasePath, std::string& why) {
  // Must come before CreateTemporary: the new file has the same prefix and would be swept away
  // too.
  RemoveStaleTemporaries(databasePath);
  std::string temporary;
  const int fd = CreateTemporary(databasePath, temporary);
  if (fd < 0) {
    why = "cannot create a temporary file beside " + databasePath + ": " + SystemReason(errno);
    return false;
  }
  bool ok = true;
  struct stat existing {};
  if (::stat(databasePath.c_str(), &existing) == 0) {
    // The new file keeps the permissions of the one it replaces.
    ::fchmod(fd, existing.st_mode & 07777);
    ::close(fd);
    ok = CopyDatabase(databasePath, temporary, why);
  } else {
    ::close(fd);
  }
  // After a failed copy the script is not run, and the copy's reason stays in `why`.
  ok = ok && RunScript(scriptPath, temporary, &why);
  // Written through to the disk before it takes the real name, so that a
  // power loss cannot leave an empty file there.
  if (ok && !SyncPath(temporary, O_RDONLY)) {
    why = "cannot write " + temporary + " to the disk: " + SystemReason(errno);
    ok = false;
  }
  // The temporary lies in the same folder, so the rename stays on one file system and replaces the
  // old file atomically.
  if (ok && ::rename(temporary.c_str(), databasePath.c_str()) != 0) {
    why = "cannot replace " + databasePath + ": " + SystemReason(errno);
    ok = false;
  }
  if (!ok) {
    ::unlink(temporary.c_str());
    ::unlink((temporary + "-journal").c_str());
    return false;
  }
  // Syncing the folder makes the rename itself durable. Its result is ignored, as the new database
  // is already in place.
  const fs::path target(databasePath);
  SyncPath(target.has_parent_path() ? target.parent_path().string() : ".", O_RDONLY | O_DIRECTORY);
  return true;
}

int CreateOutputFolder(const std::string& folder) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (!ec || std::filesystem::is_directory(folder)) return 0;
  // Printed without a newline; the caller's message begins with one.
  std::printf("%d", ec.value());
  return ec.value();
}

std::string InstanceLockPath() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  // An empty variable counts as unset. Builds exclude each other only if they arrive at the same
  // path.
  if (runtime && *runtime) return std::string(runtime) + "/TaviroFamilyDatabase.lock";
  return "/tmp/TaviroFamilyDatabase-" + std::to_string(getuid()) + ".lock";
}

int AcquireInstanceLock() {
  const int fd = open(InstanceLockPath().c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return SEEDMAKER_FAILED;
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    // errno is read before close, which may overwrite it.
    const bool held = errno == EWOULDBLOCK;
    close(fd);
    return held ? SEEDMAKER_RUNNING : SEEDMAKER_FAILED;
  }
  // The lock lives as long as this descriptor. The kernel drops it when a build is killed, so a
  // lock file left behind blocks nobody.
  return fd;
}

void ReleaseInstanceLock(int fd) {
  if (fd < 0) return;
  flock(fd, LOCK_UN);
  close(fd);
}

namespace {
const char kUsage[] =
    "usage: seedmaker [output folder]\n"
    "Builds ComponentDatabase.db in the output folder (made when missing; default:\n"
    "the current folder) from the script Database.SQL in the current folder.\n"
    "Exit code 1 done, -1 (255) failed, -2 (254) another build is running.\n";
}  // namespace

int BuildDatabase(int argc, const char* const* argv) {
  // An argument that begins with "-" is never a folder name.
  for (int i = 1; i < argc; ++i) {
    // Options are handled before the lock is taken, so help works during another build.
    const std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (!arg.empty() && arg[0] == '-') {
      std::fprintf(stderr, "seedmaker: unknown option %s\n%s", arg.c_str(), kUsage);
      return SEEDMAKER_FAILED;
    }
  }
  // More than one folder: the database is built in the current folder, as
  // without one; the usage says what was meant.
  if (argc > 2) std::fputs(kUsage, stderr);
  const int lock = AcquireInstanceLock();
  if (lock == SEEDMAKER_RUNNING) {
    std::fprintf(stderr, "seedmaker: another build is running (%s)\n", InstanceLockPath().c_str());
  } else if (lock < 0) {
    std::fprintf(stderr, "seedmaker: cannot make the lock file %s\n", InstanceLockPath().c_str());
  }
  // The negative lock results double as exit codes.
  if (lock < 0) return lock;
  int result = SEEDMAKER_FAILED;
  try {
    std::string database = "ComponentDatabase.db";
    if (argc == 2) {
      if (const int error = CreateOutputFolder(argv[1]); error != 0) {
        std::fprintf(stderr, "\nseedmaker: cannot create the folder %s: %s\n", argv[1],
                     std::generic_category().message(error).c_str());
        // This return skips the release at the end, so it gives up the lock itself.
        ReleaseInstanceLock(lock);
        return SEEDMAKER_FAILED;
      }
      database = std::string(argv[1]) + "/" + "ComponentDatabase.db";
    }
    std::string why;
    result = BuildDatabaseFile("Database.SQL", database, why) ? SEEDMAKER_OK : SEEDMAKER_FAILED;
    if (result != SEEDMAKER_OK) std::fprintf(stderr, "seedmaker: %s\n", why.c_str());
  } catch (...) {
    // Catching here keeps an exception from skipping the release below.
    std::fprintf(stderr, "seedmaker: out of memory\n");
    result = SEEDMAKER_FAILED;
  }
  ReleaseInstanceLock(lock);
  return result;
}

}  // namespace seedmaker
