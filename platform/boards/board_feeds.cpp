// board_feeds.cpp - the installed frame source and ring access of the simulated boards.
#include "platform/boards/board_feeds.h"

#include <atomic>
#include <mutex>

namespace kvboards {
namespace {

constexpr uint32_t kSeparator = 0xFFFFFFFFu;
constexpr uint32_t kEmptyBlock = 0x8F000000u;
constexpr int kBlocks = 42;

struct Feeds {
  std::mutex lock;
  BoardFrameSource source;  // guarded by lock
  // Atomic and outside the mutex, so a board thread fetches the access without waiting for a
  // source change. Only the pointer is held here; the object stays with whoever installed it.
  std::atomic<BoardRingAccess*> ring{nullptr};
};

Feeds& feeds() {
  static Feeds state;
  return state;
}

void putWord(std::vector<uint8_t>& bytes, uint32_t word) {
  // Shifting sends the low byte first whatever the host's byte order: 0x8F000000 becomes 00 00 00
  // 8F.
  for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<uint8_t>(word >> shift));
}

}  // namespace

void setBoardFrameSource(BoardFrameSource source) {
  std::lock_guard hold(feeds().lock);
  feeds().source = std::move(source);
}

std::vector<uint8_t> boardFrame(uint64_t frameNumber, uint32_t width, uint32_t height) {
  // The source is copied under the lock but called after its release, so a slow source blocks
  // nobody and one that calls setBoardFrameSource does not deadlock.
  BoardFrameSource source;
  {
    std::lock_guard hold(feeds().lock);
    source = feeds().source;
  }
  if (source) return source(frameNumber, width, height);
  return defaultBoardFrame(frameNumber % 2 == 0 ? 0x40000000u : 0x41000000u);
}

std::vector<uint8_t> defaultBoardFrame(uint32_t frameType) {
  std::vector<uint8_t> bytes;
  // 5 header words plus 42 pairs make 89 words, so 356 bytes are reserved.
  bytes.reserve((5 + 2 * kBlocks) * 4);
  for (uint32_t word : {kSeparator, frameType, 0u, 0u, 0u}) putWord(bytes, word);
  for (int block = 0; block < kBlocks; ++block) {
    putWord(bytes, kEmptyBlock);
    putWord(bytes, kSeparator);
  }
  return bytes;
}

void setBoardRingAccess(BoardRingAccess* access) { feeds().ring.store(access); }

BoardRingAccess* boardRingAccess() { return feeds().ring.load(); }

}  // namespace kvboards
