// JVariant.h - one named, typed RPC value, and the link that chains values into a list.
//
// Every RPC argument and answer value is a JVariant: a name, a type code and the value. Callers
// build request lists as chains, from the tail toward the head:
//   JVariant port = JVariant::fromInt32("port", 31337);
//   JVariant on = JVariant::fromBool("enabled", true);
//   on.link(port);                        // port -> on
// JParams (JParams.h) holds values by name; the text form of a chain is written by
// ParamListWriter.h and read by ParamListReader.h.
//
// Ownership: a JVariant owns its name, text and byte block. The next link does not own its
// target. Texts and blocks returned as new copies belong to the caller, who frees them with
// delete[].
// Thread safety: none; one thread at a time uses a given object.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class JVariant {
 public:
  // Type codes; also the "wanted" and "actual" numbers of JRPCTypeMismatchError.
  static constexpr uint32_t kNone = 0;
  static constexpr uint32_t kBinary = 1;
  static constexpr uint32_t kBool = 2;
  static constexpr uint32_t kInteger = 3;
  static constexpr uint32_t kDouble = 4;
  static constexpr uint32_t kString = 5;

  // No name, type 0, no next.
  JVariant();
  // Each factory copies the name and sets the next link to `next`.
  static JVariant fromDouble(std::string_view name, double value, JVariant* next = nullptr);
  // The text is kept up to its first zero byte, as every reader of the value sees it.
  static JVariant fromString(std::string_view name, std::string text, JVariant* next = nullptr);
  static JVariant fromBinary(std::string_view name, const uint8_t* bytes, uint32_t length, JVariant* next = nullptr);
  static JVariant fromBool(std::string_view name, bool value, JVariant* next = nullptr);
  static JVariant fromInt64(std::string_view name, int64_t value, JVariant* next = nullptr);
  // Type 3, the value sign-extended.
  static JVariant fromInt32(std::string_view name, int32_t value, JVariant* next = nullptr);

  // Deep copies of name, type and value; the next link is copied unchanged. A source without a
  // name yields an empty JVariant.
  JVariant(const JVariant& other);
  JVariant& operator=(const JVariant& other);
  // Transfers name, value and next link; the source is left empty.
  JVariant(JVariant&& other) noexcept;
  JVariant& operator=(JVariant&& other) noexcept;
  // The following JVariant of a chain is not touched.
  ~JVariant() = default;

  // Sets `other`'s next link to this JVariant and returns `other`.
  JVariant& link(JVariant& other);
  // No name, type 0, no next.
  void reset();

  // Null when there is no name.
  const char* getName() const;
  uint32_t getType() const { return type; }
  JVariant* getNext() const { return next; }

  // Conversions. Each throws JRPCTypeMismatchError (name, wanted type, stored type) when the
  // stored value does not convert:
  // - toBool: integer or double not zero; the texts "true", "True", "TRUE", "on", "On", "ON",
  //   "1" and "false", "False", "FALSE", "off", "Off", "OFF", "0" exactly; no binary.
  // - toInt32, toInt64: booleans give 0 or 1; toInt32 keeps the low 32 bits of an integer;
  //   doubles are truncated toward zero and saturate at the type's limits (NaN gives 0); a text
  //   converts when a decimal number can be read at its start after white space ("12abc" is
  //   12), saturating at the 64-bit limits, then for toInt32 its low 32 bits; no binary.
  // - toDouble: booleans give 1.0 or 0.0; a text converts when a number can be read at its
  //   start after white space; no binary.
  // - toText, toStdString: "true"/"false", "%I64d", "%g" (six significant digits), the text; no
  //   binary.
  // - toBinary: binary blocks only; `length` (optional) receives the byte count.
  bool toBool() const;
  int32_t toInt32() const;
  int64_t toInt64() const;
  double toDouble() const;
  char* toText() const;
  void toStdString(std::string& out) const;
  uint8_t* toBinary(uint32_t* length) const;

  // The value itself. REQUIRES: the matching type.
  bool boolValue() const { return boolean; }
  int64_t integerValue() const { return integer; }
  double doubleValue() const { return real; }
  const std::string& textValue() const { return text; }
  const std::vector<uint8_t>& binaryValue() const { return bytes; }

  // Text form of this JVariant and those that follow it: ParamListWriter.h. `buffer` must hold
  // serialisedLength() characters; no terminator is written.
  size_t serialise(char* buffer) const;
  size_t serialisedLength() const;
  void toString(std::string& out) const;
  // Reads a parameter list into a chain that starts at `first`: ParamListReader.h.
  static size_t parseList(JVariant& first, const char* text);

 private:
  friend class JParams;  // cuts the next link of the values it stores

  // An empty value of `type` with a copy of `name`.
  static JVariant named(std::string_view name, uint32_t type, JVariant* next);
  [[noreturn]] void throwMismatch(uint32_t wanted) const;

  std::optional<std::string> name;
  std::vector<uint8_t> bytes;  // type 1
  bool boolean = false;        // type 2
  int64_t integer = 0;         // type 3
  double real = 0.0;           // type 4
  std::string text;            // type 5
  uint32_t type = kNone;
  JVariant* next = nullptr;
};
