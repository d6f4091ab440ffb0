// The IR action dialog in real windows, worked with the pointer and the
// keyboard (X input events): a code
// learnt from the virtual remote goes into a button's new IR action and
// through the compiler into the binary; a cancelled learn frees the editor
// at once; a failing learn shows the library's text; a test press and
// release send and stop on the remote; typed codes are filtered.
#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/radiobut.h>
#include <wx/renderer.h>
#include <wx/textctrl.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "../../../platform/linkwell/RemoteTestUtil.h"
#include "../common/DialogSteps.h"
#include "../common/DialogTestUtil.h"
#include "IrGuiTestUtil.h"
#include "OnScreenBox.h"
#include "OnScreenWindows.h"
#include "ProgramRemote.h"
#include "dialogs/ircode/AliasDlg.h"
#include "dialogs/ircode/ExtenderDlgs.h"
#include "dialogs/ircode/IrCodeDialogs.h"
#include "dialogs/ircode/ProtocolSheet.h"
#include "dialogs/ircode/Rs232Dlg.h"
#include "dialogs/ircode/core/IrCodeTexts.h"
#include "editor/services/dnd/WxTestEnv.h"
#include "linkwell/Conversions.h"
#include "linkwell/VirtualRemote.h"
#include "markweave/Markweave.h"
#include "model/datamanager/DataManager.h"
#include "model/datamodel/ActionList.h"
#include "model/datamodel/AliasAction.h"
#include "model/datamodel/ButtonElement.h"
#include "model/datamodel/DeviceElement.h"
#include "model/datamodel/Enumerations.h"
#include "model/datamodel/ExtenderElement.h"
#include "model/datamodel/IrAction.h"
#include "model/datamodel/PageElement.h"
#include "model/undoredo/ButtonCommands.h"
#include "raycode/RayCode.h"

namespace {

using namespace irguitest;
using namespace std::chrono_literals;
using namespace ircode;
namespace fs = std::filesystem;

constexpr const char* kLearnt = "0000 0073 0000 0001 0020 0abc";

std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

wxString Text(wxWindow* dialog, int id) {
  auto* edit = dynamic_cast<wxTextCtrl*>(dialog->FindWindow(id));
  return edit ? edit->GetValue() : wxString("<none>");
}

// After a warning box the dialog, given the keyboard again as the window
// manager or a click on it gives it, has it on the OK button the user
// pressed, not lost.
void ExpectKeyboardBackOnOk(wxDialog* dialog) {
  guikit::Activate(dialog);
  wxWindow* ok = dialog->FindWindow(wxID_OK);
  ASSERT_NE(ok, nullptr);
  EXPECT_TRUE(guikit::PumpUntil([ok] { return wxWindow::FindFocus() == ok; },
                                std::chrono::milliseconds(2000)))
      << dialog->GetTitle();
}

std::vector<uint8_t> EcfOf(const std::string& text) {
  std::vector<uint8_t> inBuf(RAYCODE_OUTPUT_ROOM), outBuf(RAYCODE_OUTPUT_ROOM);
  IrData in{0, 0, inBuf.data()}, out{0, 0, outBuf.data()};
  if (ConvertFromString(text.c_str(), &in) != RAYCODE_OK) return {};
  if (ConvertToECF(&in, &out) != RAYCODE_OK) return {};
  return std::vector<uint8_t>(outBuf.begin(), outBuf.begin() + out.len);
}

void SaveScreenshot(wxWindow* window, const std::string& name) {
  window->Update();
  kptest::Pump(100);
  wxClientDC dc(window);
  const wxSize size = window->GetClientSize();
  wxBitmap bitmap(size);
  wxMemoryDC memory(bitmap);
  memory.Blit(0, 0, size.x, size.y, &dc, 0, 0);
  memory.SelectObject(wxNullBitmap);
  const fs::path dir = dlgtest::Home() / "artifacts";
  fs::create_directories(dir);
  EXPECT_TRUE(bitmap.ConvertToImage().SaveFile((dir / name).string(), wxBITMAP_TYPE_PNG));
}

class IrDialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    dlgtest::FreshRegistry();
    CEditorRegistry::SetRegistryValue("Last Selected IR Type", 1);
    folder = remotetest::UseProgramRemote();
    boxes.otherwise = onscreen::Escape();
    boxes.onShow = [this](const onscreen::tagBoxSeen& seen) {
      if (boxes.Waiting() == 0) ADD_FAILURE() << "a box nobody expected: " << seen.Whole();
    };
  }
  void TearDown() override {
    EXPECT_EQ(dialogs.Waiting(), 0u) << "a dialog that never showed";
    kptest::Pump();
  }
  // A code for the remote to learn: whole at once, also while a learn is
  // waiting for it.
  void Queue(const std::string& line) {
    const fs::path next = folder / "queue.next";
    lwtest::WriteFile(next, line + "\n");
    fs::rename(next, folder / linkwell::LW_LEARN_QUEUE_FILE);
  }
  std::string Log() { return lwtest::ReadFile(folder / linkwell::LW_IR_LOG_FILE); }
  // How often the learn or send box has shown.
  size_t WaitingBoxes() const {
    size_t count = 0;
    for (const std::string& title : dialogs.Met())
      if (title == TXT_BOX_LEARN_CAPTION || title == TXT_BOX_SEND_CAPTION) ++count;
    return count;
  }
  fs::path folder;
  // The dialogs are met on the screen by their titles, in the order they
  // open; a message box nobody expected is answered with Escape and fails
  // the test.
  onscreen::CDialogWatch dialogs;
  onscreen::CBoxAnswerer boxes;
};

