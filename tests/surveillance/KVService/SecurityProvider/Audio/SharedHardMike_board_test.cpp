// Shared microphones on board connectors 2 to 4, on a simulated second-generation board: the
// channel the source opens, the input and gains it sets, the MP3 frames that reach a client
// through the shared stream, the text control, reconfiguration and the refusals.
#include "surveillance/KVService/SecurityProvider/Audio/SharedHardMike.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "kvapi/kvstream/base/FrameHeader.h"
#include "kvapi/kvstream/boards/KorvaneChannel.h"
#include "kvapi/kvstream/boards/KorvaneChannel_test_hooks.h"
#include "kvapi/kvstream/core/JStream.h"
#include "kvapi/kvstream/core/StreamClient.h"
#include "platform/boards/SimulatedKorvane2Device.h"
#include "tests/support/BoardRing.h"
#include "tests/support/HeldSource.h"
#include "tests/support/RecordingNotifier.h"
#include "tests/support/ThrownText.h"

namespace {

// A simulated board stands in for hardware: the fixture installs board 1, SharedMike::create opens
// its channel, and adding a client starts the capture. The tests compare both ends, the stream and
// description on the source's side and the selected input and chip gains on the device's side.
// Sources have to be gone before the fixture is destroyed, because its destructor expects no open
// channel; a Held local to the test body gives that order.
MikeDesc boardInput(int32_t connector, int32_t gain, int32_t channel = 1) {
  MikeDesc desc;
  desc.setType(MikeDesc::kLocal);
  desc.setBoard(channel);
  desc.setConnector(connector);
  desc.setBitRate(128000);
  desc.setPreAmpGain(gain);
  desc.setSettingsMode(0);
  return desc;
}

using Held = HeldSource<SharedMike>;

// A simulated board with the three amplifier gains on its audio chip; the binary's registry
// holds its detection value while the fixture lives.
class SharedHardMikeBoard : public testing::Test {
 protected:
  SharedHardMikeBoard() {
    kvboards::Korvane2BoardSetup setup;
    // A frame every 5 ms leaves room for some 600 frames within the 3000 ms that framesArrive
    // waits.
    setup.framePeriodMs = 5;
    for (const char* gain : {"Left Amplifier Gain", "Right Amplifier Gain", "Micro Amplifier Gain"})
      setup.chips[0].parameters.push_back({gain, "dB", 2, 0, 15, 0, 0});
    devices = kvboards::installKorvane2Board(1, setup);
  }
  ~SharedHardMikeBoard() override {
    // Counted before the board is removed, so a channel that a source left open shows up here.
    EXPECT_EQ(0, KorvaneChannel::count()) << "every channel the sources opened was released";
    kvboards::removeKorvane2Board(1);
    kvtest::resetDetectedBoardKind();
  }
  int32_t chipValue(const std::string& name) {
    // The local copy has to outlive the loop, which walks a vector inside it; looping over a
    // member of the temporary directly could leave the range dangling.
    const auto state = devices[0]->state();
    for (const auto& parameter : state.chips[0].parameters)
      if (parameter.name == name) return parameter.value;
    // No gain in these tests has this value, so a misspelt name fails the comparison instead of
    // passing as 0.
    return -999;
  }
  bool framesArrive(JStream* stream) {
    StreamClient reader;
    reader.connect(stream, nullptr);
    uint32_t length = 0;
    const bool arrived = within(3000, [&] {
      // The length is read between lockFrame and releaseFrame, while the chunk is held, and each
      // poll takes the lock afresh so that the stream is not blocked in between.
      reader.lockFrame();
      const uint8_t* chunk = reader.getFrameAt(nullptr, 0, 0);
      if (chunk != nullptr) length = reinterpret_cast<const FrameHeader*>(chunk)->getLength();
      reader.releaseFrame();
      return chunk != nullptr;
    });
    reader.connect(nullptr, nullptr);
    // A frame of another length fails just as no frame does.
    return arrived && length == 417;
  }

