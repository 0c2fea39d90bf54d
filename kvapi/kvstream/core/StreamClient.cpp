// StreamClient.cpp - attaching to streams and reading their frames in order.
#include "kvapi/kvstream/core/StreamClient.h"

#include "kvapi/kvstream/core/JStream.h"
#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/jstreambuffer/js_read.h"
#include "kvapi/kvutils/jtime/JTime.h"
#include "platform/win32.h"

// What a read accepts: masked, a tag AND mask equal to value; else tag 0 = any, or that tag.
struct FrameFilter {
  bool masked;
  uint32_t tag;
  uint32_t mask;
  uint32_t value;

  // With mask 0xF0 and value 0x20, tag 0x25 passes and 0x35 does not. A masked filter ignores the
  // tag field.
  bool accepts(uint32_t chunkTag) const { return masked ? (chunkTag & mask) == value : tag == 0 || chunkTag == tag; }
};

namespace {

constexpr DWORD kWaitPollMs = 10;
// The first masked read of a client looks at the last four frames.
constexpr int32_t kMaskedStart = -4;

// A position has three forms: a slot index, meaning that slot is held; JS_MAXBUF plus a sequence,
// meaning read up to there with nothing held; or a negative value, meaning no place yet.
bool isSlotIndex(int32_t position) { return position >= 0 && position < JS_MAXBUF; }

int32_t sequenceOf(const js_buffer* b, int32_t slot) { return b->slots[slot].sequence.load(std::memory_order_relaxed); }

const char* listenErrorText(int32_t code) {
  switch (code) {
    case -1: return "cannot listen: JS_MAXBUF exceeded";
    case -2: return "cannot listen: out of buffers";
    case -3: return "cannot listen: could not convert";
    case -4: return "cannot listen: JS_MAXREADERS exceeded";
    default: return "cannot listen: donno why";
  }
}

// Locks the next chunk after `from`; when `from` is a held slot and another one was locked, the
// held one is let go.
int32_t readNext(js_buffer* b, int32_t from, int32_t reader, const FrameFilter& filter) {
  // Only the masked read below needs its own unlock of the slot held before.
  if (!filter.masked) return filter.tag == 0 ? js_next(b, from, reader) : js_nexttag(b, from, reader, filter.tag);
  const int32_t slot = js_readmask(b, from, reader, filter.mask, filter.value);
  if (isSlotIndex(from) && slot >= 0 && slot != from) js_unlock(b, from, 1u << reader);
  return slot;
}

}  // namespace

StreamClient::StreamClient() = default;

// NOLINTNEXTLINE(bugprone-exception-escape): switching to no stream throws nothing
StreamClient::~StreamClient() { StreamClient::switchStream(nullptr, nullptr); }

// Waits for the client lock, which a reader keeps while it uses a frame, so the stream cannot be
// changed under that frame.
void StreamClient::connect(JStream* newStream, int32_t* place) {
  JAutoLock lock(clientLock);
  switchStream(newStream, place);
}

// First half of a switch: the new stream is in place on return, and the old attachment is handed
// to the caller, who must pass it to detachDirect.
void StreamClient::attachLocked(JStream* newStream, JStream** oldStream, js_buffer** oldBuffer, int32_t* oldReader,
                                int32_t* oldPosition, int32_t* oldChunks, int32_t* place) {
  JAutoLock lock(clientLock);
  attach(newStream, place, oldStream, oldBuffer, oldReader, oldPosition, oldChunks);
}

// Second half of a switch; it takes no client lock and works only on the values handed in.
void StreamClient::detachDirect(JStream* oldStream, js_buffer* oldBuffer, int32_t oldReader, int32_t oldPosition,
                                int32_t oldChunks) {
  detach(oldStream, oldBuffer, oldReader, oldPosition, oldChunks);
}

void StreamClient::setSyncParameter(int32_t) {}

// Attaching comes first, so when the new stream refuses another reader the throw leaves the old
// attachment working.
void StreamClient::switchStream(JStream* newStream, int32_t* place) {
  JStream* oldStream;
  js_buffer* oldBuffer;
  int32_t oldReader, oldPosition, oldChunks;
  attach(newStream, place, &oldStream, &oldBuffer, &oldReader, &oldPosition, &oldChunks);
  detach(oldStream, oldBuffer, oldReader, oldPosition, oldChunks);
}

