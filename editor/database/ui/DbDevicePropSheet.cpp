#include "DbDevicePropSheet.h"

#include <wx/app.h>
#include <wx/bookctrl.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/dialog.h>
#include <wx/settings.h>
#include <wx/weakref.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/sound.h>
#include <wx/stdpaths.h>
#include <wx/utils.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "DbAddNewItemDlg.h"
#include "codepage/include/codepage/WxCodePage.h"
#include "database/ui/core/DbSheetRules.h"
#include "dialogs/ircode/core/IrCodeTexts.h"
#include "misc/AppFolders.h"
#include "misc/controls/AppMessage.h"
#include "misc/controls/EditorEdits.h"

using namespace irdb;
using namespace ircode;

bool PlayDbSoundFile(const std::string& path) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return false;
  // Without an audio device the toolkit reports it through its log; the
  // sound is only a hint, so nothing is shown.
  wxLogNull quiet;
  wxSound sound;
  if (!sound.Create(wxString::FromUTF8(path)) || !sound.IsOk()) return false;
  return sound.Play(wxSOUND_ASYNC);
}

namespace {

wxString SheetWx(const std::string& s) { return codepage::ToWx(s); }
std::string Bytes(const wxString& s) { return codepage::FromWx(s).bytes; }

wxSizer* Labelled(wxWindow* parent, const char* label, wxWindow* control) {
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  row->Add(new wxStaticText(parent, wxID_ANY, label, wxDefaultPosition, wxSize(110, -1)), 0,
           wxALIGN_CENTER_VERTICAL);
  row->Add(control, 1, wxEXPAND);
  return row;
}

DbSoundPlayer& SoundPlayer() {
  static DbSoundPlayer player;
  return player;
}

// The program folder's "Sounds".
std::filesystem::path SoundFolder() {
  const std::filesystem::path exe = wxStandardPaths::Get().GetExecutablePath().utf8_string();
  return FindProgramFolder(exe, std::filesystem::path()) / "Sounds";
}

void PlayLearnSound(const char* file) {
  const std::string path = (SoundFolder() / file).string();
  if (SoundPlayer()) SoundPlayer()(path);
  else PlayDbSoundFile(path);
}

DbAddFunctionRunner& Runner() {
  static DbAddFunctionRunner runner;
  return runner;
}

}  // namespace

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
  Refill(0);
  OnPageShown();
}

void CDbFunctionsPropPage::OnPageShown() {
  // A new device takes functions once its properties name it.
  const bool named = m_sheet.CanAddFunctions();
  FindWindow(IDC_DBF_ADD)->Enable(named && static_cast<bool>(Runner()) && !m_learning);
  FindWindow(IDC_DBF_QUICK_ADD)->Enable(named && !m_learning);
  if (!m_learning) Refill(std::max(0, SelectedItem()));
}

void CDbFunctionsPropPage::EnableFunctionButtons(bool any) {
  FindWindow(IDC_DBF_DELETE)->Enable(any);
  FindWindow(IDC_DBF_FAST_LEARN)->Enable(any);
  FindWindow(IDC_DBF_EDIT)->Enable(any && static_cast<bool>(Runner()));
  FindWindow(IDC_DBF_LEARN_OPTION)->Enable(any);
  FindWindow(IDC_DBF_INFO)->Enable(any);
  m_test->Enable(any);
  m_code->Enable(any);
}

int CDbFunctionsPropPage::SelectedItem() const {
  return static_cast<int>(m_list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED));
}

int CDbFunctionsPropPage::EntryOf(long item) const {
  if (item < 0 || item >= m_list->GetItemCount()) return -1;
  return m_sheet.FindEntry(static_cast<int>(m_list->GetItemData(item)), Bytes(m_list->GetItemText(item)));
}

