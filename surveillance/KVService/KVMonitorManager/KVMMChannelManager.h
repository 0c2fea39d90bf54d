// KVMMChannelManager.h - one monitor of the monitor wall: a board output channel with its output
// stream, its dynamic OSD, its default on-screen text and the two message queues that its
// scheduler thread works off.
//
// Every change of what the monitor shows reaches the manager as a SchedulerMessage (postMessage)
// and is executed by the scheduler thread alone (runStep, under the scheduler lock). The link
// state of each opened source comes back through the LinkNotifier part and is queued as LINK_UP
// and LINK_DOWN messages on the link queue. While it exists, the manager keeps its channel's
// record of the channel status table (KVMMChannelStatus.h) with state 2, the name, the
// administration port and the loaded cycle's name, and hands the record's output part to the
// output stream.
//
// Posting: with 11 or more messages queued, a message other than RESET_CARD, REHASH and
// RESTORE_DEFAULT is dropped; the logger then writes the queue overflow record (severity 2, event
// 0x80000400, the channel name) at most once every 5 s.
//
// Date and time formats: "DateFormat" then "TimeFormat" under HKLM "SOFTWARE\Korvane\Zarivuzeravi
// Vorevodu", each replacing its default ("%m/%d/%y", "%h:%m:%s") until one is missing.
//
// Errors: construction throws JTextError* "No Korvane driver was found!" when the channel number
// has no board channel, and the DynOsdSucker's "Invalid number of lines" for a video format of
// neither 525 nor 625 lines; nothing is left open.
// Thread safety: postMessage, getStatus and the link notifications may be called from any thread;
// refreshOsd and the cycle operations run on the scheduler thread, or under the scheduler lock.
// Each queue has its own lock.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "kvapi/kvstream/DynOsdSucker.h"
#include "kvapi/kvstream/LinkNotifier.h"
#include "kvapi/kvutils/JFlag.h"
#include "kvapi/kvutils/JMutex.h"
#include "kvapi/kvutils/JThread.h"
#include "kvapi/kvutils/JTraceableObject.h"
#include "surveillance/KVService/KVMonitorManager/KVMMCycle.h"
#include "surveillance/KVService/KVMonitorManager/KVMMLinkQueue.h"
#include "surveillance/KVService/KVMonitorManager/KVMMOsd.h"
#include "surveillance/KVService/KVMonitorManager/SafeHardSucker.h"
#include "surveillance/KVService/KVMonitorManager/SchedulerQueue.h"

class KorvaneChannel;
class KVEventLogger;

class KVMMChannelManager : public JThread, public LinkNotifier, public JTraceableObject {
 public:
  static constexpr size_t kNameCapacity = 252;
  static constexpr size_t kQueueLimit = 11;
  static constexpr uint32_t kOverflowEvent = 0x80000400;
  static constexpr int32_t kStatusTimeoutMs = 5000;  // the administration service's getStatus wait

  // `logger` (the service's, not owned) receives the queue overflow record. Opens board channel
  // `channelNumber`, builds the dynamic OSD and the output stream, reads the default OSD from the
  // monitor manager's root + "\" + `name`, and starts the scheduler thread.
  KVMMChannelManager(KVEventLogger* logger, const char* name, int32_t channelNumber, int32_t adminPort,
                     int32_t textScale, int32_t noticeTransparency, int32_t videoFormat, const char* fontName,
                     bool restoreDefault, uint32_t* traceMask, const char* traceId);
  // Stops and joins the scheduler thread, then the output stream and the dynamic OSD go; the
  // status record's state becomes 1.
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

  // The monitor-wide text: the default OSD unless its text is empty, given to the output stream.
  // REQUIRES: the scheduler thread or the scheduler lock.
  void refreshOsd();

  SafeHardSucker* outputStream() const { return output.get(); }
  DynOsdSucker* dynamicOsd() const { return dynOsd.get(); }
  LinkNotifier* notifier() { return this; }
  bool hasOsdBoard() const { return osdBoard; }
  const KVMMOsd& defaultOsd() const { return defaultText; }
  int32_t noticeTransparency() const { return noticeAlpha; }
  const KVMMCycle& defaultCycle() const { return defaultCycleValue; }
  bool hasDefault() const { return hasDefaultCycle; }
  bool restoreDefault() const { return restoreDefaultFlag; }
  // The administration port; -1 while no administration service runs.
  int32_t adminPort() const { return -1; }
  int32_t boardChannelNumber() const;
  int32_t videoFormat() const { return output->videoFormat(); }
  void setVideoFormat(int32_t code) { output->setVideoFormat(code); }
  const char* channelName() const { return name; }
  const std::string& dateFormat() const { return dateFmt; }
  const std::string& timeFormat() const { return timeFmt; }
  void clearDynamicOsd() { output->clearDynamicOsd(); }

  JMutex& schedulerLock() { return scheduler; }
  SchedulerQueue& schedulerQueue() { return queue; }
  KVMMLinkQueue& linkQueue() { return links; }

 private:
  // One wake-up of the scheduler thread, with the scheduler lock held: `signalled` is 1 for the
  // scheduler queue, 2 for the link queue. Link messages are taken and dropped; of the scheduler
  // messages, DELETE_MESSAGE deletes its GET_STATUS request and that request's flag, a GET_STATUS
  // is kept for its DELETE_MESSAGE, and every other message is taken and dropped.
  void runStep(uint32_t signalled);

  void run() override;
  void readFormats();
  // True when `source` is not empty and is the current item's dynamic-OSD source.
  bool isCurrentDynamicSource(const KVMMSource& source) const;
  void loadDefaults();
  void initStatusRecord(int32_t port);
  void writeStatusCycleName(const char* cycleName);

  KVEventLogger* logger;
  char name[kNameCapacity] = {};
  int32_t channelNumber;
  KorvaneChannel* channel = nullptr;
  bool osdBoard = false;
  int32_t noticeAlpha;
  bool restoreDefaultFlag;
  std::unique_ptr<DynOsdSucker> dynOsd;
  std::unique_ptr<SafeHardSucker> output;
  JFlag stopFlag;
  JMutex scheduler;
  std::atomic<const KVMMCycle*> current;  // the no-cycle constant until a cycle is loaded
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
