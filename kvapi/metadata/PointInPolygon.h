// PointInPolygon.h - whether a point lies inside a polygon, by crossings and by winding number.
//
// A polygon is n points closed by an edge from point n - 1 back to point 0.
//   pointInPolygonCrossing: counts the edges that straddle the horizontal line through the point
//     under the half-open rule (yi <= y < yi+1 or yi+1 <= y < yi) and cross it strictly to the
//     right of the point (crossing x computed in double precision); inside when the count is odd.
//   pointInPolygonWinding: inside when the winding number is not 0; a polygon traced twice round
//     a point is inside here and outside for the crossing test.
// Both answer outside for n < 1.
//
// Thread safety: pure functions; any thread.
#pragma once

#include <cstdint>

#include "kvapi/metadata/MetadataFormat.h"

// (x1 - x0) * (y2 - y0) - (x2 - x0) * (y1 - y0), in 32-bit signed arithmetic: positive when P2
// lies left of the line from P0 to P1, negative right of it, 0 on it.
int32_t isLeft(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t x2, int32_t y2);

// 1 inside, 0 outside.
int32_t pointInPolygonCrossing(const MPoint* points, int32_t n, int32_t x, int32_t y);
bool pointInPolygonWinding(const MPoint* points, int32_t n, int32_t x, int32_t y);
