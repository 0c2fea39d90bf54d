// failure.h - how a failing call reports: the thread's last error, then SOCKET_ERROR.
#pragma once

#include "platform/winsock/SocketTable.h"

namespace winsock {

// Sets `wsaError` as the last error; returns SOCKET_ERROR.
inline int fail(int wsaError) {
  WSASetLastError(wsaError);
  return SOCKET_ERROR;
}

// For a native result -errno: sets its Windows Sockets number; returns SOCKET_ERROR.
inline int failNative(int negativeErrno) {
  SetLastSocketErrorFromErrno(-negativeErrno);
  return SOCKET_ERROR;
}

// As failNative(), but a call on `socket` that closesocket cut short reports WSAEINTR, the
// Windows code of an interrupted blocking call.
inline int failNative(const SocketRef& socket, int negativeErrno) {
  return socket->closed ? fail(WSAEINTR) : failNative(negativeErrno);
}

}  // namespace winsock
