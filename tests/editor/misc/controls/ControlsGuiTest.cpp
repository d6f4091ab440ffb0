// The control subclasses in real windows: typed and pasted text, Enter to
// the next field, port rows and hard keys reporting to their parent, the IR
// test button with its real timer, and the picture control's placement.
#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/mstream.h>
#include <wx/panel.h>
#include <wx/uiaction.h>

#include <utility>
#include <vector>

#include "GuiKit.h"
#include "editor/services/dnd/WxTestEnv.h"
#include "misc/controls/AppMessage.h"
#include "misc/controls/EditorEdits.h"
#include "misc/controls/ImageStatic.h"
#include "misc/controls/PortControls.h"
#include "misc/controls/TestIRButton.h"
#include "model/datamodel/Enumerations.h"
#include "model/datamodel/ImageSource.h"

namespace {

using Message = std::pair<int, long>;

// A parent that records the private messages its controls post.
class CRecordingPanel : public wxPanel {
 public:
  explicit CRecordingPanel(wxWindow* parent) : wxPanel(parent) {
    Bind(kpEVT_APP_MESSAGE, [this](CAppMessageEvent& e) {
      messages.push_back({e.GetMessage(), e.GetWParam()});
    });
  }
  std::vector<Message> messages;
};

class CPasteFloatEdit : public CFloatEdit {
 public:
  using CFloatEdit::CFloatEdit;
  wxString clipboard;
  bool hasText = true;

 protected:
  bool ReadClipboardText(wxString& text) override {
    text = clipboard;
    return hasText;
  }
};

class CPasteScriptEdit : public CScriptRichEditCtrl {
 public:
  using CScriptRichEditCtrl::CScriptRichEditCtrl;
  wxString clipboard;
  bool hasUnicode = false;

 protected:
  bool ReadClipboardUnicodeText(wxString& text) override {
    text = clipboard;
    return hasUnicode;
  }
};

class ControlsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    frame = new wxFrame(nullptr, wxID_ANY, "controls", wxPoint(0, 0), wxSize(500, 400));
    panel = new CRecordingPanel(frame);
    frame->Show();
    kptest::Pump();
  }
  void TearDown() override {
    frame->Destroy();
    kptest::Pump();
  }
  void Show() {
    frame->Layout();
    frame->Refresh();
    frame->Update();
    kptest::Pump(60);
  }

  wxFrame* frame = nullptr;
  CRecordingPanel* panel = nullptr;
};

// A field's text selected with the keys, as a user does: from the start,
// `from` characters right, then `count` more with Shift held.
void SelectWithKeys(int from, int count) {
  guikit::Key(WXK_HOME, wxMOD_CONTROL);
  for (int i = 0; i < from; ++i) guikit::Key(WXK_RIGHT);
  for (int i = 0; i < count; ++i) guikit::Key(WXK_RIGHT, wxMOD_SHIFT);
}

TEST_F(ControlsTest, DecimalEditFiltersTypingAndPasting) {
  auto* edit = new CPasteFloatEdit(panel, wxID_ANY, "", wxPoint(10, 10), wxSize(120, -1));
  Show();
  guikit::ClickOn(edit);
  ASSERT_EQ(wxWindow::FindFocus(), edit);
  guikit::Type("1.2.3");
  EXPECT_EQ(edit->GetValue(), "1.23");
  EXPECT_TRUE(edit->HasPoint());

  // Pasting a number with a point over the selection that holds the only
  // point goes through; anywhere else it is refused.
  guikit::TypeInto(edit, "12.5");
  ASSERT_EQ(edit->GetValue(), "12.5");
  SelectWithKeys(2, 1);
  edit->clipboard = "0.7";
  guikit::Key('V', wxMOD_CONTROL);
  EXPECT_EQ(edit->GetValue(), "120.75");
  SelectWithKeys(0, 1);
  edit->clipboard = "3.4";
  guikit::Key('V', wxMOD_CONTROL);
  EXPECT_EQ(edit->GetValue(), "120.75");
  edit->hasText = false;
  SelectWithKeys(0, 0);
  guikit::Key('V', wxMOD_CONTROL);
  EXPECT_EQ(edit->GetValue(), "120.75");
}

