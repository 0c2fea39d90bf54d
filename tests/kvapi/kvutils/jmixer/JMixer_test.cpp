// Tests of JMixer's logical lines over the simulated mixer: volumes, mute, recording sources.
#include "kvapi/kvutils/jmixer/JMixer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/jmixer/JMixerError.h"
#include "tests/kvapi/kvutils/base/ThrownError.h"
#include "tests/kvapi/kvutils/jmixer/MixerTestDevices.h"
#include "tests/support/LogCapture.h"

namespace {

using mixertest::control;
using mixertest::words;

// The first two are destinations and the other four are sources. A control is addressed by such a
// pair, with source 0 standing for the destination itself, so a table row with source 0 is a
// master line.
constexpr DWORD kSpeakers = MIXERLINE_COMPONENTTYPE_DST_SPEAKERS;
constexpr DWORD kWaveIn = MIXERLINE_COMPONENTTYPE_DST_WAVEIN;
constexpr DWORD kLine = MIXERLINE_COMPONENTTYPE_SRC_LINE;
constexpr DWORD kMic = MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE;
constexpr DWORD kCd = MIXERLINE_COMPONENTTYPE_SRC_COMPACTDISC;
constexpr DWORD kWave = MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT;

// Where each line value's controls sit on the simulated device: destination and source.
struct LinePlace {
  int32_t line;
  DWORD destination;
  DWORD source;
};
constexpr LinePlace kPlaces[] = {{1, kSpeakers, 0},    {2, kSpeakers, kWave}, {3, kSpeakers, kLine},
                                 {4, kSpeakers, kMic}, {5, kSpeakers, kCd},   {6, kWaveIn, 0},
                                 {7, kWaveIn, kLine},  {8, kWaveIn, kMic},    {9, kWaveIn, kCd}};

// Gives an empty string when `f` raised no E, so both an equality check and a search for a message
// part fail in that case instead of reading a null error.
template <class E>
std::string thrownText(const std::function<void()>& f) {
  const auto error = thrown<E>(f);
  return error ? describeText(*error) : std::string();
}

class JMixerTest : public mixertest::MixerDeviceTest {
 protected:
  // Installs `device` as the only mixer device and opens it.
  void use(const kvtest::MixerDeviceLayout& device) {
    // The handle on the old device is given up before the layouts are replaced; the open that
    // follows then learns its lines and mode from the new layout.
    mixer.close();
    kvtest::setMixerDevices({device});
    mixer.open(0);
  }
  void SetUp() override {
    // The base class installs the default device, so it must run before the open.
    MixerDeviceTest::SetUp();
    mixer.open(0);
  }
  void TearDown() override {
    // The base class expects zero open handles, so the mixer has to be closed first.
    mixer.close();
    MixerDeviceTest::TearDown();
  }
  // A mux gives one word per item, on the default device in the order line, microphone, compact
  // disc; {0, 1, 0} means that the microphone is selected.
  static std::vector<uint32_t> muxWords() { return words(kWaveIn, 0, MIXERCONTROL_CONTROLTYPE_MUX); }
  static std::vector<uint32_t> switchWord(DWORD source, DWORD type) { return words(kWaveIn, source, type); }

