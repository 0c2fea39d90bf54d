// The connecting and running members through the loaded control: the answers without sources,
// a network source against the fake video server (socket library, blocking and background
// connects, live video in the window, pause and resume counts, link loss) and sound pairing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "common/KVErrorCodes.h"
#include "kvapi/kvcodec/FrameFormat.h"
#include "kvapi/kvstream/network/NetDatagram.h"
#include "kvapi/kvutils/base/WinsockStartup.h"
#include "kvapi/kvutils/jstreambuffer/StreamInfo.h"
#include "platform/winmm/test_hooks.h"
#include "tests/kvactivexctrl/pictor/LiveVideoControlTest.h"
#include "tests/peers/FakeVideoServer.h"
#include "tests/support/FrameFixture.h"
#include "tests/support/ScopedEnv.h"

namespace {

// The tests connect the control to a fake video server on the local machine and check the codes of
// the connect and run calls, the running state and the events fired. A source is added, optionally
// made active, connected by ConnectId or by Start, then paused, resumed and stopped; Stop also
// disconnects. The part argument is 1 for audio, 2 for video and 3 for both, and the running state
// uses the same bits. Work that finishes in the background is seen only by pumping messages, so
// those checks wait with pumpUntil. Network connects need LoadWinSock2 first.
constexpr DISPID kConnectEvent = 1;
constexpr DISPID kErrorEvent = 2;

std::u16string number(LONG value) {
  const std::string text = std::to_string(value);
  return std::u16string(text.begin(), text.end());
}

class RunTest : public LiveVideoControlTest {
 protected:
  // Activates a new network video source; its id.
  LONG activeNetworkSource() {
    // Adding and selecting make no connection, so a test can still choose how to connect.
    const LONG id = addSource(address());
    EXPECT_NE(-1, id);
    LONG error = -7;
    dual->SetActiveSourceId(id, &error);
    EXPECT_EQ(0, error);
    return id;
  }
  // With blocking 1 the returned code is the outcome of the connect. With 0 it only says that the
  // attempt has begun, and the outcome arrives later as an event.
  LONG connect(LONG id, SHORT type, LONG blocking = 1) {
    LONG error = -7;
    dual->ConnectId(id, type, blocking, -1, &error);
    return error;
  }
  // Two results are checked apart: the COM call itself must succeed even when the control's own
  // code, which is returned, reports a refusal.
  LONG member(HRESULT (IKVActiveXComponent::*call)(SHORT, LONG*), SHORT type) {
    LONG error = -7;
    EXPECT_EQ(S_OK, (dual->*call)(type, &error));
    return error;
  }
  // Whether the window shows a decoded picture of the server's noise: many colours, and not
  // what it showed before.
  bool showsPicture(const std::vector<uint32_t>& before) {
    const std::vector<uint32_t> shown = pixels();
    return shown != before && std::set<uint32_t>(shown.begin(), shown.end()).size() > 100;
  }
};

TEST_F(RunTest, WithoutAnActiveEntryTheMembersAnswerNoSourceSelected) {
  activate();
  for (SHORT type : {1, 2, 3}) {
    SCOPED_TRACE(type);
    EXPECT_EQ(KVERR_NOSOURCESELECTED, member(&IKVActiveXComponent::Start, type));
    EXPECT_EQ(KVERR_NOSOURCESELECTED, member(&IKVActiveXComponent::Stop, type));
    EXPECT_EQ(KVERR_NOSOURCESELECTED, member(&IKVActiveXComponent::Pause, type));
    EXPECT_EQ(KVERR_NOSOURCESELECTED, member(&IKVActiveXComponent::Resume, type));
  }
  LONG error = -7;
  EXPECT_EQ(KVERR_SOURCENOTFOUND, connect(12345, 2));
  dual->DisconnectId(12345, 2, &error);
  EXPECT_EQ(KVERR_SOURCENOTFOUND, error);
  dual->AttachSoundSourceId(12345, 678, &error);
  EXPECT_EQ(KVERR_SOURCENOTFOUND, error);
  dual->DetachSoundSourceId(12345, 5, &error);
  EXPECT_EQ(KVERR_SOURCENOTFOUND, error);
  // The same unknown entry as above, but -1 for the sound source is answered as a bad parameter.
  // For a known, paired entry -1 is accepted, as the pairing test shows.
  dual->DetachSoundSourceId(12345, -1, &error);
  EXPECT_EQ(KVERR_INVALIDPARAMS, error);
}

TEST_F(RunTest, ANetworkSourceConnectsOnceTheSocketLibraryIsLoaded) {
  serveVideo();
  activate();
  const LONG id = addSource(address());
  ASSERT_NE(-1, id);
  EXPECT_EQ(KVERR_WINSOCKNOTLOADED, connect(id, 2));
  // Still without the socket library: a part the source lacks and a part number out of range are
  // answered before the library is missed.
  EXPECT_EQ(KVERR_NOTAUDIOSOURCE, connect(id, 1));
  EXPECT_EQ(KVERR_INVALIDPARAMS, connect(id, 4));
  dual->LoadWinSock2();
  EXPECT_EQ(KVERR_NOERROR, connect(id, 2));
  EXPECT_EQ(KVERR_SOURCEALREADYCONNECTED, connect(id, 2));
  LONG error = -7;
  dual->DisconnectId(id, 1, &error);
  EXPECT_EQ(KVERR_NOTAUDIOSOURCE, error);
  dual->DisconnectId(id, 2, &error);
  EXPECT_EQ(KVERR_NOERROR, error);
  dual->DisconnectId(id, 2, &error);
  EXPECT_EQ(KVERR_SOURCENOTCONNECTED, error);
  // Asking for both parts of a video-only entry is no audio error; it just finds nothing
  // connected.
  dual->DisconnectId(id, 3, &error);
  EXPECT_EQ(KVERR_SOURCENOTCONNECTED, error);
}

TEST_F(RunTest, StartShowsLiveVideoAndPausesCount) {
  serveVideo();
  activate();
  dual->put_DecoderMode(0);  // automatic: the best decoder of this processor
  dual->LoadWinSock2();
  activeNetworkSource();
  // Lets the window paint first, so that the baseline is the idle window and a late first paint
  // does not pass for video.
  pumpFor(100);
  const std::vector<uint32_t> before = pixels();
  ASSERT_EQ(KVERR_NOERROR, member(&IKVActiveXComponent::Start, 2));
  EXPECT_EQ(2, running());
  EXPECT_TRUE(pumpUntil([&] { return showsPicture(before); }, 5000)) << "no decoded picture in the window";
  // The two refusals differ because Resume only runs a connected source, while Start would connect
  // it first and fails at that step.
  EXPECT_EQ(KVERR_ALREADYPLAYING, member(&IKVActiveXComponent::Resume, 2));
  EXPECT_EQ(KVERR_SOURCEALREADYCONNECTED, member(&IKVActiveXComponent::Start, 2));

  // Two pauses need two resumes.
  EXPECT_EQ(KVERR_NOERROR, member(&IKVActiveXComponent::Pause, 2));
  EXPECT_EQ(0, running());
  EXPECT_EQ(KVERR_NOERROR, member(&IKVActiveXComponent::Pause, 2));
  EXPECT_EQ(KVERR_NOERROR, member(&IKVActiveXComponent::Resume, 2));
  // Two pauses less one resume leave one pause standing, so the display stays off until the next
  // Resume.
  EXPECT_EQ(0, running());
  EXPECT_EQ(KVERR_NOERROR, member(&IKVActiveXComponent::Resume, 2));
  EXPECT_EQ(2, running());

  EXPECT_EQ(KVERR_NOERROR, member(&IKVActiveXComponent::Stop, 2));
  EXPECT_EQ(0, running());
  EXPECT_EQ(KVERR_SOURCENOTCONNECTED, member(&IKVActiveXComponent::Stop, 2));
  // Stop has dropped the connection as well, so there is nothing left to resume.
  EXPECT_EQ(KVERR_SOURCENOTCONNECTED, member(&IKVActiveXComponent::Resume, 2));
}

TEST_F(RunTest, BothPartsConnectAudioFirstAndTellWhichHalfFailed) {
  serveVideo();
  std::unique_ptr<StreamInfo, decltype(&std::free)> pcm(StreamInfo::fromWaveFormat(8000, 16, 1, 160), &std::free);
  auto sound = std::make_unique<FakeVideoServer>(pcm.get(), FakeVideoServer::Options{});
  // The port is read while the sound server lives, because it is needed after that server is gone.
  const std::u16string soundPort = number(sound->getPort());
  activate();
  dual->LoadWinSock2();
  auto lastError = [&] {
    LONG value = -7;
    dual->GetLastError(&value);
    return value;
  };
  // The port after the comma is the audio one. This entry has live video and dead audio; deadVideo
  // below swaps the ports to get the opposite.
  const LONG both = addSource(address() + u"," + soundPort);
  sound.reset();  // nobody listens for the audio now
  const LONG deadVideo = addSource(u"udp://127.0.0.1:" + soundPort + u"," + number(server->getPort()));
  ASSERT_NE(-1, both);
  ASSERT_NE(-1, deadVideo);

  // For both parts ConnectId answers with the number of the half that failed, 1 or 2, and the
  // reason is in the last error.
  EXPECT_EQ(1, connect(both, 3)) << "the audio half failed";
  EXPECT_EQ(KVERR_CONNREFUSED, lastError());
  SHORT connected = -7;
  dual->IsConnected(both, &connected);
  EXPECT_EQ(0, connected) << "the video half was not tried";

  // The audio half connects to the video server's port (it serves video, which the audio
  // receiver takes as it comes); the video half fails and the audio half is let go again.
  dual->SetLastError(0);
  EXPECT_EQ(2, connect(deadVideo, 3)) << "the video half failed";
  EXPECT_EQ(KVERR_CONNREFUSED, lastError());
  // The server learns of the release by a network message, so the count is waited for and not read
  // once.
  EXPECT_TRUE(pumpUntil([&] { return server->subscriberCount() == 0; }, 5000)) << "the audio half stays subscribed";

  LONG error = -7;
  dual->SetActiveSourceId(both, &error);
  // Resume reports differently from ConnectId: its answer is the error code itself with 2 added.
  EXPECT_EQ(KVERR_SOURCENOTCONNECTED + 2, member(&IKVActiveXComponent::Resume, 3)) << "neither half connected";
}

TEST_F(RunTest, ABackgroundConnectEndsWithTheConnectEvent) {
  serveVideo();
  activate();
  dual->LoadWinSock2();
  const LONG id = activeNetworkSource();
  EXPECT_EQ(KVERR_NOERROR, connect(id, 2, 0));
  // Sent straight after the first call, while that attempt is still pending.
  EXPECT_EQ(KVERR_OPINPROGRESS, connect(id, 2, 0));
  ASSERT_TRUE(pumpUntil([&] { return !delivered(kConnectEvent).empty(); }, 5000));
  // The recorded arguments are joined with a bar: the source id, then the part. For id 7 the text
  // would be "7|2".
  EXPECT_EQ(number(id) + u"|2", delivered(kConnectEvent)[0].arguments);
  EXPECT_EQ(KVERR_SOURCEALREADYCONNECTED, connect(id, 2, 0));
  // A background connect leaves the source connected but not running; Resume starts the display.
  EXPECT_EQ(KVERR_NOERROR, member(&IKVActiveXComponent::Resume, 2));
  EXPECT_EQ(2, running());
}

TEST_F(RunTest, AFailedBackgroundConnectFiresError) {
  serveVideo();
  // The address is kept before the server is destroyed, which leaves a port that refuses
  // connections.
  const std::u16string nobody = address();
  server.reset();  // nobody listens there now
  activate();
  dual->LoadWinSock2();
  const LONG id = addSource(nobody);
  EXPECT_EQ(KVERR_NOERROR, connect(id, 2, 0));
  ASSERT_TRUE(pumpUntil([&] { return !delivered(kErrorEvent).empty(); }, 5000));
  // The error event carries the code ahead of the id and the part. The call itself had answered no
  // error, so this is the only report of the failure.
  EXPECT_EQ(number(KVERR_CONNREFUSED) + u"|" + number(id) + u"|2", delivered(kErrorEvent)[0].arguments);
  EXPECT_TRUE(delivered(kConnectEvent).empty());
}

TEST_F(RunTest, ALostLinkStopsTheDisplayAndFiresError218) {
  serveVideo();
  activate();
  dual->LoadWinSock2();
  const LONG id = activeNetworkSource();
  ASSERT_EQ(KVERR_NOERROR, member(&IKVActiveXComponent::Start, 2));
  server->sendDisconnectionPacket(0xFFFFFFFFu);
  ASSERT_TRUE(pumpUntil([&] { return !delivered(kErrorEvent).empty(); }, 5000));
  // The code, the source id and the part, as for a failed connect.
  EXPECT_EQ(u"218|" + number(id) + u"|2", delivered(kErrorEvent)[0].arguments);
  EXPECT_EQ(0, running());
  SHORT connected = -7;
  dual->IsConnected(id, &connected);
  EXPECT_EQ(0, connected);
  // A requested disconnect stays silent.
  ASSERT_EQ(KVERR_NOERROR, member(&IKVActiveXComponent::Start, 2));
  EXPECT_EQ(KVERR_NOERROR, member(&IKVActiveXComponent::Stop, 2));
  pumpFor(300);
  // After 300 ms of pumping the count is still the 1 from the lost link; Stop must not add to it.
  EXPECT_EQ(1u, delivered(kErrorEvent).size());
}

TEST_F(RunTest, SoundPairingNeedsAVideoOnlyEntryAndASoundPart) {
  serveVideo();
  activate();
  const LONG video = addSource(address());
  // Nothing connects to this audio port; the entry only has to have an audio part.
  const LONG both = addSource(address() + u",1234");
  ASSERT_NE(-1, video);
  ASSERT_NE(-1, both);
  LONG error = -7;
  // The first argument is the video entry, the second the one that supplies the sound.
  dual->AttachSoundSourceId(video, video, &error);
  EXPECT_EQ(KVERR_UNCOMPATIBLESOURCE, error) << "the sound entry has no audio part";
  dual->AttachSoundSourceId(both, both, &error);
  EXPECT_EQ(KVERR_UNCOMPATIBLESOURCE, error) << "the video entry is not video only";
  dual->AttachSoundSourceId(video, both, &error);
  EXPECT_EQ(KVERR_NOERROR, error);
  SHORT type = 0;
  dual->GetSourceType(video, &type);
  // Pairing does not change the entry's own type: it stays video only.
  EXPECT_EQ(2, type);
  dual->DetachSoundSourceId(video, -1, &error);
  EXPECT_EQ(KVERR_NOERROR, error);
  dual->DisconnectId(video, 1, &error);
  EXPECT_EQ(KVERR_NOTAUDIOSOURCE, error);
  dual->DisconnectId(both, 1, &error);
  EXPECT_EQ(KVERR_SOURCENOTCONNECTED, error) << "the audio part was never connected";
}

TEST_F(RunTest, AudioPlaysAndALostAudioLinkFiresError218) {
  serveVideo();
  std::unique_ptr<StreamInfo, decltype(&std::free)> pcm(StreamInfo::fromWaveFormat(8000, 16, 1, 160), &std::free);
  FakeVideoServer::Options options;
  // 320 bytes are 160 samples of 16 bits in one channel, or 20 ms of sound at 8000 a second.
  options.dataLength = 320;
  FakeVideoServer sound(pcm.get(), options);
  activate();
  dual->LoadWinSock2();
  const LONG id = addSource(address() + u"," + number(sound.getPort()));
  ASSERT_NE(-1, id);
  LONG error = -7;
  dual->SetActiveSourceId(id, &error);
  ASSERT_EQ(KVERR_NOERROR, member(&IKVActiveXComponent::Start, 3));
  // The state adds the parts, 1 + 2 = 3, so pausing audio alone leaves 2.
  EXPECT_EQ(3, running()) << "audio playback and display";
  EXPECT_EQ(KVERR_ALREADYPLAYING, member(&IKVActiveXComponent::Resume, 1));
  EXPECT_EQ(KVERR_NOERROR, member(&IKVActiveXComponent::Pause, 1));
  EXPECT_EQ(2, running());
  EXPECT_EQ(KVERR_NOERROR, member(&IKVActiveXComponent::Resume, 1));
  EXPECT_EQ(3, running());

  // The audio server ends the link by a flag in what it sends, while the video server is left
  // alone.
  sound.setFlags(SVIDEOFRAMEHEADER_FLAGS_DISCONNECT);
  ASSERT_TRUE(pumpUntil([&] { return !delivered(kErrorEvent).empty(); }, 5000));
  EXPECT_EQ(u"218|" + number(id) + u"|1", delivered(kErrorEvent)[0].arguments);
  EXPECT_EQ(2, running()) << "the video goes on";
  // Losing the link disconnected the audio part, so this is a missing connection and not a pause.
  // Stop for both parts still succeeds with only the video left.
  EXPECT_EQ(KVERR_SOURCENOTCONNECTED, member(&IKVActiveXComponent::Pause, 1));
  EXPECT_EQ(KVERR_NOERROR, member(&IKVActiveXComponent::Stop, 3));
  EXPECT_EQ(0, running());
}

// The control's sound output is opened when the control is made: none there.
class NoSoundTest : public RunTest {
 protected:
  void SetUp() override {
    // The variable has to be set before the base SetUp makes the control, and it is restored only
    // after the control has been torn down.
    noDevice = std::make_unique<ScopedEnv>("KV_WAVEOUT_DEVICES", "0");
    RunTest::SetUp();
  }
  void TearDown() override {
    RunTest::TearDown();
    noDevice.reset();
  }
  std::unique_ptr<ScopedEnv> noDevice;
};

TEST_F(NoSoundTest, AudioCannotResumeWithoutASoundOutput) {
  serveVideo();
  activate();
  activeNetworkSource();
  // The source has no audio part either, but Resume looks for a sound output first. Pause needs no
  // output and so reports the missing part.
  EXPECT_EQ(KVERR_NOSOUNDCAPABILITITES, member(&IKVActiveXComponent::Resume, 1));
  EXPECT_EQ(KVERR_NOTAUDIOSOURCE, member(&IKVActiveXComponent::Pause, 1));
}

}  // namespace