TEST_F(IrDialogs, LearntCodeReachesTheButtonAndTheBinary) {
  CDataManager model;
  CDeviceElement* device = model.CreateDevice(true);
  model.AppendDevice(device);
  CPageElement* page = model.CreatePage();
  device->AddPage(page);
  CButtonElement* button = model.CreateButton();
  page->AddItem(button);

  CAddIRCodeDBDlg dialog;
  wxString shownCode, shownName, status;
  dlgtest::Meet(dialogs, "IR Code", [&](wxDialog* d) {
    Click(d, IDC_IR_LEARN);  // the box waits for the remote's key
    shownCode = Text(d, IDC_IR_CODE);
    shownName = Text(d, IDC_IR_NAME);
    status = Text(d, IDC_IR_STATUS);
    SaveScreenshot(d, "ir-dialog-own-code.png");
    ASSERT_TRUE(d->FindWindow(wxID_OK)->IsEnabled());
    Click(d, wxID_OK);
  });
  // A key of the remote pressed at the learner while the box shows: the
  // box ends by itself.
  dlgtest::Meet(dialogs, TXT_BOX_LEARN_CAPTION, [this](wxDialog*) { Queue(kLearnt); });
  ASSERT_EQ(dialog.ShowModal(), wxID_OK);
  EXPECT_EQ(WaitingBoxes(), 1u);
  CBasicIrCode expected;
  ASSERT_TRUE(expected.FromString(kLearnt));
  EXPECT_EQ(shownCode.utf8_string(), Upper(expected.ToString()));
  EXPECT_TRUE(dialog.GetCode().IsValid());
  EXPECT_EQ(shownName, TXT_LEARNT_NAME);
  EXPECT_EQ(status, TXT_LEARNT);
  EXPECT_FALSE(dialog.IsLearning());

  // As the actions page does: a new IR action, then the list command.
  CIrAction* action = model.CreateIrAction();
  dialog.StoreToAction(action);
  EXPECT_EQ(action->GetIrType(), IRCODE_IR);
  EXPECT_EQ(action->GetIrCode(), expected);
  EXPECT_EQ(action->GetName(), TXT_LEARNT_NAME);
  CButtonActionListCommand command(button, nullptr, {action}, false, "");
  ASSERT_TRUE(command.Execute());

#ifndef KP_HAVE_BINFORGE
  std::printf("skipped: libbinforge.so is not built\n");
#else
  const fs::path project = folder / "project";
  fs::create_directories(project);
  auto parser = CXmlParserFactory().CreateXmlParser(4, 1);
  ASSERT_TRUE(model.Save(project.string(), "PanelCraft.xml", parser.get(), true, "Kelvora Plus"))
      << model.GetLastFileError();
  // The compiler lies on this test's loader path.
  CDeviceCommunicator comm;
  std::string error;
  const fs::path binary = project / "default.bin";
  ASSERT_TRUE(comm.ConvertXmlToBin((project / "PanelCraft.xml").string(), binary.string(),
                                   "TX1400", error))
      << error;
  const std::string image = lwtest::ReadFile(binary);
  const std::vector<uint8_t> ecf = EcfOf(kLearnt);
  ASSERT_FALSE(ecf.empty());
  EXPECT_NE(image.find(std::string(ecf.begin(), ecf.end())), std::string::npos);
#endif
}

