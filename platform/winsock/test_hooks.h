// test_hooks.h - seams for the socket layer's tests: what the system holds for a socket, and a
// descriptor limit that makes socket calls run out of descriptors.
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

// From now on the process may hold at most `count` descriptors (RLIMIT_NOFILE, the soft limit
// only); whether the limit took effect. Meant for a test's second process: it is not put back.
bool limitOpenDescriptors(uint32_t count);

}  // namespace kvtest
