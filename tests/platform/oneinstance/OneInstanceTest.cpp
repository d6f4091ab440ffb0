// Where the single-instance socket lives, and that a later start never talks
// to a socket it does not own.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "oneinstance/OneInstance.h"

namespace fs = std::filesystem;

namespace {

class SocketPath : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* home = std::getenv("KP_TEST_HOME");
    base = fs::path(home ? home : "/tmp") / "oneinstance";
    fs::remove_all(base);
    fs::create_directories(base);
    if (const char* run = std::getenv("XDG_RUNTIME_DIR")) savedRuntime = run;
  }
  void TearDown() override {
    if (savedRuntime.empty())
      unsetenv("XDG_RUNTIME_DIR");
    else
      setenv("XDG_RUNTIME_DIR", savedRuntime.c_str(), 1);
    fs::remove_all(base);
  }
  // A folder whose own path is `length` bytes long.
  std::string FolderOfLength(size_t length) {
    std::string f = (base / "f").string();
    f.resize(length, 'x');
    return f;
  }
  fs::path base;
  std::string savedRuntime;
};

TEST_F(SocketPath, LiesInTheFolderWhileItFitsASocketAddress) {
  const size_t room = sizeof(sockaddr_un{}.sun_path) - 1;
  const std::string name = "app.socket";
  ASSERT_LT(base.string().size() + 3, room - name.size());
  // The last length that fits, and the first that does not.
  const std::string fits = FolderOfLength(room - name.size() - 1);
  EXPECT_EQ(OneInstanceSocketPath(fits, name), fits + "/" + name);
  const std::string over = FolderOfLength(room - name.size());
  const std::string moved = OneInstanceSocketPath(over, name);
  EXPECT_NE(moved.rfind(over, 0), 0u) << moved;
  EXPECT_LE(moved.size(), room);
}

TEST_F(SocketPath, ADeepFolderGetsAStableNameOfItsOwnInThePrivateFolder) {
  const fs::path run = base / "run";
  fs::create_directories(run);
  fs::permissions(run, fs::perms::owner_all);
  setenv("XDG_RUNTIME_DIR", run.c_str(), 1);
  const std::string a = FolderOfLength(200), b = FolderOfLength(201);
  const std::string pa = OneInstanceSocketPath(a, "app.socket");
  EXPECT_EQ(fs::path(pa).parent_path(), run);
  EXPECT_EQ(pa, OneInstanceSocketPath(a, "app.socket")) << "the same folder, the same socket";
  EXPECT_NE(pa, OneInstanceSocketPath(b, "app.socket")) << "two folders, two sockets";
  EXPECT_NE(pa, OneInstanceSocketPath(a, "other.socket")) << "two programs, two sockets";
}

