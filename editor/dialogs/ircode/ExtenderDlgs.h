// The power-sense and relay action dialogs: a port of the device's extender
// (power sense) or of an advanced extender (relay), with the condition or
// the relay state.
#pragma once

#include <wx/choice.h>
#include <wx/dialog.h>
#include <wx/listctrl.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>

#include <vector>

class CDataManager;
class CDeviceElement;
class CExtenderElement;
class CPowerSenseAction;
class CRelayAction;

// The open, close and toggle ids must stay consecutive and in this order, because CAddRelayDlg
// adds 0 to 2 to IDC_RELAY_OPEN.
enum : int {
  IDC_RELAY_LIST = 1316,
  IDC_RELAY_PORT = 1363,
  IDC_RELAY_OPEN = 1364,
  IDC_RELAY_CLOSE = 1365,
  IDC_RELAY_TOGGLE = 1366,
  IDC_SENSE_EXTENDER = 1367,
  IDC_SENSE_PORT = 1369,
  IDC_SENSE_ON = 1403,
  IDC_SENSE_OFF = 1404,
};

// Edits the port and condition; the extender itself is fixed by the device and shown read-only.
class CAddPowerSenseDlg : public wxDialog {
 public:
  CAddPowerSenseDlg(CDeviceElement* device, wxWindow* parent = nullptr);
  void LoadFromAction(CPowerSenseAction* action);
  void StoreToAction(CPowerSenseAction* action);
  int ShowModal() override;

 private:
  wxTextCtrl* m_name = nullptr;
  wxChoice* m_port = nullptr;
  wxRadioButton* m_conditions[2] = {};
  // May be null; ShowModal then shows no extender name.
  CDeviceElement* m_device;
  // Counted from 1, one more than the row in m_port.
  int m_portNumber = 1;
  int m_condition = 0;
};

// Edits extender, port and state; OK needs a checked extender.
class CAddRelayDlg : public wxDialog {
 public:
  CAddRelayDlg(CDataManager* manager, wxWindow* parent = nullptr);
  void LoadFromAction(CRelayAction* action);
  void StoreToAction(CRelayAction* action);
  int ShowModal() override;

 private:
  void FillPorts();
  void OnChecked(wxListEvent& event);
  void OnUnchecked(wxListEvent& event);

  wxListCtrl* m_list = nullptr;
  wxChoice* m_port = nullptr;
  wxRadioButton* m_states[3] = {};
  CDataManager* m_manager;
  // In the row order of m_list, refilled by ShowModal.
  std::vector<CExtenderElement*> m_extenders;
  // Null while no row is checked.
  CExtenderElement* m_extender = nullptr;
  int m_state = 0;
  int m_portNumber = 1;
  // False while code, not the user, changes the check boxes.
  bool m_ready = false;
};
