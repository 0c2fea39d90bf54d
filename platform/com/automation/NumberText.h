// NumberText.h - numbers as automation writes and reads them in text: the invariant English
// notation ("." before the decimals, "," between thousands, "E" before an exponent).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kvcom {

using Int128 = __int128;

// A decimal number read from text: (negative ? -1 : 1) * digits * 10^exponent. `digits` has no
// leading zeros; it is empty for zero.
struct NumberText {
  bool negative = false;
  std::string digits;
  int exponent = 0;
};

// Reads blanks, an optional sign, digits (with "," between digits of the integer part), an
// optional "." and decimals, an optional exponent ("E" or "e", a sign, digits), blanks. Rejects
// (nothing) any other character, a text without digits before the exponent, and an exponent
// without digits. Exponents beyond +-99999 are held at that bound.
std::optional<NumberText> parseNumberText(std::u16string_view text);

// A finite `value` rounded to 15 significant digits, without trailing zeros.
NumberText realDigits(double value);
// The double nearest to `number`; nothing when its magnitude is beyond the double range.
std::optional<double> nearestDouble(const NumberText& number);

// The shortest text of up to 15 (`single`: 7) significant digits that reads back as the value:
// "0.1", "-2.5", "1E+20", "1E-05"; zero is "0".
std::u16string formatReal(double value, bool single);
// `value` / 10^scale in plain decimals without trailing zeros: "12.5", "-0.25", "300".
std::u16string formatScaled(Int128 value, int scale);
// The decimal digits of `magnitude` (at least "0").
std::string decimalDigits(Int128 magnitude);

}  // namespace kvcom
