// The editor of one action list, shared by the actions page (a button's
// list) and the hard-keys page (a key's list). Edits stay in the editor
// until the page commits them: new actions live only here, deleted ones
// only carry a flag. Power-sense actions come in pairs (start, end) that
// enclose a block of delay, IR code and legacy actions; the editor keeps
// pairs whole and decides which actions stand in a block. No wxWidgets:
// the tree is reached through IActionTreeAdapter, dialogs and messages
// through IActionEditorHost.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "ActionTree.h"

class CActionListProperty;
class CActionProperty;
class CButtonElement;
class CDataManager;
class CDeviceElement;
class CKeyElement;
class CPageElement;

// Tool-bar and context-menu commands of the editor.
enum : int {
  ID_ACTION_INSERT_IRCODE = 33193,
  ID_ACTION_INSERT_RELAY = 33194,
  ID_ACTION_INSERT_DELAY = 33195,
  ID_ACTION_INSERT_SOUND = 33196,
  ID_ACTION_INSERT_JUMP = 33197,
  ID_ACTION_INSERT_MACRO = 33198,
  ID_ACTION_INSERT_POWERSENSE = 33199,
  ID_ACTION_INSERT_SPECIAL = 33200,
  ID_ACTION_MOVE_UP = 33201,
  ID_ACTION_MOVE_DOWN = 33202,
  ID_ACTION_DELETE = 33203,
  ID_ACTION_RESTORE = 33204,
  ID_ACTION_INSERT_RS232 = 33205,
  ID_ACTION_INSERT_ALIAS = 33206,
  ID_ACTION_SCRIPT_MODE = 33352,
  ID_ACTION_DUPLICATE = 32988,
};

// Tool-bar button states as the tool bar takes them.
enum : int { TOOLSTATE_ENABLED = 4, TOOLSTATE_GREYED = 16 };

// What the dialogs of an action list are given.
struct tagActionContext {
  CDataManager* manager = nullptr;
  CDeviceElement* device = nullptr;
  CPageElement* page = nullptr;
  CButtonElement* button = nullptr;  // the actions page
  CKeyElement* key = nullptr;        // the hard-keys page
  int selectionKind = 0;             // hard keys: 1 device, 2 page
};

// The dialogs and messages of the editor (the properties window's in the
// GUI, scripted in tests).
class IActionEditorHost {
 public:
  virtual ~IActionEditorHost() = default;
  // The insert dialog of the command; after acceptance the action is made
  // in context.manager and filled by the dialog. Null: cancelled. For power
  // sense the dialog fills the start only.
  virtual CActionProperty* RunInsertDialog(int command, const tagActionContext& context) = 0;
  // The edit dialog of the action's kind, loaded from it; after acceptance
  // it writes back into the same action and answers true.
  virtual bool RunEditDialog(CActionProperty* action, const tagActionContext& context) = 0;
  // The channel-macro dialog with pre-filled digits; after OK its actions
  // (the caller owns them), else none.
  virtual std::vector<CActionProperty*> RunChannelMacro(const tagActionContext& context,
                                                        const std::string& digits) = 0;
  virtual bool IsShiftDown() const = 0;
  // Whether the user's own IR code database holds a device.
  virtual bool HasMyDatabaseDevices() const = 0;
  virtual void ShowActionMessage(const std::string& text) = 0;
  virtual bool AskActionQuestion(const std::string& text) = 0;
};

// One shown or deleted entry of the list.
struct CActionItem {
  CActionProperty* action = nullptr;  // owned by the item while it is new
  bool isNew = false;
  bool deleted = false;
  ActionTreeItem treeItem = 0;
  int previousDeleted = -1;
  int predecessor = -1;
  bool inBlock = false;
};

class CActionListEditor {
 public:
  enum : int { ICON_COUNT = 24, ICON_IN_BLOCK = 11, ICON_INVALID_SHIFT = 12, MAX_ACTIONS = 250 };

  CActionListEditor(IActionTreeAdapter& tree, IActionEditorHost& host);
  ~CActionListEditor();
  CActionListEditor(const CActionListEditor&) = delete;
  CActionListEditor& operator=(const CActionListEditor&) = delete;

