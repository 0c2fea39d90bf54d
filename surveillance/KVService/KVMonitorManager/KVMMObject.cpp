// KVMMObject.cpp - the service's construction and destruction, the events watcher's rebuilding
// and the removal of a channel.
#include "surveillance/KVService/KVMonitorManager/KVMMObject.h"

#include <algorithm>

#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/base/WinsockStartup.h"
#include "surveillance/KVService/KVMonitorManager/KVMMChannelManager.h"
#include "surveillance/KVService/KVMonitorManager/KVMMChannelStatus.h"
#include "surveillance/KVService/KVMonitorManager/KVMMEventsWatcher.h"
#include "surveillance/KVService/KVMonitorManager/KVMMLogger.h"
#include "surveillance/KVService/KVMonitorManager/KVMMPresets.h"
#include "surveillance/KVService/KVMonitorManager/KVSource.h"

namespace {

// Starts at 0, so an empty list gives 0 and a negative number cannot lower the result; 2, 5 and 3
// give 5.
int32_t highestChannelNumber(const std::vector<KVMMObject::ChannelSettings>& channels) {
  int32_t highest = 0;
  for (const KVMMObject::ChannelSettings& channel : channels) highest = std::max(highest, channel.channelNumber);
  return highest;
}

}  // namespace

KVMMObject::KVMMObject(const char* root, JEventController* eventController,
                       const std::vector<ChannelSettings>& channels, const char* eventSource, uint32_t* traceMask)
    : JTraceableObject(traceMask, "KVMMObject"),
      log(std::make_unique<KVMMLogger>(eventSource)),
      eventController(eventController),
      registryRoot(root != nullptr ? root : "") {
  // The stored copy is passed on, not the parameter, because root may be null and the copy is then
  // an empty string.
  initPresets(registryRoot.c_str());
  KVSource::setSourcesRoot(registryRoot.c_str());
  initWinsock();
  // The table is sized before the first manager is built and follows the highest number, not the
  // count: channels 1 and 4 give four records.
  createChannelStatusTable(highestChannelNumber(channels));
  try {
    for (const ChannelSettings& channel : channels) {
      // Checked before the manager is built: a second assignment under the same name would
      // overwrite the first pointer and lose that manager.
      if (channelMap.count(channel.name) != 0)
        throw new JTextError(__FILE__, __LINE__, "channel '%s' is configured twice", channel.name.c_str());
      auto* manager =
          new KVMMChannelManager(log.get(), channel.name.c_str(), channel.channelNumber, channel.adminPort,
                                 channel.textScale, channel.noticeTransparency, channel.videoFormat,
                                 channel.fontName.c_str(), channel.restoreDefault, traceMask, channel.name.c_str());
      channelMap[channel.name] = manager;
    }
    // Comes after the loop because the watcher takes its own copy of the channel map and would
    // miss managers added later.
    restartWatcher();
  } catch (JError*) {
    eventsWatcher.reset();
    deleteChannels();
    destroyChannelStatusTable();
    cleanupWinsock();
    throw;
  }
}

KVMMObject::~KVMMObject() {
  // The watcher goes first because it holds pointers to the managers, and the logger goes last
  // because both were given its address and the final record still needs it.
  eventsWatcher.reset();
  deleteChannels();
  cleanupWinsock();
  log->logServiceStopped();
  log.reset();
}

// The map holds plain owning pointers. The watcher's copy holds the same ones, so callers delete
// the watcher first.
void KVMMObject::deleteChannels() {
  for (auto& [name, manager] : channelMap) delete manager;
  channelMap.clear();
}

void KVMMObject::restartWatcher() {
  // The explicit reset matters: assigning alone would build the new watcher while the old one was
  // still subscribed, and an event in between could be handled twice.
  eventsWatcher.reset();
  if (eventController != nullptr)
    eventsWatcher = std::make_unique<KVMMEventsWatcher>(eventController, registryRoot.c_str(), channelMap, log.get());
}

void KVMMObject::removeChannel(const char* name, bool restart) {
  const auto channel = channelMap.find(name != nullptr ? name : "");
  if (channel == channelMap.end()) return;
  // The watcher goes even when no restart is asked for; events then stay unhandled until
  // restartWatcher runs. This lets a caller remove several channels and rebuild once.
  eventsWatcher.reset();
  KVMMChannelManager* manager = channel->second;
  // Written before the delete because the record takes its port and board channel from the
  // manager.
  log->logChannelRemoved(channel->first.c_str(), manager->adminPort(),
                         static_cast<uint32_t>(manager->boardChannelNumber()));
  delete manager;
  channelMap.erase(channel);
  if (restart) restartWatcher();
}
