// Each page's logic on a shown sheet: what it loads, what typing does, what
// it submits (one undo entry per change) and what it refuses.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "PropTestKit.h"
#include "model/datamodel/ExtenderElement.h"
#include "model/datamodel/ImageSource.h"
#include "propertypages/core/AdvancedPages.h"
#include "propertypages/core/AppearancePage.h"
#include "propertypages/core/DimensionsPage.h"
#include "propertypages/core/ExtendersPage.h"
#include "propertypages/core/LabelPage.h"

using namespace proptest;

namespace {

// Fixture for the sheet tests: one document shown in two views, so a test can drive the same
// manager from canvas or tree. A typical test selects something, takes the active page, types,
// then leaves the page and compares the model, doc.hints and doc.history.
class PropPagesTest : public ManagerTest {
 protected:
  // The base SetUp must run first, since the views and Start build on what it prepares. The tests
  // begin on the canvas view.
  void SetUp() override {
    ManagerTest::SetUp();
    canvas = std::make_unique<View>(IPropertySelectionView::VIEWKIND_CANVAS, &doc);
    tree = std::make_unique<View>(IPropertySelectionView::VIEWKIND_TREE, &doc);
    Start(*canvas);
  }
  // The order matters: the view becomes active, then its selection changes, then the sheet is
  // updated. The update runs before the helper returns, so the caller can fetch the active page at
  // once. The kind belongs to the view: here 1 goes with a page alone, 2 with a button and 3 with
  // a panel.
  void SelectOnCanvas(int kind, CPageElement* page, CDataElement* element) {
    mgr->SetActiveView(canvas.get(), 1);
    canvas->Select(kind, doc.device, page, element);
    mgr->UpdatePropertySheet();
  }
  // Kinds are numbered differently from the canvas: 1 goes with the system, 2 with the home
  // device, 3 with an ordinary device and 6 with a page. The same 3 therefore means a panel in one
  // view and a device in the other.
  void SelectInTree(int kind, CDeviceElement* device, CPageElement* page = nullptr) {
    mgr->SetActiveView(tree.get(), 2);
    tree->Select(kind, device, page);
    mgr->UpdatePropertySheet();
  }
  std::unique_ptr<View> canvas;
  std::unique_ptr<View> tree;
};

// ------------------------------------------------------------ dimensions

TEST(DimensionsRulesTest, TypedTextKeepsDigitsAndALeadingMinus) {
  // The caret moves only when a character is dropped, and then to where that character stood:
  // "12a3" loses the 'a' at index 2, so the caret becomes 2. "-12" loses nothing and the caret
  // stays at the 9 passed in, even though that lies past the end. A minus counts only as the first
  // character kept.
  const struct {
    const char* typed;
    const char* kept;
    int caret;
  } cases[] = {{"12a3", "123", 2}, {"-12", "-12", 9}, {"1-2", "12", 1}, {"--5", "-5", 1},
               {"a", "", 0},       {"", "", 9},       {"4 5", "45", 1}};
  for (const auto& c : cases) {
    // Passed by reference. Starting at 9, beyond each text here, makes an untouched caret easy to
    // tell from a moved one.
    int caret = 9;
    EXPECT_EQ(CDimensionsPropPage::FilterNumberText(c.typed, caret), c.kept) << c.typed;
    EXPECT_EQ(caret, c.caret) << c.typed;
  }
}

TEST(DimensionsRulesTest, CheckClampsSizesAndShiftsOntoThePage) {
  // Sizes are held to 1..65536. A position may reach 639 across and 479 down, and may go negative
  // as long as one unit stays on the page: x -100 with width 50 becomes 1 - 50 = -49. The lower
  // bound thus depends on the size. A lone "-" reads as 0, while an empty text or one too large
  // for the number makes the whole check unreadable.
  const struct {
    std::array<std::string, 4> texts;  // x, y, width, height
    bool readable;
    std::int64_t x, y, w, h;
  } cases[] = {
      {{"10", "20", "0", "30"}, true, 10, 20, 1, 30},
      {{"10", "20", "70000", "-4"}, true, 10, 20, 65536, 1},
      {{"700", "20", "60", "40"}, true, 639, 20, 60, 40},
      {{"10", "500", "60", "40"}, true, 10, 479, 60, 40},
      {{"-100", "-50", "50", "20"}, true, -49, -19, 50, 20},
      {{"2147483647", "0", "10", "10"}, true, 639, 0, 10, 10},
      {{"0", "2147483647", "65536", "65536"}, true, 0, 479, 65536, 65536},
      {{"-2147483648", "0", "65536", "1"}, true, -65535, 0, 65536, 1},
      {{"-", "5", "6", "7"}, true, 0, 5, 6, 7},
      {{"", "5", "6", "7"}, false, 1, 2, 3, 4},
      {{"99999999999", "5", "6", "7"}, false, 1, 2, 3, 4},
  };
  for (const auto& c : cases) {
    std::array<std::string, 4> texts = c.texts;
    // Distinct values show that an unreadable field falls back as a whole: {"", "5", "6", "7"}
    // gives 1, 2, 3, 4 and not 1, 5, 6, 7.
    tagDimensionCheck previous;
    previous.x = 1;
    previous.y = 2;
    previous.width = 3;
    previous.height = 4;
    tagDimensionCheck r = CDimensionsPropPage::Validate(texts, previous);
    EXPECT_EQ(r.readable, c.readable) << c.texts[0];
    EXPECT_EQ(r.x, c.x) << c.texts[0];
    EXPECT_EQ(r.y, c.y) << c.texts[1];
    EXPECT_EQ(r.width, c.w) << c.texts[2];
    EXPECT_EQ(r.height, c.h) << c.texts[3];
    // Validate also rewrites the texts it is given, so "700" comes back as "639" and an unreadable
    // x as the previous "1". That is why the loop passes a copy and keeps c.texts for the failure
    // messages.
    EXPECT_EQ(texts[DIM_X], std::to_string(c.x));
  }
}

TEST_F(PropPagesTest, DimensionsSubmitOneEntryPerFieldAndSizeBeforePosition) {
  SelectOnCanvas(2, doc.page, doc.button);
  auto* page = ActivePage<CDimensionsPropPage>(PAGEKIND_DIMENSIONS);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->GetFieldText(DIM_WIDTH), "60");
  page->SetFieldText(DIM_WIDTH, "12a0");
  EXPECT_EQ(page->GetFieldText(DIM_WIDTH), "120");
  // Both edits are pending at this point. The 700 is not corrected while typing; it becomes 639
  // when it is submitted.
  page->SetFieldText(DIM_X, "700");
  mgr->SetActivePage(PAGEKIND_LABEL);  // leaving the page submits both
  EXPECT_EQ(doc.button->GetStoredDimension().width, 120);
  EXPECT_EQ(doc.button->GetPosition().x, 639);
  ASSERT_EQ(doc.hints.size(), 2u);
  // Size and position are separate commands, each with its own hint and undo entry, and the size
  // goes first.
  EXPECT_EQ(doc.hints[0], HINT_BUTTON_SIZE);
  EXPECT_EQ(doc.hints[1], HINT_BUTTON_POSITION);
  EXPECT_EQ(doc.history->GetCount(), 2);
  // An unchanged field submits nothing; an empty one submits nothing.
  page = ActivePage<CDimensionsPropPage>(PAGEKIND_DIMENSIONS);
  page->SetFieldText(DIM_HEIGHT, "");
  EXPECT_FALSE(page->SubmitSize());
  mgr->SetActivePage(PAGEKIND_LABEL);
  EXPECT_EQ(doc.history->GetCount(), 2);
  // Undo and the shown page follows.
  page = ActivePage<CDimensionsPropPage>(PAGEKIND_DIMENSIONS);
  // Undo works from the newest entry back, so the position returns to 10 before the width returns
  // to 60. The page is read without selecting again, which proves that it refreshes itself.
  doc.history->Undo();
  EXPECT_EQ(page->GetFieldText(DIM_X), "10");
  doc.history->Undo();
  EXPECT_EQ(page->GetFieldText(DIM_WIDTH), "60");
}

