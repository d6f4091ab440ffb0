// Writer of the XML configuration through the model's getters.
//
// Lists come in the order the compiler needs (what is referred to by
// "Item", "Key" and "Action" is defined earlier). Values the compiler's
// vocabulary has no tag for go into "EditorData" children, which the
// compiler swallows as unknown subtrees (see FORMAT.md).
#include <libxml/xmlwriter.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <span>
#include <string_view>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <unordered_set>
#include <vector>

#include "MarkweaveInternal.h"
#include "linkwell/BasicIrCode.h"
#include "safefile/SafeFile.h"

namespace markweave {
namespace {

// Turns the configuration held by an IXmlDataManager into one XML file. A first walk collects
// pages, items, keys, action lists, actions and extended data, each object once, and the section
// methods then write those lists in turn. Texts such as labels are replaced by numbers while the
// sections are written, so the string table is complete only afterwards, although it stands first
// in the file. For that reason the sections go into memory blocks, the strings into a second
// buffer, and the two are joined when the file is replaced. WriteConfiguration is the way in and
// uses a fresh writer for each call.
std::string Num(int v) { return std::to_string(v); }
// Prints the bits as unsigned, without prefix or padding: 255 gives "ff" and -1 gives "ffffffff".
// Eight digits and the terminator fit the buffer easily.
std::string Hex(int v) {
  char b[16];
  std::snprintf(b, sizeof b, "%x", static_cast<unsigned>(v));
  return b;
}
std::string Pair(int a, int b) { return Num(a) + " " + Num(b); }
std::string Rgb(const tagColor& c) { return Num(c.red) + " " + Num(c.green) + " " + Num(c.blue); }
std::string Ip(const tagIpAddress& a) { return a.ToString(); }

// Good for one Run only: the collected lists, the string numbers and the seen set are not cleared
// between runs. The output helpers write to whatever m_w points at, which Run switches from the
// body's writer to the string table's.
class CWriter {
 public:
  CWriter(IXmlDataManager* dm, bool flushToDisk) : m_dm(dm), m_flushToDisk(flushToDisk) {}
  bool Run(const std::string& path, const char* generator, std::string& error);

 private:
  // ---- low-level output ----
  void Start(const char* name) { xmlTextWriterStartElement(m_w, BAD_CAST name); }
  // Leaves the element open for the caller to End(). The id has to be written at once, because
  // libxml2 takes attributes only until the element gets its first child or text.
  void StartId(const char* name, int id) {
    Start(name);
    xmlTextWriterWriteAttribute(m_w, BAD_CAST "id", BAD_CAST Num(id).c_str());
  }
  void End() { xmlTextWriterEndElement(m_w); }
  // Expects UTF-8, and libxml2 replaces markup characters such as "<" and "&" itself. Callers must
  // not escape them beforehand, or they would be escaped twice.
  void Text(const char* name, const std::string& utf8) {
    xmlTextWriterWriteElement(m_w, BAD_CAST name, BAD_CAST utf8.c_str());
  }
  // For model texts in code page 1252. The result stays readable in the file, but control
  // characters pass through as they are; texts that may hold them go through Escaped.
  void Plain(const char* name, const std::string& bytes) { Text(name, Cp1252ToUtf8(bytes)); }
  // The escaped form is pure ASCII, which is the same in UTF-8, so no conversion is needed. A line
  // feed in the text becomes "\x0A" and survives XML, where it could otherwise be normalized.
  void Escaped(const char* name, const std::string& bytes) { Text(name, EscapeText(bytes)); }
  // Scripts are mostly empty: an absent tag reads back as the empty text.
  void Script(const char* name, const std::string& bytes, bool escaped) {
    if (bytes.empty()) return;
    if (escaped)
      Escaped(name, bytes);
    else
      Plain(name, bytes);
  }
  // An element with nothing but an id, which is how the file points at something defined
  // elsewhere. It does not check that the target was written.
  void Ref(const char* name, int id) {
    StartId(name, id);
    End();
  }
  void Empty(const char* name) {
    Start(name);
    End();
  }
  // Numbers texts from 1 in order of first use, and equal texts share a number: "TV", "Home", "TV"
  // give 1, 2, 1. The number is the text's position in m_strings plus one, which WriteStrings
  // repeats, so entries must not be reordered or removed. An empty text gets a number like any
  // other.
  int StringId(const std::string& text) {
    auto it = m_stringIds.find(text);
    if (it != m_stringIds.end()) return it->second;
    int id = static_cast<int>(m_strings.size()) + 1;
    m_strings.push_back(text);
    m_stringIds.emplace(text, id);
    return id;
  }

  // ---- collection ----
  void Collect();
  void WritePageItem(IXmlItem* item);
  void CollectItem(IXmlItem* item);
  void CollectList(IXmlActionList* list);

  // ---- sections ----
  void WriteStrings();
  void WriteBitmaps();
  void WriteExtenders();
  void WriteExtDatas();
  void WriteActions();
  void WriteActionLists();
  void WriteItems();
  void WriteKeys();
  void WritePages();
  void WriteModules();
  void WriteRoot();
  void WriteItem(IXmlItem* item);
  void WriteAction(IXmlAction* action);
  void WriteDuration(const tagIrDuration& d);
  void WriteSettings(IXmlControlPanelSettings* s);
  void WriteExtenderRef(IXmlExtender* e) {
    if (e) Ref("Extender", e->GetId());
  }

