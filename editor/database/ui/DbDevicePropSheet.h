// The device sheet: the Functions page (rename with F2, quick add, code
// entry, delete, revert) and the Properties page of one My Database device
// or of a new one. Its Close writes the device; a missing mandatory field
// keeps it open with a message.
#pragma once

#include <wx/choice.h>
#include <wx/listctrl.h>
#include <wx/panel.h>
#include <wx/propdlg.h>
#include <wx/textctrl.h>

#include <functional>
#include <memory>

#include "database/ui/core/DbDeviceList.h"
#include "database/ui/core/DbDeviceSheet.h"
#include "database/ui/core/DbFastLearn.h"
#include "dialogs/ircode/core/IrTestSession.h"
#include "linkwell/BasicIrCode.h"
#include "linkwell/DeviceCommunicator.h"
#include "misc/controls/TestIRButton.h"

class CAppMessageEvent;
class CFloatEdit;
class wxDialog;

// The add-function dialog (add mode, or edit mode for a function and its
// code id); true after OK. The editor installs it; without it the Functions
// page offers no Add and Edit.
using DbAddFunctionRunner =
    std::function<bool(wxWindow*, irdb::CDbDeviceSheet&, bool addMode, const std::string& function, int codeId)>;
void SetDbAddFunctionRunner(DbAddFunctionRunner runner);

enum : int {
  IDC_DBF_LIST = 1345,
  IDC_DBF_CODE = 1048,
  IDC_DBF_STATUS = 1346,
  IDC_DBF_DURATION = 1120,
  IDC_DBF_ADD = 1347,
  IDC_DBF_EDIT = 1348,
  IDC_DBF_DELETE = 1349,
  IDC_DBF_FAST_LEARN = 1350,
  IDC_DBF_STOP_LEARN = 1351,
  IDC_DBF_LEARN_OPTION = 1259,
  IDC_DBF_REVERT = 1439,
  IDC_DBF_QUICK_ADD = 1443,
  IDC_DBF_INFO = 1250,
  IDC_DBF_TEST = 1160,
  IDC_DBP_BRAND = 1162,
  IDC_DBP_TYPE = 1164,
  IDC_DBP_MODEL = 1338,
  IDC_DBP_OWNER = 1339,
  IDC_DBP_VERSION = 1341,
  IDC_DBP_GENERIC_DELAY = 1342,
  IDC_DBP_SPECIFIC_DELAY = 1337,
  IDC_DBP_APPROVED = 1340,
  IDC_DBP_ADD_BRAND = 1343,
  IDC_DBP_ADD_TYPE = 1344,
};

// The sounds of fast learning, WAV files of the program's "Sounds" folder:
// one when the remote did not take a press, one when a code was learnt.
inline constexpr const char* kLearnRetrySound = "Alert.wav";
inline constexpr const char* kLearnNextSound = "Chime.wav";
// Plays a sound file without waiting; false when it cannot (no such file, no
// audio device), which costs nothing but the sound: the status line says
// the same.
bool PlayDbSoundFile(const std::string& path);

class CDbFunctionsPropPage : public wxPanel, public ITestIRButtonOwner, private ircode::IIrTestView {
 public:
  CDbFunctionsPropPage(wxWindow* parent, irdb::CDbDeviceSheet& sheet);
  // The page comes to the front (again): Add and quick add follow the
  // working copy's properties, and the list is read from it.
  void OnPageShown();
  // ITestIRButtonOwner: the hold time of a test send, the selected
  // function's duration (250 ms for its default).
  wxWindow* GetOwnerWindow() override { return this; }
  int GetTestDuration() override { return m_testDuration > 0 ? m_testDuration : 250; }
  CTestIRButton* GetTestButton() const { return m_test; }
  wxListCtrl* GetList() const { return m_list; }
  wxTextCtrl* GetCodeField() const { return m_code; }
  wxTextCtrl* GetStatus() const { return m_status; }
  void Refill(int select = 0);
  void QuickAdd();
  void DeleteSelected();
  void Revert();
  void AddFunction();
  void EditFunction();
  void StartFastLearn();
  void StopFastLearn();
  bool IsFastLearning() const { return m_learning; }
  // The sheet closes during a run: stop the worker and wait for it.
  void CancelFastLearn();
  ~CDbFunctionsPropPage() override;