TEST_F(IrDialogs, CancelledLearnFreesTheDialogAtOnce) {
  CAddIRCodeDBDlg dialog;
  std::chrono::steady_clock::duration took{};
  bool learningAfter = true;
  wxString status;
  std::chrono::steady_clock::time_point cancelled{};
  dlgtest::Meet(dialogs, "IR Code", [&](wxDialog* d) {
    Click(d, IDC_IR_LEARN);  // nothing queued: the learn waits until cancelled
    // From the click on Cancel to the dialog being free again.
    took = std::chrono::steady_clock::now() - cancelled;
    learningAfter = dialog.IsLearning();
    status = Text(d, IDC_IR_STATUS);
    Click(d, wxID_CANCEL);
  });
  dlgtest::Meet(dialogs, TXT_BOX_LEARN_CAPTION, [&](wxDialog* box) {
    kptest::Pump(50);
    cancelled = std::chrono::steady_clock::now();
    Click(box, wxID_CANCEL);
  });
  dialog.ShowModal();
  EXPECT_EQ(WaitingBoxes(), 1u);
  EXPECT_LT(took, 1s);
  EXPECT_FALSE(learningAfter);
  EXPECT_EQ(status, TXT_LEARN_CANCELLED);
  EXPECT_EQ(Text(&dialog, IDC_IR_CODE), "");
}

TEST_F(IrDialogs, LearnFailureShowsTheLibrarysText) {
  lwtest::WriteFile(folder / linkwell::LW_FAULT_FILE, "Learn=-44,1,The remote's memory is full\n");
  CAddIRCodeDBDlg dialog;
  wxString status;
  dlgtest::Meet(dialogs, "IR Code", [&](wxDialog* d) {
    Click(d, IDC_IR_LEARN);
    status = Text(d, IDC_IR_STATUS);
    EXPECT_FALSE(d->FindWindow(wxID_OK)->IsEnabled());
    Click(d, wxID_CANCEL);
  });
  dialog.ShowModal();
  EXPECT_EQ(status, "The remote's memory is full");
}

