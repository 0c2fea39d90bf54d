// MetaRecord.cpp - the record's block, copies and reset.
#include "kvapi/metadata/MetaRecord.h"

#include <cstring>

#include "kvapi/kvutils/leaktrace/LeakTracer.h"

// Gives a metadata record value semantics over a block that it allocates at construction and frees
// at destruction.
MetaRecord::MetaRecord() : m_block(static_cast<uint8_t*>(leakMalloc(kBlockBytes))) {}

// Delegates first so that the new record has its own block for the assignment to fill.
MetaRecord::MetaRecord(const MetaRecord& other) : MetaRecord() { *this = other; }

MetaRecord& MetaRecord::operator=(const MetaRecord& other) {
  if (&other == this) return *this;
  for (int i = 0; i < 3; ++i) m_lists[i] = other.m_lists[i];
  // Copies contents, not the pointer, so no two records free the same block; if either is null,
  // this step is skipped.
  if (m_block != nullptr && other.m_block != nullptr) std::memcpy(m_block, other.m_block, kBlockBytes);
  std::memcpy(m_values, other.m_values, sizeof m_values);
  std::memcpy(m_bytes, other.m_bytes, sizeof m_bytes);
  return *this;
}

MetaRecord::~MetaRecord() { leakFree(m_block); }

void MetaRecord::reset() {
  for (int i = 0; i < 11; ++i) m_values[i] = 0;
  m_values[11] = 3;
  std::memset(m_bytes, 0, sizeof m_bytes);
  for (auto& list : m_lists) list.clear();
}
