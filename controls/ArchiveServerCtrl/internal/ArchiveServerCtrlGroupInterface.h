// ArchiveServerCtrlGroupInterface.h - the time-line control's view of its archive server group:
// sources, their time spans, markers and synchronised playback.
//
// Ids are positive ints from one process-wide counter shared by sources and span iterators, so no
// id is handed out twice. Results are CHRONOS_ERRORS (ChronosErrors.h): 0 on success, -1 an index
// out of range, -2 an unknown id (or a null result set), -3 a playback operation before the first
// source change, -4 a storage manager or archive server that could not be called, -5 past the last
// span, -6 an archive server that the storage manager refused to create. Out values are set only
// on success. Times are JTime (microseconds since 1601 UTC); frame rates are passed on as given.
//
// Thread safety: the reading operations (1 to 4, 8 to 20, 30 to 32, 34, 39, 41) may run on
// several threads at once, as the control's refresh workers call them; every other operation is
// called from the control's thread only.
#pragma once

#include <cstdint>
#include <string>

#include "kvapi/kvutils/jtime/JTime.h"

class StorageSearchResultSet;

class ArchiveServerCtrlGroupInterface {
 public:
  virtual ~ArchiveServerCtrlGroupInterface() = default;

  // The UTC text "MM/DD/YYYY hh:mm:ss.uuuuuuUTC"; empty for a time outside the valid range.
  virtual std::string timeToText(JTime time) = 0;
  // The time of a UTC text (month first); 0 when it does not parse.
  virtual JTime textToTime(const std::string& text) = 0;
  virtual int32_t getNumberOfSources() = 0;
  // The id of the index-th source in ascending id order; -1 out of range.
  virtual int32_t getSourceId(int32_t index) = 0;
  // Adds every item of `resultSet` (one source per name and frame rate, created through the
  // storage manager at host:port when new) and its span. The set is read in place, never
  // changed or freed; the caller keeps it alive for the call. Null: -2.
  virtual int32_t addQueryResults(const std::string& host, int32_t port, int32_t timeoutMs,
                                  const StorageSearchResultSet* resultSet) = 0;
  // The id of the source (host, name, fps), created when new; adds [start, end] unless start ==
  // end. A negative result is an error code.
  virtual int32_t addQueryTimeSpan(const std::string& host, int32_t port, int32_t timeoutMs,
                                   const std::string& sourceName, int32_t fps, JTime start, JTime end) = 0;
  // Removes the added spans that [start, end] overlaps; the source goes (its archive server
  // closed) when start == end or no added span remains.
  virtual int32_t removeQueryTimeSpan(int32_t sourceId, int32_t timeoutMs, JTime start, JTime end) = 0;
  virtual int32_t getHost(int32_t sourceId, std::string& host) = 0;
  // The archive server's TCP port, or -2.
  virtual int32_t getPort(int32_t sourceId) = 0;
  virtual int32_t getName(int32_t sourceId, std::string& name) = 0;
  virtual int32_t getFPS(int32_t sourceId, int32_t& fps) = 0;
  virtual int32_t getType(int32_t sourceId, int32_t& type) = 0;
  // `id` a source: its archive's first / last instant (from its server); a span id: the current
  // span's start / end (-5 when the iteration holds no span).
  virtual int32_t getStart(int32_t id, JTime& start) = 0;
  virtual int32_t getEnd(int32_t id, JTime& end) = 0;
  // Opens an iteration over the source's spans in [start, end]: a new span id standing on the
  // first span, or an error code.
  virtual int32_t getFirstTimeSpan(int32_t sourceId, JTime start, JTime end) = 0;
  // The current span's attributes; -5 when the iteration holds no span.
  virtual int32_t isProtected(int32_t spanId, bool& isProtected) = 0;
  virtual int32_t isHighlighted(int32_t spanId, bool& isHighlighted) = 0;
  virtual int32_t getNumberOfAlarms(int32_t spanId, int32_t& count) = 0;
  // -1 for an alarm index out of range.
  virtual int32_t getAlarmName(int32_t spanId, int32_t alarmIndex, std::string& name) = 0;
  // 0 on the next span; -5 past the last, after which the span id is forgotten (-2).
  virtual int32_t getNextTimeSpan(int32_t spanId) = 0;
  // Playback, each -3 before the first synchroniser exists.
  virtual int32_t setLatency(int32_t milliseconds) = 0;
  // Without resume: from the left marker (the right one playing backward); with resume: from the
  // current position, jumping into the markers.
  virtual int32_t play(bool resume) = 0;
  virtual int32_t pause() = 0;
  virtual int32_t step() = 0;
  virtual int32_t seek(JTime position) = 0;
  virtual int32_t getPosition(JTime& position) = 0;
  virtual int32_t isPaused(bool& paused) = 0;
  // A negative numerator plays backward. REQUIRES: denominator > 0.
  virtual int32_t setPlayRate(int32_t numerator, int32_t denominator) = 0;
  virtual int32_t getPlayRate(int32_t& numerator, int32_t& denominator) = 0;
  // The earliest source start (all ones without sources) / latest source end (0 without).
  virtual int32_t getMinStart(JTime& minStart) = 0;
  virtual int32_t getMaxEnd(JTime& maxEnd) = 0;
  // Markers bound playback; equal markers are off. `apply` restarts a running playback within
  // the new markers; while paused it changes nothing until the next play.
  virtual JTime getLeftMarker() = 0;
  virtual void setLeftMarker(JTime marker, bool apply) = 0;
  virtual JTime getRightMarker() = 0;
  virtual void setRightMarker(JTime marker, bool apply) = 0;
  virtual void setMarkers(JTime left, JTime right, bool apply) = 0;
  // The synchroniser's position; 0 before the first synchroniser exists.
  virtual JTime getCurrentPosition() = 0;
  // Scheduled starts (all players due at one instant) over plain starts; returns the value set.
  virtual bool setSyncPlayback(bool on) = 0;
  virtual bool getSyncPlayback() = 0;
  // Whether playback starts again at the other marker when it reaches one; returns the value set.
  virtual bool setLoopPlayback(bool on) = 0;
  virtual bool getLoopPlayback() = 0;
};
