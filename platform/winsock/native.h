// native.h - the BSD socket calls under the layer, in types that neither side has to translate.
//
// Implemented by the layer's *_posix.cpp files, the only ones that see the C library's socket
// headers (whose names clash with the Windows ones). Descriptors are the system's. Unless said
// otherwise a call returns a result >= 0 on success and -errno on failure. Addresses are passed
// as the 16-byte IPv4 record, which has the same layout on both sides.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/winsock/wsabuf.h"

namespace winsock::native {

// Family 2, types 1 (stream) and 2 (datagram) and the protocol numbers are the same on both
// sides. The descriptor is not inherited by child processes.
int openSocket(int family, int type, int protocol);
int closeSocket(int fd);
// `how`: 0 receive, 1 send, 2 both.
int shutdownSocket(int fd, int how);
int bindSocket(int fd, const void* address, int length);
// `backlog` clamped to [0, the system's maximum].
int listenSocket(int fd, int backlog);
// Returns the new descriptor (not inherited by child processes).
int acceptSocket(int fd, void* address, int* length);
int connectSocket(int fd, const void* address, int length);
int setNonBlocking(int fd, bool on);
int localName(int fd, void* address, int* length);
int peerName(int fd, void* address, int* length);

// `flags` holds the Windows bits MSG_OOB 1, MSG_PEEK 2, MSG_DONTROUTE 4. A send never raises
// SIGPIPE. `to` null: the connected peer. Return the byte count. A datagram longer than the
// receiving buffer fills it, is discarded and gives -EMSGSIZE.
int sendBytes(int fd, const void* data, int length, int flags, const void* to, int toLength);
int receiveBytes(int fd, void* data, int length, int flags, void* from, int* fromLength);
int sendPieces(int fd, const WSABUF* pieces, uint32_t count, int flags, const void* to, int toLength);
int receivePieces(int fd, const WSABUF* pieces, uint32_t count, int flags);

inline constexpr short kReadable = 1;
inline constexpr short kWritable = 2;
inline constexpr short kExceptional = 4;
struct PollItem {
  int fd;
  short wanted;  // k* bits
  short ready;   // set by pollSockets: readable also on end or error, writable also on error
};
inline constexpr int kMaxPollItems = 3 * 64;
// `timeoutMs` < 0: no limit. Returns the number of items with a ready bit.
int pollSockets(PollItem* items, int count, int timeoutMs);

enum class Option {
  ReuseAddress,
  KeepAlive,
  Broadcast,
  Linger,
  SendBuffer,
  ReceiveBuffer,
  Error,
  Type,
  TypeOfService,
  MulticastInterface,
  MulticastTtl,
  AddMembership,
  DropMembership,
  NoDelay,
  KeepIdle,
  KeepInterval,
};
// The value of Option::Linger.
struct Linger {
  int32_t onoff;
  int32_t seconds;
};
// Values are 4-byte integers (Error: an errno), an 8-byte membership record, or a Linger.
int getOption(int fd, Option option, void* value, int* length);
int setOption(int fd, Option option, const void* value, int length);

// One IPv4 address of an interface. Addresses in network byte order.
struct Interface {
  std::string name;
  bool up, broadcast, loopback, pointToPoint, multicast;
  uint32_t address, netmask, broadcastAddress;
};
// The IPv4 addresses of every interface, in the system's order.
int listInterfaces(std::vector<Interface>* out);

// These two return 0 or a getaddrinfo error code. `addresses` in network byte order, each once.
int resolveName(const std::string& host, std::string* canonicalName, std::vector<uint32_t>* addresses);
int reverseName(uint32_t address, std::string* name);
// inet_addr(): network byte order, 0xFFFFFFFF when `text` is not a dotted address.
uint32_t parseDotted(const char* text);
int hostName(char* buffer, int length);

}  // namespace winsock::native
