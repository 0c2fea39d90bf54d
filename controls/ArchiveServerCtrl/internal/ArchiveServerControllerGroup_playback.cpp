// The group's playback half: the synchroniser's operations, the markers and the marker
// notifications of the queue thread.
#include "controls/ArchiveServerCtrl/internal/ArchiveServerControllerGroup.h"
#include "controls/ArchiveServerCtrl/internal/ArchiveServerControllerGroupNotifier.h"
#include "controls/ArchiveServerCtrl/internal/ChronosErrors.h"
#include "controls/ArchiveServerCtrl/internal/MultiMFPSynchronizer.h"

int32_t ArchiveServerControllerGroup::setLatency(int32_t milliseconds) {
  if (!synchroniser) return KV_NO_SOURCES;
  synchroniser->setLatency(milliseconds);
  return KV_NO_ERROR;
}

// Pauses first, so that the seek and the mode change below act on stopped players. The marker
// watch is armed last, once playback runs in the direction that the rate gives.
int32_t ArchiveServerControllerGroup::play(bool resume) {
  if (!synchroniser) return KV_NO_SOURCES;
  synchroniser->pause();
  if (resume) {
    // The result is ignored on purpose of the flow: after a jump, playback starts from the other
    // marker whether or not loop playback is on.
    jumpIntoMarkers();
  } else {
    int32_t numerator = 0, denominator = 0;
    synchroniser->getRate(numerator, denominator);
    // A rate of 1/1 starts at the left marker, -1/1 at the right one; a zero numerator counts as
    // forward.
    synchroniser->seek(numerator >= 0 ? leftMarker : rightMarker);
  }
  // The group's setter only stores the flag, so it is handed over before each start and a change
  // made during playback waits until the next one.
  synchroniser->setSyncPlayback(syncPlayback);
  synchroniser->play();
  armMarkerWatch();
  return KV_NO_ERROR;
}

int32_t ArchiveServerControllerGroup::pause() {
  if (!synchroniser) return KV_NO_SOURCES;
  synchroniser->pause();
  return KV_NO_ERROR;
}

int32_t ArchiveServerControllerGroup::step() {
  if (!synchroniser) return KV_NO_SOURCES;
  synchroniser->step();
  // A step can land on or beyond a marker, so the position is wrapped as for a resumed play, but
  // only if the synchroniser reports itself paused.
  if (synchroniser->isPaused()) jumpIntoMarkers();
  return KV_NO_ERROR;
}

int32_t ArchiveServerControllerGroup::seek(JTime position) {
  if (!synchroniser) return KV_NO_SOURCES;
  synchroniser->seek(position);
  return KV_NO_ERROR;
}

int32_t ArchiveServerControllerGroup::getPosition(JTime& position) {
  if (!synchroniser) return KV_NO_SOURCES;
  position = synchroniser->getPosition();
  return KV_NO_ERROR;
}

int32_t ArchiveServerControllerGroup::isPaused(bool& paused) {
  if (!synchroniser) return KV_NO_SOURCES;
  paused = synchroniser->isPaused();
  return KV_NO_ERROR;
}

int32_t ArchiveServerControllerGroup::setPlayRate(int32_t numerator, int32_t denominator) {
  if (!synchroniser) return KV_NO_SOURCES;
  synchroniser->setRate(numerator, denominator);
  // A new sign of the numerator changes which marker ends playback, so the watch is armed again.
  // While paused this can wait, because play arms it.
  if (!synchroniser->isPaused()) armMarkerWatch();
  return KV_NO_ERROR;
}

int32_t ArchiveServerControllerGroup::getPlayRate(int32_t& numerator, int32_t& denominator) {
  if (!synchroniser) return KV_NO_SOURCES;
  synchroniser->getRate(numerator, denominator);
  return KV_NO_ERROR;
}

JTime ArchiveServerControllerGroup::getLeftMarker() {
  JAutoLock hold(groupLock);
  return leftMarker;
}

void ArchiveServerControllerGroup::setLeftMarker(JTime marker, bool apply) {
  {
    // This hold ends before applyMarkers runs, so a notifier called from there does not run under
    // it.
    JAutoLock hold(groupLock);
    leftMarker = marker;
  }
  if (apply) applyMarkers();
}

JTime ArchiveServerControllerGroup::getRightMarker() {
  JAutoLock hold(groupLock);
  return rightMarker;
}

