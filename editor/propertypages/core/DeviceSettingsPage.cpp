/*
 * Shows and edits how a device is routed through an extender port and, for ordinary devices, which
 * database entry it is linked to. Selection changes and command hints refill cached rows, port
 * lists and combo entries from the model. User choices go the other way: they are checked against
 * those caches, turned into commands through Submit, and the routing part is then read back from
 * the model. The refresh of IR codes is the exception, as it writes straight into the device's
 * actions and marks the configuration modified itself. Database lists depend on each other, so
 * brand must be settled before type and type before model.
 */
#include "DeviceSettingsPage.h"

#include <algorithm>
#include <unordered_map>

#include "database/core/EditorDB.h"
#include "dialogs/ircode/core/DbPicker.h"
#include "dialogs/ircode/core/IrCodeTexts.h"
#include "linkwell/BasicIrCode.h"
#include "logbrook/Logbrook.h"
#include "model/datamanager/DataManager.h"
#include "model/datamodel/ActionList.h"
#include "model/datamodel/ButtonElement.h"
#include "model/datamodel/DeviceElement.h"
#include "model/datamodel/Enumerations.h"
#include "model/datamodel/ExtenderElement.h"
#include "model/datamodel/GroupElement.h"
#include "model/datamodel/KeyElement.h"
#include "model/datamodel/PageElement.h"
#include "model/undoredo/DeviceCommands.h"
#include "services/host/ViewHost.h"

// ------------------------------------------------------------ routing

CExtenderRoutingPage::CExtenderRoutingPage(IPageOwner& owner, int pageKind, const char* title,
                                           int portKind, bool advancedOnly)
    : CDevicePageBase(owner, pageKind, title), m_portKind(portKind), m_advancedOnly(advancedOnly) {}

std::vector<CExtenderElement*> CExtenderRoutingPage::OrderExtenders(
    std::vector<CExtenderElement*> extenders) {
  // A stable sort keeps extenders that share an identifier in place, so such rows do not swap from
  // one refill to the next.
  std::stable_sort(extenders.begin(), extenders.end(),
                   [](CExtenderElement* a, CExtenderElement* b) {
                     // Both pointers are dereferenced, so callers must filter out nulls first, as
                     // FillExtenderList does.
                     return a->GetIdentifier() < b->GetIdentifier();
                   });
  return extenders;
}

CExtenderRoutingPage::enumRowDecision CExtenderRoutingPage::DecideRowCheck(
    bool ready, bool oldChecked, bool newChecked, bool rowIsDevicesExtender) {
  // While the page refills its own list m_ready is false, and check-box changes caused by that
  // refill must not become commands.
  if (!ready || oldChecked == newChecked) return enumRowDecision::IGNORE;
  if (rowIsDevicesExtender) return newChecked ? enumRowDecision::IGNORE : enumRowDecision::SET_NONE;
  // Clearing a box that was not the device's changes nothing in the model.
  return newChecked ? enumRowDecision::MOVE_TO_ROW : enumRowDecision::IGNORE;
}

// Builds one row per port kind the extender has and enables only the page's own kind. For an
// advanced extender, the RS-232 kind and marked 2, the rows are IR (4 ports, mark 0, disabled),
// RS-232 (2 ports, mark 2, enabled) and relay (2 ports, mark 0, disabled).
std::vector<tagPictureRow> CExtenderRoutingPage::PortRows(int extenderKind, int portKind,
                                                          int marked) {
  std::vector<tagPictureRow> rows;
  auto add = [&](int kind, int count) {
    const bool own = kind == portKind;
    rows.push_back(tagPictureRow{kind, count, own ? marked : 0, own});
  };
  if (extenderKind == EXTENDER_BASIC) {
    // A basic extender has IR ports only.
    if (portKind == EXTENDERPORT_IR) add(EXTENDERPORT_IR, 4);
    // A basic extender asked for another port kind yields an empty picture, not a disabled IR row.
    return rows;
  }
  // An unknown extender kind has no rows either.
  if (extenderKind != EXTENDER_ADVANCED) return rows;
  add(EXTENDERPORT_IR, 4);
  add(EXTENDERPORT_RS232, 2);
  add(EXTENDERPORT_RELAY, 2);
  return rows;
}

