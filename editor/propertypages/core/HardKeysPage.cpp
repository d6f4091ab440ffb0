/*
 * Shows one hard key of the selected device, with its label, script, action list and punch-through
 * state, and submits edits to it. SelectKey sets m_keyId and m_key, and ReloadKey fills the fields
 * from SourceKey, which is the system device's key while the shown key punches through. Typing
 * only sets change flags; CommitPendingEdits submits what is flagged and must run before m_key or
 * m_device changes, or the edits would go to the wrong key. The submits pass through Execute,
 * which runs the command and broadcasts it. ReloadKey drops the text flags, so whatever must
 * survive is submitted before it.
 */
#include "HardKeysPage.h"

#include "codepage/include/codepage/CodePage.h"
#include "logbrook/Logbrook.h"
#include "model/datamanager/DataManager.h"
#include "model/datamodel/ActionList.h"
#include "model/datamodel/ActionProperty.h"
#include "model/datamodel/DeviceElement.h"
#include "model/datamodel/KeyElement.h"
#include "model/datamodel/PageElement.h"
#include "model/undoredo/SettingsCommands.h"
#include "services/host/ViewHost.h"

namespace {
constexpr int kPowerKey = HK_POWER;
}

CHardKeysPropPage::CHardKeysPropPage(IPageOwner& owner)
    : CActionListPage(owner, PAGEKIND_HARD_KEYS, "Hard Keys") {}

// The keys that can still be edited on a device for which IsOutsideDevice is true. On such a
// device HK_MUTE is editable, while a key not listed here is greyed by SelectKey.
bool CHardKeysPropPage::IsEditableOutsideKey(int keyId) {
  switch (keyId) {
    case HK_VOLUMEUP:
    case HK_VOLUMEDOWN:
    case HK_CHANNELUP:
    case HK_CHANNELDOWN:
    case HK_MUTE:
    case HK_HOME_OR_TX06EXIT:
    case HK_MENU:
    case HK_GUIDE:
    case HK_POWER:
      return true;
    default:
      return false;
  }
}

bool CHardKeysPropPage::IsOutsideDevice(int deviceType) {
  return deviceType == DEVICETYPE_ESCIENT || deviceType == DEVICETYPE_IMERGE ||
         deviceType == DEVICETYPE_WMCEPC;
}

bool CHardKeysPropPage::IsSystemDevice() const {
  return m_device && m_device->GetDeviceType() == DEVICETYPE_SYSTEM;
}

// Depends on m_keyId as well as the device, so SelectKey settles the key, fallback included,
// before it asks.
bool CHardKeysPropPage::IsOutsideControlled() const {
  return m_device && IsOutsideDevice(m_device->GetDeviceType()) && !IsEditableOutsideKey(m_keyId);
}

// The system device's own keys never count as punched through, because SourceKey would look for
// their content on that same device.
bool CHardKeysPropPage::IsInPunchThrough() const {
  return m_key && !IsSystemDevice() && m_key->IsPunchThrough();
}

// Null when there is no key, no manager, no system device or no such key on it; ReloadKey then
// shows empty fields.
CKeyElement* CHardKeysPropPage::SourceKey() const {
  if (!m_key) return nullptr;
  if (!IsInPunchThrough()) return m_key;
  CDeviceElement* system = m_manager ? m_manager->GetSystemDevicePtr() : nullptr;
  return system ? system->FindKey(m_keyId) : nullptr;
}

// Stricter than IsScriptEditable: an active script also blocks action edits, but the script itself
// must stay editable.
bool CHardKeysPropPage::EditingAllowed() const {
  if (!m_key || IsOutsideControlled()) return false;
  if (IsInPunchThrough()) return false;
  return !m_key->IsActiveTaviroScript();
}

// Stays true while the key punches through, otherwise the box could not be cleared again.
bool CHardKeysPropPage::IsPunchThroughEnabled() const {
  return m_key && !IsSystemDevice() && !IsOutsideControlled();
}

