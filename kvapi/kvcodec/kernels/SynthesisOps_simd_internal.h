// SynthesisOps_simd_internal.h - the SIMD row primitives, written once over a vector-traits type.
//
// Included only by the ISA twin files (SynthesisOps_sse2.cpp, SynthesisOps_avx2.cpp), each with
// its own traits and compile flags. Everything here has internal linkage so that the copies built
// for different instruction sets never merge. The filter primitives and the colour pixels work on
// whole vectors and hand the rest of a row to the next narrower traits, down to 4 lanes, so rows
// whose lengths are multiples of 4 (all of them: see SynthesisOps.h) never fall to scalar code;
// the byte converters hand their remainder to the reference.
//
// Traits V: Reg, kLanes (16-bit lanes), Load/Store (unaligned, kLanes samples), Add, Sub,
// MulHi/MulHiU (signed and unsigned high half), AddS/SubUs (signed and unsigned saturating),
// Shl<n>, Sra<n>, StoreInterleaved(dst, e, o) writing e0, o0, e1, o1, ... over 2 * kLanes,
// LoadBytes (kLanes signed bytes into lanes), the byte packing and per-lane unpacking steps and
// PixelWords of the colour pixels, StorePixels or a Sink (see PixelSink), and optionally Narrower,
// the traits that take the remainder.
//
// Thread safety: pure functions.
#pragma once

#include <immintrin.h>

#include <cstring>
#include <type_traits>

#include "kvapi/kvcodec/kernels/SynthesisFilters.h"
#include "kvapi/kvcodec/kernels/SynthesisOps.h"

namespace kvkernels {
namespace {  // NOLINT: one private copy per ISA file

inline bool Aligned16(const void* p) { return (reinterpret_cast<uintptr_t>(p) & 15) == 0; }

// The arithmetic of 128-bit registers, shared by the 8-lane and the 4-lane traits.
struct Xmm {
  using Reg = __m128i;
  static Reg Add(Reg a, Reg b) { return _mm_add_epi16(a, b); }
  static Reg Sub(Reg a, Reg b) { return _mm_sub_epi16(a, b); }
  static Reg MulHi(Reg a, Reg b) { return _mm_mulhi_epi16(a, b); }
  static Reg MulHiU(Reg a, Reg b) { return _mm_mulhi_epu16(a, b); }
  template <int kBits>
  static Reg Shl(Reg a) {
    return _mm_slli_epi16(a, kBits);
  }
  template <int kBits>
  static Reg Sra(Reg a) {
    return _mm_srai_epi16(a, kBits);
  }
  static Reg AddS(Reg a, Reg b) { return _mm_adds_epi16(a, b); }
  static Reg SubUs(Reg a, Reg b) { return _mm_subs_epu16(a, b); }
  static Reg PackUs(Reg a, Reg b) { return _mm_packus_epi16(a, b); }
  static Reg UnpackLo8(Reg a, Reg b) { return _mm_unpacklo_epi8(a, b); }
  static Reg UnpackHi8(Reg a, Reg b) { return _mm_unpackhi_epi8(a, b); }
  static Reg UnpackLo16(Reg a, Reg b) { return _mm_unpacklo_epi16(a, b); }
  static Reg UnpackHi16(Reg a, Reg b) { return _mm_unpackhi_epi16(a, b); }
  // Per 8-lane group, bytes E0-7, O0-7 as the words E0, O0, E1, O1, ... with zero high bytes:
  // pixels 0-7 in `lo`, 8-15 in `hi`.
  static void PixelWords(Reg eo, Reg& lo, Reg& hi) {
    const Reg e = _mm_unpacklo_epi8(eo, _mm_setzero_si128());
    const Reg o = _mm_unpackhi_epi8(eo, _mm_setzero_si128());
    lo = _mm_unpacklo_epi16(e, o);
    hi = _mm_unpackhi_epi16(e, o);
  }
  static Reg Widen(Reg bytes) { return _mm_srai_epi16(_mm_unpacklo_epi8(bytes, bytes), 8); }
  // 16 bytes at `out`, past the cache when `stream` (then `out` is 16-byte aligned).
  static void Put(uint8_t* out, Reg v, bool stream) {
    Reg* p = reinterpret_cast<Reg*>(out);
    if (stream)
      _mm_stream_si128(p, v);
    else
      _mm_storeu_si128(p, v);
  }
};

// 4 lanes in the low half: the tails of rows whose length is a multiple of 4 but not of 8.
struct V64 : Xmm {
  static constexpr int kLanes = 4;
  static Reg Load(const int16_t* p) { return _mm_loadl_epi64(reinterpret_cast<const Reg*>(p)); }
  static void Store(int16_t* p, Reg v) { _mm_storel_epi64(reinterpret_cast<Reg*>(p), v); }
  static void StoreInterleaved(int16_t* p, Reg e, Reg o) {
    _mm_storeu_si128(reinterpret_cast<Reg*>(p), _mm_unpacklo_epi16(e, o));
  }
  static Reg LoadBytes(const int8_t* c) {
    int32_t word;
    std::memcpy(&word, c, 4);
    return Widen(_mm_cvtsi32_si128(word));
  }
  // q0 and q1 hold pixels 0-3 and 4-7 (q2, q3 nothing); `stream` requires a 16-byte aligned `out`.
  static void StorePixels(uint8_t* out, Reg q0, Reg q1, Reg, Reg, bool stream) {
    Put(out, q0, stream);
    Put(out + 16, q1, stream);
  }
};

struct V128 : Xmm {
  using Narrower = V64;
  static constexpr int kLanes = 8;
  static Reg Load(const int16_t* p) { return _mm_loadu_si128(reinterpret_cast<const Reg*>(p)); }
  static void Store(int16_t* p, Reg v) { _mm_storeu_si128(reinterpret_cast<Reg*>(p), v); }
  static void StoreInterleaved(int16_t* p, Reg e, Reg o) {
    Store(p, _mm_unpacklo_epi16(e, o));
    Store(p + 8, _mm_unpackhi_epi16(e, o));
  }
  static Reg LoadBytes(const int8_t* c) { return Widen(_mm_loadl_epi64(reinterpret_cast<const Reg*>(c))); }
  // q0 to q3 hold pixels 0-3, 4-7, 8-11 and 12-15; `stream` requires a 16-byte aligned `out`.
  static void StorePixels(uint8_t* out, Reg q0, Reg q1, Reg q2, Reg q3, bool stream) {
    Put(out, q0, stream);
    Put(out + 16, q1, stream);
    Put(out + 32, q2, stream);
    Put(out + 48, q3, stream);
  }
};

// The default sink of the colour pixels: each iteration's pixels through V::StorePixels.
template <class V>
class DirectSink {
 public:
  using R = typename V::Reg;
  DirectSink(uint8_t* out, bool stream) : next(out), stream(stream) {}
  void Put(R q0, R q1, R q2, R q3) {
    V::StorePixels(next, q0, q1, q2, q3, stream);
    next += 8 * V::kLanes;
  }
  uint8_t* End() { return next; }

