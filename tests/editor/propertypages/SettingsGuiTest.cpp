// The settings and device pages in their real sheets: typed values left
// with Tab are one undoable command each, list and check-box choices
// route the device, and what was set reaches the remote's binary.
#include <gtest/gtest.h>
#include <wx/bmpbuttn.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/listctrl.h>
#include <wx/radiobut.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <fstream>
#include <iterator>

#include "OnScreenBox.h"
#include "PropSheetGuiKit.h"
#include "database/core/EditorDB.h"
#include "model/datamodel/ActionList.h"
#include "model/datamodel/ControlPanelSettings.h"
#include "model/datamodel/ExtenderElement.h"
#include "model/datamodel/IrAction.h"
#include "model/strings/StringTable.h"
#include "propertypages/core/DeviceSettingsPage.h"
#include "propertypages/core/ExtendersPage.h"
#include "propertypages/core/NetworkPages.h"
#include "propertypages/core/SettingsPages.h"
#include "propertypages/ui/SettingsPageWindows.h"
#include "services/CommandIds.h"
#ifdef KP_WITH_BINFORGE
#include "BinaryCheck.h"
#include "ProgramRemote.h"
#include "linkwell/Conversions.h"
#include "linkwell/DeviceCommunicator.h"
#include "linkwell/VirtualRemote.h"
#include "markweave/Markweave.h"
#endif

using namespace editorgui;
namespace s = settingsctl;