  // Declared first, the ring setting is in place before the constructor body installs the board,
  // and it is undone only after the destructor body has removed it.
  ScopedBoardRing ring{131072};
  std::vector<std::shared_ptr<kvboards::SimulatedKorvane2Device>> devices;
};

TEST_F(SharedHardMikeBoard, LineInputFramesReachAClientThroughTheSharedStream) {
  Held held(SharedMike::create(boardInput(2, 6)));
  SharedMike* source = held.source;
  EXPECT_EQ("Audio Source[pci://1]", source->getName());
  EXPECT_TRUE(KorvaneChannel::isOpen(1));
  RecordingNotifier client;
  int32_t id = 0;
  source->addClient(id, &client, 41, false, false);
  // Checked without waiting: the up event has to be delivered before addClient returns.
  ASSERT_EQ((std::vector<std::string>{"up"}), client.summary());
  JStream* stream = source->getStream();
  EXPECT_EQ(stream, client.events()[0].stream);
  EXPECT_EQ(41u, client.events()[0].context);
  EXPECT_TRUE(framesArrive(stream));
  EXPECT_EQ(6, chipValue("Left Amplifier Gain"));
  EXPECT_EQ(6, chipValue("Right Amplifier Gain"));
  ASSERT_TRUE(devices[0]->state().capture.has_value());
  EXPECT_EQ(0u, devices[0]->state().capture->audioInput);
  ASSERT_NE(nullptr, source->getStreamInfo());
  EXPECT_EQ(1002u, source->getStreamInfo()->content) << "the description took the stream's descriptor";

  EXPECT_EQ(0, source->removeClient(id));
  EXPECT_EQ(-1, id);
  EXPECT_EQ(nullptr, source->getStream());
  EXPECT_FALSE(devices[0]->audioCapturing());
}

TEST_F(SharedHardMikeBoard, EachConnectorSelectsItsInputAndGain) {
  const struct {
    int32_t connector;
    uint32_t input;
    int32_t left, micro;
  } cases[] = {{2, 0, 5, 0}, {3, 1, 0, 5}, {4, 0, 0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.connector);
    Held held(SharedMike::create(boardInput(c.connector, 5)));
    int32_t id = 0;
    held.source->addClient(id, nullptr, 0, false, true);
    ASSERT_NE(nullptr, held.source->getStream());
    EXPECT_EQ(c.input, devices[0]->state().capture->audioInput);
    EXPECT_EQ(c.left, chipValue("Left Amplifier Gain"));
    EXPECT_EQ(c.micro, chipValue("Micro Amplifier Gain"));
    held.source->removeClient(id);
    // Back to 0 for the next connector.
    held.source->control("Korvane2.MAS3587.Left Amplifier Gain=0");
    // The chip keeps its values from one source to the next; without this, connector 4 would still
    // read the 5 that connector 3 set.
    held.source->control("Korvane2.MAS3587.Micro Amplifier Gain=0");
  }
}

TEST_F(SharedHardMikeBoard, ControlReachesTheBoardAndKeepsTheGain) {
  Held held(SharedMike::create(boardInput(3, 2)));
  // No client is added in this test: the channel is open from creation on, so text commands work
  // without a running stream.
  EXPECT_EQ("", held.source->control("Korvane2.MAS3587.Micro Amplifier Gain=7"));
  EXPECT_EQ(7, chipValue("Micro Amplifier Gain"));
  EXPECT_EQ("7", held.source->control("Korvane2.MAS3587.Micro Amplifier Gain?"));
  MikeDesc desc;
  held.source->getDesc(desc);
  EXPECT_EQ(7, desc.getPreAmpGain());
  // Stored whatever the board answers: 99 is outside the chip's range.
  held.source->control("Korvane2.MAS3587.Left Amplifier Gain=  99x");
  held.source->getDesc(desc);
  EXPECT_EQ(99, desc.getPreAmpGain());
}

TEST_F(SharedHardMikeBoard, ReconfiguringMovesTheClientsToTheNewInput) {
  Held held(SharedMike::create(boardInput(2, 1)));
  RecordingNotifier client;
  int32_t id = 0;
  held.source->addClient(id, &client, 3, false, false);
  ASSERT_TRUE(client.waitForEvents(1));
  EXPECT_EQ(held.source, SharedMike::create(boardInput(3, 9)));  // same board: the same source, updated
  EXPECT_EQ((std::vector<std::string>{"up", "down:", "up"}), client.summary());
  EXPECT_EQ(1u, devices[0]->state().capture->audioInput);
  EXPECT_EQ(9, chipValue("Micro Amplifier Gain"));
  // The stream is asked for again, since the down event ended the one the client had first.
  EXPECT_TRUE(framesArrive(held.source->getStream()));
  held.source->removeClient(id);
}

TEST_F(SharedHardMikeBoard, RefusalsLeaveNothingOpen) {
  const size_t before = SharedMike::registeredCount();
  // Only board 1 is installed, so channel 5 has nothing to open and construction fails before the
  // source is registered.
  EXPECT_EQ("no dor2 was found", thrownText([] { SharedMike::create(boardInput(2, 0, 5)); }));
  EXPECT_EQ(before, SharedMike::registeredCount());
  EXPECT_EQ(0, KorvaneChannel::count());

  MikeDesc pcm = boardInput(4, 0);
  pcm.setSamplesPerSec(8000);  // selects PCM, which a board input cannot encode
  // Creating the source succeeds with this format; the refusal comes only when a client tries to
  // start it.
  Held held(SharedMike::create(pcm));
  int32_t id = 0;
  EXPECT_EQ("invalid compression mode", thrownText([&] { held.source->addClient(id, nullptr, 0, false, false); }));
  EXPECT_EQ(0u, held.source->clientCount());
}

}  // namespace
