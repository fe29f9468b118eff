// Number formats ("##0", "##0.0", "##.0"), leading-number parsing and the user's locale.
#ifndef EQCHARTS_PLATFORM_RUNTIME_NUMBER_FORMAT_H
#define EQCHARTS_PLATFORM_RUNTIME_NUMBER_FORMAT_H

#include <string>
#include <string_view>

namespace eq::rt {

/// Formats a number with a digit pattern such as "##0", "##0.0" or "##.0":
/// '0' is a required digit, '#' an optional one, '.' the decimal separator.
/// Rounds half away from zero to the pattern's decimals, on the number's
/// shortest decimal text (0.125 with two decimals is "0.13"); optional decimals
/// drop trailing zeros. Integer digits beyond the pattern are all shown; a
/// negative number gets a leading '-' unless it shows as zero. The separator is
/// the user's (userDecimalSeparator()). NaN and infinities format as "NaN",
/// "Infinity", "-Infinity". A pattern with other characters raises
/// RuntimeError(InvalidProcedureCall).
std::string formatNumber(double value, std::string_view pattern);
/// The same with an explicit decimal separator (UTF-8).
std::string formatNumber(double value, std::string_view pattern, std::string_view decimalSeparator);
/// A single-precision value rounds on its own shortest decimal text, so 85.35f
/// shows as 85.4 with "##0.0" (its double widening, 85.3499984..., would show 85.3).
std::string formatNumber(float value, std::string_view pattern);
std::string formatNumber(float value, std::string_view pattern, std::string_view decimalSeparator);

/// A count in messages, a comma between groups of three digits ("190,312"),
/// whatever the locale: the same text for every user and in every log.
std::string formatCount(unsigned long long count);

/// Decimal separator of the user's LC_NUMERIC locale (from LC_ALL, LC_NUMERIC,
/// LANG in that order), read without changing the process's global locale; "." when unknown.
std::string userDecimalSeparator();

/// The leading number of a text, period as decimal point: optional blanks,
/// sign, digits, fraction, exponent; the rest is ignored. 0 when there is none.
/// Independent of every locale. A number beyond the double range raises
/// RuntimeError(Overflow); one below it reads as 0.
double parseLeadingNumber(std::string_view text);

}  // namespace eq::rt

#endif
