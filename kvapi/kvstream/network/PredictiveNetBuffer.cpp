// PredictiveNetBuffer.cpp - checking fragments, learning the MTU, placing payloads.
#include "kvapi/kvstream/network/PredictiveNetBuffer.h"

#include <algorithm>
#include <cstring>

#include "kvapi/kvstream/network/NetLog.h"
#include "kvapi/kvutils/base/JError.h"

namespace {

constexpr int kLevelDebug = 3;
constexpr int kLevelWarning = 9;
constexpr int kLevelError = 11;
// learnMtu adds 2 to the stability for each fragment that fits, as long as it is below this limit;
// mtuInconsistency takes 1 off. From 10, ten contradicting datagrams are tolerated one by one and
// the eleventh resets the MTU.
constexpr int32_t kMtuStabilityLimit = 10;
constexpr uint32_t kDumpBytes = 36;

}  // namespace

#define KV_BUFFER_LOG(level, ...) netLog((level), owner, __FILE__, __LINE__, __VA_ARGS__)

PredictiveNetBuffer::PredictiveNetBuffer(const JTraceableObject* owner)
    : owner(owner), overflow(new uint8_t[kNetMaxPacketSize]) {}

// Only the frame in progress is forgotten: the MTU, its stability, the expected frame number and
// the counters carry over. Both pointers are kept, not copied, so the memory must outlive its use
// here. As the prediction returns to fragment 0, prepareReceive must run again before the next
// receive.
void PredictiveNetBuffer::setBuffer(uint8_t* data, uint32_t dataCapacity, uint8_t* area, uint32_t areaSize) {
  frameData = data;
  capacity = dataCapacity;
  headerArea = area;
  headerSize = areaSize;
  length = 0;
  resetFrame();
}

// Fragment 0 loses `headerSize` bytes to the frame header, so all later ones start that much
// earlier. With an MTU of 1500 and a 36-byte header, fragments 1 and 2 start at 1488 - 36 = 1452
// and 2976 - 36 = 2940. While the MTU is 0, every k above 0 gives a negative offset, which callers
// test for.
int64_t PredictiveNetBuffer::fragmentOffset(uint32_t k) const {
  if (k == 0) return 0;
  return (int64_t{mtuSize} - kNetPacketHeaderSize) * k - headerSize;
}

void PredictiveNetBuffer::prepareReceive(JSocket::Buffer* list, int32_t* count) {
  if (frameData == nullptr || (headerSize != 0 && headerArea == nullptr))
    throw new JTextError("PredictiveNetBuffer: No buffer available.\n", __FILE__, __LINE__);
  int32_t n = 0;
  scatter[n++] = {&header, kNetPacketHeaderSize};
  if (predicted == 0 && headerSize != 0) scatter[n++] = {headerArea, headerSize};
  const int64_t offset = fragmentOffset(predicted);
  // A known MTU bounds the piece to the predicted fragment's own payload, so that a longer
  // datagram cannot spill into a neighbour that has already arrived.
  const int64_t slot =
      mtuSize == 0 ? int64_t{capacity} : int64_t{mtuSize} - kNetPacketHeaderSize - (predicted == 0 ? headerSize : 0);
  const int64_t room = std::min(slot, int64_t{capacity} - offset);
  // Without room the piece is left out and the payload lands in the overflow area.
  if (offset >= 0 && room > 0) scatter[n++] = {frameData + offset, static_cast<uint32_t>(room)};
  scatter[n++] = {overflow.get(), kNetMaxPacketSize};
  scatterCount = n;
  // The member copy stays behind because copyReceived needs the same layout to find the bytes
  // again.
  std::copy(scatter, scatter + n, list);
  *count = n;
}

// Skips whole pieces until `position` falls inside one, then copies on from the start of each
// following piece. With pieces of 12, 36 and 1452 bytes, position 48 is the first byte of the
// third. memmove is needed because source and target can both lie in the frame data.
void PredictiveNetBuffer::copyReceived(uint32_t position, uint8_t* to, uint32_t count) const {
  for (int32_t i = 0; i < scatterCount && count > 0; ++i) {
    const JSocket::Buffer& piece = scatter[i];
    if (position >= piece.length) {
      position -= piece.length;
      continue;
    }
    const uint32_t take = std::min(count, piece.length - position);
    std::memmove(to, static_cast<const uint8_t*>(piece.data) + position, take);
    to += take;
    count -= take;
    position = 0;
  }
}

