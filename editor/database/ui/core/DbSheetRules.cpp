/*
 * Holds the sheet's rules as functions without state of their own. The first part turns typed
 * delays, durations and codes into limited, formatted values and picks messages and colours. The
 * second part edits the working copy, whose functions are parallel lists joined by index; for an
 * existing device the states vector follows the same index. A deleted function of an existing
 * device keeps its entry and is known by its state, while in a new device an entry with code id
 * "-2" leaves its name free.
 */
#include "DbSheetRules.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "database/core/MMDbTable.h"
#include "misc/NumberText.h"

namespace irdb {

namespace {

double Round2(double v) {
  char text[64];
  std::snprintf(text, sizeof text, "%2.2f", v);
  return std::atof(text);
}

// With a limit of 32, "50" gives 32 and "-3" gives 0.01. Rounding after the clamp cannot leave the
// range as long as `high` itself has no more than two decimals.
double Limited(const std::string& text, double high) {
  const std::string t = TrimBlanks(text);
  if (t.empty() || t == ".") return 0.01;
  // "nan" and "inf" are no number: 0, as for text without digits.
  double v = numtext::LeadingNumber(t).value_or(0.0);
  v = std::clamp(v, 0.01, high);
  return Round2(v);
}

// A null or short vector reads as unchanged, so callers need not pad it before asking.
int StateOf(const std::vector<int>* states, size_t i) {
  return states && i < states->size() ? (*states)[i] : FUNCSTATE_UNCHANGED;
}

}  // namespace

std::string TrimBlanks(const std::string& text) {
  const size_t b = text.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return {};
  const size_t e = text.find_last_not_of(" \t\r\n");
  return text.substr(b, e - b + 1);
}

std::string ClampDelayText(const std::string& text) {
  char out[64];
  std::snprintf(out, sizeof out, "%0.2f", Limited(text, 32.0));
  return out;
}

double ClampDurationSeconds(const std::string& text) { return Limited(text, 10.0); }

// Takes seconds and writes milliseconds: 0.5 becomes "500.000000", and a duration that is not
// custom "0.000000". The value is limited again because it need not come from
// ClampDurationSeconds.
std::string DurationText(bool custom, double seconds) {
  const double ms = custom ? std::clamp(Round2(seconds), 0.01, 10.0) * 1000.0 : 0.0;
  char out[64];
  std::snprintf(out, sizeof out, "%f", ms);
  return out;
}

// Rounds to the nearest millisecond, since a product just below a whole number would lose one when
// cut. A duration that is not custom is tested with 250 ms, although DurationText writes it as 0.
int TestDurationMs(bool custom, double seconds) {
  if (!custom) return 250;
  return static_cast<int>(std::lround(std::clamp(Round2(seconds), 0.01, 10.0) * 1000.0));
}

// Bytes from 0x80 up are negative as signed char, so they go together with blanks and control
// characters.
std::string StripCodeText(const std::string& text) {
  std::string out;
  for (char c : text)
    if (c != ' ' && static_cast<signed char>(c) >= 0x20) out += c;
  return out;
}

// Accepts digits and capital A to F only; lower case letters are refused. Text that is empty after
// stripping passes.
tagCodeEntry FilterCodeEntry(const std::string& oldText, const std::string& typed, int selStart, int selEnd,
                             bool typeOne) {
  tagCodeEntry r;
  const std::string digits = StripCodeText(typed);
  const bool hex = std::all_of(digits.begin(), digits.end(),
                               [](char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); });
  if (!hex) {
    r.refused = true;
    r.text = oldText;
    // The old text lacks the character just typed, so the caret steps back by one, but not below
    // 0.
    r.selStart = std::max(0, selStart - 1);
    r.selEnd = std::max(0, selEnd - 1);
    return r;
  }
  r.selStart = selStart;
  r.selEnd = selEnd;
  if (typeOne || digits.empty()) {
    r.text = digits;
    return r;
  }
  // Groups of four: "0000006D" becomes "0000 006D".
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && i % 4 == 0) r.text += ' ';
    r.text += digits[i];
  }
  // The caret stays behind the same digit: count the digits before it.
  auto place = [&](int caret) {
    const std::string before = StripCodeText(typed.substr(0, static_cast<size_t>(std::max(0, caret))));
    const int n = static_cast<int>(before.size());
    // Adds one blank for each full group that lies before the last digit: 4 digits put the caret
    // at 4, before the blank, and 5 digits put it at 6.
    return n == 0 ? 0 : n + (n - 1) / 4;
  };
  r.selStart = place(selStart);
  r.selEnd = place(selEnd);
  return r;
}

// Owner and version missing give "Please fill in the mandatory data - Owner, Version!". An empty
// result means that nothing is missing.
std::string MandatoryDataText(bool modelMissing, bool ownerMissing, bool versionMissing) {
  std::string names;
  auto add = [&](bool missing, const char* name) {
    if (!missing) return;
    if (!names.empty()) names += ", ";
    names += name;
  };
  add(modelMissing, "Model Name");
  add(ownerMissing, "Owner");
  add(versionMissing, "Version");
  return names.empty() ? std::string() : "Please fill in the mandatory data - " + names + "!";
}

