// KVAAMChannelManager.cpp - construction, source switching and destruction of the local audio
// access manager.
#include "surveillance/KVService/KVAAMChannelManager.h"

#include <string>

#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/base/JLog.h"
#include "kvapi/kvutils/jrpc/JParams.h"
#include "kvapi/kvutils/jthread/JFlag.h"
#include "platform/win32.h"
#include "surveillance/KVService/SecurityProvider/Common/IPacketizer.h"
#include "surveillance/KVService/StandbySource.h"

namespace {

constexpr int kTraceInfo = 15;
constexpr int32_t kQueueRoom = 1000;
// Limit for a file's end event to be set after its source went down. `onSourceDown` holds
// `sourceLock` during this wait, so source switches wait as well.
constexpr DWORD kEndWaitMs = 1000;

}  // namespace

KVAAMChannelManager::Queue::Queue(KVAAMChannelManager& owner)
    : JThreadedQueue<Message>("KVAAMChannelManager(JThreadedQueue"), owner(owner) {}

// The thread must end while this class's `process` still exists; stopping in the base destructor
// would be too late.
KVAAMChannelManager::Queue::~Queue() { stop(false); }

// Handles link changes on the queue's thread, because the handlers may close and delete sources,
// which a source's own callback must not do to itself.
void KVAAMChannelManager::Queue::process(const Message& message, const JTime&) {
  if (message.kind == kSourceDown) owner.onSourceDown(message.slot);
  if (message.kind == kSourceUp) owner.onSourceUp(message.slot);
}

KVAAMChannelManager::KVAAMChannelManager(const AAMConfig& configuration, uint32_t* traceMask, const char* serviceName)
    : JRPCService(configuration.port, false, traceMask, serviceName),
      IProvider(configuration.transport, traceMask, serviceName),
      queue(*this) {
  config.port = configuration.port;
  config.transport = configuration.transport;
  config.id = configuration.id;
  config.desc.assign(configuration.desc);
  // Runs before a source is opened, since the link callbacks post to it.
  queue.start(0, kQueueRoom);
  try {
    logf(kTraceInfo, "Initializing hardware audio input: Channel=%u, bandwidth=%u",
         static_cast<unsigned>(config.desc.getBoard()), static_cast<unsigned>(config.desc.getBitRate()));
    JParams transport;
    config.transport.toParams(transport);
    std::string text;
    transport.toString(text, ',');
    logf(kTraceInfo, "Initializing hardware audio input: %s", text.c_str());

    // The source is served and the methods are declared before `start`, so the service does not
    // begin half set up.
    sources[kLiveSlot].reset(createSource(config.desc));
    serveSource(kLiveSlot);
    declareMethods();
    start();
  } catch (JError*) {
    // Order matters: the flag makes callbacks return at once, stopping the queue ends the
    // handlers, and the media is detached before its source is deleted.
    closing = true;
    queue.stop(false);
    setMedia(nullptr);
    deleteSource(sources[kLiveSlot]);
    throw;
  }
}

KVAAMChannelManager::~KVAAMChannelManager() {
  try {
    shutdown();
  } catch (JError* error) {
    // Caught here because an exception must not leave a destructor; the rest of the teardown still
    // runs.
    logCatch(error, __FILE__, __LINE__);
  }
  closing = true;
  queue.stop(false);
  setMedia(nullptr);
  // Without the locks: a source's thread may be in a link callback, which returns at once now.
  deleteSource(sources[kAlternateSlot]);
  deleteSource(sources[kLiveSlot]);
  deleteSource(sources[kStandbySlot]);
}

kvsec_provider::IProviderPacketizer* KVAAMChannelManager::createPacketizer() { return new kvsec_provider::IPacketizer; }

kvsec_provider::IAudio* KVAAMChannelManager::createSource(const MikeDesc& desc) {
  switch (desc.getType()) {
    case MikeDesc::kLocal: return new kvsec_provider::AudioLive(desc);
    case MikeDesc::kFile: return new kvsec_provider::AudioFile(desc);
    case MikeDesc::kSoft: return new kvsec_provider::AudioSoft(desc);
    // Thrown as a pointer, which the callers catch as `JError*`.
    default: throw new JTextError("invalid desc type", __FILE__, __LINE__);
  }
}

void KVAAMChannelManager::deleteSource(std::unique_ptr<kvsec_provider::IAudio>& source) {
  if (!source) return;
  // Closed before it is destroyed; an empty slot is accepted, so callers need not check.
  source->close();
  source.reset();
}

