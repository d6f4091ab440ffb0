/*
 * Shows the device lists of My Database and the factory database as two pages built on one common
 * panel. The page's list object holds the mode, filters, sorting and rows, and the controls mirror
 * it: a handler changes the list object first, then refills the boxes and redraws the rows.
 * Selections are carried across such changes by device id, because row numbers shift. Commands
 * that open a dialog or alter devices ask the list object afterwards which row to select. Devices
 * added on the factory page reach My Database when that page is next shown.
 */
#include "DbDevicePages.h"

#include <wx/button.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/utils.h>

#include "DbDevicePropSheet.h"
#include "DbRecycleBin.h"
#include "codepage/include/codepage/WxCodePage.h"
#include "database/core/DbHost.h"
#include "services/CommandIds.h"

using irdb::CDbDeviceList;
using irdb::CEditorDB;

namespace {

wxString Wx(const std::string& s) { return codepage::ToWx(s); }

// The toolkit takes menu item ids below 0x7FFF only: a context menu item
// carries its command as the menu id, a tool the command itself.
void AppendCommand(wxMenu& menu, int command, const wxString& text) {
  menu.Append(CommandToMenuId(command), text);
}
// Undoes the mapping of AppendCommand. A result of 0 means the id was no menu id, so it came from
// a tool and is the command already; one handler can thus serve both.
int CommandOf(const wxCommandEvent& event) {
  const int command = MenuIdToCommand(event.GetId());
  return command ? command : event.GetId();
}

// Tool pictures: a page, a plus, a cross, two pages, a bin, an arrow.
const char* IconSvg(int command) {
  switch (command) {
    case ID_DB_PROPERTIES:
      return R"(<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16"><rect x="3" y="1.5" width="10" height="13" fill="#fff" stroke="#456"/><path d="M5 5h6M5 8h6M5 11h4" stroke="#456"/></svg>)";
    case ID_DB_NEW_DEVICE:
      return R"(<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16"><path d="M8 2v12M2 8h12" stroke="#2a7" stroke-width="3"/></svg>)";
    case ID_DB_DELETE_DEVICE:
      return R"(<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16"><path d="M3 3l10 10M13 3L3 13" stroke="#c33" stroke-width="2.5"/></svg>)";
    case ID_DB_DUPLICATE_DEVICE:
      return R"(<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16"><rect x="1.5" y="1.5" width="8" height="10" fill="#fff" stroke="#456"/><rect x="6.5" y="4.5" width="8" height="10" fill="#def" stroke="#456"/></svg>)";
    case ID_DB_RECYCLE_BIN:
      return R"(<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16"><path d="M3 4h10l-1 10H4z" fill="#ccd" stroke="#456"/><path d="M2 4h12M6 2h4" stroke="#456"/></svg>)";
    case ID_DB_ADD_TO_MYDB:
      return R"(<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16"><ellipse cx="8" cy="4" rx="6" ry="2.5" fill="#def" stroke="#456"/><path d="M2 4v8c0 1.5 12 1.5 12 0V4" fill="#def" stroke="#456"/><path d="M8 6v6M5 9h6" stroke="#2a7" stroke-width="2"/></svg>)";
    default:
      return R"(<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16"><circle cx="8" cy="8" r="6" fill="#ccc"/></svg>)";
  }
}

}  // namespace

// The picture is kept as SVG, so the bundle can draw it at other sizes on high-resolution screens;
// 16 by 16 is its nominal size.
wxBitmapBundle DbToolIcon(int command) { return wxBitmapBundle::FromSVG(IconSvg(command), wxSize(16, 16)); }

// ---- list control ----------------------------------------------------------

CDbDeviceListCtrl::CDbDeviceListCtrl(wxWindow* parent, irdb::CDbDeviceList& list)
    : wxListCtrl(parent, IDC_DB_DEVICE_LIST, wxDefaultPosition, wxSize(540, 300),
                 wxLC_REPORT | wxLC_VIRTUAL | wxLC_SINGLE_SEL),
      m_list(list) {
  AppendColumn("Brand", wxLIST_FORMAT_LEFT, 174);
  AppendColumn("Device", wxLIST_FORMAT_LEFT, 174);
  AppendColumn("Model", wxLIST_FORMAT_LEFT, 174);
}

void CDbDeviceListCtrl::ShowRows() {
  // The count alone does not tell the control that texts changed, for instance after a sort with
  // as many rows as before, so a repaint is asked for as well.
  SetItemCount(m_list.RowCount());
  Refresh();
}

