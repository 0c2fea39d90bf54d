// KVMMPresetPictures.cpp - the generated pictures and the all-zero temporal frames that repeat them.
#include "surveillance/KVService/KVMonitorManager/KVMMPresetPictures.h"

#include "kvapi/kviofilters/GapFillers.h"
#include "surveillance/KVService/KVMonitorManager/KVMMPresetPictures_internal.h"

PresetPicture presetPicture(size_t family, bool is60Hz) { return kPresetPictureFrames[family][is60Hz ? 1 : 0]; }

PresetPicture presetRepeatFrame(bool is60Hz) {
  const GapFiller frame = temporalGapFiller(is60Hz);
  return {frame.data, frame.size};
}