TEST_F(IrDialogs, TestPressAndReleaseSendAndStop) {
  CDataManager model;
  struct Case {
    const char* name;
    bool isProtected;
    const char* want;
  };
  CBasicIrCode code;
  ASSERT_TRUE(code.FromString(kLearnt));
  for (const Case& c : {Case{"own code", false, nullptr}, Case{"protected", true, nullptr}}) {
    SCOPED_TRACE(c.name);
    lwtest::WriteFile(folder / linkwell::LW_IR_LOG_FILE, "");
    std::unique_ptr<CIrAction> action(model.CreateIrAction());
    action->SetIrType(IRCODE_IR);
    action->SetProtected(c.isProtected);
    if (c.isProtected)
      action->SetProtectedCode("PROTECTED-9F");
    else
      action->SetIrCode(code);
    CAddIRCodeDBDlg dialog;
    dialog.LoadFromAction(action.get());
    wxString shown;
    dlgtest::Meet(dialogs, "IR Code", [&](wxDialog* d) {
      shown = Text(d, IDC_IR_CODE);
      Mouse(d, wxEVT_LEFT_DOWN);
      kptest::Pump(400);  // past the 250 ms minimum
      Mouse(d, wxEVT_LEFT_UP);
      kptest::Pump(100);
      Click(d, wxID_CANCEL);
    });
    dialog.ShowModal();
    if (c.isProtected) {
      EXPECT_EQ(shown, TXT_DATABASE_CODE);
      EXPECT_EQ(Log(), "SENDPROTECTED PROTECTED-9F\nSTOP\n");
    } else {
      EXPECT_EQ(shown.utf8_string(), Upper(code.ToString()));
      EXPECT_EQ(Log(), "SEND " + code.ToString() + "\nSTOP\n");
    }
  }
}

// A quick click with a 2.5 s duration: the send box shows until the time is
// over, and the code is stopped then.
TEST_F(IrDialogs, EarlyReleaseShowsTheSendBoxUntilTheDurationEnds) {
  CDataManager model;
  CBasicIrCode code;
  ASSERT_TRUE(code.FromString(kLearnt));
  std::unique_ptr<CIrAction> action(model.CreateIrAction());
  action->SetIrType(IRCODE_IR);
  action->SetIrCode(code);
  action->SetDuration(tagIrDuration{IRDURATION_DURATION, 600});
  CAddIRCodeDBDlg dialog;
  dialog.LoadFromAction(action.get());
  std::string logWhileBox;
  std::chrono::steady_clock::duration held{};
  dlgtest::Meet(dialogs, "IR Code", [&](wxDialog* d) {
    const auto before = std::chrono::steady_clock::now();
    Mouse(d, wxEVT_LEFT_DOWN);
    kptest::Pump(50);
    Mouse(d, wxEVT_LEFT_UP);  // the box runs modally until the timer ends it
    kptest::Pump(100);
    held = std::chrono::steady_clock::now() - before;
    Click(d, wxID_CANCEL);
  });
  // Read while the box is on the screen; it ends by itself.
  dlgtest::Meet(dialogs, TXT_BOX_SEND_CAPTION, [&](wxDialog*) { logWhileBox = Log(); });
  dialog.ShowModal();
  EXPECT_EQ(WaitingBoxes(), 1u);
  EXPECT_EQ(logWhileBox, "SEND " + code.ToString() + "\n");
  EXPECT_EQ(Log(), "SEND " + code.ToString() + "\nSTOP\n");
  EXPECT_GE(held, 550ms);
}

TEST_F(IrDialogs, TypedCodeIsFilteredAndGrouped) {
  CAddIRCodeDBDlg dialog;
  std::vector<std::pair<wxString, long>> seen;
  dlgtest::Meet(dialogs, "IR Code", [&](wxDialog* d) {
    SaveScreenshot(d, "ir-dialog-database.png");
    ChooseRadio(d, IDC_IR_MODE_OWN);
    auto* edit = dynamic_cast<wxTextCtrl*>(d->FindWindow(IDC_IR_CODE));
    ASSERT_NE(edit, nullptr);
    guikit::ClickOn(edit);
    for (const char* key : {"0", "0", "0", "0", "0", "a", "7"}) {
      guikit::Type(key);
      seen.emplace_back(edit->GetValue(), edit->GetInsertionPoint());
    }
    EXPECT_TRUE(d->FindWindow(wxID_OK)->IsEnabled());
    Click(d, wxID_CANCEL);
  });
  dialog.ShowModal();
  ASSERT_EQ(seen.size(), 7u);
  EXPECT_EQ(seen[4].first, "0000 0");
  EXPECT_EQ(seen[4].second, 6);
  EXPECT_EQ(seen[5].first, "0000 0");  // a small letter is refused
  EXPECT_EQ(seen[5].second, 6);
  EXPECT_EQ(seen[6].first, "0000 07");
  EXPECT_EQ(seen[6].second, 7);
}

