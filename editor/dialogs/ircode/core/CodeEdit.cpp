/*
 * Filters what is typed into code, number and text fields, and turns number texts into values
 * within their ranges. The filters take the text after a change with its caret or selection, and
 * return the text to show and the new selection. The two hex filters refuse a bad change as a
 * whole and restore the previous text, while FilterDigits and FilterTextCommand drop only the
 * unwanted characters. No state is kept, so the caller supplies the previous text where it is
 * needed.
 */
#include "CodeEdit.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <tuple>

#include "misc/NumberText.h"

namespace ircode {

namespace {

// Lower case fails here, so letters must be raised before this test, as FilterHexPairs does.
bool IsUpperHex(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }

// The cast keeps bytes from 0x80 up from counting as negative and vanishing silently; they stay in
// and the hex check refuses them.
std::string WithoutBlanksAndControls(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text)
    if (c != ' ' && static_cast<unsigned char>(c) >= 32) out += c;
  return out;
}

// Inserts a blank after every "width" characters.
std::string Group(const std::string& text, std::size_t width) {
  std::string out;
  out.reserve(text.size() + text.size() / width);
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Blanks go only between groups: "12345" with width 4 becomes "1234 5", and "1234" gets no
    // trailing blank.
    if (i > 0 && i % width == 0) out += ' ';
    out += text[i];
  }
  return out;
}

long Clamp(long value, long low, long high) { return std::max(low, std::min(value, high)); }

// A refused change: the previous text comes back with the caret where the
// typed character was (never before the start: -1 would select everything).
void Refuse(tagEditResult& r, int outcome, const std::string& previous, long selStart,
            long selEnd) {
  r.outcome = outcome;
  r.shown = previous;
  r.rewrite = true;
  const long size = static_cast<long>(previous.size());
  // With "1G2" typed over "12" and the caret at 2, the caret returns to 1.
  r.selStart = Clamp(selStart - 1, 0, size);
  r.selEnd = Clamp(selEnd - 1, 0, size);
}

// A selection end that sits where a group blank is now inserted moves past it.
long ShiftPastBlank(long at, long period, long size) {
  // The period is the group width plus its blank. After typing "12345" the caret at 5 moves to 6,
  // behind the 5 in "1234 5".
  if (at > 0 && at % period == 0) ++at;
  return Clamp(at, 0, size);
}

// Keeps the characters "keep" accepts; the caret moves left by the number
// removed before it.
tagEditResult Strip(const std::string& typed, long caret, bool (*keep)(char)) {
  tagEditResult r;
  long removedBefore = 0;
  for (std::size_t i = 0; i < typed.size(); ++i) {
    if (keep(typed[i])) {
      r.shown += typed[i];
    } else if (static_cast<long>(i) < caret) {
      ++removedBefore;
    }
  }
  // Characters are only ever removed, so equal sizes mean unchanged text.
  r.rewrite = r.shown.size() != typed.size();
  const long at = Clamp(caret - removedBefore, 0, static_cast<long>(r.shown.size()));
  r.selStart = r.selEnd = at;
  return r;
}

}  // namespace