 private:
  uint8_t* next;
  bool stream;
};

// The traits' own Sink when they have one.
template <class V>
struct PixelSink {
  using type = DirectSink<V>;
};
template <class V>
requires requires { typename V::Sink; }
struct PixelSink<V> {
  using type = typename V::Sink;
};

// 16 lanes of one 16-bit constant.
template <int16_t kValue>
struct alignas(32) Splat {
  int16_t lanes[16];
};
template <int16_t kValue>
inline constexpr Splat<kValue> kSplat = [] {
  Splat<kValue> s{};
  for (int16_t& x : s.lanes) x = kValue;
  return s;
}();

// A lane constant loaded through an address the compiler cannot see through: it stays in a register
// or is spilled beside the loop, and is never rebuilt from an immediate (three instructions per
// constant and call, and inside loops).
template <class V, int16_t kValue>
typename V::Reg Held() {
  const int16_t* p = kSplat<kValue>.lanes;
  asm("" : "+r"(p));
  return V::Load(p);
}

// The synthesis filters (SynthesisFilters.h) on whole vectors; made once per call, outside the loop.
template <class V>
class SimdFilters {
 public:
  using R = typename V::Reg;

  template <class Low, class High>
  R Even(Low l, High h) const {
    R e = Tap(l(0), low0);
    e = V::Sub(e, Tap(V::Add(h(-1), h(0)), high1));
    e = V::Add(e, Tap(V::Add(l(-1), l(1)), low2));
    return V::Sub(e, Tap(V::Add(h(-2), h(1)), high3));
  }

  template <class Low, class High>
  R Odd(Low l, High h) const {
    R o = Tap(h(0), high0);
    o = V::Add(o, Tap(V::Add(l(0), l(1)), low1));
    o = V::Add(o, Tap(V::Add(h(-1), h(1)), high2));
    o = V::Add(o, Tap(V::Add(l(-1), l(2)), low3));
    return V::Add(o, Tap(V::Add(h(-2), h(2)), high4));
  }