namespace {

CExtenderElement* AddExtender(CDataManager& m, int number, int type, const std::string& name) {
  CExtenderElement* e = m.CreateExtender(true);
  e->SetIdentifier(number);
  e->SetExtenderType(type);
  e->SetName(name);
  m.AppendExtender(e);
  return e;
}

CDeviceElement* DeviceLabelled(CDataManager& m, const std::string& label) {
  for (int d = 0; d < m.GetDeviceCountEx(false); ++d)
    if (m.GetDeviceAt(d, false)->GetLabel() == label) return m.GetDeviceAt(d, false);
  return nullptr;
}

// A project open in the editor; what is worked on is clicked in its tree.
class SettingsGuiTest : public EditorGuiTest {
 protected:
  void Start(const std::function<void(CDataManager&)>& build = {}) {
    OpenProject(build);
    ClickInTree(system);
    ShowProperties();
  }
  void Select(CDeviceElement* which, int sheetKind) {
    ClickInTree(which);
    ASSERT_TRUE(Shows(sheetKind)) << ShownSheetKind();
  }
  template <class T>
  T* Control(const std::string& name) {
    T* w = SheetControl<T>(name);
    EXPECT_NE(w, nullptr) << name;
    return w;
  }
  // Types over what the field holds and leaves it with Tab.
  void TypeAndTab(wxTextCtrl* edit, const char* text) {
    TypeInto(edit, text);
    Key(WXK_TAB);
  }
  CControlPanelSettings& Settings() { return *Model().GetControlPanelSettingsObject(); }
};

TEST_F(SettingsGuiTest, ATimeOutTypedAndTabbedIsOneCommandWithUndoAndRedo) {
  // Key backlight level 3 in this project.
  Start([](CDataManager& m) { m.GetControlPanelSettingsObject()->SetKeysBacklight({3, 15}); });
  Select(system, SHEET_SYSTEM);
  ClickTab(PAGEKIND_CONTROL_PANEL);
  auto* edit = Control<wxTextCtrl>(s::DISPLAY_TIMEOUT);
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(edit->GetValue(), "20");
  TypeAndTab(edit, "3x0");
  EXPECT_EQ(Settings().GetDisplayBacklight().timeOut, 30);
  EXPECT_EQ(edit->GetValue(), "30");
  EXPECT_EQ(HistoryCount(), 1);
  Screenshot("properties-sheet-4-control-panel.png");
  // Undo and Redo from the tree's keys refresh the page in front; the
  // window stays on it (the keys change no selection).
  UndoKey(system);
  ASSERT_NE(ShownSheet(), nullptr);
  EXPECT_EQ(ShownSheet()->GetSheet().GetActivePageKind(), PAGEKIND_CONTROL_PANEL);
  EXPECT_TRUE(edit->IsShownOnScreen());
  EXPECT_EQ(edit->GetValue(), "20");
  RedoKey(system);
  ASSERT_NE(ShownSheet(), nullptr);
  EXPECT_EQ(ShownSheet()->GetSheet().GetActivePageKind(), PAGEKIND_CONTROL_PANEL);
  EXPECT_TRUE(edit->IsShownOnScreen());
  EXPECT_EQ(edit->GetValue(), "30");
  // Out of range: clamped and shown clamped.
  TypeAndTab(edit, "2");
  EXPECT_EQ(edit->GetValue(), "4");
  EXPECT_EQ(HistoryCount(), 2);
  // The key time-out stores the key backlight with level 2, whatever level
  // the configuration held (3 in this project).
  auto* keys = Control<wxTextCtrl>(s::KEY_TIMEOUT);
  ASSERT_NE(keys, nullptr);
  EXPECT_EQ(Settings().GetKeysBacklight(), (tagBacklight{3, 15}));
  TypeAndTab(keys, "50");
  EXPECT_EQ(Settings().GetKeysBacklight(), (tagBacklight{2, 50}));
  EXPECT_EQ(HistoryCount(), 3);
  // A choice from a list is one command too.
  ChooseEntry(
      Control<wxChoice>(s::COMBO + std::to_string(CControlPanelSettingsPropPage::COMBO_LANGUAGE)),
      2);
  EXPECT_EQ(Settings().GetLanguage(), 2);
  EXPECT_EQ(HistoryCount(), 4);
}

// A real click on a list row, then on the help button beside the address.
TEST_F(SettingsGuiTest, TheExtendersHelpButtonTellsAboutExtenders) {
  Start([](CDataManager& m) { AddExtender(m, 3, EXTENDER_ADVANCED, "Den"); });
  Select(system, SHEET_SYSTEM);
  ClickTab(PAGEKIND_EXTENDERS);
  auto* list = Control<wxListCtrl>(pagectl::EXTENDER_LIST);
  auto* help = Control<wxBitmapButton>(pagectl::EXTENDER_HELP);
  ASSERT_TRUE(list && help);
  // Row 5 holds no extender: the help button is greyed with the controls.
  ClickRow(list, 5);
  ASSERT_EQ(list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED), 5);
  EXPECT_FALSE(help->IsEnabled());
  ClickRow(list, 3);
  ASSERT_EQ(list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED), 3);
  ASSERT_TRUE(help->IsEnabled());
  ASSERT_TRUE(help->IsShownOnScreen());
  const std::size_t mark = BoxMark();
  Answer(onscreen::Return());
  ClickOn(help);
  ASSERT_TRUE(WaitForBoxes(mark, 1));
  ASSERT_EQ(BoxesSince(mark).size(), 1u);
  const onscreen::tagBoxSeen box = BoxesSince(mark)[0];
  EXPECT_EQ(box.Whole(), std::string(LoadStringById(IDS_EXTENDERS_HELP)));
  EXPECT_FALSE(box.Whole().empty());
  EXPECT_EQ(help->GetId(), 1336);
  EXPECT_EQ(box.kind, onscreen::BoxKind::Warning);
  // Nothing changed in the configuration.
  EXPECT_EQ(HistoryCount(), 0);
}

