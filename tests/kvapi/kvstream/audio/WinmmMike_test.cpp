// Tests of sound-card capture from the simulated input: PCM straight into chunks, MP3 frames with
// their counter in the ancillary bytes, and the release of the device.
#include "kvapi/kvstream/audio/WinmmMike.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "kvapi/kvstream/base/FrameHeader.h"
#include "kvapi/kvstream/base/VideoCtl.h"
#include "kvapi/kvstream/core/StreamClient.h"
#include "kvapi/kvutils/jstreambuffer/StreamInfo.h"
#include "kvapi/kvutils/mp3/JMP3Decoder.h"
#include "platform/kernel/thread.h"
#include "platform/winmm/wav_writer.h"
#include "tests/support/MP3TestSignal.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/ThrownText.h"

namespace {

struct Frame {
  uint32_t number;
  uint64_t timestamp;
  std::vector<uint8_t> payload;
};

// The next `count` frames of `stream` (5 s at most each).
std::vector<Frame> readFrames(JStream& stream, size_t count) {
  // Copies frames out through a client of its own. A time-out arrives as a thrown JError pointer
  // that has to be deleted. It records a failure and returns the frames read so far, so callers
  // must check the count before indexing.
  StreamClient reader;
  reader.setTimeout(5000);
  reader.connect(&stream, nullptr);
  std::vector<Frame> frames;
  try {
    while (frames.size() < count) {
      const auto* h = reinterpret_cast<const FrameHeader*>(reader.waitFrame(nullptr, nullptr, 0, 0));
      // The payload is copied before the release, because the writer may reuse the chunk
      // afterwards.
      frames.push_back({h->getNumber(), h->getTimestamp(), {h->payload(), h->payload() + h->getLength()}});
      reader.releaseFrame();
    }
  } catch (JError* error) {
    delete error;
    reader.releaseFrame();
    ADD_FAILURE() << "time-out after " << frames.size() << " frames";
  }
  reader.connect(nullptr, nullptr);
  return frames;
}

TEST(WinmmMike, CapturesAWavFileIntoPcmChunks) {
  const std::string path =
      std::string(testing::TempDir()) + "microphone-" + std::to_string(GetCurrentProcessId()) + ".wav";
  std::vector<int16_t> source(4000);
  // A rising ramp from -14000 to 13993 in which no value repeats, so a chunk taken from the wrong
  // place in the file cannot match.
  for (size_t i = 0; i < source.size(); ++i) source[i] = static_cast<int16_t>(i * 7 - 14000);
  {
    const WAVEFORMATEX format{WAVE_FORMAT_PCM, 1, 8000, 16000, 2, 16, 0};
    // The writer goes out of scope at the end of this block, before the capture opens the file.
    WavWriter writer(path, format);
    writer.append(reinterpret_cast<const uint8_t*>(source.data()), source.size() * 2);
  }
  ScopedEnv input("KV_WAVEIN_SOURCE", path.c_str());
  EXPECT_EQ(1u, WinmmMike::getDeviceCount());
  std::vector<Frame> frames;
  {
    // The argument types select the constructor: five unsigned values mean PCM capture, while the
    // MP3 form has signed values and a bool at the end. Changing a suffix can select another
    // overload or make the call ambiguous.
    WinmmMike mike(8000u, 16u, 1u, 160u, 0u);
    EXPECT_EQ(12, mike.getBuffer()->slotCount.load());  // queue 8 + extra 3 + 1, before any reader
    // The payload is 160 samples x 2 bytes = 320, and 320 + 32 = 352.
    EXPECT_EQ(352, mike.maxPayload() + 32);
    EXPECT_EQ(160, mike.getSamplesPerBuffer());
    Mike::AudioInfo described;
    mike.getAudioInfo(described);
    EXPECT_EQ(8000u, described.samplesPerSec);
    EXPECT_EQ(16u, described.bitsPerSample);
    EXPECT_EQ(1u, described.channels);
    EXPECT_EQ(160u, described.samplesPerChunk);
    frames = readFrames(mike, 10);
  }
  ASSERT_EQ(10u, frames.size());
  for (size_t i = 0; i < frames.size(); ++i) {
    SCOPED_TRACE(i);
    const Frame& f = frames[i];
    // Compared with the first frame received and not with 1, since the reader connects after the
    // capture has started and may miss some frames.
    EXPECT_EQ(frames[0].number + i, f.number);
    ASSERT_EQ(320u, f.payload.size());
    // Frame numbers start at 1, so frame 3 begins at sample 320. The range check that follows
    // keeps the comparison inside the 4000 samples, which are enough for frames 1 to 25.
    const size_t first = (f.number - 1) * 160;
    ASSERT_LE(first + 160, source.size());
    EXPECT_EQ(0, std::memcmp(source.data() + first, f.payload.data(), 320));
    // Stamped by the audio's own clock: each chunk 20 ms of samples after the one before, however
    // late the capture thread got to it.
    if (i > 0) {
      // 160 samples at 8000 Hz last 20 ms, or 20000 microseconds.
      EXPECT_EQ(frames[i - 1].timestamp + 20000u, f.timestamp);
    }
  }
  std::remove(path.c_str());
}

TEST(WinmmMike, CapturesMp3FramesThatCarryTheirCounter) {
  const std::string path = std::string(testing::TempDir()) + "tone-" + std::to_string(GetCurrentProcessId()) + ".wav";
  {
    // One second of tone. The 25 frames read below need 25 x 576 = 14400 of its 22050 samples.
    const std::vector<int16_t> tone = sineTone(1000, 22050, 2, 22050, 0, 8000);
    const WAVEFORMATEX format{WAVE_FORMAT_PCM, 2, 22050, 88200, 4, 16, 0};
    WavWriter writer(path, format);
    writer.append(reinterpret_cast<const uint8_t*>(tone.data()), tone.size() * 2);
  }
  ScopedEnv input("KV_WAVEIN_SOURCE", path.c_str());
  std::vector<Frame> frames;
  {
    WinmmMike mike(0u, 64000, 0, 0, false);
    StreamInfo* info = mike.getStreamInfo();
    ASSERT_NE(nullptr, info);
    EXPECT_EQ(96u, info->infoSize);
    EXPECT_EQ(kStreamSubtypeCompressed, info->subtype);
    EXPECT_EQ(kContentMp3, info->content);
    EXPECT_EQ(1952u, info->audio.chunk);
    // 64000 bits a second are 8000 bytes.
    EXPECT_EQ(8000u, info->audio.wfx.nAvgBytesPerSec);
    EXPECT_EQ(22050u, info->audio.wfx.nSamplesPerSec);
    EXPECT_EQ(2, info->audio.wfx.nChannels);
    EXPECT_EQ(12, info->audio.wfx.cbSize);
    StreamMp3Format mp3;
    // The fields behind the wave format are copied out, so that they are not read through a
    // pointer that may be misaligned.
    std::memcpy(&mp3, info->audioExtra(), sizeof mp3);
    // At this sample rate a frame has 576 samples and 72 x 64000 / 22050 = 208.9 bytes, cut to
    // 208. The flag value 2 says that frames are not padded, which is why every payload below must
    // have the same size.
    EXPECT_EQ(208, mp3.nBlockSize);
    EXPECT_EQ(2u, mp3.fdwFlags);
    std::free(info);
    EXPECT_EQ(576, mike.getSamplesPerBuffer());
    // The device still delivers PCM: 2 channels x 2 bytes per sample frame. The MP3 data is made
    // from that.
    EXPECT_EQ(4, mike.getCaptureFormat().nBlockAlign);
    frames = readFrames(mike, 25);
  }
  ASSERT_EQ(25u, frames.size());
  JMP3Decoder decoder;
  std::vector<int16_t> pcm;
  int16_t out[JMP3Decoder::kOutputBytes / 2];
  for (size_t i = 0; i < frames.size(); ++i) {
    SCOPED_TRACE(i);
    const Frame& f = frames[i];
    ASSERT_EQ(208u, f.payload.size());
    const uint32_t counter = f.number - 1;
    // The last three bytes carry the low 20 bits of the counter, highest first, with 5 in the top
    // four bits. Counter 300 is 0x12C and gives 0x50, 0x01, 0x2C.
    EXPECT_EQ(0x50 | ((counter >> 16) & 0x0F), f.payload[205]);
    EXPECT_EQ((counter >> 8) & 0xFF, f.payload[206]);
    EXPECT_EQ(counter & 0xFF, f.payload[207]);
    if (i > 0) {
      EXPECT_EQ(frames[i - 1].number + 1, f.number);
      // Each time is truncated from the running total, not added up from a rounded step, so the
      // gaps vary while the error stays below one microsecond. Counters 1, 2 and 3 give 26122,
      // 52244 and 78367, so the gaps are 26122 and then 26123.
      EXPECT_EQ((uint64_t{counter} * 576 * 1000000 / 22050) - (uint64_t{counter - 1} * 576 * 1000000 / 22050),
                f.timestamp - frames[i - 1].timestamp);
    }
    // One decoder takes all frames in order, because it keeps state between them. A result of zero
    // or less adds no samples.
    const int32_t n = decoder.decode(f.payload.data(), static_cast<int32_t>(f.payload.size()), out);
    if (n > 0) pcm.insert(pcm.end(), out, out + n);
  }
  // Skips four frames of 576 x 2 = 1152 values, the decoder's start.
  const std::vector<int16_t> steady(pcm.begin() + 4 * 1152, pcm.end());
  EXPECT_GT(goertzelPower(steady, 2, 0, 1000, 22050), 5e6);  // the tone's amplitude is 8000
  std::remove(path.c_str());
}

TEST(WinmmMike, GivesTheDeviceBackAndRefusesWhatItCannotOpen) {
  {
    WinmmMike first(8000u, 16u, 1u, 160u, 0u);
    int32_t held = 0;
    // Buffers queued at the device are chunks locked for writing, so counting the writer bits
    // shows how many the capture has handed over.
    for (int32_t s = 0; s < first.getBuffer()->slotCount.load(); ++s)
      if (first.getBuffer()->slots[s].lock.load() & kJsWriterBit) ++held;
    EXPECT_EQ(3, held);  // one chunk per queued buffer
    char reply[64];
    EXPECT_EQ(kVideoCtlUnknown, first.control("WinmmMike.queue?", reply, sizeof reply));
    EXPECT_EQ(0, first.control("JStream.queue?", reply, sizeof reply)) << "other classes go to the stream";
    // The first capture is still alive here, so the second open must fail. Once the enclosing
    // block ends, the same open has to succeed.
    try {
      WinmmMike second(8000u, 16u, 1u, 160u, 0u);
      ADD_FAILURE() << "the busy device opened";
    } catch (JSysError* error) {
      EXPECT_EQ(0x80000004u, error->code);  // allocated
      delete error;
    }
  }
  { WinmmMike again(8000u, 16u, 1u, 160u, 0u); }  // the device was closed

  EXPECT_EQ("unsupported MP3 bitrate", thrownText([] { WinmmMike mike(0u, 192000, 0, 0, false); }));
  ScopedEnv none("KV_WAVEIN_DEVICES", "0");
  EXPECT_EQ(0u, WinmmMike::getDeviceCount());
  // Both kinds of capture are tried with no device present, since each constructor has to clean up
  // after its own failed open.
  const std::function<void()> opens[] = {[] { WinmmMike pcm(8000u, 16u, 1u, 160u, 0u); },
                                         [] { WinmmMike mp3(0u, 64000, 0, 0, false); }};
  for (const auto& open : opens) {
    try {
      open();
      ADD_FAILURE() << "no error";
    } catch (JSysError* error) {  // under asan: nothing of the refused capture is left behind
      // The error must carry the code and the name of the call that failed. It was thrown as a
      // pointer, so it is deleted after the checks.
      EXPECT_EQ(0x80000006u, error->code);
      EXPECT_STREQ("waveInOpen", error->function);
      delete error;
    }
  }
}

}  // namespace
