// KVMMChannelManager.h - one monitor of the monitor wall: a board output channel with its output
// stream, its dynamic OSD, its default on-screen text and the two message queues that its
// scheduler thread works off.
//
// Every change of what the monitor shows reaches the manager as a SchedulerMessage (postMessage)
// and is executed by the scheduler thread alone, under the scheduler lock (run, in
// KVMMChannelManagerScheduler*.cpp; link events in KVMMChannelManagerLinks.cpp). The link
// state of each opened source comes back through the LinkNotifier part and is queued as LINK_UP
// and LINK_DOWN messages on the link queue. While it exists, the manager keeps its channel's
// record of the channel status table (KVMMChannelStatus.h) with state 2, the name, the
// administration port and the loaded cycle's name, and hands the record's output part to the
// output stream.
//
// Posting: with 11 or more messages queued, a message other than RESET_CARD, REHASH and
// RESTORE_DEFAULT is dropped; the logger then writes the queue overflow record (severity 2, event
// 0x80000400, the channel name: KVMMLogger.h) at most once every 5 s.
//
// Date and time formats: "DateFormat" then "TimeFormat" under HKLM "SOFTWARE\Korvane\Zarivuzeravi
// Vorevodu", each replacing its default ("%m/%d/%y", "%h:%m:%s") until one is missing.
//
// Errors: construction throws JTextError* "No Korvane driver was found!" when the channel number
// has no board channel, and the DynOsdSucker's "Invalid number of lines" for a video format of
// neither 525 nor 625 lines; nothing is left open.
//
// Scheduler timers: a time in milliseconds arms a one-shot timer for its whole seconds (divided
// unsigned by 1000: 1999 ms arms 1 s, 999 ms fires at once); -1 leaves the lifetime timer off.
//
// Thread safety: postMessage, getStatus and the link notifications may be called from any thread;
// refreshOsd and the cycle operations run on the scheduler thread, or under the scheduler lock.
// Each queue has its own lock. A status request stays the requester's and the scheduler's until
// its DELETE_MESSAGE: emptying the scheduler queue answers the requests it finds instead of
// deleting them.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "kvapi/kvstream/boards/DynOsdSucker.h"
#include "kvapi/kvstream/core/LinkNotifier.h"
#include "kvapi/kvutils/base/JTraceableObject.h"
#include "kvapi/kvutils/core/JMutex.h"
#include "kvapi/kvutils/jthread/JFlag.h"
#include "kvapi/kvutils/jthread/JThread.h"
#include "kvapi/kvutils/jthread/JWaitableTimer.h"
#include "surveillance/KVService/KVMonitorManager/KVMMCycle.h"
#include "surveillance/KVService/KVMonitorManager/KVMMLinkQueue.h"
#include "surveillance/KVService/KVMonitorManager/KVMMObject.h"
#include "surveillance/KVService/KVMonitorManager/KVMMOsd.h"
#include "surveillance/KVService/KVMonitorManager/SafeHardSucker.h"
#include "surveillance/KVService/KVMonitorManager/SchedulerQueue.h"

class ASFPlayer;
class JParams;
class KVMMAdminController;
class KorvaneChannel;
struct KVMMActivationContext;

class KVMMChannelManager : public JThread, public LinkNotifier, public JTraceableObject {
 public:
  static constexpr size_t kNameCapacity = 252;
  static constexpr size_t kQueueLimit = 11;
  static constexpr int32_t kStatusTimeoutMs = 5000;  // the administration service's getStatus wait

  // `logger` (the service's, not owned) receives the queue overflow record. Opens board channel
  // `channelNumber`, builds the dynamic OSD and the output stream, reads the default OSD from the
  // monitor manager's root + "\" + `name` and the default cycle (the event "DEFAULT\<name>",
  // KVMMEventsWatcher.h; when one is configured it gets priority 0, no time limit, the default
  // mark, and is posted as a LOAD_CYCLE), creates the administration service on `adminPort`
  // (KVMMAdminController.h; none for 0 or below, and a port that cannot be bound fails the
  // construction with the socket's error), and starts the scheduler thread.
  KVMMChannelManager(KVMMObject::KVMMLogger* logger, const char* name, int32_t channelNumber, int32_t adminPort,
                     int32_t textScale, int32_t noticeTransparency, int32_t videoFormat, const char* fontName,
                     bool restoreDefault, uint32_t* traceMask, const char* traceId);
  // Shuts the administration service down, stops and joins the scheduler thread, then the output
  // stream and the dynamic OSD go; the status record's state becomes 1.
  ~KVMMChannelManager() override;

