// A stand-in extender for the tests: answers search requests and sends
// announcements, only ever to loopback or, inside a private network
// namespace, to the SSDP group.
#pragma once

#include <netinet/in.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class CSsdpResponder {
 public:
  // Binds `bindAddress`:`port` (port 0: any free one). With `group` set it
  // joins that multicast group on loopback.
  explicit CSsdpResponder(const char* bindAddress = "127.0.0.1", std::uint16_t port = 0,
                          const char* group = nullptr);
  ~CSsdpResponder();

  bool Ok() const { return m_fd >= 0; }
  std::uint16_t Port() const { return m_port; }

  // Datagrams sent back to the sender of each search request; with a limit,
  // only the first `limit` requests are answered.
  void SetAnswers(std::vector<std::string> answers, int limit = -1);

  // Sends one datagram. Refuses any destination outside 127.0.0.0/8 unless
  // `allowGroup` names the one multicast group a namespaced test may use.
  bool SendTo(const std::string& data, const char* address, std::uint16_t port,
              const char* allowGroup = nullptr);

  std::size_t SearchCount() const;
  std::string LastSearch() const;
  // The port the last search request came from (where answers go).
  std::uint16_t LastSearchPort() const;
  bool WaitForSearches(std::size_t count, std::chrono::milliseconds timeout) const;

 private:
  void Run();

  int m_fd = -1;
  std::uint16_t m_port = 0;
  std::atomic<bool> m_stop{false};
  std::thread m_thread;
  mutable std::mutex m_lock;
  mutable std::condition_variable m_changed;
  std::vector<std::string> m_answers;
  int m_answerLimit = -1;
  std::vector<std::string> m_searches;
  std::uint16_t m_lastSearchPort = 0;
};

// Polls `pred` until it holds or `timeout` passes.
template <typename Pred>
bool WaitUntil(Pred pred, std::chrono::milliseconds timeout) {
  auto end = std::chrono::steady_clock::now() + timeout;
  while (!pred()) {
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}
