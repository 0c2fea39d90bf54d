// KVMMEventsWatcherRegistry.cpp - the cycle configured for an event on a channel, or a channel's
// default cycle, read from the service's registry root.
#include <cstring>
#include <string>

#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/base/JLog.h"
#include "kvapi/kvutils/base/JSystemRegistryKey.h"
#include "surveillance/KVService/Common/TextField.h"
#include "surveillance/KVService/KVMonitorManager/KVMMEventsWatcher.h"
#include "surveillance/KVService/SecurityProvider/Video/SharedCam.h"

namespace {

constexpr int kShortTextBytes = 256;
constexpr int32_t kPluginTimeoutMs = 5000;
// Lies outside the codes protocolOf returns for known names (1, 2 and 4), so it can mark an
// unknown one.
constexpr int32_t kNoProtocol = -1;

// The comparison is exact, unlike that of "SourceType": "udp" gives kNoProtocol.
int32_t protocolOf(const std::string& text) {
  if (text == "UDP") return 1;
  if (text == "IPM") return 4;
  if (text == "SVC" || text == "SVU") return 2;
  return kNoProtocol;
}

// Returns a string object, not the buffer pointer, because the buffer ends with this call.
std::string shortText(const JSystemRegistryKey& key, const char* name) {
  char text[kShortTextBytes];
  return key.getStringBuffer(name, text, sizeof text);
}

// The call's result is ignored and the value starts at 0, a priority that loadEvents raises to 1
// for event cycles.
uint32_t priorityOf(const JSystemRegistryKey& key) {
  uint32_t priority = 0;
  key.getDWORD("Priority", &priority);
  return priority;
}

// The plug-in's stream as a dynamic-OSD source; the values are read in order until one is
// missing, and the threshold is 0 then.
KVMMSource pluginSource(const JSystemRegistryKey& key) {
  SharedCam::CameraDesc desc;
  desc.setType(SharedCam::kNetwork);
  desc.setTimeout(kPluginTimeoutMs);
  int32_t threshold = 0;
  // What was set before a missing value stays: with a host and port but no "PluginProtocol", the
  // descriptor keeps both, and the threshold is not read and remains 0.
  try {
    desc.setHost(key.getString("PluginHost").c_str());
    desc.setPort(static_cast<int32_t>(key.getDWORD("PluginPort")));
    const int32_t protocol = protocolOf(key.getString("PluginProtocol"));
    // An unknown protocol name leaves the descriptor's own protocol in place instead of failing
    // the stream.
    if (protocol != kNoProtocol) desc.setProto(protocol);
    threshold = static_cast<int32_t>(key.getDWORD("PluginPriorityThreshold"));
  } catch (JError* error) {
    logCatch(error, __FILE__, __LINE__);
    threshold = 0;
  }
  KVMMSource source;
  // A descriptor that is refused gives a cleared source, so readPluginCycle can still show the
  // main source without the plug-in's stream.
  try {
    source.setFromDesc(desc, KVMMSource::kNoLimit, 0, threshold);
  } catch (JError* error) {
    logCatch(error, __FILE__, __LINE__);
    source.clear();
  }
  return source;
}

// A stored cycle: "CycleId" loaded by name, with "Priority".
void readStoredCycle(const JSystemRegistryKey& key, bool isDefault, KVMMCycle& cycle) {
  const std::string cycleId = shortText(key, "CycleId");
  // A failed load may have changed the cycle, so it is set back to the no-cycle, which loadEvents
  // leaves out.
  if (!cycle.loadFromRegistry(cycleId.c_str(), isDefault)) {
    cycle.assign(KVMMCycle::noCycle());
    return;
  }
  cycle.setPriority(priorityOf(key));
}

// A plug-in cycle: one item, the registered source "SourceId" with the plug-in's stream over it.
void readPluginCycle(const JSystemRegistryKey& key, KVMMCycle& cycle) {
  const KVMMSource dynamicOsd = pluginSource(key);
  KVMMSource mainSource;
  // These reads stand outside the try below: an error passes to readEventCycle, which logs it and
  // returns the cycle still without an item.
  mainSource.setFromId(static_cast<int32_t>(key.getDWORD("SourceId")), key.getDWORD("DisplayMs"), 0, 0);
  // An unresolved source leaves the cycle as it came in, the no-cycle, so the event shows nothing
  // on this channel.
  if (!mainSource.resolve()) return;
  uint32_t priority = 0;
  // An error here is logged and the cycle goes on with priority 0; a failed addItem also skips
  // reading "Priority".
  try {
    cycle.addItem(mainSource, KVMMSource(), dynamicOsd);
    priority = priorityOf(key);
  } catch (JError* error) {
    logCatch(error, __FILE__, __LINE__);
    priority = 0;
  }
  cycle.setPriority(priority);
}

}  // namespace

KVMMCycle KVMMEventsWatcher::readEventCycle(const std::string& root, const char* eventName, bool isDefault) {
  // Starting from the no-cycle lets the early return and the catch hand back a valid value without
  // further steps.
  KVMMCycle cycle(KVMMCycle::noCycle());
  try {
    const std::string path = root + "\\Events\\" + (eventName != nullptr ? eventName : "");
    JSystemRegistryKey key;
    if (!key.open(HKEY_LOCAL_MACHINE, path.c_str(), KEY_ALL_ACCESS, true))
      throw new JTextError(__FILE__, __LINE__, "no event key '%s'", path.c_str());
    const std::string type = shortText(key, "SourceType");
    if (type.empty()) return cycle;
    if (sameTextIgnoringCase(type.c_str(), "cycle"))
      readStoredCycle(key, isDefault, cycle);
    else
      readPluginCycle(key, cycle);
    // An empty cycle has nothing to time, and a default cycle gets no remaining time here.
    if (cycle.itemCount() != 0 && !isDefault) {
      // The preset applies when the value is missing: with "DisplayMs" 5000 and no "DisplayTime",
      // the cycle gets 5000 ms. The test is exact, so "finite" sets no remaining time.
      std::string displayTime = "FINITE";
      key.getString("DisplayTime", displayTime);
      uint32_t displayMs = 0;
      if (displayTime == "FINITE" && key.getDWORD("DisplayMs", &displayMs)) cycle.setRemainingMs(displayMs);
    }
  } catch (JError* error) {
    logCatch(error, __FILE__, __LINE__);
  }
  return cycle;
}
