/*
 * Moves a button's action list and script between the model and the page. A new selection or a
 * reported command reloads both from the button; edits then wait in the editor and the script
 * fields until they are submitted, while a channel macro and the script toggle submit at once. The
 * list runs through the history unrecorded, the script through Submit. Submitting the list empties
 * the editor, so a reload from the button has to follow.
 */
#include "ActionsPage.h"

#include "codepage/include/codepage/CodePage.h"
#include "logbrook/Logbrook.h"
#include "model/datamanager/DataManager.h"
#include "model/datamodel/ActionList.h"
#include "model/datamodel/ActionProperty.h"
#include "model/datamodel/ButtonElement.h"
#include "model/datamodel/DeviceElement.h"
#include "model/datamodel/PageElement.h"
#include "model/undoredo/ButtonCommands.h"
#include "model/undoredo/ItemCommands.h"
#include "model/undoredo/PageCommands.h"
#include "services/host/ViewHost.h"

// Members initialise in declaration order, so the tree and host pointers must be declared before
// m_editor, which is built from what they point to.
CActionListPage::CActionListPage(IPageOwner& owner, int pageKind, const char* title)
    : CPropertyPage(owner, pageKind, title),
      m_ownTree(std::make_unique<CMemoryActionTree>()),
      m_ownHost(owner),
      m_tree(m_ownTree.get()),
      m_host(&m_ownHost),
      m_editor(std::make_unique<CActionListEditor>(*m_tree, *m_host)) {}

CActionListPage::~CActionListPage() {
  // The editor frees the page's new actions.
  m_editor.reset();
}

// The editor is bound to its tree and host by reference, so changing either means building a new
// one. Edits pending in the old editor do not carry over.
void CActionListPage::Attach(IActionTreeAdapter* tree, IActionEditorHost* host) {
  m_editor.reset();
  m_tree = tree ? tree : m_ownTree.get();
  m_host = host ? host : &m_ownHost;
  m_editor = std::make_unique<CActionListEditor>(*m_tree, *m_host);
  ReloadList();
  Refresh();
}

// Nothing is reloaded here: the new editor has no list, so SubmitActionList answers false until
// the next load.
void CActionListPage::Detach() {
  m_editor.reset();
  m_tree = m_ownTree.get();
  m_host = &m_ownHost;
  m_editor = std::make_unique<CActionListEditor>(*m_tree, *m_host);
  m_status = nullptr;
}

CActionsPropPage::CActionsPropPage(IPageOwner& owner)
    : CActionListPage(owner, PAGEKIND_ACTIONS, "Actions") {}

// All or nothing: "12" and "3-1" come back unchanged, while "CH 5" gives an empty string because
// of its letters and space. A lone "-" passes too, as no digit is required.
std::string CActionsPropPage::DigitsFromLabel(const std::string& label) {
  if (label.empty()) return {};
  for (char c : label)
    if (!((c >= '0' && c <= '9') || c == '.' || c == '-')) return {};
  return label;
}

tagActionContext CActionsPropPage::MakeContext() const {
  tagActionContext c;
  c.manager = m_button ? m_button->GetDataManager() : nullptr;
  c.device = m_device;
  c.page = m_page;
  c.button = m_button;
  return c;
}

void CActionsPropPage::UpdateFromSelection() {
  m_scriptMode = false;
  m_scriptChanged = false;
  m_device = nullptr;
  m_page = nullptr;
  m_button = nullptr;
  // Locals take the answer first, so the members are either all set, for a button with its page
  // and device, or all null.
  CDeviceElement* device = nullptr;
  CPageElement* page = nullptr;
  CDataElement* element = nullptr;
  m_owner.GetSelection(device, page, element);
  if (device && page && element && element->GetElementType() == ELEMENT_BUTTON) {
    m_device = device;
    m_page = page;
    m_button = static_cast<CButtonElement*>(element);
    TakeDocument();
  }
  ReloadActions();
  Refresh();
}

