// JSocketSet.h - a set of up to 64 sockets, and selectSockets, the wait behind every time-out.
//
// The set has the layout of the Windows Sockets fd_set: a count, then that many handles in the
// first of 64 slots. A wait leaves in each set only the handles that became ready.
//
// Thread safety: a set is used by one thread at a time. noSocketSet is never written.
#pragma once

#include <cstdint>

#include "platform/winsock/winsock2.h"

class JSocket;
class JTime;

class JSocketSet {
 public:
  JSocketSet() { FD_ZERO(&set); }

  void clear() { FD_ZERO(&set); }
  // Appends the socket's handle unless it is present already or all 64 slots are taken.
  void add(const JSocket& socket);
  // Removes the socket's handle; the later handles move down one slot.
  void remove(const JSocket& socket);
  bool contains(const JSocket& socket) const;

  uint32_t count() const { return set.fd_count; }
  // The handle in `slot`. REQUIRES: slot < count().
  SOCKET at(uint32_t slot) const { return set.fd_array[slot]; }

 private:
  friend int selectSockets(JSocketSet& readSet, JSocketSet& writeSet, JSocketSet& exceptSet, const JTime& timeout);
  fd_set set;
};

// The empty set that stands for no set in selectSockets. Never add to it.
extern JSocketSet noSocketSet;

// Waits until a socket of the sets is ready or `timeout` passes (JTime::kMax: no limit; 0: a
// poll) and returns the number of ready sockets; the sets then hold only the ready handles.
// Any set may be noSocketSet. Raises JTimeoutError when none became ready, JSysError "select"
// when the wait fails (a handle that is no longer a socket, or no handle in any set).
int selectSockets(JSocketSet& readSet, JSocketSet& writeSet, JSocketSet& exceptSet, const JTime& timeout);
