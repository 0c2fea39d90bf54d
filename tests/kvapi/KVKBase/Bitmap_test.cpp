// Bitmap construction from formats and frame buffers, assignment, format switch and region copy.
#include "kvapi/KVKBase/Bitmap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kvapi/KVKBase/expCurve.h"
#include "kvapi/kvutils/base/JError.h"
#include "tests/support/LogCapture.h"

namespace {

using BitmapPtr = std::unique_ptr<Bitmap>;

// Turns the pointer-thrown JError into plain text and frees it. The description is copied into the
// local buffer before the delete, so the returned string does not depend on the error object. An
// empty result means that the call did not throw.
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

struct PlaneShape {
  uint32_t format, width, height;
};

// Collects the planes in index order, so a comparison with a literal list checks their number,
// order, sample format and size at once.
std::vector<PlaneShape> shapes(const Bitmap& b) {
  std::vector<PlaneShape> out;
  for (uint32_t i = 0; i < b.getPlaneCount(); ++i)
    out.push_back({b.getPlane(i)->getFormat(), b.getPlane(i)->getWidth(), b.getPlane(i)->getHeight()});
  return out;
}

// Needed by the == of std::vector, which finds it through argument-dependent lookup because
// PlaneShape lives in this same namespace.
bool operator==(const PlaneShape& a, const PlaneShape& b) {
  return a.format == b.format && a.width == b.width && a.height == b.height;
}

// The odd size 7 x 5 shows that subsampled dimensions round down: 7 / 2 = 3 columns and, for
// 4:2:0, 5 / 2 = 2 lines. Format 25 yields a bitmap without planes that still reports its format
// number.
TEST(Bitmap, FormatConstructorBuildsTheTablesPlanes) {
  const struct {
    uint32_t format;
    std::vector<PlaneShape> planes;
  } cases[] = {
      {BITMAP_YCBCR422, {{10, 7, 5}, {13, 3, 5}, {14, 3, 5}}},
      {BITMAP_YCBCR420, {{10, 7, 5}, {13, 3, 2}, {14, 3, 2}}},
      {BITMAP_RGBA_PLANAR, {{6, 7, 5}, {7, 7, 5}, {8, 7, 5}, {15, 7, 5}}},
      {BITMAP_YCBCR420_16, {{19, 7, 5}, {20, 3, 2}, {21, 3, 2}}},
      {BITMAP_RGB16_REDFIRST, {{40, 7, 5}}},
      {25, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.format);
    Bitmap b(c.format, 7, 5, 0, true);
    EXPECT_EQ(c.format, b.getFormat());
    EXPECT_TRUE(shapes(b) == c.planes);
    for (uint32_t i = 0; i < b.getPlaneCount(); ++i) EXPECT_EQ(0, b.getPlane(i)->getRow(4)[0]);
  }
  // The fourth argument is the pitch of plane 0; the last two belong to planes 1 and 2.
  Bitmap pitched(BITMAP_YCBCR422, 64, 4, 256, true, 128, 192);
  EXPECT_EQ(256u, pitched.getPlane(0)->getPitch());
  EXPECT_EQ(128u, pitched.getPlane(1)->getPitch());
  EXPECT_EQ(192u, pitched.getPlane(2)->getPitch());
  Bitmap b8(BITMAP_YUV422_B8, 64, 4, 256, false, 128, 192);
  EXPECT_EQ(128u, b8.getPlane(0)->getPitch());  // always the default pitch
  // The fifth argument is false, so the plane has its shape and pitch but no memory behind it.
  EXPECT_EQ(nullptr, b8.getPlane(0)->getData());
}

TEST(Bitmap, FrameBufferConstructors) {
  const struct {
    FrameBufferType type;
    uint32_t format, pixelFormat, pitch;
  } wraps[] = {{FRAMEBUF_565, 23, 39, 1400}, {FRAMEBUF_RGB, 0, 1, 2800},   {FRAMEBUF_BGR, 1, 0, 2800},
               {FRAMEBUF_YUY2, 5, 5, 1400},  {FRAMEBUF_RGB24, 2, 2, 2100}, {FRAMEBUF_BGR24, 3, 3, 2100},
               {FRAMEBUF_NB8, 6, 9, 700}};
  // Sized for the widest case: 700 pixels x 4 bytes x 3 lines. The constructor takes its pitch in
  // pixels and the plane reports bytes, so 700 becomes 1400, 2100 or 2800 depending on the pixel
  // size.
  std::vector<uint8_t> pixels(2800 * 3, 0x3C);
  for (const auto& w : wraps) {
    SCOPED_TRACE(w.type);
    {
      Bitmap b(pixels.data(), w.type, 640, 3, 700);
      EXPECT_EQ(w.format, b.getFormat());
      EXPECT_EQ(w.pixelFormat, b.getPlane(0)->getFormat());
      EXPECT_EQ(w.pitch, b.getPlane(0)->getPitch());
      EXPECT_EQ(pixels.data(), b.getPlane(0)->getData());
    }
    // Read after the inner scope has destroyed the bitmap: a wrapped buffer still belongs to the
    // caller and keeps its contents.
    EXPECT_EQ(0x3C, pixels[0]);
  }
  Bitmap wrapped565(pixels.data(), FRAMEBUF_565, 640, 3, 700);
  EXPECT_EQ(FRAMEBUF_NB8, wrapped565.frameBufferType());

  Bitmap owned(FRAMEBUF_BGR, 10, 2, 100, true);
  // 100 pixels of 4 bytes, the same pitch rule as for wrapped buffers.
  EXPECT_EQ(400u, owned.getPlane(0)->getPitch());
  EXPECT_EQ(FRAMEBUF_BGR, owned.frameBufferType());
  EXPECT_TRUE(owned.isFrameBufferType(FRAMEBUF_BGR));
}

// The same text must reach both the log, at level 12, and the thrown error. FRAMEBUF_565 is
// refused just when the bitmap has to allocate its own memory; wrapping existing 565 pixels works.
TEST(Bitmap, RefusedFrameBufferTypesLogCriticalAndThrow) {
  const struct {
    FrameBufferType type;
    bool wrap;
    const char* message;
  } cases[] = {{FRAMEBUF_565, false, "FRAMEBUF_565 not handled in Bitmap switch"},
               {KVCOMPRESSEDBITSTREAM, true, "KVCOMPRESSEDBITSTREAM not handled in Bitmap switch"},
               {FRAMEBUF_UNKNOWN, false, "FRAMEBUF_UNKNOWN not handled in Bitmap switch"}};
  uint8_t pixels[64] = {};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    ScopedLogCapture capture;
    const std::string text = thrownText(
        [&] { BitmapPtr b(c.wrap ? new Bitmap(pixels, c.type, 4, 4, 4) : new Bitmap(c.type, 4, 4, 0, true)); });
    EXPECT_EQ(std::string("FATAL ASSERTION FAILED !! (0): ") + c.message, text);
    const auto critical = capture->linesContaining("FATAL ASSERTION FAILED !! (0): ");
    // Stops the test before critical[0] would index an empty list.
    ASSERT_FALSE(critical.empty());
    EXPECT_EQ(12, critical[0].level);
  }
}

