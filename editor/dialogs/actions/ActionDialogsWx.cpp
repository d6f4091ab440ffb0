/*
 * Shows the delay, sound, special-action and key-label dialogs and leaves their rules to the
 * models. Each constructor creates the controls and binds the handlers; for the first three
 * dialogs, ShowModal then opens the model and copies its state into the controls before the modal
 * loop starts. Handlers hand the control values to the model and display what it made of them. In
 * the sound and label dialogs the model can refuse OK, which keeps the window open.
 */
#include "ActionDialogsWx.h"

#include <fcntl.h>
#include <unistd.h>
#include <wx/button.h>
#include <wx/listbox.h>
#include <wx/msgdlg.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/sound.h>
#include <wx/spinbutt.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace {
wxString W(const std::string& utf8) { return wxString::FromUTF8(utf8); }
std::string U(const wxString& text) { return std::string(text.utf8_str()); }

wxSizer* OkCancel(wxDialog* dialog) { return dialog->CreateButtonSizer(wxOK | wxCANCEL); }
}  // namespace

// Type 1 has an id of its own because the formula would give it 1300; types 2 to 5 become 1301 to
// 1304.
int SpecialRadioId(int type) { return type == 1 ? IDC_SPECIAL_HOME : 1299 + type; }

// ---------------------------------------------------------------- delay

CAddDelayDlg::CAddDelayDlg(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, "Delay", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE) {
  auto* top = new wxBoxSizer(wxVERTICAL);
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  row->Add(new wxStaticText(this, wxID_ANY, "Delay in seconds:"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
  m_edit = new wxTextCtrl(this, IDC_DELAY_EDIT, "", wxDefaultPosition, wxSize(80, -1));
  row->Add(m_edit, 0, wxALIGN_CENTER_VERTICAL);
  m_spin = new wxSpinButton(this, IDC_DELAY_SPIN, wxDefaultPosition, wxDefaultSize, wxSP_VERTICAL);
  // Positions are hundredths of a second, so the arrows run from 0.10 to 32.00 seconds.
  m_spin->SetRange(10, 3200);
  row->Add(m_spin, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 2);
  top->Add(row, 0, wxALL, 10);
  top->Add(OkCancel(this), 0, wxEXPAND | wxALL, 10);
  SetSizerAndFit(top);
  m_edit->Bind(wxEVT_TEXT, &CAddDelayDlg::OnText, this);
  m_edit->Bind(wxEVT_KILL_FOCUS, &CAddDelayDlg::OnLeave, this);
  m_spin->Bind(wxEVT_SPIN, [this](wxSpinEvent& e) {
    // While m_loading is set, OnText ignores text events, so a value the dialog writes itself is
    // not taken for typing.
    m_loading = true;
    m_edit->ChangeValue(m_model.OnSpin(e.GetPosition()));
    m_loading = false;
  });
  Bind(wxEVT_BUTTON, &CAddDelayDlg::OnOk, this, wxID_OK);
}

// The model must be opened first, since that settles the delay the spin button and the field are
// filled from. The text is selected so that typing replaces it.
int CAddDelayDlg::ShowModal() {
  m_model.Open();
  m_spin->SetValue(m_model.GetSpinPosition());
  m_edit->ChangeValue(m_model.GetEditText());
  m_edit->SetFocus();
  m_edit->SelectAll();
  return wxDialog::ShowModal();
}

// While the user types, only the spin button follows. The field is left alone, because writing the
// clamped value back would turn the "0" of a coming "0.5" into the minimum at once.
void CAddDelayDlg::OnText(wxCommandEvent& event) {
  event.Skip();
  if (m_loading) return;
  m_model.OnTyped(U(m_edit->GetValue()));
  m_spin->SetValue(m_model.GetSpinPosition());
}

// Now that typing is over, the field is rewritten with the clamped value in two decimals.
void CAddDelayDlg::OnLeave(wxFocusEvent& event) {
  event.Skip();
  m_loading = true;
  m_edit->ChangeValue(m_model.OnEditLeft(U(m_edit->GetValue())));
  m_spin->SetValue(m_model.GetSpinPosition());
  m_loading = false;
}

void CAddDelayDlg::OnOk(wxCommandEvent&) {
  // The text is passed in directly, so a number confirmed with Enter counts although the field
  // never lost the focus.
  m_model.OnOk(U(m_edit->GetValue()));
  m_loading = true;
  m_edit->ChangeValue(m_model.GetEditText());
  m_spin->SetValue(m_model.GetSpinPosition());
  m_loading = false;
  EndModal(wxID_OK);
}

// ---------------------------------------------------------------- sound

namespace {
// The toolkit plays through the system's sound device; without one it
// plays nothing and reports success, so the device is looked for first.
bool HasSoundDevice() {
  // O_NONBLOCK keeps the window from hanging on a device that is slow to open, and O_CLOEXEC keeps
  // the descriptor out of child programs. Any failure to open counts as having no device.
  const int fd = ::open("/dev/dsp", O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}
}  // namespace

CAddSoundDlg::CAddSoundDlg(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, "Sound", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE),
      m_model(CAddSoundDlgModel::DefaultSoundFolder()) {
  auto* top = new wxBoxSizer(wxVERTICAL);
  top->Add(new wxStaticText(this, wxID_ANY, "Sound:"), 0, wxLEFT | wxTOP, 10);
  m_list = new wxListBox(this, IDC_SOUND_LIST, wxDefaultPosition, wxSize(220, 160));
  top->Add(m_list, 1, wxEXPAND | wxALL, 10);
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  row->Add(new wxButton(this, IDC_SOUND_PLAY, "&Play"), 0, wxRIGHT, 6);
  row->Add(new wxButton(this, IDC_SOUND_STOP, "&Stop"));
  top->Add(row, 0, wxLEFT | wxRIGHT, 10);
  top->Add(OkCancel(this), 0, wxEXPAND | wxALL, 10);
  SetSizerAndFit(top);
  // An index outside the list, such as -1 for no selection, is ignored by the model.
  m_list->Bind(wxEVT_LISTBOX, [this](wxCommandEvent& e) { m_model.Select(e.GetSelection()); });
  Bind(wxEVT_BUTTON, &CAddSoundDlg::OnPlay, this, IDC_SOUND_PLAY);
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Stop(); }, IDC_SOUND_STOP);
  Bind(wxEVT_BUTTON, &CAddSoundDlg::OnOk, this, wxID_OK);
  // Sounds play asynchronously and would go on after the window has closed, so playback is stopped
  // first.
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Stop(); EndModal(wxID_CANCEL); }, wxID_CANCEL);
}

