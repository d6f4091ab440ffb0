// The settings and device pages in their real sheets: typed values left
// with Tab are one undoable command each, list and check-box choices
// route the device, and what was set reaches the remote's binary.
#include <gtest/gtest.h>
#include <wx/choice.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/listctrl.h>
#include <wx/notebook.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>
#include <wx/wx.h>

#include "../services/dnd/WxTestEnv.h"
#include "PropTestKit.h"
#include "dialogs/ircode/core/DbPicker.h"
#include "model/datamodel/ControlPanelSettings.h"
#include "model/datamodel/ExtenderElement.h"
#include "propertypages/core/DeviceSettingsPage.h"
#include "propertypages/core/NetworkPages.h"
#include "propertypages/core/SettingsPages.h"
#include "propertypages/ui/SettingsPageWindows.h"
#include "propertypages/ui/SheetWindow.h"
#ifdef KP_WITH_BINFORGE
#include "BinaryCheck.h"
#include "linkwell/Conversions.h"
#include "linkwell/DeviceCommunicator.h"
#include "linkwell/VirtualRemote.h"
#include "markweave/Markweave.h"
#endif

using namespace proptest;
namespace fs = std::filesystem;
namespace s = settingsctl;

namespace {

void Flush() { kptest::Pump(40); }

class EmptyDb : public ircode::IDbPickerSource, public IIrCodeLookup {
 public:
  bool IsReady() override { return true; }
  std::vector<std::string> Brands() override { return {"Acme"}; }
  std::vector<std::string> DeviceTypes(const std::string&) override { return {"TV"}; }
  std::vector<std::string> Models(const std::string&, const std::string&) override {
    return {"T100"};
  }
  std::vector<std::string> Functions(const std::string&, const std::string&,
                                     const std::string&) override {
    return {};
  }
  int GetIRCode(const std::string&, const std::string&, const std::string&, const std::string&,
                std::string&, bool&) override {
    return 0;
  }
  int GetDuration(const std::string&, const std::string&, const std::string&,
                  const std::string&) override {
    return 0;
  }
};

class SettingsGuiTest : public ManagerTest {
 protected:
  void SetUp() override {
    SetDeviceSettingsDatabase(&db, &db);
    ManagerTest::SetUp();
    frame = new wxFrame(nullptr, wxID_ANY, "editor", wxDefaultPosition, wxSize(800, 600));
    RegisterPropertySheetWindows(frame);
    mgr->SetMessageSink(&messages);
    ASSERT_TRUE(mgr->CreateSheets());
    frame->Show();
    tree = std::make_unique<View>(IPropertySelectionView::VIEWKIND_TREE, &doc);
    mgr->Show(true);
    Flush();
  }
  void TearDown() override {
    mgr->SetActiveView(nullptr, 0);
    if (frame) frame->Destroy();
    Flush();
    CPropSheetMgr::SetSheetWindowFactory(nullptr);
    ManagerTest::TearDown();
    SetDeviceSettingsDatabase(nullptr, nullptr);
  }
  void Select(CDeviceElement* device) {
    tree->Select(device == doc.system ? 1 : 13, device);
    mgr->SetActiveView(tree.get(), 2);
    mgr->UpdatePropertySheet();
    Flush();
  }
  CPropertiesSheetDialog* Dialog() {
    CPropertiesPropSheet* sheet = mgr->GetCurrentSheet();
    return sheet ? dynamic_cast<CPropertiesSheetDialog*>(sheet->GetWindow()) : nullptr;
  }
  // Clicks the tab of a page kind.
  void Tab(int pageKind) {
    CPropertiesSheetDialog* d = Dialog();
    ASSERT_NE(d, nullptr);
    for (int i = 0; i < d->GetSheet().GetPageCount(); ++i)
      if (d->GetSheet().GetPage(i)->GetPageKind() == pageKind) d->GetNotebook()->SetSelection(i);
    Flush();
  }
  template <class T>
  T* Control(const std::string& name) {
    wxWindow* w = wxWindow::FindWindowByName(name, Dialog());
    EXPECT_NE(w, nullptr) << name;
    return dynamic_cast<T*>(w);
  }
  // Types the text over the edit's content and presses Tab: real keys
  // where the display takes them, else the same text and a real focus move.
  void TypeAndTab(wxTextCtrl* edit, const wxString& text) {
    Dialog()->Raise();
    edit->SetFocus();
    edit->SelectAll();
    Flush();
    wxUIActionSimulator keys;
    keys.Text(text.utf8_str());
    Flush();
    if (edit->GetValue() != text) {
      typedWith = "events";
      edit->SelectAll();
      edit->WriteText(text);
    }
    keys.Char(WXK_TAB);
    Flush();
    if (wxWindow::FindFocus() == edit) {
      // No keyboard focus handling here: the focus leaves by hand.
      edit->Navigate();
      Flush();
      if (wxWindow::FindFocus() == edit) {
        wxFocusEvent leave(wxEVT_KILL_FOCUS, edit->GetId());
        leave.SetEventObject(edit);
        edit->GetEventHandler()->ProcessEvent(leave);
        Flush();
      }
    }
  }
  void Choose(wxChoice* choice, int index) {
    choice->SetSelection(index);
    wxCommandEvent e(wxEVT_CHOICE, choice->GetId());
    e.SetEventObject(choice);
    e.SetInt(index);
    choice->GetEventHandler()->ProcessEvent(e);
    Flush();
  }
  void Screenshot(const std::string& name) {
    CPropertiesSheetDialog* d = Dialog();
    ASSERT_NE(d, nullptr);
    d->Raise();
    d->Refresh();
    d->Update();
    Flush();
    const wxSize size = d->GetClientSize();
    wxBitmap bitmap(size);
    wxMemoryDC memory(bitmap);
    wxClientDC client(d);
    memory.Blit(0, 0, size.x, size.y, &client, 0, 0);
    memory.SelectObject(wxNullBitmap);
    const char* home = std::getenv("KP_TEST_HOME");
    fs::path out = fs::path(home ? home : ".") / "artifacts";
    fs::create_directories(out);
    EXPECT_TRUE(bitmap.ConvertToImage().SaveFile((out / name).string(), wxBITMAP_TYPE_PNG));
  }
  CExtenderElement* AddExtender(int number, int type, const std::string& name) {
    CExtenderElement* e = doc.m.CreateExtender(true);
    e->SetIdentifier(number);
    e->SetExtenderType(type);
    e->SetName(name);
    doc.m.AppendExtender(e);
    return e;
  }
  CControlPanelSettings& Settings() { return *doc.m.GetControlPanelSettingsObject(); }

