// DeinterlaceBlend.cpp - the line schedules of the interlace filters over the selected row twin.
#include "kvapi/kvcodec/kernels/pixels/DeinterlaceBlend.h"

#include <cstddef>
#include <cstdlib>
#include <memory>

#include "kvapi/kvcodec/kernels/pixels/DeinterlaceBlend_twins.h"

namespace kvkernels {
namespace {

const DeinterlaceOps& Ops() {
  static const DeinterlaceOps* const ops = pickKernelTwin(kDeinterlaceTwins);
  return *ops;
}

int RoundUp(int v, int block) { return (v + block - 1) / block * block; }

// Both products are cut to 16 bits for the lanes of the row steps: t1 = 10, t2 = 15 gives
// threshold 100 and k = 900, while t2 = 128 gives 65536, which wraps to k = 0 and removes the Q
// term.
CombParams Params(int t1, int t2) {
  return {static_cast<uint16_t>(4 * t2 * t2), static_cast<int16_t>(static_cast<uint16_t>(t1 * t1))};
}

// The row of measures, 32-byte aligned, for the call.
struct WorkRow {
  // aligned_alloc wants a size that is a multiple of the alignment, so the 2 * n bytes are rounded
  // up to 32.
  explicit WorkRow(int n)
      : data(static_cast<int16_t*>(std::aligned_alloc(32, static_cast<size_t>(RoundUp(2 * n, 32)))), std::free) {}
  std::unique_ptr<int16_t, decltype(&std::free)> data;
};

// Row `y` of a plane that starts at `base` with `pitch` bytes per row.
template <class T>
T* RowOf(T* base, int pitch, int y) {
  // The product is formed in ptrdiff_t, so a large picture does not overflow int and a negative
  // pitch steps backwards.
  return base + ptrdiff_t{pitch} * y;
}

// Decided lines of the comb filter: calls decide(y, hasNext) for y = 2, 4, ... in order; the first
// measure row M(1) must already be in the work row.
template <class Decide>
void DecidedLines(int height, Decide decide) {
  const int last = (height - 1) / 2 - 1;
  for (int n = 1; n <= last; ++n) decide(2 * n, true);
  if (height % 2 == 0) decide(height - 2, false);
}

void PackedFilter(const uint8_t* src, int srcPitch, uint8_t* dst, int dstPitch, int width, int height, int t1, int t2,
                  bool stream) {
  const DeinterlaceOps& ops = Ops();
  const int n = RoundUp(width, 16);
  WorkRow work(n);
  ops.measure(src, RowOf(src, srcPitch, 1), RowOf(src, srcPitch, 2), work.data.get(), n, 2, Params(t1, t2).k);
  DecidedLines(height, [&](int y, bool hasNext) {
    const PackedLine rows = {RowOf(src, srcPitch, y - 1), RowOf(src, srcPitch, y), RowOf(src, srcPitch, y + 1),
                             hasNext ? RowOf(src, srcPitch, y + 2) : nullptr, RowOf(dst, dstPitch, y)};
    ops.packedLine(rows, work.data.get(), n, Params(t1, t2), stream);
  });
}

void PackedCopy(const uint8_t* src, int srcPitch, uint8_t* dst, int dstPitch, int width, int height, int t1, int t2,
                bool stream) {
  if (width <= 0 || height <= 0) return;
  const DeinterlaceOps& ops = Ops();
  const int bytes = 2 * RoundUp(width, 16);
  if (height < 3) {
    for (int y = 0; y < height; ++y) ops.copyRow(RowOf(dst, dstPitch, y), RowOf(src, srcPitch, y), bytes, stream);
    return;
  }
  ops.copyRow(dst, RowOf(src, srcPitch, 1), bytes, stream);
  for (int y = 1; y < height; y += 2) ops.copyRow(RowOf(dst, dstPitch, y), RowOf(src, srcPitch, y), bytes, stream);
  if (height % 2 == 1) ops.copyRow(RowOf(dst, dstPitch, height - 1), RowOf(src, srcPitch, height - 1), bytes, stream);
  PackedFilter(src, srcPitch, dst, dstPitch, width, height, t1, t2, stream);
}

}  // namespace

void deinterlaceBlend(uint8_t* luma, int lumaPitch, uint8_t* cb, uint8_t* cr, int chromaPitch, int width, int height,
                      int t1, int t2) {
  if (width <= 0 || height < 3) return;
  const DeinterlaceOps& ops = Ops();
  // Rounding to 64 luma columns gives 32 chroma columns, so the vector row steps here have no
  // remainder.
  const int n = RoundUp(width, 64);
  const CombParams params = Params(t1, t2);
  WorkRow work(n);
  ops.measure(luma, RowOf(luma, lumaPitch, 1), RowOf(luma, lumaPitch, 2), work.data.get(), n, 1, params.k);
  DecidedLines(height, [&](int y, bool hasNext) {
    const PlanarLine rows = {RowOf(luma, lumaPitch, y - 1), RowOf(luma, lumaPitch, y),
                             RowOf(luma, lumaPitch, y + 1), hasNext ? RowOf(luma, lumaPitch, y + 2) : nullptr,
                             RowOf(cb, chromaPitch, y - 1), RowOf(cb, chromaPitch, y),
                             RowOf(cb, chromaPitch, y + 1), RowOf(cr, chromaPitch, y - 1),
                             RowOf(cr, chromaPitch, y),     RowOf(cr, chromaPitch, y + 1)};
    ops.planarLine(rows, work.data.get(), n, params);
  });
}

void deinterlaceBlendPacked(uint8_t* picture, int pitch, int width, int height, int t1, int t2) {
  if (width <= 0 || height < 3) return;
  PackedFilter(picture, pitch, picture, pitch, width, height, t1, t2, false);
  Ops().copyRow(picture, RowOf(picture, pitch, 1), 2 * RoundUp(width, 16), false);
}

void deinterlaceBlendPackedCopy(const uint8_t* src, int srcPitch, uint8_t* dst, int dstPitch, int width, int height,
                                int t1, int t2) {
  PackedCopy(src, srcPitch, dst, dstPitch, width, height, t1, t2, false);
}

void deinterlaceBlendPackedStream(const uint8_t* src, int srcPitch, uint8_t* dst, int dstPitch, int width, int height,
                                  int t1, int t2) {
  PackedCopy(src, srcPitch, dst, dstPitch, width, height, t1, t2, true);
}

void medianLines(uint8_t* luma, int lumaPitch, uint8_t* cb, uint8_t* cr, int chromaPitch, int width, int height) {
  if (width <= 0) return;
  const DeinterlaceOps& ops = Ops();
  const int n = RoundUp(width, 16);
  for (int y = 1; y + 1 < height; y += 2) {
    ops.median(RowOf(luma, lumaPitch, y - 1), RowOf(luma, lumaPitch, y), RowOf(luma, lumaPitch, y + 1), n);
    for (uint8_t* plane : {cb, cr})
      ops.median(RowOf(plane, chromaPitch, y - 1), RowOf(plane, chromaPitch, y), RowOf(plane, chromaPitch, y + 1),
                 n / 2);
  }
}

}  // namespace kvkernels
