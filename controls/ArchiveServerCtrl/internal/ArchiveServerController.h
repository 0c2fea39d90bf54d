// ArchiveServerController.h - the time line's client of one archive server, which serves one
// source at one frame rate.
//
// One RPC connection, owned by the source's multi-file player client, carries the queries below
// and the playback commands. The controller also holds the spans that the host added for this
// source (query hits); getTimeSpans cuts the archived spans at them and marks the pieces inside
// them highlighted.
//
// Results: 0, or KV_RPC_CALL_ERROR (-4) for an unconnected client, a failed call, a "FAILED"
// answer or an answer that lacks its value or cannot be read; an out value is left as it was on
// failure. Nothing is retried here; the client reconnects by itself.
//
// Thread safety: none of its own; the group serialises the calls on one controller. The player
// may be driven from other threads (MultiFilePlayerController.h).
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>

#include "controls/ArchiveServerCtrl/internal/TimeSpanType.h"
#include "kvapi/kvarchiveutils/TimeSpan.h"
#include "kvapi/kvutils/jtime/JTime.h"

class IMultiFilePlayer;
class MultiFilePlayerController;

class ArchiveServerController {
 public:
  // Connects to host:archivePort (retrying by itself). Raises JGenericError<int, 0>* with code -4
  // when the client cannot be created.
  ArchiveServerController(const std::string& host, int32_t managerPort, int32_t archivePort,
                          const std::string& sourceName, int32_t fps);
  ~ArchiveServerController();
  ArchiveServerController(const ArchiveServerController&) = delete;
  ArchiveServerController& operator=(const ArchiveServerController&) = delete;

  const std::string& getHost() const { return host; }
  int32_t getManagerPort() const { return managerPort; }
  int32_t getArchivePort() const { return archivePort; }
  const std::string& getSourceName() const { return sourceName; }
  int32_t getFPS() const { return fps; }
  int32_t getTimeOut() const { return timeoutMs; }
  void setTimeOut(int32_t milliseconds) { timeoutMs = milliseconds; }

  // Adds [start, end] unless it overlaps an added span.
  void addTimeSpan(const JTime& start, const JTime& end);
  // Removes every added span that [start, end] overlaps.
  void removeTimeSpan(const JTime& start, const JTime& end);
  // The number of added spans.
  size_t hasTimeSpans() const { return addedSpans.size(); }

  IMultiFilePlayer* getPlayer();

  int32_t getSourceType(int32_t& type);
  int32_t getSourceStart(JTime& start);
  int32_t getSourceEnd(JTime& end);
  // The archived spans of [start, end], each cut at the added spans: a piece keeps the alarm
  // names and protection of its span and is highlighted when an added span overlaps it. `spans`
  // is emptied first and stays empty on failure.
  int32_t getTimeSpans(const JTime& start, const JTime& end, TimeSpanMap& spans);
  int32_t getStreamPointer(int32_t& stream);

 private:
  template <class Value, class Query>
  int32_t query(Value& out, Query ask);

  std::string host;
  int32_t managerPort;
  int32_t archivePort;
  int32_t timeoutMs = 2000;
  std::string sourceName;
  int32_t fps;
  std::set<TimeSpan> addedSpans;
  std::unique_ptr<MultiFilePlayerController> player;
};
