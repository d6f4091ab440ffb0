/*
 * Checks the reading of numbers from text in two strengths: a leading reading takes the number at
 * the start and ignores what follows, while a whole reading gives a value only if nothing but
 * spaces surrounds it. Both tests walk a table of texts through the two readings, with nullopt
 * where there is no number to give. The last checks cover bringing a double into the bounds of an
 * int.
 */
#include <gtest/gtest.h>

#include <climits>
#include <optional>

#include "misc/NumberText.h"

namespace {

TEST(NumberText, ReadsPlainDecimalNumbersOnly) {
  struct Case {
    const char* text;
    std::optional<double> leading, whole;
  };
  const Case cases[] = {
      {"1.5", 1.5, 1.5},
      {"  -2.25 ", -2.25, -2.25},
      {"+3", 3.0, 3.0},
      {".5", 0.5, 0.5},
      {"7.", 7.0, 7.0},
      {"1e3", 1000.0, 1000.0},
      {"2e", 2.0, std::nullopt},  // an exponent without digits is not read
      {"1.5s", 1.5, std::nullopt},
      {"1e-400", 0.0, 0.0},  // too small to hold is 0
      {"", std::nullopt, std::nullopt},
      {".", std::nullopt, std::nullopt},
      {"-", std::nullopt, std::nullopt},
      {"abc", std::nullopt, std::nullopt},
      {"nan", std::nullopt, std::nullopt},
      {"-NaN", std::nullopt, std::nullopt},
      {"inf", std::nullopt, std::nullopt},
      {"Infinity", std::nullopt, std::nullopt},
      {"1e999", std::nullopt, std::nullopt},
      {"-1e999", std::nullopt, std::nullopt},
      {"0x10", 0.0, std::nullopt},  // "0", then text
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(numtext::LeadingNumber(c.text), c.leading);
    EXPECT_EQ(numtext::WholeNumber(c.text), c.whole);
  }
}

TEST(NumberText, WholeNumbersInRange) {
  struct Case {
    const char* text;
    // The two readings treat a number that is too large differently: the leading one stops at the
    // limit of long long, the whole one, held to -50..50 below, gives nullopt and does not clamp.
    std::optional<long long> leading, whole;
  };
  const Case cases[] = {
      {"42", 42, 42},
      {" -7 ", -7, -7},
      {"+9", 9, 9},
      {"12.7", 12, std::nullopt},
      {"100", 100, std::nullopt},  // above the range of the whole reading
      {"99999999999999999999", LLONG_MAX, std::nullopt},
      {"-99999999999999999999", LLONG_MIN, std::nullopt},
      {"nan", std::nullopt, std::nullopt},
      {"", std::nullopt, std::nullopt},
      {"x1", std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(numtext::LeadingInteger(c.text), c.leading);
    EXPECT_EQ(numtext::WholeInteger(c.text, -50, 50), c.whole);
  }
  // Both values lie far outside int, so the bounds must be applied before the conversion: casting
  // 1e300 to int is undefined behaviour.
  EXPECT_EQ(numtext::ClampToInt(1e300, 1, 100), 100);
  EXPECT_EQ(numtext::ClampToInt(-1e300, 1, 100), 1);
}

}  // namespace