  // Takes `message` over (new'd), applying the overflow rule.
  void postMessage(SchedulerMessage* message);
  // Asks the scheduler for the current cycle; waits up to `timeoutMs`. True with `cycle` set
  // from the answer; false with the no-cycle constant on time-out.
  bool getStatus(KVMMCycle& cycle, SchedulerMessage* message, int32_t timeoutMs);

  // LinkNotifier: `context` points at the word of a KVMMActivationContext key (null: ignored).
  bool linkDown(JError* error, uint32_t* context) override;
  void linkUp(JStream* stream, uint32_t* context) override;

  // Closes `source`, an opened source of a cycle item: first the output is reset when
  // `resetOutput` and it shows the source; then the link messages about the source are removed
  // and the activation context that opened it is freed. REQUIRES: the scheduler thread.
  void closeSource(KVMMSource& source, bool resetOutput);
  // An item's dynamic-OSD source: the dynamic OSD is stopped when it shows the current item's,
  // then closeSource without resetting the output. REQUIRES: the scheduler thread.
  void closeDynamicSource(KVMMSource& source);

  // The output stream's texts: the current cycle's (KVMMCycle::collectOsds), then the default
  // OSD unless its text is empty or the current cycle came from parameters and gave texts.
  // REQUIRES: the scheduler thread or the scheduler lock.
  void refreshOsd();

  // Unloads the current cycle (closing its sources by its mode) and, unless `cycle` is null,
  // makes `cycle` current and switches it to its current item (else its first). Taken over on
  // success; false, with `cycle` still the caller's and the no-cycle constant current, when it
  // has no items. The status record names the new cycle. REQUIRES: the scheduler thread.
  bool loadCycle(KVMMCycle* cycle);
  // The file player of the current item's shown source (not a preset, a file camera) and that
  // source's display name; null and "" otherwise. REQUIRES: the scheduler thread or lock.
  void currentPlayer(ASFPlayer*& player, std::string& playerName) const;
  // The current cycle, null while the no-cycle constant is current; currentCycle gives the
  // constant then. REQUIRES: the scheduler lock.
  KVMMCycle* runningCycle() const { return current; }
  const KVMMCycle& currentCycle() const { return current != nullptr ? *current : KVMMCycle::noCycle(); }

  SafeHardSucker* outputStream() const { return output.get(); }
  DynOsdSucker* dynamicOsd() const { return dynOsd.get(); }
  LinkNotifier* notifier() { return this; }
  bool hasOsdBoard() const { return osdBoard; }
  const KVMMOsd& defaultOsd() const { return defaultText; }
  int32_t noticeTransparency() const { return noticeAlpha; }
  const KVMMCycle& defaultCycle() const { return defaultCycleValue; }
  bool hasDefault() const { return hasDefaultCycle; }
  bool restoreDefault() const { return restoreDefaultFlag; }
  // The administration service's port; -1 without a service (a port of 0 or below was given).
  int32_t adminPort() const;
  int32_t boardChannelNumber() const;
  int32_t videoFormat() const { return output->videoFormat(); }
  void setVideoFormat(int32_t code) { output->setVideoFormat(code); }
  const char* channelName() const { return name; }
  const std::string& dateFormat() const { return dateFmt; }
  const std::string& timeFormat() const { return timeFmt; }
  void clearDynamicOsd() { output->clearDynamicOsd(); }

  // For the administration service, on the current cycle (KVMMCycle.h), with these answers
  // without one: isItemConnected false, indexBefore and indexAfter -1, waitItemStatus 0 (with
  // `lock` released; it always returns with `lock` released), itemCount 0; setItemStatus and
  // itemInfo do nothing. REQUIRES: the scheduler lock (KVMMChannelManagerForwarding.cpp).
  void setItemStatus(int32_t index, int32_t code);
  bool isItemConnected(int32_t index) const;
  int32_t indexBefore() const;
  int32_t indexAfter() const;
  int32_t waitItemStatus(JMutex& lock, int32_t index);
  size_t itemCount() const;
  void itemInfo(int32_t index, JParams& out) const;

  JMutex& schedulerLock() { return scheduler; }
  SchedulerQueue& schedulerQueue() { return queue; }
  KVMMLinkQueue& linkQueue() { return links; }

