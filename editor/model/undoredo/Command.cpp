/*
 * Keeps the undo history, and the texts and questions that go with commands. ExecuteCommand, Undo
 * and Redo all lead to RunStep, which collects side effects in a journal so that a refused step
 * can be taken back. The history is one list split by m_doneCount: commands before that position
 * are done, those from it onwards wait for Redo. Undo and Redo tell the sink what changed, while
 * ExecuteCommand sends it nothing. The confirm functions ask through the configuration's prompt
 * and let the edit go on when there is none.
 */
#include "Command.h"

#include <cstdio>
#include <iterator>
#include <unordered_map>

#include "model/datamodel/ActionList.h"
#include "model/datamodel/ActionProperty.h"
#include "model/datamodel/ButtonElement.h"
#include "model/datamodel/DeviceElement.h"
#include "model/datamodel/ItemElement.h"
#include "model/datamodel/KeyElement.h"
#include "model/datamodel/PageElement.h"

namespace {

// Command names, menu formats and message texts share one set of numbers. The number a command
// passes to CCommand is a key here: 33037 from CButtonImageCommand stands for "Change Button
// Image".
const std::unordered_map<int, const char*>& CommandStrings() {
  static const std::unordered_map<int, const char*> table = {
      {33009, "&Undo %s"},
      {33010, "&Redo %s"},
      {33032, "Edit Button Actions"},
      {33033, "Copy Button Actions"},
      {33034, "Copy Button Appearance"},
      {33035, "Cut Button"},
      {33036, "Delete Button"},
      {33037, "Change Button Image"},
      {33038, "Insert Button"},
      {33039, "Change Button Label"},
      {33040, "Move Button"},
      {33041, "Paste Button"},
      {33042, "Move Button Position"},
      {33043, "Resize Button"},
      {33044, "Change Button Text Alignment"},
      {33045, "Change Button Color"},
      {33046, "Change Button Font"},
      {33047, "Change Button Transparency"},
      {33050, "Cut Device"},
      {33051, "Delete Device"},
      {33052, "Insert Device"},
      {33053, "Change Device Label"},
      {33054, "Paste Device"},
      {33055, "Move Device"},
      {33058, "Show/Hide Device"},
      {33072, "Cut Page"},
      {33073, "Delete Page"},
      {33074, "Insert Page"},
      {33075, "Change Page Label"},
      {33076, "Move Page"},
      {33077, "Paste Page"},
      {33078, "Reorder Page"},
      {33079, "Show/Hide Page"},
      {33059, "Group"},
      {33060, "Cut Group"},
      {33061, "Delete Group"},
      {33062, "Move Group"},
      {33063, "Paste Group"},
      {33064, "Move Group Position"},
      {33065, "Change Item Order"},
      {33066, "Edit Key Actions"},
      {33067, "Cut Selection"},
      {33068, "Delete Selection"},
      {33069, "Move Selection"},
      {33070, "Paste Selection"},
      {33071, "Align Selection"},
      {33080, "Copy Panel Appearance"},
      {33081, "Cut Panel"},
      {33082, "Delete Panel"},
      {33083, "Change Panel Image"},
      {33084, "Insert Panel"},
      {33085, "Change Panel Label"},
      {33086, "Move Panel"},
      {33087, "Paste Panel"},
      {33088, "Move Panel Position"},
      {33089, "Resize Panel"},
      {33090, "Change Panel Text Alignment"},
      {33091, "Change Panel Color"},
      {33092, "Change Panel Font"},
      {33093, "Change Panel Transparency"},
      {33094, "Cut Status Field"},
      {33095, "Delete Status Field"},
      {33096, "Insert Status Field"},
      {33097, "Paste Status Field"},
      {33098, "Move Status Field"},
      {33100, "Ungroup"},
      {33133, "Change Key Label"},
      {33235, "Change Scene"},
      {33340, "Change Project Settings"},
      {33351, "Change Key Script"},
      {33139, "Link Button Action"},
      {33140, "The pressed image may not be larger than the normal image."},
      {33231, "Delete Extender"},
      {33232, "Insert Extender"},
      {33233, "Change Extender Properties"},
      {33234, "Change Network Settings"},
      {33245, "Devices use this extender as an advanced extender."},
      {33254, "Devices use this extender."},
      {33255, "Their relay and serial actions may no longer work."},
      {33256, "Change the extender type anyway?"},
      {33257, "The devices will lose their extender."},
      {33258, "Go on anyway?"},
      {33348, "Change Network Settings"},
      {33349, "Change Script"},
      {33350, "Change Button Script"},
  };
  return table;
}

}  // namespace

