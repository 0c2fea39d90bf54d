// Bitmap zoom, reduction, halving, doubling, the interlace post filter and fixed-point transforms.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "kvapi/KVKBase/Bitmap.h"
#include "kvapi/KVKBase/ThresholdFilter.h"
#include "kvapi/kvutils/base/JError.h"
#include "tests/support/LogCapture.h"

namespace {

// Drives Bitmap's scaling, comb filtering and fixed-point conversions with synthetic planes and
// checks single samples at the edges where an off-by-one would show. Refusals come in two kinds
// here: some calls log a line and leave the target untouched, others throw a heap-allocated
// JError*. thrownText handles the second kind: it copies the description into a local buffer
// before deleting the error, and returns an empty string when nothing was thrown, so a missing
// exception fails the text comparison.
std::string thrownText(const std::function<void()>& call) {
  try {
    call();
  } catch (JError* e) {
    char text[256];
    e->describe(text, sizeof text);
    delete e;
    return text;
  }
  return "";
}

// Fills every line of every plane of b with lineValue(y).
void fillLines(Bitmap& b, const std::function<int(int)>& lineValue) {
  // Chroma planes get lineValue of their own line number, so a pattern keeps its vertical period
  // there; values outside 0 to 255 wrap in the cast to a byte.
  for (uint32_t i = 0; i < b.getPlaneCount(); ++i) {
    Plane& p = *b.getPlane(i);
    for (uint32_t y = 0; y < p.getHeight(); ++y)
      for (uint32_t x = 0; x < p.getWidth(); ++x) p.getRow(int(y))[x] = static_cast<uint8_t>(lineValue(int(y)));
  }
}

// Widened to int so that the result compares directly with lists of int literals.
std::vector<int> column(const Plane& p, uint32_t x) {
  std::vector<int> v;
  for (uint32_t y = 0; y < p.getHeight(); ++y) v.push_back(p.getRow(int(y))[x]);
  return v;
}

TEST(BitmapTransforms, ZoomPlaneByPlaneOrLogsAndLeavesOut) {
  Bitmap in(BITMAP_YCBCR422, 16, 8, 0, true), out(BITMAP_YCBCR422, 32, 4, 0, true);
  fillLines(in, [](int) { return 90; });
  Bitmap::Zoom(in, out);
  // The far corner of luma: width doubles from 16 to 32 while height halves from 8 to 4. Chroma is
  // half as wide, so its last column is 15.
  EXPECT_EQ(90, out.getPlane(0)->getRow(3)[31]);
  EXPECT_EQ(90, out.getPlane(2)->getRow(3)[15]);

  Bitmap grey(BITMAP_NB8, 32, 4, 0, true), bgr(BITMAP_BGR24, 32, 4, 0, true);
  ScopedLogCapture capture;
  Bitmap::Zoom(in, grey);
  Bitmap::Zoom(bgr, bgr);
  EXPECT_EQ(1u, capture->linesContaining("Zoom not done because 'out' PixelSize is not 1 (1)").size());
  EXPECT_EQ(1u, capture->linesContaining("Zoom not done because 'out' PixelSize is not 1 (3)").size());
  // The source holds 90 throughout, so a 0 here shows that the refused call wrote nothing to this
  // sample.
  EXPECT_EQ(0, grey.getPlane(0)->getRow(0)[0]);
}

TEST(BitmapTransforms, ZoomIntoHalvesTheChromaRectangle) {
  Bitmap in(BITMAP_YCBCR422, 400, 100, 0, true), out(BITMAP_YCBCR422, 400, 100, 0, true);
  fillLines(in, [](int) { return 60; });
  Bitmap::ZoomInto(in, out, 100, 0, 300, 50);  // factor 100 / 50 = 2
  const Plane& cb = *out.getPlane(1);
  EXPECT_EQ(0, cb.getRow(10)[49]);
  EXPECT_EQ(60, cb.getRow(10)[50]);
  EXPECT_EQ(60, cb.getRow(49)[149]);
  EXPECT_EQ(0, cb.getRow(10)[150]);
  EXPECT_EQ(0, cb.getRow(50)[100]);
  EXPECT_EQ(60, out.getPlane(0)->getRow(0)[299]);
  EXPECT_EQ(0, out.getPlane(0)->getRow(0)[300]);

  Bitmap bgrIn(BITMAP_BGR24, 8, 8, 0, true), bgrOut(BITMAP_BGR24, 4, 4, 0, true);
  bgrIn.getPlane(0)->fill(5);
  // An empty rectangle on a packed format: the input holds 5, so the 0 below means that nothing
  // was drawn there.
  Bitmap::ZoomInto(bgrIn, bgrOut, 0, 0, 0, 0);
  EXPECT_EQ(0, bgrOut.getPlane(0)->getRow(0)[0]);
}

TEST(BitmapTransforms, HalveAndDoubleChecks) {
  Bitmap in(BITMAP_YCBCR422, 720, 576, 0, true), out(BITMAP_YCBCR422, 360, 288, 0, true);
  fillLines(in, [](int) { return 70; });
  Bitmap::HalveSize(in, out, true);
  // Last chroma sample of the halved picture: 360 / 2 = 180 columns and 288 lines.
  EXPECT_EQ(70, out.getPlane(2)->getRow(287)[179]);
  Bitmap big(BITMAP_YCBCR422, 720, 576, 0, true);
  Bitmap::DoubleSize(out, big);
  EXPECT_EQ(70, big.getPlane(1)->getRow(575)[359]);

  // The output is exactly half of the input in both directions, so the input width itself is what
  // gets refused.
  Bitmap narrow(BITMAP_YCBCR422, 718, 4, 0, true), half(BITMAP_YCBCR422, 359, 2, 0, true);
  Bitmap grey(BITMAP_NB8, 720, 576, 0, true);
  ScopedLogCapture capture;
  EXPECT_EQ("Invalid input width", thrownText([&] { Bitmap::HalveSize(narrow, half, false); }));
  EXPECT_EQ("Format not supported", thrownText([&] { Bitmap::HalveSize(grey, out, false); }));
  EXPECT_EQ("Format not supported", thrownText([&] { Bitmap::DoubleSize(out, grey); }));
  // Both bitmaps are 720 x 576, so the output is not twice the input.
  EXPECT_EQ("Invalid size", thrownText([&] { Bitmap::DoubleSize(in, big); }));
}

TEST(BitmapTransforms, PostFilterRemovesCombing) {
  // Even lines 0, odd lines 255: lines 2, 4, ..., height - 2 become 255, line 0 stays.
  Bitmap comb(BITMAP_YCBCR422, 8, 8, 0, true);
  fillLines(comb, [](int y) { return y % 2 == 0 ? 0 : 255; });
  comb.PostFilter();
  EXPECT_EQ((std::vector<int>{0, 255, 255, 255, 255, 255, 255, 255}), column(*comb.getPlane(0), 5));
  EXPECT_EQ((std::vector<int>{0, 255, 255, 255, 255, 255, 255, 255}), column(*comb.getPlane(2), 3));

  Bitmap flat(BITMAP_YCBCR422, 8, 5, 0, true);
  fillLines(flat, [](int) { return 77; });
  flat.PostFilter();
  // With no difference between lines there is nothing to correct, and an odd height must not
  // disturb the last line either.
  EXPECT_EQ((std::vector<int>(5, 77)), column(*flat.getPlane(0), 0));

  Bitmap odd(BITMAP_YCBCR422, 4, 5, 0, true);  // the even last line of an odd height stays
  fillLines(odd, [](int y) { return y % 2 == 0 ? 0 : 255; });
  odd.PostFilter();
  EXPECT_EQ((std::vector<int>{0, 255, 255, 255, 0}), column(*odd.getPlane(0), 1));

  // The last two arguments give the chroma planes different pitches, 64 and 128, which the filter
  // rejects.
  Bitmap grey(BITMAP_NB8, 8, 8, 0, true), pitches(BITMAP_YCBCR422, 8, 8, 0, true, 64, 128);
  ScopedLogCapture capture;
  EXPECT_EQ("Format not supported", thrownText([&] { grey.PostFilter(); }));
  EXPECT_EQ("Invalid pitch", thrownText([&] { pitches.PostFilter(); }));
}

// The cases straddle the limit 27 x 27 = 729. Amplitude 27 gives 4 x floor(729 / 4) = 728 and
// stays, while 28 gives 4 x 196 = 784 and is corrected.
TEST(BitmapTransforms, ThresholdFilterMeasure) {
  // Alternating lines of amplitude d: S = 4 x floor(d^2 / 4), corrected only above 27^2.
  const struct {
    int amplitude;
    bool corrected;
  } cases[] = {{26, false}, {27, false}, {28, true}, {60, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.amplitude);
    std::vector<uint8_t> luma(64 * 6), chroma(64 * 6, 50);
    for (int y = 0; y < 6; ++y)
      for (int x = 0; x < 4; ++x) luma[y * 64 + x] = static_cast<uint8_t>(y % 2 == 0 ? 100 : 100 + c.amplitude);
    for (int y = 1; y < 6; y += 2) chroma[y * 64] = 60;
    // Cb and Cr share one buffer: Cr starts 32 bytes into each 64-byte row, so both use the same
    // pitch.
    sse2ThresholdFilter(luma.data(), 64, chroma.data(), chroma.data() + 32, 64, 4, 6, 27, 25);
    EXPECT_EQ(c.corrected ? 100 + c.amplitude : 100, luma[2 * 64 + 1]);
    // Chroma differs by 10 between lines in every case, yet it changes just where luma was
    // corrected.
    EXPECT_EQ(c.corrected ? 60 : 50, chroma[2 * 64]);
  }
  // A smooth vertical ramp is no comb: the measure is negative.
  std::vector<uint8_t> ramp(16 * 5), chroma(16 * 5);
  for (int y = 0; y < 5; ++y) ramp[y * 16] = static_cast<uint8_t>(40 * y);
  sse2ThresholdFilter(ramp.data(), 16, chroma.data(), chroma.data() + 8, 16, 1, 5, 27, 25);
  EXPECT_EQ(80, ramp[2 * 16]);
}

TEST(BitmapTransforms, FixedPointRoundTrip) {
  Bitmap bytes(BITMAP_YCBCR422, 24, 3, 0, true), fixed(BITMAP_YCBCR422_16, 24, 3, 0, true);
  Bitmap back(BITMAP_YCBCR422, 24, 3, 0, true), sum(BITMAP_YCBCR422, 24, 3, 0, true);
  Bitmap zero(BITMAP_YCBCR422, 24, 3, 0, true), diff(BITMAP_YCBCR422_16, 24, 3, 0, true);
  // The largest value is 23 x 11 = 253 in luma, so no sample wraps and the round trips can be
  // compared exactly.
  for (uint32_t i = 0; i < 3; ++i)
    for (uint32_t x = 0; x < bytes.getPlane(i)->getWidth(); ++x) bytes.getPlane(i)->getRow(1)[x] = uint8_t(x * 11 + i);
  fixed.SetFixed16(bytes);
  back.SetFromFixed16(fixed);
  // Despite its name, this bitmap holds 128 in all three planes. It is the reference subtracted
  // first and added back afterwards, so it has to be filled before SetDifference16 and stay
  // unchanged until SetSumFixed16.
  zero.getPlane(0)->fill(128);
  zero.getPlane(1)->fill(128);
  zero.getPlane(2)->fill(128);
  diff.SetDifference16(bytes, zero);
  sum.SetSumFixed16(zero, diff);
  for (uint32_t i = 0; i < 3; ++i) {
    const uint32_t w = bytes.getPlane(i)->getWidth();
    EXPECT_EQ(std::vector<uint8_t>(bytes.getPlane(i)->getRow(1), bytes.getPlane(i)->getRow(1) + w),
              std::vector<uint8_t>(back.getPlane(i)->getRow(1), back.getPlane(i)->getRow(1) + w));
    EXPECT_EQ(std::vector<uint8_t>(bytes.getPlane(i)->getRow(1), bytes.getPlane(i)->getRow(1) + w),
              std::vector<uint8_t>(sum.getPlane(i)->getRow(1), sum.getPlane(i)->getRow(1) + w));
  }
}

}  // namespace
