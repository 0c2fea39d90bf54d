// JIPMulticastSocket.h - a UDP socket that joins an IP multicast group as sender, receiver or both.
//
// A receiver (SO_REUSEADDR on, 65535-byte receive buffer, so that several receivers of one
// host share the group's port) reads the group's datagrams with read or recvFrom. A sender
// (65535-byte send buffer) sends to the group with write; multipoint loop-back is off for it, so
// that it does not receive its own datagrams. The socket stays a member of the group until it is
// closed; no explicit leave is sent.
//
// Thread safety: as JSocket.
#pragma once

#include <cstdint>

#include "kvapi/kvutils/base/JUDPSocket.h"

class JIPMulticastSocket : public JUDPSocket {
 public:
  // Opens a multicast leaf, binds it to `local` (the interface address and the port; a
  // receiver takes the group's port) and joins `group`. Raises JTextError "specify sender or
  // receiver or both for ip multicast socket" (neither direction), or JSysError "WSASocket",
  // "setsockopt", "bind", "WSAJoinLeaf" (also logged at ERROR) or
  // "WSAIoctl(SIO_MULTIPOINT_LOOPBACK)".
  JIPMulticastSocket(const JSockAddr& group, bool sender, bool receiver, const JSockAddr& local, uint32_t* traceMask,
                     const char* traceName);

  // Sets the multicast time-to-live (multicast scope, else IP_MULTICAST_TTL); failures are only
  // logged at DEBUG. Until it is called the system's default holds.
  void setMulticastOptions(int timeToLive);

  bool isSender() const { return sender; }
  bool isReceiver() const { return receiver; }

 private:
  void create();

  bool sender;
  bool receiver;
};
