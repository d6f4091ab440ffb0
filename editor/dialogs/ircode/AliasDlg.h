// The jump and alias dialog: the target of a jump (a page) or of an alias
// (a button or a key) chosen from a tree of the configuration
// (core/AliasTree).
#pragma once

#include <wx/dialog.h>
#include <wx/treectrl.h>

#include "core/AliasTree.h"

class CAliasAction;
class CDataElement;
class CDataManager;

enum : int { IDC_ALIAS_TREE = 1154, IDC_ALIAS_LABEL = 1222 };

class CCreateAliasDlg : public wxDialog {
 public:
  CCreateAliasDlg(int mode, CDataManager* manager, CDataElement* current, wxWindow* parent = nullptr);
  void LoadFromAction(CAliasAction* action);
  void StoreToAction(CAliasAction* action);
  int ShowModal() override;

  int GetAliasKind() const { return m_kind; }
  const ircode::tagAliasTargets& GetTargets() const { return m_targets; }
  wxTreeCtrl* GetTree() const { return m_tree; }

 private:
  void BuildTree();
  bool TakeSelection();
  void OnOK(wxCommandEvent& event);
  void OnActivated(wxTreeEvent& event);

  wxTreeCtrl* m_tree = nullptr;
  int m_mode;
  int m_kind;
  CDataManager* m_manager;
  CDataElement* m_current;
  ircode::tagAliasTargets m_targets;
};