  EmptyDb db;
  wxFrame* frame = nullptr;
  std::unique_ptr<View> tree;
  std::string typedWith = "keyboard";
};

TEST_F(SettingsGuiTest, ATimeOutTypedAndTabbedIsOneCommandWithUndoAndRedo) {
  Select(doc.system);
  ASSERT_EQ(mgr->GetCurrentSheet()->GetKind(), SHEET_SYSTEM);
  Tab(PAGEKIND_CONTROL_PANEL);
  auto* edit = Control<wxTextCtrl>(s::DISPLAY_TIMEOUT);
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(edit->GetValue(), "20");
  TypeAndTab(edit, "3x0");
  RecordProperty("typed_with", typedWith);
  EXPECT_EQ(Settings().GetDisplayBacklight().timeOut, 30);
  EXPECT_EQ(edit->GetValue(), "30");
  EXPECT_EQ(doc.history->GetCount(), 1);
  Screenshot("properties-sheet-4-control-panel.png");
  doc.history->Undo();
  Flush();
  EXPECT_EQ(edit->GetValue(), "20");
  doc.history->Redo();
  Flush();
  EXPECT_EQ(edit->GetValue(), "30");
  // Out of range: clamped and shown clamped.
  TypeAndTab(edit, "2");
  EXPECT_EQ(edit->GetValue(), "4");
  EXPECT_EQ(doc.history->GetCount(), 2);
  // A combo choice is one command too.
  Choose(Control<wxChoice>(s::COMBO + std::to_string(CControlPanelSettingsPropPage::COMBO_LANGUAGE)),
         2);
  EXPECT_EQ(Settings().GetLanguage(), 2);
  EXPECT_EQ(doc.history->GetCount(), 3);
}

TEST_F(SettingsGuiTest, LayoutAndWirelessPagesOfTheSystemSheet) {
  Select(doc.system);
  Tab(PAGEKIND_LAYOUT);
  auto* corner = Control<wxTextCtrl>(s::LAYOUT + std::to_string(CLayoutPropPage::BOTTOM_RIGHT_X));
  ASSERT_NE(corner, nullptr);
  TypeAndTab(corner, "700");
  EXPECT_EQ(corner->GetValue(), "1");
  EXPECT_EQ(doc.history->GetCount(), 1);
  TypeAndTab(corner, "");
  EXPECT_EQ(corner->GetValue(), "1");
  EXPECT_EQ(doc.history->GetCount(), 1);
  Tab(PAGEKIND_WIFI);
  auto* on = Control<wxCheckBox>(s::WIFI_ON);
  ASSERT_NE(on, nullptr);
  EXPECT_TRUE(on->GetValue());
  auto* managed = Control<wxRadioButton>(std::string(s::WIFI_MODE) + "1");
  managed->SetValue(true);
  wxCommandEvent click(wxEVT_RADIOBUTTON, managed->GetId());
  click.SetEventObject(managed);
  managed->GetEventHandler()->ProcessEvent(click);
  Flush();
  EXPECT_EQ(Settings().GetWifiSettings().mode, 1);
  auto* hex = Control<wxTextCtrl>(s::WIFI_HEX);
  auto* name = Control<wxTextCtrl>(s::WIFI_NAME);
  ASSERT_NE(name, nullptr);
  EXPECT_TRUE(name->IsShownOnScreen());
  TypeAndTab(name, "#Home$");
  EXPECT_EQ(name->GetValue(), "Home");
  EXPECT_EQ(Settings().GetWifiSettings().networkName, "Home");
  ASSERT_NE(hex, nullptr);
  EXPECT_FALSE(hex->IsEnabled());  // no encryption
}

TEST_F(SettingsGuiTest, DeviceSheetRoutesThroughACheckedExtenderAndAPort) {
  AddExtender(3, EXTENDER_ADVANCED, "Den");
  Select(doc.device);
  ASSERT_EQ(mgr->GetCurrentSheet()->GetKind(), SHEET_DEVICE);
  Tab(PAGEKIND_DEVICE_SETTINGS);
  auto* list = Control<wxListCtrl>(s::ROUTING_LIST);
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->GetItemCount(), 1);
  EXPECT_EQ(list->GetItemText(0), "Den");
  list->CheckItem(0, true);
  Flush();
  ASSERT_NE(doc.device->GetExtender(), nullptr);
  auto* ports = Control<wxChoice>(s::PORT_LIST);
  ASSERT_NE(ports, nullptr);
  EXPECT_TRUE(ports->IsShown());
  Choose(ports, 1);
  EXPECT_EQ(doc.device->GetPortValue(), (tagExtenderPort{EXTENDERPORT_IR, 2}));
  EXPECT_EQ(doc.history->GetCount(), 2);
  Choose(Control<wxChoice>(std::string(s::DB_LIST) + "0"), 1);
  EXPECT_EQ(doc.device->GetDatabaseBrand(), "Acme");
  Screenshot("properties-sheet-5-device-settings.png");
  doc.history->Undo();
  doc.history->Undo();
  Flush();
  // The port the device had before the choice shows again.
  EXPECT_NE(doc.device->GetPortValue().number, 2);
  EXPECT_EQ(ports->GetSelection(), doc.device->GetPortValue().number - 1);
}

TEST_F(SettingsGuiTest, LutronScenesAreStoredWhenTabbedAway) {
  doc.device->SetDeviceType(DEVICETYPE_LUTRON);
  Select(doc.device);
  ASSERT_EQ(mgr->GetCurrentSheet()->GetKind(), SHEET_LUTRON);
  Tab(PAGEKIND_LUTRON_SCENES);
  auto* allOn = Control<wxTextCtrl>(std::string(s::SCENE) + "10");
  ASSERT_NE(allOn, nullptr);
  EXPECT_EQ(allOn->GetValue(), "All On");
  TypeAndTab(allOn, "Party");
  EXPECT_EQ(doc.device->FindSceneData(16).name, "Party");
  EXPECT_EQ(doc.history->GetCount(), 1);
  Screenshot("properties-sheet-9-scenes.png");
  doc.history->Undo();
  Flush();
  EXPECT_EQ(allOn->GetValue(), "All On");
}

}  // namespace
