// Tests of the stream recorder: decimation, presentation times, attaching and pausing, and
// swapping the file writer while recording.
#include "kvapi/kvstream/core/ASFFileSucker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "kvapi/kvstream/base/FrameHeader.h"
#include "kvapi/kvstream/core/JStream.h"
#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/base/JFileSocket.h"
#include "kvapi/kvutils/jstreambuffer/StreamInfo.h"
#include "kvapi/kvutils/jthread/JThreadErrorListener.h"
#include "tests/kvapi/kvstream/core/RecordingOutput.h"
#include "tests/support/LogCapture.h"
#include "tests/support/ScriptedInput.h"
#include "tests/support/ThrownText.h"

namespace {

// Tags for the two kinds of field. The decimation test gives the first to even frame indexes and
// the second to odd ones, so field setting 1 records even indexes only and field setting 2 odd
// ones only.
constexpr uint32_t kFirstField = 0x40000000u;
constexpr uint32_t kSecondField = 0x41000000u;

// A producer's stream with room for 64 unread frames.
struct Source {
  explicit Source(StreamInfo* info) : stream(4096, 64, false, 0, true) { stream.setStreamInfo(info); }
  // Publishes a frame: 16 payload bytes, word 1 = `word1`, frame number `flags`.
  void publish(uint32_t flags, uint64_t timestamp, uint32_t word1, uint32_t tag = 0) {
    // The frame is built in place in the stream's own buffer, so there is no separate copy to hand
    // over.
    uint8_t* chunk = stream.getWriteBuffer();
    auto* header = reinterpret_cast<FrameHeader*>(chunk);
    header->setLength(16);
    header->setNumber(flags);
    header->timestamp = timestamp;
    std::memset(header->payload(), 0, 16);
    // Word 1 starts at payload byte 4. The live swap tests put a frame index there, and the
    // recorder takes a frame whose index divides by 4 as a key frame.
    std::memcpy(header->payload() + 4, &word1, 4);
    // Publishing comes last: the recorder reads on its own thread and may take the frame at once,
    // so header and payload must be complete by now.
    stream.publish(1, tag);
  }
  JStream stream;
};

class ASFFileSuckerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The random suffix keeps test processes that run side by side out of each other's folder.
    folder = std::filesystem::temp_directory_path() / ("kv-rec-" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(folder);
  }
  void TearDown() override {
    // The recorder goes first because its thread reads the streams in `sources`, and because
    // Windows does not normally delete a file that is still open.
    recorder.reset();
    sources.clear();
    std::error_code ignored;
    // The error_code overload keeps a failed cleanup from throwing out of the teardown.
    std::filesystem::remove_all(folder, ignored);
  }
  // A recorder whose writer is `first` (the one made for the file name is swapped out at once).
  void makeRecorder(RecordingOutput* first, uint32_t skip = 0, uint32_t fields = 0) {
    const std::string path = (folder / "take.asf").string();
    recorder = std::make_unique<ASFFileSucker>(new JFileSocket(path.c_str(), 2, false), path.c_str(), "take");
    recorder->setSkipCount(skip);
    recorder->setFieldSetting(fields);
    // A swap hands the previous writer back to the caller, who must delete it. The tests therefore
    // delete the writers a swap returned, and leave the one still in use to the recorder.
    delete recorder->swapFileOutput(first, nullptr, nullptr);
  }
  static std::vector<uint32_t> flagsOf(const std::vector<RecordingOutput::Sample>& samples) {
    std::vector<uint32_t> out;
    for (const auto& s : samples) out.push_back(s.flags);
    return out;
  }

  // A stream that outlives the recorder.
  Source& addSource(StreamInfo* info) {
    // Each Source is allocated on its own so that its address holds when the vector grows. The
    // recorder and the returned references keep pointing at it while a test adds a second source.
    sources.push_back(std::make_unique<Source>(info));
    return *sources.back();
  }

  std::filesystem::path folder;
  std::vector<std::unique_ptr<Source>> sources;
  std::unique_ptr<ASFFileSucker> recorder;
};

