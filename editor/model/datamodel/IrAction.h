// An action that sends one IR code: a plain code, or a code of the IR code
// database (kept as a code, or as the protected text only the device
// library can send).
#pragma once

#include "ActionProperty.h"
#include "linkwell/BasicIrCode.h"

// Serves the model through CActionProperty and the XML side through IXmlIrCodeAction with one
// object, so both views share the same fields and lifetime.
class CIrAction : public CActionProperty, public IXmlIrCodeAction {
 public:
  explicit CIrAction(CDataManager* manager) : CActionProperty(manager) {}
  ~CIrAction() override;

  int GetId() override { return m_id; }
  int GetType() override { return ACTION_IRCODE; }
  // Assign and IsEqualTo compare this value before casting to CIrAction, so a class returning the
  // same kind must be a CIrAction.
  int GetKind() const override { return ACTION_IRCODE; }
  IXmlAction* GetXmlAction() override { return this; }
  // Changes the type only; texts stored for the former type stay. Call it before SetName, which
  // tests it.
  void SetIrType(const int& type) override { m_irType = type; }
  void SetDuration(const tagIrDuration& d) override { m_duration = d; }
  void SetIrCode(const CBasicIrCode& code) override { m_code = code; }
  void SetName(std::string name) override;
  void SetBrand(std::string brand) override;
  void SetDevice(std::string device) override;
  void SetModel(std::string model) override;
  void SetFunction(std::string function) override;
  // The flag and the protected text are set independently. IsValid fails while the flag is set and
  // the text is empty, even if a basic code is present.
  void SetProtected(bool p) override { m_protected = p; }
  void SetProtectedCode(std::string code) override { m_protectedCode = std::move(code); }
  // The reserved values are dropped, and their getters report 0 whatever was set.
  void SetReservedA(int) override {}
  void SetReservedB(int) override {}
  int GetIrType() override { return m_irType; }
  tagIrDuration GetDuration() override { return m_duration; }
  CBasicIrCode GetIrCode() override { return m_code; }
  std::string GetName() override { return m_name; }
  std::string GetBrand() override { return m_brand; }
  std::string GetDevice() override { return m_device; }
  std::string GetModel() override { return m_model; }
  std::string GetFunction() override { return m_function; }
  bool IsProtected() override { return m_protected; }
  std::string GetProtectedCode() override { return m_protectedCode; }
  void GetReservedA(int& value) override { value = 0; }
  int GetReservedB() override { return 0; }

  // Only marks the action as used; it holds no ids to turn into pointers.
  void ResolveAfterLoad() override { m_used = true; }
  bool UnlinkAction(CActionProperty* action) override;
  // Sets one side only. For a mutual pair the caller must also set the link on the partner.
  void SetLinkedAction(CActionProperty* action) override { m_linked = action; }
  CActionProperty* GetLinkedAction() const override { return m_linked; }
  bool IsValid() override;
  std::string GetDescription() override;
  CActionProperty* Clone(CDataManager* target) override;
  CActionProperty* Assign(const CActionProperty* other) override;
  bool IsEqualTo(const CActionProperty* other) const override;
  std::string Dump() override;
  virtual CIrAction& operator=(const CIrAction& other);
  virtual bool operator==(const CIrAction& other) const;
  virtual bool operator!=(const CIrAction& other) const { return !(*this == other); }

 private:
  std::string m_name;
  // Starts as a plain code, so a new action accepts a name at once.
  int m_irType = IRCODE_IR;
  bool m_protected = false;
  tagIrDuration m_duration;
  CBasicIrCode m_code;
  // Not owned and never deleted here. It must be cleared through UnlinkAction or SetLinkedAction
  // before the partner is destroyed, or it dangles.
  CActionProperty* m_linked = nullptr;
  std::string m_brand;
  std::string m_device;
  std::string m_model;
  std::string m_function;
  // Looked at by IsValid only while m_protected is set, but compared by operator== in any case.
  std::string m_protectedCode;
};
