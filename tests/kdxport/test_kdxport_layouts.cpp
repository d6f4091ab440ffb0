// One legacy file per format word, laid out here from the file format's own
// record tables with every field offset written as a number, and without
// QvfBuilder: the builder and the readers share one layout table, so a
// misreading common to both would pass every test built on the builder.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "TestUtil.h"
#include "kdxport/KdxPortApp.h"
#include "kdxport/QVFDoc.h"

using namespace kdxport;

namespace {

// Where each format keeps its fields. Offsets within a record, in bytes.
struct tagFormatRow {
  uint32_t format;
  int deviceSize;
  int keySlots;                              // key action lists from offset 20, 4 bytes each
  std::vector<std::pair<int, int>> labels;  // key slot, offset of its label string offset
  int firstPanel;
  int flags;
  int rf;  // RF extender byte, -1 none
  int settingsSize;
  int channel;  // RF channel byte of the settings record, -1 none
  bool longFrame;   // 23-byte frame with four colour bytes
  bool longButton;  // 50-byte button with four colour bytes per state
  bool database;    // IR code record with brand, code-set and function ids
  bool plusFlag;    // flags bit 4 sets the plus flag
};

const tagFormatRow kRows[] = {
    {0x1, 65, 8, {{0, 52}, {1, 56}}, 60, 64, -1, 10, -1, false, false, false, false},
    {0x20001, 65, 8, {{0, 52}, {1, 56}}, 60, 64, -1, 10, -1, false, false, false, false},
    {0x80001, 65, 8, {{0, 52}, {1, 56}}, 60, 64, -1, 10, -1, false, false, false, false},
    {0xA01, 100, 16, {{0, 84}, {1, 88}}, 92, 96, 97, 12, 10, false, false, false, false},
    {0xB01, 100, 16, {{0, 84}, {1, 88}}, 92, 96, 97, 16, 15, true, true, false, false},
    {0x60001, 65, 8, {{0, 52}, {1, 56}}, 60, 64, -1, 10, -1, false, false, true, true},
    {0x60201, 78, 8, {{0, 52}, {1, 56}}, 60, 64, 65, 16, 15, false, false, true, true},
    {0x60301, 86, 10, {{0, 60}, {1, 64}, {7, 68}, {8, 72}}, 76, 80, 81, 16, 15, true, true, true, true},
};

void PrintTo(const tagFormatRow& row, std::ostream* os) { *os << std::hex << "0x" << row.format; }

// A big-endian file image; records are appended and fields written at
// explicit offsets.
class CImage {
 public:
  std::vector<uint8_t> bytes = std::vector<uint8_t>(64, 0);  // header and the extra word

