// The settings and device pages in their real sheets: typed values left
// with Tab are one undoable command each, list and check-box choices
// route the device, and what was set reaches the remote's binary.
#include <gtest/gtest.h>
#include <wx/bmpbuttn.h>
#include <wx/choice.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/listctrl.h>
#include <wx/notebook.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>
#include <wx/wx.h>

#include "../services/dnd/WxTestEnv.h"
#include "ModalDriver.h"
#include "PropTestKit.h"
#include "dialogs/ircode/core/DbPicker.h"
#include "model/datamodel/ActionList.h"
#include "model/datamodel/ControlPanelSettings.h"
#include "model/datamodel/ExtenderElement.h"
#include "model/datamodel/IrAction.h"
#include "propertypages/core/DeviceSettingsPage.h"
#include "propertypages/core/ExtendersPage.h"
#include "propertypages/core/NetworkPages.h"
#include "propertypages/core/SettingsPages.h"
#include "propertypages/ui/PageWindows.h"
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
  // A real pointer click near the left edge of a control (a radio button's
  // circle, a check box's box).
  void ClickOn(wxWindow* window) {
    Dialog()->Raise();
    Flush();
    wxUIActionSimulator mouse;
    mouse.MouseMove(window->ClientToScreen(wxPoint(8, window->GetSize().y / 2)));
    Flush();
    mouse.MouseClick();
    Flush();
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
  // The key time-out stores the key backlight with level 2, whatever level
  // the configuration held.
  Settings().SetKeysBacklight(tagBacklight{3, 15});
  auto* keys = Control<wxTextCtrl>(s::KEY_TIMEOUT);
  ASSERT_NE(keys, nullptr);
  TypeAndTab(keys, "50");
  EXPECT_EQ(Settings().GetKeysBacklight(), (tagBacklight{2, 50}));
  EXPECT_EQ(doc.history->GetCount(), 3);
  // A combo choice is one command too.
  Choose(
      Control<wxChoice>(s::COMBO + std::to_string(CControlPanelSettingsPropPage::COMBO_LANGUAGE)),
      2);
  EXPECT_EQ(Settings().GetLanguage(), 2);
  EXPECT_EQ(doc.history->GetCount(), 4);
}

// A real click on a list row, then on the help button beside the address.
TEST_F(SettingsGuiTest, TheExtendersHelpButtonTellsAboutExtenders) {
  AddExtender(3, EXTENDER_ADVANCED, "Den");
  Select(doc.system);
  Tab(PAGEKIND_EXTENDERS);
  auto* list = Control<wxListCtrl>(pagectl::EXTENDER_LIST);
  auto* help = Control<wxBitmapButton>(pagectl::EXTENDER_HELP);
  ASSERT_TRUE(list && help);
  CModalDriver driver;
  wxUIActionSimulator mouse;
  auto click = [&](wxWindow* window, wxPoint at) {
    Dialog()->Raise();
    Flush();
    mouse.MouseMove(window->ClientToScreen(at));
    Flush();
    mouse.MouseClick();
    Flush();
  };
  // Row 5 holds no extender: the help button is greyed with the controls.
  wxRect row;
  ASSERT_TRUE(list->GetItemRect(5, row, wxLIST_RECT_LABEL));
  click(list, row.GetPosition() + wxPoint(row.width / 2, row.height / 2));
  ASSERT_EQ(list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED), 5);
  EXPECT_FALSE(help->IsEnabled());
  ASSERT_TRUE(list->GetItemRect(3, row, wxLIST_RECT_LABEL));
  click(list, row.GetPosition() + wxPoint(row.width / 2, row.height / 2));
  ASSERT_EQ(list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED), 3);
  ASSERT_TRUE(help->IsEnabled());
  ASSERT_TRUE(help->IsShownOnScreen());
  click(help, wxPoint(help->GetSize().x / 2, help->GetSize().y / 2));
  ASSERT_EQ(driver.messages.size(), 1u);
  EXPECT_EQ(driver.messages[0], wxString::FromUTF8(CExtendersPropPage::GetHelpText()));
  EXPECT_TRUE(driver.styles[0] & wxICON_EXCLAMATION);
  // Nothing changed in the configuration.
  EXPECT_EQ(doc.history->GetCount(), 0);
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
  ASSERT_NE(managed, nullptr);
  ClickOn(managed);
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

