// SharedNetMike.cpp - the shared remote audio source, fed by a ServerController.
#include "surveillance/KVService/SecurityProvider/Audio/SharedNetMike.h"

#include "kvapi/kvstream/core/JStream.h"
#include "kvapi/kvstream/network/ServerController.h"
#include "surveillance/KVService/SecurityProvider/Common/NetSourceLeaves.h"

namespace {

// Shares one ServerController among the clients of a remote audio source; the source holds a leaf
// of its own beside theirs to follow the stream. Adding and removing a client change the
// attachments and the leaves together, under the listeners and controller locks, while link events
// touch the stream pointer and the description under the object lock. The stream is borrowed: it
// is set and cleared here but not deleted.
constexpr int32_t kControllerPeriodMs = 2000;

}  // namespace

SharedNetMike::SharedNetMike(const MikeDesc& description, uint32_t mask, const std::string& name)
    : SharedMike(description, mask, name), ownLeafId(nextId()) {}

SharedNetMike::~SharedNetMike() {
  // The controller is deleted here rather than with the members, because controllerLock is
  // declared after it and would already be destroyed by then.
  JAutoLock guard(controllerLock);
  controller.reset();
}

void SharedNetMike::addClient(int32_t& id, LinkNotifier* notifier, uint32_t context, bool persistent, bool blocking) {
  JAutoLock listeners(listenersLock);
  JAutoLock guard(controllerLock);
  const uint32_t newId = nextId();
  id = static_cast<int32_t>(newId);
  const auto make = [&] {
    const std::string name =
        "ServerController[" + networkAddressName(desc.getProto(), desc.getHost(), desc.getPort()) + "]";
    return std::make_unique<ServerController>(desc.getHost().c_str(), desc.getPort(), desc.getProto(),
                                              desc.getTimeout(), persistent, blocking, blocking, true, true,
                                              kControllerPeriodMs, &traceMask, name.c_str());
  };
  // The new client is not stored yet, so the emptiness test tells the helper whether it is the
  // first.
  addControllerLeaf(controller, attachments.empty(), make, &ownLeafId, this, &newId, notifier, context, blocking,
                    [this](JStream* opened, bool describe) { setStream(opened, describe); });
  // Stored only once the leaf is in, so a throw above leaves the attachments as they were.
  attachments[newId] = std::make_unique<Attachment>(Attachment{notifier, context});
}

int32_t SharedNetMike::removeClient(int32_t& id) {
  JAutoLock listeners(listenersLock);
  // An unknown id changes nothing, and the caller's variable is not reset to -1.
  if (!eraseAttachment(id)) return static_cast<int32_t>(attachments.size());
  {
    JAutoLock guard(controllerLock);
    if (removeControllerLeaf(controller, static_cast<uint32_t>(id), &ownLeafId)) {
      JAutoLock object(objectLock);
      stream = nullptr;
    }
  }
  id = -1;
  return static_cast<int32_t>(attachments.size());
}

bool SharedNetMike::isStarted() {
  JAutoLock guard(controllerLock);
  return controller != nullptr && controller->isConnected() && getStream() != nullptr;
}

bool SharedNetMike::hasController() {
  JAutoLock guard(controllerLock);
  return controller != nullptr;
}

// Takes no lock but the object lock, the last in the order, because linkUp arrives with the
// controller's leaf lock held.
void SharedNetMike::setStream(JStream* newStream, bool describe) {
  JAutoLock guard(objectLock);
  stream = newStream;
  if (describe) takeStreamInfo(newStream);
}

void SharedNetMike::setLeafContext(uint32_t id, uint32_t context) {
  JAutoLock guard(controllerLock);
  if (controller != nullptr) controller->setLeafContext(&id, context);
}

uint32_t SharedNetMike::getLeafContext(uint32_t id) {
  JAutoLock guard(controllerLock);
  return controller != nullptr ? controller->getLeafContext(&id) : 0;
}

bool SharedNetMike::linkDown(JError*, uint32_t*) {
  // Only the pointer is dropped: the description keeps its last descriptor, and isStarted is false
  // until a stream is set again.
  JAutoLock guard(objectLock);
  stream = nullptr;
  return true;
}

void SharedNetMike::linkUp(JStream* newStream, uint32_t*) { setStream(newStream, true); }
