// The windows of the actions page and the hard-keys page: a tree of the
// action list, the tool bar of list commands (with the script toggle), the
// script fields, and the dialogs that insert and edit actions.
#pragma once

#include <wx/panel.h>

class CPropertyPage;

// The page's window when the page is an actions or hard-keys page, else null.
wxPanel* CreateActionPageWindow(wxWindow* parent, CPropertyPage& page);

// Control names (tests and help find them).
namespace actionctl {
inline constexpr const char* TREE = "action_tree";
inline constexpr const char* TOOLBAR = "action_toolbar";
inline constexpr const char* SCRIPT_NAME = "action_script_name";
inline constexpr const char* SCRIPT = "action_script";
inline constexpr const char* KEY = "hard_key_";  // + key id
inline constexpr const char* REMOTE_PICTURE = "remote_picture";
inline constexpr const char* KEY_LABEL = "key_label";
inline constexpr const char* KEY_LABEL_BUTTON = "key_label_button";
inline constexpr const char* PUNCH_THROUGH = "punch_through";
inline constexpr const char* NOTICE = "outside_notice";
}  // namespace actionctl
