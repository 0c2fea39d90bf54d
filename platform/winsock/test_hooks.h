// test_hooks.h - seams for the socket layer's tests: what the system holds for a socket.
//
// Product code never includes this header.
#pragma once

#include "platform/winsock/winsock2.h"

namespace kvtest {

// Calls in progress on `s` (a thread blocked in recv counts); 0 when `s` is not open.
uint32_t socketCallsInFlight(SOCKET s);

// The keep-alive switch and times (seconds) the system holds for `s`; false when unreadable.
bool socketKeepAlive(SOCKET s, DWORD* on, DWORD* idleSeconds, DWORD* intervalSeconds);

// The flow specifications stored for `s` (WSAConnect, WSAJoinLeaf, SIO_SET_QOS); false when none.
bool socketQos(SOCKET s, QOS* out);

}  // namespace kvtest
