// Plane geometry, ownership, filling and margins.
#include "kvapi/KVKBase/Plane.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "kvapi/KVKBase/useSimdKernels.h"
#include "tests/support/LogCapture.h"

namespace {

using PlanePtr = std::unique_ptr<Plane>;

// The caller owns the plane that allocConstruct returns, so it goes straight into a smart pointer.
// A pitch of 0 asks the plane to work out its own.
PlanePtr makePlane(uint32_t format, uint32_t width, uint32_t height, uint32_t pitch = 0) {
  return PlanePtr(Plane::allocConstruct(format, width, height, pitch));
}

// Writes a position-dependent byte into every pixel byte of rows 0 to height - 1.
void paint(Plane& p, int seed = 0) {
  // Steps of 31 per row and 7 per byte, kept modulo 256, make neighbours differ, so a copy that is
  // off by one row or column does not compare equal.
  for (uint32_t y = 0; y < p.getHeight(); ++y)
    for (uint32_t b = 0; b < p.getWidth() * p.getPixelSize(); ++b)
      p.getRow(static_cast<int>(y))[b] = static_cast<uint8_t>(y * 31 + b * 7 + seed);
}

// The pitch is (width + 32) * pixel size rounded up to a multiple of 64, leaving 16 pixels of
// margin on either side. Ten pixels of 4 bytes need 168 and get 192; 352 pixels of 2 bytes need
// exactly 768. Format 42 has pixel size 0 and therefore pitch 0.
TEST(Plane, PixelSizesAndPitchRule) {
  const struct {
    uint32_t format, width, pixelSize, pitch;
  } cases[] = {{0, 10, 4, 192}, {3, 720, 3, 2304}, {16, 352, 2, 768}, {10, 720, 1, 768}, {38, 1, 1, 64},
               {10, 0, 1, 64},  {41, 1, 4, 192},   {42, 100, 0, 0},   {17, 1, 3, 128}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.format);
    EXPECT_EQ(c.pixelSize, Plane::pixelSizeOf(c.format));
    // Only geometry is asked for, so a borrowing plane with a null data pointer is enough.
    Plane p(c.format, nullptr, c.width, 4, 0, false);
    EXPECT_EQ(c.pitch, p.getPitch());
  }
}

// Eight margin rows above and eight below are added to the height, and the sum is rounded up to a
// multiple of 32: 288 + 16 = 304 gives 320, and even height 0 gets 32.
TEST(Plane, OwnerGeometryAlignmentAndZeroedBlock) {
  const struct {
    uint32_t format, width, height, rows;
  } cases[] = {{16, 352, 288, 320}, {10, 17, 0, 32}, {3, 5, 3, 32}, {0, 33, 17, 64}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.width);
    PlanePtr p = makePlane(c.format, c.width, c.height);
    EXPECT_EQ(c.rows, p->allocatedRows());
    EXPECT_EQ(0u, p->getPitch() % 64);
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(p->getData()) % 64);
    // Pixel (0, 0) lies at least eight rows and sixteen pixels into the block; aligning it to 64
    // can push it up to 63 bytes further.
    EXPECT_GE(p->dataOffset(), ptrdiff_t{8} * p->getPitch() + 16 * p->getPixelSize());
    EXPECT_LT(p->dataOffset(), ptrdiff_t{8} * p->getPitch() + 16 * p->getPixelSize() + 64);
    for (int y = -8; y < static_cast<int>(c.height) + 8; ++y)
      ASSERT_EQ(p->getData() + ptrdiff_t{y} * p->getPitch(), p->getRow(y));
    // Starts at the outermost corner of the top left margin, so that the margins are checked for
    // zeros as well as the picture.
    const uint8_t* top = p->getRow(-8) - 16 * p->getPixelSize();
    for (size_t i = 0; i < size_t{p->getPitch()} * (c.height + 16); ++i) ASSERT_EQ(0, top[i]) << i;
  }
}

