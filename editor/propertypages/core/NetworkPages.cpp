/*
 * Keeps the control state of three settings pages, for wireless, for a network device's address
 * and for Lutron scenes, and turns it into commands. Values are copied from the model on selection
 * and again when a matching command arrives; this refill clears the changed mark. Typing only
 * alters the copy and sets that mark, and the text is submitted when the field or page is left,
 * while radio buttons and list choices submit at once. The network-device class serves several
 * page kinds and picks its hint, list and command by GetPageKind.
 */
#include "NetworkPages.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "model/datamanager/DataManager.h"
#include "model/datamodel/ControlPanelSettings.h"
#include "model/datamodel/DeviceElement.h"
#include "model/undoredo/DeviceCommands.h"
#include "model/undoredo/SettingsCommands.h"

// ------------------------------------------------------------ wireless

CWifiSettingsPropPage::CWifiSettingsPropPage(IPageOwner& owner)
    : CDevicePageBase(owner, PAGEKIND_WIFI, "Wireless") {}

// The caret ends at the place of the last removed character: "a?b" becomes "ab" with the caret at
// 1. When nothing is removed it stays where it was, limited to the length of the result.
std::string CWifiSettingsPropPage::FilterNetworkName(const std::string& text, int& caret) {
  std::string kept;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // strchr also finds the zero that ends the list, so a zero byte in the text has to be excluded
    // separately.
    const bool never = std::strchr("?\"$[\\]+", c) != nullptr && c != '\0';
    // Tests what has been kept so far, not the index, so these characters cannot become the first
    // one after others are removed: "?!a" gives "a".
    const bool notFirst = kept.empty() && (c == '!' || c == '#' || c == ';');
    if (never || notFirst)
      caret = static_cast<int>(i);
    else
      kept += c;
  }
  caret = std::clamp(caret, 0, static_cast<int>(kept.size()));
  return kept;
}

// Upper-cases the digits and moves the caret back by the number of characters removed before it.
// "1g2f" with the caret at 4 becomes "12F" with the caret at 3.
std::string CWifiSettingsPropPage::FilterHexKey(const std::string& text, int& caret) {
  std::string kept;
  int removedBefore = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(text[i])));
    if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))
      kept += c;
    else if (static_cast<int>(i) < caret)
      ++removedBefore;
  }
  caret = std::clamp(caret - removedBefore, 0, static_cast<int>(kept.size()));
  return kept;
}

std::string CWifiSettingsPropPage::KeyWarning(int encryption, bool passPhrase,
                                              const std::string& key) {
  // The submit uses the same check, so the warning and the refusal follow the same rules.
  return WifiKeyProblem(encryption, passPhrase, key);
}

std::vector<std::string> CWifiSettingsPropPage::GetEncryptionEntries() {
  std::vector<std::string> out;
  for (int i = 0; i < 4; ++i) out.push_back(GetEncryptionText(i));
  return out;
}

// A refusal takes precedence over a fresh check: the refused key may already have been replaced in
// its field by the stored one, and checking that would no longer explain what happened.
std::string CWifiSettingsPropPage::GetKeyWarning() const {
  if (!IsManagedShown()) return {};
  // Why the last key was not taken, until the key is edited again.
  if (!m_refusal.empty()) return m_refusal;
  if (m_encryption == 0) return {};
  return KeyWarning(m_encryption, m_phraseChosen, m_phraseChosen ? m_phrase : m_hexKey);
}

// Gives default settings when there are none stored, so callers can read fields without a test.
tagWifiSettings CWifiSettingsPropPage::Stored() const {
  CControlPanelSettings* s = Settings();
  return s ? s->GetWifiSettings() : tagWifiSettings{};
}

