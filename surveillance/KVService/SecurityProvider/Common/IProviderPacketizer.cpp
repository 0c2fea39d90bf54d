// IProviderPacketizer.cpp - the stored set-up of a frame sender.
#include "surveillance/KVService/SecurityProvider/Common/IProviderPacketizer.h"

namespace kvsec_provider {

void IProviderPacketizer::setup(JSocket* newSocket, int32_t newMtu, int32_t newBuffers) {
  socket = newSocket;
  mtu = newMtu;
  buffers = newBuffers;
}

void IProviderPacketizer::reset() {
  socket = nullptr;
  mtu = -1;
  buffers = -1;
}

}  // namespace kvsec_provider
