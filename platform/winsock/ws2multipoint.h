// ws2multipoint.h - multipoint sockets: IP multicast leaves, WSAJoinLeaf, loop-back and scope.
#pragma once

#include "platform/winsock/ws2def.h"
#include "platform/winsock/ws2qos.h"

// WSASocket flags, kept with the socket. A datagram socket with WSA_FLAG_MULTIPOINT_D_LEAF is a
// multicast leaf: bound to a local address it is bound to that port on every address (Linux
// delivers multicast only to sockets bound so) and keeps the address as its interface, which
// getsockname reports.
inline constexpr DWORD WSA_FLAG_MULTIPOINT_C_ROOT = 0x02;
inline constexpr DWORD WSA_FLAG_MULTIPOINT_C_LEAF = 0x04;
inline constexpr DWORD WSA_FLAG_MULTIPOINT_D_ROOT = 0x08;
inline constexpr DWORD WSA_FLAG_MULTIPOINT_D_LEAF = 0x10;

// WSAIoctl inputs: multipoint loop-back (4-byte BOOL) and scope (4-byte time-to-live), the same
// settings as IP_MULTICAST_LOOP and IP_MULTICAST_TTL (ws2ipdef.h).
inline constexpr DWORD SIO_MULTIPOINT_LOOPBACK = 0x88000009u;
inline constexpr DWORD SIO_MULTICAST_SCOPE = 0x8800000Au;

inline constexpr DWORD JL_SENDER_ONLY = 0x01;
inline constexpr DWORD JL_RECEIVER_ONLY = 0x02;
inline constexpr DWORD JL_BOTH = 0x04;

// Joins the IPv4 multicast group `name` with a multicast leaf (else WSAEINVAL, as for another
// `flags`). A receiver joins on the leaf's interface (any when bound to 0.0.0.0); a sender sends
// from it, and its plain sends (send, WSASend) go to the group. `sqos` (may be null) is stored;
// caller and callee data and `gqos` are not used by IP and must be null. Returns `s` itself, or
// INVALID_SOCKET with the last error set.
SOCKET WSAJoinLeaf(SOCKET s, const sockaddr* name, int namelen, LPWSABUF callerData, LPWSABUF calleeData, LPQOS sqos,
                   LPQOS gqos, DWORD flags);
