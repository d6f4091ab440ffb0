// Which of the sixteen network extender slots are in use, whether each is
// a basic or an advanced one and whether it has a fixed network address.
// Ticking a row inserts an extender, unticking deletes it; every change is
// an undoable command. The extender commands themselves ask before they
// break references to an extender.
#pragma once

#include <array>
#include <string>

#include "PropertyPage.h"
#include "model/datamodel/ValueTypes.h"

class CDataManager;
class CExtenderElement;

class CExtendersPropPage : public CPropertyPage {
 public:
  enum : int { ROW_COUNT = 16 };
  enum : int { PROPERTY_TYPE = 0, PROPERTY_FIXED = 1, PROPERTY_ADDRESS = 2 };

  explicit CExtendersPropPage(IPageOwner& owner);

  // "Extender 0" to "Extender F".
  static std::string GetRowText(int row);
  // "Basic", "Advanced" or empty for other types.
  static std::string GetTypeText(int type);
  // What the help button tells about extenders.
  static std::string GetHelpText();
  // Four fields of 0 to 255; false when one is not such a number.
  static bool ParseAddress(const std::array<std::string, 4>& fields, tagIpAddress& address);

  void UpdateFromSelection() override;
  bool ShowsObject(const void* object) const override { return object && object == m_device; }
  bool UpdateFromCommand(CCommand* command) override;
  void Forget() override;

  // ---- what the controls show ----
  CExtenderElement* GetRowExtender(int row) const;
  bool IsRowTicked(int row) const { return GetRowExtender(row) != nullptr; }
  std::string GetRowTypeText(int row) const;
  int GetSelectedRow() const { return m_selected; }
  bool AreControlsEnabled() const { return m_current != nullptr; }
  bool IsAdvanced() const { return m_advanced; }
  bool IsFixedAddress() const { return m_fixed; }
  const std::array<std::string, 4>& GetAddressFields() const { return m_address; }
  // False while the page fills the list itself: check-box changes the
  // list reports meanwhile are not the user's.
  bool IsReady() const { return m_ready; }

  // ---- what the user does ----
  void SelectRow(int row);
  // A row's check box changed; acted on only when ready.
  bool OnRowCheckChanged(int row, bool ticked);
  bool ChooseType(bool advanced);
  bool ChooseFixedAddress(bool fixed);
  void SetAddressFields(const std::array<std::string, 4>& fields) { m_address = fields; }
  // The address control left.
  bool OnAddressLeft();

  bool SubmitExtenderCommand(int row, int hint);
  bool SubmitExtenderPropertyCommand(int row, int what);

 private:
  void ReloadList(int row);
  void ShowExtender(CExtenderElement* extender);
  void DisableControls();
  int FindRow(const CExtenderElement* extender) const;

  CDeviceElement* m_device = nullptr;
  CDataManager* m_configuration = nullptr;
  std::array<CExtenderElement*, ROW_COUNT> m_rows{};
  int m_selected = 0;
  CExtenderElement* m_current = nullptr;
  bool m_advanced = false;
  bool m_fixed = false;
  std::array<std::string, 4> m_address;
  bool m_ready = false;
};
