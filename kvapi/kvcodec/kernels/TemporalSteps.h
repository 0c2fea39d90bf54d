// TemporalSteps.h - Haar sum and difference steps along time between the same subband of 2 or 4
// pictures, and the scaling of one subband.
//
// Planes are given by their nominal origin (sample (0, 0)); each step works in place, reading all
// inputs of a sample before writing its outputs. Every row is handled in passes of 4 samples, at
// least one pass even for a width of 0, so up to 3 samples past `width` are read and written in
// every row of every plane. A row count of 0 does nothing. Sums and differences wrap at 16 bits.
//
// With s = P1 + P2 and d = P1 - P2, and the scalings of a factor's low 16 bits f:
//   trunc16k(v) = hi(v, 4f), +1 when negative          (f / 16384, f < 8192)
//   trunc32k(v) = hi(v, 2f), +1 when negative          (f / 32768, f < 16384)
//   round16k(v) = (hi(2v, 4f) + 1) >> 1, 2v in 16 bits (f / 16384, f < 8192)
// where hi(v, m) is the upper half of the signed 32-bit product and 4f, 2f wrap at 16 bits.
//
// Thread safety: reentrant; no state. Concurrent calls must not share a plane.
#pragma once

#include <cstdint>

namespace kvkernels {

// P1 <- trunc16k(P1).
void mmxTemporalStep1(int16_t* p1, uint32_t width, uint32_t rows, uint32_t pitch, uint32_t f);
// P1 <- trunc32k(s) by f1, P2 <- trunc32k(d) by f2.
void mmxTemporalStep2(int16_t* p1, int16_t* p2, uint32_t width, uint32_t rows, uint32_t pitch, uint32_t f1,
                      uint32_t f2);
// L1 = (P1 + P2) >> 1, H1 = P1 - P2, L2 = (P3 + P4) >> 1, H2 = P3 - P4; P1 <- L1 + L2, P2 <- L1 - L2,
// P3 <- H1, P4 <- H2, each trunc32k by its own factor f1 to f4.
void mmxTemporalStep3(int16_t* p1, int16_t* p2, int16_t* p3, int16_t* p4, uint32_t width, uint32_t rows, uint32_t pitch,
                      uint32_t f1, uint32_t f2, uint32_t f3, uint32_t f4);
// P1 <- s + P3, P2 <- s - P3, P3 <- d + P4, P4 <- d - P4, each round16k by f.
void mmxTemporalStep4(int16_t* p1, int16_t* p2, int16_t* p3, int16_t* p4, uint32_t width, uint32_t rows, uint32_t pitch,
                      uint32_t f);
// P1 <- round16k(s), P2 <- round16k(d).
void mmxTemporalStep5(int16_t* p1, int16_t* p2, uint32_t width, uint32_t rows, uint32_t pitch, uint32_t f);
// P1 <- s, P2 <- d.
void mmxTemporalStep6(int16_t* p1, int16_t* p2, uint32_t width, uint32_t rows, uint32_t pitch);
// P1 <- s + P3, P2 <- s - P3, P3 <- d + P4, P4 <- d - P4.
void mmxTemporalStep7(int16_t* p1, int16_t* p2, int16_t* p3, int16_t* p4, uint32_t width, uint32_t rows,
                      uint32_t pitch);
// P1 <- s + P3, P2 <- s - P3, P3 <- d.
void mmxTemporalStep8(int16_t* p1, int16_t* p2, int16_t* p3, uint32_t width, uint32_t rows, uint32_t pitch);
// P1 <- s, P2 <- d + P3, P3 <- d - P3.
void mmxTemporalStep9(int16_t* p1, int16_t* p2, int16_t* p3, uint32_t width, uint32_t rows, uint32_t pitch);

}  // namespace kvkernels
