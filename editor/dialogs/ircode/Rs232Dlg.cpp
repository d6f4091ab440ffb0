/*
 * Edits one RS-232 command: its name, extender and port, the text or hexadecimal command, repeat
 * count, delay and line settings. LoadFromAction fills the members, ShowModal copies them into the
 * controls, the event handlers keep most of them current, and OnOK reads the rest and remembers
 * the settings for the next new action. The action itself changes only when StoreToAction is
 * called, which belongs after a confirmed dialog. The text and the hexadecimal command are held
 * side by side, and m_commandType tells which one counts.
 */
#include "Rs232Dlg.h"

#include <wx/button.h>
#include <wx/menu.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <algorithm>

#include "WxTexts.h"
#include "core/ExtenderChoice.h"
#include "core/CodeEdit.h"
#include "core/IrCodeTexts.h"
#include "misc/EditorRegistry.h"
#include "model/datamanager/DataManager.h"
#include "model/datamodel/ActionProperty.h"
#include "model/datamodel/Enumerations.h"
#include "model/datamodel/ExtenderElement.h"

using namespace ircode;

namespace {

// The order of the entries matters: selections are exchanged as indexes with Rs232EntriesFromCodes
// and Rs232CodesFromEntries.
wxChoice* MakeChoice(wxWindow* parent, int id, const std::vector<std::string>& entries) {
  auto* c = new wxChoice(parent, id);
  for (const auto& e : entries) c->Append(e);
  return c;
}

// The escape sequences the escape button's menu appends.
const char* const kEscapes[] = {"\\r", "\\n", "\\x", "\\e", "\\t", "\\\\"};

}  // namespace

CAddRs232Dlg::CAddRs232Dlg(CDataManager* manager, wxWindow* parent)
    : wxDialog(parent, wxID_ANY, "RS-232 Command"), m_manager(manager) {
  auto* grid = new wxFlexGridSizer(2, 4, 6);
  grid->AddGrowableCol(1);
  // Adds a label and a control as one grid row. The mode and delay rows add their cells directly,
  // because their second cell is a sizer and not a window.
  auto row = [&](const char* label, wxWindow* w) {
    grid->Add(new wxStaticText(this, wxID_ANY, label), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(w, 1, wxEXPAND);
  };
  m_nameEdit = new wxTextCtrl(this, IDC_RS232_NAME, "", wxDefaultPosition, wxSize(240, -1));
  m_extenderCombo = new wxChoice(this, IDC_RS232_EXTENDER);
  m_portCombo = new wxChoice(this, IDC_RS232_PORT);
  m_textRadio = new wxRadioButton(this, IDC_RS232_TEXT_MODE, "Text", wxDefaultPosition,
                                  wxDefaultSize, wxRB_GROUP);
  m_hexRadio = new wxRadioButton(this, IDC_RS232_HEX_MODE, "Hexadecimal");
  m_textEdit = new wxTextCtrl(this, IDC_RS232_TEXT);
  m_hexEdit = new wxTextCtrl(this, IDC_RS232_HEX);
  m_repeatEdit = new wxTextCtrl(this, IDC_RS232_REPEAT, "1");
  m_delayEdit = new wxTextCtrl(this, IDC_RS232_DELAY, "100");
  m_spin = new wxSpinButton(this, IDC_RS232_DELAY_SPIN);
  // In milliseconds, like the delay edit beside it.
  m_spin->SetRange(0, 500);
  m_baud = MakeChoice(this, IDC_RS232_BAUD, Rs232BaudEntries());
  m_parity = MakeChoice(this, IDC_RS232_PARITY, Rs232ParityEntries());
  m_dataBits = MakeChoice(this, IDC_RS232_DATABITS, Rs232DataBitsEntries());
  m_stopBits = MakeChoice(this, IDC_RS232_STOPBITS, Rs232StopBitsEntries());
  row("Name:", m_nameEdit);
  row("Extender:", m_extenderCombo);
  row("Port:", m_portCombo);
  auto* modes = new wxBoxSizer(wxHORIZONTAL);
  modes->Add(m_textRadio, 0, wxRIGHT, 8);
  modes->Add(m_hexRadio, 0, wxRIGHT, 8);
  modes->Add(new wxButton(this, IDC_RS232_ESCAPE, "\\..."), 0);
  grid->Add(new wxStaticText(this, wxID_ANY, "Command:"), 0, wxALIGN_CENTER_VERTICAL);
  grid->Add(modes);
  row("Text:", m_textEdit);
  row("Hexadecimal:", m_hexEdit);
  row("Times:", m_repeatEdit);
  auto* delay = new wxBoxSizer(wxHORIZONTAL);
  delay->Add(m_delayEdit);
  delay->Add(m_spin);
  grid->Add(new wxStaticText(this, wxID_ANY, "Delay (ms):"), 0, wxALIGN_CENTER_VERTICAL);
  grid->Add(delay);
  row("Baud rate:", m_baud);
  row("Parity:", m_parity);
  row("Data bits:", m_dataBits);
  row("Stop bits:", m_stopBits);
  auto* top = new wxBoxSizer(wxVERTICAL);
  top->Add(grid, 0, wxEXPAND | wxALL, 10);
  top->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 10);
  SetSizerAndFit(top);

  Bind(wxEVT_CHOICE, &CAddRs232Dlg::OnExtender, this, IDC_RS232_EXTENDER);
  Bind(wxEVT_CHOICE, &CAddRs232Dlg::OnPort, this, IDC_RS232_PORT);
  Bind(wxEVT_RADIOBUTTON, &CAddRs232Dlg::OnTextMode, this, IDC_RS232_TEXT_MODE);
  Bind(wxEVT_RADIOBUTTON, &CAddRs232Dlg::OnHexMode, this, IDC_RS232_HEX_MODE);
  m_textEdit->Bind(wxEVT_TEXT, &CAddRs232Dlg::OnText, this);
  m_hexEdit->Bind(wxEVT_TEXT, &CAddRs232Dlg::OnHex, this);
  Bind(wxEVT_BUTTON, &CAddRs232Dlg::OnEscape, this, IDC_RS232_ESCAPE);
  m_repeatEdit->Bind(wxEVT_KILL_FOCUS, &CAddRs232Dlg::OnRepeatLeave, this);
  m_delayEdit->Bind(wxEVT_KILL_FOCUS, &CAddRs232Dlg::OnDelayLeave, this);
  m_spin->Bind(wxEVT_SPIN, &CAddRs232Dlg::OnSpin, this);
  Bind(wxEVT_BUTTON, &CAddRs232Dlg::OnOK, this, wxID_OK);
}

