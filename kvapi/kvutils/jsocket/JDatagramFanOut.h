// JDatagramFanOut.h - one payload to every subscribed datagram destination, and once to a group.
//
// Unicast destinations each get the payload from one unbound UDP socket; all multicast
// destinations together get it once, through a sending multicast socket of the group given at
// construction (time-to-live 32), and none without it.
//
// Thread safety: add, the removals and send may be called from any thread; one lock serialises
// them, so each send goes to the list as it stands.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "kvapi/kvutils/core/JMutex.h"

class JIPMulticastSocket;
class JSockAddr;
class JUDPSocket;

class JDatagramFanOut {
 public:
  // The unbound UDP socket and, when `group` is not null, a sender of that group bound to
  // 0.0.0.0 port 0. Raises the sockets' JSysErrors.
  explicit JDatagramFanOut(const JSockAddr* group);
  ~JDatagramFanOut();
  JDatagramFanOut(const JDatagramFanOut&) = delete;
  JDatagramFanOut& operator=(const JDatagramFanOut&) = delete;

  // Appends a destination; the fan-out owns `address` from then on.
  void add(JSockAddr* address, uint32_t id, bool multicast);
  // Remove (and delete) every destination whose address equals `address` / whose id is `id`.
  void removeByAddress(const JSockAddr& address);
  void removeById(uint32_t id);
  // Sends `data` to the destinations in order: sendTo for each unicast one, one write on the
  // group socket at the first multicast one. Raises the JSysError "sendto" of a failing unicast
  // send; the destinations after it do not get this payload. A failing group write is ignored.
  void send(const void* data, int32_t length);

 private:
  struct Destination {
    std::unique_ptr<JSockAddr> address;
    uint32_t id;
    bool multicast;
  };

  std::unique_ptr<JUDPSocket> udp;
  std::unique_ptr<JIPMulticastSocket> group;
  std::vector<Destination> destinations;
  JMutex lock;
};
