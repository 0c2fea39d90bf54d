// Shared microphones: the registry's references and names, client ids, the generated source's
// publication, the sound-card source's start and reconfiguration, and the network source's
// controller.
#include "surveillance/KVService/SecurityProvider/Audio/SharedMike.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>
#include <thread>
#include <vector>

#include "kvapi/kvstream/base/FrameHeader.h"
#include "kvapi/kvstream/core/JStream.h"
#include "kvapi/kvstream/core/StreamClient.h"
#include "kvapi/kvutils/base/JInetAddr.h"
#include "kvapi/kvutils/base/JSystemRegistryKey.h"
#include "kvapi/kvutils/base/WinsockStartup.h"
#include "kvapi/kvutils/jsocket/JTCPSocket.h"
#include "surveillance/KVService/SecurityProvider/Audio/SharedHardMike.h"
#include "surveillance/KVService/SecurityProvider/Audio/SharedNetMike.h"
#include "tests/peers/FakeVideoServer.h"
#include "tests/support/HeldSource.h"
#include "tests/support/RecordingNotifier.h"
#include "tests/support/ThrownText.h"

namespace {

// The tests obtain microphones from SharedMike::create, which hands out one counted source for
// equal descriptions, and give them back through release or a Held. Three kinds are driven: a
// source that publishes frames given in its description, a sound card, and a network source that
// talks to a server inside the test. For each, the first client brings up what is needed and
// removing the last one takes it down, which the tests follow through notifier events, getStream
// and the counts that removeClient returns. With period 0 the given frames are published once;
// otherwise they are repeated in turn at that interval.
MikeDesc softDesc(const std::vector<std::vector<uint8_t>>& frames, int32_t period) {
  MikeDesc desc;
  desc.setType(MikeDesc::kSoft);
  desc.setStreamInfo(SharedMike::makePcmStreamInfo(8000, 16, 1, 256));
  for (const auto& frame : frames) desc.addFrame(frame.data(), static_cast<uint32_t>(frame.size()));
  desc.setPeriod(period);
  return desc;
}

// Board 0 with connector 0 or 1 selects the sound card. The 800 samples per frame are a tenth of a
// second at 8000 Hz, whatever rate is passed in.
MikeDesc soundCard(int32_t connector, int32_t samplesPerSec) {
  MikeDesc desc;
  desc.setType(MikeDesc::kLocal);
  desc.setBoard(0);
  desc.setConnector(connector);
  desc.setSamplesPerSec(samplesPerSec);
  desc.setBitsPerSample(16);
  desc.setChannels(1);
  desc.setSamplesPerFrame(800);
  return desc;
}

using Held = HeldSource<SharedMike>;

TEST(SharedMikeRegistry, EqualDescriptionsShareOneCountedSource) {
  const std::vector<std::vector<uint8_t>> frames = {{1, 2, 3}};
  const size_t before = SharedMike::registeredCount();
  SharedMike* first = SharedMike::create(softDesc(frames, 0));
  // The second description is a separate object with the same content, so sources are matched by
  // value.
  SharedMike* second = SharedMike::create(softDesc(frames, 0));
  EXPECT_EQ(first, second);
  EXPECT_EQ(2u, first->getRefCount());
  EXPECT_EQ("Audio Source[SOFT]", first->getName());
  EXPECT_EQ(before + 1, SharedMike::registeredCount());
  // Release returns true only when it drops the last reference: the count goes from 2 to 1, then
  // to 0. After that `first` must not be dereferenced.
  EXPECT_FALSE(SharedMike::release(first));
  EXPECT_TRUE(SharedMike::release(first));
  EXPECT_EQ(before, SharedMike::registeredCount());
  EXPECT_FALSE(SharedMike::release(nullptr));
}

TEST(SharedMikeRegistry, NamesAndRefusals) {
  MikeDesc net;
  net.setType(MikeDesc::kNetwork);
  net.setHost("cam7");
  net.setPort(5000);
  // Protocol 1 appears as udp in the source's name.
  net.setProto(1);
  Held source(SharedMike::create(net));
  EXPECT_EQ("Audio Source[udp://cam7:5000]", source.source->getName());
  EXPECT_TRUE(source.source->isNetwork());

  const size_t before = SharedMike::registeredCount();
  MikeDesc none;
  EXPECT_EQ("invalid mike type", thrownText([&] { SharedMike::create(none); }));
  // Connector 3 belongs to a board, and none is installed here, while -1 is refused as a connector
  // before any device matters.
  EXPECT_EQ("no dor2 was found", thrownText([] { SharedMike::create(soundCard(3, 8000)); }));
  EXPECT_EQ("invlid connector type", thrownText([] { SharedMike::create(soundCard(-1, 8000)); }));
  EXPECT_EQ(before, SharedMike::registeredCount()) << "failed constructions register nothing";
}

TEST(SharedMikeRegistry, ConcurrentCreatesAndReleasesBalance) {
  const std::vector<std::vector<uint8_t>> frames = {{9, 9}};
  const size_t before = SharedMike::registeredCount();
  std::atomic<int> destroyed{0};
  std::vector<std::thread> threads;
  // One list per thread, all created before the threads start, lets each thread append to its own
  // without a lock.
  std::vector<std::vector<uint32_t>> ids(4);
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < 50; ++i) {
        SharedMike* source = SharedMike::create(softDesc(frames, 0));
        ids[t].push_back(SharedMike::nextId());
        if (SharedMike::release(source)) ++destroyed;
      }
    });
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(before, SharedMike::registeredCount());
  // How many sources are destroyed depends on timing: with overlapping threads the reference may
  // rarely fall to 0, with none overlapping it does so 200 times. The final release always
  // destroys one.
  EXPECT_GE(destroyed.load(), 1);
  std::set<uint32_t> unique;
  for (const auto& list : ids) unique.insert(list.begin(), list.end());
  EXPECT_EQ(200u, unique.size()) << "client ids are unique across threads";
}

