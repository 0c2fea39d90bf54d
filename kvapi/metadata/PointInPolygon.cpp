// PointInPolygon.cpp - crossing and winding tests.
#include "kvapi/metadata/PointInPolygon.h"

// Tells whether a point lies in a polygon, by counting edge crossings or by winding number. Both
// tests join the last point to the first and treat an edge's vertical range as half-open, so a
// vertex shared by two edges is not counted twice. The winding test takes its side decision from
// the sign of isLeft(), the crossing test computes in double.
int32_t isLeft(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  // Wrapping 32-bit products, as the coordinates' own type gives them.
  const auto product = [](int32_t a, int32_t b) { return static_cast<uint32_t>(a) * static_cast<uint32_t>(b); };
  const uint32_t left = product(x1 - x0, y2 - y0), right = product(x2 - x0, y1 - y0);
  return static_cast<int32_t>(left - right);
}

int32_t pointInPolygonCrossing(const MPoint* points, int32_t n, int32_t x, int32_t y) {
  if (n < 1) return 0;
  bool inside = false;
  for (int32_t i = 0; i < n; ++i) {
    const MPoint& a = points[i];
    const MPoint& b = points[(i + 1) % n];
    // A horizontal edge meets neither condition, so dy below is never 0.
    if ((a.y <= y && y < b.y) || (b.y <= y && y < a.y)) {
      const double dy = static_cast<double>(b.y) - a.y, dx = static_cast<double>(b.x) - a.x;
      const double xc = (static_cast<double>(y) - a.y) / dy * dx + a.x;
      if (xc > x) inside = !inside;
    }
  }
  return inside ? 1 : 0;
}

bool pointInPolygonWinding(const MPoint* points, int32_t n, int32_t x, int32_t y) {
  if (n < 1) return false;
  int32_t winding = 0;
  for (int32_t i = 0; i < n; ++i) {
    const MPoint& a = points[i];
    const MPoint& b = points[(i + 1) % n];
    if (a.y <= y) {
      if (b.y > y && isLeft(a.x, a.y, b.x, b.y, x, y) > 0) ++winding;
    } else if (b.y <= y && isLeft(a.x, a.y, b.x, b.y, x, y) < 0) {
      --winding;
    }
  }
  // Where a polygon overlaps itself in the same direction, winding is 2 and the point is inside,
  // while the crossing test sees an even count and says outside.
  return winding != 0;
}