  // Even and Odd of an all-zero high row: its taps are products of 0.
  template <class Low>
  R EvenLow(Low l) const {
    return V::Add(Tap(l(0), low0), Tap(V::Add(l(-1), l(1)), low2));
  }
  template <class Low>
  R OddLow(Low l) const {
    return V::Add(Tap(V::Add(l(0), l(1)), low1), Tap(V::Add(l(-1), l(2)), low3));
  }

 private:
  static R Tap(R s, R c) { return V::MulHi(V::template Shl<2>(s), c); }

  R low0 = Held<V, kSynLow0>(), high1 = Held<V, kSynHigh1>(), low2 = Held<V, kSynLow2>();
  R high3 = Held<V, kSynHigh3>(), high0 = Held<V, kSynHigh0>(), low1 = Held<V, kSynLow1>();
  R high2 = Held<V, kSynHigh2>(), low3 = Held<V, kSynLow3>(), high4 = Held<V, kSynHigh4>();
};

template <class V>
void SimdVerticalPass(int16_t* t, const int16_t* l, const int16_t* h, ptrdiff_t pitch, int n, bool odd) {
  const SimdFilters<V> f;
  int c = 0;
  for (; c + V::kLanes <= n; c += V::kLanes) {
    auto low = [&](int i) { return V::Load(l + i * pitch + c); };
    auto high = [&](int i) { return V::Load(h + i * pitch + c); };
    V::Store(t + c, odd ? f.Odd(low, high) : f.Even(low, high));
  }
  if constexpr (requires { typename V::Narrower; })
    if (c < n) SimdVerticalPass<typename V::Narrower>(t + c, l + c, h + c, pitch, n - c, odd);
}

template <class V>
void SimdVerticalPair(int16_t* even, int16_t* odd, const int16_t* l, const int16_t* h, ptrdiff_t pitch, int n) {
  const SimdFilters<V> f;
  int c = 0;
  for (; c + V::kLanes <= n; c += V::kLanes) {
    auto low = [&](int i) { return V::Load(l + i * pitch + c); };
    auto high = [&](int i) { return V::Load(h + i * pitch + c); };
    V::Store(even + c, f.Even(low, high));
    V::Store(odd + c, f.Odd(low, high));
  }
  if constexpr (requires { typename V::Narrower; })
    if (c < n) SimdVerticalPair<typename V::Narrower>(even + c, odd + c, l + c, h + c, pitch, n - c);
}

template <class V>
void SimdHorizontalPass(int16_t* v, const int16_t* l, const int16_t* h, int steps) {
  const SimdFilters<V> f;
  const int n = 4 * steps;  // E and O values
  int k = 0;
  for (; k + V::kLanes <= n; k += V::kLanes) {
    auto low = [&](int i) { return V::Load(l + k + i); };
    auto high = [&](int i) { return V::Load(h + k + i); };
    V::StoreInterleaved(v + 2 * k, f.Even(low, high), f.Odd(low, high));
  }
  if constexpr (requires { typename V::Narrower; })
    if (k < n) SimdHorizontalPass<typename V::Narrower>(v + 2 * k, l + k, h + k, (n - k) / 4);
}

// Converters on 128-bit registers, 8 values per iteration.

inline __m128i EightBit16(const int16_t* v) {  // EightBitForm in 16-bit lanes, unclamped
  const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(v));
  return _mm_srai_epi16(_mm_add_epi16(x, _mm_set1_epi16(8)), 4);
}

inline __m128i LoadChromaBytes4(const int8_t* c) {  // 4 bytes, offset by 128
  int32_t word;
  std::memcpy(&word, c, 4);
  return _mm_xor_si128(_mm_cvtsi32_si128(word), _mm_set1_epi8(static_cast<char>(0x80)));
}

void SimdToSigned8(int8_t* out, const int16_t* v, int n) {
  int i = 0;
  for (; i + 8 <= n; i += 8) {
    const __m128i y = _mm_packs_epi16(EightBit16(v + i), _mm_setzero_si128());
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + i), y);
  }
  if (i < n) kSynthesisOpsScalar.toSigned8(out + i, v + i, n - i);
}

