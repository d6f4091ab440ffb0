// The small dialog that names a new brand, device type or function. For a
// brand or a device type it makes sure the item is in My Database and hands
// its id ("-1" when that failed, or for a function name) under the data key
// "DBADDNEWITEM" to the next fill of a brand or device-type list.
#pragma once

#include <wx/dialog.h>
#include <wx/textctrl.h>

#include <string>

enum : int { IDC_DB_NEW_ITEM_NAME = 1170 };

class CDbAddNewItemDlg : public wxDialog {
 public:
  // kind: 1 brand, 0 device type; functionName: a function's name only.
  CDbAddNewItemDlg(wxWindow* parent, int kind, bool functionName);
  ~CDbAddNewItemDlg() override = default;

  int DoModal() { return ShowModal(); }
  // The name without blanks at its ends.
  virtual std::string GetItemName() const { return m_name; }
  // The id handed over for a brand or device type, -1 otherwise.
  int GetItemId() const { return m_id; }

 private:
  void OnOK(wxCommandEvent& event);

  int m_kind;
  bool m_functionName;
  std::string m_name;
  int m_id = -1;
  wxTextCtrl* m_edit = nullptr;
};
