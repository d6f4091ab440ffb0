// The actions page of a selected button: its action list, edited with the
// action-list editor and committed as one unrecorded list command when the
// page is left (at once after a channel macro), and its Taviro script,
// committed as a recorded command. A button that uses a GID has no list:
// the page shows it empty and disabled.
#pragma once

#include <memory>
#include <string>

#include "ActionListEditor.h"
#include "PropertyPage.h"

class CButtonElement;
class CDeviceElement;
class CPageElement;

// The page's host when no window gave one: every dialog is cancelled and
// messages go to the page's owner.
class COwnerActionHost : public IActionEditorHost {
 public:
  explicit COwnerActionHost(IPageOwner& owner) : m_owner(owner) {}
  CActionProperty* RunInsertDialog(int, const tagActionContext&) override { return nullptr; }
  bool RunEditDialog(CActionProperty*, const tagActionContext&) override { return false; }
  std::vector<CActionProperty*> RunChannelMacro(const tagActionContext&,
                                                const std::string&) override {
    return {};
  }
  bool IsShiftDown() const override { return false; }
  bool HasMyDatabaseDevices() const override { return false; }
  void ShowActionMessage(const std::string& text) override { m_owner.ShowMessage(text); }
  bool AskActionQuestion(const std::string&) override { return false; }

 private:
  IPageOwner& m_owner;
};

// Where a page says that a committed list edit cannot be undone.
class IActionStatus {
 public:
  virtual ~IActionStatus() = default;
  virtual void SetActionStatusText(const std::string& text) = 0;
};

// A page that edits an action list: the list editor over the window's tree
// and dialogs, or over built-in ones while no window is attached.
class CActionListPage : public CPropertyPage {
 public:
  CActionListPage(IPageOwner& owner, int pageKind, const char* title);
  ~CActionListPage() override;

  // The window's tree and dialogs; null goes back to the built-in ones.
  // The items are reloaded from the model.
  void Attach(IActionTreeAdapter* tree, IActionEditorHost* host);
  // The window goes: back to the built-in tree without reading the model
  // (the page's uncommitted new actions are freed).
  void Detach();
  void SetStatusSink(IActionStatus* status) { m_status = status; }
  CActionListEditor& GetEditor() { return *m_editor; }

 protected:
  // Rereads the shown list after Attach.
  virtual void ReloadList() = 0;

  std::unique_ptr<CMemoryActionTree> m_ownTree;
  COwnerActionHost m_ownHost;
  IActionTreeAdapter* m_tree = nullptr;
  IActionEditorHost* m_host = nullptr;
  std::unique_ptr<CActionListEditor> m_editor;
  IActionStatus* m_status = nullptr;
};

class CActionsPropPage : public CActionListPage {
 public:
  static constexpr const char* NOT_UNDOABLE_TEXT =
      "Action list saved. Changes to action lists cannot be undone.";

  explicit CActionsPropPage(IPageOwner& owner);

  void UpdateFromSelection() override;
  bool ShowsObject(const void* object) const override;
  bool UpdateFromCommand(CCommand* command) override;
  void OnKillActive() override;
  void DropPendingEdits() override;
  void Forget() override;

  IActionTreeAdapter& GetTree() { return *m_tree; }
  CButtonElement* GetButton() const { return m_button; }
  bool IsScriptMode() const { return m_scriptMode; }
  // Script fields as the controls show them (UTF-8).
  const std::string& GetScriptName() const { return m_scriptName; }
  const std::string& GetScriptText() const { return m_scriptText; }

  // ---- what the user does ----
  // A tool-bar or menu command (also Delete, Insert and F8).
  bool RunCommand(int command);
  // F8 and the channel-macro tool: the label's digits are offered.
  bool InsertChannelMacro();
  // The script toggle was pressed or released.
  void SetScriptModeFromToggle(bool on);
  void SetScriptName(const std::string& utf8);
  void SetScriptText(const std::string& utf8);
  // A script field lost the focus.
  void OnScriptFieldLeft();
  bool SubmitActionList();
  bool SubmitScript();
  // The digits a channel macro starts with: the label when it holds only
  // digits, points and minus signs.
  static std::string DigitsFromLabel(const std::string& label);

 private:
  void ReloadList() override { ReloadActions(); }
  void ReloadActions();
  tagActionContext MakeContext() const;

  CDeviceElement* m_device = nullptr;
  CPageElement* m_page = nullptr;
  CButtonElement* m_button = nullptr;
  bool m_scriptMode = false;
  bool m_scriptChanged = false;
  std::string m_scriptName;
  std::string m_scriptText;
};
