// The recycle bin: devices deleted from My Database, to be restored or
// removed for good.
#pragma once

#include <wx/dialog.h>
#include <wx/listctrl.h>

#include "database/ui/core/DbRecycleBinList.h"

enum : int {
  ID_BIN_RESTORE = 33239,
  ID_BIN_RESTORE_ALL = 33240,
  ID_BIN_REMOVE = 33241,
  ID_BIN_REMOVE_ALL = 33242,
  ID_BIN_SELECT_ALL = 33248,
};

class CDbRecycleBinListCtrl : public wxListCtrl {
 public:
  CDbRecycleBinListCtrl(wxWindow* parent, irdb::CDbRecycleBinList& bin);
  wxString OnGetItemText(long item, long column) const override;

 private:
  irdb::CDbRecycleBinList& m_bin;
};

class CDbRecycleBin : public wxDialog {
 public:
  explicit CDbRecycleBin(wxWindow* parent);
  wxListCtrl* GetList() const { return m_list; }
  const irdb::CDbRecycleBinList& Bin() const { return m_bin; }
  void RunCommand(int id);

 private:
  std::vector<int> Selected() const;
  // The bin's menu; `at` in the window's coordinates, or the pointer's place.
  void ShowMenu(const wxPoint& at);
  void OnKeyboardMenu(wxContextMenuEvent& event);
  void Show(int select);

  irdb::CDbRecycleBinList m_bin;
  CDbRecycleBinListCtrl* m_list = nullptr;
};
