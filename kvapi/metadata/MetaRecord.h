// MetaRecord.h - a record of metadata values declared beside the item stream.
//
// Twelve integers, an owned block of 100 bytes, four single bytes and three growable lists of
// 32-bit values. Copies copy all of them.
//
// Thread safety: none; a record belongs to one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct MetaRecord {
  static constexpr size_t kBlockBytes = 100;

  // Empty lists and a block of kBlockBytes (null when it cannot be allocated).
  MetaRecord();
  MetaRecord(const MetaRecord& other);
  MetaRecord& operator=(const MetaRecord& other);
  ~MetaRecord();

  // Integers 0 to 10 and the four bytes become 0, integer 11 becomes 3, the lists become empty;
  // the block is left as it is.
  void reset();

  int32_t m_values[12] = {};
  uint8_t* m_block = nullptr;
  uint8_t m_bytes[4] = {};
  std::vector<int32_t> m_lists[3];
};