// The fill is one continuous run that begins at pixel (0, 0), so it passes over the side margins
// between rows but misses the left margin of row 0. Row y + 1's left margin begins at index pitch
// - 16 of row y, which makes pitch - 17 the last byte before it.
TEST(Plane, FillCoversRowsButNotTheMarginRowsNorRowZerosLeftMargin) {
  PlanePtr p = makePlane(10, 20, 3);
  p->fill(0x5A);
  EXPECT_EQ(0, p->getRow(0)[-1]);
  EXPECT_EQ(0, p->getRow(-1)[p->getPitch() - 17]);
  EXPECT_EQ(0x5A, p->getRow(0)[0]);
  EXPECT_EQ(0x5A, p->getRow(1)[-16]);
  EXPECT_EQ(0x5A, p->getRow(2)[p->getPitch() - 17]);
  EXPECT_EQ(0, p->getRow(3)[0]);
}

TEST(Plane, FillRectWritesEveryByteOfTheRectangleOnly) {
  const uint8_t value[4] = {0x11, 0x22, 0x33, 0x44};
  for (uint32_t format : {10u, 16u, 3u, 0u}) {
    PlanePtr p = makePlane(format, 12, 6);
    const uint32_t ps = p->getPixelSize();
    SCOPED_TRACE(ps);
    // The right and bottom limits are excluded, so equal limits in either direction describe no
    // pixels.
    p->fillRect(value, 2, 1, 2, 5);  // empty
    p->fillRect(value, 2, 1, 9, 1);  // empty
    p->fillRect(value, 2, 1, 9, 5);
    for (int y = -1; y < 7; ++y)
      for (int x = -1; x < 13; ++x) {
        const bool inside = x >= 2 && x < 9 && y >= 1 && y < 5;
        // Only the first pixel-size bytes of the value are used, in memory order. The scan goes
        // one pixel beyond the plane on each side to catch a spill into the margins.
        for (uint32_t b = 0; b < ps; ++b)
          ASSERT_EQ(inside ? value[b] : 0, p->getRow(y)[x * static_cast<int>(ps) + static_cast<int>(b)])
              << x << "," << y;
      }
  }
}

TEST(Plane, CopyConstructWithDataTakesThePitchRuleAndTheRows) {
  PlanePtr wide = makePlane(10, 40, 5, 512);
  paint(*wide);
  PlanePtr copy(Plane::copyConstruct(*wide, true));
  // A deep copy does not inherit the pitch of 512: 40 + 32 = 72 rounds up to 128.
  EXPECT_EQ(128u, copy->getPitch());
  // The 128 bytes span the copy's whole pitch: 40 painted ones, then margin bytes that are zero in
  // both planes.
  for (int y = 0; y < 5; ++y) EXPECT_EQ(0, std::memcmp(wide->getRow(y), copy->getRow(y), 128));
  // Without data the new plane merely points into the source, so it has to keep the source's pitch
  // and is usable only while the source lives.
  PlanePtr view(Plane::copyConstruct(*wide, false));
  EXPECT_EQ(512u, view->getPitch());
  EXPECT_EQ(wide->getData(), view->getData());
  EXPECT_FALSE(view->m_ownsData);
}

TEST(Plane, RegionConstructCopiesTheHalfOpenRectangleAndZeroesTheRest) {
  PlanePtr src = makePlane(10, 10, 10);
  paint(*src);
  // The new plane measures 5 - 2 + 1 = 4 by 7 - 3 + 1 = 5, but only the 3 by 4 pixels before the
  // end limits are copied. Its last column and last row therefore stay zero.
  PlanePtr region(Plane::regionConstruct(*src, 2, 3, 5, 7));
  ASSERT_EQ(4u, region->getWidth());
  ASSERT_EQ(5u, region->getHeight());
  EXPECT_EQ(src->getRow(3)[2], region->getRow(0)[0]);
  EXPECT_EQ(src->getRow(6)[4], region->getRow(3)[2]);
  EXPECT_EQ(0, region->getRow(4)[0]);
  EXPECT_EQ(0, region->getRow(0)[3]);
}

TEST(Plane, SwapDataBetweenOwnersOnly) {
  PlanePtr a = makePlane(10, 8, 4), b = makePlane(10, 8, 4);
  a->fill(1);
  b->fill(2);
  a->swapData(*b);
  EXPECT_EQ(2, a->getRow(3)[7]);
  EXPECT_EQ(1, b->getRow(3)[7]);

  std::vector<uint8_t> buffer(64 * 4, 3);
  Plane borrower(10, buffer.data(), 8, 4, 64, false);
  ScopedLogCapture capture;
  // Ownership goes with the data, so an exchange with a borrower is refused with one log line and
  // both planes keep what they had.
  a->swapData(borrower);
  EXPECT_EQ(1u, capture->linesContaining("Switching data areas is not possible").size());
  EXPECT_EQ(2, a->getRow(3)[7]);
  EXPECT_EQ(buffer.data(), borrower.getData());
}

