// KVMMSource.cpp - cycle source values and their parameter form.
#include "surveillance/KVService/KVMonitorManager/KVMMSource.h"

// Extends a plain source with times, texts and a threshold, and moves it to and from parameter
// lists. The constructors and the setFrom methods all pass through setTimes, which keeps the two
// times consistent, and through setId or setDesc, which drop an earlier camera opening. save and
// load build their field descriptors afresh on each call, because the keys depend on whether the
// source has an id. They clear them again before returning, so no descriptor list outlives a call.
KVMMSource::KVMMSource(int32_t sourceId, uint32_t displayMs, uint32_t switchingMs, const vecOfOsd& osds) {
  setFromId(sourceId, displayMs, switchingMs, osds, 0);
}

KVMMSource::KVMMSource(const SharedCam::CameraDesc& description, uint32_t displayMs, uint32_t switchingMs,
                       const vecOfOsd& osds) {
  setFromDesc(description, displayMs, switchingMs, osds, 0);
}

KVMMSource::KVMMSource(const KVMMSource& other)
    : KVSource(other),
      JSerializableObject(other),
      displayMs(other.displayMs),
      switchingMs(other.switchingMs),
      texts(other.texts),
      threshold(other.threshold) {}

KVMMSource& KVMMSource::operator=(const KVMMSource& other) {
  if (this == &other) return *this;
  // Only the source part of the base classes is assigned; descriptors point into their own
  // object's members and must not be taken over from another.
  KVSource::operator=(other);
  displayMs = other.displayMs;
  switchingMs = other.switchingMs;
  texts.assign(other.texts);
  threshold = other.threshold;
  return *this;
}

void KVMMSource::setTimes(uint32_t display, uint32_t switching) {
  displayMs = display;
  // Display 5000 with switching 6000 gives 0, while 5000 with 5000 is kept. With kNoLimit as
  // display time, no switching time is too long.
  switchingMs = switching > display ? 0 : switching;
}

void KVMMSource::setFromId(int32_t sourceId, uint32_t display, uint32_t switching, int32_t level) {
  setFromId(sourceId, display, switching, vecOfOsd(), level);
}

void KVMMSource::setFromId(int32_t sourceId, uint32_t display, uint32_t switching, const vecOfOsd& osds,
                           int32_t level) {
  setId(sourceId);
  setTimes(display, switching);
  threshold = level;
  // The overload without texts passes an empty list, so this also removes the texts of the
  // previous source.
  texts.assign(osds);
}

void KVMMSource::setFromDesc(const SharedCam::CameraDesc& description, uint32_t display, uint32_t switching,
                             int32_t level) {
  setFromDesc(description, display, switching, vecOfOsd(), level);
}

void KVMMSource::setFromDesc(const SharedCam::CameraDesc& description, uint32_t display, uint32_t switching,
                             const vecOfOsd& osds, int32_t level) {
  setDesc(description);
  setTimes(display, switching);
  threshold = level;
  texts.assign(osds);
}

void KVMMSource::clear() {
  KVSource::clear();
  displayMs = kNoLimit;
  switchingMs = 0;
  threshold = 0;
  texts.clear();
}

bool KVMMSource::resolve(int32_t sourceId) {
  if (!loadFromRegistry(sourceId)) return false;
  if (desc.type() == SharedCam::kLocal) desc.setSettingsMode(1);
  return true;
}

bool KVMMSource::save(VariableList& out, int32_t index) {
  clearFields();
  // Exactly one of the two is written; load tells the forms apart by whether "id" is present.
  if (id != -1)
    addField(FieldDescriptor("id", FieldDescriptor::kInteger, &id, true, 4));
  else
    addField(FieldDescriptor("desc", FieldDescriptor::kObject, &desc, true, 0));
  if (displayMs != kNoLimit) addField(FieldDescriptor("displayms", FieldDescriptor::kInteger, &displayMs, true, 4));
  if (!texts.isEmpty()) addField(FieldDescriptor("osds", FieldDescriptor::kObject, &texts, true, 0));
  addField(FieldDescriptor("threshold", FieldDescriptor::kInteger, &threshold, true, 4));
  const bool saved = JSerializableObject::save(out, index);
  clearFields();
  return saved;
}

bool KVMMSource::load(const JParams& in, int32_t index) {
  clearFields();
  // Marked as required, so that a missing "id" makes this pass fail and leads to the description
  // instead.
  addField(FieldDescriptor("id", FieldDescriptor::kInteger, &id, true, 4));
  if (!JSerializableObject::load(in, index)) {
    clearFields();
    addField(FieldDescriptor("desc", FieldDescriptor::kObject, &desc, true, 0));
    if (!JSerializableObject::load(in, index)) {
      clearFields();
      return false;
    }
    // The description was loaded straight into desc, bypassing setDesc, so the name must be made
    // here.
    makeDisplayName();
  }
  clearFields();
  texts.clear();
  // These fields are optional and read in a separate pass, so their absence cannot be mistaken for
  // a missing id or description.
  addField(FieldDescriptor("displayms", FieldDescriptor::kInteger, &displayMs, false, 4));
  addField(FieldDescriptor("threshold", FieldDescriptor::kInteger, &threshold, false, 4));
  addField(FieldDescriptor("osds", FieldDescriptor::kObject, &texts, false, 0));
  const bool loaded = JSerializableObject::load(in, index);
  clearFields();
  if (!loaded) return false;
  // Must come before the switching check, which then compares with 1000 and not 0. A switching
  // time of 1500 left in the object from before becomes 100.
  if (displayMs == 0) displayMs = 1000;
  if (switchingMs >= displayMs) switchingMs = displayMs / 10;
  return true;
}
