// SliceIndex.cpp - registering, finding and expiring archive units.
#include "kvapi/kvarchiveutils/SliceIndex.h"

#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/base/JLog.h"

namespace {

// Registers archive units in a map of maps, source name first and frame rate second, and owns the
// units in it. Lookups go through getUnits and then getUnit, neither of which locks; the search
// for expired slices takes the lock itself and then uses them.
constexpr const char* kSource = "kvapi/kvarchiveutils/SliceIndex";

}  // namespace

SliceIndex::~SliceIndex() {
  for (auto& [name, byRate] : units)
    for (auto& [rate, unit] : byRate) delete unit;
}

SliceIndex::UnitsByRate* SliceIndex::getUnits(const std::string& sourceName) {
  // Uses find because operator[] would add an empty entry for an unknown source.
  const auto found = units.find(sourceName);
  return found == units.end() ? nullptr : &found->second;
}

ArchiveUnit* SliceIndex::getUnit(const std::string& sourceName, uint32_t frameRate) {
  UnitsByRate* byRate = getUnits(sourceName);
  if (!byRate) return nullptr;
  const auto found = byRate->find(frameRate);
  return found == byRate->end() ? nullptr : found->second;
}

std::vector<Slice>& SliceIndex::getExpiredSlicesByDate(const std::string& sourceName, uint32_t frameRate,
                                                       const JTime& now, const JTime& retention,
                                                       std::vector<Slice>& out) {
  JAutoLock guard(mutex);
  if (ArchiveUnit* unit = getUnit(sourceName, frameRate)) unit->getExpiredSlicesByDate(now, retention, out, true);
  return out;
}

ArchiveUnit* SliceIndex::addUnit(const std::string& sourceName, uint32_t frameRate, uint32_t word,
                                 const JTime& protectionPeriod, const JTime& secondaryPeriod, uint64_t maxSpace,
                                 const std::string& folder, int32_t fileType) {
  auto* unit = new ArchiveUnit(sourceName, frameRate, word, protectionPeriod, secondaryPeriod, maxSpace, fileType);
  // Loading comes before registration, so if it raises, the index still holds what it held before.
  unit->load(folder, nullptr);
  try {
    // A log that cannot be written is only reported; the unit is registered anyway, and each log
    // gets its own attempt.
    unit->getAlarmLog().save();
  } catch (JError* error) {
    logCatch(error, kSource, __LINE__);
  }
  try {
    unit->getProtectedLog().save();
  } catch (JError* error) {
    logCatch(error, kSource, __LINE__);
  }
  // For a new key the slot starts as null, and deleting null does nothing. For a known key,
  // pointers to the replaced unit become invalid.
  ArchiveUnit*& slot = units[sourceName][frameRate];
  // The index is the only owner of a registered unit: one it no longer reaches is deleted.
  delete slot;
  slot = unit;
  return unit;
}
