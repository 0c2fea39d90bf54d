// sockets.cpp - creating, binding, connecting, accepting, shutting down and closing sockets.
#include <cstring>

#include "platform/winsock/SocketTable.h"
#include "platform/winsock/atm_internal.h"
#include "platform/winsock/failure.h"
#include "platform/winsock/multipoint_internal.h"
#include "platform/winsock/native.h"
#include "platform/winsock/startup_internal.h"
#include "platform/winsock/winsock2.h"

using namespace winsock;

namespace {

// Carries the Windows socket calls over to descriptors: a handle is turned into a SocketRef, the
// arguments are checked, and the native call runs on the descriptor behind it. Creation and accept
// go the other way, putting a new descriptor into the SocketTable and returning its handle. ATM
// sockets branch off to their own functions before the native call in bind, listen, accept and
// connect. Native results below 0 pass through failNative, which sets up the error the caller
// sees. Multicast leaves take a separate path in bind and getsockname.
constexpr DWORD kMultipointFlags =
    WSA_FLAG_MULTIPOINT_C_ROOT | WSA_FLAG_MULTIPOINT_C_LEAF | WSA_FLAG_MULTIPOINT_D_ROOT | WSA_FLAG_MULTIPOINT_D_LEAF;

// Shared by the three creation calls. Failures return INVALID_SOCKET, not SOCKET_ERROR, so the
// results of fail and failNative are dropped here and they are called for the error they record.
SOCKET openSocket(int af, int type, int protocol, DWORD flags) {
  if (!requireStarted()) return INVALID_SOCKET;
  if (af == AF_ATM) return atm::openSocket(type, protocol, flags & kMultipointFlags);
  if (af != AF_INET) {
    fail(WSAEAFNOSUPPORT);
    return INVALID_SOCKET;
  }
  const int fd = native::openSocket(af, type, protocol);
  if (fd < 0) {
    failNative(fd);
    return INVALID_SOCKET;
  }
  // The type is stored with the descriptor because accept copies it to new connections and the
  // option code consults it.
  return SocketTable::instance().add(fd, type, flags & kMultipointFlags);
}

// Folds a native result into the Windows convention: -errno goes to failNative, and 0 or a
// positive value becomes 0.
int succeedUnless(const SocketRef& socket, int nativeResult) {
  return nativeResult < 0 ? failNative(socket, nativeResult) : 0;
}

}  // namespace

SOCKET socket(int af, int type, int protocol) { return openSocket(af, type, protocol, 0); }

SOCKET WSASocketW(int af, int type, int protocol, LPWSAPROTOCOL_INFOW, GROUP, DWORD flags) {
  return openSocket(af, type, protocol, flags);
}

SOCKET WSASocketA(int af, int type, int protocol, LPWSAPROTOCOL_INFOA, GROUP, DWORD flags) {
  return openSocket(af, type, protocol, flags);
}

int bind(SOCKET s, const sockaddr* name, int namelen) {
  const SocketRef socket = useSocket(s);
  if (!socket) return SOCKET_ERROR;
  if (socket->atm) return atm::bind(socket, name, namelen);
  // The length is checked before the copy below reads a whole sockaddr_in; a null or shorter name
  // goes to the system call, which judges it.
  if (name && namelen >= static_cast<int>(sizeof(sockaddr_in)) && isMulticastLeaf(*socket)) {
    sockaddr_in local;
    std::memcpy(&local, name, sizeof local);
    // A leaf bound to the any-address names no interface to keep, so it takes the ordinary bind.
    if (local.sin_family == AF_INET && local.sin_addr.s_addr != INADDR_ANY) return bindLeaf(socket, local);
  }
  return succeedUnless(socket, native::bindSocket(socket.fd(), name, namelen));
}

int listen(SOCKET s, int backlog) {
  const SocketRef socket = useSocket(s);
  if (!socket) return SOCKET_ERROR;
  if (socket->atm) return atm::listen(socket);
  return succeedUnless(socket, native::listenSocket(socket.fd(), backlog));
}

SOCKET accept(SOCKET s, sockaddr* addr, int* addrlen) {
  const SocketRef socket = useSocket(s);
  if (!socket) return INVALID_SOCKET;
  if (socket->atm) return atm::accept(socket, addr, addrlen);
  const int fd = native::acceptSocket(socket.fd(), addr, addrlen);
  if (fd < 0) {
    failNative(socket, fd);
    return INVALID_SOCKET;
  }
  // The connection takes its type from the listener but none of its multipoint flags.
  return SocketTable::instance().add(fd, socket->type, 0);
}

SOCKET WSAAccept(SOCKET s, sockaddr* addr, LPINT addrlen, LPCONDITIONPROC condition, DWORD_PTR) {
  if (condition) {
    // requireStarted has already set its own error when it returns false, so WSAEINVAL is set only
    // after a successful start check and does not overwrite it.
    if (requireStarted()) fail(WSAEINVAL);
    return INVALID_SOCKET;
  }
  return accept(s, addr, addrlen);
}

int connect(SOCKET s, const sockaddr* name, int namelen) {
  return WSAConnect(s, name, namelen, nullptr, nullptr, nullptr, nullptr);
}

int WSAConnect(SOCKET s, const sockaddr* name, int namelen, LPWSABUF, LPWSABUF, LPQOS sqos, LPQOS) {
  const SocketRef socket = useSocket(s);
  if (!socket) return SOCKET_ERROR;
  if (socket->atm) return atm::connect(socket, name, namelen, sqos);
  // The requested quality of service is stored before connecting, so it stays with the socket even
  // when the connect fails.
  if (sqos) socket->storeQos(*sqos);
  return succeedUnless(socket, native::connectSocket(socket.fd(), name, namelen));
}

int closesocket(SOCKET s) {
  if (!requireStarted()) return SOCKET_ERROR;
  return SocketTable::instance().close(s) ? 0 : fail(WSAENOTSOCK);
}

int shutdown(SOCKET s, int how) {
  const SocketRef socket = useSocket(s);
  if (!socket) return SOCKET_ERROR;
  // The range check must precede the native call, which uses `how` as an index into a
  // three-element table.
  if (how < SD_RECEIVE || how > SD_BOTH) return fail(WSAEINVAL);
  return succeedUnless(socket, native::shutdownSocket(socket.fd(), how));
}

int getsockname(SOCKET s, sockaddr* name, int* namelen) {
  const SocketRef socket = useSocket(s);
  if (!socket) return SOCKET_ERROR;
  if (!name || !namelen) return fail(WSAEFAULT);
  const int rc = native::localName(socket.fd(), name, namelen);
  if (rc < 0) return failNative(socket, rc);
  // Runs after localName because it edits the name already written to the caller's buffer, using
  // the length the system returned.
  if (isMulticastLeaf(*socket)) reportLeafInterface(*socket, name, *namelen);
  return 0;
}

int getpeername(SOCKET s, sockaddr* name, int* namelen) {
  const SocketRef socket = useSocket(s);
  if (!socket) return SOCKET_ERROR;
  if (!name || !namelen) return fail(WSAEFAULT);
  return succeedUnless(socket, native::peerName(socket.fd(), name, namelen));
}

int ioctlsocket(SOCKET s, LONG cmd, u_long* argp) {
  const SocketRef socket = useSocket(s);
  if (!socket) return SOCKET_ERROR;
  if (cmd != FIONBIO) return fail(WSAEINVAL);
  if (!argp) return fail(WSAEFAULT);
  return succeedUnless(socket, native::setNonBlocking(socket.fd(), *argp != 0));
}