bool CHardKeysPropPage::IsScriptEditable() const {
  return m_key && !IsInPunchThrough() && !IsOutsideControlled();
}

// m_labelEnabled is set by ReloadKey for firm keys only, so other keys refuse label text here.
bool CHardKeysPropPage::CanEditLabel() const {
  return m_key && m_labelEnabled && !IsInPunchThrough() && !IsOutsideControlled();
}

tagActionContext CHardKeysPropPage::MakeContext() const {
  tagActionContext c;
  c.manager = m_manager;
  c.device = m_device;
  c.page = m_page;
  c.key = m_key;
  c.selectionKind = m_selectionKind;
  return c;
}

// ---------------------------------------------------------------- selection

void CHardKeysPropPage::UpdateFromSelection() {
  CDeviceElement* device = nullptr;
  CPageElement* page = nullptr;
  CDataElement* element = nullptr;
  m_owner.GetSelection(device, page, element);
  if (!device) {
    // Runs while m_device and m_key still point to the key that was shown; after they are cleared
    // the submits would find no key.
    CommitPendingEdits();
    m_device = nullptr;
    m_key = nullptr;
    m_editor->Load(nullptr, tagActionContext{}, false);
    Refresh();
    return;
  }
  // The key shown so far keeps what was typed for it.
  CommitPendingEdits();
  m_device = device;
  m_page = page;
  m_selectionKind = page ? 2 : 1;
  m_manager = page ? page->GetDataManager() : device->GetDataManager();
  TakeDocument();
  int product = m_document ? m_document->GetProductCode() : 0;
  // The buttons depend on the product code alone, so moving between devices of one document keeps
  // them.
  if (product != m_product) {
    m_product = product;
    BuildKeyButtons();
  }
  // The power key is in the IsEditableOutsideKey list, so the default key on such a device is one
  // that can be edited.
  if (IsOutsideDevice(device->GetDeviceType())) m_defaultKey = kPowerKey;
  // Keeps the chosen key when the device changes; an id of 0 means none was chosen yet.
  SelectKey(m_keyId ? m_keyId : m_defaultKey);
  Refresh();
}

// If several records are marked initially selected the last one wins. If none is, the first button
// becomes the default, and with no records at all it stays 0.
void CHardKeysPropPage::BuildKeyButtons() {
  CHardKeyTable table;
  table.BuildHardKeyTable(m_product);
  std::vector<const tagHardKeyInfo*> records;
  table.GetHardKeyInfo(records);
  m_buttons.clear();
  m_defaultKey = 0;
  for (const tagHardKeyInfo* r : records) {
    m_buttons.push_back(*r);
    if (r->initiallySelected) m_defaultKey = r->key;
  }
  if (!m_defaultKey && !m_buttons.empty()) m_defaultKey = m_buttons.front().key;
}

// Does not commit pending edits; callers do that first. m_keyId can end up different from keyId
// when the device lacks that key.
void CHardKeysPropPage::SelectKey(int keyId) {
  m_keyId = keyId;
  m_key = m_device ? m_device->FindKey(keyId) : nullptr;
  // A device without that key shows the default key, or nothing at all.
  if (!m_key && m_device && m_defaultKey && keyId != m_defaultKey) {
    m_keyId = m_defaultKey;
    m_key = m_device->FindKey(m_defaultKey);
  }
  if (!m_key) {
    m_punchChecked = false;
    m_label.clear();
    m_labelEnabled = false;
    m_script.clear();
    m_scriptActive = false;
    m_editor->Load(nullptr, MakeContext(), false);
    m_editor->GreyAll();
    return;
  }
  if (IsOutsideControlled()) {
    // The box shows ticked here whatever the key itself stores, and the editor gets no list.
    m_punchChecked = true;
    m_label.clear();
    m_labelEnabled = false;
    m_script.clear();
    m_scriptActive = false;
    m_editor->Load(nullptr, MakeContext(), false);
    m_editor->GreyAll();
    return;
  }
  m_punchChecked = IsInPunchThrough();
  ReloadKey();
}

