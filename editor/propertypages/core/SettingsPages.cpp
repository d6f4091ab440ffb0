/*
 * Backs the control panel, project and layout pages, which load settings of the selected device's
 * configuration into plain values, take the user's edits there and write them back as commands.
 * UpdateFromSelection has to succeed first, because it stores the device, configuration and
 * history that HoldsDevice checks before a submit. Typed edits wait behind changed flags until
 * they are committed, while a combo choice is submitted at once. When a command carrying a page's
 * hint arrives, the page reloads from the model and its typed edits are lost.
 */
#include "SettingsPages.h"

#include <algorithm>

#include "model/datamanager/DataManager.h"
#include "model/datamodel/ControlPanelSettings.h"
#include "model/datamodel/DeviceElement.h"
#include "model/datamodel/ValueTypes.h"
#include "model/undoredo/SettingsCommands.h"

// ------------------------------------------------------------- base

void CDevicePageBase::Forget() {
  // With these pointers null HoldsDevice fails, so a commit that comes late submits nothing.
  CPropertyPage::Forget();
  m_device = nullptr;
  m_configuration = nullptr;
}

bool CDevicePageBase::TakeSelection() {
  CPageElement* page = nullptr;
  CDataElement* element = nullptr;
  m_owner.GetSelection(m_device, page, element);
  m_configuration = m_device ? m_device->GetDataManager() : nullptr;
  // A device without a data manager counts as no device, so after this call both pointers are set
  // or both are null.
  if (!m_configuration) {
    m_device = nullptr;
    return false;
  }
  TakeDocument();
  return true;
}

// Asks the owner again instead of relying on the stored device. If the selection has moved from
// one device to another, an edit typed for the first is not submitted.
bool CDevicePageBase::HoldsDevice() const {
  if (!m_device || !m_configuration || !m_history) return false;
  CDeviceElement* device = nullptr;
  CPageElement* page = nullptr;
  CDataElement* element = nullptr;
  m_owner.GetSelection(device, page, element);
  return device == m_device;
}

CControlPanelSettings* CDevicePageBase::Settings() const {
  return m_configuration ? m_configuration->GetControlPanelSettingsObject() : nullptr;
}

// Keeps digits and, with allowMinus, a minus sign ahead of the first digit: "-1-2" becomes "-12"
// and "a-3" becomes "-3".
std::string FilterNumericText(const std::string& text, int& caret, bool allowMinus) {
  std::string kept;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if ((c >= '0' && c <= '9') || (allowMinus && c == '-' && kept.empty()))
      kept += c;
    else
      caret = static_cast<int>(i);
  }
  // The caret may still count positions of the longer text. For "12ab" the loop leaves it at 3,
  // and the clamp brings it to 2, the end of "12".
  caret = std::clamp(caret, 0, static_cast<int>(kept.size()));
  return kept;
}

bool ParseWholeNumber(const std::string& text, int& value) {
  std::size_t i = text.size() > 0 && text[0] == '-' ? 1 : 0;
  // Refuses an empty text and a lone minus. The limit of nine digits keeps the largest result at
  // 999999999, which fits a 32-bit int, so the loop needs no overflow check. On failure value
  // stays untouched.
  if (i == text.size() || text.size() - i > 9) return false;
  int v = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    v = v * 10 + (text[i] - '0');
  }
  value = text[0] == '-' ? -v : v;
  return true;
}

// ------------------------------------------------------- control panel

namespace {

using Group = CControlPanelSettingsCommand;

std::vector<std::string> List(std::string (*text)(int), int count) {
  std::vector<std::string> out;
  for (int i = 0; i < count; ++i) out.push_back(text(i));
  return out;
}

// "On" stands for 1 and comes first.
int OnOffIndex(bool on) { return on ? 0 : 1; }

}  // namespace

CControlPanelSettingsPropPage::CControlPanelSettingsPropPage(IPageOwner& owner)
    : CDevicePageBase(owner, PAGEKIND_CONTROL_PANEL, "Control Panel") {}

