// transfer.cpp - send, recv, sendto, recvfrom, WSASend, WSARecv.
#include <optional>

#include "platform/winsock/atm_internal.h"
#include "platform/winsock/failure.h"
#include "platform/winsock/native.h"
#include "platform/winsock/winsock2.h"

using namespace winsock;

namespace {

// The mask is 0x7: flags of 0x9 leave 0x8 after masking and are refused.
constexpr int kTransferFlags = MSG_OOB | MSG_PEEK | MSG_DONTROUTE;

// The socket for a transfer with `flags`; empty (last error set) when either is not valid.
SocketRef useForTransfer(SOCKET s, DWORD flags) {
  // The handle is checked before the flags, so with both wrong the last error is the one for the
  // handle.
  SocketRef socket = useSocket(s);
  if (socket && (flags & ~static_cast<DWORD>(kTransferFlags))) {
    fail(WSAEOPNOTSUPP);
    return {};
  }
  return socket;
}

// Where a plain send goes: the group a multicast sender joined, else the connected peer (null).
std::optional<sockaddr_in> plainDestination(SocketEntry& socket) {
  // Other socket types have no group destination and return before the lock is taken.
  if (socket.type != SOCK_DGRAM) return std::nullopt;
  // The group is copied out under the lock, so the send itself runs without holding it.
  std::lock_guard<std::mutex> hold(socket.lock);
  return socket.joinedGroup;
}

// For calls that return the byte count itself. Zero is a success, which is how recv reports an
// orderly close.
int countOrFail(const SocketRef& socket, int nativeResult) {
  return nativeResult < 0 ? failNative(socket, nativeResult) : nativeResult;
}

// For the WSA calls, which return 0 and pass the count through a pointer. On failure `*count`
// keeps its old value.
int storeCountOrFail(const SocketRef& socket, int nativeResult, LPDWORD count) {
  if (nativeResult < 0) return failNative(socket, nativeResult);
  if (count) *count = static_cast<DWORD>(nativeResult);
  return 0;
}

}  // namespace

int send(SOCKET s, const char* buf, int len, int flags) {
  const SocketRef socket = useForTransfer(s, flags);
  if (!socket) return SOCKET_ERROR;
  if (socket->atm) {
    // WSABUF holds a non-const pointer, hence the cast; the single buffer becomes a one-piece
    // gather send.
    const WSABUF piece{static_cast<ULONG>(len), const_cast<char*>(buf)};
    return atm::send(socket, &piece, 1);
  }
  // Must outlive the native call, which gets a pointer into it. When empty, a null address and
  // length 0 select the connected peer.
  const std::optional<sockaddr_in> to = plainDestination(*socket);
  return countOrFail(
      socket, native::sendBytes(socket.fd(), buf, len, flags, to ? &*to : nullptr, to ? sizeof(sockaddr_in) : 0));
}

int recv(SOCKET s, char* buf, int len, int flags) {
  const SocketRef socket = useForTransfer(s, flags);
  if (!socket) return SOCKET_ERROR;
  return countOrFail(socket, native::receiveBytes(socket.fd(), buf, len, flags, nullptr, nullptr));
}

int sendto(SOCKET s, const char* buf, int len, int flags, const sockaddr* to, int tolen) {
  const SocketRef socket = useForTransfer(s, flags);
  if (!socket) return SOCKET_ERROR;
  // Uses the caller's address as given and does not consult the joined group; a null `to` forces
  // the length to 0.
  return countOrFail(socket, native::sendBytes(socket.fd(), buf, len, flags, to, to ? tolen : 0));
}

int recvfrom(SOCKET s, char* buf, int len, int flags, sockaddr* from, int* fromlen) {
  const SocketRef socket = useForTransfer(s, flags);
  if (!socket) return SOCKET_ERROR;
  // `fromlen` is passed on only together with `from`, so without an address buffer it is neither
  // read nor written.
  return countOrFail(socket, native::receiveBytes(socket.fd(), buf, len, flags, from, from ? fromlen : nullptr));
}

int WSASend(SOCKET s, LPWSABUF buffers, DWORD count, LPDWORD sent, DWORD flags, LPWSAOVERLAPPED,
            LPWSAOVERLAPPED_COMPLETION_ROUTINE) {
  const SocketRef socket = useForTransfer(s, flags);
  if (!socket) return SOCKET_ERROR;
  if (socket->atm) {
    // Returns a byte count like send, so it is turned here into the 0-plus-`*sent` form.
    const int n = atm::send(socket, buffers, count);
    if (n == SOCKET_ERROR) return SOCKET_ERROR;
    if (sent) *sent = static_cast<DWORD>(n);
    return 0;
  }
  const std::optional<sockaddr_in> to = plainDestination(*socket);
  return storeCountOrFail(socket,
                          native::sendPieces(socket.fd(), buffers, count, static_cast<int>(flags), to ? &*to : nullptr,
                                             to ? sizeof(sockaddr_in) : 0),
                          sent);
}

int WSARecv(SOCKET s, LPWSABUF buffers, DWORD count, LPDWORD received, LPDWORD flags, LPWSAOVERLAPPED,
            LPWSAOVERLAPPED_COMPLETION_ROUTINE) {
  // Read up front because `*flags` is both input and output; a null pointer means no flags.
  const DWORD wanted = flags ? *flags : 0;
  const SocketRef socket = useForTransfer(s, wanted);
  if (!socket) return SOCKET_ERROR;
  const int rc =
      storeCountOrFail(socket, native::receivePieces(socket.fd(), buffers, count, static_cast<int>(wanted)), received);
  // Cleared only on success: MSG_PEEK (2) going in comes back as 0, so a caller that peeks
  // repeatedly must set it before each call.
  if (rc == 0 && flags) *flags = 0;
  return rc;
}
