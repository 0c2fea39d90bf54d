// The forward transform through the codec object: pictures encoded and decoded at every scale
// the analysis runs, the kernel set and quantiser choice, and the scales and types it leaves alone.
#include "kvapi/kvcodec/MMXDecoder_zest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <utility>
#include <vector>

#include "kvapi/KVKBase/FrameBufferType.h"
#include "kvapi/kvcodec/FramePayloadGuard.h"
#include "kvapi/kvcodec/PictureFields.h"
#include "kvapi/kvcodec/kernels/KernelConventions.h"
#include "tests/support/FrameFixture.h"

namespace {

constexpr int32_t kW = 720, kH = 576;
constexpr uint32_t kColour = 3;
constexpr uint32_t kUnquantised = 0x80;
constexpr uint32_t kSetB = 0x100;

int lumaOf(int b, int g, int r) { return (66 * r + 129 * g + 25 * b + 128 + (16 << 8)) >> 8; }

// A BGR picture: colour bars, a grey ramp, a colour ramp and a box at (boxX, boxY).
std::vector<uint8_t> testPicture(int32_t w, int32_t h, int32_t boxX, int32_t boxY) {
  static const uint8_t bars[8][3] = {{235, 235, 235}, {16, 235, 235}, {235, 235, 16}, {16, 235, 16},
                                     {235, 16, 235},  {16, 16, 235},  {235, 16, 16},  {16, 16, 16}};
  std::vector<uint8_t> bgr(static_cast<size_t>(w) * h * 4, 0);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      uint8_t* p = &bgr[(static_cast<size_t>(y) * w + x) * 4];
      if (x >= boxX && x < boxX + w / 8 && y >= boxY && y < boxY + h / 6) {
        p[0] = 40, p[1] = 200, p[2] = 220;
      } else if (y < h / 3) {
        for (int k = 0; k < 3; ++k) p[k] = bars[x * 8 / w][k];
      } else if (y < 2 * h / 3) {
        p[0] = p[1] = p[2] = static_cast<uint8_t>(16 + 219 * x / (w - 1));
      } else {
        p[0] = static_cast<uint8_t>(16 + 219 * (y - 2 * h / 3) / (h - 2 * h / 3));
        p[1] = 128;
        p[2] = static_cast<uint8_t>(235 - 219 * x / (w - 1));
      }
    }
  return bgr;
}

// A line pitch holding whole YUY2 pixel pairs.
int32_t evenPitch(int32_t w) { return (w + 1) & ~1; }

// An output line pitch as display surfaces have it: room for the decoder's 32-pixel stores.
int32_t surfacePitch(int32_t w) { return (w + 31) & ~31; }

double psnr(double squaredError, double samples) {
  return squaredError == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 * samples / squaredError);
}

std::unique_ptr<MMXDecoder_zest> makeCodec(int32_t scale, uint32_t type, uint32_t flags = kColour) {
  return std::make_unique<MMXDecoder_zest>(kW, kH, scale, type, nullptr, 0, nullptr, flags, nullptr, "");
}

void setZestFlags(MMXDecoder_zest& codec, uint32_t flags) {
  char command[64];
  std::snprintf(command, sizeof command, "MMXDecoder_zest.flags=%u", flags);
  ASSERT_EQ(0, codec.control(command, nullptr, 0));
}

// Encodes the w x h BGR picture at `source` (line pitch `sourcePitch` pixels) at `scale`, decodes
// it to the YUY2 picture at `output` (line pitch `outputPitch` pixels) and returns its luma PSNR.
double roundTripPsnr(int32_t scale, const uint8_t* source, int32_t sourcePitch, int32_t w, int32_t h,
                     uint32_t frameType, uint8_t* output, int32_t outputPitch) {
  auto encoder = makeCodec(scale, FRAMEBUF_BGR);
  FramePayloadGuard guard(*encoder);
  std::vector<uint32_t> frame(FramePayloadGuard::kChunkPayloadWords);
  const int32_t length = guard.encode(frame.data(), frameType, FRAMEBUF_BGR, const_cast<uint8_t*>(source), sourcePitch);
  EXPECT_GT(length, 0);
  EXPECT_EQ(1, guard.attempts());

  auto decoder = makeCodec(scale, FRAMEBUF_YUY2);
  decoder->decodeTimed(frame.data(), FRAMEBUF_YUY2, output, outputPitch);
  EXPECT_EQ(frameType, decoder->getFrameType());
  double error = 0;
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      const uint8_t* p = source + (static_cast<size_t>(y) * sourcePitch + x) * 4;
      const int d = output[(static_cast<size_t>(y) * outputPitch + x) * 2] - lumaOf(p[0], p[1], p[2]);
      error += d * d;
    }
  return psnr(error, static_cast<double>(w) * h);
}

