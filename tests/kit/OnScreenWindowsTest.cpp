// The file chooser, a dialog of the window's own and the bell, met as a user
// meets them: each opened by a real click on a button, found on the screen,
// read, and answered with keys; what the window gets is what the keys chose.
// Dialogs are met by title or by type, again each time they show, and a box
// is read and closed with its OK (with Escape when OK leaves it open).
#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/filedlg.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/utils.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "GuiKit.h"
#include "OnScreenWindows.h"
#include "editor/services/dnd/WxTestEnv.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Holds a frame with three buttons. Each handler runs its dialog modally and adds one entry to
// `chosen` only once that dialog has ended, so the entries stand in the order the dialogs closed.
// A cancelled file chooser adds "", while the cancelled text dialog adds "-", which keeps it apart
// from an empty text confirmed with OK.
class OnScreenWindowsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test programs that run side by side out of each other's folder; the
    // removal clears what an earlier process with the same id may have left.
    folder = fs::temp_directory_path() / ("kp-onscreen-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder / "inner");
    // The Open chooser has wxFD_FILE_MUST_EXIST, so the path typed into it must name a real file.
    std::ofstream(folder / "inner" / "kept.db") << "x";
    frame = new wxFrame(nullptr, wxID_ANY, "Windows", wxPoint(50, 50), wxSize(300, 200));
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    open = new wxButton(frame, wxID_ANY, "Open");
    save = new wxButton(frame, wxID_ANY, "Save");
    ask = new wxButton(frame, wxID_ANY, "Ask");
    sizer->Add(open);
    sizer->Add(save);
    sizer->Add(ask);
    frame->SetSizer(sizer);
    open->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
      wxFileDialog chooser(
          frame, "Pick a database", wxString::FromUTF8((folder / "inner").string()), "",
          "Databases (*.db)|*.db|Everything (*.*)|*.*", wxFD_OPEN | wxFD_FILE_MUST_EXIST);
      chosen.push_back(chooser.ShowModal() == wxID_OK ? chooser.GetPath().utf8_string() : "");
    });
    save->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
      wxFileDialog chooser(frame, "Keep a copy", wxString::FromUTF8(folder.string()), "copy.db",
                           "Databases (*.db)|*.db", wxFD_SAVE);
      chosen.push_back(chooser.ShowModal() == wxID_OK ? chooser.GetPath().utf8_string() : "");
    });
    ask->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
      // Rings before the dialog is built, so the bell has already sounded when `chosen` gets its
      // entry.
      wxBell();
      wxDialog texts(frame, wxID_ANY, "Two texts");
      auto* s = new wxBoxSizer(wxVERTICAL);
      auto* field = new wxTextCtrl(&texts, wxID_ANY);
      s->Add(field);
      s->Add(texts.CreateButtonSizer(wxOK | wxCANCEL));
      texts.SetSizerAndFit(s);
      chosen.push_back(texts.ShowModal() == wxID_OK ? field->GetValue().utf8_string() : "-");
    });
    frame->Show();
    guikit::PumpUntil([this] { return frame->IsShownOnScreen(); });
  }
  void TearDown() override {
    // Destroy leaves the deletion of the frame to wx, and the buttons go with it as its children.
    frame->Destroy();
    fs::remove_all(folder);
  }
  fs::path folder;
  wxFrame* frame = nullptr;
  wxButton *open = nullptr, *save = nullptr, *ask = nullptr;
  std::vector<std::string> chosen;
};

TEST_F(OnScreenWindowsTest, ATypedPathIsChosenAndEscapeCancels) {
  // The answers are queued before the first click, in the order the choosers will open, because a
  // handler does not come back from ShowModal until its chooser is answered.
  onscreen::CChooserAnswerer choosers;
  choosers.Then(onscreen::TypePath((folder / "inner" / "kept.db").string()));
  choosers.Then(onscreen::CancelChooser());
  // This file does not exist, which the Save chooser allows. The typed path takes the place of the
  // offered "copy.db", yet the name read from the chooser is still the offered one.
  choosers.Then(onscreen::TypePath((folder / "new.db").string()));
  guikit::ClickOn(open);
  guikit::ClickOn(open);
  guikit::ClickOn(save);
  ASSERT_TRUE(choosers.WaitFor(3));
  EXPECT_EQ(chosen, (std::vector<std::string>{(folder / "inner" / "kept.db").string(), "",
                                              (folder / "new.db").string()}));
  // Stops the test here if an entry is missing, since entries 0 and 2 are read by index below.
  ASSERT_EQ(choosers.Seen().size(), 3u);
  const onscreen::tagChooserSeen& first = choosers.Seen()[0];
  EXPECT_TRUE(first.closed);
  EXPECT_EQ(first.title, "Pick a database");
  EXPECT_FALSE(first.save);
  EXPECT_EQ(first.folder, (folder / "inner").string());
  // Each label and each pattern is read back with a bar after it: two filters give four bars, one
  // more than in the wildcard the chooser was made with.
  EXPECT_EQ(first.filters, "Databases (*.db)|*.db|Everything (*.*)|*.*|");
  EXPECT_EQ(first.filter, "Databases (*.db)");
  const onscreen::tagChooserSeen& third = choosers.Seen()[2];
  EXPECT_TRUE(third.save);
  EXPECT_EQ(third.name, "copy.db");
  EXPECT_EQ(third.folder, folder.string());
}

