// SliceIndex.h - the storage side's register of its archive units: for each source name (byte
// order, case-sensitive) the units of that source by frame rate (ascending).
//
// The index owns its units and deletes them when destroyed. One source name and one frame rate
// identify at most one unit; registering another under them deletes the unit it replaces.
//
// Thread safety: getExpiredSlicesByDate takes the index's lock; callers take it through lock
// and unlock around getUnits, getUnit, addUnit and every walk (the archive search holds it for
// its whole walk). Take the index's lock before a unit's, never the other way round. The
// destructor takes no lock: no other thread may use the index while it runs.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "kvapi/kvarchiveutils/ArchiveUnit.h"
#include "kvapi/kvutils/core/JMutex.h"

class SliceIndex {
 public:
  using UnitsByRate = std::map<uint32_t, ArchiveUnit*>;
  using Units = std::map<std::string, UnitsByRate>;

  SliceIndex() = default;
  ~SliceIndex();
  SliceIndex(const SliceIndex&) = delete;
  SliceIndex& operator=(const SliceIndex&) = delete;

  void lock() { mutex.lock(); }
  void unlock() { mutex.unlock(); }

  // Not locked. The units of `sourceName`, or null.
  UnitsByRate* getUnits(const std::string& sourceName);
  // Not locked. The unit, or null when the source or the frame rate is not registered.
  ArchiveUnit* getUnit(const std::string& sourceName, uint32_t frameRate);
  // Every source in byte order of the names. Not locked.
  const Units& getAllUnits() const { return units; }
  // Locked. The unit's expired slices by date, protections and alarms both keeping slices;
  // `out` unchanged when the unit is not registered.
  std::vector<Slice>& getExpiredSlicesByDate(const std::string& sourceName, uint32_t frameRate, const JTime& now,
                                             const JTime& retention, std::vector<Slice>& out);
  // Not locked. Creates a unit, loads `folder` into it, rewrites both its logs and registers it
  // in place of any unit under the same source name and frame rate.
  ArchiveUnit* addUnit(const std::string& sourceName, uint32_t frameRate, uint32_t word, const JTime& protectionPeriod,
                       const JTime& secondaryPeriod, uint64_t maxSpace, const std::string& folder, int32_t fileType);

 private:
  Units units;
  JMutex mutex;
};
