/*
 * Connects a wx tree control to the device view in both directions. The view changes rows through
 * CWxTreeAdapter, while the window's event handlers pass clicks, keys, menu commands and drags on
 * to the view. A counter in the adapter is raised during the view's own changes, and the selection
 * and expansion handlers ignore events that arrive meanwhile, so a change does not echo back. Menu
 * ids are translated on the way out to wx and on the way back. The view is filled last in the
 * constructor and detached in the destructor while the control still exists.
 */
#include "DeviceTreeWindow.h"

#include <wx/button.h>
#include <wx/dcmemory.h>
#include <wx/dialog.h>
#include <wx/mdi.h>
#include <wx/msgdlg.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#if KP_TREE_HAS_DATABASE
#include "DeviceDbRecord.h"
#endif
#include "codepage/include/codepage/WxCodePage.h"
#ifdef KP_TREE_HAS_IRCODE_DIALOGS
#include "database/core/EditorDB.h"
#include "dialogs/ircode/DeviceDialogs.h"
#endif
#include "model/datamanager/DataManager.h"
#include "model/datamodel/DeviceElement.h"

namespace {

// Ties a row to its data element. The control owns this object and deletes it with the row; the
// element is only pointed to and is not deleted here.
class CItemData : public wxTreeItemData {
 public:
  explicit CItemData(CDataElement* element) : m_element(element) {}
  CDataElement* m_element;
};

// Counts the tree's own changes so that the control's selection events
// of that time are told from the user's.
class CProgrammatic {
 public:
  // A count and not a flag, because guards nest: Collapse holds one while the SelectItem it calls
  // takes another, so the counter goes 0, 1, 2 and back to 0.
  explicit CProgrammatic(int& counter) : m_counter(counter) { ++m_counter; }
  ~CProgrammatic() { --m_counter; }
  CProgrammatic(const CProgrammatic&) = delete;
  CProgrammatic& operator=(const CProgrammatic&) = delete;

 private:
  int& m_counter;
};

// Decides which ids the window offers to the view; the handlers skip the rest so that parent
// windows can take them. Undo and redo are not listed, so they pass on although WxIdToTreeCommand
// translates them.
bool IsTreeCommand(int id) {
  switch (id) {
    case ID_EDIT_COPY:
    case ID_EDIT_CUT:
    case ID_EDIT_PASTE:
    case ID_EDIT_DELETE:
    case ID_DEVICE_SETTINGS:
    case ID_HIDE_DEVICE:
    case ID_HIDE_PAGE:
    case ID_EDIT_ACTIONS:
    case ID_MOVE_DOWN:
    case ID_MOVE_UP:
    case ID_INSERT_DEVICE:
    case ID_INSERT_PAGE:
    case ID_COLLAPSE_ALL:
    case ID_EXPAND_ALL:
    case ID_SHOW_ALL_PAGES:
    case ID_SHOW_PAGE:
    case ID_PROPERTIES_WINDOW:
    case ID_EXPAND_TOGGLE:
    case ID_SELECT_NEXT_WRAPPING:
    case ID_INSERT_ESCIENT:
    case ID_INSERT_LUTRON:
    case ID_SAVE_TO_MYDB:
    case ID_SHOW_DEVICE_FUNCTIONS:
    case ID_SIMULATOR:
    case ID_INSERT_IMERGE:
    case ID_INSERT_WMCE:
      return true;
    default:
      return false;
  }
}

// Commands shown with a check mark. Menu building and state updates both ask here, because wx
// allows Check only on items that were created checkable.
bool IsCheckCommand(int id) {
  return id == ID_HIDE_DEVICE || id == ID_HIDE_PAGE || id == ID_PROPERTIES_WINDOW;
}

// Reads the keyboard as it is at the moment of the call. OnBeginDrag hands this function to
// tagKeyModifiers::Update, so the modifiers are those held when the drag starts.
bool KeyDown(tagKeyModifiers::Key key) {
  switch (key) {
    case tagKeyModifiers::KEY_SHIFT:
      return wxGetKeyState(WXK_SHIFT);
    case tagKeyModifiers::KEY_ALT:
      return wxGetKeyState(WXK_ALT);
    case tagKeyModifiers::KEY_CONTROL:
      return wxGetKeyState(WXK_CONTROL);
  }
  return false;
}

}  // namespace

// ---------------------------------------------------------------- adapter

CWxTreeAdapter::CWxTreeAdapter(wxTreeCtrl* tree) : m_tree(tree) {
  // wx allows a single root, so an invisible one carries all top-level rows. The control must
  // already be constructed here, which holds because it is the window's base class and the adapter
  // is a member.
  m_root = m_tree->AddRoot(wxEmptyString);
}

wxString CWxTreeAdapter::ToDisplay(const std::string& text) const { return codepage::ToWx(text); }

std::string CWxTreeAdapter::FromDisplay(const wxString& text) const {
  // Takes the bytes without looking at whether the conversion succeeded; ChooseDeviceModel tests
  // ok() itself before it relies on this.
  return codepage::FromWx(text).bytes;
}

TreeItem CWxTreeAdapter::InsertItem(TreeItem parent, TreeItem after, const std::string& text,
                                    int image, CDataElement* data) {
  CProgrammatic guard(m_programmatic);
  // With no row to follow, position 0 makes the new row the first child. The image is given twice,
  // for the normal and the selected state, so selecting a row does not change its picture.
  wxTreeItemId id = after ? m_tree->InsertItem(Parent(parent), ToId(after), ToDisplay(text), image,
                                               image, new CItemData(data))
                          : m_tree->InsertItem(Parent(parent), 0, ToDisplay(text), image, image,
                                               new CItemData(data));
  return ToItem(id);
}

