// Buffer.h - one gather entry of a media frame: a byte pointer and its byte count.
//
// A frame travels from a sucker through the packetizer to a socket's gather write as an ordered
// list of entries; the packetizer consumes the entries it sends by advancing them.
//
// Thread safety: a plain value; a list of entries belongs to the thread that fills it.
#pragma once

#include <cstdint>
#include <vector>

namespace kvsec_provider {

struct Buffer {
  uint8_t* pointer;
  uint32_t count;
};

// One frame as the packetizer takes it, in sending order.
using BufferList = std::vector<Buffer>;

}  // namespace kvsec_provider
