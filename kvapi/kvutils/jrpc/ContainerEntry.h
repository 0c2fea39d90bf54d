// ContainerEntry.h - how jrpc_map, jrpc_vector and jrpc_set write and read their entries.
//
// A container writes "size" (its entry count) and then its entries in container order under
// names built from a stem and the index ("vec0", "map0_first"). Each entry travels with the
// operation that fits its type: unsigned as writeUInt32/readUInt32, int as writeInt32/readInt32,
// std::string as writeStdString/readStdString, a JRPCObject as writeObject/readObject (errors
// rethrown), and a plain std::vector wrapped in a jrpc_vector of the same element type as a
// nested object. Every entry is required when read. Reading takes "size" as a required signed
// 32-bit value, then empties the container; a size of 0 or less reads no entry, and a size
// larger than the entries present ends at the first missing one.
//
// Thread safety: as the serialisation and the container.
#pragma once

#include <cstdint>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "kvapi/kvutils/jrpc/JRPCDeserialisation.h"
#include "kvapi/kvutils/jrpc/JRPCObject.h"
#include "kvapi/kvutils/jrpc/JRPCSerialisation.h"

template <class T>
class jrpc_vector;

template <class T>
struct IsStdVector : std::false_type {};
template <class E, class A>
struct IsStdVector<std::vector<E, A>> : std::true_type {};

template <class>
inline constexpr bool kUnsupportedEntryType = false;

// "<stem><index><suffix>".
inline std::string containerEntryName(const char* stem, uint32_t index, const char* suffix = "") {
  return stem + std::to_string(index) + suffix;
}

template <class T>
void writeContainerEntry(JRPCSerialisation& s, const std::string& name, const T& value) {
  if constexpr (std::is_base_of_v<JRPCObject, T>)
    s.writeObject(name, value);
  else if constexpr (IsStdVector<T>::value)
    s.writeObject(name, jrpc_vector<typename T::value_type>(value));
  else if constexpr (std::is_same_v<T, std::string>)
    s.writeStdString(name, value);
  else if constexpr (std::is_same_v<T, unsigned>)
    s.writeUInt32(name, value);
  else if constexpr (std::is_same_v<T, int>)
    s.writeInt32(name, value);
  else
    static_assert(kUnsupportedEntryType<T>, "entries are unsigned, int, std::string, std::vector or JRPCObject");
}

template <class T>
void readContainerEntry(JRPCDeserialisation& d, const std::string& name, T& value) {
  if constexpr (std::is_base_of_v<JRPCObject, T>) {
    d.readObject(name, value, true);
  } else if constexpr (IsStdVector<T>::value) {
    jrpc_vector<typename T::value_type> items;
    d.readObject(name, items, true);
    value = std::move(static_cast<T&>(items));
  } else if constexpr (std::is_same_v<T, std::string>) {
    d.readStdString(name, value, true);
  } else if constexpr (std::is_same_v<T, unsigned>) {
    d.readUInt32(name, value, true);
  } else if constexpr (std::is_same_v<T, int>) {
    d.readInt32(name, value, true);
  } else {
    static_assert(kUnsupportedEntryType<T>, "entries are unsigned, int, std::string, std::vector or JRPCObject");
  }
}

// Writes "size", then `writeOne(index, entry)` for each entry in order.
template <class Container, class WriteOne>
void writeContainer(JRPCSerialisation& s, const Container& container, WriteOne writeOne) {
  s.writeUInt32("size", static_cast<uint32_t>(container.size()));
  uint32_t index = 0;
  for (const auto& entry : container) writeOne(index++, entry);
}

// Reads "size", empties `container`, then calls `readOne(index)` for each index below the size.
template <class Container, class ReadOne>
void readContainer(JRPCDeserialisation& d, Container& container, ReadOne readOne) {
  int32_t size = 0;
  d.readInt32("size", size, true);
  container.clear();
  for (int32_t index = 0; index < size; ++index) readOne(static_cast<uint32_t>(index));
}

// The sequence form of jrpc_vector and jrpc_set: one entry "<stem><index>" per item.
template <class Container>
void writeItems(JRPCSerialisation& s, const Container& items, const char* stem) {
  writeContainer(s, items, [&](uint32_t index, const auto& item) {
    writeContainerEntry(s, containerEntryName(stem, index), item);
  });
}

// Reads the sequence form, handing each item to `insert`.
template <class T, class Container, class Insert>
void readItems(JRPCDeserialisation& d, Container& items, const char* stem, Insert insert) {
  readContainer(d, items, [&](uint32_t index) {
    T item{};
    readContainerEntry(d, containerEntryName(stem, index), item);
    insert(std::move(item));
  });
}
