// KVMMEventsWatcher.cpp - the events configuration, the subscriptions, and the cycles posted for
// each received event.
#include "surveillance/KVService/KVMonitorManager/KVMMEventsWatcher.h"

#include <cstdio>

#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/base/JLog.h"
#include "kvapi/kvutils/base/JSystemRegistryKey.h"
#include "surveillance/KVService/Common/TextField.h"
#include "surveillance/KVService/KVMonitorManager/KVMMChannelManager.h"
#include "surveillance/KVService/KVMonitorManager/KVMMLogger.h"

namespace {

constexpr uint32_t kEventTextColor = 5;
constexpr uint32_t kEventBackColor = 6;
constexpr uint32_t kEventTextSize = 18;

// Copies the names out of the enumeration, so callers can open the sub-keys while they loop over
// plain strings.
std::vector<std::string> subKeyNames(const JSystemRegistryKey& key) {
  std::vector<std::string> names;
  for (const JRegistryKeyInfo& info : key.enumSubKeys()) names.emplace_back(info.name);
  return names;
}

// The event line goes to the top when the channel's own text sits at the bottom.
int32_t eventLineY(const KVMMOsd& channelText) {
  // Both conditions must hold: an empty default text leaves the bottom free even when its y is
  // kBottom, so the event line stays at the bottom.
  return channelText.text()[0] != '\0' && channelText.y() == KVMMOsd::kBottom ? KVMMOsd::kTop : KVMMOsd::kBottom;
}

}  // namespace

KVMMEventsWatcher::KVMMEventsWatcher(JEventController* controller, const char* root,
                                     const KVMMObject::ChannelMap& channels, KVMMObject::KVMMLogger* logger)
    : JThreadedQueue("KVMMEventsWatcher"),
      controller(controller),
      root(root != nullptr ? root : ""),
      channelMap(channels),
      logger(logger) {
  // Without a controller the maps stay empty and the queue is not started; the destructor then has
  // no subscriptions to end.
  if (controller == nullptr) return;
  // The order matters: the map is complete before the worker that reads it exists, and the worker
  // runs before the first subscription can deliver an event.
  loadEvents();
  start(THREAD_PRIORITY_NORMAL, kQueueLimit);
  // An event key without a usable channel still has a map entry with an empty list, and such an
  // event is not subscribed. The flag kept here is what the destructor gives back to unsubscribe.
  for (const auto& [eventName, entries] : eventMap)
    if (!entries.empty()) subscriptions[eventName] = controller->subscribe(eventName.c_str(), nullptr, this);
}

KVMMEventsWatcher::~KVMMEventsWatcher() {
  // Subscriptions end before the queue stops, so no new event is directed at a stopped queue. The
  // stop belongs in this body because process uses members that are destroyed right after it.
  if (controller != nullptr)
    for (const auto& [eventName, flag] : subscriptions) controller->unsubscribe(flag);
  stop(false);
}

std::string KVMMEventsWatcher::eventText(const char* eventName, const JSplitTime& time) {
  char text[256];
  // A long name costs the end of the time, not the name: 250 characters plus " - 09:05:07" would
  // make 261, so the text is cut at 255 and ends in " - 09".
  std::snprintf(text, sizeof text, "%s - %02d:%02d:%02d", eventName != nullptr ? eventName : "", time.hour(),
                time.minute(), time.second());
  return text;
}

void KVMMEventsWatcher::loadEvents() {
  try {
    const std::string path = root + "\\Events";
    JSystemRegistryKey events;
    // The throw goes to the outer catch below: the error is logged and the watcher runs without
    // subscriptions.
    if (!events.open(HKEY_LOCAL_MACHINE, path.c_str(), KEY_ALL_ACCESS, true))
      throw new JTextError(__FILE__, __LINE__, "no events key '%s'", path.c_str());
    for (const std::string& eventName : subKeyNames(events)) {
      if (sameTextIgnoringCase(eventName.c_str(), "default")) continue;
      // The inner try limits an error to one event: entries already read for it stay and the loop
      // goes on with the next event.
      try {
        JSystemRegistryKey event;
        if (!event.open(events, eventName.c_str(), KEY_ALL_ACCESS, true)) continue;
        std::vector<Entry>& entries = eventMap[eventName];
        for (const std::string& channel : subKeyNames(event)) {
          // The event and channel names form one relative path: event "Door" on channel "M1" is
          // read from root\Events\Door\M1.
          KVMMCycle cycle = readEventCycle(root, (eventName + "\\" + channel).c_str(), false);
          if (cycle.isNoCycle()) continue;
          if (cycle.getPriority() == 0) cycle.setPriority(1);
          entries.push_back(Entry{{}, cycle});
          copyTextField(entries.back().channel, sizeof entries.back().channel, channel.c_str());
        }
      } catch (JError* error) {
        logCatch(error, __FILE__, __LINE__);
      }
    }
  } catch (JError* error) {
    logCatch(error, __FILE__, __LINE__);
  }
}

void KVMMEventsWatcher::process(const JEventController::JEventMessage& message, const JTime&) {
  // The record is written before the lookup, so an event without a configuration is logged too.
  if (logger != nullptr) logger->logEventReceived(message.eventName.c_str());
  // The clock is read when the worker handles the event, so one that waited in the queue shows its
  // handling time. One text serves every channel of the event.
  const std::string text = eventText(message.eventName.c_str(), JLocalSplitTime(JTime::now()));
  const auto event = eventMap.find(message.eventName);
  if (event == eventMap.end()) return;
  for (Entry& entry : event->second) {
    if (entry.cycle.isNoCycle()) continue;
    const auto channel = channelMap.find(entry.channel);
    // A configured channel may have no manager, for example after its removal; it is skipped and
    // the remaining entries are still served.
    if (channel == channelMap.end() || channel->second == nullptr) continue;
    KVMMChannelManager* manager = channel->second;
    // This overwrites the text that the previous event left in the stored cycle. It needs no lock
    // because the worker alone changes the entries once the queue has started.
    entry.cycle.setOsd(KVMMOsd(KVMMOsd::kLeft, eventLineY(manager->defaultOsd()), text.c_str(), kEventTextColor,
                               kEventBackColor, static_cast<uint32_t>(manager->noticeTransparency()), kEventTextSize));
    manager->postMessage(new SchedulerMessage(SchedulerMessage::LOAD_CYCLE, entry.cycle, 0));
  }
}
