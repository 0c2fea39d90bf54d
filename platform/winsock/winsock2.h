// winsock2.h - Windows Sockets 2 over BSD sockets, IPv4 only: the calls the system makes.
//
// Calls keep their Windows contracts: a failing call returns SOCKET_ERROR (or INVALID_SOCKET)
// and sets the thread's last error (WSAGetLastError) in the Windows Sockets numbering. Every
// socket call fails with WSANOTINITIALISED while no WSAStartup is counted, and with WSAENOTSOCK
// for a handle that is not an open socket.
//
// closesocket may be called while another thread is blocked on the same socket (recv, accept,
// select, ...): the blocked call then returns (0, or a failure with WSAEINTR), and the descriptor
// is closed only when the last call on it has left, so it is never reused under a running call.
//
// Thread safety: every call may be made from any thread.
#pragma once

#include "platform/kernel/base/lasterror.h"
#include "platform/kernel/base/winerror.h"
#include "platform/winsock/ws2atm.h"
#include "platform/winsock/ws2def.h"
#include "platform/winsock/ws2ipdef.h"
#include "platform/winsock/ws2lookup.h"
#include "platform/winsock/ws2multipoint.h"
#include "platform/winsock/ws2qos.h"
#include "platform/winsock/wsaevent.h"

// ---- Start-up and clean-up ----------------------------------------------------------------

inline constexpr int WSADESCRIPTION_LEN = 256;
inline constexpr int WSASYS_STATUS_LEN = 128;
struct WSADATA {
  WORD wVersion;
  WORD wHighVersion;
  char szDescription[WSADESCRIPTION_LEN + 1];
  char szSystemStatus[WSASYS_STATUS_LEN + 1];
  unsigned short iMaxSockets;
  unsigned short iMaxUdpDg;
  char* lpVendorInfo;
};
using LPWSADATA = WSADATA*;

// Counts one start. `version` has the major version in its low byte; up to 2.2 is offered.
// Returns 0 and fills `*data`, or (counting nothing, setting no last error) WSAVERNOTSUPPORTED
// for a major version 0, or WSAEFAULT for a null `data`.
int WSAStartup(WORD version, LPWSADATA data);
// Uncounts one start. Returns 0, or SOCKET_ERROR with WSANOTINITIALISED when none is counted.
// Sockets still open stay open.
int WSACleanup();

// ---- Sockets ------------------------------------------------------------------------------

struct WSAPROTOCOL_INFOW;
struct WSAPROTOCOL_INFOA;
using LPWSAPROTOCOL_INFOW = WSAPROTOCOL_INFOW*;
using LPWSAPROTOCOL_INFOA = WSAPROTOCOL_INFOA*;

// AF_INET, and AF_ATM (ws2atm.h); else WSAEAFNOSUPPORT. Type and protocol as on Windows (same
// numbers).
// Returns the new socket or INVALID_SOCKET with the last error set.
SOCKET socket(int af, int type, int protocol);
// As socket(). `protocolInfo` must be null; `group` is ignored; the multipoint flags
// (ws2multipoint.h) are kept with the socket.
SOCKET WSASocketW(int af, int type, int protocol, LPWSAPROTOCOL_INFOW protocolInfo, GROUP group, DWORD flags);
SOCKET WSASocketA(int af, int type, int protocol, LPWSAPROTOCOL_INFOA protocolInfo, GROUP group, DWORD flags);

// A multicast leaf binds differently (ws2multipoint.h).
int bind(SOCKET s, const sockaddr* name, int namelen);
inline constexpr int SOMAXCONN = 0x7FFFFFFF;
// `backlog` is clamped to what the system allows.
int listen(SOCKET s, int backlog);
// Returns the connection's new socket or INVALID_SOCKET; `addr`/`addrlen` (may be null) receive
// the peer's address.
SOCKET accept(SOCKET s, sockaddr* addr, int* addrlen);
// accept() of a call that no condition function screens: `condition` must be null (else
// WSAEINVAL); `callbackData` is ignored.
using LPCONDITIONPROC = int (*)(LPWSABUF callerId, LPWSABUF callerData, LPQOS sqos, LPQOS gqos, LPWSABUF calleeId,
                                LPWSABUF calleeData, GROUP* g, DWORD_PTR callbackData);
