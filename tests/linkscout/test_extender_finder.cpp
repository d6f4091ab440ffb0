// The discovery worker against a stand-in extender on loopback: filing,
// bye-bye, max-age expiry, bad datagrams and socket failures.
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <functional>
#include <memory>
#include <string>

#include "SsdpResponder.h"
#include "linkscout/ssdp/ExtenderFinder.h"

using namespace linkscout;
using namespace std::chrono_literals;

namespace {

const std::string kTarget = "norvell:valdrin-extender";

std::string Response(const std::string& id, const std::string& type, const std::string& mode,
                     int maxAge = -2, const std::string& target = kTarget) {
  std::string r = "HTTP/1.1 200 OK\r\nST: " + target + "\r\n";
  if (maxAge != -2) r += "CACHE-CONTROL: max-age=" + std::to_string(maxAge) + "\r\n";
  r += "X-Valdrin-Extender-ID: " + id + "\r\nX-Valdrin-Extender-Firmware: 3.1\r\n";
  r += "X-Valdrin-Extender-Type: " + type + "\r\nX-Valdrin-Extender-Mode: " + mode + "\r\n";
  return r;
}

std::string Notify(const std::string& id, const std::string& nts, int maxAge = -2) {
  std::string r = "NOTIFY * HTTP/1.1\r\nHost: 239.255.255.250:1900\r\nNT: " + kTarget + "\r\n";
  if (maxAge != -2) r += "CACHE-CONTROL: max-age=" + std::to_string(maxAge) + "\r\n";
  r += "NTS: ssdp:" + nts + "\r\nX-Valdrin-Extender-ID: " + id + "\r\n";
  r += "X-Valdrin-Extender-Type: RLY\r\nX-Valdrin-Extender-Mode: normal\r\n";
  return r;
}

// A finder whose requests go to the responder on loopback and whose socket
// listens on a free loopback port.
class FinderOnLoopback : public ::testing::Test {
 protected:
  void Start(std::chrono::milliseconds receiveWait = 5000ms,
             std::chrono::milliseconds stopWait = 6000ms,
             std::function<DiscoveryClock::time_point()> clock = {}) {
    ASSERT_TRUE(responder.Ok());
    tagDiscoveryConfig cfg;
    cfg.groupAddress = "127.0.0.1";
    cfg.groupPort = responder.Port();
    cfg.bindAddress = "127.0.0.1";
    cfg.bindPort = 0;
    cfg.interfaces = std::vector<std::string>{"127.0.0.1"};
    cfg.receiveWait = receiveWait;
    cfg.stopWait = stopWait;
    cfg.clock = std::move(clock);
    finder = std::make_unique<CExtenderFinder>(
        [this] {
          // The table's lock is not held while we are told: reading it here
          // must not deadlock.
          if (CExtenderFinder* f = self.load()) lastSeen = f->Snapshot().size();
          ++changes;
        },
        "norvell", cfg);
    self = finder.get();
    ASSERT_TRUE(finder->StartDiscoveryThread());
    port = finder->LocalPort(5000ms);
    ASSERT_NE(port, 0);
  }

  bool TableHas(std::size_t n) {
    return WaitUntil([&] { return finder->Snapshot().size() == n; }, 10000ms);
  }

