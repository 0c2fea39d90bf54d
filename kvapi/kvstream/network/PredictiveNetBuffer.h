// PredictiveNetBuffer.h - puts the fragments of one video frame together where they belong.
//
// Before each receive the buffer describes, as a scatter list, where the next datagram goes: the
// 12-byte packet header into its own area, the frame header (fragment 0 only) into the header
// area, the payload at the place of the fragment it predicts, and any excess into an overflow
// area. When the prediction holds the payload is already in place; otherwise addPacket moves it.
// The sender's MTU (the size of every fragment but the last) is learnt from the datagrams.
//
// addPacket rejects, logs and counts as ignored: datagrams shorter than the packet header (or,
// for fragment 0, than packet and frame header), of 65536 bytes or more, disconnection packets,
// fragments of older frames, fragment counts of 0 or above 512, indexes not below the count,
// sizes that contradict the MTU, fragments that would end past the frame data, counts that
// differ within a frame, and duplicates. A rejected datagram never writes outside the areas given.
// A fragment of a newer frame abandons the frame in progress (counted as dropped).
//
// Thread safety: none; one receive thread owns it.
#pragma once

#include <cstdint>
#include <memory>

#include "kvapi/kvstream/network/NetDatagram.h"
#include "kvapi/kvutils/base/JSocket.h"

class JTraceableObject;

class PredictiveNetBuffer {
 public:
  static constexpr int32_t kMaxScatter = 4;

  // No buffer; lines are logged on behalf of `owner` (null allowed).
  explicit PredictiveNetBuffer(const JTraceableObject* owner = nullptr);
  PredictiveNetBuffer(const PredictiveNetBuffer&) = delete;
  PredictiveNetBuffer& operator=(const PredictiveNetBuffer&) = delete;

  // Frame data of `capacity` bytes and a frame header area of `headerSize` bytes (0: none) for
  // the next frames; frame length 0, the frame in progress is forgotten.
  void setBuffer(uint8_t* frameData, uint32_t capacity, uint8_t* headerArea, uint32_t headerSize);
  // Fills `list` (kMaxScatter entries) with where the next datagram is to be received. Throws
  // JTextError* "PredictiveNetBuffer: No buffer available.\n" without a buffer.
  void prepareReceive(JSocket::Buffer* list, int32_t* count);
  // Takes the datagram of `size` bytes just received into the last prepared list. True when it
  // completed a frame: its data then lie in the frame data, its header in the header area.
  bool addPacket(uint32_t size);
  // The data bytes of the last completed frame (known once its last fragment has arrived).
  uint32_t frameLength() const { return length; }
  // The three words of the last datagram received.
  const NetPacketHeader& packetHeader() const { return header; }

  uint32_t mtu() const { return mtuSize; }
  uint32_t ignoredPackets() const { return ignored; }
  uint32_t droppedFrames() const { return dropped; }
  uint32_t completedFrames() const { return completed; }

 private:
  // Where fragment k's payload belongs in the frame data; negative when the MTU puts it nowhere.
  int64_t fragmentOffset(uint32_t k) const;
  bool checkPacket(uint32_t size);
  // False after the MTU check rejected the datagram (it has then been counted and logged).
  bool learnMtu(uint32_t size);
  void mtuInconsistency(uint32_t size);
  // Copies `count` bytes from `position` of the received datagram (positions run across the
  // last prepared list).
  void copyReceived(uint32_t position, uint8_t* to, uint32_t count) const;
  void dumpPacket(uint32_t size) const;
  void dropFrame();
  void resetFrame();
  void reject(uint32_t size, bool dump);

  const JTraceableObject* owner;
  uint32_t mtuSize = 0;
  int32_t mtuStability = 0;
  uint32_t expectedFrame = 0;
  uint8_t* frameData = nullptr;
  uint32_t capacity = 0;
  uint32_t length = 0;
  uint8_t* headerArea = nullptr;
  uint32_t headerSize = 0;
  uint64_t received[kNetMaxFragments / 64] = {};
  uint32_t receivedCount = 0;
  uint32_t predicted = 0;
  uint32_t fragmentCount = 0;
  JSocket::Buffer scatter[kMaxScatter] = {};
  int32_t scatterCount = 0;
  NetPacketHeader header{};
  std::unique_ptr<uint8_t[]> overflow;
  uint32_t ignored = 0;
  uint32_t dropped = 0;
  uint32_t completed = 0;
};
