/*
 * Plays an SSDP device on one UDP socket. The constructor binds the socket and starts a thread
 * that records each datagram beginning with "M-SEARCH " and sends the current answers back to a
 * loopback sender. One mutex guards the answers, their limit and the recorded searches, which the
 * thread shares with its callers. If the set-up fails, the descriptor stays -1 and no thread
 * starts, so check Ok() before use.
 */
#include "SsdpResponder.h"

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

CSsdpResponder::CSsdpResponder(const char* bindAddress, std::uint16_t port, const char* group) {
  int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return;
  if (group != nullptr) {
    // Shares the SSDP port with the finder under test.
    const int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  }
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  if (::inet_pton(AF_INET, bindAddress, &a.sin_addr) != 1 ||
      ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    ::close(fd);
    return;
  }
  if (group != nullptr) {
    ip_mreq m{};
    ::inet_pton(AF_INET, group, &m.imr_multiaddr);
    ::inet_pton(AF_INET, "127.0.0.1", &m.imr_interface);
    in_addr lo{};
    ::inet_pton(AF_INET, "127.0.0.1", &lo);
    if (::setsockopt(fd, IPPROTO_IP, IP_ADD_MEMBERSHIP, &m, sizeof m) != 0 ||
        ::setsockopt(fd, IPPROTO_IP, IP_MULTICAST_IF, &lo, sizeof lo) != 0) {
      ::close(fd);
      return;
    }
  }
  // With port 0 the system picks the port, so the real one is read back from the socket.
  socklen_t len = sizeof a;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  m_port = ntohs(a.sin_port);
  // Set before the thread starts, as Run reads the descriptor without the lock.
  m_fd = fd;
  m_thread = std::thread(&CSsdpResponder::Run, this);
}

CSsdpResponder::~CSsdpResponder() {
  m_stop = true;
  // Joins before closing, so that the thread never polls a closed descriptor.
  if (m_thread.joinable()) m_thread.join();
  if (m_fd >= 0) ::close(m_fd);
}

void CSsdpResponder::SetAnswers(std::vector<std::string> answers, int limit) {
  std::lock_guard<std::mutex> g(m_lock);
  m_answers = std::move(answers);
  m_answerLimit = limit;
}

bool CSsdpResponder::SendTo(const std::string& data, const char* address, std::uint16_t port,
                            const char* allowGroup) {
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(port);
  if (::inet_pton(AF_INET, address, &to.sin_addr) != 1) return false;
  const bool loopback = (ntohl(to.sin_addr.s_addr) >> 24) == 127;
  const bool group = allowGroup != nullptr && std::strcmp(address, allowGroup) == 0 &&
                     IN_MULTICAST(ntohl(to.sin_addr.s_addr));
  if (!loopback && !group) return false;
  return ::sendto(m_fd, data.data(), data.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to) ==
         static_cast<ssize_t>(data.size());
}

std::size_t CSsdpResponder::SearchCount() const {
  std::lock_guard<std::mutex> g(m_lock);
  return m_searches.size();
}

std::string CSsdpResponder::LastSearch() const {
  std::lock_guard<std::mutex> g(m_lock);
  return m_searches.empty() ? std::string() : m_searches.back();
}

std::uint16_t CSsdpResponder::LastSearchPort() const {
  std::lock_guard<std::mutex> g(m_lock);
  return m_lastSearchPort;
}

bool CSsdpResponder::WaitForSearches(std::size_t count, std::chrono::milliseconds timeout) const {
  std::unique_lock<std::mutex> g(m_lock);
  // Returns at once if enough searches are already recorded, and false if the time runs out first.
  return m_changed.wait_for(g, timeout, [&] { return m_searches.size() >= count; });
}

void CSsdpResponder::Run() {
  // Larger than any UDP payload over IPv4, so no datagram is cut short.
  std::vector<char> buf(70000);
  while (!m_stop) {
    pollfd p{m_fd, POLLIN, 0};
    // The 50 ms limit bounds how long a stop request can go unnoticed.
    if (::poll(&p, 1, 50) <= 0) continue;
    sockaddr_in from{};
    socklen_t len = sizeof from;
    ssize_t n =
        ::recvfrom(m_fd, buf.data(), buf.size(), 0, reinterpret_cast<sockaddr*>(&from), &len);
    if (n <= 0) continue;
    std::string text(buf.data(), static_cast<std::size_t>(n));
    if (!text.starts_with("M-SEARCH ")) continue;
    std::vector<std::string> answers;
    {
      std::lock_guard<std::mutex> g(m_lock);
      m_searches.push_back(text);
      m_lastSearchPort = ntohs(from.sin_port);
      // Counts searches since the start, this one included: with limit 1 the first is answered (1
      // <= 1) and the second is not. A negative limit answers them all.
      if (m_answerLimit < 0 || static_cast<int>(m_searches.size()) <= m_answerLimit) {
        // Copied so that the sending below needs no lock.
        answers = m_answers;
      }
    }
    m_changed.notify_all();
    // Answers go back to the sender, which is on loopback here.
    if ((ntohl(from.sin_addr.s_addr) >> 24) != 127) continue;
    for (const auto& a : answers) {
      ::sendto(m_fd, a.data(), a.size(), 0, reinterpret_cast<sockaddr*>(&from), sizeof from);
    }
  }
}
