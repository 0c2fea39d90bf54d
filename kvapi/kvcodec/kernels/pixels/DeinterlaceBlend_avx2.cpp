// DeinterlaceBlend_avx2.cpp - the row steps on 32 planar or 16 packed columns per step.
//
// Planar bytes are widened 16 at a time in memory order (vpmovzxbw); the byte masks that the
// 128-bit halves pack are put back into memory order before use.
#include <immintrin.h>

#include <cstring>

#include "kvapi/kvcodec/kernels/pixels/DeinterlaceBlend_twins.h"

namespace kvkernels {
namespace {

// Measures, decides and blends rows with 256-bit vectors, and passes columns that don't fill a
// block to the scalar twin. Samples are widened to 16-bit lanes for the measures, and the
// comparison yields all-ones or zero lanes that select between the rounded average and the old
// sample. The work row links successive lines: a decision reads the previous measure from it and
// then stores the next one. Plain row copies are delegated to the SSE2 twin.
inline __m256i Load(const uint8_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
inline __m128i Load128(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
inline void Store(uint8_t* p, __m256i v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }
inline void Store128(uint8_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
inline __m256i LoadM(const int16_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
inline void StoreM(int16_t* p, __m256i v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }

// 16 bytes as 16-bit lanes in memory order.
inline __m256i Widen(const uint8_t* p) { return _mm256_cvtepu8_epi16(Load128(p)); }
// The low bytes of 16 packed pixels as 16-bit lanes.
inline __m256i LumaWords(__m256i v) { return _mm256_and_si256(v, _mm256_set1_epi16(0x00FF)); }

inline __m256i Measure(__m256i a, __m256i b, __m256i c, __m256i k) {
  // A difference of at most 255 times 128 is 32640 and still fits a signed lane. The two factors
  // of 128 make 2^14, so the high half is the product divided by 4: a = c = 110, b = 100 gives 10
  // x 10 / 4 = 25.
  const __m256i p =
      _mm256_mulhi_epi16(_mm256_slli_epi16(_mm256_sub_epi16(a, b), 7), _mm256_slli_epi16(_mm256_sub_epi16(c, b), 7));
  const __m256i d = _mm256_sub_epi16(a, c);
  const __m256i ad = _mm256_max_epi16(d, _mm256_sub_epi16(_mm256_setzero_si256(), d));
  // The square is at most 65025, so the low half holds all of it, but only as an unsigned value;
  // hence the unsigned high multiply. For |a - c| = 20 and k = 900, Q is 360000 >> 16 = 5.
  return _mm256_subs_epi16(p, _mm256_mulhi_epu16(_mm256_mullo_epi16(ad, ad), k));
}

// All-ones lanes where combed; moves M(y + 1) into work when there is a next line.
inline __m256i Decide(__m256i a, __m256i b, __m256i c, const __m256i* d, int16_t* work, __m256i k, __m256i thr) {
  const __m256i cur = Measure(a, b, c, k);
  // M(y - 1) must be read here, before the store below replaces it. Lines alternating between 100
  // and 110 have M = 25 throughout, so S = 50 + 25 + 25 = 100, which is combed for a threshold of
  // 81 but not for 100.
  __m256i s = _mm256_adds_epi16(_mm256_adds_epi16(cur, cur), LoadM(work));
  if (d != nullptr) {
    const __m256i next = Measure(b, c, *d, k);
    s = _mm256_adds_epi16(s, next);
    StoreM(work, next);
  }
  return _mm256_cmpgt_epi16(s, thr);
}

// The blend instruction takes its second operand where the mask is set, so yes and no are passed
// in swapped order.
inline __m256i Select(__m256i mask, __m256i yes, __m256i no) { return _mm256_blendv_epi8(no, yes, mask); }
inline __m128i Select(__m128i mask, __m128i yes, __m128i no) { return _mm_blendv_epi8(no, yes, mask); }

void MeasureRow(const uint8_t* a, const uint8_t* b, const uint8_t* c, int16_t* m, int n, int stride, uint16_t k) {
  const __m256i kv = _mm256_set1_epi16(static_cast<int16_t>(k));
  int i = 0;
  if (stride == 1) {
    for (; i + 16 <= n; i += 16) StoreM(m + i, Measure(Widen(a + i), Widen(b + i), Widen(c + i), kv));
  } else {
    for (; i + 16 <= n; i += 16)
      StoreM(m + i, Measure(LumaWords(Load(a + 2 * i)), LumaWords(Load(b + 2 * i)), LumaWords(Load(c + 2 * i)), kv));
  }
  // The byte pointers advance by i * stride, but the measures by i, as there is one per column.
  if (i < n) kDeinterlaceScalar.measure(a + i * stride, b + i * stride, c + i * stride, m + i, n - i, stride, k);
}

void PlanarLineRow(const PlanarLine& r, int16_t* work, int n, CombParams params) {
  const __m256i k = _mm256_set1_epi16(static_cast<int16_t>(params.k)), thr = _mm256_set1_epi16(params.threshold);
  int i = 0;
  for (; i + 32 <= n; i += 32) {
    __m256i d0 = _mm256_setzero_si256(), d1 = d0;
    if (r.next != nullptr) d0 = Widen(r.next + i), d1 = Widen(r.next + i + 16);
    // A null pointer tells Decide that there is no line y + 2, so the third term is dropped and
    // the work row stays as it is.
    const __m256i* p0 = r.next != nullptr ? &d0 : nullptr;
    const __m256i* p1 = r.next != nullptr ? &d1 : nullptr;
    const __m256i m0 = Decide(Widen(r.above + i), Widen(r.line + i), Widen(r.below + i), p0, work + i, k, thr);
    const __m256i m1 =
        Decide(Widen(r.above + i + 16), Widen(r.line + i + 16), Widen(r.below + i + 16), p1, work + i + 16, k, thr);
    // The pack works within each 128-bit half and leaves columns 0-7, 16-23, 8-15, 24-31; 0xD8
    // swaps the two middle quarters.
    const __m256i mask = _mm256_permute4x64_epi64(_mm256_packs_epi16(m0, m1), 0xD8);  // memory order
    Store(r.line + i, Select(mask, _mm256_avg_epu8(Load(r.above + i), Load(r.below + i)), Load(r.line + i)));
    // In each pair of mask bytes the low one belongs to the even column. Clearing the other leaves
    // 0x00FF or 0, which the unsigned pack turns into one mask byte per chroma sample.
    const __m256i evenWords = _mm256_and_si256(mask, _mm256_set1_epi16(0x00FF));  // luma columns 0, 2, ... 30
    const __m128i chromaMask =
        _mm256_castsi256_si128(_mm256_permute4x64_epi64(_mm256_packus_epi16(evenWords, evenWords), 0xD8));
    const int j = i / 2;
    Store128(r.cb + j,
             Select(chromaMask, _mm_avg_epu8(Load128(r.cbAbove + j), Load128(r.cbBelow + j)), Load128(r.cb + j)));
    Store128(r.cr + j,
             Select(chromaMask, _mm_avg_epu8(Load128(r.crAbove + j), Load128(r.crBelow + j)), Load128(r.cr + j)));
  }
  if (i < n) {
    const int j = i / 2;
    const PlanarLine rest = {r.above + i,   r.line + i,   r.below + i,   r.next != nullptr ? r.next + i : nullptr,
                             r.cbAbove + j, r.cb + j,     r.cbBelow + j, r.crAbove + j,
                             r.cr + j,      r.crBelow + j};
    kDeinterlaceScalar.planarLine(rest, work + i, n - i, params);
  }
}

void PackedLineRow(const PackedLine& r, int16_t* work, int n, CombParams params, bool stream) {
  const __m256i k = _mm256_set1_epi16(static_cast<int16_t>(params.k)), thr = _mm256_set1_epi16(params.threshold);
  int i = 0;
  for (; i + 16 <= n; i += 16) {
    // Whole pixels are kept beside the luma lanes, because the average covers both bytes of a
    // combed pixel.
    const __m256i a = Load(r.above + 2 * i), b = Load(r.line + 2 * i), c = Load(r.below + 2 * i);
    __m256i d = _mm256_setzero_si256();
    if (r.next != nullptr) d = LumaWords(Load(r.next + 2 * i));
    const __m256i mask =
        Decide(LumaWords(a), LumaWords(b), LumaWords(c), r.next != nullptr ? &d : nullptr, work + i, k, thr);
    const __m256i v = Select(mask, _mm256_avg_epu8(a, c), b);
    if (stream) {
      // 8-byte non-temporal stores need no alignment.
      alignas(32) long long q[4];
      _mm256_store_si256(reinterpret_cast<__m256i*>(q), v);
      for (int w = 0; w < 4; ++w) _mm_stream_si64(reinterpret_cast<long long*>(r.out + 2 * i + 8 * w), q[w]);
    } else {
      Store(r.out + 2 * i, v);
    }
  }
  // Non-temporal stores are weakly ordered; the fence puts them ahead of later stores.
  if (stream) _mm_sfence();
  if (i < n) {
    const PackedLine rest = {r.above + 2 * i, r.line + 2 * i, r.below + 2 * i,
                             r.next != nullptr ? r.next + 2 * i : nullptr, r.out + 2 * i};
    kDeinterlaceScalar.packedLine(rest, work + i, n - i, params, false);
  }
}

void CopyRow(uint8_t* dst, const uint8_t* src, int n, bool stream) { kDeinterlaceSse2.copyRow(dst, src, n, stream); }

void MedianRow(const uint8_t* a, uint8_t* b, const uint8_t* c, int n) {
  int i = 0;
  for (; i + 32 <= n; i += 32) {
    const __m256i x = Load(a + i), y = Load(b + i), z = Load(c + i);
    // This is max(min(x, y), min(max(x, y), z)): for 10, 200, 50 it is max(10, min(200, 50)) = 50.
    Store(b + i, _mm256_max_epu8(_mm256_min_epu8(x, y), _mm256_min_epu8(_mm256_max_epu8(x, y), z)));
  }
  // Chroma rows do get here: medianLines passes half of a multiple of 16, so 40 bytes leave 8
  // after one block.
  if (i < n) kDeinterlaceScalar.median(a + i, b + i, c + i, n - i);
}

}  // namespace

const DeinterlaceOps kDeinterlaceAvx2 = {MeasureRow, PlanarLineRow, PackedLineRow, CopyRow, MedianRow};

}  // namespace kvkernels
