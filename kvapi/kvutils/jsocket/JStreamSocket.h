// JStreamSocket.h - the connection-oriented branch of the socket family: listening, accepting.
//
// Every accepted connection gets TCP keep-alive (probes after 3000 ms idle, then every 3000 ms)
// so that a peer that vanished without closing is found out.
//
// Thread safety: as JSocket. A listener is used by its accept thread only; another thread ends
// a blocked accept by closing the listener.
#pragma once

#include <cstdint>

#include "kvapi/kvutils/base/JSocket.h"

class JStreamSocket : public JSocket {
 public:
  // No handle (the subclass creates it); keep-alive on, 3000 ms, 3000 ms.
  JStreamSocket(uint32_t* traceMask, const char* traceName) : JSocket(traceMask, traceName) {}

  // Listens with `backlog`. Raises nothing: a failure is only logged at ERROR ("Could not listen
  // on socket '%d' with backlog '%d'") and shows at the first accept.
  void listen(int backlog);
  // Waits for a connection under the accept time-out and accepts it. Returns a new plain
  // JSocket (owned by the caller) with this socket's trace mask and name and all four time-outs
  // -1; when `peer` is not null it receives a new address (owned by the caller) of the peer.
  // Keep-alive is set on the connection; a failure to set it is only logged. Raises
  // JTimeoutError, or JSysError "accept" (also when the listener is closed meanwhile).
  virtual JSocket* accept(JSockAddr** peer);

 protected:
  int32_t keepAliveOn = 1;           // keep-alive applied to accepted connections when > 0
  int32_t keepAliveTime = 3000;      // ms idle before the first probe
  int32_t keepAliveInterval = 3000;  // ms between unanswered probes
};
