// TempEncode.h - the gateway that turns a spatial (KVV1) stream into a temporal (KVV2) one.
//
// Its thread takes groups of 2^L frames (only frames whose word 1 equals the field tag, when one
// is given), decodes each into one codec's planes, applies the forward temporal Haar step and
// packs the temporal subbands as frames whose word 1 is a running index from 0. With a bandwidth
// (bits per second) a rate controller sets the quantisers after every group; without one, level 2
// switches between a static and a motion set of quantisers by the coded sizes of the last groups
// ("Switching to Motion\n", "Switching to Static\n" at the debug level).
//
// Errors: watchOne throws JTextError* "TempEncode needs wavelet compressed video" or
// "Incompatible image size" and then leaves the input and the output descriptor as they were.
//
// Thread safety: see TemporalStage.h.
#pragma once

#include <cstdint>
#include <memory>

#include "kvapi/kvstream/Temporal/TemporalStage.h"
#include "kvapi/kvstream/base/KVRateControl.h"

class TempEncode : public TemporalStage {
 public:
  // Starts the thread. `fieldTag` 0 codes every frame; `bandwidth` 0 means fixed quantisers.
  TempEncode(int32_t level, int32_t width, int32_t height, int32_t scale, uint32_t fieldTag, int32_t bandwidth);
  ~TempEncode() override;

  // Checks `stream` (null only detaches), gives the output its KVV2 descriptor and attaches.
  void watchOne(JStream* stream) override;
  void run() override;

  // The static-or-motion decision after a level-2 group of coded sizes `sizes` (bytes).
  void chooseCodingMode(const int32_t* sizes);
  int32_t getCodingMode() const { return codingMode; }

 private:
  void applySet(bool motion);

  uint32_t fieldTag;
  int32_t bandwidth;
  std::unique_ptr<KVRateControl> rateControl;
  KVBandEntry bands[KVRateControl::kBands];
  int32_t codingMode = -1;
  int32_t quietGroups = 0, busyGroups = 0, averageGroupBytes = 0;
};
