// SvuClient.cpp - the ATM unicast data channel.
#include "surveillance/KVService/SecurityProvider/Common/SvuClient.h"

#include <memory>

#include "kvapi/kvutils/base/CaughtErrorLog.h"
#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/jatm/JSVCSocket.h"
#include "surveillance/KVService/SecurityProvider/Common/ProviderLog.h"

namespace kvsec_provider {

namespace {

// Connects one receiver over its own ATM circuit and tells it when the channel is to end. The
// constructor starts the channel and the destructor shuts it down, both at this level so that the
// overrides are in place. A failed connection is logged and rethrown, so whoever constructs the
// client must handle it.
constexpr int kWarning = 9;
constexpr int kError = 11;
constexpr int kDebugCategory = 13;
constexpr int kTraceInfo = 15;

}  // namespace

IProvider::SvuClient::SvuClient(const AtmConfig& config, const std::string& atmAddress, IProviderMedia* media,
                                IProviderMedia* realMedia, IProviderPacketizer* packetizer, int32_t skip,
                                uint32_t* traceMask, const std::string& name)
    : AtmClient(config, atmAddress, media, realMedia, packetizer, skip, traceMask, name) {
  start();
}

IProvider::SvuClient::~SvuClient() { shutdown(); }

JSocket* IProvider::SvuClient::openSocket() {
  const char* text = addressText.c_str();
  providerLog(*this, kTraceInfo, "Establishing ATM SVC unicast data channel to '%s'", text);
  std::unique_ptr<JSVCSocket> made;
  try {
    // The local owner frees the socket if connect throws; release hands it to the caller on
    // success.
    made.reset(reservedSocket());
    made->connect(address);
  } catch (JError* error) {
    logCaughtError(*error, __FILE__, __LINE__);
    char reason[1024];
    describeInto(*error, reason);
    providerLog(*this, kError, "Could not establishing ATM SVC unicast data channel to '%s': %s", text, reason);
    throw;
  }
  providerLog(*this, kTraceInfo, "ATM SVC unicast data channel established to '%s'", text);
  return made.release();
}

void IProvider::SvuClient::teardown(uint32_t) {
  JAutoLock guard(getLock());
  // Stopped before the socket check, so the sucker ends even when there is no socket left to send
  // on.
  getSucker()->stopSucking();
  if (socket == nullptr) {
    providerLog(*this, kWarning, "Cannot not send unicast disconnection packet on dead socket!\n");
    return;
  }
  providerLog(*this, kDebugCategory, "Sending unicast disconnection packet\n");
  // The id is fixed at 0 and the argument ignored, as the circuit has one receiver.
  writeDisconnection(*socket, 0);
}

}  // namespace kvsec_provider
