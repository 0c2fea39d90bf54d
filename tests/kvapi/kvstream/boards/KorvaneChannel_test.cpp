// Tests of the board channel: the quality curve, the band mask, the rate modes and the
// constant-bandwidth thread, and the process-wide channel registry with board detection.
#include "kvapi/kvstream/boards/KorvaneChannel.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "kvapi/kvstream/boards/KorvaneChannel_test_hooks.h"
#include "kvapi/kvstream/core/StreamMemoryProviders.h"
#include "kvapi/kvutils/base/JError.h"
#include "platform/boards/detection_keys.h"
#include "platform/kernel/sysinfo_test_hooks.h"
#include "platform/registry/registry.h"
#include "platform/registry/test_hooks.h"
#include "tests/kvapi/kvstream/boards/KorvaneChannelFake.h"
#include "tests/support/LogCapture.h"

namespace {

// Checks a board channel through a fake that records the requests a real board would get, then the
// registry that finds, creates, counts and releases channels. Setting a quality or starting a
// capture ends in a quantiser write, which the tests read back from the fake. In rate mode 1 a
// thread reads statistics during a capture and rewrites the quantisers from them. The registry
// tests put detection keys into a registry of their own and let a factory return fakes of the
// chosen kind. The registry's state is process-wide, so its fixture resets it before and after
// each test.
constexpr int32_t kQuality0[42] = {42987, 22894, 22896, 32367, 22366, 22375, 9245,  22281, 22290, 56948, 22366,
                                   22375, 34515, 20013, 20049, 61235, 20013, 20049, 55193, 20013, 20049, 27247,
                                   10825, 10948, 18877, 10982, 11106, 26057, 11039, 11162, 11138, 3251,  3280,
                                   6087,  3319,  3350,  8145,  3340,  3370,  4842,  3554,  3499};
// The middle anchor of the curve. A capture started in rate mode 0 writes these same values, with
// 0 in the bands that the mask switches off.
constexpr int32_t kQuality128[42] = {4399, 13220, 13184, 1801, 3882, 3869, 1466, 3893, 3881, 1522, 3882,
                                     3869, 740,   1353,  1349, 706,  1353, 1349, 709,  1353, 1349, 356,
                                     556,  555,   351,   556,  555,  351,  556,  555,  175,  264,  263,
                                     175,  263,   263,   175,  263,  263,  175,  265,  265};
constexpr int32_t kQuality256[42] = {764, 5563, 5537, 96,  263, 263, 96,  263, 263, 96, 263, 263, 64, 128,
                                     128, 64,   128,  128, 64,  128, 128, 64,  64,  64, 64,  64,  64, 64,
                                     64,  64,   64,   64,  64,  64,  64,  64,  64,  64, 64,  64,  64, 64};

// Takes ownership of a caught error: the text is copied out before the delete, so the pointer must
// not be used after this call, nor passed in twice.
std::string errorText(JError* error) {
  char text[1024];
  error->describe(text, sizeof text);
  delete error;
  return text;
}

TEST(KorvaneChannelQuality, AnchorsGiveTheirTablesAndTheCurveInterpolatesBetweenThem) {
  FakeChannel channel;
  const struct {
    int32_t quality;
    const int32_t* table;
  } anchors[] = {{0, kQuality0}, {128, kQuality128}, {256, kQuality256}};
  for (const auto& a : anchors) {
    SCOPED_TRACE(a.quality);
    EXPECT_EQ(0, channel.setQuality(a.quality));
    EXPECT_EQ(std::vector<int32_t>(a.table, a.table + 42), channel.lastQuantisers());
    const std::vector<int32_t> inverses = channel.lastInverses();
    // The inverse is 262144 divided by the quantiser, with the remainder dropped: 42987 gives 6
    // and 64 gives 4096.
    for (int i = 0; i < 42; ++i) EXPECT_EQ(262144 / a.table[i], inverses[i]) << "band " << i;
  }
  // Between two anchors each band follows a geometric curve, not a straight line, and the result
  // is truncated. Quality 64 lies half way from 0 to 128, so band 0 is the root of 42987 * 4399,
  // which is 13751, where a straight line would give 23693. Band 41 is the root of 3499 * 265 =
  // 962.9, stored as 962.
  const struct {
    int32_t quality;
    int32_t band0, band1, band41;
  } between[] = {{1, 42228, 22795, 3429}, {64, 13751, 17397, 962}, {192, 1833, 8575, 130}};
  for (const auto& b : between) {
    SCOPED_TRACE(b.quality);
    channel.setQuality(b.quality);
    const std::vector<int32_t> q = channel.lastQuantisers();
    EXPECT_EQ(b.band0, q[0]);
    EXPECT_EQ(b.band1, q[1]);
    EXPECT_EQ(b.band41, q[41]);
    EXPECT_EQ(262144 / b.band41, channel.lastInverses()[41]);
  }
  // The last pass set 192, so that is the quality reported, and setting a quality leaves the
  // channel in rate mode 0.
  EXPECT_EQ(0, channel.getRateMode());
  EXPECT_EQ(192, channel.getQuality());
}

TEST(KorvaneChannelQuality, BandMaskSwitchesOffTheLevelsFinerSubbands) {
  FakeChannel channel;
  // From level 1 on, the number of bands switched off is 9 * level - 6, counted from band 0. Level
  // 2 gives 12, and level 5 gives 39, which leaves only bands 39 to 41.
  const struct {
    int32_t level;
    int32_t off;
  } rows[] = {{0, 0}, {1, 3}, {2, 12}, {3, 21}, {4, 30}, {5, 39}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.level);
    channel.setBandwidthMask(row.level);
    for (int i = 0; i < 42; ++i) EXPECT_EQ(i < row.off ? 0 : 1, channel.getBandMask()[i]) << "band " << i;
  }
}

