// IUnpacketizer.h - reassembles one media frame at a time from datagrams of IPacketizer.
//
// Each datagram is read straight into the caller's buffer at the write position and its payload
// moved down over its header, so a frame needs its own size plus 12 bytes of room. The current
// frame number survives between calls: a datagram of a later frame restarts reassembly on that
// frame (keeping 32 bytes of the capacity in reserve); older frames are stray datagrams.
//
// Results of unpacketize:
//   >= 0, frame.count written   every fragment of the current frame arrived in order
//   -1                          the read failed or timed out, or the frame outgrew the buffer
//   -2                          more than 10 stray datagrams in the call
//   >= 0, frame.count untouched  the bytes gathered so far: a fragment came out of order (its
//                               payload counted, where it was read) or a stop was requested
// Rejected as stray (never parsed further): datagrams shorter than the header, datagrams of an
// older frame, fragment indexes not below their fragment count, disconnection packets. Every read
// is bounded by the room left in the buffer, so nothing is written outside it.
//
// Thread safety: none; one receiving thread uses an unpacketizer.
#pragma once

#include <cstdint>

#include "surveillance/KVService/SecurityProvider/Common/IProviderUnpacketizer.h"

namespace kvsec_provider {

class IUnpacketizer : public IProviderUnpacketizer {
 public:
  IUnpacketizer() = default;
  ~IUnpacketizer() override = default;

  // The base reset; the current frame number back to 0.
  void reset() override;
  // Reads datagrams into frame.pointer (at most the set-up capacity) until a frame is whole;
  // checks *stop (may be null) before each read. Results above. A JError (the read, its
  // time-out, no socket) is logged as caught and deleted, and gives -1.
  int32_t unpacketize(Buffer& frame, bool* stop) override;

  uint32_t getCurrentFrameNumber() const { return currentFrameNumber; }

 private:
  int32_t reassemble(Buffer& frame, bool* stop);

  uint32_t currentFrameNumber = 0;
};

}  // namespace kvsec_provider
