// KVMMPresetPictures_internal.h - the compressed preset pictures, generated at build time by
// tools/kvpresetpictures into the build tree.
//
// Thread safety: constant data.
#pragma once

#include "surveillance/KVService/KVMonitorManager/KVMMPresetPictures.h"

// By family (the order of PresetFamily) and field rate (50 Hz, 60 Hz).
extern const PresetPicture kPresetPictureFrames[6][2];