// An entry's position is the value stored for it, except in the On and Off lists, where position 0
// means on. The counts here must agree with the limits in Fill, or a valid stored value would show
// as the first entry.
std::vector<std::string> CControlPanelSettingsPropPage::GetEntries(int combo) {
  switch (combo) {
    case COMBO_DISPLAY_LEVEL:
      return List(GetLevelText, 4);
    case COMBO_VOLUME_1:
    case COMBO_VOLUME_2:
      return List(GetOffOrLevelText, 5);
    case COMBO_TIME_FORMAT:
      return List(GetTimeFormatText, 2);
    case COMBO_TIME_ZONE:
      return List(GetTimeZoneText, TIME_ZONE_COUNT);
    case COMBO_DAYLIGHT:
    case COMBO_PICKUP:
      return {"On", "Off"};
    case COMBO_LANGUAGE:
      return List(GetLanguageText, 5);
    case COMBO_ANIMATION:
      return List(GetAnimationModeText, 4);
    case COMBO_FIRM_KEYS:
    case COMBO_CURSOR_KEYS:
      return List(GetKeysBehaviourText, 3);
    default:
      return {};
  }
}

// Combos of one group are stored together: a choice in COMBO_VOLUME_1 also submits what
// COMBO_VOLUME_2 shows.
int CControlPanelSettingsPropPage::GroupOf(int combo) {
  switch (combo) {
    case COMBO_DISPLAY_LEVEL:
      return Group::GROUP_DISPLAY_BACKLIGHT;
    case COMBO_VOLUME_1:
    case COMBO_VOLUME_2:
      return Group::GROUP_LEVEL_PAIR;
    case COMBO_TIME_FORMAT:
    case COMBO_TIME_ZONE:
    case COMBO_DAYLIGHT:
      return Group::GROUP_TIME;
    case COMBO_PICKUP:
      return Group::GROUP_ONOFF;
    case COMBO_LANGUAGE:
      return Group::GROUP_LANGUAGE;
    case COMBO_ANIMATION:
      return Group::GROUP_ANIMATION;
    case COMBO_FIRM_KEYS:
      return Group::GROUP_KEYS_BEHAVIOUR1;
    case COMBO_CURSOR_KEYS:
      return Group::GROUP_KEYS_BEHAVIOUR2;
    default:
      // The submit accepts groups 1 to 9, so -1 is refused there.
      return -1;
  }
}

bool CControlPanelSettingsPropPage::ClampTimeOut(const std::string& text, int& value) {
  // A lone minus does not parse, but it is treated like any number below the range and gives the
  // minimum. An empty text or one of ten digits fails and leaves value alone.
  if (text == "-") {
    value = TIMEOUT_MIN;
    return true;
  }
  int v = 0;
  if (!ParseWholeNumber(text, v)) return false;
  value = std::clamp(v, static_cast<int>(TIMEOUT_MIN), static_cast<int>(TIMEOUT_MAX));
  return true;
}

void CControlPanelSettingsPropPage::UpdateFromSelection() {
  if (!TakeSelection()) return;
  Fill();
}

void CControlPanelSettingsPropPage::Fill() {
  // Cleared even when there are no settings to load, so a reload always ends the pending time-out
  // edits.
  m_changed = {false, false};
  CControlPanelSettings* s = Settings();
  if (!s) return;
  // A stored value outside its list is shown as the first entry, for instance a language of 7 as
  // position 0. The model itself is not changed by this.
  auto in = [](int v, int count) { return v >= 0 && v < count ? v : 0; };
  const tagBacklight display = s->GetDisplayBacklight();
  const tagPosition levels = s->GetLevelPair();
  const tagTimeSettings time = s->GetTimeSettings();
  m_selection[COMBO_DISPLAY_LEVEL] = in(display.level, 4);
  m_selection[COMBO_VOLUME_1] = in(levels.x, 5);
  m_selection[COMBO_VOLUME_2] = in(levels.y, 5);
  m_selection[COMBO_TIME_FORMAT] = in(time.timeFormat, 2);
  m_selection[COMBO_TIME_ZONE] = in(time.timeZone, TIME_ZONE_COUNT);
  m_selection[COMBO_DAYLIGHT] = OnOffIndex(time.daylightSaving == 1);
  m_selection[COMBO_PICKUP] = OnOffIndex(s->GetOnOffOption());
  m_selection[COMBO_LANGUAGE] = in(s->GetLanguage(), 5);
  m_selection[COMBO_ANIMATION] = in(s->GetAnimationMode(), 4);
  m_selection[COMBO_FIRM_KEYS] = in(s->GetKeysBehaviour1(), 3);
  m_selection[COMBO_CURSOR_KEYS] = in(s->GetKeysBehaviour2(), 3);
  m_value = {display.timeOut, s->GetKeysBacklight().timeOut};
  m_text = {std::to_string(m_value[0]), std::to_string(m_value[1])};
  Refresh();
}

