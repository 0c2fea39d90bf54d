/*
 * Keeps the time line's sources and its span iterators, both under ids from reserveTimeLineId, so
 * that one id can name either. A source pairs a controller with an archive server that the manager
 * client created for it, and removing the source closes that server too. groupLock guards the
 * sources and the manager clients, spanLock the iterators; code that needs both takes groupLock
 * first. Adding or removing a source is followed by a rebuild of the synchroniser, which plays all
 * sources together.
 */
#include "controls/ArchiveServerCtrl/internal/ArchiveServerControllerGroup.h"

#include <vector>

#include "controls/ArchiveServerCtrl/internal/AddQueryTimeSpansThread.h"
#include "controls/ArchiveServerCtrl/internal/ArchiveServerController.h"
#include "controls/ArchiveServerCtrl/internal/ArchiveServerControllerGroupNotifier.h"
#include "controls/ArchiveServerCtrl/internal/ChronosErrors.h"
#include "controls/ArchiveServerCtrl/internal/MultiMFPSynchronizer.h"
#include "controls/ArchiveServerCtrl/internal/TimeLineIds.h"
#include "controls/ArchiveServerCtrl/internal/TimeSpanIterator.h"
#include "kvapi/kvarchiveutils/StorageSearchResultSet.h"
#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/base/JGenericError.h"
#include "kvapi/kvutils/base/JLog.h"

namespace {

constexpr int32_t kMaxPendingNotifications = 1000;

}  // namespace

ArchiveServerControllerGroup::ArchiveServerControllerGroup(ArchiveServerControllerGroupNotifier* notifier)
    : notifier(notifier) {
  start(0, kMaxPendingNotifications);
}

ArchiveServerControllerGroup::~ArchiveServerControllerGroup() {
  // Called before groupLock is taken, so work still running that needs the lock can get it and
  // finish.
  stop(false);
  JAutoLock hold(groupLock);
  while (!sources.empty()) {
    const auto first = sources.begin();
    const ArchiveServerController& s = *first->second;
    // Copied out because the reset below destroys the controller that `s` refers to, and the
    // manager needs these values afterwards. The client goes first, then its archive server is
    // closed.
    const std::string host = s.getHost(), name = s.getSourceName();
    const int32_t port = s.getManagerPort(), archivePort = s.getArchivePort(), timeout = s.getTimeOut();
    const int32_t fps = s.getFPS();
    first->second.reset();
    managers.closeArchiveServer(host, port, archivePort, timeout, name, fps);
    sources.erase(first);
  }
  managers.clear();
  {
    JAutoLock spans(spanLock);
    spanIterators.clear();
  }
  synchroniser.reset();
}

std::string ArchiveServerControllerGroup::timeToText(JTime time) {
  std::string text;
  JTime::toUTCString(time, text);
  return text;
}

JTime ArchiveServerControllerGroup::textToTime(const std::string& text) {
  JTime time;
  // Text that does not parse gives a default JTime, not an error, so a caller cannot tell the two
  // apart.
  return JTime::parseUTC(text, time) ? time : JTime();
}

int32_t ArchiveServerControllerGroup::getNumberOfSources() {
  JAutoLock hold(groupLock);
  return static_cast<int32_t>(sources.size());
}

int32_t ArchiveServerControllerGroup::getSourceId(int32_t index) {
  JAutoLock hold(groupLock);
  if (index < 0 || static_cast<size_t>(index) >= sources.size()) return KV_INVALID_PARAMETER;
  // An index is only a position in the map: with ids 3, 7 and 9, index 1 gives 7, and once 7 is
  // removed it gives 9. Ids stay stable, indexes do not.
  return std::next(sources.begin(), index)->first;
}

// Takes no lock itself. The caller must hold groupLock for the lookup and for as long as it uses
// the pointer, since a removal destroys the controller.
ArchiveServerController* ArchiveServerControllerGroup::source(int32_t id) {
  const auto found = sources.find(id);
  return found == sources.end() ? nullptr : found->second.get();
}

