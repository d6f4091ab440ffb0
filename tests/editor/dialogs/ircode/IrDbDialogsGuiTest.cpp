// The windows that read My Database, over a database file of the test's own:
// the device functions window (lists, pointing at a device, its position
// across a restart; a function dragged onto a button is tested in the
// running editor, IrDbDialogsEditorGuiTest.cpp), the device model
// dialog (adding a brand it does not know, the new-brand dialog) and the IR
// action dialog's database side (test press, choosing a function).
#include <gtest/gtest.h>
#include <wx/choice.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <functional>
#include <string>
#include <vector>

#include "../../../platform/linkwell/RemoteTestUtil.h"
#include "../../database/DbTestUtil.h"
#include "../common/DialogSteps.h"
#include "../common/DialogTestUtil.h"
#include "IrGuiTestUtil.h"
#include "OnScreenBox.h"
#include "OnScreenWindows.h"
#include "ProgramRemote.h"
#include "database/ui/DbAddNewItemDlg.h"
#include "dialogs/ircode/ChannelMacroDlg.h"
#include "dialogs/ircode/DeviceDialogs.h"
#include "dialogs/ircode/IrCodeDialogs.h"
#include "dialogs/ircode/core/IrCodeTexts.h"
#include "editor/services/dnd/WxTestEnv.h"
#include "linkwell/VirtualRemote.h"
#include "model/datamanager/DataManager.h"
#include "model/datamodel/ActionList.h"
#include "model/datamodel/Enumerations.h"
#include "model/datamodel/IrAction.h"

