// Tests of the WAVE writer and reader: the standard header our writer makes, 25 ms frames with
// silence after the data, loops, growing files, seeks and the header errors.
#include "kvapi/kviofilters/WAVEIO/WAVEInput.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <vector>

#include "kvapi/kviofilters/WAVEIO/WAVEFileInfo.h"
#include "kvapi/kviofilters/WAVEIO/WAVEOutput.h"
#include "kvapi/kvutils/base/JFileSocket.h"
#include "kvapi/kvutils/jfastio/JFastIOSocket.h"
#include "kvapi/kvutils/jstreambuffer/StreamInfo.h"
#include "tests/kvapi/kviofilters/DamageSweep.h"
#include "tests/kvapi/kviofilters/FrameworkFakes.h"

namespace {

using frametest::errorText;
using frametest::fileBytes;
using frametest::Frame;
using frametest::nextFrame;
using frametest::ScratchDir;
using frametest::sweepDamage;
using frametest::valueAt;

// Since 7 is odd, 256 consecutive bytes all differ, so data read from a wrong offset shows up
// unless it is off by a multiple of 256. A shorter pattern is always the beginning of a longer
// one.
std::vector<uint8_t> pattern(size_t length) {
  std::vector<uint8_t> bytes(length);
  for (size_t i = 0; i < length; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + 1);
  return bytes;
}

// Writes `data` as one WAVE file of the given PCM format through WAVEOutput, over `socket`
// (a plain file socket when null).
std::string writeWave(const ScratchDir& dir, uint32_t rate, uint32_t bits, uint32_t channels,
                      const std::vector<uint8_t>& data, JSocket* socket = nullptr) {
  const std::string path = (dir.path / "sound.wav").string();
  // `out` takes over the socket, so nobody here deletes it. A socket passed in must already be
  // open on sound.wav in `dir`, because the path is used for opening only when none is given.
  // Callers read the file after this function returns, when `out` has been destroyed.
  WAVEOutput out(socket ? socket : new JFileSocket(path.c_str(), 2, false), "sound");
  // A fortieth of a second is 25 ms: 200 samples at a rate of 8000.
  EXPECT_EQ(1, out.addStream(StreamInfo::fromWaveFormat(rate, bits, channels, rate / 40)));
  out.begin(nullptr);
  // Two samples instead of one make the writer append and add up sizes. With an odd length the
  // second sample carries the extra byte.
  const size_t half = data.size() / 2;
  out.writeSample(1, static_cast<uint32_t>(half), data.data(), 0, 25, true, 0, 0);
  out.writeSample(1, static_cast<uint32_t>(data.size() - half), data.data() + half, 25, 25, true, 0, 0);
  return path;
}

// A hand-made WAVE file: "RIFF", the chunks given, in order.
std::vector<uint8_t> riffWave(std::initializer_list<std::pair<const char*, std::vector<uint8_t>>> chunks,
                              const char* form = "WAVE") {
  std::vector<uint8_t> out = {'R', 'I', 'F', 'F', 0, 0, 0, 0};
  // Exactly four characters are copied, so `form` and each chunk id must have at least that many.
  out.insert(out.end(), form, form + 4);
  for (const auto& [id, body] : chunks) {
    out.insert(out.end(), id, id + 4);
    // This is the bare body size, and no pad byte follows an odd body; a test that needs one
    // inserts it itself.
    const uint32_t size = static_cast<uint32_t>(body.size());
    out.insert(out.end(), reinterpret_cast<const uint8_t*>(&size), reinterpret_cast<const uint8_t*>(&size) + 4);
    out.insert(out.end(), body.begin(), body.end());
  }
  // Filled in last, when the total is known. The size leaves out the "RIFF" id and the size field
  // itself, 8 bytes together.
  const uint32_t riff = static_cast<uint32_t>(out.size() - 8);
  std::memcpy(out.data() + 4, &riff, 4);
  return out;
}

// A PCM "fmt " body: 16 bytes, or 18 with `cbSize`.
std::vector<uint8_t> pcmFormat(uint16_t channels, uint32_t rate, uint16_t bits, int cbSize = -1) {
  // Zero bits give an alignment of 0, which the damaged header test relies on.
  const uint16_t align = static_cast<uint16_t>(channels * bits / 8);
  StreamWaveFormat w{kWaveFormatPcm, channels, rate, rate * align, align, bits, 0};
  std::vector<uint8_t> body(16);
  std::memcpy(body.data(), &w, 16);
  // Pushes the low byte and then a zero high byte, so only values up to 255 come out right. The
  // default of -1 leaves the field out.
  if (cbSize >= 0) body.push_back(static_cast<uint8_t>(cbSize)), body.push_back(0);
  return body;
}

TEST(WAVEInput, SurvivesEveryTruncationAndRandomDamage) {
  ScratchDir dir;
  // At 400 bytes a frame, 1000 bytes end in a half frame, so the undamaged file already needs
  // silence at its end.
  const std::vector<uint8_t> good = fileBytes(writeWave(dir, 8000, 16, 1, pattern(1000)));
  sweepDamage(good, 60,
              [](const std::string& path) { return new WAVEInput(new JFileSocket(path.c_str(), 0, true), 0u); });
}

TEST(WAVEOutput, WritesAStandardWaveHeader) {
  ScratchDir dir;
  const std::vector<uint8_t> data = pattern(1000);
  const std::vector<uint8_t> file = fileBytes(writeWave(dir, 8000, 16, 1, data));
  // The 44 bytes are 12 for the RIFF header, 8 + 16 for the format chunk and 8 for the data
  // chunk's header.
  ASSERT_EQ(44u + 1000u, file.size());
  EXPECT_EQ(0, std::memcmp(file.data(), "RIFF", 4));
  EXPECT_EQ(file.size() - 8, valueAt<uint32_t>(file, 4));
  EXPECT_EQ(0, std::memcmp(file.data() + 8, "WAVEfmt ", 8));
  EXPECT_EQ(16u, valueAt<uint32_t>(file, 16));
  EXPECT_EQ(1, valueAt<uint16_t>(file, 20));       // PCM
  EXPECT_EQ(1, valueAt<uint16_t>(file, 22));       // channels
  EXPECT_EQ(8000u, valueAt<uint32_t>(file, 24));   // samples per second
  EXPECT_EQ(16000u, valueAt<uint32_t>(file, 28));  // bytes per second
  EXPECT_EQ(2, valueAt<uint16_t>(file, 32));       // block alignment
  EXPECT_EQ(16, valueAt<uint16_t>(file, 34));      // bits per sample
  EXPECT_EQ(0, std::memcmp(file.data() + 36, "data", 4));
  EXPECT_EQ(1000u, valueAt<uint32_t>(file, 40));
  EXPECT_EQ(0, std::memcmp(file.data() + 44, data.data(), data.size()));
}

TEST(WAVEOutput, FinishesTheHeaderOverTheFastWriter) {
  ScratchDir dir;
  JSocket* socket = nullptr;
  try {
    socket = new JFastIOSocket((dir.path / "sound.wav").string().c_str(), 2, 65536, 2);
  } catch (JError* error) {
    // JError is thrown as a pointer, so whoever catches it must delete it.
    delete error;
    GTEST_SKIP() << "no fast writer here";
  }
  const std::vector<uint8_t> data = pattern(5000);
  const std::vector<uint8_t> file = fileBytes(writeWave(dir, 8000, 16, 1, data, socket));
  ASSERT_EQ(44u + 5000u, file.size());
  // Both sizes, here 5036 and 5000, depend on all the data written, so this fails if they are not
  // brought up to date at the end through this kind of socket.
  EXPECT_EQ(file.size() - 8, valueAt<uint32_t>(file, 4));
  EXPECT_EQ(5000u, valueAt<uint32_t>(file, 40));
  EXPECT_EQ(0, std::memcmp(file.data() + 44, data.data(), data.size()));
}

TEST(WAVEInput, ReadsFramesOf25MsAndFillsTheLastWithSilence) {
  ScratchDir dir;
  const std::vector<uint8_t> data = pattern(1000);
  const std::string path = writeWave(dir, 8000, 16, 1, data);
  WAVEInput in(new JFileSocket(path.c_str(), 0, true), 0u);
  // Without this the reader would go back to the first frame after the last one and never report
  // the end.
  in.setLoop(false);
  // 1000 bytes at 400 a frame make 2.5 frames, and the half frame counts as a whole one.
  ASSERT_EQ(3u, in.getFileInfo()->streams[0].frameCount);
  std::vector<uint8_t> got;
  for (uint32_t n = 0; n < 3; ++n) {
    SCOPED_TRACE(n);
    const Frame f = nextFrame(in);
    EXPECT_EQ(0, f.result);
    EXPECT_EQ(1, f.stream);
    EXPECT_EQ(400u, f.size);
    // Times are in microseconds, 25000 for each frame.
    EXPECT_EQ(n * 25000u, f.time);
    EXPECT_EQ(n, f.flags);
    // The filler is neither silence nor left from an earlier frame, so zeros at the end prove that
    // read() wrote them.
    std::vector<uint8_t> frame(f.size, 0xEE);
    // read() returns the bytes that came from the file, 200 for the last frame, although it fills
    // all 400 bytes of the buffer.
    EXPECT_EQ(n < 2 ? 400u : 200u, in.read(frame.data(), f.size));
    got.insert(got.end(), frame.begin(), frame.end());
  }
  EXPECT_EQ(std::vector<uint8_t>(data.begin(), data.end()), std::vector<uint8_t>(got.begin(), got.begin() + 1000));
  EXPECT_EQ(std::vector<uint8_t>(200, 0), std::vector<uint8_t>(got.begin() + 1000, got.end()));
  EXPECT_EQ(-1, nextFrame(in).result);
  EXPECT_EQ(-1, nextFrame(in).result);  // stays at the end
}

// The samples per frame are rounded down before being multiplied by the block size. At 44100 that
// is 1102 samples of 4 bytes, 4408; at 22050 it is 551 samples of one byte.
TEST(WAVEInput, FrameSizeFollowsTheFormat) {
  const struct {
    uint32_t rate, bits, channels, frameSize;
  } cases[] = {{8000, 16, 1, 400}, {44100, 16, 2, 4408}, {22050, 8, 1, 551}, {48000, 16, 2, 4800}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rate);
    ScratchDir dir;
    const std::string path = writeWave(dir, c.rate, c.bits, c.channels, pattern(c.frameSize * 2));
    WAVEInput in(new JFileSocket(path.c_str(), 0, true), 0u);
    const Frame f = nextFrame(in);
    EXPECT_EQ(c.frameSize, f.size);
    EXPECT_EQ(c.frameSize, static_cast<WAVEFileInfo*>(in.getFileInfo())->frameSize);
    EXPECT_EQ(2u, in.getFileInfo()->streams[0].frameCount);
  }
}

