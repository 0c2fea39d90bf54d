// YCbCrToRgb_avx2.cpp - YCbCr to 32-bit RGB, 32 pixels a step in sixteen 16-bit lanes; 24-bit
// output goes to the SSE2 twin.
//
// Each register holds 16 pixels in the lane order 0-3, 8-11 | 4-7, 12-15, so that the in-lane
// unpacks that build the output end in whole runs of 8 consecutive pixels per 32-byte store. The
// stores are ordinary ones: a picture of display size stays in the caches for the copy that follows.
#include <immintrin.h>

#include <cstdint>

#include "kvapi/KVKBase/kernels/AreaRows.h"
#include "kvapi/KVKBase/kernels/YCbCrToRgb_twins.h"

namespace {

__m256i load(const void* p) { return _mm256_loadu_si256(static_cast<const __m256i*>(p)); }
__m256i loadBoth(const void* p) { return _mm256_broadcastsi128_si256(_mm_loadu_si128(static_cast<const __m128i*>(p))); }
void store(void* p, __m256i v) { _mm256_storeu_si256(static_cast<__m256i*>(p), v); }

struct Words {
  __m256i r, g, b;  // 16 pixels, each shifted down but not yet clamped
};

// R, G and B words of 16 pixels from Y x 256 and each pixel's (C - 128) x 256 for Cb and Cr.
// Every high product is floored on its own, as the reference does; the rounding 16 joins the
// luma term once.
[[gnu::always_inline]] inline Words convert16(__m256i y256, __m256i cb256, __m256i cr256) {
  const __m256i luma = _mm256_add_epi16(
      _mm256_mulhi_epu16(_mm256_subs_epu16(y256, _mm256_set1_epi16(0x1000)), _mm256_set1_epi16(0x2543)),
      _mm256_set1_epi16(16));
  const __m256i u = _mm256_srai_epi16(cb256, 1), v = _mm256_srai_epi16(cr256, 1);
  const __m256i rv = _mm256_mulhi_epi16(v, _mm256_set1_epi16(0x6625));
  const __m256i gt = _mm256_add_epi16(_mm256_mulhi_epi16(v, _mm256_set1_epi16(0x3408)),
                                      _mm256_mulhi_epi16(u, _mm256_set1_epi16(0x1913)));
  const __m256i bu = _mm256_mulhi_epi16(u, _mm256_set1_epi16(0x408D));
  return {_mm256_srai_epi16(_mm256_add_epi16(luma, rv), 5), _mm256_srai_epi16(_mm256_sub_epi16(luma, gt), 5),
          _mm256_srai_epi16(_mm256_add_epi16(luma, _mm256_add_epi16(bu, bu)), 5)};
}

// Byte shuffle that places byte `pick(lane, word)` of each lane in the high byte of that word.
template <typename Pick>
__m256i highBytes(Pick pick) {
  alignas(32) int8_t m[32];
  for (int lane = 0; lane < 2; ++lane)
    for (int w = 0; w < 8; ++w) {
      m[16 * lane + 2 * w] = static_cast<int8_t>(0x80);
      m[16 * lane + 2 * w + 1] = static_cast<int8_t>(pick(lane, w));
    }
  return _mm256_load_si256(reinterpret_cast<const __m256i*>(m));
}

// The picture's pixel of word `w` in lane `lane` of the 0-3, 8-11 | 4-7, 12-15 order.
int pixelOf(int lane, int w) { return (w < 4 ? w : w + 4) + 4 * lane; }

// Packed rows: after the qword order 0, 2, 1, 3 every lane holds four whole pairs.
struct PackedInput {
  __m256i cb = highBytes([](int, int w) { return 4 * (w / 2) + 1; });
  __m256i cr = highBytes([](int, int w) { return 4 * (w / 2) + 3; });

  [[gnu::always_inline]] Words operator()(const uint8_t* in) const {
    const __m256i v = _mm256_permute4x64_epi64(load(in), 0xD8);
    // Flipping the top bit of the chroma bytes gives C - 128 as a signed byte.
    const __m256i centred = _mm256_xor_si256(v, _mm256_set1_epi16(static_cast<int16_t>(0x8000)));
    return convert16(_mm256_slli_epi16(v, 8), _mm256_shuffle_epi8(centred, cb), _mm256_shuffle_epi8(centred, cr));
  }
};

// Planar rows: 16 Y bytes read into both lanes; two groups share the centred chroma bytes of
// their 32 pixels, also in both lanes.
struct PlanarInput {
  __m256i luma = highBytes(pixelOf);
  __m256i chromaLow = highBytes([](int lane, int w) { return pixelOf(lane, w) / 2; });
  __m256i chromaHigh = highBytes([](int lane, int w) { return pixelOf(lane, w) / 2 + 8; });

