// BitmapColourSpaces.cpp - RGB and YCbCr pictures into L*a*b*, L*u*v*, HSV and XYZ byte planes.
//
// Encodings of the three destination planes: L*a*b* exact L* 0..100, a* + 120 and b* + 120
// clamped to 0..240; by tables the low 8 bits of the same sums. L*u*v*: L* 0..100, u* + 85 and
// v* + 135 clamped to 0..255 (0 where X + 15 Y + 3 Z is 0). HSV exact: H = hue in sextants x 42,
// integer: H 0..254; S and V 0..255. XYZ and the channel split: the values themselves. The fast
// forms take X, Y, Z bytes from the RGB to XYZ kernels and finish with tables or integers.
#include <algorithm>
#include <cmath>
#include <memory>

#include "kvapi/KVKBase/Bitmap.h"
#include "kvapi/KVKBase/ConverterPlanes.h"
#include "kvapi/KVKBase/kernels/colour/RgbToXyz.h"
#include "kvapi/KVKBase/useSimdKernels.h"

namespace {

// Converts pictures pixel by pixel into three byte planes, one for each component of the target
// space. The exact paths go through rgbToXyz or the YCbCr matrix in floating point, then the CIE
// formulas, and truncate at the end. The fast Lab and Luv paths first build X, Y and Z byte planes
// in xyzPlanes, then finish with lookup tables or integer arithmetic. Those tables must be filled
// by MakeLabTables or MakeLuvTable before a fast conversion reads them. The useSimdKernels switch
// chooses the path, so the two settings can give slightly different bytes.
constexpr double kInvXn = 0.004125986502742873;   // 1 / (255 x 0.950456)
constexpr double kInvZn = 0.0036018867691425065;  // 1 / (255 x 1.088754)

struct Xyz {
  double x, y, z;
};

// Inputs and results are on the 0..255 scale, not 0..1. The rows sum to 0.950456, 1 and 1.088754,
// so white (255, 255, 255) gives about 242.37, 255 and 277.63. kInvXn, 1 / 255 and kInvZn bring
// exactly these back to 1.
Xyz rgbToXyz(double r, double g, double b) {
  return {0.412453 * r + 0.357580 * g + 0.180423 * b, 0.212671 * r + 0.715160 * g + 0.072169 * b,
          0.019334 * r + 0.119193 * g + 0.950227 * b};
}

// The cube root is replaced by a straight line near zero, where its slope would grow without
// limit. Both branches give about 0.2069 at t = 0.008856, so there is no visible step. The line
// also accepts the negative t that YCbCrToLab can produce.
double cieF(double t) { return t > 0.008856 ? std::cbrt(t) : 7.787 * t + 16.0 / 116.0; }
// Takes Y relative to white and returns L*: 1 gives 100, and both branches give about 8.0 at the
// threshold.
double lightness(double y) { return y > 0.008856 ? 116.0 * std::cbrt(y) - 16.0 : 903.3 * y; }

// Tests the maximum first, then 0, then truncates towards zero.
uint8_t clampTruncate(double v, double max) {
  if (v > max) return static_cast<uint8_t>(max);
  if (v < 0) return 0;
  return static_cast<uint8_t>(v);
}

// Expects X, Y and Z on the 0..255 scale. Black makes fx, fy and fz all 16 / 116, so it is stored
// as 0, 120, 120: the offset 120 is the neutral point of a* and b*.
void storeLab(const Xyz& c, uint8_t* l, uint8_t* a, uint8_t* b) {
  const double fx = cieF(c.x * kInvXn), fy = cieF(c.y / 255.0), fz = cieF(c.z * kInvZn);
  *l = clampTruncate(lightness(c.y / 255.0), 100);
  *a = clampTruncate(500.0 * (fx - fy) + 120.0, 240);
  *b = clampTruncate(200.0 * (fy - fz) + 120.0, 240);
}

// Calls f(pixel bytes, x, y) for every 3-byte pixel of plane 0 of `in`.
template <typename F>
void forPixels(const Bitmap& in, F f) {
  for (uint32_t y = 0; y < in.m_height; ++y) {
    const uint8_t* row = planeRow(in, 0, int(y));
    for (uint32_t x = 0; x < in.m_width; ++x) f(row + 3 * x, x, int(y));
  }
}

uint8_t* outAt(const Bitmap& out, uint32_t plane, uint32_t x, int y) { return planeRow(out, plane, y) + x; }

// Shared by the RGB and BGR entry points. With redFirst false, bytes 0 and 2 trade places before
// the matrix, and the rest is the same.
void labExact(const Bitmap& in, Bitmap& out, bool redFirst) {
  forPixels(in, [&](const uint8_t* p, uint32_t x, int y) {
    const Xyz c = redFirst ? rgbToXyz(p[0], p[1], p[2]) : rgbToXyz(p[2], p[1], p[0]);
    storeLab(c, outAt(out, 0, x, y), outAt(out, 1, x, y), outAt(out, 2, x, y));
  });
}

// X, Y and Z bytes of a 24-bit picture through the kernel (or its reference with the switch off).
std::unique_ptr<Bitmap> xyzPlanes(const Bitmap& in, bool redFirst) {
  std::unique_ptr<Bitmap> xyz(new Bitmap(BITMAP_PLANES3_B, in.m_width, in.m_height, 0, true, 0, 0));
  // Returns before any row address is taken or a kernel runs, so an empty picture yields an empty
  // result.
  if (in.m_width == 0 || in.m_height == 0) return xyz;
  const uint8_t* src = planeRow(in, 0, 0);
  uint8_t *x = planeRow(*xyz, 0, 0), *y = planeRow(*xyz, 1, 0), *z = planeRow(*xyz, 2, 0);
  // Both branches receive only the pitch of plane 0 for X, Y and Z, so the three destination
  // planes must share one pitch.
  if (useSimdKernels)
    (redFirst ? mmxRgb24RedFirstToXyz : mmxRgb24ToXyz)(src, planePitch(in, 0), x, y, z, planePitch(*xyz, 0), in.m_width,
                                                       in.m_height);
  else
    convertRgbToXyz_scalar(src, planePitch(in, 0), x, y, z, planePitch(*xyz, 0), in.m_width, in.m_height, 3, redFirst);
  return xyz;
}

// The indices are bytes, so each table needs 256 entries. Table values were truncated separately
// before the subtraction, so a result can differ by one from storeLab. For X = Y = 0 the
// MakeLabTables entries are both 68 (500 x 16 / 116 = 68.97), and 68 - 68 + 120 stores 120.
void labFromXyzPlanes(const Bitmap& xyz, Bitmap& out, const int32_t* lightnessTable, const int32_t* aFromX,
                      const int32_t* aFromY, const int32_t* bFromY, const int32_t* bFromZ, uint32_t width,
                      uint32_t height) {
  for (uint32_t r = 0; r < height; ++r) {
    const uint8_t *x = planeRow(xyz, 0, int(r)), *y = planeRow(xyz, 1, int(r)), *z = planeRow(xyz, 2, int(r));
    for (uint32_t i = 0; i < width; ++i) {
      *outAt(out, 0, i, int(r)) = static_cast<uint8_t>(lightnessTable[y[i]]);
      *outAt(out, 1, i, int(r)) = static_cast<uint8_t>(aFromX[x[i]] - aFromY[y[i]] + 120);
      *outAt(out, 2, i, int(r)) = static_cast<uint8_t>(bFromY[y[i]] - bFromZ[z[i]] + 120);
    }
  }
}

// Truncates like the exact path: i = 1 gives 903.3 / 255 = 3.54, stored as 3, and i = 255 gives
// 100.
int32_t tableLightness(int i) { return std::clamp(static_cast<int32_t>(lightness(i / 255.0)), 0, 100); }

}  // namespace