TEST(WAVEInput, CutFileCountsOnlyTheDataItHolds) {
  ScratchDir dir;
  std::vector<uint8_t> bytes = fileBytes(writeWave(dir, 8000, 16, 1, pattern(1000)));
  // The header still promises 1000 bytes but 500 remain. The reader must go by the real length:
  // one frame of 400 bytes and one with 100.
  bytes.resize(44 + 500);
  const std::string path = dir.write("cut.wav", bytes);
  WAVEInput in(new JFileSocket(path.c_str(), 0, true), 0u);
  in.setLoop(false);
  EXPECT_EQ(500u, in.getFileInfo()->dataSize);
  EXPECT_EQ(2u, in.getFileInfo()->streams[0].frameCount);
  std::vector<uint8_t> frame(400);
  ASSERT_EQ(0, nextFrame(in).result);
  EXPECT_EQ(400u, in.read(frame.data(), 400));
  ASSERT_EQ(0, nextFrame(in).result);
  EXPECT_EQ(100u, in.read(frame.data(), 400));
  EXPECT_EQ(-1, nextFrame(in).result);
}

TEST(WAVEInput, EightBitSilenceIs0x80) {
  ScratchDir dir;
  const std::string path = writeWave(dir, 8000, 8, 1, pattern(300));
  WAVEInput in(new JFileSocket(path.c_str(), 0, true), 0u);
  const Frame f = nextFrame(in);
  ASSERT_EQ(200u, f.size);
  std::vector<uint8_t> frame(f.size);
  in.read(frame.data(), f.size);
  // The buffer still holds the first frame here, so the tail compared below is right only if
  // read() overwrites it with silence. 300 bytes at 200 a frame leave 100 for this one.
  ASSERT_EQ(0, nextFrame(in).result);
  EXPECT_EQ(100u, in.read(frame.data(), f.size));
  EXPECT_EQ(std::vector<uint8_t>(100, 0x80), std::vector<uint8_t>(frame.begin() + 100, frame.end()));
}

