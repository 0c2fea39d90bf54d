// Pixels.cpp - reading and writing single pixels of the surface formats.
#include "platform/ddraw/Pixels.h"

#include <emmintrin.h>

#include <algorithm>

#include "platform/ddraw/Yuy2Row_twins.h"
#include "platform/gdi/ColourBytes.h"

namespace kvddraw {

namespace {

constexpr DWORD kYUY2 = kvMakeFourCC('Y', 'U', 'Y', '2');

// Strong chroma carries a channel outside a byte, so it is clamped before packing. With y = 235
// and cr = 255, red comes to 458 and is stored as 255.
uint32_t clampByte(int value) { return static_cast<uint32_t>(std::clamp(value, 0, 255)); }

bool isYuy2(const DDPIXELFORMAT& format) { return (format.dwFlags & DDPF_FOURCC) && format.dwFourCC == kYUY2; }

bool isRgb(const DDPIXELFORMAT& format) {
  return !(format.dwFlags & DDPF_FOURCC) && (format.dwRGBBitCount == 16 || format.dwRGBBitCount == 32);
}

}  // namespace

uint32_t rgbOfYCbCr(int y, int cb, int cr) {
  // Fixed point in 1/256 steps: the 128 added before each shift rounds to nearest. For y = 235
  // with neutral chroma, 298 * 219 + 128 = 65390, and 65390 >> 8 is 255.
  const int luma = 298 * (y - 16), d = cb - 128, e = cr - 128;
  return clampByte((luma + 409 * e + 128) >> 8) << 16 | clampByte((luma - 100 * d - 208 * e + 128) >> 8) << 8 |
         clampByte((luma + 516 * d + 128) >> 8);
}

uint32_t widen565(uint16_t pixel) {
  // Repeating the top bits makes full scale reach 255: a 5-bit 31 gives 248 | 7 = 255, where a
  // bare shift would stop at 248.
  const uint32_t r = pixel >> 11, g = (pixel >> 5) & 0x3F, b = pixel & 0x1F;
  return ((r << 3 | r >> 2) << 16) | ((g << 2 | g >> 4) << 8) | (b << 3 | b >> 2);
}

bool readableFormat(const DDPIXELFORMAT& format) { return isRgb(format) || isYuy2(format); }

bool writableFormat(const DDPIXELFORMAT& format) { return isRgb(format); }

uint32_t readPixel(const DDPIXELFORMAT& format, const uint8_t* row, int64_t x) {
  if (isYuy2(format)) {
    // Rounds x down to its pair's first pixel, at two bytes per pixel. For x = 5 the pair starts
    // at byte 8 and the luma is pair[2].
    const uint8_t* pair = row + (x & ~int64_t{1}) * 2;
    return rgbOfYCbCr(pair[(x & 1) * 2], pair[1], pair[3]);
  }
  if (format.dwRGBBitCount == 16) return widen565(static_cast<uint16_t>(row[x * 2] | row[x * 2 + 1] << 8));
  const uint8_t* at = row + x * 4;
  return uint32_t{at[0]} | uint32_t{at[1]} << 8 | uint32_t{at[2]} << 16;
}

void readRow(const DDPIXELFORMAT& format, const uint8_t* row, int64_t first, int64_t count, uint32_t* out) {
  if (isRgb(format) && format.dwRGBBitCount == 32) {
    kvgdi::copyColourBytes(row + first * 4, static_cast<size_t>(count), out);
    return;
  }
  if (isYuy2(format)) {
    const uint8_t* pair = row + (first & ~int64_t{1}) * 2;
    int64_t i = 0;
    // An odd start is peeled off so that the SIMD row begins on a pair. With first = 3 and count =
    // 4, pixel 3 is done here, 4 and 5 as one pair, and 6 by the last line.
    if ((first & 1) && count > 0) {  // the second pixel of its pair
      out[i++] = rgbOfYCbCr(pair[2], pair[1], pair[3]);
      pair += 4;
    }
    const int64_t pairCount = (count - i) / 2;
    yuy2Row_sse2(pair, pairCount, out + i);
    i += 2 * pairCount;
    pair += 4 * pairCount;
    if (i < count) out[i] = rgbOfYCbCr(pair[0], pair[1], pair[3]);
    return;
  }
  for (int64_t i = 0; i < count; ++i) out[i] = readPixel(format, row, first + i);
}

bool topBytesClear(const uint8_t* pixels, int64_t count) {
  // Bits are gathered with OR and tested once after the loop, so there is no early exit. The up to
  // three pixels left over are tested singly.
  __m128i seen = _mm_setzero_si128();
  int64_t i = 0;
  for (; i + 4 <= count; i += 4)
    seen = _mm_or_si128(seen, _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels + i * 4)));
  const __m128i tops = _mm_and_si128(seen, _mm_set1_epi32(static_cast<int>(0xFF000000u)));
  bool clear = _mm_movemask_epi8(_mm_cmpeq_epi32(tops, _mm_setzero_si128())) == 0xFFFF;
  for (; i < count; ++i) clear = clear && pixels[i * 4 + 3] == 0;
  return clear;
}

void writePixel(const DDPIXELFORMAT& format, uint8_t* at, uint32_t rgb) {
  const uint32_t r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
  if (format.dwRGBBitCount == 16) {
    // Low bits are dropped, not rounded: 0xFF8040 packs to 31, 32 and 8, which is 0xFC08, stored
    // low byte first.
    const uint32_t packed = (r >> 3) << 11 | (g >> 2) << 5 | b >> 3;
    at[0] = static_cast<uint8_t>(packed);
    at[1] = static_cast<uint8_t>(packed >> 8);
    return;
  }
  at[0] = static_cast<uint8_t>(b);
  at[1] = static_cast<uint8_t>(g);
  at[2] = static_cast<uint8_t>(r);
  // A zero top byte keeps pixels written here passing topBytesClear.
  at[3] = 0;
}

}  // namespace kvddraw
