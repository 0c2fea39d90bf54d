// JStream.cpp - stream set-up, the producer's writes and the client list.
#include "kvapi/kvstream/core/JStream.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "kvapi/kvstream/core/StreamMemoryProviders.h"
#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/base/JLog.h"
#include "kvapi/kvutils/jstreambuffer/js_publish.h"
#include "kvapi/kvutils/jtime/JTime.h"
#include "platform/win32.h"

namespace {

constexpr DWORD kWaitModePollMs = 10;
constexpr uintptr_t kPayloadAlignment = 64;

// Heap memory placed so that address + 32 is a multiple of 64: word 1 = the chunk, word 2 = what
// the heap returned.
js_block heapBlock(uint32_t size) {
  js_block block{};
  // The 63 extra bytes are the most that rounding can skip, so `size` bytes always fit behind the
  // rounded start.
  void* raw = std::malloc(size_t{size} + kPayloadAlignment - 1);
  if (raw == nullptr) return block;
  // With a 32-byte header, raw = 0x1010 gives 0x106F before masking and a payload at 0x1040; the
  // chunk then starts at 0x1020, 16 bytes into the allocation.
  const uintptr_t payload =
      (reinterpret_cast<uintptr_t>(raw) + FrameHeader::kSize + kPayloadAlignment - 1) & ~(kPayloadAlignment - 1);
  block.word[1] = payload - FrameHeader::kSize;
  // std::free accepts only the address malloc returned, so it is kept beside the rounded one.
  block.word[2] = reinterpret_cast<uintptr_t>(raw);
  return block;
}

void freeHeapBlock(js_block block) { std::free(reinterpret_cast<void*>(block.word[2])); }

// The chunk callbacks; the allocator's context is the stream's chunk size.
js_block allocHeapChunk(void* chunkSize) { return heapBlock(*static_cast<const uint32_t*>(chunkSize)); }
void freeHeapChunk(js_block block, void*) { freeHeapBlock(block); }

// A board that cannot give memory makes a block without memory, which the chunk buffer reports as
// out of buffers.
js_block allocProviderChunk(void* chunkSize) {
  try {
    return JStream::allocBlock(*static_cast<const uint32_t*>(chunkSize));
  } catch (JError* error) {
    logCatch(error, __FILE__, __LINE__);
    return js_block{};
  }
}
void freeProviderChunk(js_block block, void*) { JStream::freeBlock(block); }

}  // namespace

JStream::JStream() = default;

JStream::JStream(uint32_t chunkSize, int32_t queue, bool waitMode, int32_t extra, bool heapOnly) {
  init(chunkSize, queue, waitMode, extra, heapOnly);
}

JStream::~JStream() {
  int32_t attached;
  {
    // The lock covers only the count and is let go before the teardown below.
    JAutoLock lock(clientLock);
    attached = clients.size();
  }
  if (attached > 0)
    logDebugf("stream %p deleted with %d clients still connected\n", static_cast<void*>(this), attached);
  if (buffer != nullptr) {
    // The order matters: the held chunk goes back while the buffer still exists, and the header
    // block goes last because the buffer's record lives inside it.
    JStream::releaseWriteBuffer();
    js_destroy(buffer);
    freeHeaderBlock();
  }
  std::free(info);
}

void JStream::init(uint32_t size, int32_t queue, bool wait, int32_t extra, bool heap) {
  waitMode = wait;
  // Must be set before js_create, which receives this member's address as the context its chunk
  // allocator reads the size from.
  chunkSize = size;
  heapOnly = heap;
  buffer = nullptr;
  if (heapOnly) {
    headerBlock = heapBlock(kHeaderBlockSize);
  } else {
    try {
      headerBlock = allocBlock(kHeaderBlockSize);
    } catch (JError* error) {
      logCatch(error, __FILE__, __LINE__);
      headerBlock = js_block{};
    }
  }
  // Both ways of failing meet here: a failed malloc and a caught board error each leave word 1 at
  // zero.
  if (headerBlock.word[1] == 0) throw new JTextError("cannot init stream: out of buffers", __FILE__, __LINE__);
  auto* created = reinterpret_cast<js_buffer*>(headerBlock.address());
  const int32_t result =
      heapOnly
          ? js_create(created, headerBlock, queue, allocHeapChunk, &chunkSize, freeHeapChunk, nullptr, extra)
          : js_create(created, headerBlock, queue, allocProviderChunk, &chunkSize, freeProviderChunk, nullptr, extra);
  if (result < 0) {
    // The header block has to be freed here: `buffer` is still null, so the destructor would skip
    // it, and when init runs inside the constructor a throw means no destructor runs at all.
    freeHeaderBlock();
    throw new JTextError(result == -2 ? "cannot init stream: out of buffers" : "cannot init stream: donno why",
                         __FILE__, __LINE__);
  }
  buffer = created;
  writeSlot = -1;
  writeLimit = 1;
}

