#include "ControlPanelSettings.h"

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
  SetUserAreaTopLeft(other.m_topLeft);
  SetUserAreaBottomRight(other.m_bottomRight);
  return *this;
}
