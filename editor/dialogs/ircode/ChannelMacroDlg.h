// The channel macro dialog: a channel number turned into IR actions of a My
// Database device with delays between them (core/ChannelMacro).
#pragma once

#include <wx/choice.h>
#include <wx/dialog.h>
#include <wx/spinbutt.h>
#include <wx/textctrl.h>

#include <memory>
#include <string>
#include <vector>

#include "core/ChannelMacro.h"
#include "core/DbPicker.h"

class CActionProperty;
class CDataManager;

enum : int {
  IDC_MACRO_DELAY = 1117,
  IDC_MACRO_DELAY_SPIN = 1197,
  IDC_MACRO_MODEL = 1283,
  IDC_MACRO_DIGITS = 1390,
  IDC_MACRO_START = 1400,
  IDC_MACRO_END = 1401,
};

class CAddChannelMacroDlg : public wxDialog {
 public:
  CAddChannelMacroDlg(CDataManager* manager, wxWindow* parent = nullptr);
  // Call before ShowModal, which copies the digits into the field without filtering them.
  void SetDigits(const std::string& digits) { m_digits = digits; }
  // The composed actions, in order; the caller owns them from now on.
  void GetActions(std::vector<CActionProperty*>& actions);
  int ShowModal() override;

 private:
  void FillLists();
  void FillStartEnd();
  void ShowDelay();
  void CheckOk();
  void OnBrand(wxCommandEvent& event);
  void OnDevice(wxCommandEvent& event);
  void OnModel(wxCommandEvent& event);
  void OnDigits(wxCommandEvent& event);
  void OnDelayText(wxCommandEvent& event);
  void OnDelayLeave(wxFocusEvent& event);
  void OnSpin(wxSpinEvent& event);
  void OnOK(wxCommandEvent& event);

  wxChoice* m_brandCombo = nullptr;
  wxChoice* m_deviceCombo = nullptr;
  wxChoice* m_modelCombo = nullptr;
  wxChoice* m_startCombo = nullptr;
  wxChoice* m_endCombo = nullptr;
  wxTextCtrl* m_digitsEdit = nullptr;
  wxTextCtrl* m_delayEdit = nullptr;
  wxSpinButton* m_spin = nullptr;
  // Not owned. OnOK does nothing while it is null.
  CDataManager* m_manager;
  // Milliseconds; the field and the spin button are views of this value.
  double m_delayMs = ircode::MACRO_DEFAULT_DELAY_MS;
  std::string m_digits;
  // Names read from the registry in ShowModal. FillStartEnd looks for them again after each change
  // of brand, device or model.
  std::string m_startText, m_endText;
  // Has to stay above m_picker: members are initialised in the order of declaration, and m_picker
  // is built from it.
  ircode::CEditorDbPickerSource m_source;
  ircode::CDbPickerChain m_picker{m_source};
  // Filled by OnOK and owned here until GetActions passes the actions on.
  std::vector<std::unique_ptr<CActionProperty>> m_actions;
  // Set while the program itself writes to a text field, so that OnDigits and OnDelayText ignore
  // the change.
  bool m_writing = false;
};