bool CExtenderRoutingPage::ShowsObject(const void* object) const {
  // m_device may be null, and without this test a null object would count as shown.
  if (!object) return false;
  if (object == m_device) return true;
  // The extender commands report the system device.
  return m_configuration && object == m_configuration->GetSystemDevicePtr();
}

void CExtenderRoutingPage::Forget() {
  CDevicePageBase::Forget();
  // The rows are plain pointers to extenders of the configuration, so they must not be kept once
  // the page lets go of its device.
  m_rows.clear();
  m_selected = -1;
  m_portsShown = false;
  m_portEntries.clear();
  m_portNumbers.clear();
  m_picture.clear();
}

// The one bounds check for row numbers. The other row methods build on its null result, giving an
// empty text or an unchecked box for a row that does not exist.
CExtenderElement* CExtenderRoutingPage::GetRowExtender(int row) const {
  if (row < 0 || row >= GetRowCount()) return nullptr;
  return m_rows[static_cast<std::size_t>(row)];
}

std::string CExtenderRoutingPage::GetRowName(int row) const {
  CExtenderElement* e = GetRowExtender(row);
  return e ? e->GetName() : std::string();
}

std::string CExtenderRoutingPage::GetRowTypeText(int row) const {
  CExtenderElement* e = GetRowExtender(row);
  if (!e) return {};
  if (e->GetExtenderType() == EXTENDER_BASIC) return "Basic";
  if (e->GetExtenderType() == EXTENDER_ADVANCED) return "Advanced";
  return {};
}

bool CExtenderRoutingPage::IsRowChecked(int row) const {
  CExtenderElement* e = GetRowExtender(row);
  // The check state is read from the model on each call and not stored. Testing e first matters: a
  // missing row and a device without an extender are both null and would otherwise compare equal.
  return e && m_device && e == m_device->GetExtender();
}

std::vector<tagExtenderPort> CExtenderRoutingPage::PortsOf(CExtenderElement* extender) const {
  std::vector<tagExtenderPort> ports;
  if (!extender) return ports;
  for (int i = 0; i < extender->GetPortCount(); ++i) {
    tagExtenderPort p = extender->GetPort(i);
    if (p.kind == m_portKind) ports.push_back(p);
  }
  return ports;
}

// Fills texts and numbers in step, so that an index into one list is valid for the other. ShowPort
// comes last because it looks up the device's port in the numbers just stored.
void CExtenderRoutingPage::ShowPortsOf(CExtenderElement* extender) {
  m_portsShown = true;
  m_portEntries.clear();
  m_portNumbers.clear();
  for (const tagExtenderPort& p : PortsOf(extender)) {
    m_portEntries.push_back(p.ToString());
    m_portNumbers.push_back(p.number);
  }
  ShowPort();
}

void CExtenderRoutingPage::ShowPort() {
  // Reset first, so that a device without an extender or with a port of another kind ends up with
  // no entry chosen.
  m_portSelection = -1;
  CExtenderElement* e = m_device ? m_device->GetExtender() : nullptr;
  if (!e) return;
  const tagExtenderPort port = m_device->GetPortValue();
  // A port of another kind is no entry of this list: none is chosen.
  const bool ours = port.kind == m_portKind;
  // The selection is a list index, not a port number. With the numbers 1 and 2 listed, port 2
  // gives selection 1.
  if (ours)
    for (std::size_t i = 0; i < m_portNumbers.size(); ++i)
      if (m_portNumbers[i] == port.number) m_portSelection = static_cast<int>(i);
  // Mark 0 means that no port is marked, the value PortRows also gives to the disabled rows.
  m_picture = PortRows(e->GetExtenderType(), m_portKind, ours ? port.number : 0);
}

