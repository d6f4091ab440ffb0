// The shell's decisions without a window: command line and forwarding,
// titles, recent files, the session-end state, the close order, folders and
// the first start's settings.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>

#include "ShellTestHost.h"
#include "framework/shell/core/SessionEnd.h"
#include "framework/shell/core/ShellCore.h"
#include "misc/AppFolders.h"
#include "misc/StagingFolder.h"
#include "registry/Registry.h"

namespace fs = std::filesystem;

namespace {

TEST(CommandLine, FileSwitchesAndForwardedText) {
  struct Case {
    std::vector<std::string> args;
    std::string file;
    bool splash;
    std::vector<std::string> unknown;
  } cases[] = {
      {{}, "", true, {}},
      {{"/p/a.jvf"}, "/p/a.jvf", true, {}},
      {{"--no-splash", "/p/b.jvf", "/p/c.jvf"}, "/p/b.jvf", false, {}},
      {{"--sync", "x.jvf"}, "x.jvf", true, {"--sync"}},
      {{"-n", "--open-me.jvf"}, "", false, {"--open-me.jvf"}},
  };
  for (const Case& c : cases) {
    tagCommandLine line = ParseCommandLine(c.args);
    EXPECT_EQ(line.fileToOpen, c.file);
    EXPECT_EQ(line.showSplash, c.splash);
    EXPECT_EQ(line.unknownSwitches, c.unknown);
  }
  EXPECT_EQ(ParseCommandLine({"a", "b"}).argumentText, "a b");

  std::string longText(300, 'x');
  EXPECT_EQ(ForwardedArgumentText(longText), std::string(259, 'x'));
  EXPECT_EQ(ForwardedArgumentText("short"), "short");
  EXPECT_EQ(FileFromForwardedText("  \"/p/my file.jvf\" "), "/p/my file.jvf");
  EXPECT_EQ(FileFromForwardedText("   "), "");
  EXPECT_EQ(FileFromForwardedText("--no-splash /p/with blank.jvf"), "/p/with blank.jvf");
  EXPECT_EQ(FileFromForwardedText("--no-splash"), "");
}

// A second start hands over the path of the file it names as it stands in
// the folder the start was typed in, whole; with no file, its switches.
TEST(CommandLine, ASecondStartHandsOverItsFilesWholePath) {
  const std::filesystem::path here = "/home/user/projects";
  const std::string deep = std::string(300, 'd') + "/one.jvf";
  struct Case {
    std::vector<std::string> args;
    std::string forwarded;
  };
  const Case cases[] = {
      {{"one.jvf"}, "/home/user/projects/one.jvf"},
      {{"--no-splash", "one.jvf"}, "/home/user/projects/one.jvf"},
      {{"sub/../one.jvf"}, "/home/user/projects/one.jvf"},
      {{"../other/two.jvf"}, "/home/user/other/two.jvf"},
      {{"/elsewhere/three.jvf"}, "/elsewhere/three.jvf"},
      {{"my project.jvf"}, "/home/user/projects/my project.jvf"},
      {{deep}, "/home/user/projects/" + deep},
      {{}, ""},
      {{"--no-splash"}, "--no-splash"},
  };
  for (const Case& c : cases) {
    const std::string forwarded = ForwardedOpenText(ParseCommandLine(c.args), here);
    EXPECT_EQ(forwarded, c.forwarded);
    // The running editor finds the same file in what it receives.
    if (!c.args.empty() && c.args.back()[0] != '-') {
      EXPECT_EQ(FileFromForwardedText(forwarded), c.forwarded);
    }
  }
}

TEST(Titles, ModelTitleMarkAndNames) {
  EXPECT_EQ(MakeDocumentTitle("TX1400", "Untitled1"), "TX1400 - Untitled1");
  EXPECT_EQ(MakeDocumentTitle("", "x.jvf"), "x.jvf");
  EXPECT_EQ(ApplyModifiedMark("T", true), "T*");
  EXPECT_EQ(ApplyModifiedMark("T*", true), "T*");
  EXPECT_EQ(ApplyModifiedMark("T*", false), "T");
  EXPECT_EQ(ApplyModifiedMark("T", false), "T");
  EXPECT_EQ(FileTitleOf("/a/b/x.jvf"), "x.jvf");
  EXPECT_EQ(FileTitleOf("C:\\a\\y.jvf"), "y.jvf");
  EXPECT_EQ(FolderOf("/a/b/x.jvf"), "/a/b");
  EXPECT_EQ(UntitledPath("", 2), "/Untitled2");
  EXPECT_EQ(ProjectFileName("/p/name"), "/p/name.jvf");
  EXPECT_EQ(ProjectFileName("/p/name.JVF"), "/p/name.JVF");
}

TEST(RecentFiles, SystemConfigurationAndRecoveryAreNeverListed) {
  fs::path program = "/opt/kp/share/kelvora-plus", work = "/home/u/work";
  EXPECT_TRUE(AcceptsRecentFile("/home/u/a.jvf", program, work));
  EXPECT_FALSE(AcceptsRecentFile((program / "SystemPage.cfg").string(), program, work));
  EXPECT_FALSE(AcceptsRecentFile((program / "SYSTEMPAGE.CFG").string(), program, work));
  EXPECT_FALSE(AcceptsRecentFile((work / "RECOVERY" / "Recovery.jvf").string(), program, work));
  EXPECT_FALSE(AcceptsRecentFile("", program, work));
}

TEST(SessionEnd, QueriesWhileIdleAndWhileSaving) {
  int stashes = 0;
  auto stash = [&] { ++stashes; };
  {
    CSessionEndState s;
    EXPECT_EQ(s.Query(true, stash), CSessionEndState::QUERY_REFUSE_AND_CLOSE);
    EXPECT_EQ(s.Get(), 1);
    EXPECT_TRUE(s.IsSessionEnding());
    // Further queries are refused until the editor has closed.
    EXPECT_EQ(s.Query(true, stash), CSessionEndState::QUERY_REFUSE);
    EXPECT_EQ(s.TakePendingAction(), 1);
    EXPECT_EQ(s.Get(), -1);
    EXPECT_EQ(s.Query(true, stash), CSessionEndState::QUERY_ALLOW);
    // The last save folder is stashed once per session end, not per query.
    EXPECT_EQ(stashes, 1);
  }
  {
    CSessionEndState s;
    s.BeginSave();
    EXPECT_EQ(s.Get(), 3);
    EXPECT_EQ(s.Query(false, stash), CSessionEndState::QUERY_REFUSE_AND_CLOSE);
    EXPECT_EQ(s.Get(), 5);
    // The close that the query starts waits for the save.
    EXPECT_FALSE(s.RequestClose());
    EXPECT_TRUE(s.EndSave());
    EXPECT_EQ(s.Get(), 2);
    EXPECT_TRUE(s.RequestClose());
    EXPECT_EQ(s.TakePendingAction(), 2);
  }
  {
    CSessionEndState s;
    s.BeginSave();
    EXPECT_FALSE(s.EndSave());
    EXPECT_EQ(s.Get(), 0);
    EXPECT_EQ(s.TakePendingAction(), 0);
  }
}

// The session manager calls a logout off: nothing stays pending, a save
// that runs goes on, and the next session end stashes the folder again.
TEST(SessionEnd, ACalledOffEndLeavesNothingPending) {
  int stashes = 0;
  auto stash = [&] { ++stashes; };
  CSessionEndState idle;
  EXPECT_FALSE(idle.CallOff()) << "nothing was pending";
  ASSERT_EQ(idle.Query(true, stash), CSessionEndState::QUERY_REFUSE_AND_CLOSE);
  EXPECT_TRUE(idle.CallOff());
  EXPECT_EQ(idle.Get(), 0);
  EXPECT_FALSE(idle.IsSessionEnding());
  EXPECT_EQ(idle.TakePendingAction(), 0) << "a later close ends no session";
  EXPECT_EQ(idle.Query(true, stash), CSessionEndState::QUERY_REFUSE_AND_CLOSE);
  EXPECT_EQ(stashes, 2);

  CSessionEndState saving;
  saving.BeginSave();
  ASSERT_EQ(saving.Query(false, stash), CSessionEndState::QUERY_REFUSE_AND_CLOSE);
  EXPECT_EQ(saving.Get(), 5);
  EXPECT_TRUE(saving.CallOff());
  EXPECT_EQ(saving.Get(), 3);
  EXPECT_FALSE(saving.EndSave()) << "no close waits for the save";
  EXPECT_EQ(saving.Get(), 0);
}

// What the editor answers a save request of the session manager.
TEST(SessionEnd, SaveRequestsAskOnlyAtAShutdownThatAllowsQuestions) {
  struct tagCase {
    bool shutdown;
    int style;
    bool modified;
    ESaveYourselfReply reply;
  };
  const tagCase cases[] = {
      {false, INTERACT_ANY, true, ESaveYourselfReply::DONE},  // a checkpoint
      {false, INTERACT_NONE, true, ESaveYourselfReply::DONE},
      {true, INTERACT_ANY, false, ESaveYourselfReply::DONE},  // nothing to lose
      {true, INTERACT_NONE, false, ESaveYourselfReply::DONE},
      {true, INTERACT_ANY, true, ESaveYourselfReply::ASK_USER},
      {true, INTERACT_ERRORS, true, ESaveYourselfReply::KEEP_COPIES},  // a question is no error
      {true, INTERACT_NONE, true, ESaveYourselfReply::KEEP_COPIES},
  };
  for (const tagCase& c : cases)
    EXPECT_EQ(DecideSaveYourself(c.shutdown, c.style, c.modified), c.reply)
        << c.shutdown << " " << c.style << " " << c.modified;
}

TEST(SessionEnd, CopiesAreNamedAfterTheirProjectsWithoutClashes) {
  struct tagCase {
    const char* title;
    std::vector<std::string> taken;
    const char* name;
  };
  const tagCase cases[] = {
      {"Den.jvf", {}, "Den.jvf"},
      {"Den.jvf*", {}, "Den.jvf"},
      {"Untitled1", {}, "Untitled1.jvf"},
      {"Den.JVF", {}, "Den.jvf"},
      {"Den.jvf", {"den.jvf"}, "Den (2).jvf"},
      {"Den.jvf", {"Den.jvf", "Den (2).jvf"}, "Den (3).jvf"},
      {"a/b\\c.jvf", {}, "a_b_c.jvf"},
      {"..hidden.jvf", {}, "hidden.jvf"},
      {"", {}, "Untitled.jvf"},
      {"*", {"Untitled.jvf"}, "Untitled (2).jvf"},
      {"tab\there.jvf", {}, "tab_here.jvf"},
  };
  for (const tagCase& c : cases) EXPECT_EQ(UnsavedCopyName(c.title, c.taken), c.name) << c.title;
  const std::string longName = UnsavedCopyName(std::string(400, 'x'), {});
  EXPECT_EQ(longName, std::string(200, 'x') + ".jvf");
}

// The next start asks about each copy: Yes opens it and deletes it once
// it is open, No deletes it, Cancel keeps it; a copy that does not open
// stays. Hidden files and other names are no copies.
TEST(SessionEnd, TheOfferOfCopiesKeepsWhatDidNotOpen) {
  const fs::path dir = shelltest::TestRoot("unsaved_offer");
  for (const char* name : {"A.jvf", "B.jvf", "C.jvf", "D.jvf", ".E.jvf.kp-tmp.1.ab", "notes.txt"})
    std::ofstream(dir / name) << "x";
  fs::create_directories(dir / "F.jvf");
  std::vector<std::string> asked;
  std::vector<std::string> opened;
  const std::map<std::string, int> answers = {
      {"A.jvf", 6}, {"B.jvf", 7}, {"C.jvf", 2}, {"D.jvf", 6}};
  const int count = OfferUnsavedCopies(
      dir,
      [&](const std::string& name) {
        asked.push_back(name);
        return answers.at(name);
      },
      [&](const fs::path& copy) {
        opened.push_back(copy.filename().string());
        return copy.filename() == "A.jvf";  // D.jvf does not open
      });
  EXPECT_EQ(count, 1);
  EXPECT_EQ(asked, (std::vector<std::string>{"A.jvf", "B.jvf", "C.jvf", "D.jvf"}));
  EXPECT_EQ(opened, (std::vector<std::string>{"A.jvf", "D.jvf"}));
  std::set<std::string> left;
  for (const auto& e : fs::directory_iterator(dir)) left.insert(e.path().filename().string());
  EXPECT_EQ(left,
            (std::set<std::string>{"C.jvf", "D.jvf", ".E.jvf.kp-tmp.1.ab", "notes.txt", "F.jvf"}));
  // A missing folder offers nothing.
  EXPECT_EQ(
      OfferUnsavedCopies(
          dir / "none", [](const std::string&) { return 6; }, [](const fs::path&) { return true; }),
      0);
}

class CRecordingSteps : public ICloseSteps, public IExitSteps {
 public:
  std::vector<std::string> calls;
  bool agree = true;
  int action = -5;
  bool SaveAllModified() override {
    calls.push_back("save");
    return agree;
  }
  void CloseHelpWindow() override { calls.push_back("help"); }
  void SaveToolbarState() override { calls.push_back("toolbars"); }
  void DestroyToolWindows() override { calls.push_back("tools"); }
  void ShowClosingStatus() override { calls.push_back("status"); }
  void WaitForGalleryLoader() override { calls.push_back("wait-gallery"); }
  void DestroyGallery() override { calls.push_back("gallery"); }
  void CloseDocumentsAndWindow() override { calls.push_back("documents"); }
  void StopDatabaseLoader() override { calls.push_back("stop-db"); }
  void DestroyDatabase() override { calls.push_back("db"); }
  void RunPendingSessionAction(int a) override {
    calls.push_back("session");
    action = a;
  }
  void DeleteClipboard() override { calls.push_back("clipboard"); }
  void CloseGalleryConnection() override { calls.push_back("connection"); }
  void DestroySingletons() override { calls.push_back("singletons"); }
  void DestroyPropertySheets() override { calls.push_back("properties"); }
  void CloseLog() override { calls.push_back("log"); }
};

TEST(CloseSequence, RunsInOrderAndStopsWhenTheSaveQuestionIsRefused) {
  CSessionEndState session;
  CRecordingSteps steps;
  steps.agree = false;
  EXPECT_FALSE(RunCloseSequence(steps, session, true));
  EXPECT_EQ(steps.calls, std::vector<std::string>{"save"});

  steps.calls.clear();
  steps.agree = true;
  session.Query(true, {});
  EXPECT_TRUE(RunCloseSequence(steps, session, true));
  EXPECT_EQ(steps.calls,
            (std::vector<std::string>{"save", "help", "toolbars", "tools", "status", "wait-gallery",
                                      "gallery", "documents", "stop-db", "db", "session"}));
  EXPECT_EQ(steps.action, 1);

  steps.calls.clear();
  CSessionEndState idle;
  EXPECT_TRUE(RunCloseSequence(steps, idle, false));
  EXPECT_EQ(std::count(steps.calls.begin(), steps.calls.end(), "stop-db"), 0);
  EXPECT_EQ(steps.action, 0);

  steps.calls.clear();
  RunExitSequence(steps);
  EXPECT_EQ(steps.calls, (std::vector<std::string>{"clipboard", "connection", "singletons",
                                                   "properties", "log"}));
}

TEST(Folders, ProgramAndWorkingFolders) {
  fs::path root = shelltest::TestRoot("folders");
  fs::path prefix = root / "prefix";
  fs::create_directories(prefix / "bin");
  fs::create_directories(prefix / "share" / "kelvora-plus");
  ::unsetenv("KP_PROGRAM_FOLDER");
  ::unsetenv("KP_WORKING_FOLDER");
  tagAppFolders f = ResolveAppFolders(prefix / "bin" / "kelvora-plus", root / "fallback");
  EXPECT_EQ(f.programFolder, fs::weakly_canonical(prefix / "share" / "kelvora-plus"));
  // Even a writable program folder (a user's own prefix) is never the
  // working folder: the user's data folder is.
  EXPECT_NE(f.workingFolder, f.programFolder);
  const char* xdg = std::getenv("XDG_DATA_HOME");
  const std::string savedXdg = xdg ? xdg : "";
  ::setenv("XDG_DATA_HOME", (root / "xdg").c_str(), 1);
  f = ResolveAppFolders(prefix / "bin" / "kelvora-plus", root / "fallback");
  EXPECT_EQ(f.workingFolder, root / "xdg" / "Veltrin" / "Veltrin Kelvora Plus");
  EXPECT_TRUE(fs::is_directory(f.workingFolder));
  if (xdg)
    ::setenv("XDG_DATA_HOME", savedXdg.c_str(), 1);
  else
    ::unsetenv("XDG_DATA_HOME");

  ::setenv("KP_WORKING_FOLDER", (root / "work").c_str(), 1);
  f = ResolveAppFolders(root / "elsewhere" / "kelvora-plus", root / "fallback");
  EXPECT_EQ(f.programFolder, root / "fallback");
  EXPECT_EQ(f.workingFolder, root / "work");
  EXPECT_TRUE(fs::is_directory(root / "work"));
  ::unsetenv("KP_WORKING_FOLDER");
}

TEST(FirstStart, SettingsDefaultsAreCopiedOnceAndKeepTheUsersValues) {
  fs::path root = shelltest::TestRoot("first_start");
  const std::string settings = "Software\\Veltrin\\Veltrin Kelvora Plus\\1.0.9.0\\Settings";
  const std::string common = "Software\\Veltrin\\CommonDB\\";
  fs::path defaults = root / "registry-defaults.ini";
  {
    registry::CRegistry d(defaults);
    ASSERT_EQ(d.WriteNumber(settings, "Log Level", 15), registry::RegResult::Ok);
    ASSERT_EQ(d.WriteText(common, "Database Path", "/db"), registry::RegResult::Ok);
  }
  fs::path user = root / "user.ini";
  std::string error;
  EXPECT_FALSE(SeedRegistryDefaults(user, root / "missing.ini", settings, common, error));
  EXPECT_FALSE(error.empty());
  EXPECT_TRUE(SeedRegistryDefaults(user, defaults, settings, common, error)) << error;
  registry::CRegistry u(user);
  std::uint32_t level = 0;
  EXPECT_EQ(u.ReadNumber(settings, "Log Level", level), registry::RegResult::Ok);
  EXPECT_EQ(level, 15u);
  // A user's own value survives a later start.
  u.WriteNumber(settings, "Log Level", 4);
  EXPECT_TRUE(SeedRegistryDefaults(user, defaults, settings, common, error));
  u.ReadNumber(settings, "Log Level", level);
  EXPECT_EQ(level, 4u);
}

TEST(FirstStart, ShippedGalleryIsCopiedIntoTheWorkingFolderOnce) {
  fs::path root = shelltest::TestRoot("gallery_seed");
  std::ofstream(root / "x") << "";
  fs::create_directories(root / "program" / "Gallery" / "Bitmaps");
  std::ofstream(root / "program" / "Gallery" / "Gallery.dat") << "shipped";
  std::ofstream(root / "program" / "Gallery" / "Bitmaps" / "a.png") << "png";
  EXPECT_TRUE(SeedWorkingGallery(root / "program", root / "work"));
  EXPECT_TRUE(fs::exists(root / "work" / "Gallery" / "Bitmaps" / "a.png"));
  std::ofstream(root / "work" / "Gallery" / "Gallery.dat") << "mine";
  EXPECT_TRUE(SeedWorkingGallery(root / "program", root / "work"));
  std::ifstream in(root / "work" / "Gallery" / "Gallery.dat");
  std::string text;
  in >> text;
  EXPECT_EQ(text, "mine");
}

// An older version's working files in the program folder come over once;
// the installed gallery stays where the install put it, and nothing the
// working folder already holds is replaced.
// Two editors on one working folder stage in folders of their own, so that
// neither empties the other's; a folder whose editor is gone (killed, so
// that it removed nothing) goes at the next claim, and a normal exit
// leaves nothing behind.
TEST(Folders, EachRunningEditorStagesInAFolderOfItsOwn) {
  const fs::path work = shelltest::TestRoot("staging");
  const fs::path data = work / "DATA";
  int toParent[2], toChild[2];
  ASSERT_EQ(::pipe(toParent), 0);
  ASSERT_EQ(::pipe(toChild), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The other editor: claims, stages a project, says where, and waits.
    CStagingFolder other;
    std::string path;
    if (other.Claim(work)) {
      std::ofstream(other.GetPath() / "PanelCraft.xml") << "the other editor's";
      path = other.GetPath().string();
    }
    (void)!::write(toParent[1], path.c_str(), path.size() + 1);
    char go = 0;
    (void)!::read(toChild[0], &go, 1);
    ::_exit(0);
  }
  char buffer[4096] = {};
  ASSERT_GT(::read(toParent[0], buffer, sizeof buffer - 1), 1);
  const fs::path otherPath = buffer;

  CStagingFolder mine;
  std::string why;
  ASSERT_TRUE(mine.Claim(work, &why)) << why;
  EXPECT_EQ(mine.GetPath(), data / std::to_string(::getpid()));
  EXPECT_NE(mine.GetPath(), otherPath);
  EXPECT_TRUE(fs::is_empty(mine.GetPath()));
  // A running editor's folder is never taken for abandoned.
  EXPECT_EQ(CStagingFolder::RemoveAbandoned(data), 0);
  EXPECT_TRUE(fs::exists(otherPath / "PanelCraft.xml"));

  // The other editor is killed: its folder stays until the next claim.
  ASSERT_EQ(::kill(child, SIGKILL), 0);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(fs::exists(otherPath));
  CStagingFolder next;
  ASSERT_TRUE(next.Claim(work, &why)) << why;
  EXPECT_FALSE(fs::exists(otherPath));
  EXPECT_FALSE(fs::exists(otherPath.string() + ".lock"));
  EXPECT_TRUE(fs::exists(mine.GetPath()));
  EXPECT_NE(next.GetPath(), mine.GetPath());
  ::close(toParent[0]);
  ::close(toParent[1]);
  ::close(toChild[0]);
  ::close(toChild[1]);

  next.Release();
  mine.Release();
  EXPECT_TRUE(fs::is_empty(data));
}

// Another editor in a process of its own: claims its staging folder in
// `work`, stages a project there and runs until the test ends it.
class COtherEditor {
 public:
  explicit COtherEditor(const fs::path& work) {
    if (::pipe(m_toParent) != 0 || ::pipe(m_toChild) != 0) return;
    m_pid = ::fork();
    if (m_pid == 0) {
      CStagingFolder other;
      std::string path;
      if (other.Claim(work)) {
        std::ofstream(other.GetPath() / "PanelCraft.xml") << "the other editor's";
        path = other.GetPath().string();
      }
      (void)!::write(m_toParent[1], path.c_str(), path.size() + 1);
      char go = 0;
      (void)!::read(m_toChild[0], &go, 1);
      ::_exit(0);
    }
    char buffer[4096] = {};
    if (m_pid > 0 && ::read(m_toParent[0], buffer, sizeof buffer - 1) > 1) m_path = buffer;
  }
  ~COtherEditor() {
    if (m_pid > 0) {
      (void)!::write(m_toChild[1], "x", 1);
      int status = 0;
      ::waitpid(m_pid, &status, 0);
    }
    for (int fd : {m_toParent[0], m_toParent[1], m_toChild[0], m_toChild[1]})
      if (fd >= 0) ::close(fd);
  }
  COtherEditor(const COtherEditor&) = delete;
  COtherEditor& operator=(const COtherEditor&) = delete;
  // Its staging folder; empty when it claimed none.
  const fs::path& Path() const { return m_path; }