// Call it before ShowModal, which writes the members to the controls. m_loaded keeps ShowModal
// from replacing the action's line settings with those used last.
void CAddRs232Dlg::LoadFromAction(CRs232Action* action) {
  m_loaded = true;
  m_name = action->GetName();
  m_extender = action->GetExtender();
  m_portNumber = action->GetPort().number;
  m_times = action->GetRepeatCount();
  m_delay = action->GetRepeatDelay();
  // The command goes into the member for its type only; the other member is left alone.
  m_commandType = action->GetCommandType();
  (m_commandType == 1 ? m_hex : m_text) = action->GetCommand();
  m_codes = {action->GetBaudRate(), action->GetParity(), action->GetDataBits(),
             action->GetStopBits()};
}

void CAddRs232Dlg::StoreToAction(CRs232Action* action) {
  action->SetName(m_name);
  action->SetExtender(m_extender);
  tagExtenderPort port;
  // The kind is fixed because FillPorts offers RS-232 ports only.
  port.kind = EXTENDERPORT_RS232;
  port.number = m_portNumber;
  action->SetPort(port);
  action->SetRepeatCount(m_times);
  action->SetRepeatDelay(m_delay);
  action->SetCommandType(m_commandType);
  // Only the command of the chosen mode is stored; what was typed in the other mode is not kept in
  // the action.
  action->SetCommand(m_commandType == 1 ? m_hex : m_text);
  action->SetBaudRate(m_codes.baud);
  action->SetParity(m_codes.parity);
  action->SetDataBits(m_codes.dataBits);
  action->SetStopBits(m_codes.stopBits);
}