// Needs the client lock if a reader may be active. Attaching to null stores the last sequence read
// in `place`; attaching to a stream with that `place` resumes after it.
void StreamClient::attach(JStream* newStream, int32_t* place, JStream** oldStream, js_buffer** oldBuffer,
                          int32_t* oldReader, int32_t* oldPosition, int32_t* oldChunks) {
  js_buffer* newBuffer = nullptr;
  int32_t newReader = 0;
  if (newStream != nullptr) {
    newBuffer = newStream->getBuffer();
    // The reader is registered before a member changes, so the throw below alters nothing.
    newReader = js_addreader(newBuffer, chunksPerReader);
    if (newReader < 0) throw new JTextError(listenErrorText(newReader), __FILE__, __LINE__);
  } else if (buffer != nullptr && place != nullptr) {
    *place = position < 0 ? -1 : lastSequence();
  }
  *oldStream = stream;
  *oldBuffer = buffer;
  *oldReader = readerIndex;
  *oldPosition = position;
  *oldChunks = chunksPerReader;
  // The old values are saved above; from here on the client belongs to the new stream.
  buffer = newBuffer;
  readerIndex = newReader;
  stream = newStream;
  if (newStream != nullptr) newStream->addClient(this);
  // A place of -1 (nothing read) must not become 199, which would name a slot.
  position = place != nullptr && *place >= 0 ? *place + JS_MAXBUF : -1;
}

void StreamClient::detach(JStream* oldStream, js_buffer* oldBuffer, int32_t oldReader, int32_t oldPosition,
                          int32_t oldChunks) {
  // Uses the saved values, as the members already describe the new attachment.
  if (oldBuffer != nullptr) js_removereader(oldBuffer, oldReader, oldPosition, oldChunks);
  if (oldStream != nullptr) oldStream->removeClient(this);
}

int32_t StreamClient::lastSequence() const {
  // A held slot names its own sequence; otherwise it is taken out of the position: JS_MAXBUF + 41
  // gives 41.
  return isSlotIndex(position) ? sequenceOf(buffer, position) : position - JS_MAXBUF;
}

// Takes no lock itself: waitFor or the caller must hold the client lock. A null return may leave
// the old slot held, so the place in the stream is kept for the next try.
uint8_t* StreamClient::getFrame(int32_t* sequence, const FrameFilter& filter, int32_t skip) {
  if (buffer == nullptr) return nullptr;
  const uint32_t bit = 1u << readerIndex;
  int32_t threshold = -1;
  if (position == -1) {
    // A first read has no last sequence, so threshold stays -1 and no frames count as lost.
    position = readNext(buffer, filter.masked ? kMaskedStart : -1, readerIndex, filter);
  } else {
    // A frame must be newer than this. After sequence 41 with skip 0, finding 45 is accepted and
    // adds 45 - 41 - 1 = 3 to lostFrames.
    threshold = lastSequence() + skip;
    if (threshold < 0) {
      // With no valid sequence to count from, the read goes on from the position itself.
      position = readNext(buffer, position, readerIndex, filter);
    } else {
      // From an absolute position nothing is released by the read itself.
      const int32_t slot = readNext(buffer, threshold + JS_MAXBUF, readerIndex, filter);
      // If the read gives back the slot already held, it must not be unlocked here.
      if (slot >= 0 && slot != position) {
        const bool wanted = sequenceOf(buffer, slot) > threshold &&
                            filter.accepts(buffer->slots[slot].tag.load(std::memory_order_relaxed));
        if (!wanted) {
          // The read locked a slot that is too old or has the wrong tag; letting it go leaves
          // position as it was.
          js_unlock(buffer, slot, bit);
        } else {
          // The old slot is let go only once a wanted one is locked.
          if (isSlotIndex(position)) js_unlock(buffer, position, bit);
          position = slot;
        }
      }
    }
  }
  if (!isSlotIndex(position)) return nullptr;
  const js_slot& held = buffer->slots[position];
  const int32_t heldSequence = held.sequence.load(std::memory_order_relaxed);
  // Also catches the case where the held slot is still the last frame read: nothing new yet.
  if (heldSequence <= threshold || !filter.accepts(held.tag.load(std::memory_order_relaxed))) return nullptr;
  // Every sequence between the last one read (plus skip) and this one was overwritten unseen.
  if (threshold >= 0) lostFrames += heldSequence - threshold - 1;
  if (sequence != nullptr) *sequence = heldSequence;
  return held.block.address();
}

