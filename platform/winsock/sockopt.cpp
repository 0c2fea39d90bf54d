// sockopt.cpp - getsockopt and setsockopt: Windows (level, option) numbers to the system's.
#include <cstring>

#include "platform/winsock/failure.h"
#include "platform/winsock/native.h"
#include "platform/winsock/winsock2.h"

using namespace winsock;

namespace {

// How an option's value is carried.
enum class OptionValue {
  Int,             // 4 bytes, passed through
  Membership,      // ip_mreq, passed through (same layout)
  Linger,          // Windows {u16, u16} <-> the system's {int, int}
  // Kept apart from Int because the number itself must be translated before the caller sees it.
  PendingError,    // an errno, answered in the Windows Sockets numbering
  MaxMessageSize,  // answered by the layer
  Loopback,        // stored in the socket (see IP_MULTICAST_LOOP)
};

struct OptionRow {
  int level;
  int name;
  OptionValue value;
  native::Option option = {};  // for the values passed to the system
};

// Looked up by level and name together, since option names are numbered separately within each
// level. Rows without a native option hold the enum's zero value, which is ReuseAddress, so their
// kinds must be handled before a native call is made.
constexpr OptionRow kOptionRows[] = {
    {SOL_SOCKET, SO_REUSEADDR, OptionValue::Int, native::Option::ReuseAddress},
    {SOL_SOCKET, SO_KEEPALIVE, OptionValue::Int, native::Option::KeepAlive},
    {SOL_SOCKET, SO_BROADCAST, OptionValue::Int, native::Option::Broadcast},
    {SOL_SOCKET, SO_LINGER, OptionValue::Linger, native::Option::Linger},
    {SOL_SOCKET, SO_SNDBUF, OptionValue::Int, native::Option::SendBuffer},
    {SOL_SOCKET, SO_RCVBUF, OptionValue::Int, native::Option::ReceiveBuffer},
    {SOL_SOCKET, SO_ERROR, OptionValue::PendingError, native::Option::Error},
    {SOL_SOCKET, SO_TYPE, OptionValue::Int, native::Option::Type},
    {SOL_SOCKET, SO_MAX_MSG_SIZE, OptionValue::MaxMessageSize},
    {IPPROTO_IP, IP_TOS, OptionValue::Int, native::Option::TypeOfService},
    {IPPROTO_IP, IP_MULTICAST_IF, OptionValue::Int, native::Option::MulticastInterface},
    {IPPROTO_IP, IP_MULTICAST_TTL, OptionValue::Int, native::Option::MulticastTtl},
    {IPPROTO_IP, IP_MULTICAST_LOOP, OptionValue::Loopback},
    {IPPROTO_IP, IP_ADD_MEMBERSHIP, OptionValue::Membership, native::Option::AddMembership},
    {IPPROTO_IP, IP_DROP_MEMBERSHIP, OptionValue::Membership, native::Option::DropMembership},
    {IPPROTO_TCP, TCP_NODELAY, OptionValue::Int, native::Option::NoDelay},
};

// The returned pointer refers to the constant table, so it stays valid after the call; null means
// the pair is not supported.
const OptionRow* findOption(int level, int name) {
  for (const OptionRow& row : kOptionRows)
    if (row.level == level && row.name == name) return &row;
  return nullptr;
}

// The largest UDP payload over IPv4: 65535 - 20 (IP header) - 8 (UDP header).
constexpr int32_t kMaxDatagram = 65507;

// The smallest buffer accepted for a kind, in the Windows layout: linger is two 16-bit fields
// here, not the native pair of 32-bit ones.
int valueSize(OptionValue value) {
  switch (value) {
    case OptionValue::Linger: return sizeof(linger);
    case OptionValue::Membership: return sizeof(ip_mreq);
    default: return sizeof(int32_t);
  }
}

// The option row and the socket for one get/set call; empty (last error set) when not valid.
struct OptionCall {
  SocketRef socket;
  const OptionRow* row = nullptr;
};

// Checks run in the order socket, option, buffer, so an unknown option gives WSAENOPROTOOPT even
// when the buffer is null too. A failure returns an empty call, so callers need to test only
// `socket`; when that is set, `row` is set as well.
OptionCall prepare(SOCKET s, int level, int name, const void* value, int length) {
  OptionCall call{useSocket(s)};
  if (!call.socket) return {};
  call.row = findOption(level, name);
  if (!call.row) {
    fail(WSAENOPROTOOPT);
    return {};
  }
  if (!value || length < valueSize(call.row->value)) {
    fail(WSAEFAULT);
    return {};
  }
  return call;
}

}  // namespace

