/*
 * Shows the deleted devices in a virtual list and restores them or removes them for good. Tools,
 * the row menu and the keyboard menu all lead to RunCommand, which has m_bin do the work and then
 * calls Show to bring the list control in line with it. The list control holds no texts of its
 * own: it asks m_bin for each cell, so its item count must be set again after every change of the
 * bin.
 */
#include "DbRecycleBin.h"

#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/toolbar.h>
#include <wx/utils.h>

#include "codepage/include/codepage/WxCodePage.h"
#include "services/CommandIds.h"

namespace {

// The restore commands share one icon; any other id gets the one for removing.
const char* BinSvg(int id) {
  switch (id) {
    case ID_BIN_RESTORE:
    case ID_BIN_RESTORE_ALL:
      return R"(<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16"><path d="M13 9a5 5 0 1 1-2-5" fill="none" stroke="#2a7" stroke-width="2"/><path d="M9 1l4 3-4 2z" fill="#2a7"/></svg>)";
    default:
      return R"(<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16"><path d="M3 4h10l-1 10H4z" fill="#ccd" stroke="#456"/><path d="M5 6l6 6M11 6l-6 6" stroke="#c33" stroke-width="1.5"/></svg>)";
  }
}

}  // namespace

// The list keeps a reference to the dialog's bin, not a copy. wxLC_VIRTUAL makes the control call
// OnGetItemText for the cells it draws.
CDbRecycleBinListCtrl::CDbRecycleBinListCtrl(wxWindow* parent, irdb::CDbRecycleBinList& bin)
    : wxListCtrl(parent, 1284, wxDefaultPosition, wxSize(540, 260), wxLC_REPORT | wxLC_VIRTUAL), m_bin(bin) {
  AppendColumn("Brand", wxLIST_FORMAT_LEFT, 174);
  AppendColumn("Device", wxLIST_FORMAT_LEFT, 174);
  AppendColumn("Model", wxLIST_FORMAT_LEFT, 174);
}

wxString CDbRecycleBinListCtrl::OnGetItemText(long item, long column) const {
  return codepage::ToWx(m_bin.CellText(static_cast<int>(item), static_cast<int>(column)));
}

CDbRecycleBin::CDbRecycleBin(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, "Recycle Bin", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER) {
  auto* top = new wxBoxSizer(wxVERTICAL);
  auto* tools = new wxToolBar(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                              wxTB_HORIZONTAL | wxTB_FLAT | wxTB_HORZ_TEXT | wxTB_NODIVIDER);
  auto svg = [](int id) { return wxBitmapBundle::FromSVG(BinSvg(id), wxSize(16, 16)); };
  tools->AddTool(ID_BIN_RESTORE, "Restore", svg(ID_BIN_RESTORE), "Restores the selected device back to My Database");
  tools->AddTool(ID_BIN_RESTORE_ALL, "Restore All", svg(ID_BIN_RESTORE_ALL),
                 "Restores all devices to back to My Database");
  tools->AddTool(ID_BIN_REMOVE, "Remove", svg(ID_BIN_REMOVE), "Removes the selected device permanently");
  tools->AddTool(ID_BIN_REMOVE_ALL, "Remove All", svg(ID_BIN_REMOVE_ALL), "Removes all the devices permanently");
  tools->Realize();
  top->Add(tools, 0, wxEXPAND | wxALL, 4);
  m_list = new CDbRecycleBinListCtrl(this, m_bin);
  top->Add(m_list, 1, wxEXPAND | wxLEFT | wxRIGHT, 6);
  top->Add(CreateStdDialogButtonSizer(wxCLOSE), 0, wxEXPAND | wxALL, 6);
  SetSizerAndFit(top);
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { EndModal(wxID_CANCEL); }, wxID_CLOSE);
  // The toolkit takes menu item ids below 0x7FFF only: a context menu item
  // carries its command as the menu id, a tool the command itself (tool
  // clicks come as menu events too).
  Bind(wxEVT_MENU, [this](wxCommandEvent& e) {
    // A result of 0 means that the id was no translated menu id, so it is used as the command
    // itself.
    const int command = MenuIdToCommand(e.GetId());
    RunCommand(command ? command : e.GetId());
  });
  m_list->Bind(wxEVT_LIST_ITEM_RIGHT_CLICK, [this](wxListEvent& e) {
    // The default position opens the menu at the mouse pointer.
    if (e.GetIndex() >= 0) ShowMenu(wxDefaultPosition);
  });
  Bind(wxEVT_CONTEXT_MENU, &CDbRecycleBin::OnKeyboardMenu, this);
  // The bin is read before Show, which takes the item count from it. The first row is selected, or
  // none when the bin is empty.
  m_bin.Refresh();
  Show(m_bin.Count() > 0 ? 0 : -1);
}

