// Tests of the multi-file input: single-input reading, file switching with stream checks, and
// the fillers of the holes in the time line.
#include "kvapi/kviofilters/MultiFileInput.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "kvapi/kviofilters/ASFIO/ASFOutput.h"
#include "kvapi/kviofilters/FileInput.h"
#include "kvapi/kviofilters/GapFillers.h"
#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/base/JFileSocket.h"
#include "kvapi/kvutils/mp3/JMP3.h"
#include "tests/support/LogCapture.h"
#include "tests/support/ScriptedInput.h"
#include "tests/support/ThrownText.h"

namespace {

using scripted::Frame;

// One readHeader call with everything it reported. As the tests below expect, result is 0 for an
// announced sample, 1 when a looping input wraps and -1 at the end or on a refused sample. Times
// are in microseconds.
struct Announced {
  int32_t result;
  int32_t stream;
  uint32_t size;
  uint64_t time;
  uint32_t flags;
};

// Value-initialises the struct, so a field that readHeader leaves alone reads as zero. Announcing
// does not consume: after a seek whose sample was not read, this reports that same sample, and the
// input moves on once take() has read it.
Announced next(MultiFileInput& input, int32_t wanted) {
  Announced a{};
  a.result = input.readHeader(wanted, &a.stream, &a.size, &a.time, &a.flags);
  return a;
}

// Reads the announced sample and returns its bytes.
std::vector<uint8_t> take(MultiFileInput& input, uint32_t size) {
  // The buffer has the largest permitted size whatever was announced, then shrinks to what was
  // delivered. A failed read returns a negative count, which must become 0 here because resize
  // would convert it to an enormous length.
  std::vector<uint8_t> bytes(MultiFileInput::kMaxSampleSize);
  const int32_t got = input.read(bytes.data(), size);
  EXPECT_EQ(static_cast<int32_t>(size), got);
  bytes.resize(got < 0 ? 0 : got);
  return bytes;
}

// Reads the 32-bit word at the given word index, not byte offset, in host byte order. The caller
// must make sure that 4 * index + 4 bytes exist; an empty result from take() would not do.
uint32_t word(const std::vector<uint8_t>& bytes, int index) {
  uint32_t w = 0;
  std::memcpy(&w, bytes.data() + 4 * index, 4);
  return w;
}

// These are functions and not stored vectors because a scripted file takes a descriptor factory.
// The fixture calls the first file's factory itself to build its own FileInfo.
std::vector<StreamInfo*> videoOnly() { return {scripted::video()}; }
std::vector<StreamInfo*> videoAndMp3() { return {scripted::video(), scripted::mp3()}; }
// Differs from videoOnly in the image height, 576, which the compatibility test later looks up as
// vidy.
std::vector<StreamInfo*> biggerVideo() { return {scripted::video(kCodecKvv1, 2500, kVideoFormatPalBghi, 0, 576)}; }
std::vector<StreamInfo*> audioAsVideo() { return {scripted::mp3()}; }

// A sequence-mode input over `files` (40 ms video frames), described by the first file.
struct SequenceFixture {
  // The argument is moved into the sequence first, so the descriptors must then be taken from
  // sequence.files and no longer from the parameter. The input receives the address of the
  // sequence member, so the fixture has to stay where it was built.
  explicit SequenceFixture(std::vector<scripted::Sequence::File> files, MultiFileInputListener* listener = nullptr) {
    sequence.files = std::move(files);
    first = scripted::info("first", sequence.files.front().descriptors());
    input = std::make_unique<MultiFileInput>(&sequence, first, listener);
  }
  // The input was given the pointer to first, so it goes before first is deleted. Left to member
  // destruction, it would go only after this body, when first is already gone.
  ~SequenceFixture() {
    input.reset();
    delete first;
  }
  scripted::Sequence sequence;
  FileInfo* first;
  std::unique_ptr<MultiFileInput> input;
};

// Counts the notifications, so a test can tell an accepted change of streams (1) from a refused
// one (0).
struct CountingListener : MultiFileInputListener {
  void streamsChanged() override { ++changes; }
  int changes = 0;
};

TEST(MultiFileInput, SingleInputPassesSamplesThroughAndEndsOrWraps) {
  for (bool looping : {false, true}) {
    SCOPED_TRACE(looping);
    // Video at 0, 40 and 80 ms is merged by time with audio at 0 and 24 ms, which gives five
    // samples in all.
    auto* reader =
        new scripted::Input(scripted::info("one", videoAndMp3()),
                            scripted::merge(scripted::run(1, 0, 40000, 3), scripted::run(2, 0, 24000, 2)), looping);
    MultiFileInput input(reader, true, nullptr);
    EXPECT_EQ(2, input.streamCount());
    EXPECT_EQ(1, input.videoStreamNumber());
    EXPECT_EQ(2, input.audioStreamNumber());
    EXPECT_EQ(0u, input.startTime().value);
    // Stream 1 is asked for, yet the audio sample at 24000 is expected too: with a single input
    // the wanted stream does not filter what is announced.
    const uint64_t times[] = {0, 0, 24000, 40000, 80000};
    for (uint64_t t : times) {
      const Announced a = next(input, 1);
      ASSERT_EQ(0, a.result);
      EXPECT_EQ(t, a.time);
      take(input, a.size);
    }
    const Announced last = next(input, 1);
    // The sixth header is the first beyond the data. A looping input reports 1 and starts over at
    // time 0; otherwise the result is -1.
    EXPECT_EQ(looping ? 1 : -1, last.result);
    if (looping) {
      EXPECT_EQ(0u, last.time);
    }
  }
}

TEST(MultiFileInput, WithoutSeekByTimeTimesComeFromTheFrameNumbers) {
  // 30000/1001 frames per second: 1001/30 ms per frame, times rounded up.
  auto* reader = new scripted::Input(scripted::info("ntsc", {scripted::video(kCodecKvv1, 2997, kVideoFormatNtscM)}),
                                     scripted::run(1, 5, 7, 10));
  // With false as second argument the input must derive times from frame numbers. The scripted
  // times 5, 12, 19 and so on are unusable as frame times, so any of them leaking through would
  // fail the comparisons.
  MultiFileInput input(reader, false, nullptr);
  uint32_t numerator = 0, denominator = 0;
  // The duration comes back as a fraction in milliseconds, hence the factor 1000 below to reach
  // microseconds. Adding denominator - 1 before the division rounds up.
  input.frameDuration(1, &numerator, &denominator);
  uint64_t time = 0;
  uint32_t flags = 99;
  // Frame 3 starts at 3 x 1000 x 100 / 2997 ms = 100.1 ms.
  const uint64_t target = (3 * uint64_t{numerator} * 1000 + denominator - 1) / denominator;
  // Ten microseconds past its start is still inside frame 3, so the seek must go back to the start
  // of that frame and report that time, with the frame number 3 in the flags.
  EXPECT_EQ(64u, input.seekToTime(1, target + 10, &time, &flags));
  EXPECT_EQ(target, time);
  EXPECT_EQ(3u, flags);
  take(input, 64);
  const Announced a = next(input, 1);
  EXPECT_EQ((4 * uint64_t{numerator} * 1000 + denominator - 1) / denominator, a.time);
}

// The same kind of damage surfaces in two ways: readHeader returns -1, while seekToTime throws.
// The table has two streams, so 3 is the first number beyond it, and numbering starts at 1, which
// makes 0 invalid as well.
TEST(MultiFileInput, DamagedSamplesEndTheInput) {
  const struct {
    Frame frame;
    const char* why;
  } cases[] = {{{3, 0, 64, 0, true}, "stream beyond the table"},
               {{0, 0, 64, 0, true}, "stream 0"},
               {{1, 0, MultiFileInput::kMaxSampleSize + 1, 0, true}, "oversized sample"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    MultiFileInput input(new scripted::Input(scripted::info("bad", videoAndMp3()), {c.frame}), true, nullptr);
    EXPECT_EQ(-1, next(input, 1).result);
  }
  MultiFileInput input(
      new scripted::Input(scripted::info("bad", videoOnly()), {{1, 0, MultiFileInput::kMaxSampleSize + 4, 0, true}}),
      true, nullptr);
  ScopedLogCapture quiet;
  EXPECT_EQ("bogus data", thrownText([&] { input.seekToTime(1, 0, nullptr, nullptr); }));
  EXPECT_EQ("Unknown stream number", thrownText([&] { input.seekToTime(4, 0, nullptr, nullptr); }));
}

TEST(MultiFileInput, FrameDurationChoosesTheStream) {
  // The empty first slot makes the audio stream number 2. Stream number 0 leaves the choice to the
  // input, which must then skip the missing video and settle on the audio.
  MultiFileInput audioOnly(new scripted::Input(scripted::info("a", {nullptr, scripted::mp3()}), {}), true, nullptr);
  uint32_t numerator = 0, denominator = 0;
  audioOnly.frameDuration(0, &numerator, &denominator);
  // An MP3 frame of 1152 samples at 48000 Hz lasts 1152000 / 48000 = 24 ms.
  EXPECT_EQ(1152000u / 48000u, numerator / denominator);
  EXPECT_EQ(nullptr, audioOnly.streamInfo(1));
  // streamInfo answers null both for an empty slot and for a number beyond the table, whereas
  // frameDuration throws for an unknown number.
  EXPECT_EQ(nullptr, audioOnly.streamInfo(3));
  ScopedLogCapture quiet;
  EXPECT_EQ("Unknown stream number", thrownText([&] { audioOnly.frameDuration(5, &numerator, &denominator); }));
}

TEST(MultiFileInput, NextFileCloseByContinuesAtItsStart) {
  // The second file begins 420 ms after the first one's end, below the maximum gap of 1 s.
  SequenceFixture f({{videoOnly, scripted::run(1, 0, 40000, 3)}, {videoOnly, scripted::run(1, 500000, 40000, 3)}});
  // The sample at 40000 is consumed here, so the list collected below begins with 80000.
  EXPECT_EQ(64u, f.input->seekToTime(1, 40000, nullptr, nullptr));
  take(*f.input, 64);
  std::vector<uint64_t> times;
  // The loop is bounded by a count because the fillers after the last file never run out. The
  // fifth entry is the first of them, at 580000 + 40000 = 620000.
  for (int i = 0; i < 5; ++i) {
    const Announced a = next(*f.input, 1);
    if (a.result != 0) break;
    times.push_back(a.time);
    take(*f.input, a.size);
  }
  // After the last file a gap without end follows, one frame after its last sample.
  EXPECT_EQ((std::vector<uint64_t>{80000, 500000, 540000, 580000, 580000 + 1 + 40000 - 1}), times);
}

TEST(MultiFileInput, SeekBetweenFilesPositionsTheNextFileOrFillsTheHole) {
  // The second file begins 0.5 s (below the maximum gap) or 3 s (above it) after the first.
  for (uint64_t secondStart : {uint64_t{500000}, uint64_t{3000000}}) {
    SCOPED_TRACE(secondStart);
    SequenceFixture f(
        {{videoOnly, scripted::run(1, 0, 40000, 3)}, {videoOnly, scripted::run(1, secondStart, 40000, 3)}});
    uint64_t time = 0;
    // 300 ms lies after the first file's last sample at 80 ms and before either start of the
    // second file, so the seek lands in the hole both times.
    const uint32_t size = f.input->seekToTime(1, 300000, &time, nullptr);
    if (secondStart == 500000) {
      // The seek time lies before the file that holds it: fillers up to its start.
      EXPECT_EQ(kKeyFiller625Size, size);
      EXPECT_EQ(300000u, time);
      take(*f.input, size);
      // Starts at 1 for the filler the seek itself delivered. The limit of 100 turns a hole that
      // never closes into a failed count instead of an endless loop.
      int fillers = 1;
      Announced a;
      while ((a = next(*f.input, 1)).size == kKeyFiller625Size && fillers < 100) {
        take(*f.input, a.size);
        ++fillers;
      }
      // The next step, 300 + 5 x 40 = 500 ms, is the second file's start, so its own sample takes
      // that place.
      EXPECT_EQ(5, fillers);  // 300, 340, 380, 420, 460 ms
      EXPECT_EQ(500000u, a.time);
      EXPECT_EQ(64u, a.size);
    }
    if (secondStart == 3000000) {
      EXPECT_EQ(kKeyFiller625Size, size);
    }
  }
  // A file that ends and a next one at least the maximum gap later: fillers from one frame
  // after the end until the next start.
  SequenceFixture f({{videoOnly, scripted::run(1, 0, 40000, 2)}, {videoOnly, scripted::run(1, 1200000, 40000, 2)}});
  EXPECT_EQ(64u, f.input->seekToTime(1, 0, nullptr, nullptr));
  take(*f.input, 64);
  Announced a = next(*f.input, 1);
  take(*f.input, a.size);
  a = next(*f.input, 1);
  EXPECT_EQ(kKeyFiller625Size, a.size);
  EXPECT_EQ(40000u + 1 + 40000 - 1, a.time);
  int fillers = 0;
  while (a.size == kKeyFiller625Size && fillers < 100) {
    take(*f.input, a.size);
    ++fillers;
    a = next(*f.input, 1);
  }
  // (1160 - 80) / 40 + 1 = 28.
  EXPECT_EQ(28, fillers);  // 80 ms to 1160 ms
  EXPECT_EQ(1200000u, a.time);
  // One opening for each file: delivering the fillers reopens nothing.
  EXPECT_EQ(2, f.sequence.opens);
}

TEST(MultiFileInput, FillersPastTheLastFileNeverEnd) {
  SequenceFixture f({{videoAndMp3, scripted::run(1, 0, 40000, 2)}});
  uint64_t time = 0;
  uint32_t flags = 7;
  // The only file ends near 40 ms, so 900 ms is past all data and the gap has no end. Fillers
  // begin exactly at the requested time, not on the file's frame grid.
  EXPECT_EQ(kKeyFiller625Size, f.input->seekToTime(1, 900000, &time, &flags));
  EXPECT_EQ(900000u, time);
  EXPECT_EQ(0u, flags);
  EXPECT_TRUE(f.input->isKeyFrame());
  // The first pass announces the filler the seek already found, since it was not read, so i = 0
  // pairs with 900000. From there each read advances the time by 40 ms and the flags, which number
  // the fillers, by one.
  for (uint32_t i = 0; i < 50; ++i) {
    const Announced a = next(*f.input, 1);
    ASSERT_EQ(0, a.result);
    EXPECT_EQ(900000u + 40000u * i, a.time);
    EXPECT_EQ(i, a.flags);
    take(*f.input, a.size);
  }
  // Audio fillers are the silent MP3 frame of the stream's bit rate.
  EXPECT_EQ(JMP3::silentFrame(64000)->length, static_cast<int32_t>(f.input->seekToTime(2, 5000000, nullptr, nullptr)));
  const std::vector<uint8_t> silent = take(*f.input, JMP3::silentFrame(64000)->length);
  EXPECT_EQ(0, std::memcmp(silent.data(), JMP3::silentFrame(64000)->frame, silent.size()));
}

TEST(MultiFileInput, VideoFillersCarryFieldCodesOrFrameCounts) {
  // An otherSize of 0 marks formats whose fillers are all key frames; those are checked by their
  // code byte. The temporal formats are checked by the count in their second word instead, so
  // their codes stay empty.
  const struct {
    const char* name;
    StreamInfo* (*descriptor)();
    uint32_t keySize;
    uint32_t otherSize;
    uint8_t codes[6];  // byte 7 of non-temporal fillers 0..5
  } cases[] = {
      {"25 frames/s 625", [] { return scripted::video(); }, kKeyFiller625Size, 0, {0x40, 0x40, 0x40, 0x40, 0x40, 0x40}},
      {"50 fields/s 625",
       [] { return scripted::video(kCodecKvv1, 5000); },
       kKeyFiller625Size,
       0,
       {0x40, 0x41, 0x40, 0x41, 0x40, 0x41}},
      {"30 frames/s 525",
       [] { return scripted::video(kCodecKvv1, 3000, kVideoFormatNtscM); },
       kKeyFiller525Size,
       0,
       {0x41, 0x41, 0x41, 0x41, 0x41, 0x41}},
      {"temporal 625",
       [] { return scripted::video(scripted::kKvv2, 2500, kVideoFormatPalBghi, 2); },
       kKeyFiller625Size,
       kTemporalFiller625Size,
       {}},
      {"temporal 525",
       [] { return scripted::video(scripted::kKvv2, 3000, kVideoFormatNtscM, 2); },
       kKeyFiller525Size,
       kTemporalFiller525Size,
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The descriptor factory must be a lambda without captures, and such a lambda can name only a
    // variable with static storage. It is set anew before each fixture is built and must not
    // change while that fixture lives.
    static StreamInfo* (*make)();
    make = c.descriptor;
    SequenceFixture f({{[] { return std::vector<StreamInfo*>{make()}; }, scripted::run(1, 0, 40000, 1)}});
    f.input->seekToTime(1, 1000000, nullptr, nullptr);
    for (uint32_t i = 0; i < 9; ++i) {
      const Announced a = next(*f.input, 1);
      // Temporal formats repeat the key filler at every fourth place, so 0, 4 and 8 are key frames
      // and the others carry the smaller size.
      const bool key = c.otherSize == 0 || i % 4 == 0;
      EXPECT_EQ(key, f.input->isKeyFrame());
      ASSERT_EQ(key ? c.keySize : c.otherSize, a.size) << i;
      const std::vector<uint8_t> bytes = take(*f.input, a.size);
      EXPECT_EQ(0xFFFFFFFFu, word(bytes, 0));
      if (c.otherSize != 0) {
        // The count runs on through key and temporal fillers alike: the key filler at i = 4
        // carries 4.
        EXPECT_EQ(i, word(bytes, 1));
      } else if (i < 6) {
        EXPECT_EQ(c.codes[i], bytes[7]);
      }
    }
  }
}

TEST(MultiFileInput, FillerReadOfTheWrongSizeFailsAndChangesNothing) {
  SequenceFixture f({{[] { return std::vector<StreamInfo*>{scripted::mp3(12345 * 8)}; }, scripted::run(1, 0, 24000, 1)},
                     {videoOnly, scripted::run(1, 0, 40000, 1)}});
  ScopedLogCapture log;
  // Audio at a bit rate that has no silent frame: the gap has nothing to deliver.
  EXPECT_EQ(0u, f.input->seekToTime(1, 2000000, nullptr, nullptr));
  std::vector<uint8_t> buffer(4096);
  EXPECT_EQ(-1, f.input->read(buffer.data(), 0));
  EXPECT_EQ(1u, log->linesContaining("Unexpected behaviour in MultiFileInput::read").size());

  SequenceFixture v({{videoOnly, scripted::run(1, 0, 40000, 1)}});
  v.input->seekToTime(1, 2000000, nullptr, nullptr);
  // A filler is delivered only whole, so a size 4 bytes short is refused, and so is the skip of 12
  // bytes.
  EXPECT_EQ(-1, v.input->read(buffer.data(), kKeyFiller625Size - 4));
  v.input->skip(12);
  // The shorter search text matches read and skip alike: one line from the audio case above, one
  // from the short read and one from the skip.
  EXPECT_EQ(3u, log->linesContaining("Unexpected behaviour in MultiFileInput::").size());
  // The refused calls must not advance the gap: filler 0 at the requested time is still the one
  // announced.
  const Announced a = next(*v.input, 1);
  EXPECT_EQ(2000000u, a.time);
  EXPECT_EQ(0u, a.flags);
}

TEST(MultiFileInput, NewFilesMustCarryTheSameStreams) {
  ScopedLogCapture quiet;
  // A listener makes only a changed image size acceptable. A different stream count or audio
  // stream number is refused with or without one. audioAsVideo has one stream like the first file,
  // so it passes the count and fails on the audio number.
  const struct {
    const char* name;
    std::vector<StreamInfo*> (*second)();
    bool withListener;
    bool accepted;
    const char* refusal;
  } cases[] = {
      {"other image size, listener", biggerVideo, true, true, ""},
      {"other image size, no listener", biggerVideo, false, false,
       "Incompatible file: stream 1 mismatch: Incompatible stream: differing image size"},
      {"video stream became audio", audioAsVideo, true, false, "Incompatible file: differing audio stream number"},
      {"other stream count", videoAndMp3, true, false, "Incompatible file: differing stream count"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CountingListener listener;
    SequenceFixture f({{videoOnly, scripted::run(1, 0, 40000, 2)}, {c.second, scripted::run(1, 100000, 40000, 2)}},
                      c.withListener ? &listener : nullptr);
    // By seek.
    const std::string refusal = thrownText([&] { f.input->seekToTime(1, 100000, nullptr, nullptr); });
    EXPECT_EQ(c.accepted ? "" : c.refusal, refusal);
    // A refused file must not reach the listener; an accepted one notifies it exactly once.
    EXPECT_EQ(c.accepted ? 1 : 0, listener.changes);
    if (c.accepted) {
      // After acceptance the input must describe the new file, not the one it was constructed
      // with.
      EXPECT_EQ(576u, f.input->streamInfo(1)->video.vidy);
    }
  }
  // By reading into the next file: a refused file ends the input.
  SequenceFixture f({{videoOnly, scripted::run(1, 0, 40000, 1)}, {videoAndMp3, scripted::run(1, 40000, 40000, 2)}});
  f.input->seekToTime(1, 0, nullptr, nullptr);
  take(*f.input, 64);
  EXPECT_EQ(-1, next(*f.input, 1).result);
  EXPECT_FALSE(quiet->linesContaining("Incompatible file: differing stream count").empty());
}

TEST(MultiFileInput, StreamTypeChangeIsRefusedEvenWithAListener) {
  ScopedLogCapture quiet;
  CountingListener listener;
  SequenceFixture f({{[] {
                        return std::vector<StreamInfo*>{scripted::video(), nullptr};
                      },
                      scripted::run(1, 0, 40000, 2)},
                     {[] {
                        return std::vector<StreamInfo*>{scripted::video(), scripted::mp3()};
                      },
                      scripted::run(1, 100000, 40000, 2)}},
                    &listener);
  // Stream 2 has no stored descriptor, so the second file's audio is not compared; the video is.
  EXPECT_EQ("Incompatible file: differing audio stream number",
            thrownText([&] { f.input->seekToTime(1, 100000, nullptr, nullptr); }));
  // Same stream numbers, but stream 2 carries video where it carried audio.
  SequenceFixture g({{videoAndMp3, scripted::run(1, 0, 40000, 2)},
                     {[] {
                        return std::vector<StreamInfo*>{scripted::video(), scripted::video()};
                      },
                      scripted::run(1, 100000, 40000, 2), 2}},
                    &listener);
  EXPECT_EQ("Incompatible file: stream 2 mismatch: Incompatible stream: differing type",
            thrownText([&] { g.input->seekToTime(1, 100000, nullptr, nullptr); }));
  // The listener is shared by both fixtures, so this covers both refusals.
  EXPECT_EQ(0, listener.changes);
}

TEST(MultiFileInput, PrimedReferenceFrameReplacesTheNextSample) {
  // Priming takes effect only for the temporal codec with a known video format. If either is
  // missing, the read must deliver the file's own 64 bytes.
  const struct {
    uint32_t codec;
    uint32_t format;
    uint32_t size;  // 0: nothing primed
  } cases[] = {{scripted::kKvv2, kVideoFormatPalBghi, kKeyFiller625Size},
               {scripted::kKvv2, kVideoFormatNtscM, kKeyFiller525Size},
               {scripted::kKvv2, 0, 0},
               {kCodecKvv1, kVideoFormatPalBghi, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    auto* reader = new scripted::Input(scripted::info("t", {scripted::video(c.codec, 2500, c.format, 2)}),
                                       scripted::run(1, 0, 40000, 3));
    MultiFileInput input(reader, true, nullptr);
    ASSERT_EQ(64u, input.seekToTime(1, 0, nullptr, nullptr));
    input.primeReferenceFrame(1);
    // The buffer must have the maximum size: the primed frame of up to 1968 bytes is written
    // although the read below asks for 64. The 0xAA fill shows that the zero word checked
    // afterwards was really written.
    std::vector<uint8_t> buffer(MultiFileInput::kMaxSampleSize, 0xAA);
    const int32_t got = input.read(buffer.data(), 64);
    EXPECT_EQ(c.size != 0 ? static_cast<int32_t>(c.size) : 64, got);
    if (c.size != 0) {
      EXPECT_EQ(0xFFFFFFFFu, word(buffer, 0));
      EXPECT_EQ(0u, word(buffer, 1));
      // The primed frame replaces the sample without the file's read being called.
      EXPECT_EQ(0, reader->reads);
    }
    // The next read is the file's again.
    const Announced a = next(input, 1);
    EXPECT_EQ(64, input.read(buffer.data(), a.size));
  }
}

TEST(GapFillers, NeutralFramesHaveTheirSizesAndTypeWords) {
  for (bool lines525 : {false, true}) {
    for (const GapFiller& filler : {keyGapFiller(lines525), temporalGapFiller(lines525)}) {
      ASSERT_NE(nullptr, filler.data);
      uint32_t words[2];
      std::memcpy(words, filler.data, 8);
      EXPECT_EQ(0xFFFFFFFFu, words[0]);
      // The top byte of this word is byte 7 of the frame on a little-endian machine, the same 0x40
      // or 0x41 that the field code test reads there.
      EXPECT_EQ(lines525 ? 0x41000000u : 0x40000000u, words[1]);
    }
    EXPECT_EQ(lines525 ? 1808u : 1968u, keyGapFiller(lines525).size);
    EXPECT_EQ(lines525 ? 888u : 524u, temporalGapFiller(lines525).size);
  }
  EXPECT_EQ(nullptr, silentGapFiller(12345).data);
  // 144 x 128000 / 44100 rounded down is 417, the length of an unpadded MP3 frame at 44.1 kHz.
  EXPECT_EQ(417u, silentGapFiller(128000).size);
}

// A sequence over real files: each opened by content, its span taken from its video record.
class FileListSequence : public FileSequence {
 public:
  // Relies on paths being in time order and returns the first file that does not end before the
  // requested time. That time may lie before the file's start, in a hole; the caller sees this
  // from start. Past the last file the result is null, with start and end left untouched.
  FileInput* openAt(JTime at, JTime& start, JTime& end, bool) override {
    for (const std::string& path : paths) {
      FileInput* input = FileInput::create(new JFileSocket(path.c_str(), 0, true), false);
      const StreamRecord* record = input->getFileInfo()->stream(1);
      // A time equal to the last sample's still belongs to this file. The record belongs to the
      // input, so it must not be used after the delete.
      if (record->lastTime.value < at.value) {
        delete input;
        continue;
      }
      start = record->firstTime;
      end = record->lastTime;
      return input;
    }
    return nullptr;
  }
  std::vector<std::string> paths;
};

TEST(MultiFileInput, ReadsTwoRecordedFilesAcrossTheHoleBetweenThem) {
  // The random suffix keeps test processes running at the same time out of each other's folders.
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("kv-multi-" + std::to_string(std::random_device{}()));
  std::filesystem::create_directories(folder);
  constexpr uint64_t kStart = 13000000000000000;
  FileListSequence sequence;
  for (uint64_t offset : {uint64_t{0}, uint64_t{2000000}}) {
    const std::string path = (folder / ("part" + std::to_string(offset) + ".asf")).string();
    StreamInfo* info = scripted::video();
    {
      // The inner block destroys the writer before the file is opened for reading and before the
      // descriptor it was given is freed.
      ASFOutput writer(new JFileSocket(path.c_str(), 2, false), info ? &info->video : nullptr, nullptr);
      for (uint32_t i = 0; i < 5; ++i) {
        // Eight words make the 32-byte sample expected below. Word 1 identifies file and frame: 0
        // to 4 in the first file, 2000 to 2004 in the second.
        uint32_t payload[8] = {i, static_cast<uint32_t>(offset / 1000) + i};
        writer.writeSample(1, sizeof payload, payload, 40 * i, 40, true, kStart + offset + 40000 * i, i);
      }
    }
    std::free(info);
    sequence.paths.push_back(path);
  }
  FileInput* firstFile = FileInput::create(new JFileSocket(sequence.paths[0].c_str(), 0, true), false);
  ASSERT_NE(nullptr, firstFile);
  {
    // The input uses the FileInfo owned by firstFile, so it lives in an inner block that ends
    // before firstFile is deleted.
    MultiFileInput input(&sequence, firstFile->getFileInfo(), nullptr);
    uint64_t time = 0;
    ASSERT_EQ(32u, input.seekToTime(1, kStart + 40000, &time, nullptr));
    EXPECT_EQ(kStart + 40000, time);
    std::vector<uint64_t> fileTimes;
    std::vector<uint32_t> words;
    int fillers = 0;
    take(input, 32);
    for (int i = 0; i < 200; ++i) {
      const Announced a = next(input, 1);
      if (a.result != 0) break;
      const std::vector<uint8_t> bytes = take(input, a.size);
      // Size alone tells the two apart: recorded samples have 32 bytes.
      if (a.size == kKeyFiller625Size) {
        ++fillers;
        continue;
      }
      fileTimes.push_back(a.time - kStart);
      words.push_back(word(bytes, 1));
      // Three samples remain in the first file and five follow in the second. Stopping at eight
      // keeps the endless fillers after the last file out of the count.
      if (fileTimes.size() == 8) break;
    }
    EXPECT_EQ((std::vector<uint64_t>{80000, 120000, 160000, 2000000, 2040000, 2080000, 2120000, 2160000}), fileTimes);
    EXPECT_EQ((std::vector<uint32_t>{2, 3, 4, 2000, 2001, 2002, 2003, 2004}), words);
    // (1960 - 200) / 40 + 1 = 45.
    EXPECT_EQ(45, fillers);  // from 200 ms to 1960 ms, one frame apart
  }
  delete firstFile;
  // The overload with an error code does not throw for file system errors, so a failed clean-up
  // does not fail the test.
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
}

}  // namespace
