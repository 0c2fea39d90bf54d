// JVariant.cpp - construction, copying and the typed conversions of one RPC value.
#include "kvapi/kvutils/jrpc/JVariant.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <utility>

#include "kvapi/kvutils/jrpc/JRPCError.h"
#include "kvapi/kvutils/jrpc/ParamListReader.h"
#include "kvapi/kvutils/jrpc/ParamListWriter.h"
#include "kvapi/kvutils/jrpc/RPCNumberText.h"

namespace {

// Holds one RPC value as a type code plus a separate field for each type, where the code tells
// which field counts. The factories start from an empty value and fill one field; the conversions
// switch on the code and end in throwMismatch when nothing fits. Whether a name is present marks a
// value as filled or empty, and copying relies on that. The text form is left to the parameter
// list reader and writer, which follow the next links.
struct BoolWord {
  const char* text;
  bool value;
};
constexpr BoolWord kBoolWords[] = {{"true", true}, {"True", true}, {"TRUE", true},   {"on", true},     {"On", true},
                                   {"ON", true},   {"1", true},    {"false", false}, {"False", false}, {"FALSE", false},
                                   {"off", false}, {"Off", false}, {"OFF", false},   {"0", false}};

// Truncates toward zero into [lowest, highest] of T; NaN gives 0.
template <class T>
T truncateSaturated(double value) {
  // NaN compares false with both limits, so without this test it would reach the cast, which is
  // undefined for it.
  if (std::isnan(value)) return 0;
  // Both limits are exact doubles: -2^k and 2^k (one above the highest value).
  constexpr double lowest = static_cast<double>(std::numeric_limits<T>::min());
  constexpr double aboveHighest = -lowest;
  // The test is against one above the highest value because 2^63 - 1 has no exact double. For
  // int32_t, 2147483647.5 passes both tests and truncates to 2147483647, while 2147483648.0
  // saturates here.
  if (value >= aboveHighest) return std::numeric_limits<T>::max();
  if (value <= lowest) return std::numeric_limits<T>::min();
  return static_cast<T>(value);
}

char* newText(std::string_view text) {
  char* copy = new char[text.size() + 1];
  std::memcpy(copy, text.data(), text.size());
  copy[text.size()] = '\0';
  return copy;
}

}  // namespace

JVariant::JVariant() = default;

JVariant JVariant::named(std::string_view name, uint32_t type, JVariant* next) {
  JVariant v;
  // An empty name still engages the optional, so a value named "" is copied like any other; only a
  // value with no name at all counts as empty.
  v.name.emplace(name);
  v.type = type;
  v.next = next;
  return v;
}

JVariant JVariant::fromDouble(std::string_view name, double value, JVariant* next) {
  JVariant v = named(name, kDouble, next);
  v.real = value;
  return v;
}

JVariant JVariant::fromString(std::string_view name, std::string text, JVariant* next) {
  JVariant v = named(name, kString, next);
  v.text = std::move(text);
  // Cuts at the first zero byte: five characters "ab", zero, "cd" become "ab", so the stored size
  // agrees with what strlen would give.
  v.text.resize(std::strlen(v.text.c_str()));
  return v;
}

JVariant JVariant::fromBinary(std::string_view name, const uint8_t* bytes, uint32_t length, JVariant* next) {
  JVariant v = named(name, kBinary, next);
  v.bytes.assign(bytes, bytes + length);
  return v;
}

JVariant JVariant::fromBool(std::string_view name, bool value, JVariant* next) {
  JVariant v = named(name, kBool, next);
  v.boolean = value;
  return v;
}

JVariant JVariant::fromInt64(std::string_view name, int64_t value, JVariant* next) {
  JVariant v = named(name, kInteger, next);
  v.integer = value;
  return v;
}

JVariant JVariant::fromInt32(std::string_view name, int32_t value, JVariant* next) {
  return fromInt64(name, value, next);
}

JVariant::JVariant(const JVariant& other) {
  // For a nameless source the member initialisers have already made the empty value.
  if (other.name) *this = other;
}

JVariant& JVariant::operator=(const JVariant& other) {
  // Needed because reset below would wipe the source of a self-assignment.
  if (this == &other) return *this;
  reset();
  if (!other.name) return *this;
  name = other.name;
  bytes = other.bytes;
  boolean = other.boolean;
  integer = other.integer;
  real = other.real;
  text = other.text;
  type = other.type;
  next = other.next;
  return *this;
}

JVariant::JVariant(JVariant&& other) noexcept { *this = std::move(other); }

