// SynthesizeTwoLevels.cpp - level 2 through synthesizeLevel, then the level-1 rows in order.
#include "kvapi/kvcodec/SynthesizeTwoLevels.h"

#include <cstddef>
#include <vector>

#include "kvapi/kvcodec/SynthesizeLevel.h"
#include "kvapi/kvcodec/kernels/LevelOneRow.h"

namespace {

// Borrowed pointers to the four level-2 bands and, in x, the level-1 high band. They are not const
// because the lifting writes two mirrored samples after each band row.
struct TwoLevelBands {
  int16_t *ll, *lh, *hl, *hh, *x;
  int32_t llPitch, lhPitch, hlPitch, hhPitch, xPitch;
};

// The clamp comes after the rounding shift: 2040 gives 128 and is cut to 127, while -9 gives -1.
inline int32_t To8(int32_t s) {
  const int32_t c = (s + 8) >> 4;
  return c < -128 ? -128 : c > 127 ? 127 : c;
}

// Rebuilds L, then calls put(r, results) for r = 0 .. h - 1 with the 2 x ceil(w / 2) results of
// output row r; row r of X is read just before.
template <class Put>
void Synthesize(const TwoLevelBands& b, int32_t w, int32_t h, Put put) {
  const int32_t n = (w + 1) / 2;
  // For w = 725, n is 363 and lowPitch 364. With a pitch of 363 the extra sample of each row would
  // fall on the start of the next one, and in the last row past the end of low.
  const int32_t lowPitch = 2 * ((n + 1) / 2);  // synthesizeLevel writes whole column pairs
  std::vector<int16_t> low(static_cast<size_t>(lowPitch) * h);
  // Level 2 is finished for the whole height before the first put, so its four bands are no longer
  // read once output starts.
  synthesizeLevel(b.ll, b.llPitch, b.lh, b.lhPitch, b.hl, b.hlPitch, b.hh, b.hhPitch, low.data(), lowPitch, n, h);
  std::vector<int32_t> row(static_cast<size_t>(2 * n));
  // The rising row order is what lets the chroma output share storage with X: in the layout the
  // header describes, 8-bit row r + 2 lands on row r of X, which was consumed two rows earlier.
  // Running the rows downwards or in parallel would overwrite coefficients still to be read.
  for (int32_t r = 0; r < h; ++r) {
    kvkernels::LevelOneRowPortable(low.data() + static_cast<ptrdiff_t>(r) * lowPitch,
                                   b.x + static_cast<ptrdiff_t>(r) * b.xPitch, w, row.data());
    put(r, row.data(), 2 * n);
  }
}

}  // namespace

void synthesizeTwoLevels(int16_t* ll, int32_t llPitch, int16_t* lh, int32_t lhPitch, int16_t* hl, int32_t hlPitch,
                         int16_t* hh, int32_t hhPitch, int16_t* x, int32_t xPitch, int32_t w, int32_t h, int16_t* out,
                         int32_t outPitch) {
  Synthesize({ll, lh, hl, hh, x, llPitch, lhPitch, hlPitch, hhPitch, xPitch}, w, h,
             [&](int32_t r, const int32_t* s, int32_t count) {
               int16_t* line = out + static_cast<ptrdiff_t>(r) * outPitch;
               // The cast keeps the low 16 bits and does not clamp: 40000 would be stored as
               // -25536.
               for (int32_t i = 0; i < count; ++i) line[i] = static_cast<int16_t>(s[i]);
             });
}

void synthesizeTwoLevelsToChroma8(int16_t* ll, int32_t llPitch, int16_t* lh, int32_t lhPitch, int16_t* hl,
                                  int32_t hlPitch, int16_t* hh, int32_t hhPitch, int16_t* x, int32_t xPitch, int32_t w,
                                  int32_t h, int8_t* out, int32_t outPitch) {
  Synthesize({ll, lh, hl, hh, x, llPitch, lhPitch, hlPitch, hhPitch, xPitch}, w, h,
             [&](int32_t r, const int32_t* s, int32_t count) {
               // outPitch counts 16-bit samples but line steps in bytes, so a row advances 2 x
               // outPitch bytes.
               int8_t* line = out + 2 * static_cast<ptrdiff_t>(r) * outPitch;
               for (int32_t i = 0; i < count; ++i) line[i] = static_cast<int8_t>(To8(s[i]));
             });
}

void synthesizeTwoLevelsToYUY2(int16_t* ll, int32_t llPitch, int16_t* lh, int32_t lhPitch, int16_t* hl, int32_t hlPitch,
                               int16_t* hh, int32_t hhPitch, int16_t* x, int32_t xPitch, int32_t w, int32_t h,
                               const int8_t* cb, int32_t cbPitch, const int8_t* cr, int32_t crPitch, uint8_t* frame,
                               int32_t linePitch) {
  Synthesize({ll, lh, hl, hh, x, llPitch, lhPitch, hlPitch, hhPitch, xPitch}, w, h,
             [&](int32_t r, const int32_t* s, int32_t count) {
               uint8_t* line = frame + 2 * static_cast<ptrdiff_t>(r) * linePitch;
               const int8_t* u = cb + 2 * static_cast<ptrdiff_t>(r) * cbPitch;
               const int8_t* v = cr + 2 * static_cast<ptrdiff_t>(r) * crPitch;
               // count is even, so the pairs come out whole: w = 725 gives 726 results and 363
               // pairs, and each chroma row must supply 363 samples. The second luma value of the
               // last pair is then the meaningless extra column.
               for (int32_t k = 0; k < count / 2; ++k) {
                 line[4 * k] = static_cast<uint8_t>(To8(s[2 * k]) + 128);
                 line[4 * k + 1] = static_cast<uint8_t>(u[k] + 128);
                 line[4 * k + 2] = static_cast<uint8_t>(To8(s[2 * k + 1]) + 128);
                 line[4 * k + 3] = static_cast<uint8_t>(v[k] + 128);
               }
             });
}

// Here w and h come last, after the frame and its pitch; the other three forms take them right
// after xPitch.
void synthesizeTwoLevelsToGrey8(int16_t* ll, int32_t llPitch, int16_t* lh, int32_t lhPitch, int16_t* hl,
                                int32_t hlPitch, int16_t* hh, int32_t hhPitch, int16_t* x, int32_t xPitch,
                                uint8_t* frame, int32_t linePitch, int32_t w, int32_t h) {
  Synthesize({ll, lh, hl, hh, x, llPitch, lhPitch, hlPitch, hhPitch, xPitch}, w, h,
             [&](int32_t r, const int32_t* s, int32_t count) {
               // linePitch is in bytes here, so the factor 2 of the YUY2 and chroma forms is
               // absent.
               uint8_t* line = frame + static_cast<ptrdiff_t>(r) * linePitch;
               for (int32_t i = 0; i < count; ++i) line[i] = static_cast<uint8_t>(To8(s[i]) + 128);
             });
}
