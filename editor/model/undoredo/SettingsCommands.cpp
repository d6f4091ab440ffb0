/*
 * Applies edits to a key's actions, the control panel settings, the project name and text, the
 * user area and Lutron scenes. Apart from the key's action list, each command exchanges its stored
 * values with the current ones, so a second run restores the first state. The action list command
 * works in one direction only: it hands its actions over to the key's list, and its destructor
 * frees them if that did not happen.
 */
#include "SettingsCommands.h"

#include <algorithm>

#include "model/datamanager/DataFactory.h"
#include "model/datamodel/ActionProperty.h"

CKeyActionListCommand::~CKeyActionListCommand() {
  // Actions that never reached the key's list are still ours, except those
  // the list already holds.
  if (!m_actions || m_handedOver) return;
  CActionListProperty* list = m_key->PeekActionList();
  // Remembers what has been deleted, because the same action may be listed twice. For the entries
  // A, B, A and null, A and B are deleted once each and the null is skipped.
  std::vector<CActionProperty*> freed;
  for (CActionProperty* a : *m_actions) {
    if (!a || (list && list->ContainsAction(a))) continue;
    if (std::find(freed.begin(), freed.end(), a) != freed.end()) continue;
    freed.push_back(a);
    delete a;
  }
}

bool CKeyActionListCommand::Execute() {
  // An unknown kind is refused before anything changes.
  if (m_kind != ASSIGN_ACTIONLIST && m_kind != ASSIGN_FUNCTION) return false;
  // After the hand-over the actions belong to the key's list, so they must not be given to it a
  // second time.
  if (m_handedOver) return false;
  m_key->SetActionType(m_kind);
  if (m_kind == ASSIGN_FUNCTION) {
    m_key->SetGid(m_function);
    // A key with a function keeps no action list. Actions passed along with this kind are not
    // used, and the destructor frees them.
    m_key->DeleteActionList();
    return true;
  }
  // No vector means that the key loses its list. An empty vector is different: it goes on to
  // SetActions and leaves a list without actions.
  if (!m_actions) {
    m_key->DeleteActionList();
    return true;
  }
  CActionListProperty* list = m_key->GetActionList();
  // The flag is still false here, so the destructor keeps responsibility for the actions.
  if (!list) return false;
  list->SetActions(*m_actions);
  m_handedOver = true;
  return true;
}

namespace {

// The current value is fetched before the stored one is set; the other way round, the old value
// would be lost.
template <class T, class Get, class Set>
void Exchange(T& stored, Get get, Set set) {
  T current = get();
  set(stored);
  stored = current;
}

}  // namespace

CControlPanelSettingsCommand::CControlPanelSettingsCommand(CControlPanelSettings& values,
                                                           CDataManager* configuration, int group)
    : CCommand("Control Panel Setting"), m_configuration(configuration), m_group(group) {
  m_values = values;
  m_values.SetText(values.GetText().c_str());
}

bool CControlPanelSettingsCommand::Execute() {
  CControlPanelSettings* s = m_configuration->GetControlPanelSettingsObject();
  // Without a settings object there is nothing to exchange, and the command still counts as
  // carried out.
  if (!s) return true;
  CControlPanelSettings& v = m_values;
  // Exchanges one property if its group was chosen. With GROUP_ONOFF only the on/off option
  // changes; with GROUP_ALL every call below takes effect.
  auto swap = [&](int group, auto get, auto set) {
    if (m_group != GROUP_ALL && m_group != group) return;
    auto current = (s->*get)();
    auto stored = (v.*get)();
    (s->*set)(stored);
    (v.*set)(current);
  };
  swap(GROUP_TIME, &CControlPanelSettings::GetTimeSettings,
       &CControlPanelSettings::SetTimeSettings);
  swap(GROUP_WIFI, &CControlPanelSettings::GetWifiSettings,
       &CControlPanelSettings::SetWifiSettings);
  swap(GROUP_LANGUAGE, &CControlPanelSettings::GetLanguage, &CControlPanelSettings::SetLanguage);
  swap(GROUP_ONOFF, &CControlPanelSettings::GetOnOffOption, &CControlPanelSettings::SetOnOffOption);
  swap(GROUP_ANIMATION, &CControlPanelSettings::GetAnimationMode,
       &CControlPanelSettings::SetAnimationMode);
  swap(GROUP_LEVEL_PAIR, &CControlPanelSettings::GetLevelPair,
       &CControlPanelSettings::SetLevelPair);
  swap(GROUP_DISPLAY_BACKLIGHT, &CControlPanelSettings::GetDisplayBacklight,
       &CControlPanelSettings::SetDisplayBacklight);
  swap(GROUP_KEYS_BACKLIGHT, &CControlPanelSettings::GetKeysBacklight,
       &CControlPanelSettings::SetKeysBacklight);
  swap(GROUP_KEYS_BEHAVIOUR1, &CControlPanelSettings::GetKeysBehaviour1,
       &CControlPanelSettings::SetKeysBehaviour1);
  swap(GROUP_KEYS_BEHAVIOUR2, &CControlPanelSettings::GetKeysBehaviour2,
       &CControlPanelSettings::SetKeysBehaviour2);
  return true;
}

bool CProjectSettingsCommand::Execute() {
  // The text needs the settings object and is left out without one. The name is exchanged in
  // either case.
  if (m_settings)
    Exchange(
        m_text, [&] { return m_settings->GetText(); },
        [&](const std::string& t) { m_settings->SetText(t.c_str()); });
  Exchange(
      m_name, [&] { return m_configuration->GetName(); },
      [&](const std::string& n) { m_configuration->SetName(n.c_str()); });
  return true;
}

bool CLayoutSettingsCommand::Execute() {
  // Used for both corners in turn, so the first must be stored in m_topLeft before the second is
  // read.
  tagPosition current;
  m_settings->GetUserAreaTopLeft(current.x, current.y);
  m_settings->SetUserAreaTopLeft(m_topLeft);
  m_topLeft = current;
  m_settings->GetUserAreaBottomRight(current.x, current.y);
  m_settings->SetUserAreaBottomRight(m_bottomRight);
  m_bottomRight = current;
  return true;
}

bool CLutronSceneDataCommand::Execute() {
  tagLutronSceneData current = m_device->FindSceneData(m_scene.value);
  // A value of 0 stands for a scene that was not found. Leaving here keeps the device and m_scene
  // unchanged.
  if (current.value == 0) return false;
  m_device->SetSceneData(m_scene);
  m_scene = current;
  return true;
}
