// FloatsDecoder_test.cpp - floating-point reconstruction at every scale and output type, parsing
// into the component planes, text control and the refusal to encode.
#include "kvapi/kvcodec/FloatsDecoder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "kvapi/KVKBase/FrameBufferType.h"
#include "kvapi/kvcodec/MMXDecoder_zest.h"
#include "tests/support/FrameFixture.h"

namespace {

// Exercises FloatsDecoder from two ends. Some tests use FloatRig to set subband coefficients by
// hand, call reconstruct() and look at the pixels and the guard bytes around them. Others start
// from a packed frame, made by the fixture or encoded by MMXDecoder_zest, and compare the planes
// or pixels with those of a second decoder. Text control and packFrame() are tested on decoders
// that have no output picture at all.
constexpr int32_t kWidth = 176, kHeight = 144;  // field 176 x 72
// Indices into decoder.subbands of the bands that carry the flat level of luma, Cb and Cr.
constexpr int kLumaLL = 31, kCbLL = 27, kCrLL = 29;
constexpr uint8_t kGuard = 0xA5;

// A decoder at `scale` writing into a guarded picture with 3 spare pixels per line and 2 spare lines.
struct FloatRig {
  // The buffer takes 4 bytes per pixel whatever the type, so it is large enough for the 2-byte
  // types too. pixelBytes decides only how the rig addresses it.
  FloatRig(int32_t scale, uint32_t type)
      : pitch(kWidth + 3),
        pixelBytes(type == FRAMEBUF_RGB || type == FRAMEBUF_BGR ? 4 : 2),
        picture(static_cast<size_t>(pitch) * (kHeight / 2 + 2) * 4, kGuard),
        decoder(kWidth, kHeight, scale, type, picture.data(), pitch, nullptr, 3, nullptr, "") {}

  // Every coefficient 0, then the LL bands constant.
  void flatPicture(int16_t y, int16_t cb, int16_t cr) {
    // Clearing comes first because it covers the LL bands as well; in the other order the three
    // levels would be lost.
    for (SubbandDescriptor& d : decoder.subbands) fill(d, 0);
    fill(decoder.subbands[kLumaLL], y);
    fill(decoder.subbands[kCbLL], cb);
    fill(decoder.subbands[kCrLL], cr);
  }
  // Lines are d.pitch coefficients apart, not d.width, because a band shares its component plane
  // with other bands. Writing only d.width per line leaves those neighbours alone.
  static void fill(const SubbandDescriptor& d, int16_t v) {
    for (int32_t r = 0; r < d.height; ++r)
      for (int32_t x = 0; x < d.width; ++x) d.coefficients[static_cast<int64_t>(r) * d.pitch + x] = v;
  }
  // The pitch counts pixels, so the scaling to bytes comes last: pixel (1, 2) in YUY2 is at (2 *
  // 179 + 1) * 2 = 718.
  const uint8_t* pixel(int32_t x, int32_t y) const {
    return picture.data() + (static_cast<size_t>(y) * pitch + x) * pixelBytes;
  }
  // True when no byte outside the w x h region changed.
  bool guardsIntact(int32_t w, int32_t h) const {
    // The walk includes the 3 spare pixels of each line and the 2 spare lines, so an overrun to
    // the right or below is found. With w and h both 0 every pixel counts as outside.
    for (int32_t y = 0; y < kHeight / 2 + 2; ++y)
      for (int32_t x = 0; x < pitch; ++x) {
        if (x < w && y < h) continue;
        for (int b = 0; b < pixelBytes; ++b)
          if (pixel(x, y)[b] != kGuard) return false;
      }
    return true;
  }

  // Declaration order matters: picture is sized from pitch, and decoder is given picture.data().
  // The decoder keeps that address for reconstruct(), so picture must not be resized afterwards.
  int32_t pitch;
  int pixelBytes;
  std::vector<uint8_t> picture;
  FloatsDecoder decoder;
};

TEST(FloatsDecoder, FlatPictureAtEveryScaleKeepsItsLevelAndRegion) {
  // Output sizes W0xH0, W1xH0, W2xH1, W3xH2, W4xH3, W5xH4 of a 176 x 72 field.
  const int32_t sizes[6][2] = {{176, 72}, {88, 72}, {44, 36}, {22, 18}, {11, 9}, {6, 5}};
  // Scale 1 halves only the width. Each later scale halves both sides and rounds up, which is how
  // 11 x 9 becomes 6 x 5.
  for (int32_t scale = 0; scale <= 5; ++scale) {
    SCOPED_TRACE(scale);
    FloatRig rig(scale, FRAMEBUF_YUY2);
    // Coefficients are 16 times the sample value, and samples are centred on 128: luma 640 gives
    // 40 + 128 = 168, Cb gives 108 and Cr gives 158.
    rig.flatPicture(40 * 16, -20 * 16, 30 * 16);
    rig.decoder.reconstruct();
    const int32_t w = sizes[scale][0], h = sizes[scale][1];
    int bad = 0;
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) {
        // In YUY2 byte 0 is luma and byte 1 alternates, Cb at even x and Cr at odd x.
        const uint8_t* p = rig.pixel(x, y);
        // Five levels of 9/7 synthesis lose a few millionths, which truncation can show as -1.
        const int chroma = x % 2 == 0 ? 128 - 20 : 128 + 30;
        if (p[0] < 167 || p[0] > 168 || std::abs(p[1] - chroma) > 1) ++bad;
      }
    EXPECT_EQ(0, bad);
    EXPECT_TRUE(rig.guardsIntact(w, h));
  }
}

