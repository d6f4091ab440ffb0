/*
 * Decides what the delay, sound, special-action and label dialogs accept, without touching a
 * window. For the first three, LoadFromAction takes the action's value, Open settles the starting
 * value, and StoreToAction writes the result back. Without a loaded action, Open falls back on the
 * last confirmed delay or special action from the registry, or on the first sound in the folder.
 * The label model instead tracks whether its text was changed and checks on OK that the remote's
 * code page can hold it.
 */
#include "ActionDialogs.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "codepage/include/codepage/CodePage.h"
#include "logbrook/Logbrook.h"
#include "misc/EditorRegistry.h"
#include "misc/NumberText.h"
#include "model/datamodel/ActionProperty.h"
#include "propertypages/core/LabelPage.h"

namespace {

// Rounds by way of the printed text, so the number equals what the field shows: 0.126 becomes
// "0.13" and then 0.13.
double RoundTwo(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%2.2f", value);
  return std::strtod(text, nullptr);
}

std::string Upper(std::string s) {
  // The cast to unsigned char is required, since toupper is undefined for the negative values a
  // plain char can take.
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

bool IsEmptyNumber(const std::string& text) { return text.empty() || text == "."; }

// A typed value; text without a finite number counts as 0, as it always
// did for text without digits, and is then held in range.
double TypedSeconds(const std::string& text) { return numtext::LeadingNumber(text).value_or(0.0); }

}  // namespace

// ---------------------------------------------------------------- delay

void CAddDelayDlgModel::ClampDelay() {
  // Milliseconds are clamped first and the seconds derived from them, so the two agree up to
  // rounding. A typed 1.234 keeps 1234 ms while the seconds become 1.23.
  m_ms = std::clamp(m_ms, static_cast<double>(MIN_MS), static_cast<double>(MAX_MS));
  m_seconds = RoundTwo(m_ms * 0.001);
}

void CAddDelayDlgModel::LoadFromAction(CDelayAction* action) {
  m_ms = static_cast<unsigned>(action->GetDelay());
  ClampDelay();
  m_loaded = true;
}

// A delay loaded from an action wins over the remembered one. A stored value outside the limits is
// ignored and the model keeps its initial delay.
void CAddDelayDlgModel::Open() {
  if (m_loaded) return;
  std::uint32_t stored = CEditorRegistry::GetRegistryValue("Last Delay Duration");
  if (stored >= MIN_MS && stored <= MAX_MS) {
    // Rounds to hundredths before going back to milliseconds, so a stored 1234 opens as 1.23
    // seconds and 1230 ms.
    m_seconds = RoundTwo(stored * 0.001);
    m_ms = m_seconds * 1000;
  }
}

void CAddDelayDlgModel::OnTyped(const std::string& text) {
  m_seconds = TypedSeconds(text);
  m_ms = m_seconds * 1000;
  ClampDelay();
}

std::string CAddDelayDlgModel::OnEditLeft(const std::string& text) {
  // A field left empty, or with a lone point, becomes 0.1 seconds.
  m_seconds = IsEmptyNumber(text) ? 0.1 : TypedSeconds(text);
  m_ms = m_seconds * 1000;
  ClampDelay();
  return GetEditText();
}

std::string CAddDelayDlgModel::OnSpin(int position) {
  // Position 150 gives 1.5 seconds and 1500 ms. There is no clamp here; the limits come from the
  // range set on the spin button.
  m_seconds = RoundTwo(position * 0.01);
  m_ms = m_seconds * 1000;
  return GetEditText();
}

void CAddDelayDlgModel::OnOk(const std::string& text) {
  // Empty text counts as 0 here, which ClampDelay then raises to MIN_MS.
  m_seconds = IsEmptyNumber(text) ? 0 : TypedSeconds(text);
  m_ms = m_seconds * 1000;
  ClampDelay();
  // A failed store is only logged; the delay still applies to the action.
  if (!CEditorRegistry::SetRegistryValue("Last Delay Duration", GetMilliseconds()))
    KP_LOG(4, "CAddDelayDlg::OnOK", "Last Delay Duration could not be stored");
}

void CAddDelayDlgModel::StoreToAction(CDelayAction* action) const {
  action->SetDelay(static_cast<int>(GetMilliseconds()));
}

int CAddDelayDlgModel::GetSpinPosition() const {
  // Rounds instead of truncating because 1.15 * 100 is 114.999... and would otherwise give 114.
  return static_cast<int>(std::lround(m_seconds * 100));
}

std::string CAddDelayDlgModel::GetEditText() const {
  char text[64];
  std::snprintf(text, sizeof text, "%2.2f", m_seconds);
  return text;
}

// ---------------------------------------------------------------- sound

CAddSoundDlgModel::CAddSoundDlgModel(std::filesystem::path soundFolder)
    : m_folder(std::move(soundFolder)) {}

std::filesystem::path CAddSoundDlgModel::DefaultSoundFolder() {
  return CSoundAction::GetProgramFolder() / "Sounds";
}

// Reads the folder into two lists that share their index, m_names and m_files. With selectFirst
// false and sounds present, m_index still refers to the old list, so the caller must select an
// entry afterwards.
void CAddSoundDlgModel::Fill(bool selectFirst) {
  std::vector<std::pair<std::string, std::filesystem::path>> found;
  std::error_code ec;
  // The error_code forms do not throw for a folder that is missing or unreadable: the loop ends,
  // and the sounds found so far are kept.
  for (auto it = std::filesystem::directory_iterator(m_folder, ec);
       !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
    const std::filesystem::path& p = it->path();
    if (Upper(p.extension().string()) != ".WAV") continue;
    found.emplace_back(p.stem().string(), p);
  }
  std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
    // Sorts without regard to case, with the exact bytes as tie-breaker, so "Beep" comes before
    // "beep" on every run.
    std::string ua = Upper(a.first), ub = Upper(b.first);
    return ua != ub ? ua < ub : a.first < b.first;
  });
  m_names.clear();
  m_files.clear();
  for (auto& f : found) {
    m_names.push_back(f.first);
    m_files.push_back(f.second);
  }
  if (m_names.empty()) {
    m_index = -1;
    m_name.clear();
  } else if (selectFirst) {
    Select(0);
  }
}

