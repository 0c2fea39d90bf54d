// KVAAMChannelManager.h - the local audio access manager: an RPC service in the host process on
// which audio output equipment ask to receive this computer's audio (UDP, IP multicast or ATM),
// read what is served and report which of their outputs play it.
//
// It serves one source at a time: the live source of the configuration (the default) or an
// alternate source given by setSource; restoreLiveSource, or the end of a non-looping alternate
// source, serves the live one again. While the served source is down the equipment is fed from a
// stand-by source of silence in the served format (none when the format has no silence), rebuilt
// each time the served source comes up.
//
// RPC functions: "addUDPClient", "addIPMClient", "addSVCClient" (one-way), "tearDownSVCClient"
// (the provider's), "getRawParams", "getParams", "getStat", "setParams", "notifyAudioOut".
//
// Errors: construction raises the service's socket errors and JTextError* "invalid desc type"
// for a live description of another type than 0, 2 or 3; nothing is left running then.
//
// Thread safety: host-side operations on the owner's thread; RPC handlers on the service's
// connection threads; link callbacks on the sources' threads, which take only the streaming lock
// and post to the queue thread, where the switching runs. Lock order: the source lock before the
// streaming lock; the provider lock before the outputs lock.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "kvapi/kvstream/core/LinkNotifier.h"
#include "kvapi/kvutils/core/JMutex.h"
#include "kvapi/kvutils/jrpc/JRPCService.h"
#include "kvapi/kvutils/jthread/JThreadedQueue.h"
#include "surveillance/KVService/AAMConfig.h"
#include "surveillance/KVService/AudioOutputEntry.h"
#include "surveillance/KVService/SecurityProvider/Audio/IAudio.h"
#include "surveillance/KVService/SecurityProvider/Common/IProvider.h"

class KVAAMChannelManager : public JRPCService, public kvsec_provider::IProvider, public LinkNotifier {
 public:
  enum Slot : uint32_t { kLiveSlot = 0, kStandbySlot = 1, kAlternateSlot = 2 };
  enum MessageKind : int32_t { kSourceDown = 0, kSourceUp = 1 };

  // Builds the service on the configuration's port, the provider from its transport settings,
  // starts the queue thread, creates and serves the live source, then starts the service.
  KVAAMChannelManager(const AAMConfig& config, uint32_t* traceMask, const char* serviceName);
  // Shuts the service down, stops the queue, detaches the provider, then stops and deletes the
  // alternate, the live and the stand-by source.
  ~KVAAMChannelManager() override;

  int32_t getPort() const { return config.port; }
  int32_t getBoard() const { return config.desc.getBoard(); }
  std::string getId() const { return config.id; }
  // Serves a new alternate source of `desc`; false (logged) when it cannot be built.
  bool setSource(const MikeDesc& desc);
  // Serves the live source again when the alternate one is served.
  void restoreLiveSource();
  // The port the service is bound to (the configuration's, or the ephemeral one for port 0).
  int32_t getBoundPort() const { return JRPCService::getPort(); }

  kvsec_provider::IProviderPacketizer* createPacketizer() override;

  bool linkDown(JError* error, uint32_t* context) override;
  void linkUp(JStream* stream, uint32_t* context) override;

 protected:
  void declareMethods() override;
  void connectionClosed(JSocket& client) override;

 private:
  struct Message {
    int32_t kind;
    uint32_t slot;
  };
  class Queue : public JThreadedQueue<Message> {
   public:
    explicit Queue(KVAAMChannelManager& owner);
    ~Queue() override;

   private:
    void process(const Message& message, const JTime& time) override;
    KVAAMChannelManager& owner;
  };

  // RPC handlers.
  bool addUDPClient(const JParams& request, JParams& answer, JSocket& connection);
  bool addIPMClient(const JParams& request, JParams& answer, JSocket& connection);
  bool addSVCClient(const JParams& request, JSocket& connection);
  bool tearDownSVCClient(const JParams& request, JParams& answer, JSocket& connection);
  int32_t getRawParams(const JParams& request, JParams& answer);
  int32_t getParams(const JParams& request, JParams& answer);
  int32_t getStat(const JParams& request, JParams& answer);
  int32_t setParams(const JParams& request, JParams& answer);
  int32_t notifyAudioOut(const JParams& request, JParams& answer);

  void answerParams(JParams& answer, bool raw);
  void onSourceDown(uint32_t slot);
  void onSourceUp(uint32_t slot);
  void serveSource(uint32_t slot);
  // Under the streaming lock: the stand-by source (started) or none feeds the provider.
  void switchToStandby();
  static kvsec_provider::IAudio* createSource(const MikeDesc& desc);
  static void deleteSource(std::unique_ptr<kvsec_provider::IAudio>& source);
  kvsec_provider::IAudio* servedSource() const;

  AAMConfig config;
  std::unique_ptr<kvsec_provider::IAudio> sources[3];
  std::atomic<uint32_t> served{kLiveSlot};
  std::atomic<bool> closing{false};
  AudioOutputSet outputs;
  JMutex sourceLock;
  JMutex streamingLock;
  JMutex outputsLock;
  Queue queue;
};