// Takes groupLock itself, so the workers can call it from their threads. Host, name and frame rate
// identify a source; the manager port plays no part. The pointer outlives the lock and is good
// only while the source stays in the group.
ArchiveServerController* ArchiveServerControllerGroup::findSource(const std::string& host, const std::string& name,
                                                                  int32_t fps) {
  JAutoLock hold(groupLock);
  for (const auto& [id, s] : sources)
    if (s->getHost() == host && s->getSourceName() == name && s->getFPS() == fps) return s.get();
  return nullptr;
}

void ArchiveServerControllerGroup::storeSource(int32_t id, std::unique_ptr<ArchiveServerController> made) {
  JAutoLock hold(groupLock);
  sources[id] = std::move(made);
}

// Call with groupLock held and after the source in question is out of the map, otherwise the scan
// finds that source and keeps the client. A source with manager port 0 does not count as a user.
void ArchiveServerControllerGroup::releaseManagerClient(const std::string& host, int32_t port) {
  // Any remaining source of the same host keeps the client, whatever its manager port.
  for (const auto& [id, s] : sources)
    if (s->getHost() == host && s->getManagerPort() != 0) return;
  managers.remove(host, port);
}

int32_t ArchiveServerControllerGroup::addQueryResults(const std::string& host, int32_t port, int32_t timeoutMs,
                                                      const StorageSearchResultSet* resultSet) {
  if (!resultSet) return KV_INVALID_ID;
  // One worker per source, keyed by name and frame rate: three hits of "A" at 25 share the key
  // "A:25" and become one worker with three spans.
  std::map<std::string, std::unique_ptr<AddQueryTimeSpansThread>> workers;
  for (const StorageSearchItem* item : *resultSet) {
    if (!item) continue;
    const std::string key = item->SourceName + ":" + std::to_string(item->FPS);
    auto& worker = workers[key];
    if (!worker) {
      // Stays 0 when the group already holds the source; the worker then looks it up instead of
      // connecting.
      int32_t archivePort = 0;
      if (!findSource(host, item->SourceName, item->FPS)) {
        JAutoLock hold(groupLock);
        archivePort = managers.createArchiveServer(host, port, timeoutMs, item->SourceName, item->FPS);
        if (archivePort < 0) {
          // Undoes the servers created earlier in this call; no worker has started yet, so no
          // source needs removing. The port test passes over workers whose source existed before,
          // and the null test skips the current key, whose slot workers[key] has already made but
          // left empty.
          for (const auto& [made, w] : workers)
            if (w && w->archivePort > 0)
              managers.closeArchiveServer(host, port, w->archivePort, timeoutMs, w->sourceName, w->fps);
          releaseManagerClient(host, port);
          return archivePort;
        }
      }
      // An id is reserved even for a source that exists already; the worker then leaves it unused.
      worker = std::make_unique<AddQueryTimeSpansThread>(*this, host, port, archivePort, timeoutMs, item->SourceName,
                                                         item->FPS, reserveTimeLineId());
    }
    worker->spans.push_back(TimeSpan(item->m_startDate, item->m_endDate));
  }
  int32_t result = KV_NO_ERROR;
  // All workers start before the first join, so the wait is roughly that of the slowest source and
  // not the sum of all.
  for (auto& [key, worker] : workers) {
    try {
      worker->start(0);
    } catch (JError* error) {
      // A worker that could not start adds nothing; the others still run and are joined.
      logCatch(error, __FILE__, __LINE__);
      worker->result = KV_RPC_CALL_ERROR;
    }
  }
  // groupLock must not be held here: the workers take it in findSource and storeSource, and
  // joining them under it would never end.
  for (auto& [key, worker] : workers) {
    worker->join();
    // The last failure in key order is the one returned: results 0, -4, 0 give -4. Sources that
    // succeeded keep their spans, so a failed result does not mean that nothing was added.
    if (worker->result != 0) result = worker->result;
    worker.reset();
  }
  JAutoLock hold(groupLock);
  rebuildSynchroniser();
  return result;
}