TEST(FloatsDecoder, ScaleFiveShowsTheLowBandsAsTheyAre) {
  FloatRig rig(5, FRAMEBUF_YUY2);
  rig.flatPicture(0, 0, 0);
  const SubbandDescriptor& ll = rig.decoder.subbands[kLumaLL];
  // At this scale the band has exactly the size of the output, so each coefficient maps to one
  // pixel. A different size would make the loops below meaningless, hence the fatal checks.
  ASSERT_EQ(6, ll.width);
  ASSERT_EQ(5, ll.height);
  for (int32_t y = 0; y < ll.height; ++y)
    for (int32_t x = 0; x < ll.width; ++x)
      ll.coefficients[y * ll.pitch + x] = static_cast<int16_t>((x * 7 - y * 9) * 16 - 5);
  rig.decoder.reconstruct();
  for (int32_t y = 0; y < ll.height; ++y)
    for (int32_t x = 0; x < ll.width; ++x) {
      // The -5 adds a fraction that tells truncation from flooring. At (0, 1) the coefficient is
      // -9 * 16 - 5 = -149, or -9.3125, which truncates to -9 and gives 119; flooring would give
      // 118.
      const int expected = static_cast<int>((x * 7 - y * 9) - 5.0 / 16) + 128;  // truncation towards zero
      EXPECT_EQ(expected, rig.pixel(x, y)[0]) << x << "," << y;
    }
}

TEST(FloatsDecoder, MidGreyInEveryColourType) {
  // Both values are the same grey, 130 per channel. In 565 that is 130 >> 3 = 16 for red and blue
  // and 130 >> 2 = 32 for green, and 16 << 11 | 32 << 5 | 16 is 0x8410.
  const struct {
    uint32_t type;
    uint32_t pixel;  // little-endian value of one output pixel
  } cases[] = {{FRAMEBUF_565, 0x8410}, {FRAMEBUF_RGB, 0x00828282}, {FRAMEBUF_BGR, 0x00828282}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    FloatRig rig(0, c.type);
    rig.flatPicture(0, 0, 0);
    rig.decoder.reconstruct();
    int bad = 0;
    for (int32_t y = 0; y < 72; ++y)
      for (int32_t x = 0; x < 176; ++x) {
        // Starts at 0 because the 565 case copies only two bytes and the upper half must still
        // compare equal.
        uint32_t value = 0;
        std::memcpy(&value, rig.pixel(x, y), static_cast<size_t>(rig.pixelBytes));
        if (value != c.pixel) ++bad;
      }
    EXPECT_EQ(0, bad);
    EXPECT_TRUE(rig.guardsIntact(176, 72));
  }
}

TEST(FloatsDecoder, RgbAndBgrDifferOnlyInTheOrderOfRedAndBlue) {
  FloatRig rgb(2, FRAMEBUF_RGB), bgr(2, FRAMEBUF_BGR);
  for (FloatRig* rig : {&rgb, &bgr}) {
    rig->flatPicture(10 * 16, -50 * 16, 60 * 16);
    // Has to follow flatPicture(), which zeroes this band.
    rig->decoder.subbands[0].coefficients[3] = 900;  // some detail, so the picture is not flat
    rig->decoder.reconstruct();
  }
  for (int32_t y = 0; y < 36; ++y)
    for (int32_t x = 0; x < 44; ++x) {
      const uint8_t* a = rgb.pixel(x, y);
      const uint8_t* b = bgr.pixel(x, y);
      ASSERT_EQ(a[0], b[2]);
      ASSERT_EQ(a[1], b[1]);
      ASSERT_EQ(a[2], b[0]);
      ASSERT_EQ(0, a[3]);
      ASSERT_EQ(0, b[3]);
    }
  // If red equalled blue, the comparisons above would also pass for two pictures stored in the
  // same order.
  EXPECT_NE(rgb.pixel(0, 0)[0], rgb.pixel(0, 0)[2]);  // the colour really is not grey
}

