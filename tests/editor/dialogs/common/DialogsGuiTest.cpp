// The settings windows and small dialogs in real windows, worked with the
// pointer and the keyboard (X input events): the results the callers rely on
// and the registry written at once. (That an open canvas follows the
// settings windows is tested in the running editor, with the properties
// window's tests.)
#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/mstream.h>
#include <wx/textctrl.h>

#include <functional>
#include <string>
#include <vector>

#include "DialogSteps.h"
#include "DialogTestUtil.h"
#include "GuiKit.h"
#include "OnScreenBox.h"
#include "OnScreenWindows.h"
#include "dialogs/common/ImportDialogs.h"
#include "dialogs/common/SettingsWindows.h"
#include "dialogs/common/SmallDialogs.h"
#include "editor/services/dnd/WxTestEnv.h"
#include "misc/controls/ImageStatic.h"
#include "model/datamanager/DataManager.h"
#include "model/datamodel/ActionList.h"
#include "model/datamodel/AliasAction.h"
#include "model/datamodel/ButtonElement.h"
#include "model/datamodel/DeviceElement.h"
#include "model/datamodel/PageElement.h"

namespace {

using namespace dlgtest;

// Works the real dialogs with pointer and key events and checks their results and what they leave
// in the registry. The fixture gives each test an empty registry and two watchers: one meets a
// dialog by its title and runs the steps handed to it, the other answers message boxes in the
// order the answers were queued. A modal call does not return until its window closes, so steps
// and answers must be queued before it. The two tool windows are single instances, which teardown
// destroys so that no window passes from one test to the next.
void Click(wxWindow* dialog, int id) { guikit::ClickId(dialog, id); }

// A click on the box when it is not yet as wanted.
void Check(wxWindow* dialog, int id, bool checked) {
  // The cast gives null for a missing id as well as for a control of another kind. A failed ASSERT
  // leaves only this helper; the calling test goes on.
  auto* box = dynamic_cast<wxCheckBox*>(dialog->FindWindow(id));
  ASSERT_NE(box, nullptr) << id;
  // A click toggles the box, so clicking one that is already right would undo it. The check
  // afterwards shows that the click arrived.
  if (box->GetValue() != checked) guikit::ClickBox(box);
  ASSERT_EQ(box->GetValue(), checked) << id;
}

// Types into an edit and leaves it with Tab, as the user does.
std::string EnterAndLeave(wxWindow* dialog, int id, const char* text) {
  auto* edit = dynamic_cast<wxTextCtrl*>(dialog->FindWindow(id));
  // ASSERT cannot be used in a function that returns a value, hence EXPECT with a return of its
  // own.
  EXPECT_NE(edit, nullptr) << id;
  if (!edit) return {};
  guikit::TypeInto(edit, text);
  // Losing the focus is what makes the window clamp and write. The text is read only afterwards,
  // so the caller gets the corrected value and not what was typed.
  guikit::Key(WXK_TAB);
  EXPECT_NE(wxWindow::FindFocus(), edit) << id;
  return edit->GetValue().ToStdString();
}

class DialogsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FreshRegistry();
    // Answers a box for which nothing is queued, so that a surprise box cannot block the test.
    boxes.otherwise = onscreen::Escape();
    boxes.onShow = [this](const onscreen::tagBoxSeen& seen) {
      // Looks at the queue when the box shows: with no answer waiting, no step of the test asked
      // for this box.
      if (boxes.Waiting() == 0) ADD_FAILURE() << "a box nobody expected: " << seen.Whole();
    };
  }
  void TearDown() override {
    // Steps or answers still waiting mean that an expected window did not open, which a test could
    // otherwise miss.
    EXPECT_EQ(dialogs.Waiting(), 0u) << "a dialog that never showed";
    EXPECT_EQ(boxes.Waiting(), 0u) << "a box that never showed";
    // Closing a tool window only hides it, so it has to be destroyed here; a kept instance would
    // bring its old settings and place into the next test. The pump lets the events left by this
    // run before the test ends.
    CGridBorderSettingsDlg::DestroyInstance();
    CActionIconSettingsDlg::DestroyInstance();
    kptest::Pump();
  }
  // The dialogs and the message boxes are met on the screen; a box nobody
  // expected is answered with Escape and fails the test.
  onscreen::CDialogWatch dialogs;
  onscreen::CBoxAnswerer boxes;
};

