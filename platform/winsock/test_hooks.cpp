// test_hooks.cpp - reading a socket's state for tests.
#include "platform/winsock/test_hooks.h"

#include "platform/winsock/SocketTable.h"
#include "platform/winsock/native.h"

namespace kvtest {

uint32_t socketCallsInFlight(SOCKET s) { return winsock::SocketTable::instance().callsInFlight(s); }

bool socketKeepAlive(SOCKET s, DWORD* on, DWORD* idleSeconds, DWORD* intervalSeconds) {
  // The reference is held until return, so all three options are read through one use of the
  // socket.
  const winsock::SocketRef socket = winsock::SocketTable::instance().use(s);
  if (!socket) return false;
  const struct {
    winsock::native::Option option;
    DWORD* value;
  } reads[] = {{winsock::native::Option::KeepAlive, on},
               {winsock::native::Option::KeepIdle, idleSeconds},
               {winsock::native::Option::KeepInterval, intervalSeconds}};
  // Stops at the first option that cannot be read, so on false the earlier outputs may already be
  // written.
  for (const auto& r : reads) {
    // Set afresh on each pass because getOption takes the length by pointer.
    int length = sizeof(DWORD);
    if (winsock::native::getOption(socket.fd(), r.option, r.value, &length) < 0) return false;
  }
  return true;
}

bool socketQos(SOCKET s, QOS* out) {
  const winsock::SocketRef socket = winsock::SocketTable::instance().use(s);
  if (!socket) return false;
  // Held over both the test and the copy, so the stored QoS cannot change between them; `*out` is
  // untouched on false.
  std::lock_guard<std::mutex> hold(socket->lock);
  if (!socket->qos) return false;
  *out = *socket->qos;
  return true;
}

}  // namespace kvtest
