// GoofySocket.cpp - the delaying and reordering test socket.
#include "surveillance/KVService/SecurityProvider/Common/GoofySocket.h"

#include <cmath>
#include <cstdlib>

#include "kvapi/kvutils/jtime/JTime.h"

namespace kvsec_provider {

namespace {

// The generator's draws as 15-bit values, the range the reordering rule is written for.
int drawFifteenBits() { return std::rand() % 32768; }

}  // namespace

GoofySocket::GoofySocket(JSocket* inner, uint32_t depth) : JSocket(nullptr, "GoofySocket"), inner(inner), depth(depth) {
  // srand seeds the one generator the whole process shares, so building another socket also
  // restarts the draws of this one.
  std::srand(static_cast<unsigned>(JTime::now().value & 0xFFFFFFFFu));
}

// Copies the bytes themselves, because a write can leave the queue many calls after its caller's
// buffers are gone. A negative count gives an empty write.
GoofySocket::HeldWrite GoofySocket::copyOf(const Buffer* buffers, int32_t count) {
  HeldWrite copy;
  copy.reserve(static_cast<size_t>(count > 0 ? count : 0));
  for (int32_t i = 0; i < count; ++i) {
    const auto* bytes = static_cast<const uint8_t*>(buffers[i].data);
    copy.emplace_back(bytes, bytes + buffers[i].length);
  }
  return copy;
}

int32_t GoofySocket::writev(const Buffer* buffers, int32_t count) {
  HeldWrite copy = copyOf(buffers, count);
  if (drawFifteenBits() > 2047) {
    held.push_back(std::move(copy));
  } else {
    // Scales the draw to 0..depth: with depth 4, a draw of 16384 gives 2 and 32767 gives 4. A
    // place beyond the end becomes an append.
    const auto place = static_cast<size_t>(std::lround(drawFifteenBits() * static_cast<double>(depth) * (1.0 / 32767)));
    if (held.size() < place)
      held.push_back(std::move(copy));
    else
      held.insert(held.begin() + static_cast<std::ptrdiff_t>(place), std::move(copy));
  }
  // The queue held at most depth writes on entry, so removing one restores the limit.
  if (held.size() <= depth) return 0;

  HeldWrite oldest = std::move(held.front());
  held.pop_front();
  // The pieces point into oldest, which must therefore live until the inner write returns.
  std::vector<Buffer> pieces;
  pieces.reserve(oldest.size());
  for (auto& piece : oldest) pieces.push_back({piece.data(), static_cast<uint32_t>(piece.size())});
  return inner->writev(pieces.data(), static_cast<int32_t>(pieces.size()));
}

}  // namespace kvsec_provider