  JMixer mixer;
};

TEST_F(JMixerTest, OpenLearnsTheLinesAndTheRecordingSelectMode) {
  ASSERT_TRUE(mixer.isOpen());
  EXPECT_EQ(JMixer::kMux, mixer.getMode());
  EXPECT_EQ("Simulated Mixer", mixer.getProductName());
  std::vector<int32_t> playback, recording;
  for (const MixerLineEntry& e : mixer.getPlaybackSources()) playback.push_back(e.value);
  for (const MixerLineEntry& e : mixer.getRecordingSources()) recording.push_back(e.value);
  EXPECT_EQ((std::vector<int32_t>{2, 3, 4, 5}), playback);
  // Recording sources carry the values 3 to 5 of their kind and not 7 to 9. The selection methods
  // accept either number for the same source.
  EXPECT_EQ((std::vector<int32_t>{3, 4, 5}), recording);
  EXPECT_EQ("Microphone", mixer.getRecordingSources()[1].name);
  EXPECT_EQ(2u, mixer.getRecordingSources()[1].channels);

  // The last control of the wave-input destination decides.
  const struct {
    // The order within a list matters. A mux followed by a volume ends in neither a mux nor a
    // mixer control, which gives kSwitches, and an empty list gives kNotOpened although the device
    // itself is open.
    std::vector<DWORD> controls;
    int32_t mode;
  } cases[] = {
      {{MIXERCONTROL_CONTROLTYPE_VOLUME, MIXERCONTROL_CONTROLTYPE_MUX}, JMixer::kMux},
      {{MIXERCONTROL_CONTROLTYPE_MIXER}, JMixer::kMixer},
      {{MIXERCONTROL_CONTROLTYPE_MUX, MIXERCONTROL_CONTROLTYPE_VOLUME}, JMixer::kSwitches},
      {{MIXERCONTROL_CONTROLTYPE_MUX, MIXERCONTROL_CONTROLTYPE_MIXER}, JMixer::kMixer},
      {{}, JMixer::kNotOpened},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.controls));
    std::vector<kvtest::MixerControlLayout> layouts;
    for (const DWORD type : c.controls) layouts.push_back(control(type));
    // The mode is learnt while opening, so each layout needs a close and a new open.
    use(mixertest::withWaveInControls(layouts));
    EXPECT_EQ(c.mode, mixer.getMode());
  }
  mixer.close();
  EXPECT_FALSE(mixer.isOpen());
  EXPECT_EQ(JMixer::kNotOpened, mixer.getMode());
  EXPECT_TRUE(mixer.getRecordingSources().empty());
}

TEST_F(JMixerTest, AFailedOpenIsLoggedAndLeavesTheMixerClosed) {
  kvtest::setMixerDevices({});
  // The capture has to exist before the constructor runs, because the constructor reports a failed
  // open only through the log and does not throw.
  ScopedLogCapture log;
  JMixer none(0);
  EXPECT_FALSE(none.isOpen());
  EXPECT_EQ(JMixer::kNotOpened, none.getMode());
  EXPECT_FALSE(log->linesContaining("no mixer device is available").empty());
  // On a closed mixer even the availability query throws; it does not answer false.
  EXPECT_NE(std::string::npos, thrownText<JMixerError>([&] { none.isAvailable(2); }).find("mixer not open!"));

  // A device without a wave-input destination opens with its playback side only.
  kvtest::MixerDeviceLayout playbackOnly = kvtest::defaultMixerDevice();
  // The wave input is the last destination of the default layout, so this leaves the speakers
  // alone.
  playbackOnly.destinations.pop_back();
  kvtest::setMixerDevices({playbackOnly});
  JMixer partial(0);
  EXPECT_TRUE(partial.isOpen());
  // kNotOpened is the mode of the recording side here, while isOpen() is true; the mode therefore
  // can't serve as a test for an open device.
  EXPECT_EQ(JMixer::kNotOpened, partial.getMode());
  EXPECT_EQ(4u, partial.getPlaybackSources().size());
  EXPECT_TRUE(partial.getRecordingSources().empty());
}

TEST_F(JMixerTest, VolumesInPercentRoundBothWays) {
  const struct {
    int32_t percent;
    // The raw value is percent * 65535 / 100 rounded to nearest: 1% is 655.35 and gives 655, 50%
    // is 32767.5 and gives 32768, 99% is 64879.65 and gives 64880.
    uint32_t raw;
  } cases[] = {{0, 0}, {1, 655}, {50, 32768}, {99, 64880}, {100, 65535}};
  for (const LinePlace& place : kPlaces)
    for (const auto& c : cases) {
      SCOPED_TRACE(testing::Message() << "line " << place.line << " at " << c.percent << "%");
      mixer.setVolume(place.line, c.percent, 0);
      EXPECT_EQ((std::vector<uint32_t>{c.raw, c.raw}),
                words(place.destination, place.source, MIXERCONTROL_CONTROLTYPE_VOLUME));
      EXPECT_EQ(c.percent, mixer.getVolume(place.line, 0));
    }
  // Raw values between steps read back rounded to the nearest percent.
  const struct {
    // The pairs sit on both sides of a half percent: 327 is 0.499% and reads 0, 328 is 0.5005% and
    // reads 1; likewise 32439 is 49.4987% and 32440 is 49.5003%.
    uint32_t raw;
    int32_t percent;
  } reads[] = {{327, 0}, {328, 1}, {32439, 49}, {32440, 50}, {65534, 100}};
  for (const auto& r : reads) {
    SCOPED_TRACE(r.raw);
    kvtest::setMixerControlValues(0, kSpeakers, 0, MIXERCONTROL_CONTROLTYPE_VOLUME, {r.raw, r.raw});
    EXPECT_EQ(r.percent, mixer.getVolume(1, 0));
  }
}