void CDbRecycleBin::ShowMenu(const wxPoint& at) {
  wxMenu menu;
  menu.Append(CommandToMenuId(ID_BIN_RESTORE), "&Restore");
  menu.Append(CommandToMenuId(ID_BIN_RESTORE_ALL), "Restore &All");
  menu.Append(CommandToMenuId(ID_BIN_REMOVE), "Re&move");
  menu.Append(CommandToMenuId(ID_BIN_REMOVE_ALL), "Remove A&ll");
  menu.AppendSeparator();
  menu.Append(CommandToMenuId(ID_BIN_SELECT_ALL), "&Select All");
  // PopupMenu returns after the menu has closed, so the menu can live on the stack.
  PopupMenu(&menu, at);
}

void CDbRecycleBin::OnKeyboardMenu(wxContextMenuEvent& event) {
  // Shift+F10 or the menu key in the list of a bin that holds devices: the
  // menu a click on a row opens, beside the selected row (or at the list's
  // top left corner when none is).
  bool inList = false;
  // The event may come from a child window of the list, so the parents are searched too.
  for (auto* w = dynamic_cast<wxWindow*>(event.GetEventObject()); w && !inList; w = w->GetParent())
    inList = w == m_list;
  // A real position means a mouse click, which the row handler above deals with; only the keyboard
  // gives the default position.
  if (event.GetPosition() != wxDefaultPosition || !inList || m_bin.Count() == 0) {
    event.Skip();
    return;
  }
  const std::vector<int> rows = Selected();
  wxRect rect;
  wxPoint at(12, 12);
  // With a row 20 pixels high the menu opens 12 pixels right of and 10 below the row's corner.
  if (!rows.empty() && m_list->GetItemRect(rows.front(), rect))
    at = rect.GetPosition() + wxPoint(12, rect.height / 2);
  // The point is in the list's coordinates, while PopupMenu of the dialog wants the dialog's.
  ShowMenu(ScreenToClient(m_list->ClientToScreen(at)));
}

// Row numbers in ascending order; empty when nothing is selected.
std::vector<int> CDbRecycleBin::Selected() const {
  std::vector<int> rows;
  for (long i = m_list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); i != -1;
       i = m_list->GetNextItem(i, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED))
    rows.push_back(static_cast<int>(i));
  return rows;
}

// Takes the new count, clears the old selection and selects one row; -1 or a row past the end
// selects none. Within this class the name hides the inherited Show(bool).
void CDbRecycleBin::Show(int select) {
  m_list->SetItemCount(m_bin.Count());
  for (long i = 0; i < m_list->GetItemCount(); ++i) m_list->SetItemState(i, 0, wxLIST_STATE_SELECTED);
  if (select >= 0 && select < m_bin.Count()) {
    m_list->SetItemState(select, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                         wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    m_list->EnsureVisible(select);
  }
  // The same count can stand for other devices now, so the visible rows are drawn again.
  m_list->Refresh();
}

void CDbRecycleBin::RunCommand(int id) {
  wxBusyCursor busy;
  bool ok = true;
  std::string error;
  int select = -1;
  switch (id) {
    case ID_BIN_SELECT_ALL:
      m_list->SetFocus();
      for (long i = 0; i < m_list->GetItemCount(); ++i) m_list->SetItemState(i, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
      return;
    case ID_BIN_RESTORE:
      // Nothing selected: the list and its scroll position stay untouched.
      if (Selected().empty()) return;
      select = m_bin.Restore(Selected(), ok, error);
      break;
    case ID_BIN_RESTORE_ALL:
      if (m_bin.Count() == 0) return;
      select = m_bin.Restore(m_bin.AllRows(), ok, error);
      break;
    case ID_BIN_REMOVE:
      if (Selected().empty()) return;
      select = m_bin.Remove(Selected(), ok, error);
      break;
    case ID_BIN_REMOVE_ALL:
      if (m_bin.Count() == 0) return;
      select = m_bin.Remove(m_bin.AllRows(), ok, error);
      break;
    default:
      return;
  }
  // Comes before the message so that the list already matches the bin while the error is on
  // screen, also after a failure.
  Show(select);
  if (!ok) wxMessageBox(codepage::ToWx(error), "Recycle Bin", wxOK | wxICON_ERROR, this);
}
