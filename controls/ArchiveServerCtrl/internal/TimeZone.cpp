/*
 * Keeps the process's current zone name in one locked state and turns a named record of packed
 * zone data into the local-time rules. The setters store the requested name and pass the data,
 * mapped from a file or given in memory, to applyZone, which has buildZoneImage make an image and
 * hands it to LocalZone::set. toLocalText uses neither the state nor its lock.
 */
#include "controls/ArchiveServerCtrl/internal/TimeZone.h"

#include <memory>
#include <vector>

#include "controls/ArchiveServerCtrl/internal/ZoneImage.h"
#include "kvapi/kvutils/base/FileViews.h"
#include "kvapi/kvutils/base/JFileSocket.h"
#include "kvapi/kvutils/base/JLog.h"
#include "kvapi/kvutils/core/JMutex.h"
#include "kvapi/kvutils/core/TextFormat.h"
#include "kvapi/kvutils/jtime/JSplitTime.h"
#include "kvapi/kvutils/jtime/LocalZone.h"

namespace {

constexpr const char* kUtcZone = "Etc/UTC";

struct ZoneState {
  JMutex lock;
  std::string name;
  bool read = false;  // the zone file was read for the current name
};

ZoneState& zoneState() {
  static ZoneState state;
  return state;
}

void logLine(int level, const JTraceableObject* traceId, const char* format, const std::string& name) {
  std::string text;
  formatString(text, format, name.c_str());
  log(level, text.c_str(), __FILE__, __LINE__, nullptr, traceId);
}

// Builds the image of the current name, falling back to "Etc/UTC", and applies it.
// REQUIRES: the zone lock is held.
void applyZone(ZoneState& state, const uint8_t* data, size_t length, const JTraceableObject* traceId) {
  std::vector<uint8_t> image;
  if (!buildZoneImage(data, length, state.name, image)) {
    logLine(11, traceId, "Local time zone information not found for '%s'. Will use UTC as local time.", state.name);
    // When "Etc/UTC" itself is the missing name, a second search of the same data would fail the
    // same way, so it is skipped.
    if (state.name != kUtcZone) {
      state.name = kUtcZone;
      buildZoneImage(data, length, state.name, image);
    }
  }
  // A failed build leaves the image untouched, so it is empty here only when the fallback failed
  // too.
  if (image.empty()) return;
  LocalZone::set(state.name, image.data(), image.size());
  logLine(8, traceId, "Local time set to '%s'.", state.name);
}

// Unmaps a view when the read ends, however it ends.
struct ViewRelease {
  void operator()(const void* view) const { unmapFile(const_cast<void*>(view), 0); }
};

}  // namespace

std::string getTimeZone() {
  ZoneState& state = zoneState();
  JAutoLock guard(state.lock);
  return state.name;
}

void setTimeZoneFromFile(const std::string& name, const std::string& path, const JTraceableObject* traceId) {
  ZoneState& state = zoneState();
  JAutoLock guard(state.lock);
  // The name compared is the one left by the fallback. If a missing zone was asked for, the state
  // holds "Etc/UTC": asking for that zone again reads the file again, while asking for "Etc/UTC"
  // returns here.
  if (name == state.name && state.read) return;
  state.name = name;
  // Cleared before the file is opened, so that an exception below leaves the same name free to be
  // tried again.
  state.read = false;
  JFileSocket file(path.c_str(), 0, true);
  uint64_t size = 0;
  file.getFileInfo(nullptr, &size, nullptr, nullptr, nullptr);
  // Windows cannot map an empty file, so null data is passed instead, which counts as a name not
  // found.
  if (size == 0) {
    applyZone(state, nullptr, 0, traceId);
  } else {
    std::unique_ptr<const void, ViewRelease> view(file.mapFile(0, size, false));
    applyZone(state, static_cast<const uint8_t*>(view.get()), static_cast<size_t>(size), traceId);
  }
  // Reached also when the name was not in the file: the flag records a completed read, not a
  // match.
  state.read = true;
}

void setTimeZone(const std::string& name, const JTraceableObject* traceId) {
  setTimeZoneFromFile(name, "zoneinfo.pak", traceId);
}

void setTimeZoneFromMemory(const std::string& name, const uint8_t* data, size_t length,
                           const JTraceableObject* traceId) {
  ZoneState& state = zoneState();
  JAutoLock guard(state.lock);
  if (name == state.name && state.read) return;
  state.name = name;
  applyZone(state, data, length, traceId);
  state.read = true;
}

bool toLocalText(const JTime& time, std::string& out) {
  out.clear();
  if (!time.isValid()) return false;
  // The precisions pad with zeros: 3 July 2024, 9:05:07 and 1250 microseconds gives "07/03/2024
  // 09:05:07.001250".
  const JLocalSplitTime local(time);
  formatString(out, "%.2d/%.2d/%.4d %.2d:%.2d:%.2d.%.6d", local.month(), local.day(), local.year(), local.hour(),
               local.minute(), local.second(), local.microsecond());
  return true;
}