TEST(Bitmap, PixelSizeOfFormats) {
  const struct {
    uint32_t format, size;
  } sizes[] = {{0, 4}, {3, 3}, {5, 2}, {13, 2}, {20, 2}, {6, 1}, {12, 1}, {19, 1}, {22, 1}};
  for (const auto& s : sizes) EXPECT_EQ(s.size, Bitmap::pixelSize(s.format)) << s.format;
  ScopedLogCapture capture;
  // 23 is also the format that a wrapped FRAMEBUF_565 bitmap reports, so having a format number
  // does not guarantee that pixelSize accepts it.
  for (uint32_t format : {7u, 21u, 23u, 24u, 99u})
    EXPECT_EQ("Bitmap: Unknown format", thrownText([&] { Bitmap::pixelSize(format); })) << format;
}

TEST(Bitmap, CopiesAndAssignment) {
  Bitmap src(BITMAP_YCBCR422, 8, 4, 0, true);
  src.getPlane(0)->fill(10);
  src.getPlane(2)->fill(30);
  // true duplicates the pixels; false shares the memory of src, so the view depends on src staying
  // alive.
  Bitmap copy(src, true), view(src, false);
  EXPECT_EQ(10, copy.getPlane(0)->getRow(3)[7]);
  EXPECT_NE(src.getPlane(0)->getData(), copy.getPlane(0)->getData());
  EXPECT_EQ(src.getPlane(2)->getData(), view.getPlane(2)->getData());

  Bitmap target(BITMAP_YCBCR422, 8, 4, 0, true);
  target = src;
  EXPECT_EQ(30, target.getPlane(2)->getRow(3)[3]);

  Bitmap grey(BITMAP_NB8, 8, 4, 0, true);
  ScopedLogCapture capture;
  // Assigning across formats neither throws nor converts: it logs one warning at level 9 and the
  // target keeps its 0.
  grey = src;
  const auto warnings = capture->linesContaining("Bitmap::= Unsupported conversion from 11 to 6");
  ASSERT_EQ(1u, warnings.size());
  EXPECT_EQ(9, warnings[0].level);
  EXPECT_EQ(0, grey.getPlane(0)->getRow(0)[0]);
}

