// SoftSucker.cpp - the pulled video consumer.
#include "kvapi/kvstream/core/SoftSucker.h"

#include <cstdlib>

#include "kvapi/kvstream/core/JStream.h"
#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/jstreambuffer/StreamInfo.h"

// Owns a copy of the watched video stream's descriptor and offers StreamClient's frame reading as
// FrameProvider calls, with no frames skipped.
SoftSucker::~SoftSucker() { std::free(info); }

void SoftSucker::watchOne(JStream* stream) {
  StreamInfo* newInfo = nullptr;
  if (stream != nullptr) {
    newInfo = stream->getStreamInfo();
    if (newInfo == nullptr || newInfo->type != kStreamTypeVideo) {
      std::free(newInfo);
      throw new JTextError("watch needs video type", __FILE__, __LINE__);
    }
  }
  try {
    // May throw, so the old descriptor is freed only afterwards; until then the new copy belongs
    // to this method.
    StreamClient::connect(stream, nullptr);  // NOLINT(bugprone-parent-virtual-call): under the client lock
  } catch (...) {
    std::free(newInfo);
    throw;
  }
  std::free(info);
  info = newInfo;
}

int32_t SoftSucker::control(const char* command, char* reply, int32_t replyLength) {
  int32_t result;
  return forAnotherClass(command, "SoftSucker", &result) ? Sucker::control(command, reply, replyLength) : result;
}

uint8_t* SoftSucker::waitFrame(const std::atomic<bool>* stop, int32_t* sequence, uint32_t tag) {
  return StreamClient::waitFrame(stop, sequence, tag, 0);
}

// Tries once without waiting. A returned frame keeps the client lock held, so call releaseFrame
// before the next getFrame: one release undoes one lock only.
uint8_t* SoftSucker::getFrame(const std::atomic<bool>*, int32_t* sequence, uint32_t tag) {
  lockFrame();
  uint8_t* frame = getFrameAt(sequence, tag, 0);
  // Without a frame the caller has nothing to release, so the lock is given back here.
  if (frame == nullptr) StreamClient::releaseFrame();
  return frame;
}

uint8_t* SoftSucker::waitFrameMasked(uint32_t mask, uint32_t value, const std::atomic<bool>* stop, int32_t* sequence) {
  return StreamClient::waitFrameMasked(stop, sequence, mask, value, 0);
}

// As getFrame, choosing by masked tag; the stop flag is ignored since nothing waits.
uint8_t* SoftSucker::getFrameMasked(uint32_t mask, uint32_t value, const std::atomic<bool>*, int32_t* sequence) {
  lockFrame();
  uint8_t* frame = StreamClient::getFrameMasked(sequence, mask, value, 0);
  if (frame == nullptr) StreamClient::releaseFrame();
  return frame;
}

void SoftSucker::releaseFrame() { StreamClient::releaseFrame(); }
