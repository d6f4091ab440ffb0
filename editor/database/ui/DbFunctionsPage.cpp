// The Functions page: its list and code field, rename with F2, quick add,
// add and edit through the editor's dialog, delete and revert.
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/msgdlg.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/utils.h>

#include <algorithm>
#include <cstdlib>

#include "DbDevicePropSheet.h"
#include "DbDevicePropSheetShared.h"
#include "database/ui/core/DbSheetRules.h"
#include "dialogs/ircode/core/CodeEdit.h"
#include "dialogs/ircode/core/IrCodeTexts.h"
#include "misc/controls/AppMessage.h"

using namespace irdb;
using namespace ircode;

using dbsheet::Bytes;
using dbsheet::Labelled;
using dbsheet::Runner;
using dbsheet::SheetWx;

// The runner sits in one static shared by all pages. A page looks at it whenever it enables Add
// and Edit, so a runner installed later takes effect at the next OnPageShown.
void SetDbAddFunctionRunner(DbAddFunctionRunner runner) { Runner() = std::move(runner); }

// ---- Functions page ------------------------------------------------------------

CDbFunctionsPropPage::CDbFunctionsPropPage(wxWindow* parent, CDbDeviceSheet& sheet)
    : wxPanel(parent, wxID_ANY), m_sheet(sheet) {
  auto* top = new wxBoxSizer(wxVERTICAL);
  m_list = new wxListCtrl(this, IDC_DBF_LIST, wxDefaultPosition, wxSize(300, 240),
                          wxLC_REPORT | wxLC_SINGLE_SEL | wxLC_EDIT_LABELS);
  m_list->AppendColumn("Function", wxLIST_FORMAT_LEFT, 280);
  auto* body = new wxBoxSizer(wxHORIZONTAL);
  body->Add(m_list, 1, wxEXPAND | wxRIGHT, 6);
  auto* buttons = new wxBoxSizer(wxVERTICAL);
  buttons->Add(new wxButton(this, IDC_DBF_ADD, "&Add..."), 0, wxEXPAND | wxBOTTOM, 4);
  buttons->Add(new wxButton(this, IDC_DBF_EDIT, "&Edit..."), 0, wxEXPAND | wxBOTTOM, 4);
  auto* quick = new wxButton(this, IDC_DBF_QUICK_ADD, "&New Function");
  quick->SetToolTip("Add new function for this Device.");
  buttons->Add(quick, 0, wxEXPAND | wxBOTTOM, 4);
  buttons->Add(new wxButton(this, IDC_DBF_DELETE, "&Delete"), 0, wxEXPAND | wxBOTTOM, 4);
  buttons->Add(new wxButton(this, IDC_DBF_REVERT, "&Revert"), 0, wxEXPAND | wxBOTTOM, 4);
  buttons->Add(new wxButton(this, IDC_DBF_FAST_LEARN, "&Fast Learn"), 0, wxEXPAND | wxBOTTOM | wxTOP, 4);
  auto* stop = new wxButton(this, IDC_DBF_STOP_LEARN, "&Stop");
  stop->Hide();
  buttons->Add(stop, 0, wxEXPAND | wxBOTTOM, 4);
  buttons->Add(new wxCheckBox(this, IDC_DBF_LEARN_OPTION, "Learn raw"), 0, wxBOTTOM, 4);
  m_test = new CTestIRButton(this, IDC_DBF_TEST, "&Test");
  m_test->SetOwnerPage(this);
  buttons->Add(m_test, 0, wxEXPAND | wxTOP | wxBOTTOM, 4);
  buttons->Add(new wxButton(this, IDC_DBF_INFO, "?", wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT), 0,
               wxBOTTOM, 4);
  body->Add(buttons, 0);
  top->Add(body, 1, wxEXPAND | wxALL, 6);
  m_code = new wxTextCtrl(this, IDC_DBF_CODE);
  m_code->SetFont(wxFont(wxFontInfo(9).Family(wxFONTFAMILY_TELETYPE)));
  top->Add(Labelled(this, "IR code:", m_code), 0, wxEXPAND | wxLEFT | wxRIGHT, 6);
  m_duration = new wxTextCtrl(this, IDC_DBF_DURATION, "", wxDefaultPosition, wxDefaultSize, wxTE_READONLY);
  top->Add(Labelled(this, "Duration (s):", m_duration), 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 6);
  m_status = new wxTextCtrl(this, IDC_DBF_STATUS, "", wxDefaultPosition, wxDefaultSize, wxTE_READONLY);
  top->Add(m_status, 0, wxEXPAND | wxALL, 6);
  SetSizer(top);

  m_list->Bind(wxEVT_LIST_BEGIN_LABEL_EDIT, &CDbFunctionsPropPage::OnBeginEdit, this);
  m_list->Bind(wxEVT_LIST_END_LABEL_EDIT, &CDbFunctionsPropPage::OnEndEdit, this);
  m_list->Bind(wxEVT_LIST_ITEM_SELECTED, [this](wxListEvent&) { ShowSelection(); });
  m_list->Bind(wxEVT_LIST_KEY_DOWN, [this](wxListEvent& e) {
    if (e.GetKeyCode() == WXK_F2 && m_list->GetSelectedItemCount() == 1)
      m_list->EditLabel(SelectedItem());
    else if (e.GetKeyCode() == WXK_DELETE)
      DeleteSelected();
    else
      e.Skip();
  });
  // Typing is taken over at each change of the text; there is no separate apply step.
  m_code->Bind(wxEVT_TEXT, &CDbFunctionsPropPage::OnCodeText, this);
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { QuickAdd(); }, IDC_DBF_QUICK_ADD);
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { DeleteSelected(); }, IDC_DBF_DELETE);
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Revert(); }, IDC_DBF_REVERT);
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { AddFunction(); }, IDC_DBF_ADD);
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { StartFastLearn(); }, IDC_DBF_FAST_LEARN);
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { StopFastLearn(); }, IDC_DBF_STOP_LEARN);
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { EditFunction(); }, IDC_DBF_EDIT);
  m_list->Bind(wxEVT_LIST_ITEM_ACTIVATED, [this](wxListEvent&) { EditFunction(); });
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
    wxMessageBox(TXT_FUNCTION_CODE_INFO, "Functions", wxOK | wxICON_INFORMATION, this);
  }, IDC_DBF_INFO);
  Bind(kpEVT_APP_MESSAGE, &CDbFunctionsPropPage::OnAppMessage, this);
  FindWindow(IDC_DBF_REVERT)->Disable();
  // Both calls need every control above to exist: they look up buttons by id without a null check
  // and write to the code, duration and status fields.
  Refill(0);
  OnPageShown();
}

