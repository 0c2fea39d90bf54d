// JRPCDeserialisation.h - reads the members of JRPCObjects back from named RPC values.
//
// Each reader looks up the current prefix followed by the member name in the source JParams
// with the getter of its type (JParams.h gives the conversions) and narrows the result to the
// target's width: 8- and 16-bit targets keep the low bits of a 32-bit reading, 32-bit targets
// the low 32 bits of a 64-bit reading. A reader returns whether the value was found; a missing
// value throws JRPCMissingParameterError when required and otherwise leaves the target as it
// was; a value that does not convert throws JRPCTypeMismatchError. readObject extends the prefix
// as JRPCSerialisation::writeObject does.
//
// The source comes from a peer. Objects nest at most kMaxNesting deep: a deeper readObject
// throws JDeserialisationError, so a recursive type cannot exhaust the stack however the values
// are named.
//
// Ownership: an owned source is deleted with this object and by reset.
// Thread safety: every operation holds the object's re-entrant mutex for its whole run, nested
// reads included.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>

#include "kvapi/kvutils/base/JGenericError.h"
#include "kvapi/kvutils/core/JMutex.h"

class JParams;
class JRPCObject;

class JDeserialisationError : public JGenericError<unsigned, 0> {
 public:
  JDeserialisationError(const char* message, const char* function, const char* detail, const char* file, int line);
};

class JRPCDeserialisation {
 public:
  static constexpr int kMaxNesting = 128;

  // Parses `text` into an owned JParams; its syntax errors are thrown on (JParams::parse).
  // Raises JTextError "null pointer" for a null text.
  explicit JRPCDeserialisation(const char* text);
  // Reads from `source`, deleted with this object when `owned`. Raises JTextError "null pointer"
  // for a null source.
  JRPCDeserialisation(JParams* source, bool owned);
  virtual ~JRPCDeserialisation();
  JRPCDeserialisation(const JRPCDeserialisation&) = delete;
  JRPCDeserialisation& operator=(const JRPCDeserialisation&) = delete;

  // Deletes an owned source, empties the prefix and starts over with a new empty owned JParams.
  void reset();

  bool readBool(std::string_view member, bool& target, bool required);
  bool readUInt8(std::string_view member, uint8_t& target, bool required);
  bool readInt8(std::string_view member, int8_t& target, bool required);
  bool readUInt16(std::string_view member, uint16_t& target, bool required);
  bool readInt16(std::string_view member, int16_t& target, bool required);
  bool readUInt32(std::string_view member, uint32_t& target, bool required);
  bool readInt32(std::string_view member, int32_t& target, bool required);
  bool readInt64(std::string_view member, int64_t& target, bool required);
  bool readUInt64(std::string_view member, uint64_t& target, bool required);
  bool readDouble(std::string_view member, double& target, bool required);
  bool readStdString(std::string_view member, std::string& target, bool required);
  // Copies the text into `buffer`, cut to size - 1 characters and terminated. REQUIRES: size > 0.
  bool readString(std::string_view member, char* buffer, size_t size, bool required);
  // Sets *data to null and *size (optional) to 0, then hands over a new copy of the block
  // (freed with delete[]) and its size. Raises JTextError "null pointer" for a null `data`.
  bool readBlob(std::string_view member, uint8_t** data, uint32_t* size, bool required);
  // Reads the members of `object` under the extended prefix. A JDeserialisationError inside is
  // logged ("Exception CATCH"), the prefix restored, and the error thrown on when `rethrow`,
  // deleted otherwise (the result is then false). Other errors pass unchanged and leave the
  // prefix extended: the deserialisation is then to be abandoned. True when the read completes.
  bool readObject(std::string_view member, JRPCObject& object, bool rethrow);

  // The source's text with ", " between values.
  std::string rawText();

 private:
  std::string memberName(std::string_view member) const;
  template <class Wide, class Target>
  bool readNarrowed(std::string_view member, Target& target, bool required,
                    bool (JParams::*get)(std::string_view, Wide&, bool) const);

  JMutex mutex;
  std::string prefix;
  JParams* source;
  bool owned;
  int depth = 0;  // readObject calls in progress
};

// Writes deserialisation.rawText().
std::ostream& operator<<(std::ostream& out, JRPCDeserialisation& deserialisation);
