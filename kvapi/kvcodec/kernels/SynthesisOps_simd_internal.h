// SynthesisOps_simd_internal.h - the SIMD row primitives, written once over a vector-traits type.
//
// Included only by the ISA twin files (SynthesisOps_sse2.cpp, SynthesisOps_avx2.cpp), each with
// its own traits and compile flags. Everything here has internal linkage so that the copies built
// for different instruction sets never merge. Each primitive does whole vectors and leaves the rest
// to the reference, so the entries written are exactly the reference's.
//
// Traits V: Reg, kLanes (16-bit lanes), Load/Store (unaligned), Add, Sub, MulHi (signed high
// half), Shl2, Set1, StoreInterleaved(dst, e, o) writing e0, o0, e1, o1, ... over 2 * kLanes, and
// optionally Narrower, the traits that take the remainder before the reference does.
//
// Thread safety: pure functions.
#pragma once

#include <immintrin.h>

#include <cstring>

#include "kvapi/kvcodec/kernels/SynthesisFilters.h"
#include "kvapi/kvcodec/kernels/SynthesisOps.h"

namespace kvkernels {
namespace {  // NOLINT: one private copy per ISA file

struct V128 {
  using Reg = __m128i;
  static constexpr int kLanes = 8;
  static Reg Load(const int16_t* p) { return _mm_loadu_si128(reinterpret_cast<const Reg*>(p)); }
  static void Store(int16_t* p, Reg v) { _mm_storeu_si128(reinterpret_cast<Reg*>(p), v); }
  static Reg Add(Reg a, Reg b) { return _mm_add_epi16(a, b); }
  static Reg Sub(Reg a, Reg b) { return _mm_sub_epi16(a, b); }
  static Reg MulHi(Reg a, Reg b) { return _mm_mulhi_epi16(a, b); }
  static Reg Shl2(Reg a) { return _mm_slli_epi16(a, 2); }
  static Reg Set1(int16_t c) { return _mm_set1_epi16(c); }
  static void StoreInterleaved(int16_t* p, Reg e, Reg o) {
    Store(p, _mm_unpacklo_epi16(e, o));
    Store(p + 8, _mm_unpackhi_epi16(e, o));
  }
};

template <class V>
struct SimdFilters {
  using R = typename V::Reg;
  static R Tap(R s, int16_t c) { return V::MulHi(V::Shl2(s), V::Set1(c)); }
  static R Pair(R a, R b, int16_t c) { return Tap(V::Add(a, b), c); }

  template <class Low, class High>
  static R Even(Low l, High h) {
    R e = Tap(l(0), kSynLow0);
    e = V::Sub(e, Pair(h(-1), h(0), kSynHigh1));
    e = V::Add(e, Pair(l(-1), l(1), kSynLow2));
    return V::Sub(e, Pair(h(-2), h(1), kSynHigh3));
  }