// Rebuilds rows, selection and ports from the model. It is the common way back to a consistent
// display after a selection change, a routing command or a refused one.
void CExtenderRoutingPage::FillExtenderList() {
  // Stays false until after Refresh, so that DecideRowCheck ignores check-box changes reported
  // while the controls are being rewritten.
  m_ready = false;
  m_rows.clear();
  m_portsShown = false;
  m_portEntries.clear();
  m_portNumbers.clear();
  m_portSelection = -1;
  m_selected = -1;
  std::vector<CExtenderElement*> all;
  if (m_configuration)
    for (int i = 0; i < m_configuration->GetExtenderCountEx(false); ++i) {
      CExtenderElement* e = m_configuration->GetExtenderAt(i);
      // With m_advancedOnly set, a device routed through a basic extender finds no row of its own
      // below and shows no ports.
      if (e && (!m_advancedOnly || e->GetExtenderType() == EXTENDER_ADVANCED)) all.push_back(e);
    }
  // Sorting must come before the search below, since m_selected is an index into the sorted rows.
  m_rows = OrderExtenders(std::move(all));
  CExtenderElement* own = m_device ? m_device->GetExtender() : nullptr;
  for (int row = 0; row < GetRowCount(); ++row)
    if (own && m_rows[static_cast<std::size_t>(row)] == own) {
      m_selected = row;
      ShowPortsOf(own);
    }
  // An unrouted device still gets a highlighted row, but no ports are shown for it.
  if (m_selected < 0 && !m_rows.empty()) m_selected = 0;
  Refresh();
  m_ready = true;
}

void CExtenderRoutingPage::ShowExtenderOfDevice() { FillExtenderList(); }

void CExtenderRoutingPage::UpdateFromSelection() {
  if (!TakeSelection()) {
    // Without a usable device the old rows and ports must go before the redraw, or they would
    // appear to belong to the new selection.
    Forget();
    Refresh();
    return;
  }
  FillExtenderList();
}

// Moves the highlight only and changes nothing in the model. Ports appear just for the extender
// the device is routed through, because a port can be chosen only on an existing route.
void CExtenderRoutingPage::SelectRow(int row) {
  if (!GetRowExtender(row)) return;
  m_selected = row;
  CExtenderElement* e = GetRowExtender(row);
  if (m_device && e == m_device->GetExtender())
    ShowPortsOf(e);
  else
    m_portsShown = false;
  Refresh();
}

bool CExtenderRoutingPage::OnRowCheckChanged(int row, bool checked) {
  CExtenderElement* e = GetRowExtender(row);
  if (!e || !m_device) return false;
  const bool own = e == m_device->GetExtender();
  // A row's box is checked exactly when the row is the device's extender, so the same flag serves
  // as the old state and as the ownership test.
  switch (DecideRowCheck(m_ready, own, checked, own)) {
    case enumRowDecision::SET_NONE:
      // A null extender removes the route.
      return SubmitDeviceExtenderCommand(nullptr);
    case enumRowDecision::MOVE_TO_ROW:
      m_selected = row;
      return SubmitDeviceExtenderCommand(e);
    case enumRowDecision::IGNORE:
      break;
  }
  // The list shows the model's state again.
  if (m_ready && checked != own) FillExtenderList();
  return false;
}

// Takes a list index. The picture is marked at once, and after a successful command ShowPort
// derives both list and picture from the model again.
bool CExtenderRoutingPage::ChoosePort(int index) {
  if (index < 0 || index >= static_cast<int>(m_portNumbers.size())) return false;
  m_portSelection = index;
  for (tagPictureRow& r : m_picture)
    if (r.kind == m_portKind) r.marked = m_portNumbers[static_cast<std::size_t>(index)];
  return SubmitDeviceExtenderPortCommand(index);
}

// Translates a port number from the picture into the list index ChoosePort expects. A number that
// is not listed does nothing.
bool CExtenderRoutingPage::OnPortPicked(int number) {
  for (std::size_t i = 0; i < m_portNumbers.size(); ++i)
    if (m_portNumbers[i] == number) return ChoosePort(static_cast<int>(i));
  return false;
}

bool CExtenderRoutingPage::SubmitDeviceExtenderCommand(CExtenderElement* extender) {
  if (!HoldsDevice()) return false;
  if (!Submit(std::make_unique<CDeviceExtenderCommand>(m_device, extender),
              "CDeviceExtenderCommand", "CDeviceSettingsPropPage::SubmitDeviceExtenderCommand")) {
    // The user's click has already changed the box, so after a refused command the list is
    // refilled to show the route the model still has.
    FillExtenderList();
    return false;
  }
  ShowExtenderOfDevice();
  return true;
}

