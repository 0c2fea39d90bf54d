// OwnedRecords.h - a log's set of owned record pointers: deletion, and its wire form as
// "size" and one object "set_vec<i>__" per record.
//
// Thread safety: on a set the caller guards.
#pragma once

#include <cstdint>
#include <memory>
#include <type_traits>

#include "kvapi/kvutils/jrpc/ContainerEntry.h"
#include "kvapi/kvutils/jrpc/JRPCSerialisation.h"

template <typename Records>
void deleteOwnedRecords(Records& records) {
  for (auto* record : records) delete record;
  records.clear();
}

template <typename Records>
void writeOwnedRecords(JRPCSerialisation& s, const Records& records) {
  writeContainer(s, records,
                 [&](uint32_t index, const auto* record) { s.writeObject(containerEntryName("set", index), *record); });
}

// Reads "size" as a signed 32-bit value, deletes the records held and inserts one new record per
// entry; raises what a missing or malformed entry raises (the records read before it stay).
template <typename Records>
void readOwnedRecords(JRPCDeserialisation& d, Records& records) {
  using Record = std::remove_pointer_t<typename Records::value_type>;
  int32_t size = 0;
  d.readInt32("size", size, true);
  deleteOwnedRecords(records);
  for (int32_t index = 0; index < size; ++index) {
    auto record = std::make_unique<Record>();
    d.readObject(containerEntryName("set", static_cast<uint32_t>(index)), *record, true);
    records.insert(record.release());
  }
}
