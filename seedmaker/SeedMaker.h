// The component database builder: runs the SQL script "Database.SQL" into
// "ComponentDatabase.db", statement by statement, as an interactive SQL shell
// splits them.
#pragma once

#include <string>

namespace seedmaker {

constexpr int SEEDMAKER_OK = 1;
constexpr int SEEDMAKER_FAILED = -1;
constexpr int SEEDMAKER_RUNNING = -2;

// True when the text holds only white space and comments.
bool IsAllWhiteSpace(const char* text);
// True for a line that is "/" or "go" (any case) followed only by white space
// and comments.
bool IsCommandTerminator(const char* line);
// Runs the script into the database; false on any failure, with the reason
// in `why` when given.
bool RunScript(const std::string& scriptPath, const std::string& databasePath,
               std::string* why = nullptr);
// Builds the database file at `databasePath` from the script without ever
// leaving a partial file under that name: the work goes into a temporary
// file beside it (a copy of the existing database, if there is one, which the
// script then runs into) that replaces it only once the whole script ran. On
// failure the previous file is untouched and `why` says what went wrong.
// Temporary files that earlier, killed builds left in the folder are removed.
bool BuildDatabaseFile(const std::string& scriptPath, const std::string& databasePath,
                       std::string& why);
// The prefix of the temporary files building `databasePath` uses.
std::string TemporaryPrefix(const std::string& databasePath);
// Creates the folder with its parents; 0 on success or when it exists, else
// an error number (which is printed).
int CreateOutputFolder(const std::string& folder);

// Single instance: a lock file stands where the named mutex stood. Returns
// the descriptor, -2 when another instance holds it, -1 when it cannot be
// made.
int AcquireInstanceLock();
void ReleaseInstanceLock(int fd);
std::string InstanceLockPath();

// The whole program: arguments as main gets them; the exit code.
int BuildDatabase(int argc, const char* const* argv);

}  // namespace seedmaker
