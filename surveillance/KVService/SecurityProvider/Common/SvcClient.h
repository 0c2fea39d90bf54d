// SvcClient.h - a provider's ATM multicast data channel: the master of the shared
// point-to-multipoint circuit (which calls the first receiver as its first leaf), or a later
// receiver's leaf on the master's circuit.
//
// A leaf opens no socket, has no packetizer and never starts its sucker. A teardown suspends the
// master's sucker, sends {0xFFFFFFFF, id, 0} on the circuit, and, for a leaf, waits up to 5 s for
// the receiver to close its leaf; the master's sucker then resumes.
//
// Thread safety: as DataChannel.h; a teardown holds the master's channel lock.
#pragma once

#include <memory>

#include "surveillance/KVService/SecurityProvider/Common/AtmClient.h"

class JSVCSocket;

namespace kvsec_provider {

class IProvider::SvcClient : public IProvider::AtmClient {
 public:
  // A master (`isMaster`, `master` null) starts the channel; a leaf joins `master`'s circuit.
  // Errors pass.
  SvcClient(const AtmConfig& config, bool isMaster, SvcClient* master, const std::string& atmAddress,
            IProviderMedia* media, IProviderMedia* realMedia, IProviderPacketizer* packetizer, int32_t skip,
            uint32_t* traceMask, const std::string& name);
  ~SvcClient() override;

  bool isMulticast() override { return true; }
  JSocket* openSocket() override;
  void closeSocket() override;
  void teardown(uint32_t id) override;

  bool getIsMaster() const { return isMaster; }
  JSVCSocket* getLeaf() const { return leaf.get(); }

  // How long a leaf's teardown waits for the receiver's close.
  static constexpr int32_t kCloseWaitMs = 5000;

 private:
  void joinMaster();

  bool isMaster;
  SvcClient* master;
  std::unique_ptr<JSVCSocket> leaf;
};

}  // namespace kvsec_provider
