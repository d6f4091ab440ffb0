/*
 * Implements the kinds of action a list can hold: delay, sound, relay, RS-232, power-sense,
 * special and legacy. After loading, ResolveAfterLoad replaces XML IDs by pointers or fills in
 * IDs, and sets the used flag by which the list keeps or drops the action. Clone creates an action
 * in the target configuration, or through the data factory without one, and copies the values with
 * the assignment operator; links to partners are left for the list to rebuild. UnlinkAction and
 * OnExtenderRemoved return true when the action cannot stay, and the list then removes it.
 */
#include "ActionProperty.h"

#include <algorithm>
#include <cctype>
#include <mutex>
#include <string_view>

#include "ActionList.h"
#include "ButtonElement.h"
#include "DeviceElement.h"
#include "ExtDataProperty.h"
#include "ExtenderElement.h"
#include "KeyElement.h"
#include "model/datamanager/DataFactory.h"
#include "model/datamanager/DataManager.h"
#include "model/strings/StringTable.h"

namespace {

// The cast to unsigned char is needed because std::toupper is undefined for negative values, which
// a plain char can have beyond ASCII.
std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Byte by byte, as std::toupper sees them; no copies (a read compares every
// special action's text with each of the six names).
bool EqualNoCase(std::string_view a, std::string_view b) {
  // Equal lengths also keep both indexes in range below.
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(a[i])) !=
        std::toupper(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

std::string ExtenderNameOr(CExtenderElement* e) { return e ? e->GetName() : "[Unknown]"; }

// The mutex guards the folder, which all sound actions share.
std::mutex g_folderMutex;
std::filesystem::path g_programFolder;

}  // namespace

// ---------------------------------------------------------------- base

CActionProperty::~CActionProperty() {
  // Reached with a list only when the action is deleted directly; the list's own delete paths
  // clear the pointer first. Without this step the list would keep a pointer to a freed action.
  if (m_list) m_list->RemoveAction(this);
  if (m_manager) m_manager->RemoveActionId(this);
}

std::string CActionProperty::BaseDump() {
  std::string s = CDataObject::Dump();
  if (m_list)
    s += StrFormat("Id of Parent Action List\t: %d\r\n", m_list->GetObjectId());
  else
    s += "Obj address of Parent Action List\t: NULL";
  return s;
}

std::string CActionProperty::Dump() { return BaseDump(); }

// Null while the action is in no list, so whatever depends on the device, such as the power-sense
// extender, needs the action to be in its list.
CDeviceElement* CActionProperty::GetOwnerDevice() const {
  return m_list ? m_list->GetOwnerDevice() : nullptr;
}

// Keeps one counted reference for the extender held. Setting the same one again must do nothing:
// releasing it first could give up the last reference just before it is taken again.
void CExtenderHolder::Set(CExtenderElement* extender) {
  if (extender == m_extender) return;
  if (m_extender) m_extender->Release();
  m_extender = extender;
  if (m_extender) m_extender->AddRef();
}

// An empty holder is not foreign.
bool CExtenderHolder::IsForeign(CDataManager* own) const {
  return m_extender && m_extender->GetDataManager() != own;
}

// Swaps an extender of another configuration for the one with the same identifier in the target:
// number 3 there becomes number 3 here. Without a target the reference is dropped.
void CExtenderHolder::Rehome(CDataManager* target) {
  if (!m_extender || m_extender->GetDataManager() == target) return;
  Set(target ? target->FindExtenderByNumber(m_extender->GetIdentifier()) : nullptr);
}

// ---------------------------------------------------------------- delay

CDelayAction::~CDelayAction() = default;

// The delay forgets its power-sense start but stays in the list, hence false.
bool CDelayAction::UnlinkAction(CActionProperty* action) {
  if (action && action == m_linked) m_linked = nullptr;
  return false;
}

// The delay is stored in thousandths: 1500 goes into the text as 1.5.
std::string CDelayAction::GetDescription() {
  return FormatStringById(IDS_DELAY_DESCRIPTION, m_delay * 0.001);
}

// The copy has no link to a power-sense start, since the assignment takes over the delay value
// only; RelinkPairs sets the link once the clone is in its list.
CActionProperty* CDelayAction::Clone(CDataManager* target) {
  CDelayAction* a = target ? target->CreateDelayAction()
                           : CDataFactory::GetInstance()->CreateDelayAction(nullptr);
  if (a) *a = *this;
  return a;
}

// The kind is compared before the cast, which is valid only for the same class. An action of
// another kind, or null, changes nothing.
CActionProperty* CDelayAction::Assign(const CActionProperty* other) {
  if (other != this && other && other->GetKind() == GetKind())
    *this = *static_cast<const CDelayAction*>(other);
  return this;
}

bool CDelayAction::IsEqualTo(const CActionProperty* other) const {
  return other && other->GetKind() == GetKind() &&
         *this == *static_cast<const CDelayAction*>(other);
}

// Copies what the user sets, not the link or the list, which belong to the place of each action.
CDelayAction& CDelayAction::operator=(const CDelayAction& other) {
  if (&other != this) m_delay = other.m_delay;
  return *this;
}

std::string CDelayAction::Dump() {
  return "DELAY ACTION\r\n" + BaseDump() + StrFormat("Delay Value\t\t: %d\r\n", m_delay) + "\r\n";
}

// ---------------------------------------------------------------- sound

CSoundAction::~CSoundAction() = default;

void CSoundAction::SetProgramFolder(const std::filesystem::path& folder) {
  std::lock_guard<std::mutex> lock(g_folderMutex);
  g_programFolder = folder;
}

// Returns a copy made under the lock, so the caller can use it after the lock is gone.
std::filesystem::path CSoundAction::GetProgramFolder() {
  std::lock_guard<std::mutex> lock(g_folderMutex);
  return g_programFolder;
}

// Stores the name in upper case and without its extension, so "Beep.wav" becomes "BEEP". The
// search starts over after each removal, and every pass shortens the name by four characters, so
// it ends.
void CSoundAction::SetFileName(std::string name) {
  name = Upper(std::move(name));
  for (std::size_t at; (at = name.find(".WAV")) != std::string::npos;) name.erase(at, 4);
  m_name = name;
}

// Puts the extension back: "BEEP" gives BEEP.wav in the Sounds folder.
std::string CSoundAction::GetFilePath() {
  return (GetProgramFolder() / "Sounds" / (m_name + ".wav")).string();
}

// True when the sound file is there. The direct test is quick; where the file system tells case
// apart, the upper-case name can miss a file, so the folder is then searched by name.
bool CSoundAction::IsValid() {
  if (m_name.empty()) return false;
  std::error_code ec;
  std::filesystem::path folder = GetProgramFolder() / "Sounds";
  if (std::filesystem::exists(std::filesystem::path(GetFilePath()), ec)) return true;
  // Sound names are matched ignoring case ("BEEP" finds "Beep.wav").
  std::string wanted = Upper(m_name + ".wav");
  // The error code forms are used so that a missing or unreadable folder ends the loop and gives
  // false instead of throwing.
  for (auto it = std::filesystem::directory_iterator(folder, ec);
       !ec && it != std::filesystem::directory_iterator(); it.increment(ec))
    if (Upper(it->path().filename().string()) == wanted) return true;
  return false;
}

std::string CSoundAction::GetDescription() {
  return FormatStringById(IDS_SOUND_DESCRIPTION, m_name.c_str());
}

CActionProperty* CSoundAction::Clone(CDataManager* target) {
  CSoundAction* a = target ? target->CreateSoundAction()
                           : CDataFactory::GetInstance()->CreateSoundAction(nullptr);
  if (a) *a = *this;
  return a;
}

CActionProperty* CSoundAction::Assign(const CActionProperty* other) {
  if (other != this && other && other->GetKind() == GetKind())
    *this = *static_cast<const CSoundAction*>(other);
  return this;
}

bool CSoundAction::IsEqualTo(const CActionProperty* other) const {
  return other && other->GetKind() == GetKind() &&
         *this == *static_cast<const CSoundAction*>(other);
}

// Goes through SetFileName, which leaves an already reduced name as it is.
CSoundAction& CSoundAction::operator=(const CSoundAction& other) {
  if (&other != this) SetFileName(other.m_name);
  return *this;
}

bool CSoundAction::operator==(const CSoundAction& other) const {
  return EqualNoCase(m_name, other.m_name);
}

std::string CSoundAction::Dump() {
  return "SOUND ACTION\r\n" + BaseDump() + "Sound File\t\t: " + m_name + ".wav\r\n\r\n";
}

// ---------------------------------------------------------------- relay

CRelayAction::CRelayAction(CDataManager* manager) : CActionProperty(manager) {
  // The kind is fixed from the start; SetPort lets no other kind in, so an action whose port was
  // never set still has a relay port.
  m_port.kind = EXTENDERPORT_RELAY;
}

// Gives the extender back while the action is still registered; the base destructor then takes it
// out of the list and the manager.
CRelayAction::~CRelayAction() { m_extender.Drop(); }

// A port of another kind is ignored without notice and the old port stays.
void CRelayAction::SetPort(const tagExtenderPort& port) {
  if (port.kind == EXTENDERPORT_RELAY) m_port = port;
}

IXmlExtender* CRelayAction::GetExtenderXml() { return m_extender.Get(); }

// Turns the XML ID from the file into a counted extender. A relay without an extender has nothing
// to switch, so it is marked unused and the list drops it. Meant to run once per load: the ID is
// reset to 0, and a second call would therefore clear the extender.
void CRelayAction::ResolveAfterLoad() {
  m_used = true;
  CExtenderElement* e = nullptr;
  if (m_extenderXmlId > 0 && m_manager) e = m_manager->FindExtender(m_extenderXmlId);
  m_extenderXmlId = 0;
  m_extender.Set(e);
  if (!e) m_used = false;
}

bool CRelayAction::HasForeignReferences() const { return m_extender.IsForeign(m_manager); }

void CRelayAction::RemoveForeignReferences() {
  if (m_extender.IsForeign(m_manager)) m_extender.Drop();
}

// Answers true only when its own extender goes without a replacement. With a replacement the relay
// stays and its reference is not touched here.
bool CRelayAction::OnExtenderRemoved(CExtenderElement* extender, CExtenderElement* replacement,
                                     bool, bool) {
  if (!replacement && extender && extender == m_extender.Get()) {
    m_extender.Drop();
    return true;
  }
  return false;
}

// The extender must also really have the port, as it may have been exchanged since the port was
// chosen.
bool CRelayAction::IsValid() {
  CExtenderElement* e = m_extender.Get();
  return e && m_port.kind == EXTENDERPORT_RELAY && e->HasPort(m_port);
}

std::string CRelayAction::GetDescription() {
  return FormatStringById(IDS_RELAY_DESCRIPTION, ExtenderNameOr(m_extender.Get()).c_str(),
                          m_port.ToString().c_str(), m_state.ToString().c_str());
}

CActionProperty* CRelayAction::Clone(CDataManager* target) {
  CRelayAction* a = target ? target->CreateRelayAction()
                           : CDataFactory::GetInstance()->CreateRelayAction(nullptr);
  if (a) {
    *a = *this;
    // The assignment has just taken the source's extender, which may belong to another
    // configuration, so it is mapped to the target's own here.
    a->m_extender.Rehome(target);
  }
  return a;
}

CActionProperty* CRelayAction::Assign(const CActionProperty* other) {
  if (other != this && other && other->GetKind() == GetKind())
    *this = *static_cast<const CRelayAction*>(other);
  return this;
}

bool CRelayAction::IsEqualTo(const CActionProperty* other) const {
  return other && other->GetKind() == GetKind() &&
         *this == *static_cast<const CRelayAction*>(other);
}

CRelayAction& CRelayAction::operator=(const CRelayAction& other) {
  if (&other == this) return *this;
  m_state = other.m_state;
  // Set keeps the reference count right: the old extender is released and the new one is counted
  // for this action too.
  m_extender.Set(other.m_extender.Get());
  m_port = other.m_port;
  return *this;
}

// Extenders are compared as objects, so a clone in another configuration is not equal to its
// source even when both extenders have the same identifier.
bool CRelayAction::operator==(const CRelayAction& other) const {
  return m_state == other.m_state && m_extender.Get() == other.m_extender.Get() &&
         m_port == other.m_port;
}

std::string CRelayAction::Dump() {
  std::string s = "RELAY ACTION\r\n" + BaseDump();
  s += "Relay Command\t\t: " + m_state.ToString() + "\r\n";
  // Shows 0 once loading is resolved, because ResolveAfterLoad uses the ID up.
  s += StrFormat("XML ID of Extender\t: %d\r\n", m_extenderXmlId);
  s += "Extender\t\t: " + ExtenderNameOr(m_extender.Get()) + "\r\n";
  s += "Port\t\t: " + m_port.ToString() + "\r\n\r\n";
  return s;
}

// ---------------------------------------------------------------- RS-232

CRs232Action::CRs232Action(CDataManager* manager) : CActionProperty(manager) {
  // As for the relay, the port kind is fixed here and guarded by SetPort.
  m_port.kind = EXTENDERPORT_RS232;
}

CRs232Action::~CRs232Action() { m_extender.Drop(); }

void CRs232Action::SetPort(const tagExtenderPort& port) {
  if (port.kind == EXTENDERPORT_RS232) m_port = port;
}

IXmlExtender* CRs232Action::GetExtenderXml() { return m_extender.Get(); }

// Unlike a relay, the action remains used without an extender, so its command and settings survive
// a file that names none. The ID is used up here as well, so a second call would clear the
// extender.
void CRs232Action::ResolveAfterLoad() {
  m_used = true;
  CExtenderElement* e = nullptr;
  if (m_extenderXmlId > 0 && m_manager) e = m_manager->FindExtender(m_extenderXmlId);
  m_extenderXmlId = 0;
  m_extender.Set(e);
}

bool CRs232Action::HasForeignReferences() const { return m_extender.IsForeign(m_manager); }

void CRs232Action::RemoveForeignReferences() {
  if (m_extender.IsForeign(m_manager)) m_extender.Drop();
}

// Lets go of the extender but always answers false: the action stays in the list, not valid until
// it gets an extender again.
bool CRs232Action::OnExtenderRemoved(CExtenderElement* extender, CExtenderElement* replacement,
                                     bool, bool) {
  if (!replacement && extender && extender == m_extender.Get()) m_extender.Drop();
  return false;
}

bool CRs232Action::IsValid() {
  CExtenderElement* e = m_extender.Get();
  return e && m_port.kind == EXTENDERPORT_RS232 && e->HasPort(m_port);
}

// The name given by the user wins; with none, a command PWR is described as "RS-232 PWR".
std::string CRs232Action::GetDescription() {
  if (!m_name.empty()) return m_name;
  return "RS-232 " + m_command;
}

int CRs232Action::BaudRateOfCode(int code) { return Rs232BaudRate(code); }

CActionProperty* CRs232Action::Clone(CDataManager* target) {
  CRs232Action* a = target ? target->CreateRs232Action()
                           : CDataFactory::GetInstance()->CreateRs232Action(nullptr);
  if (a) {
    *a = *this;
    // If the target gives no matching extender, the clone is left without one but keeps its
    // command and line settings.
    a->m_extender.Rehome(target);
  }
  return a;
}

CActionProperty* CRs232Action::Assign(const CActionProperty* other) {
  if (other != this && other && other->GetKind() == GetKind())
    *this = *static_cast<const CRs232Action*>(other);
  return this;
}

bool CRs232Action::IsEqualTo(const CActionProperty* other) const {
  return other && other->GetKind() == GetKind() &&
         *this == *static_cast<const CRs232Action*>(other);
}

// Uses the setters, so the extender count and the check of the port kind are handled as for any
// other change. List and registration stay those of this action.
CRs232Action& CRs232Action::operator=(const CRs232Action& other) {
  if (&other == this) return *this;
  SetName(other.m_name);
  SetCommand(other.m_command);
  SetCommandType(other.m_commandType);
  SetExtender(other.m_extender.Get());
  SetPort(other.m_port);
  SetRepeatCount(other.m_repeatCount);
  SetRepeatDelay(other.m_repeatDelay);
  SetBaudRate(other.m_baudRate);
  SetDataBits(other.m_dataBits);
  SetParity(other.m_parity);
  SetStopBits(other.m_stopBits);
  return *this;
}

// All line settings count, and the extender is compared by pointer as for relays.
bool CRs232Action::operator==(const CRs232Action& o) const {
  return m_name == o.m_name && m_command == o.m_command && m_commandType == o.m_commandType &&
         m_extender.Get() == o.m_extender.Get() && m_port == o.m_port &&
         m_repeatCount == o.m_repeatCount && m_repeatDelay == o.m_repeatDelay &&
         m_baudRate == o.m_baudRate && m_dataBits == o.m_dataBits && m_parity == o.m_parity &&
         m_stopBits == o.m_stopBits;
}

std::string CRs232Action::Dump() {
  std::string s = "RS232 ACTION\r\n" + BaseDump();
  s += "RS232 Action Name\t\t: " + m_name + "\r\n";
  s += "RS232 Command\t\t: " + m_command + "\r\n";
  s += std::string("RS232 Command Type\t\t: ") + (m_commandType ? "HEX" : "ASCII") + "\r\n";
  s += StrFormat("XML ID of Extender\t: %d\r\n", m_extenderXmlId);
  s += "Extender\t\t: " + ExtenderNameOr(m_extender.Get()) + "\r\n";
  s += "Port\t\t: " + m_port.ToString() + "\r\n\r\n";
  s += StrFormat("Number of Times\t\t: %d\r\n", m_repeatCount);
  s += StrFormat("Delay between Repeats\t\t: %d\r\n\r\n", m_repeatDelay);
  return s;
}

// ---------------------------------------------------------------- power sense

CPowerSenseAction::CPowerSenseAction(CDataManager* manager) : CActionProperty(manager) {
  // Only the port is stored here; the extender it belongs to is looked up through the device each
  // time.
  m_port.kind = EXTENDERPORT_POWERSENSE;
}

// Covers a half that is deleted directly while still in its list. The start leaves the list, the
// list then tells the members, the end answers true and is freed, and the delays between them only
// lose their link.
CPowerSenseAction::~CPowerSenseAction() {
  // Removing one half of a pair removes the other; partners let go first.
  if (m_list && m_linked) {
    // Kept in a local, because RemoveAction clears m_list and the notice below still needs the
    // list.
    CActionListProperty* list = m_list;
    list->RemoveAction(this);
    m_linked = nullptr;
    list->OnActionRemoved(this);
  }
}

void CPowerSenseAction::SetPort(const tagExtenderPort& port) {
  if (port.kind == EXTENDERPORT_POWERSENSE) m_port = port;
}

// The action holds no extender of its own and counts no reference; it uses whatever extender its
// device has now, and null when it is in no list or the device has none.
CExtenderElement* CPowerSenseAction::GetDeviceExtender() const {
  CDeviceElement* d = GetOwnerDevice();
  return d ? d->GetExtender() : nullptr;
}

// Only an advanced extender counts. With any other type this returns null, which makes the start
// invalid and lets PrepareSave remove the pair.
CExtenderElement* CPowerSenseAction::GetExtender() const {
  CExtenderElement* e = GetDeviceExtender();
  return e && e->GetExtenderType() == EXTENDER_ADVANCED ? e : nullptr;
}

IXmlExtender* CPowerSenseAction::GetExtenderXml() { return GetExtender(); }

// Tells what may follow an open start in its block: delays, IR codes, legacy actions, and the end
// that closes it. Another start is refused, so blocks do not nest; ResolveAfterLoad of the list
// gives the open start up when an action is refused.
bool CPowerSenseAction::CanLink(const CActionProperty* action) const {
  if (!action) return false;
  switch (action->GetKind()) {
    case ACTION_DELAY:
    case ACTION_IRCODE:
    case ACTION_LEGACY:
      return true;
    case ACTION_POWERSENSE:
      return static_cast<const CPowerSenseAction*>(action)->m_end != 0;
    default:
      return false;
  }
}

// A start is used once it has an end. An end takes over the result of its start, which the list
// resolves earlier because it stands before it.
void CPowerSenseAction::ResolveAfterLoad() {
  m_used = m_linked != nullptr;
  if (m_end && m_linked) m_used = m_linked->IsUsed();
}

// Foreign means that the device around the list belongs to another configuration than the action;
// without a device there is nothing to compare.
bool CPowerSenseAction::HasForeignReferences() const {
  CDeviceElement* d = GetOwnerDevice();
  return d && d->GetDataManager() != m_manager;
}

// Here true asks the list to remove this action as well, since half a pair has no meaning.
bool CPowerSenseAction::UnlinkAction(CActionProperty* action) {
  if (action && action == m_linked) {
    m_linked = nullptr;
    return true;
  }
  return false;
}

// Decides whether the start can outlive a change of its device's extender. If the device's
// extender is not the one reported, nothing changes; if it is, a plain removal takes the start
// away, while an advanced replacement of it lets the start stay. A changed type always removes it.
bool CPowerSenseAction::OnExtenderRemoved(CExtenderElement* extender, CExtenderElement* replacement,
                                          bool replaced, bool typeChanged) {
  // The end leaves the decision to its start and follows it through UnlinkAction when the start is
  // removed.
  if (m_end) return false;
  auto advancedReplacement = [&] {
    return replaced && replacement && replacement->GetExtenderType() == EXTENDER_ADVANCED;
  };
  CExtenderElement* d = GetDeviceExtender();
  // The device may already have let go of its extender when the notice arrives, so there is no
  // pointer left to compare and only the replacement decides.
  if (!d) return !advancedReplacement();
  if (d != extender) return false;
  if (typeChanged) return true;
  return !advancedReplacement();
}

bool CPowerSenseAction::IsValid() {
  if (!m_linked) return false;
  // An end is as valid as its start. The start does not ask back, so the two cannot call each
  // other without end.
  if (m_end) return m_linked->IsValid();
  CExtenderElement* e = GetExtender();
  return e && m_port.kind == EXTENDERPORT_POWERSENSE && e->HasPort(m_port);
}

std::string CPowerSenseAction::GetDescription() {
  if (m_end) return LoadStringById(IDS_POWERSENSE_END_DESCRIPTION);
  CExtenderElement* e = GetExtender();
  if (!e) return LoadStringById(IDS_POWERSENSE_NO_EXTENDER);
  // A condition of 0 reads "On", any other value "Off", the same as in Dump.
  return FormatStringById(IDS_POWERSENSE_START_DESCRIPTION, e->GetName().c_str(), m_port.number,
                          m_condition == 0 ? "On" : "Off");
}

CActionProperty* CPowerSenseAction::Clone(CDataManager* target) {
  CPowerSenseAction* a = target ? target->CreatePowerSenseAction()
                                : CDataFactory::GetInstance()->CreatePowerSenseAction(nullptr);
  // Whether it is a start or an end is copied, the partner is not: that one belongs to the source
  // list. RelinkPairs joins the clones after the whole list is copied.
  if (a) *a = *this;
  return a;
}

CActionProperty* CPowerSenseAction::Assign(const CActionProperty* other) {
  if (other != this && other && other->GetKind() == GetKind())
    *this = *static_cast<const CPowerSenseAction*>(other);
  return this;
}

bool CPowerSenseAction::IsEqualTo(const CActionProperty* other) const {
  return other && other->GetKind() == GetKind() &&
         *this == *static_cast<const CPowerSenseAction*>(other);
}

// Leaves this action's own link alone, so assigning values does not break or redirect its pair.
CPowerSenseAction& CPowerSenseAction::operator=(const CPowerSenseAction& other) {
  if (&other == this) return *this;
  m_port = other.m_port;
  m_end = other.m_end;
  m_condition = other.m_condition;
  return *this;
}

bool CPowerSenseAction::operator==(const CPowerSenseAction& o) const {
  return m_port == o.m_port && m_linked == o.m_linked && m_end == o.m_end &&
         m_condition == o.m_condition;
}

std::string CPowerSenseAction::Dump() {
  std::string s = m_end ? "POWERSENSE END ACTION\r\n" : "POWERSENSE START ACTION\r\n";
  s += BaseDump();
  s += "Extender\t\t: " + ExtenderNameOr(GetExtender()) + "\r\n";
  s += "Port\t\t: " + m_port.ToString() + "\r\n";
  s += std::string("\tPort Condition\t\t: ") + (m_condition == 0 ? "On" : "Off") + "\r\n\r\n";
  return s;
}

// ---------------------------------------------------------------- special

namespace {
// The position in this table is the stored type, so "Home" is 1 and "Page Down" is 5. A new text
// goes at the end, and the limit of 6 in both methods below has to grow with it.
const char* const kSpecialTexts[] = {"[None]",         "Home",    "Browse Backward",
                                     "Browse Forward", "Page Up", "Page Down"};
}

CSpecialAction::~CSpecialAction() = default;

// Case is ignored, so "page up" gives 4. An unknown text leaves the type as it was.
void CSpecialAction::SetSpecialType(std::string text) {
  for (int i = 0; i < 6; ++i)
    if (EqualNoCase(text, kSpecialTexts[i])) m_type = i;
}

// A type outside the table reads as "[None]", which also keeps the index in range.
std::string CSpecialAction::GetSpecialType() {
  return m_type >= 0 && m_type < 6 ? kSpecialTexts[m_type] : kSpecialTexts[0];
}

CActionProperty* CSpecialAction::Clone(CDataManager* target) {
  CSpecialAction* a = target ? target->CreateSpecialAction()
                             : CDataFactory::GetInstance()->CreateSpecialAction(nullptr);
  if (a) *a = *this;
  return a;
}

CActionProperty* CSpecialAction::Assign(const CActionProperty* other) {
  if (other != this && other && other->GetKind() == GetKind())
    *this = *static_cast<const CSpecialAction*>(other);
  return this;
}

bool CSpecialAction::IsEqualTo(const CActionProperty* other) const {
  return other && other->GetKind() == GetKind() &&
         *this == *static_cast<const CSpecialAction*>(other);
}

CSpecialAction& CSpecialAction::operator=(const CSpecialAction& other) {
  if (&other != this) m_type = other.m_type;
  return *this;
}

std::string CSpecialAction::Dump() {
  return "SPECIAL ACTION\r\n" + BaseDump() + "Special Action\t\t: " + GetSpecialType() + "\r\n\r\n";
}

// ---------------------------------------------------------------- legacy

CLegacyAction::~CLegacyAction() = default;

// The pointer is set only when the manager accepts the ID, and it is needed only until
// ResolveAfterLoad has read it.
void CLegacyAction::SetExtendedDataId(int xmlId) {
  if (!m_manager) return;
  if (m_manager->AddExtendedData(xmlId)) m_extData = m_manager->FindExtendedData(xmlId);
}

void CLegacyAction::SetIds(int device, int brand, int codeSet) {
  m_deviceId = device;
  m_brandId = brand;
  m_codeSetId = codeSet;
}

// Fills the IDs the file left out. One negative ID is enough to replace all three, so device,
// brand and code set come from one source: 5, -1, 7 is not completed but overwritten. The action's
// own extended data comes first, that of the device second; with neither, the IDs stay negative
// and IsValid fails.
void CLegacyAction::ResolveAfterLoad() {
  m_used = true;
  if (m_deviceId < 0 || m_brandId < 0 || m_codeSetId < 0) {
    CExtDataProperty* x = m_extData;
    if (!x) {
      CDeviceElement* d = GetOwnerDevice();
      x = d ? d->GetExtendedData() : nullptr;
    }
    if (x) SetIds(x->GetDeviceId(), x->GetBrandId(), x->GetCodeSetId());
  }
  // Extended data named only here is freed with the reader's tables.
  m_extData = nullptr;
  // The function is filled in separately, from the button or key that holds the list. This needs
  // the list's parent to be set before loading is resolved.
  if (m_functionId < 0 && m_list && m_list->GetParentElement()) {
    CDataElement* parent = m_list->GetParentElement();
    if (parent->GetElementType() == ELEMENT_BUTTON)
      m_functionId = static_cast<CButtonElement*>(parent)->GetFunctionId();
    else if (parent->GetElementType() == ELEMENT_KEY)
      m_functionId = static_cast<CKeyElement*>(parent)->GetFunctionId();
  }
}

// Like a delay, it forgets the start of its block and stays.
bool CLegacyAction::UnlinkAction(CActionProperty* action) {
  if (action && action == m_linked) m_linked = nullptr;
  return false;
}

// All four IDs must be known. If the device has an extender, the code has to leave through an IR
// port; without a device or an extender the IDs are enough.
bool CLegacyAction::IsValid() {
  if (m_deviceId < 0 || m_brandId < 0 || m_codeSetId < 0 || m_functionId < 0) return false;
  CDeviceElement* d = GetOwnerDevice();
  if (d && d->GetExtender()) return d->GetPortValue().kind == EXTENDERPORT_IR;
  return true;
}

std::string CLegacyAction::GetDescription() {
  std::string s = LoadStringById(IDS_LEGACY_DESCRIPTION);
  // Only a duration in time is added: a value of 1500 gives " (1.50 sec)".
  if (m_duration.kind == IRDURATION_DURATION)
    s += StrFormat(" (%2.2f sec)", m_duration.value * 0.001);
  return s;
}

CActionProperty* CLegacyAction::Clone(CDataManager* target) {
  CLegacyAction* a = target ? target->CreateLegacyAction()
                            : CDataFactory::GetInstance()->CreateLegacyAction(nullptr);
  if (a) {
    *a = *this;
    // The assignment copies the link too, and it would point to a start in the source list.
    a->m_linked = nullptr;
  }
  return a;
}

CActionProperty* CLegacyAction::Assign(const CActionProperty* other) {
  if (other != this && other && other->GetKind() == GetKind())
    *this = *static_cast<const CLegacyAction*>(other);
  return this;
}

bool CLegacyAction::IsEqualTo(const CActionProperty* other) const {
  return other && other->GetKind() == GetKind() &&
         *this == *static_cast<const CLegacyAction*>(other);
}

// Extended data is not taken over, since it only serves loading.
CLegacyAction& CLegacyAction::operator=(const CLegacyAction& other) {
  if (&other == this) return *this;
  m_duration = other.m_duration;
  m_deviceId = other.m_deviceId;
  m_brandId = other.m_brandId;
  m_codeSetId = other.m_codeSetId;
  m_functionId = other.m_functionId;
  m_linked = other.m_linked;
  return *this;
}

// The link is left out, so the same code inside and outside a power-sense block counts as equal.
bool CLegacyAction::operator==(const CLegacyAction& o) const {
  return m_duration == o.m_duration && m_deviceId == o.m_deviceId && m_brandId == o.m_brandId &&
         m_codeSetId == o.m_codeSetId && m_functionId == o.m_functionId;
}

std::string CLegacyAction::Dump() {
  static const char* const kDuration[] = {"IRDURATION_WHILEPRESSED\r\n", "IRDURATION_NRREPEATS\r\n",
                                          "IRDURATION_DURATION\r\n"};
  std::string s = "LEGACY ACTION\r\n";
  s += StrFormat("Device ID\t\t: %d\r\n", m_deviceId);
  s += StrFormat("Brand ID\t\t: %d\r\n", m_brandId);
  s += StrFormat("CodeSet ID\t\t: %d\r\n", m_codeSetId);
  s += StrFormat("Funtion ID\t\t: %d\r\n", m_functionId);
  s += "IR Duration Type\t\t: ";
  // The kind is the index into the table, so its order must match the kinds; a value outside 0 to
  // 2 prints only the line end.
  s += m_duration.kind >= 0 && m_duration.kind <= 2 ? kDuration[m_duration.kind] : "\r\n";
  s += StrFormat("IR Duration Value\t\t: %d\r\n", m_duration.value);
  if (m_extData)
    s += StrFormat("Associated Ext Data Id\t: %d\r\n", m_extData->GetObjectId());
  else
    s += "Associated Ext Data Obj\t: NULL\r\n";
  return s + "\r\n";
}