 private:
  pid_t m_pid = -1;
  int m_toParent[2] = {-1, -1};
  int m_toChild[2] = {-1, -1};
  fs::path m_path;
};

// A lock of this editor's number that it may not open (another user's
// file; here a folder of that name, which nobody can open for writing)
// sends the claim on to the next name. The shared "DATA" never becomes the
// staging folder: emptying it would wipe the other editor's project.
TEST(Folders, AClaimThatFailsTakesTheNextNameAndNeverTheSharedFolder) {
  const fs::path work = shelltest::TestRoot("staging_next");
  const fs::path data = work / "DATA";
  COtherEditor other(work);
  ASSERT_FALSE(other.Path().empty());
  const std::string pid = std::to_string(::getpid());
  ASSERT_TRUE(fs::create_directories(data / (pid + ".lock")));

  CStagingFolder mine;
  std::string why;
  ASSERT_TRUE(mine.Claim(work, &why)) << why;
  EXPECT_EQ(mine.GetPath(), data / (pid + "-1"));
  EXPECT_TRUE(fs::is_empty(mine.GetPath()));
  EXPECT_TRUE(fs::exists(other.Path() / "PanelCraft.xml"));
  // The folder that stood in the way is not this editor's to remove.
  EXPECT_TRUE(fs::is_directory(data / (pid + ".lock")));
  mine.Release();
  EXPECT_FALSE(fs::exists(data / (pid + "-1")));
  EXPECT_TRUE(fs::exists(other.Path() / "PanelCraft.xml"));
}

// When no name at all can be claimed (the folder refuses every file), the
// claim fails with the reason and nothing is removed or made.
TEST(Folders, WhenNoNameCanBeClaimedTheClaimFailsWithItsReason) {
  const fs::path work = shelltest::TestRoot("staging_none");
  const fs::path data = work / "DATA";
  fs::create_directories(data);
  std::ofstream(data / "PanelCraft.xml") << "left by an older editor";
  const std::string pid = std::to_string(::getpid());
  // Every name this process could take is a folder: none opens as a lock.
  fs::create_directories(data / (pid + ".lock"));
  for (int n = 1; n < 100; ++n)
    fs::create_directories(data / (pid + "-" + std::to_string(n) + ".lock"));
  CStagingFolder mine;
  std::string why;
  EXPECT_FALSE(mine.Claim(work, &why));
  EXPECT_FALSE(mine.IsClaimed());
  EXPECT_TRUE(mine.GetPath().empty());
  EXPECT_NE(why.find(data.string()), std::string::npos) << why;
  EXPECT_NE(why.find(".lock"), std::string::npos) << why;
  EXPECT_TRUE(fs::exists(data / "PanelCraft.xml"));
  EXPECT_FALSE(fs::exists(data / pid));
}

// The sweep of abandoned staging folders removes only what has the form of
// our own names ("<number>.lock" beside "<number>", "<number>-<n>.lock"
// beside "<number>-<n>") and whose lock nobody holds. A file named "..lock"
// once made it remove "DATA/." with everything in it.
TEST(Folders, TheSweepRemovesOnlyAbandonedNamesOfItsOwnForm) {
  const fs::path work = shelltest::TestRoot("staging_sweep");
  const fs::path data = work / "DATA";
  COtherEditor other(work);
  ASSERT_FALSE(other.Path().empty());
  const fs::path outside = work / "outside.txt";
  std::ofstream(outside) << "not in DATA";
  struct Entry {
    const char* name;
    bool folder;   // else a file
    bool removed;  // by the sweep
  } const entries[] = {
      {"..lock", false, false},   {".lock", false, false},          {"abc.lock", false, false},
      {"12x.lock", false, false}, {"-3.lock", false, false},        {"7-.lock", false, false},
      {"keep", true, false},      {"PanelCraft.xml", false, false}, {"999999.lock", false, true},
      {"999999", true, true},     {"999998-2.lock", false, true},   {"999998-2", true, true},
  };
  for (const Entry& e : entries) {
    if (e.folder) {
      fs::create_directories(data / e.name);
      std::ofstream(data / e.name / "inside.txt") << "x";
    } else {
      std::ofstream(data / e.name) << "x";
    }
  }
  // A lock that is a link is not one of ours either: its folder stays.
  fs::create_symlink(outside, data / "777.lock");
  fs::create_directories(data / "777");

  EXPECT_EQ(CStagingFolder::RemoveAbandoned(data), 2);
  for (const Entry& e : entries) EXPECT_EQ(fs::exists(data / e.name), !e.removed) << e.name;
  EXPECT_TRUE(fs::exists(data / "keep" / "inside.txt"));
  EXPECT_TRUE(fs::is_symlink(data / "777.lock"));
  EXPECT_TRUE(fs::exists(data / "777"));
  EXPECT_TRUE(fs::exists(outside));
  // The running editor's folder is never taken for abandoned.
  EXPECT_TRUE(fs::exists(other.Path() / "PanelCraft.xml"));

  // A claim sweeps the same way.
  CStagingFolder mine;
  std::string why;
  ASSERT_TRUE(mine.Claim(work, &why)) << why;
  EXPECT_TRUE(fs::exists(data / "PanelCraft.xml"));
  EXPECT_TRUE(fs::exists(data / "..lock"));
  EXPECT_TRUE(fs::exists(other.Path() / "PanelCraft.xml"));
}

TEST(Folders, OldWorkingFilesMoveOutOfTheProgramFolderOnce) {
  fs::path root = shelltest::TestRoot("old_working");
  const fs::path program = root / "program";
  const fs::path work = root / "work";
  fs::create_directories(program / "Gallery" / "Bitmaps");
  fs::create_directories(program / "RECOVERY");
  fs::create_directories(program / "Database");
  std::ofstream(program / "Message.log") << "old log";
  std::ofstream(program / "Gallery" / "Gallery.dat") << "36 bitmaps";
  std::ofstream(program / "Gallery" / "Bitmaps" / "b19.png") << "png";
  std::ofstream(program / "RECOVERY" / "a.jvf") << "project";
  std::ofstream(program / "Database" / "ComponentDatabase.db") << "mine";
  std::ofstream(program / "SystemPage.cfg") << "shipped";
  fs::create_directories(work / "DATA");

  tagMovedWorkingFiles moved = MoveOldWorkingFiles(program, work);
  EXPECT_EQ(moved.moved, (std::vector<std::string>{"Message.log", "RECOVERY", "Database", "Gallery"}));
  EXPECT_TRUE(moved.failed.empty());
  EXPECT_FALSE(fs::exists(program / "Message.log"));
  EXPECT_FALSE(fs::exists(program / "RECOVERY"));
  EXPECT_TRUE(fs::exists(work / "RECOVERY" / "a.jvf"));
  EXPECT_TRUE(fs::exists(work / "Database" / "ComponentDatabase.db"));
  EXPECT_TRUE(fs::exists(work / "Gallery" / "Bitmaps" / "b19.png"));
  EXPECT_TRUE(fs::exists(program / "Gallery" / "Gallery.dat"));  // the install's own
  EXPECT_TRUE(fs::exists(program / "SystemPage.cfg"));
  EXPECT_FALSE(fs::exists(work / "SystemPage.cfg"));

  // Without an old log there is nothing to move: a second start does nothing.
  std::ofstream(program / "Gallery" / "Gallery.dat") << "shipped again";
  EXPECT_FALSE(MoveOldWorkingFiles(program, work).Any());
  // With one, the working folder's own files win.
  std::ofstream(program / "Message.log") << "older log";
  moved = MoveOldWorkingFiles(program, work);
  EXPECT_TRUE(moved.moved.empty());
  std::ifstream in(work / "Gallery" / "Gallery.dat");
  std::string text;
  std::getline(in, text);
  EXPECT_EQ(text, "36 bitmaps");
}

}  // namespace