  uint32_t Append(size_t size) {
    const uint32_t at = static_cast<uint32_t>(bytes.size());
    bytes.resize(bytes.size() + size, 0);
    return at;
  }
  void Set8(uint32_t at, uint8_t v) { bytes.at(at) = v; }
  void Set16(uint32_t at, uint16_t v) {
    Set8(at, static_cast<uint8_t>(v >> 8));
    Set8(at + 1, static_cast<uint8_t>(v));
  }
  void Set32(uint32_t at, uint32_t v) {
    Set16(at, static_cast<uint16_t>(v >> 16));
    Set16(at + 2, static_cast<uint16_t>(v));
  }
  uint32_t Text(const std::string& s) {
    const uint32_t at = Append(1 + s.size());
    Set8(at, static_cast<uint8_t>(s.size()));
    for (size_t i = 0; i < s.size(); ++i) Set8(at + 1 + static_cast<uint32_t>(i), static_cast<uint8_t>(s[i]));
    return at;
  }
  // Action entry: kind at 0, target device at 1, value at 5.
  void Entry(uint32_t at, uint8_t kind, uint32_t target, uint32_t value) {
    Set8(at, kind);
    Set32(at + 1, target);
    Set32(at + 5, value);
  }
  // Child entry: x at 0, y at 2, record at 4, type at 8.
  void Child(uint32_t at, int16_t x, int16_t y, uint32_t record, uint8_t type) {
    Set16(at, static_cast<uint16_t>(x));
    Set16(at + 2, static_cast<uint16_t>(y));
    Set32(at + 4, record);
    Set8(at + 8, type);
  }
};

const std::vector<uint16_t> kCodeWords = {0x0000, 0x006D, 0x0001, 0x0001, 0x0010, 0x0020, 0x0030, 0x0400};

// One configuration: a device with a page holding a button, a skipped entry
// and a frame with a second button; a skipped device between it and the last
// one of its chain.
std::vector<uint8_t> BuildFile(const tagFormatRow& row) {
  CImage f;
  const uint32_t name = f.Text("Den");

  const uint32_t settings = f.Append(static_cast<size_t>(row.settingsSize));
  f.Set32(settings + 0, 0x6);  // flags 1 and 2, not 0
  if (row.channel >= 0) f.Set8(settings + static_cast<uint32_t>(row.channel), 4);

  // IR code: length at 0, name at 2, then ids (database layouts) or words.
  const uint32_t codeName = f.Text("Vol+");
  const size_t irHeader = row.database ? 12 : 6;
  const uint32_t ir = f.Append(irHeader + 2 * kCodeWords.size());
  f.Set16(ir + 0, static_cast<uint16_t>(irHeader + 2 * kCodeWords.size()));
  f.Set32(ir + 2, codeName);
  if (row.database) {
    f.Set16(ir + 6, 21);      // brand
    f.Set16(ir + 8, 22);      // code set
    f.Set16(ir + 10, 0x0917);  // function; its high byte is the device
  }
  for (size_t i = 0; i < kCodeWords.size(); ++i) f.Set16(ir + static_cast<uint32_t>(irHeader + 2 * i), kCodeWords[i]);

  // Action lists: byte 1 the count, 9-byte entries from 2.
  const uint32_t buttonList = f.Append(2 + 2 * 9);
  f.Set8(buttonList + 1, 2);
  f.Entry(buttonList + 2, 1, 0, ir);
  f.Entry(buttonList + 11, 4, 0, 1234);
  const uint32_t keyList = f.Append(2 + 9);
  f.Set8(keyList + 1, 1);
  f.Entry(keyList + 2, 4, 0, 250);

  // Buttons: size at 0 and 2, list at 4, label at 8, font at 16, four
  // bitmaps from 18, colours from 34.
  const size_t buttonSize = row.longButton ? 50 : 38;
  const uint32_t label = f.Text("Btn");
  const uint32_t button = f.Append(buttonSize);
  f.Set16(button + 0, 30);
  f.Set16(button + 2, 12);
  f.Set32(button + 4, buttonList);
  f.Set32(button + 8, label);
  f.Set8(button + 16, 4);
  if (row.longButton) {
    // Four bytes per state (value 3, 2, 1, 0); state set 1 released is the third.
    for (uint8_t i = 0; i < 4; ++i) f.Set8(button + 34 + 8 + i, static_cast<uint8_t>(10 * (i + 1)));
  } else {
    // One byte per state: value 0 in bits 7-6 ... value 3 in bits 1-0.
    f.Set8(button + 34 + 2, 0xE4);
  }
  const uint32_t inner = f.Append(buttonSize);
  f.Set16(inner + 0, 8);
  f.Set16(inner + 2, 9);
  f.Set8(inner + 16, 9);  // beyond the font list: read as 6

  // Frame: size at 0 and 2, label at 4, font at 16, colours from 17, then
  // the child count and the child entries.
  const uint32_t frameLabel = f.Text("Frm");
  const uint32_t frame = f.Append(row.longFrame ? 23 + 9 : 20 + 9);
  f.Set16(frame + 0, 50);
  f.Set16(frame + 2, 40);
  f.Set32(frame + 4, frameLabel);
  f.Set8(frame + 16, 1);
  if (row.longFrame) {
    f.Set32(frame + 17, 0x01020304);
    f.Set8(frame + 22, 1);
    f.Child(frame + 23, 2, 3, inner, 1);
  } else {
    f.Set8(frame + 17, 0x1B);
    f.Set8(frame + 19, 1);
    f.Child(frame + 20, 2, 3, inner, 1);
  }

  // Panel: next at 0, name and hidden bit at 4, child count at 9, entries from 10.
  const uint32_t pageName = f.Text("Pg");
  const uint32_t panel = f.Append(10 + 3 * 9);
  f.Set32(panel + 4, 0x80000000u | pageName);
  f.Set8(panel + 9, 3);
  f.Child(panel + 10, 5, 6, button, 1);
  f.Child(panel + 19, 0, 0, 0, 0x80);
  f.Child(panel + 28, 7, 8, frame, 0);

  // Devices: next at 0, name at 4, key lists from 20.
  const uint32_t devName = f.Text("Dev");
  const uint32_t lastName = f.Text("Last");
  const uint32_t k1 = f.Text("K1");
  const uint32_t k8 = f.Text("K8");
  const uint32_t device = f.Append(static_cast<size_t>(row.deviceSize));
  const uint32_t skipped = f.Append(static_cast<size_t>(row.deviceSize));
  const uint32_t last = f.Append(static_cast<size_t>(row.deviceSize));
  f.Set32(device + 0, skipped);
  f.Set32(device + 4, devName);
  f.Set32(device + 20 + 4 * static_cast<uint32_t>(row.keySlots - 1), keyList);
  for (const auto& [slot, at] : row.labels) {
    if (slot == 1) f.Set32(device + static_cast<uint32_t>(at), k1);
    if (slot == 8) f.Set32(device + static_cast<uint32_t>(at), k8);
  }
  f.Set32(device + static_cast<uint32_t>(row.firstPanel), panel);
  f.Set8(device + static_cast<uint32_t>(row.flags), 0x13);  // plus (where it exists), angled, read-only
  if (row.rf >= 0) f.Set8(device + static_cast<uint32_t>(row.rf), 3);
  f.Set32(skipped + 0, last);
  f.Set32(skipped + 4, devName);
  f.Set8(skipped + static_cast<uint32_t>(row.flags), 0x80);
  f.Set32(last + 4, lastName);
  f.Set8(last + static_cast<uint32_t>(row.flags), 0x40);  // parenthesised

  // Header: name at 0, "QVF\0" at 32, format at 36, size at 40, settings at
  // 44, the three chain heads at 48, 52 and 56.
  f.Set32(0, name);
  f.Set32(32, 0x51564600);
  f.Set32(36, row.format);
  f.Set32(40, static_cast<uint32_t>(f.bytes.size()));
  f.Set32(44, settings);
  f.Set32(52, device);
  return f.bytes;
}

class Layouts : public ::testing::TestWithParam<tagFormatRow> {
 protected:
  void SetUp() override {
    App().Reset();
    dir = qvftest::FreshDir("layouts_" + std::to_string(GetParam().format));
  }
  void TearDown() override { doc.DeleteContents(); }
  std::filesystem::path dir;
  CQVFDoc doc;
};

TEST_P(Layouts, EveryFieldIsReadFromItsPlace) {
  const tagFormatRow& row = GetParam();
  const auto path = dir / "in.qvf";
  const std::vector<uint8_t> bytes = BuildFile(row);
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
  ASSERT_TRUE(doc.Load(path.string())) << App().GetLastErrorText();

  EXPECT_EQ(doc.GetName(), "Den");
  EXPECT_EQ(doc.GetFileFormatWord(), row.format);
  EXPECT_FALSE(doc.GetSettingsFlag(0));
  EXPECT_TRUE(doc.GetSettingsFlag(1));
  EXPECT_TRUE(doc.GetSettingsFlag(2));
  EXPECT_EQ(doc.GetRfChannel(), row.channel >= 0 ? 4 : 0);

  EXPECT_TRUE(doc.RootList(0).empty());
  EXPECT_TRUE(doc.RootList(2).empty());
  ASSERT_EQ(doc.RootList(1).size(), 2u) << "the skipped record still leads on to the last device";
  CQVFDevice* device = doc.RootList(1)[0];
  EXPECT_EQ(device->GetName(), "Dev");
  EXPECT_TRUE(device->IsReadOnly());
  EXPECT_TRUE(device->IsAngled());
  EXPECT_FALSE(device->IsParenthesised());
  EXPECT_EQ(device->IsPlus(), row.plusFlag);
  EXPECT_EQ(device->GetRfExtender(), row.rf >= 0 ? 3 : 0);
  EXPECT_EQ(doc.RootList(1)[1]->GetName(), "Last");
  EXPECT_TRUE(doc.RootList(1)[1]->IsParenthesised());

  // Key lists and labels.
  EXPECT_EQ(device->GetKeyLabel(0), "");
  EXPECT_EQ(device->GetKeyLabel(1), "K1");
  EXPECT_EQ(device->GetKeyLabel(8), row.format == 0x60301 ? "K8" : "");
  for (int k = 0; k < row.keySlots; ++k) {
    CQVFActionList* list = device->GetKeyActionList(k);
    if (k != row.keySlots - 1) {
      EXPECT_EQ(list, nullptr) << "key " << k;
      continue;
    }
    ASSERT_NE(list, nullptr) << "key " << k;
    ASSERT_EQ(list->GetCount(), 1);
    ASSERT_EQ(list->Actions()[0]->GetKind(), ACTION_DELAY);
    EXPECT_EQ(static_cast<CQVFDelayAction*>(list->Actions()[0])->GetValue(), 250);
  }

  // The page: hidden, its button and its frame (the skipped entry gone).
  ASSERT_EQ(device->Panels().size(), 1u);
  CQVFPanel* page = device->Panels()[0];
  EXPECT_EQ(page->GetName(), "Pg");
  EXPECT_TRUE(page->IsHidden());
  ASSERT_EQ(page->GetChildCount(), 2);
  const int buttonSlot = page->GetChildSlot(0);
  const int frameSlot = page->GetChildSlot(1);
  auto* button = dynamic_cast<CQVFButton*>(page->GetChild(buttonSlot));
  auto* frame = dynamic_cast<CQVFFrame*>(page->GetChild(frameSlot));
  ASSERT_NE(button, nullptr);
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(page->GetChildX(buttonSlot), 5);
  EXPECT_EQ(page->GetChildY(buttonSlot), 6);
  EXPECT_EQ(page->GetChildX(frameSlot), 7);
  EXPECT_EQ(page->GetChildY(frameSlot), 8);

  EXPECT_EQ(button->GetWidth(), 30);
  EXPECT_EQ(button->GetHeight(), 12);
  EXPECT_EQ(button->GetLabel(), "Btn");
  EXPECT_EQ(button->GetFontIndex(), 4);
  const std::vector<int> colours = {button->GetColour(1, 0, 0), button->GetColour(1, 0, 1),
                                    button->GetColour(1, 0, 2), button->GetColour(1, 0, 3)};
  EXPECT_EQ(colours, row.longButton ? (std::vector<int>{40, 30, 20, 10}) : (std::vector<int>{3, 2, 1, 0}));
  EXPECT_EQ(button->GetColour(0, 0, 0), 0);

  CQVFActionList* list = button->GetActionList();
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->GetCount(), 2);
  ASSERT_EQ(list->Actions()[0]->GetKind(), ACTION_IRCODE);
  auto* code = static_cast<CQVFIrCode*>(list->Actions()[0]);
  const std::vector<uint16_t> words = code->GetWordList();
  ASSERT_GE(words.size(), kCodeWords.size());
  EXPECT_EQ(std::vector<uint16_t>(words.begin(), words.begin() + static_cast<long>(kCodeWords.size())), kCodeWords);
  EXPECT_EQ(code->GetBrandId(), row.database ? 21 : 0);
  EXPECT_EQ(code->GetCodeSetId(), row.database ? 22 : 0);
  EXPECT_EQ(code->GetFunctionId(), row.database ? 0x0917 : 0);
  EXPECT_EQ(code->GetDeviceId(), row.database ? 0x09 : 0);
  ASSERT_EQ(list->Actions()[1]->GetKind(), ACTION_DELAY);
  EXPECT_EQ(static_cast<CQVFDelayAction*>(list->Actions()[1])->GetValue(), 1234);

