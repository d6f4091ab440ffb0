/*
 * Plays an attached remote with a plain folder: the folder's existence stands for the connection,
 * a transfer copies a file into it, learning takes codes from a queue file and sending appends to
 * a log. Before their main work, operations such as Send check the attachment and then ask
 * TakeFault whether a fault file orders them to fail. One mutex guards the session, the learning
 * state and the progress text; TakeFault, SetProgress and AppendLog lock it themselves, so their
 * callers must not hold it. A transfer needs an open session for the same model, and FastLearn
 * needs StartFastLearn before it.
 */
#include "VirtualRemote.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "RemoteFiles.h"

namespace fs = std::filesystem;

namespace linkwell {

namespace {

// ReadSmallFile refuses a file above its limit, so an oversized fault file yields no fault and an
// oversized queue yields no code.
constexpr std::uintmax_t kMaxFaultFile = 64 * 1024;
constexpr std::uintmax_t kMaxQueueFile = 1024 * 1024;
// The remote's storage holds at most this much configuration.
constexpr std::uintmax_t kMaxConfiguration = 256ull * 1024 * 1024;

std::string DefaultText(int code) {
  switch (code) {
    case LW_ERR_NOT_CONNECTED:
      return "Cannot find a compatible TX1400 connected.\nPlease check the connection.";
    case LW_ERR_COPY:
      return "Communication with the TX1400 failed during download. Please check the connection "
             "and retry.";
    case LW_ERR_FILE_PATH:
      return "Incorrect file path.";
    case LW_ERR_FILE_NOT_FOUND:
      return "File not found.";
    case LW_ERR_TOO_LARGE:
      return "The file to be downloaded exceeds the size limit of the TX1400.";
    case LW_ERR_NO_SESSION:
      return "There is no open session with the TX1400.";
    case LW_ERR_INVALID_IR:
      return "The IR Code is not recognized by the connected TX1400. Please check the IR Code "
             "and retry.";
    case LW_ERR_NOT_LEARNING:
      return "The TX1400 is not learning IR.";
    case LW_ERR_LEARN_FAILED:
      return "Failed to learn the IR code. Please try again.";
    case LW_ERR_LEARN_TIMEOUT:
      return "The TX1400 did not receive any Infrared signal. Please try again.";
    // Also serves codes without a text of their own, which a fault line may name freely as long as
    // they are negative.
    default:
      return "Communication with the TX1400 failed. Please retry.";
  }
}

std::string Trim(const std::string& s) {
  const auto b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return {};
  const auto e = s.find_last_not_of(" \t\r\n");
  return s.substr(b, e - b + 1);
}

// Accepts one decimal number with blanks around it and nothing else: " -7 " gives -7, while "7x"
// and an empty text fail. errno is cleared first because strtol sets it on overflow but does not
// reset it on success.
bool ParseInt(const std::string& text, long& out) {
  const std::string t = Trim(text);
  if (t.empty()) return false;
  errno = 0;
  char* end = nullptr;
  out = std::strtol(t.c_str(), &end, 10);
  return errno == 0 && end && *end == '\0' && out >= INT_MIN && out <= INT_MAX;
}

// The partial file of a transfer: written under an exclusive lock that
// lasts while its transfer runs, so that a lock that can be taken means its
// writer has gone (the system drops the lock of a killed process).
std::string PartName() { return std::string(LW_REMOTE_BINARY) + ".part"; }

// Tells whether the name still leads to the opened file, by device and inode number. lstat looks
// at the name itself, so a symbolic link put in its place does not match.
bool SameFile(int fd, const fs::path& path) {
  struct stat open = {};
  struct stat named = {};
  return ::fstat(fd, &open) == 0 && ::lstat(path.c_str(), &named) == 0 &&
         open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

// Opens the partial file for a new transfer, locked and empty; -1 when
// another transfer writes it now or it cannot be made.
int OpenLockedPart(const fs::path& part) {
  for (int attempt = 0; attempt < 8; ++attempt) {
    // Opened without O_TRUNC on purpose: until the lock is held, the content may belong to a
    // running transfer. The file is emptied only after the lock and the name check.
    const int fd = ::open(part.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) return -1;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      ::close(fd);
      return -1;
    }
    // A session's clean-up may have removed the name between the open and
    // the lock: then this file is nobody's.
    if (SameFile(fd, part) && ::ftruncate(fd, 0) == 0) return fd;
    ::close(fd);
  }
  return -1;
}

bool WriteAll(int fd, const char* bytes, std::size_t size) {
  // write may take only part of the bytes, so the loop moves on by what was accepted and repeats a
  // call that a signal interrupted.
  while (size > 0) {
    const ssize_t n = ::write(fd, bytes, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

bool RemoveStalePartialTransfer(const fs::path& folder) {
  const fs::path part = folder / PartName();
  const int fd = ::open(part.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  bool removed = false;
  // The order matters: the lock shows that no transfer is writing, the name check shows that the
  // locked file is the one about to be removed, and the unlink happens before close gives the lock
  // up.
  if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && SameFile(fd, part))
    removed = ::unlink(part.c_str()) == 0;
  ::close(fd);
  return removed;
}

CVirtualRemote::CVirtualRemote(fs::path folder, tagRemoteTimings timings)
    : m_folder(std::move(folder)), m_timings(timings) {
  // Transfer divides by the step count, so it must be at least 1. A poll interval below one
  // millisecond would make the learning loop spin.
  if (m_timings.transferSteps < 1) m_timings.transferSteps = 1;
  if (m_timings.learnPoll.count() < 1) m_timings.learnPoll = std::chrono::milliseconds(1);
}

// Looks for the first usable line "operation=code,times,text", where times and text are optional.
// With "Transfer=-7,2,Cable out" the first call returns -7 and leaves "Transfer=-7,1,Cable out",
// and the second returns -7 and drops the line. The mutex is held from the read to the rewrite, so
// two threads cannot use up the same count.
std::optional<tagRemoteFault> CVirtualRemote::TakeFault(const std::string& operation) {
  std::lock_guard<std::mutex> lock(m_mutex);
  const fs::path file = m_folder / LW_FAULT_FILE;
  std::string content;
  if (!ReadSmallFile(file, kMaxFaultFile, content)) return std::nullopt;

  std::vector<std::string> lines;
  std::istringstream in(content);
  for (std::string line; std::getline(in, line);) lines.push_back(line);

  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string line = Trim(lines[i]);
    if (line.empty() || line[0] == ';' || line[0] == '#') continue;
    const auto eq = line.find('=');
    if (eq == std::string::npos || !SameName(Trim(line.substr(0, eq)), operation)) continue;
    const std::string value = line.substr(eq + 1);
    const auto c1 = value.find(',');
    long code = 0;
    // A line that cannot be used is skipped, not treated as an answer, so a later line for the
    // same operation can still apply.
    if (!ParseInt(value.substr(0, c1), code) || code >= 0) continue;  // not a failure code
    long times = 0;
    std::string text;
    if (c1 != std::string::npos) {
      const auto c2 = value.find(',', c1 + 1);
      const std::string timesText =
          value.substr(c1 + 1, c2 == std::string::npos ? std::string::npos : c2 - c1 - 1);
      if (!Trim(timesText).empty() && (!ParseInt(timesText, times) || times < 0)) continue;
      if (c2 != std::string::npos) text = Trim(value.substr(c2 + 1));
    }
    // Literal "\n" in the file stands for a line break in the text.
    for (std::size_t p = text.find("\\n"); p != std::string::npos; p = text.find("\\n", p + 1))
      text.replace(p, 2, "\n");
    // A count of 0, or none, leaves the file untouched, so that fault strikes on every call until
    // the line is changed.
    if (times > 0) {
      std::ostringstream rewritten;
      for (std::size_t j = 0; j < lines.size(); ++j) {
        if (j != i) {
          rewritten << lines[j] << '\n';
        } else if (times > 1) {
          rewritten << Trim(line.substr(0, eq)) << '=' << code << ',' << (times - 1);
          // Copied from the raw value because text already has real line breaks, which would split
          // this entry over several lines of the file.
          if (!text.empty()) rewritten << ',' << Trim(value.substr(value.find(',', c1 + 1) + 1));
          rewritten << '\n';
        }
      }
      ReplaceFile(file, rewritten.str());
    }
    tagRemoteFault fault;
    fault.code = static_cast<int>(code);
    fault.text = text.empty() ? DefaultText(fault.code) : text;
    return fault;
  }
  return std::nullopt;
}

// Returns LW_OK and leaves error alone when no fault is set, so callers can write "if (int rc =
// Fail(...)) return rc".
int CVirtualRemote::Fail(const std::string& operation, std::string& error) {
  if (auto fault = TakeFault(operation)) {
    error = fault->text;
    return fault->code;
  }
  return LW_OK;
}

int CVirtualRemote::CheckAttached(const std::string& model, std::string& error) {
  std::error_code ec;
  if (!fs::is_directory(m_folder, ec) || !SameName(model, LW_MODEL_TX1400)) {
    error = DefaultText(LW_ERR_NOT_CONNECTED);
    return LW_ERR_NOT_CONNECTED;
  }
  return LW_OK;
}

int CVirtualRemote::IsConnected(const std::string& model, std::string& error) {
  error.clear();
  if (int rc = CheckAttached(model, error)) return rc;
  return Fail("IsConnected", error);
}

int CVirtualRemote::OpenSession(const std::string& model, std::string& error) {
  error.clear();
  if (int rc = CheckAttached(model, error)) return rc;
  // Runs before the lock below, since TakeFault locks the same mutex.
  if (int rc = Fail("OpenSession", error)) return rc;
  // What a transfer that was killed left on the remote goes now.
  RemoveStalePartialTransfer(m_folder);
  std::lock_guard<std::mutex> lock(m_mutex);
  m_session = true;
  m_sessionModel = model;
  return LW_OK;
}

void CVirtualRemote::CloseSession(const std::string&) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_session = false;
  m_sessionModel.clear();
}

bool CVirtualRemote::IsSessionOpen() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_session;
}

int CVirtualRemote::GetDriveInfo(const std::string& model, std::string& mountPoint, int& drive,
                                 std::string& label) {
  std::string error;
  mountPoint.clear();
  label.clear();
  drive = 0;
  if (int rc = CheckAttached(model, error)) return rc;
  // This operation has no error parameter, so the fault's text is dropped and only its code
  // reaches the caller.
  if (int rc = Fail("GetDriveInfo", error)) return rc;
  mountPoint = m_folder.string();
  label = LW_MODEL_TX1400;
  return LW_OK;
}

void CVirtualRemote::SetProgress(int percent, std::string text) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_progress.store(std::clamp(percent, 0, 100));
  m_progressText = std::move(text);
}

std::string CVirtualRemote::GetProgressText() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_progressText;
}