TEST_F(PropPagesTest, AnImageMakesTheSizeReadOnly) {
  CImageSource image;
  // A PNG signature and header chunk with no pixel data. LoadFromBytes accepts that much, so the
  // test needs no image file.
  std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0,
                                   13,   'I', 'H', 'D', 'R',  0,    0,    0,    8, 0, 0,
                                   0,    8,   8,   2,   0,    0,    0,    0,    0, 0, 0};
  ASSERT_TRUE(image.LoadFromBytes(png));
  doc.panel->SetImage(&image);
  SelectOnCanvas(3, doc.page, doc.panel);
  auto* page = ActivePage<CDimensionsPropPage>(PAGEKIND_DIMENSIONS);
  EXPECT_TRUE(page->IsSizeReadOnly());
  // On a read-only size the typed text does not even count as an edit, so SubmitSize has nothing
  // to submit and the history stays empty.
  page->SetFieldText(DIM_WIDTH, "5");
  EXPECT_FALSE(page->IsSizeEdited());
  EXPECT_FALSE(page->SubmitSize());
  EXPECT_EQ(doc.history->GetCount(), 0);
}

// ----------------------------------------------------------------- label

TEST(LabelRulesTest, TheCharacterGridHasEightEmptyEntriesInSetTwo) {
  // Counting over all sets, with a check on the set inside the loop, pins both how many entries
  // are empty and that they all lie in set 2.
  int empty = 0;
  for (int set = 0; set < CLabelPropPage::CHARSET_COUNT; ++set)
    for (int i = 0; i < CLabelPropPage::CHARSET_SIZE; ++i)
      if (CLabelPropPage::GetCharacterText(set, i).empty()) {
        ++empty;
        EXPECT_EQ(set, 2) << i;
      }
  EXPECT_EQ(empty, 8);
  EXPECT_EQ(CLabelPropPage::GetCharacterText(0, 25), "a");
  // Grid texts are UTF-8, ready to be put into the edit: é takes two bytes and € three. The model
  // stores é as the single byte E9, so inserting a grid character still needs EditToModel before
  // it is stored.
  EXPECT_EQ(CLabelPropPage::GetCharacterText(2, 4), "\xC3\xA9");       // é
  EXPECT_EQ(CLabelPropPage::GetCharacterText(3, 25), "\xE2\x82\xAC");  // €
  EXPECT_EQ(CLabelPropPage::GetCharacterByte(2, 18), 0);
  EXPECT_EQ(CLabelPropPage::GetCharacterByte(5, 0), 0);
}

