/*
 * Fills a list of sixteen extender rows from the selected device's data manager and turns ticks,
 * type choices and address edits into submitted commands. ReloadList is the hub: it rereads m_rows
 * from the model, shows the chosen row through ShowExtender and holds m_ready false meanwhile, so
 * that OnRowCheckChanged ignores the list's own reports. User edits go into m_advanced, m_fixed or
 * m_address first, and SubmitExtenderPropertyCommand then builds the command from those members. A
 * refused submit ends in ReloadList, which puts the model's state back on the page. The row
 * pointers are not owned here and Forget clears them.
 */
#include "ExtendersPage.h"

#include <cstdio>

#include "logbrook/Logbrook.h"
#include "model/datamanager/DataManager.h"
#include "model/datamanager/IXml.h"
#include "model/datamodel/DeviceElement.h"
#include "model/datamodel/ExtenderElement.h"
#include "model/strings/StringTable.h"
#include "model/undoredo/DeviceCommands.h"

CExtendersPropPage::CExtendersPropPage(IPageOwner& owner)
    : CPropertyPage(owner, PAGEKIND_EXTENDERS, "Extenders") {}

std::string CExtendersPropPage::GetRowText(int row) {
  char text[32];
  std::snprintf(text, sizeof text, "Extender %X", static_cast<unsigned>(row));
  return text;
}

std::string CExtendersPropPage::GetTypeText(int type) {
  if (type == EXTENDER_BASIC) return "Basic";
  if (type == EXTENDER_ADVANCED) return "Advanced";
  return {};
}

std::string CExtendersPropPage::GetHelpText() { return LoadStringById(IDS_EXTENDERS_HELP); }

// An empty field counts as 0, so "10", "", "0", "255" gives 10.0.0.255. The address is written
// only when all four fields pass; on false the caller's value is untouched.
bool CExtendersPropPage::ParseAddress(const std::array<std::string, 4>& fields,
                                      tagIpAddress& address) {
  int octets[4];
  for (int i = 0; i < 4; ++i) {
    const std::string& f = fields[static_cast<std::size_t>(i)];
    if (f.empty()) {
      octets[i] = 0;
      continue;
    }
    // Three characters at most keeps v at 999 or below, so the sum cannot overflow. "007" passes
    // as 7, "0007" is refused.
    if (f.size() > 3) return false;
    int v = 0;
    for (char c : f) {
      if (c < '0' || c > '9') return false;
      v = v * 10 + (c - '0');
    }
    if (v > 255) return false;
    octets[i] = v;
  }
  address = tagIpAddress(octets[0], octets[1], octets[2], octets[3]);
  return true;
}

CExtenderElement* CExtendersPropPage::GetRowExtender(int row) const {
  if (row < 0 || row >= ROW_COUNT) return nullptr;
  return m_rows[static_cast<std::size_t>(row)];
}

std::string CExtendersPropPage::GetRowTypeText(int row) const {
  CExtenderElement* e = GetRowExtender(row);
  return e ? GetTypeText(e->GetExtenderType()) : std::string();
}

// Compares with the rows cached by the last ReloadList, not with the model. A null extender gives
// -1 and so never matches an empty row.
int CExtendersPropPage::FindRow(const CExtenderElement* extender) const {
  for (int i = 0; i < ROW_COUNT; ++i)
    if (extender && m_rows[static_cast<std::size_t>(i)] == extender) return i;
  return -1;
}

void CExtendersPropPage::UpdateFromSelection() {
  m_current = nullptr;
  CPageElement* page = nullptr;
  CDataElement* element = nullptr;
  m_owner.GetSelection(m_device, page, element);
  // Without a device the configuration is null; ReloadList then empties all rows and leaves the
  // controls disabled.
  m_configuration = m_device ? m_device->GetDataManager() : nullptr;
  if (m_configuration) TakeDocument();
  ReloadList(0);
}

void CExtendersPropPage::DisableControls() {
  m_current = nullptr;
  m_advanced = false;
  m_fixed = false;
  m_address = {};
}

// The extender must not be null. Any type other than basic shows as advanced, and the address
// fields stay empty unless the extender uses a network address.
void CExtendersPropPage::ShowExtender(CExtenderElement* extender) {
  m_current = extender;
  m_advanced = extender->GetExtenderType() != EXTENDER_BASIC;
  m_fixed = extender->UsesNetworkAddress();
  m_address = {};
  if (m_fixed) {
    const tagIpAddress ip = extender->GetNetworkAddress().address;
    for (int i = 0; i < 4; ++i)
      m_address[static_cast<std::size_t>(i)] =
          std::to_string(ip.bytes[static_cast<std::size_t>(i)]);
  }
}

// The row may be empty or out of range: GetRowExtender then gives null and the controls stay
// disabled.
void CExtendersPropPage::ReloadList(int row) {
  m_ready = false;
  DisableControls();
  for (int i = 0; i < ROW_COUNT; ++i)
    m_rows[static_cast<std::size_t>(i)] =
        m_configuration ? m_configuration->FindExtenderByNumber(i) : nullptr;
  m_selected = row;
  if (CExtenderElement* e = GetRowExtender(row)) ShowExtender(e);
  // The list is rewritten while not ready: its echoes are ignored.
  Refresh();
  m_ready = true;
}

void CExtendersPropPage::SelectRow(int row) {
  if (row < 0 || row >= ROW_COUNT) return;
  m_selected = row;
  if (CExtenderElement* e = GetRowExtender(row))
    ShowExtender(e);
  else
    DisableControls();
  Refresh();
}

