// IProviderPacketizer.h - the interface of a data channel's frame sender.
//
// A data channel sets its packetizer up once its socket exists, hands it every frame of its
// medium, and resets it when the channel shuts down. The base keeps the socket, the MTU (the
// datagram size, header included) and the buffer count given to setup.
//
// Thread safety: none; a packetizer belongs to its data channel's sucker thread.
#pragma once

#include <cstdint>

#include "surveillance/KVService/SecurityProvider/Common/Buffer.h"

class JSocket;

namespace kvsec_provider {

class IProviderPacketizer {
 public:
  IProviderPacketizer() = default;
  virtual ~IProviderPacketizer() = default;
  IProviderPacketizer(const IProviderPacketizer&) = delete;
  IProviderPacketizer& operator=(const IProviderPacketizer&) = delete;

  // Stores the three values; `socket` is not owned and must outlive the use.
  virtual void setup(JSocket* socket, int32_t mtu, int32_t buffers);
  // Socket null, mtu and buffers -1.
  virtual void reset();
  // The header bytes that a frame of `frameBytes` bytes needs at datagram size `mtu`.
  virtual int32_t overhead(int32_t frameBytes, int32_t mtu) = 0;
  // Sends one frame, consuming its entries; returns the payload bytes sent, or -1 on failure.
  virtual int32_t packetize(BufferList& frame) = 0;

  JSocket* getSocket() const { return socket; }
  int32_t getMtu() const { return mtu; }
  int32_t getBuffers() const { return buffers; }

 protected:
  JSocket* socket = nullptr;
  int32_t mtu = -1;
  int32_t buffers = -1;
};

}  // namespace kvsec_provider
