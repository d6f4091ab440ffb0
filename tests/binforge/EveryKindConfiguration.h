// A configuration made the way the editor makes one (its model objects, their
// setters and the commands its pages submit): the system and home devices, a
// television routed through port 2 of an advanced extender (identifier 5), a
// basic extender (identifier 10), and a page "Actions" whose buttons the
// tests fill, one button per case.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "RecordDecoder.h"
#include "linkwell/BasicIrCode.h"
#include "model/datamanager/DataManager.h"
#include "model/datamodel/ActionList.h"
#include "model/datamodel/ActionProperty.h"
#include "model/datamodel/AliasAction.h"
#include "model/datamodel/ButtonElement.h"
#include "model/datamodel/DeviceElement.h"
#include "model/datamodel/Enumerations.h"
#include "model/datamodel/ExtenderElement.h"
#include "model/datamodel/IrAction.h"
#include "model/datamodel/KeyElement.h"
#include "model/datamodel/PageElement.h"
#include "model/undoredo/DeviceCommands.h"
#include "model/undoredo/SettingsCommands.h"

namespace everykind {

// Builds a configuration through a data manager and keeps plain pointers to the parts that the
// cases need. BuildWorld comes first and fills the struct; CaseList and AddEveryDeviceKind then
// extend the same configuration through it. ActionCases is a table in which a build callback fills
// a button's action list, with the help of the small action makers above it, and the expected rows
// state the record fields for that list, in list order. Nothing here deletes what the manager
// creates, so the pointers are of use only while the manager's model lives.
struct tagWorld {
  CDataManager* m = nullptr;
  CExtenderElement* advanced = nullptr;
  // Carries the DVD player in AddEveryDeviceKind. Where the expected rows of ActionCases give an
  // extender number, it is the advanced one's.
  CExtenderElement* basic = nullptr;
  CDeviceElement* tv = nullptr;
  CPageElement* actions = nullptr;  // the cases' buttons
  CPageElement* second = nullptr;   // "Second", holding the button "Play"
  CButtonElement* play = nullptr;
};

// Label and type are set before the device joins the manager's list. A type of 0 means "keep the
// type it was created with": SetDeviceType is then not called, as for the television and the DVD
// player.
inline CDeviceElement* AddDevice(CDataManager& m, const std::string& label, int type = 0) {
  CDeviceElement* d = m.CreateDevice(true);
  d->SetLabel(label);
  if (type != 0) d->SetDeviceType(type);
  m.AppendDevice(d);
  return d;
}

inline CPageElement* AddPage(CDataManager& m, CDeviceElement* device, const std::string& label) {
  CPageElement* page = m.CreatePage();
  page->SetLabel(label);
  device->AddPage(page);
  return page;
}

// Places buttons on a grid of eight columns, filled row by row. Index 9 is column 1 of row 1, so
// it lands at 10 + 70 = 80 across and 10 + 50 = 60 down. The size of 60 by 40 is smaller than the
// steps of 70 and 50, which leaves a gap of 10 between neighbours. Two buttons given the same
// index on one page would cover each other.
inline CButtonElement* AddButton(CDataManager& m, CPageElement* page, const std::string& label,
                                 int index) {
  CButtonElement* b = m.CreateButton();
  b->SetLabel(label);
  b->SetPosition(tagPosition{10 + 70 * (index % 8), 10 + 50 * (index / 8)});
  b->SetDimension(tagDimension{60, 40});
  page->AddItem(b);
  return b;
}

// The identifier is taken as given and is not compared with those already in use; the caller has
// to keep them distinct.
inline CExtenderElement* AddExtender(CDataManager& m, int identifier, int type,
                                     const std::string& name) {
  CExtenderElement* e = m.CreateExtender(true);
  e->SetIdentifier(identifier);
  e->SetExtenderType(type);
  e->SetName(name);
  m.AppendExtender(e);
  return e;
}

// Extenders come before the television because its route is set with a pointer to one, and the
// page "Second" comes before the button it holds. Meant to run once per manager: a second call
// would replace the system and home devices and append another pair of extenders and another
// television.
inline tagWorld BuildWorld(CDataManager& m) {
  tagWorld w;
  w.m = &m;
  CDeviceElement* system = m.CreateDevice(true);
  system->SetDeviceType(DEVICETYPE_SYSTEM);
  // The system and home devices go in through setters of their own and not through AppendDevice,
  // which is why AddDevice does not make them.
  m.SetSystemDevicePtr(system);
  CPageElement* systemPage = m.CreatePage();
  // This page is told apart by its type and gets no label, so AddPage is not used for it.
  systemPage->SetPageType(PAGETYPE_SYSTEM);
  system->AddPage(systemPage);
  CDeviceElement* home = m.CreateDevice(true);
  home->SetDeviceType(DEVICETYPE_HOME);
  m.SetHomeDevicePtr(home);
  AddPage(m, home, "Start");
  m.CreateControlPanelSettings();

  w.advanced = AddExtender(m, 5, EXTENDER_ADVANCED, "Den");
  tagNetworkAddress address;
  address.address = tagIpAddress(192, 168, 1, 50);
  w.advanced->SetNetworkAddress(address);
  // Having an address and using it are two separate settings, so both are made.
  w.advanced->SetUsesNetworkAddress(true);
  w.basic = AddExtender(m, 10, EXTENDER_BASIC, "Hall");

  w.tv = AddDevice(m, "TV");
  // The IR and legacy cases depend on this route. Their actions set neither extender nor port, yet
  // their records are expected to show extender 5 and port 2, the values of the device that owns
  // the page.
  w.tv->SetExtender(w.advanced);
  w.tv->SetPort(tagExtenderPort{EXTENDERPORT_IR, 2});
  w.actions = AddPage(m, w.tv, "Actions");
  w.second = AddPage(m, w.tv, "Second");
  w.play = AddButton(m, w.second, "Play", 0);
  return w;
}

// A button of its own on the page "Actions" whose list holds the actions.
inline CActionListProperty* CaseList(tagWorld& w, const std::string& label) {
  // The count is taken before the new button is added, so it is the next free place on the grid: 0
  // for the first case, 1 for the second.
  CButtonElement* b = AddButton(*w.m, w.actions, label, w.actions->GetItemCount(true));
  return b->GetActionList();
}

// Beside the television: a hidden DVD player on the basic extender, a Lutron
// system on RS-232 port 2 with two scenes renamed, Escient servers of each
// media type (the editor lists Music and Movies; a file may hold the other
// two), Imerge servers of each output zone and two WMCE PCs, by address and
// by host name, each set as its page sets it. False when a command failed.
inline bool AddEveryDeviceKind(tagWorld& w) {
  CDataManager& m = *w.m;
  bool ok = true;
  CDeviceElement* dvd = AddDevice(m, "DVD");
  dvd->SetHidden(true);
  dvd->SetExtender(w.basic);
  CDeviceElement* lights = AddDevice(m, "Lights", DEVICETYPE_LUTRON);
  // Unlike &&, the &= operator still runs Execute after an earlier failure, so one refused command
  // does not keep the later devices from being set up.
  ok &= CDeviceExtenderCommand(lights, w.advanced).Execute();
  ok &= CDeviceExtenderPortCommand(lights, {EXTENDERPORT_RS232, 2}).Execute();
  ok &= CLutronSceneDataCommand(lights, {"Dinner", 1}).Execute();
  ok &= CLutronSceneDataCommand(lights, {"Night", 17}).Execute();
  // Leaves the address kind as the struct sets it by default; only the host name variant below
  // changes it.
  auto ip = [](uint8_t a, uint8_t b, uint8_t c, uint8_t d) {
    tagNetworkAddress n;
    n.address = tagIpAddress(a, b, c, d);
    return n;
  };
  auto host = [](const char* name) {
    tagNetworkAddress n;
    n.kind = NETWORKADDRESS_HOSTNAME;
    n.hostName = name;
    return n;
  };
  // The meaning of the two values depends on the type. For Escient, value1 is the media type, 0 to
  // 3, and value2 is not passed on. For type 5, value2 is the output zone, 1 to 4. For type 6,
  // only value1 is passed on.
  const struct {
    const char* label;
    int type;
    tagNetworkAddress address;
    int value1, value2;
  } media[] = {
      {"Music room", DEVICETYPE_ESCIENT, ip(192, 168, 1, 20), 0, 1},
      {"Cinema", DEVICETYPE_ESCIENT, host("media.local"), 1, 1},
      {"Radio room", DEVICETYPE_ESCIENT, ip(192, 168, 1, 21), 2, 1},
      {"Gallery", DEVICETYPE_ESCIENT, host("photos.local"), 3, 1},
      {"Zone 1", 5, ip(10, 0, 0, 1), 0, 1},
      {"Zone 2", 5, host("imerge-2.local"), 0, 2},
      {"Zone 3", 5, ip(10, 0, 0, 3), 0, 3},
      {"Zone 4", 5, host("imerge-4.local"), 0, 4},
      {"PC", 6, host("mce-pc.local"), 0, 1},
      {"PC 2", 6, ip(10, 0, 0, 9), 0, 1},
  };
  // The last branch takes every type that is neither Escient nor 5. A row with a new type would
  // therefore be given the WMCE command unless it gets a branch of its own.
  for (const auto& d : media) {
    CDeviceElement* device = AddDevice(m, d.label, d.type);
    if (d.type == DEVICETYPE_ESCIENT)
      ok &= CEscientDeviceSettingsCommand(device, d.address, d.value1).Execute();
    else if (d.type == 5)
      ok &= CImergeDeviceSettingsCommand(device, d.address, d.value1, d.value2).Execute();
    else
      ok &= CWMCEDeviceSettingsCommand(device, d.address, d.value1).Execute();
  }
  return ok;
}

using bftest::Fields;

// A case can put several actions in its list, and then expected has one entry per record, in the
// same order. An entry need not name every field: the rows of "RS-232 codes" give just the four
// line settings.
struct tagActionCase {
  const char* name;  // the label of the button whose list holds the actions
  std::function<void(tagWorld&, CActionListProperty*)> build;
  std::vector<Fields> expected;
  // A jump to a device is written but, as stored lists are read, never
  // loaded into a list again.
  bool reopens = true;
};

// The three IR cases share this one valid code, so they differ only in type, name and duration,
// and each can expect "signal" to be "yes". No extender or port is set here.
inline CIrAction* IrCode(tagWorld& w, int irType, const char* name, tagIrDuration duration) {
  CIrAction* a = w.m->CreateIrAction();
  a->SetIrType(irType);
  a->SetName(name);
  a->SetDuration(duration);
  CBasicIrCode code;
  code.FromString("5000 0000 0000 0001 0005 000c");  // RC5
  a->SetIrCode(code);
  return a;
}

// Unlike the IR actions, a serial action names its own extender and port, since the television's
// route leads to an IR port. Repeat count 3 and delay 20 are different numbers, so a swap of the
// two would show in the record.
inline CRs232Action* Rs232(tagWorld& w, int baud, int dataBits, int parity, int stopBits, int type,
                           const char* command) {
  CRs232Action* a = w.m->CreateRs232Action();
  a->SetName("Serial");
  a->SetExtender(w.advanced);
  a->SetPort(tagExtenderPort{EXTENDERPORT_RS232, 2});
  a->SetRepeatCount(3);
  a->SetRepeatDelay(20);
  a->SetBaudRate(baud);
  a->SetDataBits(dataBits);
  a->SetParity(parity);
  a->SetStopBits(stopBits);
  a->SetCommandType(type);
  a->SetCommand(command);
  return a;
}

// Every relay action uses port 3, so the cases differ by state alone.
inline CRelayAction* Relay(tagWorld& w, int state) {
  CRelayAction* a = w.m->CreateRelayAction();
  a->SetExtender(w.advanced);
  a->SetPort(tagExtenderPort{EXTENDERPORT_RELAY, 3});
  a->SetRelayState(tagRelayState{state});
  return a;
}

// A power-sense block as the actions page makes one: start, an action, end.
inline void PowerSense(tagWorld& w, CActionListProperty* list, int condition) {
  // No extender is set on either half, yet the start record is expected to show extender 5, the
  // one the television is routed through. The condition is set on the start only.
  CPowerSenseAction* start = w.m->CreatePowerSenseAction();
  start->SetPort(tagExtenderPort{EXTENDERPORT_POWERSENSE, 4});
  start->SetCondition(condition);
  start->SetEnd(0);
  CPowerSenseAction* end = w.m->CreatePowerSenseAction();
  end->SetPort(tagExtenderPort{EXTENDERPORT_POWERSENSE, 4});
  end->SetEnd(1);
  // The two halves point at each other, so both must exist before either link can be made. The
  // delay between them points back to the start, which marks it as part of this block.
  start->SetLinkedAction(end);
  end->SetLinkedAction(start);
  CDelayAction* delay = w.m->CreateDelayAction();
  delay->SetDelay(100);
  delay->SetLinkedAction(start);
  // The order in the list is the order of the expected records: start, delay, end.
  list->AddAction(start);
  list->AddAction(delay);
  list->AddAction(end);
}

// The device is set for every kind of alias, which is why all the alias records expect module
// "TV". The caller adds the page, key or button; a jump to a device adds nothing and expects page
// "none".
inline CAliasAction* Alias(tagWorld& w, int kind) {
  CAliasAction* a = w.m->CreateAliasAction();
  a->SetAliasType(kind);
  a->SetDevice(w.tv);
  return a;
}

inline CSpecialAction* Special(tagWorld& w, const char* type) {
  CSpecialAction* a = w.m->CreateSpecialAction();
  a->SetSpecialType(type);
  return a;
}

// Every action kind with every field: the model's values and what the
// remote's records must hold for them.
inline const std::vector<tagActionCase>& ActionCases() {
  // The serial codes: speed 2 to 11 stand for 2400 to 115200 baud in the
  // editor's list and in the compiler's ("9600" is 4); data bits 2 and 3
  // for 7 and 8; parity 0 None, 1 Even, 2 Odd; stop bits 0 and 1 are one
  // stop bit (the compiler's 0), 2 two (its 2). A text command decodes its
  // escapes, a hexadecimal one its pairs.
  static const std::vector<tagActionCase> cases = {
      {"delay",
       [](tagWorld& w, CActionListProperty* l) {
         CDelayAction* a = w.m->CreateDelayAction();
         a->SetDelay(1500);
         l->AddAction(a);
       },
       {{{"record", "DELAY"}, {"delay", "1500"}, {"extender", "none"}}}},
      {"sound",
       [](tagWorld& w, CActionListProperty* l) {
         CSoundAction* a = w.m->CreateSoundAction();
         a->SetFileName("Beep");
         l->AddAction(a);
       },
       {{{"record", "SOUNDACTION"}, {"sound bytes", "12"}, {"delay", "0"}}}},
      {"IR code while pressed",
       [](tagWorld& w, CActionListProperty* l) {
         // The record's single duration number comes from the second value here, whatever the
         // first one says: 0 while pressed, 3 for three repeats, 250 for a time.
         l->AddAction(IrCode(w, IRCODE_IR, "Power", {IRDURATION_WHILEPRESSED, 0}));
       },
       {{{"record", "IRCODE"},
         {"name", "Power"},
         {"duration", "0"},
         {"signal", "yes"},
         {"extender", "5"},
         {"port", "2"}}}},
      {"IR code repeated",
       [](tagWorld& w, CActionListProperty* l) {
         l->AddAction(IrCode(w, IRCODE_IR, "Mute", {IRDURATION_NRREPEATS, 3}));
       },
       {{{"record", "IRCODE"}, {"name", "Mute"}, {"duration", "3"}, {"signal", "yes"}}}},
      {"database IR code for a time",
       [](tagWorld& w, CActionListProperty* l) {
         // A database code takes no name of its own.
         l->AddAction(IrCode(w, IRCODE_DB, "Eject", {IRDURATION_DURATION, 250}));
       },
       {{{"record", "IRCODE"},
         {"name", ""},
         {"duration", "250"},
         {"signal", "yes"},
         {"extender", "5"},
         {"port", "2"}}}},
      {"legacy code",
       [](tagWorld& w, CActionListProperty* l) {
         CLegacyAction* a = w.m->CreateLegacyAction();
         // Four different values make a mix-up between fields visible. The record is expected in
         // decimal: 0x11 is 17, 0x22 is 34, 0x33 is 51 and 0x44 is 68.
         a->SetDeviceId(0x11);
         a->SetBrandId(0x22);
         a->SetCodeSetId(0x33);
         a->SetFunctionId(0x44);
         a->SetDuration({IRDURATION_DURATION, 250});
         l->AddAction(a);
       },
       {{{"record", "DBCODE"},
         {"device", "17"},
         {"brand", "34"},
         {"code set", "51"},
         {"function", "68"},
         {"duration", "250"},
         {"extender", "5"},
         {"port", "2"}}}},
      {"jump",
       [](tagWorld& w, CActionListProperty* l) {
         CAliasAction* a = Alias(w, ALIAS_JUMP);
         a->SetPage(w.second);
         l->AddAction(a);
       },
       {{{"record", "JUMP"}, {"module", "TV"}, {"page", "Second"}}}},
      {"jump to a device",
       [](tagWorld& w, CActionListProperty* l) { l->AddAction(Alias(w, ALIAS_DEVICE)); },
       {{{"record", "JUMP"}, {"module", "TV"}, {"page", "none"}}},
       false},
      {"key alias",
       [](tagWorld& w, CActionListProperty* l) {
         CAliasAction* a = Alias(w, ALIAS_KEY);
         a->SetKey(w.tv->FindKey(HK_VOLUMEUP));
         l->AddAction(a);
       },
       {{{"record", "KEYALIAS"}, {"module", "TV"}, {"key id", "8"}}}},
      {"button alias",
       [](tagWorld& w, CActionListProperty* l) {
         CAliasAction* a = Alias(w, ALIAS_BUTTON);
         a->SetButton(w.play);
         l->AddAction(a);
       },
       {{{"record", "BUTTONALIAS"}, {"module", "TV"}, {"button", "Play"}}}},
      {"special actions",
       [](tagWorld& w, CActionListProperty* l) {
         // One list with five actions, so five records are expected in this order. The codes do
         // not follow the order of the names, so each has to be matched to its own.
         for (const char* t : {"Home", "Browse Backward", "Browse Forward", "Page Up", "Page Down"})
           l->AddAction(Special(w, t));
       },
       {{{"record", "SPECIALACTION"}, {"code", "1025"}},
        {{"record", "SPECIALACTION"}, {"code", "1033"}},
        {{"record", "SPECIALACTION"}, {"code", "1040"}},
        {{"record", "SPECIALACTION"}, {"code", "1027"}},
        {{"record", "SPECIALACTION"}, {"code", "1028"}}}},
      {"RS-232 codes",
       [](tagWorld& w, CActionListProperty* l) {
         // Columns are speed, data bits, parity and stop bits. The ten rows take each speed from 2
         // to 11 once. In the first nine, parity and stop bits are equal; the last row, with 0 and
         // 1, breaks that pattern. Stop bits 1 in the row for speed 3 is expected back as 0, while
         // 2 stays 2.
         const int rows[][4] = {{2, 2, 0, 0},  {3, 3, 1, 1}, {4, 2, 2, 2}, {5, 3, 0, 0},
                                {6, 2, 1, 1},  {7, 3, 2, 2}, {8, 2, 0, 0}, {9, 3, 1, 1},
                                {10, 2, 2, 2}, {11, 3, 0, 1}};
         for (const auto& r : rows) l->AddAction(Rs232(w, r[0], r[1], r[2], r[3], 0, "Q"));
       },
       {{{"speed", "2"}, {"data bits", "2"}, {"parity", "0"}, {"stop bits", "0"}},
        {{"speed", "3"}, {"data bits", "3"}, {"parity", "1"}, {"stop bits", "0"}},
        {{"speed", "4"}, {"data bits", "2"}, {"parity", "2"}, {"stop bits", "2"}},
        {{"speed", "5"}, {"data bits", "3"}, {"parity", "0"}, {"stop bits", "0"}},
        {{"speed", "6"}, {"data bits", "2"}, {"parity", "1"}, {"stop bits", "0"}},
        {{"speed", "7"}, {"data bits", "3"}, {"parity", "2"}, {"stop bits", "2"}},
        {{"speed", "8"}, {"data bits", "2"}, {"parity", "0"}, {"stop bits", "0"}},
        {{"speed", "9"}, {"data bits", "3"}, {"parity", "1"}, {"stop bits", "0"}},
        {{"speed", "10"}, {"data bits", "2"}, {"parity", "2"}, {"stop bits", "2"}},
        {{"speed", "11"}, {"data bits", "3"}, {"parity", "0"}, {"stop bits", "0"}}}},
      {"RS-232 commands",
       [](tagWorld& w, CActionListProperty* l) {
         // The doubled backslashes put the characters \r\n into the model as typed text, not as
         // control bytes. Command type 0 decodes them, so AB\r\n becomes 41 42 0D 0A. The next
         // action has type 1 and spells the same bytes as hexadecimal pairs, so both records must
         // hold the same command.
         l->AddAction(Rs232(w, 4, 3, 0, 0, 0, "AB\\r\\n"));
         l->AddAction(Rs232(w, 4, 3, 0, 0, 1, "41 42 0D 0A"));
       },
       {{{"record", "SERIALACTION"},
         {"name", "Serial"},
         {"extender", "5"},
         {"port", "2"},
         {"repeat count", "3"},
         {"repeat delay", "20"},
         {"command", "41 42 0D 0A"}},
        {{"record", "SERIALACTION"}, {"command", "41 42 0D 0A"}}}},
      {"relay",
       [](tagWorld& w, CActionListProperty* l) {
         // The first number of the expected command is not the port: all three actions use port 3,
         // but state 2 gives "4,0" where states 0 and 1 give "3,0" and "3,1".
         for (int state : {0, 1, 2}) l->AddAction(Relay(w, state));
       },
       {{{"record", "RELAYACTION"}, {"extender", "5"}, {"port", "3"}, {"command", "3,0"}},
        {{"record", "RELAYACTION"}, {"command", "3,1"}},
        {{"record", "RELAYACTION"}, {"command", "4,0"}}}},
      {"power on",
       [](tagWorld& w, CActionListProperty* l) { PowerSense(w, l, 0); },
       {{{"record", "POWERSENSEACTION"},
         {"extender", "5"},
         {"port", "4"},
         {"end", "0"},
         {"then", "IOCOMMAND"},
         {"then port", "4"}},
        {{"record", "DELAY"}, {"delay", "100"}},
        {{"record", "POWERSENSEACTION"}, {"end", "1"}, {"then", "none"}}}},
      {"power off",
       [](tagWorld& w, CActionListProperty* l) { PowerSense(w, l, 1); },
       {{{"record", "POWERSENSEACTION"},
         {"extender", "5"},
         {"port", "4"},
         {"end", "0"},
         {"then", "BOOLEANSTATEMENT IOCOMMAND"},
         {"then port", "4"}},
        {{"record", "DELAY"}, {"delay", "100"}},
        {{"record", "POWERSENSEACTION"}, {"end", "1"}, {"then", "none"}}}},
  };
  // The table is built on the first call and then shared by all callers. The callbacks capture
  // nothing and get the world as an argument, so the same table can serve many configurations.
  return cases;
}

}  // namespace everykind
