// The hard-keys page of a selected device or page: a picture of the remote
// with one button per hard key; the chosen key's label (firm keys only),
// punch-through, action list (the action-list editor) and Taviro script.
// Every key edit is committed unrecorded. A key in punch-through shows the
// system device's key of the same id, read-only. On devices an outside
// system controls only a few keys can be edited.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ActionListEditor.h"
#include "ActionsPage.h"
#include "PropertyPage.h"
#include "misc/HardKeyTable.h"

class CKeyElement;

class CHardKeysPropPage : public CActionListPage {
 public:
  explicit CHardKeysPropPage(IPageOwner& owner);

  void UpdateFromSelection() override;
  bool ShowsObject(const void* object) const override;
  bool UpdateFromCommand(CCommand* command) override;
  void OnKillActive() override { CommitPendingEdits(); }
  void DropPendingEdits() override;
  void Forget() override;

  // Keys 8-11, 17, 25 and 31-33 of a device an outside system controls.
  static bool IsEditableOutsideKey(int keyId);
  static bool IsOutsideDevice(int deviceType);

  // ---- what the window shows ----
  const std::vector<tagHardKeyInfo>& GetKeyButtons() const { return m_buttons; }
  int GetSelectedKeyId() const { return m_keyId; }
  CKeyElement* GetKey() const { return m_key; }
  CDeviceElement* GetDevice() const { return m_device; }
  // False when the device has no key to show (the page is disabled).
  bool HasKey() const { return m_key != nullptr; }
  bool IsOutsideControlled() const;
  bool IsSystemDevice() const;
  bool IsPunchThroughChecked() const { return m_punchChecked; }
  bool IsPunchThroughEnabled() const;
  bool IsNoticeShown() const { return m_device && HasKey() && IsOutsideControlled(); }
  const std::string& GetLabelText() const { return m_label; }  // UTF-8
  bool IsLabelEnabled() const { return m_labelEnabled; }
  bool IsScriptActive() const { return m_scriptActive; }
  const std::string& GetScriptText() const { return m_script; }  // UTF-8
  bool IsScriptEditable() const;
  bool IsTreeShown() const { return !m_scriptActive; }

  // ---- what the user does ----
  void ClickKey(int keyId);
  void SetLabelText(const std::string& utf8);
  void OnLabelFieldLeft();
  // The label dialog's result (changed: the dialog reported a new text).
  bool ApplyLabelFromDialog(bool changed, const std::string& utf8);
  bool CanEditLabel() const;
  void SetPunchThrough(bool checked);
  void SetScriptModeFromToggle(bool on);
  void SetScriptText(const std::string& utf8);
  void OnScriptFieldLeft();
  bool RunCommand(int command);

  void CommitPendingEdits();
  bool SubmitLabel(const std::string& utf8);
  bool SubmitPunchThrough();
  bool SubmitScript(bool active);
  bool SubmitActionList();

 private:
  // Forgets a typed label or script without submitting it.
  void DropTextEdits();
  void BuildKeyButtons();
  void SelectKey(int keyId);
  void ReloadKey();
  // The key whose list, script and label are shown: the key, or the
  // system key in punch-through.
  CKeyElement* SourceKey() const;
  bool IsInPunchThrough() const;
  bool EditingAllowed() const;
  tagActionContext MakeContext() const;
  bool Execute(std::unique_ptr<CCommand> command, const char* method);
  void ReloadList() override {
    if (m_key) ReloadKey();
  }

  int m_selectionKind = 0;
  CDeviceElement* m_device = nullptr;
  CPageElement* m_page = nullptr;
  CDataManager* m_manager = nullptr;
  std::vector<tagHardKeyInfo> m_buttons;
  int m_product = -1;
  int m_defaultKey = 0;
  int m_keyId = 0;
  CKeyElement* m_key = nullptr;
  bool m_punchChecked = false;
  std::string m_label;
  bool m_labelChanged = false;
  bool m_labelEnabled = false;
  std::string m_script;
  bool m_scriptChanged = false;
  bool m_scriptActive = false;
};
