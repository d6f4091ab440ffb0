// The IR code dialogs: the base that types, learns and test-sends a code
// (CAddIRCodeDlg, also the base of the database's function dialog), its
// duration panel and waiting box, and the IR action dialog with its My
// Database side (CAddIRCodeDBDlg). The decisions live in core/.
#pragma once

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/dialog.h>
#include <wx/listbox.h>
#include <wx/panel.h>
#include <wx/radiobut.h>
#include <wx/spinbutt.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/timer.h>

#include <chrono>
#include <memory>
#include <string>

#include "core/DbPicker.h"
#include "core/IrLearn.h"
#include "core/IrTestSession.h"
#include "linkwell/BasicIrCode.h"
#include "linkwell/DeviceCommunicator.h"
#include "misc/controls/TestIRButton.h"
#include "model/datamanager/IXml.h"

class CAppMessageEvent;

enum : int {
  IDC_IR_CODE = 1048,
  IDC_IR_STATUS = 1058,
  IDC_IR_BOX_TEXT = 1062,
  IDC_IR_DURATION_EDIT = 1120,
  IDC_IR_FUNCTIONS = 1128,
  IDC_IR_MODE_OWN = 1135,
  IDC_IR_MODE_DB = 1136,
  IDC_IR_PROTOCOL = 1157,
  IDC_IR_LEARN = 1159,
  IDC_IR_TEST = 1160,
  IDC_IR_NAME = 1161,
  IDC_IR_BRAND = 1162,
  IDC_IR_MODEL = 1163,
  IDC_IR_DEVICE = 1164,
  IDC_IR_WHILE_PRESSED = 1200,
  IDC_IR_TIMED = 1201,
  IDC_IR_DURATION_SPIN = 1203,
  IDC_IR_INFO = 1250,
  IDC_IR_LEARN_OPTION = 1259,
  IDC_IR_INFO_DB = 1446,
  IR_BOX_RESULT_END = 5,
};

// The duration panel: while pressed, or timed in seconds (0.01 .. 10).
class CIRDurationDlg : public wxPanel {
 public:
  explicit CIRDurationDlg(wxWindow* parent);
  void GetDuration(tagIrDuration& duration) const;
  void SetDuration(const tagIrDuration& duration);
  // The registry's last timed duration, when the panel shows while pressed.
  void LoadLastDuration();
  // Gives the keyboard to the radio that is on.
  void FocusRadio();

 private:
  void ShowSeconds();
  void EnableTimed();
  void OnRadio(wxCommandEvent& event);
  void OnText(wxCommandEvent& event);
  void OnLeave(wxFocusEvent& event);
  void OnSpin(wxSpinEvent& event);
  wxRadioButton* m_whilePressed = nullptr;
  wxRadioButton* m_timed = nullptr;
  wxTextCtrl* m_edit = nullptr;
  wxSpinButton* m_spin = nullptr;
  double m_seconds = 0.25;
  bool m_writing = false;
};

// The modal waiting box of learning and of a send that outlasts the click.
class CIRTransmissionDlg : public wxDialog {
 public:
  CIRTransmissionDlg(wxWindow* parent, bool learn);
  void SetLearnMode(bool learn) { m_learn = learn; }
  bool IsLearnMode() const { return m_learn; }
  int ShowModal() override;

 private:
  wxStaticText* m_text = nullptr;
  bool m_learn;
};

class CAddIRCodeDlg : public wxDialog, public ITestIRButtonOwner, protected ircode::IIrTestView {
 public:
  CAddIRCodeDlg(wxWindow* parent, const wxString& title);
  ~CAddIRCodeDlg() override;

  virtual int GetDuration();
  virtual void LoadFromAction(IXmlIrCodeAction* action);
  virtual void StoreToAction(IXmlIrCodeAction* action);

  void LearnCode();
  void OpenProtocolSheet();
  bool SendTestCode();
  void OnCodeChange();

  // ITestIRButtonOwner
  wxWindow* GetOwnerWindow() override { return this; }
  int GetTestDuration() override { return GetDuration(); }

  // How long a learn may wait for the remote; then it is stopped.
  static void SetLearnTimeLimit(std::chrono::milliseconds limit) { s_learnLimit = limit; }

  const CBasicIrCode& GetCode() const { return m_code; }
  int GetCodeType() const { return m_codeType; }
  bool IsProtectedCode() const { return m_protected; }
  CIRTransmissionDlg* GetWaitingBox() const { return m_box.get(); }
  // Whether a learn worker is still alive (tests: none after a cancel).
  bool IsLearning() const { return m_learner.IsRunning(); }