TEST(SharedMikeRegistry, TheTraceMaskComesFromTheRegistry) {
  JSystemRegistryKey key;
  key.create(HKEY_LOCAL_MACHINE, "SOFTWARE\\Korvane\\Zarivuzeravi Vorevodu", KEY_ALL_ACCESS);
  ASSERT_FALSE(key.isNull());
  key.setDWORD("SharedMikeDebugFlags", 0x30);
  const std::vector<std::vector<uint8_t>> frames = {{4}};
  {
    // This source has to be gone before the second create below. Its description is equal, so a
    // living source would be returned again with the mask 0x30 it read when it was built.
    Held source(SharedMike::create(softDesc(frames, 0)));
    EXPECT_EQ(0x30u, source.source->getTraceMaskValue());
  }
  key.deleteValue("SharedMikeDebugFlags");
  Held source(SharedMike::create(softDesc(frames, 0)));
  EXPECT_EQ(0u, source.source->getTraceMaskValue()) << "a missing value gives 0";
}

TEST(SharedSoftMike, PeriodZeroPublishesEachFrameOnceBeforeTheClient) {
  const std::vector<std::vector<uint8_t>> frames = {{1}, {2, 2}, {3, 3, 3}};
  Held source(SharedMike::create(softDesc(frames, 0)));
  RecordingNotifier notifier;
  int32_t id = 0;
  source.source->addClient(id, &notifier, 77, false, false);
  ASSERT_GT(id, 0);
  JStream* stream = source.source->getStream();
  ASSERT_NE(nullptr, stream);
  // Sequence numbers start at 0, so three frames end at 2; a repeated frame would raise it
  // further.
  EXPECT_EQ(2, stream->getBuffer()->highestSequence.load()) << "three frames, once each";
  ASSERT_EQ(1u, notifier.events().size());
  EXPECT_TRUE(notifier.events()[0].up);
  EXPECT_EQ(stream, notifier.events()[0].stream);
  EXPECT_EQ(77u, notifier.events()[0].context);

  int32_t unknown = id + 1000;
  // The result is the number of clients left, still 1 because nothing was removed.
  EXPECT_EQ(1, source.source->removeClient(unknown));
  EXPECT_EQ(id + 1000, unknown) << "an unknown id is left alone";
  EXPECT_EQ(0, source.source->removeClient(id));
  EXPECT_EQ(-1, id);
  EXPECT_EQ(nullptr, source.source->getStream());
}

