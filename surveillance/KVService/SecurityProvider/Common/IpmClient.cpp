// IpmClient.cpp - the IP multicast data channel.
#include "surveillance/KVService/SecurityProvider/Common/IpmClient.h"

#include <memory>

#include "kvapi/kvutils/base/CaughtErrorLog.h"
#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/base/JInetAddr.h"
#include "kvapi/kvutils/jsocket/JIPMulticastSocket.h"
#include "surveillance/KVService/SecurityProvider/Common/ProviderLog.h"

namespace kvsec_provider {

namespace {

constexpr int kTraceInfo = 15;
constexpr int kError = 11;

}  // namespace

IProvider::IpmClient::IpmClient(const IpmConfig& config, IProviderMedia* media, IProviderPacketizer* packetizer,
                                int32_t skip, uint32_t* traceMask, const std::string& name)
    : Client(config.getMtu(), media, packetizer, skip, traceMask, name), config(config) {
  // Runs after the config copy is initialised, which matters because openSocket reads that member.
  start();
}

// The shutdown belongs in this destructor: once the base destructor runs, config is gone and
// virtual calls no longer reach this class's overrides.
IProvider::IpmClient::~IpmClient() { shutdown(); }

JSocket* IProvider::IpmClient::openSocket() {
  const char* group = config.getGroupAddress().c_str();
  const int32_t port = config.getPort();
  providerLog(*this, kTraceInfo, "Establishing IP multicast data channel to '%s:%d'", group, port);
  // Owns the socket while its options are set, so an error from either option call deletes it
  // instead of leaking it.
  std::unique_ptr<JIPMulticastSocket> made;
  try {
    const JInetAddr groupAddress(group, static_cast<uint16_t>(port));
    const JInetAddr local(config.getInterfaceNumber(), static_cast<uint16_t>(port));
    made = std::make_unique<JIPMulticastSocket>(groupAddress, true, false, local, getTraceMask(), getName().c_str());
    made->setMulticastOptions(config.getTtl());
    // A precedence of 0 leaves the socket's type of service as it is.
    if (config.getPrecedence() != 0) made->setTypeOfService(config.getPrecedence());
  } catch (JError* error) {
    logCaughtError(*error, __FILE__, __LINE__);
    char text[1024];
    describeInto(*error, text);
    providerLog(*this, kError, "Could not establish IP multicast data channel to '%s:%d': %s", group, port, text);
    // Rethrows the same pointer, so the error object must stay alive past this handler, and the
    // caller's handler takes it over.
    throw;
  }
  providerLog(*this, kTraceInfo, "IP multicast data channel established to '%s:%d'", group, port);
  // Ownership passes to the caller as a plain pointer.
  return made.release();
}

}  // namespace kvsec_provider
