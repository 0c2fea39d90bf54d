// SynthesizeTwoLevels_sse2.cpp - level 2 through the SSE2 level lifting, each of its rows at once
// through the SSE2 level-1 row (the chroma member's in its signed-byte form).
#include <emmintrin.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "kvapi/kvcodec/LiftLevel_twins.h"
#include "kvapi/kvcodec/PartialStore_sse2.h"
#include "kvapi/kvcodec/SynthesizeTwoLevels_sse2.h"
#include "kvapi/kvcodec/kernels/LevelOneRow.h"

namespace {

struct TwoLevelBands {
  int16_t *ll, *lh, *hl, *hh, *x;
  int32_t llPitch, lhPitch, hlPitch, hhPitch, xPitch;
};

int32_t RoundUp(int32_t v, int32_t block) { return (v + block - 1) / block * block; }

// Columns an 8-bit output row holds: whole pixel pairs, as the portable members write.
int32_t RowLength(int32_t w) { return 2 * ((w + 1) / 2); }

inline __m128i Load(const void* p) { return _mm_loadu_si128(static_cast<const __m128i*>(p)); }
inline void Store(void* p, __m128i v) { _mm_storeu_si128(static_cast<__m128i*>(p), v); }

// clamp((v + 8) >> 4, -128, 127) of 16 samples, the addition saturating.
inline __m128i Signed8(const int16_t* v) {
  const __m128i bias = _mm_set1_epi16(8);
  return _mm_packs_epi16(_mm_srai_epi16(_mm_adds_epi16(Load(v), bias), 4),
                         _mm_srai_epi16(_mm_adds_epi16(Load(v + 8), bias), 4));
}

inline __m128i Plus128(__m128i bytes) { return _mm_xor_si128(bytes, _mm_set1_epi8(static_cast<char>(0x80))); }

// Lifts level 2, handing its finished rows to levelOne(r, row, next): row r, and row r + 1 or null.
template <class LevelOne>
void LiftLevelTwo(const TwoLevelBands& b, int32_t w, int32_t h, LevelOne& levelOne) {
  const int32_t n = (w + 1) / 2;
  liftLevelSse2({b.ll, b.lh, b.hl, b.hh, b.llPitch, b.lhPitch, b.hlPitch, b.hhPitch}, n, h, RoundUp(n, 16),
                LiftTarget::to(RowSink::of(levelOne)));
}

// Lifts level 2 and turns its rows into output rows r of level 1 as they are finished, two at a
// time where they come in pairs, calling put(r, row, columns) for r = 0 .. h - 1 in order with the
// 16-bit results, `columns` = w rounded up to 16.
template <class Put>
void Synthesize(const TwoLevelBands& b, int32_t w, int32_t h, Put put) {
  const int32_t columns = RoundUp(w, 16);
  std::vector<int16_t> buffers(2 * static_cast<size_t>(columns) + kvkernels::LevelOneSse2ScratchSamples(w));
  kvkernels::LevelOneHighSpares(b.x, b.xPitch, h, w);  // all first: no row's loads wait on their stores
  int16_t* rows[2] = {buffers.data(), buffers.data() + columns};
  int16_t* scratch = rows[1] + columns;
  auto levelOne = [&](int32_t r, const int16_t* low, const int16_t* next) {
    const int count = next ? 2 : 1;
    int16_t* high = b.x + static_cast<ptrdiff_t>(r) * b.xPitch;
    const kvkernels::LevelOneRowJob jobs[2] = {{low, high, rows[0]}, {next, next ? high + b.xPitch : nullptr, rows[1]}};
    kvkernels::LevelOneRowsSse2(jobs, count, w, scratch);
    for (int i = 0; i < count; ++i) put(r + i, static_cast<const int16_t*>(rows[i]), columns);
  };
  LiftLevelTwo(b, w, h, levelOne);
}

}  // namespace

void synthesizeTwoLevelsSse2(int16_t* ll, int32_t llPitch, int16_t* lh, int32_t lhPitch, int16_t* hl, int32_t hlPitch,
                             int16_t* hh, int32_t hhPitch, int16_t* x, int32_t xPitch, int32_t w, int32_t h,
                             int16_t* out, int32_t outPitch) {
  Synthesize({ll, lh, hl, hh, x, llPitch, lhPitch, hlPitch, hhPitch, xPitch}, w, h,
             [&](int32_t r, const int16_t* s, int32_t columns) {
               int16_t* line = out + static_cast<ptrdiff_t>(r) * outPitch;
               for (int32_t i = 0; i < columns; i += 8) Store(line + i, Load(s + i));
             });
}

