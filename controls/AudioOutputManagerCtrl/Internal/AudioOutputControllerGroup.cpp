// AudioOutputControllerGroup.cpp - the controllers of the group and the link relay.
#include "controls/AudioOutputManagerCtrl/Internal/AudioOutputControllerGroup.h"

#include <cstring>
#include <utility>

#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/base/JLog.h"
#include "kvapi/kvutils/base/WinsockStartup.h"
#include "surveillance/KVService/KVAAMChannelManager.h"

namespace {

// connectorIndex returns positions in this table, and its loop bound of 5 is the table's length:
// the two must change together.
constexpr const char* kConnectors[] = {"wavein_line_in", "wavein_mic_in", "dor2_line_in", "dor2_mic_in",
                                       "dor2_spdif_in"};

}  // namespace

AudioOutputControllerGroup::AudioOutputControllerGroup(AudioOutputGroupNotify* notify, TeardownRunner teardown)
    : notify(notify), teardown(std::move(teardown)) {
  try {
    initWinsock();
    config.transport.setUdp(UdpConfig());
  } catch (JError* error) {
    logCatch(error, __FILE__, __LINE__);
  }
}

AudioOutputControllerGroup::~AudioOutputControllerGroup() {
  try {
    // The controllers go first, because their connections need Winsock until they are destroyed.
    resetGroup();
    closeLocalAAM();
    cleanupWinsock();
  } catch (JError* error) {
    logCatch(error, __FILE__, __LINE__);
  }
}

int32_t AudioOutputControllerGroup::connectorIndex(const char* name) {
  if (name == nullptr) return -1;
  for (int32_t i = 0; i < 5; ++i)
    if (std::strcmp(name, kConnectors[i]) == 0) return i;
  return -1;
}

AudioOutputController* AudioOutputControllerGroup::find(const char* name) {
  // A null name is looked up as empty text and finds nothing, since every key has the form
  // host:port. The pointer returned stays owned by the map and is valid until that entry is
  // removed or replaced.
  auto it = controllers.find(name == nullptr ? "" : name);
  return it == controllers.end() ? nullptr : it->second.get();
}

// Controllers that leave the group, or never got into it, are destroyed here, so that the teardown
// runner, if there is one, decides where their destructors run. The work refers to the local
// vector, so the runner must finish it before returning.
void AudioOutputControllerGroup::release(std::vector<std::unique_ptr<AudioOutputController>> dropped) {
  if (dropped.empty()) return;
  const auto work = [&dropped] { dropped.clear(); };
  if (teardown)
    teardown(work);
  else
    work();
}

int32_t AudioOutputControllerGroup::addToGroupAndConnect() {
  auto controller = std::make_unique<AudioOutputController>(this, port, host.c_str(), timeOut, blocking);
  std::vector<std::unique_ptr<AudioOutputController>> dropped;
  // Connecting comes before the map is touched, so a failure leaves an existing controller for the
  // same host and port in place.
  if (controller->connect() != 0) {
    dropped.push_back(std::move(controller));
    release(std::move(dropped));
    return -1;
  }
  const std::string name = host + ":" + std::to_string(port);
  controller->setName(name);
  // Host "studio" and port 4000 give the key "studio:4000". Indexing creates an empty slot for a
  // new key; a filled slot holds an earlier controller, which is moved out and destroyed only
  // after the new one has taken its place.
  std::unique_ptr<AudioOutputController>& slot = controllers[name];
  if (slot) dropped.push_back(std::move(slot));
  slot = std::move(controller);
  release(std::move(dropped));
  return 0;
}

int32_t AudioOutputControllerGroup::setParamsOf(const char* name, const char* parameters) {
  AudioOutputController* controller = find(name);
  if (controller == nullptr) return -2;
  // Names the base class's version to bypass the queue, so the result is that of the call itself.
  // setParams of the group, by contrast, only queues.
  return controller->JRPCController::setParams(parameters == nullptr ? "" : parameters) == 0 ? 0 : -1;
}

int32_t AudioOutputControllerGroup::getParamsOf(const char* name, char*& out) {
  AudioOutputController* controller = find(name);
  if (controller == nullptr) return -2;
  return controller->getParams(out) == 0 ? 0 : -1;
}

int32_t AudioOutputControllerGroup::getStatOf(const char* name, char*& out) {
  AudioOutputController* controller = find(name);
  if (controller == nullptr) return -2;
  return controller->getStat(out) == 0 ? 0 : -1;
}

