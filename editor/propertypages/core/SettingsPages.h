// The pages of the remote's own settings: control panel (backlights,
// volumes, clock, keys), project names and the user area of the screen.
// Every edit is one undoable command on the configuration's settings.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "PropertyPage.h"

class CControlPanelSettings;
class CDataManager;

// What every settings and device page shares: the device it was filled
// for, and the check that the selection still holds it (a late focus
// event must not write into the next selection's object).
class CDevicePageBase : public CPropertyPage {
 public:
  using CPropertyPage::CPropertyPage;
  bool ShowsObject(const void* object) const override { return object && object == m_device; }
  void Forget() override;
  CDeviceElement* GetDevice() const { return m_device; }

 protected:
  // Takes the selection's device, its configuration and history; false
  // without a device.
  bool TakeSelection();
  bool HoldsDevice() const;
  CControlPanelSettings* Settings() const;

  CDeviceElement* m_device = nullptr;
  CDataManager* m_configuration = nullptr;
};

// Keeps digits and a minus sign that comes before any kept character; the
// caret goes to the index of the last dropped character.
std::string FilterNumericText(const std::string& text, int& caret, bool allowMinus = true);
// A whole number of at most 9 digits with an optional leading minus.
bool ParseWholeNumber(const std::string& text, int& value);

class CControlPanelSettingsPropPage : public CDevicePageBase {
 public:
  enum : int {
    COMBO_DISPLAY_LEVEL,
    COMBO_VOLUME_1,
    COMBO_VOLUME_2,
    COMBO_TIME_FORMAT,
    COMBO_TIME_ZONE,
    COMBO_DAYLIGHT,
    COMBO_PICKUP,
    COMBO_LANGUAGE,
    COMBO_ANIMATION,
    COMBO_FIRM_KEYS,
    COMBO_CURSOR_KEYS,
    COMBO_COUNT
  };
  enum : int { TIMEOUT_MIN = 4, TIMEOUT_MAX = 240 };

  explicit CControlPanelSettingsPropPage(IPageOwner& owner);

  static std::vector<std::string> GetEntries(int combo);
  // The settings group a combo belongs to.
  static int GroupOf(int combo);
  // "-" is 0; a number is clamped to 4..240; false for empty or unreadable.
  static bool ClampTimeOut(const std::string& text, int& value);

  void UpdateFromSelection() override;
  bool UpdateFromCommand(CCommand* command) override;
  void OnKillActive() override { CommitTimeOutEdits(); }
  void DropPendingEdits() override { m_changed = {false, false}; }

  int GetSelection(int combo) const { return m_selection[static_cast<std::size_t>(combo)]; }
  const std::string& GetTimeOutText(bool key) const { return m_text[key ? 1 : 0]; }
  bool IsTimeOutChanged(bool key) const { return m_changed[key ? 1 : 0]; }

  // A combo's selection changed: its group is submitted.
  bool Choose(int combo, int index);
  // Typed into a time-out edit.
  void SetTimeOutText(bool key, const std::string& text);
  // A time-out edit lost the focus, or the page is left.
  bool CommitTimeOutEdits();
  bool SubmitControlPanelSettingsCommand(int group);

 private:
  void Fill();
  bool ValidateTimeOutEdits();

  std::array<int, COMBO_COUNT> m_selection{};
  std::array<std::string, 2> m_text;
  std::array<int, 2> m_value{};
  std::array<bool, 2> m_changed{};
};

class CProjectPropPage : public CDevicePageBase {
 public:
  explicit CProjectPropPage(IPageOwner& owner);

  void UpdateFromSelection() override;
  bool UpdateFromCommand(CCommand* command) override;
  void OnKillActive() override { OnEditLeft(); }
  void DropPendingEdits() override { m_changed = false; }

  const std::string& GetProjectName() const { return m_project; }
  const std::string& GetConfigurationName() const { return m_name; }
  bool IsChanged() const { return m_changed; }

  void SetProjectName(const std::string& text);
  void SetConfigurationName(const std::string& text);
  bool OnEditLeft();
  bool SubmitProjectSettingsCommand();

 private:
  void RefreshFromModel();
  std::string m_project;
  std::string m_name;
  bool m_changed = false;
};

class CLayoutPropPage : public CDevicePageBase {
 public:
  enum : int { TOP_LEFT_X, TOP_LEFT_Y, BOTTOM_RIGHT_X, BOTTOM_RIGHT_Y, FIELD_COUNT };
  enum : int { SCREEN_RIGHT = 639, SCREEN_BOTTOM = 479 };

  explicit CLayoutPropPage(IPageOwner& owner);

  // The typed value of one field put right against the others: a corner
  // never passes the other one, nothing goes below 0.
  static std::array<int, 4> Correct(std::array<int, 4> values, int field);

  void UpdateFromSelection() override;
  bool UpdateFromCommand(CCommand* command) override;
  void OnKillActive() override;
  void DropPendingEdits() override { m_changed = false; }

  const std::string& GetFieldText(int field) const {
    return m_text[static_cast<std::size_t>(field)];
  }
  int GetValue(int field) const { return m_value[static_cast<std::size_t>(field)]; }
  bool IsChanged() const { return m_changed; }

  void SetFieldText(int field, const std::string& text);
  bool CommitLayoutEdit(int field);
  bool SubmitLayoutSettingsCommand(const std::array<int, 4>& values);

 private:
  void RefreshFromModel();
  void ShowValues();
  std::array<std::string, 4> m_text;
  std::array<int, 4> m_value{};
  bool m_changed = false;
  int m_lastField = -1;
};
