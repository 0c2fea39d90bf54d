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
// Errors: registry failures are logged ("Exception CATCH") and reported by the result; errors of
// the parameter list itself (JSerializableObject.h) pass to the caller.
// Thread safety: none; a cycle is used under its channel manager's lock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <vector>

#include "kvapi/kvutils/JTime.h"
#include "surveillance/KVService/KVMonitorManager/JSerializableObject.h"
#include "surveillance/KVService/KVMonitorManager/KVMMOsd.h"
#include "surveillance/KVService/KVMonitorManager/KVMMSource.h"

class KVMMCycle : public JSerializableObject {
 public:
  static constexpr int32_t kSequential = 0;
  static constexpr int32_t kPersistent = 1;
  static constexpr int32_t kOverlap = 2;

  // One item. A copy has copies of the sources, the same current choice, times and statuses and
  // a zero mark.
  class cycleSource {
   public:
    enum class Current { kMain, kBackup, kFallback };

    cycleSource(const KVMMSource& mainSource, const KVMMSource& backupSource, const KVMMSource& dynOsdSource);
    cycleSource(const cycleSource& other);
    cycleSource& operator=(const cycleSource& other);

    // The four sources equal and the texts of main, backup and fallback pairwise equal.
    bool equals(const cycleSource& other) const;
    // The four sources equal.
    bool sameSources(const cycleSource& other) const;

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
  };

  // Mode 0; remainingMs and totalMs both `ms`.
  KVMMCycle(const char* name, uint32_t priority, uint32_t ms, bool noAutoSwitch);
  static KVMMCycle fromMode(int32_t mode, const char* name, uint32_t priority, uint32_t ms, bool noAutoSwitch);
  // The same with items; totalMs becomes the sum of the items' main dwell times.
  static KVMMCycle fromMode(int32_t mode, const char* name, uint32_t priority, uint32_t ms, bool noAutoSwitch,
                            const std::vector<cycleSource>& list);
  // Items, text and values; no current, previous or paused item.
  KVMMCycle(const KVMMCycle& other);
  KVMMCycle& operator=(const KVMMCycle& other) {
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
  bool getIsDefault() const { return isDefault; }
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
  // Empties the items (and forgets the previous item) unless an item is current.
  void clearItems();

  bool equals(const KVMMCycle& other) const;
  bool sameSources(const KVMMCycle& other) const;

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
