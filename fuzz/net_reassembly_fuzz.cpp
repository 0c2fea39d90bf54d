// net_reassembly_fuzz.cpp - arbitrary datagrams into the video receiver's fragment reassembly.
//
// An input is a sequence of records: a 16-bit little-endian length, then that many bytes (cut at
// the end of the input), each received as one datagram the way a scatter read would place it.
// Besides finding crashes, it checks that no datagram writes outside the frame data, the frame
// header and the overflow area, that a completed frame's length fits the frame data, and that
// the buffer's counters only grow.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "kvapi/kvstream/network/PredictiveNetBuffer.h"
#include "kvapi/kvutils/base/JLog.h"

namespace {

constexpr uint32_t kCapacity = 131040;
constexpr uint32_t kGuard = 64;
constexpr uint8_t kGuardByte = 0x5A;

bool guardsIntact(const std::vector<uint8_t>& bytes, size_t from) {
  return std::all_of(bytes.begin() + static_cast<std::ptrdiff_t>(from), bytes.end(),
                     [](uint8_t b) { return b == kGuardByte; });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size) {
  static const bool quiet = (JLog::create(JLog::kSkipRegistry), true);  // a log without outputs
  (void)quiet;
  std::vector<uint8_t> data(kCapacity + kGuard, kGuardByte);
  std::vector<uint8_t> header(40 + kGuard, kGuardByte);
  PredictiveNetBuffer buffer;
  buffer.setBuffer(data.data(), kCapacity, header.data(), 40);
  uint32_t ignored = 0, dropped = 0, completed = 0;
  for (size_t at = 0; at + 2 <= size;) {
    const size_t wanted = input[at] | size_t{input[at + 1]} << 8;
    at += 2;
    const size_t length = std::min(wanted, size - at);
    JSocket::Buffer list[PredictiveNetBuffer::kMaxScatter];
    int32_t count = 0;
    buffer.prepareReceive(list, &count);
    size_t placed = 0;
    for (int32_t i = 0; i < count && placed < length; ++i) {
      const size_t take = std::min<size_t>(list[i].length, length - placed);
      std::memcpy(list[i].data, input + at + placed, take);
      placed += take;
    }
    if (placed != length) std::abort();  // the scatter list must hold any datagram
    at += length;
    if (buffer.addPacket(static_cast<uint32_t>(length)) && buffer.frameLength() > kCapacity) std::abort();
    if (!guardsIntact(data, kCapacity) || !guardsIntact(header, 40)) std::abort();
    if (buffer.ignoredPackets() < ignored || buffer.droppedFrames() < dropped || buffer.completedFrames() < completed)
      std::abort();
    ignored = buffer.ignoredPackets();
    dropped = buffer.droppedFrames();
    completed = buffer.completedFrames();
  }
  return 0;
}