kvsec_provider::IAudio* KVAAMChannelManager::servedSource() const { return sources[served].get(); }

void KVAAMChannelManager::serveSource(uint32_t slot) {
  // `setSource` and `restoreLiveSource` already hold this lock when they call, so it has to be
  // re-entrant.
  JAutoLock guard(sourceLock);
  // Set before opening, because a link callback may arrive during `open` and compares its slot
  // with `served`.
  served = slot;
  if (sources[slot]) sources[slot]->open(this, slot, false, false);
}

void KVAAMChannelManager::switchToStandby() {
  // Takes only `streamingLock`, since `linkDown` calls it without `sourceLock`. Where both are
  // needed, `sourceLock` is taken first; the reverse order could deadlock.
  JAutoLock guard(streamingLock);
  kvsec_provider::IAudio* standby = sources[kStandbySlot].get();
  try {
    // Opened without a link callback, so the standby's own link changes do not come back to the
    // manager.
    if (standby != nullptr) standby->open(nullptr, kStandbySlot, false, false);
    setStreaming(standby);
  } catch (JError* error) {
    logCatch(error, __FILE__, __LINE__);
    setStreaming(nullptr);
  }
}

bool KVAAMChannelManager::linkDown(JError*, uint32_t* context) {
  if (closing) return true;
  // Only the served source's feed is replaced: the live source, kept open while files are
  // served, must not cut them off.
  if (*context == served) switchToStandby();
  // The feed is replaced at once above, but the slower work is queued. The slot is copied, so the
  // message does not depend on the `context` pointer.
  queue.post({kSourceDown, *context});
  return true;
}

void KVAAMChannelManager::linkUp(JStream*, uint32_t* context) {
  if (!closing) queue.post({kSourceUp, *context});
}

void KVAAMChannelManager::onSourceDown(uint32_t slot) {
  JAutoLock guard(sourceLock);
  // The message may be stale: if another slot has been served since it was posted, it is dropped.
  if (slot != served || !sources[slot]) return;
  MikeDesc desc;
  sources[slot]->getDesc(desc);
  // Only a source that plays once and has an end event can finish; for the others the standby
  // keeps feeding until the link is up again.
  if (desc.getLooping() || desc.getEndEvent() == nullptr) return;
  if (WaitForSingleObject(desc.getEndEvent()->handle, kEndWaitMs) == WAIT_OBJECT_0) restoreLiveSource();
}

void KVAAMChannelManager::onSourceUp(uint32_t slot) {
  JAutoLock guard(sourceLock);
  if (slot != served || !sources[slot]) return;
  {
    JAutoLock streamingGuard(streamingLock);
    // The feed moves to the source before the old standby is deleted, both under one lock, so
    // `switchToStandby` cannot pick a deleted standby.
    setStreaming(sources[slot].get());
    deleteSource(sources[kStandbySlot]);
  }
  MikeDesc desc;
  sources[slot]->getDesc(desc);
  // Built outside `streamingLock` so that a link callback need not wait for it; until it is
  // stored, a switch finds no standby and streams nothing.
  kvsec_provider::AudioSoft* standby = makeStandbySource(desc);
  JAutoLock streamingGuard(streamingLock);
  sources[kStandbySlot].reset(standby);
}

bool KVAAMChannelManager::setSource(const MikeDesc& desc) {
  JAutoLock guard(sourceLock);
  // Moves the feed away first, because the alternate source deleted next may be the one streaming.
  switchToStandby();
  deleteSource(sources[kAlternateSlot]);
  try {
    sources[kAlternateSlot].reset(createSource(desc));
  } catch (JError* error) {
    logCatch(error, __FILE__, __LINE__);
    return false;
  }
  // The feed stays on the standby until this source's link comes up and `onSourceUp` switches it
  // over. The live source is not closed.
  serveSource(kAlternateSlot);
  return true;
}

void KVAAMChannelManager::restoreLiveSource() {
  JAutoLock guard(sourceLock);
  // Makes repeated calls harmless: once the live source is served there is nothing to restore.
  if (served != kAlternateSlot) return;
  switchToStandby();
  deleteSource(sources[kAlternateSlot]);
  serveSource(kLiveSlot);
  JAutoLock streamingGuard(streamingLock);
  try {
    // The live source was kept open while the alternate was served, so its feed is set directly
    // instead of waiting for a link-up.
    setStreaming(sources[kLiveSlot].get());
  } catch (JError* error) {
    logCatch(error, __FILE__, __LINE__);
  }
}
