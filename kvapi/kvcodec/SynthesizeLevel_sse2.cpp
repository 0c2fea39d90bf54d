// SynthesizeLevel_sse2.cpp - the 16-bit lane lifting and its output forms.
#include <emmintrin.h>

#include <cstddef>
#include <vector>

#include "kvapi/kvcodec/SynthesizeLevelSse2.h"
#include "kvapi/kvcodec/Sse2PartialStore.h"

namespace {

using V = __m128i;

inline V load(const int16_t* p) { return _mm_loadu_si128(reinterpret_cast<const V*>(p)); }
inline void store(int16_t* p, V v) { _mm_storeu_si128(reinterpret_cast<V*>(p), v); }
inline V adds(V a, V b) { return _mm_adds_epi16(a, b); }
inline V subs(V a, V b) { return _mm_subs_epi16(a, b); }
inline V dbl(V a) { return _mm_adds_epi16(a, a); }
inline V hi(V a, int16_t c) { return _mm_mulhi_epi16(a, _mm_set1_epi16(c)); }
inline V select(V mask, V whenSet, V whenClear) {
  return _mm_or_si128(_mm_and_si128(mask, whenSet), _mm_andnot_si128(mask, whenClear));
}

inline int32_t mirror(int32_t q, int32_t n) { return q < 0 ? -q : q > n - 1 ? 2 * (n - 1) - q : q; }

// A line of band samples with one cell before index 0 and room past the rounded-up width.
class BandLine {
 public:
  explicit BandLine(int32_t lanes) : m_cells(static_cast<size_t>(lanes) + 16, 0) {}
  int16_t* at(int32_t i) { return m_cells.data() + 8 + i; }
  // Sets the cells before 0 and after `count` from their mirrors, for a band of `parity` in a
  // line of n positions.
  void extend(int32_t count, int32_t n, int32_t parity) {
    *at(-1) = *at((mirror(-2 + parity, n) - parity) / 2);
    for (int32_t i = count; i < count + 2; ++i) *at(i) = *at((mirror(2 * i + parity, n) - parity) / 2);
  }

 private:
  std::vector<int16_t> m_cells;
};

struct Bands {
  int16_t *ll, *lh, *hl, *hh;
  int32_t llPitch, lhPitch, hlPitch, hhPitch;
};

void extendBandRow(int16_t* row, int32_t count, int32_t n, int32_t parity) {
  for (int32_t i = count; i < count + 2; ++i) row[i] = row[(mirror(2 * i + parity, n) - parity) / 2];
}

// Horizontal lifting of one band row pair into an output row of `lanes` 16-bit columns.
// `oddRow` selects the LH/HH steps; `lastOfOddHeight` the alternative H4 of that row.
void liftRow(const int16_t* low, const int16_t* high, int32_t w, bool oddRow, bool lastOfOddHeight, int16_t* out,
             int32_t lanes, BandLine& e, BandLine& o) {
  const int32_t lowW = (w + 1) / 2, highW = w / 2, half = lanes / 2;
  for (int32_t n = 0; n < lowW; ++n) *e.at(n) = low[n];
  for (int32_t n = 0; n < highW; ++n) *o.at(n) = high[n];
  o.extend(highW, w, 1);
  // Step 1 writes e from the raw band; o still holds the raw high band.
  for (int32_t n = 0; n < half; n += 8) {
    const V sum = adds(load(o.at(n - 1)), load(o.at(n)));
    const V x = load(e.at(n));
    store(e.at(n), oddRow ? subs(x, hi(dbl(sum), 19206)) : subs(hi(dbl(x), 24794), hi(sum, 29066)));
  }
  e.extend(lowW, w, 0);
  for (int32_t n = 0; n < half; n += 8) {
    const V sum = adds(load(e.at(n)), load(e.at(n + 1)));
    const V x = load(o.at(n));
    store(o.at(n), oddRow ? subs(hi(dbl(x), 21653), hi(sum, 28931)) : subs(_mm_srai_epi16(x, 1), hi(sum, 28931)));
  }
  o.extend(highW, w, 1);
  for (int32_t n = 0; n < half; n += 8)
    store(e.at(n), subs(load(e.at(n)), hi(adds(load(o.at(n - 1)), load(o.at(n))), -6944)));
  e.extend(lowW, w, 0);
  for (int32_t n = 0; n < half; n += 8) {
    const V twice = dbl(adds(load(e.at(n)), load(e.at(n + 1))));
    const V x = load(o.at(n));
    store(o.at(n), dbl(lastOfOddHeight ? subs(x, hi(twice, -25987)) : adds(x, hi(twice, 25987))));
  }
  for (int32_t n = 0; n < half; n += 8) {
    const V ev = load(e.at(n)), od = load(o.at(n));
    store(out + 2 * n, _mm_unpacklo_epi16(ev, od));
    store(out + 2 * n + 8, _mm_unpackhi_epi16(ev, od));
  }
}

// Rows of one lifting stage, the last four kept, reached by their mirrored index.
class StageRows {
 public:
  StageRows(int16_t* storage, int32_t lanes) : m_storage(storage), m_lanes(lanes) {}
  // The row of band index r (symmetric extension) of a band of `parity` in a column of n rows.
  int16_t* row(int32_t r, int32_t n, int32_t parity) const {
    const int32_t index = (mirror(2 * r + parity, n) - parity) / 2;
    return m_storage + static_cast<size_t>(index & 3) * m_lanes;
  }

