// Job state, model table, object model, IR codes, bitmap codec and the value
// formats of the writers.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numeric>
#include <string>
#include <string_view>
#include <vector>

#include "kdxport/KdxPortApp.h"
#include "kdxport/QVFCodec.h"
#include "kdxport/QVFDoc.h"
#include "kdxport/QVFObjects.h"

using namespace kdxport;

namespace {

// Tests the parts of the converter one at a time: the global job state, reference-counted widgets
// and bitmaps, action lists and IR codes, the bitmap decoders and encoders, and the text and file
// helpers of the writers. The tests share the state behind App(), so the fixture resets it first
// and picks a model, whose screen limits the widget sizes. Record and NewBitmap make bitmap input,
// Held keeps a widget alive for a scope, and FakeDoc answers what a clone asks of its document. A
// bitmap still registered when a test ends fails that test.
class ModelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    App().Reset();
    // The second call ends the read: the current index returns to 0, but the file model chosen by
    // the first call stays, and with it the 240 by 219 screen that the size tests expect.
    App().SelectModelByFormat(0x1);  // TX0400e: grey, panel height 219
    App().SelectModelByFormat(0);
  }
  void TearDown() override { EXPECT_EQ(App().Bitmaps().Size(), 0u) << "a test left bitmaps registered"; }
};

// Builds one bitmap record: size, width and height with the high byte first, then flags and
// colour, then the data as given. The size counts the 8 header bytes too, so two data bytes give
// 10, stored as 00 0A. It has 16 bits, which limits the data to 65527 bytes.
std::vector<uint8_t> Record(uint16_t w, uint16_t h, uint8_t flags, uint8_t colour, std::vector<uint8_t> data) {
  // Sized once and filled in place: g++ 12 wrongly reports a copy out of
  // bounds when an 8-byte vector grows by insert in an optimised build.
  std::vector<uint8_t> r(8 + data.size());
  const uint8_t header[8] = {static_cast<uint8_t>((8 + data.size()) >> 8), static_cast<uint8_t>(8 + data.size()),
                             static_cast<uint8_t>(w >> 8),  static_cast<uint8_t>(w),
                             static_cast<uint8_t>(h >> 8),  static_cast<uint8_t>(h),
                             flags,                          colour};
  std::copy(std::begin(header), std::end(header), r.begin());
  std::copy(data.begin(), data.end(), r.begin() + 8);
  return r;
}

// Makes an uncompressed one-bit bitmap whose rows are padded to whole bytes: 80 by 40 needs 10 *
// 40 = 400 data bytes. The result starts with no reference counted, so the caller must give it to
// a widget or delete it.
CQVFBitmap* NewBitmap(uint16_t w, uint16_t h, uint8_t fill = 0xFF) {
  std::vector<uint8_t> r = Record(w, h, 0x18, 0, std::vector<uint8_t>(static_cast<size_t>((w + 7) / 8) * h, fill));
  int status = -1;
  auto rec = ReadBitmapRecord(r.data(), r.size(), status);
  return new CQVFBitmap(std::move(rec), status);
}

// Holds a refcounted widget for the length of a test.
template <class T>
struct Held {
  T* p;
  explicit Held(T* t) : p(t) { p->AddRef(); }
  ~Held() { p->Release(); }
  T* operator->() const { return p; }
};

// Takes the document's place during cloning. Left empty, it has no root device, contains no widget
// and has no home device. The order of roots matters, because entry 0 is the first root device.
// Widgets are matched by address.
struct FakeDoc : IQVFCloneContext {
  std::vector<CQVFDevice*> roots;
  std::vector<const void*> widgets;
  bool home = false;
  CQVFDevice* FirstRootDevice() override { return roots.empty() ? nullptr : roots[0]; }
  bool IsRootObject(const CQVFDevice* d) override { return std::find(roots.begin(), roots.end(), d) != roots.end(); }
  bool IsInRootDevice(const void* w) override { return std::find(widgets.begin(), widgets.end(), w) != widgets.end(); }
  bool HasHomeDevice() override { return home; }
};

// ------------------------------------------------------------- job state

TEST_F(ModelTest, ProgressIgnoresValuesOutsideRange) {
  struct Case {
    int32_t set;
    int32_t expect;
  } cases[] = {{50, 50}, {101, 50}, {-1, 50}, {100, 100}, {0, 0}};
  App().SetProgress(50);
  // The order of the rows matters, since each starts from the value the one before left: 101 and
  // -1 are refused and leave 50 standing, while both ends of the range, 100 and 0, are taken.
  for (const auto& c : cases) {
    App().SetProgress(c.set);
    EXPECT_EQ(App().GetProgress(), c.expect) << c.set;
  }
}

TEST_F(ModelTest, ModelLookupTakesFirstRecordOfFormatWord) {
  struct Case {
    uint32_t format;
    bool known;
    int index;
  } cases[] = {{0x1, true, 3},       {0x20001, true, 6}, {0x80001, true, 5}, {0xA01, true, 2}, {0xB01, true, 1},
               {0x60001, true, 7},   {0x60201, true, 9}, {0x60301, true, 8}, {0x2, false, -1}, {0x3, false, -1}};
  for (const auto& c : cases) {
    App().Reset();
    EXPECT_EQ(App().IsKnownFormat(c.format), c.known) << std::hex << c.format;
    EXPECT_EQ(App().SelectModelByFormat(c.format), c.known);
    EXPECT_EQ(App().GetFileModelIndex(), c.known ? c.index : 0);
    EXPECT_EQ(App().GetCurrentModelIndex(), c.known ? c.index : 0);
    // Ending the read puts the current index back and keeps the file model.
    App().SelectModelByFormat(0);
    EXPECT_EQ(App().GetCurrentModelIndex(), 0);
    EXPECT_EQ(App().GetFileModelIndex(), c.known ? c.index : 0);
  }
}