// An unknown id gives an empty text and not null, so callers can build strings from the result
// directly.
const char* LoadCommandString(int id) {
  auto it = CommandStrings().find(id);
  return it == CommandStrings().end() ? "" : it->second;
}

namespace {

// A label on one line, in quotes.
std::string Quoted(const std::string& label) {
  std::string out = "\"";
  for (std::size_t i = 0; i < label.size(); ++i) {
    if (label[i] == '\r' || label[i] == '\n') {
      // A CR and LF pair counts as one break and becomes one space; two LFs in a row become two.
      if (label[i] == '\r' && i + 1 < label.size() && label[i + 1] == '\n') ++i;
      out += ' ';
    } else {
      out += label[i];
    }
  }
  return out + "\"";
}

// The button or key that holds the action's list, and where it stands.
std::string HolderText(CActionProperty* action) {
  // An action may stand in no list, and a list may have no owner. Both get the general wording, as
  // does an owner that is neither key nor button.
  CActionListProperty* list = action->GetActionList();
  CDataElement* owner = list ? list->GetParentElement() : nullptr;
  if (!owner) return "An action list";
  if (owner->GetElementType() == ELEMENT_KEY) {
    auto* key = static_cast<CKeyElement*>(owner);
    std::string label = key->GetLabelText();
    // A key without a label goes by its hard key name, so that the quotes are not left empty.
    if (label.empty()) label = key->GetHardKeyName();
    CDeviceElement* device = key->GetParentDevice();
    return "Key " + Quoted(label) + (device ? " of " + Quoted(device->GetLabelText()) : "");
  }
  if (owner->GetElementType() != ELEMENT_BUTTON) return "An action list";
  auto* button = static_cast<CButtonElement*>(owner);
  std::string text = "Button " + Quoted(button->GetLabel());
  // The place is added as far as it is known, for example: Button "Play" on page "Main" of "TV".
  // Without a page the device is left out too, because it is reached through the page.
  if (CPageElement* page = button->GetParentPage()) {
    text += " on page " + Quoted(page->GetLabelText());
    if (CDeviceElement* device = page->GetParentDevice())
      text += " of " + Quoted(device->GetLabelText());
  }
  return text;
}

}  // namespace

// Gives one entry per action for the first 12, then the number left over: 15 actions give 12
// entries and "... and 3 more." The closing sentence has a singular form for exactly one action.
// The pointers are used unchecked, so none may be null.
std::string JumpWarningDetails(const std::vector<CActionProperty*>& actions) {
  constexpr std::size_t kShown = 12;
  std::string text;
  for (std::size_t i = 0; i < actions.size() && i < kShown; ++i)
    text += HolderText(actions[i]) + ": " + actions[i]->GetDescription() + "\n";
  if (actions.size() > kShown)
    text += StrFormat("... and %d more.\n", static_cast<int>(actions.size() - kShown));
  text += actions.size() == 1
              ? "\nIf you go on, this action is taken out of its action list; Undo puts it back."
              : "\nIf you go on, these actions are taken out of their action lists; Undo puts "
                "them back.";
  return text;
}

bool ConfirmJumpWarning(CDataManager* configuration, CDeviceElement* device, CPageElement* page,
                        const CItemArray* items) {
  // No configuration, no prompt or a warning switched off all count as consent, and the search for
  // referrers is then spared.
  ICommandPrompt* prompt = configuration ? configuration->GetCommandPrompt() : nullptr;
  if (!prompt || !prompt->IsAliasWarningEnabled()) return true;
  const std::vector<CActionProperty*> going =
      configuration->FindVisibleReferrersGoing(device, page, items);
  if (going.empty()) return true;
  // Only a yes lets the edit go on; any other answer holds it back.
  return prompt->AskJumpWarning(JumpWarningDetails(going)) == ICommandPrompt::ANSWER_YES;
}

