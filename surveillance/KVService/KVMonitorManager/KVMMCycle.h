// KVMMCycle.h - a named cycle of a monitor: an ordered list of items, each a main source, a
// backup source, a fallback source and a dynamic-OSD source, with the cycle's mode, priority,
// remaining time and text.
//
// Modes: 0 sequential, 1 persistent, 2 overlap. Priority is compared unsigned (-1 highest). The
// cycle named "custom" without items stands for no cycle (noCycle); "custom" and "default" (the
// monitor's default cycle) are compared without regard to letter case.
//
// Parameter form (save, load): "mode", "cyclename", "priority", "noAutoSwitch" (1 or 0), and the
// cycle's text when it is set; then, with n items, item i's main source under index i, its backup
// (when not empty) under n + i + 1, its dynamic-OSD source (when not empty) under 2n + i + 2. The
// fallback source never travels. A received cycle named neither "custom" nor "default" is read
// from the registry.
//
// Registry form, under the monitor manager's root R (KVMMRoot.h): R\Cycles\<name> with "Mode"
// ("sequential", "persistent", "overlap", any letter case; other texts sequential) and
// "AutoSwitch" (DWORD, 0 sets noAutoSwitch); one sub-key per item ("1", "2", ...) with the DWORDs
// "SourceId" (a registered source, KVSource.h) and "DisplayMs". The backup of an item is the
// main source's registered backup. saveToRegistry writes the item sub-keys straight under the
// cycle's key, which must exist, so that loadFromRegistry reads them back. A cycle name must
// name one key: an empty name or one holding a backslash is refused (logged, nothing read or
// written).
//
// Run time (KVMMCycleItem.cpp, KVMMCycleBackup.cpp, KVMMCycleRun.cpp, KVMMCycleClock.cpp): the
// channel manager (the "monitor", null for none) moves the cycle from item to item; an item's
// current source goes main -> backup -> fallback as its sources fail and back to main on
// activation. Times are in milliseconds, -1 (all bits) meaning no limit. Item connection codes:
// 2 activated, 3 main up, 4 main down (backup being opened), 5 backup up, 6 backup down (fallback
// being opened), 7 fallback up, 1 idle; a code about a preset source is stored as 1.
// shortStatus, the answer of blocking switch requests: 1 main up, 2 backup up, 0 neither.
//
// Errors: registry failures are logged ("Exception CATCH") and reported by the result; errors of
// the parameter list itself (JSerializableObject.h) pass to the caller. switchToIndex throws
// JTextError* for an index out of range.
// Thread safety: none; a cycle is used under its channel manager's lock. waitShortStatus and
// waitItemStatus are entered with that lock held and release it before they wait.
#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <vector>

#include "kvapi/kvutils/core/JMutex.h"
#include "kvapi/kvutils/jrpc/JParams.h"
#include "kvapi/kvutils/jthread/JFlag.h"
#include "kvapi/kvutils/jtime/JTime.h"
#include "surveillance/KVService/Common/JSerializableObject.h"
#include "surveillance/KVService/KVMonitorManager/KVMMOsd.h"
#include "surveillance/KVService/KVMonitorManager/KVMMSource.h"

class KVMMChannelManager;

class KVMMCycle : public JSerializableObject {
 public:
  static constexpr int32_t kSequential = 0;
  static constexpr int32_t kPersistent = 1;
  static constexpr int32_t kOverlap = 2;

  // One item. A copy has copies of the sources, the same current choice, times and statuses, a
  // zero mark and no waiters.
  class cycleSource {
   public:
    enum class Current { kMain, kBackup, kFallback };

    // One blocked switch request: a manual-reset flag, set once `status` holds the answer.
    class ShortConnectionStatusReceiver : public JFlag {
     public:
      ShortConnectionStatusReceiver() : JFlag(true, false, nullptr) {}
      int32_t status = 0;
    };

    cycleSource(const KVMMSource& mainSource, const KVMMSource& backupSource, const KVMMSource& dynOsdSource);
    cycleSource(const cycleSource& other);
    cycleSource& operator=(const cycleSource& other);
    // Waiters still queued are released with 0.
    ~cycleSource();

    // The four sources equal and the texts of main, backup and fallback pairwise equal.
    bool equals(const cycleSource& other) const;
    // The four sources equal.
    bool sameSources(const cycleSource& other) const;

    void selectMain() { current = Current::kMain; }
    bool isOnMain() const { return current == Current::kMain; }
    bool isOnBackup() const { return current == Current::kBackup; }
    bool isOnFallback() const { return current == Current::kFallback; }
    KVMMSource& currentSource();
    const KVMMSource& currentSource() const;
    bool hasDynOsd() const { return !dynOsd.isEmpty(); }

    // From main: the backup is prepared first (a preset by the main source's kind, or the backup
    // notice on a user backup); from elsewhere the backup becomes current at once.
    void switchToBackup(KVMMChannelManager* monitor, int32_t outputFormat);
    // From the backup: the fallback source is prepared first; from elsewhere it becomes current.
    // REQUIRES (both): `monitor` is not null.
    void switchToFallback(KVMMChannelManager* monitor, int32_t outputFormat);