 private:
  int SelectedItem() const;
  int EntryOf(long item) const;
  void ShowSelection();
  void OnBeginEdit(wxListEvent& event);
  void OnEndEdit(wxListEvent& event);
  void OnCodeText(wxCommandEvent& event);
  void OnFastLearnMessage(const irdb::tagFastLearnMessage& message);
  void EnableEditing(bool enable);
  void EndFastLearn();
  void EnableFunctionButtons(bool any);
  // The code of the selected function: parsed, judged and shown.
  void TakeCode(bool databaseCode, const std::string& text);
  void ShowCodeLook();
  void OnAppMessage(CAppMessageEvent& event);
  void OnTestPress();
  void OnTestRelease();
  // IIrTestView
  void SetStatus(const std::string& text) override;
  void ShowSendBox() override;
  void EndBox() override;
  void StartButtonTimer(int milliseconds) override;
  void StopButtonTimer() override;

  irdb::CDbDeviceSheet& m_sheet;
  wxListCtrl* m_list = nullptr;
  wxTextCtrl* m_code = nullptr;
  wxTextCtrl* m_duration = nullptr;
  wxTextCtrl* m_status = nullptr;
  bool m_quickAdd = false;
  int m_edited = -1;
  bool m_showing = false;
  std::string m_oldCode;
  // The selected function's code and its test send.
  CTestIRButton* m_test = nullptr;
  CBasicIrCode m_irCode;
  bool m_valid = false;
  int m_type = 0;
  bool m_databaseCode = false;
  std::string m_databaseText;
  int m_testDuration = 0;
  bool m_testRunning = false;
  int m_testIndex = -1;
  CDeviceCommunicator m_communicator;
  ircode::CIrTestSession m_session{m_communicator, *this};
  std::unique_ptr<wxDialog> m_box;
  // Fast learning: the worker, whether a run is on (editing stays off until
  // its last message), the functions handled and the highlighted item.
  irdb::CFastLearnWorker m_worker;
  std::shared_ptr<CDbFunctionsPropPage*> m_link;  // cleared when the page goes
  bool m_learning = false;
  bool m_stopped = false;
  int m_learnt = 0;
  int m_current = 0;
  int m_total = 0;
};

class CDbPropertiesPropPage : public wxPanel {
 public:
  CDbPropertiesPropPage(wxWindow* parent, irdb::CDbDeviceSheet& sheet);
  irdb::tagDeviceProps Read() const;
  wxChoice* GetBrandBox() const { return m_brand; }
  wxChoice* GetTypeBox() const { return m_type; }
  wxTextCtrl* GetModelField() const { return m_model; }
  wxTextCtrl* GetOwnerField() const { return m_owner; }
  wxTextCtrl* GetGenericDelayField() const;
  wxTextCtrl* GetVersionField() const;
  // The page is about to be left: false (the page stays) without a brand,
  // a device type or a model; else its fields go into the working copy.
  bool Leave();
  // Gives the focus to a field the close found missing.
  void FocusField(irdb::eDeviceField field);

 private:
  void OnBrand();
  void FillBrands(const std::string& select);
  void FillTypes(const std::string& select);
  void AddItem(bool brand);

  irdb::CDbDeviceSheet& m_sheet;
  wxChoice* m_brand = nullptr;
  wxChoice* m_type = nullptr;
  wxTextCtrl* m_model = nullptr;
  wxTextCtrl* m_owner = nullptr;
  CFloatEdit* m_version = nullptr;
  CFloatEdit* m_genericDelay = nullptr;
  CFloatEdit* m_specificDelay = nullptr;
  wxChoice* m_approved = nullptr;
  std::vector<std::string> m_brandIds, m_typeIds;
  std::string m_versionDefault = "1.0";
};

class CDbDevicePropSheet : public wxPropertySheetDialog {
 public:
  // `row` names the device (ignored for a new one).
  CDbDevicePropSheet(wxWindow* parent, bool newDevice, const irdb::tagDeviceRow& row);
  ~CDbDevicePropSheet() override;
  CDbFunctionsPropPage* GetFunctionsPage() const { return m_functions; }
  CDbPropertiesPropPage* GetPropertiesPage() const { return m_properties; }
  irdb::CDbDeviceSheet& Sheet() { return *m_sheet; }
  // The Close button: writes the device; false when the sheet stays open.
  bool TryClose();

 private:
  std::unique_ptr<irdb::CDbDeviceSheet> m_sheet;
  CDbFunctionsPropPage* m_functions = nullptr;
  CDbPropertiesPropPage* m_properties = nullptr;
};