SOCKET WSAAccept(SOCKET s, sockaddr* addr, LPINT addrlen, LPCONDITIONPROC condition, DWORD_PTR callbackData);
// A non-blocking socket fails with WSAEWOULDBLOCK while the connection is being made: wait for
// writability (select), then read SO_ERROR.
int connect(SOCKET s, const sockaddr* name, int namelen);
// connect() that first stores `sqos` (may be null) as the socket's QoS. Caller and callee data
// and the group QoS are not used by IP and must be null.
int WSAConnect(SOCKET s, const sockaddr* name, int namelen, LPWSABUF callerData, LPWSABUF calleeData, LPQOS sqos,
               LPQOS gqos);
int closesocket(SOCKET s);

inline constexpr int SD_RECEIVE = 0;
inline constexpr int SD_SEND = 1;
inline constexpr int SD_BOTH = 2;
int shutdown(SOCKET s, int how);

int getsockname(SOCKET s, sockaddr* name, int* namelen);
int getpeername(SOCKET s, sockaddr* name, int* namelen);

inline constexpr LONG FIONBIO = static_cast<LONG>(0x8004667Eu);
// FIONBIO only (else WSAEINVAL): *argp != 0 makes the socket non-blocking.
int ioctlsocket(SOCKET s, LONG cmd, u_long* argp);

// ---- Transfers ----------------------------------------------------------------------------

// MSG_OOB, MSG_PEEK and MSG_DONTROUTE; other flags fail with WSAEOPNOTSUPP.
inline constexpr int MSG_OOB = 0x1;
inline constexpr int MSG_PEEK = 0x2;
inline constexpr int MSG_DONTROUTE = 0x4;

struct WSAOVERLAPPED;
using LPWSAOVERLAPPED = WSAOVERLAPPED*;
using LPWSAOVERLAPPED_COMPLETION_ROUTINE = void (*)(DWORD error, DWORD transferred, LPWSAOVERLAPPED overlapped,
                                                    DWORD flags);

// One system call each, no loop: a short count is returned as it is; recv returns 0 when the
// peer has closed in order. A multicast sender's send goes to the group it joined.
int send(SOCKET s, const char* buf, int len, int flags);
int recv(SOCKET s, char* buf, int len, int flags);
int sendto(SOCKET s, const char* buf, int len, int flags, const sockaddr* to, int tolen);
int recvfrom(SOCKET s, char* buf, int len, int flags, sockaddr* from, int* fromlen);
// Gather send and scatter receive over `count` buffers in one system call. Overlapped I/O is not
// offered: `overlapped` and `completion` must be null. Return 0 with the byte count stored.
int WSASend(SOCKET s, LPWSABUF buffers, DWORD count, LPDWORD sent, DWORD flags, LPWSAOVERLAPPED overlapped,
            LPWSAOVERLAPPED_COMPLETION_ROUTINE completion);
int WSARecv(SOCKET s, LPWSABUF buffers, DWORD count, LPDWORD received, LPDWORD flags, LPWSAOVERLAPPED overlapped,
            LPWSAOVERLAPPED_COMPLETION_ROUTINE completion);

// ---- Waiting: select over the Windows set -------------------------------------------------

// Appends `s` unless it is present or the set is full.
inline void FD_SET(SOCKET s, fd_set* set) {
  for (u_int i = 0; i < set->fd_count; ++i)
    if (set->fd_array[i] == s) return;
  if (set->fd_count < FD_SETSIZE) set->fd_array[set->fd_count++] = s;
}
// Removes `s`; the later handles move down one slot.
inline void FD_CLR(SOCKET s, fd_set* set) {
  u_int kept = 0;
  for (u_int i = 0; i < set->fd_count; ++i)
    if (set->fd_array[i] != s) set->fd_array[kept++] = set->fd_array[i];
  set->fd_count = kept;
}
inline int FD_ISSET(SOCKET s, const fd_set* set) {
  for (u_int i = 0; i < set->fd_count; ++i)
    if (set->fd_array[i] == s) return 1;
  return 0;
}
inline void FD_ZERO(fd_set* set) { set->fd_count = 0; }