wxString CDbDeviceListCtrl::OnGetItemText(long item, long column) const {
  return Wx(m_list.CellText(static_cast<int>(item), static_cast<int>(column)));
}

// ---- common page -------------------------------------------------------------

CDbDevicePage::CDbDevicePage(wxWindow* parent, bool myDb) : wxPanel(parent, wxID_ANY), m_list(myDb) {}

// Called from the constructors of the derived pages, not from the base constructor: it calls
// AddTools, and during base construction the derived version would not be reached yet.
void CDbDevicePage::Build() {
  auto* top = new wxBoxSizer(wxVERTICAL);
  auto* filter = new wxBoxSizer(wxHORIZONTAL);
  // wxRB_GROUP starts a radio group that the Search button joins as the next radio button made, so
  // choosing one clears the other.
  m_filterRadio = new wxRadioButton(this, IDC_DB_FILTER_MODE, "Filter", wxDefaultPosition, wxDefaultSize,
                                    wxRB_GROUP);
  filter->Add(m_filterRadio, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 8);
  m_brand = new wxChoice(this, IDC_DB_BRAND, wxDefaultPosition, wxSize(160, -1));
  m_type = new wxChoice(this, IDC_DB_TYPE, wxDefaultPosition, wxSize(160, -1));
  m_model = new wxChoice(this, IDC_DB_MODEL, wxDefaultPosition, wxSize(160, -1));
  for (auto [label, box] : {std::pair{"Brand", m_brand}, std::pair{"Device", m_type}, std::pair{"Model", m_model}}) {
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(new wxStaticText(this, wxID_ANY, label));
    column->Add(box, 0, wxEXPAND);
    filter->Add(column, 1, wxRIGHT, 4);
  }
  top->Add(filter, 0, wxEXPAND | wxALL, 6);
  auto* search = new wxBoxSizer(wxHORIZONTAL);
  m_searchRadio = new wxRadioButton(this, IDC_DB_SEARCH_MODE, "Search");
  search->Add(m_searchRadio, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 8);
  m_search = new wxTextCtrl(this, IDC_DB_SEARCH_TEXT);
  m_search->SetMaxLength(255);
  search->Add(m_search, 1);
  top->Add(search, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 6);
  m_tools = new wxToolBar(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                          wxTB_HORIZONTAL | wxTB_FLAT | wxTB_HORZ_TEXT | wxTB_NODIVIDER);
  AddTools(m_tools);
  // The toolbar lays out its tools in Realize, so this has to follow AddTools.
  m_tools->Realize();
  // Kept as a member so that a derived page can put more controls beside the toolbar after Build.
  m_toolRow = new wxBoxSizer(wxHORIZONTAL);
  m_toolRow->Add(m_tools, 1, wxALIGN_CENTER_VERTICAL);
  top->Add(m_toolRow, 0, wxEXPAND | wxLEFT | wxRIGHT, 6);
  m_ctrl = new CDbDeviceListCtrl(this, m_list);
  top->Add(m_ctrl, 1, wxEXPAND | wxALL, 6);
  SetSizer(top);

  m_filterRadio->Bind(wxEVT_RADIOBUTTON, &CDbDevicePage::OnFilterRadio, this);
  m_searchRadio->Bind(wxEVT_RADIOBUTTON, &CDbDevicePage::OnSearchRadio, this);
  m_brand->Bind(wxEVT_CHOICE, &CDbDevicePage::OnBrand, this);
  m_type->Bind(wxEVT_CHOICE, &CDbDevicePage::OnType, this);
  m_model->Bind(wxEVT_CHOICE, &CDbDevicePage::OnModel, this);
  m_search->Bind(wxEVT_TEXT, &CDbDevicePage::OnSearchText, this);
  m_ctrl->Bind(wxEVT_LIST_COL_CLICK, &CDbDevicePage::OnColumnClick, this);
  m_ctrl->Bind(wxEVT_LIST_ITEM_RIGHT_CLICK, &CDbDevicePage::OnRightClick, this);
  Bind(wxEVT_CONTEXT_MENU, &CDbDevicePage::OnKeyboardMenu, this);

  wxBusyCursor busy;
  // The mode is restored before the controls are filled, as ShowMode and ShowRows read it and its
  // rows from the list object. With no id to keep, the first row is selected.
  m_list.EnterStoredMode();
  ShowMode();
  ShowRows("", 0);
  // A filter listing that failed at opening is told once the page is up.
  if (m_list.Mode() == CDbDeviceList::MODE_FILTER && m_list.Failed())
    CallAfter([this] { Report(TXT_FILTER_FAILED, 0); });
}

