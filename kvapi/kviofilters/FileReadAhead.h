// FileReadAhead.h - reads a file socket through one large block, for readers that take many
// small pieces (chunk and record heads) between their payloads.
//
// The read-ahead keeps its own position. A read copies what the block holds at that position;
// past the block it refills the block from there (one seek and one read of the block size),
// and a rest of at least a block goes straight from the file into the caller's buffer. A block
// holds what the file had when it was read: a read past its end goes to the file again, so a
// file that grows while it is read (a recording being written) is never taken as ended early.
// The socket's own position is left wherever the last transfer ended.
//
// Thread safety: one thread at a time, as the socket.
#pragma once

#include <cstdint>
#include <memory>

class JFileSocket;

class FileReadAhead {
 public:
  static constexpr uint32_t kDefaultBlock = 512 * 1024;

  // Reads `file` (not owned) in blocks of `blockSize` bytes, from position 0. The block is
  // allocated at the first refill. REQUIRES: 0 < blockSize <= 1 GiB.
  explicit FileReadAhead(JFileSocket& file, uint32_t blockSize = kDefaultBlock);

  // Moves to `position`; no transfer.
  void seek(uint64_t position) { at = position; }
  void skip(uint64_t count) { at += count; }
  uint64_t position() const { return at; }
  // Reads `size` bytes at the position into `buffer` and moves past them; fewer only where the
  // file ends. Raises the socket's JSysError.
  uint32_t read(void* buffer, uint32_t size);
  // Forgets the block, for a caller that changed the file through the socket.
  void discard() { blockFill = 0; }

 private:
  // Refills the block from the position; false when the file ends there.
  bool refill();
  // Reads `size` bytes at the position straight into `buffer`; returns the count read.
  uint32_t readDirect(uint8_t* buffer, uint32_t size);

  JFileSocket& file;
  const uint32_t blockSize;
  std::unique_ptr<uint8_t[]> block;
  uint64_t blockStart = 0;
  uint32_t blockFill = 0;  // bytes of the block read from the file
  uint64_t at = 0;
};
