/*
 * Judges whether the stored wireless key suits the chosen encryption, and copies one settings
 * object onto another. WifiKeyProblem checks length and digits, WifiSettingsProblem decides
 * whether the key matters at all, and FindInvalidSetting wraps the reason in a sentence that names
 * the field. An empty string means no problem at each of the three levels.
 */
#include "ControlPanelSettings.h"

#include <algorithm>
#include <cctype>

std::string WifiKeyProblem(int encryption, bool passPhrase, const std::string& key) {
  const auto n = key.size();
  // A WPA key that is not marked as a pass phrase fails here whatever its length.
  if (encryption == 3 && (!passPhrase || n < 8 || n > 63))
    return "A WPA pass phrase has 8 to 63 characters.";
  if (passPhrase || (encryption != 1 && encryption != 2)) return {};
  const bool hex = std::all_of(key.begin(), key.end(),
                               [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
  // The length test also catches an empty key, for which all_of gives true.
  if (encryption == 1 && (n != 10 || !hex)) return "A WEP64 key has 10 hexadecimal digits.";
  if (encryption == 2 && (n != 26 || !hex)) return "A WEP128 key has 26 hexadecimal digits.";
  return {};
}

std::string WifiSettingsProblem(const tagWifiSettings& wifi) {
  if (wifi.timeOutIndex == 0 || wifi.mode == 0 || wifi.encryption == 0) return {};
  return WifiKeyProblem(wifi.encryption, wifi.keyFormat == 1, wifi.passPhrase);
}

std::string CControlPanelSettings::FindInvalidSetting() const {
  const std::string why = WifiSettingsProblem(m_wifi);
  if (why.empty()) return {};
  // Named as the Wireless page labels its field.
  const char* field =
      m_wifi.encryption == 3 || m_wifi.keyFormat == 1 ? "Pass phrase" : "Hexadecimal key";
  return std::string("The wireless setting \"") + field +
         "\" on the Wireless page of the remote's settings is not valid. " + why;
}

CControlPanelSettings& CControlPanelSettings::operator=(CControlPanelSettings& other) {
  if (&other == this) return *this;
  SetTimeSettings(other.GetTimeSettings());
  SetWifiSettings(other.GetWifiSettings());
  SetLanguage(other.GetLanguage());
  SetOnOffOption(other.GetOnOffOption());
  SetAnimationMode(other.GetAnimationMode());
  SetLevelPair(other.GetLevelPair());
  SetDisplayBacklight(other.GetDisplayBacklight());
  SetKeysBacklight(other.GetKeysBacklight());
  SetKeysBehaviour1(other.GetKeysBehaviour1());
  SetKeysBehaviour2(other.GetKeysBehaviour2());
  // The corner getters return through two int references, so the members are read directly.
  SetUserAreaTopLeft(other.m_topLeft);
  SetUserAreaBottomRight(other.m_bottomRight);
  return *this;
}