TEST_F(JMixerTest, VolumeChannelModesPickTheChannel) {
  // Unequal channels make the modes distinguishable: the first is at 100%, the second at 13107 /
  // 65535 = 20%. Mode 1 reads the second channel and mode 2 the first.
  kvtest::setMixerControlValues(0, kWaveIn, kMic, MIXERCONTROL_CONTROLTYPE_VOLUME, {65535, 13107});
  EXPECT_EQ(100, mixer.getVolume(8, 0));
  EXPECT_EQ(20, mixer.getVolume(8, 1));
  EXPECT_EQ(100, mixer.getVolume(8, 2));
  // Mode 0 sets the louder first channel to 32768 and scales the other by the same ratio: 13107 *
  // 32768 / 65535 = 6553.6, cut to 6553.
  mixer.setVolume(8, 50, 0);  // balance kept
  EXPECT_EQ((std::vector<uint32_t>{32768, 6553}), words(kWaveIn, kMic, MIXERCONTROL_CONTROLTYPE_VOLUME));
  // Mode 1 writes the second channel alone, and here the percent is rounded: 10% is 6553.5 and
  // becomes 6554, one more than the scaled value before it.
  mixer.setVolume(8, 10, 1);
  EXPECT_EQ((std::vector<uint32_t>{32768, 6554}), words(kWaveIn, kMic, MIXERCONTROL_CONTROLTYPE_VOLUME));
  mixer.setVolume(8, 0, 2);
  EXPECT_EQ((std::vector<uint32_t>{0, 6554}), words(kWaveIn, kMic, MIXERCONTROL_CONTROLTYPE_VOLUME));
}

TEST_F(JMixerTest, LinesOutsideTheTableAndMissingControlsFail) {
  for (const int32_t line : {0, 10, -1}) {
    SCOPED_TRACE(line);
    EXPECT_EQ("invalid line type", thrownText<JTextError>([&] { mixer.setVolume(line, 50, 0); }));
    EXPECT_EQ("invalid line type", thrownText<JTextError>([&] { mixer.getVolume(line, 0); }));
  }
  for (const int32_t line : {0, 6, 9}) {
    SCOPED_TRACE(line);
    EXPECT_EQ("invalid line type", thrownText<JTextError>([&] { mixer.setMute(line, true); }));
    EXPECT_EQ("invalid line type", thrownText<JTextError>([&] { mixer.isMuted(line); }));
  }
  // Percents the control cannot hold are refused by the device, and the volume stays.
  mixer.setVolume(1, 40, 0);
  for (const int32_t percent : {-5, 101}) {
    SCOPED_TRACE(percent);
    const auto error = thrown<JMixerError>([&] { mixer.setVolume(1, percent, 0); });
    ASSERT_NE(nullptr, error);
    EXPECT_EQ(MIXERR_INVALVALUE, error->code);
    EXPECT_EQ(40, mixer.getVolume(1, 0));
  }
  // A device without a speakers volume or a CD line: the value access fails.
  kvtest::MixerDeviceLayout bare = kvtest::defaultMixerDevice();
  bare.destinations[0].line.controls = {control(MIXERCONTROL_CONTROLTYPE_MUTE)};
  bare.destinations[0].sources.pop_back();
  use(bare);
  EXPECT_NE(std::string::npos,
            thrownText<JMixerError>([&] { mixer.getVolume(1, 0); }).find("the control reference is invalid"));
  EXPECT_NE(std::string::npos, thrownText<JMixerError>([&] { mixer.setMute(5, true); }).find("error 1025"));
}