TEST_F(DialogsTest, GridWindowClampsAndWrites) {
  CEditorRegistry::SetRegistryValue("Grid Columns", 8);
  CEditorRegistry::SetRegistryValue("Grid Rows", 6);
  CEditorRegistry::SetRegistryValue("Border Margin", 5);
  CEditorRegistry::SetRegistryValue("Show Grid", 1);
  CGridBorderSettingsDlg* window = CGridBorderSettingsDlg::GetInstance();
  // The first call makes the window, hidden, and later calls return the same one. ToggleVisible is
  // what shows it.
  EXPECT_EQ(CGridBorderSettingsDlg::GetInstance(), window);
  EXPECT_FALSE(window->IsVisible());
  window->ToggleVisible();
  kptest::Pump();
  ASSERT_TRUE(window->IsVisible());
  EXPECT_EQ(static_cast<wxTextCtrl*>(window->FindWindow(IDC_GRID_COLUMNS))->GetValue(), "8");
  EXPECT_TRUE(static_cast<wxCheckBox*>(window->FindWindow(IDC_SHOW_GRID))->GetValue());
  EXPECT_TRUE(window->FindWindow(IDC_SNAP_TO_GRID)->IsEnabled());

  // Every field that loses the focus writes, except an
  // emptied one, which gets its value back. The fields are worked in their
  // Tab order, so that Tab leaves each for the next one to type into and no
  // other field loses the focus on the way.
  guikit::Activate(window);
  // The rounds of edits below depend on starting at the first field; from elsewhere, a Tab or a
  // click would make another field write too.
  ASSERT_EQ(wxWindow::FindFocus(), window->FindWindow(IDC_GRID_COLUMNS));
  // Goes through the three fields twice, so the second round starts from values the first one
  // left: the emptied rows field must come back as 47, the clamped value, and not as the 6 seeded
  // at the start.
  const struct {
    int id;
    const char* typed;
    const char* shown;
    const char* name;
  } edits[] = {{IDC_GRID_COLUMNS, "1", "2", "Grid Columns"},
               {IDC_GRID_ROWS, "50", "47", "Grid Rows"},
               {IDC_BORDER_MARGIN, "0", "1", "Border Margin"},
               {IDC_GRID_COLUMNS, "99", "63", "Grid Columns"},
               {IDC_GRID_ROWS, "", "47", "Grid Rows"},  // emptied: the value comes back
               {IDC_BORDER_MARGIN, "200", "100", "Border Margin"}};
  for (const auto& e : edits) {
    SCOPED_TRACE(e.typed);
    EXPECT_EQ(EnterAndLeave(window, e.id, e.typed), e.shown);
    EXPECT_EQ(std::to_string(CEditorRegistry::GetRegistryValue(e.name)), e.shown);
  }

  // Unchecking Show Grid greys its options and keeps their values.
  CEditorRegistry::SetRegistryValue("Enable Snap To Grid", 1);
  Check(window, IDC_SHOW_GRID, false);
  EXPECT_EQ(CEditorRegistry::GetRegistryValue("Show Grid"), 0u);
  EXPECT_FALSE(window->FindWindow(IDC_SNAP_TO_GRID)->IsEnabled());
  EXPECT_FALSE(window->FindWindow(IDC_GRID_ON_TOP)->IsEnabled());
  // The 1 was put into the registry behind the window's back. Finding it unchanged shows that
  // unchecking Show Grid does not write the other options from the window's own older state.
  EXPECT_EQ(CEditorRegistry::GetRegistryValue("Enable Snap To Grid"), 1u);
  Check(window, IDC_SHOW_BORDER, true);
  EXPECT_EQ(CEditorRegistry::GetRegistryValue("Show Border"), 1u);

  // The main frame's Show Grid command reloads the window from the registry.
  CEditorRegistry::SetRegistryValue("Show Grid", 1);
  // LoadSettings must bring the enabled state up to date along with the check marks, as the
  // options were greyed by the click above.
  window->LoadSettings();
  EXPECT_TRUE(window->FindWindow(IDC_SNAP_TO_GRID)->IsEnabled());
}

