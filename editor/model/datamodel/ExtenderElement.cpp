/*
 * Keeps an extender's ports in step with its type and tells the manager when the type changes or
 * the extender goes. The default ports are laid out in a fixed order, kind by kind, and the
 * look-up by kind and index computes a position from that order. Loading ends with
 * ResolveAfterLoad, which fills in the ports if nothing has made them yet.
 */
#include "ExtenderElement.h"

#include "logbrook/Logbrook.h"
#include "model/datamanager/DataFactory.h"
#include "model/datamanager/DataManager.h"

CExtenderElement::CExtenderElement(CDataManager* manager, bool createPorts)
    : CDataElement(manager) {
  if (createPorts) CreateDefaultPorts();
}

CExtenderElement::~CExtenderElement() {
  if (m_manager) m_manager->RemoveExtenderId(this);
  // An extender not yet marked deleted gives its notice here, while the object is still intact, so
  // that those still referring to it can let go.
  if (!m_deleted) SetDeleted(true, true);
}

void CExtenderElement::SetExtenderType(int type) {
  if (type == m_type) return;
  m_type = type;
  CreateDefaultPorts();
  // Sent after the ports are rebuilt, so a receiver that checks its port sees the new list.
  if (m_manager) m_manager->BroadcastExtenderChange(this, nullptr, false, true);
}

void CExtenderElement::AddPort(const tagExtenderPort& port) {
  if (!HasPort(port)) m_ports.push_back(port);
}

std::string CExtenderElement::GetName() {
  if (!m_name.empty()) return m_name;
  // The identifier is shown in hexadecimal: 26 gives "Extender 1A".
  return StrFormat("Extender %X", static_cast<unsigned>(m_identifier));
}

tagExtenderPort CExtenderElement::GetPort(int index) {
  if (index < 0 || index >= GetPortCount()) return tagExtenderPort{};
  return m_ports[static_cast<std::size_t>(index)];
}

// The index counts from 0 while port numbers count from 1. On an advanced extender, RS232 (kind 1)
// with index 2 gives position 6, which in the default list is RS232 port 3; Ethernet stands alone
// at 16. A combination that does not exist leaves -1, which the other overload turns into a
// default port.
tagExtenderPort CExtenderElement::GetPort(int kind, int index) {
  int at = -1;
  if (m_type == EXTENDER_BASIC) {
    if (kind == EXTENDERPORT_IR && index >= 0 && index <= 3) at = index;
  } else if (m_type == EXTENDER_ADVANCED) {
    if (kind >= EXTENDERPORT_IR && kind <= EXTENDERPORT_POWERSENSE && index >= 0 && index <= 3)
      at = kind * 4 + index;
    else if (kind == EXTENDERPORT_ETHERNET && index == 0)
      at = 16;
  }
  return GetPort(at);
}

void CExtenderElement::CreateDefaultPorts() {
  // Other types keep the ports they have.
  if (m_type == EXTENDER_BASIC || m_type == EXTENDER_ADVANCED) {
    m_ports.clear();
    int kinds = m_type == EXTENDER_BASIC ? 1 : 4;
    for (int k = 0; k < kinds; ++k)
      for (int n = 1; n <= 4; ++n) m_ports.push_back(tagExtenderPort{k, n});
    if (m_type == EXTENDER_ADVANCED) m_ports.push_back(tagExtenderPort{EXTENDERPORT_ETHERNET, 1});
  }
  m_defaultPortsMade = true;
}

bool CExtenderElement::HasPort(const tagExtenderPort& port) const {
  for (const tagExtenderPort& p : m_ports)
    if (p == port) return true;
  return false;
}

void CExtenderElement::ResolveAfterLoad() {
  // An extender without an identifier is marked as not in use.
  if (m_identifier == -1) {
    m_used = false;
    return;
  }
  m_used = true;
  if (!m_defaultPortsMade) CreateDefaultPorts();
}

void CExtenderElement::SetDeleted(bool deleted, bool notify) {
  if (deleted == m_deleted) return;
  // The notice goes out before the flag is stored, and just when something still refers to the
  // extender. Taking a deletion back sends none.
  if (deleted && notify && IsReferenced() && m_manager)
    m_manager->BroadcastExtenderChange(this, nullptr, false, false);
  StoreDeleted(deleted);
}

CExtenderElement* CExtenderElement::Clone(CDataManager* target) {
  CExtenderElement* e = target ? target->CreateExtender(true)
                               : CDataFactory::GetInstance()->CreateExtender(nullptr, true);
  if (e) *e = *this;
  return e;
}

CExtenderElement& CExtenderElement::operator=(CExtenderElement& other) {
  if (&other == this) return *this;
  // Setting the type must come first, because it rebuilds the port list and would overwrite ports
  // copied earlier. The defaults it makes are then cleared in favour of the source's exact list.
  SetExtenderType(other.m_type);
  SetName(other.m_name);
  m_ports.clear();
  for (const tagExtenderPort& p : other.m_ports) AddPort(p);
  return *this;
}

std::string CExtenderElement::Dump() {
  std::string s = "EXTENDER\r\n" + CDataElement::Dump();
  s += "Extender Type\t\t\t: ";
  s += m_type == EXTENDER_BASIC      ? "EXTENDER_BASIC\r\n"
       : m_type == EXTENDER_ADVANCED ? "EXTENDER_ADVANCED\r\n"
                                     : "Unknown\r\n";
  // Prints the stored name and not GetName, so an extender without a name shows an empty one.
  s += StrFormat("User Assigned Name\t: %s\r\n", m_name.c_str());
  s += StrFormat("Network Address Type\t: %s\r\n", NetworkAddressName(m_address.kind));
  s += StrFormat("Network Address\t\t: %s\r\n", m_address.ToString().c_str());
  s += StrFormat("Num of Ports\t\t: %d\r\n", GetPortCount());
  for (int i = 0; i < GetPortCount(); ++i) {
    s += StrFormat("Type of Port[%d]\t: %s\r\n", i, ExtenderPortName(m_ports[i].kind));
    s += StrFormat("Port Number of Port[%d]\t: %d\r\n", i, m_ports[i].number);
  }
  return s + "\r\n";
}