void CDbDevicePage::Report(const std::string& text, long icon) {
  wxMessageBox(Wx(text), "My Database", wxOK | icon, this);
}

// Gives -1 when nothing is selected, which the callers test or pass on as "no row".
int CDbDevicePage::SelectedRow() const {
  return static_cast<int>(m_ctrl->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED));
}

// Clears the old selection first, so a row of -1 or one past the end leaves nothing selected. The
// focus flag concerns the row's focus mark inside the list, not the keyboard focus of the window.
void CDbDevicePage::SelectRow(int row, bool focus) {
  for (long i = m_ctrl->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); i != -1;
       i = m_ctrl->GetNextItem(i, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED))
    m_ctrl->SetItemState(i, 0, wxLIST_STATE_SELECTED);
  if (row < 0 || row >= m_ctrl->GetItemCount()) return;
  const long state = wxLIST_STATE_SELECTED | (focus ? wxLIST_STATE_FOCUSED : 0);
  m_ctrl->SetItemState(row, state, state);
  m_ctrl->EnsureVisible(row);
}

std::string CDbDevicePage::SelectedId() const {
  irdb::tagDeviceRow row;
  // With no row to read, the id is empty, and ShowRows then turns to its fallback row.
  return m_list.GetRow(SelectedRow(), row) ? row.setOfCodesId : std::string();
}

void CDbDevicePage::ShowRows(const std::string& keepId, int fallbackRow) {
  m_ctrl->ShowRows();
  int row = m_list.FindRow(keepId);
  // A device no longer listed gives way to the fallback row, cut to the last one: fallback 7 in a
  // list of 5 rows selects row 4. An empty list gives -1, so nothing is selected.
  if (row < 0) row = std::min(fallbackRow, m_list.RowCount() - 1);
  SelectRow(row);
  UpdateArrows();
}

void CDbDevicePage::UpdateArrows() {
  if (m_list.RowCount() >= 0) m_ctrl->ShowSortIndicator(m_list.SortColumn(), m_list.Ascending());
}

void CDbDevicePage::ShowBoxes() {
  // While this is set, the choice and search handlers return at once, so filling the boxes cannot
  // be taken for a user's choice and start another query.
  m_filling = true;
  auto fill = [](wxChoice* box, const std::vector<irdb::tagComboEntry>& entries, int index) {
    // Freezing holds back repaints while the entries are replaced one by one.
    box->Freeze();
    box->Clear();
    for (const auto& e : entries) box->Append(Wx(e.text));
    box->SetSelection(index);
    box->Thaw();
  };
  fill(m_brand, m_list.Brands(), m_list.BrandIndex());
  fill(m_type, m_list.Types(), m_list.TypeIndex());
  fill(m_model, m_list.Models(), m_list.ModelIndex());
  const bool filterMode = m_list.Mode() == CDbDeviceList::MODE_FILTER;
  m_brand->Enable(filterMode);
  // Each box depends on the one before it: the type opens once the brand is past entry 0, the
  // model once the type is. In search mode the three are disabled.
  m_type->Enable(filterMode && m_list.BrandIndex() > 0);
  m_model->Enable(filterMode && m_list.TypeIndex() > 0);
  m_filling = false;
}

void CDbDevicePage::ShowMode() {
  const bool filterMode = m_list.Mode() == CDbDeviceList::MODE_FILTER;
  m_filling = true;
  m_filterRadio->SetValue(filterMode);
  m_searchRadio->SetValue(!filterMode);
  m_search->Enable(!filterMode);
  // ChangeValue sends no text event, unlike SetValue, so emptying the field does not start a
  // search.
  if (filterMode) m_search->ChangeValue("");
  m_filling = false;
  // Comes after the flag is cleared, because ShowBoxes sets and clears the same flag itself.
  ShowBoxes();
}

void CDbDevicePage::OnFilterRadio(wxCommandEvent&) {
  wxBusyCursor busy;
  // The id is read before the mode changes, while the selected row number still refers to the old
  // rows.
  const std::string keep = SelectedId();
  const bool listed = m_list.EnterFilterMode();
  // The controls are brought in line with the list object even when the listing failed, and the
  // message follows, so the user sees the new state behind it.
  ShowMode();
  ShowRows(keep);
  if (!listed) Report(TXT_FILTER_FAILED, 0);
}

