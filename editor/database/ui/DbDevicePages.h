// The two pages of the database sheet: My Database and Factory Database.
// Both show the device list of CDbDeviceList in a virtual list control with
// brand, device type and model boxes (filter mode) or a search field
// (search mode); the pages add their tool bars and commands.
#pragma once

#include <wx/choice.h>
#include <wx/listctrl.h>
#include <wx/panel.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>
#include <wx/toolbar.h>

#include <functional>
#include <memory>

#include "database/ui/core/DbDeviceList.h"

enum : int {
  IDC_DB_DEVICE_LIST = 1284,
  IDC_DB_BRAND = 1162,
  IDC_DB_TYPE = 1164,
  IDC_DB_MODEL = 1283,
  IDC_DB_FILTER_MODE = 1281,
  IDC_DB_SEARCH_MODE = 1280,
  IDC_DB_SEARCH_TEXT = 1282,
  ID_DB_PROPERTIES = 33223,
  ID_DB_NEW_DEVICE = 33224,
  ID_DB_DELETE_DEVICE = 33225,
  ID_DB_DUPLICATE_DEVICE = 33226,
  ID_DB_ADD_TO_MYDB = 33229,
  ID_DB_RECYCLE_BIN = 33243,
  IDC_DB_INFO = 1250,
};

inline constexpr const char* TXT_FILTER_FAILED = "Filter operation could not completed successfully.";
inline constexpr const char* TXT_FETCH_FAILED = "Could not fetch data in My Database";
// The Factory Database page's information.
inline constexpr const char* TXT_FACTORY_INFO =
    "The Factory Database holds the devices that come with the editor; they cannot be changed. Choose a device "
    "and add it to My Database with Add To My Database: there you can change its properties, functions and codes.";

// The owner-data list: it holds only the row count and asks the list model.
class CDbDeviceListCtrl : public wxListCtrl {
 public:
  CDbDeviceListCtrl(wxWindow* parent, irdb::CDbDeviceList& list);
  void ShowRows();
  wxString OnGetItemText(long item, long column) const override;

 private:
  irdb::CDbDeviceList& m_list;
};

class CDbDevicePage : public wxPanel {
 public:
  CDbDevicePage(wxWindow* parent, bool myDb);
  irdb::CDbDeviceList& List() { return m_list; }
  CDbDeviceListCtrl* ListCtrl() const { return m_ctrl; }
  wxChoice* BrandBox() const { return m_brand; }
  wxChoice* TypeBox() const { return m_type; }
  wxChoice* ModelBox() const { return m_model; }
  wxTextCtrl* SearchField() const { return m_search; }
  wxRadioButton* FilterRadio() const { return m_filterRadio; }
  wxRadioButton* SearchRadio() const { return m_searchRadio; }
  wxToolBar* ToolBar() const { return m_tools; }
  int SelectedRow() const;
  void SelectRow(int row, bool focus = true);
  // Called when the sheet shows the page.
  virtual void OnPageShown() {}

 protected:
  void Build();
  virtual void AddTools(wxToolBar* tools) = 0;
  virtual void OnContextMenu(int row) = 0;
  // Shows the rows after a change of the list, keeping `keepId` selected.
  void ShowRows(const std::string& keepId, int fallbackRow = 0);
  void ShowBoxes();
  void ShowMode();
  std::string SelectedId() const;
  void Report(const std::string& text, long icon);

  irdb::CDbDeviceList m_list;
  CDbDeviceListCtrl* m_ctrl = nullptr;
  // Where OnContextMenu opens its menu: the pointer's place after a click,
  // beside the selected row after Shift+F10 or the menu key.
  wxPoint m_menuAt = wxDefaultPosition;

 private:
  void OnFilterRadio(wxCommandEvent& event);
  void OnSearchRadio(wxCommandEvent& event);
  void OnBrand(wxCommandEvent& event);
  void OnType(wxCommandEvent& event);
  void OnModel(wxCommandEvent& event);
  void OnSearchText(wxCommandEvent& event);
  void OnColumnClick(wxListEvent& event);
  void OnRightClick(wxListEvent& event);
  void OnKeyboardMenu(wxContextMenuEvent& event);
  void UpdateArrows();

  wxChoice* m_brand = nullptr;
  wxChoice* m_type = nullptr;
  wxChoice* m_model = nullptr;
  wxRadioButton* m_filterRadio = nullptr;
  wxRadioButton* m_searchRadio = nullptr;
  wxTextCtrl* m_search = nullptr;
  wxToolBar* m_tools = nullptr;
  bool m_filling = false;

 protected:
  wxBoxSizer* m_toolRow = nullptr;
};

class CMyDatabasePropPage : public CDbDevicePage {
 public:
  explicit CMyDatabasePropPage(wxWindow* parent);
  void OnPageShown() override;
  // The commands (tool bar, menu, keys and double click reach them).
  void OnProperties();
  void OnNewDevice();
  void OnDelete();
  void OnDuplicate();
  void OnRecycleBin();

 protected:
  void AddTools(wxToolBar* tools) override;
  void OnContextMenu(int row) override;

 private:
  void OnCommand(wxCommandEvent& event);
  void OnKeyDown(wxListEvent& event);
  void OnActivated(wxListEvent& event);
};

class CFactoryDatabasePropPage : public CDbDevicePage {
 public:
  explicit CFactoryDatabasePropPage(wxWindow* parent);
  ~CFactoryDatabasePropPage() override;
  void OnAddToMyDatabase();

 protected:
  void AddTools(wxToolBar* tools) override;
  void OnContextMenu(int row) override;
};

// The tool bars' pictures: small SVG drawings of our own.
wxBitmapBundle DbToolIcon(int command);
