// Learning, test sends, the database picker chain, the channel macro, the
// RS-232 codes and the protocol codes of the IR code dialogs, without
// windows. The remote is the virtual one, in a folder of the test's own.
#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <map>
#include <thread>

#include "../../../platform/linkwell/RemoteTestUtil.h"
#include "ProgramRemote.h"
#include "dialogs/ircode/core/ChannelMacro.h"
#include "dialogs/ircode/core/DbPicker.h"
#include "dialogs/ircode/core/IrCodeTexts.h"
#include "dialogs/ircode/core/IrDialogKeys.h"
#include "dialogs/ircode/core/IrLearn.h"
#include "dialogs/ircode/core/IrTestSession.h"
#include "dialogs/ircode/core/ProtocolCodes.h"
#include "dialogs/ircode/core/Rs232Codes.h"
#include "linkwell/VirtualRemote.h"
#include "misc/controls/ControlLogic.h"
#include "model/datamanager/DataManager.h"
#include "model/datamodel/ActionProperty.h"
#include "model/datamodel/Enumerations.h"
#include "model/datamodel/IrAction.h"

namespace {

using namespace ircode;
using namespace std::chrono_literals;
using linkwell::LW_FAULT_FILE;
using linkwell::LW_IR_LOG_FILE;
using linkwell::LW_LEARN_QUEUE_FILE;

// Runs the logic behind the IR code dialogs against a file-driven virtual remote and in-memory
// fakes. The remote tests write the learn queue and the faults into a folder, let the program's
// communicator work on them, and read the result from job objects or from the remote's log. For
// test sends, the button machine posts messages into a queue, the fixture hands them to the
// session, and the session calls back into the fixture as its view and timer. The picker and macro
// tests replace the database with maps, and the remaining tests are tables of inputs and expected
// values.
constexpr const char* kCode = "0000 006D 0000 0001 0157 00AB";

// Shared by the learning and sending tests. The folder is how they talk to the virtual remote:
// files written there steer it, and the log file shows what it was asked to send.
class RemoteFixture : public ::testing::Test {
 protected:
  // Runs after the members are constructed, so comm already exists when the remote's folder is
  // chosen.
  void SetUp() override { folder = remotetest::UseProgramRemote(); }
  // Returns the whole log so far, not just what is new; a test that needs the new part has to cut
  // it off itself, as Mark does.
  std::string Log() { return lwtest::ReadFile(folder / LW_IR_LOG_FILE); }
  std::filesystem::path folder;
  CDeviceCommunicator comm;
};

// ---------------------------------------------------------------- learning

TEST_F(RemoteFixture, LearnOutcomes) {
  // The outcome is compared with a parsed code and its own text form, so the test does not depend
  // on how kCode happens to be written.
  CBasicIrCode expected;
  ASSERT_TRUE(expected.FromString(kCode));
  struct Case {
    const char* name;
    const char* queue;
    const char* faults;
    const char* typedName;
    bool cancel;
    bool learnt;
    const char* status;
    const char* nameAfter;
    // Gives the worker time to get into its learn call before the stop; the last row sets it to
    // zero to stop before that.
    std::chrono::milliseconds beforeCancel = 30ms;
  };
  const Case cases[] = {
      {"learnt, empty name gets the default", kCode, "", "", false, true, TXT_LEARNT,
       TXT_LEARNT_NAME},
      {"learnt, typed name stays", kCode, "", "Power", false, true, TXT_LEARNT, "Power"},
      {"library failure shows its text", "", "Learn=-44,1,Remote is busy\n", "", false, false,
       "Remote is busy", ""},
      {"cancelled", "", "", "x", true, false, TXT_LEARN_CANCELLED, "x"},
      // The stop may come before the worker's learn call has begun.
      {"cancelled at once", "", "", "x", true, false, TXT_LEARN_CANCELLED, "x", 0ms},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Rows without a code still write a line break, which replaces whatever an earlier row left in
    // the queue.
    lwtest::WriteFile(folder / LW_LEARN_QUEUE_FILE, c.queue + std::string("\n"));
    // Rewritten for every row, so the fault of the "library failure" row does not reach the
    // cancelled rows after it.
    lwtest::WriteFile(folder / LW_FAULT_FILE, c.faults);
    // Atomic because the callback may run on the worker's thread while the count is read here.
    std::atomic<int> notified{0};
    auto job = std::make_unique<tagLearnIrJob>();
    job->communicator = &comm;
    job->notify = [&] { ++notified; };
    CLearnWorker worker;
    // The worker owns the job from here until Join hands it back, so the results are read only
    // after the thread has ended.
    worker.Start(std::move(job));
    if (c.cancel) {
      std::this_thread::sleep_for(c.beforeCancel);
      const auto before = std::chrono::steady_clock::now();
      worker.Cancel();
      auto done = worker.Join();
      // Shows that Cancel interrupts a waiting learn instead of letting it run to its own end.
      EXPECT_LT(std::chrono::steady_clock::now() - before, 1s);
      job = std::move(done);
    } else {
      job = worker.Join();
    }
    ASSERT_TRUE(job);
    // The owner is told exactly once, whether the learn worked, failed or was cancelled.
    EXPECT_EQ(notified.load(), 1);
    // The last two arguments say whether the learn was cancelled and whether it timed out. The
    // typed name is kept unless a code was learnt and the name is empty.
    const tagLearnOutcome out = LearnOutcome(*job, c.typedName, c.cancel, false);
    EXPECT_EQ(out.learnt, c.learnt);
    EXPECT_EQ(out.status, c.status);
    EXPECT_EQ(out.name, c.nameAfter);
    // OK becomes available only together with a learnt code.
    EXPECT_EQ(out.enableOk, c.learnt);
    if (c.learnt) {
      EXPECT_EQ(out.code, expected);
      EXPECT_EQ(out.codeText, expected.ToString());
      EXPECT_TRUE(out.valid);
    } else {
      EXPECT_EQ(out.codeText, "");
    }
  }
}

// A failure without a text of its own gets the dialog's.
TEST(LearnOutcome, FailureWithoutText) {
  tagLearnIrJob job;
  job.exitCode = 1;
  // An error of nothing but blanks and line breaks counts as no text, so the user does not see an
  // empty status.
  job.error = "  \r\n";
  EXPECT_EQ(LearnOutcome(job, "", false, false).status, TXT_LEARN_FAILED);
  // The same failure gets another text when the timeout flag is set.
  EXPECT_EQ(LearnOutcome(job, "", false, true).status, TXT_LEARN_TIMED_OUT);
}

// A worker still blocked when its owner goes is stopped and joined.
TEST_F(RemoteFixture, DestroyedWorkerStopsItsLearn) {
  // Taken outside the block so that the time measured includes the worker's destructor, which has
  // to stop and join the thread.
  const auto before = std::chrono::steady_clock::now();
  {
    auto job = std::make_unique<tagLearnIrJob>();
    job->communicator = &comm;
    CLearnWorker worker;
    worker.Start(std::move(job));
    std::this_thread::sleep_for(20ms);
  }
  EXPECT_LT(std::chrono::steady_clock::now() - before, 2s);
}

// ---------------------------------------------------------------- test sends

// The test button's machine on a fake clock and the dialog's session on the
// virtual remote: the messages the button posts are delivered in order, as
// the dialog's message queue does.
class TestSendFixture : public RemoteFixture, public ITestIRTimer, public IIrTestView {
 protected:
  // Keeps the due time on the fake clock instead of starting a real timer; -1 means none is
  // running. The id is ignored, so only one timer can be pending at a time.
  void StartTimer(int, int ms) override { timerDue = now + ms; }
  void StopTimer(int) override { timerDue = -1; }
  void SetStatus(const std::string& text) override { status = text; }
  void ShowSendBox() override { boxUp = true; }
  void EndBox() override { boxUp = false; }
  // The session asks its view for a timer, the view passes this to the button machine, and the
  // machine comes back through StartTimer above.
  void StartButtonTimer(int ms) override { machine.StartDurationTimer(ms); }
  void StopButtonTimer() override { machine.StopDurationTimer(); }

