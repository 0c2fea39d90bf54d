// ArchiveServerControllerGroup.h - the model and playback engine behind the time-line control:
// the archived sources on the time line, their span iterations, the markers and the one
// synchroniser that plays every source in step.
//
// A source is one (storage manager host, source name, frame rate), served by an archive server
// that the storage manager at host:port creates on request and closes when the source goes; the
// group keeps one storage manager client per host:port for that. Marker events from the
// synchroniser's timer thread are queued to the group's own thread, which moves playback to the
// other marker (and, with loop playback, plays on) and then tells the notifier. The synchroniser
// is rebuilt whenever the sources change; the first rebuild ends the -3 answers.
//
// Thread safety: as ArchiveServerCtrlGroupInterface states; getStream is a reading operation.
// The group lock (re-entrant) guards the sources, the storage manager clients and the synchroniser
// pointer, and is held by the queue thread while it handles a marker; the span lock guards the
// iterations; the marker lock is held while a marker watch is armed. The workers of
// addQueryResults take the group lock only to look a source up and to store one.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "controls/ArchiveServerCtrl/internal/ArchiveServerCtrlGroupInterface.h"
#include "controls/ArchiveServerCtrl/internal/ArchiveServerManagers.h"
#include "controls/ArchiveServerCtrl/internal/MultiMFPSynchronizerNotifier.h"
#include "kvapi/kvutils/core/JMutex.h"
#include "kvapi/kvutils/jthread/JThreadedQueue.h"

class AddQueryTimeSpansThread;
class ArchiveServerController;
class ArchiveServerControllerGroupNotifier;
class MultiMFPSynchronizer;
class TimeSpanIterator;

// A marker reached by the synchroniser: kind 0 the right marker playing forward, 1 the left
// marker playing backward.
struct ASCGPauseNotification {
  int32_t kind = 0;
  JTime time;
};

class ArchiveServerControllerGroup : public ArchiveServerCtrlGroupInterface,
                                     public MultiMFPSynchronizerNotifier,
                                     public JThreadedQueue<ASCGPauseNotification> {
 public:
  // Starts the queue thread (at most 1000 pending notifications). `notifier` may be null.
  explicit ArchiveServerControllerGroup(ArchiveServerControllerGroupNotifier* notifier);
  // Stops the queue thread (dropping what is queued), closes every source's archive server.
  ~ArchiveServerControllerGroup() override;
  ArchiveServerControllerGroup(const ArchiveServerControllerGroup&) = delete;
  ArchiveServerControllerGroup& operator=(const ArchiveServerControllerGroup&) = delete;

  std::string timeToText(JTime time) override;
  JTime textToTime(const std::string& text) override;
  int32_t getNumberOfSources() override;
  int32_t getSourceId(int32_t index) override;
  int32_t addQueryResults(const std::string& host, int32_t port, int32_t timeoutMs,
                          const StorageSearchResultSet* resultSet) override;
  int32_t addQueryTimeSpan(const std::string& host, int32_t port, int32_t timeoutMs, const std::string& sourceName,
                           int32_t fps, JTime start, JTime end) override;
  int32_t removeQueryTimeSpan(int32_t sourceId, int32_t timeoutMs, JTime start, JTime end) override;
  int32_t getHost(int32_t sourceId, std::string& host) override;
  int32_t getPort(int32_t sourceId) override;
  int32_t getName(int32_t sourceId, std::string& name) override;
  int32_t getFPS(int32_t sourceId, int32_t& fps) override;
  int32_t getType(int32_t sourceId, int32_t& type) override;
  int32_t getStart(int32_t id, JTime& start) override;
  int32_t getEnd(int32_t id, JTime& end) override;
  int32_t getFirstTimeSpan(int32_t sourceId, JTime start, JTime end) override;
  int32_t isProtected(int32_t spanId, bool& isProtected) override;
  int32_t isHighlighted(int32_t spanId, bool& isHighlighted) override;
  int32_t getNumberOfAlarms(int32_t spanId, int32_t& count) override;
  int32_t getAlarmName(int32_t spanId, int32_t alarmIndex, std::string& name) override;
  int32_t getNextTimeSpan(int32_t spanId) override;
  int32_t setLatency(int32_t milliseconds) override;
  int32_t play(bool resume) override;
  int32_t pause() override;
  int32_t step() override;
  int32_t seek(JTime position) override;
  int32_t getPosition(JTime& position) override;
  int32_t isPaused(bool& paused) override;
  int32_t setPlayRate(int32_t numerator, int32_t denominator) override;
  int32_t getPlayRate(int32_t& numerator, int32_t& denominator) override;
  int32_t getMinStart(JTime& minStart) override;
  int32_t getMaxEnd(JTime& maxEnd) override;
  JTime getLeftMarker() override;
  void setLeftMarker(JTime marker, bool apply) override;
  JTime getRightMarker() override;
  void setRightMarker(JTime marker, bool apply) override;
  void setMarkers(JTime left, JTime right, bool apply) override;
  JTime getCurrentPosition() override;
  bool setSyncPlayback(bool on) override;
  bool getSyncPlayback() override;
  bool setLoopPlayback(bool on) override;
  bool getLoopPlayback() override;

  // The source's stream handle from its archive server, or -2 for an unknown id.
  int32_t getStream(int32_t sourceId, int32_t& stream);

  // Queues the marker for the group's thread and returns.
  void markerReached(int kind, JTime time) override;

 protected:
  void process(const ASCGPauseNotification& notification, const JTime& time) override;

 private:
  friend class AddQueryTimeSpansThread;

  using Sources = std::map<int32_t, std::unique_ptr<ArchiveServerController>>;

  // The first source, in id order, of (host, name, fps); null when none. Takes the group lock.
  ArchiveServerController* findSource(const std::string& host, const std::string& name, int32_t fps);
  // Stores `source` under `id`. Takes the group lock.
  void storeSource(int32_t id, std::unique_ptr<ArchiveServerController> source);
  // Deletes the storage manager client of host:port unless a remaining source has that host.
  // REQUIRES: the group lock is held.
  void releaseManagerClient(const std::string& host, int32_t port);
  // REQUIRES: the group lock is held.
  void rebuildSynchroniser();
  void armMarkerWatch();
  bool jumpIntoMarkers();
  void applyMarkers();
  // The source of `id` or null. REQUIRES: the group lock is held.
  ArchiveServerController* source(int32_t id);
  // Runs `read` on the current span of the iteration `spanId`: -2 unknown, -5 at the end.
  template <class Read>
  int32_t readSpan(int32_t spanId, Read read);

  JMutex groupLock;
  std::unique_ptr<MultiMFPSynchronizer> synchroniser;
  Sources sources;
  ArchiveServerManagers managers;
  JMutex spanLock;
  std::map<int32_t, std::unique_ptr<TimeSpanIterator>> spanIterators;
  JTime leftMarker;
  JTime rightMarker;
  bool syncPlayback = false;
  bool loopPlayback = false;
  ArchiveServerControllerGroupNotifier* notifier;
  JMutex markerLock;
};