// Looping is on without being asked for. Two frames fill the file, so each later pass starts with
// the jump back, which nextFrame reports once as result 1, with index and time starting again at
// 0.
TEST(WAVEInput, LoopGoesBackToTheFirstFrame) {
  ScratchDir dir;
  const std::vector<uint8_t> data = pattern(800);
  const std::string path = writeWave(dir, 8000, 16, 1, data);
  WAVEInput in(new JFileSocket(path.c_str(), 0, true), 0u);
  for (int pass = 0; pass < 3; ++pass) {
    SCOPED_TRACE(pass);
    const Frame first = nextFrame(in);
    EXPECT_EQ(pass == 0 ? 0 : 1, first.result);
    EXPECT_EQ(0u, first.flags);
    EXPECT_EQ(0u, first.time);
    std::vector<uint8_t> frame(400);
    in.read(frame.data(), 400);
    EXPECT_EQ(std::vector<uint8_t>(data.begin(), data.begin() + 400), frame);
    EXPECT_EQ(0, nextFrame(in).result);
    // Skipping has to move the reader on just as reading does, or the next pass would not begin at
    // the first frame's data.
    in.skip(400);
  }
}

TEST(WAVEInput, GrowingFileExtendsTheFrameCountWhileDataComes) {
  ScratchDir dir;
  std::vector<uint8_t> bytes = riffWave({{"fmt ", pcmFormat(1, 8000, 16)}, {"data", pattern(1000)}});
  // Offset 40 is the data chunk's size field: 12 for the RIFF header, 8 + 16 for the format chunk
  // and 4 for the "data" id. The 1000 bytes after it are really there.
  std::memset(bytes.data() + 40, 0, 4);  // data size still 0: being written
  const std::string path = dir.write("growing.wav", bytes);
  WAVEInput in(new JFileSocket(path.c_str(), 0, true), 0u);
  in.setLoop(false);
  // The same object is watched throughout; the reader updates it as frames arrive.
  FileInfo* info = in.getFileInfo();
  EXPECT_EQ(0u, info->streams[0].frameCount);
  EXPECT_TRUE(info->indexWhileReading);
  std::vector<uint8_t> frame(400);
  for (uint32_t n = 0; n < 3; ++n) {
    SCOPED_TRACE(n);
    const Frame f = nextFrame(in);
    ASSERT_EQ(0, f.result);
    EXPECT_EQ(n, f.flags);
    EXPECT_EQ(n + 1, info->streams[0].frameCount);
    // Checked before the read, when the size still grows by whole frames: it is 1200 at the third
    // frame, though the file holds only 1000 bytes.
    EXPECT_EQ((n + 1) * 400u, info->dataSize);
    in.read(frame.data(), 400);
  }
  EXPECT_FALSE(info->indexWhileReading);  // the third frame came short: the file stopped growing
  EXPECT_EQ(-1, nextFrame(in).result);
}