TEST(FloatsDecoder, TypesWithoutFloatOutputWriteNothing) {
  for (uint32_t type : {FRAMEBUF_RGB24, FRAMEBUF_BGR24, FRAMEBUF_NB8, FRAMEBUF_NB8M4}) {
    SCOPED_TRACE(type);
    FloatRig rig(0, type);
    rig.flatPicture(16, 16, 16);
    rig.decoder.reconstruct();
    EXPECT_TRUE(rig.guardsIntact(0, 0));
  }
}

TEST(FloatsDecoder, FrameBlocksLandAtTheirPlacesInTheComponentPlanes) {
  PlaneDecoder levels(kWidth, kHeight, 0, kDecoderPlanesOnly);
  std::vector<uint32_t> frame = withSpareWords(packRandomFrame(kWidth, kHeight, 7, kFrameFirstField, &levels));
  PlaneDecoder reference(kWidth, kHeight, 0, kDecoderPlanesOnly);
  FloatRig rig(0, FRAMEBUF_YUY2);
  // Each decoder parses its own copy, so nothing one of them does to the words can affect the
  // other.
  std::vector<uint32_t> copy = frame;
  reference.parseOnly(frame.data(), static_cast<int32_t>(frame.size()), FRAMEBUF_YUY2, nullptr, 0);
  rig.decoder.decodeTimedWithLength(copy.data(), static_cast<int32_t>(copy.size()), FRAMEBUF_YUY2, rig.picture.data(),
                                    rig.pitch);
  for (int n = 0; n < kFrameBlockCount; ++n) {
    const SubbandDescriptor& d = rig.decoder.subbands[n];
    SCOPED_TRACE(n);
    // Plane 1 is luma and the other planes are chroma; a band steps by the pitch of the plane it
    // lies in.
    ASSERT_EQ(d.plane == 1 ? rig.decoder.lumaPitch() : rig.decoder.chromaPitch(), d.pitch);
    int bad = 0;
    for (int32_t y = 0; y < d.height; ++y)
      for (int32_t x = 0; x < d.width; ++x)
        if (d.coefficients[static_cast<int64_t>(y) * d.pitch + x] != reference.at(n, x, y)) ++bad;
    EXPECT_EQ(0, bad);
  }
  EXPECT_TRUE(rig.guardsIntact(176, 72));
}

TEST(FloatsDecoder, TextControlHasNoParameters) {
  FloatsDecoder decoder(kWidth, kHeight, 0, FRAMEBUF_YUY2, nullptr, 0, nullptr, 3, nullptr, "");
  // A known decoder name followed by a dot answers -3 whatever the parameter, and the names of the
  // other two decoders count as known. A name without the dot, or with extra letters, answers -5.
  const struct {
    const char* command;
    int32_t answer;
  } cases[] = {{"FloatsDecoder.flags?", -3},   {"FloatsDecoder.anything=4", -3},
               {"MMXDecoder_zest.flags?", -3}, {"FixedPointDecoder.flags=1", -3},
               {"FloatsDecoder", -5},          {"FloatsDecoderX.flags?", -5}};
  for (const auto& c : cases) {
    char reply[32] = "";
    EXPECT_EQ(c.answer, decoder.control(c.command, reply, sizeof reply)) << c.command;
  }
}

TEST(FloatsDecoder, PackingRefusesToEncode) {
  FloatsDecoder decoder(kWidth, kHeight, 0, FRAMEBUF_YUY2, nullptr, 0, nullptr, 3, nullptr, "");
  std::vector<uint32_t> frame(40000, 0);
  // With a real buffer in place, the error can only be the refusal itself and not a missing frame.
  decoder.currentFrame = frame.data();
  try {
    decoder.packFrame();
    // FAIL() records the failure and leaves the test, so a packFrame() that returns normally
    // cannot pass.
    FAIL() << "packFrame encoded";
  } catch (JError* e) {
    EXPECT_EQ("no encoding in floats mode", errorText(e));
  }
}

// A smooth colour field, YUY2.
std::vector<uint8_t> smoothPicture() {
  std::vector<uint8_t> p(static_cast<size_t>(kWidth) * (kHeight / 2) * 2);
  for (int32_t y = 0; y < kHeight / 2; ++y)
    for (int32_t x = 0; x < kWidth; ++x) {
      uint8_t* px = &p[(static_cast<size_t>(y) * kWidth + x) * 2];
      // Luma runs from 50 to 50 + 87 + 71 = 208 and chroma stays between 100 and 160, so neither
      // cast wraps and the picture has no sudden edges.
      px[0] = static_cast<uint8_t>(50 + x / 2 + y);
      px[1] = static_cast<uint8_t>(x % 2 == 0 ? 100 + y / 2 : 160 - x / 8);
    }
  return p;
}

