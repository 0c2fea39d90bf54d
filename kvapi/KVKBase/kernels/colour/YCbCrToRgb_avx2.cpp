// YCbCrToRgb_avx2.cpp - YCbCr to 32-bit RGB, 32 pixels a step in sixteen 16-bit lanes; 24-bit
// output goes to the SSE2 twin.
//
// Each register holds 16 pixels in the lane order 0-3, 8-11 | 4-7, 12-15, so that the in-lane
// unpacks that build the output end in whole runs of 8 consecutive pixels per 32-byte store. The
// stores are ordinary ones: a picture of display size stays in the caches for the copy that follows.
//
// The chroma of a pair stays beside the pair, Cb in its even word and Cr in its odd word, as in a
// packed row. One high product per register gives Gu beside Gv, another Bu / 2 beside Rv, for all
// 8 pairs at once. Blue and red are summed in the pair's own two words: the luma as it stands plus
// (Bu, Rv) gives blue of the even pixel and red of the odd one, the luma with the pair's two words
// swapped plus (Bu, Rv) the other two. One byte shuffle then puts each pixel's blue beside its red.
#include <immintrin.h>

#include <array>
#include <cstdint>

#include "kvapi/KVKBase/kernels/colour/YCbCrToRgb_twins.h"
#include "kvapi/KVKBase/kernels/common/AreaRows.h"

namespace {

__m256i load(const void* p) { return _mm256_loadu_si256(static_cast<const __m256i*>(p)); }
__m256i loadBoth(const void* p) { return _mm256_broadcastsi128_si256(_mm_loadu_si128(static_cast<const __m128i*>(p))); }
void store(void* p, __m256i v) { _mm256_storeu_si256(static_cast<__m256i*>(p), v); }

// Byte shuffle that fills word `w` of each lane from the bytes `pick(lane, w, 0)` (low) and
// `pick(lane, w, 1)` (high) of that lane; a negative pick gives 0. `Pick` has no state: the table
// is built once, at compile time.
template <typename Pick>
constexpr std::array<int8_t, 32> wordByteTable() {
  std::array<int8_t, 32> m{};
  for (int lane = 0; lane < 2; ++lane)
    for (int w = 0; w < 8; ++w)
      for (int half = 0; half < 2; ++half) {
        const int byte = Pick{}(lane, w, half);
        m[16 * lane + 2 * w + half] = static_cast<int8_t>(byte < 0 ? 0x80 : byte);
      }
  return m;
}

template <typename Pick>
__m256i wordBytes(Pick) {
  alignas(32) static constexpr std::array<int8_t, 32> kTable = wordByteTable<Pick>();
  return _mm256_load_si256(reinterpret_cast<const __m256i*>(kTable.data()));
}

// Byte shuffle that moves word `pick(w)` of each lane to word w.
template <typename Pick>
__m256i wordMove(Pick) {
  return wordBytes([](int, int w, int half) { return 2 * Pick{}(w) + half; });
}

// The picture's pixel of word `w` in lane `lane` of the 0-3, 8-11 | 4-7, 12-15 order.
constexpr int pixelOf(int lane, int w) { return (w < 4 ? w : w + 4) + 4 * lane; }

// 16 pixels, shifted down but not yet clamped: `same` holds blue of each pair's even pixel and red
// of its odd one, `crossed` blue of the odd pixel and red of the even one, `g` green in pixel order.
struct Words {
  __m256i same, crossed, g;
};

// (x + 16) >> 5 of every word, as one rounding high product.
[[gnu::always_inline]] inline __m256i roundShift(__m256i x) {
  return _mm256_mulhrs_epi16(x, _mm256_set1_epi16(1 << 10));
}

// The colour words of 16 pixels from Y x 256 of each pixel and (C - 128) x 128 of each pair's
// chroma beside the pair. Every high product is floored on its own, as the reference does.
class PairTerms {
 public:
  // Blue and red first: their chain through the doubling multiply is the longest one.
  [[gnu::always_inline]] Words operator()(__m256i y256, __m256i c) const {
    // Bu, Rv: the floored Bu / 2 doubled in the even word.
    const __m256i br = _mm256_mullo_epi16(_mm256_mulhi_epi16(c, _mm256_set1_epi32(26149 << 16 | 16525)),
                                          _mm256_set1_epi32(1 << 16 | 2));
    const __m256i luma =
        _mm256_mulhi_epu16(_mm256_subs_epu16(y256, _mm256_set1_epi16(16 << 8)), _mm256_set1_epi16(9539));
    const __m256i same = roundShift(_mm256_add_epi16(luma, br));
    const __m256i crossed = roundShift(_mm256_add_epi16(_mm256_shuffle_epi8(luma, wordSwap), br));
    const __m256i g = _mm256_mulhi_epi16(c, _mm256_set1_epi32(13320 << 16 | 6419));  // Gu, Gv
    const __m256i gt = _mm256_add_epi16(g, _mm256_shuffle_epi8(g, wordSwap));
    return {same, crossed, roundShift(_mm256_sub_epi16(luma, gt))};
  }

 private:
  __m256i wordSwap = wordMove([](int w) { return w ^ 1; });
};

// Packed rows: after the qword order 0, 2, 1, 3 every lane holds four whole pairs, each word one
// pixel's Y and one chroma byte.
struct PackedInput {
  PairTerms terms;
  __m256i top = _mm256_set1_epi16(static_cast<int16_t>(0x8000));

  // The 16 pixels at `in` in that order, the top bit of each chroma byte flipped so that it reads
  // as C - 128 in a signed byte (the shift that isolates Y drops it).
  [[gnu::always_inline]] __m256i fetch(const uint8_t* in) const {
    // qwords 0, 2, 1, 3 of the 32 bytes: the middle two from a broadcast of bytes 8-23.
    return _mm256_xor_si256(_mm256_blend_epi32(load(in), loadBoth(in + 8), 0x3C), top);
  }