// Copies into a locked partial file and renames it to the final name only when every byte is
// there, so a failed transfer leaves the previous configuration in place. The fault is taken
// before the file checks, so a counted fault is used up even when one of those checks ends the
// call.
int CVirtualRemote::Transfer(const std::string& model, const std::string& binaryPath,
                             std::string& error) {
  error.clear();
  SetProgress(0, "Connecting to the TX1400...");
  if (int rc = CheckAttached(model, error)) return rc;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_session || !SameName(m_sessionModel, model)) {
      error = DefaultText(LW_ERR_NO_SESSION);
      return LW_ERR_NO_SESSION;
    }
  }
  // A configured fault strikes half way through the copy.
  std::optional<tagRemoteFault> fault = TakeFault("Transfer");

  if (binaryPath.empty()) {
    error = DefaultText(LW_ERR_FILE_PATH);
    return LW_ERR_FILE_PATH;
  }
  std::error_code ec;
  if (!fs::is_regular_file(binaryPath, ec)) {
    error = DefaultText(LW_ERR_FILE_NOT_FOUND);
    return LW_ERR_FILE_NOT_FOUND;
  }
  const std::uintmax_t size = fs::file_size(binaryPath, ec);
  if (ec) {
    error = DefaultText(LW_ERR_FILE_NOT_FOUND);
    return LW_ERR_FILE_NOT_FOUND;
  }
  if (size > kMaxConfiguration) {
    error = DefaultText(LW_ERR_TOO_LARGE);
    return LW_ERR_TOO_LARGE;
  }
  std::ifstream in(binaryPath, std::ios::binary);
  const fs::path target = m_folder / LW_REMOTE_BINARY;
  const fs::path part = m_folder / PartName();
  if (!in) {
    error = DefaultText(LW_ERR_COPY);
    return LW_ERR_COPY;
  }
  int out = OpenLockedPart(part);
  if (out < 0) {
    error = DefaultText(LW_ERR_COPY);
    return LW_ERR_COPY;
  }
  bool written = true;
  // Removes the partial file, then lets the lock go.
  auto discard = [&] {
    if (out < 0) return;
    // The name goes while the lock is still held; after close, another transfer could already own
    // a file of that name. Setting out to -1 makes a second call harmless.
    fs::remove(part, ec);
    ::close(out);
    out = -1;
  };

  // One step per 64 KiB, up to 1000, but no fewer than transferSteps: 10 MiB with transferSteps 20
  // gives 160 steps.
  const int steps =
      std::max<int>(m_timings.transferSteps,
                    static_cast<int>(std::min<std::uintmax_t>(size / (64 * 1024), 1000)));
  // The extra byte makes the steps cover the remainder of the division: 10 bytes in 4 steps gives
  // 3 per step, copied as 3, 3, 3 and 1. It also keeps the buffer from being empty for an empty
  // file.
  const std::uintmax_t stepBytes = size / steps + 1;
  std::vector<char> buffer(static_cast<std::size_t>(std::min<std::uintmax_t>(stepBytes, 1 << 20)));
  std::uintmax_t copied = 0;
  for (int step = 1; step <= steps; ++step) {
    // With 10 steps the fault strikes at the start of step 6, after five were copied; with a
    // single step it strikes before anything is copied.
    if (fault && step > steps / 2) {
      discard();
      SetProgress(m_progress.load(), "Download failed");
      error = fault->text;
      return fault->code;
    }
    std::uintmax_t want = std::min(stepBytes, size - copied);
    while (want > 0) {
      const std::size_t n = static_cast<std::size_t>(std::min<std::uintmax_t>(want, buffer.size()));
      in.read(buffer.data(), static_cast<std::streamsize>(n));
      const std::streamsize got = in.gcount();
      // A source that ends early is not reported here; the comparison of copied with size after
      // the loop catches it.
      if (got <= 0) break;
      if (!WriteAll(out, buffer.data(), static_cast<std::size_t>(got))) {
        written = false;
        break;
      }
      copied += static_cast<std::uintmax_t>(got);
      want -= static_cast<std::uintmax_t>(got);
    }
    if (!written || (in.bad())) break;
    // The share of bytes is capped by the share of steps, because rounding up lets the bytes run
    // ahead: 3 of 10 bytes after step 1 of 4 is 30, shown as 25. An empty file has no byte share,
    // so the steps alone count.
    const int percent = static_cast<int>(size ? copied * 100 / size : step * 100 / steps);
    SetProgress(std::min(percent, step * 100 / steps),
                "Downloading the configuration to the TX1400... " +
                    std::to_string(std::min(percent, step * 100 / steps)) + "%");
    if (m_timings.transferStepDelay.count() > 0)
      std::this_thread::sleep_for(m_timings.transferStepDelay);
  }
  if (!written || copied != size) {
    discard();
    SetProgress(m_progress.load(), "Download failed");
    error = DefaultText(LW_ERR_COPY);
    return LW_ERR_COPY;
  }
  // Renamed before the lock is released: with the lock gone, a session's clean-up could delete the
  // finished partial file. Within one folder the rename replaces the old configuration in a single
  // step.
  fs::rename(part, target, ec);
  if (ec) {
    discard();
    error = DefaultText(LW_ERR_COPY);
    return LW_ERR_COPY;
  }
  ::close(out);
  SetProgress(100, "Download complete");
  return LW_OK;
}

