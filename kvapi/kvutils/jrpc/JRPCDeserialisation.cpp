// JRPCDeserialisation.cpp - reading members, nested prefixes and the nesting bound.
#include "kvapi/kvutils/jrpc/JRPCDeserialisation.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "kvapi/kvutils/base/CaughtErrorLog.h"
#include "kvapi/kvutils/jrpc/JParams.h"
#include "kvapi/kvutils/jrpc/JRPCObject.h"

// Turns named values held in a JParams back into typed members. Each typed reader forms a full
// name from the current prefix and the member, fetches the value through a JParams getter and
// converts it to the target type. Nested objects go through readObject, which extends the prefix
// and lets the object call the readers on this same instance. Prefix, source and nesting depth are
// shared by all these calls, so the prefix must be put back before a sibling member is read.
JDeserialisationError::JDeserialisationError(const char* message, const char* function, const char* detail,
                                             const char* file, int line)
    : JGenericError(message, function, detail, file, line) {}

JRPCDeserialisation::JRPCDeserialisation(const char* text) : source(nullptr), owned(true) {
  if (!text) throw new JTextError("null pointer", __FILE__, __LINE__);
  // Held by a unique_ptr while parse may throw, since the destructor does not run for an object
  // whose constructor fails. Ownership passes to source only after a successful parse.
  auto params = std::make_unique<JParams>();
  params->parse(text);
  source = params.release();
}

JRPCDeserialisation::JRPCDeserialisation(JParams* source, bool owned) : source(source), owned(owned) {
  if (!source) throw new JTextError("null pointer", __FILE__, __LINE__);
}

JRPCDeserialisation::~JRPCDeserialisation() {
  if (owned) delete source;
}

void JRPCDeserialisation::reset() {
  JAutoLock lock(mutex);
  // Allocated before the old source is deleted, so a failed allocation leaves the object usable. A
  // borrowed source is only let go, and owned turns true because the replacement belongs to this
  // object.
  auto fresh = std::make_unique<JParams>();
  if (owned) delete source;
  source = fresh.release();
  owned = true;
  prefix.clear();
}

std::string JRPCDeserialisation::memberName(std::string_view member) const {
  // No separator is added here: prefix "p" and member "x" look up "px".
  std::string name = prefix;
  name += member;
  return name;
}

template <class Wide, class Target>
bool JRPCDeserialisation::readNarrowed(std::string_view member, Target& target, bool required,
                                       bool (JParams::*get)(std::string_view, Wide&, bool) const) {
  JAutoLock lock(mutex);
  Wide value{};
  if (!(source->*get)(memberName(member), value, required)) return false;
  // The cast does not check the range: 300 read into a uint8_t becomes 44, and 200 into an int8_t
  // becomes -56.
  target = static_cast<Target>(value);
  return true;
}

bool JRPCDeserialisation::readBool(std::string_view member, bool& target, bool required) {
  return readNarrowed(member, target, required, &JParams::getBool);
}

bool JRPCDeserialisation::readUInt8(std::string_view member, uint8_t& target, bool required) {
  return readNarrowed(member, target, required, &JParams::getInt32);
}

bool JRPCDeserialisation::readInt8(std::string_view member, int8_t& target, bool required) {
  return readNarrowed(member, target, required, &JParams::getInt32);
}

bool JRPCDeserialisation::readUInt16(std::string_view member, uint16_t& target, bool required) {
  return readNarrowed(member, target, required, &JParams::getInt32);
}

bool JRPCDeserialisation::readInt16(std::string_view member, int16_t& target, bool required) {
  return readNarrowed(member, target, required, &JParams::getInt32);
}

bool JRPCDeserialisation::readUInt32(std::string_view member, uint32_t& target, bool required) {
  // Read through 64 bits because a value such as 4000000000 does not fit a signed 32-bit reading.
  return readNarrowed(member, target, required, &JParams::getInt64);
}

bool JRPCDeserialisation::readInt32(std::string_view member, int32_t& target, bool required) {
  return readNarrowed(member, target, required, &JParams::getInt64);
}

bool JRPCDeserialisation::readInt64(std::string_view member, int64_t& target, bool required) {
  return readNarrowed(member, target, required, &JParams::getInt64);
}

bool JRPCDeserialisation::readUInt64(std::string_view member, uint64_t& target, bool required) {
  // The signed reading is reinterpreted, so -1 arrives as 18446744073709551615.
  return readNarrowed(member, target, required, &JParams::getInt64);
}

bool JRPCDeserialisation::readDouble(std::string_view member, double& target, bool required) {
  return readNarrowed(member, target, required, &JParams::getDouble);
}

bool JRPCDeserialisation::readStdString(std::string_view member, std::string& target, bool required) {
  return readNarrowed(member, target, required, &JParams::getStdString);
}

bool JRPCDeserialisation::readString(std::string_view member, char* buffer, size_t size, bool required) {
  std::string text;
  if (!readStdString(member, text, required)) return false;
  // A buffer of 8 given a text of 10 characters takes 7 and the terminator. Size 0 would wrap size
  // - 1 round to a huge length.
  const size_t length = std::min(text.size(), size - 1);
  std::memcpy(buffer, text.data(), length);
  buffer[length] = '\0';
  return true;
}

bool JRPCDeserialisation::readBlob(std::string_view member, uint8_t** data, uint32_t* size, bool required) {
  JAutoLock lock(mutex);
  if (!data) throw new JTextError("null pointer", __FILE__, __LINE__);
  *data = nullptr;
  // Both outputs are cleared before the lookup, so unlike the other readers a missing value does
  // not leave the caller's old contents.
  if (size) *size = 0;
  return source->getBinary(memberName(member), *data, size, required);
}

bool JRPCDeserialisation::readObject(std::string_view member, JRPCObject& object, bool rethrow) {
  JAutoLock lock(mutex);
  // Checked before prefix or depth changes. From a nested call, the error reaches the enclosing
  // readObject, whose own rethrow flag decides whether it goes further.
  if (depth == kMaxNesting) {
    throw new JDeserialisationError("objects nested too deep", "readObject", std::string(member).c_str(), __FILE__,
                                    __LINE__);
  }
  const std::string saved = prefix;
  prefix += nestedPrefix(object, member);
  struct DepthGuard {
    int& count;
    explicit DepthGuard(int& counter) : count(++counter) {}
    // Runs on every way out, including errors of other types that the catch below does not handle,
    // so the depth count stays balanced.
    ~DepthGuard() { --count; }
  } guard(depth);
  try {
    // The object calls the readers of this instance on the same thread, which works because the
    // mutex is re-entrant.
    object.deserialise(*this, true);
  } catch (JDeserialisationError* error) {
    prefix = saved;
    logCaughtError(*error, __FILE__, __LINE__);
    // Rethrows the same heap object, so it must not be deleted on this path; the outer handler
    // takes it over.
    if (rethrow) throw;
    delete error;
    return false;
  }
  prefix = saved;
  return true;
}

std::string JRPCDeserialisation::rawText() {
  JAutoLock lock(mutex);
  std::string text;
  // Prints the whole source, whatever the current prefix.
  source->toString(text, ',');
  return text;
}

std::ostream& operator<<(std::ostream& out, JRPCDeserialisation& deserialisation) {
  return out << deserialisation.rawText();
}
