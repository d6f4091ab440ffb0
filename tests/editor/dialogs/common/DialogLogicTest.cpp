// Settings clamps and bits, image file acceptance, the button chooser's
// tree and the text input rules, headless.
#include <gtest/gtest.h>

#include <fstream>

#include "DialogTestUtil.h"
#include "dialogs/common/DialogLogic.h"
#include "logbrook/Logbrook.h"
#include "model/datamanager/DataManager.h"
#include "model/datamodel/ButtonElement.h"
#include "model/datamodel/DeviceElement.h"
#include "model/datamodel/Enumerations.h"
#include "model/datamodel/GroupElement.h"
#include "model/datamodel/PageElement.h"
#include "model/datamodel/PanelElement.h"

namespace {

using namespace dlgtest;

// Tests the dialog rules without opening a window. The grid and icon tests start from an empty
// registry, seed it by value name, let a settings object load it, make edits, and read the
// registry back to see what was stored. The image fixture builds on the same setup because
// accepting files also stores the folder in the registry. Sorting, the button tree, the project
// choice and the input rules are plain functions of their arguments and need no fixture. Values
// carry on from step to step within a test, so the order of the steps matters.
class SettingsTest : public ::testing::Test {
 protected:
  void SetUp() override { FreshRegistry(); }
};

TEST_F(SettingsTest, GridEditsAreClampedAndWritten) {
  struct Case {
    EGridField field;
    std::string typed;
    std::string shown;
  };
  // Both ends of each range are crossed: columns 2 to 63, rows 2 to 47, margin 1 to 100.
  // 99999999999 does not fit in 32 bits and must still end at the upper limit, while text without
  // a number ends at the lower one.
  const Case cases[] = {
      {GRID_COLUMNS, "1", "2"},      {GRID_COLUMNS, "99", "63"},
      {GRID_COLUMNS, "17", "17"},    {GRID_ROWS, "50", "47"},
      {GRID_ROWS, "-4", "2"},        {BORDER_MARGIN, "0", "1"},
      {BORDER_MARGIN, "200", "100"}, {BORDER_MARGIN, "99999999999", "100"},
      {GRID_ROWS, "abc", "2"},
  };
  CGridBorderSettings settings;
  settings.LoadSettings();
  for (const Case& c : cases) {
    EXPECT_EQ(settings.CommitEdit(c.field, c.typed), c.shown) << c.typed;
    // The registry name is looked up from the field, so this also ties the field table to the
    // value that CommitEdit writes.
    EXPECT_EQ(
        std::to_string(CEditorRegistry::GetRegistryValue(GetGridFieldInfo(c.field).registryName)),
        c.shown)
        << c.typed;
  }
}

TEST_F(SettingsTest, EmptyEditPutsTheValueBackWithoutWriting) {
  CEditorRegistry::SetRegistryValue("Grid Columns", 12);
  CGridBorderSettings settings;
  settings.LoadSettings();
  EXPECT_EQ(settings.CommitEdit(GRID_COLUMNS, ""), "12");
  // Blanks alone count as empty. They must not fall to the minimum of 2, as "abc" does in the
  // clamp test.
  EXPECT_EQ(settings.CommitEdit(GRID_COLUMNS, "  "), "12");
  EXPECT_EQ(CEditorRegistry::GetRegistryValue("Grid Columns"), 12u);
}

TEST_F(SettingsTest, GridChecksReadOnlyExactOneAndWriteAtOnce) {
  CEditorRegistry::SetRegistryValue("Show Grid", 1);
  CEditorRegistry::SetRegistryValue("Enable Snap To Grid", 2);  // not exactly 1: off
  CEditorRegistry::SetRegistryValue("Grid On Top Of Widgets", 1);
  CGridBorderSettings settings;
  settings.LoadSettings();
  EXPECT_TRUE(settings.GetCheck(CHECK_SHOW_GRID));
  EXPECT_FALSE(settings.GetCheck(CHECK_SNAP_TO_GRID));
  // The options depend on Show Grid, not on each other: snap is off here and they are still
  // enabled.
  EXPECT_TRUE(settings.AreGridOptionsEnabled());
  // Unchecking Show Grid greys the options but keeps their stored values.
  settings.SetCheck(CHECK_SHOW_GRID, false);
  EXPECT_FALSE(settings.AreGridOptionsEnabled());
  EXPECT_EQ(CEditorRegistry::GetRegistryValue("Show Grid"), 0u);
  EXPECT_EQ(CEditorRegistry::GetRegistryValue("Grid On Top Of Widgets"), 1u);
  settings.SetCheck(CHECK_SHOW_BORDER, true);
  // No save call stands between SetCheck and this read, so the setter itself has to write.
  EXPECT_EQ(CEditorRegistry::GetRegistryValue("Show Border"), 1u);
}

TEST_F(SettingsTest, ActionIconBitsAndTheInvertedMaster) {
  CEditorRegistry::SetRegistryValue("Show Button Icons", ICONBIT_IR | ICONBIT_ALIAS);
  CActionIconSettings settings;
  settings.LoadSettings();
  EXPECT_TRUE(settings.IsMasterChecked());  // bit 0x01 clear
  EXPECT_TRUE(settings.IsOptionChecked(ICONBIT_IR));
  EXPECT_FALSE(settings.IsOptionChecked(ICONBIT_SCRIPT));

  struct Step {
    std::uint32_t bit;  // 0: the master box
    bool checked;
    std::uint32_t stored;
  };
  // Starts from 0x28, IR (0x20) with alias (0x08). Script adds 0x40 to make 0x68, dropping alias
  // leaves 0x60, the master off adds 0x01 for 0x61, no action adds 0x02 for 0x63, and the master
  // on clears 0x01 again, leaving 0x62. The option bits survive both turns of the master.
  const Step steps[] = {
      {ICONBIT_SCRIPT, true, 0x68},
      {ICONBIT_ALIAS, false, 0x60},
      {0, false, 0x61},  // unchecking the master sets the bit
      {ICONBIT_NO_ACTION, true, 0x63},
      {0, true, 0x62},
  };
  for (const Step& step : steps) {
    if (step.bit == 0)
      settings.SetMaster(step.checked);
    else
      settings.SetOption(step.bit, step.checked);
    EXPECT_EQ(CEditorRegistry::GetRegistryValue("Show Button Icons"), step.stored);
  }
  settings.SetMaster(false);
  EXPECT_FALSE(settings.AreOptionsEnabled());
  // An option changed elsewhere in the meantime is kept: each click reads
  // the registry first.
  CEditorRegistry::SetRegistryValue("Show Button Icons", 0x01 | ICONBIT_REFERENCED);
  // This object last wrote 0x63. A write built on that copy would carry its 0x62 bits along; 0x15
  // holds just 0x01 and the two options set here.
  settings.SetOption(ICONBIT_SEVERAL, true);
  EXPECT_EQ(CEditorRegistry::GetRegistryValue("Show Button Icons"), 0x15u);

  const auto& options = GetIconOptions();
  // Stops the test on a wrong size, because the lines below index up to the last entry.
  ASSERT_EQ(options.size(), 6u);
  EXPECT_EQ(options[0].controlId, 1286);
  EXPECT_EQ(options[2].bit, ICONBIT_IR);
  EXPECT_EQ(options[3].icon, 3);
  EXPECT_EQ(options[5].pictureId, 1468);
}

class ImageFilesTest : public SettingsTest {
 protected:
  // Writes a one-byte file, which is no real picture, so acceptance can rest on the name and on
  // existence but not on the content. The files stay after the test; a test that needs a missing
  // file must use a name that is not created elsewhere.
  std::string Touch(const std::string& name) {
    const auto dir = Home() / "images";
    std::filesystem::create_directories(dir);
    std::ofstream(dir / name) << "x";
    return (dir / name).string();
  }
};

TEST_F(ImageFilesTest, AcceptsExistingImagesAndSortsWithoutCase) {
  // Compared byte by byte, "B.png" would come before "a.bmp"; without case the order is a, B, c.
  // The upper case "JPG" must also count as an image type.
  const std::string c = Touch("c.JPG"), a = Touch("a.bmp"), b = Touch("B.png");
  const tagImageChoice choice = CheckImageFiles({c, a, b});
  EXPECT_TRUE(choice.accepted);
  EXPECT_EQ(choice.sorted, (std::vector<std::string>{a, b, c}));
  EXPECT_EQ(CEditorRegistry::GetRegistryText("Last Image Insert Save Path"),
            (Home() / "images").string());
}

TEST_F(ImageFilesTest, RefusesOtherTypesAndMissingFiles) {
  const auto log = Home() / "images.log";
  // A log left by an earlier run could hold the very texts searched for below.
  std::filesystem::remove(log);
  logbrook::CLogbrook::Instance().Open(log, 15);
  const std::string a = Touch("a.bmp"), gif = Touch("d.gif"), noDot = Touch("plain");
  // One bad name refuses the whole choice, although a.bmp alone would pass. A name without a dot
  // has no type to match, and an empty list is refused as well.
  EXPECT_FALSE(CheckImageFiles({a, gif}).accepted);
  EXPECT_FALSE(CheckImageFiles({a, noDot}).accepted);
  EXPECT_FALSE(CheckImageFiles({}).accepted);
  // The type is acceptable here, so the refusal comes from the missing file alone.
  const std::string missing = (Home() / "images" / "gone.png").string();
  const tagImageChoice choice = CheckImageFiles({missing, a});
  EXPECT_FALSE(choice.accepted);
  EXPECT_TRUE(choice.sorted.empty());
  // The folder is remembered even when the choice is refused.
  EXPECT_EQ(choice.folder, (Home() / "images").string());
  // Closed before reading, so that the log is complete in the file.
  logbrook::CLogbrook::Instance().Close();
  std::ifstream in(log);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("CImportBitmapDlg::OnFileNameOK"), std::string::npos);
  EXPECT_NE(text.find("File does not exist"), std::string::npos);
  EXPECT_EQ(text.find("a.bmp"), std::string::npos);  // only the missing one
}