JVariant& JVariant::operator=(JVariant&& other) noexcept {
  if (this == &other) return *this;
  name = std::move(other.name);
  bytes = std::move(other.bytes);
  boolean = other.boolean;
  integer = other.integer;
  real = other.real;
  text = std::move(other.text);
  type = other.type;
  next = other.next;
  // A moved-from optional stays engaged, so the source becomes nameless only through this reset.
  other.reset();
  return *this;
}

// Builds a chain from its tail: on.link(port).link(host) gives host -> port -> on. A next link
// that `other` already had is overwritten, and its target is not freed.
JVariant& JVariant::link(JVariant& other) {
  other.next = this;
  return other;
}

void JVariant::reset() {
  name.reset();
  bytes.clear();
  boolean = false;
  integer = 0;
  real = 0.0;
  text.clear();
  type = kNone;
  next = nullptr;
}

const char* JVariant::getName() const { return name ? name->c_str() : nullptr; }

// Thrown as a pointer, so handlers catch JError* and delete it. Being noreturn, it lets the
// conversions end here without a return value.
void JVariant::throwMismatch(uint32_t wanted) const {
  throw new JRPCTypeMismatchError(name ? name->c_str() : "", static_cast<int32_t>(wanted), static_cast<int32_t>(type),
                                  __FILE__, __LINE__);
}

bool JVariant::toBool() const {
  switch (type) {
    case kBool: return boolean;
    case kInteger: return integer != 0;
    case kDouble: return real != 0.0;
    case kString:
      for (const BoolWord& word : kBoolWords)
        if (text == word.text) return word.value;
      break;
  }
  throwMismatch(kBool);
}

int64_t JVariant::toInt64() const {
  switch (type) {
    case kBool: return boolean ? 1 : 0;
    case kInteger: return integer;
    case kDouble: return truncateSaturated<int64_t>(real);
    case kString: {
      char* end = nullptr;
      const long long value = std::strtoll(text.c_str(), &end, 10);
      // strtoll leaves end at the start when it reads no digits, which tells the text "0" from a
      // text such as "abc".
      if (end != text.c_str()) return value;
      break;
    }
  }
  throwMismatch(kInteger);
}

int32_t JVariant::toInt32() const {
  // Doubles skip toInt64 so that they saturate at the 32-bit limits: 3e9 gives 2147483647 here,
  // but keeping the low 32 bits of the 64-bit result would give -1294967296.
  if (type == kDouble) return truncateSaturated<int32_t>(real);
  return static_cast<int32_t>(toInt64());
}

double JVariant::toDouble() const {
  switch (type) {
    case kBool: return boolean ? 1.0 : 0.0;
    // Integers beyond 2^53 may be rounded: 9007199254740993 becomes 9007199254740992.
    case kInteger: return static_cast<double>(integer);
    case kDouble: return real;
    case kString: {
      char* end = nullptr;
      // Unlike toInt64, this reads fractions and exponents: "1e3" is 1000 here and 1 there.
      const double value = std::strtod(text.c_str(), &end);
      if (end != text.c_str()) return value;
      break;
    }
  }
  throwMismatch(kDouble);
}

void JVariant::toStdString(std::string& out) const {
  // One buffer serves both printers, so kDoubleTextSize must also be large enough for what
  // printInt64 writes.
  char number[kDoubleTextSize];
  switch (type) {
    case kBool: out = boolean ? "true" : "false"; return;
    case kInteger: out.assign(number, printInt64(integer, number)); return;
    case kDouble: out.assign(number, printDouble(real, number)); return;
    case kString: out = text; return;
  }
  throwMismatch(kString);
}

char* JVariant::toText() const {
  if (type == kString) return newText(text);
  std::string converted;
  toStdString(converted);
  return newText(converted);
}

uint8_t* JVariant::toBinary(uint32_t* length) const {
  if (type != kBinary) throwMismatch(kBinary);
  // An empty block still yields a non-null pointer that the caller must free.
  uint8_t* copy = new uint8_t[bytes.size()];
  if (!bytes.empty()) std::memcpy(copy, bytes.data(), bytes.size());
  if (length) *length = static_cast<uint32_t>(bytes.size());
  return copy;
}

size_t JVariant::serialise(char* buffer) const { return writeParamChain(*this, buffer); }

size_t JVariant::serialisedLength() const { return paramChainLength(*this); }

void JVariant::toString(std::string& out) const {
  // serialisedLength is an upper bound, so the string is sized to it, written, then cut to the
  // count serialise returns. A boolean true named "on" reserves 8 characters and keeps the 7 of
  // "on=true".
  out.resize(serialisedLength());
  out.resize(serialise(out.data()));
}

size_t JVariant::parseList(JVariant& first, const char* text) { return readParamList(first, text); }