// The list is read anew with the same row number selected, or row 0 when none was. During a
// learning run the list is left alone, because the run addresses its functions by row.
void CDbFunctionsPropPage::OnPageShown() {
  // A new device takes functions once its properties name it.
  const bool named = m_sheet.CanAddFunctions();
  FindWindow(IDC_DBF_ADD)->Enable(named && static_cast<bool>(Runner()) && !m_learning);
  FindWindow(IDC_DBF_QUICK_ADD)->Enable(named && !m_learning);
  if (!m_learning) Refill(std::max(0, SelectedItem()));
}

// Covers the controls that need a function to work on. Add and New Function depend on
// CanAddFunctions instead, so OnPageShown and EnableEditing set them separately.
void CDbFunctionsPropPage::EnableFunctionButtons(bool any) {
  FindWindow(IDC_DBF_DELETE)->Enable(any);
  FindWindow(IDC_DBF_FAST_LEARN)->Enable(any);
  FindWindow(IDC_DBF_EDIT)->Enable(any && static_cast<bool>(Runner()));
  FindWindow(IDC_DBF_LEARN_OPTION)->Enable(any);
  FindWindow(IDC_DBF_INFO)->Enable(any);
  m_test->Enable(any);
  m_code->Enable(any);
}

// Gives -1 when nothing is selected; callers test for a negative row or clamp it.
int CDbFunctionsPropPage::SelectedItem() const {
  return static_cast<int>(m_list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED));
}