TEST(LabelRulesTest, EveryByteSurvivesTheEditBothWays) {
  // The five bytes Windows-1252 leaves undefined included (set 3 holds them).
  std::string all;
  // CR and LF are left out here because the edit holds a line break as a bare "\n". They are
  // tested below as the pair "\r\n", the form the model keeps.
  for (int b = 1; b < 256; ++b)
    if (b != '\r' && b != '\n') all += static_cast<char>(b);
  all += "\r\nnext";
  std::string edit = CLabelPropPage::ModelToEdit(all);
  EXPECT_EQ(edit.find('\r'), std::string::npos);
  // The result is optional because a character may have no byte in the model's character set.
  // Comparing the whole string checks the restored CR as well as each byte.
  std::optional<std::string> back = CLabelPropPage::EditToModel(edit);
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, all);
  EXPECT_FALSE(CLabelPropPage::EditToModel("\xCE\xA9"));  // Ω has no byte
}

TEST(LabelRulesTest, PreviewIsCutAt200CharactersExceptForPanels) {
  std::string longText(250, 'x');
  // The second argument marks a panel, whose text is passed whole. A text under the limit comes
  // back unchanged.
  EXPECT_EQ(CLabelPropPage::PreviewText(longText, false).size(), 200u);
  EXPECT_EQ(CLabelPropPage::PreviewText(longText, true).size(), 250u);
  EXPECT_EQ(CLabelPropPage::PreviewText("short", false), "short");
}

TEST_F(PropPagesTest, LabelEditingIsEnabledByWhatIsSelected) {
  struct Case {
    const char* what;
    std::function<void()> select;
    bool enabled;
  };
  CPageElement* brand = doc.m.CreatePage();
  doc.device->AddPage(brand);  // takes the device's page type
  // The type has to be set after AddPage, which overwrites it. Set earlier, the page would no
  // longer be a brand page when the case runs.
  brand->SetPageType(PAGETYPE_ESCIENT);
  CButtonElement* onBrand = doc.m.CreateButton();
  brand->AddItem(onBrand);
  CButtonElement* firmKey = doc.m.CreateButton();
  // A key can be marked as a firm key in two independent ways, by its system object or by its GID.
  // Either one alone must disable editing, hence two buttons with one mark each.
  firmKey->SetSystemObject(SYSTEM_OBJECT_FIRMKEY2);
  doc.page->AddItem(firmKey);
  CButtonElement* gidKey = doc.m.CreateButton();
  gidKey->SetGid(tagGID{GID_FIRMKEY3});
  doc.page->AddItem(gidKey);
  CPageElement* dot = doc.m.CreatePage();
  dot->SetPageType(PAGETYPE_DOT);
  CPanelElement* onDot = doc.m.CreatePanel();
  dot->AddItem(onDot);
  doc.device->AddPage(dot);
  // Set again for the same reason as on the brand page: AddPage has just replaced the type given
  // above.
  dot->SetPageType(PAGETYPE_DOT);
  CDeviceElement* home = doc.m.CreateDevice(false);
  doc.m.AppendDevice(home);
  home->SetDeviceType(DEVICETYPE_HOME);
  const Case cases[] = {
      {"button", [&] { SelectOnCanvas(2, doc.page, doc.button); }, true},
      {"panel", [&] { SelectOnCanvas(3, doc.page, doc.panel); }, true},
      {"button on a brand page", [&] { SelectOnCanvas(2, brand, onBrand); }, false},
      {"firm-key object", [&] { SelectOnCanvas(2, doc.page, firmKey); }, false},
      {"firm-key GID", [&] { SelectOnCanvas(2, doc.page, gidKey); }, false},
      {"panel on a DOT page", [&] { SelectOnCanvas(3, dot, onDot); }, false},
      {"page", [&] { SelectInTree(6, doc.device, doc.page); }, true},
      {"device", [&] { SelectInTree(3, doc.device); }, true},
      {"home device", [&] { SelectInTree(2, home); }, false},
  };
  // The selections run one after another on the same manager, so enabled and disabled cases
  // alternate and a state left over from the previous selection would show up. The page is fetched
  // again each time because a selection can bring up another sheet.
  for (const Case& c : cases) {
    c.select();
    auto* label = ActivePage<CLabelPropPage>(PAGEKIND_LABEL);
    ASSERT_NE(label, nullptr) << c.what;
    EXPECT_EQ(label->IsEditingEnabled(), c.enabled) << c.what;
  }
  // The firm-key sheet never edits.
  CPropertiesPropSheet* firm = mgr->GetSheet(SHEET_FIRMKEY);
  // Taken from the sheet directly, without a selection, so the disabled state comes from the sheet
  // itself and not from a selected key.
  auto* firmLabel = dynamic_cast<CLabelPropPage*>(firm->FindPage(PAGEKIND_LABEL));
  ASSERT_NE(firmLabel, nullptr);
  EXPECT_FALSE(firmLabel->IsEditingEnabled());
}