std::string CodeAsShown(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

tagCodeEditResult FilterCodeEdit(const std::string& previous, const std::string& typed,
                                 long selStart, long selEnd, const CodeParseFn& parse) {
  tagCodeEditResult r;
  const std::string clean = WithoutBlanksAndControls(typed);
  const bool badCharacter = !std::all_of(clean.begin(), clean.end(), IsUpperHex);
  // Rounds up to whole words of four digits, so five digits count as two words.
  const bool tooLong = (clean.size() + 3) / 4 > static_cast<std::size_t>(IR_MAX_CODE_WORDS);
  if (badCharacter || tooLong) {
    Refuse(r, badCharacter ? EDIT_REFUSED_CHARACTER : EDIT_REFUSED_LENGTH, previous, selStart,
           selEnd);
    r.code = WithoutBlanksAndControls(previous);
  } else {
    r.code = clean;
  }
  // Runs after a refusal too, on the restored code, so that validity and format describe the text
  // being shown.
  if (parse) std::tie(r.valid, r.format) = parse(r.code);
  if (r.outcome != EDIT_ACCEPTED) return r;
  if (r.format == 1) {
    // ECF texts are not grouped; the edit keeps what was typed.
    r.shown = typed;
    r.selStart = selStart;
    r.selEnd = selEnd;
    return r;
  }
  r.shown = Group(clean, 4);
  r.rewrite = true;
  const long size = static_cast<long>(r.shown.size());
  r.selStart = ShiftPastBlank(selStart, 5, size);
  r.selEnd = ShiftPastBlank(selEnd, 5, size);
  return r;
}

tagEditResult FilterHexPairs(const std::string& previous, const std::string& typed, long selStart,
                             long selEnd) {
  tagEditResult r;
  std::string clean = WithoutBlanksAndControls(typed);
  for (char& c : clean)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  if (!std::all_of(clean.begin(), clean.end(), IsUpperHex)) {
    Refuse(r, EDIT_REFUSED_CHARACTER, previous, selStart, selEnd);
    return r;
  }
  r.shown = Group(clean, 2);
  r.rewrite = true;
  const long size = static_cast<long>(r.shown.size());
  r.selStart = ShiftPastBlank(selStart, 3, size);
  r.selEnd = ShiftPastBlank(selEnd, 3, size);
  return r;
}

tagEditResult FilterDigits(const std::string& typed, long caret) {
  // Checks single characters only, so "1-2." passes; the text is read as a number later by
  // ParseSeconds.
  return Strip(typed, caret, [](char c) { return (c >= '0' && c <= '9') || c == '-' || c == '.'; });
}

tagEditResult FilterTextCommand(const std::string& typed, long caret) {
  // Control characters such as line breaks stay. Without the cast, bytes from 0x80 up could be
  // negative and pass.
  return Strip(typed, caret, [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

std::string FormatSeconds(double seconds) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%2.2f", seconds);
  return buffer;
}

// Going through the text makes the value equal to what the field displays.
double RoundHundredths(double seconds) { return std::strtod(FormatSeconds(seconds).c_str(), nullptr); }

// Blanks are removed anywhere, so "1 .5" reads as 1.5. The caller chooses the result for blank
// text or a lone point.
double ParseSeconds(const std::string& text, double empty) {
  std::string t;
  for (char c : text)
    if (c != ' ') t += c;
  if (t.empty() || t == ".") return empty;
  // "nan", "inf" and the like are no number: 0, as for text without digits.
  return numtext::LeadingNumber(t).value_or(0.0);
}

double ClampDurationSeconds(double seconds) {
  return RoundHundredths(std::clamp(seconds, 0.01, 10.0));
}

double DurationSecondsOnLeave(const std::string& text) {
  // The fallback equals the lower limit, so an emptied field becomes 0.01.
  return ClampDurationSeconds(ParseSeconds(text, 0.01));
}

double ClampDelayMs(double ms) { return std::clamp(ms, 100.0, 32000.0); }

double MacroDelaySecondsOnLeave(const std::string& text) {
  // Clamps in milliseconds and returns seconds: "40" becomes 40000, then 32000, and comes back as
  // 32.
  return RoundHundredths(ClampDelayMs(ParseSeconds(text, 0.1) * 1000.0) * 0.001);
}

int Rs232RepeatOnLeave(const std::string& text) {
  // An empty field gives 1, and "250" gives 100.
  return numtext::ClampToInt(ParseSeconds(text, 1), 1.0, 100.0);
}

int Rs232DelayOnLeave(const std::string& text) {
  // An empty field gives 0, and "900" gives 500.
  return numtext::ClampToInt(ParseSeconds(text, 0), 0.0, 500.0);
}

}  // namespace ircode