void SimdToLuma8(uint8_t* out, const int16_t* v, int n) {
  int i = 0;
  const __m128i bias = _mm_set1_epi8(static_cast<char>(0x80));
  for (; i + 8 <= n; i += 8) {
    const __m128i y = _mm_packs_epi16(EightBit16(v + i), _mm_setzero_si128());
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + i), _mm_xor_si128(y, bias));
  }
  if (i < n) kSynthesisOpsScalar.toLuma8(out + i, v + i, n - i);
}

// LumaTerm and the chroma terms of ColourPixel (SynthesisColour.h) on whole vectors. The rounding
// constant of the channels rides in the chroma terms (sums wrap at 16 bits, so the grouping leaves
// the bytes).
template <class V, LumaGain kGain>
class SimdColourTerms {
 public:
  using R = typename V::Reg;

  R Luma(R v) const {
    // y lies in [-2048, 2047]: the signed saturating sum is min(y, 127) + 32640 (positive; 32640 =
    // 32767 - 127), and the unsigned saturating difference (32528 = 32640 - 112) floors it at
    // y = -112, so yc = clamp(y, -112, 127) + 112.
    const R y = V::template Sra<4>(V::Add(v, eight));
    const R yc = V::SubUs(V::AddS(y, whiteEdge), blackEdge);
    if constexpr (kGain == LumaGain::kBuildA)
      return V::MulHi(V::template Shl<7>(yc), gain);
    else
      return V::MulHiU(V::template Shl<8>(yc), gain);
  }
  // The red, green and blue terms of the chroma samples cb, cr (in lanes), rounding included.
  void Chroma(R cb, R cr, R& red, R& green, R& blue) const {
    const R cb7 = V::template Shl<7>(cb), cr7 = V::template Shl<7>(cr);
    red = V::Add(V::MulHi(cr7, crRed), rounding);
    green = V::Sub(rounding, V::Add(V::MulHi(cr7, crGreen), V::MulHi(cb7, cbGreen)));
    blue = V::Add(V::template Shl<1>(V::MulHi(cb7, cbBlue)), rounding);
  }

 private:
  R eight = Held<V, 8>(), whiteEdge = Held<V, 32640>(), blackEdge = Held<V, 32528>();
  R gain = Held < V, kGain == LumaGain::kBuildA ? 19077 : 9539 > ();
  R rounding = Held<V, 16>(), crRed = Held<V, 26149>(), crGreen = Held<V, 13320>();
  R cbGreen = Held<V, 6419>(), cbBlue = Held<V, 16525>();
};

// 2 * kLanes pixels per iteration. E(k) and O(k) share chroma sample k, so each chroma term serves
// one vector of E and one of O as it is, and E and O meet only as finished pixels.
template <class V, LumaGain kGain, PixelOrder kOrder, bool kZeroHigh = false>
void SimdHorizontalToColourT(uint8_t* out, const int16_t* l, const int16_t* h, const int8_t* cb, const int8_t* cr,
                             int steps, bool nonTemporal) {
  using R = typename V::Reg;
  const SimdFilters<V> f;
  const SimdColourTerms<V, kGain> terms;
  const int n = 4 * steps;  // E and O values
  typename PixelSink<V>::type sink(out, nonTemporal && Aligned16(out));
  int k = 0;
  for (; k + V::kLanes <= n; k += V::kLanes) {
    auto low = [&](int i) { return V::Load(l + k + i); };
    auto high = [&](int i) { return V::Load(h + k + i); };
    R yE, yO;
    if constexpr (kZeroHigh) {
      yE = terms.Luma(f.EvenLow(low));
      yO = terms.Luma(f.OddLow(low));
    } else {
      yE = terms.Luma(f.Even(low, high));
      yO = terms.Luma(f.Odd(low, high));
    }
    R rc, gc, bc;
    terms.Chroma(V::LoadBytes(cb + k), V::LoadBytes(cr + k), rc, gc, bc);
    auto channel = [&](R term) {  // per 8-lane group: the E bytes, then the O bytes
      return V::PackUs(V::template Sra<5>(V::Add(yE, term)), V::template Sra<5>(V::Add(yO, term)));
    };
    const R r8 = channel(rc), g8 = channel(gc), b8 = channel(bc);
    const R first = kOrder == PixelOrder::kRgb0 ? r8 : b8;
    const R third = kOrder == PixelOrder::kRgb0 ? b8 : r8;
    const R fgE = V::UnpackLo8(first, g8), fgO = V::UnpackHi8(first, g8);
    const R fg0 = V::UnpackLo16(fgE, fgO), fg1 = V::UnpackHi16(fgE, fgO);  // pixel order
    R t0, t1;
    V::PixelWords(third, t0, t1);
    sink.Put(V::UnpackLo16(fg0, t0), V::UnpackHi16(fg0, t0), V::UnpackLo16(fg1, t1), V::UnpackHi16(fg1, t1));
  }
  out = sink.End();
  if constexpr (requires { typename V::Narrower; })
    if (k < n)
      SimdHorizontalToColourT<typename V::Narrower, kGain, kOrder, kZeroHigh>(out, l + k, h + k, cb + k, cr + k,
                                                                              (n - k) / 4, nonTemporal);
}

