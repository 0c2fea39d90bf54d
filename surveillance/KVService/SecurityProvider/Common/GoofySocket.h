// GoofySocket.h - a test socket that holds back, delays and reorders the datagrams written
// through it before passing them to an inner socket.
//
// Every gather write is copied into a queue of held writes; once the queue holds more than
// `depth` writes, the oldest goes to the inner socket. One write in 16 is inserted at a random
// place among the first `depth` held writes instead of at the end, so it overtakes the others.
// Nothing is lost while the socket lives; destruction drops the held writes unsent.
//
// Thread safety: like any JSocket, one writing thread at a time. The random draws use the C
// library's generator, which construction seeds from the clock.
#pragma once

#include <cstdint>
#include <deque>
#include <vector>

#include "kvapi/kvutils/base/JSocket.h"

namespace kvsec_provider {

class GoofySocket : public JSocket {
 public:
  // `inner` (not owned) receives the writes; `depth` is how many writes are held back.
  GoofySocket(JSocket* inner, uint32_t depth);

  // Queues a copy of the write; returns the inner socket's result for the write that leaves the
  // queue, or 0 when none leaves.
  int32_t writev(const Buffer* buffers, int32_t count) override;

  size_t heldWrites() const { return held.size(); }

 private:
  using HeldWrite = std::vector<std::vector<uint8_t>>;

  static HeldWrite copyOf(const Buffer* buffers, int32_t count);

  JSocket* inner;
  uint32_t depth;
  std::deque<HeldWrite> held;
};

}  // namespace kvsec_provider