// Each table must have room for 256 entries. The factors 500 and 200 are already multiplied in,
// but the offset 120 is not: labFromXyzPlanes adds it after subtracting.
void Bitmap::MakeLabTables(int32_t* labLightnessTable, int32_t* labAFromXTable, int32_t* labAFromYTable,
                           int32_t* labBFromYTable, int32_t* labBFromZTable) {
  for (int i = 0; i < 256; ++i) {
    labLightnessTable[i] = tableLightness(i);
    labAFromXTable[i] = static_cast<int32_t>(500.0 * cieF(i * kInvXn));
    labAFromYTable[i] = static_cast<int32_t>(500.0 * cieF(i / 255.0));
    labBFromYTable[i] = static_cast<int32_t>(200.0 * cieF(i / 255.0));
    labBFromZTable[i] = static_cast<int32_t>(200.0 * cieF(i * kInvZn));
  }
}

// Fills the same values as the lightness table of MakeLabTables, so one table can serve both
// RGBToLab and RGBToLuv.
void Bitmap::MakeLuvTable(int32_t* labLightnessTable) {
  for (int i = 0; i < 256; ++i) labLightnessTable[i] = tableLightness(i);
}

void Bitmap::RGBToLabExact(const Bitmap& in, Bitmap& out) { labExact(in, out, true); }