// Returns true for OK, or when there is no prompt to ask. Unlike the jump warning, it does not
// look at a setting that turns it off.
bool ConfirmExtenderWarning(CDataManager* configuration, int textId, int detailId, int questionId) {
  ICommandPrompt* prompt = configuration ? configuration->GetCommandPrompt() : nullptr;
  if (!prompt) return true;
  return prompt->AskExtenderWarning(textId, detailId, questionId) == ICommandPrompt::ANSWER_OK;
}

// Without a prompt the message is dropped, so a caller still has to report a refusal by its return
// value.
void ShowCommandMessage(CDataManager* configuration, int stringId) {
  ICommandPrompt* prompt = configuration ? configuration->GetCommandPrompt() : nullptr;
  if (prompt) prompt->ShowMessage(stringId);
}

// ---------------------------------------------------------------- history

CCommandList::CCommandList(CDataManager* owner, int limit, ICommandSink* sink)
    : m_limit(limit), m_owner(owner), m_sink(sink) {
  if (m_owner) m_owner->SetHistory(this);
}

// The commands are destroyed while the owner still knows this history; then the link is cut, so
// that the owner is not left with a dangling pointer.
CCommandList::~CCommandList() {
  Clear();
  if (m_owner) m_owner->SetHistory(nullptr);
}

// Runs one step of a command and settles its side effects. Each success leaves a journal in the
// command, and the next successful step reverts it: Execute keeps journal A, Undo keeps B and
// reverts A, Redo keeps C and reverts B.
bool CCommandList::RunStep(CCommand* command, EStep step) {
  auto effects = std::make_unique<CEditJournal>();
  // Kept so that a step started inside another one can hand the recording back to it.
  CEditJournal* outer = m_owner ? m_owner->GetEditJournal() : nullptr;
  if (m_owner) m_owner->SetEditJournal(effects.get());
  // A count and not a flag, so that the end of an inner step does not lift the guard the outer one
  // has set for the Notify methods.
  ++m_stepDepth;
  bool done = false;
  switch (step) {
    case EStep::EXECUTE:
      done = command->Execute();
      break;
    case EStep::UNDO:
      done = command->Undo();
      break;
    case EStep::REDO:
      done = command->Redo();
      break;
  }
  --m_stepDepth;
  // The step's journal is detached before any Revert, so that taking changes back is not recorded
  // in it.
  if (m_owner) m_owner->SetEditJournal(outer);
  if (!done) {
    effects->Revert();
    return false;
  }
  // The older journal is reverted only after the step has succeeded; a refused step leaves it in
  // place for the next try.
  if (command->m_sideEffects) command->m_sideEffects->Revert();
  command->m_sideEffects = std::move(effects);
  return true;
}

// Runs a command and, when it is recorded, takes ownership of it. A refused or unrecorded command
// goes back to the caller in the result.
tagExecuteResult CCommandList::ExecuteCommand(std::unique_ptr<CCommand> command, bool record) {
  tagExecuteResult result;
  if (!command || !RunStep(command.get(), EStep::EXECUTE)) {
    result.command = std::move(command);
    return result;
  }
  // The model has changed from here on, so the undone commands no longer fit it and are dropped
  // even if this one is not recorded. A refused command leaves them alone.
  result.executed = true;
  // The redo tail goes, last first.
  while (GetCount() > m_doneCount) m_commands.pop_back();
  if (m_owner) m_owner->SetModified(true);
  if (!record) {
    result.command = std::move(command);
    return result;
  }
  command->SetUndone(false);
  m_commands.push_back(std::move(command));
  ++m_doneCount;
  // Zero or less means no limit. With a limit of 3 and 3 commands done, the next makes 4; the
  // oldest is dropped and m_doneCount returns to 3, still just past the newest. One removal is
  // enough, as one command is added at a time.
  if (m_limit > 0 && GetCount() > m_limit) {
    m_commands.pop_front();
    --m_doneCount;
  }
  return result;
}