tagCodeLook FunctionCodeLook(bool databaseCode, const std::string& codeText, bool valid, int type, bool busy) {
  tagCodeLook look;
  if (databaseCode) {
    // A protected code is never judged by its text.
    look.setStatus = !busy;
    return look;
  }
  // The colour follows the code even while busy; only the status text is held back. A valid code
  // of a type other than 1 or 2 gets the normal colour and leaves the status alone.
  look.colour = !valid ? eCodeColour::RED : type == 1 ? eCodeColour::BLUE : eCodeColour::NORMAL;
  if (busy) return look;
  if (valid && type == 2) {
    look.setStatus = true;
    look.status = "HEX Code.";
  } else if (valid && type == 1) {
    look.setStatus = true;
    look.status = "Super HEX Code.";
  } else if (!valid) {
    look.setStatus = true;
    // An empty field clears the status instead of calling the code invalid.
    look.status = TrimBlanks(codeText).empty() ? "" : "Invalid IR Code.";
  }
  return look;
}

eDeviceField PropertiesLeaveRefusal(const std::string& brand, const std::string& type, const std::string& model) {
  if (TrimBlanks(brand).empty()) return eDeviceField::BRAND;
  if (TrimBlanks(type).empty()) return eDeviceField::TYPE;
  if (TrimBlanks(model).empty()) return eDeviceField::MODEL;
  return eDeviceField::NONE;
}

std::string CloseWithoutSavingQuestion(const std::string& mandatoryText) {
  return mandatoryText + "\n\nClose without saving?";
}

// Deleted entries are found too, so callers check the state. Once a deleted function has been
// added again, two entries share the name and this returns the earlier one.
int FindFunction(const CDbDeviceDetails& copy, const std::string& name) {
  for (size_t i = 0; i < copy.FunctionNames.size(); ++i)
    if (EqualsNoCase(copy.FunctionNames[i], name)) return static_cast<int>(i);
  return -1;
}

// Every list gets exactly one value, even an empty one, because a skipped list would shift the
// index of all later functions.
void AppendFunction(CDbDeviceDetails& copy, std::vector<int>* states, bool newDevice, eNewFunction how,
                    const std::string& name, const std::string& code, const std::string& duration,
                    const std::string& user) {
  const bool dialog = how == eNewFunction::ADD_DIALOG;
  copy.FunctionNames.push_back(name);
  copy.IRCodes.push_back(dialog ? code : "");
  copy.Sources.push_back(user);
  copy.SerialCodes.push_back(newDevice ? "" : "0");
  copy.EthernetCodes.push_back(newDevice ? "" : "0");
  copy.IsZMTCodes.push_back("1");
  copy.Ratings.push_back(newDevice ? "" : "9");
  copy.Durations.push_back(dialog ? duration : (newDevice ? "0" : ""));
  copy.CodeIDs.push_back("-1");
  if (!newDevice && states) {
    // Entries loaded without a state count as unchanged.
    while (states->size() + 1 < copy.FunctionNames.size()) states->push_back(FUNCSTATE_UNCHANGED);
    // Lands on the new entry's index: with 5 names and 2 states, the padding stops at 4 and this
    // becomes the fifth.
    states->push_back(FUNCSTATE_ADDED);
  }
}

// Later entries move down by one, so indexes held from before are stale. The states are not moved;
// the calls below are made for new devices only.
void RemoveFunction(CDbDeviceDetails& copy, size_t i) {
  for (CStringArray* list : {&copy.FunctionNames, &copy.IRCodes, &copy.Durations, &copy.SerialCodes,
                             &copy.EthernetCodes, &copy.Sources, &copy.CodeIDs, &copy.Ratings, &copy.IsZMTCodes})
    if (i < list->size()) list->erase(list->begin() + static_cast<long>(i));
}

// On false the copy and `label` stay as they were. A new device, an added entry and a stored entry
// each have their own test for a name already in use.
bool RenameFunction(CDbDeviceDetails& copy, std::vector<int>* states, bool newDevice, int edited,
                    const std::string& typed, std::string& label) {
  const std::string name = TrimBlanks(typed);
  if (name.empty() || edited < 0 || static_cast<size_t>(edited) >= copy.FunctionNames.size()) return false;
  const size_t e = static_cast<size_t>(edited);
  // The first entry with the name other than the edited one: a rename that
  // only changes the letter case finds the edited entry itself.
  int first = -1;
  for (size_t i = 0; i < copy.FunctionNames.size(); ++i)
    if (i != e && EqualsNoCase(copy.FunctionNames[i], name)) {
      first = static_cast<int>(i);
      break;
    }
  if (newDevice) {
    if (first >= 0 && copy.CodeIDs.at(static_cast<size_t>(first)) != "-2") return false;
    copy.FunctionNames[e] = name;
    label = name;
    return true;
  }
  // An added entry stays ADDED after the rename, and any namesake blocks it, even a deleted one.
  if (StateOf(states, e) == FUNCSTATE_ADDED) {
    if (first >= 0) return false;
    copy.FunctionNames[e] = name;
    label = name;
    return true;
  }
  if (first >= 0 && StateOf(states, static_cast<size_t>(first)) != FUNCSTATE_DELETED) return false;
  copy.FunctionNames[e] = name;
  if (states) {
    while (states->size() < copy.FunctionNames.size()) states->push_back(FUNCSTATE_UNCHANGED);
    (*states)[e] = FUNCSTATE_MODIFIED;
  }
  label = name;
  return true;
}