TEST(SharedSoftMike, APeriodPublishesTheFramesInTurnWithSequenceWords) {
  const std::vector<std::vector<uint8_t>> frames = {{10}, {11}, {12}};
  Held source(SharedMike::create(softDesc(frames, 20)));
  int32_t id = 0;
  // With the last argument true, the stream is up when addClient returns, so it can be fetched
  // without a notifier.
  source.source->addClient(id, nullptr, 0, false, true);
  JStream* stream = source.source->getStream();
  ASSERT_NE(nullptr, stream);
  StreamClient reader;
  int32_t from = -1;
  reader.connect(stream, &from);
  reader.setTimeout(2000);
  std::vector<std::pair<uint32_t, uint8_t>> seen;
  for (int i = 0; i < 6; ++i) {
    uint8_t* chunk = reader.waitFrame(nullptr, nullptr, 0, 0);
    ASSERT_NE(nullptr, chunk);
    const auto* header = reinterpret_cast<const FrameHeader*>(chunk);
    EXPECT_EQ(1u, header->getLength());
    EXPECT_NE(0u, header->getTimestamp());
    // Number and byte are copied out, so the checks after the loop do not depend on chunks that
    // the reader has moved past.
    seen.emplace_back(header->getNumber(), header->payload()[0]);
  }
  reader.releaseFrame();
  for (size_t i = 1; i < seen.size(); ++i) {
    EXPECT_EQ(seen[i - 1].first + 1, seen[i].first) << "sequence words count up";
    // The reader may join at any point, so the expected byte is derived from the sequence number:
    // number 4 gives 4 % 3 = 1 and thus 11, the second frame.
    EXPECT_EQ(10 + seen[i].first % 3, seen[i].second) << "frames in turn";
  }
  // The local reader leaves the stream before the last client is removed, because that removal
  // takes the stream down.
  reader.connect(nullptr, nullptr);
  EXPECT_EQ(0, source.source->removeClient(id));
  EXPECT_EQ(nullptr, source.source->getStream());
}

TEST(SharedSoftMike, ClientsComingAndGoingOnManyThreadsLeaveItIdle) {
  const std::vector<std::vector<uint8_t>> frames = {{1}, {2}};
  Held source(SharedMike::create(softDesc(frames, 5)));
  std::vector<std::thread> threads;
  std::atomic<int> linkUps{0};
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < 25; ++i) {
        // The notifier lives for one turn only, so removeClient must not return while a
        // notification to it can still follow.
        RecordingNotifier notifier;
        int32_t id = 0;
        source.source->addClient(id, &notifier, 0, false, false);
        // Read without waiting, so the up event has to arrive within addClient even when another
        // thread has just removed the last client and stopped the source.
        if (!notifier.events().empty() && notifier.events()[0].up) ++linkUps;
        source.source->removeClient(id);
        EXPECT_EQ(-1, id);
      }
    });
  for (auto& thread : threads) thread.join();
  // Four threads of 25 turns each make 100 clients.
  EXPECT_EQ(100, linkUps.load()) << "every client found the stream up";
  EXPECT_EQ(0u, source.source->clientCount());
  EXPECT_EQ(nullptr, source.source->getStream());
}

TEST(SharedHardMike, SoundCardSourceStartsAndReconfiguresByMode) {
  MikeDesc desc = soundCard(1, 8000);
  desc.setSettingsMode(0);
  Held source(SharedMike::create(desc));
  RecordingNotifier notifier;
  int32_t id = 0;
  source.source->addClient(id, &notifier, 5, false, false);
  ASSERT_TRUE(source.source->isStarted());
  ASSERT_NE(nullptr, source.source->getStreamInfo());
  EXPECT_EQ(8000u, source.source->getStreamInfo()->audio.wfx.nSamplesPerSec);

  MikeDesc modeOne = soundCard(1, 22050);
  modeOne.setSettingsMode(1);
  // The board alone decides which source is meant: a different rate, mode or connector still finds
  // the existing one and reconfigures it.
  SharedMike* same = SharedMike::create(modeOne);
  ASSERT_EQ(source.source, same);
  MikeDesc own;
  same->getDesc(own);
  EXPECT_EQ(1, own.getSettingsMode());
  EXPECT_EQ(8000, own.getSamplesPerSec()) << "mode 1 only switches the mode";
  // Still only the first up event: switching to mode 1 does not restart the stream.
  EXPECT_EQ(1u, notifier.events().size());

  MikeDesc modeZero = soundCard(0, 22050);
  modeZero.setSettingsMode(0);
  // Mode 0 takes over the new settings, and the running client sees the old stream go down and a
  // new one come up before create returns.
  EXPECT_EQ(same, SharedMike::create(modeZero));
  same->getDesc(own);
  EXPECT_EQ(0, own.getSettingsMode());
  EXPECT_EQ(22050, own.getSamplesPerSec());
  // The 800 in the passed description is replaced by a value worked out from the new rate.
  EXPECT_EQ(2206, own.getSamplesPerFrame());
  EXPECT_EQ(0, own.getConnector());
  EXPECT_EQ((std::vector<std::string>{"up", "down:", "up"}), notifier.summary());
  // The two further creates added references to the source but no clients, so one removal is
  // enough to stop it.
  EXPECT_EQ(0, source.source->removeClient(id));
  EXPECT_FALSE(source.source->isStarted());
}