void JStream::freeHeaderBlock() {
  if (heapOnly)
    freeHeapBlock(headerBlock);
  else
    freeBlock(headerBlock);
}

void JStream::releaseWriteBuffer() {
  // Makes a call without a held chunk harmless, which the destructor relies on.
  if (writeSlot < 0) return;
  // The producer may have written into the chunk: its old frame must not reach a reader.
  buffer->slots[writeSlot].sequence.store(kJsFree, std::memory_order_relaxed);
  // The slot is marked free above while the writer bit still holds it; unlocking first would let a
  // reader take the stale frame.
  js_unlock(buffer, writeSlot, kJsWriterBit);
  writeSlot = -1;
}

uint8_t* JStream::getWriteBuffer() {
  int32_t slot = -1;
  if (buffer != nullptr) {
    // This loop has no time limit: a reader that never lets go of its chunk blocks the producer
    // here for good.
    if (waitMode) {
      while ((slot = js_getwritebuf(buffer, writeLimit)) == -1) Sleep(kWaitModePollMs);
    } else {
      slot = js_getoldest(buffer, writeLimit);
    }
  }
  // In normal mode this means no buffer or no obtainable chunk; in wait mode only a missing buffer
  // leads here, since the loop ends only with a slot.
  if (slot == -1) throw new JTextError("Cannot get write buffer", __FILE__, __LINE__);
  writeSlot = slot;
  return buffer->slots[slot].block.address();
}

uint8_t* JStream::tryGetWriteBuffer() {
  const int32_t slot = buffer != nullptr ? js_getoldest(buffer, writeLimit) : -1;
  if (slot == -1) return nullptr;
  writeSlot = slot;
  return buffer->slots[slot].block.address();
}

int32_t JStream::publish(int32_t, uint32_t tag) {
  if (writeSlot < 0) return writeLimit;
  js_slot& slot = buffer->slots[writeSlot];
  // The stamp keeps the low 32 bits of the millisecond count, so it wraps after about 49.7 days;
  // time and tag are stored before js_publish hands the slot to readers.
  slot.time.store(static_cast<uint32_t>(JTime::preciseNow().toMilliseconds()), std::memory_order_relaxed);
  slot.tag.store(tag, std::memory_order_relaxed);
  writeLimit = js_publish(buffer, writeSlot);
  // The chunk is no longer the producer's; clearing the slot makes a second publish, or a release,
  // do nothing.
  writeSlot = -1;
  return writeLimit;
}

int32_t JStream::publishFrame() {
  // Stays 0 only when no chunk is held, and publish then ignores it. Otherwise the tag is copied
  // from 4 bytes into the payload, so the payload must be written before this call.
  uint32_t tag = 0;
  if (writeSlot >= 0)
    std::memcpy(&tag, buffer->slots[writeSlot].block.address() + FrameHeader::kSize + sizeof tag, sizeof tag);
  return publish(1, tag);
}

void JStream::writeFrame(const uint32_t* words, uint32_t count) {
  // The product is taken in 64 bits, so a huge count cannot wrap to a small size. A chunk of 1056
  // bytes has room for 1024 payload bytes: 256 words pass and 257 throw.
  if (uint64_t{count} * sizeof *words > static_cast<uint64_t>(chunkSize) - FrameHeader::kSize)
    throw new JTextError("Frame too large for stream chunk", __FILE__, __LINE__);
  auto* header = reinterpret_cast<FrameHeader*>(getWriteBuffer());
  header->setLength(count * sizeof *words);
  header->setNumber(0);
  header->setTimestamp(0);
  std::memcpy(header->payload(), words, size_t{count} * sizeof *words);
  publishFrame();
}

