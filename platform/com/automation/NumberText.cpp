// NumberText.cpp - reading and writing numbers in the invariant English notation.
#include "platform/com/automation/NumberText.h"

#include <charconv>
#include <cmath>
#include <system_error>

namespace kvcom {

namespace {

// Moves numbers between text, doubles and scaled integers. NumberText is the exact decimal form in
// the middle: parseNumberText and realDigits produce it, and nearestDouble turns it into a double.
// The formatting functions work straight from the value. This bound keeps the exponent sums within
// int.
constexpr int kExponentLimit = 99999;

bool isDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
bool isBlank(char16_t c) { return c == u' ' || c == u'\t'; }

std::u16string widen(std::string_view text) { return std::u16string(text.begin(), text.end()); }

}  // namespace

std::optional<NumberText> parseNumberText(std::u16string_view text) {
  size_t i = 0;
  // Reads past the end give a null character, which no test below accepts, so the scans need no
  // bounds checks.
  const auto at = [&](size_t k) { return k < text.size() ? text[k] : u'\0'; };
  while (isBlank(at(i))) ++i;
  NumberText number;
  if (at(i) == u'+' || at(i) == u'-') number.negative = at(i++) == u'-';
  std::string digits;
  int decimals = 0;
  bool sawDigit = false;
  for (;; ++i) {
    if (isDigit(at(i))) {
      digits += static_cast<char>(at(i));
      sawDigit = true;
    } else if (at(i) == u',' && sawDigit && isDigit(at(i + 1))) {
      continue;
    } else {
      break;
    }
  }
  if (at(i) == u'.') {
    for (++i; isDigit(at(i)); ++i) {
      digits += static_cast<char>(at(i));
      ++decimals;
      sawDigit = true;
    }
  }
  if (!sawDigit) return std::nullopt;
  int exponent = 0;
  if (at(i) == u'e' || at(i) == u'E') {
    ++i;
    bool negativeExponent = false;
    if (at(i) == u'+' || at(i) == u'-') negativeExponent = at(i++) == u'-';
    if (!isDigit(at(i))) return std::nullopt;
    // Clamping at each digit keeps a long exponent from overflowing.
    for (; isDigit(at(i)); ++i) exponent = std::min(kExponentLimit, exponent * 10 + (at(i) - u'0'));
    if (negativeExponent) exponent = -exponent;
  }
  while (isBlank(at(i))) ++i;
  if (i != text.size()) return std::nullopt;
  const size_t first = digits.find_first_not_of('0');
  number.digits = first == std::string::npos ? std::string() : digits.substr(first);
  // Each decimal read lowers the exponent by one: "1,250.50e3" gives digits 125050 and exponent 3
  // - 2 = 1, which is 1250500.
  number.exponent = number.digits.empty() ? 0 : exponent - decimals;
  return number;
}

NumberText realDigits(double value) {
  // Scientific form with 14 decimals always has one digit before the point, so the 15 digits sit
  // at fixed places.
  char buffer[32];
  const auto written =
      std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value), std::chars_format::scientific, 14);
  const std::string_view text(buffer, static_cast<size_t>(written.ptr - buffer));
  const size_t e = text.find('e');
  int exponent = 0;
  // from_chars does not accept a leading plus, so it is skipped; a minus is left for it to read.
  std::from_chars(text.data() + e + (text[e + 1] == '+' ? 2 : 1), text.data() + text.size(), exponent);
  std::string digits = std::string(text.substr(0, 1)) + std::string(text.substr(2, e - 2));
  NumberText number;
  number.negative = value < 0;
  if (digits.find_first_not_of('0') == std::string::npos) return number;
  const size_t last = digits.find_last_not_of('0');
  // 1250 is written as 1.25000000000000e+03. Dropping 12 trailing zeros leaves 125 with exponent 3
  // - 14 + 12 = 1.
  number.exponent = exponent - 14 + static_cast<int>(digits.size() - 1 - last);
  number.digits = digits.substr(0, last + 1);
  return number;
}

std::optional<double> nearestDouble(const NumberText& number) {
  if (number.digits.empty()) return 0.0;
  const std::string text = number.digits + "e" + std::to_string(number.exponent);
  double value = 0;
  const auto parsed = std::from_chars(text.data(), text.data() + text.size(), value);
  // The same error reports too large and too small. Digit count plus exponent gives the magnitude:
  // 1e400 returns nothing, 1e-400 becomes 0.
  if (parsed.ec == std::errc::result_out_of_range) {
    if (number.exponent + static_cast<int>(number.digits.size()) > 0) return std::nullopt;
    value = 0;  // below the smallest double
  }
  return number.negative ? -value : value;
}

std::u16string formatReal(double value, bool single) {
  // Also catches negative zero, which would otherwise print a sign.
  if (value == 0) return u"0";
  char buffer[32];
  const auto written =
      single ? std::to_chars(buffer, buffer + sizeof buffer, static_cast<float>(value), std::chars_format::general, 7)
             : std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 15);
  std::u16string text = widen(std::string_view(buffer, static_cast<size_t>(written.ptr - buffer)));
  for (char16_t& c : text)
    if (c == u'e') c = u'E';
  return text;
}

std::string decimalDigits(Int128 magnitude) {
  std::string digits;
  // The body runs once even for zero, giving "0". `magnitude` must not be negative, as its
  // remainders would be too.
  do {
    digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(magnitude % 10)));
    magnitude /= 10;
  } while (magnitude != 0);
  return digits;
}

std::u16string formatScaled(Int128 value, int scale) {
  std::string digits = decimalDigits(value < 0 ? -value : value);
  // Pads so that at least one digit stays before the point: -25 at scale 2 becomes "025", then
  // "-0.25".
  if (static_cast<int>(digits.size()) <= scale) digits.insert(0, static_cast<size_t>(scale) + 1 - digits.size(), '0');
  std::string whole = digits.substr(0, digits.size() - static_cast<size_t>(scale));
  std::string decimals = digits.substr(whole.size());
  while (!decimals.empty() && decimals.back() == '0') decimals.pop_back();
  std::string text = (value < 0 ? "-" : "") + whole;
  if (!decimals.empty()) text += "." + decimals;
  return widen(text);
}

}  // namespace kvcom
