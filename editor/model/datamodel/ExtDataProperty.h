// Which device, code set and brand of the IR code database an element was
// made from.
#pragma once

#include "model/datamanager/IXml.h"

class CExtDataProperty : public CDataProperty, public IXmlExtendedData {
 public:
  explicit CExtDataProperty(CDataManager* manager) : CDataProperty(manager) {}
  ~CExtDataProperty() override;

  int GetId() override { return m_id; }
  void SetDeviceId(int id) override { m_deviceId = id; }
  void SetCodeSetId(int id) override { m_codeSetId = id; }
  void SetBrandId(int id) override { m_brandId = id; }
  void SetReservedA(int) override {}
  void SetReservedB(int) override {}
  int GetDeviceId() override { return m_deviceId; }
  int GetCodeSetId() override { return m_codeSetId; }
  int GetBrandId() override { return m_brandId; }
  int GetReservedA() override { return 0; }
  int GetReservedB() override { return 0; }
  bool GetReservedFlag() override { return false; }

  std::string Dump() override;
  void ResolveAfterLoad() override { m_used = true; }

  virtual CExtDataProperty& operator=(const CExtDataProperty& other);
  virtual bool operator==(const CExtDataProperty& other) const;
  virtual bool operator!=(const CExtDataProperty& other) const { return !(*this == other); }

  // The device that owns it; extended data that only a legacy action named
  // while loading has none and is freed with the reader's tables.
  CDeviceElement* GetOwnerDevice() const { return m_owner; }
  void SetOwnerDevice(CDeviceElement* device) { m_owner = device; }

 private:
  int m_deviceId = -1;
  int m_codeSetId = -1;
  int m_brandId = -1;
  CDeviceElement* m_owner = nullptr;
};
