// JStream.h - a producer's frame buffer: one chunk buffer, its descriptor and its readers.
//
// A stream owns a chunk buffer (js_buffer.h) in which its producer writes frames, the stream
// descriptor (StreamInfo.h) that tells consumers what the frames are, and the list of attached
// StreamClients. Every producer derives from it. The producer takes a chunk, writes the frame
// header (FrameHeader.h) and payload in place and publishes it; consumers read the chunk in place,
// so frames are never copied. In normal mode the producer never waits for a reader; in wait mode
// it waits, polling every 10 ms, for the oldest chunk to be let go.
//
// Chunk memory comes from an open capture board when there is one (StreamMemoryProviders.h), else
// from the heap. With heap only it always comes from the heap, placed so that the payload behind
// the 32-byte frame header starts on a 64-byte boundary.
//
// Thread safety: one producer thread calls the writer operations (getWriteBuffer,
// tryGetWriteBuffer, releaseWriteBuffer, publish, publishFrame, writeFrame); they take no lock
// and allocate nothing, and outside the wait-mode polls they make no system call (the time stamp
// reads the monotonic clock, which the kernel maps into the process). Consumers read on their own
// threads (StreamClient.h). The stream lock guards only the descriptor, the client lock only the
// client list.
#pragma once

#include <cstdint>

#include "kvapi/kvstream/base/FrameHeader.h"
#include "kvapi/kvstream/base/VideoCtl.h"
#include "kvapi/kvutils/core/JMutex.h"
#include "kvapi/kvutils/jcontainers/JVector.h"
#include "kvapi/kvutils/jstreambuffer/StreamInfo.h"
#include "kvapi/kvutils/jstreambuffer/js_buffer.h"

class StreamClient;

class JStream : public virtual VideoCtl {
 public:
  // The bytes of the block that holds the chunk buffer's record.
  static constexpr uint32_t kHeaderBlockSize = sizeof(js_buffer);

  // No buffer and no descriptor until init.
  JStream();
  // JStream() and init with these arguments.
  JStream(uint32_t chunkSize, int32_t queue, bool waitMode, int32_t extra, bool heapOnly);
  // Logs a debug line when clients are still attached (they are not detached); gives back the
  // chunk held for writing, the buffer, its chunks and the descriptor.
  ~JStream() override;
  JStream(const JStream&) = delete;
  JStream& operator=(const JStream&) = delete;

  // Gives back the chunk held for writing without publishing it. Its frame is gone: the slot is
  // free for the next write and no reader gets it.
  virtual void releaseWriteBuffer();
  // The chunk taken for writing (the oldest that no reader holds; in wait mode the oldest, once
  // let go). Throws JTextError* "Cannot get write buffer" when none was obtained.
  // REQUIRES: no chunk is held for writing.
  virtual uint8_t* getWriteBuffer();
  // The same without wait mode and without throwing: null when no chunk was obtained.
  virtual uint8_t* tryGetWriteBuffer();
  // Stamps the held chunk (time, `tag`) and publishes it; returns its sequence + 1, which becomes
  // the write limit. `word` is not used. Without a held chunk nothing is published and the write
  // limit is returned.
  virtual int32_t publish(int32_t word, uint32_t tag);
  // Maintain the client list (StreamClient::attach and detach call them). Removing a client that
  // is not in the list logs a debug line; removing the last one destroys a stream that is set to
  // be deleted when orphaned.
  virtual void addClient(StreamClient* client);
  virtual void removeClient(StreamClient* client);
  // Class "JStream", parameter "queue": a get replies the buffer's own chunk count ("%d"); a set
  // applies a leading decimal number with setQueue and ignores any other value. Anything else: -3.
  int32_t control(const char* command, char* reply, int32_t replyLength) override;

  // Creates the buffer with queue + extra + 1 chunks of `chunkSize` bytes. Throws JTextError*
  // "cannot init stream: out of buffers" when memory is short (the stream then has no buffer),
  // "cannot init stream: donno why" for any other failure.
  void init(uint32_t chunkSize, int32_t queue, bool waitMode, int32_t extra, bool heapOnly);
  // publish with the tag taken from the second 32-bit word of the held chunk's payload.
  int32_t publishFrame();
  // Takes a chunk, writes length count x 4, frame number 0, time stamp 0 and the `count` words,
  // and publishes it. Throws JTextError* "Frame too large for stream chunk" before taking a chunk
  // when the words do not fit, and what getWriteBuffer throws.
  void writeFrame(const uint32_t* words, uint32_t count);

  // A heap copy of the descriptor (the caller frees it with std::free), null when there is none.
  StreamInfo* getStreamInfo();
  // Frees the old descriptor and takes `info` over (null allowed).
  void setStreamInfo(StreamInfo* info);
  // From the video descriptor: vidx, vidy, the video format, frames per second x 100 and the field
  // flags; nothing is written when there is no video descriptor.
  void getVideoInfo(uint32_t* width, uint32_t* height, uint32_t* videoFormat, uint32_t* framesPerSecond100,
                    uint32_t* fieldFlags);
  // Sets StreamInfo::fromVideoInfo of these values.
  void setVideoInfo(uint32_t width, uint32_t height, uint32_t videoFormat, uint32_t framesPerSecond100,
                    uint32_t fieldFlags);

  js_buffer* getBuffer() const { return buffer; }
  // js_setqueue on the buffer; its result is not reported.
  void setQueue(int32_t count);
  // The chunk size - 32.
  int32_t maxPayload() const { return static_cast<int32_t>(chunkSize - FrameHeader::kSize); }
  void resetWriteLimit() { writeLimit = 1; }
  // Sets the flag; when it is set and no client is attached, destroys the stream at once.
  // REQUIRES: the stream was made with new.
  void setDeleteWhenOrphaned(bool on);

  // Chunk memory of `size` bytes from the first board provider, else from the heap (word 1 = the
  // address, word 2 = 0). Raises the board's JSysError.
  static js_block allocBlock(uint32_t size);
  // Gives `block` back to what made it (StreamMemoryProviders.h).
  static void freeBlock(js_block block);

 protected:
  JMutex streamLock;
  StreamInfo* info = nullptr;
  js_buffer* buffer = nullptr;
  int32_t writeSlot = -1;
  int32_t writeLimit = 1;
  js_block headerBlock{};
  bool waitMode = false;
  uint32_t chunkSize = 0;
  bool heapOnly = false;
  JMutex clientLock;
  JVector<StreamClient> clients;
  bool deleteWhenOrphaned = false;

 private:
  // Gives the header block back to whoever made it.
  void freeHeaderBlock();
};
