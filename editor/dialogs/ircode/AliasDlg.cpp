/*
 * Lets the user pick the target of a jump or alias from a tree and copies it between the dialog
 * and a CAliasAction. The usual order is LoadFromAction for an existing action, ShowModal, then
 * StoreToAction once that returned wxID_OK. m_targets and m_kind carry the choice through these
 * steps: they decide which tree item is preselected, TakeSelection replaces them when a choice is
 * accepted, and StoreToAction writes them out. The data manager supplies the tree and remembers
 * the last accepted target, which a new action starts from.
 */
#include "AliasDlg.h"

#include <wx/artprov.h>
#include <wx/button.h>
#include <wx/imaglist.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "codepage/include/codepage/WxCodePage.h"
#include "model/datamanager/DataManager.h"
#include "model/datamodel/AliasAction.h"
#include "model/datamodel/Enumerations.h"

using namespace ircode;

namespace {

// Ties a tree item to its model element. The tree control deletes this object along with the item,
// but the element itself is not owned and has to outlive the tree's use of it.
class CElementData : public wxTreeItemData {
 public:
  explicit CElementData(CDataElement* element) : element(element) {}
  CDataElement* element;
};

// Adds the items depth first, each parent before its children because AppendItem needs the
// parent's id. The chosen id is passed by reference through the whole recursion; if several items
// are marked, the last one visited wins, and if none is, it stays invalid.
void AddItems(wxTreeCtrl* tree, const wxTreeItemId& parent,
              const std::vector<tagAliasTreeItem>& items, wxTreeItemId& chosen) {
  for (const auto& item : items) {
    const wxTreeItemId id = tree->AppendItem(parent, codepage::ToWx(item.text), item.icon,
                                             item.icon, new CElementData(item.element));
    if (item.expandAndSelect) chosen = id;
    AddItems(tree, id, item.children, chosen);
  }
}

}  // namespace

// A jump has one possible kind, so m_kind is fixed at once. In alias mode it starts at -1, meaning
// neither key nor button yet, and StoreToAction writes nothing until LoadFromAction or
// TakeSelection has set it.
CCreateAliasDlg::CCreateAliasDlg(int mode, CDataManager* manager, CDataElement* current,
                                 wxWindow* parent)
    : wxDialog(parent, wxID_ANY, mode == ALIASMODE_JUMP ? "Jump" : "Alias", wxDefaultPosition,
               wxDefaultSize, wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_mode(mode),
      m_kind(mode == ALIASMODE_JUMP ? ALIAS_JUMP : -1),
      m_manager(manager),
      m_current(current) {
  auto* top = new wxBoxSizer(wxVERTICAL);
  top->Add(new wxStaticText(this, IDC_ALIAS_LABEL,
                            mode == ALIASMODE_JUMP ? "Choose the page to jump to:"
                                                   : "Choose the button or key to play:"),
           0, wxALL, 8);
  m_tree = new wxTreeCtrl(this, IDC_ALIAS_TREE, wxDefaultPosition, wxSize(320, 360),
                          wxTR_DEFAULT_STYLE | wxTR_HIDE_ROOT | wxTR_SINGLE);
  top->Add(m_tree, 1, wxEXPAND | wxLEFT | wxRIGHT, 8);
  // Icons 0 to 13: home, device, hidden device, home page, hidden page,
  // page, button, this button, key, this key, and the special devices.
  auto* icons = new wxImageList(16, 16);
  const wxArtID art[] = {wxART_GO_HOME,     wxART_HARDDISK, wxART_MISSING_IMAGE, wxART_GO_HOME,
                         wxART_MISSING_IMAGE, wxART_NORMAL_FILE, wxART_TICK_MARK, wxART_TIP,
                         wxART_EXECUTABLE_FILE, wxART_TIP, wxART_CDROM, wxART_HARDDISK,
                         wxART_REMOVABLE, wxART_FLOPPY};
  // The position in the array is the icon number the tree items carry, so the order must match
  // item.icon.
  for (const wxArtID& id : art) icons->Add(wxArtProvider::GetBitmap(id, wxART_OTHER, wxSize(16, 16)));
  // AssignImageList, unlike SetImageList, hands the list to the tree, which deletes it.
  m_tree->AssignImageList(icons);
  top->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 8);
  SetSizerAndFit(top);
  Bind(wxEVT_BUTTON, &CCreateAliasDlg::OnOK, this, wxID_OK);
  m_tree->Bind(wxEVT_TREE_ITEM_ACTIVATED, &CCreateAliasDlg::OnActivated, this);
}

