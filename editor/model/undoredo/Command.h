// The undoable edit: every change to a configuration is a command that the
// document's history executes, records and undoes.
#pragma once

#include <list>
#include <memory>
#include <string>
#include <vector>

#include "CommandFacts.h"
#include "UpdateHint.h"
#include "model/datamanager/DataManager.h"
#include "model/datamanager/ModelHost.h"
#include "model/datamodel/EditJournal.h"

// The questions that commands ask the user. The editor shows its dialogs;
// tests answer from a script. Without a prompt every warning counts as
// switched off.
class ICommandPrompt {
 public:
  enum : int { ANSWER_OK = 1, ANSWER_CANCEL = 2, ANSWER_YES = 6, ANSWER_NO = 7 };
  virtual ~ICommandPrompt() = default;
  // The setting "Enable Alias Warning".
  virtual bool IsAliasWarningEnabled() = 0;
  // Yes/No before removing what jumps or aliases point at: 6 or 7. The
  // details name the actions that would go, with their buttons and keys,
  // and what becomes of them (see JumpWarningDetails).
  virtual int AskJumpWarning(const std::string& details) = 0;
  // OK/Cancel before taking away an extender that devices use: 1 to go on.
  virtual int AskExtenderWarning(int textId, int detailId, int questionId) = 0;
  // A stop message by string id (for example a pressed image too large).
  virtual void ShowMessage(int stringId) = 0;
};

// True when the command may go on removing the device, the page or the
// items (one of them given): when jump or alias actions that the user still
// sees (on buttons and keys not marked deleted) would go with them, asks
// once, naming them, unless the warning is switched off or no prompt is set.
// Actions on elements that an edit holds out of the configuration (a cut or
// an undone insert) are not asked about: they stay with their element.
bool ConfirmJumpWarning(CDataManager* configuration, CDeviceElement* device, CPageElement* page,
                        const CItemArray* items);
// The details of the jump warning: one line per action (its button or key,
// where that stands, and what the action does), at most a dozen and then
// how many more, and what becomes of them. Texts are code-page bytes.
std::string JumpWarningDetails(const std::vector<CActionProperty*>& actions);
// True when the extender warning is answered OK (or no prompt is set).
bool ConfirmExtenderWarning(CDataManager* configuration, int textId, int detailId, int questionId);
void ShowCommandMessage(CDataManager* configuration, int stringId);

// Description and menu texts of the commands, by string id.
const char* LoadCommandString(int id);
enum : int { IDS_UNDO_MENU = 33009, IDS_REDO_MENU = 33010, IDS_PRESSED_IMAGE_TOO_LARGE = 33140 };

class CCommand {
 public:
  virtual ~CCommand() = default;
  CCommand(const CCommand&) = delete;
  CCommand& operator=(const CCommand&) = delete;

  virtual enumUpdateHint GetHint() const = 0;
  // What the command touched. The base gives the hint and the undone flag;
  // each family adds its elements.
  virtual void Describe(tagCommandFacts& facts) const;
  // Describe; an item command that names no page changes its item's page.
  tagCommandFacts GetFacts() const;
  virtual bool Execute() = 0;
  virtual bool Undo() = 0;
  virtual bool Redo() = 0;
  virtual std::string GetDescription() const { return m_description; }
  virtual void OnExtenderChanged(CExtenderElement* /*extender*/, CExtenderElement* /*replacement*/,
                                 bool /*replaced*/, bool /*typeChanged*/) {}
  virtual void OnElementsDeleted(CDeviceElement* /*device*/, CPageElement* /*page*/,
                                 CItemArray* /*items*/, CKeyArray* /*keys*/) {}

  bool IsUndone() const { return m_undone; }
  void SetUndone(bool undone) { m_undone = undone; }

 protected:
  explicit CCommand(int descriptionId) : m_description(LoadCommandString(descriptionId)) {}
  explicit CCommand(const char* description) : m_description(description) {}

  std::string m_description;
  bool m_undone = false;

 private:
  // What the configuration's notices took away during the last Execute,
  // Undo or Redo run by the history; the next run gives it back.
  friend class CCommandList;
  std::unique_ptr<CEditJournal> m_sideEffects;
};

// Where the history tells the document of an Undo or Redo: the document
// broadcasts the hint, with the command, to its views and properties window.
class ICommandSink {
 public:
  virtual ~ICommandSink() = default;
  virtual void UpdateAllViewsAndProperties(void* sender, int hint, CCommand* command) = 0;
};

// What ExecuteCommand did. command: the command when the history did not
// keep it (refused, or applied without record).
struct tagExecuteResult {
  bool executed = false;
  std::unique_ptr<CCommand> command;
  explicit operator bool() const { return executed; }
};

// The document's history. Owns every command in its list.
class CCommandList : public IModelObserver {
 public:
  // Registers itself with the owner for its model-wide notices.
  CCommandList(CDataManager* owner, int limit, ICommandSink* sink = nullptr);
  ~CCommandList() override;
  CCommandList(const CCommandList&) = delete;
  CCommandList& operator=(const CCommandList&) = delete;

  // Runs the command; a recorded command stays in the history. A refused
  // one, or one applied without record, comes back in the result, so that
  // the caller can still broadcast it before it goes.
  tagExecuteResult ExecuteCommand(std::unique_ptr<CCommand> command, bool record);
  void Undo();
  void Redo();
  std::string GetUndoDescription() const;
  std::string GetRedoDescription() const;
  void Clear();

  bool CanUndo() const { return m_doneCount > 0; }
  bool CanRedo() const { return m_doneCount < GetCount(); }
  // Menu item texts of Undo and Redo.
  std::string GetUndoMenuText() const;
  std::string GetRedoMenuText() const;
  int GetCount() const { return static_cast<int>(m_commands.size()); }
  int GetDoneCount() const { return m_doneCount; }
  int GetLimit() const { return m_limit; }

  // Passed on to every command (done and undone) for the elements they
  // hold, except while a command runs: an element a command holds comes
  // back only when the history has reversed everything done after it left,
  // so it keeps what it refers to; and nothing is freed during a run.
  void NotifyElementsDeleted(CDeviceElement* device, CPageElement* page, CItemArray* items,
                             CKeyArray* keys);
  void NotifyExtenderChanged(CExtenderElement* extender, CExtenderElement* replacement,
                             bool replaced, bool typeChanged);

  // IModelObserver: the owner's broadcasts.
  void OnExtenderChange(CExtenderElement* extender, CExtenderElement* replacement, bool replaced,
                        bool typeChanged) override {
    NotifyExtenderChanged(extender, replacement, replaced, typeChanged);
  }
  void OnElementsRemoved(CDeviceElement* device, CPageElement* page, CItemArray* items,
                         CKeyArray* keys) override {
    NotifyElementsDeleted(device, page, items, keys);
  }

 private:
  enum class EStep { EXECUTE, UNDO, REDO };
  // Runs one step with the configuration's notices recorded in a journal of
  // its own. A step that refuses is given back what it recorded. A step
  // that succeeds first reverses the command's last one: what its notices
  // took away comes back, now that the command's own change is reversed
  // too; then the command keeps the new journal.
  bool RunStep(CCommand* command, EStep step);
  void Broadcast(CCommand* command);

  std::list<std::unique_ptr<CCommand>> m_commands;
  // Commands up to this count (oldest first) are done, the rest the redo
  // tail.
  int m_doneCount = 0;
  int m_limit = 50;
  CDataManager* m_owner = nullptr;
  ICommandSink* m_sink = nullptr;
  int m_stepDepth = 0;
};
