/*
 * Puts a wxTreeCtrl behind the handle-based tree interface of the action-list editor, builds the
 * tool bar and icons, and runs the modal dialogs that create or change actions. User input enters
 * through BindListEvents, which sends commands to the window's run callback and selection changes
 * to the editor. What the editor inserts or selects comes back through the tree adapter, whose
 * busy state stops those changes from being taken for user input. The tool table drives the bar,
 * its enabled states and the context menu alike. A window creates the bar and tree first, then the
 * adapter, and binds the events last.
 */
#include "ActionWindowParts.h"

#include <wx/dcmemory.h>
#include <wx/imaglist.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/toolbar.h>
#include <wx/utils.h>

#include <cstring>

#include "Utf8Text.h"
#include "database/core/EditorDB.h"
#include "dialogs/actions/ActionDialogsWx.h"
#include "dialogs/ircode/AliasDlg.h"
#include "dialogs/ircode/ChannelMacroDlg.h"
#include "dialogs/ircode/ExtenderDlgs.h"
#include "dialogs/ircode/IrCodeDialogs.h"
#include "dialogs/ircode/Rs232Dlg.h"
#include "dialogs/ircode/core/AliasTree.h"
#include "model/datamanager/DataManager.h"
#include "model/datamodel/ActionProperty.h"
#include "model/datamodel/AliasAction.h"
#include "model/datamodel/ButtonElement.h"
#include "model/datamodel/DeviceElement.h"
#include "model/datamodel/IrAction.h"
#include "model/datamodel/KeyElement.h"
#include "model/datamodel/PageElement.h"
#include "model/strings/StringTable.h"
#include "services/CommandIds.h"