  [[gnu::always_inline]] Words operator()(__m256i fetched) const {
    return terms(_mm256_slli_epi16(fetched, 8), _mm256_maddubs_epi16(top, fetched));
  }
};

// Planar rows: 16 Y bytes read into both lanes, with the centred Cb, Cr bytes of their 8 pairs
// interleaved pair by pair (Cb of pair k at byte 2k, its Cr at 2k + 1), also in both lanes.
struct PlanarInput {
  PairTerms terms;
  // Byte p of the lane into the high byte of the word of pixel p: its Y, or its pair's Cb for an
  // even p and Cr for an odd p.
  __m256i toHigh = wordBytes([](int lane, int w, int half) { return half ? pixelOf(lane, w) : -1; });

  // Pixels 0-15 of `y` with the interleaved chroma of their pairs.
  [[gnu::always_inline]] Words operator()(const uint8_t* y, __m256i cbcr) const {
    return terms(_mm256_shuffle_epi8(loadBoth(y), toHigh), _mm256_srai_epi16(_mm256_shuffle_epi8(cbcr, toHigh), 1));
  }
};

// Words clamped to 0..255 without a shuffle: a saturating add pins every word from 255 on at the
// top, the unsigned saturating subtraction of the same bias takes negative words to 0. Exact for
// words from -32512 on (every colour sum here is).
[[gnu::always_inline]] inline __m256i clampToByte(__m256i w) {
  const __m256i bias = _mm256_set1_epi16(32767 - 255);
  return _mm256_subs_epu16(_mm256_adds_epi16(w, bias), bias);
}

// After packing `same` and `crossed` to bytes, pair k's blue and red of the even pixel are bytes
// 2k and 9 + 2k of the lane, of the odd pixel bytes 8 + 2k and 2k + 1: this shuffle puts each
// pixel's first and third byte side by side, in pixel order.
template <bool kRedFirst>
__m256i firstAndThirdBytes() {
  return wordBytes([](int, int w, int half) {
    const int k = w / 2;
    const int blue = w & 1 ? 8 + 2 * k : 2 * k, red = w & 1 ? 2 * k + 1 : 9 + 2 * k;
    return half == kRedFirst ? blue : red;
  });
}

// 4-byte pixels, first, second, third byte, then 0, of the 16 pixels of `a`; the zero comes with
// green clamped in a word.
[[gnu::always_inline]] inline void store32(uint8_t* out, const Words& a, __m256i firstAndThird) {
  const __m256i outer = _mm256_shuffle_epi8(_mm256_packus_epi16(a.same, a.crossed), firstAndThird);
  const __m256i green = clampToByte(a.g);
  store(out, _mm256_unpacklo_epi8(outer, green));
  store(out + 32, _mm256_unpackhi_epi8(outer, green));
}

// Packed rows `in0` and, if kTwo, `in1` side by side. Each step fetches the next group of each row
// before converting the current ones, so a group's products start at once rather than behind its
// loads, and the two rows' independent work fills each other's waits.
template <bool kTwo>
[[gnu::always_inline]] inline void convertPackedRows(const PackedInput& input, const uint8_t* in0, const uint8_t* in1,
                                                     uint8_t* out0, uint8_t* out1, uint32_t whole,
                                                     __m256i firstAndThird) {
  __m256i group0 = input.fetch(in0), group1 = kTwo ? input.fetch(in1) : group0;
  for (uint32_t x = 16; x < whole; x += 16) {
    const __m256i next0 = input.fetch(in0 + 2 * x), next1 = kTwo ? input.fetch(in1 + 2 * x) : next0;
    store32(out0 + 4 * x - 64, input(group0), firstAndThird);
    if constexpr (kTwo) store32(out1 + 4 * x - 64, input(group1), firstAndThird);
    group0 = next0, group1 = next1;
  }
  store32(out0 + 4 * whole - 64, input(group0), firstAndThird);
  if constexpr (kTwo) store32(out1 + 4 * whole - 64, input(group1), firstAndThird);
}

template <bool kRedFirst>
void convertRows(const YCbCrSource& src, uint8_t* dst, int32_t dstPitch, uint32_t whole, uint32_t rows) {
  const __m256i firstAndThird = firstAndThirdBytes<kRedFirst>();
  if (src.packed) {
    const PackedInput input;
    if (whole == 0) return;
    uint32_t r = 0;
    for (; r + 2 <= rows; r += 2)
      convertPackedRows<true>(input, areaRow(src.y, src.yPitch, r), areaRow(src.y, src.yPitch, r + 1),
                              areaRow(dst, dstPitch, r), areaRow(dst, dstPitch, r + 1), whole, firstAndThird);
    if (r < rows)
      convertPackedRows<false>(input, areaRow(src.y, src.yPitch, r), nullptr, areaRow(dst, dstPitch, r), nullptr, whole,
                               firstAndThird);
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
      store32(out + 4 * x, input(y + x, _mm256_unpacklo_epi8(u, v)), firstAndThird);
      store32(out + 4 * x + 64, input(y + x + 16, _mm256_unpackhi_epi8(u, v)), firstAndThird);
    }
    if (x < whole) {
      // 8 chroma bytes of each plane, the only ones this group may read.
      const __m256i u = _mm256_broadcastq_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(cb + x / 2)));
      const __m256i v = _mm256_broadcastq_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(cr + x / 2)));
      store32(out + 4 * x, input(y + x, _mm256_xor_si256(_mm256_unpacklo_epi8(u, v), centre)), firstAndThird);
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
