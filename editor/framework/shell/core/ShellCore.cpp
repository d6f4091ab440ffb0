/*
 * Holds the shell's window-free rules as plain functions and one small state machine.
 * ParseCommandLine and ForwardedOpenText turn a second start's arguments into one text, and
 * FileFromForwardedText reads a file name back out of such a text. CSessionEndState remembers a
 * session end or a close that arrives during a save, and RunCloseSequence takes the pending action
 * from it as its last step. The remaining functions build titles and paths, prepare the working
 * folder, place a window and start the discovery program.
 */
#include "ShellCore.h"

#include <spawn.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <system_error>
#include <thread>

#include "misc/AppFolders.h"
#include "registry/Registry.h"

namespace fs = std::filesystem;

const char kEditorUsage[] =
    "usage: kelvora-plus [--no-splash] [project file]\n"
    "Starts the Kelvora Plus editor and opens the project file (.jvf) when one is\n"
    "given; when the editor already runs, the file is handed to it.\n"
    "  --no-splash, -n  start without the splash window\n"
    "  --help, -h       show this text\n";

// For "-n a.jvf b.jvf" the splash is off and a.jvf is the file; b.jvf survives only in
// argumentText, which keeps every argument, switches included.
tagCommandLine ParseCommandLine(const std::vector<std::string>& args) {
  tagCommandLine line;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (i) line.argumentText += ' ';
    line.argumentText += args[i];
    const std::string& a = args[i];
    if (a == "--no-splash" || a == "-n") {
      line.showSplash = false;
    } else if (!a.empty() && a[0] == '-') {
      // Never a file; the toolkit has taken out the switches it knows.
      line.unknownSwitches.push_back(a);
    } else if (line.fileToOpen.empty()) {
      line.fileToOpen = a;
    }
  }
  return line;
}

std::string ForwardedArgumentText(const std::string& argumentText) {
  return argumentText.substr(0, std::min<std::size_t>(argumentText.size(), 259));
}

// The text --no-splash "/a/My Den.jvf" gives /a/My Den.jvf. Only leading switches are split off at
// blanks; what follows them is taken whole, so a path with blanks works even without quotes.
std::string FileFromForwardedText(const std::string& text) {
  std::string t = text;
  auto trim = [&t] {
    std::size_t b = t.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) {
      t.clear();
      return;
    }
    std::size_t e = t.find_last_not_of(" \t\r\n");
    t = t.substr(b, e - b + 1);
  };
  trim();
  // Leading switches of the toolkit and the editor are not the file.
  while (!t.empty() && t[0] == '-') {
    std::size_t blank = t.find_first_of(" \t");
    t = blank == std::string::npos ? std::string() : t.substr(blank);
    trim();
  }
  // The length test keeps a lone quote from being taken as both the opening and the closing one.
  if (t.size() >= 2 && t.front() == '"' && t.back() == '"') t = t.substr(1, t.size() - 2);
  return t;
}

std::string ForwardedOpenText(const tagCommandLine& line, const fs::path& currentFolder) {
  if (line.fileToOpen.empty()) return ForwardedArgumentText(line.argumentText);
  const fs::path file(line.fileToOpen);
  // The path is tidied as text only, without looking at the disk: "../b.jvf" from /work/a becomes
  // /work/b.jvf, and the file need not exist.
  return (file.is_absolute() ? file : currentFolder / file).lexically_normal().string();
}

std::string MakeDocumentTitle(const std::string& modelName, const std::string& title) {
  return modelName.empty() ? title : modelName + " - " + title;
}

// Repeated calls with the same flag change nothing further, so a title never collects a second
// mark from here.
std::string ApplyModifiedMark(const std::string& shown, bool modified) {
  bool marked = !shown.empty() && shown.back() == '*';
  if (modified && !marked) return shown + "*";
  if (!modified && marked) return shown.substr(0, shown.size() - 1);
  return shown;
}

std::string FileTitleOf(const std::string& path) {
  std::size_t at = path.find_last_of("/\\");
  return at == std::string::npos ? path : path.substr(at + 1);
}

std::string FolderOf(const std::string& path) {
  std::size_t at = path.find_last_of("/\\");
  return at == std::string::npos ? std::string() : path.substr(0, at);
}

std::string UntitledPath(const std::string& folder, int number) {
  return folder + "/Untitled" + std::to_string(number);
}

bool EqualNoCase(const std::string& a, const std::string& b) {
  // The sizes are compared first because std::equal reads as many bytes from b as a has.
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
           // The bytes arrive as unsigned char because tolower is undefined for negative values
           // other than EOF.
           return std::tolower(x) == std::tolower(y);
         });
}

// "Den.JVF" stays as it is, while "Den.txt" becomes "Den.txt.jvf": another ending is not replaced.
std::string ProjectFileName(const std::string& chosen) {
  if (chosen.size() >= 4 && EqualNoCase(chosen.substr(chosen.size() - 4), ".jvf")) return chosen;
  return chosen + ".jvf";
}

