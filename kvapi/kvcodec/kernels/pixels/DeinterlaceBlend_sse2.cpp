// DeinterlaceBlend_sse2.cpp - the row steps on 16 planar or 8 packed columns per step.
#include <emmintrin.h>

#include <cstring>

#include "kvapi/kvcodec/kernels/pixels/DeinterlaceBlend_twins.h"

namespace kvkernels {
namespace {

// Carries out the row steps with 128-bit vectors, using instructions of the SSE2 baseline, and
// gives the scalar twin whatever is left after the last full block. Each block is widened to
// 16-bit lanes, measured and compared with the threshold, and the resulting mask picks averaged or
// old bytes. The work row must hold the measures of line y - 1 on entry to a line step; they are
// replaced block by block with those of line y + 1. The streaming copy here serves the AVX2 table
// as well.
inline __m128i Load(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
inline __m128i Load8(const uint8_t* p) { return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)); }
inline void Store(uint8_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
// Writes exactly 8 bytes, so the chroma samples after the current block are left alone.
inline void Store8(uint8_t* p, __m128i v) { _mm_storel_epi64(reinterpret_cast<__m128i*>(p), v); }
inline __m128i LoadM(const int16_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
inline void StoreM(int16_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }

// 16 bytes as 16-bit lanes: bytes 0..7 and bytes 8..15.
inline __m128i Lo(__m128i v) { return _mm_unpacklo_epi8(v, _mm_setzero_si128()); }
inline __m128i Hi(__m128i v) { return _mm_unpackhi_epi8(v, _mm_setzero_si128()); }
// The low bytes of 8 packed pixels as 16-bit lanes.
inline __m128i LumaWords(__m128i v) { return _mm_and_si128(v, _mm_set1_epi16(0x00FF)); }

// M of 8 columns given as 16-bit lanes.
inline __m128i Measure(__m128i a, __m128i b, __m128i c, __m128i k) {
  // Scaling by 128 on both sides puts a quarter of the product in the high half: a = 90, b = 100,
  // c = 120 gives -10 x 20 / 4 = -50, a negative measure for a steady slope.
  const __m128i p = _mm_mulhi_epi16(_mm_slli_epi16(_mm_sub_epi16(a, b), 7), _mm_slli_epi16(_mm_sub_epi16(c, b), 7));
  const __m128i d = _mm_sub_epi16(a, c);
  // The absolute value is the larger of d and -d, since SSE2 has no 16-bit absolute value
  // instruction.
  const __m128i ad = _mm_max_epi16(d, _mm_sub_epi16(_mm_setzero_si128(), d));
  return _mm_subs_epi16(p, _mm_mulhi_epu16(_mm_mullo_epi16(ad, ad), k));
}

// All-ones lanes where the column is combed; `next` null means no third measure.
inline __m128i Combed(__m128i prev, __m128i cur, const __m128i* next, __m128i threshold) {
  // The order of the saturating sums is part of the result: doubling first and then adding the
  // previous measure matches the scalar twin even when a partial sum is clamped.
  __m128i s = _mm_adds_epi16(_mm_adds_epi16(cur, cur), prev);
  if (next != nullptr) s = _mm_adds_epi16(s, *next);
  return _mm_cmpgt_epi16(s, threshold);
}

// Works bit by bit, so each mask byte must be all ones or zero; the comparisons and packs here
// deliver only those.
inline __m128i Select(__m128i mask, __m128i yes, __m128i no) {
  return _mm_or_si128(_mm_and_si128(mask, yes), _mm_andnot_si128(mask, no));
}

void MeasureRow(const uint8_t* a, const uint8_t* b, const uint8_t* c, int16_t* m, int n, int stride, uint16_t k) {
  const __m128i kv = _mm_set1_epi16(static_cast<int16_t>(k));
  int i = 0;
  if (stride == 1) {
    for (; i + 16 <= n; i += 16) {
      const __m128i va = Load(a + i), vb = Load(b + i), vc = Load(c + i);
      // The low and high halves give columns i to i + 7 and i + 8 to i + 15, so the measures land
      // in memory order.
      StoreM(m + i, Measure(Lo(va), Lo(vb), Lo(vc), kv));
      StoreM(m + i + 8, Measure(Hi(va), Hi(vb), Hi(vc), kv));
    }
  } else {
    for (; i + 8 <= n; i += 8)
      StoreM(m + i, Measure(LumaWords(Load(a + 2 * i)), LumaWords(Load(b + 2 * i)), LumaWords(Load(c + 2 * i)), kv));
  }
  if (i < n) kDeinterlaceScalar.measure(a + i * stride, b + i * stride, c + i * stride, m + i, n - i, stride, k);
}

// The combed lanes of 8 columns (16-bit lanes a, b, c of line y - 1 .. y + 1 and d of y + 2, or no
// d); moves M(y + 1) into work.
inline __m128i Decide(__m128i a, __m128i b, __m128i c, const __m128i* d, int16_t* work, __m128i k, __m128i thr) {
  const __m128i cur = Measure(a, b, c, k);
  // Without a line y + 2 the work row is left unchanged; this is the last decided line, so no
  // later step reads it.
  if (d == nullptr) return Combed(LoadM(work), cur, nullptr, thr);
  const __m128i next = Measure(b, c, *d, k);
  const __m128i mask = Combed(LoadM(work), cur, &next, thr);
  // Must follow Combed, which still needs M(y - 1) from the same place.
  StoreM(work, next);
  return mask;
}

void PlanarLineRow(const PlanarLine& r, int16_t* work, int n, CombParams params) {
  const __m128i k = _mm_set1_epi16(static_cast<int16_t>(params.k)), thr = _mm_set1_epi16(params.threshold);
  int i = 0;
  for (; i + 16 <= n; i += 16) {
    const __m128i a = Load(r.above + i), b = Load(r.line + i), c = Load(r.below + i);
    __m128i dl = _mm_setzero_si128(), dh = dl;
    if (r.next != nullptr) {
      const __m128i d = Load(r.next + i);
      dl = Lo(d), dh = Hi(d);
    }
    const __m128i* pl = r.next != nullptr ? &dl : nullptr;
    const __m128i* ph = r.next != nullptr ? &dh : nullptr;
    // Both halves are decided from the loaded copies and from the work row before the line is
    // stored, so the measures see unblended samples.
    const __m128i ml = Decide(Lo(a), Lo(b), Lo(c), pl, work + i, k, thr);
    const __m128i mh = Decide(Hi(a), Hi(b), Hi(c), ph, work + i + 8, k, thr);
    // Signed saturation keeps -1 as the byte 0xFF and 0 as 0, and a 128-bit pack already leaves
    // the 16 columns in order.
    const __m128i mask = _mm_packs_epi16(ml, mh);
    Store(r.line + i, Select(mask, _mm_avg_epu8(a, c), b));
    // Keeps the mask of even columns only: if column 2 is combed and column 3 is not, chroma
    // sample 1 is still blended; in the reverse case it is not.
    const __m128i evenWords = _mm_and_si128(mask, _mm_set1_epi16(0x00FF));
    const __m128i chromaMask = _mm_packus_epi16(evenWords, evenWords);  // luma columns 0, 2, ... 14
    const int j = i / 2;
    // Sixteen luma columns match eight chroma samples, so just the low half of the packed mask is
    // used.
    Store8(r.cb + j, Select(chromaMask, _mm_avg_epu8(Load8(r.cbAbove + j), Load8(r.cbBelow + j)), Load8(r.cb + j)));
    Store8(r.cr + j, Select(chromaMask, _mm_avg_epu8(Load8(r.crAbove + j), Load8(r.crBelow + j)), Load8(r.cr + j)));
  }
  // The chroma pointers move by half as much as the luma ones; i is a multiple of 16, so the
  // halving is exact.
  if (i < n) {
    const int j = i / 2;
    const PlanarLine rest = {r.above + i,   r.line + i,   r.below + i,   r.next != nullptr ? r.next + i : nullptr,
                             r.cbAbove + j, r.cb + j,     r.cbBelow + j, r.crAbove + j,
                             r.cr + j,      r.crBelow + j};
    kDeinterlaceScalar.planarLine(rest, work + i, n - i, params);
  }
}

void PackedLineRow(const PackedLine& r, int16_t* work, int n, CombParams params, bool stream) {
  const __m128i k = _mm_set1_epi16(static_cast<int16_t>(params.k)), thr = _mm_set1_epi16(params.threshold);
  int i = 0;
  for (; i + 8 <= n; i += 8) {
    const __m128i a = Load(r.above + 2 * i), b = Load(r.line + 2 * i), c = Load(r.below + 2 * i);
    __m128i d = _mm_setzero_si128();
    if (r.next != nullptr) d = LumaWords(Load(r.next + 2 * i));
    const __m128i mask =
        Decide(LumaWords(a), LumaWords(b), LumaWords(c), r.next != nullptr ? &d : nullptr, work + i, k, thr);
    // The mask lanes span whole pixels, so luma and chroma bytes switch together.
    const __m128i v = Select(mask, _mm_avg_epu8(a, c), b);
    if (stream) {
      // 8-byte non-temporal stores need no alignment.
      _mm_stream_si64(reinterpret_cast<long long*>(r.out + 2 * i), _mm_cvtsi128_si64(v));
      // The upper eight bytes are moved down first, because the conversion to a 64-bit integer
      // reads only the low half.
      _mm_stream_si64(reinterpret_cast<long long*>(r.out + 2 * i + 8), _mm_cvtsi128_si64(_mm_unpackhi_epi64(v, v)));
    } else {
      Store(r.out + 2 * i, v);
    }
  }
  // Orders the weakly ordered streaming stores before the ordinary stores that follow, including
  // those of the remainder.
  if (stream) _mm_sfence();
  if (i < n) {
    const PackedLine rest = {r.above + 2 * i, r.line + 2 * i, r.below + 2 * i,
                             r.next != nullptr ? r.next + 2 * i : nullptr, r.out + 2 * i};
    kDeinterlaceScalar.packedLine(rest, work + i, n - i, params, false);
  }
}

void CopyRow(uint8_t* dst, const uint8_t* src, int n, bool stream) {
  int i = 0;
  if (stream) {
    for (; i + 8 <= n; i += 8) {
      long long v;
      // memcpy reads the eight bytes without requiring src to be aligned.
      std::memcpy(&v, src + i, 8);
      _mm_stream_si64(reinterpret_cast<long long*>(dst + i), v);
    }
    _mm_sfence();
  }
  // When not streaming, i is still 0 and the whole row is copied by the scalar twin.
  if (i < n) kDeinterlaceScalar.copyRow(dst + i, src + i, n - i, false);
}

void MedianRow(const uint8_t* a, uint8_t* b, const uint8_t* c, int n) {
  int i = 0;
  for (; i + 16 <= n; i += 16) {
    const __m128i x = Load(a + i), y = Load(b + i), z = Load(c + i);
    // With lo and hi as the smaller and larger of x and y, the result is z held between them: 30,
    // 80, 90 gives min(80, 90) = 80, then max(30, 80) = 80.
    Store(b + i, _mm_max_epu8(_mm_min_epu8(x, y), _mm_min_epu8(_mm_max_epu8(x, y), z)));
  }
  if (i < n) kDeinterlaceScalar.median(a + i, b + i, c + i, n - i);
}

}  // namespace

// The entries are matched to the fields of DeinterlaceOps by position, so their order must follow
// that struct.
const DeinterlaceOps kDeinterlaceSse2 = {MeasureRow, PlanarLineRow, PackedLineRow, CopyRow, MedianRow};

}  // namespace kvkernels
