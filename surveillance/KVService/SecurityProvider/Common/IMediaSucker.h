// IMediaSucker.h - the per-receiver frame pump of a served medium.
//
// A sucker reads the frames of its medium's stream on its own thread and hands each, as a
// gather list of its media header and the payload, to its IMediaSuckerNotify. A data channel
// creates it through the medium, starts it once the channel's socket is ready and stops it when
// the channel shuts down.
//
// Thread safety: as IThread; the owner calls every operation.
#pragma once

#include <cstdint>

#include "surveillance/KVService/SecurityProvider/Common/IThread.h"
#include "surveillance/KVService/SecurityProvider/Common/SuckerParams.h"

namespace kvsec_provider {

class IMediaSucker : public IThread {
 public:
  // The stored record becomes {12, flags, value}; returns 0.
  virtual int32_t setParams(const SuckerParams& params) = 0;
  // Size 0 in `params`: writes the size (12) and returns it; a size below 12: -1; otherwise
  // copies flags and value and returns 12.
  virtual int32_t getParams(SuckerParams& params) = 0;
  // The bytes of the media header in front of every frame.
  virtual int32_t getHeaderSize() = 0;
  // Attaches to the medium's stream and starts the thread.
  virtual void startSucking() = 0;
  // Stops the thread and detaches from the stream.
  virtual void stopSucking() = 0;
};

}  // namespace kvsec_provider
