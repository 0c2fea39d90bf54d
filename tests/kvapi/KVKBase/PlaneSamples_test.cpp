// Sample operations on planes: averages, blends, fixed point, arithmetic, masks and filters, on
// the kernel path and on the portable loops.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "kvapi/KVKBase/Plane.h"
#include "kvapi/KVKBase/useSimdKernels.h"

namespace {

using PlanePtr = std::unique_ptr<Plane>;

// The destructor puts the flag back to 1 whatever it held before, so switches must not be nested.
// Because the reset sits in a destructor, it also happens when a failed ASSERT leaves the scope
// early. Tests without a switch rely on finding the flag at 1.
class SimdSwitch {
 public:
  explicit SimdSwitch(bool on) { useSimdKernels = on ? 1 : 0; }
  ~SimdSwitch() { useSimdKernels = 1; }
};

// Format 10 stores one byte per pixel, and pitch 0 lets the plane work out its own row distance.
PlanePtr bytes(uint32_t w, uint32_t h, uint8_t value = 0) {
  PlanePtr p(Plane::allocConstruct(10, w, h, 0));
  p->fill(value);
  return p;
}

// Format 16 stores two bytes per pixel. Only row 0 takes the given samples; everything else keeps
// the zeros of a fresh allocation. The list must fit in one row, since nothing here checks its
// length.
PlanePtr words(uint32_t w, uint32_t h, const std::vector<int16_t>& row0 = {}) {
  PlanePtr p(Plane::allocConstruct(16, w, h, 0));
  if (!row0.empty()) std::memcpy(p->getRow(0), row0.data(), 2 * row0.size());
  return p;
}

std::vector<int> row0Bytes(const Plane& p, int n) { return std::vector<int>(p.getRow(0), p.getRow(0) + n); }

// Copied out as bytes rather than read through a cast pointer, then widened to int so that
// expectations can be plain int lists.
std::vector<int> row0Words(const Plane& p, int n) {
  std::vector<int16_t> v(n);
  std::memcpy(v.data(), p.getRow(0), 2 * n);
  return std::vector<int>(v.begin(), v.end());
}

TEST(PlaneSamples, RunningAveragePortableLoop) {
  SimdSwitch portable(false);
  PlanePtr avg = bytes(4, 1, 40), age = bytes(4, 1), input = bytes(4, 1);
  const uint8_t in[4] = {7, 255, 100, 41};
  std::memcpy(input->getRow(0), in, 4);
  avg->runningAverage(*input, *age, 0, 0, 4, 1, 0, 0);
  // The old average of 40 leaves no trace at age 0. The odd inputs 7 and 41 come out one higher,
  // while 100 and 255 stay as they are.
  EXPECT_EQ((std::vector<int>{8, 255, 100, 42}), row0Bytes(*avg, 4));  // age 0 takes the input
  EXPECT_EQ((std::vector<int>{2, 2, 2, 2}), row0Bytes(*age, 4));
  // The first call took the age to 2; twenty more are enough to reach the ceiling of 32, where it
  // stays.
  for (int i = 0; i < 20; ++i) avg->runningAverage(*input, *age, 0, 0, 4, 1, 0, 0);
  EXPECT_EQ((std::vector<int>{32, 32, 32, 32}), row0Bytes(*age, 4));
  // An age already above the ceiling is neither raised nor pulled back to 32.
  age->getRow(0)[0] = 33;
  avg->runningAverage(*input, *age, 0, 0, 1, 1, 0, 0);
  EXPECT_EQ(33, age->getRow(0)[0]);
}

TEST(PlaneSamples, RunningAverageKernelPlacesTheArea) {
  PlanePtr avg = bytes(8, 4, 0), age = bytes(8, 4), input = bytes(8, 4, 0);
  input->getRow(2)[3] = 200;
  // The source area is columns 3 to 4 and rows 2 to 3, ends excluded, so a single pixel, and it
  // lands at column 5 of row 1. The age plane is addressed by the destination position, not the
  // source one. Here the age goes up to 1, where the portable loop above went to 2.
  avg->runningAverage(*input, *age, 3, 2, 4, 3, 5, 1);
  EXPECT_EQ(200, avg->getRow(1)[5]);
  EXPECT_EQ(1, age->getRow(1)[5]);
  EXPECT_EQ(0, age->getRow(1)[4]);
}

TEST(PlaneSamples, BlendTruncatesOnTheLoopAndRoundsOnTheKernel) {
  for (bool simd : {false, true}) {
    SCOPED_TRACE(simd);
    SimdSwitch path(simd);
    PlanePtr a = bytes(16, 2, 10), b = bytes(16, 2, 21);
    a->blend(*b, 1, 1);
    // Equal weights give (10 + 21) / 2 = 15.5, which the loop cuts to 15 and the kernel rounds to
    // 16. The last pixel of the last row is checked, so the whole plane must have been covered.
    EXPECT_EQ(simd ? 16 : 15, a->getRow(1)[15]);
    // The first weight belongs to the plane itself and the second to the other one, so weights 3
    // and 0 must leave the earlier result alone.
    a->blend(*b, 3, 0);
    EXPECT_EQ(simd ? 16 : 15, a->getRow(1)[15]);
  }
}

TEST(PlaneSamples, FixedPointConversionsOnBothPaths) {
  for (bool simd : {false, true}) {
    SCOPED_TRACE(simd);
    SimdSwitch path(simd);
    PlanePtr fixed = words(3, 1, {0, -2048, 2032}), out = bytes(3, 1);
    // One grey level is 16 fixed-point steps and zero stands for level 128: -2048 / 16 + 128 = 0
    // and 2032 / 16 + 128 = 255, the two ends of the byte range.
    out->setFromFixed16(*fixed);
    EXPECT_EQ((std::vector<int>{128, 0, 255}), row0Bytes(*out, 3));

    PlanePtr a = bytes(3, 1), d = words(3, 1, {0, 8, -1000});
    const uint8_t av[3] = {100, 100, 30};
    std::memcpy(a->getRow(0), av, 3);
    // The signed term is divided by 16 with rounding before it is added: 8 / 16 lifts 100 to 101,
    // and 30 - 62.5 clamps to 0.
    out->setSumFixed16(*a, *d);
    EXPECT_EQ((std::vector<int>{100, 101, 0}), row0Bytes(*out, 3));

    PlanePtr b = bytes(3, 1, 101), diff = words(3, 1), centred = words(3, 1);
    // Differences are scaled by 16 without an offset: (30 - 101) * 16 = -1136. The call after it
    // subtracts 128 instead of a second plane: (30 - 128) * 16 = -1568.
    diff->setDifference16(*a, *b);
    EXPECT_EQ((std::vector<int>{-16, -16, -1136}), row0Words(*diff, 3));
    centred->setFixed16(*a);
    EXPECT_EQ((std::vector<int>{-448, -448, -1568}), row0Words(*centred, 3));
  }
}

TEST(PlaneSamples, LowBytesOutAndBack) {
  PlanePtr packed = words(4, 1, {0x1122, 0x3344, 0x5566, 0x7788}), low = bytes(4, 1);
  Plane::extractLowBytes(*packed, *low);
  EXPECT_EQ((std::vector<int>{0x22, 0x44, 0x66, 0x88}), row0Bytes(*low, 4));
  low->getRow(0)[1] = 0x99;
  // Only the low half of each word is replaced, so 0x3344 keeps its 0x33 and becomes 0x3399.
  Plane::insertLowBytes(*low, *packed);
  EXPECT_EQ(0x3399, row0Words(*packed, 2)[1]);
}

TEST(PlaneSamples, SixteenBitOperations) {
  // The lambdas capture nothing, which is what lets them convert to plain function pointers. The
  // rows pin down how negatives round: scaling by 8192 halves, yet -100 gives -49 and -1 gives 0,
  // while dequantizing by 16 keeps 1 and 3 but turns -1 into -2. Adding a constant wraps, so 32767
  // + 2 is -32767.
  const struct {
    const char* name;
    void (*op)(Plane&);
    std::vector<int16_t> in;
    std::vector<int> out;
  } cases[] = {
      {"scale16", [](Plane& p) { p.scale16(8192); }, {100, -100, -1, 3}, {50, -49, 0, 1}},
      {"dequantize16", [](Plane& p) { p.dequantize16(16); }, {1, -1, 3, 0}, {1, -2, 3, 0}},
      {"addConstant16", [](Plane& p) { p.addConstant16(2); }, {32767, -3, 0, 5}, {-32767, -1, 2, 7}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PlanePtr p = words(4, 1, c.in);
    c.op(*p);
    EXPECT_EQ(c.out, row0Words(*p, 4));
  }
}

// Byte planes store half the difference around 128 so that it fits in a byte: (10 - 20) / 2 + 128
// = 123, and 133 with the operands reversed. Each operation overwrites its own plane, hence the
// deep copies of the shared operand.
TEST(PlaneSamples, ArithmeticWithAnotherPlane) {
  PlanePtr ten = bytes(8, 2, 10), twenty = bytes(8, 2, 20);
  PlanePtr s(Plane::copyConstruct(*ten, true));
  s->subtract(*twenty);
  EXPECT_EQ(123, s->getRow(1)[7]);
  PlanePtr r(Plane::copyConstruct(*ten, true));
  r->reverseSubtract(*twenty);
  EXPECT_EQ(133, r->getRow(1)[7]);
  PlanePtr same(Plane::copyConstruct(*ten, true));
  same->subtract(*ten);
  EXPECT_EQ(128, same->getRow(0)[-1 + 64]);  // margin bytes between rows are walked too
  // add undoes subtract, an odd difference coming back one step nearer the second operand.
  PlanePtr odd = bytes(8, 2, 21), back(Plane::copyConstruct(*ten, true)), d(Plane::copyConstruct(*odd, true));
  // 21 - 10 = 11 halves to 5 and is stored as 133; adding it back gives 10 + 2 * 5 = 20, not 21.
  d->subtract(*ten);
  back->add(*d);
  EXPECT_EQ(20, back->getRow(0)[0]);
  // Byte addition wraps: 20 + 250 - 256 = 14.
  back->addConstant8(250);
  EXPECT_EQ(14, back->getRow(1)[3]);

  PlanePtr w1 = words(2, 1, {100, -32768}), w2 = words(2, 1, {300, 1});
  // Words are subtracted in full, with no halving and no offset, and wrap at 16 bits: -32768 - 1
  // becomes 32767. That is why the add below restores the first operand exactly.
  w1->subtract(*w2);
  EXPECT_EQ((std::vector<int>{-200, 32767}), row0Words(*w1, 2));
  w1->add(*w2);
  EXPECT_EQ((std::vector<int>{100, -32768}), row0Words(*w1, 2));
  w1->reverseSubtract(*w2);
  EXPECT_EQ((std::vector<int>{200, -32767}), row0Words(*w1, 2));
}

TEST(PlaneSamples, DoubleAndAddSaturatesOnTheKernelOnly) {
  for (bool simd : {false, true}) {
    SCOPED_TRACE(simd);
    SimdSwitch path(simd);
    PlanePtr self = bytes(16, 1, 200), other = bytes(16, 1, 200);
    self->doubleAndAdd(*other);
    // The loop keeps the low byte of 600, which is 88, whereas the kernel stops at 255.
    EXPECT_EQ(simd ? 255 : (400 + 200) % 256, self->getRow(0)[9]);
  }
}

TEST(PlaneSamples, SetPlusConstantByPixelSizes) {
  PlanePtr b = bytes(2, 1, 250), w = words(2, 1, {0x01F0, -1});
  PlanePtr bb = bytes(2, 1), ww = words(2, 1), wb = bytes(2, 1), bw = words(2, 1);
  // The destination's pixel size decides what survives: 250 + 10 = 260 is cut to 4 in a byte but
  // kept in a word. From words to bytes the sum is cut, not clamped, so 0x01F0 + 16 = 0x0200
  // stores 0.
  bb->setPlusConstant(*b, 10);
  ww->setPlusConstant(*w, 1);
  wb->setPlusConstant(*w, 16);
  bw->setPlusConstant(*b, 10);
  EXPECT_EQ((std::vector<int>{4, 4}), row0Bytes(*bb, 2));
  EXPECT_EQ((std::vector<int>{0x01F1, 0}), row0Words(*ww, 2));
  EXPECT_EQ((std::vector<int>{0, 15}), row0Bytes(*wb, 2));
  EXPECT_EQ((std::vector<int>{260, 260}), row0Words(*bw, 2));
}

TEST(PlaneSamples, MaskSelection) {
  PlanePtr p = bytes(4, 1), mask = bytes(4, 1);
  const uint8_t pv[4] = {5, 5, 6, 5}, mv[4] = {1, 0, 1, 1};
  std::memcpy(p->getRow(0), pv, 4);
  std::memcpy(mask->getRow(0), mv, 4);
  // A pixel survives only if it equals 5 and its mask equals 1; otherwise it becomes 9. Pixel 1
  // fails on the mask and pixel 2 on the value.
  p->maskSelect8(*mask, 9, 5, 1);
  EXPECT_EQ((std::vector<int>{5, 9, 9, 5}), row0Bytes(*p, 4));
  PlanePtr w = words(3, 1, {-7, -7, 3}), wm = words(3, 1, {2, 3, 2});
  w->maskSelect16(*wm, 100, -7, 2);
  EXPECT_EQ((std::vector<int>{-7, 100, 100}), row0Words(*w, 3));
}

TEST(PlaneSamples, ErodeAndDilateInnerSamplesOnly) {
  // The value 77 occurs nowhere in the source, so finding it afterwards proves that the outer ring
  // was not written.
  PlanePtr src = bytes(5, 4, 50), lo = bytes(5, 4, 77), hi = bytes(5, 4, 77);
  src->getRow(1)[1] = 10;
  src->getRow(2)[3] = 90;
  Plane::erode3x3(*src, *lo);
  Plane::dilate3x3(*src, *hi);
  EXPECT_EQ((std::vector<int>{77, 10, 10, 50, 77}), std::vector<int>(lo->getRow(1), lo->getRow(1) + 5));
  EXPECT_EQ((std::vector<int>{77, 10, 10, 50, 77}), std::vector<int>(lo->getRow(2), lo->getRow(2) + 5));
  EXPECT_EQ((std::vector<int>{77, 50, 90, 90, 77}), std::vector<int>(hi->getRow(1), hi->getRow(1) + 5));
  EXPECT_EQ(77, lo->getRow(0)[2]);
  EXPECT_EQ(77, hi->getRow(3)[2]);
  // Two columns leave no inner sample, so the call writes nothing and the 10 from the earlier
  // erosion remains.
  PlanePtr thin = bytes(2, 9, 1);
  Plane::erode3x3(*thin, *lo);
  EXPECT_EQ(10, lo->getRow(1)[1]);
}

TEST(PlaneSamples, StampPictureIsPlacedAgainstTheEdges) {
  PlanePtr p = bytes(100, 50, 1);
  // The shift to (40, 7) brings the stamp's far corner exactly to the plane's last column and row,
  // 99 and 49. The first altered pixel, at (46, 11), lies a little inside the stamp's own corner.
  p->stampPicture(90, 45);  // moved to (40, 7)
  int changed = 0, minX = 1000, minY = 1000, maxX = -1, maxY = -1;
  for (int y = 0; y < 50; ++y)
    for (int x = 0; x < 100; ++x)
      if (p->getRow(y)[x] != 1) {
        ++changed;
        minX = std::min(minX, x), maxX = std::max(maxX, x), minY = std::min(minY, y), maxY = std::max(maxY, y);
      }
  EXPECT_GT(changed, 0);
  EXPECT_EQ(46, minX);
  EXPECT_EQ(99, maxX);
  EXPECT_EQ(11, minY);
  EXPECT_EQ(49, maxY);
  int16_t samples[5] = {};
  Plane::fillSamples16(samples + 1, -3, 3);
  // A count of 0 writes nothing, so the first sample stays 0.
  Plane::fillSamples16(samples, 9, 0);
  EXPECT_EQ((std::vector<int16_t>{0, -3, -3, -3, 0}), std::vector<int16_t>(samples, samples + 5));
}

}  // namespace