// Callers compare the last error text with these strings character for
// character, spelling and spacing included.
TEST_F(ModelTest, ErrorTextsComeFromStringTable) {
  const struct {
    int id;
    const char* text;
  } cases[] = {
      {61488, "Error 001: Error occured during load of QVF file!"},
      {61489, "Error 002: Could not open the given QVF file!"},
      {61490, "Error 003: Could not open the given XML file!"},
      {61491, "Error 004: Given path is empty !!!"},
      {61492, "Error 005: Headers of this file have wrong size!"},
      {61493, "Error 006: The version of the QVF file is wrong!"},
      {61494, "Error 007: Magic-id of file is wrong!"},
      {61495, "Error 008: Error occured during reading header"},
      {61496, "Error 009: This file is no QVF-supported type."},
      {61497, "Error 010: File has wrong header size."},
      {61498, "Error 000: Success"},
      {61499, "Error 011: Conversion Failed"},
  };
  for (const auto& c : cases) {
    App().SetLastErrorText("earlier");
    App().SetLastErrorById(c.id);
    EXPECT_EQ(App().GetLastErrorText(), c.text) << c.id;
  }
  EXPECT_EQ(IDS_LOAD_ERROR, 61488);
  EXPECT_EQ(IDS_CONVERSION_FAILED, 61499);
}

// ------------------------------------------------------------- widgets

TEST_F(ModelTest, ChildrenAreOrderedByRowThenColumnStably) {
  Held<CQVFFrame> frame(new CQVFFrame());
  CQVFButton* a = new CQVFButton();
  CQVFButton* b = new CQVFButton();
  CQVFButton* c = new CQVFButton();
  CQVFButton* d = new CQVFButton();
  // AddChild returns the slot, which follows the order of adding; GetChildSlot turns a position in
  // sorted order into that slot. Sorting by y and then x gives c at (0,10), b and d at (5,20) and
  // a at (10,20), which is slots 2, 1, 3, 0.
  EXPECT_EQ(frame->AddChild(a, 10, 20), 0);
  EXPECT_EQ(frame->AddChild(b, 5, 20), 1);
  EXPECT_EQ(frame->AddChild(c, 0, 10), 2);
  EXPECT_EQ(frame->AddChild(d, 5, 20), 3);  // same place as b: after it
  std::vector<CQVFWidget*> order;
  for (int i = 0; i < frame->GetChildCount(); ++i) order.push_back(frame->GetChild(frame->GetChildSlot(i)));
  EXPECT_EQ(order, (std::vector<CQVFWidget*>{c, b, d, a}));
  EXPECT_EQ(a->GetParent(), frame.p);
  EXPECT_TRUE(frame->Contains(d));
}

TEST_F(ModelTest, FrameRefusesChild256) {
  Held<CQVFFrame> frame(new CQVFFrame());
  // The limit fits the one-byte child count of a frame record in the file. x runs on to 254, past
  // the 240-pixel screen, so AddChild does not refuse a child for its place.
  for (int i = 0; i < 255; ++i) ASSERT_EQ(frame->AddChild(new CQVFButton(), i, 0), i);
  Held<CQVFButton> extra(new CQVFButton());
  EXPECT_EQ(frame->AddChild(extra.p, 0, 0), -1);
  // The refusing frame took no reference: the 1 is Held's own, and the button still belongs to the
  // caller.
  EXPECT_EQ(extra->GetRefCount(), 1);
  EXPECT_EQ(frame->GetChildCount(), 255);
}

TEST_F(ModelTest, SetSizeClampsToScreen) {
  struct Case {
    int w, h, ew, eh;
  } cases[] = {{300, 0, 240, 1}, {10, 500, 10, 219}, {-5, 100, 1, 100}, {240, 219, 240, 219}};
  Held<CQVFButton> b(new CQVFButton());
  for (const auto& c : cases) {
    b->SetSize(c.w, c.h);
    EXPECT_EQ(b->GetWidth(), c.ew);
    EXPECT_EQ(b->GetHeight(), c.eh);
  }
}

TEST_F(ModelTest, BitmapShrinksWidgetAndIsCountedOnce) {
  Held<CQVFButton> b1(new CQVFButton());
  Held<CQVFButton> b2(new CQVFButton());
  b1->SetSize(100, 60);
  CQVFBitmap* bm = NewBitmap(80, 40);
  b1->SetBitmap(1, 0, bm);
  b2->SetBitmap(0, 0, bm);
  EXPECT_EQ(b1->GetWidth(), 80);
  EXPECT_EQ(b1->GetHeight(), 40);
  // Each widget holds a reference, but the register keeps one entry per bitmap. That entry stays
  // while one widget is left and goes when the last one lets go.
  EXPECT_EQ(bm->GetRefCount(), 2);
  EXPECT_EQ(App().Bitmaps().Size(), 1u);
  b1->SetBitmap(1, 0, nullptr);
  EXPECT_EQ(App().Bitmaps().Size(), 1u);
  b2->SetBitmap(0, 0, nullptr);
  EXPECT_EQ(App().Bitmaps().Size(), 0u);
}