TEST(MMXDecoderAnalyze, FullPictureRoundTripsAbove40DbOnBothFields) {
  for (int32_t boxX : {0, 333, 630}) {  // the box moves between pictures
    SCOPED_TRACE(boxX);
    std::vector<uint8_t> bgr = testPicture(kW, kH, boxX, 100 + boxX / 3);
    std::vector<uint8_t> yuy2(static_cast<size_t>(surfacePitch(kW)) * kH * 2);  // both fields, interleaved
    const PictureFields in(bgr.data(), kW, kH, kW, FRAMEBUF_BGR);
    const PictureFields out(yuy2.data(), kW, kH, surfacePitch(kW), FRAMEBUF_YUY2);
    for (int f = 0; f < 2; ++f) {
      const PictureFields::Field from = in.field(f), to = out.field(f);
      EXPECT_GE(roundTripPsnr(0, from.pixels, from.linePitch, kW, kH / 2, from.frameType, to.pixels, to.linePitch),
                40.0)
          << "field " << f;
    }
  }
}

TEST(MMXDecoderAnalyze, ReducedScalesRoundTripTheirReducedPicture) {
  for (int32_t scale = 1; scale <= 4; ++scale) {
    SCOPED_TRACE(scale);
    auto probe = makeCodec(scale, FRAMEBUF_BGR);
    const int32_t w = probe->outputWidth(), h = probe->outputHeight();
    std::vector<uint8_t> bgr = testPicture(w, h, w / 3, h / 3);
    std::vector<uint8_t> yuy2(static_cast<size_t>(surfacePitch(w)) * h * 2);
    EXPECT_GE(roundTripPsnr(scale, bgr.data(), w, w, h, kFrameFirstField, yuy2.data(), surfacePitch(w)), 40.0);
  }
}

// Every band of `a` and `b` at `scale` (all 42 when colour, else luma only), as `compare` says.
template <typename Compare>
void forEachBand(const MMXDecoder_zest& a, const MMXDecoder_zest& b, const std::vector<int>& blocks, Compare compare) {
  for (int n : blocks) {
    const SubbandDescriptor& da = a.subbands[n];
    const SubbandDescriptor& db = b.subbands[n];
    for (int32_t y = 0; y < da.height; ++y)
      for (int32_t x = 0; x < da.width; ++x) {
        compare(n, da.coefficients[static_cast<ptrdiff_t>(y) * da.pitch + x],
                db.coefficients[static_cast<ptrdiff_t>(y) * db.pitch + x]);
        if (testing::Test::HasFailure()) return;
      }
  }
}

// The blocks that analysis writes at `scale`: those the colour skip list keeps.
std::vector<int> analysedBlocks(MMXDecoder_zest& codec) {
  std::vector<int> blocks;
  const int32_t* skip = codec.getSkipList();
  for (int n = 0; n < kFrameBlockCount; ++n) {
    if (n == *skip) {
      ++skip;
      continue;
    }
    blocks.push_back(n);
  }
  return blocks;
}

std::vector<uint8_t> noisyPicture(int32_t w, int32_t h, uint32_t type) {
  const int32_t bytes = type == FRAMEBUF_YUY2 ? 2 : 4;
  std::vector<uint8_t> picture(static_cast<size_t>(evenPitch(w)) * h * bytes);
  uint32_t state = 12345;
  for (uint8_t& v : picture) v = static_cast<uint8_t>((state = state * 1664525u + 1013904223u) >> 24);
  return picture;
}

