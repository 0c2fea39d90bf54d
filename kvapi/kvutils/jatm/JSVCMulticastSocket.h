// JSVCMulticastSocket.h - a point-to-multipoint SVC socket: a root that calls leaves, or a leaf.
//
// A root adds its leaves one by one (addLeaf); what it writes reaches every leaf. A leaf binds a
// selector, listens and accepts the root's call like any SVC socket.
//
// Thread safety: as JSocket, except that addLeaf calls on one root may come from several threads:
// the leaf lock lets them join one at a time.
#pragma once

#include "kvapi/kvutils/core/JMutex.h"
#include "kvapi/kvutils/jatm/JSVCSocket.h"

class JSockAddr;

class JSVCMulticastSocket : public JSVCSocket {
 public:
  // A JSVCSocket created with the root flags (0x0A) or the leaf flags (0x14).
  JSVCMulticastSocket(bool root, uint32_t* traceMask, const char* traceName);

  bool isMulticast() const override { return true; }

  // Calls the leaf at `address` (sending only) and returns a new socket (owned by the caller) for
  // that leaf, with this socket's trace mask and name. With no connect time-out the join is made
  // at once, with an AAL5-only QoS (SDU sizes 8192) when `aal5Only` is set, else with the
  // socket's own QoS block. With a connect time-out the join uses the socket's own QoS block and
  // waits up to the time-out for the leaf to answer. Raises JSysError "WSAJoinLeaf" (the join
  // failed or the leaf refused), "WSACreateEvent", "WSAEventSelect(FD_CONNECT)" or
  // "WSAEnumNetworkEvents", or JTextError "Connect Timeout"; failures are logged at ERROR and
  // close the leaf's handle.
  JSVCSocket* addLeaf(const JSockAddr& address, bool aal5Only);

 private:
  SOCKET joinNow(const JSockAddr& address, bool aal5Only, const char* addressText);
  SOCKET joinWithin(const JSockAddr& address, int32_t timeoutMs, const char* addressText);

  JMutex leafLock;
};