TEST_F(ModelTest, BitmapEqualityComparesContent) {
  CQVFBitmap* a = NewBitmap(16, 4, 0xAA);
  CQVFBitmap* b = NewBitmap(16, 4, 0xAA);
  CQVFBitmap* c = NewBitmap(16, 4, 0xAB);
  EXPECT_TRUE(a->Equals(*b));
  EXPECT_FALSE(a->Equals(*c));
  EXPECT_EQ(a->GetChecksum(), b->GetChecksum());
  const QVFImage* img = a->GetImage();
  ASSERT_NE(img, nullptr);
  EXPECT_EQ(img, a->GetImage());
  // 0xAA is 10101010 and the high bit is the leftmost pixel, so pixel 0 is set and pixel 1 is
  // clear.
  EXPECT_EQ(img->Pixel(0, 0), 0xFFFFFFu & 0xFFFFFF);  // bit 1 -> grey level 3 (white)
  EXPECT_EQ(img->Pixel(1, 0), 0u);                      // bit 0 -> grey level 0
  delete a;
  delete b;
  delete c;
}

TEST_F(ModelTest, DestroyingCountedBitmapUnregistersIt) {
  CQVFBitmap* bm = NewBitmap(8, 8);
  // With this reference the bitmap must be in the register. The delete below goes past Release, so
  // the destructor itself has to take the entry out.
  bm->AddRef();
  ASSERT_TRUE(App().Bitmaps().Contains(bm));
  delete bm;  // still counted: no message, and nothing left pointing at it
  EXPECT_EQ(App().Bitmaps().Size(), 0u);
}

TEST_F(ModelTest, CloneCopiesButtonsAndFrames) {
  App().SelectModelByFormat(0x60001);
  Held<CQVFFrame> frame(new CQVFFrame());
  auto* button = new CQVFButton();
  button->SetSize(50, 30);
  button->SetLabel("Go");
  button->SetColour(1, 1, 3, 2);
  CQVFBitmap* bm = NewBitmap(40, 20);
  button->SetBitmap(1, 0, bm);
  auto* list = new CQVFActionList();
  list->Add(new CQVFDelayAction(7));
  button->SetActionList(list);
  frame->AddChild(button, 3, 4);
  frame->SetLabel("Box");
  FakeDoc doc;
  // The clone copies widgets and action lists but shares bitmaps: bm ends with two references, one
  // per button. The button was 50 wide until its 40-pixel bitmap shrank it, and the copy has the
  // shrunk width.
  Held<CQVFWidget> copy(frame->Clone(&doc));
  auto* f = dynamic_cast<CQVFFrame*>(copy.p);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->GetLabel(), "Box");
  ASSERT_EQ(f->GetChildCount(), 1);
  EXPECT_EQ(f->GetChildX(0), 3);
  auto* b = dynamic_cast<CQVFButton*>(f->GetChild(0));
  ASSERT_NE(b, nullptr);
  EXPECT_NE(b, button);
  EXPECT_EQ(b->GetLabel(), "Go");
  EXPECT_EQ(b->GetWidth(), 40);
  EXPECT_EQ(b->GetColour(1, 1, 3), 2);
  EXPECT_EQ(b->GetBitmap(1, 0), bm);
  EXPECT_EQ(bm->GetRefCount(), 2);
  ASSERT_NE(b->GetActionList(), nullptr);
  EXPECT_NE(b->GetActionList(), list);
  EXPECT_EQ(b->GetActionList()->GetCount(), 1);
}

// The marks stand in a fixed order: * for read-only, - for minus, + for plus, then the name, with
// round brackets outside the angled ones.
TEST_F(ModelTest, DeviceDecoratedName) {
  struct Case {
    bool ro, minus, plus, paren, angled;
    const char* expect;
  } cases[] = {{true, false, true, false, true, "*+<TV>"},
               {false, true, false, true, false, "-(TV)"},
               {true, true, true, true, true, "*-+(<TV>)"},
               {false, false, false, false, false, "TV"}};
  for (const auto& c : cases) {
    CQVFDevice d;
    d.SetName("TV");
    d.SetReadOnly(c.ro);
    d.SetMinus(c.minus);
    d.SetPlus(c.plus);
    d.SetParenthesised(c.paren);
    d.SetAngled(c.angled);
    EXPECT_EQ(d.GetDecoratedName(), c.expect);
  }
}

TEST_F(ModelTest, PanelNames) {
  CQVFDevice d;
  d.SetName("TV");
  auto* p = new CQVFPanel();
  p->SetName("Main");
  p->SetHidden(true);
  d.AddPanel(p);
  EXPECT_EQ(p->GetDisplayName(), "[Main]");
  EXPECT_EQ(p->GetDeviceAndPanelName(), "TV - Main");
  EXPECT_EQ(p->GetWidth(), 240);
  EXPECT_EQ(p->GetHeight(), 219);
  EXPECT_TRUE(d.HasPanel(p));
  EXPECT_FALSE(d.HasPanel(nullptr));
}

// ------------------------------------------------------------- actions

