// SharedCam.cpp - the common part of every shared camera: consumers, their notifications, and
// the last error recorded for the source.
#include "surveillance/KVService/SecurityProvider/Video/SharedCam.h"

#include "kvapi/kvstream/core/JStream.h"
#include "kvapi/kvstream/core/LinkNotifier.h"
#include "kvapi/kvutils/base/JError.h"

// Implements what the camera kinds have in common: guarded access to the stream, the map of
// attached consumers, their link notifications and a private copy of the last error. Derived
// classes use storeAttachment and eraseAttachment when consumers come and go, and tellState can
// give a newcomer the present state; later changes reach the consumers through the two notify
// methods. These take the object lock, by way of currentStream, inside the listeners lock, so no
// code may take the two the other way round.
SharedCam::SharedCam(const CameraDesc& description, uint32_t mask, const std::string& name)
    : JTraceableObject(&traceMask, name.c_str()), desc(description), traceMask(mask) {}

SharedCam::~SharedCam() = default;

const StreamInfo* SharedCam::streamInfo() { return desc.streamInfo(); }

void SharedCam::getDesc(CameraDesc& out) { out.assign(desc); }

void SharedCam::update(const CameraDesc&) {}

bool SharedCam::isOpen() { return currentStream() != nullptr; }

void SharedCam::setAttachmentContext(uint32_t, uint32_t) {}

uint32_t SharedCam::attachmentContext(uint32_t) { return 0; }

JStream* SharedCam::currentStream() {
  JAutoLock guard(objectLock);
  return stream;
}

bool SharedCam::sameDesc(const CameraDesc& other) { return desc.equals(other); }

bool SharedCam::sameDesc(SharedCam* other) { return other != nullptr && desc.equals(other->desc); }

uint32_t SharedCam::refs() {
  JAutoLock guard(refLock);
  return refCount;
}

size_t SharedCam::attachmentCount() {
  JAutoLock guard(listenersLock);
  return listeners.size();
}

void SharedCam::setLastError(const JSysError* error) {
  JAutoLock guard(errorLock);
  lastError.reset(error != nullptr ? new JSysError(error->code, error->function, "???", -1) : nullptr);
}

JSysError* SharedCam::getLastError() {
  JAutoLock guard(errorLock);
  // The copy is made under the lock because another thread may replace lastError as soon as the
  // guard is gone, which would leave a plain pointer to it dangling.
  return lastError != nullptr ? new JSysError(lastError->code, lastError->function, "???", -1) : nullptr;
}

void SharedCam::notifyLinkUpAll() {
  JAutoLock guard(listenersLock);
  // Read once before the loop, so each consumer of this round is given the same stream.
  JStream* current = currentStream();
  for (auto& [id, a] : listeners)
    if (a->notifier != nullptr) a->notifier->linkUp(current, &a->context);
}

void SharedCam::notifyLinkDownAll(JError* reason) {
  JAutoLock guard(listenersLock);
  for (auto it = listeners.begin(); it != listeners.end();) {
    Attachment& a = *it->second;
    // A consumer without a notifier cannot answer and is therefore kept.
    const bool keep = a.notifier == nullptr || a.notifier->linkDown(reason, &a.context);
    // erase returns the iterator after the removed entry, so the walk goes on correctly when a
    // consumer is dropped.
    it = keep ? std::next(it) : listeners.erase(it);
  }
}

// The notifier gets the address of the by-value parameter, so the pointer is good only during the
// call and a write through it does not reach the stored attachment. The answer of linkDown is
// ignored here, unlike in notifyLinkDownAll.
void SharedCam::tellState(LinkNotifier* notifier, uint32_t context) {
  if (notifier == nullptr) return;
  JStream* current = currentStream();
  if (current != nullptr)
    notifier->linkUp(current, &context);
  else
    notifier->linkDown(nullptr, &context);
}

// The cast turns the -1 of a detached consumer into 4294967295, which matches no entry unless the
// id counter has got that far.
bool SharedCam::eraseAttachment(int32_t id) { return listeners.erase(static_cast<uint32_t>(id)) != 0; }

uint32_t SharedCam::storeAttachment(int32_t& id, LinkNotifier* notifier, uint32_t context) {
  const uint32_t newId = nextId();
  id = static_cast<int32_t>(newId);
  listeners[newId] = std::make_unique<Attachment>(Attachment{notifier, context});
  return newId;
}
