/*
 * Tests the log writer CLogbrook through the file it produces: open it with a path and a level
 * mask, log some lines, close it, then read the text back. The log is one instance shared by the
 * whole process, so each test must leave it closed for the next. Covered are the layout of a line,
 * the filtering by mask, the behaviour when closed or when the file can't be opened, and writing
 * from several threads.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "logbrook/Logbrook.h"

namespace fs = std::filesystem;
using logbrook::CLogbrook;

namespace {

std::string ReadAll(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

class LogbrookTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps parallel runs apart, but tests within one process share the name, hence
    // the removal before and after each.
    file_ = fs::temp_directory_path() / ("logbrook_" + std::to_string(::getpid()) + ".log");
    fs::remove(file_);
  }
  // Also runs after tests that closed the log themselves, so a second Close must do no harm.
  void TearDown() override {
    CLogbrook::Instance().Close();
    fs::remove(file_);
  }
  fs::path file_;
};

TEST_F(LogbrookTest, LineCarriesLevelFileMethodLineAndText) {
  ASSERT_TRUE(CLogbrook::Instance().Open(file_, 15));
  KP_LOG(4, "CEditorRegistry::GetRegistryValue", "Failed to query Log Level");
  // Gives the line of the KP_LOG call, so the two statements must stay on adjacent lines.
  const int line = __LINE__ - 1;
  CLogbrook::Instance().Close();
  std::string text = ReadAll(file_);
  EXPECT_NE(text.find("ERROR"), std::string::npos) << text;
  EXPECT_NE(text.find("LogbrookTest.cpp(" + std::to_string(line) + ")"), std::string::npos) << text;
  EXPECT_NE(text.find("CEditorRegistry::GetRegistryValue: Failed to query Log Level"),
            std::string::npos)
      << text;
  EXPECT_EQ(text.find("/tests/"), std::string::npos) << "source path must be cut to its name";
}

// Each level is one bit: mask 6 is 2 + 4, so levels 2 and 4 are written while 1 and 8 are dropped.
// Mask 0 writes nothing.
TEST_F(LogbrookTest, LevelIsAMaskOfTheFourLevels) {
  struct Case {
    unsigned mask;
    std::vector<unsigned> written;
  } cases[] = {
      {0, {}}, {1, {1}}, {4, {4}}, {6, {2, 4}}, {15, {1, 2, 4, 8}},
  };
  for (const auto& c : cases) {
    fs::remove(file_);
    ASSERT_TRUE(CLogbrook::Instance().Open(file_, c.mask));
    for (unsigned level : {1u, 2u, 4u, 8u}) {
      CLogbrook::Instance().Log(level, "x.cpp", "C::M", 1, "level " + std::to_string(level));
    }
    CLogbrook::Instance().Close();
    // A mask that lets nothing through may leave no file at all, which counts as empty text.
    std::string text = fs::exists(file_) ? ReadAll(file_) : "";
    for (unsigned level : {1u, 2u, 4u, 8u}) {
      bool expected = std::find(c.written.begin(), c.written.end(), level) != c.written.end();
      EXPECT_EQ(text.find("level " + std::to_string(level)) != std::string::npos, expected)
          << "mask " << c.mask << " level " << level;
    }
  }
}

// The first call relies on the log being closed at the start of the test. After the failed Open,
// the error must name the file and even level 4, which mask 15 includes, must stay disabled.
TEST_F(LogbrookTest, ClosedLogWritesNothingAndUnwritableFileIsReported) {
  CLogbrook::Instance().Log(4, "x.cpp", "C::M", 1, "nobody hears this");
  EXPECT_FALSE(fs::exists(file_));
  EXPECT_FALSE(CLogbrook::Instance().Open("/nonexistent-folder/sub/Message.log", 15));
  EXPECT_NE(CLogbrook::Instance().GetLastError().find("Message.log"), std::string::npos);
  EXPECT_FALSE(CLogbrook::Instance().Enabled(4));
}

TEST_F(LogbrookTest, ConcurrentLinesAreWholeLines) {
  ASSERT_TRUE(CLogbrook::Instance().Open(file_, 15));
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([t] {
      for (int i = 0; i < 200; ++i) {
        CLogbrook::Instance().Log(1, "t.cpp", "T::Run", i,
                                  "thread " + std::to_string(t) + " line " + std::to_string(i));
      }
    });
  }
  // All writers must be done before the log is closed, or late lines would be lost from the count.
  for (auto& th : threads) th.join();
  CLogbrook::Instance().Close();
  std::ifstream in(file_);
  std::string line;
  int lines = 0;
  while (std::getline(in, line)) {
    ++lines;
    // Lines run together or torn apart would miss this text or change the total of 4 × 200 = 800.
    EXPECT_NE(line.find("T::Run: thread "), std::string::npos) << line;
  }
  EXPECT_EQ(lines, 800);
}

}  // namespace