TEST(SortPathsTest, StableAndCaseInsensitive) {
  // "A" and "a" compare equal, as do "b" and "B", so each pair has to keep its input order. An
  // unstable sort could swap them.
  std::vector<std::string> paths = {"b", "A", "a", "C", "B"};
  SortPathsNoCase(paths);
  EXPECT_EQ(paths, (std::vector<std::string>{"A", "a", "b", "B", "C"}));
}

TEST(ButtonTreeTest, DevicesPagesAndButtonsWithTheirIcons) {
  CDataManager m;
  CDeviceElement* home = m.CreateDevice(true);
  home->SetLabel("Home");
  home->SetDeviceType(DEVICETYPE_HOME);
  // The home device is set on its own and not appended, yet it has to come first in the tree.
  m.SetHomeDevicePtr(home);
  CDeviceElement* tv = m.CreateDevice(true);
  tv->SetLabel("TV");
  m.AppendDevice(tv);
  CDeviceElement* hidden = m.CreateDevice(true);
  hidden->SetLabel("Old");
  hidden->SetHidden(true);
  m.AppendDevice(hidden);

  CPageElement* main = m.CreatePage();
  main->SetLabel("Main");
  tv->AddPage(main);
  CPageElement* secret = m.CreatePage();
  secret->SetLabel("Setup");
  secret->SetHidden(true);
  tv->AddPage(secret);
  CButtonElement* power = m.CreateButton();
  // A line break in a label becomes a single blank in the tree, giving "Power On".
  power->SetLabel("Power\r\nOn");
  main->AddItem(power);
  main->AddItem(m.CreatePanel());
  CGroupElement* group = m.CreateGroup();
  CButtonElement* inGroup = m.CreateButton();
  inGroup->SetLabel("Vol+");
  // The group gets no node of its own; its button is listed directly under the page, after the
  // buttons before it.
  group->AddItem(inGroup);
  main->AddItem(group);

  const auto tree = BuildButtonTree(&m);
  ASSERT_EQ(tree.size(), 3u);
  EXPECT_EQ(tree[0].text, "Home");
  EXPECT_EQ(tree[0].icon, BTNICON_HOME_DEVICE);
  EXPECT_EQ(tree[1].text, "TV");
  EXPECT_EQ(tree[1].icon, BTNICON_DEVICE);
  EXPECT_EQ(tree[2].text, "[Old]");
  EXPECT_EQ(tree[2].icon, BTNICON_HIDDEN_DEVICE);
  ASSERT_EQ(tree[1].children.size(), 2u);
  EXPECT_EQ(tree[1].children[1].text, "[Setup]");
  EXPECT_EQ(tree[1].children[1].icon, BTNICON_HIDDEN_PAGE);
  const auto& buttons = tree[1].children[0].children;
  ASSERT_EQ(buttons.size(), 2u);  // the panel is no button; the group's button is
  EXPECT_EQ(buttons[0].text, "Power On");
  EXPECT_EQ(buttons[0].button, power);
  EXPECT_EQ(buttons[1].button, inGroup);
  EXPECT_EQ(buttons[1].icon, BTNICON_BUTTON);
  EXPECT_TRUE(BuildButtonTree(nullptr).empty());
}