int getsockopt(SOCKET s, int level, int optname, char* optval, int* optlen) {
  // A null optlen is passed as length 0, which is below every value size and is refused in
  // prepare. The code after this can therefore dereference optlen.
  const OptionCall call = prepare(s, level, optname, optval, optlen ? *optlen : 0);
  if (!call.socket) return SOCKET_ERROR;
  SocketEntry& socket = *call.socket;
  const native::Option option = call.row->option;
  int32_t answer = 0;
  int length = sizeof answer;
  int rc = 0;
  switch (call.row->value) {
    case OptionValue::Int:
    case OptionValue::Membership:
      // The caller's full length goes to the system, and the length it reports comes back.
      length = *optlen;
      rc = native::getOption(socket.fd, option, optval, &length);
      if (rc < 0) return failNative(call.socket, rc);
      *optlen = length;
      return 0;
    case OptionValue::Linger: {
      native::Linger l{};
      // For Linger, getOption ignores the incoming length, so the 4 held in `length` does no harm,
      // and sets it to 8.
      rc = native::getOption(socket.fd, option, &l, &length);
      if (rc < 0) return failNative(call.socket, rc);
      // The switch is reduced to 0 or 1 and the seconds are narrowed to 16 bits: {1, 30} stays {1,
      // 30}.
      const linger w{static_cast<u_short>(l.onoff != 0), static_cast<u_short>(l.seconds)};
      std::memcpy(optval, &w, sizeof w);
      *optlen = sizeof w;
      return 0;
    }
    case OptionValue::PendingError:
      rc = native::getOption(socket.fd, option, &answer, &length);
      if (rc < 0) return failNative(call.socket, rc);
      // Zero means no error is pending and is left alone; other values go through the errno
      // translation.
      if (answer != 0) answer = WinsockErrorFromErrno(answer);
      break;
    case OptionValue::MaxMessageSize:
      // A message size has meaning for datagrams only, so a stream socket is told the option does
      // not exist.
      if (socket.type != SOCK_DGRAM) return fail(WSAENOPROTOOPT);
      answer = kMaxDatagram;
      break;
    case OptionValue::Loopback: {
      // multicastLoopback belongs to the shared socket entry, so reads and writes of it take the
      // entry's lock.
      std::lock_guard<std::mutex> hold(socket.lock);
      answer = socket.multicastLoopback;
      break;
    }
  }
  // Copied bytewise because optval is a char pointer with no promised alignment.
  std::memcpy(optval, &answer, sizeof answer);
  *optlen = sizeof answer;
  return 0;
}

int setsockopt(SOCKET s, int level, int optname, const char* optval, int optlen) {
  const OptionCall call = prepare(s, level, optname, optval, optlen);
  if (!call.socket) return SOCKET_ERROR;
  SocketEntry& socket = *call.socket;
  const native::Option option = call.row->option;
  int rc = 0;
  switch (call.row->value) {
    case OptionValue::Int:
    case OptionValue::Membership:
    case OptionValue::PendingError:
      // Passes the size of the kind, not optlen: a caller giving 8 bytes for an Int option has the
      // first 4 used.
      rc = native::setOption(socket.fd, option, optval, valueSize(call.row->value));
      break;
    case OptionValue::Linger: {
      linger w;
      std::memcpy(&w, optval, sizeof w);
      // Widens both 16-bit fields into the native record; the values are unchanged because u16
      // fits in int32_t.
      const native::Linger l{w.l_onoff, w.l_linger};
      rc = native::setOption(socket.fd, option, &l, sizeof l);
      break;
    }
    case OptionValue::MaxMessageSize: return fail(WSAENOPROTOOPT);
    case OptionValue::Loopback: {
      int32_t on;
      std::memcpy(&on, optval, sizeof on);
      std::lock_guard<std::mutex> hold(socket.lock);
      // Reduced to 0 or 1, so getsockopt later answers 1 after a set with, say, 5. The system is
      // not called.
      socket.multicastLoopback = on != 0;
      return 0;
    }
  }
  return rc < 0 ? failNative(call.socket, rc) : 0;
}
