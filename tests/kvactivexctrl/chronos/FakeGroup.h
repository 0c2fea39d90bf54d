// FakeGroup.h - an archive server group in memory for the time-line tests: sources with spans,
// markers, a play position and a rate, each call answering what the test set. Marker setters are
// recorded in order.
#pragma once

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "controls/ArchiveServerCtrl/internal/ArchiveServerCtrlGroupInterface.h"
#include "controls/ArchiveServerCtrl/internal/ChronosErrors.h"

// Tests fill the source list and the public fields, then hand the group to the code under test,
// which reads it through the interface. A source is addressed by 100 plus its index.
// getFirstTimeSpan turns that into a span id, and the span getters and getNextTimeSpan work on
// this id until the walk runs out of spans. The mutex guards the open walks and the id counter but
// not changes a test makes to the sources, so those must be set up before another thread reads
// them.
struct FakeSpan {
  // Raw 64-bit time values, which getStart and getEnd wrap in a JTime.
  uint64_t start, end;
  bool isProtected = false;
  bool highlighted = false;
  std::vector<std::string> alarms;
};

struct FakeSource {
  std::string name;
  int32_t type = 1;
  int32_t fps = 2500;
  std::vector<FakeSpan> spans;
  int32_t failingSpan = -1;  // index of the span whose getEnd fails; -1 none
  bool nameFails = false;
};

// One setMarkers call, holding both markers as they stood after it: setLeftMarker alone still
// records the unchanged right marker.
struct MarkerCall {
  uint64_t left, right;
  bool apply;
};

class FakeGroup : public ArchiveServerCtrlGroupInterface {
 public:
  std::vector<FakeSource> sources;  // source i has id 100 + i
  JTime left, right, position;
  int32_t numerator = 1, denominator = 1;
  bool paused = false;
  // A value other than 0 makes getPosition return it and leave the caller's time untouched;
  // getCurrentPosition goes on answering.
  int32_t positionResult = KV_NO_ERROR;
  std::vector<MarkerCall> markerCalls;