TreeItem CWxTreeAdapter::AppendItem(TreeItem parent, const std::string& text, int image,
                                    CDataElement* data) {
  CProgrammatic guard(m_programmatic);
  return ToItem(
      m_tree->AppendItem(Parent(parent), ToDisplay(text), image, image, new CItemData(data)));
}

void CWxTreeAdapter::DeleteItem(TreeItem item) {
  if (!item) return;
  CProgrammatic guard(m_programmatic);
  // Walks up from the highlighted row. If a highlighted page lies under the device being deleted,
  // the second step finds the device and the highlight is forgotten, since its handle would
  // otherwise outlive the row.
  for (TreeItem d = m_drop; d; d = GetParent(d))
    if (d == item) {
      m_drop = 0;
      break;
    }
  m_tree->Delete(ToId(item));
}

void CWxTreeAdapter::DeleteAllItems() {
  CProgrammatic guard(m_programmatic);
  // Forgotten without telling the control, because the highlighted row goes away with the others.
  m_drop = 0;
  m_tree->DeleteAllItems();
  // The hidden root was deleted too, so m_root must be renewed before the next insertion at top
  // level.
  m_root = m_tree->AddRoot(wxEmptyString);
}

TreeItem CWxTreeAdapter::GetParent(TreeItem item) const {
  if (!item) return 0;
  wxTreeItemId parent = m_tree->GetItemParent(ToId(item));
  // The hidden root is reported as 0, the same as no parent. Loops that climb with GetParent
  // therefore end at a top-level row and never see the root.
  return parent.IsOk() && parent != m_root ? ToItem(parent) : 0;
}

TreeItem CWxTreeAdapter::GetFirstChild(TreeItem parent) const {
  wxTreeItemIdValue cookie;
  // Parent maps 0 to the hidden root, so asking for the first child of 0 gives the first top-level
  // row.
  wxTreeItemId id = m_tree->GetFirstChild(Parent(parent), cookie);
  return id.IsOk() ? ToItem(id) : 0;
}

TreeItem CWxTreeAdapter::GetLastChild(TreeItem parent) const {
  wxTreeItemId id = m_tree->GetLastChild(Parent(parent));
  return id.IsOk() ? ToItem(id) : 0;
}

TreeItem CWxTreeAdapter::GetNextSibling(TreeItem item) const {
  if (!item) return 0;
  wxTreeItemId id = m_tree->GetNextSibling(ToId(item));
  return id.IsOk() ? ToItem(id) : 0;
}

TreeItem CWxTreeAdapter::GetPrevSibling(TreeItem item) const {
  if (!item) return 0;
  wxTreeItemId id = m_tree->GetPrevSibling(ToId(item));
  return id.IsOk() ? ToItem(id) : 0;
}

CDataElement* CWxTreeAdapter::GetItemData(TreeItem item) const {
  if (!item) return nullptr;
  auto* data = static_cast<CItemData*>(m_tree->GetItemData(ToId(item)));
  // Rows without attached data, such as the hidden root, give null.
  return data ? data->m_element : nullptr;
}

std::string CWxTreeAdapter::GetItemText(TreeItem item) const {
  return item ? FromDisplay(m_tree->GetItemText(ToId(item))) : std::string();
}

void CWxTreeAdapter::SetItemText(TreeItem item, const std::string& text) {
  if (item) m_tree->SetItemText(ToId(item), ToDisplay(text));
}

int CWxTreeAdapter::GetItemImage(TreeItem item) const {
  return item ? m_tree->GetItemImage(ToId(item)) : -1;
}

void CWxTreeAdapter::SetItemImage(TreeItem item, int image) {
  if (!item) return;
  // Both states are set, to match the insertion; setting only the normal one would leave the old
  // picture on the selected row.
  m_tree->SetItemImage(ToId(item), image, wxTreeItemIcon_Normal);
  m_tree->SetItemImage(ToId(item), image, wxTreeItemIcon_Selected);
}

bool CWxTreeAdapter::IsExpanded(TreeItem item) const {
  return item && m_tree->IsExpanded(ToId(item));
}

void CWxTreeAdapter::Expand(TreeItem item) {
  CProgrammatic guard(m_programmatic);
  if (item) m_tree->Expand(ToId(item));
}

void CWxTreeAdapter::Collapse(TreeItem item) {
  if (!item) return;
  CProgrammatic guard(m_programmatic);
  bool caretInside = false;
  // Starts at the parent of the selection, so a caret on the collapsed item itself does not count
  // as inside. This must be found out before the collapse, which may clear the selection.
  for (TreeItem p = GetParent(GetSelection()); p; p = GetParent(p))
    if (p == item) caretInside = true;
  m_tree->Collapse(ToId(item));
  // The control drops a selection hidden by the collapse; the caret moves
  // to the collapsed item instead, so that something stays selected.
  if (caretInside && GetSelection() != item) SelectItem(item);
}

TreeItem CWxTreeAdapter::GetSelection() const {
  wxTreeItemId id = m_tree->GetSelection();
  // The hidden root never counts as a selection, so callers get either a visible kind of row or 0.
  return id.IsOk() && id != m_root ? ToItem(id) : 0;
}

