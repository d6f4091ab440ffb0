// The protocol code sheet: an IR code built from RC5, RC5x, RC6, RC6A or
// RC-MM values instead of being learnt. The checks and the signals are in
// core/ProtocolCodes.
#pragma once

#include <wx/dialog.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/radiobut.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <string>

#include "core/ProtocolCodes.h"
#include "linkwell/BasicIrCode.h"

enum : int {
  IDC_RC5 = 1206,
  IDC_RC5X = 1207,
  IDC_RC6 = 1208,
  IDC_RC6A = 1209,
  IDC_RC_CUSTOMER = 1210,
  IDC_RC_SYSTEM = 1211,
  IDC_RC_COMMAND = 1212,
  IDC_RCMM_FIRST = 1214,
  IDC_RCMM_SECOND = 1215,
  IDC_RC_DATA = 1216,  // also the RC-MM page's third value
  IDC_RC_LABEL_SYSTEM = 1241,
  IDC_RC_LABEL_COMMAND = 1242,
  IDC_RC_LABEL_DATA = 1243,
};

class CRcCodePropPage : public wxPanel {
 public:
  explicit CRcCodePropPage(wxWindow* parent);
  // False (and a message shown) when an edit holds no number.
  bool Read(ircode::tagRcValues& values);

 private:
  void ApplyKind(int kind);
  wxTextCtrl* m_system = nullptr;
  wxTextCtrl* m_command = nullptr;
  wxTextCtrl* m_customer = nullptr;
  wxTextCtrl* m_data = nullptr;
  wxStaticText* m_labels[3] = {};
  int m_kind = ircode::RCKIND_RC5;
};

class CRcMmCodePropPage : public wxPanel {
 public:
  explicit CRcMmCodePropPage(wxWindow* parent);
  bool Read(int& first, int& second, int& third);

 private:
  wxTextCtrl* m_edits[3] = {};
};

class CRcCodePropSheet : public wxDialog {
 public:
  explicit CRcCodePropSheet(wxWindow* parent);
  // False unless OK succeeded; then the code's name and the code.
  bool GetIRCode(std::string& name, CBasicIrCode& code) const;
  wxNotebook* GetNotebook() const { return m_book; }

 private:
  void OnOK(wxCommandEvent& event);
  bool SetIRCode();

  wxNotebook* m_book = nullptr;
  CRcCodePropPage* m_protocolPage = nullptr;
  CRcMmCodePropPage* m_rcmmPage = nullptr;
  bool m_ok = false;
  int m_builtBy = 0;
  tagHexIrCode m_hex;
  std::string m_name;
  CBasicIrCode m_code;
};
