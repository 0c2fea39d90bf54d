// NumericValue.cpp - exact numeric values and their range-checked conversions.
#include "platform/com/automation/NumericValue.h"

#include <cfloat>
#include <cmath>
#include <limits>

#include "platform/com/automation/DateText.h"

namespace kvcom {

namespace {

// Turns a numeric VARIANT or parsed text into a Numeric (an integer, a double, or an integer with
// a decimal scale) and writes that Numeric out under another type code or as text. numericOf and
// numericOfText produce it; storeNumeric then sends integer targets through integerIn, currency
// through rescaled and decimals through storeDecimal. A real bound for currency or DECIMAL first
// becomes decimal digits and then a scaled integer, so its last rounding and range checks run on
// Int128 values. The functions share no state.
constexpr int kMaxScale = 28;
constexpr int kMaxDigits = 38;                     // every such number fits an Int128
constexpr Int128 kDecimalLimit = Int128{1} << 96;  // DECIMAL magnitudes lie below it

// Exact up to exponent 38, since 10^38 is below 2^127; a larger exponent would overflow the
// Int128.
Int128 powerOfTen(int exponent) {
  Int128 power = 1;
  for (int i = 0; i < exponent; ++i) power *= 10;
  return power;
}

Numeric integerValue(Int128 value) {
  Numeric number;
  number.integer = value;
  return number;
}

Numeric scaledValue(Int128 value, int scale) {
  Numeric number;
  number.form = Numeric::Form::Scaled;
  number.integer = value;
  number.scale = scale;
  return number;
}

// `value` / 10^drop, rounded half to even.
Int128 divideRounded(Int128 value, int drop) {
  const Int128 divisor = powerOfTen(drop);
  Int128 quotient = value / divisor;
  const Int128 remainder = value % divisor;
  // The remainder has the sign of `value`, so its magnitude is doubled and compared with the
  // divisor: greater is past half, equal is a tie. With drop 1, 25 gives quotient 2 and a tie, and
  // stays 2 because 2 is even; 35 goes to 4.
  const Int128 twice = (remainder < 0 ? -remainder : remainder) * 2;
  // The step takes its sign from `value` because the quotient may already be 0: -7 with drop 1 has
  // quotient 0 and must become -1.
  if (twice > divisor || (twice == divisor && quotient % 2 != 0)) quotient += value < 0 ? -1 : 1;
  return quotient;
}

// Drops the last `count` digits of `digits`, rounding half to even.
void roundDigits(std::string& digits, size_t count) {
  // With more places to drop than digits, the value is under a tenth of the last kept unit and
  // rounds to 0, written as no digits. A count equal to the length goes on, since dropping the one
  // digit of 7 still rounds up to 1.
  if (count > digits.size()) {
    digits.clear();
    return;
  }
  const std::string dropped = digits.substr(digits.size() - count);
  digits.resize(digits.size() - count);
  // The digits after a leading 5 tell a tie from more than half: 50 is a tie, 501 is past half.
  const bool pastHalf =
      dropped[0] > '5' || (dropped[0] == '5' && dropped.find_first_not_of('0', 1) != std::string::npos);
  const bool half = dropped[0] == '5' && !pastHalf;
  const bool odd = !digits.empty() && (digits.back() - '0') % 2 != 0;
  if (!pastHalf && !(half && odd)) return;
  // The carry runs left through trailing nines, so 199 becomes 200. When all digits were 9, or
  // none are left, a new 1 goes in front.
  size_t i = digits.size();
  while (i > 0 && digits[i - 1] == '9') digits[--i] = '0';
  if (i == 0)
    digits.insert(digits.begin(), '1');
  else
    ++digits[i - 1];
}

// Works on its own copy of `number` and brings the exponent into -28 to 0, so that its negative
// can serve as the scale. Digits 125 with exponent -2 become integer 125 at scale 2.
HRESULT scaledOfText(NumberText number, Numeric* out) {
  if (number.exponent < -kMaxScale) {
    roundDigits(number.digits, static_cast<size_t>(-kMaxScale - number.exponent));
    number.exponent = -kMaxScale;
  }
  // Zero has no digits and leaves here; with a large positive exponent it would otherwise be taken
  // for an overflow.
  if (number.digits.empty()) {
    *out = integerValue(0);
    return S_OK;
  }
  if (number.exponent > 0) {
    // The length is checked before the zeros are appended, so a huge exponent is refused without
    // building a huge string. Digits 5 with exponent 3 become 5000 at scale 0.
    if (number.digits.size() + static_cast<size_t>(number.exponent) > kMaxDigits) return DISP_E_OVERFLOW;
    number.digits.append(static_cast<size_t>(number.exponent), '0');
    number.exponent = 0;
  }
  if (number.digits.size() > kMaxDigits) return DISP_E_OVERFLOW;
  Int128 value = 0;
  for (const char digit : number.digits) value = value * 10 + (digit - '0');
  *out = scaledValue(number.negative ? -value : value, -number.exponent);
  return S_OK;
}

// The value with `scale` decimals, or nothing when it does not fit an Int128.
std::optional<Int128> rescaled(const Numeric& number, int scale) {
  // Integers and reals are recast and passed back in, so the arithmetic after the switch deals
  // with the Scaled form alone.
  switch (number.form) {
    case Numeric::Form::Integer: return rescaled(scaledValue(number.integer, 0), scale);
    case Numeric::Form::Real: {
      if (!std::isfinite(number.real)) return std::nullopt;
      Numeric scaled;
      if (FAILED(scaledOfText(realDigits(number.real), &scaled))) return std::nullopt;
      return rescaled(scaled, scale);
    }
    case Numeric::Form::Scaled: break;
  }
  if (scale <= number.scale) return divideRounded(number.integer, number.scale - scale);
  const Int128 factor = powerOfTen(scale - number.scale);
  // The largest Int128 divided by the factor is the largest value that can be multiplied without
  // overflow, so the test comes before the product. From scale 0 to 4, 7 becomes 70000.
  const Int128 limit = std::numeric_limits<Int128>::max() / factor;
  if (number.integer > limit || number.integer < -limit) return std::nullopt;
  return number.integer * factor;
}

HRESULT integerIn(const Numeric& number, Int128 lowest, Int128 highest, Int128* out) {
  // A true VT_BOOL has the value -1, which the range check would refuse for an unsigned target. A
  // lowest bound of 0 marks such a target and selects its top value, 255 for VT_UI1; signed
  // targets go on and store -1.
  if (number.allOnes && lowest == 0) {
    *out = highest;
    return S_OK;
  }
  std::optional<Int128> value;
  if (number.form == Numeric::Form::Real) {
    // Beyond 2^100 no integer type can hold it; below, rounding and the check are exact.
    const double rounded = std::nearbyint(number.real);
    // A NaN, an infinity or a huge real leaves `value` empty, which the range test below turns
    // into an overflow. The bound also keeps the cast within what an Int128 can represent.
    if (std::isfinite(rounded) && std::fabs(rounded) < 0x1p100) value = static_cast<Int128>(rounded);
  } else {
    value = rescaled(number, 0);
  }
  if (!value || *value < lowest || *value > highest) return DISP_E_OVERFLOW;
  *out = *value;
  return S_OK;
}

template <class T>
HRESULT storeInteger(const Numeric& number, T* field) {
  Int128 value;
  // The limits come from the field's own type, so the cast after a success loses nothing. A
  // failure leaves the field as it was.
  const HRESULT hr = integerIn(number, std::numeric_limits<T>::min(), std::numeric_limits<T>::max(), &value);
  if (SUCCEEDED(hr)) *field = static_cast<T>(value);
  return hr;
}

HRESULT storeDecimal(const Numeric& number, DECIMAL* out) {
  Numeric scaled = number;
  // A real is replaced by its decimal digits here; the other forms are used as they are, an
  // integer counting as scale 0.
  if (number.form == Numeric::Form::Real &&
      (!std::isfinite(number.real) || FAILED(scaledOfText(realDigits(number.real), &scaled))))
    return DISP_E_OVERFLOW;
  Int128 value = scaled.integer;
  int scale = scaled.form == Numeric::Form::Scaled ? scaled.scale : 0;
  for (; scale > 0 && (value >= kDecimalLimit || value <= -kDecimalLimit); --scale) value = divideRounded(value, 1);
  // At scale 0 there are no decimals left to give up, so a magnitude still at 2^96 or more is an
  // overflow.
  if (value >= kDecimalLimit || value <= -kDecimalLimit) return DISP_E_OVERFLOW;
  const Int128 magnitude = value < 0 ? -value : value;
  *out = DECIMAL{};
  out->scale = static_cast<BYTE>(scale);
  out->sign = value < 0 ? DECIMAL_NEG : 0;
  // The magnitude is below 2^96, so bits 64 to 95 fit Hi32, and the cast for Lo64 keeps the low 64
  // bits.
  out->Hi32 = static_cast<ULONG>(magnitude >> 64);
  out->Lo64 = static_cast<ULONGLONG>(magnitude);
  return S_OK;
}

bool isZero(const Numeric& number) {
  // Negative zero counts as zero, while a NaN compares unequal to 0 and so counts as nonzero.
  return number.form == Numeric::Form::Real ? number.real == 0 : number.integer == 0;
}

}  // namespace

std::optional<Numeric> numericOf(const VARIANT& value) {
  switch (value.vt) {
    case VT_EMPTY: return integerValue(0);
    case VT_BOOL: {
      Numeric number = integerValue(value.boolVal != VARIANT_FALSE ? -1 : 0);
      number.allOnes = value.boolVal != VARIANT_FALSE;
      return number;
    }
    case VT_I1: return integerValue(value.cVal);
    case VT_UI1: return integerValue(value.bVal);
    case VT_I2: return integerValue(value.iVal);
    case VT_UI2: return integerValue(value.uiVal);
    case VT_I4: return integerValue(value.lVal);
    case VT_UI4: return integerValue(value.ulVal);
    case VT_INT: return integerValue(value.intVal);
    case VT_UINT: return integerValue(value.uintVal);
    case VT_I8: return integerValue(value.llVal);
    case VT_UI8: return integerValue(value.ullVal);
    case VT_R4:
    case VT_R8:
    case VT_DATE: {
      Numeric number;
      number.form = Numeric::Form::Real;
      number.single = value.vt == VT_R4;
      number.real = value.vt == VT_R4 ? value.fltVal : value.dblVal;
      return number;
    }
    // Currency is a 64-bit count of ten-thousandths: 12345 reads as 1.2345.
    case VT_CY: return scaledValue(value.cyVal.int64, 4);
    case VT_DECIMAL: {
      const Int128 magnitude = Int128{value.decVal.Hi32} << 64 | value.decVal.Lo64;
      return scaledValue(value.decVal.sign == DECIMAL_NEG ? -magnitude : magnitude, value.decVal.scale);
    }
    // By-reference codes are not followed; like strings, they end here and yield nothing.
    default: return std::nullopt;
  }
}

HRESULT numericOfText(const NumberText& number, VARTYPE vt, Numeric* out) {
  // Real targets go straight from the digits to a double. The 28-decimal limit of scaledOfText
  // would turn 1e-40 into 0.
  if (vt != VT_R4 && vt != VT_R8 && vt != VT_DATE) return scaledOfText(number, out);
  const std::optional<double> real = nearestDouble(number);
  if (!real) return DISP_E_OVERFLOW;
  *out = Numeric{};
  out->form = Numeric::Form::Real;
  out->real = *real;
  return S_OK;
}

double numericToDouble(const Numeric& number) {
  switch (number.form) {
    case Numeric::Form::Integer: return static_cast<double>(number.integer);
    case Numeric::Form::Real: return number.real;
    case Numeric::Form::Scaled: break;
  }
  // Going through decimal text leaves the rounding to one step; converting the integer to double
  // and then dividing by a power of ten could round twice.
  NumberText text;
  text.negative = number.integer < 0;
  text.digits = number.integer == 0 ? std::string() : decimalDigits(text.negative ? -number.integer : number.integer);
  text.exponent = -number.scale;
  return nearestDouble(text).value_or(0);
}

HRESULT storeNumeric(const Numeric& number, VARTYPE vt, VARIANT* out) {
  HRESULT hr = S_OK;
  switch (vt) {
    case VT_I1: hr = storeInteger(number, &out->cVal); break;
    case VT_UI1: hr = storeInteger(number, &out->bVal); break;
    case VT_I2: hr = storeInteger(number, &out->iVal); break;
    case VT_UI2: hr = storeInteger(number, &out->uiVal); break;
    case VT_I4: hr = storeInteger(number, &out->lVal); break;
    case VT_UI4: hr = storeInteger(number, &out->ulVal); break;
    case VT_INT: hr = storeInteger(number, &out->intVal); break;
    case VT_UINT: hr = storeInteger(number, &out->uintVal); break;
    case VT_I8: hr = storeInteger(number, &out->llVal); break;
    case VT_UI8: hr = storeInteger(number, &out->ullVal); break;
    case VT_R4: {
      const double value = numericToDouble(number);
      // Infinities and NaN pass on to the float; a finite value too large for it is an overflow.
      if (std::isfinite(value) && std::fabs(value) > FLT_MAX) return DISP_E_OVERFLOW;
      out->fltVal = static_cast<float>(value);
      break;
    }
    case VT_R8: out->dblVal = numericToDouble(number); break;
    case VT_DATE: {
      const double value = numericToDouble(number);
      if (!dateInRange(value)) return DISP_E_OVERFLOW;
      out->date = value;
      break;
    }
    case VT_CY: {
      // Currency keeps four decimals: a scaled 1.23455 is a tie on an odd digit and becomes 12346.
      const std::optional<Int128> value = rescaled(number, 4);
      if (!value || *value > std::numeric_limits<LONGLONG>::max() || *value < std::numeric_limits<LONGLONG>::min())
        return DISP_E_OVERFLOW;
      out->cyVal.int64 = static_cast<LONGLONG>(*value);
      break;
    }
    case VT_DECIMAL: hr = storeDecimal(number, &out->decVal); break;
    // The value is not rounded first, so 0.4 is true although an integer target would store it as
    // 0.
    case VT_BOOL: out->boolVal = isZero(number) ? VARIANT_FALSE : VARIANT_TRUE; break;
    default: return DISP_E_TYPEMISMATCH;
  }
  // The type code is written last because a DECIMAL covers the whole record, vt included, and
  // storeDecimal's assignment would wipe a code set earlier. A failed conversion leaves vt alone.
  if (SUCCEEDED(hr)) out->vt = vt;
  return hr;
}

std::u16string numericText(const Numeric& number) {
  // A true VT_BOOL comes out as -1, since allOnes plays no part in the text.
  switch (number.form) {
    case Numeric::Form::Integer: return formatScaled(number.integer, 0);
    case Numeric::Form::Real: return formatReal(number.real, number.single);
    case Numeric::Form::Scaled: break;
  }
  return formatScaled(number.integer, number.scale);
}

}  // namespace kvcom