void CDbFunctionsPropPage::Refill(int select) {
  m_list->DeleteAllItems();
  for (const tagShownFunction& f : m_sheet.Refill()) {
    const long item = m_list->InsertItem(m_list->GetItemCount(), SheetWx(f.name));
    m_list->SetItemData(item, f.itemData);
  }
  const bool any = m_list->GetItemCount() > 0;
  EnableFunctionButtons(any);
  if (select >= m_list->GetItemCount()) select = m_list->GetItemCount() - 1;
  if (select >= 0) {
    m_list->SetItemState(select, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                         wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    m_list->EnsureVisible(select);
  }
  ShowSelection();
}

void CDbFunctionsPropPage::ShowSelection() {
  const int entry = EntryOf(SelectedItem());
  CDbDeviceDetails* copy = m_sheet.Copy();
  m_showing = true;
  if (entry < 0 || !copy) {
    m_code->ChangeValue("");
    m_duration->ChangeValue("");
    m_testDuration = 0;
    TakeCode(false, "");
  } else {
    const size_t e = static_cast<size_t>(entry);
    const bool database = e < copy->IsZMTCodes.size() && copy->IsZMTCodes[e] != "1" && !copy->IsZMTCodes[e].empty();
    m_code->ChangeValue(database ? wxString(TXT_DATABASE_CODE) : SheetWx(copy->IRCodes.at(e)));
    const int ms = e < copy->Durations.size() ? std::atoi(copy->Durations[e].c_str()) : 0;
    m_testDuration = std::max(0, ms);
    m_duration->ChangeValue(ms <= 0 ? wxString("Default") : wxString::Format("%2.2f", ms * 0.001));
    TakeCode(database, copy->IRCodes.at(e));
  }
  m_oldCode = Bytes(m_code->GetValue());
  m_showing = false;
}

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
  if (look.setStatus) m_status->ChangeValue(SheetWx(look.status));
  const wxColour colour = look.colour == eCodeColour::RED    ? *wxRED
                          : look.colour == eCodeColour::BLUE ? *wxBLUE
                                                             : wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOWTEXT);
  m_code->SetForegroundColour(colour);
  m_code->Refresh();
}

// ---- test send: the test button reports press and release; the page sends
// the selected function's code and stops it.

namespace {

constexpr int kSendBoxEnded = 5;

// The waiting box of a send that outlasts the click.
class CDbSendBox : public wxDialog {
 public:
  explicit CDbSendBox(wxWindow* parent) : wxDialog(parent, wxID_ANY, TXT_BOX_SEND_CAPTION) {
    auto* box = new wxBoxSizer(wxVERTICAL);
    box->Add(new wxStaticText(this, wxID_ANY, TXT_BOX_SEND), 0, wxALL, 12);
    box->Add(new wxButton(this, wxID_CANCEL, "Cancel"), 0, wxALIGN_CENTER | wxBOTTOM, 10);
    SetSizerAndFit(box);
  }
};

}  // namespace

void CDbFunctionsPropPage::OnAppMessage(CAppMessageEvent& event) {
  switch (event.GetMessage()) {
    case TESTIR_MSG_START: OnTestPress(); break;
    case TESTIR_MSG_STOP: OnTestRelease(); break;
    case TESTIR_MSG_RELEASED: m_session.OnTestEarlyRelease(); break;
    case TESTIR_MSG_TIMED_END: m_session.OnTransmissionEnd(); break;
    default: event.Skip(); break;
  }
}

void CDbFunctionsPropPage::OnTestPress() {
  m_testRunning = true;
  const int selected = SelectedItem();
  if (m_learning || (m_list->GetItemCount() > 0 && selected < 0)) {
    // Nothing chosen: nothing is sent.
    m_testRunning = false;
    m_session.SetStatus("");
    return;
  }
  m_testIndex = selected;
  m_list->SetFocus();
  tagTestCode code;
  code.code = m_irCode;
  code.isProtected = m_databaseCode;
  code.protectedText = m_databaseText;
  m_session.OnTestPress(code, GetTestDuration());
  if (!m_session.IsSending()) m_testRunning = false;
  m_status->Update();
}