TEST_F(SettingsGuiTest, LayoutAndWirelessPagesOfTheSystemSheet) {
  Start();
  Select(system, SHEET_SYSTEM);
  ClickTab(PAGEKIND_LAYOUT);
  auto* corner = Control<wxTextCtrl>(s::LAYOUT + std::to_string(CLayoutPropPage::BOTTOM_RIGHT_X));
  ASSERT_NE(corner, nullptr);
  TypeAndTab(corner, "700");
  EXPECT_EQ(corner->GetValue(), "1");
  EXPECT_EQ(HistoryCount(), 1);
  TypeAndTab(corner, "");
  EXPECT_EQ(corner->GetValue(), "1");
  EXPECT_EQ(HistoryCount(), 1);
  ClickTab(PAGEKIND_WIFI);
  auto* on = Control<wxCheckBox>(s::WIFI_ON);
  ASSERT_NE(on, nullptr);
  EXPECT_TRUE(on->GetValue());
  auto* managed = Control<wxRadioButton>(std::string(s::WIFI_MODE) + "1");
  ASSERT_NE(managed, nullptr);
  ClickBox(managed);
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
  Start();
  Select(system, SHEET_SYSTEM);
  ClickTab(PAGEKIND_WIFI);
  auto* managed = Control<wxRadioButton>(std::string(s::WIFI_MODE) + "1");
  ASSERT_NE(managed, nullptr);
  ClickBox(managed);
  ASSERT_TRUE(managed->GetValue());
  auto* warning = Control<wxStaticText>(s::WIFI_KEY_WARNING);
  ASSERT_NE(warning, nullptr);
  // Pass phrases too short (both give the warning).
  ChooseEntry(Control<wxChoice>(s::WIFI_ENCRYPTION), 3);
  for (const char* typed : {"short", "seven77"}) {
    auto* edit = Control<wxTextCtrl>(s::WIFI_PHRASE);
    ASSERT_NE(edit, nullptr);
    TypeAndTab(edit, typed);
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
    const wxRect panelRect = warning->GetParent()->GetRect();
    const wxSize pageSize = warning->GetParent()->GetParent()->GetClientSize();
    EXPECT_LE(panelRect.GetRight(), pageSize.x) << shown;
  }
}

// Wireless settings of a managed network with WPA and the given phrase.
void ManagedWpa(CDataManager& m, const char* phrase) {
  tagWifiSettings w;
  w.timeOutIndex = 4;
  w.mode = 1;
  w.encryption = 3;
  w.keyFormat = 1;
  w.passPhrase = phrase;
  m.GetControlPanelSettingsObject()->SetWifiSettings(w);
}

// A pass phrase the page calls invalid, typed and left with Tab: the page
// says why in red and shows the stored phrase again; nothing is stored and
// Undo has no step. A fitting phrase is then stored as one step.
TEST_F(SettingsGuiTest, AnInvalidPassPhraseIsShownRedAndNotStored) {
  Start([](CDataManager& m) { ManagedWpa(m, "correct horse"); });
  Select(system, SHEET_SYSTEM);
  ClickTab(PAGEKIND_WIFI);
  auto* phrase = Control<wxTextCtrl>(s::WIFI_PHRASE);
  auto* warning = Control<wxStaticText>(s::WIFI_KEY_WARNING);
  ASSERT_TRUE(phrase && warning);
  ASSERT_TRUE(phrase->IsShownOnScreen());
  EXPECT_EQ(phrase->GetValue(), "correct horse");
  EXPECT_TRUE(warning->GetLabel().empty()) << warning->GetLabel();
  TypeAndTab(phrase, "short");
  wxString said = warning->GetLabel();
  said.Replace("\n", " ");
  EXPECT_EQ(said, "A WPA pass phrase has 8 to 63 characters.");
  EXPECT_TRUE(warning->IsShownOnScreen());
  EXPECT_EQ(warning->GetForegroundColour(), *wxRED);
  EXPECT_EQ(phrase->GetValue(), "correct horse");
  EXPECT_EQ(Settings().GetWifiSettings().passPhrase, "correct horse");
  EXPECT_EQ(HistoryCount(), 0);
  TypeAndTab(phrase, "battery staple");
  EXPECT_EQ(Settings().GetWifiSettings().passPhrase, "battery staple");
  EXPECT_TRUE(warning->GetLabel().empty()) << warning->GetLabel();
  EXPECT_EQ(HistoryCount(), 1);
}