int32_t ArchiveServerControllerGroup::addQueryTimeSpan(const std::string& host, int32_t port, int32_t timeoutMs,
                                                       const std::string& sourceName, int32_t fps, JTime start,
                                                       JTime end) {
  JAutoLock hold(groupLock);
  for (const auto& [id, s] : sources) {
    if (s->getHost() != host || s->getSourceName() != sourceName || s->getFPS() != fps) continue;
    // Equal start and end add no span: the call then only makes sure that the source exists and
    // returns its id.
    if (start.value != end.value) {
      s->setTimeOut(timeoutMs);
      s->addTimeSpan(start, end);
    }
    return id;
  }
  const int32_t id = reserveTimeLineId();
  const int32_t archivePort = managers.createArchiveServer(host, port, timeoutMs, sourceName, fps);
  // A negative port is the error code itself and is passed on; ids and errors share this method's
  // return value.
  if (archivePort < 0) return archivePort;
  try {
    auto made = std::make_unique<ArchiveServerController>(host, port, archivePort, sourceName, fps);
    if (start.value != end.value) {
      made->setTimeOut(timeoutMs);
      made->addTimeSpan(start, end);
    }
    // Stored only once it is complete, so a failed connection leaves the map untouched and the
    // handler has just the archive server and the manager client to undo.
    sources[id] = std::move(made);
  } catch (JGenericError<int, 0>* error) {
    // Copied before the error is handed to logCatch, so nothing reads the error afterwards.
    const int32_t code = error->code;
    logCatch(error, __FILE__, __LINE__);
    managers.closeArchiveServer(host, port, archivePort, timeoutMs, sourceName, fps);
    releaseManagerClient(host, port);
    return code;
  }
  rebuildSynchroniser();
  return id;
}

int32_t ArchiveServerControllerGroup::removeQueryTimeSpan(int32_t sourceId, int32_t timeoutMs, JTime start, JTime end) {
  JAutoLock hold(groupLock);
  ArchiveServerController* s = source(sourceId);
  if (!s) return KV_INVALID_ID;
  s->setTimeOut(timeoutMs);
  // Equal start and end remove the whole source. Otherwise the source goes with its last added
  // span: with 10 to 20 and 30 to 40 stored, removing 12 to 15 takes the first and returns here,
  // and removing 30 to 40 then closes the source.
  if (start.value != end.value) {
    s->removeTimeSpan(start, end);
    if (s->hasTimeSpans() != 0) return KV_NO_ERROR;
  }
  // Copied before the erase, which destroys the controller behind `s` and with it the client's
  // connection; only then is the server asked to close.
  const std::string host = s->getHost(), name = s->getSourceName();
  const int32_t port = s->getManagerPort(), archivePort = s->getArchivePort(), fps = s->getFPS();
  sources.erase(sourceId);
  managers.closeArchiveServer(host, port, archivePort, timeoutMs, name, fps);
  releaseManagerClient(host, port);
  rebuildSynchroniser();
  return KV_NO_ERROR;
}

int32_t ArchiveServerControllerGroup::getHost(int32_t sourceId, std::string& host) {
  JAutoLock hold(groupLock);
  const ArchiveServerController* s = source(sourceId);
  if (!s) return KV_INVALID_ID;
  host = s->getHost();
  return KV_NO_ERROR;
}

// Gives the port of the source's own archive server, not the manager port it was added with. An
// unknown id gives KV_INVALID_ID through the same return value.
int32_t ArchiveServerControllerGroup::getPort(int32_t sourceId) {
  JAutoLock hold(groupLock);
  const ArchiveServerController* s = source(sourceId);
  return s ? s->getArchivePort() : KV_INVALID_ID;
}