namespace actionparts {

namespace {

using propertypages_text::U;
using propertypages_text::W;

// Handle 0 stands for "no item" in both directions: it becomes an invalid wxTreeItemId here, and H
// turns an invalid id back into 0.
wxTreeItemId I(ActionTreeItem h) { return wxTreeItemId(reinterpret_cast<void*>(h)); }
ActionTreeItem H(const wxTreeItemId& id) {
  return id.IsOk() ? reinterpret_cast<ActionTreeItem>(id.GetID()) : 0;
}

// The number kept with a tree item. The tree owns this object and deletes it with the item; -1
// means that no number has been set yet.
class CIndexData : public wxTreeItemData {
 public:
  explicit CIndexData(int v) : value(v) {}
  int value;
};

// The tool bar's commands in order, with the letters their pictures show
// and the texts of the list's context menu, which offers them all.
struct tagTool {
  int id;
  // UTF-8 text, so the arrows and the cross are written as escaped bytes and must go through W
  // before drawing.
  const char* letters;
  // Only the first tip of the tool: ApplyToolStates replaces it when the editor names another
  // text.
  const char* tip;
  // The part after \t only displays a key. The key itself has to be handled by an event handler,
  // as Del is in BindListEvents.
  const char* menu;
};
// An entry added here appears on the bar and in the context menu and has its state refreshed with
// no further code. The script toggle and ID_ACTION_DUPLICATE are not in the table, so they are
// handled separately beside the loops.
const tagTool kTools[] = {
    {ID_ACTION_INSERT_IRCODE, "IR", "Insert IR code", "Insert &IR code..."},
    {ID_ACTION_INSERT_DELAY, "D", "Insert delay", "Insert &delay..."},
    {ID_ACTION_INSERT_JUMP, "J", "Insert jump", "Insert &jump..."},
    {ID_ACTION_INSERT_ALIAS, "A", "Insert alias", "Insert &alias..."},
    {ID_ACTION_INSERT_SOUND, "S", "Insert sound", "Insert &sound..."},
    {ID_ACTION_INSERT_RELAY, "R", "Insert relay (needs an advanced extender)",
     "Insert &relay (needs an advanced extender)..."},
    {ID_ACTION_INSERT_RS232, "C", "Insert RS-232 command", "Insert RS-232 &command..."},
    {ID_ACTION_INSERT_POWERSENSE, "P", "Insert power sense (needs an advanced extender)",
     "Insert &power sense (needs an advanced extender)..."},
    {ID_ACTION_INSERT_SPECIAL, "X", "Insert special action", "Insert special actio&n..."},
    {ID_ACTION_INSERT_MACRO, "#", "Insert channel macro (F8)", "Insert c&hannel macro...\tF8"},
    {ID_ACTION_MOVE_UP, "\xE2\x86\x91", "Move up", "Move &up"},
    {ID_ACTION_MOVE_DOWN, "\xE2\x86\x93", "Move down", "Move do&wn"},
    {ID_ACTION_DELETE, "\xC3\x97", "Delete", "Dele&te\tDel"},
    {ID_ACTION_RESTORE, "\xE2\x86\xBA", "Restore the last deleted", "Rest&ore the last deleted"},
};

// Draws a 16x16 icon: a rounded box with white letters, crossed by a red line when invalid. An
// indented icon leaves its left 4 pixels white.
wxBitmap Picture(const char* letters, const wxColour& fill, bool invalid, bool indented) {
  wxBitmap bmp(16, 16, 24);
  wxMemoryDC dc(bmp);
  dc.SetBackground(*wxWHITE_BRUSH);
  dc.Clear();
  int left = indented ? 4 : 0;
  dc.SetBrush(wxBrush(fill));
  dc.SetPen(wxPen(fill.ChangeLightness(70)));
  dc.DrawRoundedRectangle(left, 1, 16 - left, 14, 3);
  // The length counts bytes, not characters: "S" gets the 8-point font, while "IR" and a
  // three-byte arrow get the 6-point one.
  wxFont font(wxFontInfo(std::strlen(letters) > 1 ? 6 : 8).Bold());
  dc.SetFont(font);
  dc.SetTextForeground(*wxWHITE);
  wxSize extent = dc.GetTextExtent(W(letters));
  // Centres the letters in the box, not in the whole bitmap. For text 6 pixels wide, x is 0 + (16
  // - 6) / 2 = 5 in a full box and 4 + (12 - 6) / 2 = 7 in an indented one.
  dc.DrawText(W(letters), left + (16 - left - extent.x) / 2, (16 - extent.y) / 2);
  if (invalid) {
    dc.SetPen(wxPen(*wxRED, 2));
    dc.DrawLine(1, 1, 15, 15);
  }
  // The bitmap must be released from the DC before it is handed on, as a bitmap still selected
  // into a DC may not be used elsewhere.
  dc.SelectObject(wxNullBitmap);
  return bmp;
}

}  // namespace

// ---------------------------------------------------------------- tree

CWxActionTree::CWxActionTree(wxTreeCtrl* tree) : m_tree(tree) {
  // A wx tree can have only one root, so an existing one is reused. The list's actions are its
  // direct children, and the hidden root makes them look like top-level rows.
  m_root = m_tree->GetRootItem();
  if (!m_root.IsOk()) m_root = m_tree->AddRoot("");
}

// Handle 0 for "after" puts the item first. The image is passed twice, for the normal and the
// selected state, and the item's number starts at -1. While Busy lives, the selection handler in
// BindListEvents ignores the tree's events.
ActionTreeItem CWxActionTree::InsertItem(ActionTreeItem after, const std::string& text, int image) {
  Busy busy(*this);
  wxTreeItemId id = after ? m_tree->InsertItem(m_root, I(after), W(text), image, image,
                                               new CIndexData(-1))
                          : m_tree->PrependItem(m_root, W(text), image, image, new CIndexData(-1));
  return H(id);
}

ActionTreeItem CWxActionTree::AppendItem(const std::string& text, int image) {
  Busy busy(*this);
  return H(m_tree->AppendItem(m_root, W(text), image, image, new CIndexData(-1)));
}

// Deleting the selected item can make the tree select a neighbour. Busy keeps that from reaching
// the editor as a choice of the user.
void CWxActionTree::DeleteItem(ActionTreeItem item) {
  Busy busy(*this);
  if (item) m_tree->Delete(I(item));
}

// Removes the children only. Deleting the root as well would leave m_root invalid for every later
// insert.
void CWxActionTree::DeleteAllItems() {
  Busy busy(*this);
  m_tree->DeleteChildren(m_root);
}

// The false keeps the count to direct children of the root, which are the rows of the list.
int CWxActionTree::GetCount() const {
  return static_cast<int>(m_tree->GetChildrenCount(m_root, false));
}

ActionTreeItem CWxActionTree::GetFirstItem() const {
  wxTreeItemIdValue cookie;
  return H(m_tree->GetFirstChild(m_root, cookie));
}

ActionTreeItem CWxActionTree::GetLastItem() const { return H(m_tree->GetLastChild(m_root)); }

ActionTreeItem CWxActionTree::GetNextItem(ActionTreeItem item) const {
  return item ? H(m_tree->GetNextSibling(I(item))) : 0;
}

ActionTreeItem CWxActionTree::GetPrevItem(ActionTreeItem item) const {
  return item ? H(m_tree->GetPrevSibling(I(item))) : 0;
}

// The static cast relies on the inserts above, which give each item a CIndexData. No item and an
// item without data both read as -1.
int CWxActionTree::GetItemData(ActionTreeItem item) const {
  auto* data = item ? static_cast<CIndexData*>(m_tree->GetItemData(I(item))) : nullptr;
  return data ? data->value : -1;
}

void CWxActionTree::SetItemData(ActionTreeItem item, int data) {
  if (auto* d = item ? static_cast<CIndexData*>(m_tree->GetItemData(I(item))) : nullptr)
    d->value = data;
}

std::string CWxActionTree::GetItemText(ActionTreeItem item) const {
  return item ? U(m_tree->GetItemText(I(item))) : std::string();
}

void CWxActionTree::SetItemText(ActionTreeItem item, const std::string& text) {
  if (item) m_tree->SetItemText(I(item), W(text));
}

int CWxActionTree::GetItemImage(ActionTreeItem item) const {
  return item ? m_tree->GetItemImage(I(item)) : -1;
}

// Sets both states; with the normal icon alone, a selected row would go on showing its old
// picture.
void CWxActionTree::SetItemImage(ActionTreeItem item, int image) {
  if (!item) return;
  m_tree->SetItemImage(I(item), image);
  m_tree->SetItemImage(I(item), image, wxTreeItemIcon_Selected);
}

ActionTreeItem CWxActionTree::GetSelection() const { return H(m_tree->GetSelection()); }

// Handle 0 clears the selection. Since the event is ignored while busy, code that selects this way
// must update the editor's own state itself.
void CWxActionTree::SelectItem(ActionTreeItem item) {
  Busy busy(*this);
  if (item)
    m_tree->SelectItem(I(item));
  else
    m_tree->UnselectAll();
}

void CWxActionTree::EnsureVisible(ActionTreeItem item) {
  if (item) m_tree->EnsureVisible(I(item));
}

void CWxActionTree::EnableTree(bool enable) { m_tree->Enable(enable); }
bool CWxActionTree::IsTreeEnabled() const { return m_tree->IsEnabled(); }
// Freeze and Thaw are counted, so each BeginBatch needs its EndBatch or the tree stays unpainted.
void CWxActionTree::BeginBatch() { m_tree->Freeze(); }
void CWxActionTree::EndBatch() { m_tree->Thaw(); }

// ---------------------------------------------------------------- controls

wxToolBar* CreateActionToolBar(wxWindow* parent) {
  // The name has to match actionctl::TOOLBAR, by which tests and help find the bar; the tree's
  // name below is tied to actionctl::TREE in the same way.
  auto* bar = new wxToolBar(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                            wxTB_HORIZONTAL | wxTB_FLAT | wxTB_NODIVIDER, "action_toolbar");
  bar->SetToolBitmapSize(wxSize(16, 16));
  const wxColour insertColour(40, 110, 180), editColour(90, 90, 90);
  for (const tagTool& t : kTools) {
    // Chooses the grey fill by a range of ids, so it depends on the numeric order of the commands
    // in CommandIds.h. An insert command numbered inside this range would be drawn as an edit
    // tool.
    bool edit = t.id >= ID_ACTION_MOVE_UP && t.id <= ID_ACTION_RESTORE;
    bar->AddTool(t.id, W(t.tip), Picture(t.letters, edit ? editColour : insertColour, false, false),
                 W(t.tip));
  }
  bar->AddSeparator();
  bar->AddCheckTool(ID_ACTION_SCRIPT_MODE, "Script",
                    Picture("{}", wxColour(150, 80, 20), false, false), wxNullBitmap,
                    "Use a script instead of the action list (F9)");
  // Must come after the last tool is added, since Realize is what lays out the tools added so far.
  bar->Realize();
  return bar;
}

wxTreeCtrl* CreateActionTreeCtrl(wxWindow* parent) {
  auto* tree = new wxTreeCtrl(parent, wxID_ANY, wxDefaultPosition, wxSize(-1, 200),
                              wxTR_HIDE_ROOT | wxTR_NO_LINES | wxTR_SINGLE | wxTR_NO_BUTTONS |
                                  wxTR_FULL_ROW_HIGHLIGHT,
                              wxDefaultValidator, "action_tree");
  // Icon order: sound, delay, IR, jump, alias, legacy, power sense, relay,
  // RS-232, special, database IR, in a block; then the same not valid.
  static const struct {
    const char* letters;
    wxColour colour;
    bool indented;
  } kinds[12] = {
      {"S", wxColour(130, 60, 160), false},  {"D", wxColour(60, 140, 60), false},
      {"IR", wxColour(40, 110, 180), false}, {"J", wxColour(200, 120, 20), false},
      {"A", wxColour(200, 150, 20), false},  {"L", wxColour(110, 110, 110), false},
      {"P", wxColour(180, 40, 40), false},   {"R", wxColour(20, 140, 140), false},
      {"C", wxColour(60, 60, 160), false},   {"X", wxColour(160, 60, 100), false},
      {"DB", wxColour(20, 90, 150), false},  {"\xC2\xB7", wxColour(110, 110, 160), true},
  };
  // A valid icon has its kind's position as index and the invalid one that position plus 12: IR is
  // 2 and 14, the indented dot 11 and 23. Image numbers passed to the tree adapter index this
  // list, so reordering the kinds changes what existing numbers show.
  auto* images = new wxImageList(16, 16, true, 24);
  for (int invalid = 0; invalid < 2; ++invalid)
    for (const auto& k : kinds) images->Add(Picture(k.letters, k.colour, invalid != 0, k.indented));
  // Assign, unlike SetImageList, hands the list to the tree, which deletes it.
  tree->AssignImageList(images);
  tree->SetIndent(4);
  return tree;
}

// Brings the bar in line with the editor. It has to run after anything that changes the selection,
// the list or the mode, as the bar keeps no link to them.
void ApplyToolStates(wxToolBar* toolbar, const CActionListEditor& editor, bool scriptMode) {
  for (const tagTool& t : kTools) {
    toolbar->EnableTool(t.id, editor.IsCommandEnabled(t.id));
    // The relay and power-sense tips tell why the tool is greyed.
    if (const int tip = editor.GetToolTipId(t.id)) {
      // A tip id of 0 leaves the present tip alone. The comparison avoids setting the same text
      // again on each refresh.
      const wxString text = W(LoadStringById(tip));
      if (toolbar->GetToolShortHelp(t.id) != text) toolbar->SetToolShortHelp(t.id, text);
    }
  }
  toolbar->EnableTool(ID_ACTION_SCRIPT_MODE, editor.IsCommandEnabled(ID_ACTION_SCRIPT_MODE));
  // A click flips the check tool by itself, so its state is set from the real mode here, which
  // also puts it back if the switch did not happen. ToggleTool sends no tool event, so the command
  // does not run again.
  toolbar->ToggleTool(ID_ACTION_SCRIPT_MODE, scriptMode);
}

void BindListEvents(wxWindow* window, wxToolBar* toolbar, wxTreeCtrl* tree, CWxActionTree& adapter,
                    std::function<CActionListEditor&()> editor, std::function<void(int)> run,
                    std::function<void()> changed) {
  // The callbacks are captured by value because the parameters end with this call. The adapter is
  // captured by reference below and must stay valid for as long as the tree can send selection
  // events.
  toolbar->Bind(wxEVT_TOOL, [run](wxCommandEvent& e) { run(e.GetId()); });
  tree->Bind(wxEVT_TREE_SEL_CHANGED, [&adapter, editor, changed](wxTreeEvent&) {
    if (adapter.IsBusy()) return;
    // The editor is fetched through the callback at each event rather than kept, so the handler
    // works on the one the page gives at that moment.
    editor().OnSelectionChanged();
    changed();
  });
  tree->Bind(wxEVT_TREE_ITEM_ACTIVATED, [editor, changed](wxTreeEvent&) {
    editor().EditSelected();
    changed();
  });
  // A key handled here returns without Skip, which keeps the tree from also acting on it. Up and
  // Down fall through to Skip when the editor declines them, and the tree then moves the selection
  // as usual.
  tree->Bind(wxEVT_TREE_KEY_DOWN, [editor, run, changed](wxTreeEvent& e) {
    int key = e.GetKeyCode();
    if (key == WXK_DELETE) {
      run(ID_ACTION_DELETE);
      return;
    }
    if (key == WXK_INSERT) {
      run(ID_ACTION_DUPLICATE);
      return;
    }
    // Handled here, the tree does not move the selection itself.
    if (key == WXK_UP && editor().OnKeyUp()) {
      changed();
      return;
    }
    if (key == WXK_DOWN && editor().OnKeyDown()) {
      changed();
      return;
    }
    e.Skip();
  });
  // The context menu beside the item it is for (a click gives the point, the
  // menu key and Shift+F10 the item's place): every command of the tool bar,
  // which the keyboard does not reach, is in it.
  auto showMenu = [window, tree, editor, run, toolbar](wxPoint treePoint) {
    // Brings the editor up to date with the tree's selection first, because the enabled states
    // asked for below depend on it.
    editor().OnSelectionChanged();
    wxMenu menu;
    // The toolkit takes menu item ids below 0x7FFF only: the items carry
    // the commands as menu ids.
    const int script = CommandToMenuId(ID_ACTION_SCRIPT_MODE);
    menu.AppendCheckItem(script, "Use a script instead of the action &list\tF9");
    menu.Check(script, toolbar->GetToolState(ID_ACTION_SCRIPT_MODE));
    menu.Enable(script, editor().IsCommandEnabled(ID_ACTION_SCRIPT_MODE));
    menu.AppendSeparator();
    for (const tagTool& t : kTools) menu.Append(CommandToMenuId(t.id), W(t.menu));
    menu.Append(CommandToMenuId(ID_ACTION_DUPLICATE), "Duplicat&e\tIns");
    for (const tagTool& t : kTools)
      menu.Enable(CommandToMenuId(t.id), editor().IsCommandEnabled(t.id));
    menu.Enable(CommandToMenuId(ID_ACTION_DUPLICATE),
                editor().IsCommandEnabled(ID_ACTION_DUPLICATE));
    // The menu is opened by the window, so the point is converted from the tree's coordinates by
    // way of the screen. With the tree's client area at (4, 30) in the window, (10, 20) becomes
    // (14, 50).
    const wxPoint at = window->ScreenToClient(tree->ClientToScreen(treePoint));
    // Waits for the choice and returns its id instead of sending a menu event. The command
    // therefore runs after the menu has closed, and a dialog it opens does not compete with the
    // menu.
    const int chosen = window->GetPopupMenuSelectionFromUser(menu, at);
    // A dismissed menu gives wxID_NONE, and an id that maps to command 0 is ignored too.
    if (chosen != wxID_NONE && MenuIdToCommand(chosen)) run(MenuIdToCommand(chosen));
  };
  // From the keyboard: the left end of the selected item's text, half way
  // down (where the menu key puts it too).
  auto itemPoint = [tree]() {
    wxRect rect;
    const wxTreeItemId item = tree->GetSelection();
    // With nothing selected, or the item scrolled out of view, the menu opens at the tree's top
    // left corner. Otherwise a row at y 40 with height 18 gives y 49.
    if (!item.IsOk() || !tree->GetBoundingRect(item, rect, true)) return wxPoint(0, 0);
    return wxPoint(rect.x, rect.y + rect.height / 2);
  };
  tree->Bind(wxEVT_TREE_ITEM_MENU, [tree, showMenu, itemPoint](wxTreeEvent& e) {
    // Selects the item under the pointer first, so the menu's commands apply to that row and not
    // to the one selected before. This call bypasses the adapter, so it counts as a user's
    // selection.
    if (e.GetItem().IsOk()) tree->SelectItem(e.GetItem());
    const wxPoint at = e.GetPoint();
    showMenu(at == wxDefaultPosition ? itemPoint() : at);
  });
  tree->Bind(wxEVT_KEY_DOWN, [showMenu, itemPoint](wxKeyEvent& e) {
    // Compares the whole modifier state: Ctrl+Shift+F10 is not taken. Other keys must be skipped,
    // or the tree would lose its own keyboard handling.
    if (e.GetKeyCode() == WXK_F10 && e.GetModifiers() == wxMOD_SHIFT) {
      showMenu(itemPoint());
      return;
    }
    e.Skip();
  });
}

// ---------------------------------------------------------------- dialogs

namespace {
// The element a jump or alias dialog starts from: the button; on the
// hard-keys page the selected page or device (jump) or the key (alias).
CDataElement* AliasContext(const tagActionContext& c, bool jump) {
  // The first match wins and may be null. Without a button, an alias gets the key even if that is
  // null, while a jump takes the page if there is one and the device otherwise.
  if (c.button) return c.button;
  if (!jump) return c.key;
  if (c.page) return c.page;
  return c.device;
}
}  // namespace

wxWindow* CWxActionDialogs::Parent() const { return wxGetTopLevelParent(m_owner); }

// The dialog runs before the manager creates the action, so cancelling returns null and leaves no
// unused action behind. Null also comes back without a manager or for a command with no case here;
// channel macros yield several actions and go through RunChannelMacro.
CActionProperty* CWxActionDialogs::RunInsertDialog(int command, const tagActionContext& c) {
  wxWindow* parent = Parent();
  CDataManager* m = c.manager;
  if (!m) return nullptr;
  switch (command) {
    case ID_ACTION_INSERT_IRCODE: {
      CAddIRCodeDBDlg dlg(parent);
      if (dlg.ShowModal() != wxID_OK) return nullptr;
      CIrAction* a = m->CreateIrAction();
      dlg.StoreToAction(a);
      return a;
    }
    case ID_ACTION_INSERT_DELAY: {
      CAddDelayDlg dlg(parent);
      if (dlg.ShowModal() != wxID_OK) return nullptr;
      CDelayAction* a = m->CreateDelayAction();
      dlg.StoreToAction(a);
      return a;
    }
    case ID_ACTION_INSERT_JUMP:
    case ID_ACTION_INSERT_ALIAS: {
      // Jumps and aliases share one dialog and one action class. The mode given here decides what
      // the dialog offers and which element it starts from.
      bool jump = command == ID_ACTION_INSERT_JUMP;
      CCreateAliasDlg dlg(jump ? ircode::ALIASMODE_JUMP : ircode::ALIASMODE_ALIAS, m,
                          AliasContext(c, jump), parent);
      if (dlg.ShowModal() != wxID_OK) return nullptr;
      CAliasAction* a = m->CreateAliasAction();
      dlg.StoreToAction(a);
      return a;
    }
    case ID_ACTION_INSERT_SOUND: {
      CAddSoundDlg dlg(parent);
      if (dlg.ShowModal() != wxID_OK) return nullptr;
      CSoundAction* a = m->CreateSoundAction();
      dlg.StoreToAction(a);
      return a;
    }
    case ID_ACTION_INSERT_RS232: {
      CAddRs232Dlg dlg(m, parent);
      if (dlg.ShowModal() != wxID_OK) return nullptr;
      CRs232Action* a = m->CreateRs232Action();
      dlg.StoreToAction(a);
      return a;
    }
    case ID_ACTION_INSERT_RELAY: {
      CAddRelayDlg dlg(m, parent);
      if (dlg.ShowModal() == wxID_CANCEL) return nullptr;
      CRelayAction* a = m->CreateRelayAction();
      dlg.StoreToAction(a);
      return a;
    }
    case ID_ACTION_INSERT_SPECIAL: {
      CSpecialActionDlg dlg(parent);
      if (dlg.ShowModal() != wxID_OK) return nullptr;
      CSpecialAction* a = m->CreateSpecialAction();
      dlg.StoreToAction(a);
      return a;
    }
    case ID_ACTION_INSERT_POWERSENSE: {
      CAddPowerSenseDlg dlg(c.device, parent);
      if (dlg.ShowModal() != wxID_OK) return nullptr;
      CPowerSenseAction* a = m->CreatePowerSenseAction();
      dlg.StoreToAction(a);
      return a;
    }
    default:
      return nullptr;
  }
}

// Loads the dialog from the action and, on OK, writes back into the same object. True tells the
// caller that this was done; on cancel or an unlisted kind nothing is stored. The action must not
// be null, and its kind must match its class because the casts are unchecked.
bool CWxActionDialogs::RunEditDialog(CActionProperty* action, const tagActionContext& c) {
  wxWindow* parent = Parent();
  switch (action->GetKind()) {
    case ACTION_DELAY: {
      CAddDelayDlg dlg(parent);
      dlg.LoadFromAction(static_cast<CDelayAction*>(action));
      if (dlg.ShowModal() != wxID_OK) return false;
      dlg.StoreToAction(static_cast<CDelayAction*>(action));
      return true;
    }
    case ACTION_IRCODE: {
      CAddIRCodeDBDlg dlg(parent);
      dlg.LoadFromAction(static_cast<CIrAction*>(action));
      if (dlg.ShowModal() != wxID_OK) return false;
      dlg.StoreToAction(static_cast<CIrAction*>(action));
      return true;
    }
    case ACTION_ALIAS: {
      auto* alias = static_cast<CAliasAction*>(action);
      // No command tells the two apart when editing, so the stored type does: 1 opens the dialog
      // as a jump, other values as an alias.
      bool jump = alias->GetAliasType() == 1;
      CCreateAliasDlg dlg(jump ? ircode::ALIASMODE_JUMP : ircode::ALIASMODE_ALIAS, c.manager,
                          AliasContext(c, jump), parent);
      dlg.LoadFromAction(alias);
      if (dlg.ShowModal() != wxID_OK) return false;
      dlg.StoreToAction(alias);
      return true;
    }
    case ACTION_SOUND: {
      CAddSoundDlg dlg(parent);
      dlg.LoadFromAction(static_cast<CSoundAction*>(action));
      if (dlg.ShowModal() != wxID_OK) return false;
      dlg.StoreToAction(static_cast<CSoundAction*>(action));
      return true;
    }
    case ACTION_POWERSENSE: {
      CAddPowerSenseDlg dlg(c.device, parent);
      dlg.LoadFromAction(static_cast<CPowerSenseAction*>(action));
      if (dlg.ShowModal() != wxID_OK) return false;
      dlg.StoreToAction(static_cast<CPowerSenseAction*>(action));
      return true;
    }
    case ACTION_RELAY: {
      CAddRelayDlg dlg(c.manager, parent);
      dlg.LoadFromAction(static_cast<CRelayAction*>(action));
      if (dlg.ShowModal() != wxID_OK) return false;
      dlg.StoreToAction(static_cast<CRelayAction*>(action));
      return true;
    }
    case ACTION_RS232: {
      CAddRs232Dlg dlg(c.manager, parent);
      dlg.LoadFromAction(static_cast<CRs232Action*>(action));
      if (dlg.ShowModal() != wxID_OK) return false;
      dlg.StoreToAction(static_cast<CRs232Action*>(action));
      return true;
    }
    case ACTION_SPECIAL: {
      CSpecialActionDlg dlg(parent);
      dlg.LoadFromAction(static_cast<CSpecialAction*>(action));
      if (dlg.ShowModal() != wxID_OK) return false;
      dlg.StoreToAction(static_cast<CSpecialAction*>(action));
      return true;
    }
    default:
      return false;
  }
}

// Fills the dialog with the given digits and returns the actions it builds. An empty result covers
// a missing manager and a cancelled dialog alike.
std::vector<CActionProperty*> CWxActionDialogs::RunChannelMacro(const tagActionContext& c,
                                                                const std::string& digits) {
  std::vector<CActionProperty*> actions;
  if (!c.manager) return actions;
  CAddChannelMacroDlg dlg(c.manager, Parent());
  dlg.SetDigits(digits);
  if (dlg.ShowModal() == wxID_OK) dlg.GetActions(actions);
  return actions;
}

// Reads the key at the moment of the call, not as it was when the current event was sent.
bool CWxActionDialogs::IsShiftDown() const { return wxGetKeyState(WXK_SHIFT); }

// A null database or an exception while opening or counting counts as having no devices, so
// callers need no error handling of their own.
bool CWxActionDialogs::HasMyDatabaseDevices() const {
  try {
    irdb::CEditorDB* db = irdb::CEditorDB::GetInstance(false);
    return db && db->GetDeviceCount(true) > 0;
  } catch (...) {
    return false;
  }
}

void CWxActionDialogs::ShowActionMessage(const std::string& text) {
  wxMessageBox(W(text), "Actions", wxOK | wxICON_INFORMATION, Parent());
}

bool CWxActionDialogs::AskActionQuestion(const std::string& text) {
  return wxMessageBox(W(text), "Actions", wxYES_NO | wxICON_EXCLAMATION, Parent()) == wxYES;
}

}  // namespace actionparts
