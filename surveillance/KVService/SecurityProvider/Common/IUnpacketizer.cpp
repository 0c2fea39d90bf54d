// IUnpacketizer.cpp - the reassembly loop of one frame.
#include "surveillance/KVService/SecurityProvider/Common/IUnpacketizer.h"

#include <cstring>

#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/base/JLog.h"
#include "kvapi/kvutils/base/JSocket.h"
#include "kvapi/kvutils/jtime/JTime.h"
#include "surveillance/KVService/SecurityProvider/Common/MediaDatagramFormat.h"

namespace kvsec_provider {
namespace {

constexpr int kMaxMismatches = 10;
// Room kept back after a restart on a later frame.
constexpr int32_t kRestartReserve = 32;

}  // namespace

// With the number back at 0, any later frame number counts as newer and restarts reassembly on
// that frame.
void IUnpacketizer::reset() {
  IProviderUnpacketizer::reset();
  currentFrameNumber = 0;
}

int32_t IUnpacketizer::unpacketize(Buffer& frame, bool* stop) {
  try {
    return reassemble(frame, stop);
  } catch (JError* error) {
    logCatch(error, __FILE__, __LINE__);
    return -1;
  }
}

int32_t IUnpacketizer::reassemble(Buffer& frame, bool* stop) {
  // Thrown by pointer like the library's own errors, so unpacketize catches it and answers -1.
  if (!socket) throw new JTextError("unpacketizer not set up", __FILE__, __LINE__);
  int32_t remaining = capacity;
  int32_t count = 0;
  uint32_t expected = 0;
  uint32_t received = 0;
  uint8_t* writePosition = frame.pointer;
  int mismatches = 0;
  // Counts a stray datagram and yields; true when the call has seen too many.
  auto tooManyMismatches = [&] {
    ++mismatches;
    JTime::sleep(JTime(0));
    // Ten strays are tolerated; the eleventh ends the call.
    return mismatches > kMaxMismatches;
  };

  for (;;) {
    if (stop && *stop) return count;
    if (remaining <= 0) {
      logf(11, "Frame %u does not fit the %d-byte frame buffer", currentFrameNumber, capacity);
      return -1;
    }
    socket->setReadTimeout(readTimeoutMs);
    // Header and payload land at the write position, and the read is limited to the room left.
    // With a capacity of 1000, a 112-byte datagram carries 100 payload bytes, so the next read
    // starts at offset 100 with room for 900.
    const int32_t bytes = socket->read(writePosition, remaining);
    if (bytes < kMediaHeaderBytes) {
      if (tooManyMismatches()) return -2;
      continue;
    }
    const MediaHeader header = loadMediaHeader(writePosition);
    const int32_t payload = bytes - kMediaHeaderBytes;
    uint8_t* payloadAt = writePosition + kMediaHeaderBytes;

    // A newer frame abandons what was gathered and starts again at the buffer's beginning. The
    // disconnection number is the largest possible value, so it is excluded here and falls to the
    // stray check below.
    if (header.frameNumber > currentFrameNumber && header.frameNumber != kDisconnectionFrameNumber) {
      currentFrameNumber = header.frameNumber;
      remaining = capacity - kRestartReserve;
      count = 0;
      expected = 0;
      received = 0;
      writePosition = frame.pointer;
      // The ranges may overlap, hence memmove. The payload is then already in place, and the later
      // move copies it onto itself.
      std::memmove(writePosition, payloadAt, static_cast<size_t>(payload));
      payloadAt = writePosition;
      // A restart also counts as a stray, so a run of ever newer frames cannot keep the call going
      // without end.
      if (tooManyMismatches()) return -2;
    }
    if (header.frameNumber != currentFrameNumber || header.fragmentIndex >= header.fragmentCount) {
      if (tooManyMismatches()) return -2;
      continue;
    }
    remaining -= payload;
    count += payload;
    ++received;
    // Fragments must arrive as 0, 1, 2 and so on. A gap or a repeat ends the call with the byte
    // count so far, leaving frame.count unwritten.
    if (header.fragmentIndex != expected) return count;
    std::memmove(writePosition, payloadAt, static_cast<size_t>(payload));
    writePosition += payload;
    ++expected;
    if (received == header.fragmentCount) {
      frame.count = static_cast<uint32_t>(count);
      return count;
    }
  }
}

}  // namespace kvsec_provider