TEST(Plane, SetDataTurnsAnOwnerIntoABorrower) {
  PlanePtr p = makePlane(10, 8, 4);
  std::vector<uint8_t> buffer(32 * 4);
  // The pitch of 64 is kept, so row 2 begins 128 bytes into the new buffer. The test compares
  // addresses only and reads nothing through them.
  p->setData(buffer.data());
  EXPECT_FALSE(p->m_ownsData);
  EXPECT_EQ(nullptr, p->m_ptrAllocatedData);
  EXPECT_EQ(buffer.data() + 2 * 64, p->getRow(2));
}

TEST(Plane, CopyFromEqualSizesOnBothPaths) {
  for (uint8_t simd : {1, 0}) {
    SCOPED_TRACE(int{simd});
    useSimdKernels = simd;
    // A row of 37 words is 74 bytes, an odd tail for wide copies. The 60 by 12 target shows that
    // the smaller source's size bounds the copy in both directions.
    PlanePtr src = makePlane(16, 37, 9), same = makePlane(16, 37, 9), wider = makePlane(16, 60, 12);
    paint(*src);
    same->copyFrom(*src);
    wider->fill(0xAB);
    wider->copyFrom(*src);
    // Put back before the checks, because a failing ASSERT returns from the test and would leave
    // later tests on the portable path.
    useSimdKernels = 1;
    for (int y = 0; y < 9; ++y) {
      EXPECT_EQ(0, std::memcmp(src->getRow(y), same->getRow(y), 74));
      EXPECT_EQ(0, std::memcmp(src->getRow(y), wider->getRow(y), 74));
      for (int b = 74; b < 120; ++b) ASSERT_EQ(0xAB, wider->getRow(y)[b]) << "pixel beyond the source width";
    }
    EXPECT_EQ(0xAB, wider->getRow(9)[0]);
  }
}

TEST(Plane, CopyFromConvertsBetweenBytesAndWords) {
  PlanePtr words = makePlane(16, 4, 1), bytes = makePlane(10, 4, 1);
  const int16_t samples[4] = {-5, 0, 200, 300};
  std::memcpy(words->getData(), samples, 8);
  // Words are clamped when narrowed to bytes: -5 becomes 0 and 300 becomes 255.
  bytes->copyFrom(*words);
  EXPECT_EQ((std::vector<uint8_t>{0, 0, 200, 255}), std::vector<uint8_t>(bytes->getData(), bytes->getData() + 4));
  // With its top bit set, 0xF0 shows that widening is unsigned; sign extension would give 0xFFF0.
  bytes->getData()[0] = 0xF0;
  PlanePtr back = makePlane(16, 4, 1);
  back->copyFrom(*bytes);
  uint16_t first;
  std::memcpy(&first, back->getData(), 2);
  EXPECT_EQ(0xF0, first);
}

TEST(Plane, CopyRegionPlacesAndConvertsTheRectangle) {
  PlanePtr src = makePlane(10, 10, 10);
  paint(*src);
  PlanePtr same = makePlane(10, 10, 10), words = makePlane(16, 10, 10);
  // The arguments are left, top, right and bottom with the ends excluded, then the destination
  // corner: a 3 by 3 block from (1, 2) goes to (6, 0).
  same->copyRegion(*src, 1, 2, 4, 5, 6, 0);
  words->copyRegion(*src, 1, 2, 4, 5, 6, 0);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 3; ++x) {
      EXPECT_EQ(src->getRow(2 + y)[1 + x], same->getRow(y)[6 + x]);
      uint16_t w;
      std::memcpy(&w, words->getRow(y) + 2 * (6 + x), 2);
      EXPECT_EQ(src->getRow(2 + y)[1 + x], w);
    }
  EXPECT_EQ(0, same->getRow(3)[6]);
  EXPECT_EQ(0, same->getRow(0)[9]);
  PlanePtr low = makePlane(10, 10, 10);
  // The words hold former byte values, so narrowing them again loses nothing.
  low->copyRegion(*words, 6, 0, 9, 3, 0, 0);
  EXPECT_EQ(src->getRow(2)[1], low->getRow(0)[0]);
}

