// What the user sets reaches the remote: values set through the model's
// commands, the project saved and reopened, its configuration written by our
// writer, compiled by libbinforge.so, and every field read back from the
// binary and compared with the user's value. One table row per setting value,
// per element kind and for a legacy import.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "BinaryCheck.h"
#include "EveryKindConfiguration.h"
#include "ImageFiles.h"
#include "QvfBuilder.h"
#include "RecordDecoder.h"
#include "TestFiles.h"
#include "binforge/BinForge.h"
#include "binforge/Records.h"
#include "editor/model/files/FilesTestUtil.h"
#include "linkwell/Conversions.h"
#include "markweave/Markweave.h"
#include "model/datamanager/ProjectFile.h"
#include "model/datamodel/ButtonElement.h"
#include "model/datamodel/ControlPanelSettings.h"
#include "model/datamodel/GroupElement.h"
#include "model/datamodel/ImageProperty.h"
#include "model/datamodel/ImageSource.h"
#include "model/datamodel/PageElement.h"
#include "model/undoredo/DeviceCommands.h"
#include "model/undoredo/ItemCommands.h"
#include "model/undoredo/SettingsCommands.h"

using namespace bftest;
using namespace binforge;

namespace {

// ------------------------------------------------------------ binary reading

std::string Text(const std::vector<uint8_t>& img, uint32_t stringRecord) {
  // The record holds the length at +4 and the place of the bytes at +8. The length counts the
  // closing zero, which is why one byte less is copied and why a length of 0 has to be turned away
  // first.
  if (!stringRecord) return {};
  const uint32_t len = Get16(img, stringRecord + 4);
  const uint32_t at = Get32(img, stringRecord + 8);
  if (!len || at + len > img.size()) return {};
  return std::string(img.begin() + at, img.begin() + at + len - 1);
}

// A zero-ended text stored in place.
std::string InPlace(const std::vector<uint8_t>& img, uint32_t at, uint32_t room) {
  std::string s;
  // Reading ends at the first zero, after "room" bytes or at the end of the image, so a text that
  // fills its whole field needs no closing zero.
  for (uint32_t i = 0; i < room && at + i < img.size() && img[at + i]; ++i)
    s += static_cast<char>(img[at + i]);
  return s;
}

std::vector<uint32_t> ArrayRefs(const std::vector<uint8_t>& img, uint32_t array) {
  std::vector<uint32_t> out;
  if (!array) return out;
  // The element count is at +6 and the four-byte references start at +8. References of 0 are kept,
  // so positions in the result match positions in the array.
  const uint16_t n = Get16(img, array + 6);
  for (uint16_t i = 0; i < n; ++i) out.push_back(Get32(img, array + 8 + 4 * i));
  return out;
}

// The fields common to buttons, panels and status fields. "at" keeps the record's place in the
// image, so that a test can read further fields such as the picture list at +28.
struct Item {
  uint16_t type = 0;
  std::string label;
  int x = 0, y = 0, w = 0, h = 0;
  uint32_t at = 0;
};

Item ReadItem(const std::vector<uint8_t>& img, uint32_t at) {
  // The record stores the vertical value before the horizontal one: top at +20, left at +22,
  // height at +24, width at +26. The reads are therefore crosswise to fill x, y, w, h in the order
  // of the struct.
  return Item{Get16(img, at),
              Text(img, Get32(img, at + 4)),
              Get16(img, at + 22),
              Get16(img, at + 20),
              Get16(img, at + 26),
              Get16(img, at + 24),
              at};
}

// The items of every page, by the page's label.
std::map<std::string, std::vector<Item>> Pages(const std::vector<uint8_t>& img,
                                               const CheckReport& report) {
  std::map<std::string, std::vector<Item>> out;
  for (uint32_t page : RecordsOfType(report, TYPE_PAGE)) {
    // The label is at +4 and the item array at +12. Pages with equal labels add their items to the
    // same entry, so tests look up labels that occur once.
    std::vector<Item>& items = out[Text(img, Get32(img, page + 4))];
    for (uint32_t at : ArrayRefs(img, Get32(img, page + 12))) items.push_back(ReadItem(img, at));
  }
  return out;
}

// Width and height of each picture of an item's image list (0 x 0 where none).
std::vector<std::pair<int, int>> Pictures(const std::vector<uint8_t>& img, uint32_t item) {
  std::vector<std::pair<int, int>> out;
  for (uint32_t ref : ArrayRefs(img, Get32(img, item + 28))) {
    // An empty place, or a record that is not a PNG, still gets an entry, so the result keeps the
    // order and length of the picture list. Pictures that began as BMP must arrive as PNG records
    // to be measured at all.
    if (!ref || Get16(img, ref) != TYPE_PNGIMAGE) {
      out.emplace_back(0, 0);
      continue;
    }
    const uint32_t size = Get32(img, ref + 4), data = Get32(img, ref + 12);
    if (!size || data + size > img.size()) {
      out.emplace_back(-1, -1);  // a reference to a picture without data
      continue;
    }
    // The size is taken from the PNG data itself, so the check covers the picture that was stored
    // and not merely a field describing it.
    PngFacts f = ReadPngFacts(std::vector<uint8_t>(img.begin() + data, img.begin() + data + size));
    out.emplace_back(static_cast<int>(f.width), static_cast<int>(f.height));
  }
  return out;
}

// A label as the remote stores it: bytes from 128 up in the private-use
// form U+F000 + byte, in UTF-8.
std::string Encoded(const std::string& bytes) {
  std::string out;
  // The loop variable is unsigned so that bytes from 128 up do not turn negative. Byte 0xBB gives
  // U+F0BB, which is written as the three bytes EF 82 BB; ASCII bytes pass unchanged.
  for (unsigned char c : bytes) {
    if (c < 0x80) {
      out += static_cast<char>(c);
      continue;
    }
    const unsigned code = 0xF000u + c;
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
  return out;
}

std::string LastTableError() {
  // The text belongs to the library, so it is copied into a string before it is handed back for
  // release.
  char* e = BinForge_GetError();
  std::string s = e ? e : "";
  BinForge_FreeText(e);
  return s;
}

std::string Omissions() {
  char* e = BinForge_GetOmissions();
  std::string s = e ? e : "";
  BinForge_FreeText(e);
  return s;
}

// ------------------------------------------------------------ the round trip

class RoundTrip : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = TestDir();
    // Emptying the folder first keeps files of an earlier run from being read as results of this
    // one.
    fs::remove_all(dir);
    fs::create_directories(dir);
  }