// Replaces the script fields and the editor's items by what the button holds, so whatever is to be
// kept must be submitted before this runs.
void CActionsPropPage::ReloadActions() {
  m_scriptChanged = false;
  if (!m_button) {
    m_scriptMode = false;
    m_scriptName.clear();
    m_scriptText.clear();
    m_editor->Load(nullptr, tagActionContext{}, false);
    m_editor->SetScriptMode(false);
    return;
  }
  m_scriptMode = m_button->IsActiveTaviroScript();
  // The page holds UTF-8 while the button holds code-page text; SubmitScript converts back.
  m_scriptName = codepage::ToUtf8(m_button->GetTaviroScriptName());
  m_scriptText = codepage::ToUtf8(m_button->GetTaviroScript());
  // A button that runs a GID has no list to edit.
  CActionListProperty* list =
      m_button->GetStoredActionType() == ACTIONTYPE_LIST ? m_button->GetActionList() : nullptr;
  m_editor->Load(list, MakeContext(), list != nullptr);
  m_editor->SetScriptMode(m_scriptMode);
}

bool CActionsPropPage::ShowsObject(const void* object) const {
  // Needed because m_page and m_button may be null themselves and would then match a null object.
  if (!object) return false;
  if (object == m_page || object == m_button) return true;
  CDataManager* m = m_button ? m_button->GetDataManager() : nullptr;
  return m && object == m->GetSystemDevicePtr();
}

// True means the hint is one this page handles, not that anything changed: a list command for
// another button also answers true, without a reload.
bool CActionsPropPage::UpdateFromCommand(CCommand* command) {
  if (!command) return false;
  switch (command->GetHint()) {
    case HINT_BUTTON_ACTION_LIST:
      if (static_cast<CButtonActionListCommand*>(command)->GetButton() == m_button) {
        ReloadActions();
        Refresh();
      }
      return true;
    case HINT_BUTTON_MOVED: {
      // Only the parent pointer follows the move. For a move from page A to page B, m_page becomes
      // B, and A again once the command is undone.
      auto* move = static_cast<CButtonMoveCommand*>(command);
      if (move->GetItem() == m_button)
        m_page = move->IsUndone() ? move->GetSourcePage() : move->GetTargetPage();
      return true;
    }
    case HINT_BUTTON_TAVIRO_SCRIPT:
    case HINT_DEVICE_EXTENDER:
    case HINT_EXTENDER_DELETED:
    case HINT_EXTENDER_INSERTED:
    case HINT_EXTENDER_PROPERTIES:
      ReloadActions();
      Refresh();
      return true;
    case HINT_PAGE_MOVED: {
      auto* move = static_cast<CPageMoveCommand*>(command);
      if (move->GetPage() == m_page)
        m_device = move->IsUndone() ? move->GetOldDevice() : move->GetNewDevice();
      return true;
    }
    default:
      return false;
  }
}

void CActionsPropPage::OnKillActive() {
  if (m_editor->IsListChanged()) {
    m_editor->SetListChanged(false);
    SubmitActionList();
  }
  if (m_scriptChanged) {
    m_scriptChanged = false;
    SubmitScript();
  }
}

void CActionsPropPage::DropPendingEdits() {
  m_scriptChanged = false;
  m_editor->Clear();
}

void CActionsPropPage::Forget() {
  // Frees the uncommitted new actions; nothing is submitted.
  m_editor->Load(nullptr, tagActionContext{}, false);
  m_device = nullptr;
  m_page = nullptr;
  m_button = nullptr;
  m_scriptChanged = false;
  CPropertyPage::Forget();
}

bool CActionsPropPage::RunCommand(int command) {
  if (!m_button) return false;
  // The macro and the script toggle also submit or change page state, so they are run here and
  // need their own enabled check; the editor's RunCommand makes that check for the others.
  if (command == ID_ACTION_INSERT_MACRO) {
    if (!m_editor->IsCommandEnabled(command)) return false;
    return InsertChannelMacro();
  }
  if (command == ID_ACTION_SCRIPT_MODE) {
    if (!m_editor->IsCommandEnabled(command)) return false;
    SetScriptModeFromToggle(!m_scriptMode);
    return true;
  }
  bool ran = m_editor->RunCommand(command);
  Refresh();
  return ran;
}

