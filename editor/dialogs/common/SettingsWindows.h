// The two modeless tool windows that change the page canvas's display
// settings: grid and border, and the action icons on buttons. They write
// each change into the registry at once and broadcast HINT_GRID_SETTINGS and
// HINT_ACTION_ICON_SETTINGS.
#pragma once

#include <wx/checkbox.h>
#include <wx/dialog.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <map>

#include "DialogLogic.h"

enum : int {
  IDC_GRID_COLUMNS = 1118,
  IDC_GRID_ROWS = 1126,
  IDC_BORDER_MARGIN = 1124,
  IDC_GRID_ON_TOP = 1225,
  IDC_SHOW_GRID = 1248,
  IDC_SHOW_BORDER = 1249,
  IDC_SNAP_TO_GRID = 1247,
  IDC_ICONS_MASTER = 1291,
  IDC_ICONS_LABEL = 1298,
  IDC_ICONS_MASTER_PICTURE = 1297,
};

// Shared by both windows: singleton life, toggling and the stored position.
class CToolSettingsWindow : public wxDialog {
 public:
  // Not created: creates and shows; visible: stores the position and
  // hides; hidden: moves to the stored position and shows.
  void ToggleVisible();
  bool IsVisible() const { return m_created && IsShown(); }
  bool IsCreated() const { return m_created; }
  virtual void LoadSettings() = 0;

 protected:
  CToolSettingsWindow(const char* positionX, const char* positionY)
      : m_positionX(positionX), m_positionY(positionY) {}
  // Builds the controls the first time the window is shown.
  virtual void CreateWindow() = 0;
  void FinishCreate();
  void StorePosition();
  void MoveToStoredPosition();

 private:
  void OnClose(wxCloseEvent& event);
  const char* m_positionX;
  const char* m_positionY;
  bool m_created = false;
};

class CGridBorderSettingsDlg : public CToolSettingsWindow {
 public:
  static CGridBorderSettingsDlg* GetInstance();
  static void DestroyInstance();
  // Without making the instance: whether it exists and is shown.
  static bool IsInstanceVisible();
  void LoadSettings() override;
  const CGridBorderSettings& GetSettings() const { return m_settings; }

 private:
  CGridBorderSettingsDlg();
  void CreateWindow() override;
  void OnEditKillFocus(wxFocusEvent& event);
  void OnCheck(wxCommandEvent& event);
  void ShowSettings();

  CGridBorderSettings m_settings;
  std::map<int, EGridField> m_editFields;
  std::map<int, EGridCheck> m_checkFields;
};

class CActionIconSettingsDlg : public CToolSettingsWindow {
 public:
  static CActionIconSettingsDlg* GetInstance();
  static void DestroyInstance();
  static bool IsInstanceVisible();
  // Without making the instance: whether its window exists (shown or not).
  static bool IsInstanceCreated();
  void LoadSettings() override;
  const CActionIconSettings& GetSettings() const { return m_settings; }

 private:
  CActionIconSettingsDlg();
  void CreateWindow() override;
  void OnCheck(wxCommandEvent& event);

  CActionIconSettings m_settings;
};

// The small pictures of the action icons (icon 0 to 6 of the small list).
wxBitmap GetActionIconPicture(int icon);