 protected:
  // Builds the own-code controls into "sizer" (name, code, buttons, status).
  wxSizer* MakeCodeControls(wxWindow* parent);
  // Takes the name row out (label and field) where another control names
  // the code.
  void RemoveNameRow();
  wxSizer* MakeDurationPanel(wxWindow* parent);
  virtual void OnTestPress();
  void OnAppMessage(CAppMessageEvent& event);
  void ReadControls();
  void PushControls();
  void RefreshCodeColour();
  ircode::tagTestCode CurrentTestCode() const;
  void OnOkButton(wxCommandEvent& event);
  virtual bool OnOK();
  // Return where the dialog takes it for its default button: OK when it
  // is enabled.
  void PressOk();

  // IIrTestView
  void SetStatus(const std::string& text) override;
  void ShowSendBox() override;
  void EndBox() override;
  void StartButtonTimer(int milliseconds) override;
  void StopButtonTimer() override;

  CBasicIrCode m_code;
  std::string m_name;
  std::string m_codeText;
  int m_codeType = 1;  // IRCODE_IR
  tagIrDuration m_duration;
  bool m_protected = false;
  std::string m_protectedText;
  bool m_valid = false;
  int m_format = 0;

  wxTextCtrl* m_nameEdit = nullptr;
  wxStaticText* m_nameLabel = nullptr;
  bool m_nameRowRemoved = false;  // RemoveNameRow took the name row out
  wxTextCtrl* m_codeEdit = nullptr;
  CTestIRButton* m_testButton = nullptr;
  wxTextCtrl* m_statusEdit = nullptr;
  wxCheckBox* m_learnOption = nullptr;
  CIRDurationDlg* m_durationPanel = nullptr;
  wxButton* m_okButton = nullptr;

  CDeviceCommunicator m_communicator;
  std::unique_ptr<CIRTransmissionDlg> m_box;
  ircode::CIrTestSession m_session{m_communicator, *this};
  ircode::CLearnWorker m_learner;
  bool m_learnCancelled = false;
  bool m_learnTimedOut = false;
  bool m_settingCode = false;
  bool m_codeChangePending = false;
  static std::chrono::milliseconds s_learnLimit;
};

// The IR action dialog: a My Database function or an own code.
class CAddIRCodeDBDlg : public CAddIRCodeDlg {
 public:
  explicit CAddIRCodeDBDlg(wxWindow* parent = nullptr);
  ~CAddIRCodeDBDlg() override;

  void LoadFromAction(IXmlIrCodeAction* action) override;
  void StoreToAction(IXmlIrCodeAction* action) override;
  bool IsActionInDatabase(IXmlIrCodeAction* action);
  int ShowModal() override;

  int GetMode() const { return m_mode; }
  const ircode::CDbPickerChain& GetPicker() const { return m_picker; }

 private:
  void Build();
  void ShowControls();
  void FillCombos();
  void FillFunctionList();
  void DurationFromDatabase();
  void OnTestPress() override;
  bool OnOK() override;
  void OnModeDb(wxCommandEvent& event);
  void OnModeOwn(wxCommandEvent& event);
  void OnLearn(wxCommandEvent& event);
  void OnBrand(wxCommandEvent& event);
  void OnDevice(wxCommandEvent& event);
  void OnModel(wxCommandEvent& event);
  void OnFunction(wxCommandEvent& event);
  void OnInfo(wxCommandEvent& event);
  void OnLoadingTimer(wxTimerEvent& event);
  void OnCharHook(wxKeyEvent& event);

  wxChoice* m_brandCombo = nullptr;
  wxChoice* m_modelCombo = nullptr;
  wxChoice* m_deviceCombo = nullptr;
  wxListBox* m_functionList = nullptr;
  wxRadioButton* m_radioDb = nullptr;
  wxRadioButton* m_radioOwn = nullptr;
  wxWindow* m_dbPane = nullptr;
  wxWindow* m_ownPane = nullptr;
  int m_mode = 1;
  bool m_editing = false;
  std::string m_brand, m_device, m_model, m_function;
  // An action opened while the database was still loading: its link is kept
  // as it is and checked once the database is ready.
  IXmlIrCodeAction* m_unchecked = nullptr;
  ircode::CEditorDbPickerSource m_source;
  ircode::CDbPickerChain m_picker{m_source};
  wxTimer m_loadingTimer;
};
