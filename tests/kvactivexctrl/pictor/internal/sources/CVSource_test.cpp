// The video part's still picture: made and filled for a decoder size and presentation family,
// converted between the RGB and YUY2 families, kept when nothing relevant changes.
#include "kvactivexctrl/pictor/internal/sources/CVSource.h"

#include <gtest/gtest.h>

#include <cstring>

#include "kvactivexctrl/pictor/internal/base/YCbCrSamples.h"
#include "kvactivexctrl/pictor/internal/sources/CVSourceStandards.h"
#include "tests/kvactivexctrl/pictor/internal/sources/SourcePartFakes.h"

namespace {

using sourcetest::FakeVideo;

class PictureBufferTest : public ::testing::Test {
 protected:
  // The index counts pixels of four bytes, row after row without padding. Copying the bytes avoids
  // an unaligned read.
  uint32_t rgbAt(int i) const {
    uint32_t p;
    std::memcpy(&p, part.getPictureBuffer() + i * 4, 4);
    return p;
  }

  sourcetest::PartLog log;
  sourcetest::Script script;
  // Declared after the log and the script it points to, so it is destroyed before them.
  FakeVideo part{"udp://h:1", KV_SC_NETWORK, &log, &script};
};

TEST_F(PictureBufferTest, NewBufferIsFilledWithTheColourOfItsFamily) {
  const DWORD bbggrr = 0x00302010;  // red 0x10, green 0x20, blue 0x30
  part.preparePictureBuffer(64, 4, 1, KV_VM_GDI, bbggrr);
  ASSERT_NE(nullptr, part.getPictureBuffer());
  // The colour comes in with blue in the high byte, while the picture stores red there, so
  // 0x00302010 becomes 0x00102030. Checked are the first pixel, the end of the first row and the
  // last of 64 * 4 = 256 pixels.
  for (int i : {0, 63, 255}) EXPECT_EQ(0x00102030u, rgbAt(i));
  part.preparePictureBuffer(64, 4, 2, KV_VM_DDRAW_YUY2, bbggrr);
  const uint8_t* yuy2 = part.getPictureBuffer();
  ASSERT_NE(nullptr, yuy2);
  const uint8_t expected[4] = {rgbToY(0x10, 0x20, 0x30), rgbToCb(0x10, 0x20, 0x30), rgbToY(0x10, 0x20, 0x30),
                               rgbToCr(0x10, 0x20, 0x30)};
  // YUY2 packs two pixels into four bytes, Y Cb Y Cr, so 256 pixels make 128 pairs and 127 is the
  // last one.
  for (int pair : {0, 31, 127}) EXPECT_EQ(0, std::memcmp(expected, yuy2 + pair * 4, 4)) << pair;
  EXPECT_EQ(64, part.getPictureRowLength());
  EXPECT_EQ(4, part.getPictureHeight());
  EXPECT_EQ(2, part.getPictureDecoderSize());
  EXPECT_EQ(KV_VM_DDRAW_YUY2, part.getPictureVideoMode());
}

TEST_F(PictureBufferTest, SameFamilyKeepsThePictureAndAnotherFamilyConvertsIt) {
  part.preparePictureBuffer(64, 2, 0, KV_VM_GDI, 0);
  uint8_t* first = part.getPictureBuffer();
  const uint32_t p0 = 0x00C01040, p1 = 0x0020F080;
  std::memcpy(first, &p0, 4);
  std::memcpy(first + 4, &p1, 4);
  // White is passed as the fill colour so that a refill would show: the same pointer and the old
  // pixel prove that only the mode was changed.
  part.preparePictureBuffer(64, 2, 0, KV_VM_OVERLAY_RGB, 0x00FFFFFF);
  EXPECT_EQ(first, part.getPictureBuffer());  // same family: kept as it is
  EXPECT_EQ(p0, rgbAt(0));
  EXPECT_EQ(KV_VM_OVERLAY_RGB, part.getPictureVideoMode());

  part.preparePictureBuffer(64, 2, 0, KV_VM_OVERLAY_YUY2, 0x00FFFFFF);
  const uint8_t* yuy2 = part.getPictureBuffer();
  EXPECT_EQ(rgbToY(0xC0, 0x10, 0x40), yuy2[0]);
  EXPECT_EQ(rgbToCb(0xC0, 0x10, 0x40), yuy2[1]);
  EXPECT_EQ(rgbToY(0x20, 0xF0, 0x80), yuy2[2]);
  EXPECT_EQ(rgbToCr(0xC0, 0x10, 0x40), yuy2[3]);  // the pair takes its first pixel's chroma

  // Saved before the next call, which may replace the buffer that yuy2 points into.
  const BYTE y0 = yuy2[0], cb = yuy2[1], cr = yuy2[3];
  part.preparePictureBuffer(64, 2, 0, KV_VM_DDRAW_RGB, 0x00FFFFFF);
  // The way back doesn't restore the original pixel exactly, because the conversion rounds. The
  // expected value is therefore computed from the stored samples and not taken from p0.
  const uint32_t back =
      (uint32_t{yCrToR(y0, cb, cr)} << 16) | (uint32_t{yCbCrToG(y0, cb, cr)} << 8) | yCbToB(y0, cb, cr);
  EXPECT_EQ(back, rgbAt(0));
}

TEST_F(PictureBufferTest, AnotherDecoderSizeOrGeometryMakesAFreshBuffer) {
  part.preparePictureBuffer(64, 2, 0, KV_VM_GDI, 0);
  const uint32_t marked = 0x00ABCDEF;
  std::memcpy(part.getPictureBuffer(), &marked, 4);
  part.preparePictureBuffer(128, 4, 0, KV_VM_GDI, 0x000000FF);  // a converted copy would not fit
  EXPECT_EQ(0x00FF0000u, rgbAt(0));
  // The last pixel of the larger picture, index 511, shows that the fill covers the new size and
  // not just the old 128 pixels.
  EXPECT_EQ(0x00FF0000u, rgbAt(128 * 4 - 1));
  // Only the decoder size changes here, and that alone is enough to drop the old picture.
  part.preparePictureBuffer(128, 4, 1, KV_VM_GDI, 0x0000FF00);
  EXPECT_EQ(0x0000FF00u, rgbAt(0));
}

TEST(VideoStandards, NamesFamiliesAndLines) {
  const struct {
    const char* name;
    int32_t code;
    int32_t height;
    int32_t rate;
    int lines;
  } cases[] = {{"NTSC_M", 0x2100, 486, 5994, 525},
               {"ntsc_n", 0x1101, 486, 5994, 625},
               {"pal_bghi", 0x1206, 576, 5000, 625},
               {"Pal_M", 0x2208, 576, 5000, 525},
               {"secam", 0x130C, 576, 5000, 625}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const VideoStandard* s = findVideoStandardByName(c.name);
    ASSERT_NE(nullptr, s);
    // Both lookups must return the same table entry, not merely an equal one.
    EXPECT_EQ(s, findVideoStandard(c.code));
    EXPECT_EQ(720, s->width);
    EXPECT_EQ(c.height, s->height);
    EXPECT_EQ(c.rate, s->nominalRate);
    // The line count can't be derived from the height: ntsc_n has 486 rows but 625 lines, and
    // Pal_M has 576 rows but 525 lines.
    EXPECT_EQ(c.lines, videoStandardLines(c.code));
  }
  EXPECT_EQ(nullptr, findVideoStandard(0x1234));
  // A name has to match in full; the beginning of one is not enough. Unknown codes give null, or 0
  // lines.
  EXPECT_EQ(nullptr, findVideoStandardByName("pal"));
  EXPECT_EQ(0, videoStandardLines(0x0100));
}

}  // namespace