TEST_F(ModelTest, ActionListHoldsAtMost255) {
  CQVFActionList list;
  for (int i = 0; i < 255; ++i) ASSERT_TRUE(list.Add(new CQVFDelayAction(i)));
  auto* extra = new CQVFDelayAction(1);
  EXPECT_FALSE(list.Add(extra));
  // Add refused the action, so the list does not own it and the test has to free it.
  delete extra;
  EXPECT_FALSE(list.Add(nullptr));
  EXPECT_EQ(list.GetCount(), 255);
}

TEST_F(ModelTest, IrCodeNamesByType) {
  struct Case {
    std::vector<uint16_t> words;
    const char* type;
    const char* text;
  } cases[] = {
      {{0x4000, 0, 0, 0, 1, 7}, "RCA", "RCA 7"},
      {{0x5000, 0, 0, 0, 0, 12}, "RC5", "RC5 0 12"},
      {{0x5001, 0, 0, 0, 1, 2, 3}, "RC5x", "RC5x 1 2 3"},
      {{0x6000, 0, 0, 0, 4, 5}, "RC6", "RC6 4 5"},
      {{0x0000, 0x6D, 1, 0, 9, 9}, "Power", "Power"},
  };
  // The first word picks the protocol, and the text adds the fields from word 4 on, except that
  // RCA shows only word 5 and leaves out the 1 before the 7. The code starting with 0 shows the
  // name given to Build instead. The device id is the high byte of the last argument: 0x0305 gives
  // 3.
  for (const auto& c : cases) {
    CQVFIrCode ir;
    ir.Build(c.words, "Power", 1, 2, 0x0305);
    EXPECT_EQ(ir.GetTypeName(), c.type);
    EXPECT_EQ(ir.GetText(), c.text);
    EXPECT_EQ(ir.GetDeviceId(), 3);
  }
}

TEST_F(ModelTest, GetWordsCountsHeaderAndBurstPairs) {
  CQVFIrCode ir;
  // Words 2 and 3 count burst pairs of two words each, after a header of four: 4 + 2 * (2 + 1) =
  // 10, so the trailing 7 and 8 are dropped.
  ir.Build({0, 0x6D, 2, 1, 1, 2, 3, 4, 5, 6, 7, 8}, "", 0, 0, 0);
  std::vector<uint16_t> words = ir.GetWordList();
  EXPECT_EQ(words, (std::vector<uint16_t>{0, 0x6D, 2, 1, 1, 2, 3, 4, 5, 6}));
  // Counts in the header larger than the code are cut at 516 words.
  CQVFIrCode big;
  big.Build({0, 0x6D, 0xFFFF, 0xFFFF}, "", 0, 0, 0);
  // 516 is 4 + 2 * 256, so at most 256 pairs come back, although Build got only a header.
  EXPECT_EQ(big.GetWordList().size(), 516u);
}

// Legacy protocol codes often leave their pair counts at 0: the fields the
// form names (system, command, ...) still follow the header.
TEST_F(ModelTest, GetWordsKeepsTheFieldsOfProtocolForms) {
  struct Case {
    std::vector<uint16_t> words, expected;
  } cases[] = {
      {{0x5000, 0x24, 0, 0, 0, 12}, {0x5000, 0x24, 0, 1, 0, 12}},
      {{0x5001, 0x24, 0, 0, 1, 2, 3}, {0x5001, 0x24, 0, 2, 1, 2, 3, 0}},
      {{0x6000, 0, 0, 0, 4, 5}, {0x6000, 0, 0, 1, 4, 5}},
      {{0x4000, 0, 0, 0, 0, 7}, {0x4000, 0, 0, 1, 0, 7}},
      {{0x9000, 0, 0, 0, 1, 2, 3, 4}, {0x9000, 0, 0, 2, 1, 2, 3, 4}},
      // Counts that already cover the fields stay as they are.
      {{0x5000, 0, 0, 1, 5, 12}, {0x5000, 0, 0, 1, 5, 12}},
      // Burst-pair codes are not forms: their counts rule.
      {{0x0000, 0x6D, 0, 0, 9, 9}, {0x0000, 0x6D, 0, 0}},
  };
  // The number of fields in a form sets the pairs, and the count that was missing goes in word 3:
  // the two fields of 0x5000 make 1 pair, the three of 0x5001 make 2 with a 0 as filler. The last
  // row starts with 0, so only its header comes back and both 9s are dropped.
  for (const auto& c : cases) {
    CQVFIrCode ir;
    ir.Build(c.words, "", 0, 0, 0);
    EXPECT_EQ(ir.GetWordList(), c.expected) << std::hex << c.words[0];
  }
}

TEST_F(ModelTest, Rc6aSynthesisGivesExactFrame) {
  CQVFIrCode ir;
  ir.Build({0x6001, 0x24, 0, 0, 0, 0, 0}, "", 0, 0, 0);
  EXPECT_EQ(ir.GetTypeName(), "RC6A 0 0 0");
  std::vector<uint16_t> w = ir.GetWordList();
  // Word 3 is 30, so 60 words follow the header: 11 of lead-in, 48 for 24 zero bits of two halves
  // each, and the closing gap. The words before the gap add up to 1088, and 3840 - 1088 = 2752.
  std::vector<uint16_t> expect = {0x0000, 0x0073, 0, 30, 96, 32, 16, 16, 16, 16, 16, 32, 16, 32, 32};
  for (int i = 0; i < 48; ++i) expect.push_back(16);
  expect.push_back(2752);
  EXPECT_EQ(w, expect);
}