void ArchiveServerControllerGroup::setRightMarker(JTime marker, bool apply) {
  {
    JAutoLock hold(groupLock);
    rightMarker = marker;
  }
  if (apply) applyMarkers();
}

void ArchiveServerControllerGroup::setMarkers(JTime left, JTime right, bool apply) {
  {
    // Both markers change under one hold, so that process, which takes the same lock, cannot pair
    // a new left marker with an old right one.
    JAutoLock hold(groupLock);
    leftMarker = left;
    rightMarker = right;
  }
  if (apply) applyMarkers();
}

JTime ArchiveServerControllerGroup::getCurrentPosition() {
  return synchroniser ? synchroniser->getPosition() : JTime();
}

bool ArchiveServerControllerGroup::setSyncPlayback(bool on) {
  JAutoLock hold(groupLock);
  return syncPlayback = on;
}

bool ArchiveServerControllerGroup::getSyncPlayback() {
  JAutoLock hold(groupLock);
  return syncPlayback;
}

bool ArchiveServerControllerGroup::setLoopPlayback(bool on) {
  JAutoLock hold(groupLock);
  return loopPlayback = on;
}

bool ArchiveServerControllerGroup::getLoopPlayback() {
  JAutoLock hold(groupLock);
  return loopPlayback;
}

void ArchiveServerControllerGroup::markerReached(int kind, JTime time) { post({kind, time}); }

// Sets the stop for the current direction: the right marker going forward, the left one going
// backward. When armStopAt returns true, the group pauses and queues the event itself, so it takes
// the same path through process as one from the synchroniser.
void ArchiveServerControllerGroup::armMarkerWatch() {
  if (leftMarker.value == rightMarker.value) return;
  int32_t numerator = 0, denominator = 0;
  synchroniser->getRate(numerator, denominator);
  JAutoLock hold(markerLock);
  const JTime target = numerator >= 0 ? rightMarker : leftMarker;
  if (!synchroniser->armStopAt(target)) return;
  synchroniser->pause();
  markerReached(numerator < 0 ? 1 : 0, target);
}

// Wraps a position at or past the marker ahead to the opposite marker, tells the notifier and
// returns true. With markers 100 and 200 playing forward, position 200 seeks to 100 and reports
// the right marker; position 50 stays, since playback will run into the range. It neither pauses
// nor starts playback, which is left to the caller.
bool ArchiveServerControllerGroup::jumpIntoMarkers() {
  if (leftMarker.value == rightMarker.value) return false;
  int32_t numerator = 0, denominator = 0;
  synchroniser->getRate(numerator, denominator);
  const JTime position = synchroniser->getPosition();
  if (numerator >= 0 && position.value >= rightMarker.value) {
    synchroniser->seek(leftMarker);
    if (notifier) notifier->rightMarkerReached(rightMarker);
    return true;
  }
  if (numerator < 0 && position.value <= leftMarker.value) {
    synchroniser->seek(rightMarker);
    if (notifier) notifier->leftMarkerReached(leftMarker);
    return true;
  }
  return false;
}

void ArchiveServerControllerGroup::applyMarkers() {
  if (!synchroniser || synchroniser->isPaused()) return;
  synchroniser->pause();
  // The jump must stay the left operand, as it has to happen in both modes. Without loop playback
  // a jump ends here, paused at the other marker.
  if (jumpIntoMarkers() && !loopPlayback) return;
  synchroniser->setSyncPlayback(syncPlayback);
  synchroniser->play();
  armMarkerWatch();
}

void ArchiveServerControllerGroup::process(const ASCGPauseNotification& notification, const JTime&) {
  {
    JAutoLock hold(groupLock);
    if (synchroniser) {
      // The seek uses the markers as they are now, while the notifier below gets the time recorded
      // when the event was queued; the two differ if a marker was moved in between.
      synchroniser->seek(notification.kind == 1 ? rightMarker : leftMarker);
      if (loopPlayback) {
        synchroniser->setSyncPlayback(syncPlayback);
        synchroniser->play();
        armMarkerWatch();
      }
    }
  }
  // Reached after the group lock's block has closed, so the notifier sees the seek, and any loop
  // restart, already done.
  if (!notifier) return;
  if (notification.kind == 1)
    notifier->leftMarkerReached(notification.time);
  else
    notifier->rightMarkerReached(notification.time);
}