  // Borrowed from the caller and not deleted here; it has to outlive the run, as do the objects
  // whose pointers are collected below.
  IXmlDataManager* m_dm;
  bool m_flushToDisk;
  xmlTextWriterPtr m_w = nullptr;
  std::vector<std::string> m_strings;
  std::map<std::string, int> m_stringIds;
  std::vector<IXmlDevice*> m_devices;  // system, home, then the chain
  // The devices other than system and home, in the manager's order. WriteRoot names the first and
  // WriteModules links each to the one after it.
  std::vector<IXmlDevice*> m_chain;
  std::vector<IXmlPage*> m_pages;
  std::vector<IXmlItem*> m_items;  // children before their groups
  std::vector<IXmlKey*> m_keys;
  std::vector<IXmlActionList*> m_lists;
  std::vector<IXmlAction*> m_actions;
  std::vector<IXmlExtendedData*> m_extDatas;
  // Addresses of the pages, items, keys, lists, actions and extended data already collected. An
  // object reached by two paths is therefore defined once in the file, though it may be referred
  // to many times.
  std::unordered_set<const void*> m_seen;
  // The element texts are collected first so that STRING ids are known
  // before the elements that name them are written.
  std::string m_body;
};

void CWriter::CollectList(IXmlActionList* list) {
  // The list is marked before its actions are looked at, so a second button or key sharing it adds
  // nothing. Actions are marked separately, since two different lists may hold the same one.
  if (!list || !m_seen.insert(list).second) return;
  m_lists.push_back(list);
  for (int i = 0; i < list->GetActionCount(); ++i) {
    IXmlAction* a = list->GetAction(i, nullptr);
    if (a && m_seen.insert(a).second) m_actions.push_back(a);
  }
}

// Adds a group after its members: group G holding buttons A and B gives A, B, G. This is the order
// the file needs, because a FRAME refers to its members by id and they must be defined earlier.
// Marking the item before the recursion stops a group that is reached again from being walked
// twice.
void CWriter::CollectItem(IXmlItem* item) {
  if (!item || !m_seen.insert(item).second) return;
  if (item->GetItemType() == ITEM_GROUP) {
    auto* g = static_cast<IXmlGroup*>(item);
    for (int i = 0; i < g->GetItemCount(); ++i) CollectItem(g->GetItem(i));
  } else if (item->GetItemType() == ITEM_BUTTON) {
    CollectList(static_cast<IXmlButton*>(item)->GetActionListInterface());
  }
  m_items.push_back(item);
}

void CWriter::Collect() {
  IXmlDevice* system = m_dm->GetSystemDevice(nullptr);
  IXmlDevice* home = m_dm->GetHomeDevice(nullptr);
  if (system) m_devices.push_back(system);
  // One device may serve as both system and home; it is then listed once.
  if (home && home != system) m_devices.push_back(home);
  for (int i = 0; i < m_dm->GetDeviceCount(); ++i) {
    IXmlDevice* d = m_dm->GetDevice(i, nullptr);
    // The manager's list may hold the system and home devices too. They are already in m_devices
    // and must stay out of the chain, which would otherwise link to them as ordinary devices.
    if (!d || d == system || d == home) continue;
    m_devices.push_back(d);
    m_chain.push_back(d);
  }
  // Walks each device's pages before its keys, so button action lists come ahead of key action
  // lists of the same device. Only the first device to reach a shared page or key adds it here;
  // WriteModules walks the devices again for its references.
  for (IXmlDevice* d : m_devices) {
    for (int p = 0; p < d->GetPageCountXml(); ++p) {
      IXmlPage* page = d->GetPageXml(p);
      if (!page || !m_seen.insert(page).second) continue;
      m_pages.push_back(page);
      for (int i = 0; i < page->GetItemCount(); ++i) CollectItem(page->GetItem(i));
    }
    for (int k = 0; k < d->GetKeyCount(); ++k) {
      IXmlKey* key = d->GetKeyXml(k);
      if (!key || !m_seen.insert(key).second) continue;
      m_keys.push_back(key);
      CollectList(key->GetActionListInterface());
    }
    if (IXmlExtendedData* x = d->GetExtendedDataXml())
      if (m_seen.insert(x).second) m_extDatas.push_back(x);
  }
}

// Must run after every section that calls StringId, since a text numbered later would be missing
// from the table. The ids are positions plus one, matching what StringId handed out.
void CWriter::WriteStrings() {
  Start("Strings");
  for (std::size_t i = 0; i < m_strings.size(); ++i) {
    StartId("STRING", static_cast<int>(i) + 1);
    Escaped("Value", m_strings[i]);
    End();
  }
  End();
}

void CWriter::WriteBitmaps() {
  Start("Bitmaps");
  for (int i = 0; i < m_dm->GetImageCount(); ++i) {
    IXmlImage* img = m_dm->GetImage(i, nullptr);
    if (!img) continue;
    StartId("BITMAP", img->GetId());
    Plain("FileName", img->GetFileName());
    // Exactly one transparency element is written per bitmap. A type outside the four named cases
    // falls to "NoTransparency".
    switch (img->GetTransparencyType()) {
      case TRANSPARENCY_UPPERLEFT:
        Empty("UpperLeftTransparency");
        break;
      case TRANSPARENCY_BITMAP:
        Empty("AlphaTransparency");
        break;
      case TRANSPARENCY_COLOR:
        Text("RGBTransparency", Rgb(img->GetTransparencyColor()));
        break;
      case TRANSPARENCY_INDEX:
        Text("TransparentColorIndex", Num(img->GetTransparencyIndex()));
        break;
      default:
        Empty("NoTransparency");
        break;
    }
    End();
  }
  End();
}

void CWriter::WriteExtenders() {
  Start("Extenders");
  for (int i = 0; i < m_dm->GetExtenderCount(); ++i) {
    IXmlExtender* e = m_dm->GetExtender(i, nullptr);
    if (!e) continue;
    StartId("EXTENDER", e->GetId());
    bool advanced = e->GetExtenderType() == EXTENDER_ADVANCED;
    Start(advanced ? "ADVANCEDEXTENDER" : "BASICEXTENDER");
    Plain("ExtenderName", e->GetName());
    Text("ExtenderId", Num(e->GetIdentifier()));
    tagNetworkAddress a = e->GetNetworkAddress();
    // The address is written here only when it is in use and is numeric. A host name goes into
    // EditorData below, whether or not the address is in use.
    if (e->UsesNetworkAddress() && a.kind == NETWORKADDRESS_IP) Text("IPAddress", Ip(a.address));
    for (int p = 0; p < e->GetPortCount(); ++p) {
      tagExtenderPort port = e->GetPort(p);
      StartId("Port", port.number);
      static const char* kKinds[] = {"IRPort", "RS232Port", "RelayPort", "PowerSensePort",
                                     "EthernetPort"};
      // A kind outside 0 to 4 leaves the Port element with its number but without a kind, instead
      // of reading past the table.
      if (port.kind >= 0 && port.kind < 5) Empty(kKinds[port.kind]);
      End();
    }
    End();
    // Stands beside the ADVANCEDEXTENDER or BASICEXTENDER element, not inside it, which is why
    // that element is closed first.
    Start("EditorData");
    Text("UsesNetworkAddress", e->UsesNetworkAddress() ? "true" : "false");
    if (a.kind == NETWORKADDRESS_HOSTNAME) Plain("HostName", a.hostName);
    End();
    End();
  }
  End();
}

void CWriter::WriteExtDatas() {
  Start("ModuleExtDatas");
  for (IXmlExtendedData* x : m_extDatas) {
    StartId("MODULEEXTDATA", x->GetId());
    // These ids are written as bare hexadecimal, unlike the decimal id attribute: a device id of
    // 26 becomes "1a". A reader has to parse them in base 16.
    Text("UDP_ZMTDeviceID", Hex(x->GetDeviceId()));
    Text("UDP_ZMTCodeSetID", Hex(x->GetCodeSetId()));
    Text("UDP_ZMTBrandID", Hex(x->GetBrandId()));
    Text("ChannelID", Hex(x->GetReservedA()));
    Text("ExtenderID", Hex(x->GetReservedB()));
    End();
  }
  End();
}

void CWriter::WriteDuration(const tagIrDuration& d) {
  // The wrapper and one of its choices share a name, so a timed press of 300 is a Duration element
  // inside a Duration element. Any kind other than the two tested becomes "WhilePressed", and its
  // value is not written.
  Start("Duration");
  if (d.kind == IRDURATION_NRREPEATS)
    Text("NrRepeats", Num(d.value));
  else if (d.kind == IRDURATION_DURATION)
    Text("Duration", Num(d.value));
  else
    Empty("WhilePressed");
  End();
}

// Every action gets an ACTION element with its id, even one of a type the switch does not know,
// which stays empty. The references from the action lists then still find a target.
void CWriter::WriteAction(IXmlAction* action) {
  StartId("ACTION", action->GetId());
  switch (action->GetType()) {
    case ACTION_DELAY:
      Text("DELAY", Num(static_cast<IXmlDelayAction*>(action)->GetDelay()));
      break;
    case ACTION_SOUND:
      Start("SOUNDACTION");
      Plain("FileName", static_cast<IXmlSoundAction*>(action)->GetFileName());
      End();
      break;
    case ACTION_RS232: {
      auto* a = static_cast<IXmlRs232Action*>(action);
      Start("RS232");
      Ref("Name", StringId(a->GetName()));
      WriteExtenderRef(a->GetExtenderXml());
      // The id here is the port's number on its extender, not an object id; it means something
      // only together with the Extender reference before it.
      Ref("Port", a->GetPort().number);
      Text("NumberOfTimes", Num(a->GetRepeatCount()));
      Text("RepeatDelay", Num(a->GetRepeatDelay()));
      Text("Speed", Num(Rs232BaudRate(a->GetBaudRate())));
      // The model stores data bits as a code that starts at five bits, so code 3 is written as
      // "8". The unshifted code goes into EditorData.
      Text("Databits", Num(a->GetDataBits() + 5));
      static const char* kParity[] = {"None", "Even", "Odd", "Mark", "Space"};
      int parity = a->GetParity();
      Text("Parity", parity >= 0 && parity < 5 ? kParity[parity] : "None");
      // Codes 0 and 1 both mean one stop bit; the compiler's "1.5" is none
      // of the editor's choices.
      Text("Stopbits", a->GetStopBits() == 2 ? "2" : "1");
      // The compiler decodes the command by the mode set before it ends.
      Empty(a->GetCommandType() ? "HEX" : "ASCII");
      Plain("CommandString", a->GetCommand());
      // Keeps the model's own codes, because the tags above lose some of them: stop bit codes 0
      // and 1 both become "1", and a parity outside the table becomes "None".
      Start("EditorData");
      Text("BaudRate", Num(a->GetBaudRate()));
      Text("DataBits", Num(a->GetDataBits()));
      Text("Parity", Num(parity));
      Text("StopBits", Num(a->GetStopBits()));
      Text("PortKind", Num(a->GetPort().kind));
      End();
      End();
      break;
    }
    case ACTION_RELAY: {
      auto* a = static_cast<IXmlRelayAction*>(action);
      Start("RELAY");
      WriteExtenderRef(a->GetExtenderXml());
      Ref("Port", a->GetPort().number);
      Start("Command");
      int s = a->GetRelayState().state;
      // State 1 closes and 2 toggles; any other value, 0 included, is written as "Open".
      Empty(s == 1 ? "Close" : s == 2 ? "Toggle" : "Open");
      End();
      End();
      break;
    }
    case ACTION_LEGACY: {
      auto* a = static_cast<IXmlLegacyAction*>(action);
      Start("UEICODE");
      WriteDuration(a->GetDuration());
      Text("UDP_ZMTDeviceID", Hex(a->GetDeviceId()));
      Text("UDP_ZMTBrandID", Hex(a->GetBrandId()));
      Text("UDP_ZMTCodeSetID", Hex(a->GetCodeSetId()));
      Text("UDP_FunctionID", Hex(a->GetFunctionId()));
      End();
      break;
    }
    case ACTION_IRCODE: {
      auto* a = static_cast<IXmlIrCodeAction*>(action);
      Start("IRCODE");
      // Only IRCODE_DB gets its own tag. All other types share BASICIRCODE, and the exact type
      // number in EditorData tells them apart.
      Start(a->GetIrType() == IRCODE_DB ? "MYDBCODE" : "BASICIRCODE");
      WriteDuration(a->GetDuration());
      if (a->IsProtected()) Empty("PROTECTED");
      Plain("Code", a->GetIrCode().ToString());
      Ref("Name", StringId(a->GetName()));
      Start("EditorData");
      Text("IrType", Num(a->GetIrType()));
      Plain("Brand", a->GetBrand());
      Plain("Device", a->GetDevice());
      Plain("Model", a->GetModel());
      Plain("Function", a->GetFunction());
      Plain("ProtectedCode", a->GetProtectedCode());
      // The getter hands its value back through the argument. Starting from 0 gives a defined
      // number even if the getter leaves it alone.
      int reservedA = 0;
      a->GetReservedA(reservedA);
      Text("ReservedA", Num(reservedA));
      Text("ReservedB", Num(a->GetReservedB()));
      End();
      End();
      End();
      break;
    }
    case ACTION_ALIAS: {
      auto* a = static_cast<IXmlAliasAction*>(action);
      int kind = a->GetAliasType();
      // Anything that is neither a key nor a button alias is written as JUMPALIAS, device aliases
      // included. A device alias then carries no PageRef, and the AliasType in EditorData marks it
      // as different from a jump whose page is missing.
      Start(kind == ALIAS_KEY ? "KEYALIAS" : kind == ALIAS_BUTTON ? "BUTTONALIAS" : "JUMPALIAS");
      if (IXmlDevice* d = a->GetDeviceXml()) Ref("ModuleRef", d->GetId());
      if (kind == ALIAS_JUMP)
        if (IXmlPage* p = a->GetPageXml()) Ref("PageRef", p->GetId());
      if (kind == ALIAS_KEY) Text("KeyId", Num(a->GetKeyID()));
      if (kind == ALIAS_BUTTON)
        if (IXmlButton* b = a->GetButtonXml()) Ref("ButtonRef", b->GetId());
      if (kind == ALIAS_DEVICE) {
        Start("EditorData");
        Text("AliasType", Num(kind));
        End();
      }
      End();
      break;
    }
    case ACTION_SPECIAL:
      Plain("SPECIALACTION", static_cast<IXmlSpecialAction*>(action)->GetSpecialType());
      break;
    case ACTION_POWERSENSE: {
      auto* a = static_cast<IXmlPowerSenseAction*>(action);
      Start("POWERSENSE");
      // Condition 0 is "On": the test's expected state 1.
      Start("Test");
      Empty(a->GetCondition() == 0 ? "On" : "Off");
      End();
      WriteExtenderRef(a->GetExtenderXml());
      Ref("Port", a->GetPort().number);
      Empty(a->IsEnd() ? "END" : "START");
      End();
      break;
    }
    default:
      break;
  }
  End();
}

void CWriter::WriteActions() {
  Start("Actions");
  for (IXmlAction* a : m_actions) WriteAction(a);
  End();
}

void CWriter::WriteActionLists() {
  Start("ActionLists");
  // Walks each list again in full instead of using m_actions, so an action that stands twice in a
  // list is referred to twice and in its place, though it is defined once.
  for (IXmlActionList* l : m_lists) {
    StartId("ACTIONLIST", l->GetId());
    for (int i = 0; i < l->GetActionCount(); ++i)
      if (IXmlAction* a = l->GetAction(i, nullptr)) Ref("Action", a->GetId());
    End();
  }
  End();
}

// Indexed by the status field type, so the order is part of the format: type 2 is
// "BATTERYLOWSTATUS" and the last, 25, is "WIFISTATUS". A name inserted in the middle would shift
// every later type to a wrong tag.
const char* const kWrittenStatusNames[] = {
    "DATETIMESTATUS",     "PAGENUMBERSTATUS",   "BATTERYLOWSTATUS",
    "BATTERYLEVELSTATUS", "ACTIONPLAYSTATUS",   "FREEMEMORYSTATUS",
    "LCDCONTRASTSTATUS",  "LCDTIMEOUTSTATUS",   "BACKLIGHTTIMEOUTSTATUS",
    "BEEPVOLUMESTATUS",   "ACTIVITYNAMESTATUS", "TIMESTATUS",
    "DATESTATUS",         "PAGENRSTATUS",       "NROFPAGESSTATUS",
    "IRWIDGETSTATUS",     "DAYSTATUS",          "MONTHSTATUS",
    "YEARSTATUS",         "MODESTATUS",         "MESSAGESTATUS",
    "VERSIONINFOSTATUS",  "TWOWAYINFOSTATUS",   "PAGENAMESTATUS",
    "USBSTATUS",          "WIFISTATUS"};

// Writes the element for the item's type first, then the alignment and system object that all
// types share. An unknown type still gets its ITEM with those two, so references to it from pages
// and groups resolve.
void CWriter::WriteItem(IXmlItem* item) {
  StartId("ITEM", item->GetId());
  switch (item->GetItemType()) {
    case ITEM_BUTTON: {
      auto* b = static_cast<IXmlButton*>(item);
      Start("BUTTON");
      int t = b->GetButtonType();
      Empty(t == BUTTON_TOGGLE ? "Toggle" : t == BUTTON_ENUMERATION ? "Enumeration" : "Normal");
      tagPosition p = b->GetPosition();
      tagDimension d = b->GetDimension();
      Text("Position", Pair(p.x, p.y));
      Text("Dimension", Pair(d.width, d.height));
      Text("TextColor", Rgb(b->GetTextColor()));
      Text("BGColor", Rgb(b->GetBackgroundColor()));
      Text("TextColorPressed", Rgb(b->GetTextColorPressed()));
      Text("BGColorPressed", Rgb(b->GetBackgroundColorPressed()));
      Plain("Font", b->GetFont().ToString());
      // Ids of 0 or less stand for no bitmap, and the element is then left out.
      if (b->GetImageId() > 0) Ref("BitmapNormal", b->GetImageId());
      if (b->GetImagePressedId() > 0) Ref("BitmapPressed", b->GetImagePressedId());
      Ref("Label", StringId(b->GetLabel()));
      Text("UDP_FunctionID", Hex(b->GetFunctionId()));
      // The list was collected along with the button, so WriteActionLists has already defined this
      // id by the time the items are written.
      if (IXmlActionList* l = b->GetActionListInterface()) Ref("ActionList", l->GetId());
      Text("GID", Hex(b->GetGid().gid));
      Script("ScriptName", b->GetTaviroScriptName(), true);
      Script("Script", b->GetTaviroScript(), false);
      if (b->IsActiveTaviroScript()) Empty("ActiveScript");
      Start("EditorData");
      Text("ActionType", Num(b->GetActionType()));
      // The colour tags above hold red, green and blue only. Alpha is written when at least one of
      // the four is not opaque, and then all four go out in a fixed order: a half transparent text
      // colour alone gives "128 255 255 255".
      if (b->GetTextColor().alpha != 255 || b->GetBackgroundColor().alpha != 255 ||
          b->GetTextColorPressed().alpha != 255 || b->GetBackgroundColorPressed().alpha != 255)
        Text("Alpha", Num(b->GetTextColor().alpha) + " " + Num(b->GetBackgroundColor().alpha) +
                          " " + Num(b->GetTextColorPressed().alpha) + " " +
                          Num(b->GetBackgroundColorPressed().alpha));
      End();
      End();
      break;
    }
    case ITEM_PANEL: {
      auto* b = static_cast<IXmlPanel*>(item);
      Start("PANEL");
      tagPosition p = b->GetPosition();
      tagDimension d = b->GetDimension();
      Text("Position", Pair(p.x, p.y));
      Text("Dimension", Pair(d.width, d.height));
      Text("TextColor", Rgb(b->GetTextColor()));
      Text("BGColor", Rgb(b->GetBackgroundColor()));
      Plain("Font", b->GetFont().ToString());
      if (b->GetImageId() > 0) Ref("Bitmap", b->GetImageId());
      Ref("Label", StringId(b->GetLabel()));
      Text("GID", Hex(b->GetGid().gid));
      if (b->IsNoFill()) Empty("NoFill");
      Script("ScriptName", b->GetTaviroScript(), true);
      // Same rule as for buttons, with two values; here the whole EditorData element is left out
      // when both colours are opaque.
      if (b->GetTextColor().alpha != 255 || b->GetBackgroundColor().alpha != 255) {
        Start("EditorData");
        Text("Alpha", Num(b->GetTextColor().alpha) + " " + Num(b->GetBackgroundColor().alpha));
        End();
      }
      End();
      break;
    }
    case ITEM_STATUSFIELD: {
      auto* b = static_cast<IXmlStatusField*>(item);
      Start("STATUSFIELD");
      int t = b->GetStatusFieldType();
      // A type beyond the name table writes no status element at all, while position, colours and
      // the rest still follow.
      if (t >= 0 && t < static_cast<int>(std::size(kWrittenStatusNames)))
        Empty(kWrittenStatusNames[t]);
      tagPosition p = b->GetPosition();
      tagDimension d = b->GetDimension();
      Text("Position", Pair(p.x, p.y));
      Text("Dimension", Pair(d.width, d.height));
      Text("TextColor", Rgb(b->GetTextColor()));
      Text("BGColor", Rgb(b->GetBackgroundColor()));
      Plain("Font", b->GetFont().ToString());
      for (int i = 0; i < b->GetImageCount(); ++i)
        if (b->GetImage(i) > 0) Ref("Bitmap", b->GetImage(i));
      Text("GID", Hex(b->GetGid().gid));
      Start("EditorData");
      Plain("FormatString", b->GetFormatString());
      // Unlike for buttons and panels, alpha is written here even when both colours are opaque.
      Text("Alpha", Num(b->GetTextColor().alpha) + " " + Num(b->GetBackgroundColor().alpha));
      End();
      End();
      break;
    }
    case ITEM_GROUP: {
      auto* g = static_cast<IXmlGroup*>(item);
      // Refers to direct members only. A nested group appears as one Item here and lists its own
      // members in its own FRAME, which CollectItem placed earlier.
      Start("FRAME");
      for (int i = 0; i < g->GetItemCount(); ++i)
        if (IXmlItem* c = g->GetItem(i)) Ref("Item", c->GetId());
      End();
      break;
    }
    default:
      break;
  }
  // Written as two words, horizontal first: horizontal 0 with vertical 2 gives "LEFT BOTTOM". An
  // index outside 0 to 2 is written as "CENTER" on that axis.
  tagTextAlignment a = item->GetTextAlignment();
  static const char* kH[] = {"LEFT", "CENTER", "RIGHT"};
  static const char* kV[] = {"TOP", "CENTER", "BOTTOM"};
  Text("TextAlignment",
       std::string(a.horizontal >= 0 && a.horizontal < 3 ? kH[a.horizontal] : "CENTER") + " " +
           (a.vertical >= 0 && a.vertical < 3 ? kV[a.vertical] : "CENTER"));
  Text("SystemObject", SystemObjectName(item->GetSystemObject()));
  End();
}

void CWriter::WriteItems() {
  Start("Items");
  for (IXmlItem* i : m_items) WriteItem(i);
  End();
}

void CWriter::WriteKeys() {
  Start("Keys");
  for (IXmlKey* k : m_keys) {
    StartId("KEY", k->GetId());
    Start(k->GetKeyKind() == KEY_FIRMKEY ? "FIRMKEY" : "HARDKEY");
    // Only firm keys carry a label; for a hard key none is written and no string number is used
    // up.
    if (k->GetKeyKind() == KEY_FIRMKEY) Ref("Label", StringId(k->GetLabel()));
    if (IXmlActionList* l = k->GetActionListInterface()) Ref("KeyActionList", l->GetId());
    Text("GID", Hex(k->GetGid().gid));
    Script("Script", k->GetTaviroScript(), false);
    if (k->IsActiveTaviroScript()) Empty("ActiveScript");
    // Closes FIRMKEY or HARDKEY. What follows belongs to the KEY element itself and is the same
    // for both kinds.
    End();
    Text("KeyID", Num(k->GetKeyId()));
    // The flag is written for the negative case, so a key without this element does punch through.
    if (!k->IsPunchThrough()) Empty("NoPunchThrough");
    Text("UDP_FunctionID", Hex(k->GetFunctionId()));
    Start("EditorData");
    Text("ActionType", Num(k->GetActionType()));
    End();
    End();
  }
  End();
}

// A page lists a group's frame and then every member, nested groups in
// the same way: the compiler takes the members from the page's list (it
// skips frames there), and the reader takes them back into their groups.
// Groups may nest deeply: walked with a stack of its own, not recursion.
void CWriter::WritePageItem(IXmlItem* item) {
  // Each entry pairs an open group with the index of its next member. The innermost group is at
  // the back, and the walk is over when the stack is empty.
  std::vector<std::pair<IXmlGroup*, int>> open;
  while (true) {
    // A null item writes nothing. At the top level that ends the call at once; inside a group the
    // walk goes on with the next member.
    if (item) {
      Ref("Item", item->GetId());
      if (item->GetItemType() == ITEM_GROUP) open.emplace_back(static_cast<IXmlGroup*>(item), 0);
    }
    item = nullptr;
    // Drops every group whose members are used up, several at once when nested groups end
    // together. An empty group is dropped right after its own reference is written.
    while (!open.empty() && open.back().second >= open.back().first->GetItemCount())
      open.pop_back();
    if (open.empty()) return;
    // The index moves on before the member is entered, so the walk resumes behind a nested group
    // once that group is popped. For G holding A, H and C, with B inside H, the references come
    // out as G, A, H, B, C.
    item = open.back().first->GetItem(open.back().second++);
  }
}

void CWriter::WritePages() {
  Start("Pages");
  // Next links follow each device's page order.
  std::map<IXmlPage*, IXmlPage*> next;
  // Pages 1, 2 and 3 of a device give the links 1 to 2 and 2 to 3; the last page gets no entry.
  // The links are worked out per device because m_pages runs through all devices without a break,
  // and the last page of one must not lead into the next.
  for (IXmlDevice* d : m_devices)
    for (int p = 0; p + 1 < d->GetPageCountXml(); ++p)
      next[d->GetPageXml(p)] = d->GetPageXml(p + 1);
  for (IXmlPage* page : m_pages) {
    StartId("PAGE", page->GetId());
    if (page->IsHidden()) Text("Hidden", "true");
    Ref("Name", StringId(page->GetLabel()));
    for (int i = 0; i < page->GetItemCount(); ++i) WritePageItem(page->GetItem(i));
    auto n = next.find(page);
    // The entry may exist and still hold null, when the device returned no page at the following
    // position.
    if (n != next.end() && n->second) Ref("Next", n->second->GetId());
    Script("ScriptName", page->GetTaviroScriptName(), true);
    Script("Script", page->GetTaviroScript(), false);
    Text("RepeatScript", Num(page->GetRepeatScript()));
    End();
  }
  End();
}

void CWriter::WriteModules() {
  Start("Modules");
  for (std::size_t i = 0; i < m_devices.size(); ++i) {
    IXmlDevice* d = m_devices[i];
    StartId("MODULE", d->GetId());
    if (d->IsHidden()) Text("Hidden", "true");
    Ref("Name", StringId(d->GetLabel()));
    if (d->GetPageCountXml() > 0 && d->GetPageXml(0)) Ref("FirstPage", d->GetPageXml(0)->GetId());
    for (int k = 0; k < d->GetKeyCount(); ++k)
      if (IXmlKey* key = d->GetKeyXml(k)) Ref("Key", key->GetId());
    // System and home are not in m_chain, so the search fails for them and they get no Next link.
    // The last device of the chain gets none either. With A, B and C, A names B and B names C.
    auto at = std::find(m_chain.begin(), m_chain.end(), d);
    if (at != m_chain.end() && at + 1 != m_chain.end()) Ref("Next", (*(at + 1))->GetId());
    WriteExtenderRef(d->GetExtenderXml());
    tagExtenderPort port;
    // The result is kept because it is needed twice: for the Port reference here and for the
    // port's kind in EditorData. The port is not read when the device has none.
    bool hasPort = d->GetPort(port);
    if (hasPort) Ref("Port", port.number);
    tagNetworkAddress address;
    bool hasAddress = d->GetNetworkAddress(address);
    int type = d->GetDeviceType();
    if (type == DEVICETYPE_LUTRON) {
      Start("Type");
      Start("Lutron");
      for (int s = 0; s < d->GetSceneCount(); ++s) {
        tagLutronSceneData scene = d->GetSceneData(s);
        // The id of a scene is its value in the device's scene data, not its position in the list.
        StartId("Scene", scene.value);
        Ref("Name", StringId(scene.name));
        End();
      }
      End();
      End();
    } else if (type == DEVICETYPE_ESCIENT || type == 5 || type == 6) {
      Start("Type");
      // These three types share one layout and differ in the tag, apart from MediaType, which only
      // the first has, and OutputZone, which only type 5 has.
      Start(type == DEVICETYPE_ESCIENT ? "Escient" : type == 5 ? "IMerge" : "WMCEPC");
      // The server is named by its address or by its host name, never both.
      if (hasAddress && address.kind == NETWORKADDRESS_HOSTNAME)
        Escaped("ServerName", address.hostName);
      else if (hasAddress)
        Text("IPAddress", Ip(address.address));
      // A value without a name writes no MediaType. The number itself is kept as NetworkValue1 in
      // EditorData.
      if (type == DEVICETYPE_ESCIENT)
        if (const char* media = MediaTypeName(d->GetNetworkValue1())) Text("MediaType", media);
      if (type == 5) Escaped("OutputZone", Num(d->GetNetworkValue2()));
      End();
      End();
    }
    Script("ScriptName", d->GetTaviroScriptName(), true);
    Script("Script", d->GetTaviroScript(), false);
    // Written for every device, since the Type element above exists for four device types only.
    // The device type number and the address kept here are then the sole record for the others.
    Start("EditorData");
    Text("DeviceType", Num(type));
    Plain("DatabaseBrand", d->GetDatabaseBrand());
    Plain("DatabaseDeviceType", d->GetDatabaseDeviceType());
    Plain("DatabaseModel", d->GetDatabaseModel());
    Text("NetworkValue1", Num(d->GetNetworkValue1()));
    Text("NetworkValue2", Num(d->GetNetworkValue2()));
    if (d->IsTemplate()) Text("Template", "true");
    if (IXmlExtendedData* x = d->GetExtendedDataXml()) Ref("ExtendedData", x->GetId());
    if (hasPort) Text("PortKind", Num(port.kind));
    if (hasAddress) {
      Text("AddressKind", Num(address.kind));
      Plain("HostName", address.hostName);
      Text("Address", Ip(address.address));
    }
    End();
    End();
  }
  End();
}

// The words the compiler knows for the settings' values, by the model's index
// (the display texts of the settings pages differ).
std::string Word(const std::vector<const char*>& words, int index, const char* fallback) {
  // Indexes from the model are checked here so that a value without a word gives the caller's
  // fallback instead of an access past the list.
  return index >= 0 && index < static_cast<int>(words.size()) ? words[index] : fallback;
}
// The two level lists are offset by one: index 0 means "Level1" for the backlights but "Off" for
// the volumes, where "Level1" is index 1. Each setting must be used with its own list.
const std::vector<const char*> kLevelWords = {"Level1", "Level2", "Level3", "Level4"};
const std::vector<const char*> kOffOrLevelWords = {"Off", "Level1", "Level2", "Level3", "Level4"};
const std::vector<const char*> kAnimationWords = {"None", "Full", "PageOnly", "ActivitiesOnly"};
const std::vector<const char*> kBehaviourWords = {"TurnDisplayOnAndSendIR", "TurnDisplayOnOnly",
                                                  "SendIROnly"};

// Writes each setting in the compiler's words, with a fallback for values that have none, and
// repeats the raw numbers at the end so that nothing is lost where several values share a word.
void CWriter::WriteSettings(IXmlControlPanelSettings* s) {
  Start("ControlPanelSettings");
  tagTimeSettings t = s->GetTimeSettings();
  Text("TimeFormat", t.timeFormat == 1 ? "24H" : "AM/PM");
  Text("TimeZone", Num(t.timeZone));
  Text("DayLightSavingTime", t.daylightSaving ? "On" : "Off");
  static const char* kLanguages[] = {"English", "German", "French", "Dutch", "Spanish"};
  int lang = s->GetLanguage();
  Text("Language", lang >= 0 && lang < 5 ? kLanguages[lang] : "English");
  Text("PickUpSensor", s->GetOnOffOption() ? "true" : "false");
  Plain("AnimationMode", Word(kAnimationWords, s->GetAnimationMode(), "None"));
  // One pair carries both volumes: x is the general volume and y the button volume.
  tagPosition levels = s->GetLevelPair();
  Plain("GeneralVolume", Word(kOffOrLevelWords, levels.x, "Level2"));
  Plain("ButtonVolume", Word(kOffOrLevelWords, levels.y, "Level2"));
  tagBacklight lcd = s->GetDisplayBacklight();
  tagBacklight keys = s->GetKeysBacklight();
  Text("LCDTimeOut", Num(lcd.timeOut));
  Plain("LCDBacklightBrightness", Word(kLevelWords, lcd.level, "Level2"));
  Text("KeyBacklightTimeOut", Num(keys.timeOut));
  Plain("KeyBacklightBrightness", Word(kLevelWords, keys.level, "Level2"));
  // The fallback is empty here, so an unknown behaviour gives an element without text instead of
  // one of the three words.
  Plain("FirmKeysBehaviour", Word(kBehaviourWords, s->GetKeysBehaviour1(), ""));
  Plain("CursorKeysBehaviour", Word(kBehaviourWords, s->GetKeysBehaviour2(), ""));
  int x = 0, y = 0;
  s->GetUserAreaTopLeft(x, y);
  Text("UserAreaTop", Pair(x, y));
  s->GetUserAreaBottomRight(x, y);
  Text("UserAreaBottom", Pair(x, y));
  Escaped("ProjectName", s->GetText());
  tagWifiSettings w = s->GetWifiSettings();
  Start("WiFi-Settings");
  // The model holds a list index and the file holds minutes: index 3 is written as "60". An index
  // outside the table gives "0".
  Text("TimeOut", Num(WifiTimeOutMinutes(w.timeOutIndex)));
  Escaped("SSID", w.networkName);
  Text("Channel", Num(w.channel));
  Text("Mode", w.mode == 1 ? "Managed" : "AdHoc");
  static const char* kEnc[] = {"OFF", "WEP64", "WEP128", "WPA"};
  Text("Encryption", w.encryption >= 0 && w.encryption < 4 ? kEnc[w.encryption] : "OFF");
  // Key format 1 is the pass phrase, 0 the hexadecimal key.
  Escaped(w.keyFormat == 1 ? "PassPhrase" : "HexKey", w.passPhrase);
  Start("IPConfiguration");
  // With DHCP the four addresses are left out here, but EditorData keeps them below, so switching
  // back to a fixed address does not lose them.
  if (w.addressMode == 1) {
    Empty("DHCP");
  } else {
    Start("FixedIP");
    Text("Address", Ip(w.fixedIp.ipAddress));
    Text("NetMask", Ip(w.fixedIp.netMask));
    Text("Gateway", Ip(w.fixedIp.gateway));
    Text("DNS", Ip(w.fixedIp.dnsServer));
    End();
  }
  End();
  End();
  // Exact values, since the display words above are not all one-to-one.
  Start("EditorData");
  // Thirteen numbers told apart only by their position. A value added or moved here has to be
  // matched by whatever reads the list back.
  Text("Values", Num(t.timeFormat) + " " + Num(lang) + " " + Num(s->GetAnimationMode()) + " " +
                     Num(levels.x) + " " + Num(levels.y) + " " + Num(lcd.level) + " " +
                     Num(keys.level) + " " + Num(s->GetKeysBehaviour1()) + " " +
                     Num(s->GetKeysBehaviour2()) + " " + Num(w.mode) + " " + Num(w.encryption) +
                     " " + Num(w.keyFormat) + " " + Num(w.addressMode));
  Text("FixedIP", Ip(w.fixedIp.ipAddress) + " " + Ip(w.fixedIp.netMask) + " " +
                      Ip(w.fixedIp.gateway) + " " + Ip(w.fixedIp.dnsServer));
  End();
  End();
}

// Written last because it names modules, which are defined just before. Only the head of the
// device chain is named; the others are reached through the Next links of the modules.
void CWriter::WriteRoot() {
  Start("Roots");
  StartId("ROOT", 1);
  Start("UserCF");
  if (IXmlDevice* d = m_dm->GetSystemDevice(nullptr)) Ref("SystemModule", d->GetId());
  if (IXmlDevice* d = m_dm->GetHomeDevice(nullptr)) Ref("Home", d->GetId());
  if (!m_chain.empty()) Ref("Device", m_chain.front()->GetId());
  End();
  Plain("OEMID", m_dm->GetDocumentText());
  Plain("ProductID", m_dm->GetDocumentText2());
  if (IXmlControlPanelSettings* s = m_dm->GetControlPanelSettings(nullptr)) WriteSettings(s);
  Start("EditorData");
  Escaped("Name", m_dm->GetName());
  End();
  End();
  End();
}

// The part of a text between "<Tag>\n" and "</Tag>"; false when the tags
// are missing.
bool Inner(std::string_view all, std::string_view open, std::string_view close,
           std::string_view& inner) {
  // Takes the first start tag and the last end tag, so everything between them counts as inner
  // text, whatever it contains.
  std::size_t from = all.find(open);
  std::size_t to = all.rfind(close);
  if (from == std::string_view::npos || to == std::string_view::npos || to < from) return false;
  from += open.size();
  // Drops only the line break after the start tag and keeps the indentation of the next line:
  // "<Head>", a line break and "  <Strings/>" give a text that begins with the two spaces.
  if (from < to && all[from] == '\n') ++from;
  inner = all.substr(from, to - from);
  return true;
}

// Where the writer's output of the elements goes: fixed-size blocks that are
// never moved, so a large body costs no reallocation and no copy before it
// is written to the file.
class CBlockSink {
 public:
  // One mebibyte per block. Each block but the last is full, which is what lets Pieces work out a
  // block's offset by multiplying.
  static constexpr std::size_t kBlock = 1 << 20;

