/*
 * Runs SSDP discovery on one worker thread and keeps what it hears in a table that the owner reads
 * through Snapshot. The finder and its worker share a State object, which outlives the finder if
 * the worker is slow to stop. The worker sets up its socket, then loops: handle expiry, send a
 * search if one is due, wait for a datagram, file it and notify. Setup errors and fatal socket
 * errors end it through finish, which publishes the result to waiting callers.
 */
#include "ExtenderFinder.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <mutex>

namespace linkscout {

using Clock = DiscoveryClock;

// Held by shared_ptr from both the finder and the worker, so the last one to leave frees it and
// closes wakeFd. config must stay declared before table, whose capacity is read from it.
struct CExtenderFinder::State {
  explicit State(tagDiscoveryConfig cfg)
      : config(std::move(cfg)), table(config.maxExtenders) {}

  tagDiscoveryConfig config;
  std::string target;
  CExtenderTable table;

  // Separate from lock, since it is held while the callback runs.
  std::mutex notifyLock;
  TableChanged notify;

  std::atomic<bool> stop{false};
  // Starts true, so that the worker's first pass sends a search without waiting for an expiry.
  std::atomic<bool> research{true};
  int wakeFd = -1;

  mutable std::mutex lock;  // guards the fields below
  std::condition_variable changed;
  bool ended = false;
  int result = 0;
  std::uint16_t localPort = 0;
  std::string uuid;

  ~State() {
    if (wakeFd >= 0) ::close(wakeFd);
  }

  // Makes the eventfd readable, which ends the worker's poll early instead of after the full
  // receiveWait.
  void Wake() const {
    if (wakeFd >= 0) {
      std::uint64_t one = 1;
      [[maybe_unused]] ssize_t n = ::write(wakeFd, &one, sizeof one);
    }
  }

  Clock::time_point Now() const { return config.clock ? config.clock() : Clock::now(); }