  std::string timeToText(JTime) override { return {}; }
  JTime textToTime(const std::string&) override { return {}; }
  int32_t getNumberOfSources() override { return static_cast<int32_t>(sources.size()); }
  // With two sources, index 0 gives 100 and 1 gives 101, while 2 or a negative index gives
  // KV_INVALID_PARAMETER.
  int32_t getSourceId(int32_t index) override {
    return index >= 0 && index < getNumberOfSources() ? 100 + index : KV_INVALID_PARAMETER;
  }
  int32_t addQueryResults(const std::string&, int32_t, int32_t, const StorageSearchResultSet*) override { return 0; }
  int32_t addQueryTimeSpan(const std::string&, int32_t, int32_t, const std::string&, int32_t, JTime, JTime) override {
    return 0;
  }
  int32_t removeQueryTimeSpan(int32_t, int32_t, JTime, JTime) override { return 0; }
  int32_t getHost(int32_t, std::string&) override { return 0; }
  int32_t getPort(int32_t) override { return 0; }
  int32_t getName(int32_t id, std::string& name) override {
    const FakeSource* s = source(id);
    if (s == nullptr || s->nameFails) return KV_INVALID_ID;
    name = s->name;
    return 0;
  }
  int32_t getFPS(int32_t id, int32_t& fps) override {
    if (source(id) == nullptr) return KV_INVALID_ID;
    fps = source(id)->fps;
    return 0;
  }
  int32_t getType(int32_t id, int32_t& type) override {
    if (source(id) == nullptr) return KV_INVALID_ID;
    type = source(id)->type;
    return 0;
  }
  int32_t getStart(int32_t id, JTime& t) override {
    const FakeSpan* s = span(id);
    if (s == nullptr) return KV_INVALID_ID;
    t = JTime(s->start);
    return 0;
  }
  // Looks the walk up itself rather than through span(), because it needs the span's index to
  // compare with failingSpan. With failingSpan 1, getStart still answers for the second span while
  // getEnd returns KV_RPC_CALL_ERROR.
  int32_t getEnd(int32_t id, JTime& t) override {
    std::lock_guard hold(mutex);
    auto it = iterators.find(id);
    if (it == iterators.end()) return KV_INVALID_ID;
    const FakeSource& s = sources[it->second.first];
    if (it->second.second == s.failingSpan) return KV_RPC_CALL_ERROR;
    t = JTime(s.spans[it->second.second].end);
    return 0;
  }
  // Ignores the two times, so a walk covers the source from its first span to its last. An empty
  // source is answered before an id is spent. Two walks over one source get different ids and
  // advance independently.
  int32_t getFirstTimeSpan(int32_t id, JTime, JTime) override {
    if (source(id) == nullptr) return KV_INVALID_ID;
    if (source(id)->spans.empty()) return KV_NO_MORE_TIME_SPANS;
    std::lock_guard hold(mutex);
    const int32_t spanId = nextId++;
    iterators[spanId] = {id - 100, 0};
    return spanId;
  }
  int32_t isProtected(int32_t id, bool& value) override {
    if (span(id) == nullptr) return KV_INVALID_ID;
    value = span(id)->isProtected;
    return 0;
  }
  int32_t isHighlighted(int32_t id, bool& value) override {
    if (span(id) == nullptr) return KV_INVALID_ID;
    value = span(id)->highlighted;
    return 0;
  }
  int32_t getNumberOfAlarms(int32_t id, int32_t& count) override {
    if (span(id) == nullptr) return KV_INVALID_ID;
    count = static_cast<int32_t>(span(id)->alarms.size());
    return 0;
  }
  int32_t getAlarmName(int32_t id, int32_t k, std::string& name) override {
    if (span(id) == nullptr) return KV_INVALID_ID;
    // A k outside the list throws std::out_of_range instead of giving a code, so callers must stay
    // below getNumberOfAlarms.
    name = span(id)->alarms.at(k);
    return 0;
  }
  int32_t getNextTimeSpan(int32_t id) override {
    std::lock_guard hold(mutex);
    auto it = iterators.find(id);
    if (it == iterators.end()) return KV_INVALID_ID;
    // The id stays the same while its walk moves on. With two spans, the first call steps to index
    // 1 and returns 0; the second reaches 2, erases the walk and returns KV_NO_MORE_TIME_SPANS.
    // From then on the id is invalid.
    if (++it->second.second < static_cast<int32_t>(sources[it->second.first].spans.size())) return 0;
    iterators.erase(it);
    return KV_NO_MORE_TIME_SPANS;
  }
  int32_t setLatency(int32_t) override { return 0; }
  int32_t play(bool) override { return 0; }
  int32_t pause() override { return 0; }
  int32_t step() override { return 0; }
  int32_t seek(JTime t) override {
    position = t;
    return 0;
  }
  int32_t getPosition(JTime& p) override {
    if (positionResult == 0) p = position;
    return positionResult;
  }
  int32_t isPaused(bool& p) override {
    p = paused;
    return 0;
  }
  int32_t setPlayRate(int32_t n, int32_t d) override {
    numerator = n;
    denominator = d;
    return 0;
  }
  int32_t getPlayRate(int32_t& n, int32_t& d) override {
    n = numerator;
    d = denominator;
    return 0;
  }
  int32_t getMinStart(JTime&) override { return 0; }
  int32_t getMaxEnd(JTime&) override { return 0; }
  JTime getLeftMarker() override { return left; }
  void setLeftMarker(JTime t, bool apply) override { setMarkers(t, right, apply); }
  JTime getRightMarker() override { return right; }
  void setRightMarker(JTime t, bool apply) override { setMarkers(left, t, apply); }
  void setMarkers(JTime l, JTime r, bool apply) override {
    left = l;
    right = r;
    markerCalls.push_back({l.value, r.value, apply});
  }
  JTime getCurrentPosition() override { return position; }
  bool setSyncPlayback(bool on) override { return on; }
  bool getSyncPlayback() override { return false; }
  bool setLoopPlayback(bool on) override { return on; }
  bool getLoopPlayback() override { return false; }

 private:
  const FakeSource* source(int32_t id) const {
    const int32_t i = id - 100;
    return i >= 0 && i < static_cast<int32_t>(sources.size()) ? &sources[i] : nullptr;
  }
  // The pointer leads into the sources and is used after the lock is released, so it holds only
  // while those vectors are unchanged. The index is in range because a walk opens only on a source
  // with spans and is erased on passing the last.
  const FakeSpan* span(int32_t id) {
    std::lock_guard hold(mutex);
    auto it = iterators.find(id);
    return it == iterators.end() ? nullptr : &sources[it->second.first].spans[it->second.second];
  }

  std::mutex mutex;
  // Not reset, so the id of a finished walk is not given out again. Starting at 1000 keeps span
  // ids apart from source ids for up to 900 sources.
  int32_t nextId = 1000;
  std::map<int32_t, std::pair<int32_t, int32_t>> iterators;  // span id -> (source index, span index)
};
