// Reading legacy files of every format: header checks, record layouts,
// shared records, and damaged files (truncated, looping, oversized).
#include <gtest/gtest.h>

#include <fstream>
#include <set>

#include "QvfBuilder.h"
#include "TestUtil.h"
#include "kdxport/KdxPortApp.h"
#include "kdxport/QVFDoc.h"

using namespace kdxport;
using namespace qvftest;

namespace {

// Every test here goes the same way: QvfBuilder lays out records in memory, Load writes them to a
// file in the test's own folder, and doc turns that file into objects which the test then
// inspects. App() is shared by all tests of the process, so SetUp resets it and TearDown checks
// that no bitmap is left registered. A reference that is never released therefore shows in the
// test that caused it.
class ReaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    App().Reset();
    dir = FreshDir(::testing::UnitTest::GetInstance()->current_test_info()->name());
  }
  void TearDown() override {
    // doc is a member and outlives TearDown, so it must let go of its bitmaps here, before they
    // are counted.
    doc.DeleteContents();
    EXPECT_EQ(App().Bitmaps().Size(), 0u);
  }
  bool Load(const std::vector<uint8_t>& bytes) {
    // Emptying the document and the error text first lets one test load many files in a row. The
    // last reason is not cleared here; a test that checks it has to clear it itself.
    doc.DeleteContents();
    App().SetLastErrorText("");
    const auto path = dir / "in.qvf";
    // The stream is a temporary, destroyed at the end of this statement, so the file is flushed
    // and closed before doc reads it.
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return doc.Load(path.string());
  }
  bool Load(const QvfBuilder& q) { return Load(q.bytes); }
  // Gives null past the end of the list, so tests assert the list's size before they use the
  // pointer.
  CQVFDevice* Root(int list, size_t i = 0) {
    const auto& l = doc.RootList(list);
    return i < l.size() ? l[i] : nullptr;
  }
  std::filesystem::path dir;
  CQVFDoc doc;
};

std::string FormatName(const ::testing::TestParamInfo<uint32_t>& info) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "f%x", info.param);
  return buf;
}

// Formats whose devices are expected to report IsPlus and whose IR codes carry brand and function
// ids; elsewhere those ids read as 0.
bool IsDb(uint32_t f) { return f == 0x60001 || f == 0x60201 || f == 0x60301; }
// Formats that keep jumps as entries inside an action list. This set is wider than the one with
// the newer key layout, which is 0xA01 and 0xB01 alone.
bool InList(uint32_t f) { return f == 0x1 || f == 0x80001 || f == 0xA01 || f == 0xB01; }

// A header with no devices; tests append records and set the chains.
QvfBuilder EmptyFile(uint32_t format) {
  QvfBuilder q(format);
  q.Header(q.String("Empty"), 0, {0, 0, 0});
  return q;
}

// One device in chain 1 whose first panel holds the given children.
uint32_t OnePanelDevice(QvfBuilder& q, const std::vector<Child>& children) {
  // Records name each other by offset, so they are built from the inside out: children, panel,
  // device, and the header last.
  const uint32_t panel = q.Panel(q.String("P"), false, children);
  DeviceSpec d;
  d.name = q.String("D");
  d.firstPanel = panel;
  const uint32_t dev = q.Device(d);
  q.Header(q.String("N"), 0, {0, dev, 0});
  return dev;
}

class EveryFormat : public ReaderTest, public ::testing::WithParamInterface<uint32_t> {};

