// IProvider.h - serves one medium to remote receivers over UDP, one IP multicast group or ATM
// circuits, as asked for by the receivers' RPC requests.
//
// A receiver's request ("addUDPClient", "addIPMClient", "addSVCClient") arrives on its RPC
// connection, whose socket is the key of its data channel; the channel then sends every frame
// of the medium as media datagrams until the connection ends (onLostContact) or, for ATM, the
// receiver asks for "tearDownSVCClient". UDP: one channel per connection. IP multicast: one
// channel (key 0) shared by every receiver, each of which has an entry holding null. ATM unicast:
// one circuit per connection. ATM multicast: one point-to-multipoint circuit (the master, key 0;
// its requester's entry holds null), every later receiver a leaf of it. A disabled transport
// refuses its requests; before a medium is set every request gives false and creates nothing.
// The owner registers the RPC operations under their names, supplies the packetizer factory,
// sets the medium and reports lost connections.
//
// Errors: a request's failure (a missing parameter, a socket that does not open) is caught and
// logged and makes the result false; the answer then carries no "StreamInfo".
//
// Thread safety: the RPC operations run on the service's connection threads, frames on each
// channel's sucker thread. The provider lock guards the maps and the medium and is held while
// channels are made, torn down and deleted; order: provider lock before a channel's lock.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "kvapi/kvutils/base/JTraceableObject.h"
#include "kvapi/kvutils/core/JMutex.h"
#include "surveillance/KVService/SecurityProvider/Common/TransportConfig.h"

class JParams;
class JSocket;

namespace kvsec_provider {

class IProviderMedia;
class IProviderPacketizer;

class IProvider : public JTraceableObject {
 public:
  class Client;
  class UdpClient;
  class IpmClient;
  class AtmClient;
  class SvuClient;
  class SvcClient;

  // Copies `config`; no medium, no channel.
  IProvider(const TransportConfig& config, uint32_t* traceMask, const char* name);
  // Frees the maps without deleting the channels: the owner calls setMedia(nullptr) first.
  ~IProvider() override;

  // A new packetizer for a data channel (the caller's).
  virtual IProviderPacketizer* createPacketizer() = 0;

  // "addUDPClient": "ip" (text) and "port" (integer) required, "skip" (default 0). The answer
  // gets the medium's raw parameters.
  bool addUDPClient(const JParams& request, JParams& answer, JSocket& connection);
  // "addIPMClient": "skip" (default 0, used by the first receiver only). The answer gets "ip",
  // "port" (the group) and the medium's raw parameters.
  bool addIPMClient(const JParams& request, JParams& answer, JSocket& connection);
  // "addSVCClient" (no answer): "atm_addr" (text) required, "skip" (default 0).
  bool addSVCClient(const JParams& request, JSocket& connection);
  // "tearDownSVCClient": "id" (default -1) goes into the disconnection packet.
  bool tearDownSVCClient(const JParams& request, JParams& answer, JSocket& connection);
  // Removes the channel or membership of the ended connection; true when one was found.
  bool onLostContact(JSocket* connection);

  // Null deletes every channel; another medium moves every channel with a running sucker to it.
  void setMedia(IProviderMedia* media);
  // The name the audio output control uses for setMedia.
  void setStreaming(IProviderMedia* media) { setMedia(media); }
  IProviderMedia* getMedia();

  // The receivers' skip, per transport; reserved ATM channels, whose reservation depends on the
  // frame rate, are deleted instead.
  void setUdpSkip(int32_t skip);
  void setIpmSkip(int32_t skip);
  void setSvuSkip(int32_t skip);
  void setSvcSkip(int32_t skip);
  // Deletes the reserved ATM unicast channels and a reserved shared circuit.
  void dropReservedChannels();

  size_t udpClientCount();
  size_t ipmClientCount();
  size_t svuClientCount();
  size_t svcClientCount();

  const TransportConfig& getConfig() const { return config; }
  // The provider lock (re-entrant).
  JMutex& getLock() { return lock; }

 private:
  using Key = const JSocket*;

  void deleteAll();
  void deleteSvcTree();
  // The peer address text of `connection`, "???" when it has none.
  static std::string peerText(const JSocket* connection);

  TransportConfig config;
  IProviderMedia* media = nullptr;
  std::map<Key, UdpClient*> udpClients;
  std::map<Key, IpmClient*> ipmClients;
  std::map<Key, SvuClient*> svuClients;
  std::map<Key, SvcClient*> svcClients;
  JMutex lock;
};

}  // namespace kvsec_provider