// Protocol values: out-of-range values are listed in one warning and the
// sheet stays; good values give the code and its name.
TEST_F(IrDialogs, ProtocolValuesBuildTheCode) {
  CAddIRCodeDBDlg dialog;
  wxString code, name;
  dlgtest::Meet(dialogs, "IR Code", [&](wxDialog* d) {
    Click(d, IDC_IR_PROTOCOL);  // the sheet runs within the click
    code = Text(d, IDC_IR_CODE);
    name = Text(d, IDC_IR_NAME);
    EXPECT_TRUE(d->FindWindow(wxID_OK)->IsEnabled());
    Click(d, wxID_OK);
  });
  dlgtest::Meet(dialogs, "IR Code from Protocol Values", [&](wxDialog* sheet) {
    auto* system = dynamic_cast<wxTextCtrl*>(sheet->FindWindow(IDC_RC_SYSTEM));
    auto* command = dynamic_cast<wxTextCtrl*>(sheet->FindWindow(IDC_RC_COMMAND));
    ASSERT_TRUE(system && command);
    guikit::TypeInto(system, "40");
    guikit::TypeInto(command, "300");
    boxes.Then(onscreen::Return());
    Click(sheet, wxID_OK);
    ASSERT_TRUE(boxes.WaitFor(1));
    ASSERT_EQ(boxes.Seen().size(), 1u);
    const std::string warning = boxes.Seen()[0].Whole();
    EXPECT_NE(warning.find("0 and 31"), std::string::npos) << warning;
    EXPECT_NE(warning.find("0 and 127"), std::string::npos) << warning;
    EXPECT_TRUE(sheet->IsModal());
    ExpectKeyboardBackOnOk(sheet);
    guikit::TypeInto(system, "5");
    guikit::TypeInto(command, "12");
    Click(sheet, wxID_OK);
  });
  ASSERT_EQ(dialog.ShowModal(), wxID_OK);
  EXPECT_EQ(code, "5000 0000 0000 0001 0005 000C");
  EXPECT_EQ(name, "RC5 5 12");
  EXPECT_EQ(dialog.GetMode(), 1);
}

// The tree item whose text starts with the given text.
wxTreeItemId FindItem(wxTreeCtrl* tree, const wxTreeItemId& from, const wxString& text) {
  wxTreeItemIdValue cookie;
  for (wxTreeItemId c = tree->GetFirstChild(from, cookie); c.IsOk();
       c = tree->GetNextChild(from, cookie)) {
    if (tree->GetItemText(c).StartsWith(text)) return c;
    if (wxTreeItemId found = FindItem(tree, c, text); found.IsOk()) return found;
  }
  return {};
}

void ChooseItem(wxDialog* d, const wxString& text, bool doubleClick) {
  auto* tree = dynamic_cast<wxTreeCtrl*>(d->FindWindow(IDC_ALIAS_TREE));
  ASSERT_NE(tree, nullptr);
  const wxTreeItemId item = FindItem(tree, tree->GetRootItem(), text);
  ASSERT_TRUE(item.IsOk()) << text;
  if (doubleClick) {
    guikit::DoubleClickItem(tree, item);
  } else {
    guikit::ClickItem(tree, item);
    EXPECT_EQ(tree->GetSelection(), item) << text;
    Click(d, wxID_OK);
  }
}

