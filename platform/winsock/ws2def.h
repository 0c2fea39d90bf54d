// ws2def.h - the Windows Sockets base types: SOCKET, families, address records, fd_set, timeval.
//
// SOCKET is a 32-bit key into the layer's socket table, never a file descriptor. The address
// records have the Windows layouts; sockaddr_in is the 16-byte record the system passes around.
//
// glibc declares an fd_set, a struct timeval and a 64-bit u_long of its own in every translation
// unit (through <stdlib.h>). They are brought in first here; after this header the three names
// denote the Windows records below, and the FD_* names are the Windows set operations
// (winsock2.h). A C library header read later that mentions them (sys/time.h, through <thread>)
// declares its functions with the Windows records; only *_posix.cpp files may call those, and
// they never include this header.
#pragma once

#include <cstdlib>

#include "platform/kernel/base/types.h"
#include "platform/winsock/wsabuf.h"

#undef FD_SETSIZE
#undef FD_SET
#undef FD_CLR
#undef FD_ISSET
#undef FD_ZERO
#define fd_set WinsockFdSet
#define timeval WinsockTimeval
#define u_long ULONG

using u_char = unsigned char;
using u_short = unsigned short;
using u_int = unsigned int;

using SOCKET = uint32_t;
inline constexpr SOCKET INVALID_SOCKET = 0xFFFFFFFFu;
inline constexpr int SOCKET_ERROR = -1;
using GROUP = unsigned int;

inline constexpr int AF_INET = 2;
inline constexpr int SOCK_STREAM = 1;
inline constexpr int SOCK_DGRAM = 2;
inline constexpr int SOCK_RAW = 3;
inline constexpr int AF_ATM = 22;  // ws2atm.h
inline constexpr int IPPROTO_IP = 0;
inline constexpr int IPPROTO_TCP = 6;
inline constexpr int IPPROTO_UDP = 17;

// Host byte order, as the system writes them.
inline constexpr ULONG INADDR_ANY = 0x00000000u;
inline constexpr ULONG INADDR_LOOPBACK = 0x7F000001u;
inline constexpr ULONG INADDR_BROADCAST = 0xFFFFFFFFu;
inline constexpr ULONG INADDR_NONE = 0xFFFFFFFFu;

// An IPv4 address in network byte order.
struct in_addr {
  ULONG s_addr;
};

struct sockaddr {
  u_short sa_family;
  char sa_data[14];
};
using LPSOCKADDR = sockaddr*;

// family 2, port and address in network byte order, 8 bytes of zeros.
struct sockaddr_in {
  u_short sin_family;
  u_short sin_port;
  in_addr sin_addr;
  char sin_zero[8];
};

static_assert(sizeof(sockaddr) == 16);
static_assert(sizeof(sockaddr_in) == 16);
static_assert(offsetof(sockaddr_in, sin_port) == 2 && offsetof(sockaddr_in, sin_addr) == 4);

// The Windows set: a count, then that many handles in the first slots.
inline constexpr u_int FD_SETSIZE = 64;
struct WinsockFdSet {
  u_int fd_count;
  SOCKET fd_array[FD_SETSIZE];
};
static_assert(sizeof(WinsockFdSet) == 4 + 64 * 4);

struct WinsockTimeval {
  LONG tv_sec;
  LONG tv_usec;
};
