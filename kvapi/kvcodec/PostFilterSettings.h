// PostFilterSettings.h - the post filter's settings from SOFTWARE\Korvane\PostFilter, read when a
// decoder is created and partly re-read every "Reload" pictures.
//
// Values (REG_DWORD, read as signed): "Post Filter Level" (0: no smoothing, 1: detail bands, 2: the
// detection scale's low-pass band too, 3 and above: as 2 without averaging zeros; default 0),
// "Detection Sensitivity" (970), "Detection Scale" (1, clamped to 1..3), "Filtering Scale" (1,
// raised to the output scale), "Filter Chroma" (1), "Reload" (period in pictures; none), "Create"
// (non-zero: missing values are written with their defaults; creation only). Every registry
// failure is caught and logged at the exception level; none leaves this class. Log lines carry the
// source kvapi/kvcodec/MMXDecoder_zest, the owner's context text and the owner as traced object.
//
// Thread safety: none; the decoder that owns it calls it from one thread at a time.
#pragma once

#include <cstdint>

class JTraceableObject;

class PostFilterSettings {
 public:
  // `context` (the decoder's type name) and `traced` (the decoder) must outlive the object.
  PostFilterSettings(const char* context, const JTraceableObject* traced);

  // Reads the settings for a decoder of `decoderFlags` and `outputScale` on a processor of SIMD
  // level `simdLevel` (0, 1 or 2). True when the filter is to be built: a level above 0, or level 0
  // with a reload period. Off leaves level 0 and no reload for good. A decoder with the
  // ZEST_NOWAVE flag (0x200) never reads the key.
  bool create(uint32_t decoderFlags, int outputScale, int simdLevel);

  // Once per decoded picture, at the detection scale: counts the reload period down, and at 0
  // re-reads "Reload", "Post Filter Level" and "Detection Sensitivity". A key that cannot be opened
  // leaves the countdown at 0, so the next picture tries again.
  void reload();

  // The value that is never averaged: 32767 at levels up to 2, 0 above.
  int16_t keptValue() const { return level <= 2 ? 32767 : 0; }
  // Whether the low-pass band of the detection scale is smoothed.
  bool smoothsLowPass() const { return level != 1; }

  int level = 0;
  int sensitivity = 970;
  int detectionScale = 1;
  int filteringScale = 1;
  bool chroma = true;
  int countdown = -1;  // pictures until the next re-reading; -1 never

 private:
  void logDebug(const char* message, int line) const;

  const char* context;
  const JTraceableObject* traced;
};
