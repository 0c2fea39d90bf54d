// SocketTable.cpp - keys, calls in flight, and closing a socket that another thread is using.
#include "platform/winsock/SocketTable.h"

#include "platform/winsock/native.h"
#include "platform/winsock/TableKey.h"
#include "platform/winsock/startup_internal.h"

namespace winsock {

SocketRef::~SocketRef() {
  if (entry_) SocketTable::instance().release(*entry_);
}

SocketRef& SocketRef::operator=(SocketRef&& other) noexcept {
  if (this != &other) {
    if (entry_) SocketTable::instance().release(*entry_);
    entry_ = std::move(other.entry_);
  }
  return *this;
}

SocketTable& SocketTable::instance() {
  // Never destroyed: detached threads may still hold sockets while the process exits.
  static SocketTable* table = new SocketTable;
  return *table;
}

SOCKET SocketTable::add(int fd, int type, DWORD multipointFlags, std::shared_ptr<AtmEndpoint> atm) {
  auto entry = std::make_shared<SocketEntry>(fd, type, multipointFlags, std::move(atm));
  std::lock_guard<std::mutex> hold(lock_);
  const SOCKET key = nextFreeKey(sockets_, &nextKey_);
  sockets_.emplace(key, std::move(entry));
  return key;
}

SocketRef SocketTable::use(SOCKET s) {
  std::lock_guard<std::mutex> hold(lock_);
  const auto found = sockets_.find(s);
  if (found == sockets_.end()) return {};
  ++found->second->uses;
  return SocketRef(found->second);
}

bool SocketTable::close(SOCKET s) {
  std::shared_ptr<SocketEntry> entry;
  {
    std::lock_guard<std::mutex> hold(lock_);
    const auto found = sockets_.find(s);
    if (found == sockets_.end()) return false;
    entry = std::move(found->second);
    sockets_.erase(found);
    entry->closed = true;
    // Under the lock, so that the last user cannot close the descriptor first.
    if (entry->uses > 0) {
      native::shutdownSocket(entry->fd, SD_BOTH);
      return true;
    }
  }
  native::closeSocket(entry->fd);
  return true;
}

void SocketTable::release(SocketEntry& entry) {
  {
    std::lock_guard<std::mutex> hold(lock_);
    if (--entry.uses > 0 || !entry.closed) return;
  }
  native::closeSocket(entry.fd);
}

uint32_t SocketTable::callsInFlight(SOCKET s) {
  std::lock_guard<std::mutex> hold(lock_);
  const auto found = sockets_.find(s);
  return found == sockets_.end() ? 0 : found->second->uses;
}

SocketRef useSocket(SOCKET s) {
  if (!requireStarted()) return {};
  SocketRef ref = SocketTable::instance().use(s);
  if (!ref) WSASetLastError(WSAENOTSOCK);
  return ref;
}

}  // namespace winsock
