// SvcClient.cpp - the shared ATM circuit: its master, its leaves and their teardown.
#include "surveillance/KVService/SecurityProvider/Common/SvcClient.h"

#include "kvapi/kvutils/base/CaughtErrorLog.h"
#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/base/JLog.h"
#include "kvapi/kvutils/jatm/JSVCMulticastSocket.h"
#include "surveillance/KVService/SecurityProvider/Common/ProviderLog.h"

namespace kvsec_provider {

namespace {

// Connects receivers to one multicast circuit and takes them off again. A master starts its own
// channel, and openSocket makes the circuit and calls the first receiver; a later client only adds
// a leaf to the master's socket, so the master must outlive it. Socket and sucker in teardown are
// the master's, whichever client is asked, and its lock guards them. Errors while connecting are
// logged and passed on, while JErrors in the guarded part of teardown end there.
constexpr int kDebug = 3;
constexpr int kError = 11;
constexpr int kDebugCategory = 13;
constexpr int kTraceInfo = 15;

}  // namespace

IProvider::SvcClient::SvcClient(const AtmConfig& config, bool isMaster, SvcClient* master,
                                const std::string& atmAddress, IProviderMedia* media, IProviderMedia* realMedia,
                                IProviderPacketizer* packetizer, int32_t skip, uint32_t* traceMask,
                                const std::string& name)
    : AtmClient(config, atmAddress, media, realMedia, packetizer, skip, traceMask, name),
      isMaster(isMaster),
      master(master) {
  // Started from this constructor because virtual calls reach this class's overrides only once the
  // base classes are built.
  if (isMaster)
    start();
  else
    joinMaster();
}

IProvider::SvcClient::~SvcClient() {
  // Runs while the overrides still exist. A leaf never started a channel; its leaf socket goes
  // with the member.
  if (isMaster) shutdown();
}

void IProvider::SvcClient::joinMaster() {
  const char* text = addressText.c_str();
  providerLog(*this, kTraceInfo, "Establishing data channel for client '%s' on existing multicast tree", text);
  try {
    // Thrown inside the try so that a missing circuit is logged and passed on like a failed
    // addLeaf.
    if (master == nullptr || master->socket == nullptr) throw new JTextError("no multicast tree", __FILE__, __LINE__);
    leaf.reset(static_cast<JSVCMulticastSocket&>(*master->socket).addLeaf(address, true));
  } catch (JError* error) {
    logCaughtError(*error, __FILE__, __LINE__);
    char reason[1024];
    describeInto(*error, reason);
    providerLog(*this, kError, "Could not establish data channel for client '%s' on existing multicast tree: %s", text,
                reason);
    // Rethrows the same pointer, so this handler must not delete the error.
    throw;
  }
  providerLog(*this, kTraceInfo, "Data channel on existing multicast tree established for client '%s'", text);
}

JSocket* IProvider::SvcClient::openSocket() {
  const char* text = addressText.c_str();
  providerLog(*this, kTraceInfo, "Establishing ATM SVC multicast data channel to '%s'", text);
  std::unique_ptr<JSVCMulticastSocket> made;
  try {
    // Held locally until the first leaf is connected, so a failed call frees the socket.
    made.reset(static_cast<JSVCMulticastSocket*>(reservedSocket()));
    leaf.reset(made->addLeaf(address, false));
  } catch (JError* error) {
    logCaughtError(*error, __FILE__, __LINE__);
    char reason[1024];
    describeInto(*error, reason);
    providerLog(*this, kTraceInfo, "Could not establishing ATM SVC multicast data channel to '%s': %s", text, reason);
    throw;
  }
  providerLog(*this, kTraceInfo, "ATM SVC multicast data channel to '%s' established", text);
  return made.release();
}

void IProvider::SvcClient::closeSocket() {
  // The leaf goes before the circuit socket it was added to.
  leaf.reset();
  Client::closeSocket();
}

void IProvider::SvcClient::teardown(uint32_t id) {
  SvcClient* root = isMaster ? this : master;
  if (root == nullptr || root->socket == nullptr) {
    providerLog(*this, kError, "Multicast MASTER socket is DEAD!\n");
    return;
  }
  // Held during the wait below too, so others needing the master's lock may be held up for
  // kCloseWaitMs.
  JAutoLock guard(root->getLock());
  try {
    root->getSucker()->suspend();
    providerLog(*this, kDebugCategory, "%p: Sending magic disconnection packet with id=%u\n", static_cast<void*>(this),
                id);
    writeDisconnection(*root->socket, id);
    if (isMaster) {
      providerLog(*this, kDebug, "I am master, so not calling waitForClose for teardown with id=%u", id);
    } else {
      providerLog(*this, kDebug, "Waiting for remote side to close the leaf socket for teardown with id=%u\n", id);
      // A timeout or failed wait is only logged, and its error deleted here because it goes no
      // further.
      try {
        leaf->waitForClose(kCloseWaitMs);
        providerLog(*this, kDebug, "FD_CLOSE event received for teardown with id=%u\n", id);
      } catch (JTimeoutError* timeout) {
        delete timeout;
        providerLog(*this, kError, "Timeout on ATM leaf socket FD_CLOSE event for teardown with id=%u!\n", id);
      } catch (JError* error) {
        char reason[1024];
        describeInto(*error, reason);
        delete error;
        providerLog(*this, kError, "Error on wait for FD_CLOSE event for teardown with id=%u: %s\n", id, reason);
      }
    }
  } catch (JError* error) {
    char reason[1024];
    describeInto(*error, reason);
    delete error;
    providerLog(*this, kError, "Unexpected exception in teardown with id=%u: %s\n", id, reason);
  }
  // Kept outside the first try so that it runs even when sending failed; otherwise the shared
  // sucker would stay suspended for the remaining receivers.
  try {
    root->getSucker()->resume();
  } catch (JError* error) {
    logCatch(error, __FILE__, __LINE__);
  }
}

}  // namespace kvsec_provider
