// jrpc_vector.h - a std::vector that travels as a JRPCObject of type "jrpc_vector".
//
// Written as "size" and "vec<i>" per element in vector order (ContainerEntry.h); reading
// empties the vector and appends each element.
//
// Thread safety: as std::vector.
#pragma once

#include <vector>

#include "kvapi/kvutils/jrpc/ContainerEntry.h"

template <class T>
class jrpc_vector : public std::vector<T>, public JRPCObject {
 public:
  jrpc_vector() : JRPCObject("jrpc_vector") {}
  explicit jrpc_vector(const std::vector<T>& items) : std::vector<T>(items), JRPCObject("jrpc_vector") {}

  void serialise(JRPCSerialisation& s) const override { writeItems(s, *this, "vec"); }
  void deserialise(JRPCDeserialisation& d, bool) override {
    readItems<T>(d, *this, "vec", [this](T&& item) { this->push_back(std::move(item)); });
  }
};