// Takes the first non-blank line and writes the rest back: "A", "B" returns "A" and leaves "B".
// WaitForCode calls it with the mutex held, so two learners in this process cannot get the same
// code.
bool CVirtualRemote::PopQueuedCode(std::string& codeText) {
  const fs::path file = m_folder / LW_LEARN_QUEUE_FILE;
  std::string content;
  if (!ReadSmallFile(file, kMaxQueueFile, content)) return false;
  std::istringstream in(content);
  std::string rest;
  bool found = false;
  for (std::string line; std::getline(in, line);) {
    if (!found) {
      const std::string code = Trim(line);
      if (code.empty()) continue;
      codeText = code;
      found = true;
    } else {
      rest += line + '\n';
    }
  }
  // A file with only blank lines is emptied, while one that is already empty is not rewritten at
  // every poll.
  if (found || !content.empty()) ReplaceFile(file, rest);
  return found;
}

int CVirtualRemote::WaitForCode(std::string& codeText, std::string& error, bool fast) {
  const auto deadline = std::chrono::steady_clock::now() + m_timings.learnTimeLimit;
  std::unique_lock<std::mutex> lock(m_mutex);
  // Stops are counted rather than flagged: if fast learning is stopped and restarted before this
  // thread wakes, m_fastLearning is true again but the changed count still ends the old wait.
  // StopFastLearn ends both kinds of learning, StopSend only the ordinary kind.
  const unsigned generation = m_stopGeneration;
  const unsigned sendStops = m_sendStopGeneration;
  for (;;) {
    if (m_stopGeneration != generation || (fast && !m_fastLearning) ||
        (!fast && m_sendStopGeneration != sendStops)) {
      error = DefaultText(LW_ERR_NOT_LEARNING);
      return LW_ERR_NOT_LEARNING;
    }
    // Tried before the deadline, so a code that is already queued is returned even when the time
    // limit is zero.
    if (PopQueuedCode(codeText)) return LW_OK;
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline) {
      error = DefaultText(LW_ERR_LEARN_TIMEOUT);
      return LW_ERR_LEARN_TIMEOUT;
    }
    // The wait releases the mutex so that a stop can get in. Nothing signals a change of the queue
    // file, hence the polling; with 30 ms left and a poll of 100 ms it waits only 30.
    m_wake.wait_for(
        lock, std::min<std::chrono::steady_clock::duration>(m_timings.learnPoll, deadline - now));
  }
}