bool CControlPanelSettingsPropPage::UpdateFromCommand(CCommand* command) {
  if (command->GetHint() != HINT_CONTROL_PANEL_SETTINGS) return false;
  if (m_configuration) Fill();
  // True means the command is of this page's kind, even if there was no configuration to reload
  // from.
  return true;
}

bool CControlPanelSettingsPropPage::Choose(int combo, int index) {
  if (combo < 0 || combo >= COMBO_COUNT) return false;
  const int count = static_cast<int>(GetEntries(combo).size());
  if (index < 0 || index >= count) return false;
  // Set before the submit, which takes its values from m_selection and not from an argument.
  m_selection[static_cast<std::size_t>(combo)] = index;
  return SubmitControlPanelSettingsCommand(GroupOf(combo));
}

void CControlPanelSettingsPropPage::SetTimeOutText(bool key, const std::string& text) {
  const std::size_t i = key ? 1 : 0;
  // Writing back the text already held is no edit, so only a real difference raises the flag.
  // Index 0 is the display's time-out and 1 the keys'.
  if (m_text[i] == text) return;
  m_text[i] = text;
  m_changed[i] = true;
}

bool CControlPanelSettingsPropPage::ValidateTimeOutEdits() {
  // Works on a copy so that both time-outs are accepted or neither is: with "50" and an empty
  // text, both edits go back to their previous values.
  std::array<int, 2> values = m_value;
  bool valid = true;
  for (std::size_t i = 0; i < 2; ++i)
    if (!ClampTimeOut(m_text[i], values[i])) valid = false;
  if (!valid) {
    // An empty edit is restored without a message.
    const bool unreadable = !m_text[0].empty() && !m_text[1].empty();
    if (unreadable) m_owner.ShowMessage("Please enter a whole number from 4 to 240.");
  } else {
    m_value = values;
  }
  // An empty or unreadable edit shows its previous value, a clamped one the
  // clamped value.
  m_text = {std::to_string(m_value[0]), std::to_string(m_value[1])};
  Refresh();
  return valid;
}

bool CControlPanelSettingsPropPage::CommitTimeOutEdits() {
  if (!m_changed[0] && !m_changed[1]) return false;
  const std::array<bool, 2> changed = m_changed;
  // Cleared before validation, which may show a message: a second commit arriving meanwhile finds
  // nothing to do. The copy above remembers which groups to submit.
  m_changed = {false, false};
  if (!HoldsDevice()) return false;
  // Has to come before the submits, because it moves the parsed and clamped texts into m_value,
  // where they are read.
  if (!ValidateTimeOutEdits()) return false;
  // Each changed group is its own command: both are stored.
  bool any = false;
  if (changed[0]) any |= SubmitControlPanelSettingsCommand(Group::GROUP_DISPLAY_BACKLIGHT);
  if (changed[1]) any |= SubmitControlPanelSettingsCommand(Group::GROUP_KEYS_BACKLIGHT);
  return any;
}

