// JDatagramFanOut.cpp - the destination list and the fan-out of one payload.
#include "kvapi/kvutils/jsocket/JDatagramFanOut.h"

#include <algorithm>

#include "kvapi/kvutils/base/JInetAddr.h"
#include "kvapi/kvutils/base/JSockAddr.h"
#include "kvapi/kvutils/base/JUDPSocket.h"
#include "kvapi/kvutils/jsocket/JIPMulticastSocket.h"

namespace {

constexpr int kGroupTimeToLive = 32;

}  // namespace

JDatagramFanOut::JDatagramFanOut(const JSockAddr* groupAddress)
    : udp(std::make_unique<JUDPSocket>(nullptr, "unnamed")) {
  // Without a group address the group pointer stays null, and send then skips the multicast
  // destinations.
  if (!groupAddress) return;
  JInetAddr anyLocal;
  anyLocal.setDotted("0.0.0.0", 0);
  group = std::make_unique<JIPMulticastSocket>(*groupAddress, true, false, anyLocal, nullptr, "unnamed");
  group->setMulticastOptions(kGroupTimeToLive);
}

// Defined here because the unique_ptr members need the complete socket types to delete them, and
// the header only declares those types.
JDatagramFanOut::~JDatagramFanOut() = default;

void JDatagramFanOut::add(JSockAddr* address, uint32_t id, bool multicast) {
  JAutoLock hold(lock);
  destinations.push_back({std::unique_ptr<JSockAddr>(address), id, multicast});
}

void JDatagramFanOut::removeByAddress(const JSockAddr& address) {
  JAutoLock hold(lock);
  // Erasing an entry deletes its address object, so the argument must not be one that the list
  // owns.
  std::erase_if(destinations, [&](const Destination& d) { return *d.address == address; });
}

void JDatagramFanOut::removeById(uint32_t id) {
  JAutoLock hold(lock);
  std::erase_if(destinations, [&](const Destination& d) { return d.id == id; });
}

void JDatagramFanOut::send(const void* data, int32_t length) {
  // The lock is held across all the sends, so a slow send delays add and the removals, and the
  // list cannot change under the loop.
  JAutoLock hold(lock);
  // Reset for each payload: one unicast and two multicast destinations make two transmissions, not
  // three.
  bool groupSent = false;
  for (const Destination& destination : destinations) {
    if (!destination.multicast) {
      udp->sendTo(data, length, 0, *destination.address);
    } else if (!groupSent && group) {
      tryWrite(*group, data, length);
      // Set whether or not the write succeeded, so a failed group write is not repeated for the
      // next multicast entry.
      groupSent = true;
    }
  }
}