TEST(MMXDecoderAnalyze, QuantisedBandsAreTheUnquantisedBandsTimesTheirMultiplier) {
  // Also shows that set B gives set A's planes: the two codecs run different sets.
  for (uint32_t type : {FRAMEBUF_RGB, FRAMEBUF_BGR, FRAMEBUF_YUY2, FRAMEBUF_RGB24, FRAMEBUF_BGR24})
    for (int32_t scale = 0; scale <= 4; ++scale)
      for (uint32_t chroma : {0u, 1u}) {
        SCOPED_TRACE(testing::Message() << "type " << type << " scale " << scale << " chroma " << chroma);
        auto plain = makeCodec(scale, type), quantised = makeCodec(scale, type);
        setZestFlags(*plain, chroma | kUnquantised);
        setZestFlags(*quantised, chroma | kSetB);
        std::vector<uint8_t> picture = noisyPicture(plain->outputWidth(), plain->outputHeight(), type);
        const int32_t pitch = evenPitch(plain->outputWidth());
        for (auto* codec : {plain.get(), quantised.get()}) {
          codec->setOutput(picture.data(), pitch, type);
          codec->analyze();
        }
        forEachBand(*plain, *quantised, analysedBlocks(*quantised), [&](int n, int16_t unquantised, int16_t value) {
          const uint32_t m = static_cast<uint32_t>(quantised->quantiserPairs[n].multiplier);
          ASSERT_EQ(kvkernels::ScaleSignCorrected(unquantised, m, 2), value) << "block " << n;
        });
      }
}

TEST(MMXDecoderAnalyze, SetsAAndBGiveIdenticalBands) {
  for (uint32_t type : {FRAMEBUF_BGR, FRAMEBUF_YUY2})
    for (int32_t scale : {0, 2}) {
      SCOPED_TRACE(testing::Message() << "type " << type << " scale " << scale);
      auto a = makeCodec(scale, type), b = makeCodec(scale, type);
      setZestFlags(*a, kColour);
      setZestFlags(*b, kColour | kSetB);
      std::vector<uint8_t> picture = noisyPicture(a->outputWidth(), a->outputHeight(), type);
      for (auto* codec : {a.get(), b.get()}) {
        codec->setOutput(picture.data(), evenPitch(a->outputWidth()), type);
        codec->analyze();
      }
      forEachBand(*a, *b, analysedBlocks(*a), [](int n, int16_t x, int16_t y) { ASSERT_EQ(x, y) << "block " << n; });
    }
}

TEST(MMXDecoderAnalyze, OddWidthYuy2FrameOfExactSizeIsReadWithinItsBuffer) {
  // Scale 4 is 45 pixels wide: the last pixel pair of each row ends one chroma byte past it.
  for (uint32_t flags : {kColour, kColour | kSetB}) {
    SCOPED_TRACE(testing::Message() << "flags " << flags);
    auto exact = makeCodec(4, FRAMEBUF_YUY2), reference = makeCodec(4, FRAMEBUF_YUY2);
    const int32_t w = exact->outputWidth(), h = exact->outputHeight();
    ASSERT_EQ(1, w & 1);
    std::vector<uint8_t> frame = noisyPicture(w, h, FRAMEBUF_YUY2);
    frame.resize(static_cast<size_t>(w) * h * 2);  // exactly the picture, rows packed at its width
    std::vector<uint8_t> roomy = frame;
    roomy.push_back(0x80);  // a neutral chroma byte after the last row
    roomy.push_back(0x80);
    for (auto [codec, bytes] : {std::pair{exact.get(), &frame}, std::pair{reference.get(), &roomy}}) {
      setZestFlags(*codec, flags);
      codec->setOutput(bytes->data(), w, FRAMEBUF_YUY2);
      codec->analyze();
    }
    forEachBand(*exact, *reference, analysedBlocks(*exact),
                [](int n, int16_t x, int16_t y) { ASSERT_EQ(x, y) << "block " << n; });
  }
}