// Brings the members into the controls and then runs the dialog. m_writing covers the direct
// writes, so the text handlers do not filter what is merely being shown.
int CAddRs232Dlg::ShowModal() {
  m_writing = true;
  m_nameEdit->ChangeValue(Wx(m_name));
  m_textEdit->ChangeValue(Wx(m_text));
  m_hexEdit->ChangeValue(Wx(m_hex));
  m_repeatEdit->ChangeValue(wxString::Format("%d", m_times));
  m_delayEdit->ChangeValue(wxString::Format("%d", m_delay));
  m_spin->SetValue(m_delay);
  m_writing = false;
  // The extenders come before the ports: FillExtenders settles m_extender and may restore
  // m_portNumber, and FillPorts lists and selects by both.
  FillExtenders();
  FillPorts();
  ShowCommandType();
  if (!m_loaded) {
    // A new action starts from the settings used last; a new user has none.
    m_codes = {static_cast<int>(CEditorRegistry::GetRegistryValue("RS232 Baud Rate")),
               static_cast<int>(CEditorRegistry::GetRegistryValue("RS232 Parity")),
               static_cast<int>(CEditorRegistry::GetRegistryValue("RS232 Data Bits")),
               static_cast<int>(CEditorRegistry::GetRegistryValue("RS232 Stop Bits"))};
  }
  // The members hold the codes stored in the action, the choices need list positions, so the codes
  // are converted here and back again in OnOK.
  const tagRs232Entries entries = Rs232EntriesFromCodes(m_codes);
  m_baud->SetSelection(entries.baud);
  m_parity->SetSelection(entries.parity);
  m_dataBits->SetSelection(entries.dataBits);
  m_stopBits->SetSelection(entries.stopBits);
  CheckOk();
  return wxDialog::ShowModal();
}

// Entry 0 is the "select one" text, so the extender at index i of m_extenders is entry i + 1.
// OnExtender relies on this shift.
void CAddRs232Dlg::FillExtenders() {
  m_extenders = AdvancedExtenders(m_manager);
  m_extenderCombo->Clear();
  m_extenderCombo->Append(TXT_SELECT_ONE);
  for (CExtenderElement* e : m_extenders) m_extenderCombo->Append(Wx(e->GetName()));
  m_extenderCombo->SetSelection(0);
  if (!m_extender) {
    // The extender used last, found again while it keeps its default name.
    const std::uint32_t id = CEditorRegistry::GetRegistryValue("RS232 ExtenderId");
    // The number is looked up in hexadecimal: 26 searches for "Extender 1A". FindString gives -1
    // when nothing matches, and 0 would be the "select one" entry, so only a position above 0 is a
    // real extender.
    const int at = m_extenderCombo->FindString(wxString::Format("Extender %X", id));
    if (at > 0 && m_manager) {
      m_extender = m_manager->FindExtenderByNumber(static_cast<int>(id));
      // The remembered port belongs to the remembered extender, so it is restored only together
      // with it.
      m_portNumber = static_cast<int>(CEditorRegistry::GetRegistryValue("RS232 PortId"));
    }
  }
  for (std::size_t i = 0; i < m_extenders.size(); ++i)
    if (m_extenders[i] == m_extender) m_extenderCombo->SetSelection(static_cast<int>(i) + 1);
  // An extender that is not in the list, for example one the action still names, is given up, so
  // that the member agrees with what the choice shows. FillPorts then clears the port too.
  if (m_extenderCombo->GetSelection() == 0) m_extender = nullptr;
}

// Lists the RS-232 ports of the chosen extender and selects the one in m_portNumber. Call it again
// whenever m_extender changes.
void CAddRs232Dlg::FillPorts() {
  m_portCombo->Clear();
  // The client data holds the port number itself, cast to a pointer. It points at nothing, so
  // there is nothing to free and it must not be dereferenced.
  m_portCombo->Append(TXT_SELECT_ONE, reinterpret_cast<void*>(0));
  int select = 0;
  if (m_extender) {
    for (int i = 0; i < m_extender->GetPortCount(); ++i) {
      const tagExtenderPort port = m_extender->GetPort(i);
      // Skipped ports make list positions differ from port indexes: with RS-232 ports at indexes 0
      // and 2 and another kind at 1, the entries are 1 and 2. This is why the number travels as
      // client data.
      if (port.kind != EXTENDERPORT_RS232) continue;
      const int at = m_portCombo->Append(port.ToString(),
                                         reinterpret_cast<void*>(static_cast<intptr_t>(port.number)));
      if (port.number == m_portNumber) select = at;
    }
  } else {
    m_portNumber = 0;
  }
  // A port that was not found is reset to 0, which stands for no port chosen.
  if (select == 0) m_portNumber = 0;
  m_portCombo->SetSelection(select);
}