 private:
  int16_t* m_storage;
  int32_t m_lanes;
};

// Lifts the bands of `b` and hands each finished output row (`lanes` values) to
// `emit(row index, values)`; the vertical steps run as a pipeline over the band rows.
template <class Emit>
void synthesize(const Bands& b, int32_t w, int32_t h, int32_t lanes, Emit emit) {
  const int32_t lowH = (h + 1) / 2, highH = h / 2, lowW = (w + 1) / 2, highW = w / 2;
  std::vector<int16_t> scratch(static_cast<size_t>(lanes) * 18);
  const StageRows odd(scratch.data(), lanes), even1(scratch.data() + 4 * lanes, lanes);
  const StageRows odd2(scratch.data() + 8 * lanes, lanes), even3(scratch.data() + 12 * lanes, lanes);
  int16_t* line = scratch.data() + 16 * lanes;
  int16_t* out = scratch.data() + 17 * lanes;
  BandLine e(lanes / 2 + 8), o(lanes / 2 + 8);
  const V oddColumns = _mm_set_epi16(-1, 0, -1, 0, -1, 0, -1, 0);
  for (int32_t r = 0; r <= lowH + 1; ++r) {
    if (r < highH) {
      int16_t* lh = b.lh + static_cast<int64_t>(r) * b.lhPitch;
      int16_t* hh = b.hh + static_cast<int64_t>(r) * b.hhPitch;
      extendBandRow(lh, lowW, w, 0);
      extendBandRow(hh, highW, w, 1);
      liftRow(lh, hh, w, true, false, odd.row(r, h, 1), lanes, e, o);
    }
    if (r < lowH) {  // V1
      int16_t* ll = b.ll + static_cast<int64_t>(r) * b.llPitch;
      int16_t* hl = b.hl + static_cast<int64_t>(r) * b.hlPitch;
      extendBandRow(ll, lowW, w, 0);
      extendBandRow(hl, highW, w, 1);
      liftRow(ll, hl, w, false, (h & 1) != 0 && r == lowH - 1, line, lanes, e, o);
      const int16_t *above = odd.row(r - 1, h, 1), *below = odd.row(r, h, 1);
      int16_t* target = even1.row(r, h, 0);
      for (int32_t x = 0; x < lanes; x += 8) {
        const V sum = adds(load(above + x), load(below + x));
        const V s = load(line + x);
        store(target + x, select(oddColumns, adds(s, hi(sum, -29066)), subs(s, hi(sum, 29066))));
      }
    }
    const int32_t d = r - 1;
    if (d >= 0 && d < highH) {  // V2
      const bool lastOfEvenHeight = (h & 1) == 0 && d == highH - 1;
      const int16_t *s0 = even1.row(d, h, 0), *s1 = even1.row(d + 1, h, 0), *dr = odd.row(d, h, 1);
      int16_t* target = odd2.row(d, h, 1);
      for (int32_t x = 0; x < lanes; x += 8) {
        const V s = load(s0 + x);
        const V operand = lastOfEvenHeight ? _mm_slli_epi16(s, 2) : dbl(adds(s, load(s1 + x)));
        store(target + x, subs(load(dr + x), hi(operand, 28931)));
      }
    }
    if (d >= 0 && d < lowH) {  // V3
      const int16_t *above = odd2.row(d - 1, h, 1), *below = odd2.row(d, h, 1), *s = even1.row(d, h, 0);
      int16_t* target = even3.row(d, h, 0);
      for (int32_t x = 0; x < lanes; x += 8)
        store(target + x, dbl(adds(load(s + x), hi(adds(load(above + x), load(below + x)), 3472))));
      emit(2 * d, target);
    }
    const int32_t k = r - 2;
    if (k >= 0 && k < highH) {  // V4
      const int16_t *s0 = even3.row(k, h, 0), *s1 = even3.row(k + 1, h, 0), *dr = odd2.row(k, h, 1);
      for (int32_t x = 0; x < lanes; x += 8) {
        const V twice = dbl(adds(load(s0 + x), load(s1 + x)));
        const V dv = load(dr + x);
        store(out + x, dbl(select(oddColumns, adds(dv, hi(twice, 25987)), subs(dv, hi(twice, -25987)))));
      }
      emit(2 * k + 1, out);
    }
  }
}

// Eight results to signed bytes: clamp((v + 8) >> 4, -128, 127), in the low half.
inline V toSigned8(V a, V b) {
  const V eight = _mm_set1_epi16(8);
  return _mm_packs_epi16(_mm_srai_epi16(adds(a, eight), 4), _mm_srai_epi16(adds(b, eight), 4));
}

inline int32_t roundUp(int32_t v, int32_t m) { return (v + m - 1) / m * m; }

// Columns an 8-bit output row holds: whole pixel pairs, as the portable kernels write.
inline int32_t rowLength(int32_t width) { return 2 * ((width + 1) / 2); }

}  // namespace