void CWxTreeAdapter::SelectItem(TreeItem item) {
  if (!item) return;
  // The guard also covers EnsureVisible, which may expand ancestors and so send expansion events
  // as well as the selection event.
  CProgrammatic guard(m_programmatic);
  m_tree->SelectItem(ToId(item));
  m_tree->EnsureVisible(ToId(item));
}

void CWxTreeAdapter::ClearSelection() {
  CProgrammatic guard(m_programmatic);
  m_tree->Unselect();
}

void CWxTreeAdapter::SetDropHighlight(TreeItem item) {
  // Drag-over calls repeat for the same row; leaving early spares the control needless redrawing.
  // Otherwise the old row is unmarked before the new one is marked, so at most one row is
  // highlighted.
  if (m_drop == item) return;
  if (m_drop) m_tree->SetItemDropHighlight(ToId(m_drop), false);
  m_drop = item;
  if (m_drop) m_tree->SetItemDropHighlight(ToId(m_drop), true);
}

TreeItem CWxTreeAdapter::HitTest(int x, int y) const {
  int flags = 0;
  wxTreeItemId id = m_tree->HitTest(wxPoint(x, y), flags);
  // The whole width of a row counts as a hit: its indent, button, icon, label and the space to the
  // right. A point below the last row gives 0.
  const int onRow = wxTREE_HITTEST_ONITEM | wxTREE_HITTEST_ONITEMINDENT |
                    wxTREE_HITTEST_ONITEMRIGHT | wxTREE_HITTEST_ONITEMBUTTON;
  return id.IsOk() && (flags & onRow) ? ToItem(id) : 0;
}

bool CWxTreeAdapter::HasFocus() const { return wxWindow::FindFocus() == m_tree; }

void CWxTreeAdapter::BeginBatch() {
  // Batches nest, and only the outermost one freezes the control. Two begins take the count to 2;
  // the first end leaves the control frozen and the second thaws it.
  if (m_batch++ == 0) m_tree->Freeze();
}

void CWxTreeAdapter::EndBatch() {
  // An end without a matching begin is ignored, so the count cannot drop below 0 and Thaw is not
  // called on a control this adapter did not freeze.
  if (m_batch > 0 && --m_batch == 0) m_tree->Thaw();
}

// ---------------------------------------------------------------- window

CDeviceTreeWindow::CDeviceTreeWindow(wxWindow* parent, IViewDocument* document)
    : wxTreeCtrl(
          parent, wxID_ANY, wxDefaultPosition, wxDefaultSize,
          wxTR_HAS_BUTTONS | wxTR_LINES_AT_ROOT | wxTR_HIDE_ROOT | wxTR_SINGLE | wxBORDER_SUNKEN),
      m_adapter(this),
      m_view(&m_adapter, this) {
  // The control takes ownership of the list and deletes it; SetImageList would leave that to the
  // window.
  AssignImageList(CreateDeviceTreeImageList());
  SetFont(GetDeviceTreeFont());
  SquareLineEnds();
  // The control sets its line pen again when the system colours change.
  Bind(wxEVT_SYS_COLOUR_CHANGED, [this](wxSysColourChangedEvent& event) {
    // Skipping lets the control's own handler run after this one and replace the pen. CallAfter
    // waits until that is done; setting the cap at once would be undone.
    event.Skip();
    CallAfter([this] { SquareLineEnds(); });
  });
  m_dropTarget = new CEditorOleDropTarget(this);
  // The window owns the drop target from here on; m_dropTarget is kept only to reach it.
  SetDropTarget(m_dropTarget);
  m_scrollSteps = std::make_unique<CScrollSteps>(*this);
  // A pushed handler sees events before the window does, which lets it wrap the control's own
  // scrolling.
  PushEventHandler(m_scrollSteps.get());

  Bind(wxEVT_TREE_SEL_CHANGED, &CDeviceTreeWindow::OnSelChanged, this);
  Bind(wxEVT_TREE_ITEM_EXPANDED, &CDeviceTreeWindow::OnExpandedOrCollapsed, this);
  Bind(wxEVT_TREE_ITEM_COLLAPSED, &CDeviceTreeWindow::OnExpandedOrCollapsed, this);
  Bind(wxEVT_TREE_ITEM_COLLAPSING, [this](wxTreeEvent& event) {
    event.Skip();
    // The control drops a selection that the collapse hides; remember to
    // move it to the collapsed item.
    TreeItem item = CWxTreeAdapter::ToItem(event.GetItem());
    // Cleared at every collapse, so a value left from an earlier one cannot match later. It stays
    // 0 when the caret is outside the branch or on the collapsing item itself.
    m_collapsingAroundCaret = 0;
    for (TreeItem p = m_adapter.GetParent(m_adapter.GetSelection()); p; p = m_adapter.GetParent(p))
      if (p == item) m_collapsingAroundCaret = item;
  });
  Bind(wxEVT_TREE_ITEM_ACTIVATED, &CDeviceTreeWindow::OnItemActivated, this);
  Bind(wxEVT_TREE_ITEM_MENU, &CDeviceTreeWindow::OnItemMenu, this);
  Bind(wxEVT_TREE_BEGIN_DRAG, &CDeviceTreeWindow::OnBeginDrag, this);
  Bind(wxEVT_TREE_KEY_DOWN, &CDeviceTreeWindow::OnKeyDown, this);
  Bind(wxEVT_MENU, &CDeviceTreeWindow::OnMenuCommand, this);
  Bind(wxEVT_UPDATE_UI, &CDeviceTreeWindow::OnUpdateUi, this);
  Bind(wxEVT_SET_FOCUS, &CDeviceTreeWindow::OnFocus, this);
  // A click makes the tree the view the properties window follows before
  // the click changes the selection (the focus notice may come later).
  auto activate = [this](wxMouseEvent& event) {
    event.Skip();
    // A view that is already active is not activated again on every click.
    if (GetEditorServices()->GetActivePropertyView() != &m_view) m_view.OnActivateView(true);
  };
  Bind(wxEVT_LEFT_DOWN, activate);
  // A right-click turns to the tree as a left click does: the keyboard
  // comes back here when its menu closes, so the view that inserts or
  // pastes from the menu stays the one the properties window follows.
  Bind(wxEVT_RIGHT_DOWN, [this, activate](wxMouseEvent& event) {
    // Activation comes before the focus change, so the view is the active one by the time the
    // focus event arrives.
    activate(event);
    if (!HasFocus()) SetFocus();
  });

  // Last, because filling the tree needs the pictures, the font and the event handlers in place.
  m_view.OnInitialUpdate(document);
}

