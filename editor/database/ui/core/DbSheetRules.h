// Rules of the device sheet and its dialogs that need no window: field
// clamps, the IR code entry, the mandatory-data text, and the changes that
// adding and renaming functions make to the working copy.
#pragma once

#include <string>
#include <vector>

#include "database/core/DbDeviceDetails.h"

namespace irdb {

// Delay fields: empty or "." gives 0.01; else 0.01 to 32, two decimals,
// shown "%0.2f".
std::string ClampDelayText(const std::string& text);
// Custom send duration in seconds: empty or "." gives 0.01; else 0.01 to
// 10, two decimals.
double ClampDurationSeconds(const std::string& text);
// The stored Duration text: ms formatted "%f" (0.000000 for the default).
std::string DurationText(bool custom, double seconds);
// Hold time of a test send in ms.
int TestDurationMs(bool custom, double seconds);

// The IR code field after a change: characters that are no code text are
// dropped, a text with other than 0-9 and A-F is refused (the old text comes
// back and the caret moves one left), else the digits are grouped by four
// (unless the code is of type 1) and the caret follows.
struct tagCodeEntry {
  std::string text;
  int selStart = 0;
  int selEnd = 0;
  bool refused = false;
};
std::string StripCodeText(const std::string& text);
tagCodeEntry FilterCodeEntry(const std::string& oldText, const std::string& typed, int selStart, int selEnd,
                             bool typeOne);

// "Please fill in the mandatory data - Model Name, Owner!" or empty.
std::string MandatoryDataText(bool modelMissing, bool ownerMissing, bool versionMissing);

// The information the Functions page and the add-function dialog give
// about the code field.
inline constexpr const char* TXT_FUNCTION_CODE_INFO =
    "Type the code in hexadecimal digits, build it from protocol values, or learn it from the device's own remote.";

// What the status line and the code field show for the selected function.
enum class eCodeColour { NORMAL, RED, BLUE };
struct tagCodeLook {
  bool setStatus = false;  // false: the status line keeps its text
  std::string status;
  eCodeColour colour = eCodeColour::NORMAL;
};
// `busy`: fast learning or a test send runs (the status line is theirs).
tagCodeLook FunctionCodeLook(bool databaseCode, const std::string& codeText, bool valid, int type, bool busy);

// The mandatory fields of the Properties page, in the order they are asked
// for.
enum class eDeviceField { NONE, BRAND, TYPE, MODEL, OWNER, VERSION };
// Leaving the Properties page needs a brand, a device type and a model.
eDeviceField PropertiesLeaveRefusal(const std::string& brand, const std::string& type, const std::string& model);
// Closing with a field missing: the question that names the fields.
std::string CloseWithoutSavingQuestion(const std::string& mandatoryText);

// Trims blanks (spaces and tabs) at both ends.
std::string TrimBlanks(const std::string& text);

// ---- functions of the working copy
// Index of the first entry named `name` (case ignored), -1 when none.
int FindFunction(const CDbDeviceDetails& copy, const std::string& name);
enum class eNewFunction { QUICK_ADD, ADD_DIALOG };
// Appends a function with the values a new entry takes.
void AppendFunction(CDbDeviceDetails& copy, std::vector<int>* states, bool newDevice, eNewFunction how,
                    const std::string& name, const std::string& code, const std::string& duration,
                    const std::string& user);
// Removes entry i from every list (a hidden deleted entry of a new device).
void RemoveFunction(CDbDeviceDetails& copy, size_t i);

// A rename in the function list. `edited` is the entry whose label is
// edited. Accepted: `label` is the name as stored (trimmed).
bool RenameFunction(CDbDeviceDetails& copy, std::vector<int>* states, bool newDevice, int edited,
                    const std::string& typed, std::string& label);
// A quick add: false when the name is refused (then `select` is the entry
// to select, -1 for all).
bool QuickAddFunction(CDbDeviceDetails& copy, std::vector<int>* states, bool newDevice, const std::string& typed,
                      const std::string& user, int& select);

// The add-function dialog's OK on the working copy (add or edit mode).
struct tagFunctionEdit {
  bool addMode = true;
  bool newDevice = false;
  std::string name;
  int codeId = -1;          // edit mode
  std::string code;         // the code text (or the database code text)
  bool databaseCode = false;
  std::string duration;     // DurationText
  std::string user;
};
void ApplyFunctionEdit(CDbDeviceDetails& copy, std::vector<int>* states, const tagFunctionEdit& edit);

}  // namespace irdb
