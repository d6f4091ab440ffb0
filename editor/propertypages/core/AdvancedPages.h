// The script data that the remote's scripting attaches to a device, a page
// and a panel, and the empty page shown when nothing editable is selected.
// A page repeats its script every 0.10 to 300.00 seconds, or not at all;
// the model keeps the interval in whole milliseconds, 0 for no repeat.
#pragma once

#include <string>

#include "PropertyPage.h"

class CPanelElement;

class CNoPropsPropPage : public CPropertyPage {
 public:
  explicit CNoPropsPropPage(IPageOwner& owner)
      : CPropertyPage(owner, PAGEKIND_EMPTY, "Properties") {}
};

// Name and script edits shared by the device and page advanced pages.
class CScriptPageBase : public CPropertyPage {
 public:
  using CPropertyPage::CPropertyPage;
  const std::string& GetScriptName() const { return m_name; }
  const std::string& GetScript() const { return m_script; }
  bool IsEdited() const { return m_edited; }
  // UTF-8 as the edits show it.
  void SetScriptName(const std::string& text);
  void SetScript(const std::string& text);
  // An edit left.
  void OnEditLeft();
  void OnKillActive() override { OnEditLeft(); }
  void DropPendingEdits() override { m_edited = false; }
  void Forget() override;
  virtual bool SubmitScript() = 0;

 protected:
  // Rereads what the page shows from the model.
  virtual void ReloadScript() = 0;
  // Whether the command is this page's kind (`hint`); when it changed the
  // shown element the page reloads and drops its pending edit.
  bool TakeScriptCommand(CCommand* command, int hint, const CDataElement* shown);
  // Model bytes of name and script, or false (after a message) when a
  // character has no code-page byte.
  bool ReadTexts(std::string& name, std::string& script);
  std::string m_name;
  std::string m_script;
  bool m_edited = false;
};

class CDeviceAdvancedPropPage : public CScriptPageBase {
 public:
  explicit CDeviceAdvancedPropPage(IPageOwner& owner)
      : CScriptPageBase(owner, PAGEKIND_DEVICE_ADVANCED, "Advanced") {}
  void UpdateFromSelection() override;
  bool ShowsObject(const void* object) const override { return object && object == m_device; }
  bool UpdateFromCommand(CCommand* command) override;
  void Forget() override;
  bool SubmitScript() override;

 private:
  void ReloadScript() override;
  CDeviceElement* m_device = nullptr;
};

class CPageAdvancedPropPage : public CScriptPageBase {
 public:
  enum : int { MIN_INTERVAL = 100, MAX_INTERVAL = 300000 };

  explicit CPageAdvancedPropPage(IPageOwner& owner)
      : CScriptPageBase(owner, PAGEKIND_PAGE_ADVANCED, "Advanced") {}

  // Seconds to two decimals.
  static double RoundSeconds(double seconds);
  // Milliseconds clamped to 100..300000 and the seconds they show.
  static void ClampInterval(double& interval, double& seconds);
  // The whole milliseconds stored for a seconds value: clamped and rounded
  // to the nearest millisecond (2.01 s is 2010 ms).
  static int IntervalFromSeconds(double seconds);
  // The number at the start of a text; 0 when there is none.
  static double LeadingNumber(const std::string& text);

  void UpdateFromSelection() override;
  bool ShowsObject(const void* object) const override {
    return object && (object == m_device || object == m_page);
  }
  bool UpdateFromCommand(CCommand* command) override;
  void Forget() override;
  bool SubmitScript() override;

  // ---- what the controls show ----
  bool IsRepeating() const { return m_repeat; }
  double GetSeconds() const { return m_seconds; }
  double GetInterval() const { return m_interval; }
  int GetSpinPosition() const;
  // The seconds field's text; it keeps what is typed until it is left.
  const std::string& GetSecondsText() const { return m_secondsText; }

  // ---- what the user does ----
  void SetSecondsText(const std::string& text);
  // The seconds field left: reads it, clamps, submits when edited.
  bool OnSecondsLeft();
  void OnSpin(int position);
  bool ChooseRepeat(bool repeat);

 private:
  void LoadFromPage();
  void ReloadScript() override;
  // Name, script and repeat interval from the page; false when the page
  // does not repeat (the callers differ in what the field shows then).
  bool ReadPage();
  void WriteSeconds();
  CDeviceElement* m_device = nullptr;
  CPageElement* m_page = nullptr;
  double m_seconds = 1.0;
  double m_interval = 1000.0;
  bool m_repeat = false;
  std::string m_secondsText = "1.00";
};

class CPanelAdvancedPropPage : public CScriptPageBase {
 public:
  explicit CPanelAdvancedPropPage(IPageOwner& owner)
      : CScriptPageBase(owner, PAGEKIND_PANEL_ADVANCED, "Advanced") {}
  void UpdateFromSelection() override;
  bool ShowsObject(const void* object) const override {
    return object && (object == m_page || object == m_panel);
  }
  bool UpdateFromCommand(CCommand* command) override;
  void Forget() override;
  bool SubmitScript() override;

 private:
  void ReloadScript() override;
  CPageElement* m_page = nullptr;
  CPanelElement* m_panel = nullptr;
};
