// KVMMPresets.cpp - the 24 preset sources and their selection.
#include "surveillance/KVService/KVMonitorManager/KVMMPresets.h"

#include <array>
#include <cstddef>
#include <vector>

#include "kvapi/kvutils/jstreambuffer/StreamInfo.h"
#include "surveillance/KVService/KVMonitorManager/KVMMPresetPictures.h"
#include "surveillance/KVService/KVMonitorManager/KVMMRoot.h"

namespace {

// Builds a fixed table of generated sources and picks from it by family, field rate and temporal
// level. An entry lies at family * kVariants + variant, where variant adds 2 for 60 Hz and 1 for
// temporal; initPresets, selectPreset and isPreset all rely on this layout. The family number
// comes from the order of PresetFamily, which must therefore match the order of the stored
// pictures. initPresets has to fill the table before the others give useful answers.
constexpr size_t kFamilies = 6;
constexpr size_t kVariants = 4;  // 50 Hz still, 50 Hz temporal, 60 Hz still, 60 Hz temporal
constexpr int32_t kFormat50 = 4614;
constexpr int32_t kFormat60 = 8448;
constexpr uint32_t kRepeats = 3;

std::array<KVMMSource, kFamilies * kVariants>& presets() {
  static std::array<KVMMSource, kFamilies * kVariants> table;
  return table;
}

bool uses60Hz(int32_t format) {
  switch (format) {
    case 8448:
    case 4353:
    case 8450:
    case 8451:
    case 8453:
    case 4356: return true;
    default: return false;
  }
}

// Not the same list as uses60Hz: 4356 appears only there and 8713 only here, so the two switches
// cannot share one test.
int32_t secondOf(int32_t format) {
  switch (format) {
    case 8448:
    case 4353:
    case 8450:
    case 8451:
    case 8453:
    case 8713: return 10;
    default: return 20;
  }
}

KVMMSource buildPreset(size_t family, bool is60Hz, bool temporal) {
  const bool idle = family == static_cast<size_t>(PresetFamily::kIdle);
  const PresetPicture picture = presetPicture(family, is60Hz);
  const PresetPicture repeat = presetRepeatFrame(is60Hz);
  SharedCam::CameraDesc desc;
  desc.setType(SharedCam::kSoft);
  desc.setStreamInfo(SharedCam::buildVideoStreamInfo(is60Hz ? kFormat60 : kFormat50,
                                                     temporal ? fourCC("KVV2") : kCodecKvv1, temporal ? 2 : 0));
  desc.addFrame(picture.data, picture.length, 0);
  uint32_t period = 0;
  if (temporal && idle) {
    period = is60Hz ? 60 : 80;
  } else if (temporal) {
    // The picture was added first; the repeats must follow it, since they only show again what
    // came before.
    for (uint32_t i = 0; i < kRepeats; ++i) desc.addFrame(repeat.data, repeat.length, 0);
    period = is60Hz ? 20 : 40;
  }
  desc.setFramePeriod(period);
  KVMMSource preset;
  // isPreset compares the display time and threshold as well, so a copy given another display time
  // is no longer recognised as a preset.
  preset.setFromDesc(desc, KVMMSource::kNoLimit, 0, 0);
  return preset;
}

}  // namespace

void initPresets(const char* root) {
  setMonitorManagerRoot(root);
  for (size_t family = 0; family < kFamilies; ++family)
    for (size_t variant = 0; variant < kVariants; ++variant)
      presets()[family * kVariants + variant] = buildPreset(family, variant >= 2, variant % 2 == 1);
}

const KVMMSource& selectPreset(PresetFamily family, int32_t temporalLevel, int32_t videoFormat, int32_t* second) {
  const bool temporal = temporalLevel != 0;
  if (second != nullptr) *second = temporal ? secondOf(videoFormat) : 0;
  // An idle source (family 3) at level 2 and format 8448 gets variant 2 + 1 = 3, entry 15. The
  // result refers into the static table, so callers need not keep a copy.
  const size_t variant = (uses60Hz(videoFormat) ? 2 : 0) + (temporal ? 1 : 0);
  return presets()[static_cast<size_t>(family) * kVariants + variant];
}

bool isPreset(PresetFamily family, const KVMMSource& source) {
  for (size_t variant = 0; variant < kVariants; ++variant)
    if (source.equals(presets()[static_cast<size_t>(family) * kVariants + variant])) return true;
  return false;
}

bool isPresetOf(std::initializer_list<PresetFamily> families, const KVMMSource& source) {
  for (PresetFamily family : families)
    if (isPreset(family, source)) return true;
  return false;
}

const KVMMSource& emptySource() {
  static const KVMMSource empty;
  return empty;
}