TEST(SharedHardMike, ReconfiguredSamplesPerFrame) {
  const struct {
    int32_t rate;
    int32_t frame;
  } cases[] = {{22050, 2206}, {44100, 4410}, {8000, 800}};
  // The result is a tenth of a second, raised to an even number where needed: 22050 / 10 = 2205
  // becomes 2206, while 4410 and 800 are even already.
  for (const auto& c : cases) EXPECT_EQ(c.frame, SharedHardMike::reconfiguredSamplesPerFrame(c.rate));
  MikeDesc desc;
  // The function itself returns 4410 for this rate; the upper limit of 4096 is applied by the
  // setter.
  desc.setSamplesPerFrame(SharedHardMike::reconfiguredSamplesPerFrame(44100));
  EXPECT_EQ(4096, desc.getSamplesPerFrame()) << "the description clamps";
}

TEST(SharedNetMike, ABlockingClientGetsTheServersStreamAndItsDescriptor) {
  initWinsock();
  {
    const StreamInfo* served = StreamInfo::fromWaveFormat(8000, 16, 1, 512);
    FakeVideoServer::Options options;
    options.dataLength = 1024;
    FakeVideoServer server(served, options);
    // The descriptor is released with std::free rather than delete, and `served` must not be read
    // from here on.
    std::free(const_cast<StreamInfo*>(served));
    MikeDesc desc;
    desc.setType(MikeDesc::kNetwork);
    desc.setHost("127.0.0.1");
    desc.setPort(server.getPort());
    desc.setProto(1);
    desc.setTimeout(2000);
    Held source(SharedMike::create(desc));
    RecordingNotifier blocking;
    RecordingNotifier later;
    int32_t a = 0;
    int32_t b = 0;
    source.source->addClient(a, &blocking, 1, false, true);
    JStream* stream = source.source->getStream();
    ASSERT_NE(nullptr, stream);
    EXPECT_TRUE(source.source->isStarted());
    ASSERT_NE(nullptr, source.source->getStreamInfo());
    EXPECT_EQ(512u, source.source->getStreamInfo()->audio.chunk) << "the descriptor comes from the server";
    // The second client does not block, so its up event is awaited. It joins the running stream
    // instead of opening another connection's stream.
    source.source->addClient(b, &later, 2, false, false);
    ASSERT_TRUE(later.waitForEvents(1));
    EXPECT_TRUE(later.events()[0].up);
    EXPECT_EQ(stream, later.events()[0].stream);
    // One client is left, so the stream stays up until b is removed as well.
    EXPECT_EQ(1, source.source->removeClient(a));
    EXPECT_EQ(0, source.source->removeClient(b));
    EXPECT_FALSE(source.source->isStarted());
  }
  // The inner block has ended, so the source and the server are destroyed while Winsock is still
  // available.
  cleanupWinsock();
}

TEST(SharedNetMike, TheLastClientDeletesTheController) {
  initWinsock();
  uint16_t closedPort = 0;
  {
    JTCPSocket probe(nullptr, "probe");
    // Port 0 lets the system choose a free port. The probe is closed at the end of its block,
    // which leaves a port number with no server of this test behind it.
    probe.bind(JInetAddr("127.0.0.1", 0));
    // The unique_ptr owns the returned address until the end of the full expression, long enough
    // to read the port from it.
    closedPort = static_cast<uint16_t>(JInetAddr(*std::unique_ptr<JSockAddr>(probe.getLocalAddress())).getPort());
  }
  MikeDesc desc;
  desc.setType(MikeDesc::kNetwork);
  desc.setHost("127.0.0.1");
  desc.setPort(closedPort);
  desc.setProto(1);
  desc.setTimeout(200);
  Held source(SharedMike::create(desc));
  // The downcast relies on the network type set in the description, for which create builds a
  // SharedNetMike.
  auto* net = static_cast<SharedNetMike*>(source.source);
  RecordingNotifier first;
  RecordingNotifier second;
  int32_t a = 0;
  int32_t b = 0;
  // Nothing serves this port, yet both clients are accepted: the controller exists while the
  // source itself does not count as started.
  net->addClient(a, &first, 1, true, false);
  net->addClient(b, &second, 2, true, false);
  EXPECT_NE(a, b);
  EXPECT_TRUE(net->hasController());
  EXPECT_FALSE(net->isStarted());
  EXPECT_EQ(1, net->removeClient(a));
  EXPECT_TRUE(net->hasController());
  // The controller is shared by the clients: it survives the removal of a and goes with b, even
  // though no connection was ever made.
  EXPECT_EQ(0, net->removeClient(b));
  EXPECT_FALSE(net->hasController());
  cleanupWinsock();
}

}  // namespace
