// JRPCObject.cpp - the base of travelling objects and the naming of nested members.
#include "kvapi/kvutils/jrpc/JRPCObject.h"

#include <utility>

// Gives travelling objects a serialise and deserialise that do nothing, and builds the prefix
// under which a nested object's members are written.
JRPCObject::JRPCObject(std::string typeName) : typeName(std::move(typeName)) {}

JRPCObject::~JRPCObject() = default;

void JRPCObject::serialise(JRPCSerialisation&) const {}

void JRPCObject::deserialise(JRPCDeserialisation&, bool) {}

std::string nestedPrefix(const JRPCObject& object, std::string_view member) {
  const std::string& type = object.getTypeName();
  std::string prefix = type.substr(0, type.find('<'));
  // The search resumes behind the "00" just written, so "A::B::C" becomes "A00B00C".
  for (size_t at = prefix.find("::"); at != std::string::npos; at = prefix.find("::", at + 2))
    prefix.replace(at, 2, "00");
  prefix += '_';
  prefix += member;
  prefix += "__";
  return prefix;
}
