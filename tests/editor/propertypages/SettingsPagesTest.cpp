// The pages of the remote's settings and of each device kind: fill rules,
// filters, clamps, extender routing and one undoable command per edit.
#include <gtest/gtest.h>

#include "PropTestKit.h"
#include "dialogs/ircode/core/DbPicker.h"
#include "model/datamodel/ActionList.h"
#include "model/datamodel/ControlPanelSettings.h"
#include "model/datamodel/ExtenderElement.h"
#include "model/datamodel/GroupElement.h"
#include "model/datamodel/IrAction.h"
#include "model/datamodel/KeyElement.h"
#include "propertypages/core/DeviceSettingsPage.h"
#include "propertypages/core/NetworkPages.h"
#include "propertypages/core/SettingsPages.h"

using namespace proptest;

namespace {

// My Database of a few models; ready unless told otherwise.
class FakeDb : public ircode::IDbPickerSource, public IIrCodeLookup {
 public:
  // The answer is the public `ready` flag, so a test can play a database that is still loading: it
  // sets the flag to false before selecting a device, then to true before calling RetryFill on the
  // page.
  bool IsReady() override { return ready; }
  std::vector<std::string> Brands() override { return {"Acme", "Zeta"}; }
  // "Acme" is the one brand with device types and its "TV" the one type with models. Other names
  // give an empty list, not an error, so a page asking about an unknown or emptied link still gets
  // an answer.
  std::vector<std::string> DeviceTypes(const std::string& brand) override {
    return brand == "Acme" ? std::vector<std::string>{"TV", "DVD"} : std::vector<std::string>{};
  }
  std::vector<std::string> Models(const std::string& brand, const std::string& type) override {
    return brand == "Acme" && type == "TV" ? std::vector<std::string>{"T100", "T200"}
                                           : std::vector<std::string>{};
  }
  std::vector<std::string> Functions(const std::string&, const std::string&,
                                     const std::string&) override {
    return {};
  }
  // Three results are played: 1 for a code found, 0 for a function the database does not know, and
  // -2 for "Blank", which is known but has no code. Both outputs are reset first, so 0 and -2 come
  // with an empty, unprotected code.
  int GetIRCode(const std::string&, const std::string&, const std::string&,
                const std::string& function, std::string& code, bool& isProtected) override {
    // Recorded before the outcome is decided, so names that are not found are in the list too and
    // the refresh test can check the full order of lookups.
    looked.push_back(function);
    code.clear();
    isProtected = false;
    if (function == "Power") {
      code = "0000 0067 0000 0002 0010 0010 0010 0400";
      return 1;
    }
    if (function == "Secret") {
      code = "P:1234";
      isProtected = true;
      return 1;
    }
    if (function == "Blank") return -2;
    return 0;
  }
  // A length above zero and a zero lead to different stored durations: the refresh test expects
  // 300 to become IRDURATION_DURATION with 300, and the 0 of "Blank" to become
  // IRDURATION_WHILEPRESSED.
  int GetDuration(const std::string&, const std::string&, const std::string&,
                  const std::string& function) override {
    return function == "Power" ? 300 : 0;
  }
  bool ready = true;
  std::vector<std::string> looked;
};

// Runs the real property manager against a tree view and the fake database. A test puts values
// straight into the model, calls Select so that the sheet fills from them, edits through the page
// object, and then compares model, page text and the history's command count. Values written
// straight to the model are not commands, so they do not show in that count.
class SettingsPagesTest : public ManagerTest {
 protected:
  void SetUp() override {
    // One object serves as both the source of the lists and the lookup of codes. It is set before
    // the base class and the tree view are started, so pages find it from the beginning.
    SetDeviceSettingsDatabase(&db, &db);
    ManagerTest::SetUp();
    tree = std::make_unique<View>(IPropertySelectionView::VIEWKIND_TREE, &doc);
    Start(*tree);
  }
  void TearDown() override {
    ManagerTest::TearDown();
    // The fake is a member of this fixture and dies with it, so the pointers to it are taken back.
    // This comes after the base class's TearDown, so the fake can still be reached while that
    // runs.
    SetDeviceSettingsDatabase(nullptr, nullptr);
  }
  // Makes the tree the active view, selects the device in it and lets the manager update the
  // sheet. This is not a neutral step: moving to another device also commits what is still typed
  // on the page being left.
  void Select(CDeviceElement* device) {
    mgr->SetActiveView(tree.get(), 2);
    tree->Select(device == doc.system ? 1 : 13, device);
    mgr->UpdatePropertySheet();
  }
  // A reference to the live object in the model, so each read after a command or an undo gives the
  // current values and not a copy taken earlier.
  CControlPanelSettings& Settings() { return *doc.m.GetControlPanelSettingsObject(); }
  // The extender is handed to the model by AppendExtender. The returned pointer serves for
  // comparing and linking, and the tests do not delete it.
  CExtenderElement* AddExtender(int number, int type, const std::string& name) {
    CExtenderElement* e = doc.m.CreateExtender(true);
    e->SetIdentifier(number);
    e->SetExtenderType(type);
    e->SetName(name);
    doc.m.AppendExtender(e);
    return e;
  }
  // Declared before the view, so by the rules for members it is destroyed after it.
  FakeDb db;
  std::unique_ptr<View> tree;
};

// --------------------------------------------------------- control panel

TEST(ControlPanelRules, TimeOutsAreClampedAndUnreadableOnesRefused) {
  // The range is 4 to 240: "2" and "-5" rise to 4 and "999" falls to 240. A lone "-" counts as
  // readable and also ends at 4, while "9999999999", too large for a 32-bit int, is refused and
  // not clamped.
  const struct {
    const char* text;
    bool ok;
    int value;
  } cases[] = {{"2", true, 4},  {"999", true, 240}, {"-", true, 4},    {"30", true, 30},
               {"-5", true, 4}, {"", false, 7},     {"abc", false, 7}, {"9999999999", false, 7}};
  for (const auto& c : cases) {
    // 7 is the value an unreadable text has to leave untouched. No readable row expects it, so a
    // refusal that still wrote a number would show.
    int value = 7;
    EXPECT_EQ(CControlPanelSettingsPropPage::ClampTimeOut(c.text, value), c.ok) << c.text;
    EXPECT_EQ(value, c.value) << c.text;
  }
}

TEST(ControlPanelRules, NumericFilterKeepsDigitsAndALeadingMinusAndMovesTheCaret) {
  // The caret moves left by one for each dropped character before it. In "a1b2" with the caret at
  // 4, "a" and "b" go, which leaves "12" and caret 2; in "45" nothing goes and the caret stays at
  // 1. A minus is kept in the first place only, so "3-" becomes "3".
  const struct {
    const char* typed;
    int caretIn;
    const char* kept;
    int caret;
  } cases[] = {{"12a", 3, "12", 2}, {"a1b2", 4, "12", 2}, {"-3", 2, "-3", 2},
               {"3-", 2, "3", 1},   {"x", 1, "", 0},      {"45", 1, "45", 1}};
  for (const auto& c : cases) {
    int caret = c.caretIn;
    EXPECT_EQ(FilterNumericText(c.typed, caret), c.kept) << c.typed;
    EXPECT_EQ(caret, c.caret) << c.typed;
  }
}

TEST_F(SettingsPagesTest, ATypedTimeOutIsOneCommandAndStoresKeyBacklightLevelTwo) {
  // Level 3 differs from the level 2 that a commit stores, so the test can tell a rewritten level
  // from one that was left alone.
  Settings().SetKeysBacklight(tagBacklight{3, 15});
  Select(doc.system);
  auto* page = ActivePage<CControlPanelSettingsPropPage>(PAGEKIND_CONTROL_PANEL);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->GetTimeOutText(false), "20");
  page->SetTimeOutText(false, "2");
  // The typed 2 is clamped during the commit, not while typing, and the clamped 4 goes both to the
  // model and back into the field.
  EXPECT_TRUE(page->CommitTimeOutEdits());
  EXPECT_EQ(page->GetTimeOutText(false), "4");
  EXPECT_EQ(Settings().GetDisplayBacklight().timeOut, 4);
  EXPECT_EQ(doc.history->GetCount(), 1);
  // Leaving without typing stores nothing.
  EXPECT_FALSE(page->CommitTimeOutEdits());
  page->SetTimeOutText(true, "999");
  // Leaving the page commits by itself, without a call to CommitTimeOutEdits: 999 is stored as
  // 240.
  page->OnKillActive();
  // The key backlight's level is not on the page: a new time-out stores 2.
  EXPECT_EQ(Settings().GetKeysBacklight(), (tagBacklight{2, 240}));
  EXPECT_EQ(doc.history->GetCount(), 2);
  doc.history->Undo();
  EXPECT_EQ(page->GetTimeOutText(true), "15");
  // The command covers level and time-out together, so a single undo brings back level 3 along
  // with the 15 seconds.
  EXPECT_EQ(Settings().GetKeysBacklight(), (tagBacklight{3, 15}));
}

