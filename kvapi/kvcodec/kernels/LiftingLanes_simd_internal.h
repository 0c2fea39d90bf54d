// LiftingLanes_simd_internal.h - the saturating 16-bit lane lifting, written once over a traits type.
//
// Included only by the ISA twin files of the lifting forms (LevelOneRow_sse2.cpp/_avx2.cpp,
// SynthesizeLevel_sse2.cpp/_avx2.cpp), each with its own compile flags; everything here has
// internal linkage so that the copies built for different instruction sets never merge. Every op
// is lane-wise, so the 8-lane and 16-lane copies give the same bytes.
//
// LiftLines lifts one or two rows: four steps over whole registers, reading the band rows in place
// (rows readable for `half` samples, the high row's mirrored spare samples already written), with
// the mirrored samples each step needs past the row's ends fixed up between the steps, each step
// run across the rows before the next one. LiftLevel lifts each LH/HH row beside its LL/HL row,
// runs the four vertical steps, pipelined over the band rows, in one sweep per band row pair, and
// finishes the rows in order: straight into the caller's plane, or through scratch rows handed on.
//
// Thread safety: pure functions over the caller's buffers.
#pragma once

#include <immintrin.h>

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

namespace kvkernels {
namespace {  // NOLINT: one private copy per ISA file

struct V128 {
  using Reg = __m128i;
  static constexpr int32_t kLanes = 8;
  static Reg Load(const int16_t* p) { return _mm_loadu_si128(reinterpret_cast<const Reg*>(p)); }
  static void Store(int16_t* p, Reg v) { _mm_storeu_si128(reinterpret_cast<Reg*>(p), v); }
  static Reg Adds(Reg a, Reg b) { return _mm_adds_epi16(a, b); }
  static Reg Subs(Reg a, Reg b) { return _mm_subs_epi16(a, b); }
  static Reg Hi(Reg a, int16_t c) { return _mm_mulhi_epi16(a, _mm_set1_epi16(c)); }
  static Reg MulHi(Reg a, Reg b) { return _mm_mulhi_epi16(a, b); }
  static Reg Half(Reg a) { return _mm_srai_epi16(a, 1); }
  static Reg Times4(Reg a) { return _mm_slli_epi16(a, 2); }
  static Reg Columns(int16_t even, int16_t odd) { return _mm_set_epi16(odd, even, odd, even, odd, even, odd, even); }
  static Reg NegateEven(Reg a) {  // -a in the even lanes; a > -32768 there
    const Reg mask = Columns(-1, 0);
    return _mm_sub_epi16(_mm_xor_si128(a, mask), mask);
  }
  static Reg MirrorBefore(Reg v) {  // v0, v0, v1, .. v6: the lanes one back, lane -1 mirrored
    return _mm_or_si128(_mm_slli_si128(v, 2), _mm_and_si128(v, _mm_set_epi16(0, 0, 0, 0, 0, 0, 0, -1)));
  }
  static void StoreInterleaved(int16_t* p, Reg e, Reg o) {
    Store(p, _mm_unpacklo_epi16(e, o));
    Store(p + 8, _mm_unpackhi_epi16(e, o));
  }
  static Reg Signed8(Reg a) { return _mm_srai_epi16(_mm_adds_epi16(a, _mm_set1_epi16(8)), 4); }
  static void StoreInterleaved(int8_t* p, Reg e, Reg o) {  // the signed bytes of LineJob
    const Reg e8 = Signed8(e), o8 = Signed8(o);
    _mm_storeu_si128(reinterpret_cast<Reg*>(p),
                     _mm_packs_epi16(_mm_unpacklo_epi16(e8, o8), _mm_unpackhi_epi16(e8, o8)));
  }
};

#ifdef __AVX2__
struct V256 {
  using Reg = __m256i;
  static constexpr int32_t kLanes = 16;
  static Reg Load(const int16_t* p) { return _mm256_loadu_si256(reinterpret_cast<const Reg*>(p)); }
  static void Store(int16_t* p, Reg v) { _mm256_storeu_si256(reinterpret_cast<Reg*>(p), v); }
  static Reg Adds(Reg a, Reg b) { return _mm256_adds_epi16(a, b); }
  static Reg Subs(Reg a, Reg b) { return _mm256_subs_epi16(a, b); }
  static Reg Hi(Reg a, int16_t c) { return _mm256_mulhi_epi16(a, _mm256_set1_epi16(c)); }
  static Reg MulHi(Reg a, Reg b) { return _mm256_mulhi_epi16(a, b); }
  static Reg Half(Reg a) { return _mm256_srai_epi16(a, 1); }
  static Reg Times4(Reg a) { return _mm256_slli_epi16(a, 2); }
  static Reg Columns(int16_t even, int16_t odd) {
    return _mm256_set_epi16(odd, even, odd, even, odd, even, odd, even, odd, even, odd, even, odd, even, odd, even);
  }
  static Reg NegateEven(Reg a) { return _mm256_sign_epi16(a, Columns(-1, 1)); }  // a > -32768 in the even lanes
  static Reg MirrorBefore(Reg v) {                                               // v0, v0, v1, .. v14
    const Reg shifted = _mm256_alignr_epi8(v, _mm256_permute2x128_si256(v, v, 0x08), 14);  // 0, v0, .. v14
    return _mm256_or_si256(shifted,
                           _mm256_and_si256(v, _mm256_setr_epi16(-1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0)));
  }
  static void StoreInterleaved(int16_t* p, Reg e, Reg o) {
    const Reg lo = _mm256_unpacklo_epi16(e, o), hi = _mm256_unpackhi_epi16(e, o);  // 0-3|8-11, 4-7|12-15
    Store(p, _mm256_permute2x128_si256(lo, hi, 0x20));
    Store(p + 16, _mm256_permute2x128_si256(lo, hi, 0x31));
  }
  static Reg Signed8(Reg a) { return _mm256_srai_epi16(_mm256_adds_epi16(a, _mm256_set1_epi16(8)), 4); }
  static void StoreInterleaved(int8_t* p, Reg e, Reg o) {
    const Reg e8 = Signed8(e), o8 = Signed8(o);
    // packs works within each 128-bit half: pairs 0-3 and 4-7, then 8-11 and 12-15, in order.
    _mm256_storeu_si256(reinterpret_cast<Reg*>(p),
                        _mm256_packs_epi16(_mm256_unpacklo_epi16(e8, o8), _mm256_unpackhi_epi16(e8, o8)));
  }
};
#endif

template <class V>
typename V::Reg Dbl(typename V::Reg a) {
  return V::Adds(a, a);
}

// Calls body(traits, n) for n = 0, kLanes, ... below `count` (a multiple of 8): whole registers of
// V, then one 8-lane register for a remainder.
template <class V, class Body>
[[gnu::always_inline]] inline void ForBlocks(int32_t count, Body body) {
  int32_t n = 0;
  for (; n + V::kLanes <= count; n += V::kLanes) body(V{}, n);
  if (n < count) body(V128{}, n);
}

inline int32_t Mirror(int32_t q, int32_t n) { return q < 0 ? -q : q > n - 1 ? 2 * (n - 1) - q : q; }

// Band index of the mirrored position of low (parity 0) or high (parity 1) index i in a row of n.
inline int32_t MirroredIndex(int32_t i, int32_t n, int32_t parity) { return (Mirror(2 * i + parity, n) - parity) / 2; }

constexpr int32_t kHalo = 16;  // samples around each scratch row

// Samples of the scratch a LineJob needs for rows of `half` band samples: three rows.
constexpr size_t LineJobScratch(int32_t half) { return 3 * static_cast<size_t>(half + 2 * kHalo); }

// One row of four lifting steps: low (ceil(w/2)) and high (floor(w/2)) band samples into the w
// columns out[0 .. 2 half - 1] (e at even, o at odd columns; those from w on without meaning),
// 16-bit, or signed bytes clamp((v + 8) >> 4, -128, 127) with the addition saturating for an
// int8_t `Out`.
// Steps: First(T, low, oBefore, oAt) -> e1, Second(T, high, e1At, e1After) -> o2,
// Third(T, e1, o2Before, o2At) -> e3, Fourth(T, o2, e3At, e3After) -> o, each over registers of T,
// each taking its two neighbours only through their sum; kLowSpares: the low rows carry their two
// mirrored spare samples (every high row carries its own).
template <class S, class Out = int16_t>
struct LineJob {
  using Steps = S;
  LineJob(const int16_t* low, const int16_t* high, int16_t* scratch, Out* out, int32_t half)
      : low(low), high(high), e1(scratch + kHalo), o2(e1 + half + 2 * kHalo), e3(o2 + half + 2 * kHalo), out(out) {
    e1[half] = e3[half] = 0;  // read by the last registers of the steps after them, unless mirrored there
  }
  const int16_t *low, *high;
  int16_t *e1, *o2, *e3;
  Out* out;
};

// Step `Step` (1 .. 4) of a line, with the mirrored sample after it that the next step reads, written
// only where the registers leave another value there: a lane past the row's end computed from
// mirrored inputs holds its mirror's value already, the neighbours coming in as a sum. So e1[lowW]
// is right when the low row has its spares and lowW < half; o2[highW] for an odd w always (from
// the high spare and e1 up to lowW), for an even w when e1[lowW + 1] is computed from spares too;
// e3[lowW] for an even w when lowW < half. The stores are left out where they can be, as a wider
// load of the next step over a sample just stored waits for the store.
template <int Step, class V, class Job>
[[gnu::always_inline]] inline void LineStep(const Job& j, int32_t w, int32_t half) {
  using Steps = typename Job::Steps;
  const Steps steps;
  const int32_t lowW = (w + 1) / 2, highW = w / 2;
  const bool even = w % 2 == 0;
  // target[n] = step(x[n], nb[n - 1], nb[n]); before index 0 MirrorBefore (index -1 is index 0).
  auto withBefore = [&](const int16_t* x, const int16_t* nb, int16_t* target, auto step) {
    ForBlocks<V>(half, [&](auto t, int32_t n) {
      using T = decltype(t);
      const auto at = T::Load(nb + n);
      const auto before = n == 0 ? T::MirrorBefore(at) : T::Load(nb + n - 1);
      T::Store(target + n, step(t, T::Load(x + n), before, at));
    });
  };
  if constexpr (Step == 1) {
    withBefore(j.low, j.high, j.e1,
               [&](auto t, auto x, auto before, auto at) { return steps.First(t, x, before, at); });
    if (!Steps::kLowSpares || lowW >= half) j.e1[lowW] = j.e1[MirroredIndex(lowW, w, 0)];
  } else if constexpr (Step == 2) {
    ForBlocks<V>(half, [&](auto t, int32_t n) {
      using T = decltype(t);
      T::Store(j.o2 + n, steps.Second(t, T::Load(j.high + n), T::Load(j.e1 + n), T::Load(j.e1 + n + 1)));
    });
    if (even && (!Steps::kLowSpares || lowW + 1 >= half)) j.o2[highW] = j.o2[MirroredIndex(highW, w, 1)];
  } else if constexpr (Step == 3) {
    withBefore(j.e1, j.o2, j.e3, [&](auto t, auto x, auto before, auto at) { return steps.Third(t, x, before, at); });
    if (!even || lowW >= half) j.e3[lowW] = j.e3[MirroredIndex(lowW, w, 0)];
  } else {
    ForBlocks<V>(half, [&](auto t, int32_t n) {
      using T = decltype(t);
      const auto e = T::Load(j.e3 + n);
      T::StoreInterleaved(j.out + 2 * n, e, steps.Fourth(t, T::Load(j.o2 + n), e, T::Load(j.e3 + n + 1)));
    });
  }
}

// Lifts one or more independent rows of w columns, step by step across the rows, so that each step
// of a row runs while the stores of the row's step before can drain.
template <class V, class... Jobs>
void LiftLines(int32_t w, int32_t half, const Jobs&... jobs) {
  (LineStep<1, V>(jobs, w, half), ...);
  (LineStep<2, V>(jobs, w, half), ...);
  (LineStep<3, V>(jobs, w, half), ...);
  (LineStep<4, V>(jobs, w, half), ...);
}

// The horizontal steps of a level's band row pair: LH/HH rows (`Odd`) or LL/HL rows, the last LL/HL
// row of an odd height with its own fourth step.
template <bool Odd, bool LastOfOddHeight>
struct LevelRowSteps {
  static constexpr bool kLowSpares = true;
  template <class T>
  typename T::Reg First(T, typename T::Reg x, typename T::Reg before, typename T::Reg at) const {
    const auto sum = T::Adds(before, at);
    if constexpr (Odd) return T::Subs(x, T::Hi(Dbl<T>(sum), 19206));
    return T::Subs(T::Hi(Dbl<T>(x), 24794), T::Hi(sum, 29066));
  }
  template <class T>
  typename T::Reg Second(T, typename T::Reg x, typename T::Reg at, typename T::Reg after) const {
    const auto sum = T::Adds(at, after);
    if constexpr (Odd) return T::Subs(T::Hi(Dbl<T>(x), 21653), T::Hi(sum, 28931));
    return T::Subs(T::Half(x), T::Hi(sum, 28931));
  }
  template <class T>
  typename T::Reg Third(T, typename T::Reg x, typename T::Reg before, typename T::Reg at) const {
    return T::Subs(x, T::Hi(T::Adds(before, at), -6944));
  }
  template <class T>
  typename T::Reg Fourth(T, typename T::Reg x, typename T::Reg at, typename T::Reg after) const {
    const auto twice = Dbl<T>(T::Adds(at, after));
    if constexpr (LastOfOddHeight) return Dbl<T>(T::Subs(x, T::Hi(twice, -25987)));
    return Dbl<T>(T::Adds(x, T::Hi(twice, 25987)));
  }
};

// Writes the two mirrored samples after each of `rows` band rows of `count` samples (parity
// `parity`, in a row of n), `pitch` apart.
inline void ExtendBandRows(int16_t* band, ptrdiff_t pitch, int32_t rows, int32_t count, int32_t n, int32_t parity) {
  const int32_t first = MirroredIndex(count, n, parity), second = MirroredIndex(count + 1, n, parity);
  for (int32_t r = 0; r < rows; ++r) {
    int16_t* row = band + r * pitch;
    row[count] = row[first];
    row[count + 1] = row[second];
  }
}

// Rows of one vertical stage, the last four kept, reached by their mirrored index.
class StageRows {
 public:
  StageRows(int16_t* storage, int32_t lanes) : m_storage(storage), m_lanes(lanes) {}
  // The row of band index r of a band of `parity` in a column of n rows.
  int16_t* row(int32_t r, int32_t n, int32_t parity) const { return slot(MirroredIndex(r, n, parity)); }
  int16_t* slot(int32_t i) const { return m_storage + static_cast<size_t>(i & 3) * m_lanes; }