TEST_F(ASFFileSuckerTest, UnknownExtensionIsRefused) {
  ScopedLogCapture quiet;
  const std::string path = (folder / "take.xyz").string();
  auto* socket = new JFileSocket(path.c_str(), 2, false);
  EXPECT_EQ("unsupported output format: '" + path + "'",
            thrownText([&] { ASFFileSucker refused(socket, path.c_str(), "take"); }));
  // The constructor threw, so no recorder exists to own the socket and the test still has to
  // delete it.
  delete socket;
}

// Skip count s keeps one frame in s + 1, and choosing one kind of field doubles that step. With
// skip 4 and field setting 1, every tenth field is kept: 50 fields a second are 20 ms each, so a
// written frame lasts 200 ms.
TEST_F(ASFFileSuckerTest, DecimationReadsEveryNthFrameOrFieldAndLowersTheRate) {
  const struct {
    uint32_t skip;
    uint32_t fields;
    uint32_t fps100;
    uint32_t firstIndex;            // the first frame published and read
    std::vector<uint32_t> written;  // frame indexes written
    uint32_t denominatorFactor;     // of the opened descriptor's rate
    uint32_t msPerFrame;
    // In the third case indexes 1 to 11 are read and 2, 4, 6, 8 and 10 are passed over, which
    // makes 5. Frames left out by the skip count are not missed, so the first two cases expect 0.
    int32_t missed;  // fields of the other kind passed over by the tag filter count as missed
  } cases[] = {
      {4, 0, 2500, 0, {0, 5, 10, 15}, 5, 200, 0},
      {4, 1, 5000, 0, {0, 10, 20}, 10, 200, 0},
      {0, 2, 5000, 1, {1, 3, 5, 7, 9, 11}, 2, 40, 5},
      {0, 0, 2500, 0, {0, 1, 2, 3, 4, 5}, 1, 40, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "skip " << c.skip << " fields " << c.fields);
    auto* output = new RecordingOutput;
    makeRecorder(output, c.skip, c.fields);
    Source& source = addSource(scripted::video(kCodecKvv1, c.fps100));
    recorder->watch(&source.stream, nullptr);
    EXPECT_EQ(ASFFileSucker::kStateVideo, recorder->outputState());
    // The writer gets its descriptor during watch, before a frame arrives, so no wait is needed.
    // In the first case the denominator goes from 100 to 500, which turns 25 frames a second into
    // 5.
    ASSERT_EQ(1u, output->descriptors.size());
    EXPECT_EQ(100u * c.denominatorFactor, output->descriptors[0]->video.fpsDenominator);
    const auto tagOf = [](uint32_t i) { return i % 2 == 0 ? kFirstField : kSecondField; };
    source.publish(c.firstIndex, 1000 + c.firstIndex, c.firstIndex, tagOf(c.firstIndex));
    // A reader's first read takes the newest frame. Waiting here pins the start to firstIndex; if
    // all frames were published in one go, recording could begin at a later one.
    ASSERT_TRUE(output->waitFor(1));
    for (uint32_t i = c.firstIndex + 1; i <= c.written.back(); ++i) source.publish(i, 1000 + i, i, tagOf(i));
    ASSERT_TRUE(output->waitFor(c.written.size()));
    const std::vector<RecordingOutput::Sample> samples = output->taken();
    EXPECT_EQ(c.written, flagsOf(samples));
    for (size_t n = 0; n < samples.size(); ++n) {
      // Media time counts written frames and ignores the source's clock. In the first case the
      // third sample is frame 10: its media time is 2 * 200 = 400 ms, while its own timestamp
      // stays 1010.
      EXPECT_EQ(n * c.msPerFrame, samples[n].mediaTime);
      EXPECT_EQ(c.msPerFrame, samples[n].duration);
      EXPECT_TRUE(samples[n].key);
      EXPECT_EQ(1000u + c.written[n], samples[n].timestamp);
    }
    EXPECT_EQ(16.0 * samples.size(), recorder->videoBytes());
    EXPECT_EQ(c.missed, recorder->videoMissed());
    // The old recorder must go before the next round, since makeRecorder builds the new one on the
    // same path before the assignment would release the old one. The sources follow it, as in
    // TearDown.
    recorder.reset();
    sources.clear();
  }
}

