// JRPCSerialisation.cpp - writing members, nested prefixes and the collected chain.
#include "kvapi/kvutils/jrpc/JRPCSerialisation.h"

#include <utility>

#include "kvapi/kvutils/jrpc/JParams.h"
#include "kvapi/kvutils/jrpc/JRPCObject.h"

// Collects the members of an object tree as named values, or passes them on to a JParams. The
// writers build the full name from the current prefix, make a JVariant and hand it to store, which
// picks between the target and the map. writeObject lengthens the prefix and calls the object's
// serialise, which comes back into the same writers. Once the writing is done, linkVar chains the
// collected values, and copyVariants and rawText build on that chain.
JSerialisationError::JSerialisationError(const char* message, const char* function, const char* file, int line)
    : JGenericError(message, function, "", file, line) {}

JRPCSerialisation::JRPCSerialisation(JParams* target) : target(target) {}

JRPCSerialisation::~JRPCSerialisation() = default;

std::string JRPCSerialisation::memberName(std::string_view member) const {
  std::string name = prefix;
  name += member;
  return name;
}

void JRPCSerialisation::store(JVariant value) {
  if (target) {
    target->add(new JVariant(std::move(value)));
    return;
  }
  // The name is copied out first, because the next line moves the value and could no longer read
  // its name from it.
  std::string name = value.getName();
  values.insert_or_assign(std::move(name), std::move(value));
}

void JRPCSerialisation::writeBool(std::string_view member, bool value) {
  JAutoLock lock(mutex);
  store(JVariant::fromBool(memberName(member), value));
}

void JRPCSerialisation::writeUInt8(std::string_view member, uint8_t value) { writeInt64(member, value); }

// Widening keeps the sign: an int8_t of -1 is stored as -1, while a uint8_t of 255 stays 255.
void JRPCSerialisation::writeInt8(std::string_view member, int8_t value) { writeInt64(member, value); }

void JRPCSerialisation::writeUInt16(std::string_view member, uint16_t value) { writeInt64(member, value); }

void JRPCSerialisation::writeInt16(std::string_view member, int16_t value) { writeInt64(member, value); }

void JRPCSerialisation::writeUInt32(std::string_view member, uint32_t value) { writeInt64(member, value); }

void JRPCSerialisation::writeInt32(std::string_view member, int32_t value) { writeInt64(member, value); }

void JRPCSerialisation::writeInt64(std::string_view member, int64_t value) {
  JAutoLock lock(mutex);
  store(JVariant::fromInt64(memberName(member), value));
}

void JRPCSerialisation::writeUInt64(std::string_view member, uint64_t value) {
  // The bits are kept, not the number: 2^64 - 1 is stored as -1.
  writeInt64(member, static_cast<int64_t>(value));
}

void JRPCSerialisation::writeFloat(std::string_view member, float value) { writeDouble(member, value); }

void JRPCSerialisation::writeDouble(std::string_view member, double value) {
  JAutoLock lock(mutex);
  store(JVariant::fromDouble(memberName(member), value));
}

void JRPCSerialisation::writeStdString(std::string_view member, const std::string& value) {
  JAutoLock lock(mutex);
  store(JVariant::fromString(memberName(member), value));
}

void JRPCSerialisation::writeString(std::string_view member, const char* text) {
  writeStdString(member, std::string(text));
}

void JRPCSerialisation::writeBlob(std::string_view member, const void* data, uint32_t size) {
  JAutoLock lock(mutex);
  if (!data) throw new JTextError("null pointer", __FILE__, __LINE__);
  if (size == 0) throw new JSerialisationError("blob size is 0", "serialise", __FILE__, __LINE__);
  store(JVariant::fromBinary(memberName(member), static_cast<const uint8_t*>(data), size));
}

void JRPCSerialisation::writeObject(std::string_view member, const JRPCObject& object) {
  JAutoLock lock(mutex);
  // Saving the whole prefix lets objects nest to any depth. A member x of an "A::B" written under
  // "m" is stored as "A00B_m__x" at the top level, and deeper objects append to that.
  const std::string saved = prefix;
  prefix += nestedPrefix(object, member);
  object.serialise(*this);
  prefix = saved;
}

JVariant* JRPCSerialisation::linkVar() {
  JAutoLock lock(mutex);
  if (values.empty()) throw new JSerialisationError("serialisarion is empty", "linkVar", __FILE__, __LINE__);
  // The last value never had a follower: names only come in, so it was always the greatest.
  JVariant* following = nullptr;
  // Walking backwards means the follower is known at each step: for a, b and c, b is linked to c,
  // then a to b, and a is returned. Each call links anew, so values added since the last call are
  // included.
  for (auto it = values.rbegin(); it != values.rend(); ++it) {
    if (following) following->link(it->second);
    following = &it->second;
  }
  return following;
}

JVariant JRPCSerialisation::copyVariants() {
  JAutoLock lock(mutex);
  // linkVar locks again on the same thread, which works only because the mutex is re-entrant.
  return *linkVar();
}

std::string JRPCSerialisation::rawText() {
  JAutoLock lock(mutex);
  std::string text;
  if (target) {
    target->toString(text, ',');
    return text;
  }
  if (values.empty()) throw new JSerialisationError("serialisarion is empty", "raw_serialisation", __FILE__, __LINE__);
  linkVar()->toString(text);
  return text;
}

std::ostream& operator<<(std::ostream& out, JRPCSerialisation& serialisation) { return out << serialisation.rawText(); }