TEST_F(ModelTest, Rc6aCustomerCodeWidthAndFrameLength) {
  auto build = [](int customer) {
    CQVFIrCode ir;
    ir.Build({0x6001, 0x24, 0, 0, static_cast<uint16_t>(customer), 0, 0}, "", 0, 0, 0);
    return ir.GetWordList();
  };
  for (int customer : {0, 127, 128, 0x8001, 0xFFFF}) {
    std::vector<uint16_t> w = build(customer);
    ASSERT_GE(w.size(), 6u);
    EXPECT_EQ(w[0], 0);
    EXPECT_EQ(w[2], 0);
    EXPECT_EQ(w[4], 96);
    EXPECT_EQ(w.size(), 4u + 2u * w[3]);
    // The closing gap takes up whatever the bits leave, so frames with 8-bit and 16-bit customer
    // codes last equally long.
    EXPECT_EQ(std::accumulate(w.begin() + 4, w.end(), 0), 3840) << customer;
  }
  // 127 is sent in 8 bits (a 0 bit then seven 1 bits), 128 in 16.
  EXPECT_LT(build(127).size(), build(128).size());
  // 0x8000 is sent in 16 bits, 0 in 8.
  EXPECT_GT(build(0x8000).size(), build(0).size());
}

TEST_F(ModelTest, BeepValueUnpacks) {
  // The value packs three fields: the top byte 0x32 = 50 counts steps of 10 and gives 500, the
  // middle sixteen bits 0x0FA0 give 4000, and the low byte 0x80 gives 128.
  std::unique_ptr<CQVFBeepAction> beep(CQVFBeepAction::FromValue(0x320FA080));
  EXPECT_EQ(beep->GetDuration(), 500);
  EXPECT_EQ(beep->GetFrequency(), 4000);
  EXPECT_EQ(beep->GetVolume(), 128);
}


TEST_F(ModelTest, CloneForTurnsFinalJumpIntoActionOnlyWithInListJumps) {
  struct Case {
    uint32_t format;
    bool inList;
  } cases[] = {{0xA01, true}, {0x60001, false}};
  for (const auto& c : cases) {
    App().SelectModelByFormat(c.format);
    Held<CQVFPanel> panel(new CQVFPanel());
    CQVFActionList list;
    list.Add(new CQVFDelayAction(5));
    list.SetFinalJump(tagJumpTarget::Panel(panel.p));
    FakeDoc doc;
    std::unique_ptr<CQVFActionList> copy(list.CloneFor(&doc));
    // The final jump is held apart from the actions. Where the model has jumps inside lists, the
    // clone appends it as a second action and leaves its own final jump null, so the jump is not
    // there twice; otherwise it is copied as it stands.
    if (c.inList) {
      ASSERT_EQ(copy->GetCount(), 2);
      ASSERT_EQ(copy->Actions()[1]->GetKind(), ACTION_PANELJUMP);
      EXPECT_EQ(static_cast<CQVFPanelJumpAction*>(copy->Actions()[1])->GetTarget().panel, panel.p);
      EXPECT_TRUE(copy->GetFinalJump().IsNull());
    } else {
      EXPECT_EQ(copy->GetCount(), 1);
      EXPECT_EQ(copy->GetFinalJump().panel, panel.p);
    }
  }
}

TEST_F(ModelTest, CloneForDropsAliasesOutsideTheDocument) {
  App().SelectModelByFormat(0x60001);
  CQVFDevice root, paren, stranger;
  paren.SetParenthesised(true);
  auto* panel = new CQVFPanel();
  root.AddPanel(panel);
  auto* target = new CQVFButton();
  panel->AddChild(target, 0, 0);
  auto* loose = new CQVFButton();
  loose->AddRef();
  FakeDoc doc;
  doc.roots = {&root, &paren};
  doc.widgets = {target};
  CQVFActionList list;
  list.Add(new CQVFLinkAction(ACTION_KEYALIAS, nullptr, &root, 3));
  list.Add(new CQVFLinkAction(ACTION_KEYALIAS, nullptr, &paren, 3));
  list.Add(new CQVFLinkAction(ACTION_DEVICEALIAS, nullptr, &stranger, -1));
  list.Add(new CQVFLinkAction(ACTION_BUTTONALIAS, target, nullptr, -1));
  list.Add(new CQVFLinkAction(ACTION_BUTTONALIAS, loose, nullptr, -1));
  // Two aliases survive: the key alias to root and the button alias to target. paren is a root
  // device but parenthesised, stranger is not among the roots, and loose is not in a root device,
  // so theirs are dropped.
  std::unique_ptr<CQVFActionList> copy(list.CloneFor(&doc));
  ASSERT_EQ(copy->GetCount(), 2);
  EXPECT_EQ(static_cast<CQVFLinkAction*>(copy->Actions()[0])->GetTargetDevice(), &root);
  EXPECT_EQ(static_cast<CQVFLinkAction*>(copy->Actions()[1])->GetTargetButton(), target);
  // With a home device, aliases into the first root device are dropped.
  doc.home = true;
  std::unique_ptr<CQVFActionList> homeCopy(list.CloneFor(&doc));
  EXPECT_EQ(homeCopy->GetCount(), 1);
  loose->Release();
}

