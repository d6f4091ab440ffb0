/*
 * Lets the user pick an extender port for two kinds of action: a power condition sensed on the
 * device's extender, and an open, close or toggle command for an advanced extender. In both
 * dialogs LoadFromAction only copies the action into members, ShowModal fills the controls from
 * those members, event handlers write the user's choices back, and StoreToAction copies the
 * members to an action. LoadFromAction therefore has to run before ShowModal, or the dialog opens
 * with the member defaults.
 */
#include "ExtenderDlgs.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <algorithm>

#include "WxTexts.h"
#include "core/ExtenderChoice.h"
#include "model/datamanager/DataManager.h"
#include "model/datamodel/ActionProperty.h"
#include "model/datamodel/DeviceElement.h"
#include "model/datamodel/Enumerations.h"
#include "model/datamodel/ExtenderElement.h"

using namespace ircode;

namespace {

// Ports are numbered from 1 and list rows from 0, so with four ports number 3 selects row 2. A
// number outside the list, such as 5 here, leaves the choice without a selection. The list
// position stands for the port number, so the ports must come in number order without gaps.
void FillPortChoice(wxChoice* choice, const std::vector<tagExtenderPort>& ports, int number) {
  choice->Clear();
  for (const auto& p : ports) choice->Append(p.ToString());
  if (number >= 1 && number <= static_cast<int>(ports.size())) choice->SetSelection(number - 1);
}

}  // namespace

// ---------------------------------------------------------------- power sense

CAddPowerSenseDlg::CAddPowerSenseDlg(CDeviceElement* device, wxWindow* parent)
    : wxDialog(parent, wxID_ANY, "Power Sense"), m_device(device) {
  auto* top = new wxBoxSizer(wxVERTICAL);
  auto* grid = new wxFlexGridSizer(2, 4, 6);
  m_name = new wxTextCtrl(this, IDC_SENSE_EXTENDER, "", wxDefaultPosition, wxSize(200, -1),
                          wxTE_READONLY);
  m_port = new wxChoice(this, IDC_SENSE_PORT);
  grid->Add(new wxStaticText(this, wxID_ANY, "Extender:"), 0, wxALIGN_CENTER_VERTICAL);
  grid->Add(m_name, 1, wxEXPAND);
  grid->Add(new wxStaticText(this, wxID_ANY, "Port:"), 0, wxALIGN_CENTER_VERTICAL);
  grid->Add(m_port, 1, wxEXPAND);
  top->Add(grid, 0, wxALL, 10);
  m_conditions[0] = new wxRadioButton(this, IDC_SENSE_ON, "Power on", wxDefaultPosition,
                                      wxDefaultSize, wxRB_GROUP);
  m_conditions[1] = new wxRadioButton(this, IDC_SENSE_OFF, "Power off");
  top->Add(m_conditions[0], 0, wxLEFT | wxRIGHT, 10);
  top->Add(m_conditions[1], 0, wxLEFT | wxRIGHT | wxTOP, 10);
  top->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 10);
  SetSizerAndFit(top);
  m_port->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { m_portNumber = m_port->GetSelection() + 1; });
  // The index is captured by value, so each button stores its own condition: 0 for on, 1 for off.
  for (int i = 0; i < 2; ++i)
    m_conditions[i]->Bind(wxEVT_RADIOBUTTON, [this, i](wxCommandEvent&) { m_condition = i; });
}

void CAddPowerSenseDlg::LoadFromAction(CPowerSenseAction* action) {
  m_portNumber = action->GetPort().number;
  m_condition = action->GetCondition();
}

// The port is built anew, with the kind fixed by the dialog; only the number comes from the user.
void CAddPowerSenseDlg::StoreToAction(CPowerSenseAction* action) {
  tagExtenderPort port;
  port.kind = EXTENDERPORT_POWERSENSE;
  port.number = m_portNumber;
  action->SetPort(port);
  action->SetCondition(m_condition);
}

// Fills the controls on each opening rather than in the constructor, since LoadFromAction may have
// changed the members in between. Without a device or extender the name stays empty and the null
// extender goes on to PortsOfKind.
int CAddPowerSenseDlg::ShowModal() {
  CExtenderElement* extender = m_device ? m_device->GetExtender() : nullptr;
  m_name->ChangeValue(extender ? Wx(extender->GetName()) : wxString());
  FillPortChoice(m_port, PortsOfKind(extender, EXTENDERPORT_POWERSENSE), m_portNumber);
  m_conditions[m_condition == 1 ? 1 : 0]->SetValue(true);
  return wxDialog::ShowModal();
}

// ---------------------------------------------------------------- relay

