// JRPCSerialisation.h - writes the members of JRPCObjects as named RPC values.
//
// Each writer stores one value under the current prefix followed by the member name. In collect
// mode (no target) the values are kept here, one per name, in byte order of the names, for
// linkVar, copyVariants or rawText; in direct mode each goes straight into the target JParams
// and nothing is collected. writeObject extends the prefix by nestedPrefix (JRPCObject.h) while
// the object writes its members, and restores it when that completes. Integers of every width
// become 64-bit integers (unsigned ones zero-extended, so an unsigned 64-bit value of 2^63 and
// more reads back negative), floats become doubles.
//
// Ownership: the collected values and the chain linkVar makes of them live as long as this
// object; the target JParams is not owned.
// Thread safety: every operation holds the object's re-entrant mutex for its whole run, nested
// writes included.
#pragma once

#include <cstdint>
#include <map>
#include <ostream>
#include <string>
#include <string_view>

#include "kvapi/kvutils/base/JGenericError.h"
#include "kvapi/kvutils/core/JMutex.h"
#include "kvapi/kvutils/jrpc/JVariant.h"

class JParams;
class JRPCObject;

class JSerialisationError : public JGenericError<unsigned, 0> {
 public:
  JSerialisationError(const char* message, const char* function, const char* file, int line);
};

class JRPCSerialisation {
 public:
  // A null target selects collect mode.
  explicit JRPCSerialisation(JParams* target = nullptr);
  virtual ~JRPCSerialisation();
  JRPCSerialisation(const JRPCSerialisation&) = delete;
  JRPCSerialisation& operator=(const JRPCSerialisation&) = delete;

  // Writing a member name again replaces its value.
  void writeBool(std::string_view member, bool value);
  void writeUInt8(std::string_view member, uint8_t value);
  void writeInt8(std::string_view member, int8_t value);
  void writeUInt16(std::string_view member, uint16_t value);
  void writeInt16(std::string_view member, int16_t value);
  void writeUInt32(std::string_view member, uint32_t value);
  void writeInt32(std::string_view member, int32_t value);
  void writeInt64(std::string_view member, int64_t value);
  void writeUInt64(std::string_view member, uint64_t value);
  void writeFloat(std::string_view member, float value);
  void writeDouble(std::string_view member, double value);
  void writeStdString(std::string_view member, const std::string& value);
  // REQUIRES: `text` is not null.
  void writeString(std::string_view member, const char* text);
  // A binary block of a copy of the bytes. Raises JTextError "null pointer" for a null `data`
  // and JSerialisationError "blob size is 0" for a size of 0.
  void writeBlob(std::string_view member, const void* data, uint32_t size);
  // Writes the members of `object` under the extended prefix. An error of the object's own
  // serialise leaves the prefix extended: the serialisation is then to be abandoned.
  void writeObject(std::string_view member, const JRPCObject& object);

  // Links the collected values into one chain in name order and returns its first node.
  // Raises JSerialisationError "serialisarion is empty" when nothing was collected (always in
  // direct mode).
  JVariant* linkVar();
  // A copy of linkVar's first node; its link still points into this object's chain.
  JVariant copyVariants();
  // Direct mode: the target's text with ", " between values. Collect mode: every collected value
  // in name order, joined by ", "; JSerialisationError "serialisarion is empty" when none.
  std::string rawText();

 private:
  void store(JVariant value);
  std::string memberName(std::string_view member) const;

  JMutex mutex;
  std::string prefix;
  std::map<std::string, JVariant, std::less<>> values;
  JParams* target;
};

// Writes serialisation.rawText().
std::ostream& operator<<(std::ostream& out, JRPCSerialisation& serialisation);