TEST_P(EveryFormat, SampleLoadsIntoTheObjectModel) {
  const uint32_t format = GetParam();
  const Layout L = LayoutFor(format);
  ASSERT_TRUE(Load(BuildSample(format))) << App().GetLastErrorText();
  EXPECT_EQ(doc.GetName(), "Living Room");
  EXPECT_EQ(doc.GetFileFormatWord(), format);
  // Flags are bit numbers, so the sample's lowest three bits are 101; a read that is off by one
  // bit fails one of these checks.
  EXPECT_TRUE(doc.GetSettingsFlag(0));
  EXPECT_FALSE(doc.GetSettingsFlag(1));
  EXPECT_TRUE(doc.GetSettingsFlag(2));
  // A negative position in the layout means the format has no such field, and the model then
  // reports 0. The RF extender below follows the same rule.
  EXPECT_EQ(doc.GetRfChannel(), L.channel >= 0 ? 3 : 0);
  EXPECT_EQ(doc.HasNewerKeyLayout(), format == 0xA01 || format == 0xB01);

  // Chain 1: TV and the parenthesised device; the flagged record is skipped.
  ASSERT_EQ(doc.RootList(0).size(), 1u);
  ASSERT_EQ(doc.RootList(1).size(), 2u);
  ASSERT_EQ(doc.RootList(2).size(), 1u);
  EXPECT_EQ(doc.GetRootObjectCount(), 4);
  CQVFDevice* tv = Root(1);
  EXPECT_EQ(tv->GetName(), "TV & <Sat>");
  EXPECT_TRUE(tv->IsReadOnly());
  EXPECT_EQ(tv->IsPlus(), IsDb(format));
  EXPECT_EQ(tv->GetRfExtender(), L.rf >= 0 ? 1 : 0);
  EXPECT_TRUE(Root(1, 1)->IsParenthesised());
  EXPECT_EQ(Root(2)->GetName(), "Sys");
  EXPECT_EQ(tv->GetKeyLabel(0), "Left \xE9");
  EXPECT_EQ(tv->GetKeyLabel(7), format == 0x60301 ? "Seven" : "");

  // Pages, the skipped child entry, display order and the frame.
  ASSERT_EQ(tv->Panels().size(), 2u);
  CQVFPanel* main = tv->Panels()[0];
  CQVFPanel* extra = tv->Panels()[1];
  EXPECT_EQ(main->GetName(), "Main");
  EXPECT_TRUE(extra->IsHidden());
  EXPECT_EQ(main->GetDevice(), tv);
  EXPECT_EQ(main->GetHeight(), App().GetPanelHeight());
  ASSERT_EQ(main->GetChildCount(), 2);
  // GetChildSlot turns a display position into the index that GetChild takes. The dynamic_cast
  // gives null for a child of the wrong class, which the assertions below catch.
  auto* play = dynamic_cast<CQVFButton*>(main->GetChild(main->GetChildSlot(0)));
  auto* frame = dynamic_cast<CQVFFrame*>(main->GetChild(main->GetChildSlot(1)));
  ASSERT_NE(play, nullptr);
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(play->GetLabel(), "Play");
  EXPECT_EQ(frame->GetLabel(), "Group");
  ASSERT_EQ(frame->GetChildCount(), 2);
  auto* plain = dynamic_cast<CQVFButton*>(frame->GetChild(frame->GetChildSlot(0)));
  auto* stop = dynamic_cast<CQVFButton*>(frame->GetChild(frame->GetChildSlot(1)));
  ASSERT_NE(stop, nullptr);
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(plain->GetFontIndex(), 0);
  EXPECT_EQ(stop->GetLabel(), "Stop");
  // The button sits inside the frame, yet it reports the page that holds the frame, not the frame
  // itself.
  EXPECT_EQ(stop->GetPanel(), main);
  // The stop button shrinks to its 11 x 1 bitmap.
  EXPECT_EQ(stop->GetWidth(), 11);
  EXPECT_EQ(stop->GetHeight(), 1);

  // One bitmap record is one object; equal records stay two objects.
  EXPECT_EQ(play->GetBitmap(0, 0), play->GetBitmap(1, 0));
  ASSERT_NE(play->GetBitmap(1, 1), nullptr);
  EXPECT_NE(play->GetBitmap(1, 1), play->GetBitmap(1, 0));
  EXPECT_TRUE(play->GetBitmap(1, 1)->Equals(*play->GetBitmap(1, 0)));
  // Sharing reaches across owners: the device's icon and the button's picture come from one record
  // and are the same object.
  EXPECT_EQ(tv->GetIcon(0), play->GetBitmap(1, 0));

  // Colours: 1 byte of grey levels or 4 palette bytes per state.
  if (L.longButton) {
    // In the long layout each colour is a whole palette byte, so values far above the grey range
    // of 0 to 3 are kept as they are.
    EXPECT_EQ(play->GetColour(1, 0, 0), 216);
    EXPECT_EQ(play->GetColour(1, 0, 3), 215);
    EXPECT_EQ(play->GetColour(0, 0, 0), 4);
    EXPECT_EQ(play->GetColour(0, 0, 1), 3);
  } else {
    // 0xB0 for state set 1 released: levels 2, 3, 0, 0.
    EXPECT_EQ(play->GetColour(1, 0, 0), 2);
    // Grey levels take two bits each, highest bits first: 0xB0 is 10 11 00 00 in binary, so index
    // 0 is 2, index 1 is 3 and the rest are 0.
    EXPECT_EQ(play->GetColour(1, 0, 1), 3);
    EXPECT_EQ(play->GetColour(1, 0, 3), 0);
    // The frame's 0x1B: background 0, text 3.
    EXPECT_EQ(frame->GetColour(0), 0);
    // 0x1B is 00 01 10 11, so index 3 comes from the lowest two bits.
    EXPECT_EQ(frame->GetColour(3), 3);
  }

  // The play button's action list, by the model's jump rules.
  CQVFActionList* list = play->GetActionList();
  ASSERT_NE(list, nullptr);
  std::vector<int> kinds;
  for (CQVFAction* a : list->Actions()) kinds.push_back(a->GetKind());
  if (InList(format)) {
    // The two entries of kind 9 are in-list jumps. The other formats drop them, which leaves seven
    // actions instead of nine and moves everything behind them two places forward.
    EXPECT_EQ(kinds, (std::vector<int>{1, 4, 8, 9, 9, 5, 2, 6, 7}));
  } else {
    EXPECT_EQ(kinds, (std::vector<int>{1, 4, 8, 5, 2, 6, 7}));
  }
  EXPECT_EQ(list->GetFinalJump().panel, main);
  auto* ir = static_cast<CQVFIrCode*>(list->Actions()[0]);
  EXPECT_EQ(ir->GetText(), "RC5 0 12");
  EXPECT_EQ(ir->GetBrandId(), IsDb(format) ? 3 : 0);
  EXPECT_EQ(ir->GetFunctionId(), IsDb(format) ? 0x511 : 0);
  // The IR record is shared by every list that names it.
  EXPECT_EQ(tv->GetDeviceActionList()->Actions()[0], ir);
  EXPECT_EQ(stop->GetActionList()->Actions()[0], ir);
  // The key alias stands behind the two jumps, hence position 5 with them and 3 without; the
  // button alias follows at 6 or 4.
  auto* keyAlias = static_cast<CQVFLinkAction*>(list->Actions()[InList(format) ? 5 : 3]);
  EXPECT_EQ(keyAlias->GetTargetDevice(), tv);
  EXPECT_EQ(keyAlias->GetValue(), 3);
  auto* buttonAlias = static_cast<CQVFLinkAction*>(list->Actions()[InList(format) ? 6 : 4]);
  EXPECT_EQ(buttonAlias->GetTargetButton(), stop);
  auto* timer = static_cast<CQVFTimerAction*>(list->Actions().back());
  EXPECT_EQ(timer->startDays, 0xFF);
  // Times are minutes since midnight: 7 * 60 + 5 = 425, that is 7:05.
  EXPECT_EQ(timer->startTime, 425);
  ASSERT_NE(timer->GetStartAction(), nullptr);
  EXPECT_EQ(timer->GetStartAction()->GetKind(), ACTION_BEEP);
  ASSERT_NE(timer->GetStopAction(), nullptr);
  EXPECT_EQ(timer->GetStopAction()->GetKind(), ACTION_IRCODE);

  // Keys: the 0xCCCCCCCC final jump is kept only with in-list jumps.
  CQVFActionList* key0 = tv->GetKeyActionList(0);
  ASSERT_NE(key0, nullptr);
  EXPECT_EQ(key0->GetFinalJump().special, InList(format) ? JUMP_BACK : 0u);
  EXPECT_NE(tv->GetKeyActionList(2), nullptr);
  // Slot 9 is asked of every format on purpose: a slot beyond the format's key count must give
  // null.
  EXPECT_EQ(tv->GetKeyActionList(9) != nullptr, L.keyCount > 9);
  EXPECT_NE(Root(0)->GetKeyActionList(4), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Formats, EveryFormat, ::testing::ValuesIn(kAllFormats), FormatName);

class DamagedFile : public ReaderTest, public ::testing::WithParamInterface<uint32_t> {};

// Each length is loaded twice. The first time the size field still states the full length, so the
// header checks must refuse the file; the second time the field is made to agree, so that the
// record readers meet the missing bytes themselves.
TEST_P(DamagedFile, TruncatedAtRecordBoundariesFailsCleanly) {
  const QvfBuilder full = BuildSample(GetParam());
  // Every length inside the header, and around every record's start and end.
  std::set<size_t> lengths;
  for (size_t len = 0; len <= 64; ++len) lengths.insert(len);
  // The cuts fall one byte before a record, exactly at its start, and one and two bytes into it.
  // The sum is done in signed arithmetic because of the -1, and the set drops lengths that occur
  // twice.
  for (uint32_t start : full.recordStarts)
    for (long d : {-1L, 0L, 1L, 2L}) lengths.insert(static_cast<size_t>(static_cast<long>(start) + d));
  lengths.insert(full.bytes.size() - 1);
  for (size_t len : lengths) {
    // A length that reaches the full size cuts nothing off; such a file would load and fail the
    // assertion below.
    if (len >= full.bytes.size()) continue;
    std::vector<uint8_t> cut(full.bytes.begin(), full.bytes.begin() + static_cast<long>(len));
    ASSERT_FALSE(Load(cut)) << len;
    const std::string err = App().GetLastErrorText();
    // The format word fills bytes 36 to 39, so a reader can be chosen from 40 bytes on. The header
    // proper ends at 60, and only from there can the stated size be compared with the real one.
    if (len < 40)
      EXPECT_EQ(err, "") << len;  // no reader chosen
    else if (len < 60)
      EXPECT_EQ(err, "Error 001: Error occured during load of QVF file!") << len;
    else
      EXPECT_EQ(err, "Error 005: Headers of this file have wrong size!") << len;
    // With the size field agreeing, the records themselves run short.
    if (len >= 60) {
      // The size field is big-endian: a length of 300 (0x12C) is stored as 00 00 01 2C.
      cut[40] = static_cast<uint8_t>(len >> 24);
      cut[41] = static_cast<uint8_t>(len >> 16);
      cut[42] = static_cast<uint8_t>(len >> 8);
      cut[43] = static_cast<uint8_t>(len);
      // It may load when the cut only drops records nothing refers to.
      if (!Load(cut)) {
        // A load that fails part way must not leave some of its devices in the document.
        EXPECT_EQ(doc.GetRootObjectCount(), 0) << len;
      }
    }
  }
}

// Each case builds a file whose header is in order and whose records are not, so the failure has
// to come from following the records. The load must end, return false and leave the document
// empty.
TEST_P(DamagedFile, LoopingAndSelfNamingRecordsEnd) {
  const uint32_t format = GetParam();
  struct Case {
    const char* what;
    void (*make)(QvfBuilder&);
  } cases[] = {
      {"device chain loops",
       [](QvfBuilder& q) {
         DeviceSpec d;
         const uint32_t a = q.Device(d), b = q.Device(d);
         q.LinkDevices({a, b, a});
         q.Header(0, 0, {0, a, 0});
       }},
      {"two chains share a device",
       [](QvfBuilder& q) {
         DeviceSpec d;
         const uint32_t a = q.Device(d);
         // Each chain ends properly on its own here; the fault is that one device would belong to
         // two lists.
         q.Header(0, 0, {0, a, a});
       }},
      {"panel chain loops",
       [](QvfBuilder& q) {
         const uint32_t p1 = q.Panel(0, false, {}), p2 = q.Panel(0, false, {});
         q.LinkPanels({p1, p2, p1});
         DeviceSpec d;
         d.firstPanel = p1;
         q.Header(0, 0, {0, q.Device(d), 0});
       }},
      {"frame contains itself",
       [](QvfBuilder& q) {
         FrameSpec f;
         // Here() gives the offset the next record will get, so the frame can name itself before
         // it is written. Nothing may be appended between this line and q.Frame. The timer case
         // below relies on the same order.
         const uint32_t frame = q.Here();
         f.children = {{0, 0, frame, 0}};
         q.Frame(f);
         OnePanelDevice(q, {{0, 0, frame, 0}});
       }},
      {"timer starts itself",
       [](QvfBuilder& q) {
         const uint32_t timer = q.Here();
         q.Timer(1, 0, 1, 0, {7, 0, timer}, {0, 0, 0});
         ButtonSpec b;
         b.list = q.ActionList({{7, 0, timer}});
         OnePanelDevice(q, {{0, 0, q.Button(b), 1}});
       }},
      {"frames nested deeper than any screen",
       [](QvfBuilder& q) {
         uint32_t inner = q.Button(ButtonSpec{});
         // Child type 1 marks a button and 0 a frame, so only the innermost frame names a child of
         // type 1.
         uint8_t type = 1;
         for (int i = 0; i < 1000; ++i) {
           FrameSpec f;
           f.children = {{1, 1, inner, type}};
           inner = q.Frame(f);
           type = 0;
         }
         OnePanelDevice(q, {{0, 0, inner, 0}});
       }},
      {"frames naming the next one many times",
       [](QvfBuilder& q) {
         uint32_t inner = q.Button(ButtonSpec{});
         uint8_t type = 1;
         // Nothing loops here, but frames are built once per reference. Three references on each
         // of 40 levels would multiply to 3^40, about 1.2 * 10^19, so following them all would
         // never finish.
         for (int i = 0; i < 40; ++i) {
           FrameSpec f;
           f.children = {{0, 0, inner, type}, {1, 1, inner, type}, {2, 2, inner, type}};
           inner = q.Frame(f);
           type = 0;
         }
         OnePanelDevice(q, {{0, 0, inner, 0}});
       }},
      {"button record read as a panel",
       [](QvfBuilder& q) {
         ButtonSpec b;
         const uint32_t button = q.Here();
         // The button names its action list before that list exists. A button record takes 38
         // bytes, or 50 in the long layout, and the list is written right behind it: a button at
         // 100 has its list at 138 or 150.
         b.list = q.Here() + 38 + (q.Lay().longButton ? 12 : 0);
         q.Button(b);
         // The jump's target is the offset of the button, where a panel record is expected.
         q.ActionList({{3, 0, button}});
         OnePanelDevice(q, {{0, 0, button, 1}});
       }},
      {"unknown action kind",
       [](QvfBuilder& q) {
         ButtonSpec b;
         b.list = q.ActionList({{12, 0, 0}});
         OnePanelDevice(q, {{0, 0, q.Button(b), 1}});
       }},
      {"child entry with offset 0", [](QvfBuilder& q) { OnePanelDevice(q, {{0, 0, 0, 1}}); }},
      {"bitmap wider than the screen",
       [](QvfBuilder& q) {
         ButtonSpec b;
         // 241 pixels need 31 bytes a row (241 / 8, rounded up), so the data is complete and the
         // width alone is one over the limit of 240.
         b.bitmaps[0] = q.Bitmap(241, 1, 0, 0, std::vector<uint8_t>(31, 0));
         OnePanelDevice(q, {{0, 0, q.Button(b), 1}});
       }},
      {"bitmap higher than the screen",
       [](QvfBuilder& q) {
         ButtonSpec b;
         // Eight pixels make one byte a row, so 321 bytes fill the bitmap, and only the height is
         // one over the limit of 320.
         b.bitmaps[0] = q.Bitmap(8, 321, 0, 0, std::vector<uint8_t>(321, 0));
         OnePanelDevice(q, {{0, 0, q.Button(b), 1}});
       }},
      {"IR record longer than 512 data words",
       [](QvfBuilder& q) {
         ButtonSpec b;
         b.list = q.ActionList({{1, 0, q.IrCode(std::vector<uint16_t>(517, 1))}});
         OnePanelDevice(q, {{0, 0, q.Button(b), 1}});
       }},
      {"IR record shorter than its header",
       [](QvfBuilder& q) {
         const uint32_t ir = q.Here();
         // The record is written by hand so that its first word can state a length of 3, less than
         // the 12 bytes put down here (2 + 4 + 4 + 2).
         q.Put16(3);
         q.Put32(0);
         q.Put32(0);
         q.Put16(0);
         ButtonSpec b;
         b.list = q.ActionList({{1, 0, ir}});
         OnePanelDevice(q, {{0, 0, q.Button(b), 1}});
       }},
  };
  for (const auto& c : cases) {
    QvfBuilder q(format);
    c.make(q);
    // The size field must match the finished file; otherwise the load would stop at the header
    // with error 005 and never reach the damaged record.
    q.Patch32(40, q.Here());
    EXPECT_FALSE(Load(q)) << c.what;
    // Damage found in the records sets no error text of its own.
    EXPECT_EQ(App().GetLastErrorText(), "") << c.what;
    EXPECT_EQ(doc.GetRootObjectCount(), 0) << c.what;
  }
}

INSTANTIATE_TEST_SUITE_P(Formats, DamagedFile, ::testing::ValuesIn(kReaderFormats), FormatName);

TEST_F(ReaderTest, HeaderChecks) {
  struct Case {
    const char* what;
    void (*patch)(QvfBuilder&);
    const char* error;
  } cases[] = {
      {"wrong magic", [](QvfBuilder& q) { q.Patch8(34, 'X'); }, "Error 007: Magic-id of file is wrong!"},
      // An unknown format sets no text of its own; the reason names it.
      {"format word 0x2", [](QvfBuilder& q) { q.Patch32(36, 0x2); },
       ": the format 0x2 is not one of a supported model"},
      {"format word 0x3", [](QvfBuilder& q) { q.Patch32(36, 0x3); },
       ": the format 0x3 is not one of a supported model"},
      {"size one byte more", [](QvfBuilder& q) { q.SetFileSize(static_cast<uint32_t>(q.bytes.size() + 1)); },
       "Error 005: Headers of this file have wrong size!"},
  };
  for (const auto& c : cases) {
    // A fresh sample for each case, so that the patches do not add up.
    QvfBuilder q = BuildSample(0x1);
    c.patch(q);
    App().SetLastErrorText(std::string());
    // Without this, the reason left by the case before could pass for this one's.
    App().SetLastReason(std::string());
    EXPECT_FALSE(Load(q)) << c.what;
    // A leading colon in the expected string marks a case without error text; the string is then
    // the part of the reason that follows the file's path.
    if (c.error[0] == ':') {
      EXPECT_EQ(App().GetLastErrorText(), "") << c.what;
      EXPECT_EQ(App().GetLastReason(), (dir / "in.qvf").string() + c.error) << c.what;
    } else {
      EXPECT_EQ(App().GetLastErrorText(), c.error) << c.what;
    }
  }
  // These go to doc.Load directly, because the fixture's Load would first create the file.
  EXPECT_FALSE(doc.Load((dir / "missing.qvf").string()));
  EXPECT_EQ(App().GetLastErrorText(), "Error 002: Could not open the given QVF file!");
  EXPECT_EQ(App().GetLastReason(), (dir / "missing.qvf").string() + ": No such file or directory");
  EXPECT_FALSE(doc.Load(dir.string()));  // a folder is not a file
  EXPECT_EQ(App().GetLastErrorText(), "Error 002: Could not open the given QVF file!");
  EXPECT_EQ(App().GetLastReason(), dir.string() + ": Is a directory");
}

TEST_F(ReaderTest, EmptyConfigurationAndShortExtraWord) {
  // Only the header, no extra word at 60 although the format announces it.
  QvfBuilder q(0x20001);
  q.Header(0, 0, {0, 0, 0});
  // Makes sure that cutting to 60 bytes removes the extra word at 60 to 63 and nothing else.
  ASSERT_EQ(q.bytes.size(), 64u);
  q.bytes.resize(60);
  q.SetFileSize(60);
  ASSERT_TRUE(Load(q));
  EXPECT_EQ(doc.GetRootObjectCount(), 0);
  EXPECT_EQ(doc.GetName(), "");
  ASSERT_TRUE(Load(EmptyFile(0x60301)));
  EXPECT_EQ(doc.GetName(), "Empty");
  // After a successful load the document leaves the progress at 100, also when there was nothing
  // to read but the header.
  EXPECT_EQ(App().GetProgress(), 100);
}

TEST_F(ReaderTest, RecordDetails) {
  QvfBuilder q(0x20001);  // VL1200: no in-list jumps
  const uint32_t button = q.Button(ButtonSpec{});
  FrameSpec f;
  f.children = {{0, 0, button, 1}};
  const uint32_t frame = q.Frame(f);
  const uint32_t longName = q.RawString(200, "");
  ButtonSpec b;
  b.label = longName;
  b.list = q.ActionList({{3, 0, 0xCCCCCCCC}, {9, 0, 0xBBBBBBBB}});
  b.grey = {0, 0, 0x1B, 0};
  const uint32_t special = q.Button(b);
  OnePanelDevice(q, {{0, 0, button, 1},
                     {5, 5, frame, 0},
                     {6, 6, frame, 0},
                     {1, 1, special, 1},
                     {9, 9, button, 0x80}});
  q.Patch32(40, q.Here());
  ASSERT_TRUE(Load(q)) << App().GetLastErrorText();
  CQVFPanel* panel = Root(1)->Panels().at(0);
  // Five entries were written; the last one has type 0x80 and is skipped. It names the shared
  // button too, but adds nothing to the reference count checked below.
  ASSERT_EQ(panel->GetChildCount(), 4);
  auto* f1 = static_cast<CQVFFrame*>(panel->GetChild(1));
  auto* f2 = static_cast<CQVFFrame*>(panel->GetChild(2));
  EXPECT_NE(f1, f2);  // frames are built once per reference
  EXPECT_EQ(f1->GetChild(0), panel->GetChild(0));  // buttons once per record
  EXPECT_EQ(panel->GetChild(0)->GetRefCount(), 4);  // two frames, the panel, the cache
  auto* sb = static_cast<CQVFButton*>(panel->GetChild(3));
  EXPECT_EQ(sb->GetLabel(), "");
  EXPECT_TRUE(sb->GetActionList()->GetFinalJump().IsNull());
  // Both entries are jumps to special targets, which this format does not keep: the list object
  // exists, but holds no action and no final jump.
  EXPECT_FALSE(sb->HasActions());
  // The third grey byte belongs to state set 1, released. 0x1B is 00 01 10 11, so each index reads
  // back its own number.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(sb->GetColour(1, 0, i), i);
}

TEST_F(ReaderTest, SkippedDeviceRecordKeepsTheChain) {
  QvfBuilder q(0x60301);
  DeviceSpec skipped;
  skipped.flags = 0x91;
  DeviceSpec kept;
  kept.name = q.String("Kept");
  const uint32_t a = q.Device(skipped), b = q.Device(kept);
  // The skipped record comes first, so the kept device can be reached only through the link inside
  // the skipped one.
  q.LinkDevices({a, b});
  q.Header(0, 0, {0, a, 0});
  ASSERT_TRUE(Load(q));
  ASSERT_EQ(doc.RootList(1).size(), 1u);
  EXPECT_EQ(Root(1)->GetName(), "Kept");
}

TEST_F(ReaderTest, DocumentKeepsFirstHomeDeviceOnly) {
  QvfBuilder q(0x1);
  DeviceSpec d;
  const uint32_t a = q.Device(d), b = q.Device(d), c = q.Device(d);
  q.LinkDevices({a, b, c});
  const uint32_t home = q.Panel(q.String("home"), false, {});
  const uint32_t bigHome = q.Panel(q.String("Home"), false, {});
  // Offset 60 of a device record holds its first panel. It is patched in afterwards because the
  // panels were written behind the devices.
  q.Patch32(a + 60, home);
  q.Header(0, q.Settings(0x4, 0), {a, 0, 0});
  ASSERT_TRUE(Load(q));
  // The chain has three devices, but only its first one enters the document.
  EXPECT_EQ(doc.RootList(0).size(), 1u);
  EXPECT_TRUE(doc.HasHomeDevice());
  // Flag 2 clear, or another case of the name: no home device.
  q.Patch32(q.bytes.size() - 10, 0);
  ASSERT_TRUE(Load(q));
  EXPECT_FALSE(doc.HasHomeDevice());
  // The settings record was written last and its flags lie 10 bytes before the end of the file.
  // The flag is set again here, so that the panel's name is the only thing that differs in the
  // next load.
  q.Patch32(q.bytes.size() - 10, 0x4);
  q.Patch32(a + 60, bigHome);
  ASSERT_TRUE(Load(q));
  EXPECT_FALSE(doc.HasHomeDevice());
  // The lists are numbered 0 to 2. Number 3 must give null, and resetting its iterator must do no
  // harm.
  EXPECT_EQ(doc.NextRootObject(3), nullptr);
  doc.ResetRootIterator(3);
  doc.DeleteContents();
  EXPECT_EQ(doc.GetRootObjectCount(), 0);
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(doc.RootList(i).empty());
}

}  // namespace
