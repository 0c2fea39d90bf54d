// IProviderUnpacketizer.cpp - the stored set-up of a frame receiver.
#include "surveillance/KVService/SecurityProvider/Common/IProviderUnpacketizer.h"

namespace kvsec_provider {

void IProviderUnpacketizer::setup(JSocket* newSocket, int32_t newCapacity, int32_t newSpare, int32_t newReadTimeoutMs) {
  socket = newSocket;
  capacity = newCapacity;
  spare = newSpare;
  readTimeoutMs = newReadTimeoutMs;
}

void IProviderUnpacketizer::reset() {
  socket = nullptr;
  capacity = -1;
  spare = -1;
  readTimeoutMs = -1;
}

}  // namespace kvsec_provider
