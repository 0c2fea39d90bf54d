// SynthesisOps_avx2.cpp - the AVX2 twin of the synthesis primitives: 16-lane filters and colour
// conversion; the other converters are the 128-bit ones, built here with the AVX2 encoding.
#include "kvapi/kvcodec/kernels/SynthesisOps_simd_internal.h"

namespace kvkernels {
namespace {

struct Avx2 {
  using Reg = __m256i;
  using Narrower = V128;
  static constexpr int kLanes = 16;
  static Reg Load(const int16_t* p) { return _mm256_loadu_si256(reinterpret_cast<const Reg*>(p)); }
  static void Store(int16_t* p, Reg v) { _mm256_storeu_si256(reinterpret_cast<Reg*>(p), v); }
  static Reg Add(Reg a, Reg b) { return _mm256_add_epi16(a, b); }
  static Reg Sub(Reg a, Reg b) { return _mm256_sub_epi16(a, b); }
  static Reg MulHi(Reg a, Reg b) { return _mm256_mulhi_epi16(a, b); }
  static Reg Shl2(Reg a) { return _mm256_slli_epi16(a, 2); }
  static Reg Set1(int16_t c) { return _mm256_set1_epi16(c); }
  static void StoreInterleaved(int16_t* p, Reg e, Reg o) {
    const Reg lo = _mm256_unpacklo_epi16(e, o);  // pairs 0-3 | 8-11
    const Reg hi = _mm256_unpackhi_epi16(e, o);  // pairs 4-7 | 12-15
    Store(p, _mm256_permute2x128_si256(lo, hi, 0x20));
    Store(p + 16, _mm256_permute2x128_si256(lo, hi, 0x31));
  }
};

// 32 pixels per iteration; the 128-bit converter takes the rest.
template <LumaGain kGain, PixelOrder kOrder>
void Avx2ToColourT(uint8_t* out, const int16_t* v, const int8_t* cb, const int8_t* cr, int n) {
  using R = __m256i;
  auto set = [](int16_t c) { return _mm256_set1_epi16(c); };
  auto luma = [&](const int16_t* p) {
    const R x = _mm256_loadu_si256(reinterpret_cast<const R*>(p));
    R y = _mm256_srai_epi16(_mm256_add_epi16(x, set(8)), 4);
    y = _mm256_min_epi16(_mm256_max_epi16(y, set(-128)), set(127));
    const R yc = _mm256_max_epi16(_mm256_add_epi16(y, set(112)), _mm256_setzero_si256());
    if constexpr (kGain == LumaGain::kBuildA)
      return _mm256_mulhi_epi16(_mm256_slli_epi16(yc, 7), set(19077));
    else
      return _mm256_mulhi_epu16(_mm256_slli_epi16(yc, 8), set(9539));
  };
  auto chroma = [](const int8_t* c) {  // 16 chroma samples, times 128
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(c));
    return _mm256_slli_epi16(_mm256_cvtepi8_epi16(b), 7);
  };
  int i = 0;
  for (; i + 32 <= n; i += 32, out += 128) {
    const R y0 = luma(v + i), y1 = luma(v + i + 16);
    const R cb7 = chroma(cb + i / 2), cr7 = chroma(cr + i / 2);
    const R rc = _mm256_mulhi_epi16(cr7, set(26149));
    const R gc = _mm256_add_epi16(_mm256_mulhi_epi16(cr7, set(13320)),
                                  _mm256_mulhi_epi16(cb7, set(6419)));
    const R bc = _mm256_slli_epi16(_mm256_mulhi_epi16(cb7, set(16525)), 1);
    auto channel = [&](R term, bool subtract) {  // 32 clamped bytes in pixel order
      const R dupLo = _mm256_unpacklo_epi16(term, term), dupHi = _mm256_unpackhi_epi16(term, term);
      const R t0 = _mm256_permute2x128_si256(dupLo, dupHi, 0x20);  // pixels 0-15
      const R t1 = _mm256_permute2x128_si256(dupLo, dupHi, 0x31);  // pixels 16-31
      const R s0 = subtract ? _mm256_sub_epi16(y0, t0) : _mm256_add_epi16(y0, t0);
      const R s1 = subtract ? _mm256_sub_epi16(y1, t1) : _mm256_add_epi16(y1, t1);
      const R packed = _mm256_packus_epi16(_mm256_srai_epi16(_mm256_add_epi16(s0, set(16)), 5),
                                           _mm256_srai_epi16(_mm256_add_epi16(s1, set(16)), 5));
      return _mm256_permute4x64_epi64(packed, 0xD8);
    };
    const R r8 = channel(rc, false), g8 = channel(gc, true), b8 = channel(bc, false);
    const R first = kOrder == PixelOrder::kRgb0 ? r8 : b8;
    const R third = kOrder == PixelOrder::kRgb0 ? b8 : r8;
    const R zero = _mm256_setzero_si256();
    const R fgLo = _mm256_unpacklo_epi8(first, g8), fgHi = _mm256_unpackhi_epi8(first, g8);
    const R tLo = _mm256_unpacklo_epi8(third, zero), tHi = _mm256_unpackhi_epi8(third, zero);
    const R p0 = _mm256_unpacklo_epi16(fgLo, tLo), p1 = _mm256_unpackhi_epi16(fgLo, tLo);  // 0-7 | 16-23
    const R p2 = _mm256_unpacklo_epi16(fgHi, tHi), p3 = _mm256_unpackhi_epi16(fgHi, tHi);  // 8-15 | 24-31
    _mm256_storeu_si256(reinterpret_cast<R*>(out), _mm256_permute2x128_si256(p0, p1, 0x20));
    _mm256_storeu_si256(reinterpret_cast<R*>(out + 32), _mm256_permute2x128_si256(p2, p3, 0x20));
    _mm256_storeu_si256(reinterpret_cast<R*>(out + 64), _mm256_permute2x128_si256(p0, p1, 0x31));
    _mm256_storeu_si256(reinterpret_cast<R*>(out + 96), _mm256_permute2x128_si256(p2, p3, 0x31));
  }
  if (i < n) SimdToColour(out, v + i, cb + i / 2, cr + i / 2, n - i, kOrder, kGain);
}

void Avx2ToColour(uint8_t* out, const int16_t* v, const int8_t* cb, const int8_t* cr, int n,
                  PixelOrder order, LumaGain gain) {
  const bool rgb = order == PixelOrder::kRgb0;
  if (gain == LumaGain::kBuildA)
    (rgb ? Avx2ToColourT<LumaGain::kBuildA, PixelOrder::kRgb0>
         : Avx2ToColourT<LumaGain::kBuildA, PixelOrder::kBgr0>)(out, v, cb, cr, n);
  else
    (rgb ? Avx2ToColourT<LumaGain::kBuildB, PixelOrder::kRgb0>
         : Avx2ToColourT<LumaGain::kBuildB, PixelOrder::kBgr0>)(out, v, cb, cr, n);
}

constexpr SynthesisOps MakeAvx2Ops() {
  SynthesisOps ops = MakeSimdOps<Avx2>();
  ops.toColour = Avx2ToColour;
  return ops;
}

}  // namespace

const SynthesisOps kSynthesisOpsAvx2 = MakeAvx2Ops();

}  // namespace kvkernels