CDeviceTreeWindow::~CDeviceTreeWindow() {
  // wx requires pushed handlers to be removed before their window is destroyed. Removing does not
  // delete the handler; m_scrollSteps still owns it and frees it afterwards.
  RemoveEventHandler(m_scrollSteps.get());
  // Done here and not left to the member destructors, so that the view lets go of the document
  // while the window is still whole.
  m_view.Detach();
  while (m_busy > 0) SetWaitCursor(false);
}

// ---------------------------------------------------------------- scrolling

bool CDeviceTreeWindow::CScrollSteps::ProcessEvent(wxEvent& event) {
  const wxEventType type = event.GetEventType();
  const bool step = type == wxEVT_SCROLLWIN_TOP || type == wxEVT_SCROLLWIN_BOTTOM ||
                    type == wxEVT_SCROLLWIN_LINEUP || type == wxEVT_SCROLLWIN_LINEDOWN ||
                    type == wxEVT_SCROLLWIN_PAGEUP || type == wxEVT_SCROLLWIN_PAGEDOWN ||
                    type == wxEVT_SCROLLWIN_THUMBTRACK || type == wxEVT_SCROLLWIN_THUMBRELEASE;
  // Everything that is not a scroll step goes through unchanged.
  if (!step) return wxEvtHandler::ProcessEvent(event);
  // Raised before the freeze and lowered after the thaw, so that an Update call made anywhere
  // between, the thaw included, is left out. The two pairs must stay nested in this order.
  ++m_tree.m_scrollStep;
  m_tree.Freeze();
  const bool handled = wxEvtHandler::ProcessEvent(event);
  m_tree.Thaw();
  --m_tree.m_scrollStep;
  return handled;
}

void CDeviceTreeWindow::Update() {
  // Outside a scroll step callers get the immediate drawing they ask for.
  if (m_scrollStep == 0) wxTreeCtrl::Update();
}

void CDeviceTreeWindow::SquareLineEnds() {
  // The dotted lines between the items are drawn dot by dot; with round
  // ends every dot is a curve the drawing library cuts into many pieces,
  // which made each scroll step cost several milliseconds. Square ends
  // cover the same pixels, each dot a plain box.
  m_dottedPen.SetCap(wxCAP_PROJECTING);
}

void CDeviceTreeWindow::OnSelChanged(wxTreeEvent& event) {
  event.Skip();
  // The view already knows about changes it made itself; passing them back would have it react to
  // its own work halfway through.
  if (m_adapter.IsProgrammatic()) return;
  if (m_view.OnSelectionChanged()) GetEditorServices()->UpdatePropertySheet();
}

void CDeviceTreeWindow::OnExpandedOrCollapsed(wxTreeEvent& event) {
  event.Skip();
  // The view refreshes after its own expanding and collapsing.
  if (m_adapter.IsProgrammatic()) return;
  TreeItem item = CWxTreeAdapter::ToItem(event.GetItem());
  // For example, page P is selected under device A and the user collapses A. The collapsing event
  // stored A; now A has closed and is not selected, so the view selects it and the general refresh
  // below is skipped.
  if (event.GetEventType() == wxEVT_TREE_ITEM_COLLAPSED && item == m_collapsingAroundCaret &&
      m_adapter.GetSelection() != item) {
    m_collapsingAroundCaret = 0;
    m_view.SelectItem(item);
    return;
  }
  // A collapse may have moved the caret to the collapsed item.
  m_view.OnSelectionChanged();
  // Refreshed whatever OnSelectionChanged returns, unlike in OnSelChanged, where an unchanged
  // selection leaves the properties window alone.
  GetEditorServices()->UpdatePropertySheet();
}

void CDeviceTreeWindow::OnItemActivated(wxTreeEvent& event) {
  // The event is not skipped, so it counts as handled and what a double click does is left to the
  // view.
  m_view.OnDoubleClick(CWxTreeAdapter::ToItem(event.GetItem()));
}

void CDeviceTreeWindow::OnItemMenu(wxTreeEvent& event) {
  ShowContextMenu(event.GetItem(), event.GetPoint());
}