// Turns a list row into an index of the working copy's parallel vectors. The row is matched by its
// item data together with its text, so the text must stay exactly the stored name. A row outside
// the list gives -1.
int CDbFunctionsPropPage::EntryOf(long item) const {
  if (item < 0 || item >= m_list->GetItemCount()) return -1;
  return m_sheet.FindEntry(static_cast<int>(m_list->GetItemData(item)), Bytes(m_list->GetItemText(item)));
}

// Rebuilds the rows from the working copy, so any row number held from before may now mean another
// function.
void CDbFunctionsPropPage::Refill(int select) {
  m_list->DeleteAllItems();
  for (const tagShownFunction& f : m_sheet.Refill()) {
    const long item = m_list->InsertItem(m_list->GetItemCount(), SheetWx(f.name));
    m_list->SetItemData(item, f.itemData);
  }
  const bool any = m_list->GetItemCount() > 0;
  EnableFunctionButtons(any);
  // A row past the end becomes the last one, which lets callers pass the item count to reach the
  // end: with six rows, 6 becomes 5. An empty list gives -1 and nothing is selected.
  if (select >= m_list->GetItemCount()) select = m_list->GetItemCount() - 1;
  if (select >= 0) {
    m_list->SetItemState(select, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                         wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    m_list->EnsureVisible(select);
  }
  // Selecting a row already leads here through the list's event, but an empty list sends none and
  // the fields must still be cleared.
  ShowSelection();
}

void CDbFunctionsPropPage::ShowSelection() {
  const int entry = EntryOf(SelectedItem());
  CDbDeviceDetails* copy = m_sheet.Copy();
  // While this is set, OnCodeText ignores changes of the field, so showing a function cannot be
  // mistaken for typing and written back.
  m_showing = true;
  if (entry < 0 || !copy) {
    m_code->ChangeValue("");
    m_duration->ChangeValue("");
    m_testDuration = 0;
    TakeCode(false, "");
  } else {
    const size_t e = static_cast<size_t>(entry);
    // Only a flag that is present, not empty and not "1" marks a database code, whose text is
    // replaced by a fixed label. A missing flag counts as an ordinary code.
    const bool database = e < copy->IsZMTCodes.size() && copy->IsZMTCodes[e] != "1" && !copy->IsZMTCodes[e].empty();
    m_code->ChangeValue(database ? wxString(TXT_DATABASE_CODE)
                                 : SheetWx(ircode::CodeAsShown(copy->IRCodes.at(e))));
    // Durations are stored as milliseconds in text: "1500" is shown as 1.50, while "0", an empty
    // text or a missing entry is shown as Default and makes GetTestDuration fall back to 250.
    const int ms = e < copy->Durations.size() ? std::atoi(copy->Durations[e].c_str()) : 0;
    m_testDuration = std::max(0, ms);
    m_duration->ChangeValue(ms <= 0 ? wxString("Default") : wxString::Format("%2.2f", ms * 0.001));
    TakeCode(database, copy->IRCodes.at(e));
  }
  // This is the text that FilterCodeEntry compares the next typing with, so it must match what the
  // field now shows.
  m_oldCode = Bytes(m_code->GetValue());
  m_showing = false;
}

// A database code is not parsed: its text is kept aside and m_irCode is emptied, so that the
// previous function's code does not linger there. Other text is parsed, and the result decides
// m_valid and m_type. The code field must be filled before this call, since ShowCodeLook judges
// the field's text and not the argument.
void CDbFunctionsPropPage::TakeCode(bool databaseCode, const std::string& text) {
  m_databaseCode = databaseCode;
  if (databaseCode) {
    m_databaseText = text;
    m_irCode = CBasicIrCode();
    m_valid = true;
    m_type = 4;
  } else {
    m_databaseText.clear();
    m_valid = m_irCode.FromString(text);
    m_type = m_irCode.GetType();
  }
  ShowCodeLook();
}

void CDbFunctionsPropPage::ShowCodeLook() {
  const tagCodeLook look = FunctionCodeLook(m_databaseCode, Bytes(m_code->GetValue()), m_valid, m_type,
                                            m_learning || m_testRunning);
  // The status line is rewritten only when the look asks for it, whereas the colour is set each
  // time, so a red or blue from the previous code does not stay.
  if (look.setStatus) m_status->ChangeValue(SheetWx(look.status));
  const wxColour colour = look.colour == eCodeColour::RED    ? *wxRED
                          : look.colour == eCodeColour::BLUE ? *wxBLUE
                                                             : wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOWTEXT);
  m_code->SetForegroundColour(colour);
  m_code->Refresh();
}