TEST_F(PropPagesTest, ATypedLabelIsPreviewedAndSubmittedOnceWhenThePageIsLeft) {
  SelectOnCanvas(2, doc.page, doc.button);
  auto* label = ActivePage<CLabelPropPage>(PAGEKIND_LABEL);
  // Each change of the text sends a preview to the view, but nothing reaches the history until the
  // page is left: two edits give two previews and later one entry.
  label->SetEditText("Caf");
  label->SetEditText("Caf" + CLabelPropPage::GetCharacterText(2, 4) + "\nBar");
  EXPECT_EQ(doc.history->GetCount(), 0);
  ASSERT_EQ(canvas->previews.size(), 2u);
  // The preview is already in model form: é has become the single byte E9 and "\n" has become
  // "\r\n". The label stored on leaving is the same text.
  EXPECT_EQ(canvas->previews.back(), "Caf\xE9\r\nBar");
  mgr->SetActivePage(PAGEKIND_APPEARANCE);
  EXPECT_EQ(doc.button->GetLabel(), "Caf\xE9\r\nBar");
  EXPECT_EQ(doc.history->GetCount(), 1);
  ASSERT_EQ(doc.hints.size(), 1u);
  EXPECT_EQ(doc.hints[0], HINT_BUTTON_LABEL);
  // A 250-character button label is previewed cut, a panel's whole.
  label = ActivePage<CLabelPropPage>(PAGEKIND_LABEL);
  // The cut affects the preview alone. The button shows 200 characters while typing, yet all 250
  // are stored when the selection moves to the panel.
  label->SetEditText(std::string(250, 'b'));
  EXPECT_EQ(canvas->previews.back().size(), 200u);
  SelectOnCanvas(3, doc.page, doc.panel);
  label = ActivePage<CLabelPropPage>(PAGEKIND_LABEL);
  label->SetEditText(std::string(250, 'p'));
  EXPECT_EQ(canvas->previews.back().size(), 250u);
  EXPECT_EQ(doc.button->GetLabel().size(), 250u);  // the button's was submitted on leaving
}

TEST_F(PropPagesTest, ALabelTheRemoteCannotTakeIsRefusedWithAMessage) {
  SelectOnCanvas(2, doc.page, doc.button);
  auto* label = ActivePage<CLabelPropPage>(PAGEKIND_LABEL);
  label->SetEditText("\xCE\xA9mega");  // Ω
  // A refused label returns false, shows one message and adds no undo entry. The three refusals in
  // this test therefore account for the three messages counted at the end.
  EXPECT_FALSE(label->SubmitLabel());
  // C3 opens a two-byte UTF-8 sequence, but here no continuation byte follows it.
  label->SetEditText(std::string(30000, 'a') + std::string(20000, '\xC3'));
  // Broken UTF-8 from the edit is no label either.
  EXPECT_FALSE(label->SubmitLabel());
  // 32768 "é" are 65536 UTF-8 bytes: over what the compiler takes.
  std::string tooLong;
  for (int i = 0; i < 32768; ++i) tooLong += "\xC3\xA9";
  label->SetEditText(tooLong);
  EXPECT_FALSE(label->SubmitLabel());
  std::string fits;
  // The limit is measured on the UTF-8 text, not on the stored bytes: 32767 times two bytes is
  // 65534, which fits, although the model then holds only 32767 bytes. One more é gives 65536 and
  // is refused.
  for (int i = 0; i < 32767; ++i) fits += "\xC3\xA9";
  label->SetEditText(fits);
  EXPECT_TRUE(label->SubmitLabel());
  EXPECT_EQ(messages.shown.size(), 3u);
  EXPECT_EQ(doc.history->GetCount(), 1);
  EXPECT_EQ(doc.button->GetLabel(), std::string(32767, '\xE9'));
}

TEST_F(PropPagesTest, FontSizeAndAlignmentSubmitThePendingLabelFirst) {
  SelectOnCanvas(3, doc.page, doc.panel);
  auto* label = ActivePage<CLabelPropPage>(PAGEKIND_LABEL);
  const auto sizes = label->GetFontSizes();
  ASSERT_EQ(sizes.size(), 3u);
  EXPECT_EQ(sizes[0].first, "Default");
  EXPECT_EQ(sizes[1].first, "10");
  // Left pending on purpose. Choosing a font size must submit it first, or the typed text could be
  // lost when the page refreshes; the label hint therefore comes before the font hints.
  label->SetEditText("Top");
  // The argument is an index into GetFontSizes, not a size: entry 0 is "Default", entry 1 is 10
  // and entry 2 is 12.
  EXPECT_TRUE(label->ChooseFontSize(2));
  EXPECT_EQ(doc.panel->GetLabel(), "Top");
  EXPECT_EQ(doc.panel->GetFont().size, 12);
  EXPECT_EQ(CEditorRegistry::GetRegistryValue("Last Font Size"), 12u);
  EXPECT_TRUE(label->ChooseFontSize(2));  // the same size again: another entry
  // True picks the horizontal alignment. The undo below takes back this entry alone, so the page
  // shows 1 again while label and font stay.
  EXPECT_TRUE(label->ChooseAlignment(true, 2));
  EXPECT_EQ(doc.panel->GetTextAlignment().horizontal, 2);
  const std::vector<int> expected = {HINT_PANEL_LABEL, HINT_PANEL_TEXT_FONT, HINT_PANEL_TEXT_FONT,
                                     HINT_PANEL_TEXT_ALIGNMENT};
  EXPECT_EQ(doc.hints, expected);
  doc.history->Undo();
  EXPECT_EQ(label->GetAlignment().horizontal, 1);
}