bool CExtenderRoutingPage::SubmitDeviceExtenderPortCommand(int index) {
  if (!HoldsDevice() || index < 0 || index >= static_cast<int>(m_portNumbers.size())) return false;
  // The list stores numbers only; the kind is the page's own, since PortsOf let no other kind in.
  const tagExtenderPort port{m_portKind, m_portNumbers[static_cast<std::size_t>(index)]};
  // The history's failure log names the extender command for both.
  if (!Submit(std::make_unique<CDeviceExtenderPortCommand>(m_device, port),
              "CDeviceExtenderCommand", "CDeviceSettingsPropPage::SubmitDeviceExtenderPortCommand"))
    return false;
  ShowPort();
  Refresh();
  return true;
}

// Returns true for each hint handled here, even when no device is shown and nothing needs
// redrawing.
bool CExtenderRoutingPage::UpdateFromCommand(CCommand* command) {
  switch (command->GetHint()) {
    case HINT_DEVICE_EXTENDER:
    case HINT_EXTENDER_DELETED:
    case HINT_EXTENDER_INSERTED:
    case HINT_EXTENDER_PROPERTIES:
      // A full refill is needed because these changes can remove, add, rename or reorder
      // extenders, and m_rows must not keep a pointer to a deleted one.
      if (m_device) FillExtenderList();
      return true;
    case HINT_DEVICE_EXTENDER_PORT:
      if (m_device) {
        // The extender is unchanged here, so the list entries stay valid and only the chosen port
        // is looked up again.
        ShowPort();
        Refresh();
      }
      return true;
    default:
      return false;
  }
}

// The two settings belong together: PortRows returns no rows for the RS-232 kind on a basic
// extender, so listing basic ones would offer routes without a port.
CLutronDeviceSettingsPropPage::CLutronDeviceSettingsPropPage(IPageOwner& owner)
    : CExtenderRoutingPage(owner, PAGEKIND_LUTRON, "Network Settings", EXTENDERPORT_RS232, true) {}

// ------------------------------------------------------------ database

ircode::IDbPickerSource& GetDeviceSettingsPickerSource() {
  // Created on the first call and shared by all later callers, so the returned reference stays
  // valid until the program ends.
  static ircode::CEditorDbPickerSource myDatabase;
  return myDatabase;
}

IIrCodeLookup& GetDeviceSettingsCodeLookup() {
  static CEditorDbCodeLookup myDatabase;
  return myDatabase;
}

int CEditorDbCodeLookup::GetIRCode(const std::string& brand, const std::string& type,
                                   const std::string& model, const std::string& function,
                                   std::string& code, bool& isProtected) {
  irdb::CEditorDB* db = irdb::CEditorDB::PeekInstance();
  // Without a database object the answer is -1, the failure result, which makes the refresh keep
  // the code an action already has.
  if (!db) return -1;
  return db->GetIRCode(brand, type, model, function, code, isProtected, true);
}

int CEditorDbCodeLookup::GetDuration(const std::string& brand, const std::string& type,
                                     const std::string& model, const std::string& function) {
  irdb::CEditorDB* db = irdb::CEditorDB::PeekInstance();
  return db ? db->GetDuration(brand, type, model, function) : 0;
}

// Source and lookup are held by reference and must outlive the page.
CDeviceSettingsPropPage::CDeviceSettingsPropPage(IPageOwner& owner, ircode::IDbPickerSource& source,
                                                 IIrCodeLookup& lookup)
    : CExtenderRoutingPage(owner, PAGEKIND_DEVICE_SETTINGS, "Device Settings", EXTENDERPORT_IR,
                           false),
      m_source(source),
      m_lookup(lookup) {}