TEST_F(ASFFileSuckerTest, FramesWithoutTimeStampAndFlagsAreCountedButNotWritten) {
  ScopedLogCapture log;
  auto* output = new RecordingOutput;
  makeRecorder(output);
  Source& source = addSource(scripted::video());
  recorder->watch(&source.stream, nullptr);
  source.publish(1, 5000, 0);
  ASSERT_TRUE(output->waitFor(1));
  source.publish(0, 0, 0);                            // dropped
  source.publish(7, 0, 0);                            // a flags word: written
  source.publish(0, FrameHeader::kTimestampFlag, 0);  // only the key flag: dropped
  source.publish(9, 9000, 0);
  ASSERT_TRUE(output->waitFor(3));
  const std::vector<RecordingOutput::Sample> samples = output->taken();
  ASSERT_EQ(3u, samples.size());
  EXPECT_EQ((std::vector<uint32_t>{1, 7, 9}), flagsOf(samples));
  // Dropped frames still use up their 40 ms. The five frames take the times 0, 40, 80, 120 and
  // 160, and the ones at 40 and 120 are missing from the file, so the gaps stay visible.
  EXPECT_EQ(80u, samples[1].mediaTime);
  EXPECT_EQ(160u, samples[2].mediaTime);
  // Both drops report str:0, including the frame that carried only the key flag: the flag does not
  // count as a time.
  EXPECT_EQ(2u, log->linesContaining("Didn't add video frame due to null timestamp (ntp:0,str:0)").size());
}

TEST_F(ASFFileSuckerTest, AudioTimesComeFromTheChunkAndLaterStreamsAreNotAdded) {
  auto* output = new RecordingOutput;
  makeRecorder(output);
  Source& audio = addSource(StreamInfo::fromWaveFormat(8000, 16, 1, 160));  // 20 ms chunks
  Source& video = addSource(scripted::video());
  ScopedLogCapture quiet;
  EXPECT_EQ("listento needs audio type", thrownText([&] { recorder->listento(&video.stream, nullptr); }));
  EXPECT_EQ("watch needs video type", thrownText([&] { recorder->watch(&audio.stream, nullptr); }));
  // A stream of the wrong type is refused before anything is opened, so the recorder can still
  // start with either kind.
  EXPECT_EQ(ASFFileSucker::kStateNone, recorder->outputState());
  recorder->listento(&audio.stream, nullptr);
  EXPECT_EQ(ASFFileSucker::kStateAudio, recorder->outputState());
  audio.publish(1, 100, 0);
  ASSERT_TRUE(output->waitFor(1));
  // A video stream attached to the running audio recording is read but not written.
  recorder->watch(&video.stream, nullptr);
  // Video and audio use the same frame numbers here, so a video frame that got written would show
  // up as a repeated number in the list checked below.
  for (uint32_t i = 2; i <= 4; ++i) {
    video.publish(i, 100 * i, 0);
    audio.publish(i, 100 * i, 0);
  }
  ASSERT_TRUE(output->waitFor(4));
  const std::vector<RecordingOutput::Sample> samples = output->taken();
  ASSERT_EQ(1u, output->descriptors.size());
  for (size_t n = 0; n < samples.size(); ++n) {
    EXPECT_EQ(1, samples[n].stream);
    // The step is the chunk length, 160 samples at 8000 a second = 20 ms, although the published
    // timestamps lie 100 apart.
    EXPECT_EQ(n * 20, samples[n].mediaTime);
    EXPECT_EQ(20u, samples[n].duration);
    EXPECT_TRUE(samples[n].key);
  }
  EXPECT_EQ((std::vector<uint32_t>{1, 2, 3, 4}), flagsOf(samples));
}

TEST_F(ASFFileSuckerTest, DetachingPausesAndReattachingResumesTheSameFile) {
  auto* output = new RecordingOutput;
  makeRecorder(output);
  Source& source = addSource(scripted::video());
  recorder->watch(&source.stream, nullptr);
  source.publish(1, 10, 0);
  ASSERT_TRUE(output->waitFor(1));
  recorder->watch(nullptr, nullptr);
  EXPECT_EQ(ASFFileSucker::kStatePaused, recorder->outputState());
  recorder->watch(&source.stream, nullptr);
  EXPECT_EQ(ASFFileSucker::kStateVideo, recorder->outputState());
  source.publish(2, 20, 0);
  ASSERT_TRUE(output->waitFor(2));
  EXPECT_EQ(1u, output->descriptors.size());
  // One 40 ms frame was written before the pause, so the next starts at 40. The pause adds nothing
  // to the time line, and the writer is not opened again.
  EXPECT_EQ(40u, output->taken()[1].mediaTime);
}

