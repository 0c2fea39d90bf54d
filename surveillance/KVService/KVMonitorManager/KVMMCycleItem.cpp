// KVMMCycleItem.cpp - a cycle item at run time: its current source, dwell count, connection
// status with the waiting switch requests, texts and description keys.
#include <string>

#include "surveillance/KVService/KVMonitorManager/KVMMCycle.h"
#include "surveillance/KVService/KVMonitorManager/KVMMPresets.h"

namespace {

// Covers the idle and format mismatch pictures too, unlike the preset check that decides on a
// failover. setConnectionStatus() uses it to tell a picture from a real connection.
bool isAnyPreset(const KVMMSource& source) {
  return isPresetOf({PresetFamily::kNetwork, PresetFamily::kFile, PresetFamily::kOpenChannel, PresetFamily::kIdle,
                     PresetFamily::kFormatMismatch, PresetFamily::kClosedChannel},
                    source);
}

// Milliseconds from `mark` to now; 0 when the clock went back behind the mark.
uint64_t millisecondsSince(const JTime& mark) {
  // Clock values are in microseconds, hence the division: a difference of 2500000 gives 2500 ms.
  const JTime now = JTime::now();
  return now.value > mark.value ? (now.value - mark.value) / 1000 : 0;
}

// The description's protocol word (1 udp, 2 svc, 4 ipm) as the info code: 0 udp, 1 svc, 2 ipm.
int32_t protoCode(int32_t proto) {
  switch (proto) {
    case 1: return 0;
    case 2: return 1;
    case 4: return 2;
    default: return -1;
  }
}

void describeSource(const KVMMSource& source, const std::string& prefix, JParams& out) {
  const SharedCam::CameraDesc& desc = source.description();
  const int32_t kind = desc.type();
  // A description of another type is reported as -1 and gets no further keys.
  const bool known = kind == SharedCam::kLocal || kind == SharedCam::kNetwork || kind == SharedCam::kFile;
  out.setInt64(prefix + "_type", known ? kind : -1);
  if (kind == SharedCam::kLocal) {
    out.setInt64(prefix + "_channel", desc.board());
  } else if (kind == SharedCam::kNetwork) {
    out.setInt64(prefix + "_proto", protoCode(desc.proto()));
    out.setString(prefix + "_host", desc.host());
    out.setInt64(prefix + "_port", desc.port());
  } else if (kind == SharedCam::kFile) {
    out.setString(prefix + "_file", desc.fileName());
  }
}

}  // namespace

KVMMCycle::cycleSource::~cycleSource() {
  // releaseWaiters() hands out shortStatus, so it is zeroed first. Threads still blocked in
  // waitShortStatus() wake with 0 instead of waiting on an item that is gone.
  shortStatus = 0;
  releaseWaiters();
}

KVMMSource& KVMMCycle::cycleSource::currentSource() {
  return const_cast<KVMMSource&>(static_cast<const cycleSource*>(this)->currentSource());
}

const KVMMSource& KVMMCycle::cycleSource::currentSource() const {
  switch (current) {
    case Current::kBackup: return backup;
    case Current::kFallback: return fallback;
    case Current::kMain: break;
  }
  return main;
}

void KVMMCycle::cycleSource::restart() {
  // The dwell time comes from the main source even while the backup or fallback is the current
  // one.
  remainingMs = main.getDisplayMs();
  markStart();
}

void KVMMCycle::cycleSource::update() {
  if (remainingMs == KVMMSource::kNoLimit || running != 1) return;
  const uint64_t elapsed = millisecondsSince(mark);
  remainingMs = elapsed < remainingMs ? remainingMs - static_cast<uint32_t>(elapsed) : 0;
}

void KVMMCycle::cycleSource::markStart() { mark = JTime::now(); }

void KVMMCycle::cycleSource::pause() {
  // An item without a time limit has no dwell to stop, so its running flag stays as it was.
  if (remainingMs != KVMMSource::kNoLimit) running = 0;
}

void KVMMCycle::cycleSource::resume() {
  running = 1;
  markStart();
}

void KVMMCycle::cycleSource::setConnectionStatus(int32_t code) {
  int32_t effective = code;
  // Codes go in pairs: 2 and 3 concern the main source, 4 and 5 the backup, 6 and 7 the fallback.
  // When the source concerned is a preset picture the code becomes 1: a 5 for a preset backup
  // releases the waiters with 0, not with 2.
  if ((code == 2 || code == 3) && isAnyPreset(main)) effective = 1;
  if ((code == 4 || code == 5) && isAnyPreset(backup)) effective = 1;
  if ((code == 6 || code == 7) && isAnyPreset(fallback)) effective = 1;
  status = effective;
  switch (effective) {
    case 1:
      shortStatus = 0;
      releaseWaiters();
      break;
    // A new attempt clears the last result but keeps the waiters queued, because they want its
    // outcome.
    case 2: shortStatus = 0; break;
    case 3:
      shortStatus = 1;
      releaseWaiters();
      break;
    case 5:
      shortStatus = 2;
      releaseWaiters();
      break;
    default: break;
  }
}

void KVMMCycle::cycleSource::releaseWaiters() {
  for (ShortConnectionStatusReceiver* receiver : waiters) {
    // Written before set(): once woken, the waiter may return, and its receiver, a local variable
    // of waitShortStatus(), is gone.
    receiver->status = shortStatus;
    receiver->set();  // the waiter owns the receiver from here on
  }
  waiters.clear();
}

// The caller holds the lock on entry and gets it back released. The receiver is queued before the
// unlock, so a status change made under the same lock cannot slip in between unseen.
int32_t KVMMCycle::cycleSource::waitShortStatus(JMutex& lock) {
  ShortConnectionStatusReceiver receiver;
  waiters.push_back(&receiver);
  lock.unlock();
  receiver.wait();
  // Read from the receiver, not from shortStatus: the item itself may have been destroyed, since
  // its destructor also wakes the waiters.
  return receiver.status;
}

void KVMMCycle::cycleSource::collectCurrentOsds(vecOfOsd& target) const {
  const vecOfOsd texts = currentSource().osds();
  for (size_t i = 0; i < texts.size(); ++i) target.addOrReplace(texts.at(i));
}

// With onMain false the backup is meant; neither this method nor addSourceOsd() reaches the
// fallback's texts.
void KVMMCycle::cycleSource::clearSourceOsds(bool onMain) { (onMain ? main : backup).clearOsds(); }

void KVMMCycle::cycleSource::addSourceOsd(bool onMain, const KVMMOsd& osd) { (onMain ? main : backup).addOsd(osd); }

void KVMMCycle::cycleSource::info(JParams& out) const {
  describeSource(main, "main", out);
  describeSource(backup, "backup", out);
  out.setInt64("status", status);
}