bool CDeviceSettingsPropPage::SelectStoredEntry(std::vector<std::string>& entries, int& selection,
                                                const std::string& stored) {
  if (stored.empty()) {
    selection = 0;
    return false;
  }
  // The current entry is tried before the search so that entries differing only in case do not
  // make the selection jump. With "TV" at 1, "tv" at 2 and 2 selected, a stored "TV" leaves the
  // selection at 2.
  if (selection >= 0 && static_cast<std::size_t>(selection) < entries.size() &&
      ircode::EqualNoCase(entries[static_cast<std::size_t>(selection)], stored))
    return false;
  for (std::size_t i = 0; i < entries.size(); ++i)
    if (ircode::EqualNoCase(entries[i], stored)) {
      selection = static_cast<int>(i);
      return false;
    }
  // A stored text the list lacks is put at the very end. ChooseModel relies on that place when it
  // removes the entry again.
  entries.push_back(stored);
  selection = static_cast<int>(entries.size()) - 1;
  return true;
}

std::string CDeviceSettingsPropPage::Chosen(int list) const {
  const int s = m_sel[list];
  // Entry 0 is the prompt or the loading text. It reads as an empty string, so neither can end up
  // stored in the device.
  if (s <= 0 || s >= static_cast<int>(m_lists[list].size())) return {};
  return m_lists[list][static_cast<std::size_t>(s)];
}

void CDeviceSettingsPropPage::FillBrandList() {
  // The loading state is decided here alone, which is why ShowStoredLink calls this before the
  // other fills read it.
  m_loading = !m_source.IsReady();
  m_lists[LIST_BRAND] = {m_loading ? ircode::TXT_LOADING : ircode::TXT_SELECT_BRAND};
  m_sel[LIST_BRAND] = 0;
  if (m_loading) return;
  for (auto& b : m_source.Brands()) m_lists[LIST_BRAND].push_back(std::move(b));
}

// Leaves just the prompt unless a brand is chosen, as the query needs one.
void CDeviceSettingsPropPage::FillDeviceTypeList() {
  m_lists[LIST_TYPE] = {ircode::TXT_SELECT_DEVICE};
  m_sel[LIST_TYPE] = 0;
  if (!m_loading && m_sel[LIST_BRAND] > 0)
    for (auto& t : m_source.DeviceTypes(Chosen(LIST_BRAND)))
      m_lists[LIST_TYPE].push_back(std::move(t));
}

// Needs both a brand and a type; resetting either one therefore empties the model list down to its
// prompt.
void CDeviceSettingsPropPage::FillModelList() {
  m_lists[LIST_MODEL] = {ircode::TXT_SELECT_MODEL};
  m_sel[LIST_MODEL] = 0;
  if (!m_loading && m_sel[LIST_BRAND] > 0 && m_sel[LIST_TYPE] > 0)
    for (auto& m : m_source.Models(Chosen(LIST_BRAND), Chosen(LIST_TYPE)))
      m_lists[LIST_MODEL].push_back(std::move(m));
}

// Callers must have checked m_device. Each list is filled from the choice above it, so every
// stored entry has to be selected before the next list is filled.
void CDeviceSettingsPropPage::ShowStoredLink() {
  FillBrandList();
  if (m_loading) {
    // Filled when the database is ready (RetryFill); nothing is waited for.
    m_lists[LIST_TYPE] = {ircode::TXT_SELECT_DEVICE};
    m_lists[LIST_MODEL] = {ircode::TXT_SELECT_MODEL};
    m_sel[LIST_TYPE] = m_sel[LIST_MODEL] = 0;
    m_modelMissing = false;
    return;
  }
  SelectStoredEntry(m_lists[LIST_BRAND], m_sel[LIST_BRAND], m_device->GetDatabaseBrand());
  FillDeviceTypeList();
  SelectStoredEntry(m_lists[LIST_TYPE], m_sel[LIST_TYPE], m_device->GetDatabaseDeviceType());
  FillModelList();
  // Only an appended model is remembered; a brand or type missing from the database is appended
  // without a flag.
  m_modelMissing =
      SelectStoredEntry(m_lists[LIST_MODEL], m_sel[LIST_MODEL], m_device->GetDatabaseModel());
}

void CDeviceSettingsPropPage::UpdateFromSelection() {
  CExtenderRoutingPage::UpdateFromSelection();
  if (!m_device) return;
  ShowStoredLink();
  Refresh();
}

void CDeviceSettingsPropPage::RetryFill() {
  // If the database is still not ready, ShowStoredLink leaves m_loading set and a later call can
  // try again.
  if (!m_loading || !m_device) return;
  ShowStoredLink();
  Refresh();
}