void CDbFunctionsPropPage::OnTestRelease() {
  const bool wasSending = m_session.IsSending();
  m_session.OnTestRelease();
  if (wasSending && m_session.GetStatus() == TXT_STOPPED) {
    // The next function is ready for the next test.
    const long next = m_testIndex + 1;
    if (next < m_list->GetItemCount()) {
      for (long i = 0; i < m_list->GetItemCount(); ++i) m_list->SetItemState(i, 0, wxLIST_STATE_SELECTED);
      m_list->SetItemState(next, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                           wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
      m_list->EnsureVisible(next);
      ShowSelection();
    }
  }
  m_testRunning = false;
}

void CDbFunctionsPropPage::SetStatus(const std::string& text) {
  m_status->ChangeValue(SheetWx(text));
  m_status->Update();
}

void CDbFunctionsPropPage::ShowSendBox() {
  if (!m_box) m_box = std::make_unique<CDbSendBox>(this);
  m_box->CentreOnParent();
  m_box->ShowModal();
  m_session.OnBoxEnded();
}

void CDbFunctionsPropPage::EndBox() {
  if (m_box && m_box->IsModal()) m_box->EndModal(kSendBoxEnded);
}

void CDbFunctionsPropPage::StartButtonTimer(int) { m_test->StartDurationTimer(); }

void CDbFunctionsPropPage::StopButtonTimer() { m_test->StopDurationTimer(); }

void CDbFunctionsPropPage::OnCodeText(wxCommandEvent&) {
  if (m_showing) return;
  CDbDeviceDetails* copy = m_sheet.Copy();
  const int entry = EntryOf(SelectedItem());
  if (!copy || entry < 0) return;
  long from = 0, to = 0;
  m_code->GetSelection(&from, &to);
  const tagCodeEntry r = FilterCodeEntry(m_oldCode, Bytes(m_code->GetValue()), static_cast<int>(from),
                                         static_cast<int>(to), false);
  m_showing = true;
  m_code->ChangeValue(SheetWx(r.text));
  m_code->SetSelection(r.selStart, r.selEnd);
  m_showing = false;
  m_oldCode = r.text;
  if (r.refused) return;
  const size_t e = static_cast<size_t>(entry);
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
  const std::string old = TrimBlanks(Bytes(event.GetLabel().empty() ? m_list->GetItemText(event.GetIndex())
                                                                    : event.GetLabel()));
  if (wxTextCtrl* edit = m_list->GetEditControl()) edit->SetMaxLength(50);
  m_edited = m_quickAdd || old.empty() ? -1 : EntryOf(event.GetIndex());
  if (old.empty()) m_quickAdd = true;
}

void CDbFunctionsPropPage::OnEndEdit(wxListEvent& event) {
  const long item = event.GetIndex();
  CDbDeviceDetails* copy = m_sheet.Copy();
  const std::string typed = Bytes(event.GetLabel());
  if (m_quickAdd) {
    m_quickAdd = false;
    event.Veto();
    int select = -1;
    if (event.IsEditCancelled() || TrimBlanks(typed).empty() || !copy ||
        !QuickAddFunction(*copy, m_sheet.States(), m_sheet.IsNew(), typed, CEditorDB::GetUserName(), select)) {
      // The empty item goes; the function that has the name is shown.
      CallAfter([this, item] {
        if (item < m_list->GetItemCount()) m_list->DeleteItem(item);
        m_list->SetFocus();
      });
      return;
    }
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
  if (!Runner()(this, m_sheet, true, "", -1)) return;
  Refill(m_list->GetItemCount());
  FindWindow(IDC_DBF_REVERT)->Enable();
}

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
  if (m_link) *m_link = nullptr;
}

void CDbFunctionsPropPage::CancelFastLearn() {
  if (!m_learning) return;
  m_worker.Close();
  EndFastLearn();
}

void CDbFunctionsPropPage::EnableEditing(bool enable) {
  for (int id : {IDC_DBF_ADD, IDC_DBF_EDIT, IDC_DBF_DELETE, IDC_DBF_QUICK_ADD, IDC_DBF_LEARN_OPTION, IDC_DBF_REVERT,
                 IDC_DBF_TEST, IDC_DBF_INFO})
    if (wxWindow* w = FindWindow(id)) w->Enable(enable);
  m_list->Enable(enable);
  m_code->Enable(enable && m_list->GetItemCount() > 0);
  if (enable) {
    EnableFunctionButtons(m_list->GetItemCount() > 0);
    const bool named = m_sheet.CanAddFunctions();
    FindWindow(IDC_DBF_ADD)->Enable(named && static_cast<bool>(Runner()));
    FindWindow(IDC_DBF_QUICK_ADD)->Enable(named);
  }
}

void CDbFunctionsPropPage::StartFastLearn() {
  if (m_learning || m_list->GetItemCount() == 0) return;
  // Nothing selected: the run starts at the first function.
  m_current = std::max(0, SelectedItem());
  m_total = m_list->GetItemCount() - m_current;
  m_learnt = 0;
  m_stopped = false;
  m_status->ChangeValue("");
  m_code->ChangeValue("");
  const bool option = static_cast<wxCheckBox*>(FindWindow(IDC_DBF_LEARN_OPTION))->GetValue();
  std::string error;
  // The worker's messages reach the page through the application's queue;
  // the worker itself never touches the page (or a weak reference to it,
  // whose bookkeeping belongs to the UI thread). The link is read and
  // cleared on the UI thread only.
  if (!m_link) m_link = std::make_shared<CDbFunctionsPropPage*>(this);
  const std::shared_ptr<CDbFunctionsPropPage*> link = m_link;
  const bool started = m_worker.Start(m_total, option, [link](const tagFastLearnMessage& m) {
    wxTheApp->CallAfter([link, m] {
      if (*link) (*link)->OnFastLearnMessage(m);
    });
  }, error);
  if (!started) {
    m_status->ChangeValue(SheetWx(error));
    return;
  }
  m_learning = true;
  EnableEditing(false);
  FindWindow(IDC_DBF_FAST_LEARN)->Hide();
  FindWindow(IDC_DBF_STOP_LEARN)->Show();
  FindWindow(IDC_DBF_STOP_LEARN)->Enable();
  Layout();
  for (long i = 0; i < m_list->GetItemCount(); ++i) m_list->SetItemState(i, 0, wxLIST_STATE_SELECTED);
  m_list->SetItemState(m_current, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
  m_status->ChangeValue(wxString::Format("Press the button for the highlighted function on the original remote "
                                         "until the remote beeps; %d functions to learn.", m_total));
}

void CDbFunctionsPropPage::StopFastLearn() {
  if (!m_learning) return;
  FindWindow(IDC_DBF_STOP_LEARN)->Disable();
  m_stopped = true;
  std::string error;
  m_status->ChangeValue(m_worker.Stop(error) ? wxString() : SheetWx(error));
  // Editing stays off until the worker has ended: a code it learnt
  // meanwhile must not go into a function that has moved.
}

void CDbFunctionsPropPage::EndFastLearn() {
  m_learning = false;
  m_learnt = 0;
  EnableEditing(true);
  FindWindow(IDC_DBF_STOP_LEARN)->Hide();
  FindWindow(IDC_DBF_FAST_LEARN)->Show();
  FindWindow(IDC_DBF_FAST_LEARN)->Enable(m_list->GetItemCount() > 0);
  Layout();
}

void CDbFunctionsPropPage::OnFastLearnMessage(const tagFastLearnMessage& m) {
  // A message of an ended run (or of none) is dropped.
  if (!m_learning || m.run != m_worker.Run()) return;
  switch (m.kind) {
    case FASTLEARN_RETRY:
      m_status->ChangeValue("The code was not learnt. Press the button again.");
      PlayLearnSound(kLearnRetrySound);
      break;
    case FASTLEARN_NEXT: {
      if (m_current < m_list->GetItemCount()) {
        const wxString name = m_list->GetItemText(m_current);
        if (m.givenUp) {
          m_status->ChangeValue(wxString::Format("No code learnt for \"%s\": the function was skipped (%d of %d).",
                                                 name, m_learnt + 1, m_total));
        } else {
          m_sheet.StoreLearntCode(static_cast<int>(m_list->GetItemData(m_current)), Bytes(name), m.code);
          m_showing = true;
          m_code->ChangeValue(SheetWx(m.code));
          m_duration->ChangeValue("Default");
          m_showing = false;
          m_status->ChangeValue(wxString::Format("Code learnt (%d of %d).", m_learnt + 1, m_total));
          PlayLearnSound(kLearnNextSound);
        }
      }
      ++m_learnt;
      ++m_current;
      if (m_current < m_list->GetItemCount()) {
        for (long i = 0; i < m_list->GetItemCount(); ++i) m_list->SetItemState(i, 0, wxLIST_STATE_SELECTED);
        m_list->SetItemState(m_current, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                             wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
        m_list->EnsureVisible(m_current);
      }
      m_worker.Continue();
      break;
    }
    case FASTLEARN_ALL_DONE: {
      std::string error;
      m_worker.Finish(true, error);
      if (!error.empty()) m_status->ChangeValue(SheetWx(error));
      EndFastLearn();
      break;
    }
    case FASTLEARN_ENDED: {
      if (!m.error.empty()) m_status->ChangeValue(SheetWx(m.error));
      std::string error;
      m_worker.Finish(!m_stopped, error);
      EndFastLearn();
      if (m_stopped && m_current < m_list->GetItemCount()) {
        m_list->SetFocus();
        m_list->SetItemState(m_current, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                             wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
      }
      break;
    }
    default:
      break;
  }
}

// ---- Properties page -------------------------------------------------------------

CDbPropertiesPropPage::CDbPropertiesPropPage(wxWindow* parent, CDbDeviceSheet& sheet)
    : wxPanel(parent, wxID_ANY), m_sheet(sheet) {
  const tagDeviceProps& p = sheet.StoredProps();
  auto* top = new wxBoxSizer(wxVERTICAL);
  m_brand = new wxChoice(this, IDC_DBP_BRAND);
  m_type = new wxChoice(this, IDC_DBP_TYPE);
  auto* brandRow = new wxBoxSizer(wxHORIZONTAL);
  brandRow->Add(m_brand, 1);
  brandRow->Add(new wxButton(this, IDC_DBP_ADD_BRAND, "New...", wxDefaultPosition, wxSize(70, -1)), 0, wxLEFT, 4);
  auto* typeRow = new wxBoxSizer(wxHORIZONTAL);
  typeRow->Add(m_type, 1);
  typeRow->Add(new wxButton(this, IDC_DBP_ADD_TYPE, "New...", wxDefaultPosition, wxSize(70, -1)), 0, wxLEFT, 4);
  auto* brandLine = new wxBoxSizer(wxHORIZONTAL);
  brandLine->Add(new wxStaticText(this, wxID_ANY, "Brand:", wxDefaultPosition, wxSize(110, -1)), 0,
                 wxALIGN_CENTER_VERTICAL);
  brandLine->Add(brandRow, 1);
  auto* typeLine = new wxBoxSizer(wxHORIZONTAL);
  typeLine->Add(new wxStaticText(this, wxID_ANY, "Device:", wxDefaultPosition, wxSize(110, -1)), 0,
                wxALIGN_CENTER_VERTICAL);
  typeLine->Add(typeRow, 1);
  top->Add(brandLine, 0, wxEXPAND | wxALL, 4);
  top->Add(typeLine, 0, wxEXPAND | wxALL, 4);
  m_model = new wxTextCtrl(this, IDC_DBP_MODEL, SheetWx(p.model));
  m_owner = new wxTextCtrl(this, IDC_DBP_OWNER, SheetWx(p.owner));
  m_version = new CFloatEdit(this, IDC_DBP_VERSION, SheetWx(p.version));
  m_genericDelay = new CFloatEdit(this, IDC_DBP_GENERIC_DELAY, SheetWx(p.genericDelay));
  m_specificDelay = new CFloatEdit(this, IDC_DBP_SPECIFIC_DELAY, SheetWx(p.specificDelay));
  for (wxTextCtrl* t : {m_model, m_owner, static_cast<wxTextCtrl*>(m_version)}) t->SetMaxLength(50);
  m_approved = new wxChoice(this, IDC_DBP_APPROVED);
  m_approved->Append("No");
  m_approved->Append("Yes");
  m_approved->SetSelection(p.approved == 0 ? 0 : 1);
  top->Add(Labelled(this, "Model name:", m_model), 0, wxEXPAND | wxALL, 4);
  top->Add(Labelled(this, "Owner:", m_owner), 0, wxEXPAND | wxALL, 4);
  top->Add(Labelled(this, "Version:", m_version), 0, wxEXPAND | wxALL, 4);
  top->Add(Labelled(this, "Generic delay:", m_genericDelay), 0, wxEXPAND | wxALL, 4);
  top->Add(Labelled(this, "Specific delay:", m_specificDelay), 0, wxEXPAND | wxALL, 4);
  top->Add(Labelled(this, "Approved:", m_approved), 0, wxEXPAND | wxALL, 4);
  SetSizer(top);
  FillBrands(p.brand);
  FillTypes(p.type);
  if (!TrimBlanks(p.version).empty()) m_versionDefault = p.version;
  // An existing device without a brand has no type to choose either.
  if (!sheet.IsNew() && m_brand->GetSelection() <= 0) {
    m_type->Disable();
    FindWindow(IDC_DBP_ADD_TYPE)->Disable();
  }
  m_brand->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { OnBrand(); });
  m_version->Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& e) {
    if (TrimBlanks(Bytes(m_version->GetValue())).empty())
      m_version->ChangeValue(SheetWx(m_versionDefault));
    e.Skip();
  });

  m_owner->Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& e) {
    if (TrimBlanks(Bytes(m_owner->GetValue())).empty())
      m_owner->ChangeValue(SheetWx(CEditorDB::GetUserName()));
    e.Skip();
  });
  for (CFloatEdit* delay : {m_genericDelay, m_specificDelay})
    delay->Bind(wxEVT_KILL_FOCUS, [delay](wxFocusEvent& e) {
      delay->ChangeValue(SheetWx(ClampDelayText(Bytes(delay->GetValue()))));
      e.Skip();
    });
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { AddItem(true); }, IDC_DBP_ADD_BRAND);
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { AddItem(false); }, IDC_DBP_ADD_TYPE);
}

