// The file chooser, a dialog of the window's own and the bell, met as a user
// meets them: each opened by a real click on a button, found on the screen,
// read, and answered with keys; what the window gets is what the keys chose.
#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/filedlg.h>
#include <wx/frame.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include <filesystem>
#include <fstream>

#include "GuiKit.h"
#include "OnScreenWindows.h"
#include "editor/services/dnd/WxTestEnv.h"

namespace {

namespace fs = std::filesystem;

class OnScreenWindowsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = fs::temp_directory_path() / ("kp-onscreen-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder / "inner");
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
    frame->Destroy();
    fs::remove_all(folder);
  }
  fs::path folder;
  wxFrame* frame = nullptr;
  wxButton *open = nullptr, *save = nullptr, *ask = nullptr;
  std::vector<std::string> chosen;
};

TEST_F(OnScreenWindowsTest, ATypedPathIsChosenAndEscapeCancels) {
  onscreen::CChooserAnswerer choosers;
  choosers.Then(onscreen::TypePath((folder / "inner" / "kept.db").string()));
  choosers.Then(onscreen::CancelChooser());
  choosers.Then(onscreen::TypePath((folder / "new.db").string()));
  guikit::ClickOn(open);
  guikit::ClickOn(open);
  guikit::ClickOn(save);
  ASSERT_TRUE(choosers.WaitFor(3));
  EXPECT_EQ(chosen, (std::vector<std::string>{(folder / "inner" / "kept.db").string(), "",
                                              (folder / "new.db").string()}));
  ASSERT_EQ(choosers.Seen().size(), 3u);
  const onscreen::tagChooserSeen& first = choosers.Seen()[0];
  EXPECT_TRUE(first.closed);
  EXPECT_EQ(first.title, "Pick a database");
  EXPECT_FALSE(first.save);
  EXPECT_EQ(first.folder, (folder / "inner").string());
  EXPECT_EQ(first.filters, "Databases (*.db)|*.db|Everything (*.*)|*.*|");
  EXPECT_EQ(first.filter, "Databases (*.db)");
  const onscreen::tagChooserSeen& third = choosers.Seen()[2];
  EXPECT_TRUE(third.save);
  EXPECT_EQ(third.name, "copy.db");
  EXPECT_EQ(third.folder, folder.string());
}

TEST_F(OnScreenWindowsTest, ADialogIsFoundByItsTitleAndTheBellIsHeard) {
  onscreen::CBellWatch bells;
  ASSERT_TRUE(bells.IsOpen());
  onscreen::CDialogWatch dialogs;
  dialogs.Then("Two texts", [](wxDialog* dialog) {
    wxWindow* field = nullptr;
    for (wxWindow* child : dialog->GetChildren())
      if (dynamic_cast<wxTextCtrl*>(child)) field = child;
    guikit::TypeInto(field, "typed");
    guikit::ClickOn(dialog->FindWindow(wxID_OK));
  });
  guikit::ClickOn(ask);
  ASSERT_TRUE(guikit::PumpUntil([this] { return !chosen.empty(); }, std::chrono::milliseconds(20000)));
  EXPECT_EQ(chosen, std::vector<std::string>{"typed"});
  EXPECT_EQ(dialogs.Met(), std::vector<std::string>{"Two texts"});
  EXPECT_EQ(bells.Take(), 1);
  EXPECT_EQ(bells.Take(), 0);
}

}  // namespace
