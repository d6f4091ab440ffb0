// The wrapper that gives each GUI test program a display of its own
// (tests/with-own-display.sh) repeats a run whose only fault was the leak
// checker's tracer crashing at exit. It must never turn a failed run into a
// pass: it repeats only when the first run's own tests all passed, and the
// output of both runs stays. A small stand-in program plays the test
// program: it reports a pass or a failure, writes the GoogleTest report
// where it is asked to, and ends as the tracer's crash, a leak or plainly.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Each run reads what it does from "run<n>" in its folder: "pass" or
// "fail", then how it ends ("tracer", "leak" or "plain"), then "report" or
// "noreport" for the GoogleTest report.
const char* const kStandIn = R"(#!/bin/sh
n=$(( $(cat "$STANDIN_DIR/runs" 2> /dev/null || echo 0) + 1 ))
echo "$n" > "$STANDIN_DIR/runs"
xml=""
for a in "$@"; do
  case "$a" in --gtest_output=xml:*) xml="${a#--gtest_output=xml:}" ;; esac
done
set -- $(cat "$STANDIN_DIR/run$n")
echo "stand-in run $n"
failures=0
if [ "$1" = fail ]; then
  echo "[  FAILED  ] StandIn.Case"
  failures=1
else
  echo "[  PASSED  ] 1 test."
fi
if [ "$3" = report ] && [ -n "$xml" ]; then
  printf '<?xml version="1.0" encoding="UTF-8"?>\n<testsuites tests="1" failures="%d" disabled="0" errors="0" time="0.1" name="AllTests">\n</testsuites>\n' "$failures" > "$xml"
fi
case "$2" in
  tracer)
    echo "Tracer caught signal 11: addr=0x0 pc=0x0 sp=0x0" >&2
    echo "==1==LeakSanitizer has encountered a fatal error." >&2
    exit 1 ;;
  leak)
    echo "==1==ERROR: LeakSanitizer: detected memory leaks" >&2
    exit 1 ;;
esac
[ "$1" = fail ] && exit 1
exit 0
)";

TEST(DisplayWrapper, RepeatsOnlyARunWhoseTestsPassedAndKeepsBothOutputs) {
  struct Case {
    const char* name;
    std::vector<const char*> runs;   // what each run does
    bool passes;                     // the wrapper's exit code is 0
    int ran;                         // how often the program ran
    std::vector<const char*> shown;  // in the output
  } const cases[] = {
      {"a failed test and the tracer's crash",
       {"fail tracer report", "pass plain report"},
       false,
       1,
       {"[  FAILED  ] StandIn.Case", "not repeated"}},
      {"passed tests and the tracer's crash, then a clean run",
       {"pass tracer report", "pass plain report"},
       true,
       2,
       {"stand-in run 1", "stand-in run 2", "once more"}},
      {"passed tests and the tracer's crash, then a failed test",
       {"pass tracer report", "fail plain report"},
       false,
       2,
       {"stand-in run 1", "stand-in run 2", "[  FAILED  ] StandIn.Case"}},
      {"the tracer's crash before any report",
       {"pass tracer noreport", "pass plain report"},
       false,
       1,
       {"stand-in run 1"}},
      {"a real leak",
       {"pass leak report", "pass plain report"},
       false,
       1,
       {"detected memory leaks"}},
      {"a failed test",
       {"fail plain report", "pass plain report"},
       false,
       1,
       {"[  FAILED  ] StandIn.Case"}},
      {"a clean run", {"pass plain report", "pass plain report"}, true, 1, {"stand-in run 1"}},
  };
  const char* home = std::getenv("KP_TEST_HOME");
  const fs::path root = fs::path(home ? home : "/tmp/kp-display-wrapper") / "stand-in";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(root);
    fs::create_directories(root);
    const fs::path program = root / "stand-in.sh";
    std::ofstream(program) << kStandIn;
    fs::permissions(program, fs::perms::owner_all);
    for (size_t i = 0; i < c.runs.size(); ++i)
      std::ofstream(root / ("run" + std::to_string(i + 1))) << c.runs[i] << "\n";
    const fs::path output = root / "output.txt";
    const std::string command = "env -u KP_SHARED_DISPLAY STANDIN_DIR='" + root.string() +
                                "' sh '" + KP_DISPLAY_WRAPPER + "' '" + program.string() + "' > '" +
                                output.string() + "' 2>&1";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    const std::string shown = ReadAll(output);
    EXPECT_EQ(WEXITSTATUS(status) == 0, c.passes) << shown;
    EXPECT_EQ(ReadAll(root / "runs"), std::to_string(c.ran) + "\n") << shown;
    for (const char* text : c.shown) EXPECT_NE(shown.find(text), std::string::npos) << text;
  }
}

}  // namespace
