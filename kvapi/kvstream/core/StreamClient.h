// StreamClient.h - one reader of one JStream at a time: in order, skipping what was overwritten.
//
// A client claims a reader index in its stream's chunk buffer, adds its own chunks to it (one by
// default) and reads frames in order, optionally filtered by the chunk's tag, counting in lost
// frames every sequence number that a read skipped. It holds at most one chunk between reads.
// It can move to another stream without a gap: switchStream with no stream and a place pointer
// reports the sequence it reached, and switchStream to the new stream with that place continues
// after it. Every consumer derives from it. Destroying a client detaches it.
//
// Thread safety: the reads (getFrameAt, getFrameMasked) run with the client lock held and take
// no other lock: they are lock-free against the producer and the other readers. waitFrame and
// waitFrameMasked take the client lock and keep it while the frame is in use, until releaseFrame,
// so that a connect from another thread waits until the frame is given back; they poll every
// 10 ms while no frame is there. Attaching and detaching touch the stream's client list under the
// stream's client lock.
#pragma once

#include <atomic>
#include <cstdint>

#include "kvapi/kvutils/core/JMutex.h"
#include "kvapi/kvutils/jstreambuffer/js_buffer.h"

class JStream;
struct FrameFilter;

class StreamClient {
 public:
  // Detached; position -1, one chunk per reader, no time-out.
  StreamClient();
  // Switches to no stream, which detaches the client.
  virtual ~StreamClient();  // NOLINT(bugprone-exception-escape): switching to no stream throws nothing
  StreamClient(const StreamClient&) = delete;
  StreamClient& operator=(const StreamClient&) = delete;

  // switchStream under the client lock.
  virtual void connect(JStream* stream, int32_t* position);
  // attach under the client lock; the same values, the position pointer last.
  virtual void attachLocked(JStream* stream, JStream** oldStream, js_buffer** oldBuffer, int32_t* oldReader,
                            int32_t* oldPosition, int32_t* oldChunks, int32_t* position);
  // detach without locking.
  virtual void detachDirect(JStream* oldStream, js_buffer* oldBuffer, int32_t oldReader, int32_t oldPosition,
                            int32_t oldChunks);
  // Nothing here; the sound-card playback uses it.
  virtual void setSyncParameter(int32_t value);
  // attach to `stream` (null = none), then detach from the old one.
  virtual void switchStream(JStream* stream, int32_t* position);
  // Attaches to `stream` and hands back the old attachment through the out pointers. Without a
  // new stream and with `position`, stores the place reached: -1 when nothing was read, else the
  // last sequence. With `position`, reading continues after the sequence it holds (-1: from the
  // newest frame); without, it starts at the newest frame. Throws JTextError* "cannot listen: ..."
  // (JS_MAXBUF exceeded, out of buffers, JS_MAXREADERS exceeded, donno why) and changes nothing.
  // REQUIRES: `stream`, when not null, has a buffer.
  virtual void attach(JStream* stream, int32_t* position, JStream** oldStream, js_buffer** oldBuffer,
                      int32_t* oldReader, int32_t* oldPosition, int32_t* oldChunks);
  // Gives back the old reader index, its held chunk and its chunks, and leaves the old stream's list.
  virtual void detach(JStream* oldStream, js_buffer* oldBuffer, int32_t oldReader, int32_t oldPosition,
                      int32_t oldChunks);

  // The chunk of the next frame after the last one read plus `skip` (skipped on purpose, not
  // counted as lost), whose tag is `tag` (0 = any); null when there is none yet. The sequence goes
  // to `sequence` when it is not null. The first read of a new client returns the newest frame.
  // REQUIRES: the client lock is held.
  uint8_t* getFrameAt(int32_t* sequence, uint32_t tag, int32_t skip);
  // The same for a chunk whose tag AND `mask` equals `value`; the first read looks at the last
  // four frames and takes the oldest that matches.
  uint8_t* getFrameMasked(int32_t* sequence, uint32_t mask, uint32_t value, int32_t skip);
  // Lets go of a frame still in use, then reads until there is a frame, which is returned with the
  // client lock held. Null when `stop` (optional) is set. Throws JTimeoutError* "Time out!" once
  // the time-out has passed.
  uint8_t* waitFrame(const std::atomic<bool>* stop, int32_t* sequence, uint32_t tag, int32_t skip);
  uint8_t* waitFrameMasked(const std::atomic<bool>* stop, int32_t* sequence, uint32_t mask, uint32_t value,
                           int32_t skip);
  // Take and give back the client lock around the use of a frame.
  void lockFrame();
  void releaseFrame();
  // Lets go of the held chunk; the next read starts at the newest frame.
  void releaseSlot();

  // Newest sequence - held sequence; -1 when nothing was read or published. Any thread (under
  // the client lock, as frameAge).
  int32_t lag() const;
  // Milliseconds since the held chunk was published; -1 when no chunk is held or nothing was published.
  int32_t frameAge() const;
  JStream* getStream() const { return stream; }
  // Milliseconds a wait may last; any negative value = without limit.
  void setTimeout(int32_t ms) { timeout = ms < 0 ? -1 : ms; }

 protected:
  int32_t lostFrames = 0;
  int32_t readerIndex = 0;
  int32_t position = -1;
  js_buffer* buffer = nullptr;
  JStream* stream = nullptr;
  mutable JMutex clientLock;  // re-entrant; lag and frameAge take it too
  bool holding = false;
  int32_t chunksPerReader = 1;
  int32_t timeout = -1;

 private:
  uint8_t* getFrame(int32_t* sequence, const FrameFilter& filter, int32_t skip);
  uint8_t* waitFor(const std::atomic<bool>* stop, int32_t* sequence, const FrameFilter& filter, int32_t skip);
  // The last sequence read: the held slot's, or the one an absolute position continues after.
  int32_t lastSequence() const;
};