TEST_F(ASFFileSuckerTest, LiveSwapCutsAtATemporalKeyFrameWithoutLosingAFrame) {
  auto* first = new RecordingOutput;
  makeRecorder(first);
  Source& source = addSource(scripted::video(scripted::kKvv2, 2500, kVideoFormatPalBghi, 2));
  recorder->watch(&source.stream, nullptr);
  constexpr uint32_t kFrames = 150;
  std::atomic<bool> done{false};
  std::thread feeder([&] {
    for (uint32_t i = 0; i < kFrames; ++i) {
      source.publish(i + 1, 1000 + i, i);
      // The pace keeps frames flowing while the swap is under way and leaves the recorder time to
      // stay within the 64 frame buffer.
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    done = true;
  });
  ASSERT_TRUE(first->waitFor(10));
  auto* second = new RecordingOutput;
  JError* error = nullptr;
  // The call returns only after the recorder has made the cut, so from here on `first` gets no
  // more frames and its samples can be compared.
  FileOutput* old = recorder->swapFileOutput(second, &error, nullptr);
  EXPECT_EQ(first, old);
  EXPECT_EQ(nullptr, error);
  feeder.join();
  const std::vector<RecordingOutput::Sample> a = first->taken();
  ASSERT_FALSE(a.empty());
  // The feeder may have published several frames before the recorder's first read, so the sequence
  // is checked from the frame it really began with, not from 0.
  const uint32_t firstRead = a.front().word1;
  // The second writer owes whatever the first did not get. If reading began at 0 and the first
  // file took 12 frames, 150 - 0 - 12 = 138 must arrive here.
  ASSERT_TRUE(second->waitFor(kFrames - firstRead - a.size()));
  const std::vector<RecordingOutput::Sample> b = second->taken();
  ASSERT_FALSE(b.empty());
  EXPECT_EQ(0u, b.front().word1 % 4) << "the new file begins with a key frame";
  EXPECT_TRUE(b.front().key);
  EXPECT_EQ(a.back().word1 + 1, b.front().word1);
  std::vector<uint32_t> all;
  for (const auto& s : a) all.push_back(s.word1);
  for (const auto& s : b) all.push_back(s.word1);
  for (size_t n = 0; n < all.size(); ++n) ASSERT_EQ(firstRead + n, all[n]) << "frame " << n;
  EXPECT_EQ(kFrames, firstRead + all.size());
  // With 12 frames in the first file, the second starts at 12 * 40 = 480 ms.
  EXPECT_EQ(a.size() * 40, b.front().mediaTime);  // the time line goes on across the cut
  EXPECT_EQ(1u, second->descriptors.size());
  EXPECT_EQ(0, recorder->videoMissed());
  delete old;
}

TEST_F(ASFFileSuckerTest, LiveSwapWithoutFramesCompletesAfterTheMissLimit) {
  auto* first = new RecordingOutput;
  makeRecorder(first);
  Source& source = addSource(scripted::video(scripted::kKvv2, 2500, kVideoFormatPalBghi, 2));
  recorder->watch(&source.stream, nullptr);
  auto* second = new RecordingOutput;
  const auto began = std::chrono::steady_clock::now();
  FileOutput* old = recorder->swapFileOutput(second, nullptr, nullptr);
  // With no key frame to cut at, the swap waits out the empty passes and then completes anyway.
  // Only a lower bound is checked, so a slow machine cannot fail it.
  EXPECT_GE(std::chrono::steady_clock::now() - began, std::chrono::milliseconds(40));  // more than 4 empty passes
  EXPECT_EQ(first, old);
  source.publish(1, 10, 1);  // not a key frame, but the swap is done: it goes to the new file
  ASSERT_TRUE(second->waitFor(1));
  EXPECT_TRUE(first->taken().empty());
  delete old;
}

TEST_F(ASFFileSuckerTest, SwapToNothingOrToAnUnusableWriterDropsFrames) {
  ScopedLogCapture quiet;
  auto* first = new RecordingOutput;
  makeRecorder(first);
  Source& source = addSource(scripted::video());
  recorder->watch(&source.stream, nullptr);
  JError* error = nullptr;
  // Swapping in null still takes the current writer out and returns it. The error only reports
  // that nothing replaced it, and the recorder goes on reading without an output.
  EXPECT_EQ(first, recorder->swapFileOutput(nullptr, &error, nullptr));
  ASSERT_NE(nullptr, error);
  EXPECT_EQ("Could not start a NULL output", thrownText([&] { throw error; }));
  source.publish(1, 10, 0);
  source.publish(2, 20, 0);

  auto* unusable = new RecordingOutput;
  unusable->refuseOpen = true;
  // Null comes back because no writer was in place. The refused writer has been destroyed by the
  // recorder, so the test must not touch or delete it afterwards.
  EXPECT_EQ(nullptr, recorder->swapFileOutput(unusable, &error, nullptr));
  EXPECT_EQ("cannot open the recording", thrownText([&] { throw error; }));
  EXPECT_FALSE(quiet->linesContaining("Destroying unusable output").empty());

  auto* next = new RecordingOutput;
  EXPECT_EQ(nullptr, recorder->swapFileOutput(next, nullptr, nullptr));
  source.publish(3, 30, 0);
  // The live swap cuts at the next frame read: 2 when the recorder had not read it yet, else 3.
  for (int i = 0; i < 3000 && (next->taken().empty() || next->taken().back().flags != 3); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  const std::vector<RecordingOutput::Sample> taken = next->taken();
  ASSERT_FALSE(taken.empty());
  EXPECT_EQ(3u, taken.back().flags);
  EXPECT_LE(taken.size(), 2u);
  EXPECT_TRUE(first->taken().empty());
  EXPECT_EQ(16.0 * taken.size(), recorder->videoBytes());  // frames without an output are not counted
  delete first;
}

TEST_F(ASFFileSuckerTest, WriterErrorsGoToTheThreadsErrorListener) {
  struct Refusing : JThreadErrorListener {
    bool errorCaught(JThread*, const JError* error) override {
      char text[64];
      error->describe(text, sizeof text);
      last = text;
      // Counted after `last` is set: the test thread reads the string only once it sees a nonzero
      // count, so the atomic increment is what makes the plain string safe to read.
      ++calls;
      return false;
    }
    std::atomic<int> calls{0};
    std::string last;
  } listener;
  ScopedLogCapture quiet;
  auto* output = new RecordingOutput;
  output->failWrites = true;
  makeRecorder(output);
  // Set before watch, so that the listener is in place when the first write fails.
  recorder->errorListener = &listener;
  Source& source = addSource(scripted::video());
  recorder->watch(&source.stream, nullptr);
  source.publish(1, 10, 0);
  for (int i = 0; i < 3000 && listener.calls.load() == 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_EQ(1, listener.calls.load());
  EXPECT_EQ("disk full", listener.last);
  // Nothing here asks the thread to stop, so join returns only because the error ended it. It also
  // makes sure the thread is done with `listener`, a local that dies before the recorder.
  recorder->join();  // the recorder thread stopped itself
  source.publish(2, 20, 0);
  EXPECT_EQ(1, output->writeAttempts());
}

TEST_F(ASFFileSuckerTest, ControlAnswersItsClassAndPassesOthersOn) {
  makeRecorder(new RecordingOutput);
  char reply[64] = "";
  EXPECT_EQ(kVideoCtlUnknown, recorder->control("ASFFileSucker.queue?", reply, sizeof reply));
  EXPECT_EQ(kVideoCtlUnknown, recorder->control("Other.thing?", reply, sizeof reply));
  // A class name with no dot and command after it is a syntax error, whereas a well-formed command
  // that nobody knows is merely unknown.
  EXPECT_EQ(kVideoCtlSyntax, recorder->control("ASFFileSucker", reply, sizeof reply));
}

}  // namespace
