// Decisions of the editor shell that need no window: the command line and
// the text forwarded to a running instance, document titles, which files
// the recent-file list takes, the session-end state, the order of the close
// sequence and the folders the editor works in.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

// ---- command line ----
struct tagCommandLine {
  std::string fileToOpen;    // empty: nothing to open
  bool showSplash = true;    // cleared by "--no-splash"
  std::string argumentText;  // the arguments after the program name, joined by blanks
  std::vector<std::string> unknownSwitches;  // "-..." arguments the editor does not know
};
// What "--help" prints, and wrong arguments on standard error.
extern const char kEditorUsage[];
// args: the arguments after the program's name. Switches start with "-";
// the first other argument names the project to open.
tagCommandLine ParseCommandLine(const std::vector<std::string>& args);
// The text a second start hands to the first instance: at most 259 bytes.
std::string ForwardedArgumentText(const std::string& argumentText);
// The file a forwarded text names (leading switches, surrounding blanks and
// quotes dropped); empty when the text names none.
std::string FileFromForwardedText(const std::string& text);
// What a second start hands over: the file its command line names, made
// absolute against the folder the second start runs in (the running editor
// works in another); without a file, the argument text cut as above. A path
// is never cut: a shortened path names another file.
std::string ForwardedOpenText(const tagCommandLine& line,
                              const std::filesystem::path& currentFolder);

// ---- extender discovery ----
// Starts the discovery program "linkscout" of the installation whose program
// folder is given (<prefix>/share/kelvora-plus, the program in <prefix>/bin;
// else the one on the search path) with the maker word "veltrin", the
// program folder as its current folder. The program and its argument go as
// an argument vector, never as one command line, so any folder name works.
// The process id, or -1 when it could not be started. Nobody waits for it.
long StartExtenderDiscovery(const std::filesystem::path& programFolder);

// ---- titles ----
// "<model> - <title>" with a model, else the title.
std::string MakeDocumentTitle(const std::string& modelName, const std::string& title);
// The shown title with a final "*" added (modified) or removed.
std::string ApplyModifiedMark(const std::string& shown, bool modified);
// The file name of a path ("/a/b/x.jvf" -> "x.jvf"); either separator.
std::string FileTitleOf(const std::string& path);
// "<folder>/Untitled<n>"; the folder may be empty.
std::string UntitledPath(const std::string& folder, int number);
// ".jvf" appended unless the name ends with it (case ignored).
std::string ProjectFileName(const std::string& chosen);
// The folder part of a path (before the last separator), either separator.
std::string FolderOf(const std::string& path);
bool EqualNoCase(const std::string& a, const std::string& b);

// ---- recent files ----
// The recent-file list takes every path except the system configuration and
// the recovery project.
bool AcceptsRecentFile(const std::string& path, const std::filesystem::path& programFolder,
                       const std::filesystem::path& workingFolder);

// ---- session end ----
// 0 nothing pending, 1 log-off pending, 2 shut-down pending, 3 a save runs,
// 4 a save runs and a log-off is pending, 5 a save runs and a shut-down is
// pending, -1 the end of the session is under way.
class CSessionEndState {
 public:
  enum enumQuery { QUERY_ALLOW, QUERY_REFUSE, QUERY_REFUSE_AND_CLOSE };
  int Get() const { return m_state; }
  void Set(int state) { m_state = state; }
  bool IsSaveRunning() const { return m_state >= 3; }
  void BeginSave();  // 0, 1, 2 -> 3, 4, 5
  // 3, 4, 5 -> 0, 1, 2; true when a close asked during the save waits for
  // it (the caller runs the close now).
  bool EndSave();
  // A close of the main window: false while a save runs (the close is
  // remembered and runs when the save has ended).
  bool RequestClose();
  // A query of the session end. The stash (last save folder moved aside)
  // runs once per session end, not at every query.
  enumQuery Query(bool logoff, const std::function<void()>& stash);
  // After the close: the pending session action (1 log-off, 2 shut-down,
  // 0 none); a pending action moves the state to -1.
  int TakePendingAction();
  bool IsSessionEnding() const { return m_ending; }
  // The session manager called the end of the session off: nothing is
  // pending any more (a save that runs goes on), and the next end stores
  // the last save folder aside again. False when no session end was
  // pending (the caller then has nothing to undo).
  bool CallOff();

 private:
  int m_state = 0;
  bool m_ending = false;
  bool m_stashed = false;
  bool m_closeDeferred = false;
};

// ---- close sequence ----
// What the main window's close does, step by step; the frame implements it,
// tests record the order.
class ICloseSteps {
 public:
  virtual ~ICloseSteps() = default;
  virtual bool SaveAllModified() = 0;  // false: the close stops here
  virtual void CloseHelpWindow() = 0;
  virtual void SaveToolbarState() = 0;
  virtual void DestroyToolWindows() = 0;
  virtual void ShowClosingStatus() = 0;
  virtual void WaitForGalleryLoader() = 0;
  virtual void DestroyGallery() = 0;
  virtual void CloseDocumentsAndWindow() = 0;
  virtual void StopDatabaseLoader() = 0;  // only while it still runs
  virtual void DestroyDatabase() = 0;
  virtual void RunPendingSessionAction(int action) = 0;
};
// Runs the steps in their order; false when the save question was refused
// (nothing else ran).
bool RunCloseSequence(ICloseSteps& steps, CSessionEndState& session, bool databaseLoaderRunning);

// What the application's exit does after the main window has closed.
class IExitSteps {
 public:
  virtual ~IExitSteps() = default;
  virtual void DeleteClipboard() = 0;
  virtual void CloseGalleryConnection() = 0;
  virtual void DestroySingletons() = 0;  // data factory, picture worker, painters
  virtual void DestroyPropertySheets() = 0;
  virtual void CloseLog() = 0;
};
void RunExitSequence(IExitSteps& steps);

// ---- folders ----
struct tagAppFolders {
  std::filesystem::path programFolder;  // data the programs ship
  std::filesystem::path workingFolder;  // everything the editor writes
};
// The program folder: FindProgramFolder (misc/AppFolders.h), with the build
// tree's staged data as the fallback. The working folder is WorkingFolder()
// (misc/AppFolders.h), created; never the program folder.
tagAppFolders ResolveAppFolders(const std::filesystem::path& executable,
                                const std::filesystem::path& fallbackProgramFolder);
std::filesystem::path UserDataFolder();
bool IsWritableFolder(const std::filesystem::path& folder);

// A new user's settings: when a settings key is missing, the installed
// defaults ("registry-defaults.ini" in the program folder) are copied into
// the user's settings file. False (with a reason) when the defaults cannot
// be read or copied.
bool SeedRegistryDefaults(const std::filesystem::path& registryFile,
                          const std::filesystem::path& defaultsFile, const std::string& settingsKey,
                          const std::string& commonKey, std::string& error);

// Copies the shipped gallery into the working folder once (a user's own
// gallery is never replaced).
bool SeedWorkingGallery(const std::filesystem::path& programFolder,
                        const std::filesystem::path& workingFolder);

// ---- where a window first shows
struct tagScreenRect {
  int x = 0, y = 0, width = 0, height = 0;
};
// A window is left where it is unless it sits at the screen's corner (the
// place a window system without a window manager gives every new window,
// and the place a tool window with no stored position comes up at). It
// then goes over its anchor (its owner, else the main window): centred on
// it, kept inside the work area. Returns whether the window moves, and to
// where.
bool PlaceAtFirstShow(const tagScreenRect& window, const tagScreenRect& anchor,
                      const tagScreenRect& workArea, int& x, int& y);
