// TempDecode.h - the gateway that turns a temporal (KVV2) stream back into spatial (KVV1) frames.
//
// Its thread takes a group of 2^L frames starting at a first- or second-field frame, decodes each
// into the coefficient planes of one codec, applies the scaled inverse temporal Haar step and
// packs each codec's planes into one output frame, whose word 1 is the input frame's field type
// (word 1 AND 0x7F000000).
//
// Errors: watchOne throws JTextError* "TempDecode needs wavelet temporal compressed video",
// "Incompatible image size" or "Incompatible temporal level" and then leaves the input and the
// output descriptor as they were. An error in the thread ends the thread (logged by JThread).
//
// Thread safety: see TemporalStage.h.
#pragma once

#include <cstdint>

#include "kvapi/kvstream/Temporal/TemporalStage.h"

class TempDecode : public TemporalStage {
 public:
  // Starts the thread. With `initialFrame` and `initialCount`, that frame is published first.
  TempDecode(int32_t level, int32_t width, int32_t height, int32_t scale, const uint32_t* initialFrame,
             int32_t initialCount);
  ~TempDecode() override;

  // Checks `stream` (null only detaches), gives the output its KVV1 descriptor and attaches.
  void watchOne(JStream* stream) override;
  void run() override;
};