    // Dwell: remaining = main's displayMs, mark = now.
    void restart();
    // With a limit and running: remaining less the time since the mark, not below 0. The mark
    // stays; the caller calls markStart once it has used the value.
    void update();
    void markStart();
    // Stops the count (only with a limit).
    void pause();
    void resume();
    uint32_t remaining() const { return remainingMs; }
    bool isRunning() const { return running != 0; }

    // Stores the effective code and releases the waiters as the code's shortStatus says.
    void setConnectionStatus(int32_t code);
    int32_t connectionStatus() const { return status; }
    // Entered with `lock` held: queues a receiver, unlocks `lock`, waits without a time limit for
    // the next release and returns its shortStatus. The lock is not held on return.
    // REQUIRES: the caller holds `lock` once (it is unlocked once).
    int32_t waitShortStatus(JMutex& lock);

    // The current source's texts into `target` (vecOfOsd::addOrReplace).
    void collectCurrentOsds(vecOfOsd& target) const;
    // The texts of the main source (`onMain`) or of the backup.
    void clearSourceOsds(bool onMain);
    void addSourceOsd(bool onMain, const KVMMOsd& osd);

    // "main_*" and "backup_*" keys of the two sources' own descriptions, and "status".
    void info(JParams& out) const;

    KVMMSource main;
    KVMMSource backup;
    KVMMSource fallback;
    KVMMSource dynOsd;
    Current current = Current::kMain;
    uint32_t remainingMs;
    JTime mark;
    int32_t running = 1;
    int32_t status = 0;
    int32_t shortStatus = 0;
    std::list<ShortConnectionStatusReceiver*> waiters;  // not owned: each waiter owns its receiver

   private:
    void prepareBackup(KVMMChannelManager* monitor, int32_t outputFormat);
    void prepareFallback(KVMMChannelManager* monitor, int32_t outputFormat);
    void releaseWaiters();
  };

  // Mode 0; remainingMs and totalMs both `ms`.
  KVMMCycle(const char* name, uint32_t priority, uint32_t ms, bool noAutoSwitch);
  static KVMMCycle fromMode(int32_t mode, const char* name, uint32_t priority, uint32_t ms, bool noAutoSwitch);
  // The same with items; totalMs becomes the sum of the items' main dwell times.
  static KVMMCycle fromMode(int32_t mode, const char* name, uint32_t priority, uint32_t ms, bool noAutoSwitch,
                            const std::vector<cycleSource>& list);
  // Items, text and values; no current, previous or paused item.
  KVMMCycle(const KVMMCycle& other);
  KVMMCycle& operator=(const KVMMCycle& other) {  // NOLINT(bugprone-unhandled-self-assignment): assign checks
    assign(other);
    return *this;
  }
  // As the copy, into this cycle, which loses its current item.
  void assign(const KVMMCycle& other);

  // Mode 0, "custom", priority -1, remaining and total -1, automatic switching.
  static const KVMMCycle& noCycle();
  bool isNoCycle() const;

  int32_t getMode() const { return mode; }
  void setMode(int32_t value) { mode = value; }
  uint32_t getPriority() const { return priority; }
  void setPriority(uint32_t value) { priority = value; }
  uint32_t getRemainingMs() const { return remainingMs; }
  void setRemainingMs(uint32_t ms) { remainingMs = ms; }
  uint32_t getTotalMs() const { return totalMs; }
  const KVMMOsd& getOsd() const { return osd; }
  void setOsd(const KVMMOsd& text) { osd = text; }
  const char* getName() const { return name; }
  bool getNoAutoSwitch() const { return noAutoSwitch; }
  void setNoAutoSwitch(bool value) { noAutoSwitch = value; }
  // Between pause and resume.
  bool isPausing() const { return pausing; }
  bool getIsDefault() const { return isDefault; }
  void setIsDefault(bool value) { isDefault = value; }
  bool getLoadedFromParams() const { return loadedFromParams; }

  size_t itemCount() const { return items.size(); }
  // REQUIRES: i < itemCount().
  cycleSource& item(size_t i);
  const cycleSource& item(size_t i) const;
  cycleSource* currentItem() const { return current; }
  cycleSource* previousItem() const { return previous; }

  // Appends copies of the three sources with an empty fallback; the item starts on main with
  // main's dwell time, running.
  void addItem(const KVMMSource& mainSource, const KVMMSource& backupSource, const KVMMSource& dynOsdSource);
  // Replaces the items; no current or previous item; totalMs recomputed.
  void setItems(const std::vector<cycleSource>& list);
  // Closes the item's four sources (freeing the activation contexts they were opened with) and
  // erases it; a current, previous or paused item is then none. Nothing for an item of another
  // cycle. REQUIRES: no link message about its sources is queued (the channel manager's
  // closeSource removes them: close through it first when the item was shown).
  void removeItem(cycleSource* item);
  // Empties the items (and forgets the previous item) unless an item is current.
  void clearItems();