void synthesizeLevelSse2(int16_t* ll, int32_t llPitch, int16_t* lh, int32_t lhPitch, int16_t* hl, int32_t hlPitch,
                         int16_t* hh, int32_t hhPitch, int16_t* out, int32_t outPitch, int32_t width, int32_t height) {
  const int32_t lanes = roundUp(width, 16);
  synthesize({ll, lh, hl, hh, llPitch, lhPitch, hlPitch, hhPitch}, width, height, lanes, [&](int32_t y, const int16_t* row) {
    for (int32_t x = 0; x < lanes; x += 8) store(out + static_cast<int64_t>(y) * outPitch + x, load(row + x));
  });
}

void synthesizeLevelToChroma8Sse2(int16_t* ll, int32_t llPitch, int16_t* lh, int32_t lhPitch, int16_t* hl,
                                  int32_t hlPitch, int16_t* hh, int32_t hhPitch, int8_t* out, int32_t outPitch,
                                  int32_t width, int32_t height) {
  const int32_t lanes = roundUp(width, 16);
  synthesize({ll, lh, hl, hh, llPitch, lhPitch, hlPitch, hhPitch}, width, height, lanes, [&](int32_t y, const int16_t* row) {
    for (int32_t x = 0; x < lanes; x += 16)
      _mm_storeu_si128(reinterpret_cast<V*>(out + 2 * static_cast<int64_t>(y) * outPitch + x),
                       toSigned8(load(row + x), load(row + x + 8)));
  });
}

void synthesizeLevelToGrey8Sse2(int16_t* ll, int32_t llPitch, int16_t* lh, int32_t lhPitch, int16_t* hl,
                                int32_t hlPitch, int16_t* hh, int32_t hhPitch, uint8_t* frame, int32_t linePitch,
                                int32_t width, int32_t height) {
  const int32_t lanes = roundUp(width, 16);
  const V bias = _mm_set1_epi8(static_cast<char>(0x80));
  const int32_t length = rowLength(width);
  synthesize({ll, lh, hl, hh, llPitch, lhPitch, hlPitch, hhPitch}, width, height, lanes, [&](int32_t y, const int16_t* row) {
    uint8_t* line = frame + static_cast<int64_t>(y) * linePitch;
    for (int32_t x = 0; x < length; x += 16) {
      const V grey = _mm_xor_si128(toSigned8(load(row + x), load(row + x + 8)), bias);
      if (x + 16 <= length)
        _mm_storeu_si128(reinterpret_cast<V*>(line + x), grey);
      else
        storeLeading(line + x, grey, static_cast<size_t>(length - x));
    }
  });
}

void synthesizeLevelToYUY2Sse2(int16_t* ll, int32_t llPitch, int16_t* lh, int32_t lhPitch, int16_t* hl,
                               int32_t hlPitch, int16_t* hh, int32_t hhPitch, const int8_t* cb, int32_t cbPitch,
                               const int8_t* cr, int32_t crPitch, uint8_t* frame, int32_t linePitch, int32_t width,
                               int32_t height) {
  const int32_t lanes = roundUp(width, 32), length = rowLength(width);
  const V bias = _mm_set1_epi8(static_cast<char>(0x80));
  synthesize({ll, lh, hl, hh, llPitch, lhPitch, hlPitch, hhPitch}, width, height, lanes, [&](int32_t y, const int16_t* row) {
    const int8_t* cbRow = cb + 2 * static_cast<int64_t>(y) * cbPitch;
    const int8_t* crRow = cr + 2 * static_cast<int64_t>(y) * crPitch;
    V* line = reinterpret_cast<V*>(frame + 2 * static_cast<int64_t>(y) * linePitch);
    for (int32_t x = 0; x < length; x += 16, line += 2) {
      const V luma = _mm_xor_si128(toSigned8(load(row + x), load(row + x + 8)), bias);  // Y0..Y15
      const V chroma = _mm_xor_si128(
          _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const V*>(cbRow + x / 2)),
                            _mm_loadl_epi64(reinterpret_cast<const V*>(crRow + x / 2))),
          bias);  // Cb0 Cr0 Cb1 Cr1 ...
      const V first = _mm_unpacklo_epi8(luma, chroma), second = _mm_unpackhi_epi8(luma, chroma);
      if (x + 16 <= length) {
        _mm_stream_si128(line, first);
        _mm_stream_si128(line + 1, second);
      } else {
        storeLeading(line, first, second, 2 * static_cast<size_t>(length - x));
      }
    }
  });
  _mm_sfence();
}
