// TemporalGateways_test.cpp - the temporal gateways on real streams: a spatial stream recoded into
// the temporal form and decoded by the temporal decoder, the temporal form recoded back, the
// descriptors both ways, the refusals, and a clean stop of a thread that waits for input.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

#include "kvapi/KVKBase/FrameBufferType.h"
#include "kvapi/kvcodec/MMXDecoder_zest.h"
#include "kvapi/kvcodec/TemporalDecoder.h"
#include "kvapi/kvstream/Temporal/TempDecode.h"
#include "kvapi/kvstream/Temporal/TempEncode.h"
#include "kvapi/kvstream/Temporal/TemporalDescriptor.h"
#include "kvapi/kvstream/base/FrameHeader.h"
#include "kvapi/kvstream/core/SoftCam.h"
#include "kvapi/kvstream/core/SoftSucker.h"
#include "kvapi/kvutils/base/JError.h"
#include "tests/support/LogCapture.h"

namespace {

constexpr int32_t kWidth = 176, kHeight = 144, kField = kHeight / 2;
constexpr uint32_t kPayload = 131072 - FrameHeader::kSize;
using Clock = std::chrono::steady_clock;

std::string textOf(JError* e) {
  char text[1024];
  e->describe(text, sizeof text);
  delete e;
  return text;
}

// A smooth YUY2 field that moves one pixel per picture.
std::vector<uint8_t> movingPicture(int index) {
  std::vector<uint8_t> p(static_cast<size_t>(kWidth) * kField * 2);
  for (int32_t y = 0; y < kField; ++y)
    for (int32_t x = 0; x < kWidth; ++x) {
      uint8_t* px = &p[(static_cast<size_t>(y) * kWidth + x) * 2];
      px[0] = static_cast<uint8_t>(60 + (x + index) % 88 + y);
      px[1] = static_cast<uint8_t>(x % 2 == 0 ? 110 + y / 4 : 140 - y / 4);
    }
  return p;
}

double meanLumaError(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  int64_t sum = 0;
  for (size_t k = 0; k < a.size(); k += 2) sum += std::abs(a[k] - b[k]);
  return static_cast<double>(sum) / static_cast<double>(a.size() / 2);
}

// Waits (up to two seconds) until `stage` has read the newest frame of its input. A client's first
// read takes the newest frame, so a test feeds a stage one frame at a time.
void waitUntilRead(const TemporalStage& stage) {
  const auto deadline = Clock::now() + std::chrono::seconds(2);
  while (stage.lag() != 0 && Clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// Spatially coded frames of the moving pictures, as a camera sends them.
class SpatialSource {
 public:
  SpatialSource() : cam(StreamInfo::fromVideoInfo(kWidth, kHeight, 0, 2500, 0), kPayload, true) {}
  void send(int index) {
    std::vector<uint8_t> picture = movingPicture(index);
    std::vector<uint32_t> frame(kPayload / 4, 0xFFFFFFFFu);
    const int32_t words = coder.encodeInto(frame.data(), FRAMEBUF_YUY2, picture.data(), kWidth);
    cam.writeFrame(frame.data(), static_cast<uint32_t>(words));
  }
  SoftCam cam;
  MMXDecoder_zest coder{kWidth, kHeight, 0, FRAMEBUF_YUY2, nullptr, 0, nullptr, 3, nullptr, ""};
};

TEST(TemporalGateways, RecodedStreamDecodesBackToThePictures) {
  for (int32_t level : {1, 2}) {
    SCOPED_TRACE(level);
    const int group = 1 << level;
    SpatialSource source;
    TempEncode encoder(level, kWidth, kHeight, 0, 0, 0);
    encoder.watchOne(&source.cam);
    SoftSucker reader;
    reader.watchOne(&encoder);
    std::vector<uint8_t> out(static_cast<size_t>(kWidth) * kField * 2, 0);
    TemporalDecoder decoder(level, kWidth, kHeight, 0, FRAMEBUF_YUY2, out.data(), kWidth, &reader, 3, nullptr, "");

    const int pictures = 4 * group;
    int shown = 0;
    for (int g = 0; g < pictures / group; ++g) {
      for (int k = 0; k < group; ++k) {
        source.send(g * group + k);
        waitUntilRead(encoder);
      }
      // Each group's frames yield pictures as they arrive; wait for them, within a bound.
      const int wanted = (g + 1) * group - (level == 1 ? 1 : 2);
      const auto deadline = Clock::now() + std::chrono::seconds(10);
      while (shown < wanted && Clock::now() < deadline) {
        if (decoder.decodeAvailable(nullptr) != 0) {
          std::this_thread::sleep_for(std::chrono::milliseconds(2));
          continue;
        }
        const double error = meanLumaError(out, movingPicture(shown));
        EXPECT_LT(error, 4.0) << "picture " << shown;
        ++shown;
      }
      ASSERT_EQ(wanted, shown) << "group " << g;
    }
  }
}

// The next frame of `reader` (its first word) within two seconds, or null.
uint32_t* nextFrame(SoftSucker& reader) {
  const auto deadline = Clock::now() + std::chrono::seconds(2);
  while (Clock::now() < deadline) {
    int32_t sequence = 0;
    if (uint8_t* chunk = reader.getFrame(nullptr, &sequence, 0)) return reinterpret_cast<uint32_t*>(chunk + 32);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return nullptr;
}

TEST(TemporalGateways, TempDecodeRecodesTemporalFieldsIntoSpatialFrames) {
  const int32_t level = 1;
  StreamInfo* spatialInfo = StreamInfo::fromVideoInfo(kWidth, kHeight, 0, 2500, 0);
  SoftCam temporal(makeTemporalInfo(spatialInfo, level), kPayload, true);
  std::free(spatialInfo);
  const uint32_t initial[2] = {0xFFFFFFFFu, 0xC0000000u};
  TempDecode stage(level, kWidth, kHeight, 0, initial, 2);
  stage.watchOne(&temporal);
  SoftSucker reader;
  reader.watchOne(&stage);
  // The initial frame was published at construction, before any input.
  uint32_t* first = nextFrame(reader);
  ASSERT_NE(nullptr, first);
  EXPECT_EQ(0xC0000000u, first[1]);
  reader.releaseFrame();

  StreamInfo* info = stage.getStreamInfo();
  ASSERT_NE(nullptr, info);
  EXPECT_EQ(84u, info->infoSize);
  EXPECT_EQ(40u, info->video.bmi.biSize);
  EXPECT_EQ(kCodecKvv1, info->video.bmi.biCompression);
  std::free(info);

  // Temporal frames whose word 1 carries the field type above the index; a stray frame first.
  TemporalDecoder coder(level, kWidth, kHeight, 0, FRAMEBUF_YUY2, nullptr, 0, nullptr, 3, nullptr, "");
  std::vector<uint32_t> frame(kPayload / 4);
  const uint32_t stray[6] = {0xFFFFFFFFu, 0x00000009u, 0, 0, 0, 0xFFFFFFFFu};
  temporal.writeFrame(stray, 6);
  waitUntilRead(stage);
  const int pictures = 6;
  for (int i = 0; i < pictures + 1; ++i) {
    std::vector<uint8_t> picture = movingPicture(i);
    std::fill(frame.begin(), frame.end(), 0xFFFFFFFFu);
    const int32_t words = coder.encode(picture.data(), frame.data(), FRAMEBUF_YUY2, kWidth, false);
    if (words == 0) continue;
    frame[1] |= 0x41000000u;
    temporal.writeFrame(frame.data(), static_cast<uint32_t>(words));
    waitUntilRead(stage);
  }

  MMXDecoder_zest check(kWidth, kHeight, 0, FRAMEBUF_YUY2, nullptr, 0, nullptr, 3, nullptr, "");
  std::vector<uint8_t> out(static_cast<size_t>(kWidth) * kField * 2);
  for (int i = 0; i < pictures; ++i) {
    uint32_t* spatial = nextFrame(reader);
    ASSERT_NE(nullptr, spatial) << "frame " << i;
    EXPECT_EQ(0x41000000u, spatial[1]);
    std::vector<uint32_t> copy(spatial, spatial + kPayload / 4);
    reader.releaseFrame();
    check.decodeTimed(copy.data(), FRAMEBUF_YUY2, out.data(), kWidth);
    EXPECT_LT(meanLumaError(out, movingPicture(i)), 4.0) << "picture " << i;
  }
}

TEST(TemporalGateways, DescriptorsAreCheckedAndRewritten) {
  StreamInfo* kvv1 = StreamInfo::fromVideoInfo(kWidth, kHeight, 0, 2500, 0);
  SoftCam spatial(StreamInfo::duplicate(kvv1), kPayload, true);
  SoftCam otherSize(StreamInfo::fromVideoInfo(352, 288, 0, 2500, 0), kPayload, true);
  SoftCam levelTwo(makeTemporalInfo(kvv1, 2), kPayload, true);
  SoftCam audio(StreamInfo::fromWaveFormat(8000, 16, 1, 16), 64, true);

  TempEncode encoder(1, kWidth, kHeight, 0, 0x40000000u, 0);
  TempDecode decoder(1, kWidth, kHeight, 0, nullptr, 0);
  const struct {
    TemporalStage* stage;
    JStream* input;
    const char* refusal;
  } refusals[] = {
      {&encoder, &levelTwo, "TempEncode needs wavelet compressed video"},
      {&encoder, &audio, "TempEncode needs wavelet compressed video"},
      {&encoder, &otherSize, "Incompatible image size"},
      {&decoder, &spatial, "TempDecode needs wavelet temporal compressed video"},
      {&decoder, &levelTwo, "Incompatible temporal level"},
  };
  for (const auto& r : refusals) {
    SCOPED_TRACE(r.refusal);
    try {
      r.stage->watchOne(r.input);
      ADD_FAILURE() << "accepted";
    } catch (JError* e) {
      EXPECT_EQ(r.refusal, textOf(e));
    }
    EXPECT_EQ(nullptr, r.stage->getStreamInfo());  // the output descriptor is not changed
  }

  encoder.watchOne(&spatial);
  StreamInfo* out = encoder.getStreamInfo();
  ASSERT_NE(nullptr, out);
  EXPECT_EQ(88u, out->infoSize);
  EXPECT_EQ(44u, out->video.bmi.biSize);
  EXPECT_EQ(kCodecKvv2, out->video.bmi.biCompression);
  EXPECT_EQ(1, temporalLevelOf(out));
  EXPECT_EQ(2 * kvv1->video.fpsDenominator, out->video.fpsDenominator);  // one field of two
  std::free(out);
  std::free(kvv1);

  try {
    TempDecode unsupported(0, kWidth, kHeight, 0, nullptr, 0);  // a level read from a descriptor
    ADD_FAILURE() << "level 0 accepted";
  } catch (JError* e) {
    EXPECT_EQ("Unsupported temporal level: 0", textOf(e));
  }

  const char* answers[][2] = {{"TempEncode.level?", "-3"}, {"TempEncode", "-5"}};
  for (const auto& a : answers) {
    char reply[16] = "";
    EXPECT_EQ(std::atoi(a[1]), encoder.control(a[0], reply, sizeof reply)) << a[0];
  }
}

TEST(TemporalGateways, StopEndsAThreadThatWaitsForInput) {
  StreamInfo* kvv1 = StreamInfo::fromVideoInfo(kWidth, kHeight, 0, 2500, 0);
  SoftCam spatial(kvv1, kPayload, true);
  const auto start = Clock::now();
  {
    TempEncode encoder(2, kWidth, kHeight, 0, 0, 0);
    encoder.watchOne(&spatial);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(TemporalStage::kRunning, encoder.stopState());
  }
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(5));
}

TEST(TemporalGateways, LevelTwoSwitchesBetweenStaticAndMotionTables) {
  TempEncode encoder(2, kWidth, kHeight, 0, 0, 0);  // no input: its thread only waits
  ScopedLogCapture log;
  const int32_t busy[4] = {20000, 20000, 15000, 15000};  // 70000 bytes, first frame not larger
  const int32_t quiet[4] = {9999, 10000, 5000, 5000};    // 29999 bytes
  const struct {
    const int32_t* sizes;
    int32_t mode;                                                             // codingMode afterwards
  } steps[] = {{busy, -2}, {busy, -3}, {busy, 2},                             // motion on the third busy group
               {quiet, 3}, {quiet, 4}, {quiet, 5}, {quiet, 6}, {quiet, -2}};  // static again
  for (const auto& step : steps) {
    encoder.chooseCodingMode(step.sizes);
    EXPECT_EQ(step.mode, encoder.getCodingMode());
  }
  EXPECT_EQ(1u, (*log).linesContaining("Switching to Motion").size());
  EXPECT_EQ(1u, (*log).linesContaining("Switching to Static").size());
}

}  // namespace