bool AcceptsRecentFile(const std::string& path, const fs::path& programFolder,
                       const fs::path& workingFolder) {
  if (path.empty()) return false;
  const std::string system = (programFolder / "SystemPage.cfg").string();
  const std::string recovery = (workingFolder / "RECOVERY" / "Recovery.jvf").string();
  return !EqualNoCase(path, system) && !EqualNoCase(path, recovery);
}

// The offset of 3 keeps a pending log-off or shut-down readable during the save, so EndSave can
// restore it by subtraction. State -1 and a save already running are left alone.
void CSessionEndState::BeginSave() {
  if (m_state >= 0 && m_state <= 2) m_state += 3;
}

// The deferred close is reported once and then forgotten. For example, a shut-down query during a
// save moves 3 to 5 and RequestClose is put off; EndSave then moves 5 to 2 and returns true, and
// the close that follows finds action 2 pending.
bool CSessionEndState::EndSave() {
  if (m_state >= 3 && m_state <= 5) m_state -= 3;
  if (m_state >= 3 || !m_closeDeferred) return false;
  m_closeDeferred = false;
  return true;
}

bool CSessionEndState::RequestClose() {
  if (m_state >= 3) {
    m_closeDeferred = true;
    return false;
  }
  return true;
}

CSessionEndState::enumQuery CSessionEndState::Query(bool logoff,
                                                    const std::function<void()>& stash) {
  m_ending = true;
  // The flag is set before the call, so later queries of the same session end skip the stash until
  // CallOff clears it.
  if (!m_stashed) {
    m_stashed = true;
    if (stash) stash();
  }
  // Only the first query, in state 0 or 3, asks for a close. Further queries while an action is
  // pending are just refused, so the close is not started twice; once TakePendingAction has set
  // -1, the query is allowed.
  switch (m_state) {
    case -1:
      return QUERY_ALLOW;
    case 0:
      m_state = logoff ? 1 : 2;
      return QUERY_REFUSE_AND_CLOSE;
    case 3:
      m_state = logoff ? 4 : 5;
      return QUERY_REFUSE_AND_CLOSE;
    default:
      return QUERY_REFUSE;
  }
}

// Pending states fall back to their plain ones: 1, 2 and -1 to 0, and 4 and 5 to 3, so a running
// save still finds a state that EndSave can lower.
bool CSessionEndState::CallOff() {
  if (!m_ending) return false;
  m_ending = false;
  m_stashed = false;
  if (m_state == 1 || m_state == 2 || m_state == -1) m_state = 0;
  if (m_state == 4 || m_state == 5) m_state = 3;
  return true;
}

// States 4 and 5 give 0 here: their action can be taken only after EndSave has lowered them to 1
// or 2.
int CSessionEndState::TakePendingAction() {
  if (m_state == 1 || m_state == 2) {
    int action = m_state;
    m_state = -1;
    return action;
  }
  return 0;
}

// The save question comes first because it is the only step that can still stop the close. Loaders
// are waited for or stopped before the data they fill is destroyed, and the session action is
// taken last, when the window and its data are gone.
bool RunCloseSequence(ICloseSteps& steps, CSessionEndState& session, bool databaseLoaderRunning) {
  if (!steps.SaveAllModified()) return false;
  steps.CloseHelpWindow();
  steps.SaveToolbarState();
  steps.DestroyToolWindows();
  steps.ShowClosingStatus();
  steps.WaitForGalleryLoader();
  steps.DestroyGallery();
  steps.CloseDocumentsAndWindow();
  if (databaseLoaderRunning) steps.StopDatabaseLoader();
  steps.DestroyDatabase();
  steps.RunPendingSessionAction(session.TakePendingAction());
  return true;
}

// The log closes last, so it stays open while the other parts are taken down.
void RunExitSequence(IExitSteps& steps) {
  steps.DeleteClipboard();
  steps.CloseGalleryConnection();
  steps.DestroySingletons();
  steps.DestroyPropertySheets();
  steps.CloseLog();
}

fs::path UserDataFolder() { return WorkingFolder(); }

bool IsWritableFolder(const fs::path& folder) {
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) return false;
  // The folder's own write bit decides, also for a user whom the system
  // would let write anyway.
  fs::perms p = fs::status(folder, ec).permissions();
  // Both tests must pass: the mode bit can be set on a read-only file system, where access
  // refuses.
  return !ec && (p & fs::perms::owner_write) != fs::perms::none &&
         ::access(folder.c_str(), W_OK) == 0;
}

