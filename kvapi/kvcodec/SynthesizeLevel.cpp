// SynthesizeLevel.cpp - the portable lifting: horizontal rows, vertical columns, output forms.
#include "kvapi/kvcodec/SynthesizeLevel.h"

#include <cstddef>
#include <vector>

#include "kvapi/kvcodec/kernels/WrappingMultiply.h"

namespace {

using kvkernels::mulShift;

// Whole-sample symmetric extension of position q in 0..n-1.
inline int32_t mirror(int32_t q, int32_t n) { return q < 0 ? -q : q > n - 1 ? 2 * (n - 1) - q : q; }

// One lifting step along a line of n samples `stride` apart: every sample of `parity` becomes
// scale(x) + update(sum of its two neighbours), neighbours taken as the previous step left them.
template <class Scale, class Update>
void lift(int32_t* line, int32_t stride, int32_t n, int32_t parity, Scale scale, Update update) {
  for (int32_t p = parity; p < n; p += 2) {
    const int32_t sum = line[mirror(p - 1, n) * stride] + line[mirror(p + 1, n) * stride];
    line[p * stride] = scale(line[p * stride]) + update(sum);
  }
}

const auto kKeep = [](int32_t x) { return x; };
const auto kDouble = [](int32_t x) { return 2 * x; };

struct Bands {
  int16_t *ll, *lh, *hl, *hh;
  int32_t llPitch, lhPitch, hlPitch, hhPitch;
};

// Writes the two mirrored samples after a band row of `count` samples of a line of n positions
// whose band occupies parity `parity`.
void extendBandRow(int16_t* row, int32_t count, int32_t n, int32_t parity) {
  for (int32_t i = count; i < count + 2; ++i) row[i] = row[(mirror(2 * i + parity, n) - parity) / 2];
}

// One band row pair lifted horizontally into `line` (w positions; one more for an odd w).
void liftEvenRow(int16_t* ll, int16_t* hl, int32_t w, int32_t* line) {
  const int32_t lowW = (w + 1) / 2, highW = w / 2;
  extendBandRow(ll, lowW, w, 0);
  extendBandRow(hl, highW, w, 1);
  for (int32_t n = 0; n < lowW; ++n) line[2 * n] = ll[n];
  for (int32_t n = 0; n < highW; ++n) line[2 * n + 1] = hl[n];
  lift(
      line, 1, w, 0, [](int32_t x) { return mulShift(x, 24794, 14); },
      [](int32_t s) { return -mulShift(s, 29066, 15); });
  lift(line, 1, w, 1, kDouble, [](int32_t s) { return -mulShift(s, 28931, 15); });
  lift(line, 1, w, 0, kKeep, [](int32_t s) { return mulShift(s, 3472, 16); });
  lift(line, 1, w, 1, kKeep, [](int32_t s) { return -mulShift(s, -25987, 14); });
  if (w & 1) line[w] = line[w - 1];
}

void liftOddRow(int16_t* lh, int16_t* hh, int32_t w, int32_t* line) {
  const int32_t lowW = (w + 1) / 2, highW = w / 2;
  extendBandRow(lh, lowW, w, 0);
  extendBandRow(hh, highW, w, 1);
  for (int32_t n = 0; n < lowW; ++n) line[2 * n] = lh[n];
  for (int32_t n = 0; n < highW; ++n) line[2 * n + 1] = hh[n];
  lift(line, 1, w, 0, kDouble, [](int32_t s) { return mulShift(s, -19206, 14); });
  lift(
      line, 1, w, 1, [](int32_t x) { return mulShift(x, 21653, 13); },
      [](int32_t s) { return -mulShift(s, 28931, 15); });
  lift(line, 1, w, 0, kKeep, [](int32_t s) { return -mulShift(s, -3472, 16); });
  lift(line, 1, w, 1, kKeep, [](int32_t s) { return mulShift(s, 25987, 14); });
  if (w & 1) line[w] = line[w - 1];
}

// Rows of one lifting stage, the last four kept, reached by their mirrored index.
class StageRows {
 public:
  StageRows(int32_t* storage, int32_t rowLength, int32_t count)
      : m_storage(storage), m_length(rowLength), m_count(count) {}
  // Whole-sample symmetric extension of a row index of a band of `m_count` rows inside a column
  // of `columnLength` positions whose band has `parity`.
  int32_t* row(int32_t r, int32_t columnLength, int32_t parity) const {
    const int32_t index = (mirror(2 * r + parity, columnLength) - parity) / 2;
    return m_storage + static_cast<size_t>(index & 3) * m_length;
  }
  int32_t count() const { return m_count; }