TEST_F(ModelTest, RemapPanelJumpsReplacesMappedPanelTargets) {
  Held<CQVFPanel> a(new CQVFPanel()), b(new CQVFPanel()), c(new CQVFPanel());
  CQVFActionList list;
  list.Add(new CQVFPanelJumpAction(tagJumpTarget::Panel(a.p)));
  list.Add(new CQVFPanelJumpAction(tagJumpTarget::Panel(c.p)));
  list.Add(new CQVFPanelJumpAction(tagJumpTarget::Special(JUMP_NEXT)));
  list.RemapPanelJumps({{a.p, b.p}});
  auto target = [&](int i) { return static_cast<CQVFPanelJumpAction*>(list.Actions()[static_cast<size_t>(i)])->GetTarget(); };
  EXPECT_EQ(target(0).panel, b.p);
  EXPECT_EQ(target(1).panel, c.p);
  EXPECT_EQ(target(2).special, JUMP_NEXT);
}

TEST_F(ModelTest, IrCodeSharedByListsIsFreedWithLastList) {
  auto* ir = new CQVFIrCode();
  ir->Build({0x5000, 0, 0, 0, 1, 2}, "", 0, 0, 0);
  auto* a = new CQVFActionList();
  auto* b = new CQVFActionList();
  a->Add(ir);
  b->Add(ir);
  EXPECT_EQ(ir->GetRefCount(), 2);
  delete a;
  EXPECT_EQ(ir->GetRefCount(), 1);
  delete b;  // frees the code; ASan reports a leak or double free otherwise
}

// ------------------------------------------------------------- codec

TEST_F(ModelTest, DecompressVectors) {
  // A set top bit marks a run. With one bit per pixel 0x85 is 1 000010 1: 2 more than the shortest
  // run of 8, value 1. With two bits 0x92 is 1 00100 10: 4 more than the shortest run of 4, value
  // 2. A clear top bit marks a literal of seven one-bit or three two-bit pixels, so 0x1B gives 1,
  // 2, 3.
  struct Case {
    const char* what;
    uint16_t w, h;
    uint8_t flags, colour;
    // With eight bits, the two control bytes come before their data: 0x02 writes the pair 11 22
    // twice and 0x81 copies the next pair, 33 44, once.
    std::vector<uint8_t> data;
    std::vector<uint8_t> pixels;  // decompressed pixel bytes
  } cases[] = {
      {"1-bit run of 10", 10, 1, 0x80, 0, {0x85}, {0xFF, 0xC0}},
      {"1-bit literal", 7, 1, 0x80, 0, {0x55}, {0xAA}},
      {"2-bit literal 1 2 3", 3, 1, 0x81, 0, {0x1B}, {0x6C, 0x00}},
      {"2-bit run 8 of 2 then literal", 11, 1, 0x81, 0, {0x92, 0x1B}, {0xAA, 0xAA, 0x6C, 0x00}},
      {"8-bit repeat and copy", 6, 1, 0x87, 1, {0x02, 0x81, 0x11, 0x22, 0x33, 0x44, 0x00, 0x00},
       {0x11, 0x22, 0x11, 0x22, 0x33, 0x44, 0, 0}},
      {"runs carry over rows", 4, 2, 0x80, 0, {0x81}, {0xF0, 0xF0}},
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> out = Decompress(Record(c.w, c.h, c.flags, c.colour, c.data));
    ASSERT_GE(out.size(), 8u + c.pixels.size()) << c.what;
    EXPECT_EQ(out[6] & 0x80, 0) << c.what;
    EXPECT_EQ(std::vector<uint8_t>(out.begin() + 8, out.begin() + 8 + static_cast<long>(c.pixels.size())), c.pixels)
        << c.what;
  }
}