  // Icon index of an action (0..23), -1 for kinds without one.
  static int GetActionIcon(CActionProperty* action, bool inBlock);
  // The tree text: in a block indented by three spaces.
  static std::string GetItemText(CActionProperty* action, bool inBlock);
  static bool IsPowerSense(const CActionProperty* action);
  static bool IsPowerSenseStart(const CActionProperty* action);
  static bool IsPowerSenseEnd(const CActionProperty* action);

  // Rebuilds the items from the list (null: nothing to edit, the tree is
  // emptied and disabled). Uncommitted new actions are freed.
  void Load(CActionListProperty* list, const tagActionContext& context, bool editable);
  // Drops every item; new actions are freed.
  void Clear();
  CActionListProperty* GetList() const { return m_list; }
  const tagActionContext& GetContext() const { return m_context; }
  bool IsEditable() const { return m_editable; }
  void SetEditable(bool editable);

  // Hands the actions to commit, in order: every shown item's action. New
  // actions that were deleted go to `discarded` (the caller frees them once
  // the commit ran). The items are emptied without freeing anything else.
  void TakeForCommit(std::vector<CActionProperty*>& actions,
                     std::vector<CActionProperty*>& discarded);

  // ---- state ----
  const std::vector<CActionItem>& GetItems() const { return m_items; }
  int GetShownCount() const { return m_tree.GetCount(); }
  // Shown items, power-sense ends not counted.
  int GetActionCount() const;
  int GetLastDeleted() const { return m_lastDeleted; }
  bool IsListChanged() const { return m_listChanged; }
  void SetListChanged(bool changed) { m_listChanged = changed; }
  // The index of the selected item, -1 when none.
  int GetSelectedIndex() const;
  void SelectIndex(int index);
  int GetToolState(int command) const;
  bool IsCommandEnabled(int command) const { return GetToolState(command) == TOOLSTATE_ENABLED; }
  // The string id of a tool's tip where it tells why the tool is greyed
  // (relay and power sense); 0 for the tools whose tip never changes.
  int GetToolTipId(int command) const;
  void SetScriptMode(bool on);
  bool IsScriptMode() const { return m_scriptMode; }
  // Every tool-bar button greyed (a key an outside system controls).
  void GreyAll();

  // ---- what the user does ----
  // Runs a tool-bar command when it is enabled; false when greyed.
  bool RunCommand(int command);
  bool CheckActionLimit(int adding = 1);
  void InsertAction(CActionProperty* action);
  void DeleteSelected();
  void RestoreLastDeleted();
  void Move(bool up);
  void Duplicate();
  // Replaces the whole list by the channel macro's actions; true when the
  // dialog gave any (the page then commits at once).
  bool ReplaceByChannelMacro(const std::string& digits);
  // Double-click on the selected item.
  bool EditSelected();
  // Up on the first item and Down on the last wrap around; true when the
  // key wrapped (the tree must not move the selection itself).
  bool OnKeyUp();
  bool OnKeyDown();
  void OnSelectionChanged() { UpdateToolbarState(); }
  void UpdateToolbarState();

 private:
  enum MoveKind { MOVE_NONE, MOVE_SWAP, MOVE_JUMP };
  struct MovePlan {
    MoveKind kind = MOVE_NONE;
    int q = -1;            // the neighbour's index
    int refresh = -1;      // index whose in-block flag changes (before swap)
    bool newInBlock = false;
    int jumpTarget = -1;   // the block's start (up) or end (down)
  };
  MovePlan PlanMove(bool up) const;
  bool InsertNewItem(CActionProperty* action);
  void BuildTree();
  void UpdateBlockMembership(int index);
  void UpdateBlockBetween(int index);
  void RefreshItem(int index);
  void DeleteItem(int index);
  void RestoreItem(int index);
  void Renumber();
  int PartnerIndex(int index) const;
  int IndexOf(ActionTreeItem item) const;
  void ForgetDeletion();
  void FreeNewActions();
  bool RelayAllowed() const;
  bool PowerSenseAllowed() const;
  void SetState(int command, bool enabled) {
    m_states[command] = enabled ? TOOLSTATE_ENABLED : TOOLSTATE_GREYED;
  }

  IActionTreeAdapter& m_tree;
  IActionEditorHost& m_host;
  CActionListProperty* m_list = nullptr;
  tagActionContext m_context;
  std::vector<CActionItem> m_items;
  int m_lastDeleted = -1;
  bool m_listChanged = false;
  bool m_editable = true;
  bool m_scriptMode = false;
  std::map<int, int> m_states;
};
