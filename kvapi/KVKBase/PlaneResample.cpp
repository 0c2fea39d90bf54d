// PlaneResample.cpp - bilinear resampling, integer downscales, halving, doubling and line
// doubling of byte planes.
#include <cstring>

#include "kvapi/KVKBase/LeakArray.h"
#include "kvapi/KVKBase/Plane.h"
#include "kvapi/KVKBase/downscale121.h"
#include "kvapi/KVKBase/upscaleLinear2x.h"
#include "kvapi/kvutils/base/JError.h"

namespace {

// Integer positions and 1/16 weights of `count` steps of `step` from 0.
void positionTable(float step, uint32_t count, int* position, int* weight) {
  double f = 0.0;
  for (uint32_t i = 0; i < count; ++i, f += step) {
    position[i] = static_cast<int>(f);
    // The bias of 0.05 comes before truncation: a fraction of 0.5 gives 8.8, so 8, and one of 0.99
    // gives 16.64, so 16. Weights therefore run from 0 to 16, where 16 takes the next sample
    // alone.
    weight[i] = static_cast<int>(((f - position[i]) + 0.05) * 16);
  }
}

// The region of an integer downscale and its factor; false when there is nothing to do.
struct DownscaleRegion {
  // Destination coordinates, with x1 and y1 exclusive.
  int x0, y0, x1, y1;
  uint32_t k;
};

bool downscaleRegion(const Plane& source, const Plane& destination, int x0, int y0, int x1, int y1,
                     DownscaleRegion& region) {
  // A zero end coordinate stands for the full extent of the destination.
  if (x1 == 0) x1 = static_cast<int>(destination.m_width);
  if (y1 == 0) y1 = static_cast<int>(destination.m_height);
  if (source.m_pixelSize != 1 || y1 <= y0 || x1 <= x0) return false;
  // The factor comes from the heights alone and is used for the columns too: 480 source rows onto
  // 160 give k = 3, so the source then needs 3 columns for each destination column.
  const uint32_t k = source.m_height / static_cast<uint32_t>(y1 - y0);
  if (k < 2) return false;
  region = {x0, y0, x1, y1, k};
  return true;
}

// Weighted k x k block sums for k = 3 and 4, with their rounding shift.
constexpr int kWeights3[3] = {1, 2, 1};
// These weights add up to 32, matching the shift by 5; the products of kWeights3 add up to 16,
// matching the shift by 4. Changing a weight means changing the shift and its rounding term.
constexpr int kWeights4[4][4] = {{1, 2, 2, 1}, {2, 3, 3, 2}, {2, 3, 3, 2}, {1, 2, 2, 1}};

// Takes sx and sy as the upper left source sample of the block and does not check that the whole
// block lies inside the source.
uint8_t blockValue(const Plane& source, uint32_t k, uint32_t sx, uint32_t sy) {
  const auto s = [&](uint32_t r, uint32_t c) { return int{source.m_rowTable[sy + r][sx + c]}; };
  int sum = 0;
  switch (k) {
    case 2: return static_cast<uint8_t>((s(0, 0) + s(0, 1) + s(1, 0) + s(1, 1) + 2) >> 2);
    case 3:
      for (uint32_t r = 0; r < 3; ++r)
        for (uint32_t c = 0; c < 3; ++c) sum += kWeights3[r] * kWeights3[c] * s(r, c);
      return static_cast<uint8_t>((sum + 8) >> 4);
    case 4:
      for (uint32_t r = 0; r < 4; ++r)
        for (uint32_t c = 0; c < 4; ++c) sum += kWeights4[r][c] * s(r, c);
      return static_cast<uint8_t>((sum + 16) >> 5);
    default: {
      uint32_t total = 0;
      for (uint32_t r = 0; r < k; ++r)
        for (uint32_t c = 0; c < k; ++c) total += static_cast<uint32_t>(s(r, c));
      // Adding half the divisor rounds to nearest: for k = 5 this is (total + 12) / 25.
      return static_cast<uint8_t>((total + k * k / 2) / (k * k));
    }
  }
}

// Throws a pointer to a heap object, so a handler has to catch it by pointer.
void requireBytes(const Plane& source, const Plane& destination) {
  if (source.m_pixelSize != 1 || destination.m_pixelSize != 1)
    throw new JTextError("Format not supported", __FILE__, __LINE__);
}

// The scaling kernels are told the source size but not the destination size, so the destination
// has to match exactly.
void requireSize(const Plane& destination, uint32_t width, uint32_t height) {
  if (destination.m_width != width || destination.m_height != height)
    throw new JTextError("Invalid size", __FILE__, __LINE__);
}

}  // namespace