CAddRelayDlg::CAddRelayDlg(CDataManager* manager, wxWindow* parent)
    : wxDialog(parent, wxID_ANY, "Relay"), m_manager(manager) {
  auto* top = new wxBoxSizer(wxVERTICAL);
  m_list = new wxListCtrl(this, IDC_RELAY_LIST, wxDefaultPosition, wxSize(330, 140),
                          wxLC_REPORT | wxLC_SINGLE_SEL);
  // Has to precede the CheckItem calls in ShowModal, which need the check boxes to be enabled.
  m_list->EnableCheckBoxes();
  m_list->AppendColumn("Extender", wxLIST_FORMAT_LEFT, 130);
  m_list->AppendColumn("Type", wxLIST_FORMAT_LEFT, 180);
  top->Add(m_list, 1, wxEXPAND | wxALL, 10);
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  m_port = new wxChoice(this, IDC_RELAY_PORT);
  row->Add(new wxStaticText(this, wxID_ANY, "Port:"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
  row->Add(m_port, 0, wxRIGHT, 12);
  const char* names[] = {"Open", "Close", "Toggle"};
  for (int i = 0; i < 3; ++i) {
    // Relies on the ids for open, close and toggle being consecutive. Only the first button
    // carries wxRB_GROUP, so the three form one exclusive group.
    m_states[i] = new wxRadioButton(this, IDC_RELAY_OPEN + i, names[i], wxDefaultPosition,
                                    wxDefaultSize, i == 0 ? wxRB_GROUP : 0);
    m_states[i]->Bind(wxEVT_RADIOBUTTON, [this, i](wxCommandEvent&) { m_state = i; });
    row->Add(m_states[i], 0, wxRIGHT, 6);
  }
  top->Add(row, 0, wxLEFT | wxRIGHT, 10);
  top->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 10);
  SetSizerAndFit(top);
  m_port->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { m_portNumber = m_port->GetSelection() + 1; });
  m_list->Bind(wxEVT_LIST_ITEM_CHECKED, &CAddRelayDlg::OnChecked, this);
  m_list->Bind(wxEVT_LIST_ITEM_UNCHECKED, &CAddRelayDlg::OnUnchecked, this);
}

void CAddRelayDlg::LoadFromAction(CRelayAction* action) {
  m_extender = action->GetExtender();
  m_state = action->GetRelayState().state;
  m_portNumber = action->GetPort().number;
}

void CAddRelayDlg::StoreToAction(CRelayAction* action) {
  action->SetExtender(m_extender);
  tagRelayState state;
  state.state = m_state;
  action->SetRelayState(state);
  tagExtenderPort port;
  port.kind = EXTENDERPORT_RELAY;
  port.number = m_portNumber;
  action->SetPort(port);
}

// Rebuilds the extender list on each opening. m_ready is false meanwhile, so the check events
// raised by CheckItem don't reach the logic of OnChecked and OnUnchecked.
int CAddRelayDlg::ShowModal() {
  m_ready = false;
  m_extenders = AdvancedExtenders(m_manager);
  m_list->DeleteAllItems();
  int chosenRow = -1;
  for (std::size_t i = 0; i < m_extenders.size(); ++i) {
    // Rows are inserted in vector order; the handlers use the row as an index into m_extenders, so
    // the list must not be sorted on its own.
    const long row = m_list->InsertItem(static_cast<long>(i), Wx(m_extenders[i]->GetName()));
    m_list->SetItem(row, 1, "Advanced extender");
    if (m_extenders[i] == m_extender) chosenRow = static_cast<int>(row);
  }
  // An extender that is no longer listed is dropped before its pointer could be used by FillPorts
  // or stored again.
  if (chosenRow < 0) m_extender = nullptr;
  for (int r = 0; r < m_list->GetItemCount(); ++r) m_list->CheckItem(r, r == chosenRow);
  // Without a chosen extender the first row is only highlighted, not checked, so OK stays
  // disabled.
  if (m_list->GetItemCount() > 0)
    m_list->SetItemState(chosenRow >= 0 ? chosenRow : 0, wxLIST_STATE_SELECTED,
                         wxLIST_STATE_SELECTED);
  FillPorts();
  // The clamp keeps the index inside the three buttons: a state of 7 shows as Toggle, -1 as Open.
  m_states[std::clamp(m_state, 0, 2)]->SetValue(true);
  FindWindow(wxID_OK)->Enable(m_extender != nullptr);
  m_ready = true;
  return wxDialog::ShowModal();
}

// Before an extender is chosen the ports of the first one are offered, so the port can be picked
// first. m_portNumber survives a change of extender and is selected again if the new list is long
// enough.
void CAddRelayDlg::FillPorts() {
  CExtenderElement* source = m_extender ? m_extender : (m_extenders.empty() ? nullptr : m_extenders[0]);
  FillPortChoice(m_port, PortsOfKind(source, EXTENDERPORT_RELAY), m_portNumber);
}

// Makes the checked row the chosen extender, so that the check boxes act like radio buttons.
void CAddRelayDlg::OnChecked(wxListEvent& event) {
  if (!m_ready) return;
  const long row = event.GetIndex();
  if (row < 0 || row >= static_cast<long>(m_extenders.size())) return;
  m_extender = m_extenders[static_cast<std::size_t>(row)];
  // Only the chosen extender's row stays checked.
  m_ready = false;
  for (int r = 0; r < m_list->GetItemCount(); ++r)
    if (r != row) m_list->CheckItem(r, false);
  m_ready = true;
  FillPorts();
  FindWindow(wxID_OK)->Enable();
}

// Only unchecking the chosen extender's row clears the choice and blocks OK; unchecking another
// row changes nothing.
void CAddRelayDlg::OnUnchecked(wxListEvent& event) {
  if (!m_ready) return;
  const long row = event.GetIndex();
  if (row >= 0 && row < static_cast<long>(m_extenders.size()) &&
      m_extenders[static_cast<std::size_t>(row)] == m_extender) {
    m_extender = nullptr;
    FindWindow(wxID_OK)->Disable();
  }
}
