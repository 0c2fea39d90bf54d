// IMediaSuckerNotify.h - the receiver of a sucker's frames: the data channel that sends them.
//
// Each frame arrives as a gather list: the 16-byte media header, then the payload.
//
// Thread safety: onFrame is called on the sucker's thread only.
#pragma once

#include <cstdint>

#include "surveillance/KVService/SecurityProvider/Common/Buffer.h"

namespace kvsec_provider {

class IMediaSuckerNotify {
 public:
  virtual ~IMediaSuckerNotify() = default;
  // Takes one frame; the sucker ignores the result. The entries stay the sucker's.
  virtual int32_t onFrame(const BufferList& frame) = 0;
};

}  // namespace kvsec_provider