TEST(KorvaneChannelQuality, CaptureStartWritesTheFixedQuantisersThroughTheMask) {
  FakeChannel channel;
  // The third argument is the resolution level, here 2, so the first 12 bands go out as 0 and the
  // rest keep the values of quality 128.
  channel.startVideoCapture(js_block{}, 0, 2, 1);
  EXPECT_TRUE(channel.getConstantBandwidthMode());
  const std::vector<int32_t> q = channel.lastQuantisers();
  for (int i = 0; i < 42; ++i) EXPECT_EQ(i < 12 ? 0 : kQuality128[i], q[i]) << "band " << i;
  EXPECT_EQ(0u, channel.countOf("getStatistics")) << "no bandwidth thread in rate mode 0";
  channel.stopVideoCapture(0);
  EXPECT_FALSE(channel.getConstantBandwidthMode());
}

TEST(KorvaneChannelBandwidth, TargetSetWhileStoppedWaitsForTheNextCapture) {
  FakeChannel channel;
  // With no capture running, the target only switches the rate mode to 1: nothing is written and
  // no statistics are read until a capture starts.
  channel.setBandwidth(5000);
  EXPECT_EQ(1, channel.getRateMode());
  EXPECT_EQ(0u, channel.countOf("setBandwidths"));
  EXPECT_EQ(0u, channel.countOf("getStatistics"));

  channel.frameStep = 2;
  channel.startVideoCapture(js_block{}, 0, 0, 1);
  EXPECT_TRUE(channel.waitFor("getStatistics", 3)) << "the thread runs";
  channel.stopVideoCapture(0);
  // The fake's counts run on over both captures, so the count is taken after the stop. Only reads
  // made by the second capture can then satisfy the wait for two more.
  const size_t reads = channel.countOf("getStatistics");
  EXPECT_EQ(1, channel.getRateMode()) << "capture stop keeps the rate mode";
  channel.startVideoCapture(js_block{}, 0, 0, 1);
  EXPECT_TRUE(channel.waitFor("getStatistics", reads + 2)) << "and the next start resumes it";
  channel.setQuality(128);
  // Taken right after setQuality returns and compared 100 ms later, so the thread must be finished
  // by the time setQuality returns; one late read would fail the test.
  const size_t afterQuality = channel.countOf("getStatistics");
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(afterQuality, channel.countOf("getStatistics")) << "setQuality stops the thread";
  EXPECT_EQ(0, channel.getRateMode());
}

