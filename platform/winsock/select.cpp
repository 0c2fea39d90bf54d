// select.cpp - select over the Windows sets, waiting with poll(2).
#include <algorithm>
#include <array>
#include <climits>

#include "platform/winsock/failure.h"
#include "platform/winsock/native.h"
#include "platform/winsock/startup_internal.h"
#include "platform/winsock/winsock2.h"

using namespace winsock;

namespace {

// The sockets of the three sets, each once, with the readiness asked of it.
class PollList {
 public:
  // Adds the handles of `set` (may be null) wanting `bit`. False with the last error set when one
  // is not a socket.
  bool add(const fd_set* set, short bit) {
    if (!set) return true;
    for (u_int i = 0; i < set->fd_count; ++i) {
      const SOCKET s = set->fd_array[i];
      const int at = find(s);
      if (at >= 0) {
        pollItems[at].wanted |= bit;
        continue;
      }
      SocketRef socket = useSocket(s);
      if (!socket) return false;
      pollItems[used] = {socket.fd(), bit, 0};
      keys[used] = s;
      refs[used++] = std::move(socket);
    }
    return true;
  }

  int count() const { return used; }
  native::PollItem* items() { return pollItems.data(); }

  // Leaves in `set` (may be null) only the handles that became ready for `bit`; returns how many.
  int keepReady(fd_set* set, short bit) const {
    if (!set) return 0;
    u_int kept = 0;
    for (u_int i = 0; i < set->fd_count; ++i)
      if (pollItems[find(set->fd_array[i])].ready & bit) set->fd_array[kept++] = set->fd_array[i];
    set->fd_count = kept;
    return static_cast<int>(kept);
  }

 private:
  int find(SOCKET s) const {
    const auto end = keys.begin() + used;
    const auto at = std::find(keys.begin(), end, s);
    return at == end ? -1 : static_cast<int>(at - keys.begin());
  }

  int used = 0;
  std::array<native::PollItem, native::kMaxPollItems> pollItems;
  std::array<SOCKET, native::kMaxPollItems> keys;
  std::array<SocketRef, native::kMaxPollItems> refs;  // held so that the descriptors stay open
};

}  // namespace

int select(int, fd_set* readfds, fd_set* writefds, fd_set* exceptfds, const timeval* timeout) {
  if (!requireStarted()) return SOCKET_ERROR;
  if (timeout && (timeout->tv_sec < 0 || timeout->tv_usec < 0)) return fail(WSAEINVAL);
  PollList list;
  if (!list.add(readfds, native::kReadable) || !list.add(writefds, native::kWritable) ||
      !list.add(exceptfds, native::kExceptional))
    return SOCKET_ERROR;
  if (list.count() == 0) return fail(WSAEINVAL);

  int timeoutMs = -1;
  if (timeout) {
    const int64_t ms = int64_t{timeout->tv_sec} * 1000 + (int64_t{timeout->tv_usec} + 999) / 1000;
    timeoutMs = static_cast<int>(std::min<int64_t>(ms, INT_MAX));
  }
  const int rc = native::pollSockets(list.items(), list.count(), timeoutMs);
  if (rc < 0) return failNative(rc);
  return list.keepReady(readfds, native::kReadable) + list.keepReady(writefds, native::kWritable) +
         list.keepReady(exceptfds, native::kExceptional);
}
