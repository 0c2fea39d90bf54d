// LevelOneRow.cpp - the portable level-1 row, and the choice of the SSE2 form's twin.
#include "kvapi/kvcodec/kernels/LevelOneRow.h"

#include "kvapi/kvcodec/kernels/WrappingMultiply.h"

namespace kvkernels {

namespace {

// Mirror of high band index j beyond the row of w (high j stands at position 2j + 1).
int HighIndex(int j, int w) {
  const int nh = w / 2;
  // Past the end, position 2j + 1 reflects about w - 1: for w = 6, index 3 (position 7) gives 1
  // and index 4 gives 0. With w = 4, index 3 would give -1, hence the minimum width of 5.
  return j < 0 ? -j - 1 : j < nh ? j : (2 * (w - 1) - 2 * j - 1 - 1) / 2;
}

}  // namespace

void LevelOneHighSpares(int16_t* high, ptrdiff_t pitch, int rows, int w) {
  const int nh = w / 2, first = HighIndex(nh, w), second = HighIndex(nh + 1, w);
  for (int r = 0; r < rows; ++r) {
    int16_t* row = high + r * pitch;
    row[nh] = row[first];
    row[nh + 1] = row[second];
  }
}

void LevelOneRowPortable(const int16_t* low, int16_t* high, int w, int32_t* out) {
  const int n = (w + 1) / 2, nh = w - n;
  // Only an even w reaches j = n, through e(k + 1), and that maps to n - 1.
  auto lowIndex = [&](int j) { return j < n ? j : (2 * (w - 1) - 2 * j) / 2; };  // low j at position 2j
  auto highIndex = [&](int j) { return HighIndex(j, w); };
  LevelOneHighSpares(high, 0, 1, w);
  auto x = [&](int j) { return int32_t{high[highIndex(j)]}; };
  auto e = [&](int j) { return out[2 * lowIndex(j)]; };
  auto o = [&](int j) { return out[2 * highIndex(j) + 1]; };
  // The lifting runs in place: even slots hold e, odd slots o, and each pass reads neighbours of
  // the other parity only, so every pass must finish before the next.
  for (int k = 0; k < n; ++k) out[2 * k] = mulShift(low[k], 20155, 14) - mulShift(x(k - 1) + x(k), 23627, 15);
  for (int k = 0; k < nh; ++k) out[2 * k + 1] = mulShift(x(k), 26637, 14) + mulShift(e(k) + e(k + 1), -28931, 15);
  for (int k = 0; k < n; ++k) out[2 * k] -= mulShift(o(k - 1) + o(k), -3472, 16);
  for (int k = 0; k < nh; ++k) out[2 * k + 1] += mulShift(e(k) + e(k + 1), 25987, 14);
  // For w = 5 the loops fill out[0 .. 4], and out[5] copies out[3].
  if (w % 2 == 1) out[w] = out[w - 2];
}

void LevelOneRowsSse2(const LevelOneRowJob* rows, int count, int w, int16_t* scratch) {
  // Chosen on the first call and kept for the life of the process.
  static const LevelOneRowFn fn = pickKernelTwin(kLevelOneRowSse2Twins);
  fn(rows, count, w, scratch);
}

void LevelOneRowsToSigned8Sse2(const LevelOneRowJob8* rows, int count, int w, int16_t* scratch) {
  static const LevelOneRow8Fn fn = pickKernelTwin(kLevelOneRow8Sse2Twins);
  fn(rows, count, w, scratch);
}

void LevelOneRowSse2(const int16_t* low, int16_t* high, int w, int16_t* out, int16_t* scratch) {
  // The row kernel loads these spares in place, so they must be written before it runs.
  LevelOneHighSpares(high, 0, 1, w);
  const LevelOneRowJob row{low, high, out};
  LevelOneRowsSse2(&row, 1, w, scratch);
}

}  // namespace kvkernels
