// IpmClient.h - a provider's one IP multicast data channel, shared by every multicast receiver.
//
// The sending socket binds to the configured interface at the group's port and sends to the
// group with the configured multicast scope and, when not 0, precedence.
//
// Thread safety: as DataChannel.h.
#pragma once

#include <string>

#include "surveillance/KVService/SecurityProvider/Common/DataChannel.h"
#include "surveillance/KVService/SecurityProvider/Common/IpmConfig.h"

namespace kvsec_provider {

class IProvider::IpmClient : public IProvider::Client {
 public:
  // Starts the channel (its errors pass).
  IpmClient(const IpmConfig& config, IProviderMedia* media, IProviderPacketizer* packetizer, int32_t skip,
            uint32_t* traceMask, const std::string& name);
  ~IpmClient() override;

  bool isMulticast() override { return true; }
  bool hasReservation() override { return false; }
  JSocket* openSocket() override;

 private:
  IpmConfig config;
};

}  // namespace kvsec_provider