  // Writes the configuration as the download does (from the model in
  // memory) and compiles it.
  std::vector<uint8_t> WriteCompile(CDataManager& model, CheckReport& report,
                                    const std::string& name) {
    const fs::path out = dir / name;
    // Tests call this repeatedly with one name. Without the removal, a compile that wrote nothing
    // could leave the previous default.bin to be checked in its place.
    fs::remove_all(out);
    fs::create_directories(out);
    std::string detail;
    auto writer = CXmlParserFactory().CreateXmlParser(4, 1);
    EXPECT_TRUE(
        CProjectFile::WriteXml(model, writer.get(), out / PROJECT_XML_NAME, false, nullptr, detail))
        << detail;
    const fs::path xml = out / PROJECT_XML_NAME, bin = out / "default.bin";
    EXPECT_TRUE(BinForge(xml.c_str(), bin.c_str(), "TX1400", 0)) << LastTableError();
    std::vector<uint8_t> img = ReadFile(bin.string());
    // The report does more than judge the image: RecordsOfType reads it later to find the records,
    // so callers need it together with the bytes.
    report = CheckImage(img, nullptr);
    EXPECT_TRUE(report.ok()) << report.text();
    return img;
  }

  // Saves the project, reopens it, writes its configuration and compiles it.
  std::vector<uint8_t> SaveReopenCompile(CDataManager& model, CheckReport& report,
                                         const std::string& name) {
    const fs::path staging = dir / "DATA", file = dir / (name + ".jvf");
    std::string error;
    auto parser = CXmlParserFactory().CreateXmlParser(4, 1);
    EXPECT_TRUE(
        project.Save(model, parser.get(), file, staging, "Kelvora Plus 1.0.9.0", true, error))
        << error;
    // The reopened model is a member so that a test can compare the image with what the user would
    // now see. Each call replaces it, which ends the life of pointers into the previous one.
    reopened = std::make_unique<CDataManager>();
    EXPECT_TRUE(project.Open(*reopened, factory, file, staging, error)) << error;
    const fs::path out = dir / name;
    fs::remove_all(out);
    fs::create_directories(out);
    std::string detail;
    auto writer = CXmlParserFactory().CreateXmlParser(4, 1);
    // The configuration comes from the reopened model, not from the one passed in. A value lost
    // while saving or opening therefore shows up as a difference in the binary.
    EXPECT_TRUE(CProjectFile::WriteXml(*reopened, writer.get(), out / PROJECT_XML_NAME, false,
                                       nullptr, detail))
        << detail;
    const fs::path xml = out / PROJECT_XML_NAME, bin = out / "default.bin";
    EXPECT_TRUE(BinForge(xml.c_str(), bin.c_str(), "TX1400", 0)) << LastTableError();
    // Kept for the tests to inspect after the call. WriteCompile does not set it, so after that
    // helper the member still holds the older text.
    omissions = Omissions();
    std::vector<uint8_t> img = ReadFile(bin.string());
    report = CheckImage(img, nullptr);
    EXPECT_TRUE(report.ok()) << report.text();
    return img;
  }

  // Searches device by device and returns the first page with this label. The result is null when
  // no page has it, or when the page found is not a CPageElement, so callers assert on it.
  static CPageElement* PageLabelled(CDataManager& m, const std::string& label) {
    for (int d = 0; d < m.GetDeviceCount(); ++d) {
      IXmlDevice* device = m.GetDevice(d, nullptr);
      for (int p = 0; p < device->GetPageCountXml(); ++p)
        if (device->GetPageXml(p)->GetLabel() == label)
          return dynamic_cast<CPageElement*>(device->GetPageXml(p));
    }
    return nullptr;
  }

  CProjectFile::ParserFactory factory = [](int major, int minor) {
    return CXmlParserFactory().CreateXmlParser(major, minor);
  };
  // The version lookup answers 4.1 for whatever it is asked, the same version as the parsers
  // created in the helpers above, so writing and reading agree on the format.
  CProjectFile project{[](int, int& major, int& minor) {
                         major = 4;
                         minor = 1;
                         return true;
                       },
                       1400, nullptr};
  fs::path dir;
  std::unique_ptr<CDataManager> reopened;
  std::string omissions;
};

