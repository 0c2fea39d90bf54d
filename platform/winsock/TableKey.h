// TableKey.h - the next free 32-bit key of a layer table.
#pragma once

#include <cstdint>

namespace winsock {

// Keys go up from `*next`, skipping 0, 0xFFFFFFFF (INVALID_SOCKET, INVALID_HANDLE_VALUE) and keys
// in use, so that a stale key does not reach a newer entry until the count wraps.
// REQUIRES: the caller holds the lock that guards `table`.
template <class Table>
uint32_t nextFreeKey(const Table& table, uint32_t* next) {
  uint32_t key;
  do {
    key = (*next)++;
  } while (key == 0 || key == 0xFFFFFFFFu || table.count(key));
  return key;
}

}  // namespace winsock