void CAddSoundDlgModel::LoadFromAction(CSoundAction* action) {
  m_name = action->GetFileName();
  m_loaded = true;
}

// Looks for the action's sound ignoring case, and Select then takes over the file's own spelling.
// If no name was loaded or its file is gone, the first sound is chosen.
void CAddSoundDlgModel::Open() {
  if (m_loaded && !m_name.empty()) {
    Fill(false);
    // The whole name decides: "BEEP" must not pick "Beep2".
    std::string wanted = Upper(m_name);
    for (std::size_t i = 0; i < m_names.size(); ++i)
      if (Upper(m_names[i]) == wanted) {
        Select(static_cast<int>(i));
        return;
      }
  }
  Fill(true);
}

void CAddSoundDlgModel::Select(int index) {
  // Keeps m_index and m_name in step by changing both or neither.
  if (index < 0 || index >= static_cast<int>(m_names.size())) return;
  m_index = index;
  m_name = m_names[static_cast<std::size_t>(index)];
}

// Asks the disk on each call, because a file can vanish after the folder was read; an empty path
// means there is nothing to play or store.
std::filesystem::path CAddSoundDlgModel::ChosenFile() const {
  if (m_index < 0 || m_index >= static_cast<int>(m_files.size())) return {};
  std::error_code ec;
  const std::filesystem::path& p = m_files[static_cast<std::size_t>(m_index)];
  return std::filesystem::exists(p, ec) ? p : std::filesystem::path();
}

bool CAddSoundDlgModel::OnOk() {
  if (!ChosenFile().empty()) return true;
  // The chosen file is gone, so the folder is read again and the first sound selected. The caller
  // has to refresh its list after a false result.
  Fill(true);
  return false;
}

void CAddSoundDlgModel::StoreToAction(CSoundAction* action) const { action->SetFileName(m_name); }

// ---------------------------------------------------------------- special

const char* CSpecialActionDlgModel::TypeText(int type) {
  static const char* const texts[] = {"Home", "Browse Backward", "Browse Forward", "Page Up",
                                      "Page Down"};
  return type >= 1 && type <= 5 ? texts[type - 1] : "";
}

void CSpecialActionDlgModel::LoadFromAction(CSpecialAction* action) {
  // Taken over unchecked; Open replaces a type outside 1 to 5 with 1.
  m_type = action->GetSpecialTypeCode();
  m_loaded = true;
}

void CSpecialActionDlgModel::Open() {
  if (!m_loaded) m_type = static_cast<int>(CEditorRegistry::GetRegistryValue("Last Special Action"));
  if (m_type < 1 || m_type > 5) {
    KP_LOG(4, "CSpecialActionDlg::OnInitDialog", "No Special Action or invalid action set");
    m_type = 1;
  }
}

void CSpecialActionDlgModel::OnOk(int checkedType) {
  // Any other number, such as the 0 for no button set, keeps the current type, which is stored as
  // the last one either way.
  if (checkedType >= 1 && checkedType <= 5) m_type = checkedType;
  CEditorRegistry::SetRegistryValue("Last Special Action", static_cast<std::uint32_t>(m_type));
}

void CSpecialActionDlgModel::StoreToAction(CSpecialAction* action) const {
  action->SetSpecialTypeCode(m_type);
}

// ---------------------------------------------------------------- label

std::string CLabelDlgModel::CellText(int set, int cell) {
  return CLabelPropPage::GetCharacterText(set, cell);
}

std::string CLabelDlgModel::SetCaption(int set) {
  static const int samples[SET_COUNT] = {25, 25, 33, 0, 0};
  if (set < 0 || set >= SET_COUNT) return {};
  // The caption is one sample character from the set: set 2 shows its cell 33.
  return CellText(set, samples[set]);
}

void CLabelDlgModel::SetCharacterSet(int set) {
  if (set >= 0 && set < SET_COUNT) m_set = set;
}

void CLabelDlgModel::OnTextChanged(const std::string& utf8) {
  m_text = utf8;
  m_changed = true;
}

// Tests first that every character exists in the code page, then the length of the converted
// bytes. The length of the UTF-8 text would be misleading, as a character can take several bytes
// there. `reason` is written only on refusal.
bool CLabelDlgModel::OnOk(std::string& reason) {
  std::optional<std::string> bytes = codepage::FromUtf8Exact(m_text);
  if (!bytes) {
    reason = "The label holds characters the remote's code page cannot show.";
    return false;
  }
  if (bytes->size() > MAX_LABEL) {
    reason = "A key label holds at most 255 characters.";
    return false;
  }
  return true;
}

// An unchanged label leaves `utf8` as the caller passed it.
bool CLabelDlgModel::GetLabel(std::string& utf8) const {
  if (m_changed) utf8 = m_text;
  return m_changed;
}