TEST_F(SettingsPagesTest, BothTimeOutsTypedAreBothStored) {
  Select(doc.system);
  auto* page = ActivePage<CControlPanelSettingsPropPage>(PAGEKIND_CONTROL_PANEL);
  page->SetTimeOutText(false, "30");
  page->SetTimeOutText(true, "50");
  // One call handles both fields but submits a command for each, so the user can undo them one at
  // a time. An early return after the first stored field would lose the second.
  EXPECT_TRUE(page->CommitTimeOutEdits());
  EXPECT_EQ(Settings().GetDisplayBacklight().timeOut, 30);
  EXPECT_EQ(Settings().GetKeysBacklight().timeOut, 50);
  EXPECT_EQ(doc.history->GetCount(), 2);
}

TEST_F(SettingsPagesTest, BadTimeOutsAreRestoredWithoutACommand) {
  Select(doc.system);
  auto* page = ActivePage<CControlPanelSettingsPropPage>(PAGEKIND_CONTROL_PANEL);
  // Neither text can be read as a number that fits, so both are refused and the stored 20 is shown
  // again. The loop uses the same page, so the second round also proves that the first left it
  // usable.
  for (const char* typed : {"", "99999999999"}) {
    page->SetTimeOutText(false, typed);
    EXPECT_FALSE(page->CommitTimeOutEdits()) << typed;
    EXPECT_EQ(page->GetTimeOutText(false), "20") << typed;
  }
  // Two refused texts but a single message: one of them is put back silently.
  EXPECT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(doc.history->GetCount(), 0);
}

TEST_F(SettingsPagesTest, EachComboSubmitsItsGroupAndUndoShowsThePreviousValue) {
  Select(doc.system);
  auto* page = ActivePage<CControlPanelSettingsPropPage>(PAGEKIND_CONTROL_PANEL);
  using P = CControlPanelSettingsPropPage;
  EXPECT_EQ(P::GetEntries(P::COMBO_TIME_ZONE).size(), 73u);
  EXPECT_EQ(P::GetEntries(P::COMBO_VOLUME_1).front(), "Off");
  // Five choices are accepted from here on, each a command of its own: language, daylight, time
  // zone, pickup and volume. Their order matters for the undo steps at the end.
  ASSERT_TRUE(page->Choose(P::COMBO_LANGUAGE, 3));
  EXPECT_EQ(Settings().GetLanguage(), 3);
  ASSERT_TRUE(page->Choose(P::COMBO_DAYLIGHT, 1));
  ASSERT_TRUE(page->Choose(P::COMBO_TIME_ZONE, 40));
  // Time zone entry 40 is stored as its own index, in the middle field.
  EXPECT_EQ(Settings().GetTimeSettings(), (tagTimeSettings{0, 40, 0}));
  ASSERT_TRUE(page->Choose(P::COMBO_PICKUP, 1));
  // Here the index is not the stored value: entry 1 of the pickup list turns the option off.
  EXPECT_FALSE(Settings().GetOnOffOption());
  ASSERT_TRUE(page->Choose(P::COMBO_VOLUME_2, 4));
  // The volume is half of a pair, and the chosen entry 4 must land in the second half.
  EXPECT_EQ(Settings().GetLevelPair(), (tagPosition{1, 4}));
  // Entry 5 is outside the language list. The choice is refused and adds no command, so the count
  // below stays at five.
  EXPECT_FALSE(page->Choose(P::COMBO_LANGUAGE, 5));
  EXPECT_EQ(doc.history->GetCount(), 5);
  // Four undos take back volume, pickup, time zone and daylight. Language was chosen first, so it
  // still shows 3 until the fifth undo returns it to 0.
  for (int i = 0; i < 4; ++i) doc.history->Undo();
  EXPECT_EQ(page->GetSelection(P::COMBO_DAYLIGHT), 0);
  EXPECT_EQ(page->GetSelection(P::COMBO_LANGUAGE), 3);
  doc.history->Undo();
  EXPECT_EQ(page->GetSelection(P::COMBO_LANGUAGE), 0);
}