// Rereads the whole key from the model and discards uncommitted text. It also serves to restore
// the display after a refused submit.
void CHardKeysPropPage::ReloadKey() {
  DropTextEdits();
  if (!m_key || IsOutsideControlled()) return;
  CKeyElement* source = SourceKey();
  CActionListProperty* list = nullptr;
  // The list is fetched only when the stored action is a list; for other types the editor loads
  // null and is not editable.
  if (source && source->GetStoredActionType() == ACTIONTYPE_LIST) list = source->GetActionList();
  m_scriptActive = source ? source->IsActiveTaviroScript() : false;
  m_script = source ? codepage::ToUtf8(source->GetTaviroScript()) : std::string();
  // The key's own kind decides whether there is a label, even when the text comes from the system
  // device's key.
  bool firm = m_key->GetKeyKind() == KEY_FIRMKEY;
  m_labelEnabled = firm && !IsInPunchThrough();
  m_label = firm && source ? codepage::ToUtf8(source->GetLabelText()) : std::string();
  m_editor->Load(list, MakeContext(), list && !IsInPunchThrough());
  m_editor->SetScriptMode(m_scriptActive);
  if (IsInPunchThrough()) m_editor->GreyAll();
}

bool CHardKeysPropPage::ShowsObject(const void* object) const {
  if (!object) return false;
  if (object == m_device || object == m_page) return true;
  // A punched-through key shows the system device's content, so changes to that device concern
  // this page too.
  return m_manager && object == m_manager->GetSystemDevicePtr();
}

bool CHardKeysPropPage::UpdateFromCommand(CCommand* command) {
  if (!command) return false;
  switch (command->GetHint()) {
    case HINT_DEVICE_EXTENDER:
    case HINT_KEY_PUNCH_THROUGH:
    case HINT_EXTENDER_DELETED:
    case HINT_EXTENDER_INSERTED:
    case HINT_EXTENDER_PROPERTIES:
      if (m_key) {
        m_punchChecked = IsInPunchThrough();
        ReloadKey();
      }
      Refresh();
      return true;
    case HINT_KEY_TAVIRO_SCRIPT:
      // The cast relies on this hint coming only with a CKeyTaviroScriptCommand. A script change
      // on another key leaves the fields, and any text being typed, alone.
      if (static_cast<CKeyTaviroScriptCommand*>(command)->GetTarget() == m_key) ReloadKey();
      Refresh();
      return true;
    default:
      return false;
  }
}

void CHardKeysPropPage::DropPendingEdits() {
  DropTextEdits();
  m_editor->Clear();
}

void CHardKeysPropPage::Forget() {
  // The editor lets go of its list before the pointers are cleared. Nothing is committed here.
  m_editor->Load(nullptr, tagActionContext{}, false);
  m_device = nullptr;
  m_page = nullptr;
  m_manager = nullptr;
  m_key = nullptr;
  DropTextEdits();
  CPropertyPage::Forget();
}

// ---------------------------------------------------------------- user

void CHardKeysPropPage::ClickKey(int keyId) {
  // Edits belong to the key shown until now, so they are submitted before SelectKey replaces
  // m_key.
  CommitPendingEdits();
  SelectKey(keyId);
  Refresh();
}

void CHardKeysPropPage::SetLabelText(const std::string& utf8) {
  if (utf8 == m_label || !CanEditLabel()) return;
  m_label = utf8;
  m_labelChanged = true;
}

void CHardKeysPropPage::OnLabelFieldLeft() {
  if (!m_labelChanged) return;
  // Cleared before the submit, so a refused label is not submitted again the next time the field
  // is left.
  m_labelChanged = false;
  SubmitLabel(m_label);
}

