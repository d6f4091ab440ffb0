// What the edits of the IR code dialogs accept and how they show it: the
// code edit (hexadecimal, grouped in fours), the RS-232 hexadecimal command
// (grouped in pairs), the channel digits, the RS-232 text command, and the
// clamps of the duration, delay and repeat numbers. No window here: each
// function takes the text and selection the edit had and gives what it must
// show.
#pragma once

#include <functional>
#include <string>
#include <utility>

namespace ircode {

// The four header words and at most 512 data words.
inline constexpr int IR_MAX_CODE_WORDS = 4 + 512;

enum : int { EDIT_ACCEPTED = 0, EDIT_REFUSED_CHARACTER = 1, EDIT_REFUSED_LENGTH = 2 };

struct tagEditResult {
  int outcome = EDIT_ACCEPTED;
  std::string shown;  // the edit's new text
  long selStart = 0;
  long selEnd = 0;
  bool rewrite = false;  // the edit must be written back (else it stays as typed)
};

// Answers (valid, format) for a code text; the dialogs pass CBasicIrCode.
using CodeParseFn = std::function<std::pair<bool, int>(const std::string&)>;

struct tagCodeEditResult : tagEditResult {
  std::string code;  // the cleaned code text (no blanks)
  bool valid = false;
  int format = 0;
};

// A code's text as the code edits show it: hexadecimal letters in
// capitals, the only letters the edits accept (codes of the factory
// database are stored in lower case).
std::string CodeAsShown(std::string text);

// The code edit after a change: "previous" is the code text before it,
// "typed" the edit's text now with its selection.
tagCodeEditResult FilterCodeEdit(const std::string& previous, const std::string& typed,
                                 long selStart, long selEnd, const CodeParseFn& parse);

// The RS-232 hexadecimal command: capitals, grouped in pairs.
tagEditResult FilterHexPairs(const std::string& previous, const std::string& typed, long selStart,
                             long selEnd);

// The channel digits: keeps 0-9, '-' and '.'; the caret moves left by the
// number of characters removed before it.
tagEditResult FilterDigits(const std::string& typed, long caret);

// The RS-232 text command: characters with the high bit set are removed.
tagEditResult FilterTextCommand(const std::string& typed, long caret);

// Seconds rounded to two decimals as "%2.2f" shows them.
double RoundHundredths(double seconds);
// A number typed in seconds; empty or "." gives "empty".
double ParseSeconds(const std::string& text, double empty);

// The IR duration panel: 0.01 .. 10 s, up-down 1 .. 1000 (hundredths).
double ClampDurationSeconds(double seconds);
// Leaving the duration edit: "", "." and 0 give 0.01 s.
double DurationSecondsOnLeave(const std::string& text);
// The channel macro delay: 100 .. 32000 ms.
double ClampDelayMs(double ms);
// The delay edit of the macro when left: "" or "." gives 0.1 s.
double MacroDelaySecondsOnLeave(const std::string& text);
// The RS-232 repeat count and delay edits when left.
int Rs232RepeatOnLeave(const std::string& text);
int Rs232DelayOnLeave(const std::string& text);

// "%2.2f"
std::string FormatSeconds(double seconds);

}  // namespace ircode