void CDbDevicePage::OnSearchRadio(wxCommandEvent&) {
  wxBusyCursor busy;
  const std::string keep = SelectedId();
  m_list.EnterSearchMode();
  ShowMode();
  // ShowMode has to enable the field first, as a disabled field cannot take the keyboard.
  m_search->SetFocus();
  ShowRows(keep);
}

void CDbDevicePage::OnBrand(wxCommandEvent&) {
  if (m_filling) return;
  wxBusyCursor busy;
  m_list.ChooseBrand(m_brand->GetSelection());
  // A new brand can change the entries and state of the type and model boxes, so the three are
  // filled again. OnModel leaves this out, as no box depends on the model.
  ShowBoxes();
  ShowRows("", 0);
}

void CDbDevicePage::OnType(wxCommandEvent&) {
  if (m_filling) return;
  wxBusyCursor busy;
  m_list.ChooseType(m_type->GetSelection());
  ShowBoxes();
  ShowRows("", 0);
}

void CDbDevicePage::OnModel(wxCommandEvent&) {
  if (m_filling) return;
  wxBusyCursor busy;
  m_list.ChooseModel(m_model->GetSelection());
  ShowRows("", 0);
}

// Runs at each change of the text, so the list narrows while the user types. The first hit is
// selected without the focus mark, and the keyboard stays in the search field.
void CDbDevicePage::OnSearchText(wxCommandEvent&) {
  if (m_filling || m_list.Mode() != CDbDeviceList::MODE_SEARCH) return;
  wxBusyCursor busy;
  m_list.Search(codepage::FromWx(m_search->GetValue()).bytes);
  m_ctrl->ShowRows();
  SelectRow(m_list.RowCount() > 0 ? 0 : -1, false);
  UpdateArrows();
}

void CDbDevicePage::OnColumnClick(wxListEvent& event) {
  wxBusyCursor busy;
  const std::string keep = SelectedId();
  m_list.ClickColumn(event.GetColumn());
  // The same device stays selected and in view.
  ShowRows(keep);
}

void CDbDevicePage::OnRightClick(wxListEvent& event) {
  if (event.GetIndex() >= 0) OnContextMenu(static_cast<int>(event.GetIndex()));
}

void CDbDevicePage::OnKeyboardMenu(wxContextMenuEvent& event) {
  // Shift+F10 or the menu key in the list (a click has a place, and its
  // own event above; the other fields have menus of their own): the
  // selected row's menu, beside the row, or with no row the list's menu at
  // its top left corner.
  bool inList = false;
  // The event may come from a window inside the list control, so the parents are walked until the
  // list or the top is reached.
  for (auto* w = dynamic_cast<wxWindow*>(event.GetEventObject()); w && !inList; w = w->GetParent())
    inList = w == m_ctrl;
  if (event.GetPosition() != wxDefaultPosition || !inList) {
    event.Skip();
    return;
  }
  const int row = SelectedRow();
  wxRect rect;
  wxPoint at(12, 12);
  // Without a visible selected row the point stays at 12, 12. For a row 20 pixels high it lies 12
  // to the right of the row's corner and 10 down.
  if (row >= 0 && m_ctrl->GetItemRect(row, rect))
    at = rect.GetPosition() + wxPoint(12, rect.height / 2);
  // The menu is opened by the page, so the point is converted from the list's coordinates to the
  // page's by way of the screen.
  m_menuAt = ScreenToClient(m_ctrl->ClientToScreen(at));
  OnContextMenu(row);
  // Back to the default, which makes the next menu from a mouse click open at the pointer.
  m_menuAt = wxDefaultPosition;
}

// ---- My Database -------------------------------------------------------------

CMyDatabasePropPage::CMyDatabasePropPage(wxWindow* parent) : CDbDevicePage(parent, true) {
  // Creates the controls, so it must come before the bindings to m_ctrl.
  Build();
  Bind(wxEVT_TOOL, &CMyDatabasePropPage::OnCommand, this);
  Bind(wxEVT_MENU, &CMyDatabasePropPage::OnCommand, this);
  m_ctrl->Bind(wxEVT_LIST_KEY_DOWN, &CMyDatabasePropPage::OnKeyDown, this);
  m_ctrl->Bind(wxEVT_LIST_ITEM_ACTIVATED, &CMyDatabasePropPage::OnActivated, this);
  irdb::DbHost().PostMainWindowMessage(irdb::DB_MSG_STATE, 0, irdb::DB_STATE_READY);
}

