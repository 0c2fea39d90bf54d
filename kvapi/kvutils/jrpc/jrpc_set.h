// jrpc_set.h - a std::set that travels as a JRPCObject of type "jrpc_set".
//
// Written as "size" and "set<i>" per element in set order (ContainerEntry.h); reading empties
// the set and inserts each element.
//
// Thread safety: as std::set.
#pragma once

#include <set>

#include "kvapi/kvutils/jrpc/jrpc_vector.h"

template <class T>
class jrpc_set : public std::set<T>, public JRPCObject {
 public:
  jrpc_set() : JRPCObject("jrpc_set") {}

  void serialise(JRPCSerialisation& s) const override { writeItems(s, *this, "set"); }
  void deserialise(JRPCDeserialisation& d, bool) override {
    readItems<T>(d, *this, "set", [this](T&& item) { this->insert(std::move(item)); });
  }
};