// A project saved by an older version with a pass phrase the remote cannot
// take: the Download command refuses it in a box that names the setting,
// and nothing reaches the remote.
TEST_F(SettingsGuiTest, DownloadRefusesAnInvalidPassPhraseAndNamesIt) {
  Start([](CDataManager& m) { ManagedWpa(m, "short"); });
  // The remote is attached: its folder exists.
  const fs::path remote = g_work / "Remote";
  fs::create_directories(remote);
  fs::remove(remote / "default.bin");
  const std::size_t mark = BoxMark();
  Answer(onscreen::Return());
  ClickTool(Frame()->GetMainToolBar(), ID_FILE_DOWNLOAD);
  ASSERT_TRUE(WaitForBoxes(mark, 1));
  const onscreen::tagBoxSeen box = BoxesSince(mark)[0];
  EXPECT_TRUE(box.closed);
  EXPECT_EQ(box.kind, onscreen::BoxKind::Error) << box.Whole();
  EXPECT_NE(box.Whole().find("could not be downloaded"), std::string::npos) << box.Whole();
  EXPECT_NE(box.Whole().find("\"Pass phrase\""), std::string::npos) << box.Whole();
  EXPECT_NE(box.Whole().find("A WPA pass phrase has 8 to 63 characters."), std::string::npos)
      << box.Whole();
  EXPECT_FALSE(fs::exists(remote / "default.bin"));
  EXPECT_EQ(Settings().GetWifiSettings().passPhrase, "short");
  EXPECT_EQ(HistoryCount(), 0);
}

TEST_F(SettingsGuiTest, DeviceSheetRoutesThroughACheckedExtenderAndAPort) {
  Start([](CDataManager& m) { AddExtender(m, 3, EXTENDER_ADVANCED, "Den"); });
  // My Database holds one device, of brand "Acme".
  irdb::CEditorDB* db = irdb::CEditorDB::GetInstance(false);
  ASSERT_NE(db, nullptr);
  ASSERT_EQ(db->AddToMyDB("1", "Acme", "TV", "T100"), 1);
  Select(device, SHEET_DEVICE);
  ClickTab(PAGEKIND_DEVICE_SETTINGS);
  auto* list = Control<wxListCtrl>(s::ROUTING_LIST);
  ASSERT_NE(list, nullptr);
  // A new project comes with "Extender 1"; both advanced extenders are
  // listed, in order.
  ASSERT_EQ(list->GetItemCount(), 2);
  EXPECT_EQ(list->GetItemText(0), "Extender 1");
  EXPECT_EQ(list->GetItemText(1), "Den");
  CExtenderElement* den = Model().FindExtenderByNumber(3);
  ASSERT_NE(den, nullptr);
  ClickListCheck(list, 1);
  ASSERT_TRUE(PumpUntil([&] { return device->GetExtender() != nullptr; }, 3s));
  EXPECT_EQ(device->GetExtender(), den);
  EXPECT_TRUE(list->IsItemChecked(1));
  EXPECT_FALSE(list->IsItemChecked(0));
  auto* ports = Control<wxChoice>(s::PORT_LIST);
  ASSERT_NE(ports, nullptr);
  EXPECT_TRUE(ports->IsShown());
  ChooseEntry(ports, 1);
  EXPECT_EQ(device->GetPortValue(), (tagExtenderPort{EXTENDERPORT_IR, 2}));
  EXPECT_EQ(HistoryCount(), 2);
  // A brand of My Database.
  auto* brands = Control<wxChoice>(std::string(s::DB_LIST) + "0");
  ASSERT_NE(brands, nullptr);
  ASSERT_GE(brands->GetCount(), 2u);
  ASSERT_EQ(brands->GetString(1), "Acme");
  ChooseEntry(brands, 1);
  EXPECT_EQ(device->GetDatabaseBrand(), "Acme");
  Screenshot("properties-sheet-5-device-settings.png");
  UndoKey(device);
  UndoKey(device);
  // The port the device had before the choice shows again.
  EXPECT_NE(device->GetPortValue().number, 2);
  EXPECT_EQ(ports->GetSelection(), device->GetPortValue().number - 1);
}