void JStream::addClient(StreamClient* client) {
  JAutoLock lock(clientLock);
  clients.at(clients.size()) = client;
}

void JStream::removeClient(StreamClient* client) {
  bool orphaned = false;
  {
    JAutoLock lock(clientLock);
    int32_t found = -1;
    // Stops at the first match, so a client added twice stays listed until it is removed twice.
    for (int32_t i = 0; i < clients.size() && found < 0; ++i)
      if (clients.at(i) == client) found = i;
    if (found < 0) {
      logDebugf("trying to remove non stream client %p from stream %p\n", static_cast<void*>(client),
                static_cast<void*>(this));
      return;
    }
    clients.removeAt(found);
    orphaned = deleteWhenOrphaned && clients.size() == 0;
  }
  // The choice is made under the lock but the delete waits until the lock is released, because
  // clientLock is a member and would be destroyed while held. After removing the last client a
  // caller must not touch the stream unless it knows the flag is off.
  if (orphaned) delete this;
}

void JStream::setDeleteWhenOrphaned(bool on) {
  bool orphaned;
  {
    JAutoLock lock(clientLock);
    deleteWhenOrphaned = on;
    orphaned = on && clients.size() == 0;
  }
  if (orphaned) delete this;
}

StreamInfo* JStream::getStreamInfo() {
  JAutoLock lock(streamLock);
  // The copy is made under the lock, so a later setStreamInfo cannot free what the caller is
  // reading.
  return StreamInfo::duplicate(info);
}

void JStream::setStreamInfo(StreamInfo* newInfo) {
  JAutoLock lock(streamLock);
  // The new descriptor must come from malloc, as std::free releases it later, and must not be the
  // one already held, which this line frees.
  std::free(info);
  info = newInfo;
}

void JStream::getVideoInfo(uint32_t* width, uint32_t* height, uint32_t* videoFormat, uint32_t* framesPerSecond100,
                           uint32_t* fieldFlags) {
  JAutoLock lock(streamLock);
  // The outputs keep their old values here and no result tells the caller, so they should be
  // preset.
  if (info == nullptr || info->type != kStreamTypeVideo) return;
  // The rate is multiplied in 64 bits and cut to a whole number: 30000/1001 gives 2997, and a zero
  // denominator gives 0.
  const StreamVideoPart& v = info->video;
  *width = v.vidx;
  *height = v.vidy;
  *videoFormat = v.videoFormat;
  *framesPerSecond100 =
      v.fpsDenominator == 0 ? 0 : static_cast<uint32_t>(uint64_t{v.fpsNumerator} * 100 / v.fpsDenominator);
  *fieldFlags = v.fieldFlags;
}

void JStream::setVideoInfo(uint32_t width, uint32_t height, uint32_t videoFormat, uint32_t framesPerSecond100,
                           uint32_t fieldFlags) {
  setStreamInfo(StreamInfo::fromVideoInfo(static_cast<int32_t>(width), static_cast<int32_t>(height), videoFormat,
                                          framesPerSecond100, fieldFlags));
}

int32_t JStream::control(const char* command, char* reply, int32_t replyLength) {
  char work[kWorkSize];
  char* value;
  const int32_t parsed = parse(command, "JStream", work, &value);
  if (parsed < 0) return parsed;
  if (std::strcmp(work, "queue") != 0) return kVideoCtlUnknown;
  // No value means a get. A reply length of zero or less becomes size 0, with which snprintf
  // writes nothing; a short reply buffer gets a cut but terminated number.
  if (value == nullptr) {
    std::snprintf(reply, replyLength > 0 ? size_t(replyLength) : 0, "%d", buffer != nullptr ? buffer->ownChunks : 0);
  } else if (int32_t count; std::sscanf(value, "%d", &count) == 1) {
    setQueue(count);
  }
  return kVideoCtlHandled;
}

void JStream::setQueue(int32_t count) {
  if (buffer != nullptr) js_setqueue(buffer, count);
}

js_block JStream::allocBlock(uint32_t size) { return allocateStreamBlock(size); }

void JStream::freeBlock(js_block block) { freeStreamBlock(block); }
