// jrpc_map.h - a std::map that travels as a JRPCObject of type "jrpc_map".
//
// Written as "size", then "map<i>_first" (the key) and "map<i>_second" (the value) per entry in
// key order (ContainerEntry.h); reading empties the map and sets map[key] = value for each
// entry, so a later equal key replaces an earlier one.
//
// Thread safety: as std::map.
#pragma once

#include <map>

#include "kvapi/kvutils/jrpc/jrpc_vector.h"

template <class K, class V>
class jrpc_map : public std::map<K, V>, public JRPCObject {
 public:
  jrpc_map() : JRPCObject("jrpc_map") {}

  void serialise(JRPCSerialisation& s) const override {
    writeContainer(s, *this, [&](uint32_t index, const std::pair<const K, V>& entry) {
      writeContainerEntry(s, containerEntryName("map", index, "_first"), entry.first);
      writeContainerEntry(s, containerEntryName("map", index, "_second"), entry.second);
    });
  }
  void deserialise(JRPCDeserialisation& d, bool) override {
    readContainer(d, *this, [&](uint32_t index) {
      K key{};
      V value{};
      readContainerEntry(d, containerEntryName("map", index, "_first"), key);
      readContainerEntry(d, containerEntryName("map", index, "_second"), value);
      (*this)[std::move(key)] = std::move(value);
    });
  }
};
