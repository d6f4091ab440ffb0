/*
 * Prints, copies and compares the three database ids of an element, and signs the object off from
 * its manager when it is destroyed.
 */
#include "ExtDataProperty.h"

#include "model/datamanager/DataManager.h"

CExtDataProperty::~CExtDataProperty() {
  if (m_manager) m_manager->RemoveExtendedDataId(this);
}

std::string CExtDataProperty::Dump() {
  std::string s = "EXTENDED DATA\r\n" + CDataObject::Dump();
  s += StrFormat("Database Device ID\t\t: %d\r\n", m_deviceId);
  s += StrFormat("Database Code Set ID\t: %d\r\n", m_codeSetId);
  s += StrFormat("Database Brand ID\t\t: %d\r\n", m_brandId);
  return s + "\r\n";
}

// The owner device is left alone, since a copy belongs to whoever made it. Comparison ignores the
// owner too, so a fresh copy equals its source.
CExtDataProperty& CExtDataProperty::operator=(const CExtDataProperty& other) {
  if (&other == this) return *this;
  SetDeviceId(other.m_deviceId);
  SetCodeSetId(other.m_codeSetId);
  SetBrandId(other.m_brandId);
  return *this;
}

bool CExtDataProperty::operator==(const CExtDataProperty& other) const {
  return m_deviceId == other.m_deviceId && m_codeSetId == other.m_codeSetId &&
         m_brandId == other.m_brandId;
}
