// YCbCrToRgb_avx2.cpp - YCbCr to 32-bit RGB, 16 pixels a step in sixteen 16-bit lanes; 24-bit
// output goes to the SSE2 twin. Rows on a 16-byte boundary are written with non-temporal stores:
// the picture is drawn, not read back soon.
#include <immintrin.h>

#include <cstdint>

#include "kvapi/KVKBase/kernels/AreaRows.h"
#include "kvapi/KVKBase/kernels/YCbCrToRgb_twins.h"

namespace {

__m256i load(const void* p) { return _mm256_loadu_si256(static_cast<const __m256i*>(p)); }
__m128i load16(const void* p) { return _mm_loadu_si128(static_cast<const __m128i*>(p)); }

struct Words {
  __m256i r, g, b;  // 16 pixels, in order
};

// R, G and B words of 16 pixels from (Y - 16) x 256 (saturated at 0) and each pixel's Cb and Cr
// words. The rounding 16 joins the luma term once.
[[gnu::always_inline]] inline Words convert16(__m256i luma256, __m256i cb, __m256i cr) {
  const __m256i luma = _mm256_add_epi16(_mm256_mulhi_epu16(luma256, _mm256_set1_epi16(0x2543)), _mm256_set1_epi16(16));
  const __m256i u = _mm256_slli_epi16(_mm256_sub_epi16(cb, _mm256_set1_epi16(128)), 7);
  const __m256i v = _mm256_slli_epi16(_mm256_sub_epi16(cr, _mm256_set1_epi16(128)), 7);
  const __m256i rv = _mm256_mulhi_epi16(v, _mm256_set1_epi16(0x6625));
  const __m256i gt = _mm256_add_epi16(_mm256_mulhi_epi16(v, _mm256_set1_epi16(0x3408)),
                                      _mm256_mulhi_epi16(u, _mm256_set1_epi16(0x1913)));
  const __m256i bu = _mm256_mulhi_epi16(u, _mm256_set1_epi16(0x408D));
  return {_mm256_srai_epi16(_mm256_add_epi16(luma, rv), 5), _mm256_srai_epi16(_mm256_sub_epi16(luma, gt), 5),
          _mm256_srai_epi16(_mm256_add_epi16(luma, _mm256_add_epi16(bu, bu)), 5)};
}

// (Y - 16) x 256, saturated at 0, from words that hold Y in their low byte.
__m256i lumaTimes256(__m256i words) {
  return _mm256_subs_epu16(_mm256_slli_epi16(words, 8), _mm256_set1_epi16(0x1000));
}

// Byte shuffles that give each pixel its pair's chroma byte as a word.
__m256i pairBytes(int first) {
  const auto z = static_cast<char>(0x80);
  auto b = [&](int k) { return static_cast<char>(first + 4 * k); };
  return _mm256_setr_epi8(b(0), z, b(0), z, b(1), z, b(1), z, b(2), z, b(2), z, b(3), z, b(3), z, b(0), z, b(0), z,
                          b(1), z, b(1), z, b(2), z, b(2), z, b(3), z, b(3), z);
}

[[gnu::always_inline]] inline Words packed16(const uint8_t* in, __m256i cbBytes, __m256i crBytes) {
  const __m256i v = load(in);
  return convert16(lumaTimes256(v), _mm256_shuffle_epi8(v, cbBytes), _mm256_shuffle_epi8(v, crBytes));
}

// Chroma words Cb, Cr, Cb, Cr, ... spread to each pixel by word shuffles.
[[gnu::always_inline]] inline Words planar16(const uint8_t* y, const uint8_t* cb, const uint8_t* cr, __m256i cbWords,
                                             __m256i crWords) {
  const __m256i uv = _mm256_cvtepu8_epi16(_mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(cb)),
                                                            _mm_loadl_epi64(reinterpret_cast<const __m128i*>(cr))));
  return convert16(lumaTimes256(_mm256_cvtepu8_epi16(load16(y))), _mm256_shuffle_epi8(uv, cbWords),
                   _mm256_shuffle_epi8(uv, crWords));
}

