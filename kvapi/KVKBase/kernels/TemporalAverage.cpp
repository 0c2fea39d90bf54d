// TemporalAverage.cpp - the temporal average kernels, each a weighting over a selected twin.
#include "kvapi/KVKBase/kernels/TemporalAverage_twins.h"

// Gives callers the named temporal average kernels as thin wrappers over three shared forms: byte
// pixels, luma in packed 4:2:2 and 16-bit samples. A named kernel binds one weight table and
// passes its planes on; the form behind it picks an implementation from its twin table on the
// first call and keeps that pointer. The arithmetic happens in the chosen twin, so the weightings
// differ here only in the table they pass.
void temporalAverage8(const AgeWeights& weights, const uint8_t* image, uint8_t* average, const uint8_t* trigger,
                      uint8_t* age, int32_t imagePitch, int32_t averagePitch, int32_t triggerPitch, int32_t agePitch,
                      uint32_t width, uint32_t rows) {
  // The function-local static makes the pick run once, and C++ guards that initialisation when
  // first calls coincide; later calls go straight through the pointer.
  static const TemporalAverage8Fn fn = pickKernelTwin(kTemporalAverage8Twins);
  fn(weights, image, average, trigger, age, imagePitch, averagePitch, triggerPitch, agePitch, width, rows);
}

void temporalAverageLuma(const AgeWeights& weights, const uint8_t* image, uint8_t* average, const uint8_t* trigger,
                         uint8_t* age, int32_t imagePitch, int32_t averagePitch, int32_t triggerPitch, int32_t agePitch,
                         uint32_t width, uint32_t rows) {
  // The luma twins share their function type with the plain byte twins, so naming the wrong table
  // here would still compile and would blend chroma as if it were luma.
  static const TemporalAverage8Fn fn = pickKernelTwin(kTemporalAverageLumaTwins);
  fn(weights, image, average, trigger, age, imagePitch, averagePitch, triggerPitch, agePitch, width, rows);
}

void temporalAverage16(const AgeWeights& weights, int16_t* image, int32_t imagePitch, int16_t* average,
                       int32_t averagePitch, const uint8_t* trigger, int32_t triggerPitch, uint8_t* age,
                       int32_t agePitch, uint32_t width, uint32_t rows, int32_t threshold) {
  static const TemporalAverage16Fn fn = pickKernelTwin(kTemporalAverage16Twins);
  fn(weights, image, imagePitch, average, averagePitch, trigger, triggerPitch, age, agePitch, width, rows, threshold);
}

// The four pitches share one type, so a swap in this forwarding call would go unnoticed by the
// compiler.
#define KV_TEMPORAL_AVERAGE_8(name, weights)                                                                         \
  void name(const uint8_t* image, uint8_t* average, const uint8_t* trigger, uint8_t* age, int32_t imagePitch,        \
            int32_t averagePitch, int32_t triggerPitch, int32_t agePitch, uint32_t width, uint32_t rows) {           \
    temporalAverage8(weights, image, average, trigger, age, imagePitch, averagePitch, triggerPitch, agePitch, width, \
                     rows);                                                                                          \
  }
// A trigger of 1 gives weight 64 of 64 under kRecipWeights, replacing the average, but 58 of 64
// under kRecipSoftWeights, which keeps 6 parts of the old one. The Hold tables end in a weight of
// 0 at the cap, so the average then freezes until a trigger changes the age.
KV_TEMPORAL_AVERAGE_8(mmxTemporalAverageRecip, kRecipWeights)
KV_TEMPORAL_AVERAGE_8(mmxTemporalAverageRecipSoft, kRecipSoftWeights)
KV_TEMPORAL_AVERAGE_8(mmxTemporalAverageRamp4, kRamp4Weights)
KV_TEMPORAL_AVERAGE_8(mmxTemporalAverageRamp4Hold, kRamp4HoldWeights)
KV_TEMPORAL_AVERAGE_8(mmxTemporalAverageRamp8, kRamp8Weights)
KV_TEMPORAL_AVERAGE_8(mmxTemporalAverageRamp8Hold, kRamp8HoldWeights)
#undef KV_TEMPORAL_AVERAGE_8

void mmxTemporalAverageRamp4YCbCr(const uint8_t* image, uint8_t* average, const uint8_t* trigger, uint8_t* age,
                                  int32_t imagePitchPixels, int32_t averagePitchPixels, int32_t triggerPitch,
                                  int32_t agePitch, uint32_t width, uint32_t rows) {
  // Image pixels take two bytes, so 720 pixels of pitch become 1440 bytes. The trigger and age
  // planes hold one byte per pixel and keep their pitches.
  temporalAverageLuma(kRamp4Weights, image, average, trigger, age, 2 * imagePitchPixels, 2 * averagePitchPixels,
                      triggerPitch, agePitch, width, rows);
}

void mmxTemporalAverageRecip16(int16_t* image, int32_t imagePitch, int16_t* average, int32_t averagePitch,
                               const uint8_t* trigger, int32_t triggerPitch, uint8_t* age, int32_t agePitch,
                               uint32_t width, uint32_t rows, int32_t threshold) {
  temporalAverage16(kRecip16Weights, image, imagePitch, average, averagePitch, trigger, triggerPitch, age, agePitch,
                    width, rows, threshold);
}

void mmxTemporalAverageDecay16(int16_t* image, int32_t imagePitch, int16_t* average, int32_t averagePitch,
                               const uint8_t* trigger, int32_t triggerPitch, uint8_t* age, int32_t agePitch,
                               uint32_t width, uint32_t rows, int32_t threshold) {
  // The first weight is 48, so even a restarted pixel keeps a quarter of its history: n = 100 over
  // v = 20 gives (4800 + 320 + 32) >> 6 = 80.
  temporalAverage16(kDecay16Weights, image, imagePitch, average, averagePitch, trigger, triggerPitch, age, agePitch,
                    width, rows, threshold);
}