  // Called by libxml2 with output of any length, which may cross a block's end: with 10 bytes left
  // in the block, a write of 30 puts 10 there and 20 into a new one. Returning the full length
  // tells libxml2 that all of it was taken.
  static int Write(void* context, const char* bytes, int length) {
    auto* sink = static_cast<CBlockSink*>(context);
    std::size_t left = static_cast<std::size_t>(length);
    while (left > 0) {
      if (sink->m_blocks.empty() || sink->m_used == kBlock) {
        // Not zeroed: every byte of a block is written before it is read.
        sink->m_blocks.push_back(std::make_unique_for_overwrite<char[]>(kBlock));
        sink->m_used = 0;
      }
      const std::size_t n = std::min(left, kBlock - sink->m_used);
      std::memcpy(sink->m_blocks.back().get() + sink->m_used, bytes, n);
      sink->m_used += n;
      bytes += n;
      left -= n;
    }
    sink->m_size += static_cast<std::size_t>(length);
    return length;
  }
  // Nothing is released here, because the blocks are still read after the XML writer has been
  // freed. They live as long as the sink.
  static int Close(void*) { return 0; }

  std::size_t Size() const { return m_size; }
  // The bytes from `from` up to `to` as views into the blocks.
  void Pieces(std::size_t from, std::size_t to, std::vector<std::string_view>& out) const {
    // Blocks before the range are skipped, and from moves up after each view, so the loop ends
    // once the range is covered. A range from 100 to 50 bytes into the second block gives two
    // views, of kBlock - 100 and of 50 bytes. The views point into the sink and are valid only
    // while it exists.
    for (std::size_t i = 0; i < m_blocks.size() && from < to; ++i) {
      const std::size_t start = i * kBlock;
      const std::size_t end = start + (i + 1 == m_blocks.size() ? m_used : kBlock);
      if (end <= from) continue;
      const std::size_t a = std::max(from, start);
      const std::size_t b = std::min(to, end);
      if (a < b) out.emplace_back(m_blocks[i].get() + (a - start), b - a);
      from = b;
    }
  }
  // Limited to the first block, since a single view cannot span two; fewer than n bytes come back
  // when less was written.
  std::string_view Head(std::size_t n) const {
    if (m_blocks.empty()) return {};
    return {m_blocks.front().get(), std::min({n, m_size, kBlock})};
  }

