// A second start of the installed program, as a person types it in a
// terminal in another folder than the running editor's: "kelvora-plus
// one.jvf" opens that folder's file in the running editor, and a file that
// is not there is named with its whole path in the box the running editor
// shows (met on the screen). The running editor is the product's own
// start-up in this process; each second start is a real process of the
// installed program.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "EditorGuiKit.h"
#include "OnScreenBox.h"

extern char** environ;

using namespace editorgui;

namespace {

// The folder the second starts run in, and the running editor's own.
fs::path g_elsewhere, g_editorFolder;

// Starts the program with the arguments in `folder`, lets the running
// editor work meanwhile, and gives the exit status (-1 when it did not end).
int SecondStart(const fs::path& folder, const std::vector<std::string>& args) {
  std::vector<std::string> all{KP_EDITOR_PROGRAM, "--no-splash"};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, KP_EDITOR_PROGRAM, &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1;
  int status = -1;
  if (!PumpUntil([&] { return ::waitpid(pid, &status, WNOHANG) == pid; }, 90s)) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
    return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::vector<CChildFrame*> Children() { return g_app->GetMainFrame()->GetChildFrames(); }

TEST(SecondStart, ARelativePathNamesTheFileInTheFolderItWasTypedIn) {
  ASSERT_NE(fs::current_path(), g_elsewhere);
  ASSERT_FALSE(fs::exists(g_editorFolder / "one.jvf"));
  onscreen::CBoxAnswerer boxes;
  const size_t before = Children().size();
  EXPECT_EQ(SecondStart(g_elsewhere, {"one.jvf"}), 0) << "the file was not handed over";
  ASSERT_TRUE(PumpUntil([&] { return Children().size() == before + 1; }, 30s))
      << (boxes.Seen().empty() ? std::string("no project window") : boxes.Seen()[0].Whole());
  CEditorDoc* doc = Children().back()->GetDocument();
  EXPECT_EQ(fs::path(doc->GetPathName()), g_elsewhere / "one.jvf");
  EXPECT_EQ(Children().back()->GetTitle().utf8_string(), "TX1400 - one.jvf");
  EXPECT_TRUE(boxes.Seen().empty()) << boxes.Seen()[0].Whole();
}

TEST(SecondStart, AFileThatIsNotThereIsNamedWithItsPath) {
  onscreen::CBoxAnswerer boxes;
  const size_t before = Children().size();
  EXPECT_EQ(SecondStart(g_elsewhere, {"missing.jvf"}), 0) << "the text was not handed over";
  ASSERT_TRUE(boxes.WaitFor(1, 30s)) << "no box";
  const onscreen::tagBoxSeen& box = boxes.Seen()[0];
  EXPECT_EQ(box.Whole(),
            (g_elsewhere / "missing.jvf").string() + " cannot be opened: there is no such file.");
  EXPECT_EQ(box.kind, onscreen::BoxKind::Error);
  EXPECT_TRUE(box.closed);
  Pump(300ms);
  EXPECT_EQ(Children().size(), before);
}

}  // namespace

int main(int argc, char** argv) {
  editorgui::tagProgram program;
  program.name = "test_second_start_gui";
  program.home = "/tmp/kp-second-start-gui";
  program.setUp = [] {
    // The running editor works in a folder of its own; the second starts
    // in another, which holds the project.
    g_editorFolder = g_root / "editor-folder";
    g_elsewhere = g_root / "elsewhere";
    fs::remove_all(g_editorFolder);
    fs::remove_all(g_elsewhere);
    fs::create_directories(g_editorFolder);
    fs::create_directories(g_elsewhere);
    fs::copy_file(g_program / "SystemPage.cfg", g_elsewhere / "one.jvf");
    fs::current_path(g_editorFolder);
  };
  return editorgui::Main(argc, argv, program);
}