// Covers the ways of closing that pass neither OK nor Cancel.
CAddSoundDlg::~CAddSoundDlg() { Stop(); }

// The call is static: it ends whatever the program is playing through wxSound, not just a sound
// started here.
void CAddSoundDlg::Stop() { wxSound::Stop(); }

// Rebuilds the list from the model and must follow every model call that reads the folder again,
// or the list rows and the model's indexes no longer match.
void CAddSoundDlg::FillList() {
  m_list->Clear();
  for (const std::string& name : m_model.GetNames()) m_list->Append(W(name));
  if (m_model.GetIndex() >= 0) m_list->SetSelection(m_model.GetIndex());
  bool any = m_model.CanChoose();
  // The buttons are looked up by id because the dialog keeps no pointers to them; the OK button
  // was made by CreateButtonSizer.
  for (int id : {static_cast<int>(wxID_OK), static_cast<int>(IDC_SOUND_PLAY),
                 static_cast<int>(IDC_SOUND_STOP)})
    if (wxWindow* w = FindWindow(id)) w->Enable(any);
}

int CAddSoundDlg::ShowModal() {
  m_model.Open();
  FillList();
  return wxDialog::ShowModal();
}

void CAddSoundDlg::OnPlay(wxCommandEvent&) {
  Stop();
  std::filesystem::path file = m_model.ChosenFile();
  // The path is empty when the file has gone since the folder was read. Opening the model again
  // reads the folder anew, and the list is refilled to match.
  if (file.empty()) {
    wxMessageBox("The sound file cannot be found.", "Sound", wxOK | wxICON_EXCLAMATION, this);
    m_model.Open();
    FillList();
    return;
  }
  wxSound sound;
  if (!HasSoundDevice() || !sound.Create(W(file.string())) || !sound.Play(wxSOUND_ASYNC))
    wxMessageBox("The sound cannot be played: no audio device is available.", "Sound",
                 wxOK | wxICON_INFORMATION, this);
}

void CAddSoundDlg::OnOk(wxCommandEvent&) {
  Stop();
  // On refusal the model has already reread the folder and selected the first sound, so after the
  // message only the list needs refilling and the user can choose again.
  if (m_model.OnOk()) {
    EndModal(wxID_OK);
    return;
  }
  wxMessageBox("The sound file cannot be found.", "Sound", wxOK | wxICON_EXCLAMATION, this);
  FillList();
}

// ---------------------------------------------------------------- special

CSpecialActionDlg::CSpecialActionDlg(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, "Special Action", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE) {
  auto* top = new wxBoxSizer(wxVERTICAL);
  for (int type = 1; type <= 5; ++type) {
    // Type n sits at index n - 1. wxRB_GROUP on the first button alone puts all five in one group,
    // in which one choice excludes the others.
    m_radios[type - 1] = new wxRadioButton(this, SpecialRadioId(type),
                                           CSpecialActionDlgModel::TypeText(type),
                                           wxDefaultPosition, wxDefaultSize,
                                           type == 1 ? wxRB_GROUP : 0);
    top->Add(m_radios[type - 1], 0, wxLEFT | wxRIGHT | wxTOP, 10);
  }
  top->Add(OkCancel(this), 0, wxEXPAND | wxALL, 10);
  SetSizerAndFit(top);
  Bind(wxEVT_BUTTON, &CSpecialActionDlg::OnOk, this, wxID_OK);
}

int CSpecialActionDlg::ShowModal() {
  m_model.Open();
  // Open leaves a type from 1 to 5, which keeps this index within the array.
  m_radios[m_model.GetType() - 1]->SetValue(true);
  return wxDialog::ShowModal();
}

