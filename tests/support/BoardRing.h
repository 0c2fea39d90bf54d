// BoardRing.h - the simulated boards' access to stream buffers, through the chunk buffer's own calls.
//
// The simulated boards of platform/boards write captured frames into, and take replayed frames
// out of, stream buffers whose layout belongs to kvutils (js_buffer.h); a test installs this
// access with ScopedBoardRing. A captured frame becomes a published chunk (frame header, then
// the payload) tagged, as JStream::publishFrame does, with the payload's second word (the frame
// type). A replayed frame is copied out and its chunk released at once, so the board never keeps
// a chunk locked; the reader's position becomes absolute (sequence + 200).
//
// Thread safety: one board thread writes a buffer; reads as js_read.h allows.
#pragma once

#include <algorithm>
#include <cstring>

#include "kvapi/kvstream/base/FrameHeader.h"
#include "kvapi/kvutils/jstreambuffer/js_publish.h"
#include "kvapi/kvutils/jstreambuffer/js_read.h"
#include "kvapi/kvutils/jtime/JTime.h"
#include "platform/boards/board_feeds.h"

class JsBoardRing : public kvboards::BoardRingAccess {
 public:
  // `chunkBytes`: the chunk size of the streams the boards are given (header included).
  explicit JsBoardRing(uint32_t chunkBytes) : chunkBytes(chunkBytes) {}

  bool publishFrame(void* ring, const void* payload, uint32_t bytes, uint32_t flags) override {
    auto* buffer = static_cast<js_buffer*>(ring);
    if (bytes + FrameHeader::kSize > chunkBytes) return false;
    const int32_t limit = std::max(1, buffer->highestSequence.load() + 1);
    const int32_t slot = js_trygetoldest(buffer, limit);
    if (slot < 0) return false;
    js_slot& chunk = buffer->slots[slot];
    auto* header = reinterpret_cast<FrameHeader*>(chunk.block.address());
    header->setLength(bytes);
    header->setNumber(flags);
    header->setTimestamp(JTime::preciseNow().toMilliseconds() * 1000);
    std::memcpy(header->payload(), payload, bytes);
    uint32_t tag = 0;
    if (bytes >= 8) std::memcpy(&tag, static_cast<const uint8_t*>(payload) + 4, sizeof tag);
    chunk.time.store(static_cast<uint32_t>(JTime::preciseNow().toMilliseconds()));
    chunk.tag.store(tag);
    js_publish(buffer, slot);
    return true;
  }

  int32_t takeFrame(void* ring, int32_t reader, int32_t* position, void* out, uint32_t capacity) override {
    auto* buffer = static_cast<js_buffer*>(ring);
    const int32_t slot = js_read(buffer, *position, reader);
    if (slot < 0 || slot >= JS_MAXBUF) return -1;
    const js_slot& chunk = buffer->slots[slot];
    const auto* header = reinterpret_cast<const FrameHeader*>(chunk.block.address());
    const uint32_t bytes = std::min(header->getLength(), capacity);
    std::memcpy(out, header->payload(), bytes);
    const int32_t sequence = chunk.sequence.load();
    js_unlock(buffer, slot, 1u << reader);
    *position = sequence + 200;
    return static_cast<int32_t>(bytes);
  }

 private:
  uint32_t chunkBytes;
};

// Installs a JsBoardRing for the life of a scope.
class ScopedBoardRing {
 public:
  explicit ScopedBoardRing(uint32_t chunkBytes) : ring(chunkBytes) { kvboards::setBoardRingAccess(&ring); }
  ~ScopedBoardRing() { kvboards::setBoardRingAccess(nullptr); }
  ScopedBoardRing(const ScopedBoardRing&) = delete;
  ScopedBoardRing& operator=(const ScopedBoardRing&) = delete;

 private:
  JsBoardRing ring;
};