TEST_F(DialogsTest, ToolWindowsHideAndComeBackWhereTheyWere) {
  CGridBorderSettingsDlg* window = CGridBorderSettingsDlg::GetInstance();
  window->ToggleVisible();
  kptest::Pump();
  window->Move(130, 90);
  kptest::Pump();
  // The place is read back instead of taken as 130, 90, because the window manager may adjust a
  // move.
  const wxPoint placed = window->GetScreenPosition();
  window->ToggleVisible();  // hides and stores the place
  kptest::Pump();
  EXPECT_FALSE(window->IsVisible());
  // The registry returns an unsigned number while a screen position can be negative, so it is cast
  // back before comparing.
  EXPECT_EQ(static_cast<int>(CEditorRegistry::GetRegistryValue("GridBorder Position X")), placed.x);
  EXPECT_EQ(static_cast<int>(CEditorRegistry::GetRegistryValue("GridBorder Position Y")), placed.y);
  // Moved away while hidden, so that showing it has a place to restore; without this the last
  // check would pass even if nothing were restored.
  window->Move(0, 0);
  window->ToggleVisible();
  kptest::Pump();
  EXPECT_TRUE(window->IsVisible());
  EXPECT_EQ(window->GetPosition(), placed);

  // The close button hides; the window lives on.
  window->Close();
  kptest::Pump();
  EXPECT_FALSE(window->IsVisible());
  EXPECT_EQ(CGridBorderSettingsDlg::GetInstance(), window);

  // A new window (as after a restart) opens at the stored place.
  CGridBorderSettingsDlg::DestroyInstance();
  kptest::Pump();
  CGridBorderSettingsDlg* again = CGridBorderSettingsDlg::GetInstance();
  again->ToggleVisible();
  kptest::Pump();
  EXPECT_EQ(again->GetPosition(), placed);
}

TEST_F(DialogsTest, ActionIconWindowWritesBits) {
  // 0x20 is the IR bit. Bit 0x01 is clear, and as the master is stored inverted, its box must show
  // checked.
  CEditorRegistry::SetRegistryValue("Show Button Icons", 0x20);
  CActionIconSettingsDlg* window = CActionIconSettingsDlg::GetInstance();
  window->ToggleVisible();
  kptest::Pump();
  EXPECT_TRUE(static_cast<wxCheckBox*>(window->FindWindow(IDC_ICONS_MASTER))->GetValue());
  EXPECT_TRUE(static_cast<wxCheckBox*>(window->FindWindow(1288))->GetValue());
  EXPECT_NE(window->FindWindow(1468), nullptr);  // the script icon's picture

  // From 0x20, script adds 0x40 to make 0x60, and dropping IR leaves 0x40. The master then only
  // sets or clears 0x01, giving 0x41 and 0x40 again.
  Check(window, 1467, true);  // script
  EXPECT_EQ(CEditorRegistry::GetRegistryValue("Show Button Icons"), 0x60u);
  Check(window, 1288, false);  // IR
  EXPECT_EQ(CEditorRegistry::GetRegistryValue("Show Button Icons"), 0x40u);
  Check(window, IDC_ICONS_MASTER, false);
  EXPECT_EQ(CEditorRegistry::GetRegistryValue("Show Button Icons"), 0x41u);
  // With the master off the six option boxes and the label are greyed, while the script bit stays
  // stored.
  for (int id : {1286, 1287, 1288, 1289, 1290, 1467, static_cast<int>(IDC_ICONS_LABEL)})
    EXPECT_FALSE(window->FindWindow(id)->IsEnabled()) << id;
  Check(window, IDC_ICONS_MASTER, true);
  EXPECT_EQ(CEditorRegistry::GetRegistryValue("Show Button Icons"), 0x40u);
  EXPECT_TRUE(window->FindWindow(1286)->IsEnabled());
}

