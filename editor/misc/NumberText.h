// The one reader of numbers typed into the editor's fields. It reads plain
// decimal numbers only: "nan", "inf", hexadecimal forms and values too large
// for a double are no numbers, so no field can take a value outside its
// range through them.
#pragma once

#include <optional>
#include <string_view>

namespace numtext {

// The decimal number at the start of the text after blanks (sign, digits,
// point, exponent), as the fields have always read it: "1.5s" is 1.5.
// Nothing when the text starts with no digit or the value is not finite.
std::optional<double> LeadingNumber(std::string_view text);

// The whole text, blanks around allowed, as one finite decimal number.
std::optional<double> WholeNumber(std::string_view text);

// The whole number at the start of the text after blanks ("12.7" is 12);
// a value beyond the range of long long is held at its end. Nothing when
// the text starts with no digit.
std::optional<long long> LeadingInteger(std::string_view text);

// The whole text as a whole number in [low, high]; nothing otherwise.
std::optional<long long> WholeInteger(std::string_view text, long long low, long long high);

// A value read from a field clamped into [low, high] and cast to int
// safely: callers hand it only finite numbers.
int ClampToInt(double value, double low, double high);

}  // namespace numtext