// Every control-panel setting at each of its values, the Wi-Fi settings, the
// layout and the project name: round r sets value r (modulo the setting's
// count of values) everywhere, so nine rounds cover every value.
TEST_F(RoundTrip, EveryControlPanelValueReachesTheRemote) {
  // The index is the model's value and the entry is the byte the remote expects, since the two
  // number the choices differently: animation 0 in the model is stored as 3, and keys behaviour 0
  // as 2.
  static const int kAnimation[] = {3, 0, 1, 2};  // None, Full, PageOnly, ActivitiesOnly
  static const int kBehaviour[] = {2, 0, 1};     // and SendIR, display only, IR only
  // Indexed by the time-out choice, where 0 means no time-out. Its nine entries make the longest
  // list of values and so set the number of rounds.
  static const int kWifiMinutes[] = {0, 15, 30, 60, 120, 240, 480, 720, 1440};
  for (int r = 0; r < 9; ++r) {
    SCOPED_TRACE("round " + std::to_string(r));
    CDataManager m;
    filestest::BuildFullConfiguration(m, dir / "src");
    CControlPanelSettings v(nullptr);
    // Settings of the same kind get shifted values, so that two swapped fields are noticed. In
    // round 0 the display has level 0 and the keys level 1, which must arrive as 25 and 50.
    v.SetDisplayBacklight(tagBacklight{r % 4, 10 + r});
    v.SetKeysBacklight(tagBacklight{(r + 1) % 4, 20 + r});
    v.SetLevelPair(tagPosition(r % 5, (r + 2) % 5));
    v.SetTimeSettings(tagTimeSettings{r % 2, 3 + r, (r + 1) % 2});
    v.SetOnOffOption(r % 2 == 0);
    v.SetLanguage(r % 5);
    v.SetAnimationMode(r % 4);
    v.SetKeysBehaviour1(r % 3);
    v.SetKeysBehaviour2((r + 1) % 3);
    tagWifiSettings w;
    w.timeOutIndex = r;
    w.networkName = "Net" + std::to_string(r);
    w.mode = r % 2;
    // In mode 0 the channel is a choice from 1 to 3; in mode 1 it is the channel number itself.
    // Round 2 thus picks choice 3, and round 5 picks channel 6.
    w.channel = w.mode == 0 ? 1 + r % 3 : 1 + r;
    w.encryption = r % 4;
    w.keyFormat = r % 2;
    w.passPhrase = "key" + std::to_string(r) + "abcdef";
    // Halving r first makes the address mode change every second round, while the Wi-Fi mode
    // changes every round. Rounds 0 to 3 so meet all four combinations of the two.
    w.addressMode = (r / 2) % 2;
    w.fixedIp.ipAddress = tagIpAddress(192, 168, 1, static_cast<uint8_t>(20 + r));
    w.fixedIp.netMask = tagIpAddress(255, 255, 255, 0);
    w.fixedIp.gateway = tagIpAddress(192, 168, 1, 1);
    w.fixedIp.dnsServer = tagIpAddress(8, 8, 4, static_cast<uint8_t>(r));
    v.SetWifiSettings(w);
    // Each group as its page submits it.
    for (int group = 1; group <= 10; ++group)
      ASSERT_TRUE(CControlPanelSettingsCommand(v, &m, group).Execute()) << group;
    CControlPanelSettings* s = m.GetControlPanelSettingsObject();
    // The two corners are given as left, top and right, bottom. Only the vertical values move with
    // the round; the area stays 0 to 639 wide.
    ASSERT_TRUE(
        CLayoutSettingsCommand(s, nullptr, tagPosition(0, 40 + r), tagPosition(639, 440 + r))
            .Execute());
    ASSERT_TRUE(CProjectSettingsCommand(&m, "Project " + std::to_string(r), "Name").Execute());

    CheckReport report;
    const std::vector<uint8_t> img = SaveReopenCompile(m, report, "settings");
    const std::vector<uint32_t> found = RecordsOfType(report, TYPE_SETTINGS);
    // There must be exactly one settings record; the offsets below are all counted from its start.
    ASSERT_EQ(found.size(), 1u);
    const uint32_t at = found[0];
    EXPECT_EQ(img[at + 6], 10 + r) << "display time-out";
    // The four levels run from 0 to 3 and are stored as 25, 50, 75 and 100 percent, hence the
    // added 1. The volumes below have five levels from 0 to 4 and go without it, so level 0 is
    // silence.
    EXPECT_EQ(img[at + 7], 25 * (r % 4 + 1)) << "display brightness";
    EXPECT_EQ(img[at + 8], 20 + r) << "key backlight time-out";
    EXPECT_EQ(img[at + 9], 25 * ((r + 1) % 4 + 1)) << "key backlight brightness";
    EXPECT_EQ(img[at + 10], 25 * (r % 5)) << "general volume";
    EXPECT_EQ(img[at + 11], 25 * ((r + 2) % 5)) << "key volume";
    // The stored format is one higher than the model's: 0 becomes 1 and 1 becomes 2.
    EXPECT_EQ(img[at + 12], r % 2 + 1) << "time format";
    EXPECT_EQ(img[at + 13], 3 + r) << "time zone";
    EXPECT_EQ(img[at + 14], (r + 1) % 2) << "daylight saving";
    EXPECT_EQ(img[at + 15], r % 2 == 0 ? 1 : 0) << "pick-up sensor";
    EXPECT_EQ(img[at + 16], kAnimation[r % 4]) << "animation";
    EXPECT_EQ(img[at + 17], r % 5) << "language";
    EXPECT_EQ(img[at + 18], kBehaviour[r % 3]) << "firm keys behaviour";
    EXPECT_EQ(img[at + 19], kBehaviour[(r + 1) % 3]) << "cursor keys behaviour";
    // As in the item records, the vertical coordinate comes before the horizontal one, so left is
    // at +22 and top at +20.
    EXPECT_EQ(Get16(img, at + 22), 0) << "user area left";
    EXPECT_EQ(Get16(img, at + 20), 40 + r) << "user area top";
    EXPECT_EQ(Get16(img, at + 26), 639) << "user area right";
    EXPECT_EQ(Get16(img, at + 24), 440 + r) << "user area bottom";
    EXPECT_EQ(InPlace(img, at + 32, 33), w.networkName);
    static const int kAdHocChannel[] = {1, 6, 11};
    // In mode 0 the choices 1, 2, 3 stand for the radio channels 1, 6, 11; round 2 has choice 3
    // and expects 11. In mode 1 the number is stored as it is.
    EXPECT_EQ(img[at + 65], w.mode == 0 ? kAdHocChannel[w.channel - 1] : w.channel) << "channel";
    EXPECT_EQ(img[at + 66], w.addressMode) << "DHCP";
    EXPECT_EQ(img[at + 67], w.mode) << "Wi-Fi mode";
    EXPECT_EQ(img[at + 68], w.encryption) << "encryption";
    EXPECT_EQ(img[at + 69], w.keyFormat == 1 ? 2 : 1) << "key kind";
    // The record has a separate 64-byte place for each kind of key. Format 0 goes to +72 with key
    // kind 1, format 1 to +136 with key kind 2, so the place read must follow the format chosen in
    // this round.
    EXPECT_EQ(InPlace(img, at + (w.keyFormat == 1 ? 136 : 72), 64), w.passPhrase);
    // The fixed addresses are compared only in the rounds that use them. With address mode 1 the
    // test makes no demand on these fields.
    if (w.addressMode == 0) {
      EXPECT_EQ(InPlace(img, at + 204, 16), "192.168.1." + std::to_string(20 + r));
      EXPECT_EQ(InPlace(img, at + 220, 16), "255.255.255.0");
      EXPECT_EQ(InPlace(img, at + 236, 16), "192.168.1.1");
      EXPECT_EQ(InPlace(img, at + 260, 16), "8.8.4." + std::to_string(r));
    }
    // The record counts seconds: choice 8 is 1440 minutes and must arrive as 86400.
    EXPECT_EQ(Get32(img, at + 252), static_cast<uint32_t>(60 * kWifiMinutes[r]))
        << "Wi-Fi time-out";
    // Unlike the network name, the project name is not stored in place; the field holds a
    // reference to a string record.
    EXPECT_EQ(Text(img, Get32(img, at + 256)), "Project " + std::to_string(r));
  }
}