// Takes the last done command, at m_doneCount - 1: with 5 commands and 3 done, that is index 2.
void CCommandList::Undo() {
  if (m_doneCount <= 0) return;
  auto it = std::next(m_commands.begin(), m_doneCount - 1);
  CCommand* command = it->get();
  // A refused Undo keeps the position, so the next Undo tries it again.
  if (!RunStep(command, EStep::UNDO)) return;
  // Position and flag are updated before the broadcast, so that a view asking for menu texts or
  // facts gets the new state.
  --m_doneCount;
  command->SetUndone(true);
  Broadcast(command);
}

// Takes the first undone command, at index m_doneCount. A refusal keeps the position here too.
void CCommandList::Redo() {
  if (m_doneCount >= GetCount()) return;
  auto it = std::next(m_commands.begin(), m_doneCount);
  CCommand* command = it->get();
  if (!RunStep(command, EStep::REDO)) return;
  ++m_doneCount;
  command->SetUndone(false);
  Broadcast(command);
}

std::string CCommandList::GetUndoDescription() const {
  if (m_doneCount <= 0) return {};
  return std::next(m_commands.begin(), m_doneCount - 1)->get()->GetDescription();
}

std::string CCommandList::GetRedoDescription() const {
  if (m_doneCount >= GetCount()) return {};
  return std::next(m_commands.begin(), m_doneCount)->get()->GetDescription();
}

// Puts the description in by search and not by printf, so percent signs in it stay as they are.
// "&Undo %s" with "Move Page" gives "&Undo Move Page", then the tab and shortcut. An empty
// description leaves just the fixed words.
static std::string FormatMenu(int id, const std::string& description, const char* accel) {
  std::string format = LoadCommandString(id);
  std::string out;
  std::size_t at = format.find("%s");
  if (at == std::string::npos)
    out = format;
  else
    out = format.substr(0, at) + description + format.substr(at + 2);
  return out + accel;
}

std::string CCommandList::GetUndoMenuText() const {
  return FormatMenu(IDS_UNDO_MENU, GetUndoDescription(), "\tCtrl+Z");
}

std::string CCommandList::GetRedoMenuText() const {
  return FormatMenu(IDS_REDO_MENU, GetRedoDescription(), "\tCtrl+Y");
}

// Goes from newest to oldest, so that a command is destroyed before the ones it came after.
void CCommandList::Clear() {
  while (!m_commands.empty()) m_commands.pop_back();
  m_doneCount = 0;
}

// Passes a deletion on to each kept command, done or undone. During a step it does nothing,
// because the deletion is then the running command's own work.
void CCommandList::NotifyElementsDeleted(CDeviceElement* device, CPageElement* page,
                                         CItemArray* items, CKeyArray* keys) {
  if (m_stepDepth > 0) return;
  for (auto& c : m_commands) c->OnElementsDeleted(device, page, items, keys);
}

// Keeps to the same rule for extenders: silent during a step, otherwise told to the whole history.
void CCommandList::NotifyExtenderChanged(CExtenderElement* extender, CExtenderElement* replacement,
                                         bool replaced, bool typeChanged) {
  if (m_stepDepth > 0) return;
  for (auto& c : m_commands) c->OnExtenderChanged(extender, replacement, replaced, typeChanged);
}

void CCommandList::Broadcast(CCommand* command) {
  if (m_sink) m_sink->UpdateAllViewsAndProperties(nullptr, command->GetHint(), command);
}

// Fills in what holds for all commands. The button commands' overrides call this first and then
// add their element.
void CCommand::Describe(tagCommandFacts& facts) const {
  facts.hint = GetHint();
  facts.undone = IsUndone();
}

tagCommandFacts CCommand::GetFacts() const {
  tagCommandFacts facts;
  Describe(facts);
  if (!facts.page && facts.element) {
    // The page is worked out only when Describe left it open. For an element that is not an item
    // the cast gives null, and the page stays unset.
    if (auto* item = dynamic_cast<CItemElement*>(facts.element)) facts.page = item->GetParentPage();
  }
  return facts;
}