// With full, for a new selection, nothing of the previous state may remain. After a command full
// is false, and the page keeps what the model does not supply: the last time-out while wireless is
// off, the shown encryption if the stored one is outside 0 to 3, and the reason for a refusal.
void CWifiSettingsPropPage::Fill(bool full) {
  const tagWifiSettings w = Stored();
  if (w.timeOutIndex == 0) {
    m_on = false;
    if (full) m_timeOut = 0;
  } else if (w.timeOutIndex >= 1 && w.timeOutIndex <= 8) {
    m_on = true;
    m_timeOut = w.timeOutIndex;
  }
  m_channel = w.channel;
  m_mode = w.mode != 0 ? 1 : 0;
  // WPA is offered too: a stored WPA shows as WPA.
  if (w.encryption >= 0 && w.encryption <= 3)
    m_encryption = w.encryption;
  else if (full)
    m_encryption = 0;
  m_name = w.networkName;
  // Both forms of key are stored in the one passPhrase field and keyFormat tells them apart. The
  // edit of the other form is emptied.
  m_phraseChosen = w.keyFormat == 1;
  m_phrase = m_phraseChosen ? w.passPhrase : std::string();
  m_hexKey = m_phraseChosen ? std::string() : w.passPhrase;
  // Under DHCP only the net mask is taken over. The four entries are address, mask, gateway and
  // DNS server, the order FromControls relies on.
  m_dhcp = w.addressMode == 1;
  if (m_dhcp)
    m_address = {tagIpAddress{}, w.fixedIp.netMask, tagIpAddress{}, tagIpAddress{}};
  else
    m_address = {w.fixedIp.ipAddress, w.fixedIp.netMask, w.fixedIp.gateway, w.fixedIp.dnsServer};
  m_changed = false;
  m_keyTyped = false;
  if (full) m_refusal.clear();
  Refresh();
}

void CWifiSettingsPropPage::UpdateFromSelection() {
  if (TakeSelection()) Fill(true);
}

bool CWifiSettingsPropPage::UpdateFromCommand(CCommand* command) {
  if (command->GetHint() != HINT_CONTROL_PANEL_SETTINGS) return false;
  // Another change (an undo, another page) makes an old reason stale.
  if (!m_submitting) m_refusal.clear();
  if (m_configuration) Fill(false);
  return true;
}

// Fits the key fields to the encryption: 0 has no key, 3 takes a pass phrase only, and 1 and 2
// return to the form of the stored key. With a stored hex key, choosing 1 empties the phrase and
// keeps the hex field.
void CWifiSettingsPropPage::ApplyEncryptionRule() {
  switch (m_encryption) {
    case 0:
      m_phrase.clear();
      m_hexKey.clear();
      break;
    case 3:
      m_phraseChosen = true;
      m_hexKey.clear();
      break;
    default:
      m_phraseChosen = Stored().keyFormat == 1;
      (m_phraseChosen ? m_hexKey : m_phrase).clear();
      break;
  }
  Refresh();
}

bool CWifiSettingsPropPage::SetWirelessOn(bool on) {
  m_on = on;
  if (on) {
    // Off is stored as index 0, which leaves no time-out to return to, so switching on then starts
    // with 4. A stored index from 1 to 8 is used as it is.
    const int stored = Stored().timeOutIndex;
    m_timeOut = stored >= 1 && stored <= 8 ? stored : 4;
  }
  Refresh();
  return SubmitWifiSettingsCommand();
}

bool CWifiSettingsPropPage::ChooseTimeOut(int value) {
  // 0 is refused because it stands for wireless off, which SetWirelessOn handles.
  if (value < 1 || value > 8) return false;
  m_timeOut = value;
  return SubmitWifiSettingsCommand();
}

bool CWifiSettingsPropPage::ChooseMode(int mode) {
  m_mode = mode != 0 ? 1 : 0;
  // Switching to mode 1 fits the key fields to the encryption again; mode 0 leaves them alone.
  if (m_mode == 1) ApplyEncryptionRule();
  Refresh();
  return SubmitWifiSettingsCommand();
}

bool CWifiSettingsPropPage::MoveChannel(int channel) {
  m_channel = std::clamp(channel, 1, 3);
  // Compared with the stored channel, not the shown one, so moving back to it sends no command.
  // Input is limited first: 0 counts as 1 and 5 as 3.
  if (m_channel == Stored().channel) return false;
  return SubmitWifiSettingsCommand();
}

bool CWifiSettingsPropPage::ChooseEncryption(int value) {
  if (value < 0 || value > 3) return false;
  m_encryption = value;
  m_refusal.clear();
  ApplyEncryptionRule();
  // Passing true holds the whole command back while the key does not suit the new encryption. The
  // choice then stays on the page until a key is entered.
  return SubmitWifiSettingsCommand(true);
}