  EXPECT_EQ(frame->GetWidth(), 50);
  EXPECT_EQ(frame->GetHeight(), 40);
  EXPECT_EQ(frame->GetLabel(), "Frm");
  EXPECT_EQ(frame->GetFontIndex(), 1);
  const std::vector<int> frameColours = {frame->GetColour(0), frame->GetColour(1), frame->GetColour(2),
                                         frame->GetColour(3)};
  EXPECT_EQ(frameColours, row.longFrame ? (std::vector<int>{4, 3, 2, 1}) : (std::vector<int>{0, 1, 2, 3}));
  ASSERT_EQ(frame->GetChildCount(), 1);
  auto* inner = dynamic_cast<CQVFButton*>(frame->GetChild(frame->GetChildSlot(0)));
  ASSERT_NE(inner, nullptr);
  EXPECT_EQ(inner->GetWidth(), 8);
  EXPECT_EQ(inner->GetHeight(), 9);
  EXPECT_EQ(inner->GetFontIndex(), 6);
  EXPECT_EQ(frame->GetChildX(frame->GetChildSlot(0)), 2);
  EXPECT_EQ(frame->GetChildY(frame->GetChildSlot(0)), 3);
}

INSTANTIATE_TEST_SUITE_P(EveryFormatWord, Layouts, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<tagFormatRow>& info) {
                           char name[16];
                           std::snprintf(name, sizeof name, "f%x", info.param.format);
                           return std::string(name);
                         });

}  // namespace