// Elements: a group made with the Group command and a group nested in it, the
// group the project already had, panels, status fields, pictures in BMP and
// PNG, each action kind and the hard keys.
TEST_F(RoundTrip, EveryElementKindReachesTheRemote) {
  CDataManager m;
  // The second picture is a PNG (with alpha), the first a BMP.
  const std::string png = MakePng(5, 5, true, [](uint32_t x, uint32_t y) {
    return Rgba{static_cast<uint8_t>(40 * x), static_cast<uint8_t>(40 * y), 90, 200};
  });
  // The callback is asked for each picture's file content by index. Index 1 gets the 5 x 5 PNG and
  // the others an 8 x 6 BMP, so the differing sizes tell later which picture arrived where.
  filestest::BuildFullConfiguration(m, dir / "src", [&](int i) {
    return i == 1 ? std::vector<std::uint8_t>(png.begin(), png.end())
                  : modeltest::MakeBmp(8, 6, 24, 0x102030);
  });
  // Without this the test could go on with two BMP pictures and no longer cover the PNG path.
  ASSERT_EQ(m.GetImageProperty(1)->GetImageSource()->GetImageType(), IMAGETYPE_PNG);
  CPageElement* main = PageLabelled(m, "Main");
  ASSERT_NE(main, nullptr);
  // The loaded project: button 200, panel 201, status field 202, group (204, 205).
  ASSERT_EQ(main->GetItemCount(), 4);
  auto item = [&](int i) { return dynamic_cast<CItemElement*>(main->GetItem(i)); };
  // All three pointers are taken before anything is grouped, because grouping changes the page's
  // item list and with it the indexes.
  CItemElement *button = item(0), *panel = item(1), *status = item(2);
  CGroupCommand inner({button, panel}, main);
  ASSERT_TRUE(inner.Execute());
  // The second command takes the group made by the first, which gives a group inside a group. The
  // page goes from four items to three and then to two: the new outer group and the one it had
  // from the start.
  CGroupCommand outer({inner.GetGroup(), status}, main);
  ASSERT_TRUE(outer.Execute());
  ASSERT_EQ(main->GetItemCount(), 2);

  CheckReport report;
  const std::vector<uint8_t> img = SaveReopenCompile(m, report, "elements");
  const auto pages = Pages(img, report);
  ASSERT_TRUE(pages.count("Main"));
  const std::vector<Item>& items = pages.at("Main");
  // Every member of every group stands on the page at its own place, as the
  // reopened project shows it, in drawing order.
  CPageElement* shown = PageLabelled(*reopened, "Main");
  ASSERT_NE(shown, nullptr);
  // The reopened model still has its two groups, while the image holds five single items. The walk
  // below flattens the model so that both can be compared one by one.
  ASSERT_EQ(shown->GetItemCount(), 2);
  std::vector<Item> expected;
  std::vector<IXmlItem*> todo;
  // The list is used as a stack, so items go on in reverse and come off in drawing order.
  for (int i = shown->GetItemCount() - 1; i >= 0; --i) todo.push_back(shown->GetItem(i));
  while (!todo.empty()) {
    IXmlItem* it = todo.back();
    todo.pop_back();
    Item e;
    tagPosition p{};
    tagDimension d{};
    switch (it->GetItemType()) {
      case ITEM_GROUP: {
        auto* g = static_cast<IXmlGroup*>(it);
        // Members are pushed in reverse too and come off before anything that follows the group.
        // The outer group gives the inner group and the status field; the inner one then gives
        // button and panel, so the order is button, panel, status field, then the members of the
        // old group.
        for (int i = g->GetItemCount() - 1; i >= 0; --i) todo.push_back(g->GetItem(i));
        // A group adds no entry of its own. This continues the outer loop and skips the code that
        // stores an expected item.
        continue;
      }
      case ITEM_BUTTON: {
        auto* b = static_cast<IXmlButton*>(it);
        // Only type and label are set here; the remaining members keep their defaults of 0 until
        // the place and size are filled in after the switch. The model's label is in single bytes
        // and must be encoded before it can equal the stored text.
        e = Item{TYPE_BUTTON, Encoded(b->GetLabel())};
        p = b->GetPosition();
        d = b->GetDimension();
        break;
      }
      case ITEM_PANEL: {
        auto* b = static_cast<IXmlPanel*>(it);
        e = Item{TYPE_PANEL, Encoded(b->GetLabel())};
        p = b->GetPosition();
        d = b->GetDimension();
        break;
      }
      // The walk relies on this project holding only groups, buttons, panels and status fields, so
      // what is left here is a status field. It has no label to compare.
      default: {
        auto* b = static_cast<IXmlStatusField*>(it);
        e = Item{TYPE_STATUSFIELD, ""};
        p = b->GetPosition();
        d = b->GetDimension();
        break;
      }
    }
    e.x = p.x;
    e.y = p.y;
    e.w = d.width;
    e.h = d.height;
    expected.push_back(e);
  }
  // The literals tie both sides to a known result. If the model and the image had lost the same
  // label, comparing them only with each other would still pass.
  const std::vector<std::string> labels = {"Play \xEF\x82\xBB now", "Panel", "", "Inner",
                                           "Inner panel"};
  ASSERT_EQ(expected.size(), labels.size());
  // Both sizes are asserted before the loop indexes the two lists side by side.
  ASSERT_EQ(items.size(), expected.size());
  for (size_t i = 0; i < items.size(); ++i) {
    SCOPED_TRACE(labels[i]);
    EXPECT_EQ(expected[i].label, labels[i]);
    EXPECT_EQ(items[i].label, expected[i].label);
    EXPECT_EQ(items[i].type, expected[i].type);
    EXPECT_EQ(items[i].x, expected[i].x);
    EXPECT_EQ(items[i].y, expected[i].y);
    EXPECT_EQ(items[i].w, expected[i].w);
    EXPECT_EQ(items[i].h, expected[i].h);
  }
  // The status field shows the time; pictures arrive at their sizes.
  EXPECT_EQ(Get16(img, items[2].at + 36), 1);
  using Sizes = std::vector<std::pair<int, int>>;
  // The 8 x 6 picture was a BMP in the project and is found here as a PNG record of the same size,
  // so it was converted on the way. The order of the two pictures must survive as well.
  EXPECT_EQ(Pictures(img, items[0].at), (Sizes{{8, 6}, {5, 5}}));
  EXPECT_EQ(Pictures(img, items[1].at), (Sizes{{5, 5}}));
  EXPECT_EQ(Pictures(img, items[2].at), (Sizes{{8, 6}, {5, 5}}));

  // The button's actions and the volume key's, kind by kind.
  auto types = [&](uint32_t owner) {
    std::vector<uint16_t> t;
    for (const ActionEntry& a : ReadActions(img, owner)) t.push_back(a.type);
    return t;
  };
  const std::vector<ActionEntry> play = ReadActions(img, items[0].at);
  // The order is part of the check, since the remote is to run the actions in sequence. The
  // assertion also guarantees that entries 0 and 4 exist for the value checks that follow.
  ASSERT_EQ(types(items[0].at),
            (std::vector<uint16_t>{TYPE_DELAY, TYPE_SOUNDACTION, TYPE_IRCODE, TYPE_DBCODE,
                                   TYPE_SPECIALACTION, TYPE_JUMP}));
  EXPECT_EQ(play[0].value, 1500u);
  EXPECT_EQ(play[4].value, 1025u);  // Home
  bool volumeKey = false;
  // The key is recognised by its sequence of four action types and not by an id. One key with
  // exactly this sequence is enough.
  for (uint32_t key : RecordsOfType(report, TYPE_HARDKEY))
    if (types(key) ==
        std::vector<uint16_t>{TYPE_KEYALIAS, TYPE_BUTTONALIAS, TYPE_RELAYACTION, TYPE_SERIALACTION})
      volumeKey = true;
  EXPECT_TRUE(volumeKey);
  // The one code that gives no signal (a SIF fragment) is named, nothing else.
  EXPECT_NE(
      omissions.find(" sends nothing: the code 00 0F 6A 03 65 A6 cannot be turned into a signal"),
      std::string::npos)
      << omissions;
  // Counting line ends shows that the omission matched above is the only one reported.
  EXPECT_EQ(std::count(omissions.begin(), omissions.end(), '\n'), 1) << omissions;
}