bool CWifiSettingsPropPage::ChooseKeyFormat(bool passPhrase) {
  // Encryption 3 has no hex form, so the request is dropped before the phrase is cleared.
  if (m_encryption == 3 && !passPhrase) return false;
  m_phraseChosen = passPhrase;
  m_refusal.clear();
  (passPhrase ? m_hexKey : m_phrase).clear();
  Refresh();
  return SubmitWifiSettingsCommand(true);
}

// Switching DHCP on blanks the addresses and sets the mask to 255.255.255.0. Switching it off
// brings back the stored addresses, not ones typed earlier and never submitted.
bool CWifiSettingsPropPage::ChooseDhcp(bool dhcp) {
  m_dhcp = dhcp;
  const tagWifiSettings w = Stored();
  if (dhcp)
    m_address = {tagIpAddress{}, tagIpAddress{255, 255, 255, 0}, tagIpAddress{}, tagIpAddress{}};
  else
    m_address = {w.fixedIp.ipAddress, w.fixedIp.netMask, w.fixedIp.gateway, w.fixedIp.dnsServer};
  Refresh();
  return SubmitWifiSettingsCommand();
}

void CWifiSettingsPropPage::SetNetworkName(const std::string& text, int& caret) {
  std::string kept = FilterNetworkName(text, caret);
  if (kept.size() > NETWORK_NAME_LIMIT) kept.resize(NETWORK_NAME_LIMIT);
  // Compared after filtering and cutting, so typing a character that is thrown away does not count
  // as a change.
  if (kept == m_name) return;
  m_name = kept;
  m_changed = true;
}

void CWifiSettingsPropPage::SetPassPhrase(const std::string& text) {
  const std::string kept = text.substr(0, KEY_LIMIT);
  if (kept == m_phrase) return;
  m_phrase = kept;
  m_changed = true;
  // Marks the key as typed, which lets a refused submit put the stored key back into the field.
  m_keyTyped = true;
  m_refusal.clear();
}

void CWifiSettingsPropPage::SetHexKey(const std::string& text, int& caret) {
  std::string kept = FilterHexKey(text, caret);
  if (kept.size() > KEY_LIMIT) kept.resize(KEY_LIMIT);
  // Written back whatever it is, an empty result too.
  if (kept != m_hexKey) {
    m_changed = true;
    m_keyTyped = true;
    m_refusal.clear();
  }
  m_hexKey = kept;
}

void CWifiSettingsPropPage::SetAddress(int which, const tagIpAddress& address) {
  if (which < 0 || which >= ADDRESS_COUNT) return;
  if (m_address[static_cast<std::size_t>(which)] == address) return;
  m_address[static_cast<std::size_t>(which)] = address;
  m_changed = true;
}

// Submits name, key and addresses typed since the last fill in one command. The mark is cleared
// first, so a second call without new typing sends nothing, and an empty name is replaced by the
// default.
bool CWifiSettingsPropPage::CommitWifiIfChanged() {
  if (!m_changed) return false;
  m_changed = false;
  if (m_name.empty()) {
    m_name = DEFAULT_NETWORK;
    Refresh();
  }
  return SubmitWifiSettingsCommand();
}

tagWifiSettings CWifiSettingsPropPage::FromControls() const {
  tagWifiSettings w;
  w.timeOutIndex = m_on ? m_timeOut : 0;
  w.networkName = m_name;
  w.channel = m_channel;
  w.mode = m_mode;
  w.encryption = m_encryption;
  // Encryption 3 uses the phrase whatever the form flag says. With encryption 2 and no phrase
  // chosen, the format is 0 and the hex key goes out; with encryption 0 both key fields keep their
  // defaults.
  if (m_encryption == 3 || (m_encryption != 0 && m_phraseChosen)) {
    w.keyFormat = 1;
    w.passPhrase = m_phrase;
  } else if (m_encryption != 0) {
    w.keyFormat = 0;
    w.passPhrase = m_hexKey;
  }
  w.addressMode = m_dhcp ? 1 : 0;
  w.fixedIp = tagFixedIp{m_address[0], m_address[1], m_address[2], m_address[3]};
  return w;
}

