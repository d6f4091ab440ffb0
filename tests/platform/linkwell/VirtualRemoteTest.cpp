/*
 * Drives CVirtualRemote, which plays a remote control out of a plain folder. The tests write a
 * fault file and a learn queue into that folder, call the remote, then check return codes, error
 * texts and the files it leaves: the copied configuration and the log of sent codes. The fixture
 * gives every test a fresh folder, a source file and a remote with short time limits. Transfers
 * need an open session, and fast learning must be started first. The later tests add threads and
 * forked processes to check waiting, stopping and the clean-up of partial files.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <future>
#include <thread>
#include <vector>

#include "RemoteTestUtil.h"
#include "linkwell/VirtualRemote.h"

using namespace linkwell;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

// Short limits keep the suite quick: a learn with nothing queued gives up after 300 ms. Tests that
// need a longer wait or a slower transfer change their own copy.
tagRemoteTimings Fast() {
  tagRemoteTimings t;
  t.learnTimeLimit = 300ms;
  t.learnPoll = 5ms;
  t.transferStepDelay = 1ms;
  t.transferSteps = 20;
  return t;
}

class VirtualRemoteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = lwtest::FreshFolder("remote");
    // The source lies beside the remote's folder, not in it, so removing or listing the folder
    // does not touch it. It takes the folder's unique name, as in remote_4711_0_src.bin.
    source = folder.parent_path() / (folder.filename().string() + "_src.bin");
    std::string bytes;
    // The values run 0, 7, 14 and wrap at 256, so every byte value occurs, zero and line breaks
    // included, and a copy that changes any of them compares unequal.
    for (int i = 0; i < 300000; ++i) bytes.push_back(static_cast<char>(i * 7));
    lwtest::WriteFile(source, bytes);
    remote = std::make_unique<CVirtualRemote>(folder, Fast());
  }
  // Replaces the whole fault file, so faults left from an earlier call in the same test are gone.
  void Faults(const std::string& text) { lwtest::WriteFile(folder / LW_FAULT_FILE, text); }
  int OpenSession() {
    std::string e;
    return remote->OpenSession("TX1400", e);
  }

  fs::path folder;
  fs::path source;
  std::unique_ptr<CVirtualRemote> remote;
};

// One remote object is used throughout, so the answer must follow the folder on each call and not
// be kept from construction. The model name is matched without regard to case. The folder is
// removed only after the checks that need it.
TEST_F(VirtualRemoteTest, AttachedOnlyWhileTheFolderExistsAndForTheTargetModel) {
  std::string e;
  EXPECT_EQ(remote->IsConnected("TX1400", e), LW_OK);
  EXPECT_TRUE(e.empty());
  EXPECT_EQ(remote->IsConnected("tx1400", e), LW_OK);
  EXPECT_EQ(remote->IsConnected("VLN6200", e), LW_ERR_NOT_CONNECTED);
  EXPECT_FALSE(e.empty());
  fs::remove_all(folder);
  EXPECT_EQ(remote->IsConnected("TX1400", e), LW_ERR_NOT_CONNECTED);
  EXPECT_EQ(remote->OpenSession("TX1400", e), LW_ERR_NOT_CONNECTED);
  EXPECT_FALSE(remote->IsSessionOpen());
  std::string code;
  EXPECT_EQ(remote->Learn("TX1400", code, e, false), LW_ERR_NOT_CONNECTED);
  EXPECT_EQ(remote->Send("TX1400", "0000", false, 0, e), LW_ERR_NOT_CONNECTED);
}

TEST_F(VirtualRemoteTest, DriveInfoNamesTheFolder) {
  std::string mount, label;
  // Starts at a value the call must overwrite, or the check for drive 0 would prove nothing.
  int drive = -1;
  EXPECT_EQ(remote->GetDriveInfo("TX1400", mount, drive, label), LW_OK);
  EXPECT_EQ(mount, folder.string());
  EXPECT_EQ(drive, 0);
  EXPECT_EQ(label, "TX1400");
}

// Every operation fails through the fault file with the chosen code and text.
TEST_F(VirtualRemoteTest, EachOperationFailsThroughTheFaultFile) {
  // Each lambda brings one operation to the same shape, so a single loop can test them all.
  // GetDriveInfo has no error parameter, hence hasText is false there.
  struct Case {
    const char* op;
    std::function<int(CVirtualRemote&, std::string&)> call;
    bool hasText;
  };
  const std::string src = source.string();
  const std::vector<Case> cases = {
      {"IsConnected", [](CVirtualRemote& r, std::string& e) { return r.IsConnected("TX1400", e); },
       true},
      {"OpenSession", [](CVirtualRemote& r, std::string& e) { return r.OpenSession("TX1400", e); },
       true},
      {"GetDriveInfo",
       [](CVirtualRemote& r, std::string&) {
         std::string m, l;
         int d = 0;
         return r.GetDriveInfo("TX1400", m, d, l);
       },
       false},
      {"Transfer",
       [src](CVirtualRemote& r, std::string& e) { return r.Transfer("TX1400", src, e); }, true},
      {"Learn",
       [](CVirtualRemote& r, std::string& e) {
         std::string c;
         return r.Learn("TX1400", c, e, false);
       },
       true},
      {"StartFastLearn",
       [](CVirtualRemote& r, std::string& e) { return r.StartFastLearn("TX1400", e); }, true},
      {"FastLearn",
       [](CVirtualRemote& r, std::string& e) {
         std::string c;
         return r.FastLearn("TX1400", c, e, false);
       },
       true},
      {"StopFastLearn",
       [](CVirtualRemote& r, std::string& e) { return r.StopFastLearn("TX1400", e); }, true},
      {"Send",
       [](CVirtualRemote& r, std::string& e) { return r.Send("TX1400", "0000 0001", false, 0, e); },
       true},
      {"StopSend", [](CVirtualRemote& r, std::string& e) { return r.StopSend("TX1400", e); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.op);
    // The preconditions of Transfer and FastLearn, met before the fault is armed.
    ASSERT_EQ(OpenSession(), LW_OK);
    std::string e;
    // Repeated in every round, because the StopFastLearn round ends with fast learning off.
    ASSERT_EQ(remote->StartFastLearn("TX1400", e), LW_OK);
    // A single code is queued and the loop calls each operation twice. For Learn and FastLearn the
    // faulted call must therefore leave the code in the queue, or the second call would find none.
    lwtest::WriteFile(folder / LW_LEARN_QUEUE_FILE, "0000 0001\n");

    // The line has blanks around its fields and follows a comment line; both must be accepted. The
    // file holds a backslash and an n, which the remote turns into the line break expected in the
    // error text.
    Faults(std::string("; comment\n") + c.op + " = -26, 0, Busy\\nnow\n");
    e.clear();
    EXPECT_EQ(c.call(*remote, e), -26);
    if (c.hasText) {
      EXPECT_EQ(e, "Busy\nnow");
    }
    // Without the fault the same call goes through.
    fs::remove(folder / LW_FAULT_FILE);
    // Started again so that the second call does not depend on what the faulted one did to fast
    // learning.
    ASSERT_EQ(remote->StartFastLearn("TX1400", e), LW_OK);
    e.clear();
    EXPECT_EQ(c.call(*remote, e), LW_OK) << e;
  }
}

// The count of 2 fails the first two sends, and the third goes through. That third send also shows
// that the line without an equals sign and the fault with the positive code 5 are both passed
// over.
TEST_F(VirtualRemoteTest, CountedFaultsRunOutAndOthersStay) {
  Faults("Send=-45,2,Cannot send\nStopSend=-33\nbogus line\nSend=5,0,not a failure\n");
  std::string e;
  EXPECT_EQ(remote->Send("TX1400", "1", false, 0, e), -45);
  EXPECT_EQ(e, "Cannot send");
  EXPECT_EQ(remote->Send("TX1400", "1", false, 0, e), -45);
  EXPECT_EQ(remote->Send("TX1400", "1", false, 0, e), LW_OK);
  // An uncounted fault fails every time, with a text of its own when none is given.
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(remote->StopSend("TX1400", e), -33);
    EXPECT_FALSE(e.empty());
  }
  // Counting down rewrites the file: the spent Send line must be gone while the uncounted StopSend
  // line stays.
  const std::string rest = lwtest::ReadFile(folder / LW_FAULT_FILE);
  EXPECT_EQ(rest.find("Send=-45"), std::string::npos);
  EXPECT_NE(rest.find("StopSend=-33"), std::string::npos);
}

// The first call names a good file, so the missing session alone is the reason for its refusal.
// With a session open, a path to no file and an empty path give different codes. The last check
// shows that no refused call created a configuration.
TEST_F(VirtualRemoteTest, TransferNeedsASessionAndAFile) {
  std::string e;
  EXPECT_EQ(remote->Transfer("TX1400", source.string(), e), LW_ERR_NO_SESSION);
  ASSERT_EQ(OpenSession(), LW_OK);
  EXPECT_EQ(remote->Transfer("TX1400", (folder / "missing.bin").string(), e),
            LW_ERR_FILE_NOT_FOUND);
  EXPECT_EQ(remote->Transfer("TX1400", "", e), LW_ERR_FILE_PATH);
  remote->CloseSession("TX1400");
  EXPECT_EQ(remote->Transfer("TX1400", source.string(), e), LW_ERR_NO_SESSION);
  EXPECT_FALSE(fs::exists(folder / LW_REMOTE_BINARY));
}

TEST_F(VirtualRemoteTest, TransferCopiesWithProgressThatNeverPassesAHundred) {
  // Slow enough that the poller sees the transfer under way.
  tagRemoteTimings t = Fast();
  t.transferStepDelay = 10ms;
  // The session belongs to the remote object, so it is opened after this replacement.
  remote = std::make_unique<CVirtualRemote>(folder, t);
  ASSERT_EQ(OpenSession(), LW_OK);
  std::atomic<bool> done{false};
  // Only the poller writes these two vectors and the test reads them after the join, so they need
  // no lock.
  std::vector<int> seen;
  std::vector<std::string> texts;
  std::thread poller([&] {
    while (!done.load()) {
      seen.push_back(remote->GetTransferProgress());
      texts.push_back(remote->GetProgressText());
      std::this_thread::sleep_for(1ms);
    }
  });
  std::string e;
  const int rc = remote->Transfer("TX1400", source.string(), e);
  // The poller is ended before any ASSERT: a failed one returns from the test, and destroying a
  // thread that is still joinable terminates the program.
  done = true;
  poller.join();
  ASSERT_EQ(rc, LW_OK) << e;
  EXPECT_EQ(lwtest::ReadFile(folder / LW_REMOTE_BINARY), lwtest::ReadFile(source));
  EXPECT_EQ(remote->GetTransferProgress(), 100);
  ASSERT_FALSE(seen.empty());
  for (std::size_t i = 0; i < seen.size(); ++i) {
    EXPECT_GE(seen[i], 0);
    EXPECT_LE(seen[i], 100);
    if (i) {
      EXPECT_GE(seen[i], seen[i - 1]);
    }
  }
  bool midway = false;
  // One text with a percent sign is enough to show that the poller caught the transfer at work.
  for (const std::string& t : texts) midway |= t.find('%') != std::string::npos;
  EXPECT_TRUE(midway);
}

// With no bytes to copy, the transfer must still create the file and bring the progress to 100.
TEST_F(VirtualRemoteTest, EmptyConfigurationIsCopiedToo) {
  ASSERT_EQ(OpenSession(), LW_OK);
  lwtest::WriteFile(source, "");
  std::string e;
  EXPECT_EQ(remote->Transfer("TX1400", source.string(), e), LW_OK) << e;
  EXPECT_TRUE(fs::exists(folder / LW_REMOTE_BINARY));
  EXPECT_EQ(fs::file_size(folder / LW_REMOTE_BINARY), 0u);
  EXPECT_EQ(remote->GetTransferProgress(), 100);
}

// The fault strikes partway, as the progress strictly between 0 and 100 shows. The old
// configuration must survive that, and no partial file may remain.
TEST_F(VirtualRemoteTest, FailedTransferKeepsTheRemotesOldConfiguration) {
  ASSERT_EQ(OpenSession(), LW_OK);
  lwtest::WriteFile(folder / LW_REMOTE_BINARY, "old");
  Faults("Transfer=-7,1,Cable pulled\n");
  std::string e;
  EXPECT_EQ(remote->Transfer("TX1400", source.string(), e), -7);
  EXPECT_EQ(e, "Cable pulled");
  EXPECT_EQ(lwtest::ReadFile(folder / LW_REMOTE_BINARY), "old");
  for (const auto& entry : fs::directory_iterator(folder))
    EXPECT_EQ(entry.path().filename().string().find(".part"), std::string::npos);
  // Progress stays where the transfer broke off; it is neither reset to 0 nor moved on to 100.
  const int progress = remote->GetTransferProgress();
  EXPECT_GT(progress, 0);
  EXPECT_LT(progress, 100);
  // The counted fault is spent: the next try succeeds.
  EXPECT_EQ(remote->Transfer("TX1400", source.string(), e), LW_OK) << e;
}

// The queue holds a blank line, a carriage return and blanks around the second code; the codes
// must come out without them. Each learn takes one code, so the third finds the queue empty, runs
// into the 300 ms limit and clears the code left from the second.
TEST_F(VirtualRemoteTest, LearnTakesQueuedCodesInOrder) {
  lwtest::WriteFile(folder / LW_LEARN_QUEUE_FILE, "\nAAAA 0001\r\n  BBBB 0002  \n");
  std::string code, e;
  EXPECT_EQ(remote->Learn("TX1400", code, e, false), LW_OK);
  EXPECT_EQ(code, "AAAA 0001");
  EXPECT_EQ(remote->Learn("TX1400", code, e, true), LW_OK);
  EXPECT_EQ(code, "BBBB 0002");
  EXPECT_EQ(remote->Learn("TX1400", code, e, false), LW_ERR_LEARN_TIMEOUT);
  EXPECT_TRUE(code.empty());
  EXPECT_FALSE(e.empty());
}

TEST_F(VirtualRemoteTest, BlockedLearnTakesACodeQueuedLater) {
  auto learnt = std::async(std::launch::async, [&] {
    std::string code, e;
    tagRemoteTimings t = Fast();
    // Longer than the 10 s the test waits below, so the learn can only finish in time by taking
    // the queued code.
    t.learnTimeLimit = 20s;
    CVirtualRemote patient(folder, t);
    const int rc = patient.Learn("TX1400", code, e, false);
    return std::make_pair(rc, code);
  });
  std::this_thread::sleep_for(50ms);
  lwtest::WriteFile(folder / LW_LEARN_QUEUE_FILE, "CCCC 0003\n");
  ASSERT_EQ(learnt.wait_for(10s), std::future_status::ready);
  const auto [rc, code] = learnt.get();
  EXPECT_EQ(rc, LW_OK);
  EXPECT_EQ(code, "CCCC 0003");
}

TEST_F(VirtualRemoteTest, StopFromAnotherThreadEndsABlockedFastLearn) {
  tagRemoteTimings t = Fast();
  // Far beyond the 10 s wait below, so only the stop can end the learn in time.
  t.learnTimeLimit = 60s;
  CVirtualRemote patient(folder, t);
  std::string e;
  ASSERT_EQ(patient.StartFastLearn("TX1400", e), LW_OK);
  std::atomic<bool> entered{false};
  // The task uses patient and entered by reference. Both are declared before the future, whose
  // destructor waits for the task, so they outlive it even when an ASSERT leaves the test early.
  auto learnt = std::async(std::launch::async, [&] {
    std::string code, err;
    entered = true;
    return patient.FastLearn("TX1400", code, err, false);
  });
  while (!entered) std::this_thread::yield();
  // The flag only says that the thread is about to call FastLearn; the pause gives it time to
  // block there.
  std::this_thread::sleep_for(30ms);
  EXPECT_EQ(patient.StopFastLearn("TX1400", e), LW_OK);
  ASSERT_EQ(learnt.wait_for(10s), std::future_status::ready) << "the stop did not wake the learn";
  EXPECT_EQ(learnt.get(), LW_ERR_NOT_LEARNING);
  // After the stop fast learning is off until started again.
  std::string code;
  // Queued before the refused call, which must not take it: the same code is learnt once fast
  // learning is on again.
  lwtest::WriteFile(folder / LW_LEARN_QUEUE_FILE, "DDDD\n");
  EXPECT_EQ(patient.FastLearn("TX1400", code, e, false), LW_ERR_NOT_LEARNING);
  ASSERT_EQ(patient.StartFastLearn("TX1400", e), LW_OK);
  EXPECT_EQ(patient.FastLearn("TX1400", code, e, false), LW_OK);
  EXPECT_EQ(code, "DDDD");
}

TEST_F(VirtualRemoteTest, OversizedOrDamagedFilesAreIgnored) {
  // A fault file far beyond any real one is not read (and so injects nothing).
  Faults(std::string(200 * 1024, '#') + "\nSend=-45\n");
  std::string e;
  EXPECT_EQ(remote->Send("TX1400", "1", false, 0, e), LW_OK);
  // One line each for a code too large for an int, a missing code, a code with a letter behind it
  // and a missing operation name. None may inject a fault.
  Faults("Send=-99999999999999999999\nSend=\nSend=-4x\n=-5\n");
  EXPECT_EQ(remote->Send("TX1400", "1", false, 0, e), LW_OK);
}

// The flag after the code chooses between SEND and SENDPROTECTED in the log. A blank code and one
// with a line break are refused and leave no entry; the second would otherwise add a line that
// reads like a stop.
TEST_F(VirtualRemoteTest, SendAndStopAreLogged) {
  std::string e;
  EXPECT_EQ(remote->Send("TX1400", "0000 006D", false, 0, e), LW_OK);
  EXPECT_EQ(remote->Send("TX1400", "SECRET 12", true, 0, e), LW_OK);
  EXPECT_EQ(remote->StopSend("TX1400", e), LW_OK);
  EXPECT_EQ(remote->Send("TX1400", "  ", false, 0, e), LW_ERR_INVALID_IR);
  EXPECT_EQ(remote->Send("TX1400", "A\nSTOP", false, 0, e), LW_ERR_INVALID_IR);
  EXPECT_EQ(lwtest::ReadFile(folder / LW_IR_LOG_FILE),
            "SEND 0000 006D\nSENDPROTECTED SECRET 12\nSTOP\n");
}

// A transfer that runs in a process of its own, slowly; the process is
// stopped once its partial file is on the remote.
pid_t StartSlowTransfer(const fs::path& folder, const fs::path& source) {
  // The parent gets the child's id, or -1 when the fork fails, which the caller checks. The child
  // goes on to the transfer and leaves through _exit, so it never returns into the test run; its
  // exit status is 0 only for a completed transfer.
  const pid_t pid = ::fork();
  if (pid != 0) return pid;
  tagRemoteTimings slow = Fast();
  // 400 steps of 20 ms come to about 8 s, time enough for the test to see the partial file and
  // signal the process.
  slow.transferSteps = 400;
  slow.transferStepDelay = 20ms;
  CVirtualRemote remote(folder, slow);
  std::string e;
  remote.OpenSession("TX1400", e);
  ::_exit(remote.Transfer("TX1400", source.string(), e) == LW_OK ? 0 : 1);
}

// Polls for at least 10 s, 2000 rounds of 5 ms, before giving up. An existing but empty file does
// not count, since the transfer should have written some data by then.
bool WaitForPart(const fs::path& part) {
  for (int i = 0; i < 2000; ++i) {
    std::error_code ec;
    if (fs::exists(part, ec) && fs::file_size(part, ec) > 0) return true;
    std::this_thread::sleep_for(5ms);
  }
  return false;
}

// A download killed during its transfer leaves its partial file on the
// remote; the next download session removes it, but never the file of a
// transfer that still runs (another program downloading to the remote).
TEST_F(VirtualRemoteTest, TheNextSessionRemovesAKilledTransfersFileOnly) {
  const fs::path part = folder / (std::string(LW_REMOTE_BINARY) + ".part");
  lwtest::WriteFile(folder / LW_REMOTE_BINARY, "old");

  const pid_t killed = StartSlowTransfer(folder, source);
  ASSERT_GT(killed, 0);
  ASSERT_TRUE(WaitForPart(part)) << "the transfer wrote no partial file";
  ::kill(killed, SIGKILL);
  // kill only sends the signal. Waiting here makes sure the process has ended before the next
  // session judges its partial file.
  ASSERT_EQ(::waitpid(killed, nullptr, 0), killed);
  ASSERT_TRUE(fs::exists(part));
  EXPECT_EQ(lwtest::ReadFile(folder / LW_REMOTE_BINARY), "old");
  ASSERT_EQ(OpenSession(), LW_OK);
  EXPECT_FALSE(fs::exists(part)) << "the killed transfer's file stays";
  EXPECT_EQ(lwtest::ReadFile(folder / LW_REMOTE_BINARY), "old");
  remote->CloseSession("TX1400");

  const pid_t running = StartSlowTransfer(folder, source);
  ASSERT_GT(running, 0);
  ASSERT_TRUE(WaitForPart(part));
  ::kill(running, SIGSTOP);
  // The other process is suspended but alive, so its transfer can neither finish nor be taken for
  // a dead one during these checks.
  ASSERT_EQ(OpenSession(), LW_OK);
  EXPECT_TRUE(fs::exists(part)) << "a running transfer's file was taken";
  // While it runs, this process's own transfer is refused rather than
  // writing into the same file.
  std::string e;
  EXPECT_EQ(remote->Transfer("TX1400", source.string(), e), LW_ERR_COPY);
  EXPECT_TRUE(fs::exists(part));
  ::kill(running, SIGCONT);
  int status = 0;
  // Returns once the resumed transfer has ended; its status shows that the session and the refused
  // transfer did not disturb it.
  ASSERT_EQ(::waitpid(running, &status, 0), running);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the other transfer did not complete";
  EXPECT_EQ(lwtest::ReadFile(folder / LW_REMOTE_BINARY), lwtest::ReadFile(source));
  EXPECT_FALSE(fs::exists(part));
  // And a session with nothing left over removes nothing.
  EXPECT_FALSE(RemoveStalePartialTransfer(folder));
  // Uses the session opened while the other process was suspended, which is still open.
  EXPECT_EQ(remote->Transfer("TX1400", source.string(), e), LW_OK) << e;
}

}  // namespace
