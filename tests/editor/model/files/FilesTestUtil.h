// Helpers of the file tests: a configuration with every element, action and
// settings value built through the builder interface, and a text dump made
// through the getters that names references by what they point at (labels,
// image numbers), so that two models read under different ids compare equal.
#pragma once

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>

#include "editor/model/ModelTestUtil.h"
#include "linkwell/BasicIrCode.h"
#include "markweave/Markweave.h"
#include "model/datamanager/DataManager.h"
#include "model/datamodel/ActionProperty.h"
#include "model/datamodel/AliasAction.h"
#include "model/datamodel/ButtonElement.h"
#include "model/datamodel/DeviceElement.h"
#include "model/datamodel/ExtenderElement.h"
#include "model/datamodel/ImageProperty.h"
#include "model/datamodel/IrAction.h"
#include "model/datamodel/ItemElement.h"
#include "model/datamodel/KeyElement.h"

namespace filestest {

using modeltest::MakeBmp;
using modeltest::TestHome;
using modeltest::WriteFile;

// Gives the caller an empty folder under TestHome(): whatever an earlier run left there is deleted
// before the folder is created again. Two calls with one name return the same path, and the second
// wipes what was written after the first, so tests that need both folders at once must pass
// different names. The name has to be relative, because operator/ drops its left side when the
// right side is an absolute path, and remove_all would then act outside the test home.
inline std::filesystem::path Folder(const std::string& name) {
  std::filesystem::path p = TestHome() / name;
  std::filesystem::remove_all(p);
  std::filesystem::create_directories(p);
  return p;
}

// Binary mode keeps carriage returns and high bytes as they are on disk, so files can be compared
// byte for byte. A file that cannot be opened yields an empty string, not an error, so a missing
// file and an empty one look alike to the caller.
inline std::string ReadText(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Replaces an existing file. The stream is a temporary that closes at the end of the statement, so
// the text is on disk when the function returns and can be read straight away.
inline void WriteText(const std::filesystem::path& p, const std::string& text) {
  std::filesystem::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

// Builds a configuration using every kind of element and action, images
// and non-default settings, then resolves it. Image files go to folder;
// imageBytes, when given, makes the two images' files (index 0 and 1).
inline void BuildFullConfiguration(
    CDataManager& m, const std::filesystem::path& folder,
    const std::function<std::vector<std::uint8_t>(int)>& imageBytes = {}) {
  // The image files are written before the model names them. A default-constructed std::function
  // tests as false, so without imageBytes both files come from MakeBmp, with different arguments
  // that keep the two images distinguishable.
  WriteFile(folder / "Bitmaps" / "a.bmp", imageBytes ? imageBytes(0) : MakeBmp(8, 6, 24, 0x102030));
  WriteFile(folder / "Bitmaps" / "b.bmp", imageBytes ? imageBytes(1) : MakeBmp(5, 5, 24, 0x405060));
  m.SetLoadedFolder(folder.string());
  // \xE9 is one byte above 127 that is not valid UTF-8 by itself, so a wrong character set
  // conversion in a writer or reader changes the name in the dump. A hex escape takes in every hex
  // digit that follows it, so the space after it is needed to end it here.
  m.SetName("Caf\xE9 project");
  IXmlImage* img = m.AddImage(1);
  // The two file names are relative to the loaded folder and spelled differently on purpose of
  // coverage: this one with backslashes, the next with forward slashes. Both lead to the files
  // written above.
  img->SetFileName(".\\Bitmaps\\a.bmp");
  img->SetTransparencyType(TRANSPARENCY_COLOR);
  img->SetTransparencyColor(tagColor(255, 1, 2, 3));
  img = m.AddImage(2);
  img->SetFileName("./Bitmaps/b.bmp");
  img->SetTransparencyType(TRANSPARENCY_UPPERLEFT);

  IXmlExtender* e = m.AddExtender(1);
  e->SetExtenderType(EXTENDER_ADVANCED);
  // The angle brackets, ampersand and quotes are characters that XML has to escape, so this name
  // only survives a save and load if they are escaped and restored.
  e->SetName("Living <ext> & \"co\"");
  e->SetIdentifier(77);
  tagNetworkAddress address;
  address.address = tagIpAddress(10, 0, 0, 5);
  e->SetNetworkAddress(address);
  e->SetUsesNetworkAddress(true);
  // These type and number pairs are referred to further down: IR 1 by device 10, RS232 2 by action
  // 10, relay 3 by action 9 and power sense 4 by action 11. Changing a port here means changing
  // its user too.
  e->AddPort({EXTENDERPORT_IR, 1});
  e->AddPort({EXTENDERPORT_RS232, 2});
  e->AddPort({EXTENDERPORT_RELAY, 3});
  e->AddPort({EXTENDERPORT_POWERSENSE, 4});
  IXmlExtender* e2 = m.AddExtender(2);
  e2->SetExtenderType(EXTENDER_BASIC);
  e2->SetName("Bedroom");
  e2->SetIdentifier(3);
  e2->AddPort({EXTENDERPORT_IR, 1});

  IXmlExtendedData* x = m.AddExtendedData(1);
  x->SetDeviceId(0x1f);
  x->SetCodeSetId(0x2a);
  x->SetBrandId(0x33);

  // All actions share one id sequence, 1 to 12, whatever their kind. The lists below must name
  // each of them, because the dump reaches actions only through the lists of buttons and keys.
  m.AddDelayAction(1)->SetDelay(1500);
  m.AddSoundAction(2)->SetFileName("Beep");
  IXmlIrCodeAction* ir = m.AddIrCodeAction(3);
  ir->SetIrType(IRCODE_DB);
  // The two IR kinds take different forms of duration: a repeat count of 3 here and a duration of
  // 250 for the legacy action. The dump prints kind and value together, so mixing up the kinds
  // shows even when the number is right.
  ir->SetDuration({IRDURATION_NRREPEATS, 3});
  CBasicIrCode code;
  code.FromString("00 0F 6A 03 65 A6");
  ir->SetIrCode(code);
  // The value holds a single backslash, as do the script name of button 200 and the wireless
  // network name. All three are dumped, so a format that treats the backslash as an escape and
  // fails to restore it makes the dumps differ.
  ir->SetName("Power \\ on");
  ir->SetBrand("Brand\xE9");
  ir->SetDevice("TV");
  ir->SetModel("M-1");
  ir->SetFunction("Power");
  IXmlLegacyAction* legacy = m.AddLegacyAction(4);
  legacy->SetDuration({IRDURATION_DURATION, 250});
  legacy->SetDeviceId(0x11);
  legacy->SetBrandId(0x22);
  legacy->SetCodeSetId(0x33);
  legacy->SetFunctionId(0x44);
  m.AddSpecialAction(5)->SetSpecialType("Home");
  IXmlAliasAction* jump = m.AddAliasAction(6);
  jump->SetAliasType(ALIAS_JUMP);
  // Device 11 and page 103 do not exist yet; the alias stores their ids and the link is made
  // later. Each alias sets only the targets that its type needs.
  jump->SetDeviceId(11);
  jump->SetPageId(103);
  IXmlAliasAction* keyAlias = m.AddAliasAction(7);
  keyAlias->SetAliasType(ALIAS_KEY);
  keyAlias->SetDeviceId(10);
  // A key alias names the key by its hard key code, not by the object id: the matching key below
  // is object 5 with code HK_VOLUMEUP.
  keyAlias->SetKeyId(HK_VOLUMEUP);
  IXmlAliasAction* buttonAlias = m.AddAliasAction(8);
  buttonAlias->SetAliasType(ALIAS_BUTTON);
  buttonAlias->SetDeviceId(10);
  // Button 204 sits inside group 203 and not directly on the page, so this target is found only if
  // the lookup also reaches the members of groups.
  buttonAlias->SetButtonId(204);
  IXmlRelayAction* relay = m.AddRelayAction(9);
  relay->SetExtenderId(1);
  relay->SetPort({EXTENDERPORT_RELAY, 3});
  relay->SetRelayState(tagRelayState{2});
  IXmlRs232Action* rs = m.AddRs232Action(10);
  rs->SetName("Volume");
  // The command ends in a carriage return. An XML parser turns a literal carriage return into a
  // line feed, so this value shows whether the character was written in a form that survives.
  rs->SetCommand("VOL+\r");
  rs->SetCommandType(1);
  rs->SetExtenderId(1);
  rs->SetPort({EXTENDERPORT_RS232, 2});
  rs->SetRepeatCount(3);
  rs->SetRepeatDelay(20);
  rs->SetBaudRate(6);
  rs->SetDataBits(2);
  rs->SetParity(2);
  rs->SetStopBits(1);
  IXmlPowerSenseAction* ps = m.AddPowerSenseAction(11);
  ps->SetPort({EXTENDERPORT_POWERSENSE, 4});
  ps->SetCondition(1);
  ps->SetEnd(0);
  IXmlAliasAction* deviceAlias = m.AddAliasAction(12);
  deviceAlias->SetAliasType(ALIAS_DEVICE);
  deviceAlias->SetDeviceId(11);

  // The first list is run by button 200 and the second by key 5, so together they bring all twelve
  // actions into the dump.
  IXmlActionList* l1 = m.AddActionList(1);
  for (int a : {1, 2, 3, 4, 5, 6}) l1->AddAction(a);
  IXmlActionList* l2 = m.AddActionList(2);
  for (int a : {7, 8, 9, 10, 11, 12}) l2->AddAction(a);

  IXmlButton* b = m.AddButton(200);
  b->SetButtonType(BUTTON_TOGGLE);
  b->SetPosition(tagPosition(10, 20));
  b->SetDimension(tagDimension{100, 40});
  // The four colours use the values 1 to 12 without repeating one, and the two images differ as
  // well, so a swap of normal and pressed or of text and background is visible in the dump.
  b->SetTextColor(tagColor(255, 1, 2, 3));
  b->SetBackgroundColor(tagColor(255, 4, 5, 6));
  b->SetTextColorPressed(tagColor(255, 7, 8, 9));
  b->SetBackgroundColorPressed(tagColor(255, 10, 11, 12));
  b->SetFont(tagFont{"Taviro", 13});
  b->SetImageId(1);
  b->SetImagePressedId(2);
  b->SetLabel("Play \xBB now");
  b->SetFunctionId(0x1234);
  b->SetActionList(1);
  b->SetTaviroScriptName("main\\script");
  b->SetTaviroScript("if a < b then go() end");
  b->SetActiveTaviroScript(true);
  b->SetTextAlignment(tagTextAlignment{0, 2});
  IXmlPanel* panel = m.AddPanel(201);
  panel->SetPosition(tagPosition(0, 100));
  panel->SetDimension(tagDimension{200, 50});
  panel->SetTextColor(tagColor(255, 9, 9, 9));
  panel->SetBackgroundColor(tagColor(255, 200, 100, 50));
  panel->SetNoFill(true);
  panel->SetFont(tagFont{"Taviro", 16});
  panel->SetImageId(2);
  panel->SetLabel("Panel");
  panel->SetTaviroScript("panel()");
  IXmlStatusField* sf = m.AddStatusField(202);
  sf->SetStatusFieldType(STATUSFIELD_TIMESTATUS);
  sf->SetFormatString("%H:%M");
  sf->SetPosition(tagPosition(5, 5));
  sf->SetDimension(tagDimension{60, 20});
  // The order of the images is part of the data: the dump lists them in sequence, here as "1,2,"
  // when both keep their positions.
  sf->AddImage(1);
  sf->AddImage(2);
  sf->SetSystemObject(SYSTEM_OBJECT_CLOCK);
  IXmlGroup* g = m.AddGroup(203);
  // The group takes its members by id before they are created. Page 100 lists only the group, so
  // 204 and 205 are reached through it and would be dumped twice if they were added to the page as
  // well.
  g->AddItem(204);
  g->AddItem(205);
  IXmlButton* inner = m.AddButton(204);
  inner->SetLabel("Inner");
  inner->SetPosition(tagPosition(300, 300));
  inner->SetDimension(tagDimension{30, 30});
  // This button and key 6 work through a GID instead of an action list, which covers the other
  // action type next to button 200 and key 5.
  inner->SetActionType(ACTIONTYPE_GID);
  inner->SetGid(tagGID{GID_PAGEUP});
  IXmlPanel* innerPanel = m.AddPanel(205);
  innerPanel->SetLabel("Inner panel");
  innerPanel->SetPosition(tagPosition(300, 340));
  innerPanel->SetDimension(tagDimension{30, 30});

  IXmlKey* k1 = m.AddKey(5);
  k1->SetKeyKind(KEY_HARDKEY);
  k1->SetKeyId(HK_VOLUMEUP);
  k1->SetActionList(2);
  k1->SetFunctionId(0x55);
  k1->SetPunchThrough(false);
  k1->SetTaviroScript("key()");
  k1->SetActiveTaviroScript(true);
  IXmlKey* k2 = m.AddKey(6);
  k2->SetKeyKind(KEY_HARDKEY);
  k2->SetKeyId(HK_CHANNELUP);
  k2->SetActionType(ACTIONTYPE_GID);
  k2->SetGid(tagGID{GID_PAGEDOWN});

  IXmlPage* p1 = m.AddPage(100);
  for (int i : {200, 201, 202, 203}) p1->AddItem(i);
  p1->SetLabel("Main");
  // The device stores only its first page, so page 101 belongs to device 10 through this link: 100
  // leads to 101. The devices are chained in the same way, 10 to 11.
  p1->SetNextPageId(101);
  IXmlPage* p2 = m.AddPage(101);
  p2->SetLabel("Second");
  p2->SetHidden(true);
  p2->SetTaviroScriptName("second");
  p2->SetTaviroScript("page()");
  p2->SetRepeatScript(5);
  // Pages 102 and 103 are the sole pages of device 2 and device 11, which name them as their first
  // page below.
  m.AddPage(102)->SetLabel("Home page");
  m.AddPage(103)->SetLabel("Lutron page");

  IXmlDevice* d = m.AddDevice(10);
  d->SetLabel("Television");
  d->SetFirstPageId(100);
  d->AddKey(5);
  d->AddKey(6);
  d->SetNextDeviceId(11);
  // The extender and port belong together: IR port 1 was added to extender 1 above. Extender 2
  // also has an IR port 1, so the port alone would not tell which one is meant.
  d->SetExtenderId(1);
  d->SetPort({EXTENDERPORT_IR, 1});
  d->SetExtendedData(1);
  d->SetDatabaseBrand("Brand");
  d->SetDatabaseDeviceType("TV");
  d->SetDatabaseModel("X100");
  d->SetNetworkValue1(4);
  d->SetNetworkValue2(9);
  d->SetTaviroScriptName("tv");
  d->SetTaviroScript("tv()");
  IXmlDevice* lutron = m.AddDevice(11);
  lutron->SetLabel("Lights");
  lutron->SetDeviceType(DEVICETYPE_LUTRON);
  lutron->SetFirstPageId(103);
  lutron->SetHidden(true);
  // Scene data is set only on the device of Lutron type; the dump prints one line for each scene.
  lutron->SetSceneData(tagLutronSceneData{"Dinner", 3});
  m.AddDevice(2)->SetFirstPageId(102);
  m.SetSystemDevice(1);
  m.SetHomeDevice(2);
  m.SetFirstDeviceId(10);

  IXmlControlPanelSettings* s = m.CreateControlPanelSettings();
  s->SetText("Project \xE9");
  s->SetTimeSettings(tagTimeSettings{1, 30, 0});
  tagWifiSettings w;
  w.timeOutIndex = 2;
  w.networkName = "My\\Net";
  w.channel = 6;
  w.mode = 1;
  w.encryption = 3;
  w.keyFormat = 1;
  w.passPhrase = "00112233";
  w.addressMode = 0;
  // The mask is left at its default although the dump prints it, so a reader that fails to keep
  // the default is noticed too.
  w.fixedIp.ipAddress = tagIpAddress(192, 168, 1, 20);
  w.fixedIp.gateway = tagIpAddress(192, 168, 1, 1);
  w.fixedIp.dnsServer = tagIpAddress(8, 8, 4, 4);
  s->SetWifiSettings(w);
  s->SetLanguage(2);
  s->SetOnOffOption(true);
  s->SetAnimationMode(1);
  s->SetLevelPair(tagPosition(3, 1));
  s->SetDisplayBacklight(tagBacklight{3, 2});
  s->SetKeysBacklight(tagBacklight{1, 5});
  s->SetKeysBehaviour1(1);
  s->SetKeysBehaviour2(2);
  // The area is given by two corners, not by a corner and a size: (0,40) to (640,440) is 640 wide
  // and 400 high, and is dumped as "0,40-640,440".
  s->SetUserAreaTopLeft(tagPosition(0, 40));
  s->SetUserAreaBottomRight(tagPosition(640, 440));
  // This has to stay last. The code above links objects by id, often before the target exists, and
  // the dump follows the resolved objects.
  m.PostLoad();
}

// ---- getter dump ----
class CDumper {
 public:
  // Keeps a reference, so the manager must outlive the dumper. Output and image numbers pile up in
  // the members, so one dumper serves one Run; a second would append to the first text.
  explicit CDumper(CDataManager& m) : m_m(m) {}
  std::string Run() {
    // Comes before anything is read, since IsUsed is queried below. It is also why a dump needs a
    // non-const manager: dumping is not a pure read.
    m_m.PrepareSave();
    Line("name", m_m.GetName());
    for (int i = 0; i < m_m.GetImageCount(); ++i) {
      IXmlImage* img = m_m.GetImage(i, nullptr);
      // Only what the elements use is written; references name the used
      // images by their position.
      if (!m_m.GetImageProperty(i)->IsUsed()) continue;
      // The number comes from the size of the map, so skipped images leave no gap. If ids 7, 9 and
      // 12 exist and 9 is unused, 7 becomes 1 and 12 becomes 2, just as in a model with ids 1 and
      // 2. The file name is left out of the line, so a change of path does not count as a
      // difference.
      int ordinal = static_cast<int>(m_images.size()) + 1;
      m_images[img->GetId()] = ordinal;
      Line("image", std::to_string(ordinal) + " " + std::to_string(img->GetTransparencyType()) +
                        " " + img->GetTransparencyColor().ToString() + " " +
                        std::to_string(img->GetTransparencyIndex()));
    }
    // Everything after the image loop may call Img(), which depends on the finished map; devices
    // dumped earlier would show "?" for their images.
    for (int i = 0; i < m_m.GetExtenderCount(); ++i) Extender(m_m.GetExtender(i, nullptr));
    Device("system", m_m.GetSystemDevice(nullptr));
    Device("home", m_m.GetHomeDevice(nullptr));
    for (int i = 0; i < m_m.GetDeviceCount(); ++i) Device("device", m_m.GetDevice(i, nullptr));
    Settings(m_m.GetControlPanelSettings(nullptr));
    return m_out;
  }

 private:
  void Line(const std::string& key, const std::string& value) {
    // Values go in unescaped, so one with a line break spans several lines. The text is meant for
    // comparison as a whole, not for parsing back.
    m_out += m_indent + key + ": " + value + "\n";
  }
  void Line(const std::string& key, int value) { Line(key, std::to_string(value)); }
  // Names the extender by its name, since ids may differ between the models. Extenders that should
  // be told apart therefore need different names.
  static std::string Ext(IXmlExtender* e) { return e ? e->GetName() : "-"; }
  void Extender(IXmlExtender* e) {
    Line("extender", e->GetName() + " " + std::to_string(e->GetExtenderType()) + " " +
                         std::to_string(e->GetIdentifier()) + " " +
                         e->GetNetworkAddress().ToString() + " " +
                         (e->UsesNetworkAddress() ? "uses" : "-"));
    for (int p = 0; p < e->GetPortCount(); ++p) Line(" port", e->GetPort(p).ToString());
  }
  void Actions(IXmlActionList* l) {
    // Buttons and keys without a list are normal, as with button 204. They print nothing, so a
    // missing list and an empty one give the same dump.
    if (!l) return;
    for (int i = 0; i < l->GetActionCount(); ++i) {
      IXmlAction* a = l->GetAction(i, nullptr);
      std::string t = std::to_string(a->GetType());
      // The type value decides the downcast, and static_cast does not check it, so each case must
      // name the interface that belongs to its type. An unlisted type still gets a line with its
      // number.
      switch (a->GetType()) {
        case ACTION_DELAY:
          t += " " + std::to_string(static_cast<IXmlDelayAction*>(a)->GetDelay());
          break;
        case ACTION_SOUND:
          t += " " + static_cast<IXmlSoundAction*>(a)->GetFileName();
          break;
        case ACTION_IRCODE: {
          auto* x = static_cast<IXmlIrCodeAction*>(a);
          t += " " + std::to_string(x->GetIrType()) + " " + std::to_string(x->GetDuration().kind) +
               "/" + std::to_string(x->GetDuration().value) + " [" + x->GetIrCode().ToString() +
               "] " + x->GetName() + "|" + x->GetBrand() + "|" + x->GetDevice() + "|" +
               x->GetModel() + "|" + x->GetFunction() + "|" + (x->IsProtected() ? "P" : "-");
          break;
        }
        case ACTION_LEGACY: {
          auto* x = static_cast<IXmlLegacyAction*>(a);
          t += " " + std::to_string(x->GetDuration().kind) + "/" +
               std::to_string(x->GetDuration().value) + " " + std::to_string(x->GetDeviceId()) +
               " " + std::to_string(x->GetBrandId()) + " " + std::to_string(x->GetCodeSetId()) +
               " " + std::to_string(x->GetFunctionId());
          break;
        }
        case ACTION_SPECIAL:
          t += " " + static_cast<IXmlSpecialAction*>(a)->GetSpecialType();
          break;
        case ACTION_ALIAS: {
          auto* x = static_cast<IXmlAliasAction*>(a);
          // Targets appear by label and a missing one as "-". Action 6 of the full configuration
          // thus shows "Lights" and "Lutron page", whatever ids they have. The key is given by its
          // code, which does not depend on the numbering.
          t += " " + std::to_string(x->GetAliasType()) + " " +
               (x->GetDeviceXml() ? x->GetDeviceXml()->GetLabel() : "-") + " " +
               (x->GetPageXml() ? x->GetPageXml()->GetLabel() : "-") + " " +
               std::to_string(x->GetKeyID()) + " " +
               (x->GetButtonXml() ? x->GetButtonXml()->GetLabel() : "-");
          break;
        }
        case ACTION_RELAY: {
          auto* x = static_cast<IXmlRelayAction*>(a);
          t += " " + Ext(x->GetExtenderXml()) + " " + x->GetPort().ToString() + " " +
               x->GetRelayState().ToString();
          break;
        }
        case ACTION_RS232: {
          auto* x = static_cast<IXmlRs232Action*>(a);
          t += " " + x->GetName() + "|" + x->GetCommand() + "|" +
               std::to_string(x->GetCommandType()) + " " + Ext(x->GetExtenderXml()) + " " +
               x->GetPort().ToString() + " " + std::to_string(x->GetRepeatCount()) + " " +
               std::to_string(x->GetRepeatDelay()) + " " + std::to_string(x->GetBaudRate()) + " " +
               std::to_string(x->GetDataBits()) + " " + std::to_string(x->GetParity()) + " " +
               std::to_string(x->GetStopBits());
          break;
        }
        case ACTION_POWERSENSE: {
          auto* x = static_cast<IXmlPowerSenseAction*>(a);
          t += " " + x->GetPort().ToString() + " " + std::to_string(x->GetCondition()) + " " +
               (x->IsEnd() ? "end" : "start");
          break;
        }
        default:
          break;
      }
      Line("  action", t);
    }
  }
  void Item(IXmlItem* item) {
    std::string common = std::to_string(item->GetItemType()) + " " +
                         item->GetTextAlignment().ToString() + " " +
                         std::to_string(item->GetSystemObject());
    switch (item->GetItemType()) {
      case ITEM_BUTTON: {
        auto* b = static_cast<IXmlButton*>(item);
        Line("item", common + " " + b->GetLabel() + " " + std::to_string(b->GetButtonType()) + " " +
                         b->GetPosition().ToString() + " " + b->GetDimension().ToString() + " " +
                         b->GetTextColor().ToString() + "/" + b->GetBackgroundColor().ToString() +
                         "/" + b->GetTextColorPressed().ToString() + "/" +
                         b->GetBackgroundColorPressed().ToString() + " " + b->GetFont().ToString() +
                         " img " + Img(b->GetImageId()) + "/" + Img(b->GetImagePressedId()) +
                         " fn " + std::to_string(b->GetFunctionId()) + " at " +
                         std::to_string(b->GetActionType()) + " gid " +
                         std::to_string(b->GetGid().gid) + " " + b->GetTaviroScriptName() + "|" +
                         b->GetTaviroScript() + "|" + (b->IsActiveTaviroScript() ? "A" : "-"));
        // The actions follow directly below the line of their owner, which is what ties them to it
        // in the text.
        Actions(b->GetActionListInterface());
        break;
      }
      case ITEM_PANEL: {
        auto* b = static_cast<IXmlPanel*>(item);
        Line("item", common + " " + b->GetLabel() + " " + b->GetPosition().ToString() + " " +
                         b->GetDimension().ToString() + " " + b->GetTextColor().ToString() + "/" +
                         b->GetBackgroundColor().ToString() + " " + b->GetFont().ToString() +
                         " img " + Img(b->GetImageId()) + " " +
                         (b->IsNoFill() ? "nofill" : "fill") + " gid " +
                         std::to_string(b->GetGid().gid) + " " + b->GetTaviroScript());
        break;
      }
      case ITEM_STATUSFIELD: {
        auto* b = static_cast<IXmlStatusField*>(item);
        std::string images;
        // Each image is turned into its position before it is joined, so the sequence is compared
        // without the raw ids.
        for (int i = 0; i < b->GetImageCount(); ++i) images += Img(b->GetImage(i)) + ",";
        Line("item", common + " " + std::to_string(b->GetStatusFieldType()) + " " +
                         b->GetFormatString() + " " + b->GetPosition().ToString() + " " +
                         b->GetDimension().ToString() + " " + b->GetTextColor().ToString() + "/" +
                         b->GetBackgroundColor().ToString() + " " + b->GetFont().ToString() +
                         " imgs " + images + " gid " + std::to_string(b->GetGid().gid));
        break;
      }
      case ITEM_GROUP: {
        auto* g = static_cast<IXmlGroup*>(item);
        Line("item", common + " group of " + std::to_string(g->GetItemCount()));
        // Members are printed by calling Item again with two more spaces of indent, so nested
        // groups go deeper step by step. The old indent is put back afterwards, or every later
        // line would stay shifted. The recursion ends only because a group does not contain
        // itself.
        std::string saved = m_indent;
        m_indent += "  ";
        for (int i = 0; i < g->GetItemCount(); ++i) Item(g->GetItem(i));
        m_indent = saved;
        break;
      }
      default:
        break;
    }
  }
  void Device(const char* what, IXmlDevice* d) {
    // A missing system or home device gets its own line, so a model that lost it differs from one
    // that has it.
    if (!d) {
      Line(what, "none");
      return;
    }
    tagExtenderPort port;
    // The getter reports through its result whether there is a port and fills the argument. The
    // value is printed only when the result is true, so the default contents of the local never
    // reach the dump; the address works the same way.
    bool hasPort = d->GetPort(port);
    tagNetworkAddress address;
    bool hasAddress = d->GetNetworkAddress(address);
    Line(what, d->GetLabel() + " type " + std::to_string(d->GetDeviceType()) +
                   (d->IsHidden() ? " hidden" : "") + (d->IsTemplate() ? " template" : "") + " " +
                   d->GetDatabaseBrand() + "|" + d->GetDatabaseDeviceType() + "|" +
                   d->GetDatabaseModel() + " " + std::to_string(d->GetNetworkValue1()) + "/" +
                   std::to_string(d->GetNetworkValue2()) + " " + d->GetTaviroScriptName() + "|" +
                   d->GetTaviroScript() + " ext " + Ext(d->GetExtenderXml()) + " " +
                   (hasPort ? port.ToString() : "-") + " " +
                   (hasAddress ? address.ToString() : "-"));
    // Optional parts add a line only when present, so gaining or losing one changes the dump.
    if (IXmlExtendedData* x = d->GetExtendedDataXml())
      Line(" extdata", std::to_string(x->GetDeviceId()) + " " + std::to_string(x->GetCodeSetId()) +
                           " " + std::to_string(x->GetBrandId()));
    for (int s = 0; s < d->GetSceneCount(); ++s)
      Line(" scene", d->GetSceneData(s).name + " " + std::to_string(d->GetSceneData(s).value));
    // Pages are printed in the order the device gives them, without page ids. That order stands in
    // for the links between pages, which are not printed themselves.
    for (int p = 0; p < d->GetPageCountXml(); ++p) {
      IXmlPage* page = d->GetPageXml(p);
      Line(" page", page->GetLabel() + (page->IsHidden() ? " hidden" : "") + " " +
                        page->GetTaviroScriptName() + "|" + page->GetTaviroScript() + " " +
                        std::to_string(page->GetRepeatScript()));
      for (int i = 0; i < page->GetItemCount(); ++i) Item(page->GetItem(i));
    }
    for (int k = 0; k < d->GetKeyCount(); ++k) {
      IXmlKey* key = d->GetKeyXml(k);
      // Prints the key code and not the object id 5 or 6, which may be numbered differently in
      // another model.
      Line(" key", std::to_string(key->GetKeyId()) + " kind " + std::to_string(key->GetKeyKind()) +
                       " fn " + std::to_string(key->GetFunctionId()) + " " + key->GetLabel() +
                       " gid " + std::to_string(key->GetGid().gid) + " at " +
                       std::to_string(key->GetActionType()) +
                       (key->IsPunchThrough() ? " punch" : " nopunch") + " " +
                       key->GetTaviroScript() + (key->IsActiveTaviroScript() ? " A" : ""));
      Actions(key->GetActionListInterface());
    }
  }
  void Settings(IXmlControlPanelSettings* s) {
    if (!s) return;
    tagTimeSettings t = s->GetTimeSettings();
    tagWifiSettings w = s->GetWifiSettings();
    // Left without values because the two calls below fill them through reference parameters; they
    // must not be read before that.
    int x1, y1, x2, y2;
    s->GetUserAreaTopLeft(x1, y1);
    s->GetUserAreaBottomRight(x2, y2);
    Line("settings",
         s->GetText() + " " + std::to_string(t.timeFormat) + "/" + std::to_string(t.timeZone) +
             "/" + std::to_string(t.daylightSaving) + " lang " + std::to_string(s->GetLanguage()) +
             " " + (s->GetOnOffOption() ? "on" : "off") + " anim " +
             std::to_string(s->GetAnimationMode()) + " levels " + s->GetLevelPair().ToString() +
             " lcd " + std::to_string(s->GetDisplayBacklight().level) + "/" +
             std::to_string(s->GetDisplayBacklight().timeOut) + " keys " +
             std::to_string(s->GetKeysBacklight().level) + "/" +
             std::to_string(s->GetKeysBacklight().timeOut) + " beh " +
             std::to_string(s->GetKeysBehaviour1()) + "/" + std::to_string(s->GetKeysBehaviour2()) +
             " area " + std::to_string(x1) + "," + std::to_string(y1) + "-" + std::to_string(x2) +
             "," + std::to_string(y2));
    Line("wifi", std::to_string(w.timeOutIndex) + " " + w.networkName + " " +
                     std::to_string(w.channel) + " " + std::to_string(w.mode) + " " +
                     std::to_string(w.encryption) + " " + std::to_string(w.keyFormat) + " " +
                     w.passPhrase + " " + std::to_string(w.addressMode) + " " +
                     w.fixedIp.ipAddress.ToString() + " " + w.fixedIp.netMask.ToString() + " " +
                     w.fixedIp.gateway.ToString() + " " + w.fixedIp.dnsServer.ToString());
  }

  std::string Img(int id) {
    // Gives three kinds of answer: the position for a known image, "0" when no image is set (zero
    // or negative id), and "?" for a positive id that is absent from the map. The last keeps a
    // dangling reference distinct from no reference.
    auto it = m_images.find(id);
    return it == m_images.end() ? (id > 0 ? "?" : "0") : std::to_string(it->second);
  }

  CDataManager& m_m;
  // Maps the image id of this model to its position among the used images, counted from 1.
  std::map<int, int> m_images;
  std::string m_out;
  std::string m_indent;
};

// Uses a fresh dumper for each call, so numbering starts at 1 every time and two results can be
// compared directly.
inline std::string Dump(CDataManager& m) { return CDumper(m).Run(); }

// The factory is a temporary that is gone when the function returns; the caller owns the parser
// and keeps it beyond the factory's life.
inline std::unique_ptr<CXmlParser> Parser41() { return CXmlParserFactory().CreateXmlParser(4, 1); }

}  // namespace filestest
