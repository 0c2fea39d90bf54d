// BitmapMask.cpp - overlaying a mask plane on the chroma of YCbCr 4:2:2 pictures.
#include <algorithm>

#include "kvapi/KVKBase/Bitmap.h"
#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/base/JLog.h"

namespace {

// The Cb and Cr bytes of pixel pair i of row y, packed or planar.
struct PairChroma {
  uint8_t* cb;
  uint8_t* cr;
};

PairChroma pairChroma(const Bitmap& b, uint32_t y, uint32_t i) {
  if (b.getFormat() == BITMAP_YUY2) {
    // A packed group Y0 Cb Y1 Cr takes four bytes for two pixels, so chroma lies at offsets 1 and
    // 3.
    uint8_t* group = b.getPlane(0)->getRow(int(y)) + 4 * size_t{i};
    return {group + 1, group + 3};
  }
  return {b.getPlane(1)->getRow(int(y)) + i, b.getPlane(2)->getRow(int(y)) + i};
}

// Logs and then throws a pointer to a new JTextError, so a handler must catch by pointer. The line
// number only labels the report.
void requireMaskFormat(const Bitmap& b, int line) {
  if (b.getFormat() == BITMAP_YUY2 || b.getFormat() == BITMAP_YCBCR422) return;
  log(3, "[Bitmap::DrawMask] Input format not supported ", "kvapi\\KVKBase\\Bitmap", line, nullptr, nullptr);
  throw new JTextError("[Bitmap::DrawMask] Input format not supported", "kvapi\\KVKBase\\Bitmap", line);
}

}  // namespace

// Luma is left alone. In each pair the even mask column decides Cb and the odd one Cr. A nonzero
// invert paints where the mask differs from value. A value above 255 matches no mask byte.
void Bitmap::DrawMask(const Plane& mask, uint8_t invert, uint32_t value) {
  requireMaskFormat(*this, 5076);
  for (uint32_t y = 0; y < m_height; ++y) {
    const uint8_t* m = mask.getRow(int(y));
    for (uint32_t i = 0; i < m_width / 2; ++i) {
      const PairChroma c = pairChroma(*this, y, i);
      if ((m[2 * i] == value) != (invert != 0)) *c.cb = m_drawColour[1];
      if ((m[2 * i + 1] == value) != (invert != 0)) *c.cr = m_drawColour[2];
    }
  }
}

void Bitmap::DrawMask(const Plane& mask, int32_t low, int32_t high) {
  requireMaskFormat(*this, 5127);
  // Equal limits ask for the range to be measured from the mask. Only even columns are scanned,
  // the same ones the painting loop reads.
  if (low == high) {
    // Starting with the limits reversed lets the first sample set both.
    low = 255, high = 0;
    for (uint32_t y = 0; y < m_height; ++y)
      for (uint32_t x = 0; x < m_width; x += 2) {
        low = std::min<int32_t>(low, mask.getRow(int(y))[x]);
        high = std::max<int32_t>(high, mask.getRow(int(y))[x]);
      }
    if (low == high) return;  // a flat mask has no range to scale
  }
  // Integer division: a range of 100 gives 2, so a mask byte of 120 stores 240 in Cr.
  const int32_t scale = 255 / (high - low);
  for (uint32_t y = 0; y < m_height; ++y) {
    const uint8_t* m = mask.getRow(int(y));
    for (uint32_t i = 0; i < m_width / 2; ++i) {
      const PairChroma c = pairChroma(*this, y, i);
      *c.cr = static_cast<uint8_t>(scale * m[2 * i]);
      *c.cb = 128;
    }
  }
}