TEST(ButtonTreeTest, ProjectChoice) {
  EXPECT_EQ(ChooseProjectIndex({}, "x"), -1);
  // The remembered path has no extension and still matches "/p/b.jvf". With no match, or nothing
  // remembered, the first project is taken; -1 is left for an empty list.
  EXPECT_EQ(ChooseProjectIndex({"/p/a.jvf", "/p/b.jvf"}, "/p/b"), 1);
  EXPECT_EQ(ChooseProjectIndex({"/p/a.jvf", "/p/b.jvf"}, "/q"), 0);
  EXPECT_EQ(ChooseProjectIndex({"/p/a.jvf"}, ""), 0);
}

TEST(InputStringTest, Validity) {
  EXPECT_FALSE(IsValidInputString(""));
  EXPECT_FALSE(IsValidInputString(" lead"));
  EXPECT_TRUE(IsValidInputString("Lead in"));
  // 254 characters is the longest text accepted. A blank is refused at the start but allowed
  // inside.
  EXPECT_TRUE(IsValidInputString(std::string(254, 'a')));
  EXPECT_FALSE(IsValidInputString(std::string(255, 'a')));
}

TEST_F(SettingsTest, JumpWarningSwitch) {
  EXPECT_FALSE(IsJumpWarningEnabled());  // absent reads 0
  // The switch is read from the registry at each call, so the change shows without any load step.
  CEditorRegistry::SetRegistryValue("Enable Alias Warning", 1);
  EXPECT_TRUE(IsJumpWarningEnabled());
  EXPECT_NE(LoadDialogString(IDS_BAD_IMAGE_FILES), "");
  EXPECT_NE(LoadDialogString(IDS_EXT_DELETE_QUESTION), "");
}

}  // namespace