// A tick steps when the count moved by other than 0 or 1 since the last step; the count a
// skipped tick saw is not remembered, so one frame per tick steps every second tick.
TEST(KorvaneChannelBandwidth, StepsOnlyWhenAtLeastTwoFramesWereCodedSinceTheLastStep) {
  const struct {
    const char* what;
    int64_t step;
    int stepEvery;  // ticks per step, 0 for never
  } cases[] = {
      {"no frame", 0, 0}, {"one frame per tick", 1, 2}, {"two frames", 2, 1}, {"count going backwards", -5, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FakeChannel channel;
    channel.frameStep = c.step;
    channel.setBandwidth(20000);
    channel.startVideoCapture(js_block{}, 1, 0, 1);
    ASSERT_TRUE(channel.waitFor("getStatistics", 8));
    channel.stopVideoCapture(0);
    // Both counts are read after the stop, when the thread can no longer add to either of them
    // between the two reads.
    const size_t ticks = channel.countOf("getStatistics") - 1;  // the first read only sets the count
    // The division drops an unfinished pair of ticks. With one frame per tick, 8 reads make 7
    // ticks and 3 steps, so 4 quantiser writes are expected: the initial one and 3 more.
    const size_t steps = c.stepEvery == 0 ? 0 : ticks / static_cast<size_t>(c.stepEvery);
    EXPECT_EQ(1 + steps, channel.countOf("setBandwidths")) << "the controller's initial quantisers, then one per step";
  }
}

TEST(KorvaneChannelBandwidth, ANewTargetReachesTheRunningThread) {
  FakeChannel channel;
  channel.frameStep = 2;
  channel.frameSize = 8000;  // each phase codes what its target asks: the controller holds its quality
  channel.setBandwidth(2000);
  channel.startVideoCapture(js_block{}, 0, 0, 1);
  ASSERT_TRUE(channel.waitFor("setBandwidths", 3));
  const std::vector<int32_t> low = channel.lastQuantisers();
  // Remembered before the target changes, so that the next wait counts only writes that come after
  // it and the quantisers compared at the end belong to the new target.
  const size_t writes = channel.countOf("setBandwidths");
  channel.frameSize = 800000;
  channel.setBandwidth(200000);
  ASSERT_TRUE(channel.waitFor("setBandwidths", writes + 3)) << "the thread keeps running";
  channel.stopVideoCapture(0);
  const std::vector<int32_t> high = channel.lastQuantisers();
  EXPECT_LT(high[41], low[41]) << "a larger target codes finer";
  EXPECT_LT(high[0], low[0]);
}

TEST(KorvaneChannelBandwidth, AFailingStatisticsRequestEndsTheThreadWithAWarning) {
  // Declared before the channel, so it is destroyed after it and still captures what the channel
  // logs while it is being destroyed.
  ScopedLogCapture capture;
  FakeChannel channel;
  channel.failStatistics = true;
  channel.setBandwidth(20000);
  channel.startVideoCapture(js_block{}, 0, 0, 1);
  bool warned = false;
  // The warning comes from the bandwidth thread, so the log is polled every 10 ms, for at most 500
  // rounds, instead of being read once.
  for (int waited = 0; waited < 5000 && !warned; waited += 10) {
    warned = !capture->linesContaining("Error catched in constant bandwidth. Thread will stop.").empty();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(warned);
  EXPECT_FALSE(capture->linesContaining("DeviceIoControl(IOCTL_GET_STATS)").empty());
  EXPECT_EQ(1, channel.getRateMode()) << "the rate mode stays without a thread";
  // The thread has already ended by itself here; stopping the capture must still work.
  channel.stopVideoCapture(0);
}

// The registry with simulated detection keys in a registry of the test's own; channels are
// FakeChannels of the kind the registry chose.
class ChannelRegistryTest : public testing::Test {
 protected:
  void SetUp() override {
    // The directory carries the test's name, so two tests of this fixture don't share detection
    // keys.
    dir = std::filesystem::temp_directory_path() /
          ("korvane-registry-" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
    std::filesystem::create_directories(dir);
    kvtest::resetRegistry(dir.string());
    // The kind found by an earlier open outlives the release of its channels, so it has to be
    // forgotten here or it would decide the next test's board.
    kvtest::resetDetectedBoardKind();
    kvtest::setBoardChannelFactory([this](int32_t kind, int32_t number, uint32_t* mask, const std::string& name,
                                          const std::string* expected) -> KorvaneChannel* {
      // Recorded before the simulated failure is thrown, so created lists attempts, including
      // those that yielded no channel.
      created.push_back({kind, number, name, expected != nullptr});
      if (failNumber == number) throw new JTextError(failText.c_str(), __FILE__, __LINE__);
      auto* channel = new FakeChannel(number, kind, mask, name);
      // The number in the first version text shows which channel answered when the registry is
      // asked for its versions.
      channel->setVersions("v1-" + std::to_string(number), "v2", "v3");
      return channel;
    });
  }
  void TearDown() override {
    KorvaneChannel::releaseAll(true);
    // The factory holds a pointer to this fixture, so it is removed before the fixture is
    // destroyed.
    kvtest::setBoardChannelFactory(nullptr);
    kvtest::resetDetectedBoardKind();
    // A test may have stored a provider that lived on its own stack; clearing the slots keeps such
    // a pointer from reaching the next test.
    for (auto& slot : streamMemoryProviders) slot.store(nullptr);
    kvtest::forceVersion(nullptr);
    kvtest::resetRegistry(dir.string());
    std::filesystem::remove_all(dir);
  }

  struct Created {
    int32_t kind, number;
    std::string name;
    bool expectedVersions;
  };
  std::filesystem::path dir;
  std::vector<Created> created;
  // Channel numbers start at 1, so the default 0 makes no channel fail.
  int32_t failNumber = 0;
  std::string failText;
};

// An opener with an identity: the tests check that a channel takes over its name and points to
// this very mask rather than to a copy.
class Owner : public JTraceableObject {
 public:
  Owner() : JTraceableObject(&mask, "owner") {}
  uint32_t mask = 0;
};

TEST_F(ChannelRegistryTest, DetectionFollowsTheKeysInKindOrder) {
  // The count tells two cases apart: -1 when there is no key for the kind, and 0 when the key
  // exists but yields no boards.
  EXPECT_EQ(-1, KorvaneChannel::countBoards(1));
  EXPECT_EQ(-1, KorvaneChannel::countBoards(4));
  EXPECT_EQ(0, KorvaneChannel::detectBoardKind());

  ASSERT_EQ(ERROR_SUCCESS, kvboards::setBoardDetection(4, 1));
  ASSERT_EQ(ERROR_SUCCESS, kvboards::setBoardServiceCount(3, 2));
  EXPECT_EQ(2, KorvaneChannel::countBoards(3)) << "the service key without a driver key";
  // Kinds 3 and 4 both have boards here, and the lower number wins.
  EXPECT_EQ(3, KorvaneChannel::detectBoardKind());

  // A kind-2 driver key whose value cannot be read counts 0.
  HKEY key = 0;
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_LOCAL_MACHINE, kvboards::boardDriverKey(2), 0, nullptr, 0,
                                           KEY_ALL_ACCESS, nullptr, &key, nullptr));
  RegCloseKey(key);
  EXPECT_EQ(0, KorvaneChannel::countBoards(2));
  // A kind that counts 0 is passed over, so the kind-2 key doesn't hide the boards of kind 3.
  EXPECT_EQ(3, KorvaneChannel::detectBoardKind());
  EXPECT_EQ(-1, KorvaneChannel::countBoards(0));
  EXPECT_EQ(-1, KorvaneChannel::countBoards(5));
}

TEST_F(ChannelRegistryTest, OpenSkipsTheFourChannelFamilyWhenItsStellaneKeyCountsZero) {
  ASSERT_EQ(ERROR_SUCCESS, kvboards::setBoardDetection(2, 0));
  ASSERT_EQ(ERROR_SUCCESS, kvboards::setBoardDetection(3, 2));
  ASSERT_EQ(ERROR_SUCCESS, kvboards::setBoardDetection(4, 1));
  // Kind 3 counts two boards, yet open goes on to kind 4 because the kind-2 key is there and
  // counts 0. This differs from detectBoardKind, which returns 3 when kind 2 counts 0 and kind 3
  // has boards.
  KorvaneChannel* channel = KorvaneChannel::open(1, nullptr);
  ASSERT_NE(nullptr, channel);
  EXPECT_EQ(kBoardKindSecondGeneration, created.at(0).kind);
  EXPECT_EQ(kBoardKindSecondGeneration, KorvaneChannel::detectedBoardKind());
  EXPECT_STREQ("DOR2", KorvaneChannel::getBoardName());
}

TEST_F(ChannelRegistryTest, WithoutTheSystemVersionOrKeysNoBoardIsFound) {
  ASSERT_EQ(ERROR_SUCCESS, kvboards::setBoardDetection(1, 1));
  // With this system version forced, the kind-1 key set above is not even counted, and open must
  // throw before it creates a channel.
  OSVERSIONINFOA nt4{sizeof(OSVERSIONINFOA), 4, 0, 1381, VER_PLATFORM_WIN32_NT, ""};
  kvtest::forceVersion(&nt4);
  for (int32_t kind = 1; kind <= 4; ++kind) EXPECT_EQ(-1, KorvaneChannel::countBoards(kind));
  try {
    KorvaneChannel::open(1, nullptr);
    ADD_FAILURE() << "opened without a board";
  } catch (JError* error) {
    EXPECT_EQ("no korvane board found", errorText(error));
  }
  EXPECT_EQ(0, KorvaneChannel::count());
  EXPECT_TRUE(created.empty());
}

TEST_F(ChannelRegistryTest, OpenCountsReferencesAndTheLastReleaseGivesTheMemoryProviderBack) {
  ASSERT_EQ(ERROR_SUCCESS, kvboards::setBoardDetection(4, 2));
  Owner owner;
  KorvaneChannel* one = KorvaneChannel::open(1, &owner);
  KorvaneChannel* two = KorvaneChannel::open(2, &owner);
  ASSERT_NE(nullptr, two);
  // A second open of the same number returns the existing channel and adds a reference; the
  // factory isn't called again, so created stays at two entries.
  EXPECT_EQ(two, KorvaneChannel::open(2, nullptr));
  EXPECT_EQ("owner", created.at(1).name) << "the channel carries its opener's identity";
  EXPECT_EQ(&owner.mask, two->getTraceMask());
  EXPECT_EQ(2u, created.size());
  EXPECT_EQ(2, KorvaneChannel::count());

  class Provider : public StreamMemoryProvider {
    js_block getMem(uint32_t) override { return {}; }
    void freeMem(const js_block&) override {}
  } provider;
  // Planted by hand so that the clearing can be seen: the slot must survive the closing of channel
  // 2 and be emptied only when channel 1, the last one, goes.
  streamMemoryProviders[kSecondGenerationMemory].store(&provider);

  KorvaneChannel::release(two);
  EXPECT_TRUE(KorvaneChannel::isOpen(2)) << "opened twice, released once";
  KorvaneChannel::release(two);
  EXPECT_FALSE(KorvaneChannel::isOpen(2));
  EXPECT_EQ(&provider, streamMemoryProviders[kSecondGenerationMemory].load());
  // Releasing null is allowed and must not change the count of channel 1.
  KorvaneChannel::release(nullptr);
  KorvaneChannel::release(one);
  EXPECT_EQ(0, KorvaneChannel::count());
  EXPECT_EQ(nullptr, streamMemoryProviders[kSecondGenerationMemory].load()) << "cleared with the last channel";
  EXPECT_EQ(kBoardKindSecondGeneration, KorvaneChannel::detectedBoardKind()) << "the kind stays";
}

TEST_F(ChannelRegistryTest, OpenAllCreatesTheChannelsOfTheFirstKindFoundLessTheRejected) {
  ASSERT_EQ(ERROR_SUCCESS, kvboards::setBoardServiceCount(3, 2));
  Owner owner;
  const std::string versions[2] = {"4.0", "1.2"};
  // The first argument is the number of channels to leave out. Each board of this kind offers
  // four, so 2 * 4 - 3 leaves 5.
  KorvaneChannel::openAll(3, versions, &owner);
  EXPECT_EQ(5, KorvaneChannel::count()) << "2 HALYARD boards offer 8 channels, 3 rejected";
  ASSERT_EQ(5u, created.size());
  for (const Created& c : created) {
    EXPECT_EQ(kBoardKindHalyard, c.kind);
    EXPECT_EQ("owner", c.name);
    EXPECT_TRUE(c.expectedVersions);
  }
  EXPECT_STREQ("HALYARD", KorvaneChannel::getBoardName());
  std::string a, b, c;
  KorvaneChannel::getVersionString(&a, &b, &c);
  EXPECT_EQ("v1-1", a);
  EXPECT_EQ("v3", c);
  KorvaneChannel::releaseAll(false);
  EXPECT_EQ(0, KorvaneChannel::count());
}

TEST_F(ChannelRegistryTest, OpenAllSkipsAFailingChannelButPassesOnAWrongDriverVersion) {
  ASSERT_EQ(ERROR_SUCCESS, kvboards::setBoardDetection(1, 3));
  failNumber = 2;
  failText = "cannot open the device";
  const std::string versions[2] = {"4.0", "1.2"};
  Owner owner;
  // A count of -1 leaves out no channel: three boards of kind 1 give channels 1 to 3, and only the
  // failing channel 2 is missing.
  KorvaneChannel::openAll(-1, versions, &owner);
  EXPECT_EQ(2, KorvaneChannel::count());
  EXPECT_FALSE(KorvaneChannel::isOpen(2));
  EXPECT_EQ("", created.at(0).name) << "first-generation channels get no owner identity";
  KorvaneChannel::releaseAll(true);

  // The error's text decides: when expected versions are given, this one leaves openAll, while the
  // failure above was skipped.
  failText = "Wrong driver version";
  try {
    KorvaneChannel::openAll(0, versions, &owner);
    ADD_FAILURE() << "the version error was swallowed";
  } catch (JError* error) {
    EXPECT_EQ("Wrong driver version", errorText(error));
  }
  // Starts again from nothing, so the count of 2 below comes from the next openAll alone.
  KorvaneChannel::releaseAll(true);
  KorvaneChannel::openAll(0, nullptr, &owner);
  EXPECT_EQ(2, KorvaneChannel::count()) << "without expected versions the channel is only skipped";
}

}  // namespace
