// SubbandLayout.cpp - level sizes and the block table of a frame.
#include "kvapi/kvcodec/SubbandLayout.h"

namespace {

// A level size named in the block table: 'W', 'w', 'H' or 'h' with its level, or '0'.
struct SizeRef {
  char name;
  // Index into the matching array of LevelSizes, not range-checked: 0..6 for 'W' and 'w', 0..4 for
  // 'H' and 'h'.
  int8_t level;
};

int32_t sizeOf(const LevelSizes& s, SizeRef ref) {
  switch (ref.name) {
    case 'W': return s.W[ref.level];
    case 'w': return s.w[ref.level];
    case 'H': return s.H[ref.level];
    case 'h': return s.h[ref.level];
    default: return 0;
  }
}

struct BlockRow {
  int8_t plane;
  SizeRef x, y, width, height;
  int8_t place;
  // Unsigned because the table's values all have the top bit set; an int8_t would turn them
  // negative when packedBlockKind widens them.
  uint8_t kind;
};

constexpr SizeRef k0{'0', 0};
constexpr SizeRef W(int k) { return {'W', static_cast<int8_t>(k)}; }
constexpr SizeRef w(int k) { return {'w', static_cast<int8_t>(k)}; }
constexpr SizeRef H(int k) { return {'H', static_cast<int8_t>(k)}; }
constexpr SizeRef h(int k) { return {'h', static_cast<int8_t>(k)}; }

constexpr int8_t kY = 1, kCb = 2, kCr = 3;

// Row n describes block n, so the row order is the block order of a frame and must not be sorted.
// A high band starts where its low band ends: for a width of 720, luma LL is W5 = 23 wide at x = 0
// and luma HL 5 is w5 = 22 wide at x = 23, together W4 = 45. Chroma rows use a width index one
// higher than luma at the same level, as their planes start at W1. The places cover 0..41 once
// each as 3 x group + plane - 1: luma LH 2 is 3 x 3 + 0 = 9.
constexpr BlockRow kBlockTable[kFrameBlockCount] = {
    {kY, W(2), k0, w(2), H(1), 6, 0x84},      // 0  HL 2
    {kY, k0, H(1), W(2), h(1), 9, 0x84},      // 1  LH 2
    {kCr, k0, H(2), W(4), h(2), 20, 0x83},    // 2  LH 3
    {kCb, W(5), H(3), w(5), h(3), 22, 0x83},  // 3  HH 4
    {kCb, k0, H(2), W(4), h(2), 19, 0x83},    // 4  LH 3
    {kCr, W(5), H(3), w(5), h(3), 23, 0x83},  // 5  HH 4
    {kCr, W(4), k0, w(4), H(2), 17, 0x83},    // 6  HL 3
    {kCb, W(5), k0, w(5), H(3), 25, 0x83},    // 7  HL 4
    {kCb, W(4), k0, w(4), H(2), 16, 0x83},    // 8  HL 3
    {kCr, W(5), k0, w(5), H(3), 26, 0x83},    // 9  HL 4
    {kCr, W(4), H(2), w(4), h(2), 14, 0x83},  // 10 HH 3
    {kCb, k0, H(3), W(5), h(3), 28, 0x83},    // 11 LH 4
    {kCb, W(4), H(2), w(4), h(2), 13, 0x83},  // 12 HH 3
    {kCr, k0, H(3), W(5), h(3), 29, 0x83},    // 13 LH 4
    {kCr, k0, H(1), W(3), h(1), 11, 0x83},    // 14 LH 2
    {kCb, W(6), H(4), w(6), h(4), 31, 0x81},  // 15 HH 5
    {kCb, k0, H(1), W(3), h(1), 10, 0x83},    // 16 LH 2
    {kCr, W(6), H(4), w(6), h(4), 32, 0x81},  // 17 HH 5
    {kCr, W(3), k0, w(3), H(1), 8, 0x83},     // 18 HL 2
    {kCb, W(6), k0, w(6), H(4), 34, 0x81},    // 19 HL 5
    {kCb, W(3), k0, w(3), H(1), 7, 0x83},     // 20 HL 2
    {kCr, W(6), k0, w(6), H(4), 35, 0x81},    // 21 HL 5
    {kCr, W(3), H(1), w(3), h(1), 5, 0x83},   // 22 HH 2
    {kCb, k0, H(4), W(6), h(4), 37, 0x81},    // 23 LH 5
    {kCb, W(3), H(1), w(3), h(1), 4, 0x83},   // 24 HH 2
    {kCr, k0, H(4), W(6), h(4), 38, 0x81},    // 25 LH 5
    {kCr, W(2), k0, w(2), H(0), 2, 0x83},     // 26 H 1
    {kCb, k0, k0, W(6), H(4), 40, 0x81},      // 27 LL
    {kCb, W(2), k0, w(2), H(0), 1, 0x83},     // 28 H 1
    {kCr, k0, k0, W(6), H(4), 41, 0x81},      // 29 LL
    {kY, W(1), k0, w(1), H(0), 0, 0x84},      // 30 H 1
    {kY, k0, k0, W(5), H(4), 39, 0x82},       // 31 LL
    {kY, W(3), H(2), w(3), h(2), 12, 0x84},   // 32 HH 3
    {kY, k0, H(4), W(5), h(4), 36, 0x82},     // 33 LH 5
    {kY, W(3), k0, w(3), H(2), 15, 0x84},     // 34 HL 3
    {kY, W(5), k0, w(5), H(4), 33, 0x82},     // 35 HL 5
    {kY, k0, H(2), W(3), h(2), 18, 0x84},     // 36 LH 3
    {kY, W(5), H(4), w(5), h(4), 30, 0x82},   // 37 HH 5
    {kY, W(4), H(3), w(4), h(3), 21, 0x82},   // 38 HH 4
    {kY, k0, H(3), W(4), h(3), 27, 0x82},     // 39 LH 4
    {kY, W(4), k0, w(4), H(3), 24, 0x82},     // 40 HL 4
    {kY, W(2), H(1), w(2), h(1), 3, 0x84},    // 41 HH 2
};

}  // namespace