// On false `select` names the existing entry to show, or -1 when there is none to select.
bool QuickAddFunction(CDbDeviceDetails& copy, std::vector<int>* states, bool newDevice, const std::string& typed,
                      const std::string& user, int& select) {
  const std::string name = TrimBlanks(typed);
  select = -1;
  if (name.empty()) return false;
  const int first = FindFunction(copy, name);
  if (!newDevice) {
    if (first >= 0) {
      const bool deleted = StateOf(states, static_cast<size_t>(first)) == FUNCSTATE_DELETED;
      // Delete "Power" and add it again: the first match is the deleted entry and the added one
      // stands behind it. Looking only at the first would allow a third "Power".
      bool addedTwin = false;
      for (size_t i = 0; i < copy.FunctionNames.size(); ++i)
        addedTwin = addedTwin ||
                    (EqualsNoCase(copy.FunctionNames[i], name) && StateOf(states, i) == FUNCSTATE_ADDED);
      if (!deleted || addedTwin) {
        select = deleted ? -1 : first;
        return false;
      }
    }
  } else if (first >= 0) {
    if (copy.CodeIDs.at(static_cast<size_t>(first)) != "-2") {
      select = first;
      return false;
    }
    // Dropped first, so that the name returns as a fresh entry at the end and not twice.
    RemoveFunction(copy, static_cast<size_t>(first));
  }
  AppendFunction(copy, states, newDevice, eNewFunction::QUICK_ADD, name, "", "", user);
  return true;
}

// In add mode a name in use is overwritten, not doubled. In edit mode the entry is looked up again
// by name, and nothing changes when none fits.
void ApplyFunctionEdit(CDbDeviceDetails& copy, std::vector<int>* states, const tagFunctionEdit& edit) {
  auto setValues = [&](size_t i, bool withZmt) {
    copy.IRCodes.at(i) = edit.code;
    copy.Durations.at(i) = edit.duration;
    if (withZmt) copy.IsZMTCodes.at(i) = edit.databaseCode ? "0" : "1";
  };
  auto bumpState = [&](size_t i) {
    if (!states) return;
    while (states->size() < copy.FunctionNames.size()) states->push_back(FUNCSTATE_UNCHANGED);
    // Only an unchanged entry becomes modified; an added one must stay ADDED, as its state marks
    // it as new.
    if ((*states)[i] == FUNCSTATE_UNCHANGED) (*states)[i] = FUNCSTATE_MODIFIED;
  };
  if (edit.addMode) {
    const int first = FindFunction(copy, edit.name);
    if (!edit.newDevice) {
      if (first >= 0 && StateOf(states, static_cast<size_t>(first)) != FUNCSTATE_DELETED) {
        bumpState(static_cast<size_t>(first));
        setValues(static_cast<size_t>(first), true);
        // Overrides the "0" that setValues writes for a database code.
        copy.IsZMTCodes.at(static_cast<size_t>(first)) = "1";
        return;
      }
      // Reached with `first` at a deleted entry or at -1. An entry added later under the same name
      // takes the values; otherwise a new one is appended and the deleted one stays.
      for (size_t i = 0; first >= 0 && i < copy.FunctionNames.size(); ++i)
        if (EqualsNoCase(copy.FunctionNames[i], edit.name) && StateOf(states, i) == FUNCSTATE_ADDED) {
          setValues(i, true);
          copy.IsZMTCodes.at(i) = "1";
          return;
        }
      AppendFunction(copy, states, false, eNewFunction::ADD_DIALOG, edit.name, edit.code, edit.duration, edit.user);
      return;
    }
    if (first >= 0 && copy.CodeIDs.at(static_cast<size_t>(first)) == "-2") {
      RemoveFunction(copy, static_cast<size_t>(first));
    } else if (first >= 0) {
      setValues(static_cast<size_t>(first), false);
      return;
    }
    AppendFunction(copy, states, true, eNewFunction::ADD_DIALOG, edit.name, edit.code, edit.duration, edit.user);
    return;
  }
  for (size_t i = 0; i < copy.FunctionNames.size(); ++i) {
    if (!EqualsNoCase(copy.FunctionNames[i], edit.name)) continue;
    if (edit.newDevice) {
      if (copy.CodeIDs.at(i) == "-2") continue;
      setValues(i, false);
      copy.IsZMTCodes.at(i) = "1";
      return;
    }
    // The name alone can fit both a deleted entry and its added successor; the code id and the
    // state tell them apart. Entries appended here carry the id -1.
    if (std::atoi(copy.CodeIDs.at(i).c_str()) != edit.codeId || StateOf(states, i) == FUNCSTATE_DELETED) continue;
    setValues(i, true);
    bumpState(i);
    return;
  }
}

}  // namespace irdb
