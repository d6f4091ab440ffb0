// The command-line programs as a user types them: "--help" prints the usage
// on standard output and ends with 0; an option a program does not have is
// never taken as a file, folder or word: the usage goes to standard error
// with the program's own exit code for wrong arguments. (Starts that would
// open a window or search the network are tested with each program.)
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace fs = std::filesystem;

namespace {

struct Case {
  const char* program;
  const char* args;
  int code;          // as the shell sees it (0..255)
  const char* out;   // in standard output ("" = empty)
  const char* err;   // in standard error ("" = empty)
};

std::string ReadAll(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(CommandLine, HelpAndUnknownOptionsOfEveryProgram) {
  const Case cases[] = {
      {KP_EDITOR, "--help", 0, "usage: kelvora-plus [--no-splash] [project file]", ""},
      {KP_EDITOR, "-h", 0, "--no-splash, -n", ""},
      {KP_SEEDMAKER, "--help", 0, "usage: seedmaker [output folder]", ""},
      {KP_SEEDMAKER, "--output x", 255, "", "seedmaker: unknown option --output"},
      {KP_PICSHIP, "--help", 0, "usage: picship <gallery folder> <archive name>", ""},
      {KP_PICSHIP, "", 0, "", "usage: picship"},
      {KP_PICSHIP, "-r Gallery out", 0, "", "usage: picship"},
      {KP_PICSHIP, "/nonexistent out.gef", 1, "", "/nonexistent does not exist"},
      {KP_LINKSCOUT, "--help", 0, "usage: linkscout [norvell | veltrin]", ""},
      {KP_LINKSCOUT, "-v", 1, "", "linkscout: unknown option -v\nusage: linkscout"},
      {KP_LINKSCOUT, "veltrin --scan", 1, "", "unknown option --scan"},
  };
  const char* home = std::getenv("KP_TEST_HOME");
  const fs::path dir = fs::path(home ? home : "/tmp") / "cli";
  for (const Case& c : cases) {
    const std::string name = fs::path(c.program).filename().string();
    SCOPED_TRACE(name + " " + c.args);
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string cmd = "cd '" + dir.string() + "' && env -u DISPLAY -u WAYLAND_DISPLAY '" +
                            c.program + "' " + c.args + " > out.txt 2> err.txt";
    const int status = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), c.code);
    const std::string out = ReadAll(dir / "out.txt"), err = ReadAll(dir / "err.txt");
    if (*c.out) {
      EXPECT_NE(out.find(c.out), std::string::npos) << out;
    }
    if (!*c.out) {
      EXPECT_EQ(out, "");
    }
    if (*c.err) {
      EXPECT_NE(err.find(c.err), std::string::npos) << err;
    }
    if (!*c.err) {
      EXPECT_EQ(err, "");
    }
    // Nothing is made in the folder the program ran in.
    std::size_t left = 0;
    for (const auto& e : fs::directory_iterator(dir))
      if (e.path().filename() != "out.txt" && e.path().filename() != "err.txt") ++left;
    EXPECT_EQ(left, 0u);
  }
}

}  // namespace