wxTextCtrl* CDbPropertiesPropPage::GetGenericDelayField() const { return m_genericDelay; }
wxTextCtrl* CDbPropertiesPropPage::GetVersionField() const { return m_version; }

void CDbPropertiesPropPage::OnBrand() {
  wxBusyCursor busy;
  const bool chosen = m_brand->GetSelection() > 0;
  if (m_sheet.IsNew() || chosen) {
    m_type->Enable();
    FindWindow(IDC_DBP_ADD_TYPE)->Enable();
    FillTypes("");
  } else {
    m_type->SetSelection(0);
    m_type->Disable();
    FindWindow(IDC_DBP_ADD_TYPE)->Disable();
  }
}

bool CDbPropertiesPropPage::Leave() {
  const tagDeviceProps p = Read();
  const eDeviceField missing = PropertiesLeaveRefusal(p.brand, p.type, p.model);
  if (missing != eDeviceField::NONE) {
    if (missing == eDeviceField::MODEL) m_model->ChangeValue("");
    FocusField(missing);
    return false;
  }
  m_sheet.ApplyProps(p);
  return true;
}

void CDbPropertiesPropPage::FocusField(eDeviceField field) {
  switch (field) {
    case eDeviceField::BRAND: m_brand->SetFocus(); break;
    case eDeviceField::TYPE: (m_type->IsEnabled() ? static_cast<wxWindow*>(m_type) : m_brand)->SetFocus(); break;
    case eDeviceField::MODEL: m_model->SetFocus(); break;
    case eDeviceField::OWNER: m_owner->SetFocus(); break;
    case eDeviceField::VERSION: m_version->SetFocus(); break;
    default: break;
  }
}