// Only the edit of the active mode accepts input. The escape menu writes to the text command, so
// its button is on in text mode only.
void CAddRs232Dlg::ShowCommandType() {
  const bool hex = m_commandType == 1;
  (hex ? m_hexRadio : m_textRadio)->SetValue(true);
  m_hexEdit->Enable(hex);
  m_textEdit->Enable(!hex);
  FindWindow(IDC_RS232_ESCAPE)->Enable(!hex);
}

// OK needs a command in the active mode. An empty text command disables it even if the hexadecimal
// one is filled, so each mode change has to call this again.
void CAddRs232Dlg::CheckOk() {
  FindWindow(wxID_OK)->Enable(!(m_commandType == 1 ? m_hex : m_text).empty());
}

void CAddRs232Dlg::OnExtender(wxCommandEvent&) {
  const int sel = m_extenderCombo->GetSelection();
  m_extender = sel > 0 ? m_extenders[static_cast<std::size_t>(sel - 1)] : nullptr;
  // A port number has meaning only within its extender, so a new choice starts without one.
  m_portNumber = 0;
  FillPorts();
}

// Reads back the number FillPorts stored as client data. The first entry, or no selection, gives
// 0.
void CAddRs232Dlg::OnPort(wxCommandEvent&) {
  const int sel = m_portCombo->GetSelection();
  m_portNumber = sel > 0 ? static_cast<int>(reinterpret_cast<intptr_t>(m_portCombo->GetClientData(
                               static_cast<unsigned>(sel))))
                         : 0;
}

void CAddRs232Dlg::OnTextMode(wxCommandEvent&) {
  m_commandType = 0;
  ShowCommandType();
  CheckOk();
}

void CAddRs232Dlg::OnHexMode(wxCommandEvent&) {
  m_commandType = 1;
  ShowCommandType();
  CheckOk();
}

// The edits are filtered after GTK has finished the insertion (the caret
// has moved then, and the buffer may be changed).
void CAddRs232Dlg::OnText(wxCommandEvent&) {
  // Writes made by the dialog itself set m_writing and are not filtered again.
  if (m_writing) return;
  CallAfter([this] {
    // The text and the caret are read inside the deferred call, so the filter sees the edit as it
    // is after the insertion.
    const tagEditResult r = FilterTextCommand(Bytes(m_textEdit->GetValue()),
                                              m_textEdit->GetInsertionPoint());
    // The filtered text is taken over in every case. The edit is rewritten only where the filter
    // asks for it, which leaves the caret alone during normal typing.
    m_text = r.shown;
    if (r.rewrite) {
      m_writing = true;
      m_textEdit->ChangeValue(Wx(r.shown));
      m_textEdit->SetInsertionPoint(r.selStart);
      m_writing = false;
    }
    CheckOk();
  });
}

// The filter gets the last accepted m_hex along with the new text. A change it does not accept
// leaves m_hex as it was, and the edit is rewritten with the filter's text in either case.
void CAddRs232Dlg::OnHex(wxCommandEvent&) {
  if (m_writing) return;
  CallAfter([this] {
    long from = 0, to = 0;
    m_hexEdit->GetSelection(&from, &to);
    const tagEditResult r = FilterHexPairs(m_hex, m_hexEdit->GetValue().utf8_string(), from, to);
    if (r.outcome == EDIT_ACCEPTED) m_hex = r.shown;
    m_writing = true;
    m_hexEdit->ChangeValue(wxString::FromUTF8(r.shown));
    // ChangeValue loses the caret, so the selection worked out by the filter is set after it.
    m_hexEdit->SetSelection(r.selStart, r.selEnd);
    m_writing = false;
    CheckOk();
  });
}

