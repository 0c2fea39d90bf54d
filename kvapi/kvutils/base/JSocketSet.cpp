// JSocketSet.cpp - the socket set and the wait over sets.
#include "kvapi/kvutils/base/JSocketSet.h"

#include <algorithm>
#include <cstdint>

#include "kvapi/kvutils/base/JSocket.h"
#include "kvapi/kvutils/base/JSocket_internal.h"
#include "kvapi/kvutils/jtime/JTime.h"

// Keeps socket handles in a Windows fd_set and waits on up to three such sets with one select
// call. The wait strips each set to its ready handles, so a caller has to add its sockets again
// before the next wait.
JSocketSet noSocketSet;

void JSocketSet::add(const JSocket& socket) { FD_SET(socket.getHandle(), &set); }

void JSocketSet::remove(const JSocket& socket) { FD_CLR(socket.getHandle(), &set); }

bool JSocketSet::contains(const JSocket& socket) const { return FD_ISSET(socket.getHandle(), &set) != 0; }

namespace {

// The placeholder is recognised by its address, not by being empty. select gets a null pointer for
// it, so it is not written and concurrent waits can share it.
fd_set* systemSet(JSocketSet& set, fd_set& record) { return &set == &noSocketSet ? nullptr : &record; }

}  // namespace

int selectSockets(JSocketSet& readSet, JSocketSet& writeSet, JSocketSet& exceptSet, const JTime& timeout) {
  timeval limit;
  const timeval* limitOrNone = nullptr;
  if (timeout.value != JTime::kMax.value) {
    // A time-out of 2,500,000 microseconds gives 2 s and 500,000 us. The cap is needed because
    // tv_sec has 32 bits and a larger count would turn negative.
    limit.tv_sec = static_cast<LONG>(std::min<uint64_t>(timeout.toSeconds(), INT32_MAX));
    limit.tv_usec = static_cast<LONG>(timeout.microsecondRemainder());
    limitOrNone = &limit;
  }
  const int ready = select(0, systemSet(readSet, readSet.set), systemSet(writeSet, writeSet.set),
                           systemSet(exceptSet, exceptSet.set), limitOrNone);
  if (ready == SOCKET_ERROR) throw KV_SOCKET_ERROR("select");
  if (ready == 0) throw new JTimeoutError(__FILE__, __LINE__);
  return ready;
}