TEST_F(SettingsPagesTest, ALateFocusLossDoesNotWriteIntoTheNextSelection) {
  Select(doc.system);
  auto* page = ActivePage<CControlPanelSettingsPropPage>(PAGEKIND_CONTROL_PANEL);
  page->SetTimeOutText(false, "50");
  // A new selection commits what was typed...
  Select(doc.device);
  EXPECT_EQ(Settings().GetDisplayBacklight().timeOut, 50);
  // ...and a focus loss that arrives after it writes nothing.
  page->SetTimeOutText(false, "60");
  // The page pointer was taken before the selection changed and is used again here, so this relies
  // on the page object outliving the change. The commit must notice that its selection has gone,
  // or 60 would overwrite the stored 50.
  EXPECT_FALSE(page->CommitTimeOutEdits());
  EXPECT_EQ(Settings().GetDisplayBacklight().timeOut, 50);
  EXPECT_EQ(doc.history->GetCount(), 1);
}

// ---------------------------------------------------------------- layout

TEST(LayoutRules, CornersNeverPassEachOtherNorGoBelowZero) {
  using L = CLayoutPropPage;
  // The four numbers are left x, top y, right x and bottom y; `field` names the one just typed,
  // and only that one may be corrected. A right or bottom value beyond the screen does not stop at
  // the edge but goes to one past the opposite corner: bottom 480 with top 20 becomes 21, while
  // 479 is kept. A top or left value that reaches its opposite goes to one before it: left 600
  // with right 600 becomes 599.
  const struct {
    std::array<int, 4> typed;
    int field;
    std::array<int, 4> stored;
  } cases[] = {
      {{0, 59, 700, 459}, L::BOTTOM_RIGHT_X, {0, 59, 1, 459}},
      {{0, 500, 639, 459}, L::TOP_LEFT_Y, {0, 458, 639, 459}},
      {{5, 59, 0, 459}, L::TOP_LEFT_X, {0, 59, 0, 459}},  // stored 0: no wrap
      {{10, 20, 600, 480}, L::BOTTOM_RIGHT_Y, {10, 20, 600, 21}},
      {{10, 20, 600, 479}, L::BOTTOM_RIGHT_Y, {10, 20, 600, 479}},
      {{600, 20, 600, 400}, L::TOP_LEFT_X, {599, 20, 600, 400}},
  };
  for (const auto& c : cases) EXPECT_EQ(L::Correct(c.typed, c.field), c.stored);
}

TEST_F(SettingsPagesTest, LayoutEditsCommitWhenLeftAndBadOnesAreRestored) {
  Select(doc.system);
  auto* page = ActivePage<CLayoutPropPage>(PAGEKIND_LAYOUT);
  ASSERT_NE(page, nullptr);
  // The left x is 0 here, so the oversized 700 ends at 0 + 1.
  page->SetFieldText(CLayoutPropPage::BOTTOM_RIGHT_X, "700");
  EXPECT_TRUE(page->CommitLayoutEdit(CLayoutPropPage::BOTTOM_RIGHT_X));
  int x = 0, y = 0;
  Settings().GetUserAreaBottomRight(x, y);
  EXPECT_EQ(x, 1);
  EXPECT_EQ(page->GetFieldText(CLayoutPropPage::BOTTOM_RIGHT_X), "1");
  // Empty, negative and unreadable: the stored value comes back.
  for (const char* typed : {"", "-5", "abc"}) {
    page->SetFieldText(CLayoutPropPage::TOP_LEFT_Y, typed);
    EXPECT_FALSE(page->CommitLayoutEdit(CLayoutPropPage::TOP_LEFT_Y)) << typed;
    EXPECT_EQ(page->GetFieldText(CLayoutPropPage::TOP_LEFT_Y), "59") << typed;
  }
  // Three texts were put back but only one message was shown, so a refusal does not always speak.
  EXPECT_EQ(messages.shown.size(), 1u);
  // A typed corner is stored when the page is left for another tab.
  page->SetFieldText(CLayoutPropPage::TOP_LEFT_Y, "70");
  // The edit is committed through the page change alone; no CommitLayoutEdit is called for the 70.
  mgr->SetActivePage(PAGEKIND_PROJECT);
  Settings().GetUserAreaTopLeft(x, y);
  EXPECT_EQ(y, 70);
  // One command for the right x and one for the top y. The three refused texts added none.
  EXPECT_EQ(doc.history->GetCount(), 2);
  doc.history->Undo();
  auto* again = ActivePage<CLayoutPropPage>(PAGEKIND_LAYOUT);
  EXPECT_EQ(again->GetFieldText(CLayoutPropPage::TOP_LEFT_Y), "59");
}

// --------------------------------------------------------------- project

TEST_F(SettingsPagesTest, ProjectNamesAreOneCommandPerLeaveAndUndoShowsThem) {
  // Set directly on the model and before Select, so the page shows it at first and the history
  // does not count it.
  doc.m.SetName("Old");
  Select(doc.system);
  auto* page = ActivePage<CProjectPropPage>(PAGEKIND_PROJECT);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->GetConfigurationName(), "Old");
  page->SetProjectName("Villa");
  EXPECT_TRUE(page->OnEditLeft());
  // A second leave without new typing must store nothing, or each pass through the field would add
  // an empty undo step.
  EXPECT_FALSE(page->OnEditLeft());
  page->SetConfigurationName("New");
  mgr->SetActivePage(PAGEKIND_LAYOUT);  // leaving commits
  EXPECT_EQ(Settings().GetText(), "Villa");
  EXPECT_EQ(doc.m.GetName(), "New");
  EXPECT_EQ(doc.history->GetCount(), 2);
  // The project name and the configuration name were separate commands, so this undo returns only
  // the later one to "Old" and "Villa" stays.
  doc.history->Undo();
  auto* again = ActivePage<CProjectPropPage>(PAGEKIND_PROJECT);
  EXPECT_EQ(again->GetConfigurationName(), "Old");
  EXPECT_EQ(again->GetProjectName(), "Villa");
}

// -------------------------------------------------------------- wireless