TEST_F(ControlsTest, EnterMovesToTheNextField) {
  auto* first = new CEditorEdit(panel, wxID_ANY, "", wxPoint(10, 10), wxSize(100, -1));
  auto* second = new wxTextCtrl(panel, wxID_ANY, "", wxPoint(10, 50), wxSize(100, -1));
  Show();
  guikit::ClickOn(first);
  ASSERT_EQ(wxWindow::FindFocus(), first);
  guikit::Key(WXK_RETURN);
  EXPECT_EQ(wxWindow::FindFocus(), second);
  EXPECT_EQ(first->GetValue(), "");
  // What is typed next goes to the second field.
  guikit::Type("7");
  EXPECT_EQ(second->GetValue(), "7");
  EXPECT_EQ(first->GetValue(), "");
}

TEST_F(ControlsTest, ScriptEditPastesOnlyUnicodeText) {
  auto* edit = new CPasteScriptEdit(panel, wxID_ANY, "Jump Home", wxPoint(10, 10), wxSize(200, 80));
  Show();
  guikit::ClickOn(edit);
  ASSERT_EQ(wxWindow::FindFocus(), edit);
  SelectWithKeys(5, 4);
  long from = 0, to = 0;
  edit->GetSelection(&from, &to);
  ASSERT_EQ(from, 5);
  ASSERT_EQ(to, 9);
  edit->clipboard = "Away";
  edit->hasUnicode = false;  // only ANSI text on the clipboard
  guikit::Key('V', wxMOD_CONTROL);
  EXPECT_EQ(edit->GetValue(), "Jump Home");
  edit->hasUnicode = true;
  guikit::Key('V', wxMOD_CONTROL);
  EXPECT_EQ(edit->GetValue(), "Jump Away");
}

TEST_F(ControlsTest, PortRowsReportThePickedPort) {
  auto* ports = new CExtenderStatic(panel, wxID_ANY, wxPoint(0, 0), wxSize(400, 80));
  ports->AddPortRow(PORTKIND_IR, 3, 1, true);
  ports->AddPortRow(PORTKIND_RELAY, 2, 0, false);
  Show();
  ASSERT_EQ(ports->GetButtons().size(), 5u);
  EXPECT_EQ(ports->GetLabels().size(), 7u);  // two row labels and five numbers
  EXPECT_EQ(ports->GetButtons()[1]->GetPosition(), wxPoint(40, 45));

  // Clicks far enough apart not to make a double click.
  auto click = [](wxWindow* window) {
    guikit::ClickOn(window);
    guikit::Pump(std::chrono::milliseconds(500));
  };
  // A disabled port does nothing.
  click(ports->GetButtons()[3]);
  kptest::Pump();
  EXPECT_TRUE(panel->messages.empty());
  // Port 2 of the IR row: selected, the others not, 2 reported.
  click(ports->GetButtons()[1]);
  kptest::Pump();
  EXPECT_EQ(panel->messages, (std::vector<Message>{{0x8013, 2}}));
  EXPECT_EQ(ports->GetSelectedNumber(), 2);
  EXPECT_EQ(ports->GetButtons()[0]->GetState(), PORTSTATE_NOT_SELECTED);
  EXPECT_EQ(ports->GetButtons()[1]->GetState(), PORTSTATE_SELECTED);
  EXPECT_EQ(ports->GetButtons()[3]->GetState(), PORTSTATE_DISABLED);

  ports->SelectPort(PORTKIND_IR, 3);
  kptest::Pump();
  EXPECT_EQ(ports->GetButtons()[2]->GetState(), PORTSTATE_SELECTED);
  EXPECT_EQ(panel->messages.size(), 1u);  // selecting in code reports nothing

  ports->RemoveAllPorts();
  kptest::Pump();
  EXPECT_TRUE(ports->GetButtons().empty());
  ports->AddPortRow(PORTKIND_RS232, 1, 1, true);
  EXPECT_EQ(ports->GetButtons()[0]->GetPosition(), wxPoint(10, 45));
  Show();
}