bool CDeviceSettingsPropPage::AreCodeButtonsEnabled() const {
  return !m_loading && m_sel[LIST_BRAND] > 0 && m_sel[LIST_TYPE] > 0 && m_sel[LIST_MODEL] > 0;
}

void CDeviceSettingsPropPage::ChooseBrand(int index) {
  // While loading, the lists hold prompts only, and submitting them would replace the stored link
  // with empty texts.
  if (m_loading || index < 0 || index >= static_cast<int>(m_lists[LIST_BRAND].size())) return;
  m_sel[LIST_BRAND] = index;
  m_modelMissing = false;
  // Both lower lists fall back to their prompts, so the command below stores the new brand with an
  // empty type and model.
  FillDeviceTypeList();
  FillModelList();
  SubmitDeviceDatabaseSettingsCommand();
  Refresh();
}

void CDeviceSettingsPropPage::ChooseDeviceType(int index) {
  if (m_loading || index < 0 || index >= static_cast<int>(m_lists[LIST_TYPE].size())) return;
  m_sel[LIST_TYPE] = index;
  m_modelMissing = false;
  FillModelList();
  SubmitDeviceDatabaseSettingsCommand();
  Refresh();
}

void CDeviceSettingsPropPage::ChooseModel(int index) {
  if (m_loading || index < 0 || index >= static_cast<int>(m_lists[LIST_MODEL].size())) return;
  m_sel[LIST_MODEL] = index;
  // This comparison must run before the submit, which can change the stored model. The appended
  // entry is the last one, so removing it leaves the chosen index valid: with four entries and
  // index 1 chosen, index 3 goes.
  if (m_modelMissing && m_device &&
      m_lists[LIST_MODEL][static_cast<std::size_t>(index)] != m_device->GetDatabaseModel()) {
    // The appended stored model leaves with the choice of a real one.
    m_lists[LIST_MODEL].pop_back();
    m_modelMissing = false;
  }
  SubmitDeviceDatabaseSettingsCommand();
  Refresh();
}

bool CDeviceSettingsPropPage::SubmitDeviceDatabaseSettingsCommand() {
  if (!HoldsDevice()) return false;
  return Submit(std::make_unique<CDeviceDatabaseSettingsCommand>(
                    m_device, Chosen(LIST_BRAND), Chosen(LIST_TYPE), Chosen(LIST_MODEL)),
                "CDeviceDatabaseSettingsCommand",
                "CDeviceSettingsPropPage::SubmitDeviceDatabaseSettingsCommand");
}

bool CDeviceSettingsPropPage::UpdateFromCommand(CCommand* command) {
  if (command->GetHint() == HINT_DEVICE_DATABASE_SETTINGS) {
    auto* c = dynamic_cast<CDeviceDatabaseSettingsCommand*>(command);
    // If the cast fails the target is unknown, and the page rereads its link to be sure. While
    // loading there is nothing to do, as RetryFill reads the stored link later.
    if (m_device && (!c || c->GetTarget() == m_device) && !m_loading) {
      ShowStoredLink();
      Refresh();
    }
    return true;
  }
  return CExtenderRoutingPage::UpdateFromCommand(command);
}

namespace {

void AddButtonLists(CItemElement* item, std::vector<IXmlActionList*>& out) {
  if (!item) return;
  if (item->GetElementType() == ELEMENT_BUTTON) {
    if (auto* list = static_cast<CButtonElement*>(item)->PeekActionList()) out.push_back(list);
  } else if (item->GetElementType() == ELEMENT_GROUP) {
    // Looks one level deep: buttons directly in the group are taken, groups inside it are not
    // entered.
    auto* group = static_cast<CGroupElement*>(item);
    for (int i = 0; i < group->GetItemCount(false); ++i) {
      CItemElement* inner = group->GetItem(i, false);
      if (inner && inner->GetElementType() == ELEMENT_BUTTON)
        if (auto* list = static_cast<CButtonElement*>(inner)->PeekActionList()) out.push_back(list);
    }
  }
}

}  // namespace

