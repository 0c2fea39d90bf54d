// DeinterlaceBlend_twins.h - the row steps of the interlace line filters, best first, reference last.
//
// Every twin leaves the same bytes and measures as the reference for every input (no tolerance).
//
// Thread safety: constant tables of pure functions.
#pragma once

#include <cstdint>

#include "kvapi/KVKBase/kernels/common/KernelIsa.h"

namespace kvkernels {

// The rows around one decided planar line y: luma y - 1, y, y + 1 and y + 2 (`next`, null for the
// last decided line of an even height), chroma y - 1, y, y + 1.
struct PlanarLine {
  const uint8_t* above;
  uint8_t* line;
  const uint8_t* below;
  const uint8_t* next;
  const uint8_t* cbAbove;
  uint8_t* cb;
  const uint8_t* cbBelow;
  const uint8_t* crAbove;
  uint8_t* cr;
  const uint8_t* crBelow;
};

// One decided packed line y: source lines y - 1 .. y + 2 (`next` may be null) and the output row,
// which may be `line` itself.
struct PackedLine {
  const uint8_t* above;
  const uint8_t* line;
  const uint8_t* below;
  const uint8_t* next;
  uint8_t* out;
};

// The comb threshold and measure constant of one call.
struct CombParams {
  uint16_t k;         // 4 x t2 x t2 mod 2^16
  int16_t threshold;  // t1 x t1 mod 2^16
};

struct DeinterlaceOps {
  // m[i] = M of column i for lines a, b, c, the samples `stride` bytes apart (1 planar, 2 packed).
  void (*measure)(const uint8_t* a, const uint8_t* b, const uint8_t* c, int16_t* m, int n, int stride, uint16_t k);
  // Decides and blends n luma columns (n even) and n / 2 chroma columns of one planar line; `work`
  // holds M(y - 1) on entry and M(y + 1) on return (unchanged when `next` is null).
  void (*planarLine)(const PlanarLine& rows, int16_t* work, int n, CombParams params);
  // The same for n pixels of a packed line; `stream` writes the output with non-temporal stores.
  void (*packedLine)(const PackedLine& rows, int16_t* work, int n, CombParams params, bool stream);
  // n bytes of `src` into `dst`.
  void (*copyRow)(uint8_t* dst, const uint8_t* src, int n, bool stream);
  // b[i] = median(a[i], b[i], c[i]) for n bytes.
  void (*median)(const uint8_t* a, uint8_t* b, const uint8_t* c, int n);
};

extern const DeinterlaceOps kDeinterlaceScalar;
extern const DeinterlaceOps kDeinterlaceSse2;
extern const DeinterlaceOps kDeinterlaceAvx2;

using DeinterlaceTwin = KernelTwin<const DeinterlaceOps*>;

inline constexpr DeinterlaceTwin kDeinterlaceTwins[] = {{"avx2", KernelIsa::kAvx2, &kDeinterlaceAvx2},
                                                        {"sse2", KernelIsa::kSse2, &kDeinterlaceSse2},
                                                        {"scalar", KernelIsa::kScalar, &kDeinterlaceScalar}};

}  // namespace kvkernels