  // Pixels 0-15 of `y`, with chroma bytes 0-7 (or 8-15 when `half`) of `cb` and `cr`.
  [[gnu::always_inline]] Words operator()(const uint8_t* y, __m256i cb, __m256i cr, bool half) const {
    const __m256i pick = half ? chromaHigh : chromaLow;
    return convert16(_mm256_shuffle_epi8(loadBoth(y), luma), _mm256_shuffle_epi8(cb, pick),
                     _mm256_shuffle_epi8(cr, pick));
  }
};

// 4-byte pixels, first, second, third byte, then 0, of the 16 pixels of `a` and, when `both`,
// the next 16 of `b`.
template <bool kRedFirst>
[[gnu::always_inline]] inline void store32(uint8_t* out, const Words& a, const Words& b, bool both) {
  const __m256i first = _mm256_packus_epi16(kRedFirst ? a.r : a.b, kRedFirst ? b.r : b.b);
  const __m256i second = _mm256_packus_epi16(a.g, b.g);
  const __m256i zero = _mm256_setzero_si256(), top = _mm256_set1_epi16(255);
  auto third = [&](const Words& w) { return _mm256_min_epi16(_mm256_max_epi16(kRedFirst ? w.b : w.r, zero), top); };
  const __m256i lowA = _mm256_unpacklo_epi8(first, second), thirdA = third(a);
  store(out, _mm256_unpacklo_epi16(lowA, thirdA));
  store(out + 32, _mm256_unpackhi_epi16(lowA, thirdA));
  if (!both) return;
  const __m256i lowB = _mm256_unpackhi_epi8(first, second), thirdB = third(b);
  store(out + 64, _mm256_unpacklo_epi16(lowB, thirdB));
  store(out + 96, _mm256_unpackhi_epi16(lowB, thirdB));
}

template <bool kRedFirst>
void convertRows(const YCbCrSource& src, uint8_t* dst, int32_t dstPitch, uint32_t whole, uint32_t rows) {
  if (src.packed) {
    const PackedInput input;
    for (uint32_t r = 0; r < rows; ++r) {
      const uint8_t* in = areaRow(src.y, src.yPitch, r);
      uint8_t* out = areaRow(dst, dstPitch, r);
      uint32_t x = 0;
      for (; x + 32 <= whole; x += 32) store32<kRedFirst>(out + 4 * x, input(in + 2 * x), input(in + 2 * x + 32), true);
      if (x < whole) {
        const Words a = input(in + 2 * x);
        store32<kRedFirst>(out + 4 * x, a, a, false);
      }
    }
    return;
  }
  const PlanarInput input;
  const __m256i centre = _mm256_set1_epi8(static_cast<char>(0x80));
  for (uint32_t r = 0; r < rows; ++r) {
    const uint8_t* y = areaRow(src.y, src.yPitch, r);
    const uint8_t* cb = areaRow(src.cb, src.chromaPitch, r);
    const uint8_t* cr = areaRow(src.cr, src.chromaPitch, r);
    uint8_t* out = areaRow(dst, dstPitch, r);
    uint32_t x = 0;
    for (; x + 32 <= whole; x += 32) {
      const __m256i u = _mm256_xor_si256(loadBoth(cb + x / 2), centre);
      const __m256i v = _mm256_xor_si256(loadBoth(cr + x / 2), centre);
      store32<kRedFirst>(out + 4 * x, input(y + x, u, v, false), input(y + x + 16, u, v, true), true);
    }
    if (x < whole) {
      // 8 chroma bytes of each plane, the only ones this group may read.
      const __m256i u = _mm256_xor_si256(
          _mm256_broadcastq_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(cb + x / 2))), centre);
      const __m256i v = _mm256_xor_si256(
          _mm256_broadcastq_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(cr + x / 2))), centre);
      const Words a = input(y + x, u, v, false);
      store32<kRedFirst>(out + 4 * x, a, a, false);
    }
  }
}

}  // namespace

void convertYCbCrToRgb_avx2(const YCbCrSource& src, uint8_t* dst, int32_t dstPitch, uint32_t width, uint32_t rows,
                            RgbLayout layout) {
  if (layout == RgbLayout::kBgr || layout == RgbLayout::kRgb) {
    convertYCbCrToRgb_sse2(src, dst, dstPitch, width, rows, layout);
    return;
  }
  const uint32_t whole = width / 16 * 16;
  if (layout == RgbLayout::kRgb0)
    convertRows<true>(src, dst, dstPitch, whole, rows);
  else
    convertRows<false>(src, dst, dstPitch, whole, rows);
  if (whole == width) return;
  YCbCrSource rest = src;
  if (src.packed) {
    rest.y += 2 * whole;
  } else {
    rest.y += whole, rest.cb += whole / 2, rest.cr += whole / 2;
  }
  convertYCbCrToRgb_sse2(rest, dst + 4 * whole, dstPitch, width - whole, rows, layout);
}