// Where a window comes up the first time: left alone unless at the screen's
// corner; then centred over its anchor, inside the work area.
TEST(WindowPlacement, AWindowAtTheCornerGoesOverItsAnchorInsideTheWorkArea) {
  const tagScreenRect work{0, 0, 1280, 1024};
  const tagScreenRect main{100, 50, 1000, 800};
  struct tagCase {
    tagScreenRect window;
    tagScreenRect anchor;
    bool moves;
    int x, y;
  };
  const tagCase cases[] = {
      {{0, 0, 400, 300}, main, true, 400, 300},          // centred over the main window
      {{-1, -1, 400, 300}, main, true, 400, 300},        // no position yet
      {{0, 0, 1400, 300}, main, true, 0, 300},           // wider than the screen: left edge
      {{0, 0, 400, 300}, {1000, 900, 400, 200}, true, 880, 724},  // kept on the screen
      {{0, 0, 400, 300}, {0, 0, 0, 0}, false, 0, 0},      // no anchor shown
      {{300, 200, 400, 300}, main, false, 0, 0},         // placed already: stays
      {{0, 120, 400, 300}, main, false, 0, 0},           // at the left edge only: stays
  };
  for (const tagCase& c : cases) {
    int x = 0, y = 0;
    EXPECT_EQ(PlaceAtFirstShow(c.window, c.anchor, work, x, y), c.moves)
        << c.window.x << "," << c.window.y;
    if (c.moves) {
      EXPECT_EQ(std::make_pair(x, y), std::make_pair(c.x, c.y)) << c.window.x;
    }
  }
}
