// The channel macro: a channel number turned into IR actions of My Database
// functions (one per digit) with delays between them, and optional start
// and end functions.
#pragma once

#include <memory>
#include <string>
#include <vector>

class CActionProperty;
class CDataManager;

namespace ircode {

// The code lookups the macro makes; My Database or a fake.
class IMacroCodeSource {
 public:
  virtual ~IMacroCodeSource() = default;
  // > 0 found, -2 found with an empty code, anything else not found.
  virtual int GetIRCode(const std::string& brand, const std::string& type,
                        const std::string& model, const std::string& function,
                        std::string& code, bool& isProtected) = 0;
  virtual int GetDuration(const std::string& brand, const std::string& type,
                          const std::string& model, const std::string& function) = 0;
};

class CEditorDbMacroSource : public IMacroCodeSource {
 public:
  int GetIRCode(const std::string& brand, const std::string& type, const std::string& model,
                const std::string& function, std::string& code, bool& isProtected) override;
  int GetDuration(const std::string& brand, const std::string& type, const std::string& model,
                  const std::string& function) override;
};

inline constexpr double MACRO_DEFAULT_DELAY_MS = 500.0;

struct tagChannelMacro {
  std::string brand;
  std::string type;
  std::string model;
  std::string digits;
  std::string start;  // empty: none
  std::string end;
  double delayMs = MACRO_DEFAULT_DELAY_MS;
};

// Creates the actions in the data manager, in order. The caller owns them.
std::vector<std::unique_ptr<CActionProperty>> ComposeChannelMacro(const tagChannelMacro& macro,
                                                                  CDataManager& manager,
                                                                  IMacroCodeSource& source);

// The delay from the generic delay text of a model: empty gives the default.
double MacroDelayFromGeneric(const std::string& secondsText);

// The up-down control's position (hundredths) and back.
int MacroDelaySpinPosition(double ms);
double MacroDelayFromSpin(int position);

}  // namespace ircode
