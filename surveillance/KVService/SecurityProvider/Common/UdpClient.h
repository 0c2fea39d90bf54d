// UdpClient.h - a provider's UDP data channel towards one receiver's address and port.
//
// The socket binds to the configured local interface and source port, connects to the
// receiver, and takes the configured precedence as its IP type of service when it is not 0.
//
// Thread safety: as DataChannel.h.
#pragma once

#include <string>

#include "surveillance/KVService/SecurityProvider/Common/DataChannel.h"
#include "surveillance/KVService/SecurityProvider/Common/UdpConfig.h"

namespace kvsec_provider {

class IProvider::UdpClient : public IProvider::Client {
 public:
  // Named `providerName` + "::DataChannel[ip:port]"; starts the channel (its errors pass).
  UdpClient(const UdpConfig& config, const std::string& ip, int32_t port, IProviderMedia* media,
            IProviderPacketizer* packetizer, int32_t skip, uint32_t* traceMask, const std::string& providerName);
  ~UdpClient() override;

  bool isMulticast() override { return false; }
  bool hasReservation() override { return false; }
  JSocket* openSocket() override;

  const std::string& getIp() const { return ip; }
  int32_t getPort() const { return port; }

 private:
  UdpConfig config;
  std::string ip;
  int32_t port;
};

}  // namespace kvsec_provider
