// One window per page kind. Each takes its page's logic, builds its
// controls, rewrites them (with ChangeValue: loading is no edit) whenever
// the logic says it changed, and passes typed text, clicks and focus loss
// back to the logic.
#pragma once

#include <wx/panel.h>

class CPropertyPage;

// A page window of any kind; never null.
wxPanel* CreatePageWindow(wxWindow* parent, CPropertyPage& page);

// Control names the windows give their controls (tests and help find them).
namespace pagectl {
inline constexpr const char* LABEL_EDIT = "label_edit";
inline constexpr const char* FONT_SIZE = "font_size";
inline constexpr const char* CHARSET = "charset_";  // + set number
inline constexpr const char* CHARACTER = "char_";   // + entry number
inline constexpr const char* FIELD = "dimension_";  // + x, y, width, height
inline constexpr const char* IMPORT_RELEASED = "import_released";
inline constexpr const char* IMPORT_PRESSED = "import_pressed";
inline constexpr const char* REMOVE_RELEASED = "remove_released";
// Taking the image from the gallery (built where the gallery is).
inline constexpr const char* GALLERY_RELEASED = "gallery_released";
inline constexpr const char* GALLERY_PRESSED = "gallery_pressed";
inline constexpr const char* EXTENDER_LIST = "extender_list";
inline constexpr const char* ADDRESS = "address_";  // + 0..3
inline constexpr const char* FIXED_ADDRESS = "fixed_address";
inline constexpr const char* EXTENDER_HELP = "extender_help";
inline constexpr const char* SECONDS = "seconds";
inline constexpr const char* SCRIPT_NAME = "script_name";
}  // namespace pagectl
