// The delay, sound, special-action and label dialogs without windows.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "dialogs/actions/core/ActionDialogs.h"
#include "misc/EditorRegistry.h"
#include "model/datamanager/DataManager.h"
#include "model/datamodel/ActionProperty.h"
#include "registry/Registry.h"

namespace {

// Drives the dialogs' models the way a user would: open, edit or choose, press OK, then store the
// result to an action or read it back. Every test gets a directory named after it, with its own
// registry file and Sounds folder, so a remembered value is there only if the test itself caused
// it. Actions are created by the data manager, and the test deletes them.
class ActionDialogsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* home = std::getenv("KP_TEST_HOME");
    dir = std::filesystem::path(home ? home : "/tmp") /
          ("actiondlg_" +
           std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    // A run that broke off before TearDown may have left its registry values and sounds here.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir / "Sounds");
    CEditorRegistry::SetRegistryFile(dir / "registry.ini");
    CEditorRegistry::SetAppKey("Software\\Veltrin\\Veltrin Kelvora Plus\\");
    CEditorRegistry::SetProductVersion("1.0.9.0");
    registry::CRegistry(dir / "registry.ini").CreateKey(CEditorRegistry::GetSettingsKey());
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  // Four bytes are no playable sound, but the tests look only at file names and at whether the
  // file exists.
  void Wav(const std::string& name) { std::ofstream(dir / "Sounds" / name) << "RIFF"; }

  std::filesystem::path dir;
  CDataManager m;
};

// Values end up between 100 and 32000 ms: 45 seconds is cut to 32000, while an empty text or a
// lone point gives 100. Of 2.5abc the leading number counts, so it gives 2500.
TEST_F(ActionDialogsTest, DelayClampsAndStoresTheDialogsValue) {
  const struct {
    const char* typed;
    bool leave;  // leave the edit first, then OK with its new text
    unsigned ms;
  } cases[] = {
      {"45", false, 32000}, {"0.05", true, 100}, {"", false, 100}, {".", false, 100},
      {"1.25", false, 1250}, {"2.5abc", false, 2500},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    CAddDelayDlgModel dlg;
    dlg.Open();
    std::string text = c.typed;
    // Leaving the edit returns the corrected text, and OK then gets that text instead of the typed
    // one.
    if (c.leave) text = dlg.OnEditLeft(text);
    dlg.OnOk(text);
    EXPECT_EQ(dlg.GetMilliseconds(), c.ms);
    EXPECT_EQ(CEditorRegistry::GetRegistryValue("Last Delay Duration"), c.ms);
    CDelayAction* action = m.CreateDelayAction();
    dlg.StoreToAction(action);
    EXPECT_EQ(action->GetDelay(), static_cast<int>(c.ms));
    delete action;
  }
  CAddDelayDlgModel leave;
  EXPECT_EQ(leave.OnEditLeft("0.05"), "0.10");
  // The spin control counts hundredths of a second: 0.10 is position 10, and position 125 is 1.25
  // seconds or 1250 ms.
  EXPECT_EQ(leave.GetSpinPosition(), 10);
  EXPECT_EQ(leave.OnSpin(125), "1.25");
  EXPECT_EQ(leave.GetMilliseconds(), 1250u);
}

// A stored value out of range is not moved to the nearest limit but replaced by half a second: 50
// opens as 0.5 and not 0.1, and 32001 as 0.5, while 32000 is still accepted.
TEST_F(ActionDialogsTest, DelayOpensWithTheStoredDurationOnlyInRange) {
  const struct {
    std::uint32_t stored;
    double seconds;
  } cases[] = {{50, 0.5}, {0, 0.5}, {1250, 1.25}, {32000, 32.0}, {32001, 0.5}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    CEditorRegistry::SetRegistryValue("Last Delay Duration", c.stored);
    CAddDelayDlgModel dlg;
    dlg.Open();
    EXPECT_DOUBLE_EQ(dlg.GetSeconds(), c.seconds);
  }
  // Editing a delay shows the action's own duration, and stores the
  // dialog's value even when the registry keeps another.
  CDelayAction* action = m.CreateDelayAction();
  action->SetDelay(3000);
  CAddDelayDlgModel edit;
  // Loaded before Open, so that the action's duration wins. The registry still holds 32001 from
  // the loop, which would open as 0.50.
  edit.LoadFromAction(action);
  edit.Open();
  EXPECT_EQ(edit.GetEditText(), "3.00");
  edit.OnOk("4");
  CEditorRegistry::SetRegistryValue("Last Delay Duration", 700);
  edit.StoreToAction(action);
  EXPECT_EQ(action->GetDelay(), 4000);
  delete action;
}

TEST_F(ActionDialogsTest, SoundsAreListedInNameOrderAndMatchedByTheWholeName) {
  Wav("Beep2.wav");
  Wav("Chime.WAV");
  Wav("Beep.wav");
  Wav("notes.txt");
  CAddSoundDlgModel dlg(dir / "Sounds");
  dlg.Open();
  // The extension matches in either case, the text file is left out, and the order does not depend
  // on when the files were made.
  EXPECT_EQ(dlg.GetNames(), (std::vector<std::string>{"Beep", "Beep2", "Chime"}));
  EXPECT_EQ(dlg.GetName(), "Beep");

  CSoundAction* action = m.CreateSoundAction();
  // Actions hold the name in capitals, as the CHIME below shows, so the match has to ignore case.
  action->SetFileName("BEEP2");
  CAddSoundDlgModel edit(dir / "Sounds");
  edit.LoadFromAction(action);
  edit.Open();
  EXPECT_EQ(edit.GetName(), "Beep2");
  // BEEP is also the start of Beep2; only a comparison of the whole name settles on Beep.
  action->SetFileName("BEEP");
  CAddSoundDlgModel exact(dir / "Sounds");
  exact.LoadFromAction(action);
  exact.Open();
  EXPECT_EQ(exact.GetName(), "Beep");
  ASSERT_TRUE(exact.OnOk());
  exact.Select(2);
  exact.StoreToAction(action);
  EXPECT_EQ(action->GetFileName(), "CHIME");

  // A file that went away: OK refuses and the list is rebuilt.
  std::filesystem::remove(dir / "Sounds" / "Chime.WAV");
  // The selection still stood on the deleted Chime. After the rebuild two names are left and the
  // choice returns to the first.
  EXPECT_FALSE(exact.OnOk());
  EXPECT_EQ(exact.GetNames().size(), 2u);
  EXPECT_EQ(exact.GetName(), "Beep");
  delete action;

  CAddSoundDlgModel none(dir / "missing");
  none.Open();
  EXPECT_FALSE(none.CanChoose());
  EXPECT_EQ(none.GetIndex(), -1);
  EXPECT_FALSE(none.OnOk());
}

TEST_F(ActionDialogsTest, SpecialActionFallsBackToHomeAndRemembersTheType) {
  // 9 is not accepted as a type, so the dialog opens with type 1.
  CEditorRegistry::SetRegistryValue("Last Special Action", 9);
  CSpecialActionDlgModel dlg;
  dlg.Open();
  EXPECT_EQ(dlg.GetType(), 1);
  EXPECT_STREQ(CSpecialActionDlgModel::TypeText(dlg.GetType()), "Home");
  dlg.OnOk(4);
  EXPECT_EQ(CEditorRegistry::GetRegistryValue("Last Special Action"), 4u);
  CSpecialActionDlgModel next;
  next.Open();
  EXPECT_EQ(next.GetType(), 4);
  next.OnOk(0);  // nothing checked: the type stays
  CSpecialAction* action = m.CreateSpecialAction();
  next.StoreToAction(action);
  EXPECT_EQ(action->GetSpecialType(), "Page Up");
  delete action;
}

TEST_F(ActionDialogsTest, LabelKeyboardTypesCodePageCharactersAndNothingForEmptyCells) {
  // Bytes without a character in other code pages survive the table.
  const struct {
    int set, cell;
    const char* utf8;
  } cases[] = {
      {3, 26, "\xC2\x81"}, {3, 28, "\xC2\x8D"}, {3, 10, "\xC2\x8F"}, {3, 46, "\xC2\x90"},
      {3, 47, "\xC2\x9D"}, {3, 25, "\xE2\x82\xAC"}, {1, 6, "&"}, {2, 18, ""}, {2, 47, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.set) + "/" + std::to_string(c.cell));
    // C2 81 is U+0081 in UTF-8, a control character; such cells must give their character, while
    // the empty cells of set 2 give no text.
    EXPECT_EQ(CLabelDlgModel::CellText(c.set, c.cell), c.utf8);
  }
  EXPECT_EQ(CLabelDlgModel::SetCaption(0), "a");
  EXPECT_EQ(CLabelDlgModel::SetCaption(1), "A");

  CLabelDlgModel same("Vol");
  std::string out = "untouched";
  std::string reason;
  EXPECT_TRUE(same.OnOk(reason));
  // OK succeeds, but an unchanged label is reported as nothing to store, and the caller's string
  // is left alone.
  EXPECT_FALSE(same.GetLabel(out));
  EXPECT_EQ(out, "untouched");

  CLabelDlgModel typed("Vol");
  typed.OnTextChanged("Vol \xE2\x82\xAC");
  ASSERT_TRUE(typed.OnOk(reason));
  EXPECT_TRUE(typed.GetLabel(out));
  EXPECT_EQ(out, "Vol \xE2\x82\xAC");

  CLabelDlgModel foreign("Vol");
  // A Japanese character is refused with a reason, although the euro sign above was accepted.
  foreign.OnTextChanged("\xE6\x97\xA5");
  EXPECT_FALSE(foreign.OnOk(reason));
  EXPECT_FALSE(reason.empty());
  foreign.OnCancel();
  EXPECT_FALSE(foreign.GetLabel(out));
}

}  // namespace