TEST_F(DialogsTest, JumpWarningAsksOnlyWhenSwitchedOnAndSaysWhatGoes) {
  CEditorCommandPrompt prompt;
  // Switched off: go on without a question.
  CEditorRegistry::SetRegistryValue("Enable Alias Warning", 0);
  EXPECT_FALSE(prompt.IsAliasWarningEnabled());
  // With the switch off ShowModal returns yes at once. The pump gives a box that came up by
  // mistake the time to be seen before the list is checked.
  EXPECT_EQ(CLinkJumpWarnDlg().ShowModal(), RESULT_YES);
  kptest::Pump();
  EXPECT_TRUE(boxes.Seen().empty());

  CEditorRegistry::SetRegistryValue("Enable Alias Warning", 1);
  EXPECT_TRUE(prompt.IsAliasWarningEnabled());
  // Used up in this order by the three questions below: N for the first, Y for the second, and
  // Return for the third, which takes whatever button is the default.
  boxes.Then(onscreen::Mnemonic('N'));
  boxes.Then(onscreen::Mnemonic('Y'));
  boxes.Then(onscreen::Return());
  // The labels are code-page bytes (an e with an acute accent here).
  const std::string details =
      "Button \"Caf\xE9\" on page \"Start\" of \"TV\": Jump to TV - Volume\n\nIf you go on, "
      "this action is taken out of its action list; Undo puts it back.";
  EXPECT_EQ(prompt.AskJumpWarning(details), ICommandPrompt::ANSWER_NO);
  EXPECT_EQ(prompt.AskJumpWarning(details), ICommandPrompt::ANSWER_YES);
  // No is the default button.
  EXPECT_EQ(prompt.AskJumpWarning(""), ICommandPrompt::ANSWER_NO);
  // Waits until all three boxes have been recorded, since the records are indexed below.
  ASSERT_TRUE(boxes.WaitFor(3));
  ASSERT_EQ(boxes.Seen().size(), 3u);
  for (const onscreen::tagBoxSeen& seen : boxes.Seen()) {
    EXPECT_TRUE(seen.closed);
    EXPECT_EQ(seen.kind, onscreen::BoxKind::Warning);
    // The main sentence is the same with and without details; only the secondary text changes.
    EXPECT_EQ(seen.text, "Jump or alias actions point at what is about to be removed.");
  }
  // The single byte E9 of the label has to arrive as the UTF-8 pair C3 A9. The closing question is
  // added by the dialog and is not part of the details passed in.
  EXPECT_EQ(boxes.Seen()[0].secondary,
            "Button \"Caf\xC3\xA9\" on page \"Start\" of \"TV\": Jump to TV - Volume\n\n"
            "If you go on, this action is taken out of its action list; Undo puts it back.\n\n"
            "Do you want to go on?");
  // Without details a general sentence takes their place, so the box does not show an empty gap.
  EXPECT_EQ(boxes.Seen()[2].secondary, "They will no longer work.\n\nDo you want to go on?");
}

TEST_F(DialogsTest, ExtenderWarningAndMessages) {
  CEditorCommandPrompt prompt;
  // Handed over before the question is asked, because AskExtenderWarning returns only once the
  // dialog is closed.
  Meet(dialogs, "Kelvora Plus", [](wxDialog* d) { Click(d, wxID_OK); });
  EXPECT_EQ(prompt.AskExtenderWarning(33254, 33257, 33258), ICommandPrompt::ANSWER_OK);
  Meet(dialogs, "Kelvora Plus", [](wxDialog* d) { Click(d, wxID_CANCEL); });
  EXPECT_EQ(prompt.AskExtenderWarning(33245, 33255, 33256), ICommandPrompt::ANSWER_CANCEL);
  // Both dialogs carry the same title, so the count shows that each call opened one of its own.
  EXPECT_EQ(dialogs.Met().size(), 2u);
  boxes.Then(onscreen::Return());
  prompt.ShowMessage(IDS_PRESSED_IMAGE_TOO_LARGE);
  ASSERT_TRUE(boxes.WaitFor(1));
  ASSERT_EQ(boxes.Seen().size(), 1u);
  EXPECT_TRUE(boxes.Seen()[0].closed);
  EXPECT_FALSE(boxes.Seen()[0].Whole().empty());
}

TEST_F(DialogsTest, GalleryImportQuestion) {
  const auto log = kptest::OpenTestLog("gallery");
  const struct {
    int button;
    int result;
  } cases[] = {{IDC_GALLERY_MERGE, RESULT_MERGE},
               {IDC_GALLERY_REPLACE, RESULT_REPLACE},
               {wxID_CANCEL, RESULT_CANCEL}};
  for (const auto& c : cases) {
    // A new dialog for each case, so that no result is left over from the one before.
    CImportGalleryMsgDlg dialog;
    const int button = c.button;
    Meet(dialogs, "Import Gallery", [button](wxDialog* d) { Click(d, button); });
    EXPECT_EQ(dialog.ShowModal(), c.result);
  }
  // Closed before the file is read, so that the lines written by the two handlers are in it.
  logbrook::CLogbrook::Instance().Close();
  const std::string text = kptest::ReadFile(log);
  EXPECT_NE(text.find("CImportGalleryMsgDlg::OnButtonMerge"), std::string::npos);
  EXPECT_NE(text.find("CImportGalleryMsgDlg::OnButtonReplace"), std::string::npos);
}