  // Runs until the queue is empty, so messages posted while one is being handled are delivered in
  // the same call. Each is taken off the queue before its handler runs.
  void Deliver() {
    while (!queue.empty()) {
      const int m = queue.front();
      queue.pop_front();
      switch (m) {
        case TESTIR_MSG_START: session.OnTestPress(code, duration); break;
        case TESTIR_MSG_STOP: session.OnTestRelease(); break;
        case TESTIR_MSG_RELEASED: session.OnTestEarlyRelease(); break;
        case TESTIR_MSG_TIMED_END: session.OnTransmissionEnd(); break;
      }
    }
  }
  // Advances the clock to "t", firing the timer on the way, and notes when
  // the log changed.
  void RunTo(int t) {
    if (timerDue >= 0 && timerDue <= t) {
      // The clock stands at the due time while the timer is handled, so Mark records 250 for a
      // stop at 250 ms even when the test runs on to 1000.
      now = timerDue;
      // At most one timer fires per call: one started during this handling waits for the next
      // RunTo, even if it is due before "t".
      machine.OnTimer(TESTIR_TIMER_ID);
      Deliver();
      Mark();
    }
    now = t;
  }
  void Mark() {
    const std::string log = Log();
    // Only growth counts as an event. The text after the "seen" position is the new part, which is
    // why "seen" must go back to 0 whenever a test empties the log.
    if (log.size() > seen) {
      events.push_back({now, log.substr(seen)});
      seen = log.size();
    }
  }
  void Press(int t) {
    // A timer due before the press has to fire first, as it would in real time; Release does the
    // same.
    RunTo(t);
    machine.OnLeftDown();
    Deliver();
    Mark();
  }
  void Release(int t) {
    RunTo(t);
    machine.OnLeftUp();
    Deliver();
    Mark();
  }