  void Notify() {
    // Holding the lock during the call makes the destructor wait for a running callback before it
    // clears notify. The callback must therefore not destroy the finder, which would lock the same
    // mutex again.
    std::lock_guard<std::mutex> guard(notifyLock);
    if (notify) notify();
  }
};

std::vector<in_addr> SelectMulticastInterfaces(const ifaddrs* list) {
  std::vector<in_addr> result;
  std::size_t records = 0;
  for (const ifaddrs* p = list; p != nullptr && records < MAX_INTERFACE_RECORDS; p = p->ifa_next) {
    // Only IPv4 records count towards the limit, but those without multicast count too: a
    // multicast interface in the 21st IPv4 record is left out even when earlier ones were skipped.
    if (p->ifa_addr == nullptr || p->ifa_addr->sa_family != AF_INET) continue;
    ++records;
    if ((p->ifa_flags & IFF_MULTICAST) == 0) continue;
    result.push_back(reinterpret_cast<const sockaddr_in*>(p->ifa_addr)->sin_addr);
  }
  return result;
}

CExtenderFinder::CExtenderFinder(TableChanged onTableChanged, std::string_view makerWord,
                                 tagDiscoveryConfig config)
    : m_state(std::make_shared<State>(std::move(config))) {
  m_state->target = BuildSearchTarget(makerWord);
  m_state->notify = std::move(onTableChanged);
  m_state->wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
}

CExtenderFinder::~CExtenderFinder() {
  {
    // From here on the window hears nothing more, even from a worker that
    // outlives us.
    std::lock_guard<std::mutex> guard(m_state->notifyLock);
    m_state->notify = nullptr;
  }
  // Nothing to stop when the worker was not started or its thread could not be created.
  if (!m_thread.joinable()) return;
  m_state->stop = true;
  m_state->Wake();
  bool ended = false;
  {
    std::unique_lock<std::mutex> guard(m_state->lock);
    ended = m_state->changed.wait_for(guard, m_state->config.stopWait,
                                      [this] { return m_state->ended; });
  }
  // finish is the worker's last step before its cleanup, so the join is short.
  if (ended) {
    m_thread.join();
  } else {
    // The worker holds its own reference to the shared state, which is freed
    // when it finally ends; closing does not wait any longer for it.
    m_thread.detach();
  }
}

bool CExtenderFinder::StartDiscoveryThread() {
  // The thread stays joinable after the worker has ended, so a finder runs its worker once. After
  // a failed creation it is not joinable and another call may try again.
  if (m_thread.joinable()) return false;
  try {
    m_thread = std::thread(&CExtenderFinder::DiscoveryThreadProc, m_state);
  } catch (const std::system_error&) {
    return false;
  }
  return true;
}

void CExtenderFinder::OnMaxAgeExpired(State& state) {
  state.research = true;
  state.table.Clear();
}

std::vector<tagExtenderInfo> CExtenderFinder::Snapshot() const { return m_state->table.Snapshot(); }

const std::string& CExtenderFinder::SearchTarget() const { return m_state->target; }

std::string CExtenderFinder::InstanceUuid() const {
  std::lock_guard<std::mutex> guard(m_state->lock);
  return m_state->uuid;
}

std::optional<int> CExtenderFinder::Result() const {
  std::lock_guard<std::mutex> guard(m_state->lock);
  if (!m_state->ended) return std::nullopt;
  return m_state->result;
}

std::uint16_t CExtenderFinder::LocalPort(std::chrono::milliseconds wait) const {
  std::unique_lock<std::mutex> guard(m_state->lock);
  // Waiting also ends when the worker does, so a failed setup returns 0 without using up the whole
  // time.
  m_state->changed.wait_for(guard, wait,
                            [this] { return m_state->localPort != 0 || m_state->ended; });
  return m_state->localPort;
}

namespace {

// Closes the socket when the worker leaves, whichever way.
struct SocketGuard {
  int fd = -1;
  ~SocketGuard() {
    if (fd >= 0) ::close(fd);
  }
};

bool ParseAddress(const std::string& text, in_addr& out) {
  return ::inet_pton(AF_INET, text.c_str(), &out) == 1;
}

// Sends the search request on every interface; false with errno set when an
// interface cannot be chosen.
bool SendSearch(int fd, const std::vector<in_addr>& interfaces, const std::string& request,
                const sockaddr_in& dest) {
  for (const in_addr& itf : interfaces) {
    // This option picks the outgoing interface for the sends that follow, so it is set again
    // before each one.
    if (::setsockopt(fd, IPPROTO_IP, IP_MULTICAST_IF, &itf, sizeof itf) != 0) return false;
    // A failed send is retried with the next search.
    [[maybe_unused]] ssize_t sent = ::sendto(fd, request.data(), request.size(), 0,
                                             reinterpret_cast<const sockaddr*>(&dest), sizeof dest);
  }
  return true;
}

}  // namespace

// Takes the shared_ptr by value, which keeps the state alive after a detach; nothing here may
// touch the finder itself.
void CExtenderFinder::DiscoveryThreadProc(std::shared_ptr<State> state) {
  State& s = *state;
  const tagDiscoveryConfig& cfg = s.config;
  // Callers pass errno as an argument, so it is read before the lock or the socket's close can
  // change it.
  auto finish = [&s](int result) {
    std::lock_guard<std::mutex> guard(s.lock);
    s.result = result;
    s.ended = true;
    s.changed.notify_all();
  };

  const std::string uuid = MakeInstanceUuid();
  {
    std::lock_guard<std::mutex> guard(s.lock);
    s.uuid = uuid;
  }
  const std::string request = BuildSearchRequest(s.target, uuid);

  in_addr group{};
  in_addr bindAddr{};
  if (s.wakeFd < 0 || !ParseAddress(cfg.groupAddress, group) ||
      !ParseAddress(cfg.bindAddress, bindAddr)) {
    finish(EINVAL);
    return;
  }

  SocketGuard sock;
  sock.fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (sock.fd < 0) {
    finish(errno);
    return;
  }
  const int ttl = cfg.ttl;
  const int one = 1;
  // SO_REUSEADDR has to be set before bind to let this socket share the port with other SSDP
  // listeners that set it too.
  if (::setsockopt(sock.fd, IPPROTO_IP, IP_MULTICAST_TTL, &ttl, sizeof ttl) != 0 ||
      ::setsockopt(sock.fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one) != 0) {
    finish(errno);
    return;
  }
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_addr = bindAddr;
  local.sin_port = htons(cfg.bindPort);
  if (::bind(sock.fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
    finish(errno);
    return;
  }
  socklen_t localLen = sizeof local;
  // With bindPort 0 the system picks the port; reading it back gives LocalPort the real one.
  if (::getsockname(sock.fd, reinterpret_cast<sockaddr*>(&local), &localLen) != 0) {
    finish(errno);
    return;
  }

  std::vector<in_addr> interfaces;
  if (cfg.interfaces) {
    for (const std::string& text : *cfg.interfaces) {
      in_addr a{};
      if (!ParseAddress(text, a)) {
        finish(EINVAL);
        return;
      }
      interfaces.push_back(a);
    }
  } else {
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) {
      finish(errno);
      return;
    }
    interfaces = SelectMulticastInterfaces(list);
    ::freeifaddrs(list);
  }

  // A unicast group address, such as loopback, cannot be joined and needs no membership.
  if (IN_MULTICAST(ntohl(group.s_addr))) {
    for (const in_addr& itf : interfaces) {
      ip_mreq mreq{};
      mreq.imr_multiaddr = group;
      mreq.imr_interface = itf;
      // Two addresses on one interface join the same membership twice; the
      // second join finding it in place is no failure.
      if (::setsockopt(sock.fd, IPPROTO_IP, IP_ADD_MEMBERSHIP, &mreq, sizeof mreq) != 0 &&
          errno != EADDRINUSE) {
        finish(errno);
        return;
      }
    }
  }
  {
    // Published after the joins, so a caller that gets a port knows the socket already receives
    // group traffic.
    std::lock_guard<std::mutex> guard(s.lock);
    s.localPort = ntohs(local.sin_port);
    s.changed.notify_all();
  }

  sockaddr_in dest{};
  dest.sin_family = AF_INET;
  dest.sin_addr = group;
  dest.sin_port = htons(cfg.groupPort);

  // Plain time points rather than optionals: g++ 12 at -O1 with the thread
  // sanitizer takes an empty optional's value for uninitialised.
  constexpr Clock::time_point kNever = Clock::time_point::max();
  Clock::time_point expiry = kNever;
  Clock::time_point nextSearchAllowed = Clock::time_point::min();
  std::array<char, SSDP_BUFFER_SIZE> buffer{};

  for (;;) {
    if (s.stop) break;
    const Clock::time_point now = s.Now();
    // Example: a search goes out at 10.0 s and a max-age of 0 arrives at 10.2 s. The next pass
    // moves expiry to 11.0 s; at that time the table is emptied and, in the same pass, a new
    // search is sent.
    if (expiry != kNever && now >= expiry) {
      if (now < nextSearchAllowed) {
        // Too soon after the last search: keep the table until one may go out.
        expiry = nextSearchAllowed;
      } else {
        expiry = kNever;
        OnMaxAgeExpired(s);
      }
    }
    if (s.research.exchange(false)) {
      expiry = kNever;
      nextSearchAllowed = now + MIN_SEARCH_INTERVAL;
      if (!SendSearch(sock.fd, interfaces, request, dest)) {
        finish(errno);
        return;
      }
    }
    if (s.stop) break;

    auto wait = cfg.receiveWait;
    if (expiry != kNever) {
      // Rounded up: with 0.4 ms left, rounding down would give 0 and poll would return at once,
      // over and over, until expiry. The lower bound of 0 matters because poll takes a negative
      // timeout as forever.
      auto left = std::chrono::ceil<std::chrono::milliseconds>(expiry - s.Now());
      if (left < wait) wait = std::max(left, std::chrono::milliseconds(0));
    }
    pollfd fds[2] = {{sock.fd, POLLIN, 0}, {s.wakeFd, POLLIN, 0}};
    int ready = ::poll(fds, 2, static_cast<int>(wait.count()));
    if (ready < 0) {
      if (errno == EINTR) continue;
      finish(errno);
      return;
    }
    if (fds[1].revents & POLLIN) {
      // Reading resets the counter; otherwise the descriptor would stay readable and poll would no
      // longer wait.
      std::uint64_t count = 0;
      [[maybe_unused]] ssize_t n = ::read(s.wakeFd, &count, sizeof count);
    }
    if ((fds[0].revents & (POLLIN | POLLERR)) == 0) continue;

    sockaddr_in from{};
    socklen_t fromLen = sizeof from;
    // MSG_TRUNC reports a datagram's real length, so one longer than the
    // buffer is recognised and dropped instead of read in part.
    ssize_t n = ::recvfrom(sock.fd, buffer.data(), buffer.size(), MSG_TRUNC,
                           reinterpret_cast<sockaddr*>(&from), &fromLen);
    if (n < 0) {
      if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) continue;
      finish(errno);
      return;
    }
    if (s.stop) break;
    if (static_cast<std::size_t>(n) > buffer.size()) continue;

    char senderText[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &from.sin_addr, senderText, sizeof senderText);
    std::optional<tagSsdpMessage> message = ParseSsdpMessage(
        std::string_view(buffer.data(), static_cast<std::size_t>(n)), s.target, senderText);
    if (!message) continue;
    s.table.File(*message);
    // One expiry serves the whole table and the latest message that carries a max-age sets it:
    // 1800 s followed by 60 s empties everything after 60 s. A value of -1 leaves it as it was.
    if (message->maxAge != -1) expiry = s.Now() + std::chrono::seconds(message->maxAge);
    // Comes after filing, so a snapshot taken in response includes this message.
    s.Notify();
  }
  finish(0);
}

}  // namespace linkscout
