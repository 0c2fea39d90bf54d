// KVMMEventsWatcher.h - turns site events into cycles on monitors: which event shows which cycle
// on which channel comes from the registry, the events come from the event controller.
//
// At construction the watcher reads root\Events: one sub-key per event name (except "default",
// any letter case), below it one sub-key per channel name, each holding a cycle in the form
// readEventCycle reads. It subscribes to every event that has at least one cycle. For each
// received event its worker thread writes the event-received record, then gives each configured
// channel that has a channel manager a LOAD_CYCLE with a copy of the cycle, whose text is
// "<event> - hh:mm:ss" (local time) at the left bottom, or at the left top when the channel's
// own default text is set and sits at the bottom.
//
// Event key values (root\Events\<event>\<channel>): "SourceType" ("cycle", any letter case: the
// stored cycle "CycleId" with "Priority"; anything else: a plug-in cycle of registered source
// "SourceId" shown "DisplayMs" with the dynamic-OSD stream "PluginHost", "PluginPort",
// "PluginProtocol" ("UDP", "IPM", "SVC", "SVU"), "PluginPriorityThreshold"), and "DisplayTime"
// ("FINITE", the default, makes "DisplayMs" the cycle's remaining time). A loaded cycle of
// priority 0 gets priority 1.
//
// Errors: registry errors are logged ("Exception CATCH") and give the no-cycle or what was read.
// Thread safety: construction and destruction run on the owner's thread; events reach the queue
// from the event controller's reader thread; the handler runs on the worker thread alone and
// only reads the configuration (the texts of its own cycles aside) and the channel managers'
// default texts. The channel managers must outlive the watcher.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "kvapi/kvevent/JEventController.h"
#include "kvapi/kvutils/jthread/JThreadedQueue.h"
#include "kvapi/kvutils/jtime/JSplitTime.h"
#include "surveillance/KVService/KVMonitorManager/KVMMCycle.h"
#include "surveillance/KVService/KVMonitorManager/KVMMObject.h"

class KVMMEventsWatcher : public JThreadedQueue<JEventController::JEventMessage> {
 public:
  static constexpr int32_t kQueueLimit = 1000;

  struct Entry {
    char channel[256];
    KVMMCycle cycle;
  };
  using EventMap = std::map<std::string, std::vector<Entry>>;

  // `controller` (not owned) null: nothing is read, subscribed or started. `channels` is copied;
  // `logger` may be null.
  KVMMEventsWatcher(JEventController* controller, const char* root, const KVMMObject::ChannelMap& channels,
                    KVMMObject::KVMMLogger* logger);
  // Ends the subscriptions and stops the worker (queued events are dropped).
  ~KVMMEventsWatcher() override;
  KVMMEventsWatcher(const KVMMEventsWatcher&) = delete;
  KVMMEventsWatcher& operator=(const KVMMEventsWatcher&) = delete;

  // The cycle of root\Events\<eventName>; the no-cycle constant when none is configured there.
  // `isDefault` marks a channel's default cycle (event name "DEFAULT\<channel>"): its stored
  // cycle is loaded as the default and "DisplayTime" is not read.
  static KVMMCycle readEventCycle(const std::string& root, const char* eventName, bool isDefault);
  // "<eventName> - hh:mm:ss" of `time`'s fields, at most 255 characters.
  static std::string eventText(const char* eventName, const JSplitTime& time);

  const EventMap& events() const { return eventMap; }
  size_t subscriptionCount() const { return subscriptions.size(); }

 protected:
  void process(const JEventController::JEventMessage& message, const JTime& time) override;

 private:
  void loadEvents();

  JEventController* controller;
  std::string root;
  KVMMObject::ChannelMap channelMap;
  KVMMObject::KVMMLogger* logger;
  EventMap eventMap;
  std::map<std::string, JFlag*> subscriptions;
};
