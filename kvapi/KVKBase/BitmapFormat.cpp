// BitmapFormat.cpp - the plane table of the bitmap formats.
#include "kvapi/KVKBase/BitmapFormat.h"

namespace {

// Builds at compile time a constant table that tells, for each bitmap format, which planes it has.
// Small helpers describe a plane at full or reduced size, larger ones combine these into common
// layouts, and kLayouts lists the results in the order of the format numbers. bitmapFormatLayout
// only indexes that table, so a lookup computes and allocates nothing.
constexpr BitmapPlaneLayout full(uint32_t pf, int pitch) { return {pf, false, false, pitch}; }
constexpr BitmapPlaneLayout halfW(uint32_t pf, int pitch) { return {pf, true, false, pitch}; }
constexpr BitmapPlaneLayout halfWH(uint32_t pf, int pitch) { return {pf, true, true, pitch}; }

// The other three plane entries stay zero-initialised, so planeCount must be respected when
// reading them.
constexpr BitmapFormatLayout one(uint32_t pf) { return {1, {full(pf, 0)}}; }
// Each plane takes its own pitch argument, in plane order.
constexpr BitmapFormatLayout three(uint32_t a, uint32_t b, uint32_t c) {
  return {3, {full(a, 0), full(b, 1), full(c, 2)}};
}
// Chroma keeps the full height and loses half its width, as 4:2:2 requires.
constexpr BitmapFormatLayout chroma422(uint32_t y, uint32_t cb, uint32_t cr) {
  return {3, {full(y, 0), halfW(cb, 1), halfW(cr, 2)}};
}
// Differs from chroma422 only in halving the chroma height as well. Formats 11 and 12 use the same
// pixel formats 10, 13 and 14 and are told apart by this alone.
constexpr BitmapFormatLayout chroma420(uint32_t y, uint32_t cb, uint32_t cr) {
  return {3, {full(y, 0), halfWH(cb, 1), halfWH(cr, 2)}};
}

// The position in the array is the format number, so a row inserted or moved shifts the meaning of
// those after it. The planar RGB rows give pitch argument 0 to each plane, so one pitch serves
// them all, while the -1 row ignores the pitch arguments.
constexpr BitmapFormatLayout kLayouts[] = {
    one(1),                                                  // BITMAP_RGB32
    one(0),                                                  // BITMAP_BGR32
    one(2),                                                  // BITMAP_RGB24
    one(3),                                                  // BITMAP_BGR24
    one(4),                                                  // BITMAP_PACKED16
    one(5),                                                  // BITMAP_YUY2
    one(9),                                                  // BITMAP_NB8
    one(22),                                                 // BITMAP_NB16
    {4, {full(6, 0), full(7, 0), full(8, 0), full(15, 0)}},  // BITMAP_RGBA_PLANAR
    {3, {full(6, 0), full(7, 0), full(8, 0)}},               // BITMAP_RGB_PLANAR
    chroma422(10, 11, 12),                                   // BITMAP_YUV422_PLANAR
    chroma422(10, 13, 14),                                   // BITMAP_YCBCR422
    chroma420(10, 13, 14),                                   // BITMAP_YCBCR420
    chroma422(19, 20, 21),                                   // BITMAP_YCBCR422_16
    chroma422(22, 23, 24),                                   // BITMAP_YUV422_16
    chroma420(19, 20, 21),                                   // BITMAP_YCBCR420_16
    three(25, 26, 27),                                       // BITMAP_PLANES3_A
    three(28, 29, 30),                                       // BITMAP_PLANES3_B
    three(31, 32, 33),                                       // BITMAP_PLANES3_C
    three(34, 35, 36),                                       // BITMAP_PLANES3_D
    chroma422(37, 37, 37),                                   // BITMAP_YUV422_W16
    one(37),                                                 // BITMAP_W16
    {3, {full(38, -1), halfW(38, -1), halfW(38, -1)}},       // BITMAP_YUV422_B8
    one(39),                                                 // BITMAP_RGB16
    one(40),                                                 // BITMAP_RGB16_REDFIRST
};

constexpr BitmapFormatLayout kNoPlanes = {0, {}};

}  // namespace

// The reference points to constant static data, so it stays valid and must not be freed. Format 24
// gets the last row; 25 and larger numbers fall back to kNoPlanes, whose planeCount of 0 makes a
// loop over the planes do nothing.
const BitmapFormatLayout& bitmapFormatLayout(uint32_t format) {
  return format < sizeof(kLayouts) / sizeof(kLayouts[0]) ? kLayouts[format] : kNoPlanes;
}