// Builds the settings from the controls, then decides whether their key may go with them. False
// means that no command went out or that Submit itself failed.
bool CWifiSettingsPropPage::SubmitWifiSettingsCommand(bool keyChosen) {
  CControlPanelSettings* stored = Settings();
  if (!stored || !HoldsDevice()) return false;
  tagWifiSettings w = FromControls();
  const tagWifiSettings before = stored->GetWifiSettings();
  // Encryption, form and key are judged together, because a key that suits one encryption may not
  // suit another.
  const bool sameKey = w.encryption == before.encryption && w.keyFormat == before.keyFormat &&
                       w.passPhrase == before.passPhrase;
  // A key the remote cannot take is never stored, in any mode: the page
  // keeps the last stored key and says why. A key already stored (an old
  // project) stays while other settings change.
  if (!sameKey && w.encryption != 0) {
    if (std::string why = WifiKeyProblem(w.encryption, w.keyFormat == 1, w.passPhrase);
        !why.empty()) {
      m_refusal = why;
      if (m_keyTyped) {
        // The edit shows the stored key of its form again.
        const int shownFormat = m_phraseChosen ? 1 : 0;
        // The stored key goes back only into the field of its own form. If a hex key is stored and
        // a phrase was refused, the phrase field ends up empty.
        const bool storedHere = before.encryption != 0 && before.keyFormat == shownFormat;
        (m_phraseChosen ? m_phrase : m_hexKey) = storedHere ? before.passPhrase : std::string();
        m_keyTyped = false;
      }
      // A chosen encryption or key form waits for its key.
      if (keyChosen) {
        Refresh();
        return false;
      }
      // The other changes still go out with the stored key: a new network name typed together with
      // a refused key is saved, and the key stays as it was. If the key was the only change,
      // nothing is left to send.
      w.encryption = before.encryption;
      w.keyFormat = before.keyFormat;
      w.passPhrase = before.passPhrase;
      if (w == before) {
        Refresh();
        return false;
      }
    }
  }
  m_keyTyped = false;
  // Starts from a copy of all stored settings and replaces the wireless part, so the command
  // carries the other groups unchanged.
  CControlPanelSettings values(m_configuration);
  values = *stored;
  values.SetWifiSettings(w);
  // While this is set, UpdateFromCommand keeps m_refusal. Without it the command that saves the
  // remaining changes would wipe the reason why the key was left out.
  m_submitting = true;
  const bool done =
      Submit(std::make_unique<CControlPanelSettingsCommand>(
                 values, m_configuration, CControlPanelSettingsCommand::GROUP_WIFI),
             "CControlPanelSettingsCommand", "CWifiSettingsPropPage::SubmitWifiSettingsCommand");
  m_submitting = false;
  return done;
}

// ------------------------------------------------------ network devices

CNetworkDevicePropPage::CNetworkDevicePropPage(IPageOwner& owner, int pageKind)
    : CDevicePageBase(owner, pageKind, "Network Settings") {}

// Pairs of shown text and stored value. Other page kinds have no list, so ChooseValue refuses
// every index there.
std::vector<std::pair<std::string, int>> CNetworkDevicePropPage::GetValueEntries() const {
  if (GetPageKind() == PAGEKIND_ESCIENT) return {{"Music", 0}, {"Movies", 1}};
  if (GetPageKind() == PAGEKIND_IMERGE) return {{"1", 1}, {"2", 2}, {"3", 3}, {"4", 4}};
  return {};
}

// Fills the field of the stored address kind and empties the other. The list selection becomes -1
// when the device's value matches no entry.
void CNetworkDevicePropPage::RefreshFromDevice() {
  tagNetworkAddress a;
  if (m_device) m_device->GetNetworkAddress(a);
  m_hostKind = a.kind == NETWORKADDRESS_HOSTNAME;
  m_ip = m_hostKind ? tagIpAddress{} : a.address;
  m_host = m_hostKind ? a.hostName : std::string();
  m_valueSelection = -1;
  if (m_device) {
    // Escient devices keep the list value in value 1, the others in value 2; ChooseValue writes by
    // the same rule.
    const int value = GetPageKind() == PAGEKIND_ESCIENT ? m_device->GetNetworkValue1()
                                                        : m_device->GetNetworkValue2();
    const auto entries = GetValueEntries();
    for (std::size_t i = 0; i < entries.size(); ++i)
      if (entries[i].second == value) m_valueSelection = static_cast<int>(i);
  }
  m_changed = false;
  m_typedHost = false;
  Refresh();
}

void CNetworkDevicePropPage::UpdateFromSelection() {
  if (TakeSelection())
    RefreshFromDevice();
  else
    Forget();
}