void CDeviceTreeWindow::OnKeyDown(wxTreeEvent& event) {
  // Shift+F10 opens the selected item's menu, as the menu key does.
  const wxKeyEvent& key = event.GetKeyEvent();
  // The modifiers are compared exactly, so Ctrl+Shift+F10 does not open the menu. The invalid item
  // and the default position tell ShowContextMenu to find both from the selection.
  if (key.GetKeyCode() == WXK_F10 && key.GetModifiers() == wxMOD_SHIFT) {
    ShowContextMenu(wxTreeItemId(), wxDefaultPosition);
    return;
  }
  // This event comes before the control acts on the key, so the caret has not moved yet. Skipping
  // lets the control act, and the deferred call below then sees the new caret.
  event.Skip();
  // The properties window follows the caret moved by the key; a key that
  // leaves the caret where it was (Ctrl+Z, Ctrl+Y, a modifier) changes no
  // selection, and re-picking the sheet would throw the window to another
  // page (the system device's sheet opens on its hard keys).
  CallAfter([this] {
    if (m_view.OnSelectionChanged()) GetEditorServices()->UpdatePropertySheet();
  });
}

void CDeviceTreeWindow::OnFocus(wxFocusEvent& event) {
  event.Skip();
  m_view.OnActivateView(true);
}

void CDeviceTreeWindow::OnMenuCommand(wxCommandEvent& event) {
  int command = WxIdToTreeCommand(event.GetId());
  // A command is passed on to the parent windows both when it is not one of the tree's and when
  // the view declines it.
  if (!IsTreeCommand(command) || !m_view.OnCommand(command)) event.Skip();
}

void CDeviceTreeWindow::OnUpdateUi(wxUpdateUIEvent& event) {
  int command = WxIdToTreeCommand(event.GetId());
  if (!IsTreeCommand(command)) {
    event.Skip();
    return;
  }
  tagTreeCommandUi ui = m_view.GetCommandUi(command);
  event.Enable(ui.enabled);
  if (IsCheckCommand(command)) event.Check(ui.checked);
  // Commands whose wording depends on the state bring a text id; with 0 the menu keeps the label
  // it has.
  if (ui.textId) event.SetText(wxString::FromUTF8(LoadTreeString(ui.textId)));
}

std::unique_ptr<wxMenu> CDeviceTreeWindow::BuildContextMenu(int kind) {
  tagTreeContextMenu spec = m_view.GetContextMenu(kind);
  // A negative submenu marks a kind of item without a menu.
  if (spec.subMenu < 0) return nullptr;
  auto menu = std::make_unique<wxMenu>();
  for (int id : spec.commands) {
    // Id 0 in the command list stands for a separator.
    if (id == 0) {
      menu->AppendSeparator();
      continue;
    }
    tagTreeCommandUi ui = m_view.GetCommandUi(id);
    // A text chosen by the view for the current state wins over the fixed label.
    wxString text =
        ui.textId ? wxString::FromUTF8(LoadTreeString(ui.textId)) : GetTreeCommandText(id);
    // The item carries the wx id, which OnMenuCommand turns back into the tree command when it is
    // chosen.
    int wxId = TreeCommandToWxId(id);
    wxMenuItem* item =
        IsCheckCommand(id) ? menu->AppendCheckItem(wxId, text) : menu->Append(wxId, text);
    item->Enable(ui.enabled);
    if (IsCheckCommand(id)) item->Check(ui.checked);
  }
  return menu;
}

void CDeviceTreeWindow::ShowContextMenu(const wxTreeItemId& clicked, wxPoint point) {
  wxTreeItemId item = clicked;
  if (!item.IsOk()) item = wxTreeCtrl::GetSelection();
  if (!item.IsOk()) return;
  if (point == wxDefaultPosition) {
    // From the keyboard: the centre of the item's text.
    wxRect rect;
    // Fails for a row that is not visible, for example one scrolled out of view; then no menu
    // opens.
    if (!GetBoundingRect(item, rect, true)) return;
    // A label at (40, 60) that is 100 wide and 20 high puts the menu at (90, 70).
    point = rect.GetPosition() + wxPoint(rect.width / 2, rect.height / 2);
  }
  // The row is selected before the menu is built, because both the kind of menu and the state of
  // its commands are asked from the view's selection.
  m_view.SelectItem(CWxTreeAdapter::ToItem(item));
  std::unique_ptr<wxMenu> menu = BuildContextMenu(m_view.GetSelectionKind());
  // PopupMenu returns only after the menu has closed, so the menu may be freed at the end of this
  // method.
  if (menu) PopupMenu(menu.get(), point);
}

void CDeviceTreeWindow::OnBeginDrag(wxTreeEvent& event) {
  TreeItem item = CWxTreeAdapter::ToItem(event.GetItem());
  // The payload is made from the view's selection, so a dragged row that is not selected yet must
  // become so first. The event is not allowed, which keeps the control's built-in dragging out of
  // the way.
  if (item && item != m_view.GetSelectedItem()) m_view.SelectItem(item);
  tagKeyModifiers modifiers;
  modifiers.Update(&KeyDown);
  BeginDrag(modifiers);
}

wxDragResult CDeviceTreeWindow::BeginDrag(const tagKeyModifiers& modifiers) {
  std::unique_ptr<CDragPayload> payload = m_view.MakeDragPayload(modifiers);
  // The view returns no payload when there is nothing to drag, and no drag is started.
  if (!payload) return wxDragNone;
  COleDragObject object;
  object.m_operation = payload->code;
  object.m_elements = payload->elements;
  wxDragResult result = EditorDoDragDrop(this, object, this);
  // A drag that ended without a drop may leave a row marked, so the mark is taken off here.
  if (result == wxDragNone || result == wxDragCancel || result == wxDragError)
    m_adapter.SetDropHighlight(0);
  return result;
}