TEST(MMXDecoderAnalyze, ScaleFiveAndOtherTypesLeaveTheBandsAlone) {
  const struct {
    int32_t scale;
    uint32_t type;
  } cases[] = {{5, FRAMEBUF_BGR}, {0, FRAMEBUF_NB8}, {0, FRAMEBUF_565}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "scale " << c.scale << " type " << c.type);
    auto codec = makeCodec(c.scale, c.type);
    std::vector<uint8_t> picture = noisyPicture(kW, kH, FRAMEBUF_BGR);
    codec->setOutput(picture.data(), kW, c.type);
    // The LL bands exist at every scale; at scale 0 with no first step the chain still runs, so
    // only a band the chain does not reach from the picture is checked there: the level-1 band.
    const int block = c.scale == 5 ? 31 : 30;
    SubbandDescriptor& d = codec->subbands[block];
    for (int32_t y = 0; y < d.height; ++y)
      for (int32_t x = 0; x < d.width; ++x) d.coefficients[static_cast<ptrdiff_t>(y) * d.pitch + x] = 77;
    codec->analyze();
    for (int32_t y = 0; y < d.height; ++y)
      for (int32_t x = 0; x < d.width; ++x) ASSERT_EQ(77, d.coefficients[static_cast<ptrdiff_t>(y) * d.pitch + x]);
  }
}

TEST(MMXDecoderAnalyze, OversizedFrameIsRecodedCoarserIntoThePayload) {
  auto encoder = makeCodec(0, FRAMEBUF_BGR);
  encoder->setQuality(100);
  std::vector<uint8_t> picture = noisyPicture(kW, kH, FRAMEBUF_BGR);
  const PictureFields fields(picture.data(), kW, kH, kW, FRAMEBUF_BGR);
  const PictureFields::Field field = fields.field(0);
  QuantiserPair before[kFrameBlockCount];
  std::copy(std::begin(encoder->quantiserPairs), std::end(encoder->quantiserPairs), before);

  std::vector<uint32_t> payload(FramePayloadGuard::kChunkPayloadWords + 64, 0xA5A5A5A5u);
  FramePayloadGuard guard(*encoder);
  const int32_t length = guard.encode(payload.data(), field.frameType, FRAMEBUF_BGR, field.pixels, field.linePitch);
  ASSERT_GT(length, 0);
  EXPECT_GT(guard.attempts(), 1);
  EXPECT_LE(length + 3, FramePayloadGuard::kChunkPayloadWords);
  for (size_t i = FramePayloadGuard::kChunkPayloadWords; i < payload.size(); ++i) ASSERT_EQ(0xA5A5A5A5u, payload[i]);
  for (int n = 0; n < kFrameBlockCount; ++n) EXPECT_EQ(before[n].binWidth, encoder->quantiserPairs[n].binWidth);

  auto decoder = makeCodec(0, FRAMEBUF_YUY2);
  std::vector<uint8_t> yuy2(static_cast<size_t>(kW) * kH);
  decoder->parseOnly(payload.data(), FramePayloadGuard::kChunkPayloadWords, FRAMEBUF_YUY2, yuy2.data(), kW);
  EXPECT_EQ(kFrameFirstField, decoder->getFrameType());
}

// At every quality the frames the encoder packs carry bin widths the strict parse takes: the
// discarded bands of the low qualities included, whose bin width exceeds what the descriptor holds.
TEST(MMXDecoderAnalyze, FramesOfEveryQualityPassTheStrictParse) {
  auto encoder = makeCodec(0, FRAMEBUF_BGR);
  auto decoder = makeCodec(0, FRAMEBUF_YUY2);
  std::vector<uint8_t> picture = testPicture(kW, kH, 100, 100);
  const PictureFields::Field field = PictureFields(picture.data(), kW, kH, kW, FRAMEBUF_BGR).field(0);
  std::vector<uint32_t> frame(FramePayloadGuard::kChunkPayloadWords);
  std::vector<uint8_t> yuy2(static_cast<size_t>(surfacePitch(kW)) * kH);
  for (int32_t quality = 0; quality <= 100; ++quality) {
    SCOPED_TRACE(quality);
    encoder->setQuality(quality);
    FramePayloadGuard guard(*encoder);
    const int32_t length = guard.encode(frame.data(), field.frameType, FRAMEBUF_BGR, field.pixels, field.linePitch);
    ASSERT_GT(length, 0);
    try {
      decoder->parseOnly(frame.data(), FramePayloadGuard::kChunkPayloadWords, FRAMEBUF_YUY2, yuy2.data(),
                         surfacePitch(kW));
    } catch (JError* error) {
      ADD_FAILURE() << errorText(error);
    }
  }
}

}  // namespace
