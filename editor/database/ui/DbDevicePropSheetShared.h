// What the device sheet's pages share: texts in the program's code page,
// a labelled row, and the add-function dialog the editor installs.
#pragma once

#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/string.h>
#include <wx/window.h>

#include <string>

#include "DbDevicePropSheet.h"
#include "codepage/include/codepage/WxCodePage.h"

namespace dbsheet {

inline wxString SheetWx(const std::string& s) { return codepage::ToWx(s); }
inline std::string Bytes(const wxString& s) { return codepage::FromWx(s).bytes; }

inline wxSizer* Labelled(wxWindow* parent, const char* label, wxWindow* control) {
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  row->Add(new wxStaticText(parent, wxID_ANY, label, wxDefaultPosition, wxSize(110, -1)), 0,
           wxALIGN_CENTER_VERTICAL);
  row->Add(control, 1, wxEXPAND);
  return row;
}

inline DbAddFunctionRunner& Runner() {
  static DbAddFunctionRunner runner;
  return runner;
}

}  // namespace dbsheet
