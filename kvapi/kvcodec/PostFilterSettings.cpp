// PostFilterSettings.cpp - reading, adjusting and re-reading the post filter's registry values.
#include "kvapi/kvcodec/PostFilterSettings.h"

#include <string>

#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/base/JLog.h"
#include "kvapi/kvutils/base/JSystemRegistryKey.h"
#include "kvapi/kvutils/core/TextFormat.h"

namespace {

// Reads the post filter's registry values in two phases: create takes them all once and decides
// whether the filter can run, and reload counts pictures and refreshes some of them. Both go
// through OpenKey and ReadValue, which turn a thrown registry error into a log line and a false
// result, so a missing value leaves the one already held in force. The countdown links the phases:
// create sets it, reload runs it down, and -1 ends the re-reading.
constexpr const char* kSource = "kvapi/kvcodec/MMXDecoder_zest";
constexpr const char* kKey = "SOFTWARE\\Korvane\\PostFilter";
constexpr int kDebugLevel = 3;
constexpr uint32_t kFlagNoWave = 0x200;
constexpr uint32_t kFlagSse = 0x100;
constexpr uint32_t kFlagSse2 = 0x4000;

// Opens the key with `access`; false, with the error logged, when it cannot be opened.
bool OpenKey(JSystemRegistryKey& key, uint32_t access) {
  try {
    return key.open(HKEY_LOCAL_MACHINE, kKey, access, false);
  } catch (JError* error) {
    logCatch(error, kSource, __LINE__);
    return false;
  }
}

// Reads `name` into `value`; a failure is logged and, when `writeBack`, the value as it stands is
// written in its place. False when the value could not be read.
bool ReadValue(JSystemRegistryKey& key, const char* name, int* value, bool writeBack, int written) {
  // When getDWORD throws, the assignment is not reached, so a failed read leaves *value as it was.
  try {
    *value = static_cast<int32_t>(key.getDWORD(name));
    return true;
  } catch (JError* error) {
    logCatch(error, kSource, __LINE__);
  }
  if (writeBack) {
    try {
      key.setDWORD(name, static_cast<uint32_t>(written));
    } catch (JError* error) {
      logCatch(error, kSource, __LINE__);
    }
  }
  return false;
}

}  // namespace

PostFilterSettings::PostFilterSettings(const char* contextText, const JTraceableObject* tracedObject)
    : context(contextText), traced(tracedObject) {}

void PostFilterSettings::logDebug(const char* message, int line) const {
  log(kDebugLevel, message, kSource, line, context, traced);
}

// The members go back to their defaults first, so a second call inherits nothing and the values
// written back for missing entries are the defaults.
bool PostFilterSettings::create(uint32_t decoderFlags, int outputScale, int simdLevel) {
  *this = PostFilterSettings(context, traced);
  if ((decoderFlags & kFlagNoWave) != 0) {
    logDebug("Flag ZEST_NOWAVE set, temporal used, post filter can not be activated", __LINE__);
    return false;
  }
  JSystemRegistryKey key;
  bool writable = false;
  if (OpenKey(key, KEY_READ)) {
    int create = 0;
    if (ReadValue(key, "Create", &create, false, 0) && create != 0) {
      writable = OpenKey(key, KEY_ALL_ACCESS);
      // Without write access the key is opened for reading again, so that the values can still be
      // read; none is written back then.
      if (!writable) OpenKey(key, KEY_READ);
    }
    int reloadPeriod = 0, chromaFlag = 1;
    ReadValue(key, "Post Filter Level", &level, writable, level);
    ReadValue(key, "Detection Sensitivity", &sensitivity, writable, sensitivity);
    ReadValue(key, "Detection Scale", &detectionScale, writable, detectionScale);
    ReadValue(key, "Filtering Scale", &filteringScale, writable, filteringScale);
    ReadValue(key, "Filter Chroma", &chromaFlag, writable, chromaFlag);
    ReadValue(key, "Reload", &reloadPeriod, writable, 0);
    chroma = chromaFlag != 0;
    // A zero, negative or missing period becomes -1, since 0 in countdown means that a re-reading
    // is due.
    countdown = reloadPeriod > 0 ? reloadPeriod : -1;
  }
  detectionScale = detectionScale < 1 ? 1 : detectionScale > 3 ? 3 : detectionScale;
  // Only the filtering scale is raised to the output scale; a detection scale below it, such as 1
  // with output scale 2, turns the filter off in the next test.
  if (filteringScale < outputScale) filteringScale = outputScale;
  const bool usable = detectionScale >= outputScale && simdLevel != 0 && (decoderFlags & (kFlagSse | kFlagSse2)) != 0;
  if (!usable || level < 0 || (level == 0 && countdown == -1)) {
    level = 0;
    countdown = -1;
    return false;
  }
  if (level > 0) {
    std::string text;
    logDebug(formatString(text, "Post Filter Activated with Level %i Sensitivity %i Reload %i Chroma %i", level,
                          sensitivity, countdown, chroma ? 1 : 0)
                 .c_str(),
             __LINE__);
  }
  return true;
}

// With a period of 3, three calls count down to 0 and the fourth re-reads.
void PostFilterSettings::reload() {
  if (countdown > 0) {
    --countdown;
    return;
  }
  if (countdown < 0) return;
  JSystemRegistryKey key;
  if (!OpenKey(key, KEY_READ)) return;
  const int oldLevel = level, oldSensitivity = sensitivity;
  int reloadPeriod = 0;
  // A missing or non-positive period sets -1, which makes this the last re-reading; level and
  // sensitivity are still refreshed this once.
  countdown = ReadValue(key, "Reload", &reloadPeriod, false, 0) && reloadPeriod > 0 ? reloadPeriod : -1;
  ReadValue(key, "Post Filter Level", &level, false, 0);
  ReadValue(key, "Detection Sensitivity", &sensitivity, false, 0);
  if (level != oldLevel || sensitivity != oldSensitivity) {
    std::string text;
    logDebug(formatString(text, "Post Filter Changed: Level %i Sensitivity %i Reload %i Chroma %i", level, sensitivity,
                          countdown, chroma ? 1 : 0)
                 .c_str(),
             __LINE__);
  }
}
