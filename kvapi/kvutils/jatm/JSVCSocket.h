// JSVCSocket.h - an ATM socket on a switched virtual circuit: a selector to listen on, calls.
//
// A listening SVC socket binds a selector of a local ATM address (bindSelector), listens
// (JStreamSocket::listen) and accepts calls; a calling one connects (JSocket::connect) to an
// ATM address with its QoS block. Send and receive buffers are 65535 bytes.
//
// Thread safety: as JSocket; accept and waitForClose block their thread up to their time-outs.
#pragma once

#include <cstdint>

#include "kvapi/kvutils/jatm/JATMSocket.h"

class JSVCSocket : public JATMSocket {
 public:
  // create(0).
  JSVCSocket(uint32_t* traceMask, const char* traceName);
  // create(flags): the WSASocket flags (the multipoint roles).
  JSVCSocket(DWORD flags, uint32_t* traceMask, const char* traceName);
  // Adopts `handle`; creates nothing. (SOCKET and DWORD are the same type here, so the tag tells
  // this constructor from the one above.)
  struct AdoptHandle {};
  JSVCSocket(AdoptHandle, SOCKET handle, uint32_t* traceMask, const char* traceName);

  bool isMulticast() const override { return false; }

  // WSASocket(AF_ATM, SOCK_RAW, ATMPROTO_AAL5, ..., flags), buffers of 65535 bytes ("Created
  // ATM SVC Socket '%d'"). Raises JSysError "WSASocket" with the plain error code, or
  // "setsockopt".
  void create(DWORD flags);
  // Binds to `selector` of the ATM address of device `deviceNumber` ("Bound socket '%d' to
  // selector '%d'"). Raises JSysError "SIO_GET_ATM" (no such device) or "bind" (the selector is
  // taken; logged at ERROR "Could not bind to selector '%d': %s").
  void bindSelector(uint8_t selector, uint32_t deviceNumber);
  // Waits for a call under the accept time-out and answers it. Returns a new socket (owned by
  // the caller) with this socket's trace mask and name; `peer`, when not null, receives a new
  // copy of the caller's address. Raises the select's JTimeoutError when no call came in time,
  // JTextError "Accept Timeout", or JSysError "accept" (logged at ERROR).
  JSVCSocket* accept(JSockAddr** peer) override;
  // Waits up to `timeoutMs` (negative: no limit) for the far end to close. Raises JTimeoutError,
  // or JSysError "JSVCSocket::waitForClose(WSACreateEvent)",
  // "JSVCSocket::waitForClose(WSAEventSelect(FD_CLOSE))" (also when the wait fails) or
  // "WSAEnumNetworkEvents". Leaves the socket non-blocking.
  void waitForClose(int32_t timeoutMs);

  // The selector last given to bindSelector.
  uint8_t getSelector() const { return selector; }

 protected:
  uint8_t selector = 0;
};