bool CHardKeysPropPage::ApplyLabelFromDialog(bool changed, const std::string& utf8) {
  if (!changed || !CanEditLabel()) return false;
  m_label = utf8;
  // The dialog's text replaces any typed text and is submitted now; without this the field would
  // submit it a second time when left.
  m_labelChanged = false;
  bool ok = SubmitLabel(utf8);
  Refresh();
  return ok;
}

// Submits come before the punch-through command because SubmitLabel, SubmitActionList and
// SubmitScript all refuse once the key punches through.
void CHardKeysPropPage::SetPunchThrough(bool checked) {
  if (!IsPunchThroughEnabled()) return;
  if (checked) {
    // What the key holds is committed first; it stays in the model.
    if (m_key->GetKeyKind() == KEY_FIRMKEY) SubmitLabel(m_label);
    SubmitActionList();
    SubmitScript(m_key->IsActiveTaviroScript());
  }
  DropTextEdits();
  auto command = std::make_unique<CKeyPunchThroughCommand>(m_key, m_device, checked);
  Execute(std::move(command), "CHardKeysPropPage::SubmitPunchThrough");
  // Read back from the key rather than taken from the argument, so a refused command returns the
  // box to the real state.
  m_punchChecked = IsInPunchThrough();
  ReloadKey();
  Refresh();
}

// Pending edits go in under the old mode first, then the script is submitted with the new flag.
// ReloadKey sets the editor to the mode the key really has, even if the submit failed.
void CHardKeysPropPage::SetScriptModeFromToggle(bool on) {
  if (!IsScriptEditable()) return;
  CommitPendingEdits();
  SubmitScript(on);
  ReloadKey();
  Refresh();
}

void CHardKeysPropPage::SetScriptText(const std::string& utf8) {
  if (utf8 == m_script || !IsScriptEditable()) return;
  m_script = utf8;
  m_scriptChanged = true;
}

void CHardKeysPropPage::OnScriptFieldLeft() {
  if (!m_scriptChanged) return;
  m_scriptChanged = false;
  // Editing the text keeps the script's active flag as it is; only the mode toggle changes it.
  if (m_key) SubmitScript(m_key->IsActiveTaviroScript());
}

bool CHardKeysPropPage::RunCommand(int command) {
  if (!m_key || !EditingAllowed()) {
    // An active script makes EditingAllowed false, so the toggle is let through here; otherwise
    // script mode could not be switched off.
    if (command == ID_ACTION_SCRIPT_MODE && IsScriptEditable()) {
      SetScriptModeFromToggle(!m_key->IsActiveTaviroScript());
      return true;
    }
    return false;
  }
  if (command == ID_ACTION_SCRIPT_MODE) {
    SetScriptModeFromToggle(!m_key->IsActiveTaviroScript());
    return true;
  }
  if (command == ID_ACTION_INSERT_MACRO) {
    if (!m_editor->IsCommandEnabled(command)) return false;
    // Keys have no label digits to offer.
    if (m_editor->ReplaceByChannelMacro("")) {
      // The list is submitted at once, so the flag is cleared to keep CommitPendingEdits from
      // submitting it again.
      m_editor->SetListChanged(false);
      SubmitActionList();
    }
    Refresh();
    return true;
  }
  bool ran = m_editor->RunCommand(command);
  Refresh();
  return ran;
}

// ---------------------------------------------------------------- submits

void CHardKeysPropPage::CommitPendingEdits() {
  // The label goes before the list because SubmitActionList ends in ReloadKey, which clears the
  // label's change flag.
  OnLabelFieldLeft();
  if (m_editor->IsListChanged()) {
    m_editor->SetListChanged(false);
    if (!m_punchChecked) SubmitActionList();
  }
  OnScriptFieldLeft();
}

void CHardKeysPropPage::DropTextEdits() {
  m_labelChanged = false;
  m_scriptChanged = false;
}

