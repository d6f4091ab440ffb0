// Pieces both action-list windows share: the wx tree behind the editor's
// tree adapter, the tool bar, the tree's icons, the list events and the
// dialogs that insert and edit actions.
#pragma once

#include <wx/treectrl.h>

#include <functional>

#include "propertypages/core/ActionListEditor.h"

class wxToolBar;
class wxWindow;

namespace actionparts {

class CWxActionTree : public IActionTreeAdapter {
 public:
  explicit CWxActionTree(wxTreeCtrl* tree);
  ActionTreeItem InsertItem(ActionTreeItem after, const std::string& text, int image) override;
  ActionTreeItem AppendItem(const std::string& text, int image) override;
  void DeleteItem(ActionTreeItem item) override;
  void DeleteAllItems() override;
  int GetCount() const override;
  ActionTreeItem GetFirstItem() const override;
  ActionTreeItem GetLastItem() const override;
  ActionTreeItem GetNextItem(ActionTreeItem item) const override;
  ActionTreeItem GetPrevItem(ActionTreeItem item) const override;
  int GetItemData(ActionTreeItem item) const override;
  void SetItemData(ActionTreeItem item, int data) override;
  std::string GetItemText(ActionTreeItem item) const override;
  void SetItemText(ActionTreeItem item, const std::string& text) override;
  int GetItemImage(ActionTreeItem item) const override;
  void SetItemImage(ActionTreeItem item, int image) override;
  ActionTreeItem GetSelection() const override;
  void SelectItem(ActionTreeItem item) override;
  void EnsureVisible(ActionTreeItem item) override;
  void EnableTree(bool enable) override;
  bool IsTreeEnabled() const override;
  void BeginBatch() override;
  void EndBatch() override;
  // The editor is changing the tree: selection events are its own.
  bool IsBusy() const { return m_busy > 0; }

 private:
  struct Busy {
    explicit Busy(const CWxActionTree& t) : tree(const_cast<CWxActionTree&>(t)) { ++tree.m_busy; }
    ~Busy() { --tree.m_busy; }
    CWxActionTree& tree;
  };
  wxTreeCtrl* m_tree;
  wxTreeItemId m_root;
  int m_busy = 0;
};

// The tool bar of list commands with the script toggle as a check tool.
wxToolBar* CreateActionToolBar(wxWindow* parent);
// The tree with the 24 action icons (16 x 16), flat, one selection.
wxTreeCtrl* CreateActionTreeCtrl(wxWindow* parent);
// Tool states from the editor; the toggle shows the script state.
void ApplyToolStates(wxToolBar* toolbar, const CActionListEditor& editor, bool scriptMode);
// Tool clicks, context menu, double-click, keys (Delete, Insert, wrapping
// Up and Down) and selection changes.
void BindListEvents(wxWindow* window, wxToolBar* toolbar, wxTreeCtrl* tree, CWxActionTree& adapter,
                    std::function<CActionListEditor&()> editor, std::function<void(int)> run,
                    std::function<void()> changed);

// The real dialogs, owned by the page's top-level window.
class CWxActionDialogs : public IActionEditorHost {
 public:
  explicit CWxActionDialogs(wxWindow* owner) : m_owner(owner) {}
  CActionProperty* RunInsertDialog(int command, const tagActionContext& context) override;
  bool RunEditDialog(CActionProperty* action, const tagActionContext& context) override;
  std::vector<CActionProperty*> RunChannelMacro(const tagActionContext& context,
                                                const std::string& digits) override;
  bool IsShiftDown() const override;
  bool HasMyDatabaseDevices() const override;
  void ShowActionMessage(const std::string& text) override;
  bool AskActionQuestion(const std::string& text) override;

 private:
  wxWindow* Parent() const;
  wxWindow* m_owner;
};

}  // namespace actionparts
