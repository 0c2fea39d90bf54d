// SharedSoftMike.cpp - the shared source of generated frames and its publishing thread.
#include "surveillance/KVService/SecurityProvider/Audio/SharedSoftMike.h"

#include <cstdlib>
#include <cstring>

#include "kvapi/kvstream/audio/SoftMike.h"
#include "kvapi/kvstream/base/FrameHeader.h"
#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/base/JLog.h"
#include "kvapi/kvutils/jtime/JTime.h"

// Plays the frames of a description into a shared SoftMike stream, either all at once or from a
// thread paced by a timer. The first client starts this and the last one stops it, both under the
// listeners and object locks. When startStream starts no thread it sets the stopped flag, so that
// stopStream skips the join. Since the last removeClient joins the thread with both locks held,
// run and publishFrame must never take either.
SharedSoftMike::SharedSoftMike(const MikeDesc& description, uint32_t mask, const std::string& name)
    : SharedMike(description, mask, name), JThread("SharedSoftMike"), timer(false) {}

SharedSoftMike::~SharedSoftMike() { stopStream(); }

void SharedSoftMike::addClient(int32_t& id, LinkNotifier* notifier, uint32_t context, bool, bool blocking) {
  JAutoLock guard(listenersLock);
  if (attachments.empty()) {
    JAutoLock object(objectLock);
    try {
      startStream();
    } catch (JError* error) {
      logCatch(error, __FILE__, __LINE__);
    }
  }
  const uint32_t newId = nextId();
  attachments[newId] = std::make_unique<Attachment>(Attachment{notifier, context});
  id = static_cast<int32_t>(newId);
  if (!blocking) tellState(notifier, context);
}

int32_t SharedSoftMike::removeClient(int32_t& id) {
  JAutoLock guard(listenersLock);
  if (eraseAttachment(id)) {
    if (attachments.empty()) {
      JAutoLock object(objectLock);
      try {
        stopStream();
      } catch (JError* error) {
        logCatch(error, __FILE__, __LINE__);
      }
    }
    id = -1;
  }
  return static_cast<int32_t>(attachments.size());
}

void SharedSoftMike::startStream() {
  StreamInfo* copy = StreamInfo::duplicate(desc.getStreamInfo());
  stream = new SoftMike(copy, kLargestFrame);
  if (desc.getPeriod() != 0) {
    // Without frames the thread is not started, which also keeps run from taking a remainder by a
    // zero count.
    stopped = desc.getFrameCount() == 0 ? 1 : 0;
    if (stopped != 0) return;
    timer.setPeriod(desc.getPeriod());
    start(0, 0);
    return;
  }
  stopped = 1;
  // Each frame gets sequence number 0 here; only the thread counts up.
  for (uint32_t i = 0; i < desc.getFrameCount(); ++i) publishFrame(i, 0, JTime::now().value);
}

void SharedSoftMike::stopStream() {
  if (stopped == 0) {
    // The flag is set before the timer fires, so the woken thread sees it and leaves; the join
    // must end before the stream the thread writes to is deleted.
    stopped = 1;
    timer.fire();
    join();
  }
  // removeClient already holds this lock on the same thread, so it has to be re-enterable.
  JAutoLock object(objectLock);
  delete stream;
  stream = nullptr;
}

bool SharedSoftMike::publishFrame(uint32_t index, uint32_t sequence, uint64_t stamp) {
  uint32_t length = 0;
  const uint8_t* bytes = desc.getFrame(index, &length);
  if (bytes == nullptr || length > kLargestFrame) return false;
  auto* header = reinterpret_cast<FrameHeader*>(stream->getWriteBuffer());
  header->setLength(length);
  header->setTimestamp(stamp);
  header->setNumber(sequence);
  std::memcpy(header->payload(), bytes, length);
  stream->publish(1, 0);
  return true;
}

void SharedSoftMike::run() {
  timer.set(JTime(0));
  uint64_t sequence = 0;
  uint32_t index = 0;
  const uint32_t count = desc.getFrameCount();
  for (;;) {
    // Only published frames use up a number, while the index and the wait advance regardless: if
    // frame 1 of 3 is too long, frames 0, 2, 0 carry numbers 0, 1, 2 with a two-period gap after
    // frame 0.
    if (publishFrame(index, static_cast<uint32_t>(sequence), JTime::now().value)) ++sequence;
    index = (index + 1) % count;
    timer.wait();
    if (stopped != 0) break;
  }
  timer.fire();
}
