// JRPCObject.h - an object that travels inside RPC parameters as a flat set of named values.
//
// A class that can travel derives from JRPCObject, names its type and writes its members one by
// one into a JRPCSerialisation; the receiver reads them back from a JRPCDeserialisation. A
// nested object's members get the prefix nestedPrefix() gives, so that every member of an
// object tree becomes one value with a unique name.
//
// Thread safety: as the derived class.
#pragma once

#include <string>
#include <string_view>

class JRPCDeserialisation;
class JRPCSerialisation;

class JRPCObject {
 public:
  // `typeName` as the peers spell it, for instance "JSysInfo::ProcessInfo".
  explicit JRPCObject(std::string typeName);
  virtual ~JRPCObject();
  JRPCObject(const JRPCObject&) = default;
  JRPCObject& operator=(const JRPCObject&) = default;

  // Writes the members; the base writes nothing.
  virtual void serialise(JRPCSerialisation& serialisation) const;
  // Reads the members back; the base reads nothing. `nested` is true when called by readObject.
  virtual void deserialise(JRPCDeserialisation& deserialisation, bool nested);

  const std::string& getTypeName() const { return typeName; }

 private:
  std::string typeName;
};

// The prefix that the members of `object`, written under the member name `member`, add to the
// current one: the type name cut at its first "<", every "::" replaced by "00" from left to
// right, then "_", the member name and "__". "jrpc_vector<int>" under "v" gives "jrpc_vector_v__".
std::string nestedPrefix(const JRPCObject& object, std::string_view member);