TEST(WifiRules, NetworkNameAndHexKeyFilters) {
  // A "#" is dropped at the start of a name but kept inside it: "#net" becomes "net" while "ne#t"
  // stays as typed. Characters such as "$", "[", "]" and "+" go wherever they stand, so "a[b]+c"
  // with the caret at 6 loses three and ends as "abc" with caret 3.
  const struct {
    const char* typed;
    int caretIn;
    const char* kept;
    int caret;
  } names[] = {{"#net", 1, "net", 0}, {"ne#t", 3, "ne#t", 3},  {"a$b", 2, "ab", 1},
               {"!;x", 2, "x", 1},    {"a[b]+c", 6, "abc", 3}, {"ok", 2, "ok", 2}};
  for (const auto& c : names) {
    int caret = c.caretIn;
    EXPECT_EQ(CWifiSettingsPropPage::FilterNetworkName(c.typed, caret), c.kept) << c.typed;
    EXPECT_EQ(caret, c.caret) << c.typed;
  }
  // Hexadecimal letters are kept in upper case and other characters are dropped, with the caret
  // following: "0f-9" with the caret at 3 becomes "0F9" with caret 2. Text without a hexadecimal
  // digit leaves an empty key.
  const struct {
    const char* typed;
    int caretIn;
    const char* kept;
    int caret;
  } keys[] = {{"ab-", 3, "AB", 2}, {"xyz", 3, "", 0}, {"0f-9", 3, "0F9", 2}, {"12", 1, "12", 1}};
  for (const auto& c : keys) {
    int caret = c.caretIn;
    EXPECT_EQ(CWifiSettingsPropPage::FilterHexKey(c.typed, caret), c.kept) << c.typed;
    EXPECT_EQ(caret, c.caret) << c.typed;
  }
}

TEST(WifiRules, KeyLengthWarnings) {
  // Encryption 1 wants 10 digits, 2 wants 26, and 3 wants a phrase of at least 8 characters. The
  // same ten digits thus pass for 1 and fail for 2. With encryption 1 and a phrase no length is
  // demanded, so "any" passes.
  const struct {
    int encryption;
    bool phrase;
    std::string key;
    bool warns;
  } cases[] = {{1, false, "0123456789", false},
               {1, false, "012", true},
               {2, false, std::string(26, 'A'), false},
               {2, false, std::string(10, 'A'), true},
               {3, true, "short", true},
               {3, true, "long enough", false},
               {1, true, "any", false}};
  for (const auto& c : cases)
    EXPECT_EQ(!CWifiSettingsPropPage::KeyWarning(c.encryption, c.phrase, c.key).empty(), c.warns)
        << c.encryption << " " << c.key;
}

// Stored wireless settings of a managed network with the encryption and key
// given.
tagWifiSettings Managed(int encryption, int keyFormat, const std::string& key) {
  tagWifiSettings w;
  // Any index but 0 would do for these tests to have wireless on; 0 is how the settings store it
  // as switched off.
  w.timeOutIndex = 4;
  w.mode = 1;
  w.encryption = encryption;
  w.keyFormat = keyFormat;
  // This one field carries both forms of key: the hexadecimal digits when keyFormat is 0, the
  // phrase when it is 1.
  w.passPhrase = key;
  return w;
}

// A key that the page calls invalid is never stored: the page shows the last
// stored key again and says why, and no step is added to the history. A new
// encryption or key form waits for a key that fits it.
TEST_F(SettingsPagesTest, AKeyThePageCallsInvalidIsNotStored) {
  const std::string wpa = "A WPA pass phrase has 8 to 63 characters.";
  const std::string wep64 = "A WEP64 key has 10 hexadecimal digits.";
  const std::string wep128 = "A WEP128 key has 26 hexadecimal digits.";
  const std::string digits26(26, '7');
  // A row is played in the order of its fields: store the settings, choose an encryption, type a
  // key, choose a mode. The expected values that follow are checked partly in the model and partly
  // on the page, because the two differ while a choice waits for its key.
  struct Case {
    const char* name;
    tagWifiSettings stored;
    int chooseEncryption;  // -1: none chosen
    const char* typed;     // into the key edit of the form shown; null: nothing
    int chooseMode;        // afterwards; -1: none chosen
    // Afterwards:
    int encryption;
    int keyFormat;
    std::string key;
    std::string shown;  // the key edit's text
    std::string warning;
    int steps;
  };
  // Choosing WPA with no phrase leaves the model at encryption 0 and 0 steps, with only the
  // warning changed. Typing "long enough" then stores encryption, key form and phrase as a single
  // step. Choosing no encryption needs no key and is stored at once, emptying the old one.
  // Choosing ad hoc drops a waiting WPA, which is why that row ends with encryption 0, no warning
  // and one step.
  const Case cases[] = {
      {"short WPA phrase", Managed(3, 1, "correct horse"), -1, "short", -1, 3, 1, "correct horse",
       "correct horse", wpa, 0},
      {"empty WPA phrase", Managed(3, 1, "correct horse"), -1, "", -1, 3, 1, "correct horse",
       "correct horse", wpa, 0},
      {"fitting WPA phrase", Managed(3, 1, "correct horse"), -1, "battery staple", -1, 3, 1,
       "battery staple", "battery staple", "", 1},
      {"short WEP64 key", Managed(1, 0, "0123456789"), -1, "ABC", -1, 1, 0, "0123456789",
       "0123456789", wep64, 0},
      {"WEP128 key of 10 digits", Managed(2, 0, digits26), -1, "0123456789", -1, 2, 0, digits26,
       digits26, wep128, 0},
      {"WPA chosen without a phrase", Managed(0, 0, ""), 3, nullptr, -1, 0, 0, "", "", wpa, 0},
      {"WPA chosen, then a short phrase", Managed(0, 0, ""), 3, "seven77", -1, 0, 0, "", "", wpa,
       0},
      {"WPA chosen, then a fitting phrase", Managed(0, 0, ""), 3, "long enough", -1, 3, 1,
       "long enough", "long enough", "", 1},
      {"WEP128 chosen over a WEP64 key", Managed(1, 0, "0123456789"), 2, nullptr, -1, 1, 0,
       "0123456789", "0123456789", wep128, 0},
      {"no encryption chosen", Managed(3, 1, "correct horse"), 0, nullptr, -1, 0, 0, "", "", "", 1},
      {"WPA chosen, then ad hoc", Managed(0, 0, ""), 3, nullptr, 0, 0, 0, "", "", "", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Written before Select, so the page fills from this row's settings. The history is cleared as
    // well, so that `steps` counts this row's commands and not those of earlier rows.
    Settings().SetWifiSettings(c.stored);
    doc.history->Clear();
    Select(doc.system);
    auto* page = ActivePage<CWifiSettingsPropPage>(PAGEKIND_WIFI);
    ASSERT_NE(page, nullptr);
    if (c.chooseEncryption >= 0) page->ChooseEncryption(c.chooseEncryption);
    if (c.typed) {
      // Asks the page, not the model: after WPA is chosen the phrase edit is the one in use,
      // although the model still holds the old key form.
      if (page->IsPassPhraseChosen()) {
        page->SetPassPhrase(c.typed);
      } else {
        int caret = 0;
        page->SetHexKey(c.typed, caret);
      }
      page->CommitWifiIfChanged();
    }
    if (c.chooseMode >= 0) page->ChooseMode(c.chooseMode);
    const tagWifiSettings after = Settings().GetWifiSettings();
    EXPECT_EQ(after.encryption, c.encryption);
    EXPECT_EQ(after.keyFormat, c.keyFormat);
    EXPECT_EQ(after.passPhrase, c.key);
    // Reads the edit of the form the page shows at the end, which for a waiting choice is not the
    // form that is stored.
    EXPECT_EQ(page->IsPassPhraseChosen() ? page->GetPassPhrase() : page->GetHexKey(), c.shown);
    EXPECT_EQ(page->GetKeyWarning(), c.warning);
    EXPECT_EQ(doc.history->GetCount(), c.steps);
    // Moves away so that the next round's Select is a real change of selection and the page does
    // not carry over this row's waiting choice or warning.
    Select(doc.device);
  }
}

// A key stored by an older version that the remote cannot take stays while
// other settings change (it is not new), and the page says why.
TEST_F(SettingsPagesTest, AnOldInvalidKeyStaysWhileOtherSettingsChange) {
  // Goes straight into the model past the page's check, as a loaded project would bring it.
  Settings().SetWifiSettings(Managed(3, 1, "short"));
  Select(doc.system);
  auto* page = ActivePage<CWifiSettingsPropPage>(PAGEKIND_WIFI);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->GetKeyWarning(), "A WPA pass phrase has 8 to 63 characters.");
  int caret = 0;
  page->SetNetworkName("Den", caret);
  // The commit succeeds although the key is invalid, because only the name changed. Refusing here
  // would block every wireless edit until the key was replaced.
  EXPECT_TRUE(page->CommitWifiIfChanged());
  EXPECT_EQ(Settings().GetWifiSettings().networkName, "Den");
  EXPECT_EQ(Settings().GetWifiSettings().passPhrase, "short");
  // Keeping the old phrase does not make it acceptable: the settings still report it, with the
  // names of the setting and its page, so the user can find it.
  EXPECT_EQ(Settings().FindInvalidSetting(),
            "The wireless setting \"Pass phrase\" on the Wireless page of the remote's settings "
            "is not valid. A WPA pass phrase has 8 to 63 characters.");
}

