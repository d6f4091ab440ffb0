// The discovery engine: a worker that joins the SSDP group, sends the search
// request, files the answers and announcements into the extender table and
// searches again when the announced max-age runs out, at most once per
// MIN_SEARCH_INTERVAL however often announcements ask for it.
#pragma once

#include <netinet/in.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "ExtenderTable.h"
#include "SsdpProtocol.h"

struct ifaddrs;

namespace linkscout {

// The system returns at most this many interfaces to us.
constexpr std::size_t MAX_INTERFACE_RECORDS = 20;

// Announcements with max-age 0 could otherwise make us search (and empty the
// table) once per datagram.
constexpr std::chrono::seconds MIN_SEARCH_INTERVAL{1};

using DiscoveryClock = std::chrono::steady_clock;

// Where the engine talks. The defaults are the real protocol's; tests point
// it at loopback so that nothing leaves the host.
struct tagDiscoveryConfig {
  std::string groupAddress = SSDP_GROUP_ADDRESS;  // destination of requests
  std::uint16_t groupPort = SSDP_PORT;
  std::string bindAddress = "0.0.0.0";
  std::uint16_t bindPort = SSDP_PORT;
  // IPv4 addresses of the interfaces to use; unset means the system's
  // multicast-capable ones.
  std::optional<std::vector<std::string>> interfaces;
  int ttl = 4;
  std::chrono::milliseconds receiveWait{5000};
  std::chrono::milliseconds stopWait{6000};
  std::size_t maxExtenders = MAX_EXTENDERS;
  // The time the worker's max-age and search pacing go by; unset means the
  // steady clock. Tests hand in a clock they move themselves.
  std::function<DiscoveryClock::time_point()> clock;
};

// The IPv4 addresses of the multicast-capable interfaces among the first
// MAX_INTERFACE_RECORDS IPv4 records of the list.
std::vector<in_addr> SelectMulticastInterfaces(const ifaddrs* list);

class CExtenderFinder {
 public:
  // Called on the worker thread after every filed message. It must not block:
  // the window is expected to queue a refresh and read Snapshot() later.
  using TableChanged = std::function<void()>;

  CExtenderFinder(TableChanged onTableChanged, std::string_view makerWord,
                  tagDiscoveryConfig config = {});
  // Stops the worker, waiting at most the configured stop time.
  virtual ~CExtenderFinder();

  CExtenderFinder(const CExtenderFinder&) = delete;
  CExtenderFinder& operator=(const CExtenderFinder&) = delete;

  bool StartDiscoveryThread();

  std::vector<tagExtenderInfo> Snapshot() const;
  const std::string& SearchTarget() const;
  std::string InstanceUuid() const;
  // The worker's result once it has ended: 0 when stopped, else the errno of
  // the socket call that failed.
  std::optional<int> Result() const;
  // The port the worker's socket is bound to, waiting up to `wait` for it;
  // 0 when it is not (yet) bound.
  std::uint16_t LocalPort(std::chrono::milliseconds wait) const;

 private:
  struct State;
  static void DiscoveryThreadProc(std::shared_ptr<State> state);
  // The announced max-age ran out: forget every extender and search again.
  static void OnMaxAgeExpired(State& state);

  std::shared_ptr<State> m_state;
  std::thread m_thread;
};

}  // namespace linkscout