TEST_F(PropPagesTest, DeviceAndPageLabelsGoThroughTheirCommands) {
  SelectInTree(3, doc.device);
  auto* label = ActivePage<CLabelPropPage>(PAGEKIND_LABEL);
  EXPECT_EQ(label->GetEditText(), "TV");
  label->SetEditText("Television");
  // The preview goes to the active view, which is the tree here.
  ASSERT_EQ(tree->previews.size(), 1u);
  SelectInTree(6, doc.device, doc.page);  // a new selection submits first
  EXPECT_EQ(doc.device->GetLabel(), "Television");
  label = ActivePage<CLabelPropPage>(PAGEKIND_LABEL);
  EXPECT_EQ(label->GetEditText(), "Main");
  label->SetEditText("First");
  // Hiding the sheet submits a pending label just as leaving the page or changing the selection
  // does.
  mgr->Show(false);
  EXPECT_EQ(doc.page->GetLabel(), "First");
  const std::vector<int> expected = {HINT_DEVICE_LABEL, HINT_PAGE_LABEL};
  EXPECT_EQ(doc.hints, expected);
}

// -------------------------------------------------------------- intervals

TEST(IntervalRulesTest, EveryHundredthFrom010To30000IsStoredExactly) {
  int wrong = 0;
  // Walks the whole allowed range, 0.10 to 300.00 seconds, in steps of a hundredth. Most
  // hundredths have no exact double, so cutting off the product instead of rounding it could store
  // 2.01 seconds as 2009. The stored unit is a thousandth of a second, hence the factor 10.
  for (int hundredths = 10; hundredths <= 30000; ++hundredths) {
    double seconds = CPageAdvancedPropPage::RoundSeconds(hundredths / 100.0);
    if (CPageAdvancedPropPage::IntervalFromSeconds(seconds) != hundredths * 10) ++wrong;
  }
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(CPageAdvancedPropPage::IntervalFromSeconds(2.01), 2010);
  // Values outside the range are clamped, not refused: 0.03 rises to 100 and 400 falls to 300000.
  EXPECT_EQ(CPageAdvancedPropPage::IntervalFromSeconds(0.03), 100);
  EXPECT_EQ(CPageAdvancedPropPage::IntervalFromSeconds(400), 300000);
  // Reading stops at the first character that is not part of a number. With no number at all the
  // result is 0, which the clamp then turns into 100.
  EXPECT_EQ(CPageAdvancedPropPage::LeadingNumber("2.5s"), 2.5);
  EXPECT_EQ(CPageAdvancedPropPage::LeadingNumber("x"), 0.0);
}

TEST_F(PropPagesTest, TheSecondsFieldIsClampedAndSubmittedWhenLeft) {
  const struct {
    const char* typed;
    int stored;
    const char* shown;
  } cases[] = {{"0.03", 100, "0.10"}, {"400", 300000, "300.00"}, {"", 100, "0.10"},
               {".", 100, "0.10"},    {"2.01", 2010, "2.01"},    {"17", 17000, "17.00"}};
  SelectOnCanvas(1, doc.page, nullptr);
  ASSERT_EQ(mgr->GetCurrentSheet()->GetKind(), SHEET_PAGE);
  auto* page = ActivePage<CPageAdvancedPropPage>(PAGEKIND_PAGE_ADVANCED);
  ASSERT_NE(page, nullptr);
  EXPECT_FALSE(page->IsRepeating());
  // Turning repeat on stores an interval of 1000 at once. A stored 0 means no repeat.
  EXPECT_TRUE(page->ChooseRepeat(true));
  EXPECT_EQ(doc.page->GetRepeatScript(), 1000);
  // Read after repeat was switched on, so that its entry is not counted against the cases below.
  int entries = doc.history->GetCount();
  for (const auto& c : cases) {
    page->SetSecondsText(c.typed);
    EXPECT_EQ(page->GetSecondsText(), c.typed);  // left as typed until left
    EXPECT_TRUE(page->OnSecondsLeft()) << c.typed;
    EXPECT_EQ(doc.page->GetRepeatScript(), c.stored) << c.typed;
    EXPECT_EQ(page->GetSecondsText(), c.shown) << c.typed;
    // An edited field adds an entry even when the stored value stays the same: "." follows "" and
    // both store 100, yet each counts.
    EXPECT_EQ(doc.history->GetCount(), ++entries);
  }
  EXPECT_FALSE(page->OnSecondsLeft());  // not edited: nothing
  // The single message counted below also proves that "" and "." passed without one, so those
  // count as a readable zero.
  page->SetSecondsText("3x");
  EXPECT_TRUE(page->OnSecondsLeft());
  // Unreadable: reported, and the value last read while typing counts.
  EXPECT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(doc.page->GetRepeatScript(), 3000);
  EXPECT_TRUE(page->ChooseRepeat(false));
  EXPECT_EQ(doc.page->GetRepeatScript(), 0);
  // Undoing back to an interval; then to no repeat keeps the shown seconds.
  doc.history->Undo();
  EXPECT_TRUE(page->IsRepeating());
  EXPECT_EQ(page->GetSecondsText(), "3.00");
  doc.history->Redo();
  EXPECT_FALSE(page->IsRepeating());
  EXPECT_EQ(page->GetSecondsText(), "3.00");
}