  int now = 0;
  int timerDue = -1;
  int duration = 250;
  std::deque<int> queue;
  // The callback only queues the message, so the session is never entered from inside the
  // machine's own mouse or timer handling.
  CTestIRButtonMachine machine{*this, [this](int m) { queue.push_back(m); }};
  CIrTestSession session{comm, *this};
  tagTestCode code;
  std::string status;
  bool boxUp = false;
  std::size_t seen = 0;
  std::vector<std::pair<int, std::string>> events;
};

TEST_F(TestSendFixture, SequencesKeepTheMinimumTimeAndStopOnRelease) {
  ASSERT_TRUE(code.code.FromString(kCode));
  // Built from ToString, since the log holds the code's own text form.
  const std::string send = "SEND " + code.code.ToString() + "\n";
  struct Case {
    const char* name;
    int duration;
    int press, release, end;
    std::vector<std::pair<int, std::string>> events;
    bool boxShownOnRelease;
  };
  // In the first row the release at 40 ms comes before the 250 ms are over, so the box goes up and
  // the stop is logged at 250. In the second, the minimum has passed by 900, so the stop is logged
  // at the release itself and no box is needed.
  const Case cases[] = {
      // While pressed: a short click still sends for 250 ms.
      {"short click", 250, 0, 40, 1000, {{0, send}, {250, "STOP\n"}}, true},
      {"held past the minimum", 250, 0, 900, 1000, {{0, send}, {900, "STOP\n"}}, false},
      // 2.5 s: released early, the box stays until 2.5 s are over.
      {"2.5 s released early", 2500, 0, 700, 3000, {{0, send}, {2500, "STOP\n"}}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    lwtest::WriteFile(folder / LW_IR_LOG_FILE, "");
    // Goes with emptying the log; a stale position would hide the new entries or cut them in the
    // middle.
    seen = 0;
    events.clear();
    now = 0;
    duration = c.duration;
    Press(c.press);
    Release(c.release);
    // Checked between release and end, the only stretch in which the box may be up.
    EXPECT_EQ(boxUp, c.boxShownOnRelease);
    RunTo(c.end);
    // Compares times as well as texts, so a stop that comes too early or too late fails the row.
    EXPECT_EQ(events, c.events);
    EXPECT_FALSE(boxUp);
    EXPECT_FALSE(session.IsBoxShown());
    EXPECT_FALSE(session.IsSending());
    EXPECT_EQ(status, TXT_STOPPED);
  }
}

TEST_F(TestSendFixture, ProtectedInvalidAndFailingSends) {
  // The code itself stays empty: a protected send goes by its text and does not need a valid code.
  code.isProtected = true;
  code.protectedText = "QX-PROTECTED-77";
  Press(0);
  // 300 ms is past the default minimum of 250, so the stop follows at once.
  Release(300);
  EXPECT_EQ(Log(), "SENDPROTECTED QX-PROTECTED-77\nSTOP\n");

  // An invalid code sends nothing; the button's timer is stopped.
  code = tagTestCode();
  Press(1000);
  EXPECT_EQ(status, TXT_INVALID_CODE);
  Release(1100);
  // Unchanged from before, so the refused press produced neither a send nor a stop.
  EXPECT_EQ(Log(), "SENDPROTECTED QX-PROTECTED-77\nSTOP\n");

  ASSERT_TRUE(code.code.FromString(kCode));
  // The third field of the fault line is the error text, which has to reach the status line as it
  // is.
  lwtest::WriteFile(folder / LW_FAULT_FILE, "Send=-41,1,The remote did not answer\n");
  Press(2000);
  EXPECT_EQ(status, "The remote did not answer");
  // A send that failed must not count as running, or the release would have something to stop.
  EXPECT_FALSE(session.IsSending());
}

// Closing the send box early must not leave "box shown" set: the next early
// release shows the box again and the later end closes only a box that is up.
TEST_F(TestSendFixture, BoxClosedEarlyIsNotShownAnyMore) {
  ASSERT_TRUE(code.code.FromString(kCode));
  duration = 2500;
  Press(0);
  // 100 ms is well before the 2500 ms minimum, so the box has to come up.
  Release(100);
  ASSERT_TRUE(boxUp);
  boxUp = false;  // the user closes the box
  // Tells the session that its box is gone; the view's flag alone does not reach it.
  session.OnBoxEnded();
  EXPECT_FALSE(session.IsBoxShown());
  // Passes the timer due at 2500, whose end of transmission now finds no box to close.
  RunTo(3000);
  EXPECT_FALSE(boxUp);
  Press(4000);
  Release(4100);
  EXPECT_TRUE(boxUp);
  // The second send started at 4000, so its minimum ends at 6500, inside this run.
  RunTo(7000);
  EXPECT_FALSE(boxUp);
}

// ---------------------------------------------------------------- picker chain

class FakeSource : public IDbPickerSource {
 public:
  bool ready = true;
  // Counts the list calls but not IsReady, so the tests can tell exactly which lists were read
  // again.
  int queries = 0;
  // Brand, type, model, then functions. The maps are sorted, so Avex comes before Sonar although
  // it is written second.
  std::map<std::string, std::map<std::string, std::map<std::string, std::vector<std::string>>>> db{
      {"Sonar", {{"TV", {{"T1", {"Power", "Digit 1"}}, {"T2", {"Mute"}}}}, {"DVD", {{"D1", {}}}}}},
      {"Avex", {{"Amp", {{"A1", {"Vol+"}}}}}}};
  bool IsReady() override { return ready; }
  std::vector<std::string> Brands() override {
    ++queries;
    std::vector<std::string> out;
    for (auto& [b, _] : db) out.push_back(b);
    return out;
  }
  // An empty brand gives the types of all brands one after another, with repeated names kept.
  std::vector<std::string> DeviceTypes(const std::string& brand) override {
    ++queries;
    std::vector<std::string> out;
    for (auto& [b, types] : db)
      if (brand.empty() || b == brand)
        for (auto& [t, _] : types) out.push_back(t);
    return out;
  }
  std::vector<std::string> Models(const std::string& brand, const std::string& type) override {
    ++queries;
    std::vector<std::string> out;
    // For a brand or type that is not there, the map's operator[] creates an empty entry, so the
    // answer is an empty list rather than a failure.
    for (auto& [m, _] : db[brand][type]) out.push_back(m);
    return out;
  }
  std::vector<std::string> Functions(const std::string& brand, const std::string& type,
                                     const std::string& model) override {
    ++queries;
    return db[brand][type][model];
  }
};

TEST(DbPicker, RestoreFindsTextsIgnoringCase) {
  struct Case {
    const char* name;
    const char* brand;
    const char* type;
    const char* model;
    const char* wantBrand;
    const char* wantType;
    const char* wantModel;
    std::size_t functions;
  };
  // Each level is looked up within the one above. A missing brand therefore clears type and model
  // too, while a missing model leaves brand and type standing. Found names come back in the
  // database's spelling.
  const Case cases[] = {
      {"exact", "Sonar", "TV", "T1", "Sonar", "TV", "T1", 2},
      {"other case", "SONAR", "tv", "t2", "Sonar", "TV", "T2", 1},
      {"missing brand", "Gone", "TV", "T1", "", "", "", 0},
      {"missing model", "Sonar", "TV", "T9", "Sonar", "TV", "", 0},
      {"nothing", "", "", "", "", "", "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeSource source;
    CDbPickerChain chain(source);
    chain.Restore(c.brand, c.type, c.model);
    EXPECT_EQ(chain.Brand(), c.wantBrand);
    EXPECT_EQ(chain.Type(), c.wantType);
    EXPECT_EQ(chain.Model(), c.wantModel);
    EXPECT_EQ(chain.Functions().size(), c.functions);
    // Entry 0 of each list is a prompt, so selection 0 means nothing is chosen and real names
    // start at 1.
    EXPECT_EQ(chain.Brands().entries.front(), TXT_SELECT_BRAND);
    EXPECT_EQ(chain.Types().entries.front(), TXT_SELECT_DEVICE);
    EXPECT_EQ(chain.Models().entries.front(), TXT_SELECT_MODEL);
    EXPECT_EQ(chain.Brands().selection > 0, *c.wantBrand != 0);
    EXPECT_EQ(chain.Models().selection > 0, *c.wantModel != 0);
  }
}

TEST(DbPicker, ChangesRefillOnlyWhatDependsOnThem) {
  FakeSource source;
  CDbPickerChain chain(source);
  chain.Restore("Sonar", "TV", "T1");
  // A brand change resets type and model and empties the functions.
  chain.OnBrandChanged(FindNoCase(chain.Brands().entries, "Avex"));
  EXPECT_EQ(chain.Brand(), "Avex");
  EXPECT_EQ(chain.Types().entries, (std::vector<std::string>{TXT_SELECT_DEVICE, "Amp"}));
  EXPECT_EQ(chain.Types().selection, 0);
  // Just the prompt is left, because no type is chosen yet.
  EXPECT_EQ(chain.Models().entries.size(), 1u);
  EXPECT_TRUE(chain.Functions().empty());
  // Entry 1 is Amp, the first name after the prompt; the next line picks A1 the same way.
  chain.OnTypeChanged(1);
  chain.OnModelChanged(1);
  EXPECT_EQ(chain.Functions(), std::vector<std::string>{"Vol+"});
  // Going back to the prompt clears the model and its functions.
  chain.OnModelChanged(0);
  EXPECT_EQ(chain.Model(), "");
  EXPECT_TRUE(chain.Functions().empty());

  // Pointing at a device of the same brand and type refills only the
  // functions; the same device does nothing.
  chain.Restore("Sonar", "TV", "T1");
  // Reset after Restore, so that only the queries made by SelectModel are counted.
  source.queries = 0;
  // Brand and type match apart from case, so the one query is for the functions of T2.
  chain.SelectModel("sonar", "tv", "T2");
  EXPECT_EQ(source.queries, 1);
  EXPECT_EQ(chain.Functions(), std::vector<std::string>{"Mute"});
  // Only the case differs from the present model, so the count stays at 1.
  chain.SelectModel("Sonar", "TV", "t2");
  EXPECT_EQ(source.queries, 1);
  chain.SelectModel("Sonar", "DVD", "D1");
  // The new type costs two more queries, one for the models and one for the functions; the brand's
  // type list is not read again.
  EXPECT_EQ(source.queries, 3);
  EXPECT_EQ(chain.Model(), "D1");
}

TEST(DbPicker, LoadingDatabaseShowsAnEntryAndKeepsTheTexts) {
  FakeSource source;
  source.ready = false;
  CDbPickerChain chain(source);
  chain.Restore("Sonar", "TV", "T1");
  EXPECT_TRUE(chain.IsLoading());
  EXPECT_EQ(chain.Brands().entries, std::vector<std::string>{TXT_LOADING});
  // While the database loads, the chain must not ask for any list.
  EXPECT_EQ(source.queries, 0);
  source.ready = true;
  // The chain kept the three texts while loading, so its own getters are enough to restore the
  // choice afterwards.
  chain.Restore(chain.Brand(), chain.Type(), chain.Model());
  EXPECT_FALSE(chain.IsLoading());
  EXPECT_EQ(chain.Functions().size(), 2u);
}

TEST(DbPicker, OrderArrays) {
  const std::vector<std::string> names{"a", "b", "c"};
  // A single -1 and an empty order both mean the list as it is. Otherwise the order picks entries
  // by index: {2, 0} gives c, a, and 7 is dropped because there are only three names. A null list
  // gives an empty one.
  EXPECT_EQ(ApplyOrder(&names, {-1}), names);
  EXPECT_EQ(ApplyOrder(&names, {}), names);
  EXPECT_EQ(ApplyOrder(&names, {2, 0}), (std::vector<std::string>{"c", "a"}));
  EXPECT_EQ(ApplyOrder(&names, {7, 1}), std::vector<std::string>{"b"});
  EXPECT_TRUE(ApplyOrder(nullptr, {-1}).empty());
}

// ---------------------------------------------------------------- channel macro

class FakeCodes : public IMacroCodeSource {
 public:
  // The names are mixed on purpose: 1 is found only as "Digit 1" and 2 only as "2", so both
  // spellings have to be tried.
  std::map<std::string, std::string> codes{{"Digit 1", kCode}, {"2", kCode}, {"Digit -", kCode},
                                           {".", ""},           {"7", kCode}, {"Guide", "PROT"}};
  int GetIRCode(const std::string&, const std::string&, const std::string&, const std::string& f,
                std::string& code, bool& isProtected) override {
    auto it = codes.find(f);
    // Unknown functions give -1 and known ones without a code give -2. The "." entry is of the
    // second kind, and the table still expects it to be marked as found.
    if (it == codes.end()) return -1;
    code = it->second;
    isProtected = code == "PROT";
    return code.empty() ? -2 : 1;
  }
  int GetDuration(const std::string&, const std::string&, const std::string&,
                  const std::string& f) override {
    // Only 7 has a duration of its own, which appears as "/400"; a 0 adds nothing to the text.
    return f == "7" ? 400 : 0;
  }
};

std::string Describe(const std::vector<std::unique_ptr<CActionProperty>>& actions) {
  std::string out;
  for (const auto& a : actions) {
    if (!out.empty()) out += ",";
    if (auto* ir = dynamic_cast<CIrAction*>(a.get())) {
      out += "IR:" + ir->GetFunction();
      if (ir->GetIrType() == IRCODE_DB) out += "*";
      if (ir->IsProtected()) out += "p";
      if (ir->GetDuration().kind == IRDURATION_DURATION)
        out += "/" + std::to_string(ir->GetDuration().value);
    } else if (auto* d = dynamic_cast<CDelayAction*>(a.get())) {
      out += "D" + std::to_string(d->GetDelay());
    }
  }
  return out;
}

TEST(ChannelMacro, ComposesDigitsDelaysStartAndEnd) {
  struct Case {
    const char* name;
    const char* digits;
    const char* start;
    const char* end;
    double delayMs;
    const char* want;
  };
  // '*' marks an action that found its code; functions not found keep the
  // last name tried and carry no code.
  const Case cases[] = {
      {"12", "12", "", "", 500, "IR:Digit 1*,D500,IR:2*"},
      {"7 with end", "7", "", "Guide", 500, "IR:7*/400,D500,IR:Guide*p"},
      {"start and one digit", "7", "Guide", "", 500, "IR:Guide*p,D500,IR:7*/400"},
      {"minus and point", "-.", "", "", 500, "IR:Digit -*,D500,IR:.*"},
      {"missing function", "9", "", "", 500, "IR:9"},
      {"40 s delay", "12", "", "", 40000, "IR:Digit 1*,D32000,IR:2*"},
      {"0.29 s delay", "12", "", "", 0.29 * 1000, "IR:Digit 1*,D290,IR:2*"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CDataManager manager;
    FakeCodes codes;
    tagChannelMacro m{"Sonar", "TV", "T1", c.digits, c.start, c.end, c.delayMs};
    // Delays stand only between two actions, so a single digit has none. For "7" with an end
    // function the parts are 7, 500 ms, Guide. A delay of 40000 is cut to 32000, and 0.29 * 1000
    // has to come out as a whole 290.
    EXPECT_EQ(Describe(ComposeChannelMacro(m, manager, codes)), c.want);
  }
}

// ---------------------------------------------------------------- RS-232 codes

TEST(Rs232Codes, BothWaysAndDefaultsForANewUser) {
  // Entries are list positions and codes are the stored values. In these rows the baud code is the
  // entry plus 2, the data bits code is 2 or 3 for entries 0 and 1, parity is the same in both,
  // and stop bits use 0 and 2.
  struct Case {
    tagRs232Codes codes;
    tagRs232Entries entries;
  };
  // Stored codes (missing ones read as 0 or -1) and the entries shown.
  const Case load[] = {
      {{2, 0, 2, 0}, {0, 0, 0, 0}},     // 2400, None, 7, 1
      {{11, 2, 3, 2}, {9, 2, 1, 1}},    // 115200, Odd, 8, 2
      {{0, 0, 0, 0}, {2, 0, 1, 0}},     // a new user: 9600, 8 bits
      {{-1, -1, -1, -1}, {2, 0, 1, 0}}, // never chosen
      {{99, 7, 9, 5}, {2, 0, 1, 0}},    // out of range
  };
  // A value that is missing or out of range is replaced by its default, entry 2 for the baud rate
  // and entry 1 for the data bits, so the lists always have something selected.
  for (const Case& c : load) {
    const tagRs232Entries e = Rs232EntriesFromCodes(c.codes);
    EXPECT_EQ(e.baud, c.entries.baud);
    EXPECT_EQ(e.parity, c.entries.parity);
    EXPECT_EQ(e.dataBits, c.entries.dataBits);
    EXPECT_EQ(e.stopBits, c.entries.stopBits);
  }
  // The way back for 9600 baud: entry 2 becomes code 4, which reads as entry 2 again.
  const tagRs232Codes stored = Rs232CodesFromEntries({2, 1, 1, 1});
  EXPECT_EQ(stored.baud, 4);
  EXPECT_EQ(stored.parity, 1);
  EXPECT_EQ(stored.dataBits, 3);
  EXPECT_EQ(stored.stopBits, 2);
  EXPECT_EQ(Rs232CodesFromEntries({0, 0, 0, 0}).stopBits, 0);
  // A round trip through the stored value: stop bits code 2 gives entry 1, whose text is "2".
  EXPECT_EQ(Rs232StopBitsEntries()[Rs232EntriesFromCodes(stored).stopBits], "2");
}

// ---------------------------------------------------------------- protocol codes

TEST(ProtocolCodes, ExamplesChecksAndSignals) {
  // Each build call overwrites it, so it has to be checked right after the call it belongs to.
  std::string name;
  tagRcValues rc5{RCKIND_RC5, 5, 12, 0, 0};
  EXPECT_TRUE(CheckRcValues(rc5).empty());
  // Every value becomes a four-digit hexadecimal word: 5 is 0005 and 12 is 000c. The fourth word
  // counts pairs of words, here one.
  EXPECT_EQ(HexIrCodeText(BuildRcCode(rc5, name)), "5000 0000 0000 0001 0005 000c");
  EXPECT_EQ(name, "RC5 5 12");
  tagRcValues rc5x{RCKIND_RC5X, 5, 12, 0, 9};
  // The extra value makes three words, so a zero word fills up the second pair.
  EXPECT_EQ(HexIrCodeText(BuildRcCode(rc5x, name)), "5001 0000 0000 0002 0005 000c 0009 0000");
  EXPECT_EQ(HexIrCodeText(BuildRcCode({RCKIND_RC6, 200, 255, 0, 0}, name)),
            "6000 0000 0000 0001 00c8 00ff");

  struct Check {
    tagRcValues v;
    std::size_t failures;
  };
  // One message is expected for each value out of range, so 32 and 128 together give two. For
  // RC6A, 127 and 40000 pass but 200 does not, because it lies between the short and the long
  // customer range.
  for (const Check& c : {Check{{RCKIND_RC5, 32, 128, 0, 0}, 2}, Check{{RCKIND_RC5X, 0, 0, 0, 64}, 1},
                         Check{{RCKIND_RC6, 256, 0, 0, 0}, 1}, Check{{RCKIND_RC6A, 0, 0, 200, 0}, 1},
                         Check{{RCKIND_RC6A, 0, 0, 40000, 0}, 0},
                         Check{{RCKIND_RC6A, 0, 0, 127, 0}, 0}}) {
    EXPECT_EQ(CheckRcValues(c.v).size(), c.failures) << c.v.kind << " " << c.v.customer;
  }
  // Every message ends with a line break, the last one too.
  EXPECT_EQ(JoinMessages({"a", "b"}), "a\r\nb\r\n");

  // RC6A: 16-bit customer field from 32768 on; every frame adds up to 3840.
  for (int customer : {40000, 100}) {
    SCOPED_TRACE(customer);
    const tagHexIrCode code = BuildRcCode({RCKIND_RC6A, customer, 17, 0x33, 0}, name);
    EXPECT_EQ(code.format, 0);
    EXPECT_EQ(code.frequency, 0x73);
    // The whole frame is in the repeat part, so the loop below covers all of its words.
    EXPECT_EQ(code.onceLength, 0);
    int sum = 0;
    // The length counts on/off pairs, hence twice as many words.
    for (int i = 0; i < 2 * code.repeatLength; ++i) sum += HexWord(code, i);
    // The leader's 96 for 6 units makes 16 a unit, so 3840 is 240 units. The total stays the same
    // only if the closing gap takes up whatever the data leaves over.
    EXPECT_EQ(sum, 3840);
    // The leader is 6 units on; the field length shows in the word count.
    EXPECT_EQ(HexWord(code, 0), 96);
    // The text must also be acceptable to the general code parser, not just well formed by this
    // test's measure.
    CBasicIrCode parsed;
    EXPECT_TRUE(parsed.FromString(HexIrCodeText(code))) << HexIrCodeText(code);
  }
  const tagHexIrCode wide = BuildRcCode({RCKIND_RC6A, 0, 0, 40000, 0}, name);
  const tagHexIrCode narrow = BuildRcCode({RCKIND_RC6A, 0, 0, 100, 0}, name);
  // The longer customer field adds bits and so more pairs.
  EXPECT_GT(wide.repeatLength, narrow.repeatLength);
  // The name comes from the narrow code, which was built last.
  EXPECT_EQ(name, "RC6A 100 0 0");

  // The third word announces eight pairs: the leader 000f 000a, six pairs of 0006 000a for the
  // all-zero values, and a last pair ending in the long gap 007a.
  EXPECT_EQ(HexIrCodeText(BuildRcMmCode(0, 0, 0, name)),
            "0000 0073 0008 0000 000f 000a 0006 000a 0006 000a 0006 000a 0006 000a 0006 000a "
            "0006 000a 0006 007a");
  EXPECT_EQ(name, "RC-MM 0 0 0");
  // 4 and 256 are each out of range, while the 0 between them is fine.
  EXPECT_EQ(CheckRcMmValues(4, 0, 256).size(), 2u);
  // Starts at 5 to show that empty text really writes 0 and does not just leave the value alone.
  int v = 5;
  EXPECT_TRUE(ParseProtocolValue("", v));
  EXPECT_EQ(v, 0);
  // Digits followed by anything else are refused as a whole, not read as 12.
  EXPECT_FALSE(ParseProtocolValue("12x", v));
}

// The IR action dialog's Tab order: the duration panel after the code (or
// the function list) and before the protocol button (or the status line
// while that button is hidden); 0 leaves the key to the toolkit's order.
TEST(IrDialogKeys, TabStitchesTheDurationPanelIn) {
  constexpr int PANEL = DURATION_PANEL;
  struct Case {
    const char* name;
    tagIrTabState state;
    int target;
  };
  // State for a code of the dialog's own, with both visibility-dependent flags set; "db" below
  // clears them for the database side.
  auto own = [](int focused, bool backwards, bool timed = false) {
    return tagIrTabState{focused, backwards, true, true, timed};
  };
  auto db = [](int focused, bool backwards) {
    return tagIrTabState{focused, backwards, false, false, false};
  };
  // Forward and backward steps mirror each other: Tab goes from the code 1048 to the panel and
  // from there to 1157, and Shift+Tab goes back the same way. On the database side 1128 and 1058
  // take the places of 1048 and 1157.
  const Case cases[] = {
      {"Tab in the code", own(1048, false), PANEL},
      {"Tab in the while-pressed radio", own(1200, false), 1157},
      {"Tab in the timed radio with its seconds typed", own(1201, false, true), 0},
      {"Tab in the seconds", own(1120, false, true), 1157},
      {"Tab in the up-down of the seconds", own(1203, false, true), 1157},
      {"Tab in the last button of the own code", own(1250, false), 1058},
      {"Tab in the name", own(1161, false), 0},
      {"Shift+Tab in the radio", own(1200, true), 1048},
      {"Shift+Tab in the protocol button", own(1157, true), PANEL},
      {"Shift+Tab in the status line", own(1058, true), 1250},
      {"Shift+Tab in the code", own(1048, true), 0},
      {"Tab in the function list", db(1128, false), PANEL},
      {"Tab in the radio, database side", db(1200, false), 1058},
      {"Shift+Tab in the radio, database side", db(1201, true), 1128},
      {"Shift+Tab in the status line, database side", db(1058, true), PANEL},
      {"Tab in the code while hidden", db(1048, false), 0},
  };
  for (const Case& c : cases) EXPECT_EQ(IrDialogTabTarget(c.state), c.target) << c.name;
}

}  // namespace