// Every kind of status field shows on the remote what it shows in the editor.
TEST_F(RoundTrip, EveryStatusFieldKindReachesTheRemote) {
  // The remote's code for each of the editor's kinds, in the editor's order.
  const uint16_t codes[] = {32, 19, 6, 7,  29, 33, 34, 16, 21, 22, 20, 1, 2,
                            3,  4,  5, 23, 24, 25, 26, 27, 28, 30, 31, 9, 8};
  // Taken from the table, so a new entry there also adds a field to the page and a comparison at
  // the end.
  const int count = static_cast<int>(std::size(codes));
  CDataManager m;
  m.SetLoadedFolder((dir / "src").string());
  IXmlPage* page = m.AddPage(100);
  page->SetLabel("Status");
  for (int t = 0; t < count; ++t) {
    IXmlStatusField* f = m.AddStatusField(200 + t);
    f->SetStatusFieldType(t);
    // The fields form a grid of ten per row with steps of 20 and 30, and at 18 x 12 they do not
    // overlap. Kind 13 stands at 60, 30, so each kind can also be told by its place.
    f->SetPosition(tagPosition(20 * (t % 10), 30 * (t / 10)));
    f->SetDimension(tagDimension{18, 12});
    page->AddItem(200 + t);
  }
  // The page needs a device to belong to. The home device gets a page of its own, so that it adds
  // nothing to the page under test.
  m.AddDevice(10)->SetFirstPageId(100);
  m.AddPage(102)->SetLabel("Home");
  m.AddDevice(2)->SetFirstPageId(102);
  m.SetHomeDevice(2);
  m.SetFirstDeviceId(10);
  m.CreateControlPanelSettings();
  // Called once the pages, fields, devices and settings are all in place, before the model is
  // saved.
  m.PostLoad();

  CheckReport report;
  const std::vector<uint8_t> img = SaveReopenCompile(m, report, "status");
  const auto pages = Pages(img, report);
  ASSERT_TRUE(pages.count("Status"));
  const std::vector<Item>& items = pages.at("Status");
  // The image must hold the fields in the order they were added, because the loop takes the index
  // as the editor's kind.
  ASSERT_EQ(items.size(), static_cast<size_t>(count));
  for (int t = 0; t < count; ++t) {
    SCOPED_TRACE("kind " + std::to_string(t));
    EXPECT_EQ(items[t].type, TYPE_STATUSFIELD);
    EXPECT_EQ(Get16(img, items[t].at + 36), codes[t]);
    EXPECT_EQ(items[t].x, 20 * (t % 10));
    EXPECT_EQ(items[t].y, 30 * (t / 10));
  }
}

