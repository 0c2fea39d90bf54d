// IAudioSucker.cpp - the frame pump of an audio medium.
#include "surveillance/KVService/SecurityProvider/Audio/IAudioSucker.h"

#include <chrono>
#include <cstring>
#include <thread>

#include "kvapi/kvstream/base/FrameHeader.h"
#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/base/JLog.h"
#include "surveillance/KVService/SecurityProvider/Common/IMediaSuckerNotify.h"

namespace kvsec_provider {

IAudioSucker::IAudioSucker(JStream* stream, IMediaSuckerNotify* notify, const SuckerParams& params)
    : params(params), stream(stream), notify(notify) {}

// Stops here, while the overrides and members that the pump's thread uses still exist; in the base
// destructor they would be gone.
IAudioSucker::~IAudioSucker() { stopSucking(); }

int32_t IAudioSucker::setParams(const SuckerParams& value) {
  params = {SuckerParams::kSize, value.flags, value.value};
  return 0;
}

// Size 0 asks for the needed size, a smaller one is refused with -1, and on success `out.size` is
// left as given.
int32_t IAudioSucker::getParams(SuckerParams& out) {
  if (out.size == 0) {
    out.size = SuckerParams::kSize;
    return SuckerParams::kSize;
  }
  if (out.size < SuckerParams::kSize) return -1;
  out.flags = params.flags;
  out.value = params.value;
  return SuckerParams::kSize;
}

void IAudioSucker::startSucking() {
  // Connected before the start, since the first step already waits on the reader.
  reader.connect(stream, nullptr);
  start(0);
}

void IAudioSucker::stopSucking() {
  // Raised first because waitFrame watches this flag, and lowered after the stop so that a later
  // start can wait again. The reader is disconnected last, once the pump is done with it.
  stopping = true;
  stop();
  stopping = false;
  reader.connect(nullptr, nullptr);
}

void IAudioSucker::setUp() {
  gather.clear();
  // This entry keeps pointing at the member `header`; each step rewrites those bytes and replaces
  // the second entry.
  gather.push_back({header, kHeaderSize});
  gather.push_back({nullptr, 0});
}

void IAudioSucker::tearDown() { reader.releaseFrame(); }

void IAudioSucker::iterate() {
  try {
    uint8_t* chunk = reader.waitFrame(&stopping, nullptr, 0, 0);
    if (chunk == nullptr) {
      // Pauses so that a stream without frames does not make the loop spin.
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      return;
    }
    auto* frame = reinterpret_cast<FrameHeader*>(chunk);
    const uint32_t flags = 0;
    const uint64_t stamp = frame->getTimestamp();
    const uint32_t number = frame->getNumber();
    std::memcpy(header, &flags, 4);
    std::memcpy(header + 4, &stamp, 8);
    std::memcpy(header + 12, &number, 4);
    // The payload is not copied, so the notify must be finished with it when onFrame returns.
    gather[1] = {frame->payload(), frame->getLength()};
    notify->onFrame(gather);
    // Handed on: held into the next step, the reader's lock would be held while the step lock is
    // taken, the reverse of the order within a step.
    reader.releaseFrame();
  } catch (JError* error) {
    logCatch(error, __FILE__, __LINE__);
  }
}

}  // namespace kvsec_provider