  CSsdpResponder responder;
  std::unique_ptr<CExtenderFinder> finder;
  std::atomic<CExtenderFinder*> self{nullptr};
  std::atomic<int> changes{0};
  std::atomic<std::size_t> lastSeen{0};
  std::uint16_t port = 0;
};

TEST_F(FinderOnLoopback, TableFollowsAnswersByeByeAndExpiry) {
  responder.SetAnswers({Response("A1", "IRX", "confMode"), Response("b2", "RLY", "normal")});
  Start();
  ASSERT_TRUE(responder.WaitForSearches(1, 5000ms));
  const std::string search = responder.LastSearch();
  EXPECT_EQ(search, BuildSearchRequest(kTarget, finder->InstanceUuid()));

  ASSERT_TRUE(TableHas(2));
  auto rows = finder->Snapshot();
  EXPECT_EQ(rows[0].id, 0xA1u);
  EXPECT_EQ(rows[0].address, "127.0.0.1");
  EXPECT_EQ(rows[0].type, "IRX");
  EXPECT_EQ(rows[0].firmware, "3.1");
  EXPECT_TRUE(rows[0].IsConfigMode());
  EXPECT_EQ(rows[1].id, 0xB2u);
  EXPECT_FALSE(rows[1].IsConfigMode());
  EXPECT_TRUE(WaitUntil([&] { return changes >= 2 && lastSeen == 2; }, 5000ms));

  // One extender leaves.
  ASSERT_TRUE(responder.SendTo(Notify("A1", "byebye"), "127.0.0.1", port));
  ASSERT_TRUE(TableHas(1));
  EXPECT_EQ(finder->Snapshot()[0].id, 0xB2u);

  // The other announces a short max-age and then falls silent: the table
  // empties and a new search goes out.
  responder.SetAnswers({});
  ASSERT_TRUE(responder.SendTo(Notify("B2", "alive", 1), "127.0.0.1", port));
  ASSERT_TRUE(TableHas(0));
  EXPECT_TRUE(responder.WaitForSearches(2, 5000ms));
  EXPECT_FALSE(finder->Result().has_value()) << "worker still running";
}

TEST_F(FinderOnLoopback, MaxAgeZeroSearchesAgainAtOnce) {
  // A long receive wait: only the expiry can bring the second search.
  responder.SetAnswers({Response("5", "IRX", "normal", 0)}, 1);
  Start(60000ms);
  ASSERT_TRUE(responder.WaitForSearches(2, 10000ms));
  EXPECT_TRUE(TableHas(0));
}

// A clock that only moves when the test moves it.
class FakeClock {
 public:
  DiscoveryClock::time_point Now() const {
    return DiscoveryClock::time_point(DiscoveryClock::duration(m_ticks.load()));
  }
  void Advance(DiscoveryClock::duration by) { m_ticks += by.count(); }