void CMyDatabasePropPage::AddTools(wxToolBar* tools) {
  tools->AddTool(ID_DB_PROPERTIES, "Properties", DbToolIcon(ID_DB_PROPERTIES),
                 "Displays the propeties of the selected device in My Database");
  tools->AddTool(ID_DB_NEW_DEVICE, "New", DbToolIcon(ID_DB_NEW_DEVICE), "Adds a new device to the My Database");
  tools->AddTool(ID_DB_DELETE_DEVICE, "Delete", DbToolIcon(ID_DB_DELETE_DEVICE),
                 "Deletes the selected device from My Database");
  tools->AddTool(ID_DB_DUPLICATE_DEVICE, "Duplicate", DbToolIcon(ID_DB_DUPLICATE_DEVICE),
                 "Duplicates the selected device in My Database");
  tools->AddTool(ID_DB_RECYCLE_BIN, "Recycle Bin", DbToolIcon(ID_DB_RECYCLE_BIN), "Bring up the Deleted Items dialog");
}

void CMyDatabasePropPage::OnContextMenu(int row) {
  // Selects the clicked row first, since the commands act on the selection and not on the row the
  // menu was opened for.
  SelectRow(row);
  wxMenu menu;
  AppendCommand(menu, ID_DB_PROPERTIES, "&Properties...");
  AppendCommand(menu, ID_DB_NEW_DEVICE, "&New Device...");
  AppendCommand(menu, ID_DB_DELETE_DEVICE, "&Delete");
  AppendCommand(menu, ID_DB_DUPLICATE_DEVICE, "D&uplicate");
  menu.AppendSeparator();
  AppendCommand(menu, ID_DB_RECYCLE_BIN, "&Recycle Bin...");
  // From the keys with no row chosen: what needs a row is greyed.
  if (row < 0)
    for (int command : {ID_DB_PROPERTIES, ID_DB_DELETE_DEVICE, ID_DB_DUPLICATE_DEVICE})
      menu.Enable(CommandToMenuId(command), false);
  PopupMenu(&menu, m_menuAt);
}

void CMyDatabasePropPage::OnCommand(wxCommandEvent& event) {
  switch (CommandOf(event)) {
    case ID_DB_PROPERTIES:
      OnProperties();
      break;
    case ID_DB_NEW_DEVICE:
      OnNewDevice();
      break;
    case ID_DB_DELETE_DEVICE:
      OnDelete();
      break;
    case ID_DB_DUPLICATE_DEVICE:
      OnDuplicate();
      break;
    case ID_DB_RECYCLE_BIN:
      OnRecycleBin();
      break;
    default:
      // Commands of other owners are passed on to their handlers.
      event.Skip();
  }
}

void CMyDatabasePropPage::OnKeyDown(wxListEvent& event) {
  if (event.GetKeyCode() == WXK_DELETE)
    OnDelete();
  else
    event.Skip();
}

void CMyDatabasePropPage::OnActivated(wxListEvent&) { OnProperties(); }

void CMyDatabasePropPage::OnPageShown() {
  wxBusyCursor busy;
  // Fetches what the factory page added while this page was hidden; a row of 0 or more is the one
  // to select.
  const int row = m_list.TakeAddedDevices();
  if (m_list.Failed()) {
    // The rows may point into tables that are gone: none is drawn.
    m_ctrl->SetItemCount(0);
    m_ctrl->Refresh();
    Report(TXT_FETCH_FAILED, 0);
    return;
  }
  // Nothing was added and the count is the same, so the list is left alone and keeps its selection
  // and scroll position.
  if (row < 0 && m_list.RowCount() == static_cast<int>(m_ctrl->GetItemCount())) return;
  ShowBoxes();
  // For an added device the id is left empty so that its row, given as the fallback, is chosen;
  // otherwise the selected device is kept.
  ShowRows(row >= 0 ? "" : SelectedId(), row >= 0 ? row : 0);
}

void CMyDatabasePropPage::OnProperties() {
  irdb::tagDeviceRow row;
  // The row number is noted before the dialog opens and handed back afterwards, so the list object
  // can tell which device may have changed.
  const int selected = SelectedRow();
  if (!m_list.GetRow(selected, row)) return;
  CDbDevicePropSheet sheet(this, false, row);
  sheet.ShowModal();
  const int after = m_list.TakeChangedDevice(selected);
  ShowBoxes();
  m_ctrl->ShowRows();
  SelectRow(after);
}