TEST(WAVEInput, SeekToIndexPositionsAFrame) {
  ScratchDir dir;
  const std::vector<uint8_t> data = pattern(2000);
  const std::string path = writeWave(dir, 8000, 16, 1, data);
  WAVEInput in(new JFileSocket(path.c_str(), 0, true), 0u);
  uint64_t time = 0;
  uint32_t flags = 0;
  // Returns the frame's size and makes that frame the current one, so read() follows without
  // nextFrame. Frame 3 begins at byte 3 * 400 = 1200 of the data and at 3 * 25000 microseconds.
  EXPECT_EQ(400u, in.seekToIndex(1, 3, &time, &flags, false));
  EXPECT_EQ(75000u, time);
  EXPECT_EQ(3u, flags);
  std::vector<uint8_t> frame(400);
  EXPECT_EQ(400u, in.read(frame.data(), 400));
  EXPECT_EQ(std::vector<uint8_t>(data.begin() + 1200, data.begin() + 1600), frame);
  EXPECT_EQ(4u, nextFrame(in).flags);
  // 2000 bytes make five frames, 0 to 4. Looping is still on, yet an index beyond the last is an
  // error and does not wrap around.
  EXPECT_EQ("seek past end", errorText([&] { in.seekToIndex(1, 5, &time, &flags, false); }));
  // Where seekToIndex returned the frame size, this call must return 0, although time 0 is where
  // the first frame starts.
  EXPECT_EQ(0u, in.seekToTime(1, 0, &time, &flags, false));
}