void PredictiveNetBuffer::dumpPacket(uint32_t size) const {
  uint8_t bytes[kDumpBytes] = {};
  // Bytes beyond a short datagram stay zero in the dump.
  copyReceived(0, bytes, std::min(size, kDumpBytes));
  uint32_t w[kDumpBytes / 4];
  std::memcpy(w, bytes, sizeof w);
  KV_BUFFER_LOG(kLevelWarning,
                "Dumping ignored packet (little_endian): size: %u data: 0x%08x 0x%08x 0x%08x 0x%08x 0x%08x 0x%08x "
                "0x%08x 0x%08x 0x%08x.\n",
                size, w[0], w[1], w[2], w[3], w[4], w[5], w[6], w[7], w[8]);
}

// Leaves `length` alone, so frameLength still answers for the frame that addPacket has just
// completed, and leaves `expectedFrame` to the callers.
void PredictiveNetBuffer::resetFrame() {
  std::fill(std::begin(received), std::end(received), 0);
  receivedCount = 0;
  predicted = 0;
  fragmentCount = 0;
}

void PredictiveNetBuffer::dropFrame() {
  ++dropped;
  // Moving on makes the remaining fragments of the dropped frame count as older, so checkPacket
  // rejects them.
  ++expectedFrame;
  resetFrame();
}

void PredictiveNetBuffer::reject(uint32_t size, bool dump) {
  if (dump) dumpPacket(size);
  ++ignored;
}

void PredictiveNetBuffer::mtuInconsistency(uint32_t size) {
  ++ignored;
  // The tolerance is used up: the MTU is forgotten, and the next fragment that is not the last of
  // its frame teaches a new one.
  if (mtuStability < 1) {
    mtuSize = 0;
    KV_BUFFER_LOG(kLevelError, "Ignoring Frame: Too many MTU inconsistency. Resetting MTU \n");
    dropFrame();
  } else {
    KV_BUFFER_LOG(kLevelError, "Ignoring Packet: MTU inconsistency. expected (%d <= %d) MTU Stability: %d \n",
                  static_cast<int>(size), static_cast<int>(mtuSize), mtuStability);
    --mtuStability;
  }
  dumpPacket(size);
}

// Only a fragment that is not the last shows the MTU, since the last may be shorter. The others
// must match it exactly; the last need only not exceed it.
bool PredictiveNetBuffer::learnMtu(uint32_t size) {
  const bool last = header.fragment + 1 == header.fragmentCount;
  if (!last) {
    const bool learnt = mtuSize == 0;
    if (learnt) mtuSize = size;
    if (mtuSize != size) {
      mtuInconsistency(size);
      return false;
    }
    if (mtuStability < kMtuStabilityLimit) mtuStability += 2;
    return true;
  }
  if (mtuSize != 0) {
    if (size <= mtuSize) return true;
    mtuInconsistency(size);
    return false;
  }
  if (header.fragment == 0) return true;  // a one-fragment frame needs no MTU
  KV_BUFFER_LOG(kLevelDebug, "Ignoring Frame #%u: first packet ever received is last in frame MTU unknown.\n",
                header.fragment);
  // Without an MTU the place of this last fragment cannot be computed, so its frame is given up.
  dropFrame();
  return false;
}

