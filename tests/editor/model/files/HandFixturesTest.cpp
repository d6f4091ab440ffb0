// Files written by hand in the compiler's vocabulary, read into the model: the
// reader gives each element the meaning the compiler gives it, whatever our
// own writer does.
#include <gtest/gtest.h>

#include "FilesTestUtil.h"
#include "model/datamodel/ActionList.h"
#include "model/datamodel/ActionProperty.h"
#include "model/datamodel/ButtonElement.h"
#include "model/datamodel/DeviceElement.h"
#include "model/datamodel/PageElement.h"

using namespace filestest;
namespace fs = std::filesystem;

namespace {

const fs::path kFixtures = KP_HAND_FIXTURES;

bool LoadFixture(CDataManager& m, const std::string& name) {
  const fs::path folder = Folder("hand_" + name);
  fs::copy_file(kFixtures / (name + ".xml"), folder / "PanelCraft.xml");
  auto parser = CXmlParserFactory().CreateXmlParser(4, 1);
  const bool ok = m.Load(parser.get(), folder.string(), "PanelCraft.xml");
  EXPECT_TRUE(ok) << parser->GetLastError();
  return ok;
}

CDeviceElement* Device(CDataManager& m, const std::string& label) {
  for (int d = 0; d < m.GetDeviceCountEx(false); ++d)
    if (m.GetDeviceAt(d, false)->GetLabel() == label) return m.GetDeviceAt(d, false);
  return nullptr;
}

// "On" is the test's expected state 1, the model's condition 0 ("On");
// "Off" is state 0, condition 1.
TEST(HandFixtures, PowerSenseOnAndOffKeepTheirMeaning) {
  CDataManager m;
  ASSERT_TRUE(LoadFixture(m, "power_sense"));
  CDeviceElement* tv = Device(m, "TV");
  ASSERT_NE(tv, nullptr);
  CPageElement* page = tv->GetPage(0, false);
  ASSERT_NE(page, nullptr);
  const struct {
    const char* button;
    int condition;
    const char* description;  // the start as the action list shows it
  } cases[] = {{"When on", 0, "On"}, {"When off", 1, "Off"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.button);
    CButtonElement* button = nullptr;
    for (int i = 0; i < page->GetItemCount(false); ++i)
      if (auto* b = dynamic_cast<CButtonElement*>(page->GetItem(i, false)))
        if (b->GetLabel() == c.button) button = b;
    ASSERT_NE(button, nullptr);
    CActionListProperty* list = button->GetActionList();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->GetActionCount(), 3);
    auto* start = dynamic_cast<CPowerSenseAction*>(list->GetAction(0));
    auto* end = dynamic_cast<CPowerSenseAction*>(list->GetAction(2));
    ASSERT_TRUE(start && end);
    EXPECT_FALSE(start->IsEnd());
    EXPECT_TRUE(end->IsEnd());
    EXPECT_EQ(start->GetCondition(), c.condition);
    EXPECT_EQ(start->GetPort(), (tagExtenderPort{EXTENDERPORT_POWERSENSE, 4}));
    const std::string described = start->GetDescription();
    EXPECT_EQ(described.substr(described.size() - std::string(c.description).size()), c.description)
        << described;
  }
}

// The server's address or server name, the Escient media type ("Music" 0 and
// "Movies" 1 on its page, the other names kept; an unknown name is Music, as
// the compiler reads it) and the Imerge output zone.
TEST(HandFixtures, MediaServersKeepAddressServerNameMediaTypeAndZone) {
  CDataManager m;
  ASSERT_TRUE(LoadFixture(m, "media_servers"));
  const struct {
    const char* label;
    int type;
    int kind;  // NETWORKADDRESS_IP or NETWORKADDRESS_HOSTNAME
    tagIpAddress address;
    const char* host;
    int value1, value2;
  } cases[] = {
      {"Music room", DEVICETYPE_ESCIENT, NETWORKADDRESS_IP, tagIpAddress(192, 168, 1, 20), "", 0,
       1},
      {"Cinema", DEVICETYPE_ESCIENT, NETWORKADDRESS_HOSTNAME, tagIpAddress(), "media.local", 1, 1},
      {"Zone", 5, NETWORKADDRESS_HOSTNAME, tagIpAddress(), "imerge.local", 0, 3},
      {"PC", 6, NETWORKADDRESS_IP, tagIpAddress(10, 0, 0, 9), "", 0, 1},
      {"Radio room", DEVICETYPE_ESCIENT, NETWORKADDRESS_IP, tagIpAddress(10, 0, 0, 1), "", 2, 1},
      {"Unknown media", DEVICETYPE_ESCIENT, NETWORKADDRESS_IP, tagIpAddress(10, 0, 0, 2), "", 0, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    CDeviceElement* d = Device(m, c.label);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->GetDeviceType(), c.type);
    tagNetworkAddress a;
    EXPECT_TRUE(d->GetNetworkAddress(a));
    EXPECT_EQ(a.kind, c.kind);
    if (c.kind == NETWORKADDRESS_IP) {
      EXPECT_EQ(a.address, c.address);
    }
    EXPECT_EQ(a.hostName, c.host);
    EXPECT_EQ(d->GetNetworkValue1(), c.value1);
    EXPECT_EQ(d->GetNetworkValue2(), c.value2);
  }
}

}  // namespace
