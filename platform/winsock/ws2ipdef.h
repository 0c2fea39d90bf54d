// ws2ipdef.h - IP-level options and records: multicast membership, keep-alive, interface lists.
#pragma once

#include "platform/winsock/ws2def.h"

// setsockopt/getsockopt at IPPROTO_IP, in the Windows Sockets 2 numbering.
inline constexpr int IP_TOS = 3;
inline constexpr int IP_MULTICAST_IF = 9;  // in_addr of the sending interface
inline constexpr int IP_MULTICAST_TTL = 10;
// Windows applies it to the receiving side: the socket does (not) receive multicast datagrams
// sent from this host. Linux's option acts on the sending side instead (off, no member on this
// host gets the socket's datagrams), so the value is stored and reported, and the system's
// option stays on.
inline constexpr int IP_MULTICAST_LOOP = 11;
inline constexpr int IP_ADD_MEMBERSHIP = 12;  // ip_mreq
inline constexpr int IP_DROP_MEMBERSHIP = 13;
// At IPPROTO_TCP.
inline constexpr int TCP_NODELAY = 1;

struct ip_mreq {
  in_addr imr_multiaddr;
  in_addr imr_interface;
};
static_assert(sizeof(ip_mreq) == 8);

// WSAIoctl input {on, idle time ms, interval ms}; applied with the times rounded up to seconds.
struct tcp_keepalive {
  u_long onoff;
  u_long keepalivetime;
  u_long keepaliveinterval;
};
static_assert(sizeof(tcp_keepalive) == 12);
inline constexpr DWORD SIO_KEEPALIVE_VALS = 0x98000004u;

// Interface flags of INTERFACE_INFO.
inline constexpr u_long IFF_UP = 0x1;
inline constexpr u_long IFF_BROADCAST = 0x2;
inline constexpr u_long IFF_LOOPBACK = 0x4;
inline constexpr u_long IFF_POINTTOPOINT = 0x8;
inline constexpr u_long IFF_MULTICAST = 0x10;

struct sockaddr_in6_old {
  short sin6_family;
  u_short sin6_port;
  u_long sin6_flowinfo;
  u_char sin6_addr[16];
};

// A 24-byte address slot; the layer fills AddressIn.
union sockaddr_gen {
  sockaddr Address;
  sockaddr_in AddressIn;
  sockaddr_in6_old AddressIn6;
};

struct INTERFACE_INFO {
  u_long iiFlags;
  sockaddr_gen iiAddress;
  sockaddr_gen iiBroadcastAddress;
  sockaddr_gen iiNetmask;
};
static_assert(sizeof(sockaddr_gen) == 24);
static_assert(sizeof(INTERFACE_INFO) == 76);
static_assert(offsetof(INTERFACE_INFO, iiAddress) == 4 && offsetof(INTERFACE_INFO, iiNetmask) == 52);

// WSAIoctl output: one INTERFACE_INFO per IPv4 address of an interface that is up.
inline constexpr DWORD SIO_GET_INTERFACE_LIST = 0x4004747Fu;

// Pointer-holding records, laid out naturally (the pointers point into the same output buffer).
struct SOCKET_ADDRESS {
  LPSOCKADDR lpSockaddr;
  INT iSockaddrLength;
};
struct SOCKET_ADDRESS_LIST {
  INT iAddressCount;
  SOCKET_ADDRESS Address[1];
};
// WSAIoctl output: a SOCKET_ADDRESS_LIST, then the sockaddr_in records it points to.
inline constexpr DWORD SIO_ADDRESS_LIST_QUERY = 0x48000016u;
