// The two pickers over My Database that the shell and the device tree use:
// the single-instance device functions window (functions dragged from it
// onto buttons) and the modal device model dialog.
#pragma once

#include <wx/choice.h>
#include <wx/dialog.h>
#include <wx/textctrl.h>
#include <wx/timer.h>

#include <string>

#include "core/DbPicker.h"
#include "services/dnd/FunctionsListBox.h"

enum : int {
  IDD_DEVICE_FUNCTIONS = 416,
  IDC_MODEL_EDIT = 1338,
  IDC_NEW_BRAND = 1343,
  IDC_NEW_DEVICE_TYPE = 1344,
};

class CDeviceFunctionsDlg : public wxDialog, public IFunctionsListOwner {
 public:
  // The instance, made (without a window) on first use.
  static CDeviceFunctionsDlg* GetInstance();
  // Stores the window's position (only when it was created in this run)
  // and deletes the instance; the main window calls it when it closes.
  static void DestroyInstance();
  static bool HasInstance();

  bool IsVisible() const;
  bool ToggleVisible();
  void RestoreSelection();
  void SelectModel(const std::string& brand, const std::string& device, const std::string& model);

  std::string GetBrand() override { return m_brand; }
  std::string GetDevice() override { return m_device; }
  std::string GetModel() override { return m_model; }
  void GetIRCode(const std::string& brand, const std::string& device, const std::string& model,
                 const std::string& function, std::string& code, bool& protectedCode) override;
  int GetDuration(const std::string& brand, const std::string& device, const std::string& model,
                  const std::string& function) override;

  CFunctionsListBox* GetFunctionList() const { return m_functions; }
  const ircode::CDbPickerChain& GetPicker() const { return m_picker; }

 private:
  CDeviceFunctionsDlg();
  ~CDeviceFunctionsDlg() override;
  void CreateWindow();
  void ShowLists();
  void StorePositionAndSelection();
  void StoreSelection();
  void OnBrand(wxCommandEvent& event);
  void OnDevice(wxCommandEvent& event);
  void OnModel(wxCommandEvent& event);
  void OnClose(wxCloseEvent& event);
  void OnMove(wxMoveEvent& event);
  void OnInfo(wxCommandEvent& event);
  void OnLoadingTimer(wxTimerEvent& event);

  wxChoice* m_brandCombo = nullptr;
  wxChoice* m_deviceCombo = nullptr;
  wxChoice* m_modelCombo = nullptr;
  CFunctionsListBox* m_functions = nullptr;
  bool m_created = false;
  std::string m_brand, m_device, m_model;
  ircode::CEditorDbPickerSource m_source;
  ircode::CDbPickerChain m_picker{m_source};
  wxTimer m_loadingTimer;
};

class CSetDeviceModelDlg : public wxDialog {
 public:
  CSetDeviceModelDlg(const std::string& brand, const std::string& device,
                     const std::string& model, wxWindow* parent = nullptr);
  ~CSetDeviceModelDlg() override = default;
  void GetBrandDeviceModel(std::string& brand, std::string& device, std::string& model) const;

 private:
  void FillBrands();
  void FillDevices();
  // Chooses the text in the combo, adding it to My Database when no entry
  // is equal to it; false when it could not be added.
  bool ChooseOrAdd(wxChoice* combo, std::string& text, bool brand);
  void CheckOk();
  void OnBrand(wxCommandEvent& event);
  void OnDevice(wxCommandEvent& event);
  void OnModelText(wxCommandEvent& event);
  void OnNewItem(wxCommandEvent& event);

  wxChoice* m_brandCombo = nullptr;
  wxChoice* m_deviceCombo = nullptr;
  wxTextCtrl* m_modelEdit = nullptr;
  std::string m_brand, m_device, m_model;
};