// 16 pixels of 4 bytes: first, second, third byte, then 0. Each 128-bit lane holds 8 pixels;
// the clamped words combine into pixel words without byte packing, and the lanes are stored
// apart so that no lane-crossing shuffle is needed.
template <bool kStream>
[[gnu::always_inline]] inline void store16(uint8_t* out, const Words& w, bool redFirst) {
  const __m256i zero = _mm256_setzero_si256(), top = _mm256_set1_epi16(255);
  auto clamp = [&](__m256i v) { return _mm256_min_epi16(_mm256_max_epi16(v, zero), top); };
  const __m256i red = clamp(w.r), green = clamp(w.g), blue = clamp(w.b);
  const __m256i low = _mm256_or_si256(redFirst ? red : blue, _mm256_slli_epi16(green, 8));
  const __m256i high = redFirst ? blue : red;
  const __m256i q0 = _mm256_unpacklo_epi16(low, high), q1 = _mm256_unpackhi_epi16(low, high);
  auto put = [](uint8_t* p, __m128i v) {
    if (kStream)
      _mm_stream_si128(reinterpret_cast<__m128i*>(p), v);
    else
      _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
  };
  put(out, _mm256_castsi256_si128(q0));
  put(out + 16, _mm256_castsi256_si128(q1));
  put(out + 32, _mm256_extracti128_si256(q0, 1));
  put(out + 48, _mm256_extracti128_si256(q1, 1));
}

template <bool kStream>
void convertRow(const YCbCrSource& src, uint32_t r, uint8_t* out, uint32_t whole, bool redFirst) {
  const uint8_t* y = areaRow(src.y, src.yPitch, r);
  if (src.packed) {
    const __m256i cbBytes = pairBytes(1), crBytes = pairBytes(3);
    for (uint32_t x = 0; x < whole; x += 16)
      store16<kStream>(out + 4 * x, packed16(y + 2 * x, cbBytes, crBytes), redFirst);
    return;
  }
  // Words k of the interleaved chroma: bytes 4k, 4k + 1 (Cb) and 4k + 2, 4k + 3 (Cr), twice each.
  const __m256i cbWords = _mm256_setr_epi8(0, 1, 0, 1, 4, 5, 4, 5, 8, 9, 8, 9, 12, 13, 12, 13, 0, 1, 0, 1, 4, 5, 4, 5,
                                           8, 9, 8, 9, 12, 13, 12, 13);
  const __m256i crWords = _mm256_add_epi8(cbWords, _mm256_set1_epi8(2));
  const uint8_t* cb = areaRow(src.cb, src.chromaPitch, r);
  const uint8_t* cr = areaRow(src.cr, src.chromaPitch, r);
  for (uint32_t x = 0; x < whole; x += 16)
    store16<kStream>(out + 4 * x, planar16(y + x, cb + x / 2, cr + x / 2, cbWords, crWords), redFirst);
}

}  // namespace

void convertYCbCrToRgb_avx2(const YCbCrSource& src, uint8_t* dst, int32_t dstPitch, uint32_t width, uint32_t rows,
                            RgbLayout layout) {
  if (layout == RgbLayout::kBgr || layout == RgbLayout::kRgb) {
    convertYCbCrToRgb_sse2(src, dst, dstPitch, width, rows, layout);
    return;
  }
  const bool redFirst = layout == RgbLayout::kRgb0;
  const uint32_t whole = width / 16 * 16;
  bool streamed = false;
  for (uint32_t r = 0; r < rows; ++r) {
    uint8_t* out = areaRow(dst, dstPitch, r);
    if (reinterpret_cast<uintptr_t>(out) % 16 == 0) {
      convertRow<true>(src, r, out, whole, redFirst);
      streamed = true;
    } else {
      convertRow<false>(src, r, out, whole, redFirst);
    }
  }
  if (streamed) _mm_sfence();
  if (whole == width) return;
  YCbCrSource rest = src;
  if (src.packed) {
    rest.y += 2 * whole;
  } else {
    rest.y += whole, rest.cb += whole / 2, rest.cr += whole / 2;
  }
  convertYCbCrToRgb_sse2(rest, dst + 4 * whole, dstPitch, width - whole, rows, layout);
}