TEST(WAVEInput, SharedFileInfoOpensReadersAtTheDataStart) {
  ScratchDir dir;
  const std::string path = writeWave(dir, 8000, 16, 1, pattern(800));
  JFileSocket* socket = new JFileSocket(path.c_str(), 0, true);
  uint8_t riff[12];
  // The info object parses from the first chunk on, so the caller has to consume the 12 bytes of
  // the RIFF header first.
  ASSERT_EQ(12, socket->read(riff, 12));
  WAVEFileInfo* info = new WAVEFileInfo(socket, FileInfo::kKindWave, path.c_str());
  // The info object has to work without the socket it was built from: the reader below is opened
  // after it is gone.
  delete socket;
  EXPECT_EQ(44u, info->dataStart);
  EXPECT_EQ(1, info->audioStream);
  FileInput* in = info->openInput();
  EXPECT_EQ(1, info->readers());
  const Frame f = nextFrame(*in);
  EXPECT_EQ(0, f.result);
  std::vector<uint8_t> frame(400);
  EXPECT_EQ(400u, in->read(frame.data(), 400));
  EXPECT_EQ(pattern(400), frame);
  // Deleting a reader takes it off the info's count but leaves the info alive, so the test still
  // has to give up its own hold with release().
  delete in;
  EXPECT_EQ(0, info->readers());
  info->release();
}

TEST(WAVEFileInfo, RefusesDamagedHeaders) {
  std::vector<uint8_t> noFormatSize = riffWave({{"fmt ", pcmFormat(1, 8000, 16)}, {"data", pattern(10)}});
  // The cut leaves 10 of the 16 format bytes: 12 for the RIFF header, 8 for the chunk header and
  // 10 of the body.
  noFormatSize.resize(30);  // cut inside "fmt "
  // Each case must end in the same error text. At a rate of 20, 20 / 40 rounds down to no samples
  // per frame. At 500000000 with 8 channels of 32 bits a frame would be 12500000 samples of 32
  // bytes, 400000000 bytes.
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"form AVI", riffWave({{"fmt ", pcmFormat(1, 8000, 16)}, {"data", pattern(10)}}, "AVI ")},
      {"fmt 18 with cbSize 2", riffWave({{"fmt ", pcmFormat(1, 8000, 16, 2)}, {"data", pattern(10)}})},
      {"fmt of 12 bytes", riffWave({{"fmt ", std::vector<uint8_t>(12, 1)}, {"data", pattern(10)}})},
      {"data before fmt", riffWave({{"data", pattern(10)}, {"fmt ", pcmFormat(1, 8000, 16)}})},
      {"no data chunk", riffWave({{"fmt ", pcmFormat(1, 8000, 16)}, {"LIST", pattern(6)}})},
      {"cut inside fmt", noFormatSize},
      {"block alignment 0", riffWave({{"fmt ", pcmFormat(1, 8000, 0)}, {"data", pattern(10)}})},
      {"rate below one frame", riffWave({{"fmt ", pcmFormat(1, 20, 16)}, {"data", pattern(10)}})},
      {"frames of 100 MB", riffWave({{"fmt ", pcmFormat(8, 500000000, 32)}, {"data", pattern(10)}})},
      {"just RIFF", {'R', 'I', 'F', 'F'}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    const std::string path = dir.write("bad.wav", c.bytes);
    // A refused file throws inside the constructor, so the delete runs only if a bad header is
    // accepted, and then keeps the reader from leaking.
    EXPECT_EQ("invalid wave format",
              errorText([&] { delete new WAVEInput(new JFileSocket(path.c_str(), 0, true), 0u); }));
  }
}