TEST_F(ControlsTest, HardKeyClicksAndDoubleClicks) {
  auto* key = new CHardKeyStatic(500, 501);
  ASSERT_TRUE(key->Create(panel, wxID_ANY, wxPoint(20, 20)));
  key->SetKeyId(42);
  Show();
  // A press reports a click; the second press of a double click is the
  // double click, reported only when enabled.
  guikit::ClickOn(key);
  guikit::Pump(std::chrono::milliseconds(500));
  EXPECT_EQ(panel->messages, (std::vector<Message>{{0x8010, 42}}));
  guikit::DoubleClickAt(key, guikit::Centre(key));
  guikit::Pump(
      std::chrono::milliseconds(1000));  // the next double click is not taken for a triple one
  EXPECT_EQ(panel->messages, (std::vector<Message>{{0x8010, 42}, {0x8010, 42}}));
  panel->messages.clear();
  key->SetDoubleClickEnabled(true);
  guikit::DoubleClickAt(key, guikit::Centre(key));
  guikit::Pump(std::chrono::milliseconds(100));
  EXPECT_EQ(panel->messages, (std::vector<Message>{{0x8010, 42}, {0x8011, 42}}));
  key->SetSelected(true);
  EXPECT_TRUE(key->IsSelected());
  Show();
}

class COwner : public ITestIRButtonOwner {
 public:
  explicit COwner(wxWindow* window) : m_window(window) {}
  wxWindow* GetOwnerWindow() override { return m_window; }
  int GetTestDuration() override { return duration; }
  int duration = 0;

 private:
  wxWindow* m_window;
};

TEST_F(ControlsTest, TestButtonReportsToItsOwnerWithItsTimer) {
  auto* button = new CTestIRButton(panel, wxID_ANY, "Test", wxPoint(10, 10));
  wxPanel* other = new CRecordingPanel(frame);
  COwner page(panel);
  COwner dialog(other);
  button->SetOwnerDialog(&dialog);
  button->SetOwnerPage(&page);  // the page is the owner now
  page.duration = 150;
  Show();

  // As the owner does: on 0x8007 it starts the timed send.
  panel->Bind(kpEVT_APP_MESSAGE, [button](CAppMessageEvent& e) {
    if (e.GetMessage() == 0x8007) button->StartDurationTimer();
    e.Skip();
  });
  guikit::PressAt(button, guikit::Centre(button));
  EXPECT_TRUE(button->IsTimedSendRunning());
  guikit::Release();
  guikit::Pump(std::chrono::milliseconds(400));  // the real timer ends the timed send
  EXPECT_EQ(panel->messages,
            (std::vector<Message>{{0x8007, 0}, {0x800A, 0}, {0x8009, 0}, {0x800B, 0}}));
  EXPECT_TRUE(static_cast<CRecordingPanel*>(other)->messages.empty());
  EXPECT_FALSE(button->IsTimedSendRunning());
}

std::vector<std::uint8_t> PngBytes(int width, int height) {
  wxImage image(width, height);
  image.SetRGB(wxRect(0, 0, width, height), 200, 30, 30);
  wxMemoryOutputStream out;
  image.SaveFile(out, wxBITMAP_TYPE_PNG);
  std::vector<std::uint8_t> bytes(out.GetSize());
  out.CopyTo(bytes.data(), bytes.size());
  return bytes;
}

TEST_F(ControlsTest, PictureIsShrunkOrKeptAndCaptionGoesWithANewImage) {
  auto* preview = new CImageStatic(panel, wxID_ANY, wxPoint(0, 0), wxSize(100, 50));
  Show();
  CImageSource large;
  ASSERT_TRUE(large.LoadFromBytes(PngBytes(400, 100)));
  CImageSource small;
  ASSERT_TRUE(small.LoadFromBytes(PngBytes(20, 10)));

  EXPECT_EQ(preview->GetPictureRect(), tagCtlRect{});  // nothing to draw
  preview->SetCaption("caption");
  preview->SetImage(&large);
  EXPECT_EQ(preview->GetCaption(), "");
  const tagCtlRect shrunk = preview->GetPictureRect();
  EXPECT_EQ(shrunk.Width(), 100);
  EXPECT_EQ(shrunk.Height(), 25);
  preview->SetImage(&small);
  preview->SetCaption("a caption much too long to fit into the control at all");
  preview->SetFrame(true);
  EXPECT_EQ(preview->GetPictureRect(), (tagCtlRect{40, 20, 60, 30}));
  Show();  // paints picture, frame and caption

  tagTransparency colour;
  colour.kind = TRANSPARENCY_COLOR;
  colour.color = tagColor(255, 200, 30, 30);
  const wxImage transparent = DecodeImageSource(small, colour);
  ASSERT_TRUE(transparent.HasAlpha());
  EXPECT_EQ(transparent.GetAlpha(3, 3), 0);
  tagTransparency none;
  EXPECT_FALSE(DecodeImageSource(small, none).HasAlpha());
}

}  // namespace