bool CNetworkDevicePropPage::UpdateFromCommand(CCommand* command) {
  const int own = GetPageKind() == PAGEKIND_ESCIENT  ? HINT_ESCIENT_SETTINGS
                  : GetPageKind() == PAGEKIND_IMERGE ? HINT_IMERGE_SETTINGS
                                                     : HINT_WMCE_SETTINGS;
  if (command->GetHint() != own) return false;
  auto* c = dynamic_cast<CNetworkSettingsCommandBase*>(command);
  // Skips the refill only when the command is known to concern another device; one of an
  // unexpected type refreshes the page to be on the safe side.
  if (m_device && (!c || c->GetDevice() == m_device)) RefreshFromDevice();
  return true;
}

void CNetworkDevicePropPage::OnKillActive() {
  // What is still being typed is stored when the page is left.
  if (!m_changed) return;
  // Both fields share m_changed, so m_typedHost tells which one was edited last, and that one
  // decides the kind of address stored.
  if (m_typedHost)
    OnHostLeft();
  else
    OnIpLeft();
}

void CNetworkDevicePropPage::SetIpAddress(const tagIpAddress& address) {
  if (address == m_ip) return;
  m_ip = address;
  m_changed = true;
  m_typedHost = false;
}

void CNetworkDevicePropPage::SetHostName(const std::string& text) {
  if (text == m_host) return;
  m_host = text;
  m_changed = true;
  m_typedHost = true;
}

// The radio buttons submit at once with what the field of that kind holds, even if it is empty.
bool CNetworkDevicePropPage::ClickIpRadio() { return SubmitAddress(false); }
bool CNetworkDevicePropPage::ClickHostRadio() { return SubmitAddress(true); }

bool CNetworkDevicePropPage::OnIpLeft() {
  if (!m_changed) return false;
  m_changed = false;
  return SubmitAddress(false);
}

bool CNetworkDevicePropPage::OnHostLeft() {
  if (!m_changed) return false;
  m_changed = false;
  return SubmitAddress(true);
}

bool CNetworkDevicePropPage::SubmitAddress(bool host) {
  if (!HoldsDevice()) return false;
  // Too long a name is not cut: the user is told, and the refill replaces what was typed with the
  // stored address.
  if (host && m_host.size() > HOST_NETWORK_NAME_LIMIT) {
    m_owner.ShowMessage("A host name has at most 255 characters.");
    RefreshFromDevice();
    return false;
  }
  tagNetworkAddress a;
  a.kind = host ? NETWORKADDRESS_HOSTNAME : NETWORKADDRESS_IP;
  if (host)
    a.hostName = m_host;
  else
    a.address = m_ip;
  // One command carries the address and the values, so the device's present values go along to
  // stay as they are.
  return SubmitNetworkSettings(a, m_device->GetNetworkValue1(), m_device->GetNetworkValue2());
}

bool CNetworkDevicePropPage::ChooseValue(int index) {
  const auto entries = GetValueEntries();
  if (!HoldsDevice() || index < 0 || index >= static_cast<int>(entries.size())) return false;
  m_valueSelection = index;
  tagNetworkAddress a;
  // The address is read from the device, not from the fields, so the command changes just the list
  // value. On an Imerge page index 2 stands for 3, which goes out as value 2.
  m_device->GetNetworkAddress(a);
  const int data = entries[static_cast<std::size_t>(index)].second;
  if (GetPageKind() == PAGEKIND_ESCIENT)
    return SubmitNetworkSettings(a, data, m_device->GetNetworkValue2());
  return SubmitNetworkSettings(a, m_device->GetNetworkValue1(), data);
}