TEST(FloatsDecoder, DecodesTheFramesOfTheFixedPointDecoderAlike) {
  std::vector<uint8_t> source = smoothPicture();
  MMXDecoder_zest coder(kWidth, kHeight, 0, FRAMEBUF_YUY2, nullptr, 0, nullptr, 3, nullptr, "");
  // Neither encodeInto() nor decodeTimed() is told the buffer size, so it must be ample for the
  // frame.
  std::vector<uint32_t> frame(40000, 0xFFFFFFFFu);
  const int32_t words = coder.encodeInto(frame.data(), FRAMEBUF_YUY2, source.data(), kWidth);
  ASSERT_GT(words, 5);

  const struct {
    uint32_t type;
    int bytes;
  } types[] = {{FRAMEBUF_RGB, 4}, {FRAMEBUF_BGR, 4}, {FRAMEBUF_YUY2, 2}};
  for (int32_t scale : {0, 2}) {
    for (const auto& t : types) {
      SCOPED_TRACE(testing::Message() << "scale " << scale << " type " << t.type);
      std::vector<uint8_t> fixedOut(static_cast<size_t>(kWidth) * 72 * 4), floatOut(fixedOut.size());
      std::vector<uint32_t> a = frame, b = frame;
      MMXDecoder_zest fixed(kWidth, kHeight, scale, t.type, nullptr, 0, nullptr, 3, nullptr, "");
      FloatsDecoder floats(kWidth, kHeight, scale, t.type, nullptr, 0, nullptr, 3, nullptr, "");
      fixed.decodeTimed(a.data(), t.type, fixedOut.data(), kWidth);
      floats.decodeTimed(b.data(), t.type, floatOut.data(), kWidth);
      int64_t sum = 0;
      int worst = 0, count = 0;
      for (int32_t y = 0; y < fixed.outputHeight(); ++y)
        for (int32_t x = 0; x < fixed.outputWidth(); ++x)
          for (int c = 0; c < (t.bytes == 4 ? 3 : 2); ++c) {
            // The pitch stays kWidth at every scale, even where the picture is narrower. For
            // 4-byte types c stops at 2, which leaves the fourth byte out.
            const size_t k = (static_cast<size_t>(y) * kWidth + x) * t.bytes + c;
            const int d = std::abs(fixedOut[k] - floatOut[k]);
            sum += d;
            worst = std::max(worst, d);
            ++count;
          }
      // Fixed-point lifting floors every product; the float synthesis rounds once.
      EXPECT_LT(static_cast<double>(sum) / count, 1.5);  // measured 0.5 to 0.7, worst 5
      // The mean alone would hide a local error: one sample off by 100 among 176 * 72 * 3 = 38016
      // moves it by less than 0.003.
      EXPECT_LE(worst, 8);
    }
  }
}

TEST(FloatsDecoder, Rgb565IsTheRgbPictureCutToFiveSixFiveBits) {
  std::vector<uint8_t> source = smoothPicture();
  MMXDecoder_zest coder(kWidth, kHeight, 0, FRAMEBUF_YUY2, nullptr, 0, nullptr, 3, nullptr, "");
  std::vector<uint32_t> frame(40000, 0xFFFFFFFFu);
  coder.encodeInto(frame.data(), FRAMEBUF_YUY2, source.data(), kWidth);
  std::vector<uint8_t> rgb(static_cast<size_t>(kWidth) * 72 * 4), packed(static_cast<size_t>(kWidth) * 72 * 2);
  std::vector<uint32_t> a = frame, b = frame;
  FloatsDecoder toRgb(kWidth, kHeight, 0, FRAMEBUF_RGB, nullptr, 0, nullptr, 3, nullptr, "");
  FloatsDecoder to565(kWidth, kHeight, 0, FRAMEBUF_565, nullptr, 0, nullptr, 3, nullptr, "");
  toRgb.decodeTimed(a.data(), FRAMEBUF_RGB, rgb.data(), kWidth);
  to565.decodeTimed(b.data(), FRAMEBUF_565, packed.data(), kWidth);
  int bad = 0;
  for (size_t i = 0; i < packed.size() / 2; ++i) {
    const uint8_t* p = &rgb[i * 4];
    // Red, at p[0], goes to the top five bits. A pixel of 130, 130, 130 gives 0x8000 | 0x0400 |
    // 0x10 = 0x8410.
    const uint16_t expected = static_cast<uint16_t>(((p[0] & 0xF8) << 8) | ((p[1] & 0xFC) << 3) | (p[2] >> 3));
    if ((packed[i * 2] | packed[i * 2 + 1] << 8) != expected) ++bad;
  }
  EXPECT_EQ(0, bad);
  // Both buffers start as zeros and would agree if nothing had been drawn, so one red byte on the
  // first line must be non-zero.
  EXPECT_NE(0, rgb[4 * 100]);  // a real picture, not an untouched buffer
}

}  // namespace