TEST(WAVEFileInfo, AcceptsPcmFormatOf18BytesWithoutExtensionAndSkipsOtherChunks) {
  ScratchDir dir;
  const std::string path = dir.write(
      "ok.wav", riffWave({{"fmt ", pcmFormat(2, 44100, 16, 0)}, {"LIST", pattern(5)}, {"data", pattern(8816)}}));
  // The odd LIST chunk is padded to 6 bytes, as RIFF requires.
  std::vector<uint8_t> bytes = fileBytes(path);
  // The sum, 51, is the offset just behind the five LIST bytes. The RIFF size at offset 4 is not
  // raised for the added byte, so the reader has to accept a size that is one short.
  bytes.insert(bytes.begin() + 12 + 8 + 18 + 8 + 5, 0);
  dir.write("ok.wav", bytes);
  WAVEInput in(new JFileSocket(path.c_str(), 0, true), 0u);
  const auto& info = *static_cast<WAVEFileInfo*>(in.getFileInfo());
  // The 6 is the padded LIST body. A reader that skipped only 5 bytes would look for the next
  // chunk one byte early and miss "data".
  EXPECT_EQ(12u + 8 + 18 + 8 + 6 + 8, info.dataStart);
  EXPECT_EQ(4408u, info.frameSize);
  EXPECT_EQ(2u, info.streams[0].frameCount);
  EXPECT_EQ(kContentPcm, info.streams[0].descriptor->content);
}

TEST(WAVEOutput, RefusesWhatAWaveFileCannotHold) {
  ScratchDir dir;
  const std::string path = (dir.path / "x.wav").string();
  WAVEOutput out(new JFileSocket(path.c_str(), 2, false), "x");
  // Comes before any stream is added, and the same writer goes on being used, so a refused begin
  // must not spoil it.
  EXPECT_EQ("no audio", errorText([&] { out.begin(nullptr); }));
  EXPECT_EQ("WAVE files can only be used with PCM encoded audio",
            errorText([&] { out.addStream(StreamInfo::fromVideoInfo(352, 288, 0, 2500, 0)); }));
  // This is audio too, so being refused shows that the format tag is checked and not just the kind
  // of stream.
  StreamWaveFormat mp3{kWaveFormatMp3, 2, 44100, 16000, 1, 0, 0};
  EXPECT_EQ("WAVE files can only be used with PCM encoded audio",
            errorText([&] { out.addStream(StreamInfo::makeAudio(&mp3, 1152, 0)); }));
  // Accepted as stream 1 after two refusals, so a refused stream must not take up the single
  // place. Only then does the next PCM stream, identical to this one, fail for being the second.
  EXPECT_EQ(1, out.addStream(StreamInfo::fromWaveFormat(8000, 16, 1, 200)));
  EXPECT_EQ("WAVE files can only contain one stream",
            errorText([&] { out.addStream(StreamInfo::fromWaveFormat(8000, 16, 1, 200)); }));
}

}  // namespace