// Jump and alias targets chosen in the tree: a DOT page and the button
// being edited are refused with a message, a page or another button is
// taken, and the next dialog opens on the target chosen last.
TEST_F(IrDialogs, JumpAndAliasTargetsFromTheTree) {
  CDataManager model;
  CDeviceElement* tv = model.CreateDevice(true);
  tv->SetLabel("TV");
  model.AppendDevice(tv);
  auto page = [&](const char* label, int type) {
    CPageElement* p = model.CreatePage();
    p->SetLabel(label);
    tv->AddPage(p);
    p->SetPageType(type);
    return p;
  };
  CPageElement* main = page("Main", PAGETYPE_NORMAL);
  page("Dot", PAGETYPE_DOT);
  CButtonElement* edited = model.CreateButton();
  edited->SetLabel("Edited");
  main->AddItem(edited);
  CButtonElement* other = model.CreateButton();
  other->SetLabel("Other\nline");
  main->AddItem(other);

  CCreateAliasDlg jump(ALIASMODE_JUMP, &model, edited);
  dlgtest::Meet(dialogs, "Jump", [&](wxDialog* d) {
    boxes.Then(onscreen::Return());
    ChooseItem(d, "Dot", false);
    ASSERT_TRUE(boxes.WaitFor(1));
    ASSERT_EQ(boxes.Seen().size(), 1u);
    EXPECT_EQ(boxes.Seen()[0].Whole(), TXT_JUMP_NEEDS_PAGE);
    ExpectKeyboardBackOnOk(d);
    ChooseItem(d, "Main", true);
  });
  ASSERT_EQ(jump.ShowModal(), wxID_OK);
  std::unique_ptr<CAliasAction> action(model.CreateAliasAction());
  jump.StoreToAction(action.get());
  EXPECT_EQ(action->GetAliasType(), ALIAS_JUMP);
  EXPECT_EQ(action->GetTargetPage(), main);

  CCreateAliasDlg alias(ALIASMODE_ALIAS, &model, edited);
  wxString shownOther;
  dlgtest::Meet(dialogs, "Alias", [&](wxDialog* d) {
    boxes.Then(onscreen::Return());
    ChooseItem(d, "Edited", false);
    ASSERT_TRUE(boxes.WaitFor(2));
    ASSERT_EQ(boxes.Seen().size(), 2u);
    EXPECT_EQ(boxes.Seen()[1].Whole(), TXT_ALIAS_NEEDS_TARGET);
    ExpectKeyboardBackOnOk(d);
    auto* tree = dynamic_cast<wxTreeCtrl*>(d->FindWindow(IDC_ALIAS_TREE));
    shownOther = tree->GetItemText(FindItem(tree, tree->GetRootItem(), "Other"));
    ChooseItem(d, "Other", false);
  });
  ASSERT_EQ(alias.ShowModal(), wxID_OK);
  EXPECT_EQ(shownOther, "Other line");
  std::unique_ptr<CAliasAction> aliasAction(model.CreateAliasAction());
  alias.StoreToAction(aliasAction.get());
  EXPECT_EQ(aliasAction->GetAliasType(), ALIAS_BUTTON);
  EXPECT_EQ(aliasAction->GetButton(), other);

  // A new alias opens on the button chosen last.
  CCreateAliasDlg next(ALIASMODE_ALIAS, &model, edited);
  wxString selected;
  dlgtest::Meet(dialogs, "Alias", [&](wxDialog* d) {
    auto* tree = dynamic_cast<wxTreeCtrl*>(d->FindWindow(IDC_ALIAS_TREE));
    selected = tree->GetItemText(tree->GetSelection());
    Click(d, wxID_CANCEL);
  });
  next.ShowModal();
  EXPECT_EQ(selected, "Other line");
}

