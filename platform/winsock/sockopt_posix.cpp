// sockopt_posix.cpp - the system's (level, option) for each option the layer translates.
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <cerrno>

#include "platform/winsock/native.h"

namespace winsock::native {
namespace {

// Maps the layer's own option names to the system's level and name pairs and performs the get or
// set with them. Both entry points look the pair up through nativeOption and hand the value
// through unchanged, except for Linger, which is copied field by field between the layer's record
// and the system's struct. Failures come back as -errno.
struct Native {
  int level;
  int name;
};

Native nativeOption(Option option) {
  switch (option) {
    case Option::ReuseAddress: return {SOL_SOCKET, SO_REUSEADDR};
    case Option::KeepAlive: return {SOL_SOCKET, SO_KEEPALIVE};
    case Option::Broadcast: return {SOL_SOCKET, SO_BROADCAST};
    case Option::Linger: return {SOL_SOCKET, SO_LINGER};
    case Option::SendBuffer: return {SOL_SOCKET, SO_SNDBUF};
    case Option::ReceiveBuffer: return {SOL_SOCKET, SO_RCVBUF};
    case Option::Error: return {SOL_SOCKET, SO_ERROR};
    case Option::Type: return {SOL_SOCKET, SO_TYPE};
    case Option::TypeOfService: return {IPPROTO_IP, IP_TOS};
    case Option::MulticastInterface: return {IPPROTO_IP, IP_MULTICAST_IF};
    case Option::MulticastTtl: return {IPPROTO_IP, IP_MULTICAST_TTL};
    case Option::AddMembership: return {IPPROTO_IP, IP_ADD_MEMBERSHIP};
    case Option::DropMembership: return {IPPROTO_IP, IP_DROP_MEMBERSHIP};
    case Option::NoDelay: return {IPPROTO_TCP, TCP_NODELAY};
    case Option::KeepIdle: return {IPPROTO_TCP, TCP_KEEPIDLE};
    case Option::KeepInterval: return {IPPROTO_TCP, TCP_KEEPINTVL};
  }
  // Reached only for a value outside the enumerators. The switch has no default, so compilers can
  // warn when a new option lacks a case.
  return {-1, -1};
}

}  // namespace

int getOption(int fd, Option option, void* value, int* length) {
  const Native n = nativeOption(option);
  // The incoming length is not consulted here: `value` must have room for a whole Linger, 8 bytes.
  if (option == Option::Linger) {
    ::linger l{};
    socklen_t len = sizeof l;
    if (::getsockopt(fd, n.level, n.name, &l, &len) < 0) return -errno;
    *static_cast<Linger*>(value) = {l.l_onoff, l.l_linger};
    *length = sizeof(Linger);
    return 0;
  }
  // On entry the length is the buffer's capacity, and it is updated only on success.
  socklen_t len = static_cast<socklen_t>(*length);
  if (::getsockopt(fd, n.level, n.name, value, &len) < 0) return -errno;
  *length = static_cast<int>(len);
  return 0;
}

int setOption(int fd, Option option, const void* value, int length) {
  const Native n = nativeOption(option);
  if (option == Option::Linger) {
    // `value` must point to a native Linger, not the 4-byte Windows struct; setsockopt converts
    // before calling.
    const Linger* w = static_cast<const Linger*>(value);
    const ::linger l{w->onoff, w->seconds};
    return ::setsockopt(fd, n.level, n.name, &l, sizeof l) < 0 ? -errno : 0;
  }
  return ::setsockopt(fd, n.level, n.name, value, static_cast<socklen_t>(length)) < 0 ? -errno : 0;
}

}  // namespace winsock::native