// ---------------------------------------------------------------- drops

void CDeviceTreeWindow::DoDragEnter(COleDragObject* /*data*/, tagDropPoint /*point*/) {}

void CDeviceTreeWindow::DoDragOver(COleDragObject* /*data*/, tagDropPoint point) {
  // Only the position matters while hovering; the dragged object is not looked at until CanDrop
  // and DoDrop.
  m_view.DoDragOver(point.x, point.y);
}

void CDeviceTreeWindow::DoDragLeave() { m_view.DoDragLeave(); }

bool CDeviceTreeWindow::CanDrop(COleDragObject* data, tagDropPoint point) {
  // A missing drag object is refused before it is used, here and in DoDrop.
  return data && m_view.CanDrop(data->AsPayload(), point.x, point.y);
}

bool CDeviceTreeWindow::DoDrop(COleDragObject* data, tagDropPoint point) {
  return data && m_view.DoDrop(data->AsPayload(), point.x, point.y);
}

// ---------------------------------------------------------------- hooks

void CDeviceTreeWindow::ShowDeviceFunctions(const std::string& brand,
                                            const std::string& deviceType,
                                            const std::string& model) {
#ifdef KP_TREE_HAS_IRCODE_DIALOGS
  CDeviceFunctionsDlg* window = CDeviceFunctionsDlg::GetInstance();
  // ToggleVisible switches the state, so it is called only for a hidden window; otherwise it would
  // hide an open one.
  if (!window->IsVisible()) window->ToggleVisible();
  window->SelectModel(brand, deviceType, model);
#else
  (void)brand, (void)deviceType, (void)model;
#endif
}

bool CDeviceTreeWindow::ChooseDeviceModel(std::string& brand, std::string& deviceType,
                                          std::string& model) {
#ifdef KP_TREE_HAS_IRCODE_DIALOGS
  // With My Database at hand the model is picked from it; without one
  // (still loading, or not installed) the three texts are typed.
  if (irdb::CEditorDB::PeekInstance()) {
    // Over the device functions window when it is open: a window of its
    // own that the window system would otherwise keep above this dialog.
    wxWindow* parent = this;
    // HasInstance is asked first, so that GetInstance is called only for a window that already
    // exists.
    if (CDeviceFunctionsDlg::HasInstance() && CDeviceFunctionsDlg::GetInstance()->IsVisible())
      parent = CDeviceFunctionsDlg::GetInstance();
    CSetDeviceModelDlg picker(brand, deviceType, model, parent);
    if (picker.ShowModal() != wxID_OK) return false;
    picker.GetBrandDeviceModel(brand, deviceType, model);
    return true;
  }
#endif
  wxDialog dialog(this, wxID_ANY, "Device Model");
  auto* grid = new wxFlexGridSizer(2, 5, 5);
  wxTextCtrl* fields[3] = {};
  const char* labels[3] = {"Brand:", "Device type:", "Model:"};
  // The labels, fields and values run in parallel: index 0 is the brand, 1 the device type and 2
  // the model. The pointers let the last loop write straight into the caller's strings.
  std::string* values[3] = {&brand, &deviceType, &model};
  for (int i = 0; i < 3; ++i) {
    grid->Add(new wxStaticText(&dialog, wxID_ANY, labels[i]), 0, wxALIGN_CENTER_VERTICAL);
    fields[i] = new wxTextCtrl(&dialog, wxID_ANY, m_adapter.ToDisplay(*values[i]),
                               wxDefaultPosition, wxSize(220, -1));
    grid->Add(fields[i], 1, wxEXPAND);
  }
  auto* top = new wxBoxSizer(wxVERTICAL);
  top->Add(grid, 1, wxALL | wxEXPAND, 10);
  top->Add(dialog.CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxALL | wxEXPAND, 10);
  dialog.SetSizerAndFit(top);
  // The same dialog is shown again after a refusal, so what was typed is kept. Cancel returns at
  // once and leaves the caller's strings as they were.
  for (;;) {
    if (dialog.ShowModal() != wxID_OK) return false;
    bool complete = true;
    // GetValue returns a copy, so trimming affects only this test: a field of blanks counts as
    // empty, while the text in the field stays as typed.
    for (wxTextCtrl* f : fields) complete = complete && !f->GetValue().Trim().Trim(false).empty();
    if (!complete) {
      wxMessageBox("Enter a brand, a device type and a model.", "Device Model",
                   wxOK | wxICON_EXCLAMATION, &dialog);
      continue;
    }
    // A character the code page cannot hold is refused, not stored as '?'.
    wxTextCtrl* refused = nullptr;
    codepage::Encoded bad{};
    for (wxTextCtrl* f : fields) {
      // Stops at the first refused field so that its result stays in bad for the message. If the
      // second field fails, the third is not converted and cannot overwrite it.
      if (refused) break;
      bad = codepage::FromWx(f->GetValue());
      if (!bad.ok()) refused = f;
    }
    if (!refused) break;
    wxMessageBox(codepage::UnrepresentableMessage(bad), "Device Model", wxOK | wxICON_EXCLAMATION,
                 &dialog);
    refused->SetFocus();
  }
  // Reached only when all three texts are filled in and can be encoded, so the conversion loses
  // nothing.
  for (int i = 0; i < 3; ++i) *values[i] = m_adapter.FromDisplay(fields[i]->GetValue());
  return true;
}