// RS-232 for a new user (no stored serial settings): 9600 baud and 8 data
// bits are shown and stored, not codes 1 and 1; a hexadecimal command typed
// in small letters shows in capitals, grouped in pairs; with no advanced
// extender only "Select One" is offered.
TEST_F(IrDialogs, Rs232ForANewUserStoresRealSettings) {
  CDataManager model;
  CAddRs232Dlg dialog(&model);
  std::vector<std::string> extenders;
  wxString baud, bits, hex;
  dlgtest::Meet(dialogs, "RS-232 Command", [&](wxDialog* d) {
    auto* combo = dynamic_cast<wxChoice*>(d->FindWindow(IDC_RS232_EXTENDER));
    for (unsigned i = 0; i < combo->GetCount(); ++i)
      extenders.push_back(combo->GetString(i).utf8_string());
    baud = dynamic_cast<wxChoice*>(d->FindWindow(IDC_RS232_BAUD))->GetStringSelection();
    bits = dynamic_cast<wxChoice*>(d->FindWindow(IDC_RS232_DATABITS))->GetStringSelection();
    EXPECT_FALSE(d->FindWindow(wxID_OK)->IsEnabled());
    ChooseRadio(d, IDC_RS232_HEX_MODE);
    auto* edit = dynamic_cast<wxTextCtrl*>(d->FindWindow(IDC_RS232_HEX));
    guikit::ClickOn(edit);
    for (const char* key : {"0", "d", "0", "a", "g"}) guikit::Type(key);
    hex = edit->GetValue();
    EXPECT_TRUE(d->FindWindow(wxID_OK)->IsEnabled());
    Click(d, wxID_OK);
  });
  ASSERT_EQ(dialog.ShowModal(), wxID_OK);
  EXPECT_EQ(extenders, std::vector<std::string>{std::string(TXT_SELECT_ONE)});
  EXPECT_EQ(baud, "9600");
  EXPECT_EQ(bits, "8");
  EXPECT_EQ(hex, "0D 0A");
  std::unique_ptr<CRs232Action> action(model.CreateRs232Action());
  dialog.StoreToAction(action.get());
  EXPECT_EQ(action->GetBaudRate(), 4);
  EXPECT_EQ(action->GetDataBits(), 3);
  EXPECT_EQ(action->GetStopBits(), 0);
  EXPECT_EQ(action->GetCommandType(), 1);
  EXPECT_EQ(action->GetCommand(), "0D 0A");
  EXPECT_EQ(CEditorRegistry::GetRegistryValue("RS232 Baud Rate"), 4u);
}

// A click on the check box at the start of a list row.
void ClickCheckBox(wxListCtrl* list, long row) {
  wxRect rect;
  ASSERT_TRUE(list->GetItemRect(row, rect));
  const wxSize box = wxRendererNative::Get().GetCheckBoxSize(list);
  guikit::ClickAt(list, {5 + box.x / 2, rect.y + rect.height / 2});
  guikit::Pump(std::chrono::milliseconds(400));  // the next click is not a double click
}

