// media_unpacketize_fuzz.cpp - arbitrary datagrams into the media frame unpacketizer.
//
// An input is a 16-bit little-endian buffer capacity (1 to 65536), then a sequence of records: a
// 16-bit little-endian length, then that many bytes (cut at the end of the input), each read as
// one datagram. Frames are reassembled call after call until the datagrams run out. Besides
// finding crashes, it checks that no read is asked for a size outside the room left, that nothing
// is written past the capacity, and that a whole frame's length fits the capacity.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <vector>

#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/base/JLog.h"
#include "kvapi/kvutils/base/JSocket.h"
#include "surveillance/KVService/SecurityProvider/Common/IUnpacketizer.h"

namespace {

constexpr size_t kGuard = 64;
constexpr uint8_t kGuardByte = 0x5A;

// Hands out the input's datagrams; an empty queue times out. A datagram longer than the read
// fills it and fails, as a datagram socket does.
class InputSocket : public JSocket {
 public:
  InputSocket(std::deque<std::vector<uint8_t>> datagrams, int32_t capacity)
      : JSocket(nullptr, "fuzz"), script(std::move(datagrams)), capacity(capacity) {}

  int32_t read(void* buffer, int32_t length) override {
    if (length <= 0 || length > capacity) std::abort();
    if (script.empty()) throw new JTimeoutError(__FILE__, __LINE__);
    const std::vector<uint8_t> datagram = std::move(script.front());
    script.pop_front();
    const auto size = static_cast<int32_t>(datagram.size());
    const int32_t copied = std::min(size, length);
    if (copied > 0) std::memcpy(buffer, datagram.data(), static_cast<size_t>(copied));
    if (size > length) throw new JSysError(kSocketErrorMark | 10040u, "recv", __FILE__, __LINE__);
    return size;
  }

  bool empty() const { return script.empty(); }

 private:
  std::deque<std::vector<uint8_t>> script;
  int32_t capacity;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size) {
  static const bool quiet = (JLog::create(JLog::kSkipRegistry), true);  // a log without outputs
  (void)quiet;
  if (size < 2) return 0;
  const int32_t capacity = (input[0] | int32_t{input[1]} << 8) + 1;
  std::deque<std::vector<uint8_t>> datagrams;
  for (size_t at = 2; at + 2 <= size;) {
    const size_t wanted = input[at] | size_t{input[at + 1]} << 8;
    at += 2;
    const size_t length = std::min(wanted, size - at);
    datagrams.emplace_back(input + at, input + at + length);
    at += length;
  }
  const size_t calls = datagrams.size() + 1;
  InputSocket socket(std::move(datagrams), capacity);
  std::vector<uint8_t> memory(static_cast<size_t>(capacity) + kGuard, kGuardByte);
  kvsec_provider::IUnpacketizer unpacketizer;
  unpacketizer.setup(&socket, capacity, 0, 0);
  bool stop = false;
  for (size_t call = 0; call < calls && !socket.empty(); ++call) {
    kvsec_provider::Buffer frame = {memory.data(), 0xFFFFFFFFu};
    const int32_t result = unpacketizer.unpacketize(frame, &stop);
    if (result > capacity) std::abort();
    if (frame.count != 0xFFFFFFFFu &&
        (frame.count > static_cast<uint32_t>(capacity) || static_cast<int32_t>(frame.count) != result))
      std::abort();
    if (!std::all_of(memory.begin() + capacity, memory.end(), [](uint8_t b) { return b == kGuardByte; })) std::abort();
  }
  return 0;
}