tagAppFolders ResolveAppFolders(const fs::path& executable, const fs::path& fallbackProgramFolder) {
  tagAppFolders f;
  std::error_code ec;
  f.programFolder = FindProgramFolder(executable, fallbackProgramFolder);
  // The user's files never live in the program folder, even a writable one:
  // an install owns that folder and a reinstall would replace them.
  f.workingFolder = WorkingFolder();
  // A failure to create the folder is not reported; the path is returned either way, so a caller
  // has to test it before relying on it.
  fs::create_directories(f.workingFolder, ec);
  return f;
}

bool SeedRegistryDefaults(const fs::path& registryFile, const fs::path& defaultsFile,
                          const std::string& settingsKey, const std::string& commonKey,
                          std::string& error) {
  registry::CRegistry user(registryFile);
  // A user who has both keys never needs the defaults file, so its absence matters only when
  // something must be copied.
  if (user.KeyExists(settingsKey) && user.KeyExists(commonKey)) return true;
  std::error_code ec;
  if (!fs::is_regular_file(defaultsFile, ec)) {
    error = "The installed settings defaults are missing: " + defaultsFile.string();
    return false;
  }
  registry::CRegistry defaults(defaultsFile);
  registry::RegResult r = user.CopyMissingFrom(defaults);
  if (r != registry::RegResult::Ok) {
    error = std::string("The settings defaults could not be copied: ") + registry::ResultText(r) +
            " " + user.LastError();
    return false;
  }
  // A copy that succeeds can still come from defaults without these keys, so both are looked up
  // again.
  if (!user.KeyExists(settingsKey) || !user.KeyExists(commonKey)) {
    error = "The settings defaults lack the editor's keys";
    return false;
  }
  return true;
}

bool SeedWorkingGallery(const fs::path& programFolder, const fs::path& workingFolder) {
  std::error_code ec;
  const fs::path target = workingFolder / "Gallery";
  // Gallery.dat marks a gallery as present. A folder without it is filled, and skip_existing
  // leaves the files already there untouched.
  if (fs::exists(target / "Gallery.dat", ec)) return true;
  const fs::path source = programFolder / "Gallery";
  // When both folders are the same there is nothing to copy from.
  if (!fs::is_directory(source, ec) || fs::equivalent(source, target, ec)) return false;
  fs::create_directories(target, ec);
  fs::copy(source, target, fs::copy_options::recursive | fs::copy_options::skip_existing, ec);
  return !ec && fs::exists(target / "Gallery.dat", ec);
}

// ---------------------------------------------------------------- placement

bool PlaceAtFirstShow(const tagScreenRect& window, const tagScreenRect& anchor,
                      const tagScreenRect& workArea, int& x, int& y) {
  if (window.x > workArea.x || window.y > workArea.y) return false;
  if (anchor.width <= 0 || anchor.height <= 0) return false;
  // A 200 x 100 window over an 800 x 600 anchor at (100, 100) goes to (400, 350).
  x = anchor.x + (anchor.width - window.width) / 2;
  y = anchor.y + (anchor.height - window.height) / 2;
  // Inside the work area; a window larger than it keeps its top-left corner
  // on the screen.
  x = std::max(workArea.x, std::min(x, workArea.x + workArea.width - window.width));
  y = std::max(workArea.y, std::min(y, workArea.y + workArea.height - window.height));
  return x != window.x || y != window.y;
}

// ----------------------------------------------------------- discovery

extern char** environ;

long StartExtenderDiscovery(const std::filesystem::path& programFolder) {
  namespace fs = std::filesystem;
  std::error_code ec;
  // From /opt/share/kelvora-plus the two parent steps lead to /opt, hence /opt/bin/linkscout.
  fs::path program = programFolder.parent_path().parent_path() / "bin" / "linkscout";
  const bool installed = fs::is_regular_file(program, ec);
  if (!installed) program = "linkscout";
  std::string file = program.string();
  std::string word = "veltrin";
  char* argv[] = {file.data(), word.data(), nullptr};
  posix_spawn_file_actions_t actions;
  if (posix_spawn_file_actions_init(&actions) != 0) return -1;
  posix_spawn_file_actions_addchdir_np(&actions, programFolder.c_str());
  // Its own process group: a signal meant for the editor's terminal does not
  // end the discovery program too.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF);
  posix_spawnattr_setpgroup(&attributes, 0);
  sigset_t defaults;
  sigemptyset(&defaults);
  // An ignored signal stays ignored in a started program, so SIGPIPE is put back to its default
  // for the child.
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  pid_t pid = -1;
  // Only posix_spawnp searches PATH, which the bare name needs; an installed program is started by
  // its full path.
  const int rc = installed ? posix_spawn(&pid, file.c_str(), &actions, &attributes, argv, environ)
                           : posix_spawnp(&pid, file.c_str(), &actions, &attributes, argv, environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return -1;
  // Reaped when it ends, so that no finished program stays behind.
  std::thread([pid] { ::waitpid(pid, nullptr, 0); }).detach();
  return static_cast<long>(pid);
}