TEST_F(SettingsPagesTest, EncryptionRuleByModeAndTheStoredWpaStaysWpa) {
  tagWifiSettings w;
  w.timeOutIndex = 1;
  w.mode = 1;
  w.encryption = 3;
  w.keyFormat = 1;
  w.passPhrase = "secret phrase";
  Settings().SetWifiSettings(w);
  Select(doc.system);
  auto* page = ActivePage<CWifiSettingsPropPage>(PAGEKIND_WIFI);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->GetEncryption(), 3);
  EXPECT_EQ(page->GetTimeOut(), 1);
  EXPECT_TRUE(page->IsManagedShown());
  // WPA takes only a phrase, so the phrase edit is enabled, the hexadecimal one is not, and there
  // is no key form left to choose.
  EXPECT_TRUE(page->IsPhraseEnabled());
  EXPECT_FALSE(page->IsHexKeyEnabled());
  EXPECT_FALSE(page->AreKeyRadiosEnabled());
  // Another edit keeps the WPA phrase.
  int caret = 0;
  page->SetNetworkName("Home", caret);
  EXPECT_TRUE(page->CommitWifiIfChanged());
  EXPECT_EQ(Settings().GetWifiSettings().encryption, 3);
  EXPECT_EQ(Settings().GetWifiSettings().passPhrase, "secret phrase");
  EXPECT_EQ(Settings().GetWifiSettings().keyFormat, 1);
  // WEP with a hexadecimal key: "xyz" leaves an empty key, which WEP64
  // cannot take, so the chosen key form waits for its key.
  ASSERT_TRUE(page->ChooseEncryption(1));
  // The change to WEP64 was stored at once although the phrase is not 10 digits long, since the
  // digit rule applies to the hexadecimal form alone.
  EXPECT_TRUE(page->IsPhraseEnabled());  // stored format is the phrase
  // False means that nothing was stored: the hexadecimal edit is empty and does not fit. The page
  // already shows the new form, while the model keeps format 1.
  EXPECT_FALSE(page->ChooseKeyFormat(false));
  EXPECT_EQ(Settings().GetWifiSettings().keyFormat, 1);
  EXPECT_TRUE(page->IsHexKeyEnabled());
  EXPECT_EQ(page->GetKeyWarning(), "A WEP64 key has 10 hexadecimal digits.");
  caret = 3;
  page->SetHexKey("xyz", caret);
  EXPECT_EQ(page->GetHexKey(), "");
  page->SetHexKey("ab12cd34ef", caret);
  EXPECT_EQ(page->GetHexKey(), "AB12CD34EF");
  // Ten digits fit WEP64, so the waiting key form and the key are now stored together.
  EXPECT_TRUE(page->CommitWifiIfChanged());
  EXPECT_EQ(Settings().GetWifiSettings().keyFormat, 0);
  EXPECT_EQ(Settings().GetWifiSettings().passPhrase, "AB12CD34EF");
  // None empties both keys.
  ASSERT_TRUE(page->ChooseEncryption(0));
  EXPECT_EQ(Settings().GetWifiSettings().passPhrase, "");
  EXPECT_FALSE(page->IsPhraseEnabled());
  // Mode 0 shows the channel only and keeps the name.
  ASSERT_TRUE(page->ChooseMode(0));
  EXPECT_TRUE(page->IsChannelShown());
  EXPECT_FALSE(page->IsManagedShown());
  EXPECT_EQ(Settings().GetWifiSettings().networkName, "Home");
}