void Bitmap::RGBToLab(const Bitmap& in, Bitmap& out, const int32_t* labLightnessTable, const int32_t* labAFromXTable,
                      const int32_t* labAFromYTable, const int32_t* labBFromYTable, const int32_t* labBFromZTable) {
  // With the switch off the tables are not read at all, and the result comes from the
  // floating-point path.
  if (!useSimdKernels) return labExact(in, out, true);
  const auto xyz = xyzPlanes(in, true);
  labFromXyzPlanes(*xyz, out, labLightnessTable, labAFromXTable, labAFromYTable, labBFromYTable, labBFromZTable,
                   in.m_width, in.m_height);
}

void Bitmap::BGRToLab(const Bitmap& in, Bitmap& out, const int32_t* labLightnessTable, const int32_t* labAFromXTable,
                      const int32_t* labAFromYTable, const int32_t* labBFromYTable, const int32_t* labBFromZTable) {
  if (!useSimdKernels) return labExact(in, out, false);
  const auto xyz = xyzPlanes(in, false);
  labFromXyzPlanes(*xyz, out, labLightnessTable, labAFromXTable, labAFromYTable, labBFromYTable, labBFromZTable,
                   in.m_width, in.m_height);
}

// The input already holds X, Y and Z bytes in planes 0, 1 and 2, so no kernel is needed and the
// tables are used whatever the switch says.
void Bitmap::XYZToLab(const Bitmap& in, Bitmap& out, const int32_t* labLightnessTable, const int32_t* labAFromXTable,
                      const int32_t* labAFromYTable, const int32_t* labBFromYTable, const int32_t* labBFromZTable) {
  labFromXyzPlanes(in, out, labLightnessTable, labAFromXTable, labAFromYTable, labBFromYTable, labBFromZTable,
                   in.m_width, in.m_height);
}

void Bitmap::YCbCrToLab(const Bitmap& in, Bitmap& out) {
  for (uint32_t r = 0; r < in.m_height; ++r) {
    const uint8_t* row = planeRow(in, 0, int(r));
    for (uint32_t x = 0; x < in.m_width; x += 2) {
      // Two pixels share four bytes, Y0 Cb Y1 Cr, so pixel x, which is even here, starts at byte 2
      // * x.
      const uint8_t* p = row + 2 * x;
      const double cb = p[1] - 128.0, cr = p[3] - 128.0;
      for (uint32_t i = 0; i < 2; ++i) {
        // Luma sits at bytes 0 and 2 of the group. Removing 16 makes video black zero, and the
        // matrix stretches the range: luma 235 gives 219 x 1.1643828, about 255, the white that
        // storeLab expects.
        const double y = p[2 * i] - 16.0;
        const Xyz c{1.1066946 * y + 0.2238686 * cb + 0.3675849 * cr, 1.1643828 * y - 0.1345908 * cb - 0.241974 * cr,
                    1.2677264 * y + 1.8701316 * cb - 0.0660426 * cr};
        storeLab(c, outAt(out, 0, x + i, int(r)), outAt(out, 1, x + i, int(r)), outAt(out, 2, x + i, int(r)));
      }
    }
  }
}

void Bitmap::RGBToLuvExact(const Bitmap& in, Bitmap& out) {
  forPixels(in, [&](const uint8_t* p, uint32_t x, int y) {
    const Xyz c = rgbToXyz(p[0], p[1], p[2]);
    // All weights are positive, so d is 0 only for black. The tests below avoid dividing by it and
    // store 0 for u* and v* there, not the offsets. White gives l = 100 and d of about 4900.3, and
    // both differences nearly vanish, leaving 85 and 135.
    const double l = lightness(c.y / 255.0), d = c.x + 15.0 * c.y + 3.0 * c.z;
    *outAt(out, 0, x, y) = clampTruncate(l, 100);
    *outAt(out, 1, x, y) = d == 0 ? 0 : clampTruncate(13.0 * l * (4.0 * c.x / d - 0.1978) + 85.0, 255);
    *outAt(out, 2, x, y) = d == 0 ? 0 : clampTruncate(13.0 * l * (9.0 * c.y / d - 0.4683) + 135.0, 255);
  });
}