 private:
  // The scheduler thread (KVMMChannelManagerScheduler.cpp): waits on the stop flag, the
  // scheduler queue, the switch and lifetime timers, the link queue and the shown file's end.
  void run() override;
  // One wake-up by wait object `signalled`. REQUIRES: the scheduler lock.
  void handleWakeUp(uint32_t signalled);
  // The fixed wait objects, then the shown file's end-of-file flag when there is one.
  std::vector<JWaitableObject*> waitSet();
  // Executes the scheduler queue's messages in order until it is empty.
  void executeMessages();
  // Executes one message taken from the queue by its type (a status request is released to its
  // requester); true when the OSD is to be refreshed after it.
  bool execute(std::unique_ptr<SchedulerMessage>& message);
  // The message types that change the cycle (KVMMChannelManagerSchedulerCycle.cpp).
  void loadCycleMessage(const SchedulerMessage& message);
  // Loads the pending cycle; it becomes current (no longer pending) when loaded.
  bool loadPending();
  void rehash();
  // Reads the default cycle (the event "DEFAULT\<name>", KVMMEventsWatcher.h); when one is
  // configured it gets no time limit, priority 0 and the default mark. Returns hasDefault.
  bool readDefaultCycle();
  bool restoreDefaultCycle(const SchedulerMessage& message);
  void resetCard(const SchedulerMessage& message);
  void switchSource(int32_t index);
  void pauseCycle();
  void resumeCycle();
  void changeSourceOsd(const SchedulerMessage& message);
  void timedSwitch();
  void lifetimeEnded();
  // loadCycle's first step: the current cycle's sources closed by its mode, its clock brought up
  // to date, the cycle deleted; the no-cycle constant becomes current.
  void unloadCurrent();
  // The item's main, backup and fallback sources (output reset) and its dynamic-OSD source.
  void closeItemSources(KVMMCycle::cycleSource& item);
  // Both timers cancelled and the current cycle unloaded to the no-cycle constant.
  void unloadToNoCycle();
  // Status requests: the answer (the request stays the requester's) and the deletion of the
  // request that `deletion` names.
  void answerStatus(SchedulerMessage* request);
  static void deleteStatusRequest(const SchedulerMessage& deletion);
  // Takes the queued status requests and deletions out and carries them out, so that a bulk
  // removal never deletes a request that its requester still waits on.
  void settleStatusRequests();
  // Deletes every queued message, or those older than `sequence`, after settleStatusRequests.
  void emptySchedulerQueue();
  void removeOlderMessages(uint64_t sequence);
  // Link events (KVMMChannelManagerLinks.cpp).
  void handleLink(const SchedulerMessage& message);
  void linkUpEvent(const KVMMActivationContext& about);
  void linkDownEvent(const KVMMActivationContext& about);
  // Overlap mode: the previous item's sources once one of the new item's links up.
  void closePreviousItem();
  // Opens `source` of `item` with a new activation context.
  void openItemSource(KVMMCycle::cycleSource& item, KVMMSource& source, bool connectNow);
  // True when the current cycle's items differ from the no-cycle constant's.
  bool currentHasItems() const;
  void armSwitchTimer(uint32_t ms);
  void armLifetimeTimer(uint32_t ms);
  // The item's dwell (main displayMs - switchingMs) on the switch timer, unless it has no limit.
  void armDwell(const KVMMCycle::cycleSource* item);
  void cancelTimers();
  // Publishes the current item's dynamic-OSD source for linkDown's check.
  void noteCurrentItem();
  void readFormats();
  // A failed construction: logs `error` ("Exception CATCH") and releases what was built of the
  // output stream, the dynamic OSD and the board channel.
  void abandonConstruction(JError* error);
  // True when `source` is not empty and is the current item's dynamic-OSD source (by address:
  // linkDown runs on camera threads and reads no cycle).
  bool isCurrentDynamicSource(const KVMMSource& source) const;
  void loadDefaults();
  void initStatusRecord(int32_t port);
  void writeStatusCycleName(const char* cycleName);

  KVMMObject::KVMMLogger* logger;
  char name[kNameCapacity] = {};
  int32_t channelNumber;
  KorvaneChannel* channel = nullptr;
  bool osdBoard = false;
  int32_t noticeAlpha;
  bool restoreDefaultFlag;
  std::unique_ptr<DynOsdSucker> dynOsd;
  std::unique_ptr<SafeHardSucker> output;
  std::unique_ptr<KVMMAdminController> admin;  // null for a port of 0 or below
  JFlag stopFlag;
  JMutex scheduler;
  KVMMCycle* current = nullptr;        // owned; null: the no-cycle constant
  std::unique_ptr<KVMMCycle> pending;  // the copy of the LOAD_CYCLE being handled
  std::atomic<const KVMMSource*> currentDynOsd{nullptr};
  JWaitableTimer switchTimer{false};
  JWaitableTimer lifetimeTimer{false};
  size_t baseWaitCount = 0;
  KVMMOsd defaultText;
  KVMMCycle defaultCycleValue;
  bool hasDefaultCycle = false;
  SchedulerQueue queue;
  KVMMLinkQueue links;
  uint64_t lastOverflowWarning = 0;
  uint8_t* statusRecord = nullptr;
  std::string dateFmt = "%m/%d/%y";
  std::string timeFmt = "%h:%m:%s";
};
