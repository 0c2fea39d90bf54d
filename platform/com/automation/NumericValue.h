// NumericValue.h - the value of a numeric VARIANT, held exactly, and its conversion to each
// numeric type code with the range checks of automation.
//
// Integers convert exactly; reals and scaled values round half to even where the target has
// fewer decimals; a value beyond the target's range is DISP_E_OVERFLOW.
#pragma once

#include <optional>
#include <string>

#include "platform/com/automation/NumberText.h"
#include "platform/com/automation/variant.h"

namespace kvcom {

struct Numeric {
  enum class Form { Integer, Real, Scaled };
  Form form = Form::Integer;
  Int128 integer = 0;    // Integer: the value; Scaled: the value times 10^scale
  int scale = 0;         // Scaled: 0 to 28
  double real = 0;       // Real
  bool single = false;   // Real held as VT_R4: written with 7 digits
  bool allOnes = false;  // VT_BOOL true: an unsigned target gets every bit set
};

// The value of VT_EMPTY (0), VT_BOOL, the integer types, VT_R4, VT_R8, VT_DATE (its day
// number), VT_CY and VT_DECIMAL; nothing for any other type.
std::optional<Numeric> numericOf(const VARIANT& value);
// The value of a number read from text, for target `vt`: a real for VT_R4, VT_R8 and VT_DATE,
// a scaled value (28 decimals at most) otherwise. DISP_E_OVERFLOW when it cannot be held.
HRESULT numericOfText(const NumberText& number, VARTYPE vt, Numeric* out);

// Stores `number` as `vt` (a numeric type, VT_BOOL or VT_DATE) into `out`; DISP_E_OVERFLOW when
// it is out of range (a date must lie in the years 100 to 9999).
HRESULT storeNumeric(const Numeric& number, VARTYPE vt, VARIANT* out);
// The text of `number`: integers in decimal, reals as formatReal, scaled values in decimals.
std::u16string numericText(const Numeric& number);
// The value as a double (nearest).
double numericToDouble(const Numeric& number);

}  // namespace kvcom
