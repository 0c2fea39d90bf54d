// SocketTable.cpp - keys, calls in flight, and closing a socket that another thread is using.
#include "platform/winsock/SocketTable.h"

#include "platform/winsock/TableKey.h"
#include "platform/winsock/native.h"
#include "platform/winsock/startup_internal.h"

namespace winsock {

SocketRef::~SocketRef() {
  if (entry) SocketTable::instance().release(*entry);
}

SocketRef& SocketRef::operator=(SocketRef&& other) noexcept {
  if (this != &other) {
    if (entry) SocketTable::instance().release(*entry);
    entry = std::move(other.entry);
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
  std::unique_lock hold(lock);
  const SOCKET key = nextFreeKey(sockets, &nextKey);
  sockets.emplace(key, std::move(entry));
  return key;
}

SocketRef SocketTable::use(SOCKET s) {
  std::shared_lock hold(lock);
  const auto found = sockets.find(s);
  if (found == sockets.end()) return {};
  ++found->second->uses;
  return SocketRef(found->second);
}

bool SocketTable::close(SOCKET s) {
  std::shared_ptr<SocketEntry> entry;
  uint32_t calls = 0;
  {
    std::unique_lock hold(lock);
    const auto found = sockets.find(s);
    if (found == sockets.end()) return false;
    entry = std::move(found->second);
    sockets.erase(found);
    entry->closed = true;
    // The close counts as a call of its own, so that no call closes the descriptor before the
    // shut down below; once the key is gone no call can start.
    calls = entry->uses.fetch_add(SocketEntry::kClosedMark + 1);
  }
  if (calls > 0) native::shutdownSocket(entry->fd, SD_BOTH);
  release(*entry);
  return true;
}

void SocketTable::release(SocketEntry& entry) {
  // The use that ends last after the close closes the descriptor.
  if (entry.uses.fetch_sub(1) == SocketEntry::kClosedMark + 1) native::closeSocket(entry.fd);
}

uint32_t SocketTable::callsInFlight(SOCKET s) {
  std::shared_lock hold(lock);
  const auto found = sockets.find(s);
  return found == sockets.end() ? 0 : found->second->uses.load() & ~SocketEntry::kClosedMark;
}

SocketRef useSocket(SOCKET s) {
  if (!requireStarted()) return {};
  SocketRef ref = SocketTable::instance().use(s);
  if (!ref) WSASetLastError(WSAENOTSOCK);
  return ref;
}

}  // namespace winsock
