// SvuClient.h - a provider's ATM unicast data channel: one circuit to one receiver.
//
// A teardown stops the sucker and sends the unicast disconnection packet {0xFFFFFFFF, 0, 0};
// the channel itself stays until its connection ends.
//
// Thread safety: as DataChannel.h.
#pragma once

#include "surveillance/KVService/SecurityProvider/Common/AtmClient.h"

namespace kvsec_provider {

class IProvider::SvuClient : public IProvider::AtmClient {
 public:
  // Starts the channel (its errors pass).
  SvuClient(const AtmConfig& config, const std::string& atmAddress, IProviderMedia* media, IProviderMedia* realMedia,
            IProviderPacketizer* packetizer, int32_t skip, uint32_t* traceMask, const std::string& name);
  ~SvuClient() override;

  bool isMulticast() override { return false; }
  JSocket* openSocket() override;
  void teardown(uint32_t id) override;
};

}  // namespace kvsec_provider