int CVirtualRemote::Learn(const std::string& model, std::string& codeText, std::string& error,
                          bool) {
  error.clear();
  codeText.clear();
  if (int rc = CheckAttached(model, error)) return rc;
  if (int rc = Fail("Learn", error)) return rc;
  return WaitForCode(codeText, error, false);
}

int CVirtualRemote::StartFastLearn(const std::string& model, std::string& error) {
  error.clear();
  if (int rc = CheckAttached(model, error)) return rc;
  if (int rc = Fail("StartFastLearn", error)) return rc;
  std::lock_guard<std::mutex> lock(m_mutex);
  m_fastLearning = true;
  return LW_OK;
}

int CVirtualRemote::FastLearn(const std::string& model, std::string& codeText, std::string& error,
                              bool) {
  error.clear();
  codeText.clear();
  if (int rc = CheckAttached(model, error)) return rc;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Tested before Fail, so a call outside fast learning does not use up a counted fault.
    // WaitForCode tests the flag again, as a stop may come in between.
    if (!m_fastLearning) {
      error = DefaultText(LW_ERR_NOT_LEARNING);
      return LW_ERR_NOT_LEARNING;
    }
  }
  if (int rc = Fail("FastLearn", error)) return rc;
  return WaitForCode(codeText, error, true);
}