void Plane::resampleBilinear(const Plane& source, Plane& destination) {
  if (source.m_pixelSize != 1) return;
  const uint32_t dw = destination.m_width, dh = destination.m_height;
  // Dividing size - 1 by the destination size keeps a neighbour to the right of and below each
  // position: 9 samples onto 16 give a step of 0.5, and the last position, 7.5, reads samples 7
  // and 8.
  const float xs = static_cast<float>((source.m_width - 1.0) / dw);
  const float ys = static_cast<float>((source.m_height - 1.0) / dh);
  LeakArray<int> xPos(dw), xWeight(dw), yPos(dh), yWeight(dh);
  positionTable(xs, dw, xPos.data(), xWeight.data());
  positionTable(ys, dh, yPos.data(), yWeight.data());
  for (uint32_t j = 0; j < dh; ++j) {
    const uint8_t* r0 = source.m_rowTable[yPos[j]];
    const uint8_t* r1 = source.m_rowTable[yPos[j] + 1];
    const int wy = yWeight[j];
    uint8_t* out = destination.m_rowTable[j];
    for (uint32_t i = 0; i < dw; ++i) {
      const int x = xPos[i], wx = xWeight[i];
      // The four weight products add up to 16 * 16 = 256, so adding 128 and shifting by 8 gives a
      // rounded average that fits a byte.
      out[i] = static_cast<uint8_t>((r0[x] * (16 - wx) * (16 - wy) + r0[x + 1] * wx * (16 - wy) +
                                     r1[x] * (16 - wx) * wy + r1[x + 1] * wx * wy + 128) >>
                                    8);
    }
  }
}

// The region places only the output; the source is read from its upper left corner whatever x0 and
// y0 are.
void Plane::downscaleFiltered(const Plane& source, Plane& destination, int x0, int y0, int x1, int y1) {
  DownscaleRegion g;
  if (!downscaleRegion(source, destination, x0, y0, x1, y1, g)) return;
  for (int j = 0; j < g.y1 - g.y0; ++j)
    for (int i = 0; i < g.x1 - g.x0; ++i)
      destination.m_rowTable[g.y0 + j][g.x0 + i] = blockValue(source, g.k, g.k * i, g.k * j);
}

// Keeps one sample near the middle of each block instead of averaging: offset 1 for k = 3, offset
// 2 for k = 4. The region works as in downscaleFiltered.
void Plane::downscaleDecimate(const Plane& source, Plane& destination, int x0, int y0, int x1, int y1) {
  DownscaleRegion g;
  if (!downscaleRegion(source, destination, x0, y0, x1, y1, g)) return;
  for (int j = 0; j < g.y1 - g.y0; ++j)
    for (int i = 0; i < g.x1 - g.x0; ++i)
      destination.m_rowTable[g.y0 + j][g.x0 + i] = source.m_rowTable[g.k * j + g.k / 2][g.k * i + g.k / 2];
}

void Plane::halve(const Plane& source, Plane& destination, bool interlaced) {
  requireBytes(source, destination);
  // Odd sizes round up, so a 5 x 5 source needs a 3 x 3 destination.
  requireSize(destination, (source.m_width + 1) / 2, (source.m_height + 1) / 2);
  const auto kernel = interlaced ? downscale121Interlaced : downscale121;
  kernel(source.m_rowTable[0], static_cast<int32_t>(source.m_pitch), destination.m_rowTable[0],
         static_cast<int32_t>(destination.m_pitch), source.m_width, source.m_height);
}

void Plane::doubleSize(const Plane& source, Plane& destination) {
  requireBytes(source, destination);
  requireSize(destination, 2 * source.m_width, 2 * source.m_height);
  upscaleLinear2x(source.m_rowTable[0], static_cast<int32_t>(source.m_pitch), destination.m_rowTable[0],
                  static_cast<int32_t>(destination.m_pitch), source.m_width, source.m_height);
}

// Repeats each source sample over a 2 x 2 block. The loops follow the destination size and write
// rows in pairs, so its height must be even and the source must have at least half its rows and
// columns.
void Plane::doubleReplicate(const Plane& source, Plane& destination) {
  if (source.m_pixelSize != 1) return;
  const uint32_t n = (destination.m_width + 1) / 2;
  for (uint32_t r = 0; r < destination.m_height; r += 2) {
    const uint8_t* in = source.m_rowTable[r / 2];
    uint8_t* top = destination.m_rowTable[r];
    uint8_t* bottom = destination.m_rowTable[r + 1];
    for (uint32_t x = 0; x < n; ++x) top[2 * x] = top[2 * x + 1] = bottom[2 * x] = bottom[2 * x + 1] = in[x];
  }
}

// Overwrites each odd row with the even row above it, margin included; the height must be even for
// the last row to have a partner.
void Plane::duplicateEvenRows(Plane& plane) {
  for (uint32_t y = 0; y < plane.m_height; y += 2)
    std::memcpy(plane.m_rowTable[y + 1], plane.m_rowTable[y], plane.m_pitch);
}
