// IProvider.cpp - the provider's requests that open data channels, and its medium.
#include "surveillance/KVService/SecurityProvider/Common/IProvider.h"

#include <memory>

#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/base/JInetAddr.h"
#include "kvapi/kvutils/base/JLog.h"
#include "kvapi/kvutils/base/JSocket.h"
#include "kvapi/kvutils/jrpc/JParams.h"
#include "surveillance/KVService/SecurityProvider/Common/IMedia.h"
#include "surveillance/KVService/SecurityProvider/Common/IpmClient.h"
#include "surveillance/KVService/SecurityProvider/Common/ProviderLog.h"
#include "surveillance/KVService/SecurityProvider/Common/SvcClient.h"
#include "surveillance/KVService/SecurityProvider/Common/SvuClient.h"
#include "surveillance/KVService/SecurityProvider/Common/UdpClient.h"

namespace kvsec_provider {

namespace {

constexpr int kError = 11;

// Stores `channel` under `key`, deleting the channel the key held before.
template <class T>
void store(std::map<const JSocket*, T*>& map, const JSocket* key, T* channel) {
  // The new channel is already built when this runs, so a constructor that throws leaves the old
  // one in place. A new key starts as null, which delete ignores.
  T*& slot = map[key];
  delete slot;
  slot = channel;
}

}  // namespace

IProvider::IProvider(const TransportConfig& config, uint32_t* traceMask, const char* name)
    : JTraceableObject(traceMask, name), config(config) {}

IProvider::~IProvider() = default;

std::string IProvider::peerText(const JSocket* connection) {
  try {
    if (connection == nullptr) return "???";
    std::unique_ptr<JSockAddr> peer(connection->getPeerAddress());
    return JInetAddr(*peer).getDottedAddress();
  } catch (JError* error) {
    delete error;
    return "???";
  }
}

bool IProvider::addUDPClient(const JParams& request, JParams& answer, JSocket& connection) {
  if (!config.getUdpEnable()) {
    providerLog(*this, kError, "UDP data transport is disabled in QRT!");
    return false;
  }
  std::string ip;
  int32_t port = 0;
  int32_t skip = 0;
  try {
    if (!request.getStdString("ip", ip, false) || !request.getInt32("port", port, false)) return false;
    request.getInt32("skip", skip, false);
  } catch (JError* error) {
    logCatch(error, __FILE__, __LINE__);
    return false;
  }
  const std::string requester = peerText(&connection);
  // Compares text with the peer's dotted address, so a host name is refused even if it resolves
  // there. Frames can thus be directed only to the requester's own address, on the port it names.
  if (ip != requester) {
    providerLog(*this, kError, "addUDPClient() - refused: ip '%s' is not the requester's address '%s'", ip.c_str(),
                requester.c_str());
    return false;
  }
  // Held from the medium check until the channel is stored, so setMedia cannot change the medium
  // in between and leave the new channel on the old one.
  JAutoLock guard(lock);
  if (media == nullptr) return false;
  try {
    auto* channel =
        new UdpClient(config.getUdp(), ip, port, media, createPacketizer(), skip, getTraceMask(), getName());
    store(udpClients, &connection, channel);
    media->getRawParams(answer);
    return true;
  } catch (JError* error) {
    logCatch(error, __FILE__, __LINE__);
    return false;
  }
}

bool IProvider::addIPMClient(const JParams& request, JParams& answer, JSocket& connection) {
  if (!config.getIpmEnable()) {
    providerLog(*this, kError, "IP multicast data transport is disabled in QRT!");
    return false;
  }
  JAutoLock guard(lock);
  try {
    int32_t skip = 0;
    request.getInt32("skip", skip, false);
    if (media == nullptr) return false;
    // The right side is evaluated before the map entry is made, so a constructor that throws
    // leaves an empty map and the next request tries again. Later receivers find the shared
    // channel, and their skip goes unused.
    if (ipmClients.empty())
      ipmClients[nullptr] = new IpmClient(config.getIpm(), media, createPacketizer(), skip, getTraceMask(), getName());
    ipmClients[&connection] = nullptr;
    answer.setString("ip", config.getIpm().getGroupAddress());
    answer.setInt64("port", config.getIpm().getPort());
    media->getRawParams(answer);
    return true;
  } catch (JError* error) {
    logCatch(error, __FILE__, __LINE__);
    return false;
  }
}

bool IProvider::addSVCClient(const JParams& request, JSocket& connection) {
  if (!config.getAtmEnable()) {
    providerLog(*this, kError, "ATM SVC data transport is disabled in QRT!");
    return false;
  }
  std::string address;
  int32_t skip = 0;
  try {
    if (!request.getStdString("atm_addr", address, false)) return false;
    request.getInt32("skip", skip, false);
  } catch (JError* error) {
    logCatch(error, __FILE__, __LINE__);
    return false;
  }
  JAutoLock guard(lock);
  if (media == nullptr) return false;
  const AtmConfig& atm = config.getAtm();
  try {
    if (!atm.getMulticastEnabled()) {
      store(svuClients, &connection,
            new SvuClient(atm, address, media, nullptr, createPacketizer(), skip, getTraceMask(), getName()));
      return true;
    }
    auto master = svcClients.find(nullptr);
    if (master == svcClients.end() || master->second == nullptr) {
      auto* made = new SvcClient(atm, true, nullptr, address, media, nullptr, createPacketizer(), skip, getTraceMask(),
                                 getName());
      store(svcClients, nullptr, made);
      // After a first receiver A the map is {null: master, A: null}; a second receiver B adds {B:
      // leaf}. The cast is needed because T cannot be deduced from a bare nullptr.
      store(svcClients, &connection, static_cast<SvcClient*>(nullptr));
      return true;
    }
    // A leaf is given the master, no packetizer and skip 0, so the skip in its own request has no
    // effect.
    store(svcClients, &connection,
          new SvcClient(atm, false, master->second, address, media, nullptr, nullptr, 0, getTraceMask(), getName()));
    return true;
  } catch (JError* error) {
    logCatch(error, __FILE__, __LINE__);
    return false;
  }
}

void IProvider::setMedia(IProviderMedia* newMedia) {
  JAutoLock guard(lock);
  media = newMedia;
  if (newMedia == nullptr) {
    deleteAll();
    return;
  }
  // Errors are caught per channel, so one that cannot move does not keep the rest on the old
  // medium.
  auto move = [newMedia](Client* channel) {
    if (channel == nullptr) return;
    try {
      channel->switchMedia(newMedia);
    } catch (JError* error) {
      logCatch(error, __FILE__, __LINE__);
    }
  };
  for (auto& [key, channel] : udpClients) move(channel);
  // Uses find because [] would add a null entry; addIPMClient would then see a non-empty map and
  // not build the shared channel.
  if (auto it = ipmClients.find(nullptr); it != ipmClients.end()) move(it->second);
  for (auto& [key, channel] : svuClients) move(channel);
  // Only the master is moved; the leaves were built on it without a packetizer of their own.
  if (auto it = svcClients.find(nullptr); it != svcClients.end()) move(it->second);
}

// The lock covers only the read: another thread may replace the medium as soon as this returns.
IProviderMedia* IProvider::getMedia() {
  JAutoLock guard(lock);
  return media;
}

size_t IProvider::udpClientCount() {
  JAutoLock guard(lock);
  return udpClients.size();
}

// Counts entries, not receivers: the shared channel's null key adds one, so two receivers give 3.
size_t IProvider::ipmClientCount() {
  JAutoLock guard(lock);
  return ipmClients.size();
}

size_t IProvider::svuClientCount() {
  JAutoLock guard(lock);
  return svuClients.size();
}

// With multicast, the first receiver alone gives 2, the master and its own null entry; each
// further connection adds 1.
size_t IProvider::svcClientCount() {
  JAutoLock guard(lock);
  return svcClients.size();
}

}  // namespace kvsec_provider
