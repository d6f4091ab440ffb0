/*
 * Holds one infrared code, either a plain named code or a database entry described by brand,
 * device, model and function, and checks, copies, compares and describes it. The code type steers
 * the work: setters test it before storing a text, and the description picks its parts by it.
 * Assignment runs through those same setters, so it sets the type before the texts. Clone and
 * Assign both rest on that assignment and differ in how they treat the link to a partner action.
 */
#include "IrAction.h"

#include <cctype>

#include "ActionList.h"
#include "DeviceElement.h"
#include "logbrook/Logbrook.h"
#include "model/datamanager/DataFactory.h"
#include "model/datamanager/DataManager.h"
#include "model/strings/StringTable.h"

namespace {
// __LINE__ expands inside this helper, so the method text is what tells the log entries apart.
void IrLog(const char* method, const char* text) {
  ::logbrook::CLogbrook::Instance().Log(2, "IrAction", method, __LINE__, text);
}
// Compares byte by byte after the size test, which also keeps b[i] in range. The casts to unsigned
// char are needed because tolower is undefined for negative char values.
bool EqualNoCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}
}  // namespace

CIrAction::~CIrAction() = default;

// Refused for anything but a plain code, and the old name then stays. Set the type before the
// name.
void CIrAction::SetName(std::string name) {
  if (m_irType != IRCODE_IR) {
    IrLog("CIrAction::SetName", "Name can not be set for Database code");
    return;
  }
  m_name = std::move(name);
}

// Unlike SetName, this logs a mismatch with the type but stores the text all the same; the device,
// model and function setters do likewise.
void CIrAction::SetBrand(std::string brand) {
  if (m_irType != IRCODE_DB) IrLog("CIrAction::SetBrand", "Brand being set for Non-Database code");
  m_brand = std::move(brand);
}

void CIrAction::SetDevice(std::string device) {
  if (m_irType != IRCODE_DB)
    IrLog("CIrAction::SetDevice", "Device being set for Non-Database code");
  m_device = std::move(device);
}

void CIrAction::SetModel(std::string model) {
  if (m_irType != IRCODE_DB) IrLog("CIrAction::SetModel", "Model being set for Non-Database code");
  m_model = std::move(model);
}

void CIrAction::SetFunction(std::string function) {
  if (m_irType != IRCODE_DB)
    IrLog("CIrAction::SetFunction", "Function being set for Non-Database code");
  m_function = std::move(function);
}

// Forgets the partner only when it is the action passed in. The result is false either way.
bool CIrAction::UnlinkAction(CActionProperty* action) {
  if (action && action == m_linked) m_linked = nullptr;
  return false;
}

// The protected flag decides which code must be present: the protected text or the basic code. If
// the owner device hangs on an extender, its port must also exist and be an IR port; without an
// owner or extender the code alone decides.
bool CIrAction::IsValid() {
  if (m_protected ? m_protectedCode.empty() : !m_code.IsValid()) return false;
  CDeviceElement* d = GetOwnerDevice();
  if (d && d->GetExtender()) {
    tagExtenderPort port;
    if (!d->GetPort(port) || port.kind != EXTENDERPORT_IR) return false;
  }
  return true;
}

// A database code with function "Play", device "TV", no brand or model and a timed duration of
// 1500 gives "Play (1.50 sec) Unknown Brand-TV-Unknown Model". A plain code stops after the
// duration part.
std::string CIrAction::GetDescription() {
  std::string s;
  if (m_irType == IRCODE_DB)
    s = m_function.empty() ? "Unknown Function" : m_function;
  else
    s = m_name.empty() ? LoadStringById(IDS_IR_UNNAMED_CODE) : m_name;
  if (m_duration.kind == IRDURATION_DURATION)
    s += StrFormat(" (%2.2f sec)", m_duration.value * 0.001);
  if (m_irType == IRCODE_DB) {
    s.push_back(' ');
    s.append(m_brand.empty() ? "Unknown Brand" : m_brand.c_str());
    s.push_back('-');
    s.append(m_device.empty() ? "Unknown Device" : m_device.c_str());
    s.push_back('-');
    s.append(m_model.empty() ? "Unknown Model" : m_model.c_str());
  }
  return s;
}

// Without a target the factory creates the copy with a null manager. Returns null when creation
// fails.
CActionProperty* CIrAction::Clone(CDataManager* target) {
  CIrAction* a =
      target ? target->CreateIrAction() : CDataFactory::GetInstance()->CreateIrAction(nullptr);
  if (a) {
    *a = *this;
    // The pair partner belongs to the source list; the new list relinks.
    a->m_linked = nullptr;
  }
  return a;
}

// The kind test is what makes the static_cast valid. Null, itself or another kind leaves this
// action unchanged, and the return value does not tell.
CActionProperty* CIrAction::Assign(const CActionProperty* other) {
  if (other != this && other && other->GetKind() == GetKind())
    *this = *static_cast<const CIrAction*>(other);
  return this;
}

bool CIrAction::IsEqualTo(const CActionProperty* other) const {
  return other && other->GetKind() == GetKind() && *this == *static_cast<const CIrAction*>(other);
}

// The type must come first, because the text setters below judge by the new type. The link is
// copied as a plain pointer, so both actions then name the same partner.
CIrAction& CIrAction::operator=(const CIrAction& o) {
  if (&o == this) return *this;
  SetIrType(o.m_irType);
  SetDuration(o.m_duration);
  SetIrCode(o.m_code);
  SetName(o.m_name);
  SetBrand(o.m_brand);
  SetDevice(o.m_device);
  SetModel(o.m_model);
  SetFunction(o.m_function);
  m_linked = o.m_linked;
  m_protected = o.m_protected;
  m_protectedCode = o.m_protectedCode;
  return *this;
}

// Texts match without regard to case, so "Play" equals "PLAY". The link is left out: two actions
// with different partners can be equal.
bool CIrAction::operator==(const CIrAction& o) const {
  return m_irType == o.m_irType && m_duration == o.m_duration && m_code == o.m_code &&
         EqualNoCase(m_name, o.m_name) && EqualNoCase(m_brand, o.m_brand) &&
         EqualNoCase(m_device, o.m_device) && EqualNoCase(m_model, o.m_model) &&
         EqualNoCase(m_function, o.m_function) && EqualNoCase(m_protectedCode, o.m_protectedCode) &&
         m_protected == o.m_protected;
}

std::string CIrAction::Dump() {
  static const char* const kDuration[] = {"IRDURATION_WHILEPRESSED\r\n", "IRDURATION_NRREPEATS\r\n",
                                          "IRDURATION_DURATION\r\n"};
  std::string s = "IR ACTION\r\n" + BaseDump();
  s += StrFormat("IR Type\t\t\t: %s\r\n", IrCodeSourceName(m_irType));
  s += StrFormat("Action Name\t\t: %s\r\n", m_name.c_str());
  s += "IR Duration Type\t\t: ";
  // The range test guards the three-entry table; another kind prints an empty value instead of
  // reading past it.
  s += m_duration.kind >= 0 && m_duration.kind <= 2 ? kDuration[m_duration.kind] : "\r\n";
  s += StrFormat("IR Duration Value\t\t: %d\r\n", m_duration.value);
  s += StrFormat("Basic IR Code \t\t: %s\r\n", m_code.ToString().c_str());
  return s + "\r\n";
}