TEST_F(PropPagesTest, ScriptPagesSubmitNameAndScriptWhenLeft) {
  SelectInTree(3, doc.device);
  auto* device = ActivePage<CDeviceAdvancedPropPage>(PAGEKIND_DEVICE_ADVANCED);
  device->SetScriptName("dev");
  // Name and script go into one undo entry when the page is left, and the script's "\n" is stored
  // as "\r\n".
  device->SetScript("line1\nline2");
  mgr->SetActivePage(PAGEKIND_LABEL);
  EXPECT_EQ(doc.device->GetTaviroScriptName(), "dev");
  EXPECT_EQ(doc.device->GetTaviroScript(), "line1\r\nline2");
  EXPECT_EQ(doc.history->GetCount(), 1);
  SelectOnCanvas(3, doc.page, doc.panel);
  auto* panel = ActivePage<CPanelAdvancedPropPage>(PAGEKIND_PANEL_ADVANCED);
  panel->SetScriptName("pan");
  // Leaving the edit submits without leaving the page. The second call finds nothing pending, so
  // the history grows by one only.
  panel->OnEditLeft();
  panel->OnEditLeft();  // once only
  // For a panel the text typed as the script name is read back through GetTaviroScript; the device
  // above has separate values for name and script.
  EXPECT_EQ(doc.panel->GetTaviroScript(), "pan");
  EXPECT_EQ(doc.history->GetCount(), 2);
  doc.history->Undo();
  EXPECT_EQ(panel->GetScriptName(), "");
}

// -------------------------------------------------------------- extenders

class AnswerPrompt : public ICommandPrompt {
 public:
  bool IsAliasWarningEnabled() override { return true; }
  int AskJumpWarning(const std::string&) override { return ANSWER_YES; }
  // Counts the questions and gives the answer currently set, so a test can switch from cancel to
  // OK halfway through.
  int AskExtenderWarning(int, int, int) override {
    ++asked;
    return answer;
  }
  void ShowMessage(int) override {}
  // Cancel is the default, so going ahead with a referenced extender has to be chosen explicitly.
  int answer = ANSWER_CANCEL;
  int asked = 0;
};

TEST_F(PropPagesTest, ExtenderRowsTicksAndTheirUndo) {
  for (int row = 0; row < 16; ++row)
    EXPECT_EQ(CExtendersPropPage::GetRowText(row),
              std::string("Extender ") + "0123456789ABCDEF"[row]);
  SelectInTree(1, doc.system);
  auto* page = ActivePage<CExtendersPropPage>(PAGEKIND_EXTENDERS);
  ASSERT_NE(page, nullptr);
  EXPECT_FALSE(page->IsRowTicked(10));
  // Ticking a row creates the extender with the row's number, selects the row and enables its
  // controls, all as one undo entry. Undo removes the extender again, and the row and its controls
  // follow.
  EXPECT_TRUE(page->OnRowCheckChanged(10, true));
  CExtenderElement* made = doc.m.FindExtenderByNumber(10);
  ASSERT_NE(made, nullptr);
  EXPECT_TRUE(page->IsRowTicked(10));
  EXPECT_EQ(page->GetRowTypeText(10), "Basic");
  EXPECT_EQ(page->GetSelectedRow(), 10);
  EXPECT_TRUE(page->AreControlsEnabled());
  doc.history->Undo();
  EXPECT_FALSE(page->IsRowTicked(10));
  EXPECT_FALSE(page->AreControlsEnabled());
  doc.history->Redo();
  EXPECT_TRUE(page->IsRowTicked(10));
  EXPECT_EQ(doc.history->GetCount(), 1);
}

TEST_F(PropPagesTest, TicksReportedWhileThePageFillsItsListAreNotActedOn) {
  SelectInTree(1, doc.system);
  auto* page = ActivePage<CExtendersPropPage>(PAGEKIND_EXTENDERS);
  // The list control echoes every check box the page writes.
  int echoes = 0;
  // The listener reports the opposite of each box. If the page acted on these reports while
  // filling the list, it would create extenders and undo entries, which the checks below would
  // catch.
  page->SetRefreshListener([&] {
    for (int row = 0; row < CExtendersPropPage::ROW_COUNT; ++row) {
      page->OnRowCheckChanged(row, !page->IsRowTicked(row));
      ++echoes;
    }
  });
  page->UpdateFromSelection();
  // Guards the test itself: had the listener never run, the empty history would prove nothing.
  EXPECT_GT(echoes, 0);
  EXPECT_EQ(doc.history->GetCount(), 0);
  EXPECT_EQ(doc.m.FindExtenderByNumber(3), nullptr);
  // The listener refers to locals of this test, so it is removed before they go out of scope.
  page->SetRefreshListener({});
}