void CDbFunctionsPropPage::OnCodeText(wxCommandEvent&) {
  if (m_showing) return;
  CDbDeviceDetails* copy = m_sheet.Copy();
  const int entry = EntryOf(SelectedItem());
  if (!copy || entry < 0) return;
  // The selection is read before the text is replaced, because ChangeValue moves the caret; the
  // filter's answer then puts it back in place.
  long from = 0, to = 0;
  m_code->GetSelection(&from, &to);
  const tagCodeEntry r = FilterCodeEntry(m_oldCode, Bytes(m_code->GetValue()), static_cast<int>(from),
                                         static_cast<int>(to), false);
  m_showing = true;
  m_code->ChangeValue(SheetWx(r.text));
  m_code->SetSelection(r.selStart, r.selEnd);
  m_showing = false;
  m_oldCode = r.text;
  // A refused entry stops here with the working copy untouched, though the field and m_oldCode
  // already hold the filter's text.
  if (r.refused) return;
  const size_t e = static_cast<size_t>(entry);
  // Name, code id and duration are copied from the entry itself, so the edit changes nothing but
  // the code.
  tagFunctionEdit edit;
  edit.addMode = false;
  edit.newDevice = m_sheet.IsNew();
  edit.name = copy->FunctionNames.at(e);
  edit.codeId = std::atoi(copy->CodeIDs.at(e).c_str());
  edit.code = r.text;
  edit.duration = copy->Durations.at(e);
  ApplyFunctionEdit(*copy, m_sheet.States(), edit);
  TakeCode(false, r.text);
}

