// IProviderUnpacketizer.h - the interface of a frame receiver over a datagram socket.
//
// The base keeps the socket, the capacity of the caller's frame buffer, a spare value (stored,
// never read) and the read time-out in milliseconds given to setup.
//
// Thread safety: none; an unpacketizer belongs to one receiving thread.
#pragma once

#include <cstdint>

#include "surveillance/KVService/SecurityProvider/Common/Buffer.h"

class JSocket;

namespace kvsec_provider {

class IProviderUnpacketizer {
 public:
  IProviderUnpacketizer() = default;
  virtual ~IProviderUnpacketizer() = default;
  IProviderUnpacketizer(const IProviderUnpacketizer&) = delete;
  IProviderUnpacketizer& operator=(const IProviderUnpacketizer&) = delete;

  // Stores the four values; `socket` is not owned and must outlive the use.
  virtual void setup(JSocket* socket, int32_t capacity, int32_t spare, int32_t readTimeoutMs);
  // Socket null, the three numbers -1.
  virtual void reset();
  // Reads one frame into frame.pointer; IUnpacketizer.h lists the results.
  virtual int32_t unpacketize(Buffer& frame, bool* stop) = 0;

  JSocket* getSocket() const { return socket; }
  int32_t getCapacity() const { return capacity; }
  int32_t getSpare() const { return spare; }
  int32_t getReadTimeoutMs() const { return readTimeoutMs; }

 protected:
  JSocket* socket = nullptr;
  int32_t capacity = -1;
  int32_t spare = -1;
  int32_t readTimeoutMs = -1;
};

}  // namespace kvsec_provider