int32_t ArchiveServerControllerGroup::getName(int32_t sourceId, std::string& name) {
  JAutoLock hold(groupLock);
  const ArchiveServerController* s = source(sourceId);
  if (!s) return KV_INVALID_ID;
  name = s->getSourceName();
  return KV_NO_ERROR;
}

int32_t ArchiveServerControllerGroup::getFPS(int32_t sourceId, int32_t& fps) {
  JAutoLock hold(groupLock);
  const ArchiveServerController* s = source(sourceId);
  if (!s) return KV_INVALID_ID;
  fps = s->getFPS();
  return KV_NO_ERROR;
}

int32_t ArchiveServerControllerGroup::getType(int32_t sourceId, int32_t& type) {
  JAutoLock hold(groupLock);
  ArchiveServerController* s = source(sourceId);
  // The remote call runs under groupLock, which keeps calls on one controller from overlapping.
  // Other group calls that need the lock wait until the server answers or the call fails.
  return s ? s->getSourceType(type) : KV_INVALID_ID;
}

int32_t ArchiveServerControllerGroup::getStream(int32_t sourceId, int32_t& stream) {
  JAutoLock hold(groupLock);
  ArchiveServerController* s = source(sourceId);
  return s ? s->getStreamPointer(stream) : KV_INVALID_ID;
}

int32_t ArchiveServerControllerGroup::getStart(int32_t id, JTime& start) {
  JAutoLock hold(groupLock);
  // The id is tried as a source first, then as a span iterator. readSpan takes spanLock while
  // groupLock is held, so no code may take the two in the opposite order.
  if (ArchiveServerController* s = source(id)) return s->getSourceStart(start);
  return readSpan(id, [&](const TimeSpanIterator& it) { start = it.currentSpan().m_startDate; });
}

int32_t ArchiveServerControllerGroup::getEnd(int32_t id, JTime& end) {
  JAutoLock hold(groupLock);
  if (ArchiveServerController* s = source(id)) return s->getSourceEnd(end);
  return readSpan(id, [&](const TimeSpanIterator& it) { end = it.currentSpan().m_endDate; });
}

int32_t ArchiveServerControllerGroup::getFirstTimeSpan(int32_t sourceId, JTime start, JTime end) {
  TimeSpanMap spans;
  {
    JAutoLock hold(groupLock);
    ArchiveServerController* s = source(sourceId);
    if (!s) return KV_INVALID_ID;
    const int32_t result = s->getTimeSpans(start, end, spans);
    if (result != KV_NO_ERROR) return result;
  }
  // groupLock is already released, so the fetch never blocks readers of other iterators. A range
  // without spans still gets an id; reading it gives KV_NO_MORE_TIME_SPANS.
  const int32_t id = reserveTimeLineId();
  JAutoLock hold(spanLock);
  spanIterators[id] = std::make_unique<TimeSpanIterator>(spans);
  return id;
}

template <class Read>
int32_t ArchiveServerControllerGroup::readSpan(int32_t spanId, Read read) {
  JAutoLock hold(spanLock);
  const auto found = spanIterators.find(spanId);
  if (found == spanIterators.end()) return KV_INVALID_ID;
  if (found->second->atEnd()) return KV_NO_MORE_TIME_SPANS;
  // The comma runs the reader and then yields KV_NO_ERROR. The reader runs under spanLock and
  // should copy what it needs, because another thread may advance or erase the iterator once the
  // lock is gone.
  return read(*found->second), KV_NO_ERROR;
}

int32_t ArchiveServerControllerGroup::isProtected(int32_t spanId, bool& isProtected) {
  return readSpan(spanId, [&](const TimeSpanIterator& it) { isProtected = it.currentAttributes().m_bProtected; });
}

int32_t ArchiveServerControllerGroup::isHighlighted(int32_t spanId, bool& isHighlighted) {
  return readSpan(spanId, [&](const TimeSpanIterator& it) { isHighlighted = it.currentAttributes().m_bHighlighted; });
}