void synthesizeTwoLevelsToChroma8Sse2(int16_t* ll, int32_t llPitch, int16_t* lh, int32_t lhPitch, int16_t* hl,
                                      int32_t hlPitch, int16_t* hh, int32_t hhPitch, int16_t* x, int32_t xPitch,
                                      int32_t w, int32_t h, int8_t* out, int32_t outPitch) {
  // The level-1 rows write their bytes straight into the plane, each over a high row already read
  // (its spare samples too: those of every row are written first).
  std::vector<int16_t> scratch(kvkernels::LevelOneSse2ScratchSamples(w));
  kvkernels::LevelOneHighSpares(x, xPitch, h, w);
  auto levelOne = [&](int32_t r, const int16_t* low, const int16_t* next) {
    int16_t* high = x + static_cast<ptrdiff_t>(r) * xPitch;
    int8_t* line = out + 2 * static_cast<ptrdiff_t>(r) * outPitch;
    const kvkernels::LevelOneRowJob8 jobs[2] = {
        {low, high, line}, {next, next ? high + xPitch : nullptr, next ? line + 2 * outPitch : nullptr}};
    kvkernels::LevelOneRowsToSigned8Sse2(jobs, next ? 2 : 1, w, scratch.data());
  };
  LiftLevelTwo({ll, lh, hl, hh, x, llPitch, lhPitch, hlPitch, hhPitch, xPitch}, w, h, levelOne);
}

void synthesizeTwoLevelsToGrey8Sse2(int16_t* ll, int32_t llPitch, int16_t* lh, int32_t lhPitch, int16_t* hl,
                                    int32_t hlPitch, int16_t* hh, int32_t hhPitch, int16_t* x, int32_t xPitch,
                                    uint8_t* frame, int32_t linePitch, int32_t w, int32_t h) {
  Synthesize({ll, lh, hl, hh, x, llPitch, lhPitch, hlPitch, hhPitch, xPitch}, w, h,
             [&](int32_t r, const int16_t* s, int32_t) {
               uint8_t* line = frame + static_cast<ptrdiff_t>(r) * linePitch;
               const int32_t length = RowLength(w);
               for (int32_t i = 0; i < length; i += 16) {
                 const __m128i grey = Plus128(Signed8(s + i));
                 if (i + 16 <= length)
                   Store(line + i, grey);
                 else
                   storeLeading(line + i, grey, static_cast<size_t>(length - i));
               }
             });
}

void synthesizeTwoLevelsToYUY2Sse2(int16_t* ll, int32_t llPitch, int16_t* lh, int32_t lhPitch, int16_t* hl,
                                   int32_t hlPitch, int16_t* hh, int32_t hhPitch, int16_t* x, int32_t xPitch, int32_t w,
                                   int32_t h, const int8_t* cb, int32_t cbPitch, const int8_t* cr, int32_t crPitch,
                                   uint8_t* frame, int32_t linePitch) {
  Synthesize({ll, lh, hl, hh, x, llPitch, lhPitch, hlPitch, hhPitch, xPitch}, w, h,
             [&](int32_t r, const int16_t* s, int32_t) {
               uint8_t* line = frame + 2 * static_cast<ptrdiff_t>(r) * linePitch;
               const int8_t* u = cb + 2 * static_cast<ptrdiff_t>(r) * cbPitch;
               const int8_t* v = cr + 2 * static_cast<ptrdiff_t>(r) * crPitch;
               const bool aligned = reinterpret_cast<uintptr_t>(line) % 16 == 0;
               const int32_t length = RowLength(w);
               for (int32_t i = 0; i < length; i += 16) {  // 16 pixels, 8 chroma pairs
                 const __m128i luma = Plus128(Signed8(s + i));
                 const __m128i chroma =
                     Plus128(_mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(u + i / 2)),
                                               _mm_loadl_epi64(reinterpret_cast<const __m128i*>(v + i / 2))));
                 const __m128i lo = _mm_unpacklo_epi8(luma, chroma), hi = _mm_unpackhi_epi8(luma, chroma);
                 if (i + 16 > length) {
                   storeLeading(line + 2 * i, lo, hi, 2 * static_cast<size_t>(length - i));
                 } else if (aligned) {
                   _mm_stream_si128(reinterpret_cast<__m128i*>(line + 2 * i), lo);
                   _mm_stream_si128(reinterpret_cast<__m128i*>(line + 2 * i + 16), hi);
                 } else {
                   Store(line + 2 * i, lo);
                   Store(line + 2 * i + 16, hi);
                 }
               }
             });
  _mm_sfence();
}