void CDeviceTreeWindow::ShowMessage(int stringId, bool information) {
  wxMessageBox(wxString::FromUTF8(LoadTreeString(stringId)), "Veltrin Kelvora Plus",
               wxOK | (information ? wxICON_INFORMATION : wxICON_EXCLAMATION), this);
}

void CDeviceTreeWindow::SetWaitCursor(bool wait) {
  // The busy cursor is shared by the whole application and counted by wx. m_busy counts this
  // window's part of it, so an unmatched end is ignored and the destructor can give back what is
  // still open.
  if (wait) {
    wxBeginBusyCursor();
    ++m_busy;
  } else if (m_busy > 0) {
    wxEndBusyCursor();
    --m_busy;
  }
}

void CDeviceTreeWindow::ActivateTreeWindow() {
  // Climbs to the nearest MDI child frame and activates it first; the focus set below would be of
  // little use in a document window lying behind another.
  for (wxWindow* w = GetParent(); w; w = w->GetParent())
    if (auto* child = dynamic_cast<wxMDIChildFrame*>(w)) {
      child->Activate();
      break;
    }
  if (wxWindow* top = wxGetTopLevelParent(this)) top->Raise();
  SetFocus();
  // Called directly as well, because SetFocus brings no new focus event when the tree already has
  // the focus.
  m_view.OnActivateView(true);
}

int CDeviceTreeWindow::SaveDeviceRecord(CDeviceElement* device) {
#if KP_TREE_HAS_DATABASE
  return SaveDeviceToMyDatabase(device);
#else
  (void)device;
  // The result of a build without the database: no record was saved.
  return -1;
#endif
}

// ---------------------------------------------------------------- pictures

namespace {

// Draws a remote 8 wide and 14 high with six white buttons, in rows at y 5, 8 and 11. It leaves
// the transparent pen selected, which the system device's red light relies on to be drawn without
// an outline.
void Remote(wxDC& dc, const wxColour& body, bool dashed) {
  dc.SetPen(wxPen(*wxBLACK, 1, dashed ? wxPENSTYLE_SHORT_DASH : wxPENSTYLE_SOLID));
  dc.SetBrush(wxBrush(body));
  dc.DrawRoundedRectangle(4, 1, 8, 14, 2);
  dc.SetPen(*wxTRANSPARENT_PEN);
  dc.SetBrush(*wxWHITE_BRUSH);
  for (int y = 5; y <= 11; y += 3) {
    dc.DrawRectangle(6, y, 2, 2);
    dc.DrawRectangle(9, y, 2, 2);
  }
}

// The title bar starts one pixel inside the frame, so the outline stays visible around it. A
// dashed page is also filled grey.
void Page(wxDC& dc, const wxColour& title, bool dashed) {
  dc.SetPen(wxPen(*wxBLACK, 1, dashed ? wxPENSTYLE_SHORT_DASH : wxPENSTYLE_SOLID));
  dc.SetBrush(dashed ? wxBrush(wxColour(225, 225, 225)) : *wxWHITE_BRUSH);
  dc.DrawRectangle(1, 2, 14, 12);
  dc.SetPen(*wxTRANSPARENT_PEN);
  dc.SetBrush(wxBrush(title));
  dc.DrawRectangle(2, 3, 12, 3);
}

}  // namespace

wxImageList* CreateDeviceTreeImageList() {
  // The caller owns the list; the window hands it to the control. Pictures are added in index
  // order, so each case number below is the image index of a row.
  auto* list = new wxImageList(16, 16, false, TREE_IMAGE_COUNT);
  for (int index = 0; index < TREE_IMAGE_COUNT; ++index) {
    wxBitmap bitmap(16, 16);
    {
      // The inner block ends the drawing context before the bitmap is added, because a bitmap must
      // not be used elsewhere while it is selected into one.
      wxMemoryDC dc(bitmap);
      dc.SetBackground(*wxWHITE_BRUSH);
      dc.Clear();
      switch (index) {
        case 0:  // system device: dark remote with a red light
          Remote(dc, wxColour(70, 70, 70), false);
          dc.SetBrush(*wxRED_BRUSH);
          dc.DrawRectangle(7, 2, 2, 2);
          break;
        case 1: {  // home device: a house
          wxPoint roof[] = {{1, 8}, {8, 1}, {15, 8}};
          dc.SetPen(*wxBLACK_PEN);
          dc.SetBrush(wxBrush(wxColour(200, 40, 40)));
          dc.DrawPolygon(3, roof);
          dc.SetBrush(wxBrush(wxColour(240, 220, 160)));
          dc.DrawRectangle(3, 8, 10, 7);
          dc.SetBrush(wxBrush(wxColour(120, 70, 30)));
          dc.DrawRectangle(7, 10, 3, 5);
          break;
        }
        case 2:  // device
          Remote(dc, wxColour(40, 90, 200), false);
          break;
        case 3:  // hidden device
          Remote(dc, wxColour(190, 190, 200), true);
          break;
        case 4:  // page
          Page(dc, wxColour(40, 90, 200), false);
          break;
        case 5:  // hidden page
          Page(dc, wxColour(170, 170, 170), true);
          break;
        case 6:  // home page
          Page(dc, wxColour(40, 160, 60), false);
          break;
        case 7:  // system page
          Page(dc, wxColour(200, 40, 40), false);
          break;
        case 8:  // keys: a block of hard keys
          dc.SetPen(*wxBLACK_PEN);
          dc.SetBrush(wxBrush(wxColour(160, 160, 160)));
          // Columns start at x 2 and 9 and rows at y 1, 6 and 11; with keys of 6 by 4 this leaves
          // a gap of one pixel between them.
          for (int row = 0; row < 3; ++row)
            for (int col = 0; col < 2; ++col) dc.DrawRectangle(2 + col * 7, 1 + row * 5, 6, 4);
          break;
        case 9:  // Escient device
          Remote(dc, wxColour(130, 50, 170), false);
          break;
        case 10:  // Lutron device: a light bulb
          dc.SetPen(*wxBLACK_PEN);
          dc.SetBrush(wxBrush(wxColour(250, 210, 40)));
          dc.DrawCircle(8, 6, 5);
          dc.SetBrush(wxBrush(wxColour(120, 120, 120)));
          dc.DrawRectangle(6, 11, 5, 4);
          break;
        case 11:  // Imerge device
          Remote(dc, wxColour(240, 130, 20), false);
          break;
        // Takes index 12, the last one. A picture added to the list needs its own case, or it
        // would be drawn as this one.
        default: {  // WMCE device: a window of four panes
          dc.SetPen(*wxBLACK_PEN);
          const wxColour panes[] = {{220, 60, 40}, {60, 170, 60}, {40, 110, 220}, {240, 190, 30}};
          for (int i = 0; i < 4; ++i) {
            dc.SetBrush(wxBrush(panes[i]));
            // The remainder picks the column and the quotient the row: pane 2 lands at (1, 8) and
            // pane 3 at (8, 8).
            dc.DrawRectangle(1 + (i % 2) * 7, 1 + (i / 2) * 7, 7, 7);
          }
          break;
        }
      }
    }
    list->Add(bitmap);
  }
  return list;
}

