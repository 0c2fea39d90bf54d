// UdpClient.cpp - the UDP data channel.
#include "surveillance/KVService/SecurityProvider/Common/UdpClient.h"

#include <memory>

#include "kvapi/kvutils/base/CaughtErrorLog.h"
#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/base/JInetAddr.h"
#include "kvapi/kvutils/base/JUDPSocket.h"
#include "surveillance/KVService/SecurityProvider/Common/ProviderLog.h"

namespace kvsec_provider {

namespace {

// Opens a UDP socket tied to one local interface and one receiver. The constructor stores the
// address and settings before starting the channel, because openSocket reads them. Failures are
// logged and rethrown to whoever opened the channel.
constexpr int kTraceInfo = 15;
constexpr int kError = 11;

}  // namespace

IProvider::UdpClient::UdpClient(const UdpConfig& config, const std::string& ip, int32_t port, IProviderMedia* media,
                                IProviderPacketizer* packetizer, int32_t skip, uint32_t* traceMask,
                                const std::string& providerName)
    : Client(config.getMtu(), media, packetizer, skip, traceMask,
             providerName + "::DataChannel[" + ip + ":" + std::to_string(port) + "]"),
      config(config),
      ip(ip),
      port(port) {
  start();
}

IProvider::UdpClient::~UdpClient() { shutdown(); }

JSocket* IProvider::UdpClient::openSocket() {
  providerLog(*this, kTraceInfo, "Establishing UDP data channel to '%s:%d'", ip.c_str(), port);
  std::unique_ptr<JUDPSocket> made;
  try {
    made = std::make_unique<JUDPSocket>(getTraceMask(), getName().c_str());
    // Bound before connecting, so that the configured interface and source port are used. The cast
    // keeps the low 16 bits, so ports must lie in 0 to 65535.
    made->bind(JInetAddr(config.getInterfaceNumber(), static_cast<uint16_t>(config.getSourcePort())));
    made->connect(JInetAddr(ip.c_str(), static_cast<uint16_t>(port)));
    // Zero leaves the socket's own type of service in place.
    if (config.getPrecedence() != 0) made->setTypeOfService(config.getPrecedence());
  } catch (JError* error) {
    logCaughtError(*error, __FILE__, __LINE__);
    char text[1024];
    describeInto(*error, text);
    providerLog(*this, kError, "Could not establish UDP data channel to '%s:%d': %s", ip.c_str(), port, text);
    throw;
  }
  providerLog(*this, kTraceInfo, "UDP data channel established to '%s:%d'", ip.c_str(), port);
  // Ownership passes to the caller; until here an error frees the socket.
  return made.release();
}

}  // namespace kvsec_provider