// Every key warning shows whole inside the page: wrapped within its column,
// no line wider than the control, the control inside its panel.
TEST_F(SettingsGuiTest, TheKeyWarningShowsWholeInsideThePage) {
  namespace s = settingsctl;
  Select(doc.system);
  Tab(PAGEKIND_WIFI);
  auto* managed = Control<wxRadioButton>(std::string(s::WIFI_MODE) + "1");
  ASSERT_NE(managed, nullptr);
  ClickOn(managed);
  ASSERT_TRUE(managed->GetValue());
  auto* warning = Control<wxStaticText>(s::WIFI_KEY_WARNING);
  ASSERT_NE(warning, nullptr);
  // Pass phrases too short (both give the warning).
  Choose(Control<wxChoice>(s::WIFI_ENCRYPTION), 3);
  for (const std::string& typed : {std::string("short"), std::string("seven77")}) {
    auto* edit = Control<wxTextCtrl>(s::WIFI_PHRASE);
    ASSERT_NE(edit, nullptr);
    TypeAndTab(edit, typed);
    Flush();
    wxString shown = warning->GetLabel();
    ASSERT_FALSE(shown.empty()) << typed;
    wxString joined = shown;
    joined.Replace("\n", " ");
    EXPECT_EQ(joined.utf8_string(),
              CWifiSettingsPropPage::KeyWarning(3, true, edit->GetValue().utf8_string()))
        << "the whole text";
    const wxRect rect = warning->GetRect();
    for (const wxString& line : wxSplit(shown, '\n'))
      EXPECT_LE(warning->GetTextExtent(line).x, rect.width) << line;
    const wxSize room = warning->GetParent()->GetClientSize();
    EXPECT_LE(rect.GetRight(), room.x) << shown;
    EXPECT_LE(rect.GetBottom(), room.y) << shown;
    // And the panel lies inside the page.
    const wxRect panel = warning->GetParent()->GetRect();
    const wxSize page = warning->GetParent()->GetParent()->GetClientSize();
    EXPECT_LE(panel.GetRight(), page.x) << shown;
  }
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

#ifdef KP_WITH_BINFORGE
namespace {

struct tagDownloaded {
  std::vector<uint8_t> image;
  uint32_t settings = 0;
  std::vector<uint32_t> irCodes;
};

// Saves the configuration, opens it again, compiles it through the compiler
// library and downloads it into a virtual remote.
tagDownloaded SaveCompileAndDownload(CDataManager& m, const fs::path& dir, const char* name) {
  tagDownloaded d;
  const fs::path folder = dir / name;
  fs::create_directories(folder);
  auto writer = CXmlParserFactory().CreateXmlParser(4, 1);
  EXPECT_TRUE(m.Save(folder.string(), "PanelCraft.xml", writer.get(), true, "Kelvora Plus 1.0.9.0"))
      << m.GetLastFileError();
  CDataManager back;
  auto reader = CXmlParserFactory().CreateXmlParser(4, 1);
  EXPECT_TRUE(back.Load(reader.get(), folder.string(), "PanelCraft.xml"))
      << back.GetLastFileError();
  const fs::path again = folder / "reopened";
  fs::create_directories(again);
  auto writer2 = CXmlParserFactory().CreateXmlParser(4, 1);
  EXPECT_TRUE(
      back.Save(again.string(), "PanelCraft.xml", writer2.get(), true, "Kelvora Plus 1.0.9.0"));

  linkwell::SetConversionLibraryPath(linkwell::enumConversionLibrary::BinForge, BINFORGE_LIB);
  const fs::path remote = folder / "remote";
  fs::create_directories(remote);
  CDeviceCommunicator::SetDevice(std::make_shared<linkwell::CVirtualRemote>(remote));
  CDeviceCommunicator comm;
  std::string error;
  const std::string bin = (folder / "out.bin").string();
  EXPECT_TRUE(comm.ConvertXmlToBin((again / "PanelCraft.xml").string(), bin, "TX1400", error))
      << error;
  EXPECT_TRUE(comm.OpenDownloadSession("TX1400", error)) << error;
  EXPECT_TRUE(comm.Download("TX1400", bin, error)) << error;
  comm.ExitDownloadSession("TX1400");
  CDeviceCommunicator::SetDevice(nullptr);
  d.image = bftest::ReadFile((remote / linkwell::LW_REMOTE_BINARY).string());
  if (d.image.size() < 64) return d;
  const bftest::CheckReport report = bftest::CheckImage(d.image, nullptr);
  EXPECT_TRUE(report.ok()) << report.text();
  d.settings = bftest::Get32(d.image, 44);
  for (const auto& [offset, type] : report.records)
    if (type == binforge::TYPE_IRCODE) d.irCodes.push_back(offset);
  return d;
}

std::string CText(const std::vector<uint8_t>& image, uint32_t at) {
  return std::string(reinterpret_cast<const char*>(&image[at]));
}

}  // namespace

TEST_F(SettingsGuiTest, WhatTheWindowsSetReachesTheRemoteAndUndoTakesItBack) {
  using P = CControlPanelSettingsPropPage;
  // A Lutron device and an IR code on the ordinary device's button.
  CDeviceElement* lights = doc.m.CreateDevice(false);
  lights->SetLabel("Lights");
  doc.m.AppendDevice(lights);
  CPageElement* lightsPage = doc.m.CreatePage();
  lightsPage->SetLabel("Scenes");
  lights->AddPage(lightsPage);
  lights->SetDeviceType(DEVICETYPE_LUTRON);
  CActionListProperty* list = doc.m.CreateActionList();
  CIrAction* ir = doc.m.CreateIrAction();
  ir->SetIrType(IRCODE_IR);
  ir->SetName("Power");
  list->AddAction(ir);
  doc.button->UseActionList(list);
  AddExtender(2, EXTENDER_BASIC, "Hall");

  Select(doc.system);
  Tab(PAGEKIND_CONTROL_PANEL);
  TypeAndTab(Control<wxTextCtrl>(s::DISPLAY_TIMEOUT), "30");
  Choose(Control<wxChoice>(s::COMBO + std::to_string(P::COMBO_TIME_ZONE)), 40);
  Tab(PAGEKIND_WIFI);
  auto* managed = Control<wxRadioButton>(std::string(s::WIFI_MODE) + "1");
  ASSERT_NE(managed, nullptr);
  ClickOn(managed);
  Choose(Control<wxChoice>(s::WIFI_ENCRYPTION), 3);
  TypeAndTab(Control<wxTextCtrl>(s::WIFI_PHRASE), "correct horse");
  Tab(PAGEKIND_LAYOUT);
  TypeAndTab(Control<wxTextCtrl>(s::LAYOUT + std::to_string(CLayoutPropPage::TOP_LEFT_Y)), "70");
  Select(doc.device);
  Tab(PAGEKIND_DEVICE_SETTINGS);
  auto* routes = Control<wxListCtrl>(s::ROUTING_LIST);
  ASSERT_NE(routes, nullptr);
  routes->CheckItem(0, true);
  Flush();
  Choose(Control<wxChoice>(s::PORT_LIST), 2);
  Select(lights);
  Tab(PAGEKIND_LUTRON_SCENES);
  TypeAndTab(Control<wxTextCtrl>(std::string(s::SCENE) + "10"), "Party");
  const int edits = doc.history->GetCount();
  EXPECT_EQ(edits, 9);
  EXPECT_EQ(Settings().GetWifiSettings().keyFormat, 1);

  const tagDownloaded now = SaveCompileAndDownload(doc.m, dir, "edited");
  ASSERT_GT(now.settings, 0u);
  const auto& img = now.image;
  EXPECT_EQ(img[now.settings + 6], 30) << "display time-out";
  EXPECT_EQ(img[now.settings + 13], 40) << "time zone";
  EXPECT_EQ(bftest::Get16(img, now.settings + 20), 70) << "user area top y";
  EXPECT_EQ(img[now.settings + 69], 2) << "key kind: pass phrase";
  EXPECT_EQ(CText(img, now.settings + 136), "correct horse");
  ASSERT_FALSE(now.irCodes.empty());
  const uint32_t code = now.irCodes.front();
  EXPECT_NE(bftest::Get32(img, code + 8), 0u) << "extender";
  EXPECT_EQ(img[code + 12], 3) << "port";
  const std::string text(img.begin(), img.end());
  EXPECT_NE(text.find("Party"), std::string::npos);

  for (int i = 0; i < edits; ++i) doc.history->Undo();
  Flush();
  const tagDownloaded old = SaveCompileAndDownload(doc.m, dir, "undone");
  ASSERT_GT(old.settings, 0u);
  EXPECT_EQ(old.image[old.settings + 6], 20);
  EXPECT_EQ(old.image[old.settings + 69], 0);
  EXPECT_EQ(bftest::Get16(old.image, old.settings + 20), 59);
  const std::string oldText(old.image.begin(), old.image.end());
  EXPECT_EQ(oldText.find("Party"), std::string::npos);
  ASSERT_FALSE(old.irCodes.empty());
  EXPECT_EQ(bftest::Get32(old.image, old.irCodes.front() + 8), 0u) << "no extender";
}
#endif