void CMyDatabasePropPage::OnNewDevice() {
  irdb::tagDeviceRow none;
  CDbDevicePropSheet sheet(this, true, none);
  sheet.ShowModal();
  // A negative row means there is no new device to select, as after a cancelled dialog; the
  // present selection is then left as it is.
  const int row = m_list.TakeInsertedDevice();
  ShowBoxes();
  m_ctrl->ShowRows();
  if (row >= 0) SelectRow(row);
}

void CMyDatabasePropPage::OnDelete() {
  const int selected = SelectedRow();
  if (selected < 0) return;
  wxBusyCursor busy;
  std::string error;
  const int row = m_list.DeleteRow(selected, error);
  // -2 marks a failed deletion, with the reason in the error text. Other results go to SelectRow,
  // where -1 clears the selection.
  if (row == -2) {
    Report(error, wxICON_ERROR);
    return;
  }
  m_ctrl->ShowRows();
  SelectRow(row);
}

void CMyDatabasePropPage::OnDuplicate() {
  if (SelectedRow() < 0) return;
  wxBusyCursor busy;
  std::string error;
  const int row = m_list.DuplicateRow(SelectedRow(), error);
  // Failure is told by the error text here, not by the row number as in OnDelete.
  if (!error.empty()) {
    Report(error, wxICON_ERROR);
    return;
  }
  ShowBoxes();
  m_ctrl->ShowRows();
  SelectRow(row);
}

void CMyDatabasePropPage::OnRecycleBin() {
  CDbRecycleBin bin(this);
  bin.ShowModal();
  // Read after the dialog has closed, so devices restored in it are taken in together, and one of
  // them can be selected.
  const int row = m_list.TakeRestoredDevices();
  ShowBoxes();
  m_ctrl->ShowRows();
  if (row >= 0) SelectRow(row);
}

// ---- Factory Database --------------------------------------------------------

CFactoryDatabasePropPage::CFactoryDatabasePropPage(wxWindow* parent) : CDbDevicePage(parent, false) {
  // Announces the busy state before the build, which can take a while for a long list; the READY
  // message at the end of the constructor must follow it.
  irdb::DbHost().PostMainWindowMessage(irdb::DB_MSG_STATE, 0, irdb::DB_STATE_BUSY_PAGES);
  Build();
  Bind(wxEVT_TOOL, [this](wxCommandEvent& e) {
    if (CommandOf(e) == ID_DB_ADD_TO_MYDB)
      OnAddToMyDatabase();
    else
      e.Skip();
  });
  Bind(wxEVT_MENU, [this](wxCommandEvent& e) {
    if (CommandOf(e) == ID_DB_ADD_TO_MYDB)
      OnAddToMyDatabase();
    else
      e.Skip();
  });
  // The button is added after Build because the tool row is created there. The page already has
  // its sizer by then, so Layout is needed to give the button its place.
  auto* info = new wxButton(this, IDC_DB_INFO, "?", wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT);
  m_toolRow->Add(info, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 6);
  Layout();
  info->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
    wxMessageBox(TXT_FACTORY_INFO, "Factory Database", wxOK | wxICON_INFORMATION, this);
  });
  irdb::DbHost().PostMainWindowMessage(irdb::DB_MSG_STATE, 0, irdb::DB_STATE_READY);
}

CFactoryDatabasePropPage::~CFactoryDatabasePropPage() {
  // Devices added but not yet shown on My Database are read at the next
  // opening; the hand-over goes with the sheet.
  if (CEditorDB::PeekInstance()) CEditorDB::TakeCachedData("ADDTOMYDB");
}

void CFactoryDatabasePropPage::AddTools(wxToolBar* tools) {
  tools->AddTool(ID_DB_ADD_TO_MYDB, " Add To My Database", DbToolIcon(ID_DB_ADD_TO_MYDB),
                 "Adds the selected device to My Database");
}

void CFactoryDatabasePropPage::OnContextMenu(int row) {
  // Its one command needs a row.
  if (row < 0) return;
  SelectRow(row);
  wxMenu menu;
  AppendCommand(menu, ID_DB_ADD_TO_MYDB, "&Add To My Database");
  PopupMenu(&menu, m_menuAt);
}

// The chosen factory device is handed to the list object to be added to the other half. This page
// is not redrawn and says nothing on success; the new device shows up through OnPageShown of the
// My Database page.
void CFactoryDatabasePropPage::OnAddToMyDatabase() {
  const int row = SelectedRow();
  if (row < 0) return;
  wxBusyCursor busy;
  std::string error;
  if (!m_list.AddRowToMyDatabase(row, error)) Report(error, wxICON_ERROR);
}
