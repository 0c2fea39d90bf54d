// FileReadAhead.cpp - block refills and straight reads of large rests.
#include "kvapi/kviofilters/FileReadAhead.h"

#include <algorithm>
#include <cstring>

#include "kvapi/kvutils/base/JFileSocket.h"

namespace {

// Socket transfers take signed 32-bit counts.
constexpr uint32_t kLargestTransfer = 0x40000000;

}  // namespace

FileReadAhead::FileReadAhead(JFileSocket& file, uint32_t blockSize) : file(file), blockSize(blockSize) {}

uint32_t FileReadAhead::read(void* buffer, uint32_t size) {
  auto* out = static_cast<uint8_t*>(buffer);
  uint32_t done = 0;
  while (done < size) {
    // Each pass serves one piece. With blocks of 100 bytes and the block holding 0 to 99, a read
    // of 30 at 90 copies 10 bytes here, refills from 100 because 20 is less than a block, and
    // copies the other 20.
    if (at >= blockStart && at < blockStart + blockFill) {
      const auto offset = static_cast<uint32_t>(at - blockStart);
      const uint32_t n = std::min(size - done, blockFill - offset);
      std::memcpy(out + done, block.get() + offset, n);
      done += n;
      at += n;
    } else if (const uint32_t rest = size - done; rest >= blockSize) {
      const uint32_t n = readDirect(out + done, rest);
      done += n;
      // readDirect comes back short only when the file gave no more, so another pass would gain
      // nothing.
      if (n < rest) break;
    } else if (!refill()) {
      break;
    }
  }
  return done;
}

bool FileReadAhead::refill() {
  if (!block) block = std::make_unique<uint8_t[]>(blockSize);
  // Emptied before the transfer: if the seek or read raises, old bytes are not taken for data at
  // the new blockStart.
  blockFill = 0;
  blockStart = at;
  file.seek64(static_cast<int64_t>(at), 0);
  const int32_t got = file.read(block.get(), static_cast<int32_t>(blockSize));
  blockFill = got > 0 ? static_cast<uint32_t>(got) : 0;
  return blockFill != 0;
}

uint32_t FileReadAhead::readDirect(uint8_t* buffer, uint32_t size) {
  file.seek64(static_cast<int64_t>(at), 0);
  uint32_t done = 0;
  while (done < size) {
    const int32_t got = file.read(buffer + done, static_cast<int32_t>(std::min(size - done, kLargestTransfer)));
    if (got <= 0) break;
    done += static_cast<uint32_t>(got);
  }
  // Moved only after the loop, so an error raised midway leaves the position where the read began.
  at += done;
  return done;
}
