/*
 * Runs a blocking learn call on a thread and turns its result into what the dialog shows. Start
 * hands the job to the worker, Cancel sends a stop, and Join waits and gives the job back for
 * LearnOutcome. The worker and its owner share the job block and the atomic end flag; the block
 * may be read only after Join.
 */
#include "IrLearn.h"

#include "IrCodeTexts.h"

namespace ircode {

namespace {

std::string Trim(const std::string& s) {
  const auto b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return {};
  const auto e = s.find_last_not_of(" \t\r\n");
  return s.substr(b, e - b + 1);
}

}  // namespace

void LearnThread(tagLearnIrJob* job) {
  const bool ok = job->communicator &&
                  job->communicator->LearnIr(IR_DEVICE_MODEL, job->code, job->error, job->option);
  job->exitCode = ok ? 0 : 1;
  // Runs on the worker thread, before the end flag is set, so a handler may still find HasEnded
  // false.
  if (job->notify) job->notify();
}

CLearnWorker::~CLearnWorker() {
  if (m_thread.joinable()) {
    Cancel();
    m_thread.join();
  }
}

void CLearnWorker::Start(std::unique_ptr<tagLearnIrJob> job) {
  // Assigning to a joinable std::thread ends the program, so an earlier worker is waited for and
  // its job dropped.
  Join();
  m_ended = false;
  m_job = std::move(job);
  // The raw pointer stays valid because m_job keeps the block until Join has joined the thread.
  tagLearnIrJob* block = m_job.get();
  m_thread = std::thread([this, block] {
    LearnThread(block);
    m_ended = true;
  });
}

void CLearnWorker::Cancel() {
  if (!m_thread.joinable() || !m_job) return;
  m_cancelled = true;
  SendStop();
}

void CLearnWorker::SendStop() {
  // The stop goes through a communicator of its own: the worker's is busy.
  CDeviceCommunicator stopper;
  std::string error;
  stopper.StopIr(IR_DEVICE_MODEL, error);
}

std::unique_ptr<tagLearnIrJob> CLearnWorker::Join() {
  if (m_thread.joinable()) {
    // A stop that came before the worker's learn call began is not seen by
    // that learn: it is sent again until the worker has ended.
    while (m_cancelled && !m_ended) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      if (!m_ended) SendStop();
    }
    m_thread.join();
  }
  m_cancelled = false;
  return std::move(m_job);
}

tagLearnOutcome LearnOutcome(const tagLearnIrJob& job, const std::string& currentName,
                             bool cancelled, bool timedOut) {
  tagLearnOutcome out;
  out.name = currentName;
  // A cancel or timeout wins even over exit code 0, so a code that arrived at the last moment is
  // dropped.
  if (job.exitCode != 0 || cancelled || timedOut) {
    if (cancelled)
      out.status = TXT_LEARN_CANCELLED;
    else if (timedOut)
      out.status = TXT_LEARN_TIMED_OUT;
    else
      out.status = Trim(job.error).empty() ? TXT_LEARN_FAILED : Trim(job.error);
    return out;
  }
  out.learnt = true;
  out.code = job.code;
  out.codeText = job.code.ToString();
  out.valid = job.code.IsValid();
  out.format = job.code.GetType();
  if (Trim(currentName).empty()) out.name = TXT_LEARNT_NAME;
  out.status = TXT_LEARNT;
  out.enableOk = !Trim(out.codeText).empty();
  return out;
}

}  // namespace ircode