wxFont GetDeviceTreeFont() {
  // The device family "Taviro" at 10 points takes this place once the
  // editor registers it; until then the GUI font at the same size.
  wxFont font = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
  // Only the size is replaced; the face and style stay those of the system's font.
  font.SetPointSize(10);
  return font;
}

// Must stay the inverse of WxIdToTreeCommand: a context menu item gets its id here, and the choice
// comes back through the other function. A case added to only one of them would break that round
// trip.
int TreeCommandToWxId(int command) {
  switch (command) {
    case ID_EDIT_COPY:
      return wxID_COPY;
    case ID_EDIT_CUT:
      return wxID_CUT;
    case ID_EDIT_PASTE:
      return wxID_PASTE;
    case ID_EDIT_UNDO:
      return wxID_UNDO;
    case ID_EDIT_REDO:
      return wxID_REDO;
    default:
      return CommandToMenuId(command);
  }
}

int WxIdToTreeCommand(int wxId) {
  switch (wxId) {
    case wxID_COPY:
      return ID_EDIT_COPY;
    case wxID_CUT:
      return ID_EDIT_CUT;
    case wxID_PASTE:
      return ID_EDIT_PASTE;
    case wxID_UNDO:
      return ID_EDIT_UNDO;
    case wxID_REDO:
      return ID_EDIT_REDO;
    default:
      // The handlers check the result with IsTreeCommand, so an id that belongs to no tree command
      // is passed on.
      return MenuIdToCommand(wxId);
  }
}

// Labels for commands whose state brings no text id. The ampersand marks the access key, and an id
// that is not listed gives an empty text.
wxString GetTreeCommandText(int id) {
  switch (id) {
    case ID_EDIT_COPY:
      return "&Copy";
    case ID_EDIT_CUT:
      return "Cu&t";
    case ID_EDIT_PASTE:
      return "&Paste";
    case ID_EDIT_DELETE:
      return "&Delete";
    case ID_DEVICE_SETTINGS:
      return "Device &Settings...";
    case ID_HIDE_DEVICE:
      return "&Hide Device";
    case ID_HIDE_PAGE:
      return "&Hide Page";
    case ID_EDIT_ACTIONS:
      return "Actio&ns...";
    case ID_MOVE_DOWN:
      return "M&ove Down";
    case ID_MOVE_UP:
      return "Move &Up";
    case ID_INSERT_DEVICE:
      return "Insert De&vice";
    case ID_INSERT_PAGE:
      return "Insert Pa&ge";
    case ID_INSERT_ESCIENT:
      return "Insert &Escient Device";
    case ID_INSERT_LUTRON:
      return "Insert &Lutron Device";
    case ID_INSERT_IMERGE:
      return "Insert &Imerge Device";
    case ID_INSERT_WMCE:
      return "Insert &WMCE Device";
    case ID_SHOW_ALL_PAGES:
      return "Show &All Pages";
    case ID_SHOW_PAGE:
      return wxString::FromUTF8(LoadTreeString(IDS_TREE_SHOW_PAGE));
    case ID_PROPERTIES_WINDOW:
      return "P&roperties";
    case ID_EXPAND_TOGGLE:
      // The plain wording for the toggle; a text id from the view's command state takes its place.
      return wxString::FromUTF8(LoadTreeString(IDS_TREE_EXPAND));
    case ID_SAVE_TO_MYDB:
      return "Save Device to My Data&base";
    case ID_SHOW_DEVICE_FUNCTIONS:
      return "Device &Functions";
    case ID_SIMULATOR:
      return "Si&mulator";
    case ID_EXPAND_ALL:
      return "E&xpand All";
    case ID_COLLAPSE_ALL:
      return "C&ollapse All";
    case ID_SELECT_NEXT_WRAPPING:
      return "Select &Next";
    default:
      return wxString();
  }
}
