// IPacketizer.cpp - the datagram walk over a frame's entries and the gather writes.
#include "surveillance/KVService/SecurityProvider/Common/IPacketizer.h"

#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/base/JLog.h"

namespace kvsec_provider {
namespace {

// Walks `frame` as its datagrams carry it, filling `slots` from index 1 and calling
// send(slotsUsed) once per datagram; consumes the entries. Returns the frame bytes walked.
template <class Send>
int64_t walkDatagrams(BufferList& frame, int32_t payloadSize, int32_t capacity, JSocket::Buffer* slots, Send send) {
  int32_t used = 1;
  int64_t gathered = 0;
  int64_t sent = 0;
  auto flush = [&](int64_t bytes) {
    send(used);
    sent += bytes;
    used = 1;
    gathered = 0;
  };
  for (size_t i = 0; i < frame.size();) {
    Buffer& entry = frame[i];
    if (entry.count == 0) {  // adds nothing; an empty slot would only cost a gather entry
      ++i;
    } else if (used == capacity) {
      flush(gathered);
    } else if (entry.count + gathered < payloadSize) {
      slots[used++] = {entry.pointer, entry.count};
      gathered += entry.count;
      ++i;
    } else {
      const auto part = static_cast<uint32_t>(payloadSize - gathered);
      slots[used++] = {entry.pointer, part};
      entry.pointer += part;
      entry.count -= part;
      flush(payloadSize);
    }
  }
  if (gathered != 0) send(used);
  return sent + gathered;
}

}  // namespace

void IPacketizer::setup(JSocket* newSocket, int32_t newMtu, int32_t newBuffers) {
  IProviderPacketizer::setup(newSocket, newMtu, newBuffers);
  nextFrameNumber = 0;
  current = {};
  storeMediaHeader(header, current);
  payloadSize = newMtu - kMediaHeaderBytes;
  buffers = newBuffers < 1 ? 2 : newBuffers + 1;
  gatherList = std::make_unique<JSocket::Buffer[]>(static_cast<size_t>(buffers));
  gatherList[0] = {header, static_cast<uint32_t>(kMediaHeaderBytes)};
}

void IPacketizer::reset() {
  IProviderPacketizer::reset();
  nextFrameNumber = 0;
  current = {};
  storeMediaHeader(header, current);
  payloadSize = -1;
  gatherList.reset();
}

int32_t IPacketizer::overhead(int32_t frameBytes, int32_t datagramBytes) {
  const int64_t payload = int64_t{datagramBytes} - kMediaHeaderBytes;
  if (payload <= 0) throw new JTextError("invalid mtu", __FILE__, __LINE__);
  return static_cast<int32_t>((payload + frameBytes - 1) / payload * kMediaHeaderBytes);
}

int32_t IPacketizer::packetize(BufferList& frame) {
  try {
    if (!socket || !gatherList || payloadSize <= 0) throw new JTextError("packetizer not set up", __FILE__, __LINE__);
    // The count is that of the datagrams the walk writes, so that it holds also where the gather
    // list fills before a datagram does.
    BufferList trial = frame;
    uint32_t datagrams = 0;
    walkDatagrams(trial, payloadSize, buffers, gatherList.get(), [&](int32_t) { ++datagrams; });

    current = {nextFrameNumber++, 0, datagrams};
    return static_cast<int32_t>(
        walkDatagrams(frame, payloadSize, buffers, gatherList.get(), [this](int32_t used) { sendDatagram(used); }));
  } catch (JError* error) {
    logCatch(error, __FILE__, __LINE__);
    return -1;
  }
}

void IPacketizer::sendDatagram(int32_t slotsUsed) {
  storeMediaHeader(header, current);
  socket->writev(gatherList.get(), slotsUsed);
  ++current.fragmentIndex;
}

}  // namespace kvsec_provider
