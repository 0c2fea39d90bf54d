// IProviderRemoval.cpp - how a provider's data channels end: lost connections, ATM teardowns,
// skip changes of reserved circuits, and the removal of every channel.
#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/base/JLog.h"
#include "kvapi/kvutils/jrpc/JParams.h"
#include "surveillance/KVService/SecurityProvider/Common/IProvider.h"
#include "surveillance/KVService/SecurityProvider/Common/IpmClient.h"
#include "surveillance/KVService/SecurityProvider/Common/ProviderLog.h"
#include "surveillance/KVService/SecurityProvider/Common/SvcClient.h"
#include "surveillance/KVService/SecurityProvider/Common/SvuClient.h"
#include "surveillance/KVService/SecurityProvider/Common/UdpClient.h"

namespace kvsec_provider {

namespace {

constexpr int kDebug = 3;
constexpr int kError = 11;
constexpr int kDebugCategory = 13;
constexpr int kTraceInfo = 15;

// True when the map holds nothing but its shared channel under key 0.
template <class T>
bool onlySharedLeft(const std::map<const JSocket*, T*>& map) {
  // The size test comes first because begin() may not be dereferenced on an empty map, so an empty
  // map answers false.
  return map.size() == 1 && map.begin()->first == nullptr;
}

// Deletes the shared channel under key 0 and empties the map.
template <class T>
void clearShared(std::map<const JSocket*, T*>& map) {
  // Only the key 0 channel is deleted here. Any other entry must already be deleted or hold null,
  // because clear() drops the pointers without freeing them.
  if (auto it = map.find(nullptr); it != map.end()) delete it->second;
  map.clear();
}

// The lost connection's part of one map: false when the map has no entry for `key`.
template <class T>
bool removeConnection(const JTraceableObject& who, std::map<const JSocket*, T*>& map, const JSocket* key) {
  auto it = map.find(key);
  if (it == map.end()) return false;
  const void* k = key;
  T* channel = it->second;
  // A null channel marks a connection served by the shared channel under key 0, so there is an
  // entry to erase but nothing to delete.
  if (channel == nullptr) {
    providerLog(who, kDebugCategory, "Erasing IPM/SVC client who started the master %p\n", k);
    map.erase(it);
    // The test has to follow the erase. With entries 0, A and B, losing A leaves two entries and
    // the shared channel stays; losing B then leaves only key 0, and the shared channel is deleted
    // too.
    if (onlySharedLeft(map)) {
      providerLog(who, kDebugCategory, "%p was last IPM/SVC client, erasing master\n", k);
      clearShared(map);
    }
  } else if (channel->isMulticast()) {
    providerLog(who, kDebugCategory, "Deleting and erasing SVC client %p\n", k);
    delete channel;
    map.erase(it);
    if (onlySharedLeft(map)) {
      providerLog(who, kDebugCategory, "%p was last SVC client, erasing master\n", k);
      clearShared(map);
    }
  } else {
    providerLog(who, kDebugCategory, "Deleting and erasing UDP/SVU client %p\n", k);
    delete channel;
    map.erase(it);
  }
  return true;
}

}  // namespace

// Holds the lock for the whole search, so the maps cannot change between the lookup and the erase.
// Answers true when one of the four maps had an entry for the connection.
bool IProvider::onLostContact(JSocket* connection) {
  JAutoLock guard(lock);
  const std::string peer = peerText(connection);
  const void* k = connection;
  providerLog(*this, kTraceInfo, "Lost contact to client at %s", peer.c_str());
  providerLog(*this, kDebugCategory, "Lost contact to socket %p", k);
  bool found = false;
  // Null is the key of the shared channel, so a null connection must not reach the lookup, or it
  // would remove the channel the other receivers use. The || chain stops at the first map that had
  // the connection.
  if (connection != nullptr)
    found = removeConnection(*this, udpClients, connection) || removeConnection(*this, ipmClients, connection) ||
            removeConnection(*this, svuClients, connection) || removeConnection(*this, svcClients, connection);
  if (found)
    providerLog(*this, kDebugCategory, "Successfully removed client '%s'\n", peer.c_str());
  else
    providerLog(*this, kDebugCategory, "Could not find client '%s' for removal\n", peer.c_str());
  return found;
}

// Tears down one connection's ATM channel, looking first among the SVC clients and then among the
// SVU clients. Returns true once a channel has been told to tear down.
bool IProvider::tearDownSVCClient(const JParams& request, JParams&, JSocket& connection) {
  JAutoLock guard(lock);
  // Stays -1 when reading the parameter throws; the teardown still goes ahead and receives it as
  // 0xFFFFFFFF.
  int32_t id = -1;
  try {
    request.getInt32("id", id, false);
  } catch (JError* error) {
    logCatch(error, __FILE__, __LINE__);
  }
  const void* k = &connection;
  if (auto it = svcClients.find(&connection); it != svcClients.end()) {
    SvcClient* target = it->second;
    // A null entry means this connection is a receiver on the shared channel, so the teardown for
    // its id goes to the channel under key 0.
    if (target == nullptr) {
      auto master = svcClients.find(nullptr);
      target = master != svcClients.end() ? master->second : nullptr;
    }
    if (target == nullptr) {
      providerLog(*this, kError, "tearDownSVCClient() - Master client entry is missing or null!)\n");
      providerLog(*this, kError, "tearDownSVCClient() - Client %p points to 0\n", k);
    } else {
      target->teardown(static_cast<uint32_t>(id));
      // Deletes the connection's own channel, if any. For a receiver on the shared channel this
      // pointer is null and the delete does nothing, so the shared channel lives on for the
      // others.
      delete it->second;
      svcClients.erase(it);
      if (onlySharedLeft(svcClients)) clearShared(svcClients);
      providerLog(*this, kDebug, "tearDownSVCClient() - Client %p torn down\n", k);
      return true;
    }
  }
  // Unlike an SVC entry, the SVU entry stays in its map after the teardown, and its channel object
  // is not deleted here.
  if (auto it = svuClients.find(&connection); it != svuClients.end() && it->second != nullptr) {
    it->second->teardown(static_cast<uint32_t>(id));
    providerLog(*this, kDebug, "tearDownSVCClient() - Client %p torn down\n", k);
    return true;
  }
  providerLog(*this, kError, "tearDownSVCClient() - Null pointer in unicast client map\n");
  providerLog(*this, kError,
              "tearDownSVCClient() - Client %p not found for tearDown in neither m_mapSvuClients nor "
              "m_mapSvcClients\n",
              k);
  return false;
}

// Takes no lock itself; setSvcSkip and dropReservedChannels call it with the lock already held.
void IProvider::deleteSvcTree() {
  for (auto& [key, channel] : svcClients)
    if (key != nullptr) delete channel;
  // Must follow the loop at once: until the map is cleared, it still holds pointers to the
  // channels just deleted.
  clearShared(svcClients);
}

void IProvider::deleteAll() {
  for (auto& [key, channel] : udpClients) delete channel;
  udpClients.clear();
  clearShared(ipmClients);
  for (auto& [key, channel] : svuClients) delete channel;
  svuClients.clear();
  deleteSvcTree();
}

void IProvider::setUdpSkip(int32_t skip) {
  JAutoLock guard(lock);
  for (auto& [key, channel] : udpClients) channel->setSkip(skip);
}

void IProvider::setIpmSkip(int32_t skip) {
  JAutoLock guard(lock);
  // Receivers with a null entry send through the shared channel, so setting the skip there covers
  // them all.
  if (auto it = ipmClients.find(nullptr); it != ipmClients.end() && it->second != nullptr) it->second->setSkip(skip);
}

void IProvider::setSvuSkip(int32_t skip) {
  JAutoLock guard(lock);
  // The loop header has no increment because erase already returns the next entry; only the branch
  // that keeps an entry steps forward.
  for (auto it = svuClients.begin(); it != svuClients.end();) {
    // A channel with a reservation is ended instead of given the new skip; the others keep running
    // with it.
    if (it->second != nullptr && it->second->hasReservation()) {
      delete it->second;
      it = svuClients.erase(it);
    } else {
      if (it->second != nullptr) it->second->setSkip(skip);
      ++it;
    }
  }
}

// The shared channel decides for the whole tree: if it has a reservation, every SVC channel is
// deleted, otherwise only its skip changes. Without a shared channel nothing happens.
void IProvider::setSvcSkip(int32_t skip) {
  JAutoLock guard(lock);
  auto master = svcClients.find(nullptr);
  if (master == svcClients.end() || master->second == nullptr) return;
  if (master->second->hasReservation())
    deleteSvcTree();
  else
    master->second->setSkip(skip);
}

// Ends the channels that hold a reservation and leaves the rest untouched. SVU channels are judged
// one by one, the SVC tree as a whole by its shared channel.
void IProvider::dropReservedChannels() {
  JAutoLock guard(lock);
  for (auto it = svuClients.begin(); it != svuClients.end();) {
    if (it->second != nullptr && it->second->hasReservation()) {
      delete it->second;
      it = svuClients.erase(it);
    } else {
      ++it;
    }
  }
  auto master = svcClients.find(nullptr);
  if (master != svcClients.end() && master->second != nullptr && master->second->hasReservation()) deleteSvcTree();
}

}  // namespace kvsec_provider