// True when the n samples (a multiple of 4) from p on are all zero; stops at the first vector
// that is not.
inline bool AllZero(const int16_t* p, int n) {
  const __m128i zero = _mm_setzero_si128();
  int i = 0;
  for (; i + 8 <= n; i += 8)
    if (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i)), zero)) != 0xFFFF)
      return false;
  return i == n ||
         _mm_movemask_epi8(_mm_cmpeq_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + i)), zero)) == 0xFFFF;
}

// A high row of zeros (the luma of flat pictures often has no high band) takes the filters without
// its taps, which add nothing then.
template <class V>
void SimdHorizontalToColour(uint8_t* out, const int16_t* l, const int16_t* h, const int8_t* cb, const int8_t* cr,
                            int steps, PixelOrder order, LumaGain gain, bool nonTemporal) {
  auto run = [&](auto zeroHigh) {
    constexpr bool kZeroHigh = decltype(zeroHigh)::value;
    const bool rgb = order == PixelOrder::kRgb0;
    if (gain == LumaGain::kBuildA)
      (rgb ? SimdHorizontalToColourT<V, LumaGain::kBuildA, PixelOrder::kRgb0, kZeroHigh>
           : SimdHorizontalToColourT<V, LumaGain::kBuildA, PixelOrder::kBgr0, kZeroHigh>)(out, l, h, cb, cr, steps,
                                                                                          nonTemporal);
    else
      (rgb ? SimdHorizontalToColourT<V, LumaGain::kBuildB, PixelOrder::kRgb0, kZeroHigh>
           : SimdHorizontalToColourT<V, LumaGain::kBuildB, PixelOrder::kBgr0, kZeroHigh>)(out, l, h, cb, cr, steps,
                                                                                          nonTemporal);
  };
  if (AllZero(h - 2, 4 * steps + 4))  // every sample the taps read
    run(std::true_type{});
  else
    run(std::false_type{});
}

void SimdToYuy2(uint8_t* out, const int16_t* v, const int8_t* cb, const int8_t* cr, int n) {
  int i = 0;
  const __m128i bias = _mm_set1_epi8(static_cast<char>(0x80));
  for (; i + 8 <= n; i += 8, out += 16) {
    const __m128i y = _mm_xor_si128(_mm_packs_epi16(EightBit16(v + i), _mm_setzero_si128()), bias);
    const __m128i uv =
        cb != nullptr ? _mm_unpacklo_epi8(LoadChromaBytes4(cb + i / 2), LoadChromaBytes4(cr + i / 2)) : bias;
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi8(y, uv));
  }
  if (i < n)
    kSynthesisOpsScalar.toYuy2(out, v + i, cb != nullptr ? cb + i / 2 : nullptr, cr != nullptr ? cr + i / 2 : nullptr,
                               n - i);
}

void SimdStoreBytes(uint8_t* dst, const uint8_t* src, size_t n, bool nonTemporal) {
  if (!nonTemporal) {
    std::memcpy(dst, src, n);
    return;
  }
  const size_t head = std::min(n, (16 - (reinterpret_cast<uintptr_t>(dst) & 15)) & 15);
  std::memcpy(dst, src, head);
  size_t i = head;
  for (; i + 16 <= n; i += 16)
    _mm_stream_si128(reinterpret_cast<__m128i*>(dst + i), _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i)));
  std::memcpy(dst + i, src + i, n - i);
}

void SimdStoreFence() { _mm_sfence(); }

template <class V>
constexpr SynthesisOps MakeSimdOps() {
  return SynthesisOps{SimdVerticalPass<V>,       SimdVerticalPair<V>, SimdHorizontalPass<V>, SimdToSigned8, SimdToLuma8,
                      SimdHorizontalToColour<V>, SimdToYuy2,          SimdStoreBytes,        SimdStoreFence};
}

}  // namespace
}  // namespace kvkernels
