// CamGateway.h - a gateway that is pointed at a video stream like any consumer and read like any producer.
//
// The pump reads the stream given to watchOne and writes into the object's own Camera part; a
// subclass gives the conversion. Its text control is that of the Camera part's JStream.
//
// The producer and consumer parts are virtual bases built before the pump, so the pump stops
// before they go. A subclass names Camera and JStreamGateway in its initialiser list (virtual bases
// are built by the most derived class) and calls stopPump first in its destructor.
//
// Thread safety: as JStreamGateway; watchOne may run on any thread.
#pragma once

#include <cstdint>

#include "kvapi/kvstream/base/VideoCtl.h"
#include "kvapi/kvstream/core/Camera.h"
#include "kvapi/kvstream/core/JStreamGateway.h"
#include "kvapi/kvstream/core/SoftSucker.h"

class CamGateway : public virtual VideoCtl,
                   public virtual Camera,
                   public virtual SoftSucker,
                   public virtual JStreamGateway {
 public:
  // The pump thread runs at `priority`, with no source and no sink.
  explicit CamGateway(int priority);
  // The same, then initOutput(maxPayload, queue, heapOnly).
  CamGateway(uint32_t maxPayload, int32_t queue, bool heapOnly, int priority);

  // Gives the Camera part a buffer for frames of up to `maxPayload` bytes with `queue` chunks for its
  // readers and makes it the sink. JStream::init errors pass.
  void initOutput(uint32_t maxPayload, int32_t queue, bool heapOnly);
  // Checks and keeps the stream's descriptor as SoftSucker::watchOne does, then makes `stream` the
  // source. Throws JTextError* "watch needs video type" for a stream of another type; nothing changes then.
  void watchOne(JStream* stream) override;

  int32_t control(const char* command, char* reply, int32_t replyLength) override;
};