void CDbPropertiesPropPage::FillBrands(const std::string& select) {
  m_brand->Clear();
  m_brandIds.assign(1, "");
  m_brand->Append("Select One");
  m_brand->SetSelection(0);
  CEditorDB* db = CEditorDB::PeekInstance();
  if (!db) return;
  const CStringArray* ids = nullptr;
  const CStringArray* names = nullptr;
  bool release = false;
  if (db->GetBrands(&ids, &names, &release, true) >= 0 && ids && names)
    for (size_t i = 0; i < names->size() && i < ids->size(); ++i) {
      m_brand->Append(SheetWx((*names)[i]));
      m_brandIds.push_back((*ids)[i]);
      if (!select.empty() && EqualsNoCase((*names)[i], select)) m_brand->SetSelection(static_cast<int>(i + 1));
    }
  if (release) db->ReleaseResults();
}

void CDbPropertiesPropPage::FillTypes(const std::string& select) {
  m_type->Clear();
  m_typeIds.assign(1, "");
  m_type->Append("Select One");
  m_type->SetSelection(0);
  CEditorDB* db = CEditorDB::PeekInstance();
  if (!db) return;
  const CStringArray* ids = nullptr;
  const CStringArray* names = nullptr;
  bool release = false;
  if (db->GetDeviceTypes(&ids, &names, &release, true) >= 0 && ids && names)
    for (size_t i = 0; i < names->size() && i < ids->size(); ++i) {
      m_type->Append(SheetWx((*names)[i]));
      m_typeIds.push_back((*ids)[i]);
      if (!select.empty() && EqualsNoCase((*names)[i], select)) m_type->SetSelection(static_cast<int>(i + 1));
    }
  if (release) db->ReleaseResults();
}

