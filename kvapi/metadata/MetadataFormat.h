// MetadataFormat.h - layout of the metadata item buffer of polygons and positioned texts.
//
// An item buffer is a sequence of items without gaps or padding; every integer is a 32-bit
// little-endian value. Each item is a 12-byte header (type, selector, payload length) followed
// by its payload:
//   MPOLYGON     colour, parameter 2, transparency code, point count n, n points (x, y)   16 + 8n
//   MCOORDTEXT   text size, parameter 2, parameter 3, text colour, background colour,
//                background transparency code, x, y, text with its zero byte        32 + len + 1
//   MTEXT        one integer, text with its zero byte                                 4 + len + 1
//   type 3       no payload format; returned by the iterator like types 0 to 2
//   bit 31 set   a raw item of opaque bytes
//   4 to 2^31-1  unassigned; skipped by the iterator
// Coordinates are per mille of the picture, (0, 0) top-left, (1000, 1000) bottom-right. Colours
// are Windows colour values (red in the lowest byte, then green, then blue). The selector is a
// level 0 to 3.
#pragma once

#include <cstdint>

enum MetaItemType : int32_t { MPOLYGON = 0, MCOORDTEXT = 1, MTEXT = 2 };

// A point of an item or a polygon: signed 32-bit coordinates.
struct MPoint {
  int32_t x;
  int32_t y;
};

inline constexpr int32_t kMetaHeaderBytes = 12;
inline constexpr int32_t kMetaPolygonFixedBytes = 16;    // before the points
inline constexpr int32_t kMetaCoordTextFixedBytes = 32;  // before the text
inline constexpr int32_t kMetaTextFixedBytes = 4;        // before the text
inline constexpr int32_t kMetaHighestKnownType = 3;