uint8_t* StreamClient::getFrameAt(int32_t* sequence, uint32_t tag, int32_t skip) {
  return getFrame(sequence, FrameFilter{false, tag, 0, 0}, skip);
}

uint8_t* StreamClient::getFrameMasked(int32_t* sequence, uint32_t mask, uint32_t value, int32_t skip) {
  return getFrame(sequence, FrameFilter{true, 0, mask, value}, skip);
}

// Returns a frame with the client lock held, until releaseFrame or the next wait. A stop or a
// timeout returns or throws without the lock.
uint8_t* StreamClient::waitFor(const std::atomic<bool>* stop, int32_t* sequence, const FrameFilter& filter,
                               int32_t skip) {
  const JTime start = JTime::preciseNow();
  // The previous frame's lock has to go first, or a connect on another thread could not run while
  // this one waits.
  releaseFrame();
  for (;;) {
    // Tested before each try, so a set flag wins even when a frame is there.
    if (stop != nullptr && stop->load(std::memory_order_acquire)) return nullptr;
    clientLock.lock();
    if (uint8_t* frame = getFrame(sequence, filter, skip)) {
      holding = true;
      return frame;
    }
    // Unlocked while sleeping, so that connect can get in between two tries.
    clientLock.unlock();
    // timeout is in milliseconds and compared in microseconds: 250 means 250000. -1 waits without
    // limit; 0 still makes one try.
    if (timeout != -1 && JTime::preciseNow().value - start.value >= uint64_t(timeout) * 1000)
      throw new JTimeoutError(__FILE__, __LINE__);
    Sleep(kWaitPollMs);
  }
}

uint8_t* StreamClient::waitFrame(const std::atomic<bool>* stop, int32_t* sequence, uint32_t tag, int32_t skip) {
  return waitFor(stop, sequence, FrameFilter{false, tag, 0, 0}, skip);
}

uint8_t* StreamClient::waitFrameMasked(const std::atomic<bool>* stop, int32_t* sequence, uint32_t mask, uint32_t value,
                                       int32_t skip) {
  return waitFor(stop, sequence, FrameFilter{true, 0, mask, value}, skip);
}

void StreamClient::lockFrame() {
  clientLock.lock();
  // Set under the lock, so that releaseFrame knows there is one to undo.
  holding = true;
}

void StreamClient::releaseFrame() {
  // Makes a second release, or one without a frame, do nothing.
  if (!holding) return;
  holding = false;
  clientLock.unlock();
}

// Gives the slot back to the buffer. The place in the stream goes with it: the next read starts
// like a first one.
void StreamClient::releaseSlot() {
  if (!isSlotIndex(position)) return;
  js_unlock(buffer, position, 1u << readerIndex);
  position = -1;
}

int32_t StreamClient::lag() const {
  JAutoLock hold(clientLock);
  if (buffer == nullptr || position == -1) return -1;
  const int32_t highest = buffer->highestSequence.load(std::memory_order_acquire);
  // With 50 the highest sequence and 47 the last read, the lag is 3; 0 means the newest was read.
  return highest < 0 ? -1 : highest - lastSequence();
}

// Needs a slot still held, as the time is read from it; without one the answer is -1.
int32_t StreamClient::frameAge() const {
  JAutoLock hold(clientLock);
  if (buffer == nullptr || !isSlotIndex(position) || buffer->highestSequence.load(std::memory_order_acquire) < 0)
    return -1;
  const uint32_t now = static_cast<uint32_t>(JTime::preciseNow().toMilliseconds());
  // Both are 32-bit millisecond counts, so the unsigned difference survives a wrap: now 5 and time
  // 0xFFFFFFFB give 10.
  return static_cast<int32_t>(now - buffer->slots[position].time.load(std::memory_order_relaxed));
}