TEST_F(DialogsTest, InputStringFiltersAndValidates) {
  CInputStringDlg dialog;
  std::vector<std::string> seen;
  bool okAfterBlank = true;
  // The step captures the locals by reference. That holds because it runs inside ShowModal, while
  // they still exist.
  Meet(dialogs, "Name", [&](wxDialog*) {
    guikit::Activate(&dialog);
    wxTextCtrl* edit = dialog.GetEdit();
    EXPECT_EQ(wxWindow::FindFocus(), edit);
    EXPECT_FALSE(dialog.FindWindow(wxID_OK)->IsEnabled());
    guikit::Type(" ");
    // Kept in a variable and checked after the dialog has closed. The blank is then deleted so
    // that the keys below start from an empty field.
    okAfterBlank = dialog.FindWindow(wxID_OK)->IsEnabled();
    guikit::Key(WXK_BACK);
    EXPECT_EQ(edit->GetValue(), "");
    // Records the text after each key, with "!" where the last change was filtered. The "-" leaves
    // "ab" as it was and sets the mark, giving "ab!"; the "c" is accepted and clears it, giving
    // "abc".
    for (const char* key : {"a", "b", "-", "c"}) {
      guikit::Type(key);
      seen.push_back(edit->GetValue().ToStdString() + (dialog.LastChangeFiltered() ? "!" : ""));
    }
    Click(&dialog, wxID_OK);
  });
  EXPECT_EQ(dialog.ShowModal(), RESULT_OK);
  EXPECT_FALSE(okAfterBlank);  // a text that begins with a blank is refused
  EXPECT_EQ(seen, (std::vector<std::string>{"a", "ab", "ab!", "abc"}));
  EXPECT_EQ(dialog.GetInputString(), "abc");
}

// Makes a picture of one colour in memory, so the test needs no image file. Saving works only when
// the PNG handler of wxWidgets is registered.
std::vector<std::uint8_t> PngBytes(int width, int height) {
  wxImage image(width, height);
  image.SetRGB(wxRect(0, 0, width, height), 30, 30, 200);
  wxMemoryOutputStream out;
  image.SaveFile(out, wxBITMAP_TYPE_PNG);
  std::vector<std::uint8_t> bytes(out.GetSize());
  out.CopyTo(bytes.data(), bytes.size());
  return bytes;
}

TEST_F(DialogsTest, ButtonChooserWithoutProjects) {
  // An empty list must leave both controls empty and OK greyed, with no project to select or build
  // a tree from.
  CImportButtonDlg dialog({});
  EXPECT_EQ(dialog.GetProjectList()->GetCount(), 0u);
  EXPECT_EQ(dialog.GetTree()->GetCount(), 0u);
  EXPECT_FALSE(dialog.FindWindow(wxID_OK)->IsEnabled());
}