TEST_F(OnScreenWindowsTest, ADialogIsFoundByItsTitleAndTheBellIsHeard) {
  // Both watches are set up before the click, as the bell and the dialog come from the same
  // handler.
  onscreen::CBellWatch bells;
  ASSERT_TRUE(bells.IsOpen());
  onscreen::CDialogWatch dialogs;
  dialogs.Then("Two texts", [](wxDialog* dialog) {
    wxWindow* field = nullptr;
    // The handler keeps its text field to itself, so the field is found by type among the dialog's
    // direct children; there is just one.
    for (wxWindow* child : dialog->GetChildren())
      if (dynamic_cast<wxTextCtrl*>(child)) field = child;
    guikit::TypeInto(field, "typed");
    guikit::ClickOn(dialog->FindWindow(wxID_OK));
  });
  guikit::ClickOn(ask);
  ASSERT_TRUE(
      guikit::PumpUntil([this] { return !chosen.empty(); }, std::chrono::milliseconds(20000)));
  EXPECT_EQ(chosen, std::vector<std::string>{"typed"});
  EXPECT_EQ(dialogs.Met(), std::vector<std::string>{"Two texts"});
  // The first Take hands over the one bell of the click and the count starts afresh, so the second
  // finds none.
  EXPECT_EQ(bells.Take(), 1);
  EXPECT_EQ(bells.Take(), 0);
}

// A box of its own, as an about box is: a picture, a text and OK, and a
// Cancel that Escape presses. A held OK does nothing when clicked.
class CKitBox : public wxDialog {
 public:
  CKitBox(wxWindow* parent, bool holdOk) : wxDialog(parent, wxID_ANY, "About the kit") {
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    wxImage picture(16, 16);
    sizer->Add(new wxStaticBitmap(this, wxID_ANY, wxBitmap(picture)));
    sizer->Add(new wxStaticText(this, wxID_ANY, "Kit Version 1.0"));
    sizer->Add(new wxButton(this, wxID_OK, "OK"));
    sizer->Add(new wxButton(this, wxID_CANCEL, "Cancel"));
    SetSizerAndFit(sizer);
    // This handler does not call Skip, so the event stops here, the dialog's own handling of OK
    // never runs and ShowModal goes on.
    if (holdOk)
      Bind(
          wxEVT_BUTTON, [](wxCommandEvent&) {}, wxID_OK);
    Bind(
        wxEVT_BUTTON,
        [this](wxCommandEvent& event) {
          ++cancelPressed;
          // Passes the event on to the dialog's own handling, which ends ShowModal with
          // wxID_CANCEL; without it the count would rise and the box stay open.
          event.Skip();
        },
        wxID_CANCEL);
  }
  int cancelPressed = 0;
};

// Lets a test add buttons that open dialogs of its own. `results` takes the return codes of
// ShowModal in the order the showings ended.
class DialogKindsTest : public OnScreenWindowsTest {
 protected:
  // A button of the frame that runs `opened` when clicked.
  wxButton* AddButton(const char* label, std::function<void()> opened) {
    auto* button = new wxButton(frame, wxID_ANY, label);
    frame->GetSizer()->Add(button);
    // A sizer places a child added later only at the next layout; the pump then lets the button
    // settle before it is clicked.
    frame->Layout();
    // The callable is copied, but the tests' lambdas refer to their local variables, so the button
    // must not be clicked once the test body has ended.
    button->Bind(wxEVT_BUTTON, [opened](wxCommandEvent&) { opened(); });
    guikit::Pump();
    return button;
  }
  std::vector<int> results;
};