// Needs both a history and a document. Without them, or when the command is not executed, it logs
// and returns false, and no view is told.
bool CHardKeysPropPage::Execute(std::unique_ptr<CCommand> command, const char* method) {
  if (!m_history || !m_document) {
    KP_LOG(4, method, "CHardKeysPropPage submit failed");
    return false;
  }
  // Key edits are not recorded: they take effect and cannot be undone.
  tagExecuteResult result = m_history->ExecuteCommand(std::move(command), false);
  if (!result.executed) {
    KP_LOG(4, method, "CHardKeysPropPage submit failed");
    return false;
  }
  // Views receive a raw pointer to the command. The result owns it until this method returns, so
  // they must not keep it.
  m_document->UpdateAllViewsAndProperties(m_owner.GetBroadcastSender(), result.command->GetHint(),
                                          static_cast<void*>(result.command.get()));
  if (m_status) m_status->SetActionStatusText(CActionsPropPage::NOT_UNDOABLE_TEXT);
  return true;
}

bool CHardKeysPropPage::SubmitLabel(const std::string& utf8) {
  // Only firm keys carry a label.
  if (!m_key || m_key->GetKeyKind() != KEY_FIRMKEY || IsInPunchThrough()) return false;
  std::optional<std::string> bytes = codepage::FromUtf8Exact(utf8);
  // A label that does not convert exactly is refused as a whole, and the key keeps its old one.
  if (!bytes) {
    m_owner.ShowMessage(
        "The label holds characters the remote's code page cannot show; it was not saved.");
    return false;
  }
  // An unchanged label counts as success without a command or a broadcast.
  if (*bytes == m_key->GetLabelText()) return true;
  auto command = std::make_unique<CKeyLabelCommand>(m_key, m_device, *bytes);
  return Execute(std::move(command), "CHardKeysPropPage::SubmitLabel");
}

bool CHardKeysPropPage::SubmitPunchThrough() {
  if (!m_key) return false;
  auto command = std::make_unique<CKeyPunchThroughCommand>(m_key, m_device, m_key->IsPunchThrough());
  return Execute(std::move(command), "CHardKeysPropPage::SubmitPunchThrough");
}

bool CHardKeysPropPage::SubmitScript(bool active) {
  if (!m_key || IsInPunchThrough()) return false;
  std::optional<std::string> bytes = codepage::FromUtf8Exact(m_script);
  if (!bytes) {
    m_owner.ShowMessage(
        "The script holds characters the remote's code page cannot show; it was not saved.");
    return false;
  }
  // There is no test for unchanged text, since a mode toggle sends the same script with a
  // different flag.
  auto command = std::make_unique<CKeyTaviroScriptCommand>(m_key, m_device, active, *bytes);
  return Execute(std::move(command), "CHardKeysPropPage::SubmitScript");
}

// Moves the editor's actions into the key. The pointers in taken go to the command when there is
// one, and those in discarded are deleted here in either case.
bool CHardKeysPropPage::SubmitActionList() {
  if (!m_key || !m_editor->GetList() || IsInPunchThrough()) return false;
  std::vector<CActionProperty*> taken;
  std::vector<CActionProperty*> discarded;
  m_editor->TakeForCommit(taken, discarded);
  CActionListProperty* list = m_editor->GetList();
  bool executed = false;
  if (m_history && m_document) {
    // The command gets its own copy of the vector, though the actions in it are the same objects.
    auto actions = std::make_unique<std::vector<CActionProperty*>>(taken);
    auto command = std::make_unique<CKeyActionListCommand>(
        m_key, m_device, CKeyActionListCommand::ASSIGN_ACTIONLIST, std::move(actions), tagGID{});
    executed = Execute(std::move(command), "CHardKeysPropPage::SubmitActionList");
    if (executed)
      if (CActionListProperty* held = m_key->PeekActionList()) held->RelinkPairs();
  } else {
    // No command took the actions over, so those not held by the list are deleted here; those in
    // the list stay with it.
    for (CActionProperty* a : taken)
      if (!list->ContainsAction(a)) delete a;
  }
  for (CActionProperty* a : discarded) delete a;
  // What was not committed is dropped: the key is read again.
  ReloadKey();
  return executed;
}