// The return value tells whether the target pointer received a new bitmap. A null target gets a
// clone, a matching one is overwritten in place with its address unchanged, and a different pitch
// alone is enough to force a new clone. The caller owns the result.
TEST(Bitmap, AssignOrCloneReusesOnlyAMatchingBitmap) {
  Bitmap src(BITMAP_NB8, 8, 4, 0, true);
  src.getPlane(0)->fill(5);
  Bitmap* target = nullptr;
  EXPECT_TRUE(Bitmap::assignOrClone(&target, src));
  Bitmap* first = target;
  src.getPlane(0)->fill(6);
  EXPECT_FALSE(Bitmap::assignOrClone(&target, src));
  EXPECT_EQ(first, target);
  EXPECT_EQ(6, target->getPlane(0)->getRow(3)[7]);
  Bitmap otherPitch(BITMAP_NB8, 8, 4, 128, true);
  otherPitch.getPlane(0)->fill(7);
  EXPECT_TRUE(Bitmap::assignOrClone(&target, otherPitch));
  EXPECT_EQ(7, target->getPlane(0)->getRow(3)[7]);
  delete target;
}

TEST(Bitmap, SwitchBetweenThe16BitYCbCrLayouts) {
  Bitmap b(BITMAP_YCBCR422_16, 704, 4, 0, true, 704, 704);
  Plane& cb = *b.getPlane(1);
  for (int y = 0; y < 4; ++y) cb.getRow(y)[0] = static_cast<uint8_t>(y + 1);
  EXPECT_EQ(13u, b.setFormat(13));
  EXPECT_EQ(13u, b.getFormat());
  EXPECT_EQ(13u, b.setFormat(15));
  EXPECT_EQ(1408u, cb.getPitch());
  EXPECT_EQ(1408u, b.getPlane(2)->getPitch());
  EXPECT_EQ(15u, b.setFormat(13));
  EXPECT_EQ(704u, cb.getPitch());
  EXPECT_EQ((std::vector<int>{1, 1, 3, 3}),
            (std::vector<int>{cb.getRow(0)[0], cb.getRow(1)[0], cb.getRow(2)[0], cb.getRow(3)[0]}));

  Bitmap grey(BITMAP_NB8, 4, 4, 0, true);
  ScopedLogCapture capture;
  EXPECT_EQ("FATAL ASSERTION FAILED !! (0): format not handled in Bitmap switch",
            thrownText([&] { grey.setFormat(15); }));
  // The failed switch must leave the old format in place.
  EXPECT_EQ(6u, grey.getFormat());
}

// The right edge is exclusive: luma columns 10 to 20 land on 5 to 15. For Cb every coordinate is
// halved and rounded down, so 10, 21 and 5 become 5, 10 and 2. Source columns 5 to 9, holding 106
// to 110, land on 2 to 6.
TEST(Bitmap, CopyRectDividesByEachPlanesSubsampling) {
  Bitmap src(BITMAP_YCBCR422, 32, 2, 0, true), dst(BITMAP_YCBCR422, 32, 2, 0, true);
  for (int x = 0; x < 32; ++x) src.getPlane(0)->getRow(0)[x] = static_cast<uint8_t>(x + 1);
  for (int x = 0; x < 16; ++x) src.getPlane(1)->getRow(0)[x] = static_cast<uint8_t>(x + 101);
  for (bool real : {false, true}) {
    SCOPED_TRACE(real);
    // Cleared in both rounds, so the floating-point overload cannot pass on pixels left by the
    // integer one.
    dst.getPlane(0)->fill(0);
    dst.getPlane(1)->fill(0);
    if (real)
      dst.copyRect(src, 10.0, 0.0, 21.0, 1.0, 5, 0);
    else
      dst.copyRect(src, 10, 0, 21, 1, 5, 0);
    const uint8_t* y = dst.getPlane(0)->getRow(0);
    const uint8_t* cb = dst.getPlane(1)->getRow(0);
    EXPECT_EQ(0, y[4]);
    EXPECT_EQ(11, y[5]);
    EXPECT_EQ(21, y[15]);
    EXPECT_EQ(0, y[16]);
    EXPECT_EQ(0, cb[1]);
    EXPECT_EQ(106, cb[2]);
    EXPECT_EQ(110, cb[6]);
    EXPECT_EQ(0, cb[7]);
  }
}

TEST(Bitmap, ExpCurvePair) {
  EXPECT_NEAR(1.0, expCurve(73.84615385), 1e-9);
  // The inverse does not return 73.846 here but the half step 74.0. That is why the loop below can
  // demand exact equality for multiples of 0.5, which a double represents without error.
  EXPECT_EQ(74.0, expCurveInverse(1.0));
  for (double v = 0.0; v <= 120.0; v += 0.5) EXPECT_EQ(v, expCurveInverse(expCurve(v))) << v;
}

}  // namespace
