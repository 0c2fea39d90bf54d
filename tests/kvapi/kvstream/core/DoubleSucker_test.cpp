// Tests of the combined consumer: its two readers and the two attach forms.
#include "kvapi/kvstream/core/DoubleSucker.h"

#include <gtest/gtest.h>

#include "tests/kvapi/kvstream/core/StreamTest.h"

namespace {

// Overrides the four-argument form, as the file writer does.
class AtConsumer : public DoubleSucker {
 public:
  // Both readers attach at the positions handed in. DoubleSucker has to route the two-argument
  // form here too, because this class overrides nothing else.
  void watchAndListenAt(JStream* video, int32_t* videoPosition, JStream* audio, int32_t* audioPosition) override {
    watch(video, videoPosition);
    listento(audio, audioPosition);
  }
};

// Overrides the two-argument form, as board replay does.
class PairConsumer : public DoubleSucker {
 public:
  void watchAndListen(JStream* video, JStream* audio) override {
    watchOne(video);
    listentoOne(audio);
  }
};

TEST(DoubleSucker, EitherAttachFormReachesTheOverriddenOneAndBothReadersAttach) {
  JStream video(96, 2, false, 1, true);
  JStream audio(96, 2, false, 1, true);
  AtConsumer at;
  PairConsumer pair;
  DoubleSucker* consumers[] = {&at, &pair};
  // Each consumer goes through both forms, so in two of the four rounds the call arrives through
  // the form its class does not override.
  for (DoubleSucker* consumer : consumers) {
    for (bool fourArguments : {false, true}) {
      SCOPED_TRACE(testing::Message() << (consumer == &at ? "at" : "pair") << " four=" << fourArguments);
      EXPECT_EQ(nullptr, consumer->videoPart());
      EXPECT_EQ(nullptr, consumer->audioPart());
      if (fourArguments)
        consumer->watchAndListenAt(&video, nullptr, &audio, nullptr);
      else
        consumer->watchAndListen(&video, &audio);
      // Both bases have a getStream, so the call has to name the base whose reader it asks.
      EXPECT_EQ(&video, consumer->Sucker::getStream());
      EXPECT_EQ(&audio, consumer->SoundSucker::getStream());
      EXPECT_EQ(static_cast<Sucker*>(consumer), consumer->videoPart());
      EXPECT_EQ(static_cast<SoundSucker*>(consumer), consumer->audioPart());
      // Detaches both readers, so that the null checks at the top of the next round hold.
      consumer->watchAndListen(nullptr, nullptr);
    }
  }
}

// The audio stream gets two frames before its first read and the video stream one. A first read
// takes the newest frame, so audio yields frame 3 and skips frame 2, whatever the video reader
// did.
TEST(DoubleSucker, VideoAndAudioAreReadIndependently) {
  JStream video(96, 2, false, 1, true);
  JStream audio(96, 2, false, 1, true);
  AtConsumer consumer;
  consumer.watchAndListen(&video, &audio);
  test_frame::publish(video, 1, 8);
  test_frame::publish(audio, 2, 8);
  test_frame::publish(audio, 3, 8);
  int32_t sequence = -1;
  uint8_t* frame = consumer.Sucker::waitFrame(nullptr, &sequence, 0, 0);
  EXPECT_TRUE(test_frame::intact(frame, 1, 8));
  consumer.Sucker::releaseFrame();
  frame = consumer.SoundSucker::waitFrame(nullptr, &sequence, 0, 0);
  EXPECT_TRUE(test_frame::intact(frame, 3, 8));
  consumer.SoundSucker::releaseFrame();
  // 0 is the sequence of the only video frame; the audio reader has already read sequence 1 of its
  // own stream.
  EXPECT_EQ(0, consumer.getFrameNumber());
}

}  // namespace
