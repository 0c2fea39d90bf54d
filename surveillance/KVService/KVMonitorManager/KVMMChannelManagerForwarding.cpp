// KVMMChannelManagerForwarding.cpp - the administration service's view of the current cycle.
#include "kvapi/kvutils/jrpc/JParams.h"
#include "surveillance/KVService/KVMonitorManager/KVMMAdminController.h"
#include "surveillance/KVService/KVMonitorManager/KVMMChannelManager.h"

// Lets the administration service work on the current cycle without holding a pointer to it. Calls
// go straight to the cycle, or give a neutral answer when none is loaded. The scheduler can delete
// the cycle, so callers of the cycle methods hold the scheduler lock.
int32_t KVMMChannelManager::adminPort() const { return admin != nullptr ? admin->getPort() : -1; }

void KVMMChannelManager::setItemStatus(int32_t index, int32_t code) {
  if (current != nullptr) current->setItemStatus(index, code);
}

bool KVMMChannelManager::isItemConnected(int32_t index) const {
  return current != nullptr && current->isItemConnected(index);
}

int32_t KVMMChannelManager::indexBefore() const { return current != nullptr ? current->indexBefore() : -1; }

int32_t KVMMChannelManager::indexAfter() const { return current != nullptr ? current->indexAfter() : -1; }

int32_t KVMMChannelManager::waitItemStatus(JMutex& lock, int32_t index) {
  if (current != nullptr) return current->waitItemStatus(lock, index);
  // The caller expects the lock to be released on return, so this path must unlock it too.
  lock.unlock();
  return 0;
}

size_t KVMMChannelManager::itemCount() const { return current != nullptr ? current->itemCount() : 0; }

void KVMMChannelManager::itemInfo(int32_t index, JParams& out) const {
  if (current != nullptr) current->itemInfo(index, out);
}
