// The remote's own settings: clock, wireless, language, backlights, keys,
// animation and the user area of the screen.
#pragma once

#include <string>

#include "model/datamanager/IXml.h"

// Why the remote cannot take a wireless key, or "" when it can: WPA takes a
// pass phrase of 8 to 63 characters, WEP64 a key of 10 hexadecimal digits
// and WEP128 one of 26; a WEP pass phrase may be any text.
std::string WifiKeyProblem(int encryption, bool passPhrase, const std::string& key);
// The same for stored wireless settings, judged only where the remote uses
// the key: the wireless on, a managed network and an encryption chosen.
std::string WifiSettingsProblem(const tagWifiSettings& wifi);

class CControlPanelSettings : public CDataObject, public IXmlControlPanelSettings {
 public:
  explicit CControlPanelSettings(CDataManager* manager) : CDataObject(manager) {}

  // The settings are never written with an id.
  int GetId() override { return 0; }
  void SetText(const char* text) override { m_text = text ? text : ""; }
  void SetTimeSettings(const tagTimeSettings& v) override { m_time = v; }
  void SetWifiSettings(const tagWifiSettings& v) override { m_wifi = v; }
  void SetLanguage(const int& v) override { m_language = v; }
  void SetOnOffOption(bool v) override { m_onOff = v; }
  void SetAnimationMode(const int& v) override { m_animation = v; }
  void SetLevelPair(const tagPosition& v) override { m_levelPair = v; }
  void SetDisplayBacklight(const tagBacklight& v) override { m_displayBacklight = v; }
  void SetKeysBacklight(const tagBacklight& v) override { m_keysBacklight = v; }
  void SetKeysBehaviour1(const int& v) override { m_keys1 = v; }
  void SetKeysBehaviour2(const int& v) override { m_keys2 = v; }
  void SetUserAreaTopLeft(const tagPosition& v) override { m_topLeft = v; }
  void SetUserAreaBottomRight(const tagPosition& v) override { m_bottomRight = v; }
  std::string GetText() override { return m_text; }
  tagTimeSettings GetTimeSettings() override { return m_time; }
  tagWifiSettings GetWifiSettings() override { return m_wifi; }
  int GetLanguage() override { return m_language; }
  bool GetOnOffOption() override { return m_onOff; }
  int GetAnimationMode() override { return m_animation; }
  tagPosition GetLevelPair() override { return m_levelPair; }
  tagBacklight GetDisplayBacklight() override { return m_displayBacklight; }
  tagBacklight GetKeysBacklight() override { return m_keysBacklight; }
  int GetKeysBehaviour1() override { return m_keys1; }
  int GetKeysBehaviour2() override { return m_keys2; }
  void GetUserAreaTopLeft(int& x, int& y) override { x = m_topLeft.x, y = m_topLeft.y; }
  void GetUserAreaBottomRight(int& x, int& y) override { x = m_bottomRight.x, y = m_bottomRight.y; }

  std::string Dump() override { return std::string(); }
  void ResolveAfterLoad() override { m_used = true; }

  // Copies the twelve settings (not the text).
  virtual CControlPanelSettings& operator=(CControlPanelSettings& other);

  // The setting that the remote cannot take, named as the editor shows it,
  // and why; "" when every setting can go to the remote.
  std::string FindInvalidSetting() const;

 private:
  tagTimeSettings m_time;
  tagWifiSettings m_wifi;
  int m_language = 0;
  bool m_onOff = true;
  int m_animation = 0;
  tagPosition m_levelPair{1, 1};
  tagBacklight m_displayBacklight{2, 20};
  tagBacklight m_keysBacklight{2, 15};
  int m_keys1 = 1;
  int m_keys2 = 2;
  tagPosition m_topLeft{0, 59};
  tagPosition m_bottomRight{639, 459};
  std::string m_text;
};