TEST_F(SettingsPagesTest, WirelessOffAndOnDhcpAndTheDefaultName) {
  tagWifiSettings w;
  // Index 0 stands for wireless off, so the page starts with its mode group hidden even though the
  // mode and the address are stored.
  w.timeOutIndex = 0;
  w.mode = 1;
  w.addressMode = 0;
  w.fixedIp.ipAddress = tagIpAddress(10, 0, 0, 5);
  Settings().SetWifiSettings(w);
  Select(doc.system);
  auto* page = ActivePage<CWifiSettingsPropPage>(PAGEKIND_WIFI);
  EXPECT_FALSE(page->IsWirelessOn());
  EXPECT_FALSE(page->IsModeGroupShown());
  EXPECT_FALSE(page->IsManagedShown());
  ASSERT_TRUE(page->SetWirelessOn(true));
  // Switching on stores index 4.
  EXPECT_EQ(Settings().GetWifiSettings().timeOutIndex, 4);
  EXPECT_EQ(page->GetAddress(CWifiSettingsPropPage::ADDRESS_IP), tagIpAddress(10, 0, 0, 5));
  ASSERT_TRUE(page->ChooseDhcp(true));
  EXPECT_EQ(Settings().GetWifiSettings().fixedIp.ipAddress, tagIpAddress());
  EXPECT_EQ(Settings().GetWifiSettings().fixedIp.netMask, tagIpAddress(255, 255, 255, 0));
  EXPECT_EQ(Settings().GetWifiSettings().addressMode, 1);
  int caret = 0;
  page->SetNetworkName("", caret);
  EXPECT_TRUE(page->CommitWifiIfChanged());
  // An empty name is never stored for this network: the commit puts the default name in its place.
  EXPECT_EQ(Settings().GetWifiSettings().networkName, "VeltrinNetwork");
  ASSERT_TRUE(page->SetWirelessOn(false));
  EXPECT_EQ(Settings().GetWifiSettings().timeOutIndex, 0);
  // Takes back only the switching off, so the index returns to 4 and DHCP and the name stay as
  // they were.
  doc.history->Undo();
  EXPECT_TRUE(page->IsWirelessOn());
  EXPECT_EQ(page->GetTimeOut(), 4);
}

// ------------------------------------------------------ network devices

TEST_F(SettingsPagesTest, NetworkAddressesOfTheMediaServerPages) {
  doc.device->SetDeviceType(DEVICETYPE_IMERGE);
  doc.device->SetNetworkValue1(7);
  doc.device->SetNetworkValue2(2);
  Select(doc.device);
  auto* page = ActivePage<CNetworkDevicePropPage>(PAGEKIND_IMERGE);
  ASSERT_NE(page, nullptr);
  // The list counts from 0 and the stored value from 1: the 2 set above is entry 1, and choosing
  // entry 3 below stores 4. The other network value must keep its 7.
  EXPECT_EQ(page->GetValueSelection(), 1);
  page->SetIpAddress(tagIpAddress(192, 168, 0, 9));
  EXPECT_TRUE(page->OnIpLeft());
  EXPECT_FALSE(page->OnIpLeft());  // left again without typing
  tagNetworkAddress a;
  doc.device->GetNetworkAddress(a);
  EXPECT_EQ(a.address, tagIpAddress(192, 168, 0, 9));
  // An empty host name is stored at once; an overlong one is refused.
  EXPECT_TRUE(page->ClickHostRadio());
  doc.device->GetNetworkAddress(a);
  EXPECT_EQ(a.kind, NETWORKADDRESS_HOSTNAME);
  // 300 characters are too long. The name is refused with a message and the stored empty one shown
  // again, with no command added.
  page->SetHostName(std::string(300, 'h'));
  EXPECT_FALSE(page->OnHostLeft());
  EXPECT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(page->GetHostName(), "");
  ASSERT_TRUE(page->ChooseValue(3));
  EXPECT_EQ(doc.device->GetNetworkValue2(), 4);
  EXPECT_EQ(doc.device->GetNetworkValue1(), 7);
  // The address, the change to a host name and the chosen value. The first undo below takes back
  // the value, the second the change of kind, which brings the typed address back.
  EXPECT_EQ(doc.history->GetCount(), 3);
  doc.history->Undo();
  doc.history->Undo();
  EXPECT_FALSE(page->IsHostName());
  EXPECT_EQ(page->GetIpAddress(), tagIpAddress(192, 168, 0, 9));
  // A host name still typed is stored when the page is left.
  page->SetHostName("media.local");
  // After the two undos the page is on the address form again, yet the typed host name is stored
  // on leaving. Only the name is checked here, not the kind.
  mgr->SetActivePage(PAGEKIND_LABEL);
  doc.device->GetNetworkAddress(a);
  EXPECT_EQ(a.hostName, "media.local");
}

// -------------------------------------------------------- Lutron scenes

TEST_F(SettingsPagesTest, SceneNamesAreStoredWhenLeftAndUndone) {
  doc.device->SetDeviceType(DEVICETYPE_LUTRON);
  Select(doc.device);
  auto* page = ActivePage<CLutronScenesPropPage>(PAGEKIND_LUTRON_SCENES);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->GetSceneText(10), "All On");
  EXPECT_FALSE(page->OnSceneLeft(10));  // nothing typed
  page->SetSceneText(10, "Party");
  EXPECT_TRUE(page->OnSceneLeft(10));
  // The edit's index is not the scene's number: edit 10 belongs to scene 16, and edit 2 further
  // down to scene 3.
  EXPECT_EQ(doc.device->FindSceneData(16).name, "Party");
  page->SetSceneText(2, "Dinner");
  mgr->SetActivePage(PAGEKIND_LABEL);  // leaving commits the typed scene
  EXPECT_EQ(doc.device->FindSceneData(3).name, "Dinner");
  EXPECT_EQ(doc.history->GetCount(), 2);
  doc.history->Undo();
  doc.history->Undo();
  auto* again = ActivePage<CLutronScenesPropPage>(PAGEKIND_LUTRON_SCENES);
  EXPECT_EQ(again->GetSceneText(10), "All On");
}

// ------------------------------------------------------ extender routing

