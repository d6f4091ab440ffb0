#pragma once

#include <wx/string.h>

#include <string>

// The windows' texts are UTF-8 in the pages and wxString in the controls.
namespace propertypages_text {
inline wxString W(const std::string& utf8) { return wxString::FromUTF8(utf8); }
inline std::string U(const wxString& text) { return std::string(text.utf8_str()); }
}  // namespace propertypages_text