namespace {

using namespace irguitest;
using namespace ircode;
using namespace std::chrono_literals;

constexpr const char* kPowerCode = "5000 0000 0000 0001 0001 000c";

class IrDbDialogs : public dbtest::CDbFixture {
 protected:
  void SetUp() override {
    dbtest::CDbFixture::SetUp();
    dlgtest::FreshRegistry();
    boxes.otherwise = onscreen::Escape();
    boxes.onShow = [this](const onscreen::tagBoxSeen& seen) {
      if (boxes.Waiting() == 0) ADD_FAILURE() << "a box nobody expected: " << seen.Whole();
    };
    db = Open(false);
    ASSERT_EQ(db->AddToMyDB("1", "Alpha", "TV", "K1"), 1);
    ASSERT_EQ(db->AddToMyDB("5", "Alpha", "TV", "Empty"), 1);
    ASSERT_EQ(db->AddToMyDB("2", "Alpha", "DVD", "X-TV2"), 1);
    ASSERT_EQ(db->AddToMyDB("3", "Beta", "TV", "B7"), 1);
    remote = remotetest::UseProgramRemote();
  }
  void TearDown() override {
    EXPECT_EQ(dialogs.Waiting(), 0u) << "a dialog that never showed";
    CDeviceFunctionsDlg::DestroyInstance();
    kptest::Pump();
    dbtest::CDbFixture::TearDown();
  }
  std::string Log() { return lwtest::ReadFile(remote / linkwell::LW_IR_LOG_FILE); }
  irdb::CEditorDB* db = nullptr;
  std::filesystem::path remote;
  // The dialogs are met on the screen by their titles, in the order they
  // open; a message box nobody expected is answered with Escape and fails
  // the test.
  onscreen::CDialogWatch dialogs;
  onscreen::CBoxAnswerer boxes;
};

TEST_F(IrDbDialogs, FunctionsWindowFollowsTheDeviceAndRefillsOnlyWhatChanged) {
  CDeviceFunctionsDlg* window = CDeviceFunctionsDlg::GetInstance();
  EXPECT_EQ(CDeviceFunctionsDlg::GetInstance(), window);
  EXPECT_FALSE(window->IsVisible());
  window->SelectModel("alpha", "tv", "K1");  // kept until the window exists
  ASSERT_TRUE(window->ToggleVisible());
  kptest::Pump();
  ASSERT_TRUE(window->IsVisible());
  EXPECT_EQ(Entries(window, IDC_IR_BRAND), (std::vector<std::string>{TXT_SELECT_BRAND, "Alpha", "Beta"}));
  EXPECT_EQ(Entries(window, IDC_IR_DEVICE), (std::vector<std::string>{TXT_SELECT_DEVICE, "DVD", "TV"}));
  EXPECT_EQ(window->GetBrand(), "Alpha");
  EXPECT_EQ(Entries(window, IDC_IR_FUNCTIONS),
            (std::vector<std::string>{"Mute", "Power", "Volume Up"}));

  // Same brand and type, another model: the functions follow.
  window->SelectModel("Alpha", "TV", "Empty");
  EXPECT_TRUE(Entries(window, IDC_IR_FUNCTIONS).empty());
  EXPECT_EQ(window->GetModel(), "Empty");
  // A brand change by the user resets type and model.
  Select(window, IDC_IR_BRAND, "Beta");
  EXPECT_EQ(window->GetDevice(), "");
  EXPECT_EQ(Entries(window, IDC_IR_DEVICE), (std::vector<std::string>{TXT_SELECT_DEVICE, "TV"}));
  Select(window, IDC_IR_DEVICE, "TV");
  Select(window, IDC_IR_MODEL, "B7");
  EXPECT_EQ(Entries(window, IDC_IR_FUNCTIONS), std::vector<std::string>{"Power"});

  // Hiding and showing again keeps the selection.
  window->ToggleVisible();
  EXPECT_FALSE(window->IsVisible());
  window->ToggleVisible();
  EXPECT_EQ(window->GetModel(), "B7");

  // A stored brand that is gone leaves "Select Brand" and empty lists.
  window->SelectModel("Gone", "TV", "B7");
  EXPECT_EQ(window->GetBrand(), "");
  EXPECT_EQ(Entries(window, IDC_IR_DEVICE), std::vector<std::string>{TXT_SELECT_DEVICE});

  // Screenshot of the window with a device chosen.
  window->SelectModel("Alpha", "TV", "K1");
  window->Update();
  kptest::Pump(100);
  wxClientDC dc(window);
  wxBitmap bitmap(window->GetClientSize());
  wxMemoryDC memory(bitmap);
  memory.Blit(0, 0, bitmap.GetWidth(), bitmap.GetHeight(), &dc, 0, 0);
  memory.SelectObject(wxNullBitmap);
  const auto dir = dlgtest::Home() / "artifacts";
  std::filesystem::create_directories(dir);
  EXPECT_TRUE(bitmap.ConvertToImage().SaveFile((dir / "device-functions.png").string(), wxBITMAP_TYPE_PNG));
}

TEST_F(IrDbDialogs, FunctionsWindowPositionSurvivesARestart) {
  // A run that never opens the window keeps the stored position.
  CEditorRegistry::SetRegistryValue("DevFuncDlg Position X", 77);
  CEditorRegistry::SetRegistryValue("DevFuncDlg Position Y", 88);
  CDeviceFunctionsDlg::GetInstance();
  CDeviceFunctionsDlg::DestroyInstance();
  EXPECT_EQ(CEditorRegistry::GetRegistryValue("DevFuncDlg Position X"), 77u);
  EXPECT_EQ(CEditorRegistry::GetRegistryValue("DevFuncDlg Position Y"), 88u);

  CDeviceFunctionsDlg* window = CDeviceFunctionsDlg::GetInstance();
  window->ToggleVisible();
  kptest::Pump();
  window->Move(130, 150);
  kptest::Pump(100);
  const wxPoint moved = window->GetPosition();
  CDeviceFunctionsDlg::DestroyInstance();
  kptest::Pump();
  EXPECT_EQ(static_cast<int>(CEditorRegistry::GetRegistryValue("DevFuncDlg Position X")), moved.x);
  EXPECT_EQ(static_cast<int>(CEditorRegistry::GetRegistryValue("DevFuncDlg Position Y")), moved.y);

  window = CDeviceFunctionsDlg::GetInstance();
  window->ToggleVisible();
  kptest::Pump(100);
  EXPECT_EQ(window->GetPosition(), moved);
}

TEST_F(IrDbDialogs, ModelDialogAddsUnknownBrandsAndNewOnes) {
  // The device's brand is not in My Database: opening adds it, even when
  // the dialog is then cancelled.
  {
    dlgtest::Meet(dialogs, "Device Model", [](wxDialog* d) {
      EXPECT_FALSE(d->FindWindow(wxID_OK)->IsEnabled());  // no model yet
      Click(d, wxID_CANCEL);
    });
    CSetDeviceModelDlg dialog("Gamma", "tv", "", nullptr);
    EXPECT_EQ(dialog.ShowModal(), wxID_CANCEL);
    EXPECT_EQ(dbtest::Scalar(file, "SELECT COUNT(*) FROM M_Brands WHERE BrandName = 'Gamma'"), "1");
    EXPECT_EQ(dbtest::Scalar(file, "SELECT COUNT(*) FROM M_DeviceTypes WHERE TypeName = 'tv'"), "0");
  }
  // A new brand through its dialog; the model typed; OK hands all three out.
  dlgtest::Meet(dialogs, "Device Model", [](wxDialog* d) {
    Click(d, IDC_NEW_BRAND);  // the new brand's dialog runs within the click
    auto* model = dynamic_cast<wxTextCtrl*>(d->FindWindow(IDC_MODEL_EDIT));
    ASSERT_NE(model, nullptr);
    guikit::TypeInto(model, "M-1");
    Select(d, IDC_IR_DEVICE, "DVD");
    EXPECT_TRUE(d->FindWindow(wxID_OK)->IsEnabled());
    Click(d, wxID_OK);
  });
  dlgtest::Meet(dialogs, "Add New Brand", [](wxDialog* add) {
    auto* edit = dynamic_cast<wxTextCtrl*>(add->FindWindow(IDC_DB_NEW_ITEM_NAME));
    ASSERT_NE(edit, nullptr);
    Click(add, wxID_OK);  // empty: stays open
    EXPECT_TRUE(add->IsModal());
    guikit::TypeInto(edit, "Delta");
    Click(add, wxID_OK);
  });
  CSetDeviceModelDlg dialog("", "", "", nullptr);
  EXPECT_EQ(dialog.ShowModal(), wxID_OK);
  EXPECT_EQ(dialogs.Met(),
            (std::vector<std::string>{"Device Model", "Device Model", "Add New Brand"}));
  std::string brand, device, model;
  dialog.GetBrandDeviceModel(brand, device, model);
  EXPECT_EQ(brand, "Delta");
  EXPECT_EQ(device, "DVD");
  EXPECT_EQ(model, "M-1");
  EXPECT_EQ(dbtest::Scalar(file, "SELECT COUNT(*) FROM M_Brands WHERE BrandName = 'Delta'"), "1");
  EXPECT_EQ(irdb::CEditorDB::TakeCachedData("DBADDNEWITEM").size(), 0u);
}

TEST_F(IrDbDialogs, DatabaseSideTestsAndStoresTheChosenFunction) {
  CEditorRegistry::SetRegistryValue("Last Selected IR Type", 0);
  CEditorRegistry::SetRegistryText("Last Selected Brand", "ALPHA");  // other letter case
  CEditorRegistry::SetRegistryText("Last Selected Device", "TV");
  CEditorRegistry::SetRegistryText("Last Selected Model", "Gone");
  CAddIRCodeDBDlg dialog;
  std::string statusWithout;
  dlgtest::Meet(dialogs, "IR Code", [&](wxDialog* d) {
    EXPECT_EQ(Entries(d, IDC_IR_MODEL),
              (std::vector<std::string>{TXT_SELECT_MODEL, "Empty", "K1"}));
    EXPECT_TRUE(Entries(d, IDC_IR_FUNCTIONS).empty());
    // No function chosen: nothing is sent.
    // The test button is there in database mode too.
    EXPECT_TRUE(d->FindWindow(IDC_IR_TEST)->IsShownOnScreen());
    EXPECT_FALSE(d->FindWindow(IDC_IR_CODE)->IsShownOnScreen());
    EXPECT_FALSE(d->FindWindow(IDC_IR_LEARN)->IsShownOnScreen());
    Mouse(d, wxEVT_LEFT_DOWN);
    Mouse(d, wxEVT_LEFT_UP);
    kptest::Pump(50);
    statusWithout = dynamic_cast<wxTextCtrl*>(d->FindWindow(IDC_IR_STATUS))->GetValue().utf8_string();
    Select(d, IDC_IR_MODEL, "K1");
    EXPECT_EQ(Entries(d, IDC_IR_FUNCTIONS), (std::vector<std::string>{"Mute", "Power", "Volume Up"}));
    Pick(d, IDC_IR_FUNCTIONS, "Power");
    Mouse(d, wxEVT_LEFT_DOWN);
    kptest::Pump(400);
    Mouse(d, wxEVT_LEFT_UP);
    kptest::Pump(50);
    Click(d, wxID_OK);
  });
  ASSERT_EQ(dialog.ShowModal(), wxID_OK);
  EXPECT_EQ(statusWithout, TXT_INVALID_CODE);
  CBasicIrCode power;
  ASSERT_TRUE(power.FromString(kPowerCode));
  EXPECT_EQ(Log(), "SEND " + power.ToString() + "\nSTOP\n");
  CDataManager model;
  std::unique_ptr<CIrAction> action(model.CreateIrAction());
  dialog.StoreToAction(action.get());
  EXPECT_EQ(action->GetIrType(), IRCODE_DB);
  EXPECT_EQ(action->GetBrand(), "Alpha");
  EXPECT_EQ(action->GetFunction(), "Power");
  EXPECT_EQ(action->GetIrCode(), power);
  EXPECT_EQ(CEditorRegistry::GetRegistryText("Last Selected Model"), "K1");

  // Opened again on that action it shows the database selection; an action
  // whose function no longer matches opens as an own code.
  CAddIRCodeDBDlg again;
  again.LoadFromAction(action.get());
  dlgtest::Meet(dialogs, "IR Code", [](wxDialog* d) { Click(d, wxID_CANCEL); });
  again.ShowModal();
  EXPECT_EQ(again.GetMode(), 0);
  action->SetFunction("Mute");
  CAddIRCodeDBDlg changed;
  changed.LoadFromAction(action.get());
  dlgtest::Meet(dialogs, "IR Code", [](wxDialog* d) { Click(d, wxID_CANCEL); });
  changed.ShowModal();
  EXPECT_EQ(changed.GetMode(), 1);
}

// The channel macro: digits typed with a letter among them, a device of My
// Database, its generic delay and an end function; OK makes the actions.
TEST_F(IrDbDialogs, ChannelMacroComposesTheActions) {
  dbtest::Exec(file,
               "INSERT INTO F_CodeLink (SetOfCodesID, CodeID, UniversalNameID, FunctionName, "
               "Duration, Ratings) VALUES (4, 1, NULL, 'Digit 1', 0, ''), (4, 2, NULL, '2', 300, '');");
  ASSERT_EQ(db->AddToMyDB("4", "O'Neil", "Cable Box", "Box 1"), 1);
  CDataManager model;
  CAddChannelMacroDlg dialog(&model);
  dialog.SetDigits("");
  std::string typed;
  dlgtest::Meet(dialogs, "Channel Macro", [&](wxDialog* d) {
    EXPECT_FALSE(d->FindWindow(wxID_OK)->IsEnabled());
    auto* digits = dynamic_cast<wxTextCtrl*>(d->FindWindow(IDC_MACRO_DIGITS));
    ASSERT_NE(digits, nullptr);
    guikit::ClickOn(digits);
    for (const char* key : {"1", "a", "2"}) guikit::Type(key);
    typed = digits->GetValue().utf8_string();
    Select(d, IDC_IR_BRAND, "O'Neil");
    Select(d, IDC_IR_DEVICE, "Cable Box");
    Select(d, IDC_MACRO_MODEL, "Box 1");
    EXPECT_EQ(dynamic_cast<wxTextCtrl*>(d->FindWindow(IDC_MACRO_DELAY))->GetValue(), "0.10");
    Select(d, IDC_MACRO_END, "Guide");
    EXPECT_TRUE(d->FindWindow(wxID_OK)->IsEnabled());
    Click(d, wxID_OK);
  });
  ASSERT_EQ(dialog.ShowModal(), wxID_OK);
  EXPECT_EQ(typed, "12");
  std::vector<CActionProperty*> actions;
  dialog.GetActions(actions);
  std::string described;
  for (CActionProperty* a : actions) {
    if (auto* ir = dynamic_cast<CIrAction*>(a))
      described += "IR:" + ir->GetFunction() + (ir->GetIrCode().IsValid() ? "*" : "") + ",";
    else if (auto* delay = dynamic_cast<CDelayAction*>(a))
      described += "D" + std::to_string(delay->GetDelay()) + ",";
    delete a;
  }
  EXPECT_EQ(described, "IR:Digit 1*,D100,IR:2*,D100,IR:Guide*,");
  EXPECT_EQ(CEditorRegistry::GetRegistryText("Last Selected End Action"), "Guide");
  EXPECT_EQ(CEditorRegistry::GetRegistryText("Last Selected Delay"), "0.10");
}

// While the database is still loading the picker shows a loading entry and
// the dialog opens at once; the lists fill when the database is there.
TEST_F(IrDbDialogs, DialogOpensWhileTheDatabaseLoads) {
  CEditorRegistry::SetRegistryValue("Last Selected IR Type", 0);
  CEditorRegistry::SetRegistryText("Last Selected Brand", "Beta");
  dbtest::ResetDatabaseState();  // no database object yet
  CAddIRCodeDBDlg dialog;
  std::vector<std::string> whileLoading, afterwards;
  dlgtest::Meet(dialogs, "IR Code", [&](wxDialog* d) {
    whileLoading = Entries(d, IDC_IR_BRAND);
    db = Open(false);  // the loader is done
    kptest::Pump(500);
    afterwards = Entries(d, IDC_IR_BRAND);
    EXPECT_EQ(Entries(d, IDC_IR_DEVICE), (std::vector<std::string>{TXT_SELECT_DEVICE, "TV"}));
    Click(d, wxID_CANCEL);
  });
  dialog.ShowModal();
  EXPECT_EQ(whileLoading, std::vector<std::string>{std::string(TXT_LOADING)});
  EXPECT_EQ(afterwards, (std::vector<std::string>{TXT_SELECT_BRAND, "Alpha", "Beta"}));
}

// An IR action of My Database opened while the database still loads keeps
// its link: OK before the database is there leaves brand, device, model,
// function and code as they were; once it is there the link is checked as
// on opening (a function whose code changed shows as an own code).
TEST_F(IrDbDialogs, AnActionOpenedWhileTheDatabaseLoadsKeepsItsLink) {
  CBasicIrCode power;
  ASSERT_TRUE(power.FromString(kPowerCode));
  CDataManager model;
  auto linked = [&](const std::string& function) {
    std::unique_ptr<CIrAction> action(model.CreateIrAction());
    action->SetIrType(IRCODE_DB);
    action->SetBrand("Alpha");
    action->SetDevice("TV");
    action->SetModel("K1");
    action->SetFunction(function);
    action->SetIrCode(power);
    return action;
  };
  // A press on OK with the pointer, as the user does.
  auto pressOk = [](wxDialog* d) {
    wxWindow* ok = d->FindWindow(wxID_OK);
    ASSERT_NE(ok, nullptr);
    ASSERT_TRUE(ok->IsEnabled());
    d->Raise();
    kptest::Pump(50);
    wxUIActionSimulator sim;
    sim.MouseMove(ok->GetScreenRect().GetPosition() + ok->GetSize() / 2);
    kptest::Pump(50);
    sim.MouseClick();
    kptest::Pump(200);
  };
  struct Case {
    const char* name;
    const char* function;
    bool databaseArrives;
    int mode;  // after the database is there (or not)
    bool keepsLink;
  } const cases[] = {
      {"OK while loading", "Power", false, 0, true},
      {"database arrives", "Power", true, 0, true},
      {"code changed since", "Mute", true, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dbtest::ResetDatabaseState();  // the loader has not made the database object yet
    std::unique_ptr<CIrAction> action = linked(c.function);
    CAddIRCodeDBDlg dialog;
    dialog.LoadFromAction(action.get());
    int modeSeen = -1;
    dlgtest::Meet(dialogs, "IR Code", [&](wxDialog* d) {
      if (c.databaseArrives) {
        db = Open(false);
        kptest::Pump(500);
      }
      modeSeen = dialog.GetMode();
      if (modeSeen == 0) {
        pressOk(d);
      } else {
        Click(d, wxID_CANCEL);
      }
    });
    const int result = dialog.ShowModal();
    EXPECT_EQ(modeSeen, c.mode);
    if (!c.keepsLink) {
      EXPECT_NE(result, wxID_OK);
      continue;
    }
    ASSERT_EQ(result, wxID_OK);
    dialog.StoreToAction(action.get());
    EXPECT_EQ(action->GetIrType(), IRCODE_DB);
    EXPECT_EQ(action->GetBrand(), "Alpha");
    EXPECT_EQ(action->GetDevice(), "TV");
    EXPECT_EQ(action->GetModel(), "K1");
    EXPECT_EQ(action->GetFunction(), "Power");
    EXPECT_EQ(action->GetIrCode(), power);
  }
  db = Open(false);
}

}  // namespace