// Source and destination rows overlap in both directions: moved down by 2, row 4 lands on row 6,
// which is itself still to be moved. The expected picture is therefore built from a separate copy,
// where no source row can be overwritten too early.
TEST(Plane, MoveRegionWithinOnePlaneBothWays) {
  for (int dy : {-2, 2}) {
    SCOPED_TRACE(dy);
    PlanePtr p = makePlane(10, 12, 12), expected = makePlane(10, 12, 12);
    paint(*p);
    PlanePtr original(Plane::copyConstruct(*p, true));
    expected->copyFrom(*p);
    expected->copyRegion(*original, 2, 4, 9, 9, 3, 4 + dy);
    p->moveRegion(*p, 2, 4, 9, 9, 3, 4 + dy);
    for (int y = 0; y < 12; ++y) ASSERT_EQ(0, std::memcmp(expected->getRow(y), p->getRow(y), 12)) << y;
  }
}

TEST(Plane, ExtendBordersReplicatesEdges) {
  for (uint32_t format : {10u, 16u}) {
    PlanePtr p = makePlane(format, 5, 3);
    const int ps = static_cast<int>(p->getPixelSize());
    paint(*p);
    p->extendBorders();
    // The range covers the full margins, eight rows and sixteen pixels each way. Clamping both
    // coordinates gives the nearest picture pixel, so each corner area repeats one corner pixel.
    for (int y = -8; y < 11; ++y) {
      const uint8_t* edgeRow = p->getRow(y < 0 ? 0 : y > 2 ? 2 : y);
      for (int x = -16; x < 21; ++x) {
        const int sx = x < 0 ? 0 : x > 4 ? 4 : x;
        for (int b = 0; b < ps; ++b) ASSERT_EQ(edgeRow[sx * ps + b], p->getRow(y)[x * ps + b]) << x << "," << y;
      }
    }
  }
}

TEST(Plane, BorderExtensionRefusals) {
  std::vector<uint8_t> buffer(64 * 4, 9);
  Plane borrower(10, buffer.data(), 8, 4, 64, false);
  PlanePtr bgr = makePlane(3, 8, 4);
  ScopedLogCapture capture;
  borrower.extendBorders();
  borrower.extendBordersSmooth();
  bgr->extendBorders();
  // The borrower is turned away by both extension calls, at level 1, and the plane with 3-byte
  // pixels by the third, at level 9. Order matters here because the lines are picked by index.
  const auto lines = capture->lines();
  ASSERT_EQ(3u, lines.size());
  EXPECT_EQ(1, lines[0].level);
  EXPECT_NE(std::string::npos, lines[0].line.find("Not owner of plane or no borders"));
  EXPECT_EQ(9, lines[2].level);
  EXPECT_NE(std::string::npos, lines[2].line.find("Pixel size too large (3)"));
  // A refusal must leave the pixels alone, both in the borrowed buffer and in the margins of the
  // refused owner.
  EXPECT_EQ(std::vector<uint8_t>(64 * 4, 9), buffer);
  EXPECT_EQ(0, bgr->getRow(-1)[0]);
}

TEST(Plane, ExtendBordersSmoothExtrapolates) {
  PlanePtr flat = makePlane(10, 6, 5);
  // The weights 6, 5, 3 and 2 add up to 16, so a flat picture has to extend to its own value.
  flat->fill(77);
  flat->extendBordersSmooth();
  for (int y = -8; y < 13; ++y)
    for (int x = -16; x < 22; ++x) ASSERT_EQ(77, flat->getRow(y)[x]) << x << "," << y;

  PlanePtr ramp = makePlane(10, 8, 4);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 8; ++x) ramp->getRow(y)[x] = static_cast<uint8_t>(100 + 16 * x);
  ramp->extendBordersSmooth();
  // Left: (6*100 + 5*116 + 3*132 + 2*148 + 8) / 16 = 117; the right side adds no rounding term.
  EXPECT_EQ(117, ramp->getRow(0)[-1]);
  // The weights run inwards from the edge sample 212: 3120 / 16 = 195.
  EXPECT_EQ((6 * 212 + 5 * 196 + 3 * 180 + 2 * 164) / 16, ramp->getRow(0)[8]);
  // All rows of the ramp are alike, so extending upwards yields the same values again, corner
  // included.
  EXPECT_EQ(ramp->getRow(0)[-1], ramp->getRow(-1)[-1]);
}

}  // namespace