int32_t ArchiveServerControllerGroup::getNumberOfAlarms(int32_t spanId, int32_t& count) {
  return readSpan(spanId, [&](const TimeSpanIterator& it) {
    count = static_cast<int32_t>(it.currentAttributes().m_vecAlarmNames.size());
  });
}

int32_t ArchiveServerControllerGroup::getAlarmName(int32_t spanId, int32_t alarmIndex, std::string& name) {
  // Carries the index check out of the reader, which cannot return a code. With two names, index 2
  // or -1 gives KV_INVALID_PARAMETER, but an unknown or finished span keeps the code from
  // readSpan.
  bool inRange = false;
  const int32_t result = readSpan(spanId, [&](const TimeSpanIterator& it) {
    const std::vector<std::string>& names = it.currentAttributes().m_vecAlarmNames;
    inRange = alarmIndex >= 0 && static_cast<size_t>(alarmIndex) < names.size();
    if (inRange) name = names[static_cast<size_t>(alarmIndex)];
  });
  return result == KV_NO_ERROR && !inRange ? KV_INVALID_PARAMETER : result;
}

int32_t ArchiveServerControllerGroup::getNextTimeSpan(int32_t spanId) {
  JAutoLock hold(spanLock);
  const auto found = spanIterators.find(spanId);
  if (found == spanIterators.end()) return KV_INVALID_ID;
  found->second->advance();
  if (!found->second->atEnd()) return KV_NO_ERROR;
  // Reaching the end frees the iterator, so the end is reported once and a further call with the
  // same id gives KV_INVALID_ID.
  spanIterators.erase(found);
  return KV_NO_MORE_TIME_SPANS;
}

int32_t ArchiveServerControllerGroup::getMinStart(JTime& minStart) {
  JAutoLock hold(groupLock);
  // Starts at the maximum so that any earlier start replaces it. Without sources the result is
  // JTime::kMax together with KV_NO_ERROR. One failing source ends the search and leaves minStart
  // unwritten.
  JTime smallest = JTime::kMax;
  for (const auto& [id, s] : sources) {
    JTime start;
    const int32_t result = s->getSourceStart(start);
    if (result != KV_NO_ERROR) return result;
    if (start.value < smallest.value) smallest = start;
  }
  minStart = smallest;
  return KV_NO_ERROR;
}

int32_t ArchiveServerControllerGroup::getMaxEnd(JTime& maxEnd) {
  JAutoLock hold(groupLock);
  // The mirror of getMinStart: it starts from a default JTime, which is also the result when there
  // are no sources.
  JTime largest;
  for (const auto& [id, s] : sources) {
    JTime end;
    const int32_t result = s->getSourceEnd(end);
    if (result != KV_NO_ERROR) return result;
    if (end.value > largest.value) largest = end;
  }
  maxEnd = largest;
  return KV_NO_ERROR;
}

// Call with groupLock held, after the map has its final content, since the player list is taken
// from it here.
void ArchiveServerControllerGroup::rebuildSynchroniser() {
  std::vector<IMultiFilePlayer*> players;
  for (const auto& [id, s] : sources) players.push_back(s->getPlayer());
  // State and position are read before the reset destroys the old synchroniser, which happens
  // before the new one takes over the players. Only running playback is carried over; a paused
  // position is not.
  const bool playing = synchroniser && !synchroniser->isPaused();
  const JTime position = playing ? synchroniser->getPosition() : JTime();
  synchroniser.reset();
  synchroniser = std::make_unique<MultiMFPSynchronizer>(players, this);
  if (!playing) return;
  // The position and the sync mode are restored before play, so playback resumes where it stood
  // and not from the new synchroniser's initial state.
  synchroniser->seek(position);
  jumpIntoMarkers();
  synchroniser->setSyncPlayback(syncPlayback);
  synchroniser->play();
  armMarkerWatch();
}
