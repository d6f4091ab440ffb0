/*
 * Turns typed text into numbers without looking at the locale; text that does not fit gives an
 * empty optional. For decimals, ScanNumber measures how much of the text is a number and Convert
 * turns just that part into a double. The scan admits only signs, digits, a point and an exponent,
 * so from_chars never sees "nan" or "inf". The Leading readers ignore what follows the number,
 * while the Whole readers refuse it. Integers take their own route and do not pass through a
 * double, which would lose digits.
 */
#include "NumberText.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <string>
#include <system_error>

namespace numtext {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Length of the decimal number at the start of text (0: none).
std::size_t ScanNumber(std::string_view t) {
  // "1.5s" gives 3, ".5" and "5." give 2, while "-" and "." give 0 because no digit was counted.
  std::size_t i = 0;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
  std::size_t digits = 0;
  while (i < t.size() && IsDigit(t[i])) ++i, ++digits;
  if (i < t.size() && t[i] == '.') {
    ++i;
    while (i < t.size() && IsDigit(t[i])) ++i, ++digits;
  }
  if (digits == 0) return 0;
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    // The exponent belongs to the number only if a digit follows: "1e5" scans as 3 characters, but
    // "2em" as 1.
    std::size_t j = i + 1;
    if (j < t.size() && (t[j] == '+' || t[j] == '-')) ++j;
    if (j < t.size() && IsDigit(t[j])) {
      while (j < t.size() && IsDigit(t[j])) ++j;
      i = j;
    }
  }
  return i;
}

std::optional<double> Convert(std::string_view number) {
  // from_chars takes no leading '+' and never looks at the locale.
  if (!number.empty() && number[0] == '+') number.remove_prefix(1);
  double value = 0;
  const auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), value);
  if (ec == std::errc::result_out_of_range) {
    // Too small to hold is 0; too large is no number at all.
    const std::string text(number);
    // from_chars reports both cases with the same code, so the exponent's sign decides: "1e-999"
    // is 0 and "1e999" is nothing.
    const std::size_t e = text.find_first_of("eE");
    if (e != std::string::npos && e + 1 < text.size() && text[e + 1] == '-') return 0.0;
    return std::nullopt;
  }
  if (ec != std::errc() || end != number.data() + number.size() || !std::isfinite(value))
    return std::nullopt;
  return value;
}

std::string_view SkipBlanks(std::string_view t) {
  while (!t.empty() && IsBlank(t.front())) t.remove_prefix(1);
  return t;
}

}  // namespace

std::optional<double> LeadingNumber(std::string_view text) {
  text = SkipBlanks(text);
  const std::size_t n = ScanNumber(text);
  if (n == 0) return std::nullopt;
  return Convert(text.substr(0, n));
}

std::optional<double> WholeNumber(std::string_view text) {
  text = SkipBlanks(text);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  const std::size_t n = ScanNumber(text);
  // A scan that stops early means trailing text, so "1.5s" is refused here although LeadingNumber
  // reads it as 1.5.
  if (n == 0 || n != text.size()) return std::nullopt;
  return Convert(text);
}

std::optional<long long> LeadingInteger(std::string_view text) {
  text = SkipBlanks(text);
  bool negative = false;
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  if (text.empty() || !IsDigit(text[0])) return std::nullopt;
  unsigned long long value = 0;
  // The negative side reaches one further: LLONG_MIN is -2^63, while LLONG_MAX is 2^63 - 1.
  const unsigned long long limit =
      negative ? static_cast<unsigned long long>(LLONG_MAX) + 1 : LLONG_MAX;
  for (char c : text) {
    if (!IsDigit(c)) break;
    const unsigned digit = static_cast<unsigned>(c - '0');
    // Tested before multiplying, so nothing wraps. At 922337203685477580 a digit 7 still fits and
    // gives LLONG_MAX exactly; a digit 8 goes to the limit. Once there, value stays there for the
    // remaining digits.
    value = value > (limit - digit) / 10 ? limit : value * 10 + digit;
  }
  // 2^63 has no positive long long to negate, so that one value is returned as LLONG_MIN directly.
  if (negative) return value > static_cast<unsigned long long>(LLONG_MAX) ? LLONG_MIN
                                                                          : -static_cast<long long>(value);
  return static_cast<long long>(value);
}

std::optional<long long> WholeInteger(std::string_view text, long long low, long long high) {
  text = SkipBlanks(text);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  if (!text.empty() && text[0] == '+') text.remove_prefix(1);
  long long value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // A value too large for long long is refused here, not held at the end as in LeadingInteger.
  // "12.7" is refused because reading stops at the point.
  if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  if (value < low || value > high) return std::nullopt;
  return value;
}

int ClampToInt(double value, double low, double high) {
  // NaN and both infinities become low, as a NaN has no order for clamp and cannot be cast to int.
  if (!std::isfinite(value)) value = low;
  // low must not exceed high, and both must fit an int, or the cast is undefined. The fraction is
  // cut off: 2.9 gives 2.
  return static_cast<int>(std::clamp(value, low, high));
}

}  // namespace numtext
