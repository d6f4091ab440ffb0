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
// Runs the script into the database; false on any failure.
bool RunScript(const std::string& scriptPath, const std::string& databasePath);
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