 private:
  int16_t* m_storage;
  int32_t m_lanes;
};

// A level's output rows written straight into a plane: even row 2i and odd row 2i + 1 of `pitch`
// samples each, with nothing to do once rows are finished.
struct PlaneRows {
  int16_t* plane;
  ptrdiff_t pitch;
  static constexpr int32_t kScratchRows = 0;
  int16_t* even(int32_t i) const { return plane + 2 * i * pitch; }
  int16_t* odd(int32_t i) const { return plane + (2 * i + 1) * pitch; }
  void done(int32_t, const int16_t*, const int16_t*) const {}
};

// A level's output rows in scratch rows (the even ones in a ring of four), handed to
// emit(y, row, next) once finished: row y, and row y + 1 finished with it or null.
template <class Emit>
struct EmittedRows {
  StageRows evenRows;
  int16_t* oddRow;
  Emit emit;
  static constexpr int32_t kScratchRows = 5;
  EmittedRows(int16_t* scratch, int32_t lanes, Emit e)
      : evenRows(scratch, lanes), oddRow(scratch + 4 * lanes), emit(e) {}
  int16_t* even(int32_t i) const { return evenRows.slot(i); }
  int16_t* odd(int32_t) const { return oddRow; }
  void done(int32_t y, const int16_t* row, const int16_t* next) const { emit(y, row, next); }
};

// The rows the four vertical steps of one iteration of LiftLevel read and write.
struct VerticalRows {
  const int16_t *line, *oddAbove, *oddBelow;  // V1 -> even1
  int16_t* even1;
  const int16_t *even1At, *even1Below, *odd;  // V2 -> odd2
  int16_t* odd2;
  const int16_t *odd2Above, *odd2Below, *even1Row;  // V3 -> even3
  int16_t* even3;
  const int16_t *even3At, *even3Below, *odd2Row;  // V4 -> out
  int16_t* out;
};

// The vertical steps that run (v1 .. v4) over one x sweep of `lanes` columns, in step order per
// register so that each step reads what the earlier ones stored for the same columns; `chained`
// where each step's row below is the row the step before writes, taken from the register.
// `lastOfEvenHeight`: V2 of the last odd row of an even height.
template <class V>
[[gnu::always_inline]] inline void VerticalSteps(const VerticalRows& p, int32_t lanes, bool v1, bool v2, bool v3,
                                                 bool v4, bool lastOfEvenHeight, bool chained) {
  using Reg = typename V::Reg;
  // Even columns subtract hi(sum, c), odd ones add hi(sum, -c): one product by per-column factors,
  // negated in the even columns (|hi| < 2^14, so the negation is exact).
  const Reg v1Factors = V::Columns(29066, -29066), v4Factors = V::Columns(-25987, 25987);
  for (int32_t x = 0; x < lanes; x += V::kLanes) {
    Reg even1 = Reg{}, odd2 = Reg{}, even3 = Reg{};
    if (v1) {
      const Reg sum = V::Adds(V::Load(p.oddAbove + x), V::Load(p.oddBelow + x));
      even1 = V::Adds(V::Load(p.line + x), V::NegateEven(V::MulHi(sum, v1Factors)));
      V::Store(p.even1 + x, even1);
    }
    if (v2) {
      const Reg s = V::Load(p.even1At + x);
      const Reg operand =
          lastOfEvenHeight ? V::Times4(s) : Dbl<V>(V::Adds(s, chained ? even1 : V::Load(p.even1Below + x)));
      odd2 = V::Subs(V::Load(p.odd + x), V::Hi(operand, 28931));
      V::Store(p.odd2 + x, odd2);
    }
    if (v3) {
      const Reg sum = V::Adds(V::Load(p.odd2Above + x), chained ? odd2 : V::Load(p.odd2Below + x));
      even3 = Dbl<V>(V::Adds(V::Load(p.even1Row + x), V::Hi(sum, 3472)));
      V::Store(p.even3 + x, even3);
    }
    if (v4) {
      const Reg twice = Dbl<V>(V::Adds(V::Load(p.even3At + x), chained ? even3 : V::Load(p.even3Below + x)));
      V::Store(p.out + x, Dbl<V>(V::Adds(V::Load(p.odd2Row + x), V::NegateEven(V::MulHi(twice, v4Factors)))));
    }
  }
}

// Scratch samples LiftLevel needs for rows of `lanes` columns.
constexpr size_t LiftLevelScratch(int32_t lanes) {
  return static_cast<size_t>(lanes) * 13 + 2 * LineJobScratch(lanes / 2);
}

// Lifts the level of `b` (ll, lh, hl, hh and their pitches; output w x h, rows of `lanes` columns,
// a multiple of 16) into `rows` (PlaneRows, EmittedRows), finishing rows y = 0 .. h - 1 in order;
// the band rows get their mirrored spare samples, all of them first: a load of a row's samples
// just after their stores would wait for the stores. `scratch` holds LiftLevelScratch(lanes) samples.
template <class V, class Bands, class Rows>
void LiftLevel(const Bands& b, int32_t w, int32_t h, int32_t lanes, const Rows& rows, int16_t* scratch) {
  const int32_t lowH = (h + 1) / 2, highH = h / 2, lowW = (w + 1) / 2, highW = w / 2, half = lanes / 2;
  const StageRows odd(scratch, lanes), even1(scratch + 4 * lanes, lanes), odd2(scratch + 8 * lanes, lanes);
  int16_t* line = scratch + 12 * lanes;
  int16_t* oddScratch = line + lanes;
  int16_t* evenScratch = oddScratch + LineJobScratch(half);
  ExtendBandRows(b.ll, b.llPitch, lowH, lowW, w, 0);
  ExtendBandRows(b.hl, b.hlPitch, lowH, highW, w, 1);
  ExtendBandRows(b.lh, b.lhPitch, highH, lowW, w, 0);
  ExtendBandRows(b.hh, b.hhPitch, highH, highW, w, 1);
  auto even3 = [&](int32_t i) { return rows.even(MirroredIndex(i, h, 0)); };
  for (int32_t r = 0; r <= lowH + 1; ++r) {
    int16_t* lh = b.lh + static_cast<ptrdiff_t>(r) * b.lhPitch;
    int16_t* hh = b.hh + static_cast<ptrdiff_t>(r) * b.hhPitch;
    int16_t* ll = b.ll + static_cast<ptrdiff_t>(r) * b.llPitch;
    int16_t* hl = b.hl + static_cast<ptrdiff_t>(r) * b.hlPitch;
    const bool oddRow = r < highH, evenRow = r < lowH;
    const LineJob<LevelRowSteps<true, false>> oddJob(lh, hh, oddScratch, odd.row(r, h, 1), half);
    auto liftWithEven = [&](auto steps) {  // the LL/HL row beside the LH/HH row, if any
      const LineJob<decltype(steps)> evenJob(ll, hl, evenScratch, line, half);
      if (oddRow)
        LiftLines<V>(w, half, oddJob, evenJob);
      else
        LiftLines<V>(w, half, evenJob);
    };
    if (!evenRow) {
      if (oddRow) LiftLines<V>(w, half, oddJob);
    } else if ((h & 1) != 0 && r == lowH - 1) {
      liftWithEven(LevelRowSteps<false, true>{});
    } else {
      liftWithEven(LevelRowSteps<false, false>{});
    }
    const int32_t d = r - 1, k = r - 2;  // V2 and V3 rows; V4 row 2k + 1 comes before row 2d = 2k + 2
    const bool v1 = r < lowH, v2 = d >= 0 && d < highH, v3 = d >= 0 && d < lowH, v4 = k >= 0 && k < highH;
    const VerticalRows p{line,
                         odd.row(r - 1, h, 1),
                         odd.row(r, h, 1),
                         even1.row(r, h, 0),
                         even1.row(d, h, 0),
                         even1.row(d + 1, h, 0),
                         odd.row(d, h, 1),
                         odd2.row(d, h, 1),
                         odd2.row(d - 1, h, 1),
                         odd2.row(d, h, 1),
                         even1.row(d, h, 0),
                         v3 ? even3(d) : nullptr,
                         v4 ? even3(k) : nullptr,
                         v4 ? even3(k + 1) : nullptr,
                         odd2.row(k, h, 1),
                         v4 ? rows.odd(k) : nullptr};
    const bool lastOfEvenHeight = (h & 1) == 0 && d == highH - 1;
    const bool chained = p.even1Below == p.even1 && p.odd2Below == p.odd2 && p.even3Below == p.even3;
    if (v1 && v2 && v3 && v4 && !lastOfEvenHeight && chained)
      VerticalSteps<V>(p, lanes, true, true, true, true, false, true);
    else
      VerticalSteps<V>(p, lanes, v1, v2, v3, v4, lastOfEvenHeight, false);
    if (v4)
      rows.done(2 * k + 1, p.out, v3 ? p.even3 : nullptr);
    else if (v3)
      rows.done(2 * d, p.even3, nullptr);
  }
}

// LiftLevel into t.plane (rows of t.pitch) when set, else to t.sink.put(t.sink.context, y, row, next);
// the scratch lives on the stack unless the rows are wide.
template <class V, class Bands, class Target>
void LiftLevelTo(const Bands& b, int32_t w, int32_t h, int32_t lanes, const Target& t) {
  constexpr int32_t kStackLanes = 384;
  constexpr size_t kStackSamples = LiftLevelScratch(kStackLanes) + 5 * kStackLanes;
  const size_t samples = LiftLevelScratch(lanes) + 5 * static_cast<size_t>(lanes);
  alignas(32) int16_t local[kStackSamples];
  std::vector<int16_t> heap(lanes > kStackLanes ? samples : 0);
  int16_t* scratch = lanes > kStackLanes ? heap.data() : local;
  if (t.plane) {
    LiftLevel<V>(b, w, h, lanes, PlaneRows{t.plane, t.pitch}, scratch);
  } else {
    auto emit = [&](int32_t y, const int16_t* row, const int16_t* next) { t.sink.put(t.sink.context, y, row, next); };
    LiftLevel<V>(b, w, h, lanes, EmittedRows<decltype(emit)>(scratch + LiftLevelScratch(lanes), lanes, emit), scratch);
  }
}

// The level-1 row's steps (LevelOneRow.h).
struct LevelOneSteps {
  static constexpr bool kLowSpares = false;  // the low rows are level-2 rows, their spare columns without meaning
  template <class T>
  typename T::Reg First(T, typename T::Reg low, typename T::Reg before, typename T::Reg at) const {
    return T::Subs(T::Hi(T::Times4(low), 20155), T::Hi(Dbl<T>(T::Adds(before, at)), 23627));
  }
  template <class T>
  typename T::Reg Second(T, typename T::Reg x, typename T::Reg at, typename T::Reg after) const {
    return T::Subs(T::Hi(Dbl<T>(x), 26637), T::Hi(T::Adds(at, after), 28931));
  }
  template <class T>
  typename T::Reg Third(T, typename T::Reg e, typename T::Reg before, typename T::Reg at) const {
    return T::Subs(e, T::Hi(T::Adds(before, at), -6944));
  }
  template <class T>
  typename T::Reg Fourth(T, typename T::Reg o, typename T::Reg at, typename T::Reg after) const {
    return Dbl<T>(T::Adds(o, T::Hi(Dbl<T>(T::Adds(at, after)), 25987)));
  }
};

// The SSE2 level-1 rows over registers of V: lifts the rows (`Row`: low, high with its spare
// samples already written, out, 16-bit or signed bytes) together.
template <class V, class Row>
void LevelOneRowLanes(const Row* rows, int count, int w, int16_t* scratch) {
  const int32_t half = (w + 15) / 16 * 8;
  auto job = [&](int i) {
    using Out = std::remove_pointer_t<decltype(Row::out)>;
    return LineJob<LevelOneSteps, Out>(rows[i].low, rows[i].high, scratch + i * LineJobScratch(half), rows[i].out,
                                       half);
  };
  if (count == 2)
    LiftLines<V>(w, half, job(0), job(1));
  else
    LiftLines<V>(w, half, job(0));
}

}  // namespace
}  // namespace kvkernels