TEST_F(SocketPath, WithoutARuntimeFolderAPrivateTemporaryFolderIsMade) {
  unsetenv("XDG_RUNTIME_DIR");
  const std::string p = OneInstanceSocketPath(FolderOfLength(200), "app.socket");
  ASSERT_FALSE(p.empty());
  const fs::path dir = fs::path(p).parent_path();
  EXPECT_EQ(dir.string(), "/tmp/kelvora-plus-" + std::to_string(getuid()));
  struct stat st {};
  ASSERT_EQ(lstat(dir.c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_uid, getuid());
  EXPECT_EQ(st.st_mode & 077, 0u) << "others may not enter it";
}

// A later start sends its text only to a socket of its own user; a file
// of another kind at the socket's name is never opened.
TEST_F(SocketPath, ALaterStartTalksOnlyToASocket) {
  COneInstance later(base.string(), "app.lock", "app.socket", "topic");
  EXPECT_FALSE(later.Send("nobody listens")) << "no socket at all";
  std::ofstream(base / "app.socket") << "a plain file";
  EXPECT_FALSE(later.Send("text")) << "a plain file is not a socket";
  fs::remove(base / "app.socket");
  fs::create_symlink("/dev/null", base / "app.socket");
  EXPECT_FALSE(later.Send("text")) << "a link is not followed";
}

// A socket that another user made at the name (the private folder may be
// the shared temporary one) is never connected to: the text may name the
// user's files.
TEST_F(SocketPath, ASocketOfAnotherUserIsNeverConnectedTo) {
  if (getuid() != 0) GTEST_SKIP() << "only root can give a socket to another user";
  const fs::path path = base / "app.socket";
  const int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
  ASSERT_GE(listener, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(listen(listener, 4), 0);
  ASSERT_EQ(chown(path.c_str(), 65534, 65534), 0);
  COneInstance later(base.string(), "app.lock", "app.socket", "topic");
  EXPECT_FALSE(later.Send("/home/user/secret project.jvf"));
  EXPECT_LT(accept(listener, nullptr, nullptr), 0) << "a connection reached the stranger's socket";
  close(listener);
}

// Whether a start in another process finds an instance running: a child
// makes its own check and answers by its exit code.
bool AnotherProcessFindsOneRunning(const std::string& folder) {
  const pid_t child = fork();
  if (child == 0) {
    COneInstance later(folder, "app.lock", "app.socket", "topic");
    _exit(later.IsAnotherRunning() ? 1 : 0);
  }
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) return false;
  return WEXITSTATUS(status) == 1;
}

// A process of another program, alive until the test ends it.
struct CLiveStranger {
  CLiveStranger() {
    char sleep[] = "sleep", seconds[] = "600";
    char* argv[] = {sleep, seconds, nullptr};
    if (posix_spawnp(&pid, "sleep", nullptr, nullptr, argv, environ) != 0) pid = -1;
  }
  ~CLiveStranger() {
    if (pid > 0) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
  }
  pid_t pid = -1;
};

// A lock file left behind by a crash (or from before a reboot) names a
// process number that may now belong to any live process of the user: it
// never keeps the program from starting. The start that finds it takes the
// lock, and the next start in another process sees that one running.
TEST_F(SocketPath, ALeftLockFileNeverStopsAStartWhateverItNames) {
  CLiveStranger stranger;
  ASSERT_GT(stranger.pid, 0);
  ASSERT_EQ(kill(stranger.pid, 0), 0);
  struct Case {
    const char* name;
    std::string content;
  } const cases[] = {
      {"a live process of another program", std::to_string(stranger.pid) + std::string(1, '\0')},
      {"this very process", std::to_string(getpid()) + "\n"},
      {"a process that is gone", "2147483000"},
      {"no number", "not a number"},
      {"nothing", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path lock = base / "app.lock";
    {
      std::ofstream out(lock, std::ios::binary | std::ios::trunc);
      out << c.content;
    }
    fs::permissions(lock, fs::perms::owner_read | fs::perms::owner_write);
    {
      COneInstance first(base.string(), "app.lock", "app.socket", "topic");
      EXPECT_FALSE(first.IsAnotherRunning());
      EXPECT_TRUE(AnotherProcessFindsOneRunning(base.string())) << "the first start holds no lock";
    }
    // Its end removes the file and frees the name.
    EXPECT_FALSE(fs::exists(lock));
    EXPECT_FALSE(AnotherProcessFindsOneRunning(base.string()));
  }
}

// A running instance is seen from another process and from this one, and
// only while it runs.
TEST_F(SocketPath, ARunningInstanceIsSeenUntilItEnds) {
  auto first = std::make_unique<COneInstance>(base.string(), "app.lock", "app.socket", "topic");
  ASSERT_FALSE(first->IsAnotherRunning());
  EXPECT_TRUE(AnotherProcessFindsOneRunning(base.string()));
  {
    COneInstance second(base.string(), "app.lock", "app.socket", "topic");
    EXPECT_TRUE(second.IsAnotherRunning());
  }
  // The second's end did not free the first's lock.
  EXPECT_TRUE(AnotherProcessFindsOneRunning(base.string()));
  first.reset();
  EXPECT_FALSE(AnotherProcessFindsOneRunning(base.string()));
}

TEST_F(SocketPath, ALockThatCannotBeMadeNeverStopsTheProgram) {
  COneInstance first((base / "missing" / "folder").string(), "app.lock", "app.socket", "topic");
  EXPECT_FALSE(first.IsAnotherRunning());
}

// The downloader's and the discovery program's form: "<name>.lock" and
// "<name>.socket" in the folder; the first start of a name runs, a later
// one of the same name does not and cannot serve; another name is another
// program and runs beside it.
TEST_F(SocketPath, ARaiseInstanceNamesItsLockAndSocketAfterItsProgram) {
  const wxString folder = wxString::FromUTF8(base.string());
  auto first = std::make_unique<CRaiseInstance>(folder, ".Prog", "ProgRaise");
  EXPECT_TRUE(first->IsFirst());
  EXPECT_TRUE(fs::exists(base / ".Prog.lock"));
  EXPECT_EQ(first->SocketPath().utf8_string(), (base / ".Prog.socket").string());
  {
    CRaiseInstance second(folder, ".Prog", "ProgRaise");
    EXPECT_FALSE(second.IsFirst());
    EXPECT_FALSE(second.Serve([] {})) << "only the first start serves";
    EXPECT_FALSE(second.RaiseRunning()) << "the first does not serve yet";
  }
  CRaiseInstance other(folder, ".Other", "OtherRaise");
  EXPECT_TRUE(other.IsFirst()) << "another program's name is not held";
  first.reset();
  EXPECT_FALSE(fs::exists(base / ".Prog.lock"));
  CRaiseInstance again(folder, ".Prog", "ProgRaise");
  EXPECT_TRUE(again.IsFirst()) << "the name is free once the first ends";
}

// Without a folder the lock lies in the user's home.
TEST_F(SocketPath, ARaiseInstanceWithoutAFolderUsesTheHome) {
  const fs::path home = base / "home";
  fs::create_directories(home);
  const char* saved = std::getenv("HOME");
  const std::string savedHome = saved ? saved : "";
  setenv("HOME", home.c_str(), 1);
  {
    CRaiseInstance instance(wxString(), ".Prog", "ProgRaise");
    EXPECT_TRUE(instance.IsFirst());
    EXPECT_TRUE(fs::exists(home / ".Prog.lock"));
    EXPECT_EQ(instance.SocketPath().utf8_string(), (home / ".Prog.socket").string());
  }
  if (saved)
    setenv("HOME", savedHome.c_str(), 1);
  else
    unsetenv("HOME");
}

TEST_F(SocketPath, ARaiseInstanceWithoutALockStillRuns) {
  CRaiseInstance instance(wxString::FromUTF8((base / "missing" / "folder").string()), ".Prog",
                          "ProgRaise");
  EXPECT_TRUE(instance.IsFirst());
}

}  // namespace
