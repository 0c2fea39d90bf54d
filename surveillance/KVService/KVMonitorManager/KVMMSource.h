// KVMMSource.h - one source of a cycle: a source (KVSource.h) with its dwell time, switching
// time, on-screen texts and the priority threshold of a dynamic-OSD source.
//
// displayMs -1 (all bits set) means no limit. Whenever the dwell and the switching time are set
// together, a switching time above the dwell time (compared unsigned) becomes 0. Empty: no
// registered id and no description. Equal: the same description, displayMs and threshold.
//
// Serialised (JSerializableObject.h) as, in order: "id" when the source has one, else the
// description's keys; "displayms" unless it is -1; the texts (vecOfOsd.h) when there are any;
// "threshold". Loading reads "id" first and the description only when there is no "id"; a
// received dwell time of 0 becomes 1000 ms, and a switching time not below the dwell time becomes
// a tenth of it. switchingMs does not travel.
//
// Thread safety: none; a value used by one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>

#include "surveillance/KVService/Common/JSerializableObject.h"
#include "surveillance/KVService/KVMonitorManager/KVSource.h"
#include "surveillance/KVService/KVMonitorManager/vecOfOsd.h"

class KVMMSource : public KVSource, public JSerializableObject {
 public:
  static constexpr uint32_t kNoLimit = 0xFFFFFFFFu;

  KVMMSource() = default;
  KVMMSource(int32_t sourceId, uint32_t displayMs, uint32_t switchingMs, const vecOfOsd& osds);
  KVMMSource(const SharedCam::CameraDesc& description, uint32_t displayMs, uint32_t switchingMs, const vecOfOsd& osds);
  // Takes the other's source (open camera included, see KVSource.h), times, threshold and texts.
  KVMMSource(const KVMMSource& other);
  KVMMSource& operator=(const KVMMSource& other);

  // KVSource::setId or setDesc, then the times and threshold; the texts emptied, or copied from
  // `osds`.
  void setFromId(int32_t sourceId, uint32_t displayMs, uint32_t switchingMs, int32_t threshold);
  void setFromId(int32_t sourceId, uint32_t displayMs, uint32_t switchingMs, const vecOfOsd& osds, int32_t threshold);
  void setFromDesc(const SharedCam::CameraDesc& description, uint32_t displayMs, uint32_t switchingMs,
                   int32_t threshold);
  void setFromDesc(const SharedCam::CameraDesc& description, uint32_t displayMs, uint32_t switchingMs,
                   const vecOfOsd& osds, int32_t threshold);
  // KVSource::clear, no limit, no switching time, threshold 0, no texts.
  void clear();
  // KVSource::loadFromRegistry(sourceId); a board description read then gets settingsMode 1.
  bool resolve(int32_t sourceId);
  bool resolve() { return resolve(id); }

  uint32_t getDisplayMs() const { return displayMs; }
  // The dwell time alone.
  void setDisplayMs(uint32_t ms) { displayMs = ms; }
  uint32_t getSwitchingMs() const { return switchingMs; }
  int32_t getThreshold() const { return threshold; }
  vecOfOsd osds() const { return texts; }
  size_t osdCount() const { return texts.size(); }
  void setOsds(const vecOfOsd& osds) { texts.assign(osds); }
  // vecOfOsd::addOrReplace.
  void addOsd(const KVMMOsd& osd) { texts.addOrReplace(osd); }
  void clearOsds() { texts.clear(); }

  bool isEmpty() const { return id == -1 && KVSource::isEmpty(); }
  bool equals(const KVMMSource& other) const {
    return KVSource::equals(other) && displayMs == other.displayMs && threshold == other.threshold;
  }

  bool save(VariableList& out, int32_t index) override;
  // False when neither "id" nor a description loads.
  bool load(const JParams& in, int32_t index) override;
  void describeFields() override {}

 private:
  void setTimes(uint32_t display, uint32_t switching);

  uint32_t displayMs = kNoLimit;
  uint32_t switchingMs = 0;
  vecOfOsd texts;
  int32_t threshold = 0;
};
