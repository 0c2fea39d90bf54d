// Sucker.h - the base of every video consumer.
//
// A Sucker is a stream client pointed at a video stream. Its connect is watch, which does not
// take the client lock.
//
// Thread safety: watch and watchOne must not race with frame use; callers that may race use
// StreamClient::connect explicitly (or SoftSucker::watchOne).
#pragma once

#include <cstdint>

#include "kvapi/kvstream/base/VideoCtl.h"
#include "kvapi/kvstream/core/StreamClient.h"

class Sucker : public StreamClient, public virtual VideoCtl {
 public:
  // watch.
  void connect(JStream* stream, int32_t* position) override;
  // StreamClient::switchStream without the client lock.
  virtual void watch(JStream* stream, int32_t* position);
  // watch(stream, null): starts at the newest frame.
  virtual void watchOne(JStream* stream);
  // Class "Sucker" has no parameters: -3 for every well-formed command.
  int32_t control(const char* command, char* reply, int32_t replyLength) override;
};
