// MikeGateway.cpp - the audio gateway with its own producer.
#include "kvapi/kvstream/core/MikeGateway.h"

#include "kvapi/kvstream/base/FrameHeader.h"

MikeGateway::MikeGateway(int priority) : Mike(nullptr, "unnamed"), JStreamGateway(priority) {}

MikeGateway::MikeGateway(uint32_t maxPayload, int32_t queue, bool heapOnly, int priority) : MikeGateway(priority) {
  initOutput(maxPayload, queue, heapOnly);
}

void MikeGateway::initOutput(uint32_t maxPayload, int32_t queue, bool heapOnly) {
  init(maxPayload + FrameHeader::kSize, queue, false, 1, heapOnly);
  setSink(this);
}

void MikeGateway::listentoOne(JStream* stream) {
  // The type check comes first so that a refused stream never reaches the pump.
  SoftSoundSucker::listentoOne(stream);
  setSource(stream);
}

int32_t MikeGateway::control(const char* command, char* reply, int32_t replyLength) {
  return JStream::control(command, reply, replyLength);
}