TEST_F(DialogKindsTest, ADialogIsFoundByItsTypeAmongOthersAndMetAgainEachTimeItShows) {
  // A dialog of another type stays on the screen beside the box.
  auto* other = new wxDialog(frame, wxID_ANY, "About the kit", wxPoint(400, 50));
  // Its title is the same as the box's, so only the type can tell the two apart.
  other->Show();
  // Lives on the stack and so is gone before TearDown destroys the frame, its parent.
  CKitBox box(frame, false);
  // The second showing follows the first at once, with the same object and title, so neither of
  // these marks it as new.
  wxButton* twice = AddButton("Twice", [&] {
    results.push_back(box.ShowModal());
    results.push_back(box.ShowModal());
  });
  onscreen::CDialogWatch dialogs;
  std::vector<std::string> met;
  // One action serves one showing, hence two; Waiting() at 0 below shows that both were used.
  for (int i = 0; i < 2; ++i)
    dialogs.Then<CKitBox>([&met](CKitBox* shown) {
      met.push_back(shown->IsModal() ? "modal" : "not modal");
      guikit::ClickOn(shown->FindWindow(wxID_OK));
    });
  // Should the watcher miss a showing, Escape on the screen ends the wait.
  wxTimer rescue;
  rescue.Bind(wxEVT_TIMER, [&box](wxTimerEvent&) {
    if (box.IsModal()) guikit::EscapeDialog(&box);
  });
  // The timer repeats every 10 seconds, so it can end either showing within the 30 second wait. A
  // rescued showing gives wxID_CANCEL, and the check of the results fails instead of the test
  // hanging.
  rescue.Start(10000);
  guikit::ClickOn(twice);
  ASSERT_TRUE(guikit::PumpUntil([this] { return results.size() == 2; }, 30s));
  EXPECT_EQ(results, (std::vector<int>{wxID_OK, wxID_OK}));
  EXPECT_EQ(met, (std::vector<std::string>{"modal", "modal"}));
  EXPECT_EQ(dialogs.Met(), (std::vector<std::string>{"About the kit", "About the kit"}));
  EXPECT_EQ(dialogs.Waiting(), 0u);
  // Neither the actions nor the rescue may have touched the dialog of the same title.
  EXPECT_TRUE(other->IsShown());
  other->Destroy();
}

TEST_F(DialogKindsTest, ATypedDialogItsActionLeftOpenIsClosedWithEscape) {
  CKitBox box(frame, false);
  wxButton* open = AddButton("Open", [&] { results.push_back(box.ShowModal()); });
  onscreen::CDialogWatch dialogs;
  // The action does nothing, so the box is still up when it returns and closing it falls to the
  // watch.
  dialogs.Then<CKitBox>([](CKitBox*) {});
  guikit::ClickOn(open);
  ASSERT_TRUE(guikit::PumpUntil([this] { return results.size() == 1; }, 20s));
  EXPECT_EQ(results, std::vector<int>{wxID_CANCEL});
  // By its Cancel, which Escape presses: not ended from code.
  EXPECT_EQ(box.cancelPressed, 1);
}

TEST_F(DialogKindsTest, ABoxIsReadAndClosedWithItsOk) {
  CKitBox box(frame, false);
  wxButton* open = AddButton("Open", [&] { results.push_back(box.ShowModal()); });
  onscreen::CDialogReader reader(frame);
  guikit::ClickOn(open);
  ASSERT_TRUE(guikit::PumpUntil([this] { return results.size() == 1; }, 20s));
  const onscreen::tagDialogSeen& seen = reader.seen;
  EXPECT_TRUE(seen.seen);
  EXPECT_TRUE(seen.modal);
  EXPECT_EQ(seen.title, "About the kit");
  // Only the static text is listed: the labels of OK and Cancel are not among the texts.
  EXPECT_EQ(seen.texts, std::vector<wxString>{"Kit Version 1.0"});
  EXPECT_TRUE(seen.picture);
  EXPECT_TRUE(seen.okButton);
  EXPECT_TRUE(seen.closedByOk);
  EXPECT_EQ(results, std::vector<int>{wxID_OK});
  EXPECT_EQ(box.cancelPressed, 0);
}

TEST_F(DialogKindsTest, ABoxItsOkLeavesOpenIsClosedWithEscape) {
  CKitBox box(frame, true);
  wxButton* open = AddButton("Open", [&] { results.push_back(box.ShowModal()); });
  // Starts false, so the check below fails both when the callback never runs and when it runs
  // after the box has closed.
  bool openDuring = false;
  onscreen::CDialogReader reader(frame, [&] { openDuring = box.IsModal(); });
  guikit::ClickOn(open);
  ASSERT_TRUE(guikit::PumpUntil([this] { return results.size() == 1; }, 20s));
  EXPECT_TRUE(reader.seen.seen);
  EXPECT_TRUE(openDuring);
  EXPECT_TRUE(reader.seen.okButton);
  // OK was there but did not end the box, so the result is that of Cancel, pressed once.
  EXPECT_FALSE(reader.seen.closedByOk);
  EXPECT_EQ(results, std::vector<int>{wxID_CANCEL});
  EXPECT_EQ(box.cancelPressed, 1);
}

}  // namespace