// A small legacy file: one device whose page holds a button that shows only
// its first state set's picture and sends an RC5 code whose pair counts are 0.
qvftest::QvfBuilder SmallLegacyFile() {
  using namespace qvftest;
  // Each call that adds something returns a reference which the next part stores, so the file is
  // built from the inside out: picture and code, then the button, its page, the devices and last
  // the header.
  QvfBuilder q(0x60301);
  const uint32_t picture = q.SolidBitmap(24, 12, 0xFF);
  const uint32_t rc5 = q.IrCode({0x5000, 0x0024, 0, 0, 5, 12}, 0, 0, 0, 0);
  ButtonSpec button;
  button.label = q.String("Pic");
  // Only the first of the four places names a picture; the other three are 0. The import must
  // therefore give exactly one picture for this button.
  button.bitmaps = {picture, 0, 0, 0};
  const uint32_t btn = q.Button(button);
  // The action list is attached after the button exists, by writing its reference into the
  // button's record at +4.
  q.Patch32(btn + 4, q.ActionList({{1, 0, rc5}}));
  const uint32_t main = q.Panel(q.String("Main"), false, {{10, 20, btn, 1}});
  DeviceSpec tv;
  tv.name = q.String("TV");
  tv.firstPanel = main;
  DeviceSpec home;
  home.name = q.String("Home");
  home.firstPanel = q.Panel(q.String("home"), false, {});
  DeviceSpec sys;
  sys.name = q.String("Sys");
  sys.firstPanel = q.Panel(q.String("Sys"), false, {});
  const uint32_t dHome = q.Device(home), dTv = q.Device(tv), dSys = q.Device(sys);
  // Only the TV device is linked, while the header lists all three, with home first and system
  // last.
  q.LinkDevices({dTv});
  q.Header(q.String("Room"), q.Settings(0x5, 3), {dHome, dTv, dSys});
  return q;
}

