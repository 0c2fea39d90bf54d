// SharedNetCam.cpp - the shared remote video camera, fed by a ServerController.
#include "surveillance/KVService/SecurityProvider/Video/SharedNetCam.h"

#include <cstdio>

#include "kvapi/kvstream/core/JStream.h"
#include "kvapi/kvstream/network/ServerController.h"
#include "kvapi/kvutils/jrpc/JParams.h"
#include "surveillance/KVService/SecurityProvider/Common/NetSourceLeaves.h"

namespace {

// Shares one remote stream among consumers through a single ServerController. The first attach
// creates the controller, and the camera joins it as a leaf beside its consumers, so that linkUp
// and linkDown keep the stream pointer current. The parameter calls go through connected() under
// netLock and do nothing without a live connection. Locks are taken in the order listeners,
// netLock, object lock, and the object lock is never held during a call to the controller.
constexpr int32_t kRetryPeriodMs = 10000;

// A free function, because the delegating constructor needs the description before the camera
// exists.
CameraDesc networkDesc(const char* host, int32_t proto, int32_t port, int32_t timeout) {
  CameraDesc desc;
  desc.setType(SharedCam::kNetwork);
  desc.setHost(host);
  desc.setProto(proto);
  desc.setPort(port);
  desc.setTimeout(timeout);
  return desc;
}

}  // namespace

SharedNetCam::SharedNetCam(const CameraDesc& description, uint32_t mask, const std::string& name)
    : SharedCam(description, mask, name), ownLeafId(nextId()) {}

SharedNetCam::SharedNetCam(const char* host, int32_t proto, int32_t port, int32_t timeout, uint32_t mask,
                           const std::string& name)
    : SharedNetCam(networkDesc(host, proto, port, timeout), mask, name) {}

SharedNetCam::~SharedNetCam() {
  JAutoLock guard(netLock);
  // Deleted here and not left to the member's destruction, so that a callback during the deletion
  // still finds the camera's members alive.
  controller.reset();
}

void SharedNetCam::attach(int32_t& id, LinkNotifier* notifier, uint32_t context, bool persistent, bool openNow,
                          bool streamOption) {
  JAutoLock guard(listenersLock);
  JAutoLock net(netLock);
  const uint32_t newId = nextId();
  // AddLeaf runs before the object lock is taken: the controller calls back into this camera
  // with its leaf lock held.
  const auto make = [&] {
    const std::string name = "ServerController[" + networkAddressName(desc.proto(), desc.host(), desc.port()) + "]";
    // Only the attach that creates the controller has its persistent and streamOption values used;
    // consumers joining later share what the first one chose.
    return std::make_unique<ServerController>(desc.host(), desc.port(), desc.proto(), desc.timeout(), persistent,
                                              openNow, openNow, streamOption, true, kRetryPeriodMs, &traceMask,
                                              name.c_str());
  };
  addControllerLeaf(controller, false, make, &ownLeafId, this, &newId, notifier, context, openNow,
                    [this](JStream* opened, bool describe) { setStream(opened, describe); });
  // Reached only once the leaf is in place: if the controller or the leaf throws, the caller's id
  // and the listeners are unchanged.
  id = static_cast<int32_t>(newId);
  listeners[newId] = std::make_unique<Attachment>(Attachment{notifier, context});
}

int32_t SharedNetCam::detach(int32_t& id) {
  JAutoLock guard(listenersLock);
  // An unknown id changes nothing, and the caller's id keeps its value; the result is still the
  // number of consumers.
  if (!eraseAttachment(id)) return static_cast<int32_t>(listeners.size());
  {
    JAutoLock net(netLock);
    if (removeControllerLeaf(controller, static_cast<uint32_t>(id), &ownLeafId)) {
      JAutoLock object(objectLock);
      // The stream comes from the controller, so the pointer must not stay behind once the
      // controller has gone.
      stream = nullptr;
    }
  }
  id = -1;
  return static_cast<int32_t>(listeners.size());
}