int CVirtualRemote::StopFastLearn(const std::string& model, std::string& error) {
  error.clear();
  {
    // The stop always reaches a waiting learn, even when the answer is a
    // failure: a learner must never stay blocked after its page asked to stop.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_fastLearning = false;
    ++m_stopGeneration;
  }
  // Notified after the block above has released the mutex, so the woken learner can take it at
  // once.
  m_wake.notify_all();
  if (int rc = CheckAttached(model, error)) return rc;
  return Fail("StopFastLearn", error);
}

int CVirtualRemote::AppendLog(const std::string& line, std::string& error) {
  std::lock_guard<std::mutex> lock(m_mutex);
  std::ofstream out(m_folder / LW_IR_LOG_FILE, std::ios::binary | std::ios::app);
  out << line << '\n';
  // The flush brings a write error into the stream state before the test; a failed open shows up
  // in the same test.
  out.flush();
  if (!out) {
    error = DefaultText(LW_ERR_UNKNOWN);
    return LW_ERR_UNKNOWN;
  }
  return LW_OK;
}

int CVirtualRemote::Send(const std::string& model, const std::string& codeText, bool isProtected,
                         int, std::string& error) {
  error.clear();
  if (int rc = CheckAttached(model, error)) return rc;
  if (int rc = Fail("Send", error)) return rc;
  // The log holds one entry per line, so a code with a line break would look like two entries. The
  // repeat count is ignored: one call writes one line.
  if (Trim(codeText).empty() || codeText.find_first_of("\r\n") != std::string::npos) {
    error = DefaultText(LW_ERR_INVALID_IR);
    return LW_ERR_INVALID_IR;
  }
  return AppendLog((isProtected ? "SENDPROTECTED " : "SEND ") + codeText, error);
}

int CVirtualRemote::StopSend(const std::string& model, std::string& error) {
  error.clear();
  {
    // A dialog cancels its learning with a stop: the waiting learn must end
    // even when the stop itself then fails. Fast learning has its own stop.
    std::lock_guard<std::mutex> lock(m_mutex);
    ++m_sendStopGeneration;
  }
  m_wake.notify_all();
  if (int rc = CheckAttached(model, error)) return rc;
  if (int rc = Fail("StopSend", error)) return rc;
  // Logged only once the attachment and fault checks have passed, whether or not anything was
  // being sent.
  return AppendLog("STOP", error);
}

}  // namespace linkwell
