// RecordingSocket.h - a socket whose gather writes are kept as datagrams, with an injected failure.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/base/JSocket.h"

class RecordingSocket : public JSocket {
 public:
  RecordingSocket() : JSocket(nullptr, "recording") {}

  // Each gather write becomes one datagram, the pieces joined in order. While `failWrites` is set
  // a write raises JSysError "WSASend" and records nothing.
  int32_t writev(const Buffer* buffers, int32_t count) override {
    if (failWrites) throw new JSysError(kSocketErrorMark | 10054u, "WSASend", __FILE__, __LINE__);
    std::vector<uint8_t> datagram;
    for (int32_t i = 0; i < count; ++i) {
      const auto* bytes = static_cast<const uint8_t*>(buffers[i].data);
      datagram.insert(datagram.end(), bytes, bytes + buffers[i].length);
    }
    datagrams.push_back(datagram);
    slotCounts.push_back(count);
    return static_cast<int32_t>(datagram.size());
  }

  std::vector<std::vector<uint8_t>> datagrams;
  std::vector<int32_t> slotCounts;
  bool failWrites = false;
};