TEST_F(PropPagesTest, UntickingAReferencedExtenderAnsweredCancelKeepsIt) {
  AnswerPrompt prompt;
  doc.m.SetCommandPrompt(&prompt);
  SelectInTree(1, doc.system);
  auto* page = ActivePage<CExtendersPropPage>(PAGEKIND_EXTENDERS);
  ASSERT_TRUE(page->OnRowCheckChanged(2, true));
  CExtenderElement* e = doc.m.FindExtenderByNumber(2);
  ASSERT_NE(e, nullptr);
  // The extra reference is what makes the prompt appear; the Release at the end balances it.
  e->AddRef();  // a device routes through it
  // Cancel stops the command before it changes anything: the tick stays, the same extender object
  // remains and the history still holds only the entry that created it.
  EXPECT_FALSE(page->OnRowCheckChanged(2, false));
  EXPECT_EQ(prompt.asked, 1);
  EXPECT_TRUE(page->IsRowTicked(2));
  EXPECT_EQ(doc.m.FindExtenderByNumber(2), e);
  EXPECT_EQ(doc.history->GetCount(), 1);
  // Advanced to basic asks too; OK goes on.
  ASSERT_TRUE(page->ChooseType(true));
  EXPECT_EQ(page->GetRowTypeText(2), "Advanced");
  // Still answered with cancel, so the type stays at 1, the advanced one. After the answer changes
  // to OK the same call goes through and stores 0.
  EXPECT_FALSE(page->ChooseType(false));
  EXPECT_EQ(e->GetExtenderType(), 1);
  prompt.answer = ICommandPrompt::ANSWER_OK;
  EXPECT_TRUE(page->ChooseType(false));
  EXPECT_EQ(e->GetExtenderType(), 0);
  e->Release();
  // The prompt is a local, so the model must let go of it before the test returns.
  doc.m.SetCommandPrompt(nullptr);
}

TEST_F(PropPagesTest, ExtenderAddressesAreCheckedAndAnUnchangedOneSubmitsNothing) {
  SelectInTree(1, doc.system);
  auto* page = ActivePage<CExtendersPropPage>(PAGEKIND_EXTENDERS);
  ASSERT_TRUE(page->OnRowCheckChanged(0, true));
  // The fields are filled before the box is ticked, because ticking submits what they hold. 300 is
  // above the 255 an address part can hold, so the tick is refused with a message and the box
  // stays clear.
  page->SetAddressFields({"192", "168", "1", "300"});
  EXPECT_FALSE(page->ChooseFixedAddress(true));
  EXPECT_EQ(messages.shown.size(), 1u);
  EXPECT_FALSE(page->IsFixedAddress());
  int entries = doc.history->GetCount();
  page->SetAddressFields({"192", "168", "1", "30"});
  ASSERT_TRUE(page->ChooseFixedAddress(true));
  CExtenderElement* e = doc.m.FindExtenderByNumber(0);
  EXPECT_TRUE(e->UsesNetworkAddress());
  EXPECT_EQ(e->GetNetworkAddress().address, tagIpAddress(192, 168, 1, 30));
  EXPECT_EQ(doc.history->GetCount(), ++entries);
  // An unchanged address returns false silently, while the invalid 256 below returns false with a
  // message. Only the message count tells the two apart.
  EXPECT_FALSE(page->OnAddressLeft());  // unchanged
  page->SetAddressFields({"10", "0", "0", "256"});
  EXPECT_FALSE(page->OnAddressLeft());
  EXPECT_EQ(messages.shown.size(), 2u);
  EXPECT_EQ(doc.history->GetCount(), entries);
  page->SetAddressFields({"10", "0", "0", "7"});
  EXPECT_TRUE(page->OnAddressLeft());
  EXPECT_EQ(e->GetNetworkAddress().address, tagIpAddress(10, 0, 0, 7));
  // Unticking the fixed box stores the default address.
  EXPECT_TRUE(page->ChooseFixedAddress(false));
  EXPECT_FALSE(e->UsesNetworkAddress());
  EXPECT_EQ(e->GetNetworkAddress().address, tagIpAddress());
  // The page shows the default address as empty fields, not as zeros.
  EXPECT_EQ(page->GetAddressFields()[0], "");
}

// ------------------------------------------------------------- appearance

std::filesystem::path WritePngHeader(const std::filesystem::path& path, std::uint32_t width,
                                     std::uint32_t height) {
  std::vector<std::uint8_t> b = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A,
                                 0,    0,   0,   13,  'I',  'H',  'D',  'R'};
  // PNG stores width and height with the high byte first: 20000 is written as 0, 0, 4E, 20.
  for (std::uint32_t v : {width, height})
    for (int shift = 24; shift >= 0; shift -= 8) b.push_back(static_cast<std::uint8_t>(v >> shift));
  for (int i = 0; i < 13; ++i) b.push_back(i == 0 ? 8 : i == 1 ? 2 : 0);
  // The stream is a temporary, so it is flushed and closed at the end of this statement and the
  // file can be read as soon as the path is returned.
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
  return path;
}

