// The RS-232 action dialog: the command (text or hexadecimal) an advanced
// extender sends on one of its serial ports, with its serial settings.
#pragma once

#include <wx/choice.h>
#include <wx/dialog.h>
#include <wx/radiobut.h>
#include <wx/spinbutt.h>
#include <wx/textctrl.h>

#include <string>
#include <vector>

#include "core/Rs232Codes.h"

// Forward declarations are enough here because the dialog handles these three types only through
// pointers.
class CDataManager;
class CExtenderElement;
class CRs232Action;

// An unscoped enum based on int lets the ids pass as wxWindowID without a cast. The values do not
// run in sequence, so check a new id against the whole list.
enum : int {
  IDC_RS232_NAME = 1305,
  IDC_RS232_TEXT_MODE = 1306,
  IDC_RS232_HEX_MODE = 1307,
  IDC_RS232_ESCAPE = 1308,
  IDC_RS232_TEXT = 1309,
  IDC_RS232_EXTENDER = 1310,
  IDC_RS232_PORT = 1311,
  IDC_RS232_REPEAT = 1312,
  IDC_RS232_HEX = 1399,
  IDC_RS232_BAUD = 1407,
  IDC_RS232_DATABITS = 1408,
  IDC_RS232_PARITY = 1409,
  IDC_RS232_STOPBITS = 1410,
  IDC_RS232_DELAY = 1117,
  IDC_RS232_DELAY_SPIN = 1197,
};

class CAddRs232Dlg : public wxDialog {
 public:
  CAddRs232Dlg(CDataManager* manager, wxWindow* parent = nullptr);
  void LoadFromAction(CRs232Action* action);
  void StoreToAction(CRs232Action* action);
  // Replaces a virtual of wxDialog, so a call through a wxDialog pointer also lands here.
  int ShowModal() override;

 private:
  void FillExtenders();
  void FillPorts();
  void ShowCommandType();
  void CheckOk();
  void OnExtender(wxCommandEvent& event);
  void OnPort(wxCommandEvent& event);
  void OnTextMode(wxCommandEvent& event);
  void OnHexMode(wxCommandEvent& event);
  void OnText(wxCommandEvent& event);
  void OnHex(wxCommandEvent& event);
  void OnEscape(wxCommandEvent& event);
  void OnRepeatLeave(wxFocusEvent& event);
  void OnDelayLeave(wxFocusEvent& event);
  void OnSpin(wxSpinEvent& event);
  void OnOK(wxCommandEvent& event);

  // The controls start as null and must not be used before they are created. wxWidgets destroys
  // child windows with their parent, so the dialog must not delete them.
  wxTextCtrl* m_nameEdit = nullptr;
  wxChoice* m_extenderCombo = nullptr;
  wxChoice* m_portCombo = nullptr;
  wxTextCtrl* m_repeatEdit = nullptr;
  wxTextCtrl* m_textEdit = nullptr;
  wxTextCtrl* m_hexEdit = nullptr;
  wxRadioButton* m_textRadio = nullptr;
  wxRadioButton* m_hexRadio = nullptr;
  wxTextCtrl* m_delayEdit = nullptr;
  wxSpinButton* m_spin = nullptr;
  wxChoice* m_baud = nullptr;
  wxChoice* m_parity = nullptr;
  wxChoice* m_dataBits = nullptr;
  wxChoice* m_stopBits = nullptr;

  // Has no default value, unlike the other pointers, so the constructor must set it.
  CDataManager* m_manager;
  bool m_loaded = false;
  CExtenderElement* m_extender = nullptr;
  std::vector<CExtenderElement*> m_extenders;
  int m_portNumber = 0;
  int m_commandType = 0;
  // The starting values lie within the ranges that Rs232RepeatOnLeave (1 to 100) and
  // Rs232DelayOnLeave (0 to 500) enforce.
  int m_times = 1;
  int m_delay = 100;
  std::string m_name, m_text, m_hex;
  ircode::tagRs232Codes m_codes;
  bool m_writing = false;
};
