// The file playback members through the loaded control, on an ASF recording of real frames:
// length, position, seeking, loop, rate, the end of the file; and their answers for sources that
// are not files.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "common/KVErrorCodes.h"
#include "kvapi/kvcodec/FrameFormat.h"
#include "kvapi/kviofilters/ASFIO/ASFOutput.h"
#include "kvapi/kviofilters/FileInfo.h"
#include "kvapi/kvstream/base/FrameHeader.h"
#include "kvapi/kvutils/base/JFileSocket.h"
#include "kvapi/kvutils/jstreambuffer/StreamInfo.h"
#include "tests/kvactivexctrl/pictor/PictorControlTest.h"
#include "tests/support/FrameFixture.h"

namespace {

constexpr DISPID kEofEvent = 19;
constexpr int kFrames = 50;  // 40 ms each: two seconds
constexpr UINT kEndOfFileMessage = WM_USER + 8;

std::u16string utf16(const std::string& text) { return std::u16string(text.begin(), text.end()); }

// Writes `frames` CIF frames of 40 ms, each a real intra-coded frame, every 5th a key frame.
void recordVideo(const std::string& path, int frames) {
  auto* writer = new ASFOutput(new JFileSocket(path.c_str(), 2, false), "recording");
  writer->addStream(StreamInfo::fromVideoInfo(352, 288, kVideoFormatPalBghi, 2500, 0));
  FileAttributes attributes;
  writer->begin(&attributes);
  // One packed frame serves the whole clip: the loop rewrites only the header fields in front of
  // the same payload.
  const std::vector<uint32_t> words = packRandomFrame(352, 288, 5, kFrameFirstField);
  const uint32_t bytes = static_cast<uint32_t>(words.size() * 4);
  std::vector<uint8_t> chunk(FrameHeader::kSize + bytes);
  auto* head = reinterpret_cast<FrameHeader*>(chunk.data());
  std::memcpy(head->payload(), words.data(), bytes);
  for (int i = 0; i < frames; ++i) {
    const bool key = i % 5 == 0;
    head->setLength(bytes);
    head->setNumber(key ? 1 : 2);
    // The header steps by 40000 where writeChunk below steps by 40, so the two scales differ by a
    // factor of 1000. Frame 25 is 1000000 past the base here and 1000 there. Key frames carry the
    // flag inside the same value, so it must be set again for each frame.
    head->timestamp = (13000000000000000ull + uint64_t(i) * 40000) | (key ? FrameHeader::kTimestampFlag : 0);
    writer->writeChunk(1, head, static_cast<uint32_t>(i) * 40, 40, key);
  }
  // No other call finishes the recording, so the writer has to be gone before the control opens
  // the file.
  delete writer;
}

class PlaybackTest : public PictorControlTest {
 protected:
  void SetUp() override {
    PictorControlTest::SetUp();
    // A fatal failure in the base SetUp only leaves that function, so it has to be asked for here
    // before going on.
    if (HasFatalFailure()) return;
    folder = std::filesystem::temp_directory_path() / ("kv-playback-" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(folder);
  }
  void TearDown() override {
    // The base goes first, so that the folder is not removed under a control still using the clip.
    // A failed removal lands in the error code instead of throwing.
    PictorControlTest::TearDown();
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }

  // A recording of kFrames frames, added and made active; its id.
  LONG activeFile() {
    const std::string path = (folder / "clip.asf").string();
    recordVideo(path, kFrames);
    const LONG id = addSource(u"file://" + utf16(path));
    // EXPECT rather than ASSERT, because the ASSERT macros return without a value and this
    // function returns the id.
    EXPECT_NE(-1, id);
    LONG error = -7;
    dual->SetActiveSourceId(id, &error);
    EXPECT_EQ(0, error);
    return id;
  }
  LONG totalFrames() {
    LONG frames = -7;
    dual->GetTotalFrames(&frames);
    return frames;
  }
  LONG frame() {
    LONG value = -7;
    dual->GetFrame(&value);
    return value;
  }
  LONG seekFrame(LONG target) {
    LONG error = -7;
    dual->SeekFrame(target, &error);
    return error;
  }
  LONG run(HRESULT (IKVActiveXComponent::*call)(SHORT, LONG*), SHORT type) {
    LONG error = -7;
    (dual->*call)(type, &error);
    return error;
  }

  std::filesystem::path folder;
};

TEST_F(PlaybackTest, WithoutAFileTheGettersReportThroughTheLastError) {
  activate();
  EXPECT_EQ(-1, totalFrames());
  EXPECT_EQ(KVERR_NOSOURCESELECTED, lastError());
  float time = 0;
  // The Ex getter looks up the id it is given, so its error is an unknown source and not a missing
  // selection.
  dual->GetTotalTimeEx(12345, &time);
  EXPECT_EQ(-1.0f, time);
  EXPECT_EQ(KVERR_SOURCENOTFOUND, lastError());
  EXPECT_EQ(KVERR_NOSOURCESELECTED, seekFrame(3));
  LONG error = -7;
  dual->SetRate(2.0f, &error);
  EXPECT_EQ(KVERR_NOSOURCESELECTED, error);
  dual->Synchronize(1, &error);
  EXPECT_EQ(0, error);
  LONG looping = -7;
  dual->IsLooping(&looping);
  EXPECT_EQ(0, looping);

  // A network source, never connected.
  const LONG id = addSource(u"udp://127.0.0.1:1");
  ASSERT_NE(-1, id);
  dual->SetActiveSourceId(id, &error);
  // The last error keeps its value between calls; clearing it proves that the next code comes from
  // the next getter.
  dual->SetLastError(0);
  EXPECT_EQ(-1, totalFrames());
  EXPECT_EQ(KVERR_UNCOMPATIBLESOURCE, lastError());
  dual->SetLastError(0);
  EXPECT_EQ(0, frame()) << "a live source not recorded has written no frames";
  EXPECT_EQ(0, lastError());
  EXPECT_EQ(KVERR_INVALIDPARAMS, seekFrame(5));
  // For the same unconnected source, 5 is refused as a parameter while -1 passes that check and
  // fails on the connection.
  EXPECT_EQ(KVERR_SOURCENOTCONNECTED, seekFrame(-1));
  dual->SetRate(2.0f, &error);
  EXPECT_EQ(KVERR_UNCOMPATIBLESOURCE, error);
  dual->SeekTime(1.0f, &error);
  EXPECT_EQ(KVERR_UNCOMPATIBLESOURCE, error);
}

TEST_F(PlaybackTest, AConnectedFileGivesItsLengthAndSeeks) {
  activate();
  const LONG id = activeFile();
  // Active is not yet connected: the length is unknown until ConnectId has succeeded.
  EXPECT_EQ(-1, totalFrames());
  EXPECT_EQ(KVERR_SOURCENOTCONNECTED, lastError());
  LONG error = -7;
  dual->ConnectId(id, 2, 1, -1, &error);
  ASSERT_EQ(0, error);
  EXPECT_EQ(kFrames, totalFrames());
  LONG frames = -7;
  dual->GetTotalFramesEx(id, &frames);
  EXPECT_EQ(kFrames, frames);
  float seconds = 0;
  dual->GetTotalTime(&seconds);
  // 50 frames of 40 ms make 2.0 seconds; the tolerance is a little more than one frame.
  EXPECT_NEAR(2.0, seconds, 0.05);

  dual->SeekTime(1.0f, &error);  // frame 25
  EXPECT_EQ(0, error);
  // The frame reached is only required to lie within the clip. It then serves as the reference for
  // the checks below: if it is 25, the time must be 25 * 0.04 = 1.0 seconds.
  const LONG shown = frame();
  EXPECT_GE(shown, 0);
  EXPECT_LT(shown, kFrames);
  EXPECT_EQ(0, seekFrame(shown)) << "the frame already shown";
  float time = -7;
  dual->GetTime(&time);
  EXPECT_NEAR(shown * 0.04, time, 0.001);

  dual->SetRate(2.0f, &error);
  EXPECT_EQ(0, error);
  dual->Loop(0);
  LONG looping = -7;
  dual->IsLooping(&looping);
  EXPECT_EQ(0, looping);
  dual->Loop(1);
  dual->IsLooping(&looping);
  EXPECT_EQ(1, looping);
}

TEST_F(PlaybackTest, AConnectedPausedFileShowsItsPictureOnce) {
  activate();
  dual->put_DecoderMode(0);  // automatic: the best decoder of this processor
  const LONG id = activeFile();
  pumpFor(100);
  // Taken before connecting, so that the picture found later must have come from the connect.
  const std::vector<uint32_t> before = pixels();
  LONG error = -7;
  dual->ConnectId(id, 2, 1, -1, &error);
  ASSERT_EQ(0, error);
  EXPECT_TRUE(pumpUntil(
      [&] {
        const std::vector<uint32_t> shown = pixels();
        // More than 100 different colours rule out a plain background, and the comparison rules
        // out an unchanged window.
        return shown != before && std::set<uint32_t>(shown.begin(), shown.end()).size() > 100;
      },
      3000))
      << "no still picture";
  SHORT running = -7;
  dual->get_Running(&running);
  // Still not running: connecting alone brought the picture, with no Start.
  EXPECT_EQ(0, running);
}

TEST_F(PlaybackTest, TheEndOfTheFilePausesAndFiresEofEvenWhileFrozen) {
  activate();
  activeFile();
  // With looping on, playback would not come to rest at the end, which is what this test waits
  // for.
  dual->Loop(0);
  LONG error = -7;
  dual->FreezeEvents(1, &error);
  // Four times the normal rate plays the two seconds in about half a second, far inside the
  // ten-second limit.
  dual->SetRate(4.0f, &error);
  ASSERT_EQ(0, run(&IKVActiveXComponent::Start, 2));
  ASSERT_TRUE(pumpUntil([&] { return !delivered(kEofEvent).empty(); }, 10000));
  SHORT running = -7;
  dual->get_Running(&running);
  EXPECT_EQ(0, running);
  // The file can play again.
  EXPECT_EQ(0, run(&IKVActiveXComponent::Resume, 2));
}

TEST_F(PlaybackTest, AnEndOfFileOfAnotherPartIsIgnored) {
  activate();
  activeFile();
  ASSERT_EQ(0, run(&IKVActiveXComponent::Start, 2));
  // 12345 does not name the part that is playing, so the message must neither fire the event nor
  // stop the display.
  post(kEndOfFileMessage, 0, 12345);
  EXPECT_TRUE(delivered(kEofEvent).empty());
  SHORT running = -7;
  dual->get_Running(&running);
  EXPECT_EQ(2, running);
}

}  // namespace