 private:
  std::atomic<DiscoveryClock::rep> m_ticks{DiscoveryClock::duration(std::chrono::hours(1)).count()};
};

TEST_F(FinderOnLoopback, MaxAgeZeroFloodSearchesAtMostOncePerInterval) {
  FakeClock clock;
  Start(5000ms, 6000ms, [&clock] { return clock.Now(); });
  ASSERT_TRUE(responder.WaitForSearches(1, 5000ms));

  // Floods of announcements with max-age 0 and IDs never seen before, sent in
  // batches so that none is lost in the socket's queue. The last of each
  // batch carries no max-age: once it is filed, the worker has acted on
  // every earlier one.
  int sent = 0;
  auto flood = [&](int count) {
    for (int batch = 0; batch < count / 50; ++batch) {
      for (int i = 0; i < 50; ++i) {
        const int id = 0x10000 + sent;
        ASSERT_TRUE(responder.SendTo(Notify(std::to_string(id), "alive", i == 49 ? -2 : 0),
                                     "127.0.0.1", port));
        ++sent;
      }
      ASSERT_TRUE(WaitUntil([&] { return changes >= sent; }, 10000ms)) << changes << " of " << sent;
    }
  };

  // The clock stands still: no search goes out and the table is not emptied,
  // but it keeps within its bound.
  flood(1000);
  EXPECT_EQ(responder.SearchCount(), 1u);
  EXPECT_EQ(finder->Snapshot().size(), MAX_EXTENDERS);

  // One interval later the expiry is acted on: one search, and the table
  // empties.
  clock.Advance(MIN_SEARCH_INTERVAL);
  ASSERT_TRUE(responder.WaitForSearches(2, 10000ms));
  ASSERT_TRUE(TableHas(0));

  // Just short of the next interval, a new flood brings no search either.
  clock.Advance(MIN_SEARCH_INTERVAL - 1ms);
  flood(500);
  EXPECT_EQ(responder.SearchCount(), 2u);
  clock.Advance(1ms);
  EXPECT_TRUE(responder.WaitForSearches(3, 10000ms));
  EXPECT_FALSE(finder->Result().has_value()) << "worker still running";
}

TEST_F(FinderOnLoopback, MaxAgeMinusOneKeepsTheTable) {
  responder.SetAnswers({Response("5", "IRX", "normal", -1)}, 1);
  Start(60000ms);
  ASSERT_TRUE(TableHas(1));
  EXPECT_FALSE(responder.WaitForSearches(2, 1500ms));
  EXPECT_EQ(finder->Snapshot().size(), 1u);
}

TEST_F(FinderOnLoopback, BadDatagramsAreDroppedAndDiscoveryGoesOn) {
  Start();
  ASSERT_TRUE(responder.WaitForSearches(1, 5000ms));
  std::string oversize = Response("66", "BIG", "confMode");
  oversize.resize(65000, ' ');
  std::string justOver = Response("67", "BIG", "confMode");
  justOver.resize(SSDP_BUFFER_SIZE + 1, ' ');
  const std::string bad[] = {
      oversize,
      justOver,
      std::string(SSDP_BUFFER_SIZE, '\0'),
      "garbage",
      std::string("\xff\xfe\x00\x01", 4),
      "HTTP/1.1 200 OK\r\nST: " + kTarget + "\r\nX-Valdrin-Extender-ID:\r\n:::===\r\n",
      BuildSearchRequest(kTarget, "00000000-0000-4000-8000-000000000000"),
      Response("68", "IRX", "normal", -2, "upnp:rootdevice"),
  };
  for (const auto& d : bad) ASSERT_TRUE(responder.SendTo(d, "127.0.0.1", port));
  ASSERT_TRUE(responder.SendTo(Response("99", "IRX", "confMode"), "127.0.0.1", port));

  ASSERT_TRUE(WaitUntil(
      [&] {
        for (const auto& r : finder->Snapshot())
          if (r.id == 0x99) return true;
        return false;
      },
      10000ms));
  for (const auto& r : finder->Snapshot()) {
    EXPECT_NE(r.id, 0x66u);
    EXPECT_NE(r.id, 0x67u);
    EXPECT_NE(r.id, 0x68u);
  }
  EXPECT_FALSE(finder->Result().has_value());
}

TEST_F(FinderOnLoopback, StopWakesTheWorkerAndClosesItsSocket) {
  // The worker would sit a minute in its receive wait, far beyond the short
  // stop wait: only waking it lets the stop end it, close its socket and
  // free its port.
  Start(60000ms, 200ms);
  ASSERT_TRUE(responder.WaitForSearches(1, 5000ms));
  finder.reset();
  CSsdpResponder reuse("127.0.0.1", port);
  EXPECT_TRUE(reuse.Ok()) << "port " << port << " still held by the worker";
}

TEST(FinderFailures, EndTheWorkerWithTheErrorCode) {
  CSsdpResponder holder;  // holds a port without address reuse
  ASSERT_TRUE(holder.Ok());
  struct Case {
    const char* name;
    const char* group;
    const char* bind;
    std::uint16_t bindPort;
    const char* itf;
    int error;
  } cases[] = {
      {"BadGroupText", "not-an-address", "127.0.0.1", 0, "127.0.0.1", EINVAL},
      {"BadInterfaceText", "127.0.0.1", "127.0.0.1", 0, "127.0.0.999", EINVAL},
      {"PortTaken", "127.0.0.1", "127.0.0.1", holder.Port(), "127.0.0.1", EADDRINUSE},
      // Not an address of this host: choosing it as outgoing interface fails
      // before anything is sent.
      {"ForeignInterface", "127.0.0.1", "127.0.0.1", 0, "192.0.2.1", EADDRNOTAVAIL},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    tagDiscoveryConfig cfg;
    cfg.groupAddress = c.group;
    cfg.groupPort = holder.Port();
    cfg.bindAddress = c.bind;
    cfg.bindPort = c.bindPort;
    cfg.interfaces = std::vector<std::string>{c.itf};
    CExtenderFinder finder(nullptr, "veltrin", cfg);
    EXPECT_EQ(finder.SearchTarget(), "veltrin:valdrin-extender");
    ASSERT_TRUE(finder.StartDiscoveryThread());
    EXPECT_FALSE(finder.StartDiscoveryThread()) << "one worker per finder";
    ASSERT_TRUE(WaitUntil([&] { return finder.Result().has_value(); }, 5000ms));
    EXPECT_EQ(*finder.Result(), c.error);
  }
  EXPECT_EQ(holder.SearchCount(), 0u);
}

}  // namespace