bool CActionsPropPage::InsertChannelMacro() {
  if (!m_button || !m_editor->IsEditable() || m_scriptMode) return false;
  std::string digits = DigitsFromLabel(m_button->GetLabel());
  if (m_editor->ReplaceByChannelMacro(digits)) {
    // The submit follows right here, so the flag is cleared to keep OnKillActive from submitting
    // the same list again.
    m_editor->SetListChanged(false);
    SubmitActionList();
  }
  Refresh();
  // True even when the dialog gave no actions: the command ran, though the list stayed as it was.
  return true;
}

void CActionsPropPage::SetScriptModeFromToggle(bool on) {
  if (!m_button) return;
  // Set before SubmitScript, which sends the mode together with the current name and text; text
  // still pending in the fields goes along with the toggle.
  m_scriptMode = on;
  m_editor->SetScriptMode(on);
  SubmitScript();
  Refresh();
}

void CActionsPropPage::SetScriptName(const std::string& utf8) {
  // Writing the loaded value back into the field does not count as an edit.
  if (utf8 == m_scriptName) return;
  m_scriptName = utf8;
  m_scriptChanged = true;
}

void CActionsPropPage::SetScriptText(const std::string& utf8) {
  if (utf8 == m_scriptText) return;
  m_scriptText = utf8;
  m_scriptChanged = true;
}

void CActionsPropPage::OnScriptFieldLeft() {
  if (!m_scriptChanged) return;
  m_scriptChanged = false;
  SubmitScript();
}

// Ownership decides the steps. Say the list holds A and B, and the user deletes B, adds N, and
// adds and deletes M: actions is A, N and discarded is M. B leaves the list by being absent from
// actions. With a history the command takes charge of N; without one, N is freed here while A
// stays with the list.
bool CActionsPropPage::SubmitActionList() {
  if (!m_button || !m_editor->GetList()) return false;
  std::vector<CActionProperty*> actions;
  std::vector<CActionProperty*> discarded;
  m_editor->TakeForCommit(actions, discarded);
  bool executed = false;
  if (m_history && m_document) {
    auto command = std::make_unique<CButtonActionListCommand>(m_button, m_page, actions, false,
                                                              std::string());
    // Not recorded: the list edit takes effect and cannot be undone.
    tagExecuteResult result = m_history->ExecuteCommand(std::move(command), false);
    executed = result.executed;
    if (executed) {
      // Runs before the views are told, so that they read the list with its pairs already linked.
      if (CActionListProperty* list = m_button->PeekActionList()) list->RelinkPairs();
      // The views get a raw pointer to a command that result owns and that dies with this block,
      // so they must not keep it.
      m_document->UpdateAllViewsAndProperties(m_owner.GetBroadcastSender(),
                                              result.command->GetHint(),
                                              static_cast<void*>(result.command.get()));
      if (m_status) m_status->SetActionStatusText(NOT_UNDOABLE_TEXT);
    } else {
      KP_LOG(4, "CActionsPropPage::SubmitActionList", "CActionsPropPage submit failed");
    }
    // The command goes here in every case; a refused one frees the new
    // actions that the list does not hold.
  } else {
    // Nothing to run it on: the new actions are still the page's.
    CActionListProperty* list = m_editor->GetList();
    for (CActionProperty* a : actions)
      if (!list->ContainsAction(a)) delete a;
  }
  for (CActionProperty* a : discarded) delete a;
  // TakeForCommit emptied the editor, so this runs after a refusal too and brings back the list
  // the button really holds.
  ReloadActions();
  Refresh();
  return executed;
}

bool CActionsPropPage::SubmitScript() {
  if (!m_button) return false;
  // Both fields are converted before a command is built, so one character without a code-page
  // match keeps name, text and mode all from being saved; the typed text stays in the fields.
  std::optional<std::string> name = codepage::FromUtf8Exact(m_scriptName);
  std::optional<std::string> text = codepage::FromUtf8Exact(m_scriptText);
  if (!name || !text) {
    m_owner.ShowMessage(
        "The script holds characters the remote's code page cannot show; it was not saved.");
    return false;
  }
  auto command =
      std::make_unique<CButtonTaviroScriptCommand>(m_button, m_page, m_scriptMode, *text, *name);
  return Submit(std::move(command), "CActionsPropPage", "CActionsPropPage::SubmitScript");
}
