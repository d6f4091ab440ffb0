// A network extender: identity, type, name, address and ports.
#pragma once

#include <vector>

#include "model/datamanager/IXml.h"

// Stores one extender and hands out its ports by position or by kind and index. Users of the
// extender are counted through AddRef and Release, and the count decides whether a deletion has to
// be announced. Changing the type replaces the ports, so code that sets both must set the type
// first and add ports afterwards.
class CExtenderElement : public CDataElement, public IXmlExtender {
 public:
  CExtenderElement(CDataManager* manager, bool createPorts);
  ~CExtenderElement() override;

  int GetId() override { return m_id; }
  void SetIdentifier(int id) override { m_identifier = id; }
  void SetExtenderType(int type) override;
  void SetName(const std::string& name) override { m_name = name; }
  void SetNetworkAddress(const tagNetworkAddress& address) override { m_address = address; }
  // Independent of the address itself: neither setter touches the other's field.
  void SetUsesNetworkAddress(bool uses) override { m_usesAddress = uses; }
  void AddPort(const tagExtenderPort& port) override;
  int GetIdentifier() override { return m_identifier; }
  int GetExtenderType() override { return m_type; }
  std::string GetName() override;
  tagNetworkAddress GetNetworkAddress() override { return m_address; }
  int GetPortCount() override { return static_cast<int>(m_ports.size()); }
  tagExtenderPort GetPort(int index) override;
  bool UsesNetworkAddress() override { return m_usesAddress; }

  std::string Dump() override;
  void ResolveAfterLoad() override;
  void AddRef() override { CountedAddRef(); }
  void Release() override { CountedRelease(); }
  int GetRefCount() const override { return m_refCount; }
  bool IsReferenced() const override { return m_refCount > 0; }
  void SetDeleted(bool deleted, bool notify) override;
  int GetElementType() const override { return ELEMENT_EXTENDER; }
  bool CanDrop(const CDragPayload*) const override { return false; }

  virtual tagExtenderPort GetPort(int kind, int index);
  virtual void CreateDefaultPorts();
  virtual bool HasPort(const tagExtenderPort& port) const;
  virtual CExtenderElement* Clone(CDataManager* target);
  virtual CExtenderElement& operator=(CExtenderElement& other);

 private:
  // The value -1 means no identifier has been set; ResolveAfterLoad then marks the extender as
  // unused.
  int m_identifier = -1;
  int m_type = EXTENDER_BASIC;
  std::string m_name;
  tagNetworkAddress m_address;
  std::vector<tagExtenderPort> m_ports;
  // Set by CreateDefaultPorts and not by AddPort, so it tells whether the defaults were made, not
  // whether there are ports.
  bool m_defaultPortsMade = false;
  bool m_usesAddress = false;
};
