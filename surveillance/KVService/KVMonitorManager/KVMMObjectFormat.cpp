// KVMMObjectFormat.cpp - the video standard names of the registry and a channel's standard read
// again from its key.
#include <string>

#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/base/JLog.h"
#include "kvapi/kvutils/base/JSystemRegistryKey.h"
#include "surveillance/KVService/Common/TextField.h"
#include "surveillance/KVService/KVMonitorManager/KVMMChannelManager.h"
#include "surveillance/KVService/KVMonitorManager/KVMMEventsWatcher.h"
#include "surveillance/KVService/KVMonitorManager/KVMMObject.h"

namespace {

constexpr int kFormatBytes = 256;

}  // namespace

// The codes are in hexadecimal while the default in the header is decimal: 0x1206 is 4614, so
// PAL_BGHI is the default standard. The size is fixed at 12 in the class, so a new name needs both
// places changed.
const KVMMObject::VideoStandard KVMMObject::kVideoStandards[12] = {
    {"PAL_BGHI", 0x1206},    {"PAL_M", 0x2208},   {"PAL_N", 0x1207},   {"PAL_443", 0x2209},
    {"NTSC_M", 0x2100},      {"NTSC_N", 0x1101},  {"NTSC_JP", 0x2103}, {"NTSC_443", 0x2102},
    {"NTSC_50_443", 0x1104}, {"SECAM_L", 0x130C}, {"BW_50", 0x120B},   {"BW_60", 0x2105},
};

// Writes the code only on a match; for null or an unknown name the caller's variable keeps its
// value.
bool KVMMObject::videoStandardCode(const char* name, int32_t& code) {
  if (name == nullptr) return false;
  for (const VideoStandard& standard : kVideoStandards) {
    if (sameTextIgnoringCase(name, standard.name)) {
      code = standard.code;
      return true;
    }
  }
  return false;
}

void KVMMObject::setChannelFormat(const char* name) {
  const auto channel = channelMap.find(name != nullptr ? name : "");
  if (channel == channelMap.end()) return;
  // Deleted before the format changes, so no event cycle is posted to this channel in the middle
  // of the change.
  eventsWatcher.reset();
  KVMMChannelManager* manager = channel->second;
  try {
    const std::string path = registryRoot + "\\" + channel->first;
    JSystemRegistryKey key;
    if (!key.open(HKEY_LOCAL_MACHINE, path.c_str(), KEY_ALL_ACCESS, true))
      throw new JTextError(__FILE__, __LINE__, "no channel key '%s'", path.c_str());
    char format[kFormatBytes];
    int32_t code = 0;
    // "ntsc_m" sets 0x2100, while an unknown text makes the lookup false and leaves the manager's
    // standard alone. A missing value does not get this far: it ends in the catch, which sets the
    // default.
    if (videoStandardCode(key.getStringBuffer("Format", format, sizeof format), code)) manager->setVideoFormat(code);
  } catch (JError* error) {
    logCatch(error, __FILE__, __LINE__);
    manager->setVideoFormat(kDefaultVideoStandard);
  }
  // Posted on the error path too, since the catch also sets a standard. It precedes the restart,
  // so the REHASH is posted before a cycle from the new watcher can be.
  manager->postMessage(new SchedulerMessage(SchedulerMessage::REHASH, 0));
  restartWatcher();
}