// Only the Imerge command takes both values; the other two take value 1, and value2 is ignored for
// them.
bool CNetworkDevicePropPage::SubmitNetworkSettings(const tagNetworkAddress& address, int value1,
                                                   int value2) {
  std::unique_ptr<CCommand> command;
  const char* name = nullptr;
  const char* method = nullptr;
  switch (GetPageKind()) {
    case PAGEKIND_ESCIENT:
      command = std::make_unique<CEscientDeviceSettingsCommand>(m_device, address, value1);
      name = "CEscientDeviceSettingsCommand";
      method = "CEscientDeviceSettingsPropPage::SubmitEscientDeviceSettingsCommand";
      break;
    case PAGEKIND_IMERGE:
      command = std::make_unique<CImergeDeviceSettingsCommand>(m_device, address, value1, value2);
      name = "CImergeDeviceSettingsCommand";
      method = "CImergeDeviceSettingsPropPage::SubmitImergeDeviceSettingsCommand";
      break;
    default:
      command = std::make_unique<CWMCEDeviceSettingsCommand>(m_device, address, value1);
      name = "CWMCEDeviceSettingsCommand";
      method = "CWMCEDeviceSettingsPropPage::SubmitWMCEDeviceSettingsCommand";
      break;
  }
  // After a failure the fields keep what the user entered; after a success they are read again
  // from the device.
  if (!Submit(std::move(command), name, method)) return false;
  RefreshFromDevice();
  return true;
}

// -------------------------------------------------------------- scenes

int CLutronScenesPropPage::SceneNumber(int edit) {
  // The numbering jumps: edits 0 to 9 are scenes 1 to 10, edit 10 is scene 16 and edit 11 is scene
  // 17. 0 means there is no such edit.
  if (edit >= 0 && edit < 10) return edit + 1;
  if (edit == 10) return 16;
  if (edit == 11) return 17;
  return 0;
}

CLutronScenesPropPage::CLutronScenesPropPage(IPageOwner& owner)
    : CDevicePageBase(owner, PAGEKIND_LUTRON_SCENES, "Scenes") {}

void CLutronScenesPropPage::ShowSceneNames() {
  // Starts with all edits disabled, so without a device none of them accepts text.
  m_enabled = {};
  if (m_device)
    for (int i = 0; i < SCENE_COUNT; ++i) {
      const tagLutronSceneData scene = m_device->FindSceneData(SceneNumber(i));
      // The value holds the scene number, as in the submit below, and 0 means the device has no
      // such scene.
      m_enabled[static_cast<std::size_t>(i)] = scene.value != 0;
      // Scenes the device lacks show nothing (and cannot be edited).
      m_text[static_cast<std::size_t>(i)] = scene.value != 0 ? scene.name : std::string();
    }
  m_changed = false;
  Refresh();
}

void CLutronScenesPropPage::UpdateFromSelection() {
  if (TakeSelection())
    ShowSceneNames();
  else
    Forget();
}

bool CLutronScenesPropPage::UpdateFromCommand(CCommand* command) {
  if (command->GetHint() != HINT_LUTRON_SCENE_DATA) return false;
  auto* c = dynamic_cast<CLutronSceneDataCommand*>(command);
  // Reloading all names also discards a name still being typed, so a command for another device is
  // passed over.
  if (m_device && (!c || c->GetDevice() == m_device)) ShowSceneNames();
  return true;
}

void CLutronScenesPropPage::SetSceneText(int edit, const std::string& text) {
  if (edit < 0 || edit >= SCENE_COUNT || !m_enabled[static_cast<std::size_t>(edit)]) return;
  if (text == m_text[static_cast<std::size_t>(edit)]) return;
  m_text[static_cast<std::size_t>(edit)] = text;
  m_changed = true;
  // One changed mark covers all edits; this remembers which of them OnKillActive has to submit.
  m_lastEdit = edit;
}

// Sends the text of the edit being left under its scene number: leaving edit 10 names scene 16.
// Clearing the mark first keeps OnKillActive from sending the same name again.
bool CLutronScenesPropPage::OnSceneLeft(int edit) {
  if (!m_changed || edit < 0 || edit >= SCENE_COUNT) return false;
  m_changed = false;
  return SubmitLutronScenesCommand(SceneNumber(edit), m_text[static_cast<std::size_t>(edit)]);
}

void CLutronScenesPropPage::OnKillActive() {
  // Covers a page that is left while an edit still holds unsent text.
  if (m_changed && m_lastEdit >= 0) OnSceneLeft(m_lastEdit);
}

bool CLutronScenesPropPage::SubmitLutronScenesCommand(int number, const std::string& name) {
  if (!HoldsDevice()) return false;
  if (!Submit(std::make_unique<CLutronSceneDataCommand>(m_device, tagLutronSceneData{name, number}),
              "CLutronSceneDataCommand", "CLutronScenesPropPage::SubmitLutronScenesCommand"))
    return false;
  // Shows the names as the device now holds them; after a failed submit the typed text stays.
  ShowSceneNames();
  return true;
}
