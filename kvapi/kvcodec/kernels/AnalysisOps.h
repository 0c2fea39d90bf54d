// AnalysisOps.h - the row primitives under every analysis member, one table per SIMD twin.
//
// The members (AnalysisFused.h, AnalysisLuma.h, AnalysisReduced.h, AnalysisPlaneSteps.h) run their
// row loops once, through one of these tables: the reference (portable C++) or a SIMD twin that
// writes the same entries with the same values for every input. A twin processes whole vectors and
// hands the remainder to a narrower twin or the reference primitive.
//
// Split signals: e[k] = x[2k], o[k] = x[2k + 1], with the extension entries e[-2], e[-1], o[-2],
// o[-1] and those past the end readable (AnalysisFilters.h). A `factor` of kNoQuantiser leaves the
// outputs unquantised; any other value quantises them (k = 2, sign correction). `nonTemporal` asks
// that the outputs, which no later step reads back, bypass the cache; it never changes a value.
//
// Thread safety: the tables are constant; the primitives touch only the memory they are given.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kvkernels {

inline constexpr uint32_t kNoQuantiser = 0xFFFFFFFFu;

// Byte layouts of the frame buffers the first stages read.
enum class AnalysisLayout { kRgb, kBgr, kRgb24, kBgr24, kYuy2 };

// Where a converted row goes: luma split into ye/yo, chroma (may be null) split by chroma index.
struct ConvertTargets {
  int16_t* ye;
  int16_t* yo;
  int16_t* cbe;
  int16_t* cbo;
  int16_t* cre;
  int16_t* cro;
};

struct AnalysisOps {
  // Converts `pixels` frame-buffer pixels (at least 1) in passes of 8 and writes, per pass, 4
  // entries of ye and yo and, when cbe is not null, 2 entries of each chroma half. Positions of the
  // last pass past `pixels` receive 0; no byte past pixel `pixels` - 1 is read. `prefetch` hints
  // the bytes 32 past each pass as read once; it never changes a value.
  void (*convert)(const uint8_t* pixels, uint32_t count, AnalysisLayout layout, const ConvertTargets& to,
                  bool prefetch);
  // out[c] = low-pass (or high-pass) of column c, c = 0 to n - 1 (n a multiple of 4); `s` points
  // at the column's sample at the even (odd) position, its neighbours `pitch` apart.
  void (*verticalLow)(int16_t* out, const int16_t* s, ptrdiff_t pitch, uint32_t n, uint32_t factor, bool nonTemporal);
  void (*verticalHigh)(int16_t* out, const int16_t* s, ptrdiff_t pitch, uint32_t n, uint32_t factor, bool nonTemporal);
  // The vertical low-pass of columns 0 to n - 1 (n a multiple of 8), even columns to e[c / 2], odd
  // ones to o[c / 2]; unquantised.
  void (*verticalLowSplit)(int16_t* e, int16_t* o, const int16_t* s, ptrdiff_t pitch, uint32_t n);
  // low[k], high[k] for k = 0 to n - 1 (n a multiple of 4) from a split signal; only `high` is
  // quantised by `factor`.
  void (*splitRow)(int16_t* low, int16_t* high, const int16_t* e, const int16_t* o, uint32_t n, uint32_t factor,
                   bool nonTemporal);
  // As splitRow for n a multiple of 8, the low results split again: low[k] to le[k / 2] for even
  // k, to lo[k / 2] for odd k.
  void (*splitRowToSplit)(int16_t* le, int16_t* lo, int16_t* high, const int16_t* e, const int16_t* o, uint32_t n,
                          uint32_t factor, bool nonTemporal);
};

extern const AnalysisOps kAnalysisOpsScalar;
extern const AnalysisOps kAnalysisOpsSse2;
extern const AnalysisOps kAnalysisOpsAvx2;

// The table of the best twin this process may run.
const AnalysisOps& ActiveAnalysisOps();

}  // namespace kvkernels