  bool equals(const KVMMCycle& other) const;
  bool sameSources(const KVMMCycle& other) const;

  // Makes `item` (one of this cycle's items; null: nothing) current on `monitor` by the cycle's
  // mode and opens its main source; the current item with its main source open, an item not of
  // this cycle, or no monitor, only sets the current item's status to 3. Errors of the opening
  // pass to the caller, the item being current.
  void activate(cycleSource* item, KVMMChannelManager* monitor);
  // activate, then the current item's markStart.
  void switchTo(cycleSource* item, KVMMChannelManager* monitor);
  // Activates the item after the current one (after the last, or without a current item: the
  // first) and restarts its dwell; returns the current item.
  cycleSource* next(KVMMChannelManager* monitor);
  // Activates items[index], restarting it when running; returns the current item. Throws
  // JTextError* "SourceIndex in MM Cycle out of bounds: ..." when index is not below the count
  // (compared unsigned).
  cycleSource* switchToIndex(int32_t index, KVMMChannelManager* monitor);

  // Positions, -1 for none.
  int32_t currentIndex() const;
  int32_t previousItemIndex() const;
  // Makes items[index] current without activating it; nothing outside 0 .. count - 1.
  void setCurrentIndex(int32_t index);
  // currentIndex - 1, wrapping to count - 1; currentIndex + 1, wrapping to 0.
  int32_t indexBefore() const;
  int32_t indexAfter() const;

  // Cycle clock: mark = now.
  void startClock();
  // Counts the cycle's and the current item's remaining times down to now.
  void update();
  // Pausing: the clocks are brought up to date and the current item's count stops.
  void pause();
  // A new remaining time for a cycle with a limit and a current item.
  void setRemaining(uint32_t ms);
  // Brings back the item current when the pause began; false when the cycle's remaining time has
  // run out. The clocks are marked now.
  bool prepare(KVMMChannelManager* monitor);
  // prepare, then the current item's count runs again and the pause ends; prepare's result.
  bool resume(KVMMChannelManager* monitor);
  // The cycle's text (when set), then the current item's texts, into `target`.
  void collectOsds(vecOfOsd& target) const;

  // Per index: setItemStatus acts for 0 <= index < count; isItemConnected: the current item at
  // `index` with status 3; waitItemStatus: the item's waitShortStatus, or 0 with `lock` released
  // for an index out of range.
  void setItemStatus(int32_t index, int32_t code);
  bool isItemConnected(int32_t index) const;
  int32_t waitItemStatus(JMutex& lock, int32_t index);
  // For these an index below 0 means the current item and one at or beyond the count none.
  // itemInfo: the item's info and "index", then "cycle", "default" and "sources".
  void itemInfo(int32_t index, JParams& out) const;
  void clearSourceOsdAt(int32_t index, bool onMain);
  void addSourceOsdAt(int32_t index, bool onMain, const KVMMOsd& osd);

  // The cycle clock's mark (startClock, prepare).
  const JTime& clockMark() const { return mark; }

  // `index` is not used: the cycle's keys carry none, its sources their own.
  bool save(VariableList& out, int32_t index) override;
  // A custom cycle's items are appended after those the cycle holds.
  bool load(const JParams& in, int32_t index) override;
  void describeFields() override {}

  // Reads R\Cycles\<cycleName>; false (the name emptied) when no item resolves.
  bool loadFromRegistry(const char* cycleName, bool asDefault);
  // Writes the items whose main source has a registered id under R\Cycles\<cycleName>, or under
  // R\Events\DEFAULT\<cycleName> when `asDefaultEvent`.
  void saveToRegistry(const char* cycleName, bool asDefaultEvent);

 private:
  void forgetPositions();
  // The item at `index` (< 0: the current item), or null.
  cycleSource* itemAt(int32_t index) const;
  // The position of `item` among the items, -1 when it is none of them.
  int32_t indexOf(const cycleSource* item) const;
  static uint32_t sumOfDwellTimes(const std::list<cycleSource>& list);
  // A source under `index`, or an empty source; board descriptions get settingsMode 1.
  static bool loadSource(const JParams& in, int32_t index, KVMMSource& source);

  int32_t mode = kSequential;
  uint32_t priority;
  uint32_t remainingMs;
  uint32_t totalMs;
  std::list<cycleSource> items;
  cycleSource* current = nullptr;
  cycleSource* previous = nullptr;
  cycleSource* paused = nullptr;
  char name[FieldDescriptor::kTextCapacity] = {};
  JTime mark;
  bool isDefault = false;
  bool loadedFromParams = false;
  KVMMOsd osd = KVMMOsd::emptyOsd();
  bool noAutoSwitch;
  bool pausing = false;
  int32_t noAutoSwitchWord = 0;  // noAutoSwitch while saving and loading
};
