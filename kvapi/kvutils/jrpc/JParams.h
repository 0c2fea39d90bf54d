// JParams.h - the named values of one RPC request or answer, with typed access.
//
// A server handler receives its arguments as a JParams and fills another as its answer; a
// client gets each answer as a new JParams. Entries are kept in byte-wise unsigned order of
// their names (a prefix sorts first, "_" after the digits), which is the order of the text form.
// A name may be present without a value after the values were transferred away; it is then
// listed but reported missing.
//
// Getters take a `required` flag: a missing name throws JRPCMissingParameterError (the name as
// text) when required and returns false, leaving the out place untouched, when not. A value that
// does not convert throws JRPCTypeMismatchError (JVariant.h gives the conversions), also leaving
// the out place untouched.
//
// Ownership: a JParams owns its JVariants. Texts and blocks returned as new copies belong to the
// caller, who frees them with delete[].
// Thread safety: none; one thread at a time uses a given object.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "kvapi/kvutils/jrpc/JVariant.h"

class JParams {
 public:
  JParams();
  // Transfer: the target is cleared and takes every value of `source` under the same names;
  // `source` keeps its names, each without a value.
  JParams(JParams&& source) noexcept;
  JParams& operator=(JParams&& source) noexcept;
  JParams(const JParams&) = delete;
  JParams& operator=(const JParams&) = delete;
  virtual ~JParams();

  void clear();
  // Takes `variant` over, sets its next link to none and stores it under its name (a JVariant
  // without a name under the empty name), deleting the value held under that name before.
  // REQUIRES: `variant` is not null and was allocated with new.
  void add(JVariant* variant);
  // Adds a copy of each value of `other`, replacing same names; names without a value are skipped.
  void addAll(const JParams& other);

  void setDouble(std::string_view name, double value);
  void setInt64(std::string_view name, int64_t value);
  void setBool(std::string_view name, bool value);
  void setString(std::string_view name, std::string_view text);
  void setBinary(std::string_view name, const uint8_t* bytes, uint32_t length);

  // The value of `name`; null when missing and not required.
  const JVariant* find(std::string_view name, bool required) const;

  bool getDouble(std::string_view name, double& out, bool required) const;
  bool getInt32(std::string_view name, int32_t& out, bool required) const;
  bool getInt64(std::string_view name, int64_t& out, bool required) const;
  // `out` receives a new zero-terminated copy.
  bool getString(std::string_view name, char*& out, bool required) const;
  bool getStdString(std::string_view name, std::string& out, bool required) const;
  bool getBool(std::string_view name, bool& out, bool required) const;
  // `out` receives a new copy of the bytes and `length` (optional) their count.
  bool getBinary(std::string_view name, uint8_t*& out, uint32_t* length, bool required) const;

  // Every name in order, those without a value included.
  std::vector<std::string> getNames() const;
  // Each name and the type code of its value (0 without a value).
  std::map<std::string, uint32_t> getTypes() const;

  // Reads a parameter list (ParamListReader.h) after optional blanks and adds each value in
  // order, so that a repeated name keeps its last value. At the end of the text or at ")" after
  // the blanks nothing is added. Returns the characters consumed, blanks included. A syntax
  // error is logged as "Exception CATCH" and thrown on as JRPCProtocolError; nothing is added.
  size_t parse(const char* text);
  // Upper bound of serialise, to size its buffer.
  size_t serialisedLength() const;
  // Writes each value in order, `separator` and a blank between two (the protocol uses ',');
  // names without a value and values of type 0 are left out. No terminator is written.
  size_t serialise(char* buffer, char separator) const;
  void toString(std::string& out, char separator) const;

 private:
  std::map<std::string, std::unique_ptr<JVariant>, std::less<>> entries;
};