// Only a blank row is made here; the function itself is created in OnEndEdit, once a name has been
// typed. The flag must be set before EditLabel, which sends the begin event that OnBeginEdit
// answers.
void CDbFunctionsPropPage::QuickAdd() {
  m_list->SetFocus();
  const long item = m_list->InsertItem(m_list->GetItemCount(), "");
  m_list->SetItemData(item, -1);
  for (long i = 0; i < m_list->GetItemCount(); ++i) m_list->SetItemState(i, 0, wxLIST_STATE_SELECTED);
  m_list->SetItemState(item, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                       wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
  m_quickAdd = true;
  m_list->EditLabel(item);
}

void CDbFunctionsPropPage::OnBeginEdit(wxListEvent& event) {
  // The event may carry no label, in which case the row's own text is used.
  const std::string old = TrimBlanks(Bytes(event.GetLabel().empty() ? m_list->GetItemText(event.GetIndex())
                                                                    : event.GetLabel()));
  if (wxTextCtrl* edit = m_list->GetEditControl()) edit->SetMaxLength(50);
  // The entry is looked up now, while the row still shows the old name that EntryOf needs.
  // OnEndEdit uses the kept index; -1 stands for a row without an entry.
  m_edited = m_quickAdd || old.empty() ? -1 : EntryOf(event.GetIndex());
  if (old.empty()) m_quickAdd = true;
}

// Ends both a quick add and a rename. An accepted name is vetoed as well, because the page sets
// the row's text itself from what the working copy stored.
void CDbFunctionsPropPage::OnEndEdit(wxListEvent& event) {
  const long item = event.GetIndex();
  CDbDeviceDetails* copy = m_sheet.Copy();
  const std::string typed = Bytes(event.GetLabel());
  if (m_quickAdd) {
    m_quickAdd = false;
    event.Veto();
    int select = -1;
    // The order of the tests matters: a cancelled or blank name never reaches QuickAddFunction,
    // and the working copy is checked before it is dereferenced.
    if (event.IsEditCancelled() || TrimBlanks(typed).empty() || !copy ||
        !QuickAddFunction(*copy, m_sheet.States(), m_sheet.IsNew(), typed, CEditorDB::GetUserName(), select)) {
      // The empty item goes; the function that has the name is shown.
      CallAfter([this, item] {
        // The removal waits until the control has finished its label editing. The list may have
        // been refilled by then, hence the second check of the row number.
        if (item < m_list->GetItemCount()) m_list->DeleteItem(item);
        m_list->SetFocus();
      });
      return;
    }
    // Refill deletes all rows, so it too must wait for the end of the editing. The count still
    // includes the blank row: five functions give 6, which Refill clamps to the last row.
    CallAfter([this] { Refill(m_list->GetItemCount()); });
    return;
  }
  if (event.IsEditCancelled()) return;
  std::string label;
  if (!copy || !RenameFunction(*copy, m_sheet.States(), m_sheet.IsNew(), m_edited, typed, label)) {
    event.Veto();
    m_edited = -1;
    return;
  }
  // The label is the name as stored, so that the item finds its entry.
  event.Veto();
  m_list->SetItemText(item, SheetWx(label));
  m_edited = -1;
  FindWindow(IDC_DBF_REVERT)->Enable();
}

// The same row number is selected again, so the function that followed the deleted one moves under
// the selection; after deleting the last row, the new last one is taken. A row without an entry
// simply vanishes in the refill.
void CDbFunctionsPropPage::DeleteSelected() {
  const int item = SelectedItem();
  if (item < 0) return;
  const int entry = EntryOf(item);
  if (entry >= 0) m_sheet.DeleteEntry(entry);
  FindWindow(IDC_DBF_REVERT)->Enable();
  Refill(item);
}

void CDbFunctionsPropPage::Revert() {
  wxBusyCursor busy;
  m_sheet.Revert();
  FindWindow(IDC_DBF_REVERT)->Disable();
  Refill(0);
}

void CDbFunctionsPropPage::AddFunction() {
  if (!Runner() || !m_sheet.Copy()) return;
  m_sheet.SetAddedByDialog();
  // A new function has neither name nor code id yet, so an empty text and -1 are passed. A
  // cancelled dialog leaves the list and the Revert button as they were.
  if (!Runner()(this, m_sheet, true, "", -1)) return;
  Refill(m_list->GetItemCount());
  FindWindow(IDC_DBF_REVERT)->Enable();
}

// Activating a row also leads here, without passing the Edit button's enabled state, so the runner
// and the selection are checked again.
void CDbFunctionsPropPage::EditFunction() {
  const int item = SelectedItem();
  if (!Runner() || item < 0) return;
  Runner()(this, m_sheet, false, Bytes(m_list->GetItemText(item)), static_cast<int>(m_list->GetItemData(item)));
  Refill(item);
  FindWindow(IDC_DBF_REVERT)->Enable();
}

CDbFunctionsPropPage::~CDbFunctionsPropPage() {
  // A run still going is stopped and its worker joined; its messages that
  // are still queued are dropped with the page.
  m_worker.Close();
  // Each queued call shares ownership of this cell, so it outlives the page; the call finds null
  // in it and does nothing. The link exists only once a learning run has been tried.
  if (m_link) *m_link = nullptr;
}
