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
  template <int kBits>
  static Reg Shl(Reg a) {
    return _mm256_slli_epi16(a, kBits);
  }
  template <int kBits>
  static Reg Sra(Reg a) {
    return _mm256_srai_epi16(a, kBits);
  }
  static Reg AddS(Reg a, Reg b) { return _mm256_adds_epi16(a, b); }
  static Reg SubUs(Reg a, Reg b) { return _mm256_subs_epu16(a, b); }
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
  // Per 128-bit lane, bytes E0-7, O0-7 as the words E0, O0, E1, O1, ... with zero high bytes:
  // pixels 0-7 in `lo`, 8-15 in `hi` (one byte shuffle each).
  static void PixelWords(Reg eo, Reg& lo, Reg& hi) {
    constexpr char z = -128;                                                              // a zero byte
    const Reg first = _mm256_setr_epi8(0, z, 8, z, 1, z, 9, z, 2, z, 10, z, 3, z, 11, z,  //
                                       0, z, 8, z, 1, z, 9, z, 2, z, 10, z, 3, z, 11, z);
    const Reg second = _mm256_setr_epi8(4, z, 12, z, 5, z, 13, z, 6, z, 14, z, 7, z, 15, z,  //
                                        4, z, 12, z, 5, z, 13, z, 6, z, 14, z, 7, z, 15, z);
    lo = _mm256_shuffle_epi8(eo, first);
    hi = _mm256_shuffle_epi8(eo, second);
  }
  // Stores the pixels of successive iterations from `out` on: q0 to q3 hold pixels 0-3 | 16-19,
  // 4-7 | 20-23, 8-11 | 24-27 and 12-15 | 28-31 of an iteration. `stream` requires a 16-byte
  // aligned `out`; one that is not 32-byte aligned streams whole registers 16 bytes ahead, each
  // iteration's last 4 pixels carried into the next one's first register.
  class Sink {
   public:
    Sink(uint8_t* out, bool stream)
        : next(out), stream(stream), ahead(stream && (reinterpret_cast<uintptr_t>(out) & 31) != 0) {}

    void Put(Reg q0, Reg q1, Reg q2, Reg q3) {
      if (!ahead) {
        Whole(0, _mm256_permute2x128_si256(q0, q1, 0x20));
        Whole(32, _mm256_permute2x128_si256(q2, q3, 0x20));
        Whole(64, _mm256_permute2x128_si256(q0, q1, 0x31));
        Whole(96, _mm256_permute2x128_si256(q2, q3, 0x31));
      } else {
        if (started)
          Whole(-16, _mm256_permute2x128_si256(carry, q0, 0x21));
        else
          _mm_stream_si128(reinterpret_cast<__m128i*>(next), _mm256_castsi256_si128(q0));
        Whole(16, _mm256_permute2x128_si256(q1, q2, 0x20));
        Whole(48, _mm256_permute2x128_si256(q3, q0, 0x30));
        Whole(80, _mm256_permute2x128_si256(q1, q2, 0x31));
        carry = q3;
        started = true;
      }
      next += 128;
    }

    // Stores what is carried; returns the address after the last pixel.
    uint8_t* End() {
      if (started) _mm_stream_si128(reinterpret_cast<__m128i*>(next - 16), _mm256_extracti128_si256(carry, 1));
      return next;
    }

   private:
    void Whole(ptrdiff_t at, Reg v) {
      Reg* p = reinterpret_cast<Reg*>(next + at);
      if (stream)
        _mm256_stream_si256(p, v);
      else
        _mm256_storeu_si256(p, v);
    }

    uint8_t* next;
    bool stream, ahead, started = false;
    Reg carry = _mm256_setzero_si256();
  };
};

}  // namespace

const SynthesisOps kSynthesisOpsAvx2 = MakeSimdOps<Avx2>();

}  // namespace kvkernels
