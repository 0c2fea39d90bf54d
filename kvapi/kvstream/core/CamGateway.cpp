// CamGateway.cpp - the video gateway with its own producer.
#include "kvapi/kvstream/core/CamGateway.h"

#include "kvapi/kvstream/base/FrameHeader.h"

CamGateway::CamGateway(int priority) : Camera(nullptr, "unnamed"), JStreamGateway(priority) {}

CamGateway::CamGateway(uint32_t maxPayload, int32_t queue, bool heapOnly, int priority) : CamGateway(priority) {
  initOutput(maxPayload, queue, heapOnly);
}

void CamGateway::initOutput(uint32_t maxPayload, int32_t queue, bool heapOnly) {
  init(maxPayload + FrameHeader::kSize, queue, false, 1, heapOnly);
  setSink(this);
}

void CamGateway::watchOne(JStream* stream) {
  // The type check comes first so that a refused stream never reaches the pump.
  SoftSucker::watchOne(stream);
  setSource(stream);
}

int32_t CamGateway::control(const char* command, char* reply, int32_t replyLength) {
  return JStream::control(command, reply, replyLength);
}
