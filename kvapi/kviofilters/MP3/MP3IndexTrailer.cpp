// MP3IndexTrailer.cpp - the time index, end record, tag and count after the frame data.
#include "kvapi/kviofilters/MP3/MP3IndexTrailer.h"

#include <algorithm>
#include <cstring>

#include "kvapi/kviofilters/MP3/MP3Format.h"
#include "kvapi/kvutils/base/JSocket.h"

namespace {

// Entries written per call, so that one write stays far below 2^31 bytes.
constexpr uint32_t kEntriesPerWrite = 65536;

}  // namespace

void writeMp3IndexTrailer(JSocket& file, const void* entries, uint32_t count, uint64_t dataSize) {
  const auto* bytes = static_cast<const uint8_t*>(entries);
  for (uint32_t done = 0; done < count;) {
    const uint32_t n = std::min(kEntriesPerWrite, count - done);
    file.write(bytes + uint64_t{done} * kMp3IndexEntrySize, static_cast<int32_t>(n * kMp3IndexEntrySize));
    done += n;
  }
  uint8_t tail[kMp3IndexTrailerOverhead];
  const uint32_t marker = 0xFFFFFFFF;
  std::memcpy(tail, &dataSize, 8);
  std::memcpy(tail + 8, &marker, 4);
  std::memcpy(tail + 12, &marker, 4);
  std::memcpy(tail + 16, kMp3IndexTag, 8);
  std::memcpy(tail + 24, &count, 4);
  file.write(tail, sizeof tail);
}
