// The finder with its real settings (SSDP group, port 1900, the system's
// multicast interfaces) inside a private network namespace whose only
// interface is loopback.
#include <gtest/gtest.h>

#include <string>

#include "PrivateNetwork.h"
#include "SsdpResponder.h"
#include "linkscout/ssdp/ExtenderFinder.h"

using namespace linkscout;
using namespace std::chrono_literals;

namespace {

bool g_private = false;
std::string g_why;

const char* kGroup = "239.255.255.250";

TEST(FinderInPrivateNetwork, RealGroupAndPort) {
  if (!g_private) GTEST_SKIP() << "no private network namespace: " << g_why;

  CSsdpResponder extender(kGroup, SSDP_PORT, kGroup);
  ASSERT_TRUE(extender.Ok());
  extender.SetAnswers(
      {"HTTP/1.1 200 OK\r\nST: veltrin:valdrin-extender\r\n"
       "X-Valdrin-Extender-ID: 10\r\nX-Valdrin-Extender-Type: IRX\r\n"
       "X-Valdrin-Extender-Mode: confMode\r\n"});

  CExtenderFinder finder(nullptr, "veltrin");
  ASSERT_TRUE(finder.StartDiscoveryThread());
  ASSERT_EQ(finder.LocalPort(5000ms), SSDP_PORT);
  ASSERT_TRUE(extender.WaitForSearches(1, 5000ms));
  EXPECT_EQ(extender.LastSearch(),
            BuildSearchRequest("veltrin:valdrin-extender", finder.InstanceUuid()));
  ASSERT_TRUE(WaitUntil([&] { return finder.Snapshot().size() == 1; }, 10000ms));

  // An announcement to the group reaches the finder too; its own request,
  // which it hears on the group, changes nothing.
  ASSERT_TRUE(
      extender.SendTo("NOTIFY * HTTP/1.1\r\nHost: 239.255.255.250:1900\r\n"
                      "NT: veltrin:valdrin-extender\r\nNTS: ssdp:alive\r\n"
                      "X-Valdrin-Extender-ID: 20\r\nX-Valdrin-Extender-Mode: normal\r\n",
                      kGroup, SSDP_PORT, kGroup));
  ASSERT_TRUE(WaitUntil([&] { return finder.Snapshot().size() == 2; }, 10000ms));
  auto rows = finder.Snapshot();
  EXPECT_EQ(rows[0].id, 0x10u);
  EXPECT_EQ(rows[0].address, "127.0.0.1");
  EXPECT_EQ(rows[1].id, 0x20u);
  EXPECT_FALSE(finder.Result().has_value());
}

}  // namespace

int main(int argc, char** argv) {
  // Before any thread exists, so that every thread lives in the namespace.
  g_private = EnterPrivateNetwork(true, &g_why);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