int32_t AudioOutputControllerGroup::getStatusOf(const char* name) {
  AudioOutputController* controller = find(name);
  return controller == nullptr ? -2 : controller->getLinkState();
}

int32_t AudioOutputControllerGroup::rehash(const char* name) {
  AudioOutputController* controller = find(name);
  if (controller == nullptr) return -2;
  controller->rehash();
  return 0;
}

int32_t AudioOutputControllerGroup::deleteFromGroup(const char* name) {
  auto it = controllers.find(name == nullptr ? "" : name);
  if (it == controllers.end()) return -2;
  std::vector<std::unique_ptr<AudioOutputController>> dropped;
  // Moved out before the erase, which would otherwise run the destructor here instead of through
  // release.
  dropped.push_back(std::move(it->second));
  controllers.erase(it);
  release(std::move(dropped));
  return 0;
}

void AudioOutputControllerGroup::setFileSource(const char* fileSource) {
  // The results are ignored: a controller whose link is down refuses the request and the loop goes
  // on to the next.
  for (auto& [name, controller] : controllers) controller->setFileSource(fileSource == nullptr ? "" : fileSource);
}

// Both arguments are checked before any controller is asked, so a bad one changes nothing: card 0
// gives -1, card 28 with an unknown connector gives -2. A result of 0 says only that the arguments
// were valid, even when the group is empty.
int32_t AudioOutputControllerGroup::setHardSource(int32_t cardNumber, const char* connector) {
  if (cardNumber < 1 || cardNumber > 28) return -1;
  if (connectorIndex(connector) < 0) return -2;
  for (auto& [name, controller] : controllers) controller->setHardSource(cardNumber, connector);
  return 0;
}

int32_t AudioOutputControllerGroup::setNetSource(const char* proto, const char* netHost, int32_t netPort) {
  // The port is tested first, so port 0 with an unknown protocol gives -2. The protocol comparison
  // is case-sensitive: "UDP" gives -1.
  if (netPort < 1 || netPort > 65535) return -2;
  const std::string protocol = proto == nullptr ? "" : proto;
  if (protocol != "udp" && protocol != "ipm" && protocol != "svc") return -1;
  for (auto& [name, controller] : controllers)
    controller->setNetSource(protocol.c_str(), netHost == nullptr ? "" : netHost, netPort);
  return 0;
}

void AudioOutputControllerGroup::resetSource() {
  for (auto& [name, controller] : controllers) controller->resetSource();
}

void AudioOutputControllerGroup::setParams(const char* parameters) {
  for (auto& [name, controller] : controllers) controller->setParams(parameters == nullptr ? "" : parameters);
}

void AudioOutputControllerGroup::rehashGroup() {
  // Blocking is turned off for the whole group before the first rehash. It is not turned back on
  // here, while controllers added later still start with the group's own setting.
  for (auto& [name, controller] : controllers) controller->setBlocking(false);
  for (auto& [name, controller] : controllers) controller->rehash();
}

void AudioOutputControllerGroup::resetGroup() {
  std::vector<std::unique_ptr<AudioOutputController>> dropped;
  // Leaves null pointers in the map, so it must be cleared before anything else uses it. The
  // destructors run afterwards, when the group is already empty.
  for (auto& [name, controller] : controllers) dropped.push_back(std::move(controller));
  controllers.clear();
  release(std::move(dropped));
}

void AudioOutputControllerGroup::flushGroup() {
  // Waits for one controller at a time, while the workers of the others go on with their own
  // queues.
  for (auto& [name, controller] : controllers) controller->flush();
}

void AudioOutputControllerGroup::linkUp(JRPCController* context) {
  // The cast gives null for a null context, and also while only the JRPCController part of the
  // object exists, early in construction or late in destruction; such events are not relayed.
  auto* controller = dynamic_cast<AudioOutputController*>(context);
  if (notify != nullptr && controller != nullptr) notify->linkUp(controller->getName().c_str());
}

void AudioOutputControllerGroup::linkDown(JRPCController* context, JError* error) {
  auto* controller = dynamic_cast<AudioOutputController*>(context);
  // The name is a temporary copy that lives until the call returns, so a receiver that wants to
  // keep it must copy the text.
  if (notify != nullptr && controller != nullptr) notify->linkDown(controller->getName().c_str(), error);
}