// Legacy files with button pictures and IR codes, imported as the editor
// imports one: their pictures and codes reach the remote.
TEST_F(RoundTrip, LegacyImportKeepsPicturesAndCodes) {
  struct Case {
    const char* name;
    qvftest::QvfBuilder file;
    std::vector<std::pair<int, int>> pictures;  // of the page's buttons
  };
  const Case cases[] = {
      {"sample", qvftest::BuildSample(0x60301), {{20, 10}, {20, 10}, {11, 1}}},
      {"first state set only", SmallLegacyFile(), {{24, 12}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The path must be set before the import, whose callback calls the conversion.
    linkwell::SetConversionLibraryPath(linkwell::enumConversionLibrary::KdxPort, KDXPORT_LIB);
    const fs::path legacy = dir / "in.qvf";
    ASSERT_TRUE(c.file.Save(legacy));
    CDataManager m;
    tagProjectError error;
    // The importer chooses where the XML goes and calls back to have it produced there. The
    // callback returns the converter's success and leaves the reason for a failure in "why". The
    // resulting error is printed if the import does not finish.
    ASSERT_EQ(project.ImportLegacy(
                  m,
                  [&](const fs::path& xml, std::string& why) {
                    return linkwell::ConvertLegacyToXml(legacy.string(), xml.string(), "TX1400",
                                                        why);
                  },
                  factory, dir / "DATA", {}, error),
              PROJECT_DONE)
        << error.Describe();

    CheckReport report;
    const std::vector<uint8_t> img = SaveReopenCompile(m, report, "legacy");
    const auto pages = Pages(img, report);
    ASSERT_TRUE(pages.count("Main"));
    // The pictures of all buttons are gathered in page order, leaving out empty places (width 0).
    // A picture without data has width -1 and is kept, so it makes the comparison fail.
    std::vector<std::pair<int, int>> pictures;
    for (const Item& i : pages.at("Main"))
      if (i.type == TYPE_BUTTON)
        for (auto size : Pictures(img, i.at))
          if (size.first != 0) pictures.push_back(size);
    EXPECT_EQ(pictures, c.pictures);
    // Every IR code of the file gives a signal.
    const std::vector<uint32_t> codes = RecordsOfType(report, TYPE_IRCODE);
    // Without this an image that had lost all its codes would pass, as the loop below would have
    // nothing to look at.
    EXPECT_FALSE(codes.empty());
    for (uint32_t at : codes) EXPECT_GT(Get16(img, at + 18), 0u) << "IR code record at " << at;
    // The compiler must not report anything left out, so a code dropped without a record is
    // noticed as well.
    EXPECT_EQ(omissions, "");
  }
}

// ------------------------------------------------ values the Parts give

// The fields of each record compared with the literals of a case; fields the
// case does not name are not compared.
void ExpectFields(const std::vector<Fields>& expected, const std::vector<Fields>& got) {
  // A difference in length ends this function before it indexes "got", but the calling test runs
  // on. An empty expected list demands that no records were found.
  ASSERT_EQ(got.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i)
    for (const auto& [name, value] : expected[i]) {
      // A lookup with find keeps a missing field apart from one that is present but empty, which
      // some cases expect.
      auto at = got[i].find(name);
      ASSERT_NE(at, got[i].end()) << "record " << i << " has no " << name;
      EXPECT_EQ(at->second, value) << "record " << i << ", " << name;
    }
}

class PartValues : public RoundTrip {
 protected:
  void SetUp() override {
    // The base part must run first, since it clears and creates the working folder.
    RoundTrip::SetUp();
    // The compiler reads sounds from the folder of the program that loaded
    // it: the sound named "Beep" is a file of 12 bytes there.
    const fs::path sounds = fs::read_symlink("/proc/self/exe").parent_path() / "Sounds";
    fs::create_directories(sounds);
    // The stream is a temporary that closes at the end of the statement, so the whole file is on
    // disk before a compile can look for it.
    std::ofstream(sounds / "Beep.wav", std::ios::binary) << "RIFF1234WAVE";
  }
  // The buttons of the page "Actions" by label, in the compiled image.
  std::map<std::string, uint32_t> CaseButtons(const std::vector<uint8_t>& img,
                                              const CheckReport& report) {
    // Buttons are found by label, so case names must be unique: a second button with the same
    // label would replace the first one in the map.
    std::map<std::string, uint32_t> out;
    for (uint32_t page : RecordsOfType(report, TYPE_PAGE)) {
      if (StringText(img, Get32(img, page + 4)) != "Actions") continue;
      for (uint32_t at : ArrayElements(img, Get32(img, page + 12)))
        out[StringText(img, Get32(img, at + 4))] = at;
    }
    return out;
  }
};

using everykind::ActionCases;
using everykind::CaseList;
using everykind::tagActionCase;
using everykind::tagWorld;

// Every action kind with every field: the model's values and what the
// remote's records must hold for them.
TEST_F(PartValues, EveryActionKindWithEveryField) {
  const std::vector<tagActionCase>& cases = ActionCases();
  CDataManager m;
  tagWorld w = everykind::BuildWorld(m);
  // All cases are built into one model, each in the list made under its own name. The same name is
  // later the button's label by which the compiled actions are found.
  for (const tagActionCase& c : cases) c.build(w, CaseList(w, c.name));

  // As the download sends it, and as a saved project sends it once reopened.
  for (bool reopened : {false, true}) {
    // The loop variable hides the member of the same name, which SaveReopenCompile still fills.
    // The model in memory is compiled first, before it is saved.
    SCOPED_TRACE(reopened ? "saved and reopened" : "downloaded");
    CheckReport report;
    const std::vector<uint8_t> img =
        reopened ? SaveReopenCompile(m, report, "actions") : WriteCompile(m, report, "actions");
    const auto buttons = CaseButtons(img, report);
    for (const tagActionCase& c : cases) {
      SCOPED_TRACE(c.name);
      auto at = buttons.find(c.name);
      ASSERT_NE(at, buttons.end());
      // A case that is marked as not reopening must have no actions left after the save, so it is
      // compared with an empty list instead of being skipped.
      ExpectFields(reopened && !c.reopens ? std::vector<Fields>{} : c.expected,
                   DecodeActionsOf(img, at->second));
    }
  }
}

// Every device kind, the outside systems' among them, and both extender
// kinds with their ports and addresses.
TEST_F(PartValues, EveryDeviceKindAndBothExtenderKinds) {
  CDataManager m;
  tagWorld w = everykind::BuildWorld(m);
  ASSERT_TRUE(everykind::AddEveryDeviceKind(w));

  CheckReport report;
  const std::vector<uint8_t> img = SaveReopenCompile(m, report, "devices");
  const tagUserRoot root = DecodeUserRoot(img);
  EXPECT_EQ(ActivityName(img, root.home), "Home");
  EXPECT_EQ(ActivityName(img, root.system), "System");
  std::vector<Fields> devices;
  // The root's order is kept, and the expected list below relies on it: its thirteen entries must
  // match one by one.
  for (uint32_t at : root.activities) devices.push_back(DecodeActivity(img, at));
  // Media types: "Music" 1, "Movies" 2, "Radio" 4, "Pictures" 8.
  const std::string scenes =
      "Dinner|Room/Scene 2|Room/Scene 3|Room/Scene 4|Room/Scene 5|Room/Scene 6|Room/Scene 7|"
      "Room/Scene 8|Room/Scene 9|Room/Scene 10|All On|Night";
  ExpectFields(
      {{{"record", "ACTIVITY"}, {"name", "TV"}, {"hidden", "0"}, {"pages", "2"}, {"keys", "22"}},
       {{"record", "ACTIVITY"}, {"name", "DVD"}, {"hidden", "1"}},
       {{"record", "LUTRONACTIVITY"},
        {"name", "Lights"},
        {"extender", "5"},
        {"port", "2"},
        {"scene numbers", "1 2 3 4 5 6 7 8 9 10 16 17"},
        {"scene names", scenes},
        {"brand", "LUTRON"}},
       {{"record", "CESERVERACTIVITY"},
        {"name", "Music room"},
        {"media type", "1"},
        {"address", "192.168.1.20"},
        {"server name", ""},
        {"brand", "ESCIENT"},
        {"output zone", "none"}},
       {{"record", "CESERVERACTIVITY"},
        {"name", "Cinema"},
        {"media type", "2"},
        {"address", ""},
        {"server name", "media.local"},
        {"brand", "ESCIENT"}},
       {{"record", "CESERVERACTIVITY"},
        {"name", "Radio room"},
        {"media type", "4"},
        {"address", "192.168.1.21"}},
       {{"record", "CESERVERACTIVITY"},
        {"name", "Gallery"},
        {"media type", "8"},
        {"server name", "photos.local"}},
       {{"record", "CESERVERACTIVITY"},
        {"name", "Zone 1"},
        {"media type", "1"},
        {"address", "10.0.0.1"},
        {"server name", ""},
        {"brand", "IMERGE"},
        {"output zone", "1"}},
       {{"record", "CESERVERACTIVITY"},
        {"name", "Zone 2"},
        {"address", ""},
        {"server name", "imerge-2.local"},
        {"output zone", "2"}},
       {{"record", "CESERVERACTIVITY"},
        {"name", "Zone 3"},
        {"address", "10.0.0.3"},
        {"output zone", "3"}},
       {{"record", "CESERVERACTIVITY"},
        {"name", "Zone 4"},
        {"server name", "imerge-4.local"},
        {"output zone", "4"}},
       {{"record", "CESERVERACTIVITY"},
        {"name", "PC"},
        {"media type", "1"},
        {"address", ""},
        {"server name", "mce-pc.local"},
        {"brand", "MCEPC"},
        {"output zone", "none"}},
       {{"record", "CESERVERACTIVITY"},
        {"name", "PC 2"},
        {"address", "10.0.0.9"},
        {"server name", ""},
        {"brand", "MCEPC"}}},
      devices);

  // Port kinds: IR 4, RS-232 1, relay 2, power sense 3; the Ethernet port
  // gets none of them.
  std::map<std::string, Fields> extenders;
  for (uint32_t at : root.extenders) {
    Fields f = DecodeExtender(img, at);
    // Keyed by identifier, so the order of the extenders does not matter. Two with the same
    // identifier would fall together, which the size check below reveals.
    extenders[f["identifier"]] = f;
  }
  ASSERT_EQ(extenders.size(), 2u);
  EXPECT_EQ(extenders["10"]["advanced"], "0");
  EXPECT_EQ(extenders["10"]["address"], "");
  EXPECT_EQ(extenders["10"]["ports"], "4:1 4:2 4:3 4:4");
  EXPECT_EQ(extenders["5"]["advanced"], "1");
  EXPECT_EQ(extenders["5"]["address"], "192.168.1.50");
  const std::string ports = extenders["5"]["ports"];
  // The sixteen known ports end with a space, so that cutting this text off leaves just the
  // Ethernet port's pair.
  const std::string known = "4:1 4:2 4:3 4:4 1:1 1:2 1:3 1:4 2:1 2:2 2:3 2:4 3:1 3:2 3:3 3:4 ";
  ASSERT_EQ(ports.substr(0, known.size()), known);
  const std::string ethernet = ports.substr(known.size());
  // The test fixes the Ethernet port's number as 1 but not its kind. It only demands that the kind
  // does not begin with the digit of one of the four others.
  EXPECT_EQ(ethernet.substr(ethernet.find(':')), ":1");
  EXPECT_EQ(std::string("1234").find(ethernet[0]), std::string::npos) << ethernet;
}

// The wireless settings as the Wireless page stores them (one command each).
TEST_F(PartValues, WirelessSettings) {
  // Works on its own copy and switches to address mode 0. Settings that do not pass through here
  // keep the default mode, which the DHCP case expects to arrive as 1.
  auto fixed = [](tagWifiSettings w) {
    w.addressMode = 0;
    w.fixedIp = {tagIpAddress(192, 168, 5, 7), tagIpAddress(255, 255, 0, 0),
                 tagIpAddress(192, 168, 5, 1), tagIpAddress(8, 8, 8, 8)};
    return w;
  };
  auto wifi = [](int timeOut, int mode, int channel, int encryption, int keyFormat,
                 const char* key) {
    tagWifiSettings w;
    w.timeOutIndex = timeOut;
    w.networkName = "Den net";
    w.mode = mode;
    w.channel = channel;
    w.encryption = encryption;
    w.keyFormat = keyFormat;
    w.passPhrase = key;
    return w;
  };
  // The time-out entries are 15, 30, 60, 120, 240, 480, 720 and 1440 minutes,
  // stored in seconds; ad hoc channels 1, 2, 3 are the radio's 1, 6, 11.
  const struct {
    const char* name;
    tagWifiSettings settings;
    // Only the fields that matter to a case are listed; the rest are not compared. The 8, 12 and
    // 24 hour cases are there mainly for their time-outs.
    Fields expected;
  } cases[] = {
      {"off", wifi(0, 0, 1, 0, 0, ""), {{"time-out", "0"}, {"mode", "0"}, {"channel", "1"}}},
      {"ad hoc, channel 2, 15 minutes",
       wifi(1, 0, 2, 0, 0, ""),
       {{"time-out", "900"}, {"mode", "0"}, {"channel", "6"}}},
      {"ad hoc, channel 3, 30 minutes",
       wifi(2, 0, 3, 0, 0, ""),
       {{"time-out", "1800"}, {"channel", "11"}}},
      {"managed, WEP64 key, DHCP, 1 hour",
       wifi(3, 1, 3, 1, 0, "0123456789"),
       {{"time-out", "3600"},
        {"mode", "1"},
        {"channel", "3"},
        {"encryption", "1"},
        {"key kind", "1"},
        {"hex key", "0123456789"},
        {"dhcp", "1"},
        {"ssid", "Den net"}}},
      {"managed, WEP128 pass phrase, fixed addresses, 2 hours",
       fixed(wifi(4, 1, 1, 2, 1, "open sesame")),
       {{"time-out", "7200"},
        {"encryption", "2"},
        {"key kind", "2"},
        {"pass phrase", "open sesame"},
        {"dhcp", "0"},
        {"address", "192.168.5.7"},
        {"net mask", "255.255.0.0"},
        {"gateway", "192.168.5.1"},
        {"dns", "8.8.8.8"}}},
      {"managed, WPA, 4 hours",
       wifi(5, 1, 1, 3, 1, "correct horse battery"),
       {{"time-out", "14400"},
        {"encryption", "3"},
        {"key kind", "2"},
        {"pass phrase", "correct horse battery"}}},
      {"8 hours", wifi(6, 1, 1, 0, 0, ""), {{"time-out", "28800"}, {"encryption", "0"}}},
      {"12 hours", wifi(7, 1, 1, 0, 0, ""), {{"time-out", "43200"}}},
      {"24 hours", wifi(8, 1, 1, 0, 0, ""), {{"time-out", "86400"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets a new model, so a key or address of one case cannot turn up in the next.
    CDataManager m;
    everykind::BuildWorld(m);
    CControlPanelSettings values(&m);
    // Starts from the model's present settings and replaces just the Wi-Fi part, then submits only
    // that group, as the page would.
    values = *m.GetControlPanelSettingsObject();
    values.SetWifiSettings(c.settings);
    ASSERT_TRUE(CControlPanelSettingsCommand(values, &m, CControlPanelSettingsCommand::GROUP_WIFI)
                    .Execute());
    CheckReport report;
    const std::vector<uint8_t> img = SaveReopenCompile(m, report, "wifi");
    // The record is reached through the user root, the way the other parts are found, and a
    // reference of 0 would mean that there are no settings.
    const uint32_t at = DecodeUserRoot(img).settings;
    ASSERT_NE(at, 0u);
    // Both places for a key are read, whatever the key kind, and the case names the one it expects
    // to be filled. The DNS address does not follow the gateway directly: the time-out at +252 and
    // the name reference at +256 lie between them.
    const Fields got = {{"time-out", std::to_string(Get32(img, at + 252))},
                        {"ssid", TextInPlace(img, at + 32, 33)},
                        {"channel", std::to_string(img[at + 65])},
                        {"dhcp", std::to_string(img[at + 66])},
                        {"mode", std::to_string(img[at + 67])},
                        {"encryption", std::to_string(img[at + 68])},
                        {"key kind", std::to_string(img[at + 69])},
                        {"hex key", TextInPlace(img, at + 72, 64)},
                        {"pass phrase", TextInPlace(img, at + 136, 64)},
                        {"address", TextInPlace(img, at + 204, 16)},
                        {"net mask", TextInPlace(img, at + 220, 16)},
                        {"gateway", TextInPlace(img, at + 236, 16)},
                        {"dns", TextInPlace(img, at + 260, 16)}};
    ExpectFields({c.expected}, {got});
  }
}

}  // namespace
