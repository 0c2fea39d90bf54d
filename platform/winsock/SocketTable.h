// SocketTable.h - the layer's sockets: 32-bit keys to descriptors, with a count of calls in flight.
//
// Every call on a socket holds a SocketRef for its duration. Closing removes the key at once, so
// later calls fail with WSAENOTSOCK; if calls are still in flight it shuts the descriptor down so
// that they return, and the last of them closes it, so that a descriptor number is never reused
// under a running call. Keys are handed out in increasing order (skipping 0 and INVALID_SOCKET),
// so a stale key does not reach a newer socket.
//
// Thread safety: every member may be called from any thread. Calls look sockets up under the
// table's shared lock, so calls on different sockets do not wait for each other; adding and
// closing take it alone. SocketEntry's fixed fields and atomics are read freely; its other
// fields under its own lock.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <unordered_map>

#include "platform/winsock/winsock2.h"

namespace winsock {

class AtmEndpoint;

struct SocketEntry {
  SocketEntry(int fd, int type, DWORD multipointFlags, std::shared_ptr<AtmEndpoint> atm = nullptr)
      : fd(fd), type(type), multipointFlags(multipointFlags), atm(std::move(atm)) {}

  // Keeps the flow specifications of `q` as the socket's QoS.
  void storeQos(const QOS& q) {
    std::lock_guard<std::mutex> hold(lock);
    qos = q;
    qos->ProviderSpecific = {};
  }

  const int fd;
  const int type;                          // SOCK_STREAM, SOCK_DGRAM, SOCK_RAW (ATM)
  const DWORD multipointFlags;             // WSA_FLAG_MULTIPOINT_* given to WSASocket
  const std::shared_ptr<AtmEndpoint> atm;  // the circuit state of an ATM socket (ws2atm.h); else null
  std::atomic<bool> closed{false};

  std::mutex lock;
  ULONG leafInterface = 0;                 // a multicast leaf's bound address, network order
  std::optional<sockaddr_in> joinedGroup;  // a multicast sender's destination for plain sends
  BOOL multicastLoopback = TRUE;           // IP_MULTICAST_LOOP as the caller set it
  std::optional<QOS> qos;                  // flow specifications; ProviderSpecific not kept

  // Calls in flight (a close in progress counts as one), with kClosedMark added by the close:
  // the one word lets exactly one call see the last use of a closed socket end.
  static constexpr uint32_t kClosedMark = 0x80000000u;
  std::atomic<uint32_t> uses{0};
};

class SocketTable;

// One call's hold on a socket; empty when the handle was not an open socket.
class SocketRef {
 public:
  SocketRef() = default;
  SocketRef(SocketRef&& other) noexcept = default;
  SocketRef& operator=(SocketRef&& other) noexcept;
  ~SocketRef();

  explicit operator bool() const { return entry != nullptr; }
  SocketEntry* operator->() const { return entry.get(); }
  SocketEntry& operator*() const { return *entry; }
  int fd() const { return entry->fd; }

 private:
  friend class SocketTable;
  explicit SocketRef(std::shared_ptr<SocketEntry> entry) : entry(std::move(entry)) {}
  std::shared_ptr<SocketEntry> entry;
};

class SocketTable {
 public:
  static SocketTable& instance();

  // Takes ownership of `fd` and returns its new key.
  SOCKET add(int fd, int type, DWORD multipointFlags, std::shared_ptr<AtmEndpoint> atm = nullptr);
  // An empty ref when `s` is not open.
  SocketRef use(SOCKET s);
  // False when `s` is not open.
  bool close(SOCKET s);
  // Calls in flight on `s`; 0 when it is not open.
  uint32_t callsInFlight(SOCKET s);

 private:
  friend class SocketRef;
  void release(SocketEntry& entry);

  std::shared_mutex lock;  // guards sockets and nextKey
  std::unordered_map<SOCKET, std::shared_ptr<SocketEntry>> sockets;
  SOCKET nextKey = 1;
};

// The socket `s` for one call. When WSAStartup is not counted or `s` is not open, returns an
// empty ref with WSANOTINITIALISED or WSAENOTSOCK as the last error.
SocketRef useSocket(SOCKET s);

}  // namespace winsock
