// The file part over real ASF recordings: what construction probes, connecting once, the
// player's requests, the end-of-file event, stream names, properties and the refusals.
#include "kvactivexctrl/pictor/internal/sources/CAVFileSource.h"

#include <gtest/gtest.h>

#include <string>

#include "common/KVErrorCodes.h"
#include "kvactivexctrl/pictor/internal/base/PictorEnums.h"
#include "kvactivexctrl/pictor/internal/sources/CAVSource.h"
#include "kvapi/kvstream/core/JStream.h"
#include "kvapi/kvstream/core/MultiFilePlayer.h"
#include "platform/kernel/sync.h"
#include "platform/kernel/systime.h"
#include "tests/support/ASFTestFiles.h"
#include "tests/support/PlayerRequestGate.h"
#include "tests/support/ThrownText.h"

namespace {

class FileSourceTest : public ::testing::Test {
 protected:
  std::string url(const std::string& file) { return "file://" + file; }

  // A recording of `videoFrames` video frames and `audioFrames` audio frames.
  std::string recording(int videoFrames, int audioFrames) {
    // The file name is fixed, so a second recording in the same test goes to the same path.
    const std::string path = scratch.file("cam1.asf");
    asftest::record(path, asftest::script(videoFrames, audioFrames));
    return path;
  }
  asftest::ScratchDir scratch;
};

TEST_F(FileSourceTest, ConstructionProbesTheFile) {
  const std::string path = recording(10, 10);
  // The constructor reads the file and fills in formats and frame counts without connecting, which
  // is why these are known below while the part still reports itself as disconnected.
  CAVFileSource part(url(path).c_str());
  EXPECT_EQ(KV_SC_FILE, part.getCategory());
  EXPECT_EQ(KV_SP_ASFV2, part.getProtocol());
  EXPECT_EQ(path, part.getName());
  // The part is both an audio and a video source, so the cast says which base is asked.
  EXPECT_EQ(url(path), static_cast<CVSource&>(part).getUrl());
  EXPECT_EQ(10, part.getVideoFrameCount());
  EXPECT_EQ(10, part.getAudioFrameCount());
  EXPECT_EQ(8000, part.audio.sampleRate);
  EXPECT_EQ(16, part.audio.bitsPerSample);
  EXPECT_EQ(1, part.audio.channels);
  EXPECT_EQ(320, part.audio.chunk);
  EXPECT_EQ(720, *part.getWidth());  // the full picture of a CIF pal_bghi recording
  EXPECT_EQ(576, *part.getHeight());
  EXPECT_EQ(2500, part.video.rate);
  EXPECT_EQ(5000, part.getNominalRate());  // pal_bghi
  EXPECT_EQ(0, part.getTemporalLevel());
  EXPECT_FALSE(part.isConnected());
  // What needs a player answers -1 until the part is connected, and a disconnect is refused with
  // an error code.
  EXPECT_EQ(-1, part.getFPS());
  EXPECT_EQ(-1, part.getTotalFrames());
  EXPECT_EQ(-1.0, part.getTime());
  EXPECT_EQ(-1, part.seekFrame(3));
  EXPECT_EQ(-1, part.getRate());
  EXPECT_EQ(KVERR_SOURCENOTCONNECTED, part.disconnect());
}

TEST_F(FileSourceTest, RefusesWhatIsNoRecording) {
  const std::string path = scratch.file("text.asf");
  asftest::writeBytes(path, std::vector<uint8_t>(300, 'x'));
  EXPECT_EQ("Not a KV file", thrownText([&] { CAVFileSource part(url(path).c_str()); }));
  EXPECT_NE("", thrownText([&] { CAVFileSource part(url(scratch.file("missing.asf")).c_str()); }));
  // An ASF beginning whose header the reader refuses.
  std::vector<uint8_t> broken = asftest::readBytes(recording(2, 2));
  // The first 16 bytes, the identifier that opens an ASF header, stay intact, so the file still
  // looks like ASF. The 24 bytes after it, which begin with the header's size, become 0xFF and
  // make that size impossible.
  broken.resize(40);
  std::fill(broken.begin() + 16, broken.end(), 0xFF);
  const std::string damaged = scratch.file("damaged.asf");
  asftest::writeBytes(damaged, broken);
  const std::string text = thrownText([&] { CAVFileSource part(url(damaged).c_str()); });
  // Either message is accepted, as it depends on which check meets the damage first.
  EXPECT_TRUE(text == "ASF header too long" || text == "not an ASF file") << text;
}

TEST_F(FileSourceTest, ConnectsOnceAndDisconnectsBackToTheProbe) {
  CAVFileSource part(url(recording(10, 10)).c_str());
  ASSERT_EQ(0, part.connect());
  MultiFilePlayer* player = part.getPlayer();
  ASSERT_NE(nullptr, player);
  // A second connect succeeds without doing anything: the player must be the same object, so
  // pointers callers hold stay valid.
  EXPECT_EQ(0, part.connect());
  EXPECT_EQ(player, part.getPlayer());
  EXPECT_TRUE(part.isConnected());
  EXPECT_NE(nullptr, static_cast<CASource&>(part).getStream());
  EXPECT_NE(nullptr, static_cast<CVSource&>(part).getStream());
  EXPECT_EQ(2500, part.getFPS());
  EXPECT_EQ(10, part.getTotalFrames());
  // The rate is in hundredths of a frame per second: 2500 is 25 frames per second, and 10 frames
  // last 10 / 25 = 0.4 seconds.
  EXPECT_NEAR(0.4, part.getTotalTime(), 1e-9);
  EXPECT_GT(part.getRate(), 0);
  EXPECT_EQ(0, part.seekFrame(5));
  // The result is a status, with zero for success, and not the time reached.
  EXPECT_EQ(0.0, part.seekTime(0.2));
  EXPECT_EQ(0, part.disconnect());
  EXPECT_FALSE(part.isConnected());
  EXPECT_EQ(nullptr, part.getPlayer());
  EXPECT_EQ(nullptr, static_cast<CVSource&>(part).getStream());
  // Play rate and looping can be read without a player; they are then 1.0 and on.
  EXPECT_EQ(1.0, part.getPlayRate());
  EXPECT_EQ(1, part.isLooping());
}

TEST_F(FileSourceTest, PlayingToTheEndSetsTheEndOfFileEvent) {
  CAVFileSource part(url(recording(10, 10)).c_str());
  ASSERT_EQ(0, part.connect());
  // Looping has to be off, or playback would start again at the end and the event would not be
  // set.
  part.setLoop(0);
  part.play();
  EXPECT_TRUE(part.isPlaying());
  part.play();  // no second end-of-file thread
  EXPECT_EQ(static_cast<DWORD>(WAIT_OBJECT_0), WaitForSingleObject(part.getEofEvent()->handle, 5000));
  part.pause();
  EXPECT_FALSE(part.isPlaying());
  // The rate can be set while paused and is kept by the part.
  EXPECT_EQ(0, part.setRate(2.0f));
  EXPECT_EQ(2.0, part.getPlayRate());
  EXPECT_EQ(0, part.disconnect());
}

// A start or a resume whose play the player thread has not taken yet finds the player still
// paused: that is no end of the file, which comes once the player has played it.
TEST_F(FileSourceTest, APlayThePlayerHasNotTakenYetIsNoEndOfFile) {
  for (const bool resume : {false, true}) {
    SCOPED_TRACE(resume ? "resume" : "start");
    CAVFileSource part(url(recording(10, 10)).c_str());
    ASSERT_EQ(0, part.connect());
    part.setLoop(0);
    PlayerRequestGate gate;
    if (resume) {
      part.play();
      part.pause();
      // A pause is only a request until the player thread takes it. Closing the gate earlier could
      // hold up the pause instead of the play this test is about, so it waits up to about a second
      // for the player to settle.
      for (int i = 0; i < 500 && !part.getPlayer()->isPausedWithNoRequestPending(); ++i) Sleep(2);
      ASSERT_TRUE(part.getPlayer()->isPausedWithNoRequestPending());
    }
    // Closed before the play is requested, so the player thread can't slip through with it.
    gate.close();
    part.play();
    ASSERT_TRUE(gate.reached(5000)) << "the player thread took the play";
    // For 200 ms the player is paused although the part is playing. The end-of-file thread must
    // not take this state for the end, so a timeout is the right answer.
    EXPECT_EQ(static_cast<DWORD>(WAIT_TIMEOUT), WaitForSingleObject(part.getEofEvent()->handle, 200))
        << "an end of file before the player played";
    gate.open();
    // With the gate open the file plays through, and the same event must now come.
    EXPECT_EQ(static_cast<DWORD>(WAIT_OBJECT_0), WaitForSingleObject(part.getEofEvent()->handle, 5000));
    part.pause();
    EXPECT_EQ(0, part.disconnect());
  }
}

TEST_F(FileSourceTest, StreamNamesAndProperties) {
  const std::string path = recording(4, 4);
  CAVFileSource part(url(path).c_str());
  // Properties are empty, not an error, while the part is disconnected.
  EXPECT_EQ("", part.getProperties(KV_ST_VIDEO));
  ASSERT_EQ(0, part.connect());
  const std::string properties = part.getProperties(KV_ST_VIDEO);
  EXPECT_NE(std::string::npos, properties.find("North")) << properties;
  EXPECT_NE(std::string::npos, properties.find("Gate 4")) << properties;
  // Each stream has its own properties: the text found for the video must not turn up for the
  // audio.
  EXPECT_EQ(std::string::npos, part.getProperties(KV_ST_AUDIO).find("Gate 4"));
  part.disconnect();
}

TEST_F(FileSourceTest, ConnectFailureLeavesThePartDisconnected) {
  const std::string path = recording(4, 4);
  CAVFileSource part(url(path).c_str());
  // Removed after the probe but before the connect, which has to open the file anew and so fails.
  std::filesystem::remove(path);
  EXPECT_EQ(KVERR_FILENOTFOUND, part.connect());
  EXPECT_FALSE(part.isConnected());
  EXPECT_EQ(nullptr, part.getPlayer());
  // The failed connect also clears the format that the constructor had probed.
  EXPECT_EQ(0, part.audio.sampleRate);
  EXPECT_EQ(KVERR_SOURCENOTCONNECTED, part.disconnect());
}

TEST(FileSourceNames, MakeStreamNameStripsDirectoryAndExtension) {
  asftest::ScratchDir scratch;
  std::filesystem::create_directories(scratch.path / "video");
  asftest::record(scratch.file("video/cam1.asf"), asftest::script(2, 2));
  // Addresses from hosts separate directories with backslashes.
  CAVFileSource part(("file://" + scratch.path.string() + "\\video\\cam1.asf").c_str());
  // The name is the file name without directory and extension plus a number that grows with each
  // call, so two streams of one file get different names.
  EXPECT_STREQ("cam1_1", part.makeStreamName());
  EXPECT_STREQ("cam1_2", part.makeStreamName());
}

TEST_F(FileSourceTest, VideoOnlyFileMakesAVideoEntryDeletedOnce) {
  const std::string path = scratch.file("video.asf");
  auto* writer = new ASFOutput(new JFileSocket(path.c_str(), 2, false), "video");
  writer->addStream(asftest::videoDescriptor());
  FileAttributes attributes;
  writer->begin(&attributes);
  asftest::writeFrames(*writer, asftest::script(5, 0));
  // The writer has to be gone before the part below probes the file, so that the recording is
  // complete.
  delete writer;
  // Not deleted by the test: the entry takes the object over, although only its video role is
  // kept.
  auto* file = new CAVFileSource(url(path).c_str());
  EXPECT_EQ(0, file->getAudioFrameCount());
  CAVSource entry(file, file);
  EXPECT_EQ(KV_ST_VIDEO, entry.type);
  EXPECT_EQ(nullptr, entry.audioPart);
}

}  // namespace