// Waits until a socket of the sets is ready or `timeout` passes (null = no limit; {0, 0} =
// poll). `nfds` is ignored; any set may be null. Each set then holds only its ready handles, in
// their order. Readable: data, a pending connection, or the connection's end or failure;
// writable: room to send, or the end of a non-blocking connect (its SO_ERROR tells the outcome);
// except: urgent data. Returns the number of ready handles over the three sets, 0 on time-out,
// or SOCKET_ERROR: WSAEINVAL (no handle in any set, negative time), WSAENOTSOCK.
int select(int nfds, fd_set* readfds, fd_set* writefds, fd_set* exceptfds, const timeval* timeout);

// ---- Options ------------------------------------------------------------------------------

inline constexpr int SOL_SOCKET = 0xFFFF;
inline constexpr int SO_REUSEADDR = 0x0004;
inline constexpr int SO_KEEPALIVE = 0x0008;
inline constexpr int SO_BROADCAST = 0x0020;
inline constexpr int SO_LINGER = 0x0080;  // linger
inline constexpr int SO_SNDBUF = 0x1001;
inline constexpr int SO_RCVBUF = 0x1002;
inline constexpr int SO_ERROR = 0x1007;         // read only; the pending error, Windows numbering
inline constexpr int SO_TYPE = 0x1008;          // read only
inline constexpr int SO_MAX_MSG_SIZE = 0x2003;  // read only; datagram sockets: 65507

struct linger {
  u_short l_onoff;
  u_short l_linger;  // seconds
};
static_assert(sizeof(linger) == 4);

// Options at SOL_SOCKET, IPPROTO_IP (ws2ipdef.h) and IPPROTO_TCP in the Windows numbering; values
// are 4-byte integers unless named above. Fail with WSAENOPROTOOPT for another (level, option),
// WSAEFAULT for a null value or a length below the value's size. getsockopt sets `*optlen` to the
// size written.
int getsockopt(SOCKET s, int level, int optname, char* optval, int* optlen);
int setsockopt(SOCKET s, int level, int optname, const char* optval, int optlen);

// ---- Control codes -----------------------------------------------------------------------

// SIO_KEEPALIVE_VALS, SIO_GET_INTERFACE_LIST, SIO_ADDRESS_LIST_QUERY (ws2ipdef.h), SIO_SET_QOS
// (ws2qos.h), SIO_MULTIPOINT_LOOPBACK and SIO_MULTICAST_SCOPE (ws2multipoint.h), and on ATM
// sockets SIO_GET_ATM_ADDRESS, SIO_GET_ATM_CONNECTION_ID and SIO_ASSOCIATE_PVC (ws2atm.h). Overlapped
// calls are not offered (`overlapped`, `completion` null). `*returned` (may be null) receives the
// output size. Fails with WSAEINVAL for another code, WSAEFAULT for input shorter than its record
// or output without room (`*returned` is then the size needed).
int WSAIoctl(SOCKET s, DWORD code, LPVOID inBuffer, DWORD inLength, LPVOID outBuffer, DWORD outLength, LPDWORD returned,
             LPWSAOVERLAPPED overlapped, LPWSAOVERLAPPED_COMPLETION_ROUTINE completion);

// ---- Addresses and host ------------------------------------------------------------------

inline u_short htons(u_short v) { return __builtin_bswap16(v); }
inline u_short ntohs(u_short v) { return __builtin_bswap16(v); }
inline u_long htonl(u_long v) { return __builtin_bswap32(v); }
inline u_long ntohl(u_long v) { return __builtin_bswap32(v); }

// The address of a dotted text ("a.b.c.d", and the shorter forms) in network byte order;
// INADDR_NONE when the text is not one. Needs no WSAStartup.
ULONG inet_addr(const char* cp);
// "a.b.c.d" in a buffer of the calling thread, valid until its next call. Needs no WSAStartup.
char* inet_ntoa(in_addr in);

// Copies the host name with its NUL. Fails with WSAEFAULT when it does not fit in `namelen`.
// The C library's gethostname takes a size_t and is declared wherever <unistd.h> gets in (the
// test framework brings it): the name maps to the layer's function so that a call with any
// length type reaches it.
#define gethostname WinsockGetHostName
int gethostname(char* name, int namelen);