TEST_F(ModelTest, DecodersStayInsideRecordAndImage) {
  // Too little data for the size, a run far longer than the image, and an
  // 8-bit stream whose repeats overflow: all decode to the image size.
  struct Case {
    uint16_t w, h;
    uint8_t flags, colour;
    std::vector<uint8_t> data;
  } cases[] = {{240, 320, 0x00, 0, {0xFF}},
               {240, 320, 0x01, 0, {}},
               {16, 2, 0x80, 0, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
               {8, 1, 0x87, 1, {0x7F, 0x7F, 1, 2, 3, 4, 0xFF, 0xFF, 5, 6}},
               {240, 320, 0x07, 1, {1, 2, 3}}};
  for (const auto& c : cases) {
    auto rec = Record(c.w, c.h, c.flags, c.colour, c.data);
    // Both decoders take each record, whatever its colour byte says. The image has one entry per
    // pixel even where the data runs out: the first row offers one byte for 240 * 320 = 76800
    // pixels.
    for (auto decode : {&DecodeGrey, &DecodeColour}) {
      auto img = decode(rec);
      ASSERT_NE(img, nullptr);
      EXPECT_EQ(img->pixels.size(), static_cast<size_t>(c.w) * c.h);
    }
  }
}

TEST_F(ModelTest, BitmapHeaderChecks) {
  struct Case {
    uint16_t w, h;
    uint8_t colour;
    uint16_t size;
    size_t available;
    int status;
  } cases[] = {{10, 10, 2, 20, 20, BMPREAD_HEADER_REFUSED}, {241, 10, 0, 20, 20, BMPREAD_HEADER_REFUSED},
               {10, 321, 0, 20, 20, BMPREAD_HEADER_REFUSED}, {10, 10, 0, 7, 20, BMPREAD_HEADER_REFUSED},
               {10, 10, 0, 20, 19, BMPREAD_READ_ERROR},      {10, 10, 0, 20, 5, BMPREAD_READ_ERROR},
               {240, 320, 1, 20, 20, BMPREAD_OK}};
  // The refused rows fail on the header's own values: a colour byte of 2, a width over 240, a
  // height over 320, a size below the 8 header bytes. A read error means fewer bytes at hand than
  // the record needs. The last row passes although 12 data bytes cannot fill its picture, because
  // the decoders cope with short data.
  for (const auto& c : cases) {
    std::vector<uint8_t> bytes(32, 0);
    bytes[0] = static_cast<uint8_t>(c.size >> 8);
    bytes[1] = static_cast<uint8_t>(c.size);
    bytes[2] = static_cast<uint8_t>(c.w >> 8);
    bytes[3] = static_cast<uint8_t>(c.w);
    bytes[4] = static_cast<uint8_t>(c.h >> 8);
    bytes[5] = static_cast<uint8_t>(c.h);
    bytes[7] = c.colour;
    int status = -1;
    auto rec = ReadBitmapRecord(bytes.data(), c.available, status);
    EXPECT_EQ(status, c.status) << c.w << "x" << c.h << " colour " << int(c.colour);
    EXPECT_EQ(rec.empty(), c.status != BMPREAD_OK);
  }
}

TEST_F(ModelTest, GreyBmpFileLayout) {
  QVFImage img;
  img.width = 3;
  img.height = 1;
  img.pixels = {0x000000, 0xFFFFFF, 0x00FF00};
  std::string bmp = EncodeBmp(img, false);
  // The 14 + 40 header bytes and 16 palette entries of 4 bytes put the pixels at 118. Three 4-bit
  // pixels take 2 bytes, padded to a row of 4, which gives 122.
  ASSERT_EQ(bmp.size(), 122u);
  EXPECT_EQ(bmp.substr(0, 2), "BM");
  EXPECT_EQ(static_cast<uint8_t>(bmp[2]), 122);
  EXPECT_EQ(static_cast<uint8_t>(bmp[10]), 118);
  EXPECT_EQ(static_cast<uint8_t>(bmp[28]), 4);  // bits per pixel
  // Pixels: black 0, white 3, green level 2, packed high nibble first.
  EXPECT_EQ(static_cast<uint8_t>(bmp[118]), 0x03);
  EXPECT_EQ(static_cast<uint8_t>(bmp[119]), 0x20);
  EXPECT_EQ(static_cast<uint8_t>(bmp[120]), 0);

  std::string colour = EncodeBmp(img, true);
  EXPECT_EQ(colour.size(), 1078u + 4u);
  EXPECT_EQ(static_cast<uint8_t>(colour[1078 + 1]), 215);  // white is palette entry 215
  EXPECT_EQ(static_cast<uint8_t>(colour[1078 + 2]), 30);   // pure green
}

TEST_F(ModelTest, GreyAndLuminanceLevels) {
  EXPECT_EQ(LuminanceLevel(0x00FF00), 2);
  EXPECT_EQ(GreyLevel(30, 4, true), 2);  // palette entry 30 is pure green
  // The last argument tells a palette index from a grey value of 0 to 3, and the middle one is the
  // number of levels wanted. White, entry 215, is thus 15 of 0 to 15, and grey 3 becomes 3 * 5 =
  // 15.
  EXPECT_EQ(GreyLevel(215, 16, true), 15);
  EXPECT_EQ(GreyLevel(0, 16, true), 0);
  struct Case {
    int v, g16;
  } grey[] = {{0, 0}, {1, 5}, {2, 10}, {3, 15}};
  for (const auto& c : grey) EXPECT_EQ(GreyLevel(c.v, 16, false), c.g16);
  EXPECT_EQ(Palette256()[215], 0xFFFFFFu);
  EXPECT_EQ(Palette256()[216], 0xC0D0F0u);
}

// ------------------------------------------------------------- formats

TEST_F(ModelTest, NameEscaping) {
  EXPECT_EQ(EscapeName("A&B"), "A\\x26B");
  EXPECT_EQ(EscapeName("Ab 9"), "Ab 9");
  // The literal is split because a hex escape takes in every hex digit after it, and A is one. The
  // byte is above 127 and must still come out as two digits, whatever the sign of char.
  EXPECT_EQ(EscapeName("\xE9" "A"), "\\xe9A");
  EXPECT_EQ(EscapeName("\"\t"), "\\x22\\x09");
  // Two hyphens may not stand inside an XML comment. Each replaced character becomes one x, so the
  // length stays.
  EXPECT_EQ(SanitizeCommentText("a--b<c"), "axxbxc");
}

TEST_F(ModelTest, FontAndKeyMapping) {
  struct Font {
    int index, size;
  } fonts[] = {{0, 0}, {1, 8}, {2, 10}, {3, 12}, {4, 14}, {5, 16}, {6, 16}, {7, 10}, {-1, 10}};
  for (const auto& f : fonts) EXPECT_EQ(MapFontSize(f.index), f.size) << f.index;
  struct Key {
    int slot;
    bool newer;
    int model, id;
  } keys[] = {{7, true, 7, 22}, {7, true, 5, 20}, {9, false, 7, 1},  {0, false, 4, 4}, {0, true, 7, 5},
              {1, true, 5, 5},  {2, true, 7, 17}, {2, false, 7, 9},  {8, false, 4, 0}, {8, false, 7, 7},
              {13, true, 7, 13}, {14, true, 7, 0}, {25, false, 7, 25}, {26, true, 7, 0}, {10, false, 7, 0}};
  // All three arguments can change the id: with newer set, slot 7 gives 20 on model 5 but 22 on
  // model 7, and on model 7 slot 2 gives 17 with newer and 9 without. Slot 26 has no id and gives
  // 0.
  for (const auto& k : keys) EXPECT_EQ(MapKeyId(k.slot, k.newer, k.model), k.id) << k.slot << " " << k.newer << " " << k.model;
}

TEST_F(ModelTest, TimerTexts) {
  // The value counts minutes since midnight: 125 is 2 * 60 + 5. Hour and minute are not padded to
  // two digits.
  EXPECT_EQ(FormatTimeOfDay(125), "2:5:00");
  EXPECT_EQ(FormatTimeOfDay(425), "7:5:00");
  struct Case {
    uint8_t days;
    const char* rate;
    const char* names;
  } cases[] = {{0x00, "NONE", ""},
               {0x80, "WEEKLY", ""},
               {0xFF, "DAILY", "Monday Tuesday Wednesday Thursday Friday Saturday Sunday"},
               {0x7F, "WEEKLY", "Monday Tuesday Wednesday Thursday Friday Saturday Sunday"},
               {0x41, "WEEKLY", "Monday Sunday"}};
  // Bits 0 to 6 stand for Monday to Sunday, so 0x41 names the first and the last. Seven set days
  // are DAILY only together with bit 7; without it 0x7F is WEEKLY, and 0x80 alone is WEEKLY with
  // no day named.
  for (const auto& c : cases) {
    EXPECT_EQ(FormatRepeatRate(c.days), c.rate);
    EXPECT_EQ(FormatWeekdays(c.days), c.names);
  }
  EXPECT_EQ(GetPageTopOffset(4), 31);
  EXPECT_EQ(GetPageTopOffset(5), 27);
  EXPECT_EQ(GetPageTopOffset(7), 51);
}

// The XML goes to its name only after it and the pictures written before
// it were flushed in one batch: anything in the batch that cannot be
// flushed, or a target that cannot be replaced, fails the write with the
// system's reason, keeps the old target and leaves no temporary behind.
TEST_F(ModelTest, TargetTakesItsNameOnlyAfterItsBatchIsFlushed) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("kdxport_batch_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir / "Bitmaps");
  fs::create_directories(dir / "taken");
  const fs::path pictures[] = {dir / "Bitmaps" / "bitmap_id1.bmp",
                               dir / "Bitmaps" / "bitmap_id2.bmp"};
  for (const fs::path& p : pictures) std::ofstream(p, std::ios::binary) << "BM";
  std::ofstream(dir / "plain") << "a file, not a folder";
  const fs::path target = dir / "out.xml";
  const std::vector<std::string_view> text = {"<ConfigurationFile>", "</ConfigurationFile>"};
  auto read = [](const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  };
  // Sorted, because directory_iterator gives no fixed order. A temporary left beside out.xml would
  // show up here as an extra name.
  auto names = [&] {
    std::vector<std::string> all;
    for (const auto& e : fs::directory_iterator(dir)) all.push_back(e.path().filename().string());
    std::sort(all.begin(), all.end());
    return all;
  };
  const std::vector<std::string> kept = {"Bitmaps", "out.xml", "plain", "taken"};
  struct Case {
    const char* what;
    fs::path target;
    std::vector<fs::path> batch;
    std::vector<fs::path> folders;
    const char* reason;
  } cases[] = {
      {"a picture gone",
       target,
       {pictures[0], dir / "Bitmaps" / "gone.bmp"},
       {dir / "Bitmaps", dir},
       "No such file or directory"},
      {"a folder that is a file",
       target,
       {pictures[0], pictures[1]},
       {dir / "plain"},
       "Not a directory"},
      {"a folder gone", target, {pictures[1]}, {dir / "gone"}, "No such file or directory"},
      {"target is a folder", dir / "taken", {pictures[0]}, {dir / "Bitmaps"}, "Is a directory"},
  };
  for (const auto& c : cases) {
    // Each case starts from the same old text, so a touched target shows. In the last case out.xml
    // is not the target and simply has to stay.
    std::ofstream(target, std::ios::binary) << "old";
    std::string reason;
    EXPECT_FALSE(WriteFileAtomic(c.target, text, &reason, c.batch, c.folders)) << c.what;
    EXPECT_EQ(reason, c.reason) << c.what;
    EXPECT_EQ(read(target), "old") << c.what;
    EXPECT_EQ(names(), kept) << c.what;
    EXPECT_TRUE(fs::is_directory(dir / "taken")) << c.what;
  }
  std::string reason = "untouched";
  const fs::path folders[] = {dir / "Bitmaps", dir};
  EXPECT_TRUE(WriteFileAtomic(target, text, &reason, pictures, folders));
  // The reason is written only on failure; success leaves the caller's text alone.
  EXPECT_EQ(reason, "untouched");
  EXPECT_EQ(read(target), "<ConfigurationFile></ConfigurationFile>");
  EXPECT_EQ(names(), kept);
  EXPECT_EQ(read(pictures[0]), "BM");
  // Without a batch: the file alone.
  EXPECT_TRUE(WriteFileAtomic(dir / "alone.xml", {"<a/>"}, &reason));
  EXPECT_EQ(read(dir / "alone.xml"), "<a/>");
  fs::remove_all(dir);
}

}  // namespace