bool SharedNetCam::isOpen() {
  JAutoLock net(netLock);
  // Both are tested because a connected controller may not have delivered its stream yet.
  return connected() != nullptr && currentStream() != nullptr;
}

bool SharedNetCam::hasController() {
  JAutoLock net(netLock);
  return controller != nullptr;
}

// The pointer is good only while the caller keeps netLock, since detach can delete the controller
// under that lock.
ServerController* SharedNetCam::connected() {
  return controller != nullptr && controller->isConnected() ? controller.get() : nullptr;
}

void SharedNetCam::setAttachmentContext(uint32_t id, uint32_t value) {
  JAutoLock net(netLock);
  if (controller != nullptr) controller->setLeafContext(&id, value);
}

uint32_t SharedNetCam::attachmentContext(uint32_t id) {
  JAutoLock net(netLock);
  return controller != nullptr ? controller->getLeafContext(&id) : 0;
}

void SharedNetCam::setQuality(uint32_t value) {
  JAutoLock net(netLock);
  ServerController* server = connected();
  if (server == nullptr) return;
  char text[64];
  std::snprintf(text, sizeof text, "Quality=%u", value);
  // The returned object belongs to the caller; it is freed unread, so a refusal by the server goes
  // unnoticed and the value is recorded all the same.
  delete server->setParams(text);
  JAutoLock object(objectLock);
  desc.setQuality(static_cast<int32_t>(value));
}

void SharedNetCam::setMaxFrameSize(uint32_t value) {
  JAutoLock net(netLock);
  ServerController* server = connected();
  if (server == nullptr) return;
  // The comparison comes before the cast: 3000000000 would turn negative as a signed number and be
  // clamped to 1, whereas here it becomes 128. A value of 0 becomes 1.
  const int32_t limited = clampFrameSize(value > 128 ? 128 : static_cast<int32_t>(value));
  char text[64];
  std::snprintf(text, sizeof text, "MaxFrameSize=%u", static_cast<uint32_t>(limited));
  delete server->setParams(text);
  JAutoLock object(objectLock);
  desc.setMaxFrameSize(limited);
}

void SharedNetCam::setSkip(uint32_t value) {
  char text[64];
  std::snprintf(text, sizeof text, "Skip=%u", value);
  // setParams takes netLock itself, so it is not taken here. Unlike quality and frame size, the
  // skip value is not recorded in the description.
  setParams(text);
}

void SharedNetCam::setParams(const char* text) {
  JAutoLock net(netLock);
  ServerController* server = connected();
  if (server != nullptr) delete server->setParams(text);
}

void SharedNetCam::getParams(char** text) {
  *text = nullptr;
  JAutoLock net(netLock);
  ServerController* server = connected();
  if (server != nullptr) server->getParams(text);
}

void SharedNetCam::getStat(char** text) {
  *text = nullptr;
  JAutoLock net(netLock);
  ServerController* server = connected();
  if (server != nullptr) server->getStat(text);
}

void SharedNetCam::setStream(JStream* newStream, bool describe) {
  // Runs on the controller's threads with its leaf lock held, so it takes only the object lock and
  // makes no call back to the controller.
  JAutoLock guard(objectLock);
  stream = newStream;
  if (describe && newStream != nullptr) {
    StreamInfo* copy = newStream->getStreamInfo();
    // A stream without a descriptor leaves the description's former one in place.
    if (copy != nullptr) desc.setStreamInfo(copy);
  }
}

bool SharedNetCam::linkDown(JError*, uint32_t*) {
  JAutoLock guard(objectLock);
  // Only the camera's pointer is cleared; the consumers hear of the loss through their own leaves.
  stream = nullptr;
  return true;
}

void SharedNetCam::linkUp(JStream* newStream, uint32_t*) { setStream(newStream, true); }