bool CExtendersPropPage::OnRowCheckChanged(int row, bool ticked) {
  if (!m_ready || row < 0 || row >= ROW_COUNT) return false;
  // A report that matches the cached state changes nothing. This also keeps an insert from
  // reaching an occupied row.
  if (ticked == IsRowTicked(row)) return false;
  return SubmitExtenderCommand(row, ticked ? HINT_EXTENDER_INSERTED : HINT_EXTENDER_DELETED);
}

// Any hint other than HINT_EXTENDER_DELETED inserts. The new extender takes the row as its
// identifier, the number by which ReloadList finds it again.
bool CExtendersPropPage::SubmitExtenderCommand(int row, int hint) {
  if (!m_configuration || row < 0 || row >= ROW_COUNT) return false;
  std::unique_ptr<CCommand> command;
  const char* name = nullptr;
  if (hint == HINT_EXTENDER_DELETED) {
    CExtenderElement* e = GetRowExtender(row);
    if (!e) return false;
    command = std::make_unique<CExtenderDeleteCommand>(e, m_configuration);
    name = "CExtenderDeleteCommand";
  } else {
    CExtenderElement* e = m_configuration->CreateExtender(true);
    e->SetIdentifier(row);
    command = std::make_unique<CExtenderInsertCommand>(e, m_configuration);
    name = "CExtenderInsertCommand";
  }
  m_selected = row;
  if (!Submit(std::move(command), name, "CExtendersPropPage::SubmitExtenderCommand")) {
    // The check box shows the real state again.
    ReloadList(row);
    return false;
  }
  // The broadcast came back to the manager, which ignores its own: refresh here.
  ReloadList(row);
  return true;
}

// Starts from the extender's present type, fixed flag and address and replaces only what the
// changed control governs, since the command carries all three.
bool CExtendersPropPage::SubmitExtenderPropertyCommand(int row, int what) {
  CExtenderElement* e = GetRowExtender(row);
  if (!e) return false;
  int type = e->GetExtenderType();
  bool fixed = e->UsesNetworkAddress();
  tagNetworkAddress address = e->GetNetworkAddress();
  if (what == PROPERTY_TYPE) {
    type = m_advanced ? EXTENDER_ADVANCED : EXTENDER_BASIC;
  } else if (what == PROPERTY_FIXED) {
    fixed = m_fixed;
    // Turning the fixed address off submits a default address. Turning it on takes the fields,
    // which are empty for an extender without one, so the first submit is 0.0.0.0.
    address = tagNetworkAddress{};
    if (fixed) {
      tagIpAddress ip;
      if (!ParseAddress(m_address, ip)) {
        m_owner.ShowMessage("Each part of the address is a number from 0 to 255.");
        ReloadList(row);
        return false;
      }
      address.address = ip;
    }
  } else {
    tagIpAddress ip;
    if (!ParseAddress(m_address, ip)) {
      m_owner.ShowMessage("Each part of the address is a number from 0 to 255.");
      ReloadList(row);
      return false;
    }
    tagNetworkAddress typed;
    typed.address = ip;
    // Leaving the address control without a change submits no command.
    if (typed == address) return false;
    address = typed;
    fixed = true;
  }
  if (!Submit(std::make_unique<CExtenderPropertyCommand>(e, type, fixed, address),
              "CExtenderPropertyCommand", "CExtendersPropPage::SubmitExtenderPropertyCommand")) {
    ReloadList(row);
    return false;
  }
  // After an address change the fields already hold the typed text, so neither they nor the
  // selected row are touched.
  if (what != PROPERTY_ADDRESS) {
    m_selected = row;
    ShowExtender(e);
    Refresh();
  }
  return true;
}

bool CExtendersPropPage::ChooseType(bool advanced) {
  if (!GetRowExtender(m_selected)) return false;
  m_advanced = advanced;
  return SubmitExtenderPropertyCommand(m_selected, PROPERTY_TYPE);
}

bool CExtendersPropPage::ChooseFixedAddress(bool fixed) {
  if (!GetRowExtender(m_selected)) return false;
  m_fixed = fixed;
  return SubmitExtenderPropertyCommand(m_selected, PROPERTY_FIXED);
}

bool CExtendersPropPage::OnAddressLeft() {
  // The row comes from the extender whose address is shown, not from m_selected. With no current
  // extender it is -1 and nothing is submitted.
  int row = FindRow(m_current);
  if (row < 0 || !m_fixed) return false;
  return SubmitExtenderPropertyCommand(row, PROPERTY_ADDRESS);
}

bool CExtendersPropPage::UpdateFromCommand(CCommand* command) {
  tagCommandFacts f = command->GetFacts();
  switch (f.hint) {
    case HINT_EXTENDER_INSERTED:
    case HINT_EXTENDER_DELETED:
    case HINT_EXTENDER_PROPERTIES: {
      auto* e = static_cast<CExtenderElement*>(f.element);
      int row = e ? FindRow(e) : -1;
      // A deleted extender is still in the cached rows, so FindRow finds it. One just inserted is
      // not, and its identifier gives the row. A property change of an extender not listed reloads
      // nothing.
      if (row < 0 && e && f.hint != HINT_EXTENDER_PROPERTIES) row = e->GetIdentifier();
      if (row >= 0 && row < ROW_COUNT) ReloadList(row);
      return true;
    }
    default:
      return false;
  }
}

void CExtendersPropPage::Forget() {
  CPropertyPage::Forget();
  m_device = nullptr;
  m_configuration = nullptr;
  m_rows = {};
  m_current = nullptr;
}
