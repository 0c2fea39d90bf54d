// PlaneBorders.cpp - filling plane margins by replication or by extrapolation.
#include <cstring>

#include "kvapi/KVKBase/Plane.h"
#include "kvapi/kvutils/base/JLog.h"

namespace {

constexpr int kSide = 16;  // spare pixels left and right of a row
constexpr int kRows = 8;   // spare rows above and below

// s0 is the sample nearest the edge. The weights add up to 16, so a flat area keeps its value and
// byte inputs cannot exceed 255.
int smooth4(int s0, int s1, int s2, int s3, int rounding) {
  return (6 * s0 + 5 * s1 + 3 * s2 + 2 * s3 + rounding) / 16;
}

void logTooLarge(uint32_t pixelSize) {
  logf(9, "Pixel size too large (%d) for proper border extending: not done", static_cast<int>(pixelSize));
}

// True when the plane owns margins that may be filled; logs the refusal otherwise.
bool hasOwnBorders(const Plane& plane) {
  if (plane.m_ptrAllocatedData == nullptr || plane.m_ptrAllocatedData == plane.m_ptrRealData) {
    logf(1, "Not owner of plane or no borders (m_ptrAllocatedData: %p, m_ptrRealData: %p)\n",
         static_cast<void*>(plane.m_ptrAllocatedData), static_cast<void*>(plane.m_ptrRealData));
    return false;
  }
  // An empty plane is refused without a log entry, since it has no edge samples to copy.
  return plane.m_width > 0 && plane.m_height > 0;
}

template <typename Sample>
void replicateSides(Plane& plane) {
  const int w = static_cast<int>(plane.m_width);
  for (int y = 0; y < static_cast<int>(plane.m_height); ++y) {
    // Stepping in units of Sample makes the margin 16 pixels wide for either pixel size.
    auto* row = reinterpret_cast<Sample*>(plane.m_rowTable[y]);
    Sample left, right;
    std::memcpy(&left, row, sizeof(Sample));
    std::memcpy(&right, row + w - 1, sizeof(Sample));
    for (int i = 1; i <= kSide; ++i) std::memcpy(row - i, &left, sizeof(Sample));
    for (int i = 0; i < kSide; ++i) std::memcpy(row + w + i, &right, sizeof(Sample));
  }
}

}  // namespace

void Plane::extendBorders() {
  if (!hasOwnBorders(*this)) return;
  if (m_pixelSize > 2) return logTooLarge(m_pixelSize);
  if (m_pixelSize == 1)
    replicateSides<uint8_t>(*this);
  else
    replicateSides<uint16_t>(*this);
  // The sides must be filled before this point. The row copies start 16 pixels left of the picture
  // and span a whole pitch, so they carry the side margins into the corners. The row table must be
  // valid from index -8 to height + 7.
  const ptrdiff_t side = ptrdiff_t{kSide} * m_pixelSize;
  const int h = static_cast<int>(m_height);
  for (int y = -kRows; y < 0; ++y) std::memcpy(m_rowTable[y] - side, m_rowTable[0] - side, m_pitch);
  for (int y = h; y < h + kRows; ++y) std::memcpy(m_rowTable[y] - side, m_rowTable[h - 1] - side, m_pitch);
}

// r0 is the row nearest the new one. Adding 8 rounds to nearest.
void Plane::smoothBorderRow(const uint8_t* r0, const uint8_t* r1, const uint8_t* r2, const uint8_t* r3, uint8_t* out,
                            int n) {
  for (int i = 0; i < n; ++i) out[i] = static_cast<uint8_t>(smooth4(r0[i], r1[i], r2[i], r3[i], 8));
}

void Plane::extendRowLeft(uint8_t* p) {
  // Moves outwards, so each new pixel feeds the next and the margin fades smoothly. Pixels 10, 20,
  // 30, 40 give 338 / 16 = 21 first. The row should be at least four pixels wide, or margin bytes
  // enter the first sums.
  for (int i = 0; i < kSide; ++i, --p) p[-1] = static_cast<uint8_t>(smooth4(p[0], p[1], p[2], p[3], 8));
}

void Plane::extendRowRight(uint8_t* row) const {
  uint8_t* p = row + m_width - 1;
  // Mirrors the left side but truncates: the same four values, counted from the edge, give 330 /
  // 16 = 20.
  for (int i = 0; i < kSide; ++i, ++p) p[1] = static_cast<uint8_t>(smooth4(p[0], p[-1], p[-2], p[-3], 0));
}

void Plane::extendBordersSmooth() {
  if (!hasOwnBorders(*this)) return;
  // Stricter than extendBorders, as two-byte pixels are refused too.
  if (m_pixelSize != 1) return logTooLarge(m_pixelSize);
  const int h = static_cast<int>(m_height);
  // Side margins come first because the rows above and below are computed across them, corners
  // included.
  for (int y = 0; y < h; ++y) {
    extendRowLeft(m_rowTable[y]);
    extendRowRight(m_rowTable[y]);
  }
  const int n = static_cast<int>(m_pitch);
  // Runs from row -1 outwards, as each row is built from the four below it, including those just
  // made. The opposite order would read rows not yet filled.
  for (int y = -1; y >= -kRows; --y)
    smoothBorderRow(m_rowTable[y + 1] - kSide, m_rowTable[y + 2] - kSide, m_rowTable[y + 3] - kSide,
                    m_rowTable[y + 4] - kSide, m_rowTable[y] - kSide, n);
  for (int y = h; y < h + kRows; ++y)
    smoothBorderRow(m_rowTable[y - 1] - kSide, m_rowTable[y - 2] - kSide, m_rowTable[y - 3] - kSide,
                    m_rowTable[y - 4] - kSide, m_rowTable[y] - kSide, n);
}
