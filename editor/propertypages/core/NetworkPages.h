// The remote's wireless settings, the network address of the media server
// devices (Escient, Imerge, WMCE) and the Lutron device's scene names.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "SettingsPages.h"
#include "model/datamodel/ValueTypes.h"

class CWifiSettingsPropPage : public CDevicePageBase {
 public:
  enum : int { NETWORK_NAME_LIMIT = 32, KEY_LIMIT = 63 };
  enum : int { ADDRESS_IP, ADDRESS_MASK, ADDRESS_GATEWAY, ADDRESS_DNS, ADDRESS_COUNT };
  static constexpr const char* DEFAULT_NETWORK = "VeltrinNetwork";

  explicit CWifiSettingsPropPage(IPageOwner& owner);

  // Drops `?"$[\]+` anywhere and `!#;` before anything is kept.
  static std::string FilterNetworkName(const std::string& text, int& caret);
  // Upper case, only 0-9 and A-F; the caret moves left by the removed.
  static std::string FilterHexKey(const std::string& text, int& caret);
  // A warning for a key whose length the encryption cannot use, else "".
  static std::string KeyWarning(int encryption, bool passPhrase, const std::string& key);
  // The encryption entries offered: "None", "WEP64", "WEP128", "WPA".
  static std::vector<std::string> GetEncryptionEntries();

  void UpdateFromSelection() override;
  bool UpdateFromCommand(CCommand* command) override;
  void OnKillActive() override { CommitWifiIfChanged(); }
  void DropPendingEdits() override { m_changed = false; }

  // ---- what the controls show ----
  bool IsWirelessOn() const { return m_on; }
  int GetTimeOut() const { return m_timeOut; }  // 1..8, 0 none chosen
  int GetMode() const { return m_mode; }
  int GetChannel() const { return m_channel; }
  const std::string& GetNetworkName() const { return m_name; }
  int GetEncryption() const { return m_encryption; }
  bool IsPassPhraseChosen() const { return m_phraseChosen; }
  const std::string& GetPassPhrase() const { return m_phrase; }
  const std::string& GetHexKey() const { return m_hexKey; }
  bool IsDhcp() const { return m_dhcp; }
  const tagIpAddress& GetAddress(int which) const {
    return m_address[static_cast<std::size_t>(which)];
  }
  bool IsChanged() const { return m_changed; }
  // Visibility and enabling.
  bool IsModeGroupShown() const { return m_on; }
  bool IsChannelShown() const { return m_on && m_mode == 0; }
  bool IsManagedShown() const { return m_on && m_mode == 1; }
  bool AreKeyRadiosEnabled() const { return m_encryption == 1 || m_encryption == 2; }
  bool IsPhraseEnabled() const { return m_encryption != 0 && m_phraseChosen; }
  bool IsHexKeyEnabled() const {
    return (m_encryption == 1 || m_encryption == 2) && !m_phraseChosen;
  }
  bool AreAddressesEnabled() const { return !m_dhcp; }
  std::string GetKeyWarning() const;

  // ---- what the user does ----
  bool SetWirelessOn(bool on);
  bool ChooseTimeOut(int value);
  bool ChooseMode(int mode);
  bool MoveChannel(int channel);
  bool ChooseEncryption(int value);
  bool ChooseKeyFormat(bool passPhrase);
  bool ChooseDhcp(bool dhcp);
  void SetNetworkName(const std::string& text, int& caret);
  void SetPassPhrase(const std::string& text);
  void SetHexKey(const std::string& text, int& caret);
  void SetAddress(int which, const tagIpAddress& address);
  bool CommitWifiIfChanged();
  // Stores what the controls show. A key the remote cannot take is refused
  // (GetKeyWarning says why); with keyChosen (a new encryption or key form)
  // nothing is stored until a fitting key is typed, otherwise the other
  // settings are stored with the key stored before.
  bool SubmitWifiSettingsCommand(bool keyChosen = false);

 private:
  void Fill(bool full);
  void ApplyEncryptionRule();
  tagWifiSettings Stored() const;
  tagWifiSettings FromControls() const;

  bool m_on = false;
  int m_timeOut = 0;
  int m_mode = 0;
  int m_channel = 1;
  std::string m_name;
  int m_encryption = 0;
  bool m_phraseChosen = false;
  std::string m_phrase;
  std::string m_hexKey;
  bool m_dhcp = true;
  std::array<tagIpAddress, ADDRESS_COUNT> m_address{};
  bool m_changed = false;
  bool m_keyTyped = false;    // the key edit changed since the last store
  bool m_submitting = false;  // our own command is being carried out
  std::string m_refusal;      // why the last key was not stored
};

// One page for the three media server devices; the page kind says which.
class CNetworkDevicePropPage : public CDevicePageBase {
 public:
  enum : int { HOST_NETWORK_NAME_LIMIT = 255 };

  CNetworkDevicePropPage(IPageOwner& owner, int pageKind);

  // Texts of the value list with their item data; empty for WMCE.
  std::vector<std::pair<std::string, int>> GetValueEntries() const;

  void UpdateFromSelection() override;
  bool UpdateFromCommand(CCommand* command) override;
  void OnKillActive() override;
  void DropPendingEdits() override { m_changed = false; }

  bool IsHostName() const { return m_hostKind; }
  const tagIpAddress& GetIpAddress() const { return m_ip; }
  const std::string& GetHostName() const { return m_host; }
  int GetValueSelection() const { return m_valueSelection; }
  bool IsChanged() const { return m_changed; }

  bool ClickIpRadio();
  bool ClickHostRadio();
  void SetIpAddress(const tagIpAddress& address);
  void SetHostName(const std::string& text);
  bool OnIpLeft();
  bool OnHostLeft();
  bool ChooseValue(int index);

 private:
  void RefreshFromDevice();
  bool SubmitAddress(bool host);
  bool SubmitNetworkSettings(const tagNetworkAddress& address, int value1, int value2);

  bool m_hostKind = false;
  tagIpAddress m_ip;
  std::string m_host;
  int m_valueSelection = -1;
  bool m_changed = false;
  bool m_typedHost = false;
};

class CLutronScenesPropPage : public CDevicePageBase {
 public:
  enum : int { SCENE_COUNT = 12 };
  // Scene numbers of the edits in order: 1 to 10, 16, 17.
  static int SceneNumber(int edit);

  explicit CLutronScenesPropPage(IPageOwner& owner);

  void UpdateFromSelection() override;
  bool UpdateFromCommand(CCommand* command) override;
  void OnKillActive() override;
  void DropPendingEdits() override { m_changed = false; }

  const std::string& GetSceneText(int edit) const { return m_text[static_cast<std::size_t>(edit)]; }
  // Scenes the device lacks cannot be edited.
  bool IsSceneEnabled(int edit) const { return m_enabled[static_cast<std::size_t>(edit)]; }
  bool IsChanged() const { return m_changed; }

  void SetSceneText(int edit, const std::string& text);
  bool OnSceneLeft(int edit);
  bool SubmitLutronScenesCommand(int number, const std::string& name);

 private:
  void ShowSceneNames();
  std::array<std::string, SCENE_COUNT> m_text;
  std::array<bool, SCENE_COUNT> m_enabled{};
  bool m_changed = false;
  int m_lastEdit = -1;
};
