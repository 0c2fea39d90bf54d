// MP3IndexTrailer.h - writes the time index that ends an MP3 file of this system.
//
// The trailer is the frames' timed index entries, the end record {u64 data size, u32 0xFFFFFFFF,
// u32 0xFFFFFFFF}, "KV_TAG_1" and the u32 entry count (MP3Format.h). Both the writer and the
// repair of an interrupted recording end a file with it.
//
// Thread safety: a plain function; the caller owns the socket.
#pragma once

#include <cstdint>

class JSocket;

// Writes `count` 16-byte entries from `entries` (null only when `count` is 0), then the end
// record for `dataSize`, the tag and the count, at the socket's position. Raises the socket's
// errors.
void writeMp3IndexTrailer(JSocket& file, const void* entries, uint32_t count, uint64_t dataSize);
