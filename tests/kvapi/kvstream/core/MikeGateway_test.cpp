// Tests of the audio gateway: pointed at an audio stream like a consumer, read like a producer.
#include "kvapi/kvstream/core/MikeGateway.h"

#include <gtest/gtest.h>

#include <cstring>

#include "kvapi/kvstream/core/SoftCam.h"
#include "kvapi/kvutils/jstreambuffer/StreamInfo.h"
#include "tests/kvapi/kvstream/core/StreamTest.h"
#include "tests/support/ThrownText.h"

namespace {

// Halves each frame: every input frame becomes two output frames of half its payload.
class SplitGateway : public MikeGateway {
 public:
  // Mike and JStreamGateway are virtual bases, so this most derived class has to construct them
  // itself.
  SplitGateway() : Mike(nullptr, "unnamed"), JStreamGateway(0), MikeGateway(0) { initOutput(32, 5, true); }
  // The pump calls convert, which uses `second`. It must have stopped before this class's part of
  // the object goes away.
  ~SplitGateway() override { stopPump(); }
  // Runs twice per input. The first call leaves the input not done, so the same frame comes again
  // for its second half. Frame 5 with 64 bytes becomes frames 10 and 11 with 32 bytes each.
  void convert(uint8_t* input, uint8_t* output, bool* inputDone, bool* outputDone) override {
    const auto* in = reinterpret_cast<const FrameHeader*>(input);
    auto* out = reinterpret_cast<FrameHeader*>(output);
    const uint32_t half = in->getLength() / 2;
    out->setLength(half);
    out->setNumber(in->getNumber() * 2 + second);
    std::memcpy(out->payload(), in->payload() + second * half, half);
    *outputDone = true;
    *inputDone = second;
    // Flipped last, because the number, the copy offset and inputDone all depend on which half
    // this call writes.
    second = !second;
  }

 private:
  bool second = false;
};

// Carries an audio descriptor, without which listentoOne would refuse the stream.
class AudioStream : public JStream {
 public:
  AudioStream() : JStream(96, 5, false, 1, true) { setStreamInfo(StreamInfo::fromWaveFormat(8000, 16, 1, 32)); }
};

TEST(MikeGateway, SplitsEveryFrameOfTheAudioStreamItListensTo) {
  AudioStream audio;
  SoftCam video(StreamInfo::fromVideoInfo(176, 144, 0, 1000, 0), 64, true);
  SplitGateway gateway;
  TestClient reader;
  reader.connect(&gateway, nullptr);
  test_frame::publish(gateway, 999, 8);  // read first, so that the reads that follow take every frame
  ASSERT_NE(-1, reader.read());

  EXPECT_EQ("listento needs audio type", thrownText([&] { gateway.listentoOne(&video); }));
  // The refusal comes without leaving a reader attached to the video stream.
  EXPECT_EQ(0u, video.getBuffer()->readerBits.load());
  gateway.listentoOne(&audio);
  EXPECT_EQ(64u, gateway.getFrameSize());
  // Both halves are read before the next frame is published, so neither the pump nor the reader
  // falls behind and skips one.
  for (uint32_t n = 0; n < 20; ++n) {
    SCOPED_TRACE(n);
    uint8_t whole[96] = {};
    test_frame::fill(whole, n, 64);
    test_frame::publish(audio, n, 64);
    for (uint32_t part = 0; part < 2; ++part) {
      const auto* frame = reinterpret_cast<const FrameHeader*>(reader.waitFrame(nullptr, nullptr, 0, 0));
      EXPECT_EQ(2 * n + part, frame->getNumber());
      ASSERT_EQ(32u, frame->getLength());
      // Part 1 is compared with payload bytes 32 to 63 of the input.
      EXPECT_EQ(0, std::memcmp(whole + FrameHeader::kSize + part * 32, frame->payload(), 32));
      reader.releaseFrame();
    }
  }
  EXPECT_EQ(0, reader.lostFrames);
  reader.connect(nullptr, nullptr);
  gateway.listentoOne(nullptr);
}

}  // namespace