// Takes over the target only when the action's type fits the mode of the dialog. Otherwise
// m_targets stays as it was, and with no device in it ShowModal falls back to the last used
// target.
void CCreateAliasDlg::LoadFromAction(CAliasAction* action) {
  const int type = action->GetAliasType();
  if (m_mode == ALIASMODE_JUMP && type == ALIAS_JUMP) {
    m_targets.device = action->GetTargetDevice();
    m_targets.page = action->GetTargetPage();
  } else if (m_mode == ALIASMODE_ALIAS && type == ALIAS_KEY) {
    m_targets.device = action->GetTargetDevice();
    m_targets.key = action->GetKey();
    m_kind = ALIAS_KEY;
  } else if (m_mode == ALIASMODE_ALIAS && type == ALIAS_BUTTON) {
    m_targets.device = action->GetTargetDevice();
    m_targets.page = action->GetTargetPage();
    m_targets.button = action->GetButton();
    m_kind = ALIAS_BUTTON;
  }
}

// Writes type and target together, or leaves the action untouched when the kind does not fit the
// mode or the target pointer is null. The device is not written separately.
void CCreateAliasDlg::StoreToAction(CAliasAction* action) {
  if (m_mode == ALIASMODE_JUMP && m_kind == ALIAS_JUMP && m_targets.page) {
    action->SetAliasType(ALIAS_JUMP);
    action->SetPage(m_targets.page);
  } else if (m_mode == ALIASMODE_ALIAS && m_kind == ALIAS_KEY && m_targets.key) {
    action->SetAliasType(ALIAS_KEY);
    action->SetKey(m_targets.key);
  } else if (m_mode == ALIASMODE_ALIAS && m_kind == ALIAS_BUTTON && m_targets.button) {
    action->SetAliasType(ALIAS_BUTTON);
    action->SetButton(m_targets.button);
  }
}

int CCreateAliasDlg::ShowModal() {
  // An empty device is the sign that LoadFromAction brought no target. The getters fill m_targets
  // in place but leave m_kind alone, so in alias mode a remembered target is just a preselection
  // until the user confirms it.
  if (!m_targets.device && m_manager) {
    // A new alias opens on the target chosen last in this configuration.
    if (m_mode == ALIASMODE_JUMP)
      m_manager->GetLastJumpTarget(m_targets.device, m_targets.page);
    else
      m_manager->GetLastAliasTarget(m_targets.device, m_targets.page, m_targets.key,
                                    m_targets.button);
  }
  // Has to follow the step above, because the tree marks its preselected item from m_targets.
  BuildTree();
  return wxDialog::ShowModal();
}

void CCreateAliasDlg::BuildTree() {
  // Starting from an empty tree keeps a second ShowModal from adding the items twice. The root is
  // hidden and serves as the parent of the top level.
  m_tree->DeleteAllItems();
  const wxTreeItemId root = m_tree->AddRoot("");
  if (!m_manager) return;
  wxTreeItemId chosen;
  AddItems(m_tree, root, BuildAliasTree(*m_manager, m_mode, m_current, m_targets), chosen);
  // Without a matching target nothing is expanded or selected here.
  if (chosen.IsOk()) {
    m_tree->EnsureVisible(chosen);
    m_tree->Expand(chosen);
    m_tree->SelectItem(chosen);
  }
}

// Turns the selected item into the dialog's result and tells the caller whether the dialog may
// close. OK and a double click both go through here, so they apply the same checks.
bool CCreateAliasDlg::TakeSelection() {
  const wxTreeItemId selected = m_tree->GetSelection();
  // The cast holds because AddItems gives each item it appends a CElementData. No selection, or an
  // item without data such as the root, ends up as a null element, which ChooseAliasTarget then
  // has to judge.
  auto* data = selected.IsOk() ? static_cast<CElementData*>(m_tree->GetItemData(selected)) : nullptr;
  const tagAliasChoice choice = ChooseAliasTarget(m_mode, data ? data->element : nullptr, m_current);
  // A refused choice shows the reason and keeps the dialog open, with m_kind and m_targets
  // unchanged.
  if (!choice.accepted) {
    wxMessageBox(choice.message, GetTitle(), wxOK | wxICON_EXCLAMATION, this);
    return false;
  }
  m_kind = choice.kind;
  m_targets = choice.targets;
  // Remembered after acceptance, so refused or cancelled choices do not become the next starting
  // point.
  if (m_manager) {
    if (m_mode == ALIASMODE_JUMP)
      m_manager->SetLastJumpTarget(m_targets.device, m_targets.page);
    else
      m_manager->SetLastAliasTarget(m_targets.device, m_targets.page, m_targets.key,
                                    m_targets.button);
  }
  return true;
}

void CCreateAliasDlg::OnOK(wxCommandEvent&) {
  if (TakeSelection()) EndModal(wxID_OK);
}

void CCreateAliasDlg::OnActivated(wxTreeEvent& event) {
  // A double click on an item without children is OK.
  if (m_tree->ItemHasChildren(event.GetItem())) {
    // Skip lets the tree do its own handling of the item, such as opening or closing the branch.
    event.Skip();
    return;
  }
  if (TakeSelection()) EndModal(wxID_OK);
}
