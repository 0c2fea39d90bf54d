// atm_calls_internal.h - what the ATM socket calls share: new sockets, placing and awaiting calls.
#pragma once

#include <memory>

#include "platform/winsock/AtmEndpoint.h"
#include "platform/winsock/SocketTable.h"

namespace winsock::atm {

// A new ATM socket with `multipointFlags`: its data descriptor in the table, its endpoint in
// `*endpoint`. INVALID_SOCKET with the last error set on failure.
SOCKET newSocket(DWORD multipointFlags, std::shared_ptr<AtmEndpoint>* endpoint);
// Books no address: finds the listening socket of `called` and sends it a SETUP from `caller`
// with `sqos` (may be null), leaving `caller` calling. Returns 0, WSAECONNREFUSED (no such
// listening address), WSAEISCONN (the socket has a circuit), WSAEINVAL (elements too long),
// WSAENETDOWN, or a native send failure as -errno.
int placeCall(AtmEndpoint& caller, const NsapAddress& called, const QOS* sqos);
// Waits for the answer to the call of `caller`, up to the call set-up time. Returns 0 when it
// was accepted, WSAECONNREFUSED when it was refused, WSAETIMEDOUT (the call is dropped).
int awaitAnswer(AtmEndpoint& caller);

}  // namespace winsock::atm