TEST(AppearanceRulesTest, ImagesOverTheCompilersLimitsAreRefused) {
  // Two limits apply: 16384 for either side and 67108864 pixels in all. 16384 x 4096 and 8192 x
  // 8192 both meet the second exactly; 8192 x 8193 exceeds it although each side is within bounds.
  // An empty string from CheckImageSize means accepted.
  const struct {
    int w, h;
    bool ok;
  } cases[] = {{16384, 4096, true}, {16385, 1, false},   {1, 16385, false},
               {8192, 8192, true},  {8192, 8193, false}, {1, 1, true}};
  for (const auto& c : cases)
    EXPECT_EQ(CAppearancePropPage::CheckImageSize(c.w, c.h).empty(), c.ok) << c.w << "x" << c.h;
  // Only the first line of a label is previewed.
  EXPECT_EQ(CAppearancePropPage::GetPreviewText("one\r\ntwo"), "one");
  EXPECT_EQ(CAppearancePropPage::GetPreviewText(""), "");
}

TEST_F(PropPagesTest, ImportingAnImageIsOneEntryAndBadFilesAreRefused) {
  SelectOnCanvas(3, doc.page, doc.panel);
  auto* page = ActivePage<CAppearancePropPage>(PAGEKIND_APPEARANCE);
  ASSERT_NE(page, nullptr);
  EXPECT_TRUE(page->EditsPanels());
  EXPECT_FALSE(page->ImportBitmapFromFile(dir / "missing.png", false));
  std::ofstream(dir / "junk.png") << "not an image";
  EXPECT_FALSE(page->ImportBitmapFromFile(dir / "junk.png", false));
  // The header is valid, but a width of 20000 is over the side limit of 16384. Each of the three
  // refused files gives one message, in this order, so index 1 below belongs to junk.png.
  EXPECT_FALSE(page->ImportBitmapFromFile(WritePngHeader(dir / "huge.png", 20000, 10), false));
  ASSERT_EQ(messages.shown.size(), 3u);
  // The message says why, as the log does.
  EXPECT_NE(messages.shown[1].find((dir / "junk.png").string()), std::string::npos);
  EXPECT_NE(messages.shown[1].find("Image data not recognised"), std::string::npos)
      << messages.shown[1];
  EXPECT_EQ(doc.history->GetCount(), 0);
  EXPECT_FALSE(page->HasAnyImage());
  EXPECT_TRUE(page->ImportBitmapFromFile(WritePngHeader(dir / "small.png", 32, 16), false));
  EXPECT_EQ(doc.history->GetCount(), 1);
  ASSERT_NE(doc.panel->GetImageSource(), nullptr);
  EXPECT_EQ(doc.panel->GetImageSource()->GetWidth(), 32);
  EXPECT_TRUE(page->HasAnyImage());
  doc.history->Undo();
  EXPECT_FALSE(page->HasAnyImage());
}

TEST_F(PropPagesTest, AColourAlreadyHeldSubmitsNothingAndNoFillKeepsTheBackground) {
  SelectOnCanvas(2, doc.page, doc.button);
  auto* page = ActivePage<CAppearancePropPage>(PAGEKIND_APPEARANCE);
  // Feeds the page its own colour back, which must not create an entry. The flags pick which
  // colour is meant; true, true below is the text colour of the pressed state.
  EXPECT_FALSE(page->ChooseColor(page->GetColor(true, false), true, false));
  EXPECT_TRUE(page->ChooseColor(tagColor(255, 200, 10, 10), true, true));
  EXPECT_EQ(doc.button->GetTextColorPressed(), tagColor(255, 200, 10, 10));
  EXPECT_EQ(doc.history->GetCount(), 1);
  CImageSource image;
  ASSERT_TRUE(image.LoadFromFile(WritePngHeader(dir / "small.png", 8, 8)));
  // Set on the model directly and not through the page, so it adds no undo entry. The count of 2
  // further down is the colour and the fill.
  doc.panel->SetImage(&image);
  SelectOnCanvas(3, doc.page, doc.panel);
  page = ActivePage<CAppearancePropPage>(PAGEKIND_APPEARANCE);
  tagColor back = doc.panel->GetBackgroundColor();
  EXPECT_TRUE(page->ChooseNoFill(true));
  EXPECT_TRUE(doc.panel->IsNoFill());
  EXPECT_EQ(doc.panel->GetBackgroundColor().red, back.red);
  EXPECT_FALSE(page->ChooseNoFill(true));
  EXPECT_EQ(doc.history->GetCount(), 2);
  // Transparency: the shown radio submits nothing again; the page shows
  // what the panel keeps (no upper-left rule for panels).
  const int shown = page->GetRadioValue();
  EXPECT_FALSE(page->ChooseTransparency(shown));
  // Picks whichever value is not shown, so the test does not depend on the panel's initial
  // transparency.
  const int other = shown == TRANSPARENCY_BITMAP ? TRANSPARENCY_NONE : TRANSPARENCY_BITMAP;
  EXPECT_TRUE(page->ChooseTransparency(other));
  EXPECT_EQ(page->GetRadioValue(), other);
  EXPECT_EQ(doc.history->GetCount(), 3);
  // The choice is accepted and returns true, yet the radio then reads none.
  EXPECT_TRUE(page->ChooseTransparency(TRANSPARENCY_UPPERLEFT));
  EXPECT_EQ(page->GetRadioValue(), TRANSPARENCY_NONE);
}

}  // namespace