TEST(RoutingRules, OrderRowDecisionsAndPortRows) {
  CDataManager m;
  // These extenders are created but not appended to the model, so the test owns them and deletes
  // them itself once the order is checked.
  auto make = [&](int number) {
    CExtenderElement* e = m.CreateExtender(true);
    e->SetIdentifier(number);
    return e;
  };
  CExtenderElement* a = make(3);
  CExtenderElement* b = make(1);
  CExtenderElement* c = make(3);
  CExtenderElement* d = make(0);
  // Sorted by number, and equal numbers keep the order in which they came: 0, 1, then the two with
  // number 3, `a` before `c`.
  EXPECT_EQ(CExtenderRoutingPage::OrderExtenders({a, b, c, d}),
            (std::vector<CExtenderElement*>{d, b, a, c}));
  for (CExtenderElement* e : {a, b, c, d}) delete e;

  using D = CExtenderRoutingPage::enumRowDecision;
  // Unchecking counts only on the device's own row, and a fresh check on another row moves the
  // device there. The fifth row repeats the first with `ready` false: the same change is then
  // ignored.
  const struct {
    bool ready, oldChecked, newChecked, own;
    D decision;
  } rows[] = {{true, true, false, true, D::SET_NONE}, {true, false, true, false, D::MOVE_TO_ROW},
              {true, true, true, true, D::IGNORE},    {true, false, false, false, D::IGNORE},
              {false, true, false, true, D::IGNORE},  {true, true, false, false, D::IGNORE}};
  for (const auto& r : rows)
    EXPECT_EQ(CExtenderRoutingPage::DecideRowCheck(r.ready, r.oldChecked, r.newChecked, r.own),
              r.decision);

  using R = tagPictureRow;
  // A row holds the port kind, the number of such ports, the device's port in it (0 for none) and
  // whether the device uses that kind. A basic extender has four IR ports only; an advanced one
  // adds two RS-232 and two relay ports.
  EXPECT_EQ(CExtenderRoutingPage::PortRows(EXTENDER_BASIC, EXTENDERPORT_IR, 2),
            (std::vector<R>{{EXTENDERPORT_IR, 4, 2, true}}));
  EXPECT_EQ(CExtenderRoutingPage::PortRows(EXTENDER_ADVANCED, EXTENDERPORT_IR, 1),
            (std::vector<R>{{EXTENDERPORT_IR, 4, 1, true},
                            {EXTENDERPORT_RS232, 2, 0, false},
                            {EXTENDERPORT_RELAY, 2, 0, false}}));
  EXPECT_EQ(CExtenderRoutingPage::PortRows(EXTENDER_ADVANCED, EXTENDERPORT_RS232, 2),
            (std::vector<R>{{EXTENDERPORT_IR, 4, 0, false},
                            {EXTENDERPORT_RS232, 2, 2, true},
                            {EXTENDERPORT_RELAY, 2, 0, false}}));
  // A basic extender has no RS-232 ports, so there is nothing to draw for such a device, not even
  // its IR row.
  EXPECT_TRUE(CExtenderRoutingPage::PortRows(EXTENDER_BASIC, EXTENDERPORT_RS232, 1).empty());
}

TEST_F(SettingsPagesTest, CheckingRowsRoutesTheDeviceAndPortsFollow) {
  // Added with the higher number first, so that rows in the order of adding would fail: "Hall"
  // with number 2 must come before "Den" with number 5.
  CExtenderElement* second = AddExtender(5, EXTENDER_ADVANCED, "Den");
  CExtenderElement* first = AddExtender(2, EXTENDER_BASIC, "Hall");
  Select(doc.device);
  auto* page = ActivePage<CDeviceSettingsPropPage>(PAGEKIND_DEVICE_SETTINGS);
  ASSERT_NE(page, nullptr);
  ASSERT_EQ(page->GetRowCount(), 2);
  EXPECT_EQ(page->GetRowName(0), "Hall");
  EXPECT_EQ(page->GetRowTypeText(1), "Advanced");
  EXPECT_FALSE(page->ArePortsShown());
  ASSERT_TRUE(page->OnRowCheckChanged(0, true));
  EXPECT_EQ(doc.device->GetExtender(), first);
  EXPECT_TRUE(page->ArePortsShown());
  EXPECT_EQ(page->GetPortEntries().front(), "IR Port 1");
  ASSERT_TRUE(page->ChoosePort(2));
  // Entries count from 0 and ports from 1, so entry 2 is port 3.
  EXPECT_EQ(doc.device->GetPortValue(), (tagExtenderPort{EXTENDERPORT_IR, 3}));
  // Checking the other row moves the device in one command.
  ASSERT_TRUE(page->OnRowCheckChanged(1, true));
  EXPECT_EQ(doc.device->GetExtender(), second);
  EXPECT_FALSE(page->IsRowChecked(0));
  EXPECT_EQ(page->GetPortPicture().size(), 3u);
  // An unchecked echo of another row changes nothing.
  EXPECT_FALSE(page->OnRowCheckChanged(0, false));
  ASSERT_TRUE(page->OnRowCheckChanged(1, false));
  EXPECT_EQ(doc.device->GetExtender(), nullptr);
  // Checking, the port, the move and unchecking. The move is a single command, so one undo never
  // leaves the device between two extenders.
  EXPECT_EQ(doc.history->GetCount(), 4);
  doc.history->Undo();
  EXPECT_TRUE(page->IsRowChecked(1));
}

TEST_F(SettingsPagesTest, LutronRoutingListsAdvancedExtendersAndRs232PortsOnly) {
  AddExtender(1, EXTENDER_BASIC, "Basic one");
  CExtenderElement* adv = AddExtender(4, EXTENDER_ADVANCED, "Adv");
  doc.device->SetDeviceType(DEVICETYPE_LUTRON);
  doc.device->SetExtender(adv);
  // An IR port is stored on purpose: this page lists RS-232 ports only and has to cope with a
  // value it cannot show.
  doc.device->SetPort(tagExtenderPort{EXTENDERPORT_IR, 2});
  Select(doc.device);
  auto* page = ActivePage<CLutronDeviceSettingsPropPage>(PAGEKIND_LUTRON);
  ASSERT_NE(page, nullptr);
  ASSERT_EQ(page->GetRowCount(), 1);
  EXPECT_TRUE(page->IsRowChecked(0));
  ASSERT_GE(page->GetPortEntries().size(), 2u);
  for (const std::string& entry : page->GetPortEntries())
    EXPECT_EQ(entry.rfind("RS-232 Port ", 0), 0u) << entry;
  EXPECT_EQ(page->GetPortEntries()[1], "RS-232 Port 2");
  // An IR port is no RS-232 entry: none is shown chosen.
  EXPECT_EQ(page->GetPortSelection(), -1);
  ASSERT_TRUE(page->ChoosePort(1));
  EXPECT_EQ(doc.device->GetPortValue(), (tagExtenderPort{EXTENDERPORT_RS232, 2}));
  EXPECT_EQ(page->GetPortSelection(), 1);
  doc.device->SetExtender(nullptr);
}

// ------------------------------------------------------- database link

TEST(DeviceSettingsRules, SelectStoredEntry) {
  // The stored name is matched without regard to case, so "zeta" finds entry 2. An empty name
  // chooses the prompt at entry 0, whatever was selected before. A name that is not listed is
  // appended and chosen: "Gone" after two entries becomes entry 2, and the result is true.
  const struct {
    std::vector<std::string> entries;
    int selection;
    const char* stored;
    int chosen;
    bool appended;
  } cases[] = {
      {{"Select Brand", "Acme", "Zeta"}, 2, "", 0, false},
      {{"Select Brand", "Acme", "Zeta"}, 0, "zeta", 2, false},
      {{"Select Brand", "Acme", "Zeta"}, 1, "ACME", 1, false},
      {{"Select Model", "T100"}, 0, "Gone", 2, true},
  };
  for (const auto& c : cases) {
    // The call may append to the list, so each row works on a copy.
    std::vector<std::string> entries = c.entries;
    int selection = c.selection;
    EXPECT_EQ(CDeviceSettingsPropPage::SelectStoredEntry(entries, selection, c.stored), c.appended);
    EXPECT_EQ(selection, c.chosen) << c.stored;
    if (c.appended) {
      EXPECT_EQ(entries.back(), c.stored);
    }
  }
}