TEST_F(JMixerTest, MuteOfPlaybackLinesIsWrittenAndReadBack) {
  for (const LinePlace& place : kPlaces) {
    if (place.destination != kSpeakers) continue;
    SCOPED_TRACE(place.line);
    EXPECT_FALSE(mixer.isMuted(place.line));
    // setMute returns the new state, so muting gives true and unmuting below gives false. The
    // control holds a single word for the whole line, not one per channel.
    EXPECT_TRUE(mixer.setMute(place.line, true));
    EXPECT_EQ((std::vector<uint32_t>{1}), words(place.destination, place.source, MIXERCONTROL_CONTROLTYPE_MUTE));
    EXPECT_TRUE(mixer.isMuted(place.line));
    EXPECT_FALSE(mixer.setMute(place.line, false));
    EXPECT_EQ((std::vector<uint32_t>{0}), words(place.destination, place.source, MIXERCONTROL_CONTROLTYPE_MUTE));
  }
}

TEST_F(JMixerTest, MuxSelectsOneRecordingSourceByKind) {
  const struct {
    int32_t line;
    // The words follow the kind of source and not the side: 8 and 4 both select the microphone
    // item, 7 and 3 both the line item.
    std::vector<uint32_t> mux;
  } cases[] = {{8, {0, 1, 0}}, {4, {0, 1, 0}}, {9, {0, 0, 1}}, {7, {1, 0, 0}}, {3, {1, 0, 0}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    mixer.selectRecordingSource(c.line, false);
    EXPECT_EQ(c.mux, muxWords());
    EXPECT_TRUE(mixer.isRecordingSourceSelected(c.line));
  }
  // The last case selected the line input, and a mux holds one item, so the microphone is no
  // longer selected.
  EXPECT_FALSE(mixer.isRecordingSourceSelected(8));
  // Of several sources the mux can take just one; the compact disc, listed first, is the one
  // selected.
  mixer.selectRecordingSources({9, 8}, true);
  EXPECT_EQ((std::vector<uint32_t>{0, 0, 1}), muxWords());
  // The query for a list answers with an empty vector outside switch mode, so a caller must not
  // index the result by its own list.
  EXPECT_TRUE(mixer.areRecordingSourcesSelected({9, 8}).empty());
  // Switch-mode operations leave the mux alone.
  mixer.deselectRecordingSource(9);
  mixer.deselectAllRecordingSources();
  mixer.selectAllRecordingSources();
  EXPECT_EQ((std::vector<uint32_t>{0, 0, 1}), muxWords());
  EXPECT_NE(std::string::npos,
            thrownText<JMixerError>([&] { mixer.selectRecordingSource(2, false); }).find("item not found"));
  // With no item set there is no selected source to compare with, and the query throws instead of
  // giving false.
  kvtest::setMixerControlValues(0, kWaveIn, 0, MIXERCONTROL_CONTROLTYPE_MUX, {0, 0, 0});
  EXPECT_NE(std::string::npos,
            thrownText<JMixerError>([&] { mixer.isRecordingSourceSelected(8); }).find("invalid item index"));
}

TEST_F(JMixerTest, MixerModeIgnoresRecordingSelection) {
  kvtest::MixerControlLayout list = control(MIXERCONTROL_CONTROLTYPE_MIXER);
  list.values = {1, 0, 0};
  use(mixertest::withWaveInControls({list}));
  ASSERT_EQ(JMixer::kMixer, mixer.getMode());
  mixer.selectRecordingSource(8, true);
  mixer.selectRecordingSources({8, 9}, true);
  mixer.deselectRecordingSource(7);
  EXPECT_EQ((std::vector<uint32_t>{1, 0, 0}), words(kWaveIn, 0, MIXERCONTROL_CONTROLTYPE_MIXER));
  for (const int32_t line : {7, 8, 9}) EXPECT_FALSE(mixer.isRecordingSourceSelected(line));
  EXPECT_TRUE(mixer.areRecordingSourcesSelected({7, 8}).empty());
}

TEST_F(JMixerTest, MuteSwitchesSelectRecordingSources) {
  use(mixertest::switchDevice(MIXERCONTROL_CONTROLTYPE_MUTE));
  ASSERT_EQ(JMixer::kSwitches, mixer.getMode());
  const DWORD mute = MIXERCONTROL_CONTROLTYPE_MUTE;
  // A mute switch works inverted: selecting the microphone clears its mute to 0 and, as the second
  // argument asks for it alone, sets the line input's mute to 1.
  mixer.selectRecordingSource(8, true);
  EXPECT_EQ((std::vector<uint32_t>{1}), switchWord(kLine, mute));
  EXPECT_EQ((std::vector<uint32_t>{0}), switchWord(kMic, mute));
  // The answers follow the order of the request. The compact disc has no switch here and reads
  // false.
  EXPECT_EQ((std::vector<bool>{false, true, false}), mixer.areRecordingSourcesSelected({7, 8, 9}));
  // With false the other sources keep their state, so the microphone stays selected beside the
  // line input.
  mixer.selectRecordingSource(7, false);
  EXPECT_EQ((std::vector<bool>{true, true}), mixer.areRecordingSourcesSelected({7, 8}));
  mixer.deselectRecordingSources({7, 8});
  EXPECT_EQ((std::vector<uint32_t>{1}), switchWord(kLine, mute));
  EXPECT_EQ((std::vector<uint32_t>{1}), switchWord(kMic, mute));
  mixer.selectAllRecordingSources();
  // Asked by the values 3 to 5, the same switches answer as for 7 to 9.
  EXPECT_EQ((std::vector<bool>{true, true, false}), mixer.areRecordingSourcesSelected({3, 4, 5}));
  mixer.deselectAllRecordingSources();
  EXPECT_EQ((std::vector<bool>{false, false}), mixer.areRecordingSourcesSelected({3, 4}));
  mixer.selectRecordingSources({7, 8}, true);
  EXPECT_EQ((std::vector<bool>{true, true}), mixer.areRecordingSourcesSelected({7, 8}));
  // A source without a switch is skipped; a kind the device lacks is an error.
  mixer.selectRecordingSource(9, true);
  EXPECT_EQ((std::vector<bool>{true, true}), mixer.areRecordingSourcesSelected({7, 8}));
  EXPECT_NE(std::string::npos, thrownText<JMixerError>([&] {
                                 mixer.isRecordingSourceSelected(2);
                               }).find("function findSrc : destination line not found"));
  EXPECT_NE(std::string::npos,
            thrownText<JMixerError>([&] { mixer.selectRecordingSource(6, true); }).find("destination line not found"));
}

TEST_F(JMixerTest, OnOffSwitchesSelectRecordingSources) {
  use(mixertest::switchDevice(MIXERCONTROL_CONTROLTYPE_ONOFF));
  const DWORD onOff = MIXERCONTROL_CONTROLTYPE_ONOFF;
  // An on/off switch is not inverted: 1 selects the source, where a mute switch needs 0.
  mixer.selectRecordingSource(7, true);
  EXPECT_EQ((std::vector<uint32_t>{1}), switchWord(kLine, onOff));
  EXPECT_EQ((std::vector<uint32_t>{0}), switchWord(kMic, onOff));
  // Selecting alone writes 0 to the line input's switch, which was 1 from the step before.
  mixer.selectRecordingSource(8, true);
  EXPECT_EQ((std::vector<bool>{false, true, false}), mixer.areRecordingSourcesSelected({7, 8, 9}));
  mixer.deselectRecordingSource(8);
  EXPECT_EQ((std::vector<uint32_t>{0}), switchWord(kMic, onOff));
  mixer.selectAllRecordingSources();
  EXPECT_EQ((std::vector<bool>{true, true}), mixer.areRecordingSourcesSelected({7, 8}));
}

TEST_F(JMixerTest, AvailabilityFollowsTheDevicesLines) {
  for (const int32_t line : {2, 3, 4, 5, 7, 8, 9}) EXPECT_TRUE(mixer.isAvailable(line)) << line;
  kvtest::MixerDeviceLayout noCd = kvtest::defaultMixerDevice();
  noCd.destinations[0].sources.pop_back();
  noCd.destinations[1].sources.pop_back();
  // A recording source of no known kind stands for no line, the masters included.
  noCd.destinations[1].sources.push_back(mixertest::line(MIXERLINE_COMPONENTTYPE_SRC_ANALOG, {}));
  use(noCd);
  ASSERT_EQ(-1, mixer.getRecordingSources().back().value);
  // On an open mixer a missing line is answered with false and a log line, not with an exception.
  ScopedLogCapture log;
  EXPECT_FALSE(mixer.isAvailable(5));
  EXPECT_FALSE(mixer.isAvailable(9));
  EXPECT_FALSE(mixer.isAvailable(6));
  EXPECT_FALSE(mixer.isAvailable(1));
  EXPECT_TRUE(mixer.isAvailable(4));
  EXPECT_FALSE(log->linesContaining("destination line not found").empty());
}

}  // namespace
