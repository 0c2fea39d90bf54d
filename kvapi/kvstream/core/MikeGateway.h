// MikeGateway.h - a gateway that is pointed at an audio stream like any consumer and read like any producer.
//
// The pump reads the stream given to listentoOne and writes into the object's own Mike part; a
// subclass gives the conversion. Its text control is that of the Mike part's JStream.
//
// The producer and consumer parts are virtual bases built before the pump, so the pump stops
// before they go. A subclass names Mike and JStreamGateway in its initialiser list (virtual bases
// are built by the most derived class) and calls stopPump first in its destructor.
//
// Thread safety: as JStreamGateway; listentoOne may run on any thread.
#pragma once

#include <cstdint>

#include "kvapi/kvstream/base/VideoCtl.h"
#include "kvapi/kvstream/core/JStreamGateway.h"
#include "kvapi/kvstream/core/Mike.h"
#include "kvapi/kvstream/core/SoftSoundSucker.h"

class MikeGateway : public virtual VideoCtl,
                    public virtual Mike,
                    public virtual SoftSoundSucker,
                    public virtual JStreamGateway {
 public:
  // The pump thread runs at `priority`, with no source and no sink.
  explicit MikeGateway(int priority);
  // The same, then initOutput(maxPayload, queue, heapOnly).
  MikeGateway(uint32_t maxPayload, int32_t queue, bool heapOnly, int priority);

  // Gives the Mike part a buffer for frames of up to `maxPayload` bytes with `queue` chunks for its
  // readers and makes it the sink. JStream::init errors pass.
  void initOutput(uint32_t maxPayload, int32_t queue, bool heapOnly);
  // Checks and keeps the stream's descriptor as SoftSoundSucker::listentoOne does, then makes `stream` the
  // source. Throws JTextError* "listento needs audio type" for a stream of another type; nothing changes then.
  void listentoOne(JStream* stream) override;

  int32_t control(const char* command, char* reply, int32_t replyLength) override;
};