void Bitmap::RGBToLuv(const Bitmap& in, Bitmap& out, const int32_t* labLightnessTable) {
  if (!useSimdKernels) return RGBToLuvExact(in, out);
  const auto xyz = xyzPlanes(in, true);
  for (uint32_t r = 0; r < in.m_height; ++r) {
    const uint8_t *xs = planeRow(*xyz, 0, int(r)), *ys = planeRow(*xyz, 1, int(r)), *zs = planeRow(*xyz, 2, int(r));
    for (uint32_t i = 0; i < in.m_width; ++i) {
      // The integer form carries u' and v' times 256: 1024 is 4 x 256, 2304 is 9 x 256, and 51 and
      // 120 stand for 0.1978 and 0.4683. The shift by 8 removes the scale and rounds negatives
      // down. With X 242, Y 255, Z 255 and l 100, d is 4832, so u* is 51 - 51 + 85 = 85 and v* is
      // (1300 >> 8) + 135 = 140.
      const int x = xs[i], y = ys[i], l = labLightnessTable[y], d = x + 15 * y + 3 * zs[i];
      *outAt(out, 0, i, int(r)) = static_cast<uint8_t>(std::clamp(l, 0, 100));
      *outAt(out, 1, i, int(r)) =
          d == 0 ? 0 : static_cast<uint8_t>(std::clamp(((13 * l * (1024 * x / d - 51)) >> 8) + 85, 0, 255));
      *outAt(out, 2, i, int(r)) =
          d == 0 ? 0 : static_cast<uint8_t>(std::clamp(((13 * l * (2304 * y / d - 120)) >> 8) + 135, 0, 255));
    }
  }
}

void Bitmap::RGBToHSVExact(const Bitmap& in, Bitmap& out) {
  forPixels(in, [&](const uint8_t* p, uint32_t x, int y) {
    const int r = p[0], g = p[1], b = p[2];
    const int max = std::max({r, g, b}), delta = max - std::min({r, g, b});
    // Stays -1 when all channels are equal, which the wrap below turns into 5, so greys store H =
    // 210 with S = 0.
    double h = -1;
    uint8_t s = 0;
    if (delta != 0) {
      s = static_cast<uint8_t>(static_cast<double>(delta) / max * 255.0);
      // A tie goes to red first, then green. Red 255, green 128, blue 0 gives 128 / 255 = 0.502
      // sextants, stored as 21.
      h = r == max ? double(g - b) / delta : g == max ? 2.0 + double(b - r) / delta : 4.0 + double(r - g) / delta;
    }
    // Only the red branch or a grey can be negative. Hues between magenta and red move to the top
    // of the circle, from 5 up to just below 6.
    if (h < 0) h += 6;
    *outAt(out, 0, x, y) = static_cast<uint8_t>(h * 42.0);
    *outAt(out, 1, x, y) = s;
    *outAt(out, 2, x, y) = static_cast<uint8_t>(max);
  });
}

void Bitmap::RGBToHSV(const Bitmap& in, Bitmap& out) {
  forPixels(in, [&](const uint8_t* p, uint32_t x, int y) {
    const int r = p[0], g = p[1], b = p[2];
    const int max = std::max({r, g, b}), delta = max - std::min({r, g, b});
    // One sextant is 256 steps here. A grey keeps -1, becomes 1535 after the wrap and stores H =
    // 254, unlike the 210 of RGBToHSVExact.
    int h = -1, s = 0;
    if (delta != 0) {
      s = 255 * delta / max;
      // Multiplying before dividing keeps the fraction. Red 255, green 128, blue 0 gives 32768 /
      // 255 = 128, and (85 x 128) >> 9 stores 21. Pure green gives 512 and stores 85.
      h = r == max ? 256 * (g - b) / delta : g == max ? 256 * (b - r) / delta + 512 : 256 * (r - g) / delta + 1024;
    }
    if (h < 0) h += 1536;
    *outAt(out, 0, x, y) = static_cast<uint8_t>((85 * h) >> 9);
    *outAt(out, 1, x, y) = static_cast<uint8_t>(s);
    *outAt(out, 2, x, y) = static_cast<uint8_t>(max);
  });
}

// The planes of out are written directly and must share the pitch of plane 0. An empty input
// leaves out untouched.
void Bitmap::RGBToXYZ(const Bitmap& in, Bitmap& out) {
  if (in.m_width == 0 || in.m_height == 0) return;
  const uint8_t* src = planeRow(in, 0, 0);
  uint8_t *x = planeRow(out, 0, 0), *y = planeRow(out, 1, 0), *z = planeRow(out, 2, 0);
  if (useSimdKernels)
    mmxRgb24RedFirstToXyz(src, planePitch(in, 0), x, y, z, planePitch(out, 0), in.m_width, in.m_height);
  else
    convertRgbToXyz_scalar(src, planePitch(in, 0), x, y, z, planePitch(out, 0), in.m_width, in.m_height, 3, true);
}

void Bitmap::SplitChannels(const Bitmap& in, Bitmap& out) {
  forPixels(in, [&](const uint8_t* p, uint32_t x, int y) {
    for (uint32_t c = 0; c < 3; ++c) *outAt(out, c, x, y) = p[c];
  });
}