  template <class Low, class High>
  static R Odd(Low l, High h) {
    R o = Tap(h(0), kSynHigh0);
    o = V::Add(o, Pair(l(0), l(1), kSynLow1));
    o = V::Add(o, Pair(h(-1), h(1), kSynHigh2));
    o = V::Add(o, Pair(l(-1), l(2), kSynLow3));
    return V::Add(o, Pair(h(-2), h(2), kSynHigh4));
  }
};

template <class V>
void SimdVerticalPass(int16_t* t, const int16_t* l, const int16_t* h, ptrdiff_t pitch, int n,
                      bool odd) {
  using F = SimdFilters<V>;
  int c = 0;
  for (; c + V::kLanes <= n; c += V::kLanes) {
    auto low = [&](int i) { return V::Load(l + i * pitch + c); };
    auto high = [&](int i) { return V::Load(h + i * pitch + c); };
    V::Store(t + c, odd ? F::Odd(low, high) : F::Even(low, high));
  }
  if (c == n) return;
  if constexpr (requires { typename V::Narrower; })
    SimdVerticalPass<typename V::Narrower>(t + c, l + c, h + c, pitch, n - c, odd);
  else
    kSynthesisOpsScalar.verticalPass(t + c, l + c, h + c, pitch, n - c, odd);
}

template <class V>
void SimdHorizontalPass(int16_t* v, const int16_t* l, const int16_t* h, int steps) {
  using F = SimdFilters<V>;
  const int n = 4 * steps;  // E and O values
  int k = 0;
  for (; k + V::kLanes <= n; k += V::kLanes) {
    auto low = [&](int i) { return V::Load(l + k + i); };
    auto high = [&](int i) { return V::Load(h + k + i); };
    V::StoreInterleaved(v + 2 * k, F::Even(low, high), F::Odd(low, high));
  }
  if (k == n) return;
  if constexpr (requires { typename V::Narrower; })
    SimdHorizontalPass<typename V::Narrower>(v + 2 * k, l + k, h + k, (n - k) / 4);
  else
    kSynthesisOpsScalar.horizontalPass(v + 2 * k, l + k, h + k, (n - k) / 4);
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

inline __m128i LoadChroma8(const int8_t* c) {  // 8 signed bytes in 16-bit lanes
  const __m128i b = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(c));
  return _mm_srai_epi16(_mm_unpacklo_epi8(b, b), 8);
}

// 16 pixels per iteration: the chroma terms of 8 chroma samples, each used by two pixels.
template <LumaGain kGain, PixelOrder kOrder>
void SimdToColourT(uint8_t* out, const int16_t* v, const int8_t* cb, const int8_t* cr, int n) {
  int i = 0;
  const __m128i round = _mm_set1_epi16(16);
  auto luma = [](const int16_t* p) {
    __m128i y = EightBit16(p);
    y = _mm_min_epi16(_mm_max_epi16(y, _mm_set1_epi16(-128)), _mm_set1_epi16(127));
    const __m128i yc = _mm_max_epi16(_mm_add_epi16(y, _mm_set1_epi16(112)), _mm_setzero_si128());
    if constexpr (kGain == LumaGain::kBuildA)
      return _mm_mulhi_epi16(_mm_slli_epi16(yc, 7), _mm_set1_epi16(19077));
    else
      return _mm_mulhi_epu16(_mm_slli_epi16(yc, 8), _mm_set1_epi16(9539));
  };
  for (; i + 16 <= n; i += 16, out += 64) {
    const __m128i y0 = luma(v + i), y1 = luma(v + i + 8);
    const __m128i cb7 = _mm_slli_epi16(LoadChroma8(cb + i / 2), 7);
    const __m128i cr7 = _mm_slli_epi16(LoadChroma8(cr + i / 2), 7);
    const __m128i rc = _mm_mulhi_epi16(cr7, _mm_set1_epi16(26149));
    const __m128i gc = _mm_add_epi16(_mm_mulhi_epi16(cr7, _mm_set1_epi16(13320)),
                                     _mm_mulhi_epi16(cb7, _mm_set1_epi16(6419)));
    const __m128i bc = _mm_slli_epi16(_mm_mulhi_epi16(cb7, _mm_set1_epi16(16525)), 1);
    auto channel = [&](__m128i term, bool subtract) {  // 16 clamped bytes
      const __m128i lo = _mm_unpacklo_epi16(term, term), hi = _mm_unpackhi_epi16(term, term);
      const __m128i s0 = subtract ? _mm_sub_epi16(y0, lo) : _mm_add_epi16(y0, lo);
      const __m128i s1 = subtract ? _mm_sub_epi16(y1, hi) : _mm_add_epi16(y1, hi);
      return _mm_packus_epi16(_mm_srai_epi16(_mm_add_epi16(s0, round), 5),
                              _mm_srai_epi16(_mm_add_epi16(s1, round), 5));
    };
    const __m128i r8 = channel(rc, false), g8 = channel(gc, true), b8 = channel(bc, false);
    const __m128i first = kOrder == PixelOrder::kRgb0 ? r8 : b8;
    const __m128i third = kOrder == PixelOrder::kRgb0 ? b8 : r8;
    const __m128i zero = _mm_setzero_si128();
    const __m128i fgLo = _mm_unpacklo_epi8(first, g8), fgHi = _mm_unpackhi_epi8(first, g8);
    const __m128i t0Lo = _mm_unpacklo_epi8(third, zero), t0Hi = _mm_unpackhi_epi8(third, zero);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi16(fgLo, t0Lo));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16), _mm_unpackhi_epi16(fgLo, t0Lo));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 32), _mm_unpacklo_epi16(fgHi, t0Hi));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 48), _mm_unpackhi_epi16(fgHi, t0Hi));
  }
  if (i < n) kSynthesisOpsScalar.toColour(out, v + i, cb + i / 2, cr + i / 2, n - i, kOrder, kGain);
}

void SimdToColour(uint8_t* out, const int16_t* v, const int8_t* cb, const int8_t* cr, int n,
                  PixelOrder order, LumaGain gain) {
  const bool rgb = order == PixelOrder::kRgb0;
  if (gain == LumaGain::kBuildA)
    (rgb ? SimdToColourT<LumaGain::kBuildA, PixelOrder::kRgb0>
         : SimdToColourT<LumaGain::kBuildA, PixelOrder::kBgr0>)(out, v, cb, cr, n);
  else
    (rgb ? SimdToColourT<LumaGain::kBuildB, PixelOrder::kRgb0>
         : SimdToColourT<LumaGain::kBuildB, PixelOrder::kBgr0>)(out, v, cb, cr, n);
}

void SimdToYuy2(uint8_t* out, const int16_t* v, const int8_t* cb, const int8_t* cr, int n) {
  int i = 0;
  const __m128i bias = _mm_set1_epi8(static_cast<char>(0x80));
  for (; i + 8 <= n; i += 8, out += 16) {
    const __m128i y =
        _mm_xor_si128(_mm_packs_epi16(EightBit16(v + i), _mm_setzero_si128()), bias);
    const __m128i uv = cb != nullptr
                           ? _mm_unpacklo_epi8(LoadChromaBytes4(cb + i / 2), LoadChromaBytes4(cr + i / 2))
                           : bias;
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi8(y, uv));
  }
  if (i < n)
    kSynthesisOpsScalar.toYuy2(out, v + i, cb != nullptr ? cb + i / 2 : nullptr,
                               cr != nullptr ? cr + i / 2 : nullptr, n - i);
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
    _mm_stream_si128(reinterpret_cast<__m128i*>(dst + i),
                     _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i)));
  std::memcpy(dst + i, src + i, n - i);
}

void SimdPrefetchOnce(const void* p, size_t bytes) {
  const char* c = static_cast<const char*>(p);
  for (size_t o = 0; o < bytes; o += 64) _mm_prefetch(c + o, _MM_HINT_NTA);
}

void SimdStoreFence() { _mm_sfence(); }

template <class V>
constexpr SynthesisOps MakeSimdOps() {
  return SynthesisOps{SimdVerticalPass<V>, SimdHorizontalPass<V>, SimdToSigned8,   SimdToLuma8,
                      SimdToColour,        SimdToYuy2,            SimdStoreBytes, SimdPrefetchOnce,
                      SimdStoreFence};
}

}  // namespace
}  // namespace kvkernels