// The device settings page's "?" and "!" beside its My Database lists:
// each button is as large as its sign needs, and each tells its text in a
// box of its kind (a note, a warning) met on the screen; neither is logged
// as an error.
TEST_F(SettingsGuiTest, TheDatabaseNoteAndWarningButtonsShowTheirSignsAndBoxes) {
  irdb::CEditorDB* db = irdb::CEditorDB::GetInstance(false);
  ASSERT_NE(db, nullptr);
  ASSERT_GE(db->AddToMyDB("1", "Acme", "TV", "T100"), 0);
  irdb::CEditorDB::TakeCachedData("ADDTOMYDB");
  // The device names a model that My Database does not hold.
  Start([](CDataManager& m) {
    CDeviceElement* tv = DeviceLabelled(m, "TV");
    tv->SetDatabaseBrand("Acme");
    tv->SetDatabaseDeviceType("TV");
    tv->SetDatabaseModel("Gone");
  });
  Select(device, SHEET_DEVICE);
  ClickTab(PAGEKIND_DEVICE_SETTINGS);
  auto* info = Control<wxButton>(s::DB_INFO);
  auto* warning = Control<wxButton>(s::DB_MODEL_WARNING);
  ASSERT_TRUE(info && warning);
  ASSERT_TRUE(PumpUntil([&] { return info->IsEnabled() && warning->IsShownOnScreen(); }, 10s));
  for (wxButton* b : {info, warning}) {
    EXPECT_GE(b->GetSize().x, b->GetBestSize().x) << b->GetLabel() << " is too narrow for its sign";
    EXPECT_GE(b->GetSize().y, b->GetBestSize().y) << b->GetLabel() << " is too low for its sign";
  }
  Screenshot("properties-device-settings-signs.png");
  const fs::path log = g_work / "Message.log";
  auto logText = [&] {
    std::ifstream in(log);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  };
  const std::size_t logged = logText().size();
  onscreen::CBoxAnswerer boxes;
  ClickOn(info);
  ASSERT_TRUE(boxes.WaitFor(1));
  ClickOn(warning);
  ASSERT_TRUE(boxes.WaitFor(2));
  EXPECT_EQ(boxes.Seen()[0].kind, onscreen::BoxKind::Information) << boxes.Seen()[0].Whole();
  EXPECT_NE(boxes.Seen()[0].Whole().find("Refresh IR codes"), std::string::npos) << boxes.Seen()[0].Whole();
  EXPECT_EQ(boxes.Seen()[1].kind, onscreen::BoxKind::Warning) << boxes.Seen()[1].Whole();
  EXPECT_EQ(boxes.Seen()[1].Whole(), "The model of this device is not in My Database.");
  const std::string since = logText().substr(std::min(logged, logText().size()));
  EXPECT_EQ(since.find("ERROR"), std::string::npos) << since;
}

TEST_F(SettingsGuiTest, LutronScenesAreStoredWhenTabbedAway) {
  Start([](CDataManager& m) { DeviceLabelled(m, "TV")->SetDeviceType(DEVICETYPE_LUTRON); });
  Select(device, SHEET_LUTRON);
  ClickTab(PAGEKIND_LUTRON_SCENES);
  auto* allOn = Control<wxTextCtrl>(std::string(s::SCENE) + "10");
  ASSERT_NE(allOn, nullptr);
  EXPECT_EQ(allOn->GetValue(), "All On");
  TypeAndTab(allOn, "Party");
  EXPECT_EQ(device->FindSceneData(16).name, "Party");
  EXPECT_EQ(HistoryCount(), 1);
  Screenshot("properties-sheet-9-scenes.png");
  UndoKey(device);
  EXPECT_EQ(allOn->GetValue(), "All On");
}

#ifdef KP_WITH_BINFORGE

namespace fs = std::filesystem;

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

  const fs::path remote = remotetest::UseProgramRemote();
  CDeviceCommunicator comm;
  std::string error;
  const std::string bin = (folder / "out.bin").string();
  EXPECT_TRUE(comm.ConvertXmlToBin((again / "PanelCraft.xml").string(), bin, "TX1400", error))
      << error;
  EXPECT_TRUE(comm.OpenDownloadSession("TX1400", error)) << error;
  EXPECT_TRUE(comm.Download("TX1400", bin, error)) << error;
  comm.ExitDownloadSession("TX1400");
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