TEST_F(SettingsPagesTest, TheLinkIsShownChosenAndUndone) {
  doc.device->SetDatabaseBrand("acme");
  doc.device->SetDatabaseDeviceType("TV");
  doc.device->SetDatabaseModel("T999");
  Select(doc.device);
  auto* page = ActivePage<CDeviceSettingsPropPage>(PAGEKIND_DEVICE_SETTINGS);
  using P = CDeviceSettingsPropPage;
  // Stored as "acme" and still found as "Acme", which is entry 1 because the prompt takes entry 0.
  EXPECT_EQ(page->GetListSelection(P::LIST_BRAND), 1);
  EXPECT_EQ(page->GetEntries(P::LIST_MODEL).back(), "T999");
  EXPECT_TRUE(page->IsModelMissing());
  EXPECT_TRUE(page->AreCodeButtonsEnabled());
  // The list is the prompt, T100, T200 and the appended T999. Choosing T200 drops the appended
  // entry, which leaves three.
  page->ChooseModel(2);
  EXPECT_FALSE(page->IsModelMissing());
  EXPECT_EQ(page->GetEntries(P::LIST_MODEL).size(), 3u);
  EXPECT_EQ(doc.device->GetDatabaseModel(), "T200");
  // Entry 0 is the prompt, so choosing it empties the link: the device type goes with the brand in
  // the same command, and one undo brings the model's selection back too.
  page->ChooseBrand(0);
  EXPECT_EQ(doc.device->GetDatabaseBrand(), "");
  EXPECT_EQ(doc.device->GetDatabaseDeviceType(), "");
  EXPECT_FALSE(page->AreCodeButtonsEnabled());
  doc.history->Undo();
  EXPECT_EQ(page->GetListSelection(P::LIST_MODEL), 2);
  // The undone command is still counted, since it could be redone.
  EXPECT_EQ(doc.history->GetCount(), 2);
}

TEST_F(SettingsPagesTest, WhileTheDatabaseLoadsTheListsWaitWithoutBlocking) {
  db.ready = false;
  doc.device->SetDatabaseBrand("Acme");
  Select(doc.device);
  auto* page = ActivePage<CDeviceSettingsPropPage>(PAGEKIND_DEVICE_SETTINGS);
  EXPECT_TRUE(page->IsLoading());
  EXPECT_EQ(page->GetEntries(CDeviceSettingsPropPage::LIST_BRAND).size(), 1u);
  // Entry 0 would normally empty the brand. While the list holds only its prompt the choice must
  // be ignored, or the stored "Acme" would be lost before it could be shown.
  page->ChooseBrand(0);
  EXPECT_EQ(doc.history->GetCount(), 0);
  db.ready = true;
  page->RetryFill();
  EXPECT_FALSE(page->IsLoading());
  EXPECT_EQ(page->GetListSelection(CDeviceSettingsPropPage::LIST_BRAND), 1);
}

TEST_F(SettingsPagesTest, RefreshVisitsKeysThenButtonsAndKeepsUnknownFunctions) {
  doc.device->SetDatabaseBrand("Acme");
  doc.device->SetDatabaseDeviceType("TV");
  doc.device->SetDatabaseModel("T100");
  // Each action starts with the code "old", so one that the refresh leaves alone can be told from
  // one it rewrites.
  auto addIr = [&](CActionListProperty* list, const char* function, int type) {
    CIrAction* a = doc.m.CreateIrAction();
    a->SetIrType(type);
    a->SetFunction(function);
    a->SetProtectedCode("old");
    list->AddAction(a);
    return a;
  };
  CKeyElement* key = doc.m.CreateKey();
  doc.device->AppendKey(key);
  CActionListProperty* keyList = doc.m.CreateActionList();
  key->UseActionList(keyList);
  CIrAction* power = addIr(keyList, "Power", IRCODE_DB);
  CIrAction* learnt = addIr(keyList, "Learnt", IRCODE_IR);
  CActionListProperty* buttonList = doc.m.CreateActionList();
  doc.button->UseActionList(buttonList);
  CIrAction* unknown = addIr(buttonList, "Unknown", IRCODE_DB);
  CIrAction* secret = addIr(buttonList, "Secret", IRCODE_DB);
  CIrAction* blank = addIr(buttonList, "Blank", IRCODE_DB);
  CIrAction* powerAgain = addIr(buttonList, "Power", IRCODE_DB);
  Select(doc.device);
  auto* page = ActivePage<CDeviceSettingsPropPage>(PAGEKIND_DEVICE_SETTINGS);
  doc.modified = false;
  const tagRefreshResult r = page->RefreshDatabaseIrCodes();
  // "Power" counts twice, once on the key and once on the button, together with "Secret" and
  // "Blank". "Unknown" is the one kept, and "Learnt" is in neither number because it is not a
  // database code.
  EXPECT_EQ(r.refreshed, 4);
  EXPECT_EQ(r.kept, 1);
  // Each function is looked up once, in the order the actions are visited.
  EXPECT_EQ(db.looked, (std::vector<std::string>{"Power", "Unknown", "Secret", "Blank"}));
  // The second "Power" was not looked up again, yet it must get the same result as the first.
  EXPECT_EQ(powerAgain->GetDuration(), (tagIrDuration{IRDURATION_DURATION, 300}));
  EXPECT_EQ(power->GetDuration(), (tagIrDuration{IRDURATION_DURATION, 300}));
  EXPECT_EQ(power->GetBrand(), "Acme");
  EXPECT_EQ(unknown->GetProtectedCode(), "old");
  EXPECT_EQ(learnt->GetProtectedCode(), "old");
  EXPECT_TRUE(secret->IsProtected());
  EXPECT_EQ(secret->GetProtectedCode(), "P:1234");
  EXPECT_EQ(blank->GetDuration(), (tagIrDuration{IRDURATION_WHILEPRESSED, 0}));
  // The refresh writes to the actions directly, so there is no step to undo; the views learn of it
  // through the hint checked next.
  EXPECT_EQ(doc.history->GetCount(), 0);
  EXPECT_EQ(doc.hints.back(), HINT_ACTION_ICON_SETTINGS);
}

}  // namespace
