// Windows of the settings and device pages: control panel, wireless,
// project, layout, media server devices, Lutron routing and scenes, and the
// device settings page. Each is thin over its page's logic.
#pragma once

#include <wx/panel.h>

class CPropertyPage;

// The window of one of these pages; null for any other page.
wxPanel* CreateSettingsPageWindow(wxWindow* parent, CPropertyPage& page);

// Control names (tests and help find them).
namespace settingsctl {
inline constexpr const char* COMBO = "cp_combo_";  // + CControlPanelSettingsPropPage::COMBO_*
inline constexpr const char* DISPLAY_TIMEOUT = "display_timeout";
inline constexpr const char* KEY_TIMEOUT = "key_timeout";
inline constexpr const char* PROJECT_NAME = "project_name";
inline constexpr const char* CONFIGURATION_NAME = "configuration_name";
inline constexpr const char* LAYOUT = "layout_";  // + field index
inline constexpr const char* WIFI_ON = "wifi_on";
inline constexpr const char* WIFI_TIMEOUT = "wifi_timeout";
inline constexpr const char* WIFI_MODE = "wifi_mode_";  // + 0, 1
inline constexpr const char* WIFI_CHANNEL = "wifi_channel";
inline constexpr const char* WIFI_NAME = "wifi_name";
inline constexpr const char* WIFI_ENCRYPTION = "wifi_encryption";
inline constexpr const char* WIFI_PHRASE_RADIO = "wifi_phrase_radio";
inline constexpr const char* WIFI_HEX_RADIO = "wifi_hex_radio";
inline constexpr const char* WIFI_PHRASE = "wifi_phrase";
inline constexpr const char* WIFI_HEX = "wifi_hex";
inline constexpr const char* WIFI_KEY_WARNING = "wifi_key_warning";
inline constexpr const char* WIFI_DHCP = "wifi_dhcp";
inline constexpr const char* WIFI_FIXED = "wifi_fixed";
inline constexpr const char* WIFI_ADDRESS = "wifi_address_";  // + which, "_" + octet
inline constexpr const char* NET_IP_RADIO = "net_ip_radio";
inline constexpr const char* NET_HOST_RADIO = "net_host_radio";
inline constexpr const char* NET_ADDRESS = "net_address_";  // + octet
inline constexpr const char* NET_HOST = "net_host";
inline constexpr const char* NET_VALUE = "net_value";
inline constexpr const char* SCENE = "scene_";  // + edit index
inline constexpr const char* ROUTING_LIST = "routing_list";
inline constexpr const char* PORT_LIST = "port_list";
inline constexpr const char* DB_LIST = "db_list_";  // + brand 0, type 1, model 2
inline constexpr const char* REFRESH_CODES = "refresh_codes";
inline constexpr const char* DB_INFO = "db_info";
inline constexpr const char* DB_MODEL_WARNING = "db_model_warning";
}  // namespace settingsctl
