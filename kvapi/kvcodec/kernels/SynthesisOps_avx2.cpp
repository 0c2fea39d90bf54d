// SynthesisOps_avx2.cpp - the AVX2 twin of the synthesis primitives: 16-lane filters and colour
// pixels; the other converters are the 128-bit ones, built here with the AVX2 encoding.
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
  static Reg MulHiU(Reg a, Reg b) { return _mm256_mulhi_epu16(a, b); }
  static Reg Min(Reg a, Reg b) { return _mm256_min_epi16(a, b); }
  static Reg Max(Reg a, Reg b) { return _mm256_max_epi16(a, b); }
  template <int kBits> static Reg Shl(Reg a) { return _mm256_slli_epi16(a, kBits); }
  template <int kBits> static Reg Sra(Reg a) { return _mm256_srai_epi16(a, kBits); }
  static Reg Set1(int16_t c) { return _mm256_set1_epi16(c); }
  static Reg Zero() { return _mm256_setzero_si256(); }
  static void StoreInterleaved(int16_t* p, Reg e, Reg o) {
    const Reg lo = _mm256_unpacklo_epi16(e, o);  // pairs 0-3 | 8-11
    const Reg hi = _mm256_unpackhi_epi16(e, o);  // pairs 4-7 | 12-15
    Store(p, _mm256_permute2x128_si256(lo, hi, 0x20));
    Store(p + 16, _mm256_permute2x128_si256(lo, hi, 0x31));
  }
  static Reg LoadBytes(const int8_t* c) {
    return _mm256_cvtepi8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(c)));
  }
  static Reg PackUs(Reg a, Reg b) { return _mm256_packus_epi16(a, b); }
  static Reg UnpackLo8(Reg a, Reg b) { return _mm256_unpacklo_epi8(a, b); }
  static Reg UnpackHi8(Reg a, Reg b) { return _mm256_unpackhi_epi8(a, b); }
  static Reg UnpackLo16(Reg a, Reg b) { return _mm256_unpacklo_epi16(a, b); }
  static Reg UnpackHi16(Reg a, Reg b) { return _mm256_unpackhi_epi16(a, b); }
  static Reg UnpackLo32(Reg a, Reg b) { return _mm256_unpacklo_epi32(a, b); }
  static Reg UnpackHi32(Reg a, Reg b) { return _mm256_unpackhi_epi32(a, b); }
  // q0 to q3 hold pixels 0-3 | 16-19, 4-7 | 20-23, 8-11 | 24-27 and 12-15 | 28-31. `stream`
  // requires a 16-byte aligned `out`; one that is not 32-byte aligned streams by halves.
  static void StorePixels(uint8_t* out, Reg q0, Reg q1, Reg q2, Reg q3, bool stream) {
    auto half = [out](int at, __m128i v) {
      _mm_stream_si128(reinterpret_cast<__m128i*>(out + at), v);
    };
    if (stream && (reinterpret_cast<uintptr_t>(out) & 31) != 0) {
      half(0, _mm256_castsi256_si128(q0));
      half(16, _mm256_castsi256_si128(q1));
      half(32, _mm256_castsi256_si128(q2));
      half(48, _mm256_castsi256_si128(q3));
      half(64, _mm256_extracti128_si256(q0, 1));
      half(80, _mm256_extracti128_si256(q1, 1));
      half(96, _mm256_extracti128_si256(q2, 1));
      half(112, _mm256_extracti128_si256(q3, 1));
      return;
    }
    auto whole = [out, stream](int at, Reg v) {
      Reg* p = reinterpret_cast<Reg*>(out + at);
      if (stream)
        _mm256_stream_si256(p, v);
      else
        _mm256_storeu_si256(p, v);
    };
    whole(0, _mm256_permute2x128_si256(q0, q1, 0x20));
    whole(32, _mm256_permute2x128_si256(q2, q3, 0x20));
    whole(64, _mm256_permute2x128_si256(q0, q1, 0x31));
    whole(96, _mm256_permute2x128_si256(q2, q3, 0x31));
  }
};

}  // namespace

const SynthesisOps kSynthesisOpsAvx2 = MakeSimdOps<Avx2>();

}  // namespace kvkernels
