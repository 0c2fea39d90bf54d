// board_feeds.h - what the simulated boards take from the layers above the platform.
//
// A simulated board captures frames that it cannot make itself (the compressed format belongs to
// the codec) and writes them into, or replays them out of, stream buffers whose layout belongs to
// the stream library. Whoever installs a simulated board (a test, an installer above the
// platform) supplies both: a frame source and the ring access. Without a frame source the boards
// capture a small valid frame of their own (defaultBoardFrame); without a ring access they
// capture and replay nothing.
//
// Thread safety: any thread. A source or access set here is called from the boards' threads; it
// must stay usable until it is replaced and the boards are removed.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace kvboards {

// The compressed frame number `frameNumber` (counted from 0 per capture) of a picture of
// `width` x `height`, as 32-bit words in bytes (little-endian).
using BoardFrameSource = std::function<std::vector<uint8_t>(uint64_t frameNumber, uint32_t width, uint32_t height)>;

// Replaces the frame source; an empty one restores the default.
void setBoardFrameSource(BoardFrameSource source);
// Frame `frameNumber` of the installed source, or the default frame (first-field type for even
// numbers, second-field type for odd ones).
std::vector<uint8_t> boardFrame(uint64_t frameNumber, uint32_t width, uint32_t height);
// The default: a valid intra-coded frame of `frameType` (word 1, e.g. 0x40000000 or 0x41000000)
// for any picture size: the five header words, then 42 empty subband blocks (descriptor
// 0x8F000000, every coefficient zero), each followed by a 0xFFFFFFFF separator.
std::vector<uint8_t> defaultBoardFrame(uint32_t frameType);

// Access to the stream buffer ("ring") whose record lies at a stream buffer descriptor's address.
class BoardRingAccess {
 public:
  virtual ~BoardRingAccess() = default;
  // Publishes one frame (`bytes` of payload, frame-header flags word `flags`) into the ring at
  // `ring`; false when no chunk is free.
  virtual bool publishFrame(void* ring, const void* payload, uint32_t bytes, uint32_t flags) = 0;
  // Copies the next frame after `*position` for reader slot `reader` into `out` (at most
  // `capacity` bytes) and advances `*position`; returns the payload bytes, -1 when none is there.
  virtual int32_t takeFrame(void* ring, int32_t reader, int32_t* position, void* out, uint32_t capacity) = 0;
};

// Installs `access` (not owned; null removes it).
void setBoardRingAccess(BoardRingAccess* access);
// The installed access, null when none.
BoardRingAccess* boardRingAccess();

}  // namespace kvboards