TEST_F(SettingsGuiTest, WhatTheWindowsSetReachesTheRemoteAndUndoTakesItBack) {
  using P = CControlPanelSettingsPropPage;
  // A Lutron device, an IR code on the ordinary device's button, an
  // extender.
  Start([](CDataManager& m) {
    CDeviceElement* lights = m.CreateDevice(false);
    lights->SetLabel("Lights");
    m.AppendDevice(lights);
    CPageElement* lightsPage = m.CreatePage();
    lightsPage->SetLabel("Scenes");
    lights->AddPage(lightsPage);
    lights->SetDeviceType(DEVICETYPE_LUTRON);
    CActionListProperty* list = m.CreateActionList();
    CIrAction* ir = m.CreateIrAction();
    ir->SetIrType(IRCODE_IR);
    ir->SetName("Power");
    list->AddAction(ir);
    for (int i = 0; i < DeviceLabelled(m, "TV")->GetPage(0, false)->GetItemCount(false); ++i)
      if (auto* b = dynamic_cast<CButtonElement*>(
              DeviceLabelled(m, "TV")->GetPage(0, false)->GetItem(i, false)))
        b->UseActionList(list);
    AddExtender(m, 2, EXTENDER_BASIC, "Hall");
  });
  CDeviceElement* lights = DeviceLabelled(Model(), "Lights");
  ASSERT_NE(lights, nullptr);

  Select(system, SHEET_SYSTEM);
  ClickTab(PAGEKIND_CONTROL_PANEL);
  TypeAndTab(Control<wxTextCtrl>(s::DISPLAY_TIMEOUT), "30");
  ChooseEntry(Control<wxChoice>(s::COMBO + std::to_string(P::COMBO_TIME_ZONE)), 40);
  ClickTab(PAGEKIND_WIFI);
  auto* managed = Control<wxRadioButton>(std::string(s::WIFI_MODE) + "1");
  ASSERT_NE(managed, nullptr);
  ClickBox(managed);
  ChooseEntry(Control<wxChoice>(s::WIFI_ENCRYPTION), 3);
  TypeAndTab(Control<wxTextCtrl>(s::WIFI_PHRASE), "correct horse");
  ClickTab(PAGEKIND_LAYOUT);
  TypeAndTab(Control<wxTextCtrl>(s::LAYOUT + std::to_string(CLayoutPropPage::TOP_LEFT_Y)), "70");
  Select(device, SHEET_DEVICE);
  ClickTab(PAGEKIND_DEVICE_SETTINGS);
  auto* routes = Control<wxListCtrl>(s::ROUTING_LIST);
  ASSERT_NE(routes, nullptr);
  ClickListCheck(routes, 0);
  ChooseEntry(Control<wxChoice>(s::PORT_LIST), 2);
  Select(lights, SHEET_LUTRON);
  ClickTab(PAGEKIND_LUTRON_SCENES);
  TypeAndTab(Control<wxTextCtrl>(std::string(s::SCENE) + "10"), "Party");
  // WPA waits for its phrase: the two are one step.
  const int edits = HistoryCount();
  EXPECT_EQ(edits, 8);
  EXPECT_EQ(Settings().GetWifiSettings().keyFormat, 1);

  const tagDownloaded now = SaveCompileAndDownload(Model(), dir, "edited");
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

  for (int i = 0; i < edits; ++i) UndoKey(lights);
  const tagDownloaded old = SaveCompileAndDownload(Model(), dir, "undone");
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

}  // namespace

int main(int argc, char** argv) {
  editorgui::tagProgram program;
  program.name = "editor_propertypages_settings_gui_test";
  program.home = "/tmp/editor_propertypages_settings_gui_test";
  return editorgui::Main(argc, argv, program);
}