void CDbPropertiesPropPage::AddItem(bool brand) {
  CDbAddNewItemDlg dialog(this, brand ? 1 : 0, false);
  if (dialog.DoModal() != wxID_OK) return;
  CEditorDB::TakeCachedData("DBADDNEWITEM");
  const std::string name = TrimBlanks(dialog.GetItemName());
  if (brand)
    FillBrands(name);
  else
    FillTypes(name);
}

tagDeviceProps CDbPropertiesPropPage::Read() const {
  tagDeviceProps p;
  const int b = m_brand->GetSelection();
  const int t = m_type->GetSelection();
  if (b > 0) {
    p.brand = Bytes(m_brand->GetString(static_cast<unsigned>(b)));
    p.brandId = m_brandIds.at(static_cast<size_t>(b));
  }
  if (t > 0) {
    p.type = Bytes(m_type->GetString(static_cast<unsigned>(t)));
    p.typeId = m_typeIds.at(static_cast<size_t>(t));
  }
  p.model = Bytes(m_model->GetValue());
  p.owner = Bytes(m_owner->GetValue());
  p.version = Bytes(m_version->GetValue());
  p.genericDelay = Bytes(m_genericDelay->GetValue());
  p.specificDelay = Bytes(m_specificDelay->GetValue());
  p.approved = m_approved->GetSelection() == 0 ? 0 : 1;
  return p;
}