bool CControlPanelSettingsPropPage::SubmitControlPanelSettingsCommand(int group) {
  CControlPanelSettings* stored = Settings();
  if (!stored || !HoldsDevice() || group < 1 || group > 9) return false;
  // Starts from a full copy of the stored settings and replaces one group, so the other groups in
  // the command hold their present values.
  CControlPanelSettings values(m_configuration);
  values = *stored;
  auto sel = [this](int combo) { return m_selection[static_cast<std::size_t>(combo)]; };
  switch (group) {
    case Group::GROUP_DISPLAY_BACKLIGHT:
      // Takes the last accepted time-out from m_value. Choosing a level while a new time-out is
      // still being typed therefore does not store the half-typed text.
      values.SetDisplayBacklight(tagBacklight{sel(COMBO_DISPLAY_LEVEL), m_value[0]});
      break;
    case Group::GROUP_KEYS_BACKLIGHT:
      // The key backlight's level is not shown on this page: a new time-out
      // stores it with the backlight's default level, 2.
      values.SetKeysBacklight(tagBacklight{tagBacklight{}.level, m_value[1]});
      break;
    case Group::GROUP_LEVEL_PAIR:
      values.SetLevelPair(tagPosition{sel(COMBO_VOLUME_1), sel(COMBO_VOLUME_2)});
      break;
    case Group::GROUP_TIME:
      // Position 0 of the daylight list is "On", hence the turn back to 1 for on and 0 for off.
      values.SetTimeSettings(tagTimeSettings{sel(COMBO_TIME_FORMAT), sel(COMBO_TIME_ZONE),
                                             sel(COMBO_DAYLIGHT) == 0 ? 1 : 0});
      break;
    case Group::GROUP_ONOFF:
      values.SetOnOffOption(sel(COMBO_PICKUP) == 0);
      break;
    case Group::GROUP_LANGUAGE:
      values.SetLanguage(sel(COMBO_LANGUAGE));
      break;
    case Group::GROUP_ANIMATION:
      values.SetAnimationMode(sel(COMBO_ANIMATION));
      break;
    case Group::GROUP_KEYS_BEHAVIOUR1:
      values.SetKeysBehaviour1(sel(COMBO_FIRM_KEYS));
      break;
    case Group::GROUP_KEYS_BEHAVIOUR2:
      values.SetKeysBehaviour2(sel(COMBO_CURSOR_KEYS));
      break;
  }
  return Submit(std::make_unique<CControlPanelSettingsCommand>(values, m_configuration, group),
                "CControlPanelSettingsCommand",
                "CControlPanelSettingsPropPage::SubmitControlPanelSettingsCommand");
}

// ------------------------------------------------------------- project

CProjectPropPage::CProjectPropPage(IPageOwner& owner)
    : CDevicePageBase(owner, PAGEKIND_PROJECT, "Project") {}

void CProjectPropPage::RefreshFromModel() {
  CControlPanelSettings* s = Settings();
  // Without settings or a configuration the names are shown empty rather than left over from an
  // earlier selection.
  m_project = s ? s->GetText() : std::string();
  m_name = m_configuration ? m_configuration->GetName() : std::string();
  m_changed = false;
  Refresh();
}

void CProjectPropPage::UpdateFromSelection() {
  if (TakeSelection()) RefreshFromModel();
}

bool CProjectPropPage::UpdateFromCommand(CCommand* command) {
  if (command->GetHint() != HINT_PROJECT_SETTINGS) return false;
  if (m_configuration) RefreshFromModel();
  return true;
}

void CProjectPropPage::SetProjectName(const std::string& text) {
  if (text == m_project) return;
  m_project = text;
  m_changed = true;
}

void CProjectPropPage::SetConfigurationName(const std::string& text) {
  if (text == m_name) return;
  m_name = text;
  m_changed = true;
}

bool CProjectPropPage::OnEditLeft() {
  const bool done = SubmitProjectSettingsCommand();
  // The flag falls even if the submit was refused, so leaving the edit again does not repeat the
  // attempt.
  m_changed = false;
  return done;
}

bool CProjectPropPage::SubmitProjectSettingsCommand() {
  if (!m_changed || !HoldsDevice()) return false;
  // Both names travel in one command, even when only one was edited.
  return Submit(std::make_unique<CProjectSettingsCommand>(m_configuration, m_project, m_name),
                "CProjectSettingsCommand", "CProjectPropPage::SubmitProjectSettingsCommand");
}

// -------------------------------------------------------------- layout

CLayoutPropPage::CLayoutPropPage(IPageOwner& owner)
    : CDevicePageBase(owner, PAGEKIND_LAYOUT, "Layout") {}

// Keeps the corners from crossing by moving just the coordinate that was edited: a left edge of 50
// with the right edge at 40 becomes 39, and a right edge of 5 with the left edge at 10 becomes 11.
// The opposite corner stays where the user put it.
std::array<int, 4> CLayoutPropPage::Correct(std::array<int, 4> v, int field) {
  int& x1 = v[TOP_LEFT_X];
  int& y1 = v[TOP_LEFT_Y];
  int& x2 = v[BOTTOM_RIGHT_X];
  int& y2 = v[BOTTOM_RIGHT_Y];
  switch (field) {
    case TOP_LEFT_X:
      if (x1 >= x2) x1 = x2 - 1;
      break;
    case TOP_LEFT_Y:
      if (y1 >= y2) y1 = y2 - 1;
      break;
    case BOTTOM_RIGHT_X:
      if (x2 > SCREEN_RIGHT || x2 <= x1) x2 = x1 + 1;
      break;
    case BOTTOM_RIGHT_Y:
      if (y2 > SCREEN_BOTTOM || y2 <= y1) y2 = y1 + 1;
      break;
  }
  for (int& value : v) value = std::max(value, 0);
  return v;
}

