// LiftingLanes_simd_internal.h - the saturating 16-bit lane lifting, written once over a traits type.
//
// Included only by the ISA twin files of the lifting forms (LevelOneRow_sse2.cpp/_avx2.cpp,
// SynthesizeLevel_sse2.cpp/_avx2.cpp), each with its own compile flags; everything here has
// internal linkage so that the copies built for different instruction sets never merge. Every op
// is lane-wise, so the 8-lane and 16-lane copies give the same bytes.
//
// LiftLine lifts one row: four steps over whole registers, reading the band rows in place (rows
// readable for `half` samples, the high row's mirrored spare samples already written), with the
// mirrored samples each step needs past the row's ends fixed up between the steps. LiftLevel adds
// the vertical steps, pipelined over the band rows, and hands over the finished rows in order.
//
// Thread safety: pure functions over the caller's buffers.
#pragma once

#include <immintrin.h>

#include <cstddef>
#include <cstdint>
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
  static Reg MirrorBefore(Reg v) {  // v0, v0, v1, .. v14
    const Reg shifted = _mm256_alignr_epi8(v, _mm256_permute2x128_si256(v, v, 0x08), 14);  // 0, v0, .. v14
    return _mm256_or_si256(shifted, _mm256_and_si256(v, _mm256_setr_epi16(-1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0)));
  }
  static void StoreInterleaved(int16_t* p, Reg e, Reg o) {
    const Reg lo = _mm256_unpacklo_epi16(e, o), hi = _mm256_unpackhi_epi16(e, o);  // 0-3|8-11, 4-7|12-15
    Store(p, _mm256_permute2x128_si256(lo, hi, 0x20));
    Store(p + 16, _mm256_permute2x128_si256(lo, hi, 0x31));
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
void ForBlocks(int32_t count, Body body) {
  int32_t n = 0;
  for (; n + V::kLanes <= count; n += V::kLanes) body(V{}, n);
  if (n < count) body(V128{}, n);
}

inline int32_t Mirror(int32_t q, int32_t n) { return q < 0 ? -q : q > n - 1 ? 2 * (n - 1) - q : q; }

// Band index of the mirrored position of low (parity 0) or high (parity 1) index i in a row of n.
inline int32_t MirroredIndex(int32_t i, int32_t n, int32_t parity) { return (Mirror(2 * i + parity, n) - parity) / 2; }

constexpr int32_t kHalo = 16;  // samples around each scratch row

// Samples of the scratch LiftLine needs for rows of `half` band samples.
inline size_t LiftLineScratch(int32_t half) { return 3 * static_cast<size_t>(half + 2 * kHalo); }

// One row of four lifting steps: low (ceil(w/2)) and high (floor(w/2)) band samples into the w
// columns out[0 .. 2 half - 1] (e at even, o at odd columns; those from w on without meaning).
// Steps: First(T, low, oBefore, oAt) -> e1, Second(T, high, e1At, e1After) -> o2,
// Third(T, e1, o2Before, o2At) -> e3, Fourth(T, o2, e3At, e3After) -> o, each over registers of T.
template <class V, class Steps>
void LiftLine(const int16_t* low, const int16_t* high, int32_t w, int32_t half, const Steps& steps, int16_t* scratch,
              int16_t* out) {
  const int32_t lowW = (w + 1) / 2, highW = w / 2, row = half + 2 * kHalo;
  int16_t* e1 = scratch + kHalo;
  int16_t* o2 = e1 + row;
  int16_t* e3 = o2 + row;
  // The first register's neighbours before index 0 come from MirrorBefore (index -1 is index 0),
  // the last ones' past the row end from the mirrored samples fixed up between the steps.
  ForBlocks<V>(half, [&](auto t, int32_t n) {
    using T = decltype(t);
    const auto at = T::Load(high + n);
    const auto before = n == 0 ? T::MirrorBefore(at) : T::Load(high + n - 1);
    T::Store(e1 + n, steps.First(t, T::Load(low + n), before, at));
  });
  e1[lowW] = e1[MirroredIndex(lowW, w, 0)];
  ForBlocks<V>(half, [&](auto t, int32_t n) {
    using T = decltype(t);
    T::Store(o2 + n, steps.Second(t, T::Load(high + n), T::Load(e1 + n), T::Load(e1 + n + 1)));
  });
  o2[highW] = o2[MirroredIndex(highW, w, 1)];
  ForBlocks<V>(half, [&](auto t, int32_t n) {
    using T = decltype(t);
    const auto at = T::Load(o2 + n);
    const auto before = n == 0 ? T::MirrorBefore(at) : T::Load(o2 + n - 1);
    T::Store(e3 + n, steps.Third(t, T::Load(e1 + n), before, at));
  });
  e3[lowW] = e3[MirroredIndex(lowW, w, 0)];
  ForBlocks<V>(half, [&](auto t, int32_t n) {
    using T = decltype(t);
    const auto e = T::Load(e3 + n);
    T::StoreInterleaved(out + 2 * n, e, steps.Fourth(t, T::Load(o2 + n), e, T::Load(e3 + n + 1)));
  });
}

// The horizontal steps of a level's band row pair: LH/HH rows (`odd`) or LL/HL rows, the last LL/HL
// row of an odd height with its own fourth step.
struct LevelRowSteps {
  bool odd, lastOfOddHeight;
  template <class T>
  typename T::Reg First(T, typename T::Reg x, typename T::Reg before, typename T::Reg at) const {
    const auto sum = T::Adds(before, at);
    return odd ? T::Subs(x, T::Hi(Dbl<T>(sum), 19206)) : T::Subs(T::Hi(Dbl<T>(x), 24794), T::Hi(sum, 29066));
  }
  template <class T>
  typename T::Reg Second(T, typename T::Reg x, typename T::Reg at, typename T::Reg after) const {
    const auto sum = T::Adds(at, after);
    return odd ? T::Subs(T::Hi(Dbl<T>(x), 21653), T::Hi(sum, 28931)) : T::Subs(T::Half(x), T::Hi(sum, 28931));
  }
  template <class T>
  typename T::Reg Third(T, typename T::Reg x, typename T::Reg before, typename T::Reg at) const {
    return T::Subs(x, T::Hi(T::Adds(before, at), -6944));
  }
  template <class T>
  typename T::Reg Fourth(T, typename T::Reg x, typename T::Reg at, typename T::Reg after) const {
    const auto twice = Dbl<T>(T::Adds(at, after));
    return Dbl<T>(lastOfOddHeight ? T::Subs(x, T::Hi(twice, -25987)) : T::Adds(x, T::Hi(twice, 25987)));
  }
};

// Writes the two mirrored samples after a band row of `count` samples, parity `parity`, in a row of n.
inline void ExtendBandRow(int16_t* row, int32_t count, int32_t n, int32_t parity) {
  for (int32_t i = count; i < count + 2; ++i) row[i] = row[MirroredIndex(i, n, parity)];
}

// Rows of one vertical stage, the last four kept, reached by their mirrored index.
class StageRows {
 public:
  StageRows(int16_t* storage, int32_t lanes) : m_storage(storage), m_lanes(lanes) {}
  // The row of band index r of a band of `parity` in a column of n rows.
  int16_t* row(int32_t r, int32_t n, int32_t parity) const {
    return m_storage + static_cast<size_t>(MirroredIndex(r, n, parity) & 3) * m_lanes;
  }

 private:
  int16_t* m_storage;
  int32_t m_lanes;
};

// Lifts the level of `b` (ll, lh, hl, hh and their pitches; output w x h, rows of `lanes` columns,
// a multiple of 16) and calls emit(y, row) for y = 0 .. h - 1 in order; the band rows get their
// mirrored spare samples.
template <class V, class Bands, class Emit>
void LiftLevel(const Bands& b, int32_t w, int32_t h, int32_t lanes, Emit emit) {
  using Reg = typename V::Reg;
  const int32_t lowH = (h + 1) / 2, highH = h / 2, lowW = (w + 1) / 2, highW = w / 2, half = lanes / 2;
  std::vector<int16_t> scratch(static_cast<size_t>(lanes) * 18 + LiftLineScratch(half));
  const StageRows odd(scratch.data(), lanes), even1(scratch.data() + 4 * lanes, lanes);
  const StageRows odd2(scratch.data() + 8 * lanes, lanes), even3(scratch.data() + 12 * lanes, lanes);
  int16_t* line = scratch.data() + 16 * lanes;
  int16_t* out = scratch.data() + 17 * lanes;
  int16_t* lineScratch = scratch.data() + 18 * lanes;
  // Even columns subtract hi(sum, c), odd ones add hi(sum, -c): one product by per-column factors,
  // negated in the even columns (|hi| < 2^14, so the negation is exact).
  const Reg v1Factors = V::Columns(29066, -29066), v4Factors = V::Columns(-25987, 25987);
  auto lift = [&](int16_t* low, int16_t* high, const LevelRowSteps& steps, int16_t* target) {
    ExtendBandRow(low, lowW, w, 0);
    ExtendBandRow(high, highW, w, 1);
    LiftLine<V>(low, high, w, half, steps, lineScratch, target);
  };
  for (int32_t r = 0; r <= lowH + 1; ++r) {
    if (r < highH)
      lift(b.lh + static_cast<ptrdiff_t>(r) * b.lhPitch, b.hh + static_cast<ptrdiff_t>(r) * b.hhPitch, {true, false},
           odd.row(r, h, 1));
    if (r < lowH) {  // V1
      lift(b.ll + static_cast<ptrdiff_t>(r) * b.llPitch, b.hl + static_cast<ptrdiff_t>(r) * b.hlPitch,
           {false, (h & 1) != 0 && r == lowH - 1}, line);
      const int16_t *above = odd.row(r - 1, h, 1), *below = odd.row(r, h, 1);
      int16_t* target = even1.row(r, h, 0);
      for (int32_t x = 0; x < lanes; x += V::kLanes) {
        const Reg sum = V::Adds(V::Load(above + x), V::Load(below + x));
        V::Store(target + x, V::Adds(V::Load(line + x), V::NegateEven(V::MulHi(sum, v1Factors))));
      }
    }
    const int32_t d = r - 1;
    if (d >= 0 && d < highH) {  // V2
      const bool lastOfEvenHeight = (h & 1) == 0 && d == highH - 1;
      const int16_t *s0 = even1.row(d, h, 0), *s1 = even1.row(d + 1, h, 0), *dr = odd.row(d, h, 1);
      int16_t* target = odd2.row(d, h, 1);
      for (int32_t x = 0; x < lanes; x += V::kLanes) {
        const Reg s = V::Load(s0 + x);
        const Reg operand = lastOfEvenHeight ? V::Times4(s) : Dbl<V>(V::Adds(s, V::Load(s1 + x)));
        V::Store(target + x, V::Subs(V::Load(dr + x), V::Hi(operand, 28931)));
      }
    }
    const int16_t* evenRow = nullptr;
    if (d >= 0 && d < lowH) {  // V3
      const int16_t *above = odd2.row(d - 1, h, 1), *below = odd2.row(d, h, 1), *s = even1.row(d, h, 0);
      int16_t* target = even3.row(d, h, 0);
      for (int32_t x = 0; x < lanes; x += V::kLanes)
        V::Store(target + x,
                 Dbl<V>(V::Adds(V::Load(s + x), V::Hi(V::Adds(V::Load(above + x), V::Load(below + x)), 3472))));
      evenRow = target;
    }
    const int32_t k = r - 2;
    if (k >= 0 && k < highH) {  // V4: row 2k + 1, before row 2d = 2k + 2
      const int16_t *s0 = even3.row(k, h, 0), *s1 = even3.row(k + 1, h, 0), *dr = odd2.row(k, h, 1);
      for (int32_t x = 0; x < lanes; x += V::kLanes) {
        const Reg twice = Dbl<V>(V::Adds(V::Load(s0 + x), V::Load(s1 + x)));
        V::Store(out + x, Dbl<V>(V::Adds(V::Load(dr + x), V::NegateEven(V::MulHi(twice, v4Factors)))));
      }
      emit(2 * k + 1, static_cast<const int16_t*>(out));
    }
    if (evenRow) emit(2 * d, evenRow);
  }
}

// The level-1 row's steps (LevelOneRow.h).
struct LevelOneSteps {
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

// The SSE2 level-1 row over registers of V: writes the high row's spare samples, then lifts.
template <class V>
void LevelOneRowLanes(const int16_t* low, int16_t* high, int w, int16_t* out, int16_t* scratch) {
  const int32_t nh = w / 2, half = (w + 15) / 16 * 8;
  high[nh] = high[MirroredIndex(nh, w, 1)];
  high[nh + 1] = high[MirroredIndex(nh + 1, w, 1)];
  LiftLine<V>(low, high, w, half, LevelOneSteps{}, scratch, out);
}

}  // namespace
}  // namespace kvkernels