 private:
  std::vector<std::unique_ptr<char[]>> m_blocks;
  std::size_t m_used = 0;
  std::size_t m_size = 0;
};

// Collects, writes the sections into blocks, writes the string table into a second buffer, and
// puts the file together from views of both. The target file is not touched before the last step,
// so a failure in the XML writers leaves it as it was.
bool CWriter::Run(const std::string& path, const char* generator, std::string& error) {
  Collect();
  // The elements go first, so that the strings they name are known; the
  // file is the strings followed by the elements.
  CBlockSink sink;
  xmlOutputBufferPtr out =
      xmlOutputBufferCreateIO(&CBlockSink::Write, &CBlockSink::Close, &sink, nullptr);
  m_w = out ? xmlNewTextWriter(out) : nullptr;
  if (!m_w) {
    // A text writer takes over the output buffer once it has been created. If its creation fails,
    // the buffer still belongs to this code and must be closed here.
    if (out) xmlOutputBufferClose(out);
    error = "Cannot create the XML writer";
    return false;
  }
  xmlTextWriterSetIndent(m_w, 1);
  xmlTextWriterSetIndentString(m_w, BAD_CAST "  ");
  xmlTextWriterStartDocument(m_w, nullptr, "UTF-8", nullptr);
  // A wrapper that never reaches the file. It gives the sections a common root and the same
  // indentation they need below ConfigurationFile.
  Start("Body");
  m_dm->SetStatus(10, "Writing");
  // The order of the calls is the order of definition: actions name extenders, lists name actions,
  // items name bitmaps and lists, pages name items, modules name pages and keys. Moving a section
  // up would put references ahead of what they refer to.
  WriteBitmaps();
  WriteExtenders();
  WriteExtDatas();
  WriteActions();
  m_dm->SetStatus(40, "Writing");
  WriteActionLists();
  WriteItems();
  m_dm->SetStatus(70, "Writing");
  WriteKeys();
  WritePages();
  WriteModules();
  WriteRoot();
  // Everything before the wrapper's end tag is the configuration's body.
  xmlTextWriterFlush(m_w);
  // Valid only after the flush, because the sink counts the bytes it has received and not those
  // still buffered in the writer.
  const std::size_t bodyEnd = sink.Size();
  End();
  xmlTextWriterEndDocument(m_w);
  xmlFreeTextWriter(m_w);  // closes `out`
  m_w = nullptr;

  // The wrapper's start tag stands in the first block, after the XML
  // declaration.
  const std::string_view start = sink.Head(256);
  const std::size_t open = start.find("<Body>");
  if (open == std::string_view::npos || bodyEnd > sink.Size()) {
    error = "XML writer failed";
    return false;
  }
  // Six is the length of "<Body>". After the 38 characters of the XML declaration and a line break
  // the tag stands at 39, so the body starts at 45, or at 46 once the line break behind the tag is
  // skipped.
  std::size_t bodyStart = open + 6;
  if (bodyStart < start.size() && start[bodyStart] == '\n') ++bodyStart;

  // From here on StringId is not called again, so the table is final. It gets a writer of its own,
  // with the same indent settings, so that its lines match those of the body.
  xmlBufferPtr head = xmlBufferCreate();
  m_w = head ? xmlNewTextWriterMemory(head, 0) : nullptr;
  if (!m_w) {
    if (head) xmlBufferFree(head);
    error = "Cannot create the XML writer";
    return false;
  }
  // Frees the buffer on every way out, but not before the function ends: the view of the strings
  // points into it until the file has been written.
  std::unique_ptr<xmlBuffer, void (*)(xmlBufferPtr)> headOwner(head, xmlBufferFree);
  xmlTextWriterSetIndent(m_w, 1);
  xmlTextWriterSetIndentString(m_w, BAD_CAST "  ");
  Start("Head");
  WriteStrings();
  End();
  xmlTextWriterFlush(m_w);
  xmlFreeTextWriter(m_w);
  m_w = nullptr;
  std::string_view strings;
  if (!Inner({reinterpret_cast<const char*>(xmlBufferContent(head)),
              static_cast<std::size_t>(xmlBufferLength(head))},
             "<Head>", "</Head>", strings)) {
    error = "XML writer failed";
    return false;
  }

  std::string prologue = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  // Without a generator text, null or empty, the comment is left out.
  if (generator && *generator) {
    // Each pass below looks from the beginning again, because a replaced pair can leave a dash
    // next to another: "---" becomes "- --" and then "- - -".
    std::string g = Cp1252ToUtf8(generator);
    // "--" may not stand inside a comment.
    for (std::size_t at = g.find("--"); at != std::string::npos; at = g.find("--"))
      g.replace(at, 2, "- -");
    prologue += "<!--" + g + "-->\n";
  }
  prologue += "<ConfigurationFile Mode=\"STANDARD\" Version=\"4\">\n";
  // The pieces go straight from the writer's blocks into the file.
  std::vector<std::string_view> pieces{prologue, strings};
  sink.Pieces(bodyStart, bodyEnd, pieces);
  pieces.emplace_back("</ConfigurationFile>\n");
  // On failure the error text is left to this call, and the status does not reach 100.
  if (!safefile::ReplaceFileContents(path, pieces, &error, m_flushToDisk)) return false;
  m_dm->SetStatus(100, "Writing");
  return true;
}

}  // namespace

bool WriteConfiguration(const std::string& path, IXmlDataManager* manager, const char* generator,
                        std::string& error, bool flushToDisk) {
  // Checked before a writer is made, because the collection uses the manager without testing it.
  if (!manager) {
    error = "No configuration to write";
    return false;
  }
  CWriter w(manager, flushToDisk);
  return w.Run(path, generator, error);
}

}  // namespace markweave