// Null lists are left out, so callers may use each entry without a test.
std::vector<IXmlActionList*> CDeviceSettingsPropPage::ActionListsOf(CDeviceElement* device) {
  std::vector<IXmlActionList*> out;
  if (!device) return out;
  for (int k = 0; k < device->GetKeyCount(); ++k)
    if (CKeyElement* key = device->GetKey(k))
      if (auto* list = key->PeekActionList()) out.push_back(list);
  for (int p = 0; p < device->GetPageCount(false); ++p)
    if (CPageElement* page = device->GetPage(p, false))
      for (int i = 0; i < page->GetItemCount(false); ++i)
        AddButtonLists(page->GetItem(i, false), out);
  return out;
}

// Looks up the device's database codes again and writes code, duration and link into each matching
// action. A function used on five buttons costs one code look-up but counts five times in the
// result.
tagRefreshResult CDeviceSettingsPropPage::RefreshDatabaseIrCodes() {
  tagRefreshResult result;
  if (!HoldsDevice()) return result;
  const std::string brand = m_device->GetDatabaseBrand();
  const std::string type = m_device->GetDatabaseDeviceType();
  const std::string model = m_device->GetDatabaseModel();
  // One look-up per function: the device's actions share its model, and a
  // device repeats its functions on many buttons.
  struct tagFound {
    int result = 0;
    std::string code;
    bool isProtected = false;
    int duration = 0;
    CBasicIrCode parsed;
  };
  std::unordered_map<std::string, tagFound> found;
  for (IXmlActionList* list : ActionListsOf(m_device)) {
    for (int a = 0; a < list->GetActionCount(); ++a) {
      IXmlAction* action = list->GetAction(a, nullptr);
      if (!action || action->GetType() != ACTION_IRCODE) continue;
      auto* ir = dynamic_cast<IXmlIrCodeAction*>(action);
      // Only codes that came from the database are replaced; IR actions of other types stay as
      // they are.
      if (!ir || ir->GetIrType() != IRCODE_DB) continue;
      const std::string function = ir->GetFunction();
      auto at = found.find(function);
      if (at == found.end()) {
        tagFound f;
        f.result = m_lookup.GetIRCode(brand, type, model, function, f.code, f.isProtected);
        KP_LOG(logbrook::LOG_TRACE, "CDeviceSettingsPropPage::RefreshDatabaseIrCodes",
               "IR code looked up in My Database: " + function);
        // Both 1 and -2 count as found, so an entry with an empty code overwrites the old code
        // too.
        if (f.result == 1 || f.result == -2) {
          f.duration = m_lookup.GetDuration(brand, type, model, function);
          if (!f.isProtected) f.parsed.FromString(f.code);
        }
        // Failed look-ups are cached as well, so an unknown function is not asked for again on the
        // next button.
        at = found.emplace(function, std::move(f)).first;
      }
      // A function My Database does not know keeps the code it has.
      if (at->second.result != 1 && at->second.result != -2) {
        ++result.kept;
        // Skips all the setters, so the action keeps its brand, device and model along with its
        // code.
        continue;
      }
      const std::string& code = at->second.code;
      const bool isProtected = at->second.isProtected;
      const int duration = at->second.duration;
      ir->SetBrand(brand);
      ir->SetDevice(type);
      ir->SetModel(model);
      ir->SetProtected(isProtected);
      if (isProtected) {
        ir->SetProtectedCode(code);
      } else {
        ir->SetIrCode(at->second.parsed);
      }
      // A duration of 0 selects sending for as long as the button is pressed; other values are
      // stored as a fixed duration.
      ir->SetDuration(duration != 0 ? tagIrDuration{IRDURATION_DURATION, duration}
                                    : tagIrDuration{IRDURATION_WHILEPRESSED, 0});
      ++result.refreshed;
    }
  }
  // No command runs here, so the modified flag has to be set by hand, and only if an action was
  // rewritten.
  if (result.refreshed > 0) m_configuration->SetModified(true);
  if (result.refreshed > 0 && m_document)
    // The views redraw the action icons; no command stands for this.
    m_document->UpdateAllViewsAndProperties(m_owner.GetBroadcastSender(), HINT_ACTION_ICON_SETTINGS,
                                            static_cast<void*>(nullptr));
  return result;
}