TEST_F(DialogsTest, ButtonChooserPicksAButton) {
  CDataManager first, second;
  // The two projects differ only in the device label, so the root text of the tree tells which one
  // it was built from.
  for (CDataManager* m : {&first, &second}) {
    CDeviceElement* device = m->CreateDevice(true);
    device->SetLabel(m == &first ? "TV" : "DVD");
    m->AppendDevice(device);
    CPageElement* page = m->CreatePage();
    page->SetLabel("Main");
    device->AddPage(page);
    CButtonElement* button = m->CreateButton();
    button->SetLabel("Play");
    page->AddItem(button);
  }
  CImageSource normal;
  ASSERT_TRUE(normal.LoadFromBytes(PngBytes(30, 20)));
  // Fetched through the second project's own structure, as the loop's pointers are gone. The same
  // page and button labels in the first project make the pointer the only proof of the right
  // choice.
  CButtonElement* wanted =
      second.GetDeviceAt(0, false)->GetPage(0, false)->GetItem(0, false)
          ? dynamic_cast<CButtonElement*>(
                second.GetDeviceAt(0, false)->GetPage(0, false)->GetItem(0, false))
          : nullptr;
  ASSERT_NE(wanted, nullptr);
  wanted->AttachImage(&normal);

  // Stored without an extension, it must still match "/projects/dvd.jvf", entry 1, so the chooser
  // cannot simply fall back to the first entry.
  CEditorRegistry::SetRegistryText("Gallery Last selected mvf", "/projects/dvd");
  CImportButtonDlg dialog({{"/projects/tv.jvf", &first}, {"/projects/dvd.jvf", &second}});
  Meet(dialogs, "Import Button", [&](wxDialog*) {
    // The last selected project is chosen and its tree built, first item selected.
    EXPECT_EQ(dialog.GetProjectList()->GetSelection(), 1);
    wxTreeCtrl* tree = dialog.GetTree();
    const wxTreeItemId device = tree->GetSelection();
    // A failed ASSERT in here ends only this step, not the test. The dialog left open is then
    // closed with Escape, and the checks after ShowModal report it.
    ASSERT_TRUE(device.IsOk());
    EXPECT_EQ(tree->GetItemText(device), "DVD");
    EXPECT_FALSE(dialog.FindWindow(wxID_OK)->IsEnabled());
    // Another project: remembered, tree rebuilt.
    wxChoice* projects = dialog.GetProjectList();
    // Switching away and back shows that each choice stores the full path and builds the tree
    // anew. It ends on the second project, where the wanted button is.
    guikit::ChooseEntry(projects, projects->GetString(0));
    EXPECT_EQ(CEditorRegistry::GetRegistryText("Gallery Last selected mvf"), "/projects/tv.jvf");
    EXPECT_EQ(tree->GetItemText(tree->GetSelection()), "TV");
    guikit::ChooseEntry(projects, projects->GetString(1));
    EXPECT_EQ(CEditorRegistry::GetRegistryText("Gallery Last selected mvf"), "/projects/dvd.jvf");
    // Down to the button as a user goes: Right opens the selected item, a
    // click selects a child. OK comes on only on the button, the previews
    // show its pictures.
    wxTreeItemIdValue cookie;
    // Asked for again because each choice of a project rebuilds the tree; the item taken at the
    // start belongs to a tree that is gone.
    const wxTreeItemId shownDevice = tree->GetSelection();
    ASSERT_EQ(tree->GetItemText(shownDevice), "DVD");
    const wxTreeItemId page = tree->GetFirstChild(shownDevice, cookie);
    const wxTreeItemId button = tree->GetFirstChild(page, cookie);
    guikit::ClickItem(tree, shownDevice);
    guikit::Key(WXK_RIGHT);
    // The children must be on the screen before the pointer can reach them, so each level has to
    // be open before the next click.
    ASSERT_TRUE(tree->IsExpanded(shownDevice));
    guikit::ClickItem(tree, page);
    EXPECT_EQ(tree->GetSelection(), page);
    EXPECT_FALSE(dialog.FindWindow(wxID_OK)->IsEnabled());
    guikit::Key(WXK_RIGHT);
    ASSERT_TRUE(tree->IsExpanded(page));
    guikit::ClickItem(tree, button);
    EXPECT_EQ(tree->GetSelection(), button);
    EXPECT_TRUE(dialog.FindWindow(wxID_OK)->IsEnabled());
    // Only the normal picture was attached, so the pressed preview has to stay empty and not
    // repeat it.
    EXPECT_EQ(dialog.GetNormalPreview()->GetImage(), &normal);
    EXPECT_EQ(dialog.GetPressedPreview()->GetImage(), nullptr);
    Click(&dialog, wxID_OK);
  });
  EXPECT_EQ(dialog.ShowModal(), wxID_OK);
  EXPECT_EQ(dialog.GetButton(), wanted);
  // The button holds a pointer to the image, and the image is destroyed before the two projects
  // because it was declared after them. Detaching it keeps the button from pointing at a dead
  // object.
  wanted->AttachImage(nullptr);
}

