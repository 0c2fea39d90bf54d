// SharedMike.cpp - the common part of every shared audio source: clients and their notifications.
#include "surveillance/KVService/SecurityProvider/Audio/SharedMike.h"

#include "kvapi/kvstream/core/JStream.h"
#include "kvapi/kvstream/core/LinkNotifier.h"

// Keeps the clients of a source and tells them about its stream, while the derived classes create
// and delete that stream and fill the attachment map. Notifications walk the map under the
// listeners lock and read the stream through getStream, which takes the object lock second. The
// virtual methods here are neutral defaults for kinds that lack the feature.
SharedMike::SharedMike(const MikeDesc& description, uint32_t mask, const std::string& name)
    : JTraceableObject(&traceMask, name.c_str()), desc(description), traceMask(mask) {}

SharedMike::~SharedMike() = default;

StreamInfo* SharedMike::getStreamInfo() { return desc.getStreamInfo(); }

void SharedMike::getDesc(MikeDesc& out) { out.assign(desc); }

void SharedMike::update(const MikeDesc&) {}

bool SharedMike::isStarted() { return getStream() != nullptr; }

std::string SharedMike::control(const char*) { return {}; }

void SharedMike::setLeafContext(uint32_t, uint32_t) {}

uint32_t SharedMike::getLeafContext(uint32_t) { return 0; }

JStream* SharedMike::getStream() {
  JAutoLock guard(objectLock);
  return stream;
}

uint32_t SharedMike::getRefCount() {
  JAutoLock guard(refLock);
  return refCount;
}

size_t SharedMike::clientCount() {
  JAutoLock guard(listenersLock);
  return attachments.size();
}

void SharedMike::notifyLinkDownAll(JError* reason) {
  JAutoLock guard(listenersLock);
  // The iterator advances by hand because erasing an entry invalidates it; erase returns the next
  // one.
  for (auto it = attachments.begin(); it != attachments.end();) {
    Attachment& a = *it->second;
    // A client without a notifier cannot answer and is kept.
    const bool keep = a.notifier == nullptr || a.notifier->linkDown(reason, &a.context);
    it = keep ? std::next(it) : attachments.erase(it);
  }
}

void SharedMike::notifyLinkUpAll() {
  JAutoLock guard(listenersLock);
  JStream* current = getStream();
  for (auto& [id, a] : attachments)
    if (a->notifier != nullptr) a->notifier->linkUp(current, &a->context);
}

void SharedMike::tellState(LinkNotifier* notifier, uint32_t context) {
  if (notifier == nullptr) return;
  // Read once, so the test and the call use the same pointer.
  JStream* current = getStream();
  if (current != nullptr)
    notifier->linkUp(current, &context);
  else
    notifier->linkDown(nullptr, &context);
}

bool SharedMike::eraseAttachment(int32_t id) {
  JAutoLock guard(listenersLock);
  // The -1 that removeClient leaves in an id becomes 4294967295 here, far above ids counted from
  // 1, so a repeated removal finds nothing.
  return attachments.erase(static_cast<uint32_t>(id)) != 0;
}

void SharedMike::takeStreamInfo(JStream* from) {
  if (from == nullptr) return;
  StreamInfo* copy = from->getStreamInfo();
  // Without a new descriptor the description keeps its earlier one.
  if (copy != nullptr) desc.setStreamInfo(copy);
}
