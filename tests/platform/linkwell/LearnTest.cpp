// Learning through the communicator, into CBasicIrCode.
#include <gtest/gtest.h>

#include <future>

#include "ProgramRemote.h"
#include "RemoteTestUtil.h"
#include "linkwell/DeviceCommunicator.h"
#include "linkwell/VirtualRemote.h"

using namespace linkwell;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

constexpr const char* kCode = "0000 006D 0000 0001 0157 00AB";
constexpr const char* kCodeText = "0000 006d 0000 0001 0157 00ab";  // the translator's own text

class LearnTest : public ::testing::Test {
 protected:
  void SetUp() override { folder = remotetest::UseProgramRemote(); }
  void Queue(const std::string& lines) { lwtest::WriteFile(folder / LW_LEARN_QUEUE_FILE, lines); }
  fs::path folder;
  CDeviceCommunicator comm;
};

TEST_F(LearnTest, LearntCodeIsParsedAndCanBeSentBack) {
  Queue(std::string(kCode) + "\n");
  CBasicIrCode code;
  std::string error;
  ASSERT_TRUE(comm.LearnIr("TX1400", code, error, false)) << error;
  EXPECT_TRUE(code.IsValid());
  EXPECT_EQ(code.ToString(), kCodeText);
  EXPECT_TRUE(comm.SendIr("TX1400", code, 0, error)) << error;
  EXPECT_EQ(lwtest::ReadFile(folder / LW_IR_LOG_FILE), std::string("SEND ") + kCodeText + "\n");
}

TEST_F(LearnTest, FailuresLeaveAnEmptyCode) {
  struct Case {
    const char* queue;
    const char* faults;
    int code;
  };
  const Case cases[] = {
      {"ZZZ not a code\n", "", LW_ERR_LEARN_FAILED},
      // The remote's own time limit (30 s) ran out: the fault file says so
      // at once.
      {"", "Learn=-46,1\n", LW_ERR_LEARN_TIMEOUT},
      {"", "Learn=-44,1,Unable to learn\n", -44},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    Queue(c.queue);
    lwtest::WriteFile(folder / LW_FAULT_FILE, c.faults);
    CBasicIrCode code;
    ASSERT_TRUE(code.FromString(kCode));
    std::string error;
    EXPECT_FALSE(comm.LearnIr("TX1400", code, error, true));
    EXPECT_EQ(comm.GetLastErrorCode(), c.code);
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(code.IsValid());
    EXPECT_EQ(code.ToString(), "");
  }
}

// The fast-learning worker's view: accepted failures are retried, a stop from
// the page ends a blocked call with a code that ends the run.
TEST_F(LearnTest, FastLearningRetriesAndEndsOnStop) {
  std::string error;
  ASSERT_TRUE(comm.StartFastLearnIr("TX1400", error)) << error;
  lwtest::WriteFile(folder / LW_FAULT_FILE, "FastLearn=-43,2\n");
  Queue(std::string(kCode) + "\n");
  CBasicIrCode code;
  int attempts = 0;
  bool learnt = false;
  while (!learnt && attempts < 5) {
    ++attempts;
    learnt = comm.FastLearnIr("TX1400", code, error, false);
    if (!learnt) {
      EXPECT_EQ(comm.GetLastErrorCode(), LW_ERR_LEARN_FAILED);
    }
  }
  EXPECT_TRUE(learnt);
  EXPECT_EQ(attempts, 3);
  EXPECT_EQ(code.ToString(), kCodeText);

  ASSERT_TRUE(comm.StartFastLearnIr("TX1400", error));
  auto worker = std::async(std::launch::async, [this] {
    CBasicIrCode c;
    std::string e;
    const bool ok = comm.FastLearnIr("TX1400", c, e, false);
    return std::make_pair(ok, comm.GetLastErrorCode());
  });
  std::this_thread::sleep_for(50ms);
  EXPECT_TRUE(comm.StopFastLearnIr("TX1400", error)) << error;
  ASSERT_EQ(worker.wait_for(10s), std::future_status::ready);
  const auto [ok, lastCode] = worker.get();
  EXPECT_FALSE(ok);
  EXPECT_EQ(lastCode, LW_ERR_NOT_LEARNING);
}

// A dialog cancels its learning with StopIr: the blocked call ends at once,
// also when the stop itself is made to fail, and the next learn works again.
TEST_F(LearnTest, StopIrEndsAWaitingLearn) {
  for (const char* faults : {"", "StopSend=-45,1,Stop refused\n"}) {
    SCOPED_TRACE(faults);
    lwtest::WriteFile(folder / LW_FAULT_FILE, faults);
    auto worker = std::async(std::launch::async, [this] {
      CBasicIrCode c;
      std::string e;
      const bool ok = comm.LearnIr("TX1400", c, e, false);
      return std::make_pair(ok, comm.GetLastErrorCode());
    });
    std::this_thread::sleep_for(50ms);
    std::string error;
    comm.StopIr("TX1400", error);
    ASSERT_EQ(worker.wait_for(2s), std::future_status::ready);
    const auto [ok, lastCode] = worker.get();
    EXPECT_FALSE(ok);
    EXPECT_EQ(lastCode, LW_ERR_NOT_LEARNING);
  }
  Queue(std::string(kCode) + "\n");
  CBasicIrCode code;
  std::string error;
  EXPECT_TRUE(comm.LearnIr("TX1400", code, error, false)) << error;
  EXPECT_EQ(code.GetType(), 2);
}

}  // namespace

// The fast-learn worker parses what the remote sends while the window
// thread parses the code it shows: both come out whole, and a text that is
// no code is refused on either thread (under ThreadSanitizer, scripts/tsan,
// any unguarded access fails the run).
TEST(BasicIrCodeThreads, CodesParsedOnTwoThreadsAtOnceComeOutWhole) {
  auto parse = [](int rounds) {
    int wrong = 0;
    for (int i = 0; i < rounds; ++i) {
      CBasicIrCode good;
      if (!good.FromString(kCode) || good.ToString() != kCodeText) ++wrong;
      CBasicIrCode bad;
      if (bad.FromString("ZZZ not a code") || bad.IsValid()) ++wrong;
    }
    return wrong;
  };
  auto worker = std::async(std::launch::async, parse, 300);
  EXPECT_EQ(parse(300), 0);
  EXPECT_EQ(worker.get(), 0);
}
