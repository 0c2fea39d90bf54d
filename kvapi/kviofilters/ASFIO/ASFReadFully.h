// ASFReadFully.h - reads a whole block from a file socket, across short reads.
//
// Thread safety: as the socket.
#pragma once

#include <cstddef>
#include <cstdint>

#include "kvapi/kvutils/base/JSocket.h"

// Reads until `size` bytes are in `buffer` or the socket reports the end (a read of 0 or less);
// returns the bytes read. Raises the socket's errors.
inline size_t asfReadFully(JSocket& socket, void* buffer, size_t size) {
  auto* out = static_cast<uint8_t*>(buffer);
  size_t done = 0;
  while (done < size) {
    const size_t step = size - done < 0x40000000 ? size - done : 0x40000000;
    const int32_t got = socket.read(out + done, static_cast<int32_t>(step));
    if (got <= 0) break;
    done += static_cast<size_t>(got);
  }
  return done;
}
