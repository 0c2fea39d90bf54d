// atm_internal.h - the ATM side of the socket calls, for the calls that meet an ATM socket.
//
// Each function takes a socket whose entry has an AtmEndpoint (or, for openSocket, the
// arguments of a socket call for AF_ATM) and returns what the public call returns, with the last
// error set on failure.
#pragma once

#include "platform/winsock/SocketTable.h"

namespace winsock::atm {

// SOCK_RAW with ATMPROTO_AAL5 only (else WSAESOCKTNOSUPPORT / WSAEPROTONOSUPPORT); WSAENETDOWN
// when there is no adapter.
SOCKET openSocket(int type, int protocol, DWORD flags);
// Books the NSAP address and selector of a sockaddr_atm (an adapter's address, else
// WSAEADDRNOTAVAIL; WSAEADDRINUSE when booked already).
int bind(const SocketRef& socket, const sockaddr* name, int namelen);
// WSAEINVAL for a socket that is not bound.
int listen(const SocketRef& socket);
// Answers the first waiting call: a new socket carrying it; `addr` receives the caller's
// sockaddr_atm. Blocks while none waits, unless the listener is non-blocking (WSAEWOULDBLOCK).
SOCKET accept(const SocketRef& socket, sockaddr* addr, int* addrlen);
// Calls `name` and waits for the answer (ws2atm.h).
int connect(const SocketRef& socket, const sockaddr* name, int namelen, const QOS* sqos);
// A root calls a leaf; returns the leaf's new socket (ws2atm.h).
SOCKET joinLeaf(const SocketRef& socket, const sockaddr* name, int namelen, const QOS* sqos, DWORD flags);
// Sends one frame of `count` pieces on the circuit (a root: to every connected leaf); returns
// the byte count.
int send(const SocketRef& socket, const WSABUF* pieces, DWORD count);
// True for the control codes handled by ioctl.
bool isAtmControlCode(DWORD code);
int ioctl(const SocketRef& socket, DWORD code, const void* in, DWORD inLength, void* out, DWORD outLength,
          LPDWORD returned);

}  // namespace winsock::atm
