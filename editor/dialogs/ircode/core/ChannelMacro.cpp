/*
 * Turns a channel number into a list of IR actions with delay actions between them.
 * ComposeChannelMacro fixes the order, while MakeIr fills each IR action with the code and
 * duration it gets through IMacroCodeSource. CEditorDbMacroSource answers those lookups from the
 * database. The functions at the end convert the delay between seconds text, milliseconds and spin
 * position.
 */
#include "ChannelMacro.h"

#include <cmath>

#include "CodeEdit.h"
#include "database/core/EditorDB.h"
#include "model/datamanager/DataManager.h"
#include "model/datamodel/ActionProperty.h"
#include "model/datamodel/Enumerations.h"
#include "model/datamodel/IrAction.h"

namespace ircode {

int CEditorDbMacroSource::GetIRCode(const std::string& brand, const std::string& type,
                                    const std::string& model, const std::string& function,
                                    std::string& code, bool& isProtected) {
  irdb::CEditorDB* db = irdb::CEditorDB::PeekInstance();
  // Without a database instance the result is -1, which MakeIr treats as not found.
  return db ? db->GetIRCode(brand, type, model, function, code, isProtected, true) : -1;
}

int CEditorDbMacroSource::GetDuration(const std::string& brand, const std::string& type,
                                      const std::string& model, const std::string& function) {
  irdb::CEditorDB* db = irdb::CEditorDB::PeekInstance();
  return db ? db->GetDuration(brand, type, model, function) : 0;
}

namespace {

// Tries the candidates in order and stops at the first one found. The function name is set before
// the lookup, so if all fail the action is still returned, without a code and named after the last
// candidate.
std::unique_ptr<CActionProperty> MakeIr(const tagChannelMacro& m, CDataManager& manager,
                                        IMacroCodeSource& source,
                                        const std::vector<std::string>& candidates) {
  std::unique_ptr<CIrAction> action(manager.CreateIrAction());
  action->SetBrand(m.brand);
  action->SetDevice(m.type);
  action->SetModel(m.model);
  for (const std::string& function : candidates) {
    action->SetFunction(function);
    std::string text;
    bool isProtected = false;
    const int found = source.GetIRCode(m.brand, m.type, m.model, function, text, isProtected);
    if (found <= 0 && found != -2) continue;
    action->SetIrType(IRCODE_DB);
    action->SetProtected(isProtected);
    if (isProtected) {
      // A protected code is stored as the text it came in and is not parsed.
      action->SetProtectedCode(text);
    } else {
      CBasicIrCode code;
      code.FromString(text);
      action->SetIrCode(code);
    }
    const int ms = source.GetDuration(m.brand, m.type, m.model, function);
    tagIrDuration d;
    // A duration of 0 means there is no fixed time, so the action lasts while the button is
    // pressed.
    d.kind = ms != 0 ? IRDURATION_DURATION : IRDURATION_WHILEPRESSED;
    d.value = ms != 0 ? ms : 0;
    action->SetDuration(d);
    break;
  }
  return action;
}

std::unique_ptr<CActionProperty> MakeDelay(CDataManager& manager, int ms) {
  std::unique_ptr<CDelayAction> delay(manager.CreateDelayAction());
  delay->SetDelay(ms);
  return delay;
}

}  // namespace

std::vector<std::unique_ptr<CActionProperty>> ComposeChannelMacro(const tagChannelMacro& m,
                                                                  CDataManager& manager,
                                                                  IMacroCodeSource& source) {
  std::vector<std::unique_ptr<CActionProperty>> out;
  // The fraction is dropped; the small bias keeps 0.29 s from becoming 289 ms.
  const int delayMs = static_cast<int>(ClampDelayMs(m.delayMs) + 1e-6);
  if (!m.start.empty()) {
    out.push_back(MakeIr(m, manager, source, {m.start}));
    out.push_back(MakeDelay(manager, delayMs));
  }
  for (std::size_t i = 0; i < m.digits.size(); ++i) {
    const std::string c(1, m.digits[i]);
    out.push_back(MakeIr(m, manager, source, {"Digit " + c, c}));
    // A delay is added only when something follows. Digits "12" with an end function give 1,
    // delay, 2, delay, end; without one the list stops at 2.
    if (i + 1 < m.digits.size() || !m.end.empty()) out.push_back(MakeDelay(manager, delayMs));
  }
  if (!m.end.empty()) out.push_back(MakeIr(m, manager, source, {m.end}));
  return out;
}

double MacroDelayFromGeneric(const std::string& secondsText) {
  // Only truly empty text gives the default. A single blank parses as 0 and is raised to 100 ms.
  if (secondsText.empty()) return MACRO_DEFAULT_DELAY_MS;
  return ClampDelayMs(RoundHundredths(ParseSeconds(secondsText, 0)) * 1000.0);
}

int MacroDelaySpinPosition(double ms) {
  // Rounding is needed because 0.29 * 100 falls just below 29 in floating point, and truncation
  // would give 28.
  return static_cast<int>(std::lround(RoundHundredths(ms * 0.001) * 100.0));
}

double MacroDelayFromSpin(int position) {
  // Position 5 means 50 ms, which is raised to the 100 ms minimum.
  return ClampDelayMs(RoundHundredths(position * 0.01) * 1000.0);
}

}  // namespace ircode