void CSpecialActionDlg::OnOk(wxCommandEvent&) {
  // Stays 0 when no button is set, and the model then keeps the type it has.
  int checked = 0;
  for (int i = 0; i < 5 && !checked; ++i)
    if (m_radios[i]->GetValue()) checked = i + 1;
  m_model.OnOk(checked);
  EndModal(wxID_OK);
}

// ---------------------------------------------------------------- label

CLabelDlg::CLabelDlg(const std::string& labelUtf8, wxWindow* parent)
    : wxDialog(parent, wxID_ANY, "Key Label", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE),
      m_model(labelUtf8) {
  auto* top = new wxBoxSizer(wxVERTICAL);
  m_edit = new wxTextCtrl(this, IDC_LABEL_EDIT, W(labelUtf8), wxDefaultPosition, wxSize(300, -1));
  // This limit counts characters as they are typed; on OK the model checks the length again in
  // bytes of the remote's code page.
  m_edit->SetMaxLength(CLabelDlgModel::MAX_LABEL);
  top->Add(m_edit, 0, wxEXPAND | wxALL, 10);
  auto* sets = new wxBoxSizer(wxHORIZONTAL);
  for (int s = 0; s < CLabelDlgModel::SET_COUNT; ++s) {
    m_sets[s] = new wxButton(this, kLabelSetIds[s], W(CLabelDlgModel::SetCaption(s)),
                             wxDefaultPosition, wxSize(40, 32));
    // The set number is captured by value, so each button keeps its own after the loop has moved
    // on.
    m_sets[s]->Bind(wxEVT_BUTTON, [this, s](wxCommandEvent&) { ShowSet(s); });
    sets->Add(m_sets[s], 0, wxRIGHT, 4);
  }
  top->Add(sets, 0, wxLEFT | wxRIGHT, 10);
  // Four rows of twelve hold the 48 cells, whose ids run on from IDC_LABEL_FIRST_CELL.
  auto* grid = new wxGridSizer(4, 12, 2, 2);
  for (int c = 0; c < CLabelDlgModel::CELL_COUNT; ++c) {
    m_cells[c] = new wxButton(this, IDC_LABEL_FIRST_CELL + c, "", wxDefaultPosition,
                              wxSize(36, 32));
    m_cells[c]->Bind(wxEVT_BUTTON, [this, c](wxCommandEvent&) { OnCell(c); });
    grid->Add(m_cells[c]);
  }
  top->Add(grid, 0, wxALL, 10);
  top->Add(OkCancel(this), 0, wxEXPAND | wxALL, 10);
  SetSizerAndFit(top);
  // Bound after the field received its first text, so merely opening the dialog does not mark the
  // label as changed. Any later edit does, even one that ends in the old text.
  m_edit->Bind(wxEVT_TEXT, [this](wxCommandEvent& e) {
    e.Skip();
    if (!m_loading) m_model.OnTextChanged(U(m_edit->GetValue()));
  });
  Bind(wxEVT_BUTTON, &CLabelDlg::OnOk, this, wxID_OK);
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { m_model.OnCancel(); EndModal(wxID_CANCEL); },
       wxID_CANCEL);
  ShowSet(0);
}

// Records the set in the model, where OnCell looks it up, and relabels the cells from it. Cells
// without a character are disabled, and the button of the current set turns bold.
void CLabelDlg::ShowSet(int set) {
  m_model.SetCharacterSet(set);
  for (int c = 0; c < CLabelDlgModel::CELL_COUNT; ++c) {
    std::string text = CLabelDlgModel::CellText(set, c);
    // A lone ampersand would be taken for a mnemonic marker.
    m_cells[c]->SetLabel(text == "&" ? wxString("&&") : W(text));
    m_cells[c]->Enable(!text.empty());
  }
  for (int s = 0; s < CLabelDlgModel::SET_COUNT; ++s)
    m_sets[s]->SetFont(s == set ? GetFont().Bold() : GetFont());
  Refresh();
}

void CLabelDlg::OnCell(int cell) {
  std::string text = CLabelDlgModel::CellText(m_model.GetCharacterSet(), cell);
  // An empty cell types nothing.
  if (!text.empty()) m_edit->WriteText(W(text));
  // Focus back to the edit without selecting all (GTK does on focus), so
  // the next cell types after this one.
  long caret = m_edit->GetInsertionPoint();
  m_edit->SetFocus();
  m_edit->SetSelection(caret, caret);
}

// With the whole label selected, the first character typed or clicked replaces the old text.
int CLabelDlg::ShowModal() {
  m_edit->SetFocus();
  m_edit->SelectAll();
  return wxDialog::ShowModal();
}

void CLabelDlg::OnOk(wxCommandEvent&) {
  std::string reason;
  // A refused label leaves the window open with the text untouched, so the user can correct it.
  if (!m_model.OnOk(reason)) {
    wxMessageBox(W(reason), "Key Label", wxOK | wxICON_EXCLAMATION, this);
    return;
  }
  EndModal(wxID_OK);
}
