// The virtual remote: a folder that stands for the remote's drive.
//
//   the folder exists           the remote is attached
//   "default.bin"               the configuration the last download wrote
//   "LearnQueue.txt"            IR codes waiting to be learnt, one text a line;
//                               each learn takes the first line
//   "IrLog.txt"                 one line per send or stop: "SEND <code>",
//                               "SENDPROTECTED <text>", "STOP"
//   "Faults.ini"                operations made to fail, one a line:
//                                 <Operation>=<code>[,<times>[,<text>]]
//                               code is negative; times 0 or missing means
//                               every call, otherwise the next <times> calls
//                               (the line is counted down and then dropped);
//                               lines starting with ';' or '#' are comments.
//
// Operation names in the fault file: IsConnected, OpenSession, GetDriveInfo,
// Transfer, Learn, StartFastLearn, FastLearn, StopFastLearn, Send, StopSend.
// A failing Transfer stops half way and leaves the remote's old
// configuration as it was.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>

#include "LinkwellDevice.h"

namespace linkwell {

inline constexpr const char* LW_FAULT_FILE = "Faults.ini";
inline constexpr const char* LW_LEARN_QUEUE_FILE = "LearnQueue.txt";
inline constexpr const char* LW_IR_LOG_FILE = "IrLog.txt";
inline constexpr const char* LW_REMOTE_BINARY = "default.bin";

struct tagRemoteTimings {
  std::chrono::milliseconds learnTimeLimit{30000};
  std::chrono::milliseconds learnPoll{25};
  std::chrono::milliseconds transferStepDelay{15};  // pause per transfer step
  int transferSteps = 20;                           // at least this many progress steps
};

// A fault read from the fault file.
struct tagRemoteFault {
  int code = LW_ERR_UNKNOWN;
  std::string text;
};

// Removes the partial file ("default.bin.part") that a transfer killed
// part way left in the remote's folder; one that a running transfer writes
// stays. True when one was removed. Every download session does this first.
bool RemoveStalePartialTransfer(const std::filesystem::path& folder);

class CVirtualRemote : public ILinkwellDevice {
 public:
  explicit CVirtualRemote(std::filesystem::path folder, tagRemoteTimings timings = {});

  const std::filesystem::path& Folder() const { return m_folder; }

  int IsConnected(const std::string& model, std::string& error) override;
  int OpenSession(const std::string& model, std::string& error) override;
  void CloseSession(const std::string& model) override;
  bool IsSessionOpen() const override;
  int GetDriveInfo(const std::string& model, std::string& mountPoint, int& drive,
                   std::string& label) override;
  int Transfer(const std::string& model, const std::string& binaryPath,
               std::string& error) override;
  int GetTransferProgress() const override { return m_progress.load(); }
  std::string GetProgressText() const override;
  int Learn(const std::string& model, std::string& codeText, std::string& error,
            bool option) override;
  int StartFastLearn(const std::string& model, std::string& error) override;
  int FastLearn(const std::string& model, std::string& codeText, std::string& error,
                bool option) override;
  int StopFastLearn(const std::string& model, std::string& error) override;
  int Send(const std::string& model, const std::string& codeText, bool isProtected, int repeat,
           std::string& error) override;
  int StopSend(const std::string& model, std::string& error) override;

  // Reads (and counts down) the fault configured for an operation.
  std::optional<tagRemoteFault> TakeFault(const std::string& operation);

 private:
  int CheckAttached(const std::string& model, std::string& error);
  int Fail(const std::string& operation, std::string& error);
  int WaitForCode(std::string& codeText, std::string& error, bool fast);
  bool PopQueuedCode(std::string& codeText);
  int AppendLog(const std::string& line, std::string& error);
  void SetProgress(int percent, std::string text);

  std::filesystem::path m_folder;
  tagRemoteTimings m_timings;

  mutable std::mutex m_mutex;  // files of the folder, session, progress text
  std::condition_variable m_wake;
  bool m_session = false;
  std::string m_sessionModel;
  bool m_fastLearning = false;
  unsigned m_stopGeneration = 0;  // grows with every stop; wakes waiting learns
  unsigned m_sendStopGeneration = 0;  // grows with every send stop; ends a plain learn
  std::atomic<int> m_progress{0};
  std::string m_progressText;
};

}  // namespace linkwell
