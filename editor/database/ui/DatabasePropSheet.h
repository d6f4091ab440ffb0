// The database window: My Database and Factory Database pages in one
// modal sheet. Enter and Esc do not close it; its Close button does.
#pragma once

#include <wx/propdlg.h>

class CMyDatabasePropPage;
class CFactoryDatabasePropPage;

class CDatabasePropSheet : public wxPropertySheetDialog {
 public:
  CDatabasePropSheet(const wxString& caption, wxWindow* parent, int firstPage);
  CMyDatabasePropPage* GetMyDatabasePage() const { return m_mine; }
  CFactoryDatabasePropPage* GetFactoryPage() const { return m_factory; }

 private:
  CMyDatabasePropPage* m_mine = nullptr;
  CFactoryDatabasePropPage* m_factory = nullptr;
};
