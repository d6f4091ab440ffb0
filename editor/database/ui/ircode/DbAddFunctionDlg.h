// Adds a function to the device of the device sheet, or changes the code
// and send duration of one of its functions. The code is typed, built from
// protocol values, learnt from the device's remote or left as a protected
// database code; the sheet's working copy takes the result on OK.
#pragma once

#include <wx/choice.h>
#include <wx/radiobut.h>
#include <wx/spinbutt.h>

#include "database/ui/core/DbDeviceSheet.h"
#include "dialogs/ircode/IrCodeDialogs.h"

class CFloatEdit;

enum : int { IDC_DBA_FUNCTION = 1413, IDC_DBA_NEW_NAME = 1414 };

class CDbAddFunctionDlg : public CAddIRCodeDlg {
 public:
  // Add mode: `function` empty and `codeId` -1; edit mode: the function.
  CDbAddFunctionDlg(wxWindow* parent, irdb::CDbDeviceSheet& sheet, bool addMode, const std::string& function,
                    int codeId);
  int GetTestDuration() override;
  wxChoice* GetFunctionBox() const { return m_function; }
  wxTextCtrl* GetCodeEdit() const { return m_codeEdit; }
  wxRadioButton* GetCustomRadio() const { return m_custom; }
  wxTextCtrl* GetSecondsField() const;

 protected:
  bool OnOK() override;

 private:
  void LoadNames();
  void LoadValues();
  void ShowDuration();
  void UpdateOk();
  double Seconds() const;

  irdb::CDbDeviceSheet& m_sheet;
  bool m_addMode;
  std::string m_functionName;
  int m_codeId;
  wxChoice* m_function = nullptr;
  wxRadioButton* m_default = nullptr;
  wxRadioButton* m_custom = nullptr;
  CFloatEdit* m_seconds = nullptr;
  wxSpinButton* m_spin = nullptr;
  bool m_customChoice = false;
  double m_customSeconds = 0.01;
};

// Runs the dialog for the device sheet (installed as the sheet's runner).
bool RunDbAddFunctionDlg(wxWindow* parent, irdb::CDbDeviceSheet& sheet, bool addMode, const std::string& function,
                         int codeId);