TEST_F(DialogsTest, ImageDialogKeepsSortedFilesAndRefusesOthers) {
  const auto dir = Home() / "pictures";
  std::filesystem::create_directories(dir);
  for (const char* name : {"c.JPG", "a.bmp", "B.png", "d.gif"}) std::ofstream(dir / name) << "x";
  CImportBitmapDlg dialog(nullptr, "", 0, "Images|*.bmp;*.png;*.jpg");
  // Called directly, without showing the dialog; the files hold one byte each, so their content
  // plays no part.
  EXPECT_TRUE(dialog.AcceptFiles(
      {(dir / "c.JPG").string(), (dir / "a.bmp").string(), (dir / "B.png").string()}));
  ASSERT_EQ(dialog.GetFileCount(), 3);
  // Sorted without case the order is a.bmp, B.png, c.JPG, though c.JPG was given first.
  EXPECT_EQ(dialog.GetFileName(0), (dir / "a.bmp").string());
  EXPECT_EQ(dialog.GetFileName(2), (dir / "c.JPG").string());
  // The index counts from 0, so 3 is already one past the last file and must throw.
  EXPECT_THROW(dialog.GetFileName(3), std::out_of_range);
  // Refusing the files opens a message box inside AcceptFiles, so its answer has to be queued
  // first.
  boxes.Then(onscreen::Return());
  EXPECT_FALSE(dialog.AcceptFiles({(dir / "a.bmp").string(), (dir / "d.gif").string()}));
  ASSERT_TRUE(boxes.WaitFor(1));
  ASSERT_EQ(boxes.Seen().size(), 1u);  // message 33138
  EXPECT_EQ(boxes.Seen()[0].Whole(), LoadDialogString(IDS_BAD_IMAGE_FILES));
}

// The prompt installed on a configuration, as the commands reach it.
TEST_F(DialogsTest, CommandsAskThroughTheInstalledPrompt) {
  CDataManager configuration;
  CEditorCommandPrompt prompt;
  // The configuration is handed a pointer to the prompt, and the Confirm functions below reach it
  // through the configuration.
  configuration.SetCommandPrompt(&prompt);
  // A button on "Start" jumps to "Volume".
  CDeviceElement* tv = configuration.CreateDevice(true);
  tv->SetLabel("TV");
  configuration.AppendDevice(tv);
  CPageElement* start = configuration.CreatePage();
  start->SetLabel("Start");
  tv->AddPage(start);
  CPageElement* volume = configuration.CreatePage();
  volume->SetLabel("Volume");
  tv->AddPage(volume);
  CButtonElement* play = configuration.CreateButton();
  play->SetLabel("Play");
  start->AddItem(play);
  CAliasAction* jump = configuration.CreateAliasAction();
  jump->SetAliasType(ALIAS_JUMP);
  // This jump is what makes removing "Volume" worth a warning. No action points at "Start", the
  // page that holds the button.
  jump->SetPage(volume);
  play->GetActionList()->AddAction(jump);

  // The jump warning is a box met on the screen.
  {
    CEditorRegistry::SetRegistryValue("Enable Alias Warning", 0);
    // True means go on. It comes back both when the switch is off and when nothing would break, so
    // the empty box list below is what shows that no question was asked.
    EXPECT_TRUE(ConfirmJumpWarning(&configuration, nullptr, volume, nullptr));  // not asked
    CEditorRegistry::SetRegistryValue("Enable Alias Warning", 1);
    // Nothing points at the start page: not asked either.
    EXPECT_TRUE(ConfirmJumpWarning(&configuration, nullptr, start, nullptr));
    kptest::Pump();
    EXPECT_TRUE(boxes.Seen().empty());
    boxes.Then(onscreen::Mnemonic('N'));
    // The same call that passed silently with the switch off now asks, and No turns into false.
    EXPECT_FALSE(ConfirmJumpWarning(&configuration, nullptr, volume, nullptr));
    ASSERT_TRUE(boxes.WaitFor(1));
    ASSERT_EQ(boxes.Seen().size(), 1u);
    // The sentence is put together from the labels in the model: the button, its page and device,
    // then the target. Only this part is searched for, as further text follows it.
    EXPECT_NE(boxes.Seen()[0].secondary.find(
                  "Button \"Play\" on page \"Start\" of \"TV\": Jump to TV - Volume\n"),
              std::string::npos)
        << boxes.Seen()[0].secondary;
  }

  Meet(dialogs, "Kelvora Plus", [](wxDialog* d) { Click(d, wxID_CANCEL); });
  // Cancel turns into false and OK into true, with the same arguments both times, so only the
  // answer decides.
  EXPECT_FALSE(ConfirmExtenderWarning(&configuration, 33254, 33257, 33258));
  Meet(dialogs, "Kelvora Plus", [](wxDialog* d) { Click(d, wxID_OK); });
  EXPECT_TRUE(ConfirmExtenderWarning(&configuration, 33254, 33257, 33258));
  EXPECT_EQ(dialogs.Met().size(), 2u);
  // The prompt was declared after the configuration and is destroyed first, so the pointer is
  // taken back before that.
  configuration.SetCommandPrompt(nullptr);
}

}  // namespace