LevelSizes computeLevelSizes(int32_t width, int32_t height) {
  LevelSizes s{};
  s.W[0] = width;
  for (int k = 1; k <= 6; ++k) {
    // The low part takes the odd sample, so W[k] + w[k] == W[k - 1] holds: 45 splits into 23 and
    // 22.
    s.W[k] = (s.W[k - 1] + 1) / 2;
    s.w[k] = s.W[k - 1] - s.W[k];
  }
  // Integer division drops the last line of an odd picture height. Four halvings are enough for
  // five levels because the level-1 split is horizontal only and keeps all H0 lines.
  s.H[0] = height / 2;
  for (int k = 1; k <= 4; ++k) {
    s.H[k] = (s.H[k - 1] + 1) / 2;
    s.h[k] = s.H[k - 1] - s.H[k];
  }
  return s;
}

// Leaves pitch and coefficients as they are, so a descriptor that already has a buffer keeps it.
void layoutSubbands(const LevelSizes& sizes, SubbandDescriptor (&subbands)[kFrameBlockCount]) {
  for (int n = 0; n < kFrameBlockCount; ++n) {
    const BlockRow& row = kBlockTable[n];
    SubbandDescriptor& d = subbands[n];
    d.plane = row.plane;
    d.x = sizeOf(sizes, row.x);
    d.y = sizeOf(sizes, row.y);
    d.width = sizeOf(sizes, row.width);
    d.height = sizeOf(sizes, row.height);
    d.place = row.place;
  }
}

// Like the two lookups below, this indexes the table without a range check; block must be 0..41.
uint32_t packedBlockKind(int block) { return kBlockTable[block].kind; }
int32_t blockPlane(int block) { return kBlockTable[block].plane; }
int32_t blockPlace(int block) { return kBlockTable[block].place; }