// The order of the checks matters: the size comes first because a shorter datagram has not filled
// `header`, and the MTU must be settled before any offset is computed. Passing also records the
// fragment as received.
bool PredictiveNetBuffer::checkPacket(uint32_t size) {
  if (size < kNetPacketHeaderSize) {
    KV_BUFFER_LOG(kLevelWarning, "Ignoring packet: smaller than packet header: %u (sender is pre-R5.3_SP1 ?).\n", size);
    reject(size, true);
    return false;
  }
  const uint32_t minimum = kNetPacketHeaderSize + (header.fragment == 0 ? headerSize : 0);
  if (size < minimum) {
    KV_BUFFER_LOG(kLevelError, "Ignoring packet: Received frame smaller than frame header. Packet size: %u .\n", size);
    reject(size, true);
    return false;
  }
  if (size >= kNetMaxPacketSize) {
    KV_BUFFER_LOG(kLevelError, "Ignoring packet: bigger than MAX_PACKET_SIZE(%u).\n", kNetMaxPacketSize);
    reject(size, true);
    return false;
  }
  // Tested before the sequence comparisons, so that this number never becomes `expectedFrame`.
  if (header.sequence == kNetDisconnectionSequence) {
    KV_BUFFER_LOG(kLevelDebug, "ignoring disconnection packet.\n");
    reject(size, false);
    return false;
  }
  if (header.sequence < expectedFrame) {
    if (receivedCount > 0)
      KV_BUFFER_LOG(kLevelDebug, "received packet from older frame: seqNum: %d !?!. \n",
                    static_cast<int>(header.sequence));
    reject(size, false);
    return false;
  }
  if (header.fragmentCount == 0 || header.fragmentCount > kNetMaxFragments) {
    KV_BUFFER_LOG(kLevelError, "Ignoring packet: frameFragCount out of range (1-%u): %u.\n", kNetMaxFragments,
                  header.fragmentCount);
    reject(size, true);
    return false;
  }
  if (header.fragment >= header.fragmentCount) {
    KV_BUFFER_LOG(kLevelError, "Ignoring packet: FragSeqNum larger than FragsPerFrame: %u >= %u.\n", header.fragment,
                  header.fragmentCount);
    reject(size, true);
    return false;
  }
  if (!learnMtu(size)) return false;
  const int64_t offset = fragmentOffset(header.fragment);
  // Testing the start of the last fragment refuses an oversized frame at whichever fragment comes
  // first. With 4000 bytes of capacity, an MTU of 1500 and a 36-byte header, a fourth fragment
  // would start at 4428, so fragment 0 is already rejected.
  if (fragmentOffset(header.fragmentCount - 1) >= capacity || offset < 0 ||
      offset + (size - minimum) > int64_t{capacity}) {
    KV_BUFFER_LOG(kLevelError, "Ignoring packet: received frame bigger than buffer.\n");
    reject(size, true);
    return false;
  }
  if (header.sequence > expectedFrame) {
    if (expectedFrame > 1)
      KV_BUFFER_LOG(kLevelWarning, "Ignoring frame #%d: Frame Sequence Number jump. expected: %u received %u.\n",
                    static_cast<int>(expectedFrame), expectedFrame, header.sequence);
    resetFrame();
    // Counts one, however many numbers were skipped: a jump from 5 to 9 adds 1.
    ++dropped;
  }
  if (fragmentCount == 0) {
    fragmentCount = header.fragmentCount;
  } else if (fragmentCount != header.fragmentCount) {
    KV_BUFFER_LOG(kLevelError, "Ignoring packet: frameFragCount inconsistency. expected %u got %u \n", fragmentCount,
                  header.fragmentCount);
    reject(size, true);
    return false;
  }
  uint64_t& word = received[header.fragment / 64];
  // Fragment 70 is bit 6 of word 1.
  const uint64_t bit = uint64_t{1} << (header.fragment % 64);
  if (word & bit) {
    KV_BUFFER_LOG(kLevelWarning, "Ignoring packet: Duplicated fragment (%u). \n", header.fragment);
    reject(size, true);
    return false;
  }
  word |= bit;
  ++receivedCount;
  expectedFrame = header.sequence;
  return true;
}

bool PredictiveNetBuffer::addPacket(uint32_t size) {
  // Saved first because checkPacket may reset `predicted` when a newer frame begins, while the
  // bytes lie where the old prediction put them.
  const uint32_t prediction = predicted;
  if (!checkPacket(size)) return false;
  const uint32_t index = header.fragment;
  const uint32_t skip = kNetPacketHeaderSize + (index == 0 ? headerSize : 0);
  uint8_t* place = frameData + fragmentOffset(index);
  if (prediction != index) {
    if (index == 0 && headerSize != 0) copyReceived(kNetPacketHeaderSize, headerArea, headerSize);
    copyReceived(skip, place, size - skip);
  }
  // The last fragment alone fixes the length, even when it arrives early: 500 bytes at offset 2940
  // give 2940 + 500 - 12 = 3428.
  if (index + 1 == fragmentCount) length = static_cast<uint32_t>(fragmentOffset(index)) + size - skip;
  if (receivedCount == fragmentCount) {
    ++expectedFrame;
    ++completed;
    resetFrame();
    return true;
  }
  // Searches from this fragment onwards, wrapping at the end, for the first one missing. With 0, 2
  // and 3 of 4 received and 3 the latest, it goes 3, 0, 1. It ends because an incomplete frame has
  // a clear bit.
  uint32_t next = index;
  while (received[next / 64] & (uint64_t{1} << (next % 64))) next = (next + 1) % fragmentCount;
  predicted = next;
  return false;
}
