// KVMMPresets.h - the built-in sources a monitor shows when a source fails without a usable
// backup, when an output is idle, or when a source's video standard does not match the output.
//
// Six families of four generated ("soft") sources each: 50 Hz still (format 4614, KVV1, level
// 0), 50 Hz temporal (KVV2, level 2, period 40 ms), 60 Hz still (format 8448) and 60 Hz
// temporal (period 20 ms). A temporal variant plays its family's picture followed by three
// repeat frames, except the idle family's, which plays the picture alone every 80 ms (50 Hz) or
// 60 ms (60 Hz). The presets are process-wide constants built by initPresets; until then every
// preset equals the empty source.
//
// Thread safety: initPresets runs once at start-up, before any other thread uses the presets;
// afterwards they are only read.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "surveillance/KVService/KVMonitorManager/KVMMSource.h"

enum class PresetFamily { kNetwork, kFile, kOpenChannel, kIdle, kFormatMismatch, kClosedChannel };

// Stores `root` as the monitor manager's registry root (KVMMRoot.h), then builds the presets.
void initPresets(const char* root);

// The temporal variant when `temporalLevel` is not 0, else the still one; the 60 Hz set for the
// formats 8448, 4353, 8450, 8451, 8453 and 4356, the 50 Hz set for every other. `second`, when
// given, is 0 for a still variant, 10 for 8448, 4353, 8450, 8451, 8453 and 8713, else 20.
const KVMMSource& selectPreset(PresetFamily family, int32_t temporalLevel, int32_t videoFormat,
                               int32_t* second = nullptr);
// True when `source` equals one of the family's presets (description, displayMs and threshold).
bool isPreset(PresetFamily family, const KVMMSource& source);
// True when `source` is a preset of one of `families`.
bool isPresetOf(std::initializer_list<PresetFamily> families, const KVMMSource& source);
// The shared empty source.
const KVMMSource& emptySource();
