// IPacketizer.h - cuts media frames into datagrams with the 12-byte media header.
//
// Each datagram is one gather write on the socket: the header, then frame bytes up to the
// payload size (MTU - 12). Frames are numbered from 0 after every setup; the fragments of a frame
// are numbered from 0, and every one carries the number of datagrams of its frame. Frame entries
// go into the datagram whole while they fit and gather slots remain (setup's buffer count), and
// an entry is split where a datagram fills. Entries of no bytes are passed over.
//
// Thread safety: none; one thread (the data channel's sucker) uses a packetizer. The gather list
// designates the header in place, which the synchronous socket write allows.
#pragma once

#include <cstdint>
#include <memory>

#include "kvapi/kvutils/base/JSocket.h"
#include "surveillance/KVService/SecurityProvider/Common/IProviderPacketizer.h"
#include "surveillance/KVService/SecurityProvider/Common/MediaDatagramFormat.h"

namespace kvsec_provider {

class IPacketizer : public IProviderPacketizer {
 public:
  IPacketizer() = default;
  ~IPacketizer() override = default;

  // Stores the values; frame number and header back to 0; payload size mtu - 12; a new gather
  // list of buffers + 1 slots (2 when buffers is below 1), which count replaces `buffers`.
  void setup(JSocket* socket, int32_t mtu, int32_t buffers) override;
  // The base reset, frame number and header zeroed, payload size -1, gather list freed.
  void reset() override;
  // ceil(frameBytes / (mtu - 12)) x 12. Throws JTextError "invalid mtu" when mtu is 12 or less.
  int32_t overhead(int32_t frameBytes, int32_t mtu) override;
  // Sends `frame` under the next frame number; returns its byte count. A JError on the way (a
  // failed write, or no set-up with a positive payload size) is logged as caught and deleted,
  // and gives -1; the frame number is used up all the same once the frame was started.
  int32_t packetize(BufferList& frame) override;

  int32_t getPayloadSize() const { return payloadSize; }
  uint32_t getNextFrameNumber() const { return nextFrameNumber; }

 private:
  void sendDatagram(int32_t slotsUsed);

  uint32_t nextFrameNumber = 0;
  MediaHeader current = {};
  uint8_t header[kMediaHeaderBytes] = {};  // `current` as sent, which the gather list's first slot designates
  int32_t payloadSize = -1;
  std::unique_ptr<JSocket::Buffer[]> gatherList;
};

}  // namespace kvsec_provider