// ---- sheet -----------------------------------------------------------------------

CDbDevicePropSheet::CDbDevicePropSheet(wxWindow* parent, bool newDevice, const tagDeviceRow& row)
    : m_sheet(std::make_unique<CDbDeviceSheet>(newDevice, std::atoi(row.setOfCodesId.c_str()), row.brand, row.type,
                                               row.model, row.cacheRow)) {
  Create(parent, wxID_ANY, "Configure Device", wxDefaultPosition, wxDefaultSize,
         wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);
  CreateButtons(wxCLOSE);
  std::string error;
  const bool opened = m_sheet->Open(error);
  m_functions = new CDbFunctionsPropPage(GetBookCtrl(), *m_sheet);
  m_properties = new CDbPropertiesPropPage(GetBookCtrl(), *m_sheet);
  GetBookCtrl()->AddPage(m_functions, "Functions", !newDevice);
  GetBookCtrl()->AddPage(m_properties, "Properties", newDevice);
  LayoutDialog();
  SetSize(wxSize(480, 460));
  if (!opened) m_functions->GetStatus()->ChangeValue(SheetWx(error));
  GetBookCtrl()->Bind(wxEVT_BOOKCTRL_PAGE_CHANGING, [this](wxBookCtrlEvent& e) {
    // A fast-learning run keeps the Functions page; the Properties page is
    // left only with a brand, a device type and a model, which it writes
    // into the working copy.
    const int from = e.GetOldSelection();
    if ((from == 0 && m_functions->IsFastLearning()) || (from == 1 && !m_properties->Leave())) e.Veto();
  });
  GetBookCtrl()->Bind(wxEVT_BOOKCTRL_PAGE_CHANGED, [this](wxBookCtrlEvent& e) {
    if (e.GetSelection() == 0) m_functions->OnPageShown();
    e.Skip();
  });
  Bind(wxEVT_CHAR_HOOK, [](wxKeyEvent& e) {
    // Enter and Esc belong to the list's label editing, never to the sheet.
    if ((e.GetKeyCode() == WXK_ESCAPE || e.GetKeyCode() == WXK_RETURN) && !dynamic_cast<wxTextCtrl*>(e.GetEventObject()))
      return;
    e.Skip();
  });
  SetEscapeId(wxID_NONE);
  SetAffirmativeId(wxID_NONE);
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
    if (TryClose()) EndModal(wxID_CANCEL);
  }, wxID_CLOSE);
  Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent& e) {
    if (!TryClose() && e.CanVeto()) {
      e.Veto();
      return;
    }
    EndModal(wxID_CANCEL);
  });
}

CDbDevicePropSheet::~CDbDevicePropSheet() = default;

bool CDbDevicePropSheet::TryClose() {
  m_functions->CancelFastLearn();
  std::string message;
  bool close = false;
  {
    wxBusyCursor busy;
    close = m_sheet->Close(m_properties->Read(), message);
  }
  const eDeviceField missing = close ? eDeviceField::NONE : m_sheet->MissingField();
  if (missing != eDeviceField::NONE) {
    // The user may leave without saving, or go back to the field.
    if (wxMessageBox(SheetWx(CloseWithoutSavingQuestion(message)), "My Database",
                     wxYES_NO | wxICON_QUESTION, this) == wxYES) {
      m_sheet->Abandon();
      return true;
    }
    GetBookCtrl()->ChangeSelection(1);
    m_properties->FocusField(missing);
    return false;
  }
  if (!message.empty())
    wxMessageBox(SheetWx(message), "My Database", wxOK | (close ? 0 : wxICON_WARNING), this);
  if (!close) GetBookCtrl()->ChangeSelection(1);
  return close;
}

void SetDbSoundPlayer(DbSoundPlayer player) { SoundPlayer() = std::move(player); }