// Rewrites the texts from m_value and ends the edit, which is how CommitLayoutEdit takes back
// input it does not accept.
void CLayoutPropPage::ShowValues() {
  for (std::size_t i = 0; i < 4; ++i) m_text[i] = std::to_string(m_value[i]);
  m_changed = false;
  Refresh();
}

void CLayoutPropPage::RefreshFromModel() {
  if (CControlPanelSettings* s = Settings()) {
    s->GetUserAreaTopLeft(m_value[TOP_LEFT_X], m_value[TOP_LEFT_Y]);
    s->GetUserAreaBottomRight(m_value[BOTTOM_RIGHT_X], m_value[BOTTOM_RIGHT_Y]);
  }
  ShowValues();
}

void CLayoutPropPage::UpdateFromSelection() {
  if (TakeSelection()) RefreshFromModel();
}

bool CLayoutPropPage::UpdateFromCommand(CCommand* command) {
  if (command->GetHint() != HINT_LAYOUT_SETTINGS) return false;
  if (m_configuration) RefreshFromModel();
  return true;
}

void CLayoutPropPage::SetFieldText(int field, const std::string& text) {
  if (field < 0 || field >= FIELD_COUNT) return;
  int caret = 0;
  // A minus sign is kept so that the commit can refuse it with a message.
  const std::string kept = FilterNumericText(text, caret);
  // Compared after filtering, so typing only a letter leaves the text as it was and marks no edit.
  if (kept == m_text[static_cast<std::size_t>(field)]) return;
  m_text[static_cast<std::size_t>(field)] = kept;
  m_changed = true;
  // OnKillActive has no field argument and needs this to know which coordinate to correct.
  m_lastField = field;
}

bool CLayoutPropPage::CommitLayoutEdit(int field) {
  if (!m_changed || field < 0 || field >= FIELD_COUNT) return false;
  if (!HoldsDevice()) {
    m_changed = false;
    return false;
  }
  // All four texts are read, since the correction compares the edited coordinate with its
  // opposite. m_value keeps the stored corners for the comparison below.
  std::array<int, 4> values = m_value;
  for (std::size_t i = 0; i < 4; ++i) {
    if (m_text[i].empty()) {
      // The stored value comes back; nothing is submitted.
      ShowValues();
      return false;
    }
    if (!ParseWholeNumber(m_text[i], values[i]) || values[i] < 0) {
      m_owner.ShowMessage("The corners of the user area are whole numbers of 0 or more.");
      ShowValues();
      return false;
    }
  }
  m_changed = false;
  const std::array<int, 4> corrected = Correct(values, field);
  // The correction may lead back to the stored corners. Then no command is recorded, but the texts
  // are rewritten because they may still show what was typed.
  if (corrected == m_value) {
    ShowValues();
    return false;
  }
  return SubmitLayoutSettingsCommand(corrected);
}

void CLayoutPropPage::OnKillActive() {
  // A corner still being typed is stored when the page is left.
  if (m_changed && m_lastField >= 0) CommitLayoutEdit(m_lastField);
}

bool CLayoutPropPage::SubmitLayoutSettingsCommand(const std::array<int, 4>& v) {
  CControlPanelSettings* s = Settings();
  if (!s || !HoldsDevice()) return false;
  if (!Submit(
          std::make_unique<CLayoutSettingsCommand>(
              s, static_cast<void*>(m_document), tagPosition{v[0], v[1]}, tagPosition{v[2], v[3]}),
          "CLayoutSettingsCommand", "CLayoutPropPage::SubmitLayoutSettingsCommand")) {
    return false;
  }
  // The manager ignores broadcasts sent in its own name, so the page reloads itself to show the
  // stored corners.
  RefreshFromModel();
  return true;
}