 private:
  int32_t* m_storage;
  int32_t m_length;
  int32_t m_count;
};

// Lifts the bands of `b` and hands each finished output row (2 x ceil(W/2) values) to
// `emit(row index, values)`. Vertical lifting runs as a pipeline over the band rows,
// keeping the last four rows of each stage.
template <class Emit>
void synthesize(const Bands& b, int32_t w, int32_t h, Emit emit) {
  const int32_t length = 2 * ((w + 1) / 2), lowH = (h + 1) / 2, highH = h / 2;
  std::vector<int32_t> scratch(static_cast<size_t>(length) * 16);
  const StageRows odd(scratch.data(), length, highH);                 // D after the horizontal pass
  const StageRows even1(scratch.data() + 4 * length, length, lowH);   // S after V1
  const StageRows odd2(scratch.data() + 8 * length, length, highH);   // D after V2
  const StageRows even3(scratch.data() + 12 * length, length, lowH);  // S after V3
  std::vector<int32_t> line(static_cast<size_t>(length));
  auto step = [&](int32_t* target, const int32_t* source, const int32_t* a, const int32_t* c, auto update) {
    for (int32_t x = 0; x < length; ++x) target[x] = source[x] + update(a[x] + c[x]);
  };
  for (int32_t r = 0; r <= lowH + 1; ++r) {
    if (r < highH)
      liftOddRow(b.lh + static_cast<int64_t>(r) * b.lhPitch, b.hh + static_cast<int64_t>(r) * b.hhPitch, w,
                 odd.row(r, h, 1));
    if (r < lowH) {
      liftEvenRow(b.ll + static_cast<int64_t>(r) * b.llPitch, b.hl + static_cast<int64_t>(r) * b.hlPitch, w,
                  line.data());
      step(even1.row(r, h, 0), line.data(), odd.row(r - 1, h, 1), odd.row(r, h, 1),
           [](int32_t s) { return -mulShift(s, 29066, 16); });
    }
    const int32_t d = r - 1;  // V2 of odd row d, then V3 of even row d
    if (d >= 0 && d < highH)
      step(odd2.row(d, h, 1), odd.row(d, h, 1), even1.row(d, h, 0), even1.row(d + 1, h, 0),
           [](int32_t s) { return mulShift(s, -28931, 15); });
    if (d >= 0 && d < lowH) {
      step(even3.row(d, h, 0), even1.row(d, h, 0), odd2.row(d - 1, h, 1), odd2.row(d, h, 1),
           [](int32_t s) { return -mulShift(s, -3472, 16); });
      emit(2 * d, even3.row(d, h, 0));
    }
    const int32_t e = r - 2;  // V4 of odd row e
    if (e >= 0 && e < highH) {
      int32_t* out = line.data();
      step(out, odd2.row(e, h, 1), even3.row(e, h, 0), even3.row(e + 1, h, 0),
           [](int32_t s) { return mulShift(s, 25987, 14); });
      emit(2 * e + 1, out);
    }
  }
}

inline int32_t to8(int32_t s) {
  const int32_t c = (s + 8) >> 4;
  return c < -128 ? -128 : c > 127 ? 127 : c;
}

}  // namespace

void synthesizeLevel(int16_t* ll, int32_t llPitch, int16_t* lh, int32_t lhPitch, int16_t* hl, int32_t hlPitch,
                     int16_t* hh, int32_t hhPitch, int16_t* out, int32_t outPitch, int32_t width, int32_t height) {
  const int32_t rowLength = 2 * ((width + 1) / 2);
  synthesize({ll, lh, hl, hh, llPitch, lhPitch, hlPitch, hhPitch}, width, height, [&](int32_t y, const int32_t* row) {
    for (int32_t x = 0; x < rowLength; ++x) out[static_cast<int64_t>(y) * outPitch + x] = static_cast<int16_t>(row[x]);
  });
}

void synthesizeLevelToChroma8(int16_t* ll, int32_t llPitch, int16_t* lh, int32_t lhPitch, int16_t* hl, int32_t hlPitch,
                              int16_t* hh, int32_t hhPitch, int8_t* out, int32_t outPitch, int32_t width,
                              int32_t height) {
  const int32_t rowLength = 2 * ((width + 1) / 2);
  synthesize({ll, lh, hl, hh, llPitch, lhPitch, hlPitch, hhPitch}, width, height, [&](int32_t y, const int32_t* row) {
    for (int32_t x = 0; x < rowLength; ++x)
      out[2 * static_cast<int64_t>(y) * outPitch + x] = static_cast<int8_t>(to8(row[x]));
  });
}

void synthesizeLevelToYUY2(int16_t* ll, int32_t llPitch, int16_t* lh, int32_t lhPitch, int16_t* hl, int32_t hlPitch,
                           int16_t* hh, int32_t hhPitch, const int8_t* cb, int32_t cbPitch, const int8_t* cr,
                           int32_t crPitch, uint8_t* frame, int32_t linePitch, int32_t width, int32_t height) {
  const int32_t rowLength = 2 * ((width + 1) / 2);
  synthesize({ll, lh, hl, hh, llPitch, lhPitch, hlPitch, hhPitch}, width, height, [&](int32_t y, const int32_t* row) {
    uint8_t* line = frame + 2 * static_cast<int64_t>(y) * linePitch;
    const int8_t* cbRow = cb + 2 * static_cast<int64_t>(y) * cbPitch;
    const int8_t* crRow = cr + 2 * static_cast<int64_t>(y) * crPitch;
    for (int32_t n = 0; n < rowLength / 2; ++n) {
      line[4 * n] = static_cast<uint8_t>(to8(row[2 * n]) + 128);
      line[4 * n + 1] = static_cast<uint8_t>(cbRow[n] + 128);
      line[4 * n + 2] = static_cast<uint8_t>(to8(row[2 * n + 1]) + 128);
      line[4 * n + 3] = static_cast<uint8_t>(crRow[n] + 128);
    }
  });
}

void synthesizeLevelToGrey8(int16_t* ll, int32_t llPitch, int16_t* lh, int32_t lhPitch, int16_t* hl, int32_t hlPitch,
                            int16_t* hh, int32_t hhPitch, uint8_t* frame, int32_t linePitch, int32_t width,
                            int32_t height) {
  const int32_t rowLength = 2 * ((width + 1) / 2);
  synthesize({ll, lh, hl, hh, llPitch, lhPitch, hlPitch, hhPitch}, width, height, [&](int32_t y, const int32_t* row) {
    for (int32_t x = 0; x < rowLength; ++x)
      frame[static_cast<int64_t>(y) * linePitch + x] = static_cast<uint8_t>(to8(row[x]) + 128);
  });
}