// Offers the escape sequences in a menu and adds the chosen one at the end of the command, not at
// the caret.
void CAddRs232Dlg::OnEscape(wxCommandEvent&) {
  wxMenu menu;
  const char* labels[] = {"Carriage return \\r", "Line feed \\n", "Hexadecimal byte \\x",
                          "Escape \\e", "Tab \\t", "Backslash \\\\"};
  // The offset from 33215 is the index into kEscapes, so labels and kEscapes must keep the same
  // order and number. Tab has id 33219, index 4, and appends a backslash and a "t", not a tab
  // character.
  for (int i = 0; i < 6; ++i) menu.Append(33215 + i, labels[i]);
  menu.Bind(wxEVT_MENU, [this](wxCommandEvent& e) {
    m_text += kEscapes[e.GetId() - 33215];
    m_writing = true;
    m_textEdit->ChangeValue(Wx(m_text));
    m_writing = false;
    // ChangeValue sends no text event, so OnText does not run and the OK button has to be updated
    // here.
    CheckOk();
  });
  wxWindow* button = FindWindow(IDC_RS232_ESCAPE);
  // Opens at the right edge of the button. PopupMenu returns once the menu is closed, so a local
  // menu object is enough.
  PopupMenu(&menu, button->GetPosition() + wxPoint(button->GetSize().x, 0));
}

// Turns the typed text into a repeat count and shows the value really used. The event is skipped
// so that the native edit still handles its loss of focus.
void CAddRs232Dlg::OnRepeatLeave(wxFocusEvent& event) {
  m_times = Rs232RepeatOnLeave(m_repeatEdit->GetValue().utf8_string());
  m_repeatEdit->ChangeValue(wxString::Format("%d", m_times));
  event.Skip();
}

void CAddRs232Dlg::OnDelayLeave(wxFocusEvent& event) {
  m_delay = Rs232DelayOnLeave(m_delayEdit->GetValue().utf8_string());
  m_delayEdit->ChangeValue(wxString::Format("%d", m_delay));
  // Keeps the spin button in step, so its next click starts from the typed delay.
  m_spin->SetValue(m_delay);
  event.Skip();
}

void CAddRs232Dlg::OnSpin(wxSpinEvent& event) {
  m_delay = event.GetPosition();
  m_delayEdit->ChangeValue(wxString::Format("%d", m_delay));
}

// Reads the controls that no handler follows, saves the settings and closes. The commands, the
// extender and the port are already current in the members.
void CAddRs232Dlg::OnOK(wxCommandEvent&) {
  m_name = Bytes(m_nameEdit->GetValue());
  // Converted again here because Return can press OK while the focus is still in the edit, before
  // its leave handler has run.
  m_times = Rs232RepeatOnLeave(m_repeatEdit->GetValue().utf8_string());
  m_delay = Rs232DelayOnLeave(m_delayEdit->GetValue().utf8_string());
  m_codes = Rs232CodesFromEntries({m_baud->GetSelection(), m_parity->GetSelection(),
                                   m_dataBits->GetSelection(), m_stopBits->GetSelection()});
  // Stored on OK only, so a cancelled dialog does not change what the next new action starts from.
  CEditorRegistry::SetRegistryValue("RS232 Baud Rate", static_cast<std::uint32_t>(m_codes.baud));
  CEditorRegistry::SetRegistryValue("RS232 Parity", static_cast<std::uint32_t>(m_codes.parity));
  CEditorRegistry::SetRegistryValue("RS232 Data Bits", static_cast<std::uint32_t>(m_codes.dataBits));
  CEditorRegistry::SetRegistryValue("RS232 Stop Bits", static_cast<std::uint32_t>(m_codes.stopBits));
  // 0 is stored when no extender is chosen. FillExtenders uses this number to find the extender
  // again for an action without one.
  CEditorRegistry::SetRegistryValue("RS232 ExtenderId",
                                    m_extender ? static_cast<std::uint32_t>(m_extender->GetIdentifier()) : 0);
  CEditorRegistry::SetRegistryValue("RS232 PortId", static_cast<std::uint32_t>(m_portNumber));
  EndModal(wxID_OK);
}
