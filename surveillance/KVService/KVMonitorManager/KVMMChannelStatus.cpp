// KVMMChannelStatus.cpp - the table's storage.
#include "surveillance/KVService/KVMonitorManager/KVMMChannelStatus.h"

#include <vector>

namespace {

// Holds all records in one flat byte vector; the record pointers handed out point into it and
// become invalid when the table is created again or destroyed.
std::vector<uint8_t>& table() {
  static std::vector<uint8_t> records;
  return records;
}

}  // namespace

void createChannelStatusTable(int32_t channels) {
  table().assign(channels > 0 ? static_cast<size_t>(channels) * kChannelStatusRecordSize : 0, 0);
}

void destroyChannelStatusTable() { table() = std::vector<uint8_t>(); }

// With 4 records, channel 4 starts at byte 2376, while 0 and 5 give null.
uint8_t* channelStatusRecord(int32_t channelNumber) {
  const size_t count = table().size() / kChannelStatusRecordSize;
  if (channelNumber < 1 || static_cast<size_t>(channelNumber) > count) return nullptr;
  return table().data() + static_cast<size_t>(channelNumber - 1) * kChannelStatusRecordSize;
}
