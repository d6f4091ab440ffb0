// The IR code dialogs' edits and clamps, without windows.
#include <gtest/gtest.h>

#include "dialogs/ircode/core/ChannelMacro.h"
#include "dialogs/ircode/core/CodeEdit.h"
#include "linkwell/BasicIrCode.h"

namespace {

using namespace ircode;

// Feeds typed text to the edit filters and the number fields' clamps and checks the text shown,
// the caret and the resulting value. The filters get the previous text along with the typed one
// where a refused edit has to bring the old text back. FilterCodeEdit also takes a parser as a
// callback, for which the tests pass a function that runs the text through CBasicIrCode and
// reports whether it is valid and of which type. The clamps turn whatever is left in a field into
// a number within its range.
std::pair<bool, int> Parse(const std::string& text) {
  CBasicIrCode code;
  code.FromString(text);
  return {code.IsValid(), code.GetType()};
}

TEST(CodeEdit, FiltersGroupsAndPlacesTheCaret) {
  struct Case {
    const char* name;
    const char* previous;
    const char* typed;
    // These positions refer to the typed text, the wanted ones to the text shown. In "12345" the
    // caret 5 becomes 6 because a blank was put in before it.
    long selStart, selEnd;
    int outcome;
    const char* shown;
    long wantStart, wantEnd;
  };
  const Case cases[] = {
      {"fifth character opens a group", "1234", "12345", 5, 5, EDIT_ACCEPTED, "1234 5", 6, 6},
      {"typing inside keeps the caret", "1234 5678", "12934 5678", 3, 3, EDIT_ACCEPTED,
       "1293 4567 8", 3, 3},
      {"lower-case letter refused, caret stays", "1234", "1234a", 5, 5, EDIT_REFUSED_CHARACTER,
       "1234", 4, 4},
      {"refused as first key: caret 0, not all", "", "g", 1, 1, EDIT_REFUSED_CHARACTER, "", 0, 0},
      {"refused at the start of a text", "12AB", "x12AB", 0, 0, EDIT_REFUSED_CHARACTER, "12AB", 0,
       0},
      {"punctuation refused", "12", "12.", 3, 3, EDIT_REFUSED_CHARACTER, "12", 2, 2},
      {"non-Latin letter refused", "12", "12\xe9", 3, 3, EDIT_REFUSED_CHARACTER, "12", 2, 2},
      {"paste with blanks and line breaks", "", "0000 006D\r\n0000 0001\n0157 00AB", 31, 31,
       EDIT_ACCEPTED, "0000 006D 0000 0001 0157 00AB", 29, 29},
      {"all deleted", "1234", "", 0, 0, EDIT_ACCEPTED, "", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A refusal shows the previous text and moves the caret back over the refused character, from
    // 5 to 4, but never below 0. The paste row's caret of 31 lies past its 30 characters and ends
    // up at the end of the shown text, 29.
    const tagCodeEditResult r = FilterCodeEdit(c.previous, c.typed, c.selStart, c.selEnd, Parse);
    EXPECT_EQ(r.outcome, c.outcome);
    EXPECT_EQ(r.shown, c.shown);
    EXPECT_EQ(r.selStart, c.wantStart);
    EXPECT_EQ(r.selEnd, c.wantEnd);
  }
}

TEST(CodeEdit, PastedCodeParsesAndLongCodesAreRefused) {
  const auto pasted = FilterCodeEdit("", "0000 006D 0000 0001\r\n0157 00AB", 0, 0, Parse);
  EXPECT_TRUE(pasted.valid);
  EXPECT_EQ(pasted.format, 2);
  // The stored code has no blanks or line breaks, unlike the text shown.
  EXPECT_EQ(pasted.code, "0000006D00000001015700AB");

  // 516 words fit (4 header, 512 data); one more is refused and says so.
  const std::string fits(4 * IR_MAX_CODE_WORDS, '1');
  EXPECT_EQ(FilterCodeEdit("", fits, 0, 0, Parse).outcome, EDIT_ACCEPTED);
  // One more digit would start another word, so the whole edit is refused and the previous "12"
  // stays.
  const auto tooLong = FilterCodeEdit("12", fits + "1", 3, 3, Parse);
  EXPECT_EQ(tooLong.outcome, EDIT_REFUSED_LENGTH);
  EXPECT_EQ(tooLong.shown, "12");
}

TEST(CodeEdit, HexPairsDigitsAndTextCommand) {
  struct Pair {
    const char* previous;
    const char* typed;
    long sel;
    int outcome;
    const char* shown;
    long want;
  };
  // Grouped by two here, and lower-case hexadecimal digits are accepted and raised, so "0d0"
  // becomes "0D 0" with the caret moved from 3 to 4.
  for (const Pair& c : {Pair{"0D", "0d0", 3, EDIT_ACCEPTED, "0D 0", 4},
                        Pair{"0D", "0DG", 3, EDIT_REFUSED_CHARACTER, "0D", 2},
                        Pair{"0D 0A", "0D 0A1", 6, EDIT_ACCEPTED, "0D 0A 1", 7}}) {
    SCOPED_TRACE(c.typed);
    const auto r = FilterHexPairs(c.previous, c.typed, c.sel, c.sel);
    EXPECT_EQ(r.outcome, c.outcome);
    EXPECT_EQ(r.shown, c.shown);
    EXPECT_EQ(r.selStart, c.want);
  }
  struct Digits {
    const char* typed;
    long caret;
    const char* shown;
    long want;
  };
  // Typing "1" then "2" must give "12" with the caret after the 2.
  for (const Digits& c : {Digits{"1", 1, "1", 1}, Digits{"12", 2, "12", 2},
                          Digits{"1a2", 2, "12", 1}, Digits{"1a2", 3, "12", 2},
                          Digits{"-.x9", 4, "-.9", 3}}) {
    SCOPED_TRACE(c.typed);
    const auto r = FilterDigits(c.typed, c.caret);
    EXPECT_EQ(r.shown, c.shown);
    EXPECT_EQ(r.selStart, c.want);
  }
  // The non-ASCII character goes and the carriage return stays; the caret moves back by the one
  // character dropped before it.
  const auto text = FilterTextCommand("PW\xe9ON\r", 4);
  EXPECT_EQ(text.shown, "PWON\r");
  EXPECT_EQ(text.selStart, 3);
}

TEST(Clamps, DurationDelayRepeat) {
  struct Seconds {
    const char* text;
    double want;
  };
  // The range is 0.01 to 10 seconds, rounded to hundredths: 0.126 becomes 0.13.
  for (const Seconds& c : {Seconds{"", 0.01}, Seconds{".", 0.01}, Seconds{"0", 0.01},
                           Seconds{"12", 10.0}, Seconds{"2.5", 2.5}, Seconds{"0.126", 0.13}}) {
    SCOPED_TRACE(c.text);
    EXPECT_DOUBLE_EQ(DurationSecondsOnLeave(c.text), c.want);
  }
  // Macro delays run from 0.1 to 32 seconds, and text without a number gives the lower end.
  for (const Seconds& c : {Seconds{"40", 32.0}, Seconds{"0.05", 0.1}, Seconds{"", 0.1},
                           Seconds{".", 0.1}, Seconds{"1.5", 1.5}}) {
    SCOPED_TRACE(c.text);
    EXPECT_DOUBLE_EQ(MacroDelaySecondsOnLeave(c.text), c.want);
  }
  EXPECT_EQ(FormatSeconds(32.0), "32.00");
  // Without a generic delay the macro starts at 500 ms, not at the field's minimum.
  EXPECT_DOUBLE_EQ(MacroDelayFromGeneric(""), 500.0);
  EXPECT_DOUBLE_EQ(MacroDelayFromGeneric("1.2"), 1200.0);
  EXPECT_DOUBLE_EQ(MacroDelayFromGeneric("99"), 32000.0);
  // One spin step is 10 ms, so 500 ms is position 50; position 5 would be 50 ms and is raised to
  // 100.
  EXPECT_EQ(MacroDelaySpinPosition(500), 50);
  EXPECT_DOUBLE_EQ(MacroDelayFromSpin(3200), 32000.0);
  EXPECT_DOUBLE_EQ(MacroDelayFromSpin(5), 100.0);
  // Repeats are kept within 1 and 100, and the delays below within 0 and 500.
  for (auto [text, want] : {std::pair{"", 1}, {".", 1}, {"0", 1}, {"250", 100}, {"7", 7}})
    EXPECT_EQ(Rs232RepeatOnLeave(text), want) << text;
  for (auto [text, want] : {std::pair{"", 0}, {".", 0}, {"900", 500}, {"-3", 0}, {"120", 120}})
    EXPECT_EQ(Rs232DelayOnLeave(text), want) << text;
}

// Text that holds no finite number ("nan", "inf", a hexadecimal form or an
// overflow) gives each field's value for no number and never leaves its
// range.
TEST(NumberEdits, NonFiniteTextStaysInRange) {
  // The C library's number parsing accepts most of these forms, and comparisons with NaN are
  // false, so a plain minimum and maximum check could let one through. "0x1p4" would be 16 but
  // counts as no number here.
  for (const char* text : {"nan", "NAN", "-nan", "inf", "-infinity", "0x1p4", "1e999", "nan(1)"}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(Rs232RepeatOnLeave(text), 1);
    EXPECT_EQ(Rs232DelayOnLeave(text), 0);
    EXPECT_DOUBLE_EQ(DurationSecondsOnLeave(text), 0.01);
    EXPECT_DOUBLE_EQ(MacroDelaySecondsOnLeave(text), 0.1);
    // The 5 passed in is not used as a fallback: text without a number gives 0.
    EXPECT_DOUBLE_EQ(ParseSeconds(text, 5), 0.0);
  }
}

}  // namespace