// Relay: advanced extenders listed by number; checking a second one
// unchecks the first, unchecking the only checked one disables OK; the
// chosen extender, port and state are stored.
TEST_F(IrDialogs, RelayKeepsOneExtenderChecked) {
  CDataManager model;
  auto extender = [&](int number, int type, const char* name) {
    CExtenderElement* e = model.CreateExtender(false);
    e->SetIdentifier(number);
    e->SetExtenderType(type);
    e->SetName(name);
    for (int p = 1; p <= 2; ++p) e->AddPort(tagExtenderPort{EXTENDERPORT_RELAY, p});
    model.AppendExtender(e);
    return e;
  };
  CExtenderElement* second = extender(7, EXTENDER_ADVANCED, "Rack");
  extender(3, EXTENDER_BASIC, "Basic");
  CExtenderElement* first = extender(2, EXTENDER_ADVANCED, "Cabinet");
  CAddRelayDlg dialog(&model);
  std::vector<std::string> rows;
  std::vector<bool> afterSecond;
  bool okAfterUncheck = true;
  dlgtest::Meet(dialogs, "Relay", [&](wxDialog* d) {
    auto* list = dynamic_cast<wxListCtrl*>(d->FindWindow(IDC_RELAY_LIST));
    ASSERT_NE(list, nullptr);
    for (int r = 0; r < list->GetItemCount(); ++r)
      rows.push_back(list->GetItemText(r).utf8_string());
    EXPECT_FALSE(d->FindWindow(wxID_OK)->IsEnabled());
    ClickCheckBox(list, 0);
    EXPECT_TRUE(list->IsItemChecked(0));
    EXPECT_TRUE(d->FindWindow(wxID_OK)->IsEnabled());
    ClickCheckBox(list, 1);
    for (int r = 0; r < list->GetItemCount(); ++r) afterSecond.push_back(list->IsItemChecked(r));
    ClickCheckBox(list, 1);
    EXPECT_FALSE(list->IsItemChecked(1));
    okAfterUncheck = d->FindWindow(wxID_OK)->IsEnabled();
    ClickCheckBox(list, 0);
    Select(d, IDC_RELAY_PORT, "Relay Port 2");
    ChooseRadio(d, IDC_RELAY_TOGGLE);
    Click(d, wxID_OK);
  });
  ASSERT_EQ(dialog.ShowModal(), wxID_OK);
  EXPECT_EQ(rows, (std::vector<std::string>{"Cabinet", "Rack"}));
  EXPECT_EQ(afterSecond, (std::vector<bool>{false, true}));
  EXPECT_FALSE(okAfterUncheck);
  std::unique_ptr<CRelayAction> action(model.CreateRelayAction());
  dialog.StoreToAction(action.get());
  EXPECT_EQ(action->GetExtender(), first);
  EXPECT_NE(action->GetExtender(), second);
  EXPECT_EQ(action->GetPort().number, 2);
  EXPECT_EQ(action->GetRelayState().state, 2);
  action->SetExtender(nullptr);
}

// Power sense: the device's extender is named, its power-sense ports are
// offered, and the chosen port and condition are stored.
TEST_F(IrDialogs, PowerSenseTakesThePortAndCondition) {
  CDataManager model;
  CExtenderElement* extender = model.CreateExtender(false);
  extender->SetName("Cabinet");
  for (int p = 1; p <= 4; ++p) extender->AddPort(tagExtenderPort{EXTENDERPORT_POWERSENSE, p});
  extender->AddPort(tagExtenderPort{EXTENDERPORT_RELAY, 1});
  model.AppendExtender(extender);
  CDeviceElement* device = model.CreateDevice(true);
  model.AppendDevice(device);
  device->SetExtender(extender);
  std::unique_ptr<CPowerSenseAction> action(model.CreatePowerSenseAction());
  action->SetPort(tagExtenderPort{EXTENDERPORT_POWERSENSE, 2});
  action->SetCondition(1);
  CAddPowerSenseDlg dialog(device);
  dialog.LoadFromAction(action.get());
  wxString name, shownPort;
  std::vector<std::string> ports;
  dlgtest::Meet(dialogs, "Power Sense", [&](wxDialog* d) {
    name = Text(d, IDC_SENSE_EXTENDER);
    ports = Entries(d, IDC_SENSE_PORT);
    shownPort = dynamic_cast<wxChoice*>(d->FindWindow(IDC_SENSE_PORT))->GetStringSelection();
    EXPECT_TRUE(dynamic_cast<wxRadioButton*>(d->FindWindow(IDC_SENSE_OFF))->GetValue());
    Select(d, IDC_SENSE_PORT, "Power Sense Port 4");
    ChooseRadio(d, IDC_SENSE_ON);
    Click(d, wxID_OK);
  });
  ASSERT_EQ(dialog.ShowModal(), wxID_OK);
  EXPECT_EQ(name, "Cabinet");
  EXPECT_EQ(ports.size(), 4u);
  EXPECT_EQ(shownPort, "Power Sense Port 2");
  dialog.StoreToAction(action.get());
  EXPECT_EQ(action->GetPort().number, 4);
  EXPECT_EQ(action->GetPort().kind, EXTENDERPORT_POWERSENSE);
  EXPECT_EQ(action->GetCondition(), 0);
  device->SetExtender(nullptr);
}

}  // namespace
