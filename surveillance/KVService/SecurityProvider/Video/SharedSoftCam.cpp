// SharedSoftCam.cpp - the shared camera of generated frames and its publishing thread.
#include "surveillance/KVService/SecurityProvider/Video/SharedSoftCam.h"

#include <cstring>

#include "kvapi/kvstream/base/FrameHeader.h"
#include "kvapi/kvstream/core/LinkNotifier.h"
#include "kvapi/kvstream/core/SoftCam.h"
#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/base/JLog.h"
#include "kvapi/kvutils/jtime/JTime.h"

namespace {

// Plays the description's pre-encoded frames into a SoftCam stream shared by the consumers. The
// first attach opens the stream: openStream either writes each frame once or starts the thread,
// whose run() publishes one frame per timer period in an endless cycle. Both ways go through
// publishItem, which copies a frame and lets its caller mark it. The stopped flag links the two
// threads, and closeStream must end the publishing thread before it deletes the stream.
constexpr uint32_t kFieldRateMs = 20;
constexpr uint8_t kIntraMark = 0x40;

// memcpy allows any alignment of the payload; the word is stored in the machine's own byte order.
void storeWord(uint8_t* payload, size_t offset, uint32_t value) { std::memcpy(payload + offset, &value, 4); }

}  // namespace

SharedSoftCam::SharedSoftCam(const CameraDesc& description, uint32_t mask, const std::string& name)
    : SharedCam(description, mask, name), JThread("SharedSoftCam"), frameTimer(false) {}

SharedSoftCam::~SharedSoftCam() {
  JAutoLock object(objectLock);
  // The thread uses the description, the timer and the stream, so it has to end before the members
  // are destroyed.
  closeStream();
}

void SharedSoftCam::attach(int32_t& id, LinkNotifier* notifier, uint32_t context, bool, bool openNow, bool) {
  JAutoLock guard(listenersLock);
  if (listeners.empty()) {
    JAutoLock object(objectLock);
    try {
      openStream();
    } catch (JError* error) {
      logCatch(error, __FILE__, __LINE__);
      // Frees a stream left half set up. The consumer is stored all the same, so later ones do not
      // retry; opening is tried again only after the list has become empty.
      closeStream();
    }
  }
  storeAttachment(id, notifier, context);
  if (!openNow) tellState(notifier, context);
}

int32_t SharedSoftCam::detach(int32_t& id) {
  JAutoLock guard(listenersLock);
  if (!eraseAttachment(id)) return static_cast<int32_t>(listeners.size());
  if (listeners.empty()) {
    JAutoLock object(objectLock);
    closeStream();
  }
  id = -1;
  return static_cast<int32_t>(listeners.size());
}

// The length is set first so that prepare can check it, and prepare runs after the copy because
// its marks overwrite payload bytes. A missing or oversized frame returns false before the write
// buffer is touched.
template <class Prepare>
bool SharedSoftCam::publishItem(uint32_t index, Prepare prepare) {
  uint32_t length = 0;
  const uint8_t* bytes = desc.frame(index, &length);
  if (bytes == nullptr || length > static_cast<uint32_t>(stream->maxPayload())) return false;
  auto* header = reinterpret_cast<FrameHeader*>(stream->getWriteBuffer());
  header->setLength(length);
  std::memcpy(header->payload(), bytes, length);
  prepare(*header);
  stream->publishFrame();
  return true;
}

void SharedSoftCam::openStream() {
  const CameraDesc::VideoInfo info = desc.videoInfo();
  const uint32_t values[5] = {info.width, info.height, info.videoFormat, info.framesPerSecond100, info.scale};
  stream = new SoftCam(values);
  stream->setStreamInfo(StreamInfo::duplicate(desc.streamInfo()));
  // The frame count is tested too because run() takes its index modulo the count, which must not
  // be 0.
  if (desc.framePeriod() != 0 && desc.frameCount() != 0) {
    frameTimer.setPeriod(static_cast<int32_t>(desc.framePeriod()));
    // Cleared before the start, as the thread's loop ends as soon as it sees a non-zero value.
    stopped = 0;
    start(0, 0);
    return;
  }
  stopped = 1;
  const bool temporal = desc.temporalLevel() != 0;
  for (uint32_t i = 0; i < desc.frameCount(); ++i) {
    const uint32_t tag = desc.frameTag(i);
    publishItem(i, [&](FrameHeader& header) {
      if (temporal && header.getLength() >= 8) storeWord(header.payload(), 4, tag);
    });
  }
}

void SharedSoftCam::closeStream() {
  if (stopped == 0) {
    // Set before the timer fires, so that the woken thread sees it and leaves without publishing.
    // The join happens with the object lock held, so run() must never take that lock.
    stopped = 1;
    try {
      frameTimer.fire();  // wakes the thread from its wait on the timer
      join();
      frameTimer.cancel();
    } catch (JError* error) {
      logCatch(error, __FILE__, __LINE__);
    }
  }
  delete stream;
  stream = nullptr;
}

void SharedSoftCam::run() {
  const StreamInfo* info = desc.streamInfo();
  const uint32_t numerator = info != nullptr ? info->video.fpsNumerator : 0;
  const uint32_t denominator = info != nullptr ? info->video.fpsDenominator : 0;
  // Widened to 64 bits so that the product cannot overflow. A rate of 50/1 gives 20 ms and counts
  // as field rate, 25/1 gives 40 ms and does not; an unknown rate gives 0 and counts as field
  // rate.
  const uint32_t periodMs = numerator != 0 ? static_cast<uint32_t>(uint64_t{denominator} * 1000 / numerator) : 0;
  const bool fieldRate = periodMs <= kFieldRateMs;
  const bool temporal = desc.temporalLevel() != 0;
  // With 625 lines the first intra mark is 0x40, otherwise 0x41. At field rate the two then
  // alternate; at lower rates the mark stays the same.
  uint8_t parity = SharedCam::linesOf(desc.videoFormat()) == 625 ? 0 : 1;
  uint32_t sequence = 0;
  uint64_t counter = 0;
  const uint32_t count = desc.frameCount();
  frameTimer.set(JTime(0));
  for (uint32_t index = 0; stopped == 0; index = (index + 1) % count) {
    frameTimer.wait();
    // Tested again after the wait, because closeStream fires the timer just to end the loop.
    if (stopped != 0) break;
    const uint64_t number = counter;
    publishItem(index, [&](FrameHeader& header) {
      header.timestamp = 0;
      header.setTimestamp(JTime::now().value);
      header.setNumber(static_cast<uint32_t>(number));
      if (temporal) {
        if (header.getLength() >= 8) storeWord(header.payload(), 4, sequence);
        // Frames 0, 4, 8 and so on carry the flag.
        header.setFlag(number % 4 == 0);
      } else {
        if (header.getLength() >= 8) header.payload()[7] = static_cast<uint8_t>(kIntraMark + parity);
        header.setFlag(true);
      }
    });
    // Sequence and counter also advance for a frame that was skipped as too large, so the
    // numbering shows a gap there.
    sequence += desc.sequenceStep();
    if (fieldRate) parity ^= 1;
    ++counter;
  }
  frameTimer.cancel();
}
