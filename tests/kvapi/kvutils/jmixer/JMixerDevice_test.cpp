// Tests of the mixer layer below JMixer: kind translations, errors, the device and the controls.
#include "kvapi/kvutils/jmixer/JMixerDevice.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kvapi/kvutils/jmixer/JMixerError.h"
#include "kvapi/kvutils/jmixer/JMuteControl.h"
#include "kvapi/kvutils/jmixer/JMuxControl.h"
#include "kvapi/kvutils/jmixer/JSignedControl.h"
#include "kvapi/kvutils/jmixer/JVolumeControl.h"
#include "kvapi/kvutils/jmixer/MixerDefines.h"
#include "tests/kvapi/kvutils/base/ThrownError.h"
#include "tests/kvapi/kvutils/jmixer/MixerTestDevices.h"

namespace {

using mixertest::control;
using mixertest::line;
using mixertest::words;

// The error `f` throws must be a JMixerError whose text contains `message`.
void expectMixerError(const std::function<void()>& f, const std::string& message, unsigned code = 0) {
  // Both assertions belong to this helper, so a null error ends only the helper and the calling
  // test goes on.
  const auto error = thrown<JMixerError>(f);
  ASSERT_NE(nullptr, error);
  EXPECT_NE(std::string::npos, describeText(*error).find(message)) << describeText(*error);
  // Code 0 marks errors the mixer classes raise with a text of their own; failures of a system
  // mixer call carry that call's code.
  EXPECT_EQ(code, error->code);
}

TEST(MixerDefines, LineTypesTranslateBothWays) {
  // Each pair is checked in both directions, so two entries of the translation that were mixed up
  // in one direction only would show.
  const struct {
    DWORD own;
    DWORD system;
  } pairs[] = {{kLineDstSpeakers, MIXERLINE_COMPONENTTYPE_DST_SPEAKERS},
               {kLineDstWaveIn, MIXERLINE_COMPONENTTYPE_DST_WAVEIN},
               {kLineDstVoiceIn, MIXERLINE_COMPONENTTYPE_DST_VOICEIN},
               {kLineDstHeadphones, MIXERLINE_COMPONENTTYPE_DST_HEADPHONES},
               {kLineDstUndefined, MIXERLINE_COMPONENTTYPE_DST_UNDEFINED},
               {kLineSrcMicrophone, MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE},
               {kLineSrcWaveOut, MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT},
               {kLineSrcAnalog, MIXERLINE_COMPONENTTYPE_SRC_ANALOG},
               {kLineSrcUndefined, MIXERLINE_COMPONENTTYPE_SRC_UNDEFINED}};
  for (const auto& p : pairs) {
    SCOPED_TRACE(p.own);
    EXPECT_EQ(p.system, lineTypeToOSDefine(p.own));
    EXPECT_EQ(p.own, OSDefineToLineType(p.system));
  }
  // Going to the system's types, 9 and 0xB0000 do not raise: they fall back to the undefined
  // destination and the undefined source. Only a value such as 0, which yields neither, is an
  // error.
  EXPECT_EQ(MIXERLINE_COMPONENTTYPE_DST_UNDEFINED, lineTypeToOSDefine(9));
  EXPECT_EQ(MIXERLINE_COMPONENTTYPE_SRC_UNDEFINED, lineTypeToOSDefine(0xB0000));
  expectMixerError([] { lineTypeToOSDefine(0); }, "unknown line type");
  expectMixerError([] { OSDefineToLineType(0x2000); }, "unknown line type");
}

TEST(MixerDefines, ControlTypesAndDetailKindsTranslate) {
  EXPECT_EQ(MIXERCONTROL_CONTROLTYPE_MUX, controlTypeToOSDefine(kControlMux));
  EXPECT_EQ(DWORD{kControlMux}, OSDefineToControlType(MIXERCONTROL_CONTROLTYPE_MUX));
  EXPECT_EQ(MIXERCONTROL_CONTROLTYPE_MUTE, controlTypeToOSDefine(kControlMute));
  EXPECT_EQ(DWORD{kControlMixer}, OSDefineToControlType(MIXERCONTROL_CONTROLTYPE_MIXER));
  EXPECT_EQ(DWORD{kControlMilliTime}, OSDefineToControlType(MIXERCONTROL_CONTROLTYPE_MILLITIME));
  // Unknown control types give 0 in both directions instead of raising, unlike line types and
  // detail flags. A caller that needs a known type has to check for 0.
  EXPECT_EQ(0u, controlTypeToOSDefine(0x55));
  EXPECT_EQ(0u, OSDefineToControlType(0x12345678));
  EXPECT_EQ(MIXER_GETCONTROLDETAILSF_LISTTEXT, detailsFlagToOSDefine(kDetailListText));
  EXPECT_EQ(kDetailValue, OSDefineToDetailsFlag(MIXER_GETCONTROLDETAILSF_VALUE));
  expectMixerError([] { detailsFlagToOSDefine(2); }, "unknown details flag");
  expectMixerError([] { OSDefineToDetailsFlag(7); }, "unknown define flag");
}

TEST(JMixerError, NamesTheCallItsCodeAndTheCodesText) {
  // Code 1024 shows the fallback text: the number is still reported, even though no specific text
  // belongs to it.
  const struct {
    unsigned code;
    const char* text;
  } cases[] = {{0, "no error"},
               {2, "invalid device identifier"},
               {6, "no mixer device is available"},
               {10, "invalid flags"},
               {11, "invalid parameters"},
               {1025, "the control reference is invalid"},
               {1024, "unknown mixer error"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    const JMixerError error(c.code, "mixerOpen", "here.cpp", 7);
    EXPECT_EQ(c.code, error.code);
    EXPECT_EQ("here.cpp(7) : function mixerOpen : error " + std::to_string(c.code) + " : " + c.text,
              describeText(error));
  }
  // This constructor takes a message in place of a code. The code stays 0, and the description
  // leaves out the "error N" part.
  const JMixerError check("mixer not open", "enumSourceLines", "here.cpp", 9);
  EXPECT_EQ(0u, check.code);
  EXPECT_EQ("here.cpp(9) : function enumSourceLines : mixer not open", describeText(check));
  // A text that does not fit is dropped as a whole: the eight-byte buffer ends up as an empty
  // string, not as a cut-off one.
  char small[8];
  check.describe(small, sizeof small);
  EXPECT_STREQ("", small);
}

using JMixerDeviceTest = mixertest::MixerDeviceTest;

TEST_F(JMixerDeviceTest, EveryOperationOfAClosedDeviceSaysItsName) {
  JMixerDevice device;
  // The zeroed line and request name nothing real. The check for an open device has to come first,
  // or the calls would fail with some other error.
  const MIXERLINEA any{};
  MIXERCONTROLDETAILS request{};
  const struct {
    const char* name;
    std::function<void()> call;
  } cases[] = {
      {"getDevCaps", [&] { device.getDevCaps(); }},
      {"enumDestinationLines", [&] { device.enumDestinationLines(); }},
      {"enumSourceLines", [&] { device.enumSourceLines(any); }},
      {"findLineByID", [&] { device.findLineByID(0); }},
      {"findLineByType", [&] { device.findLineByType(kLineDstSpeakers); }},
      {"getSourceLineInfo", [&] { device.getSourceLineInfo(any, 0); }},
      {"enumLineControls", [&] { device.enumLineControls(any); }},
      {"findControlByType", [&] { device.findControlByType(0, kControlVolume); }},
      {"getControlDetails", [&] { device.getControlDetails(request, kDetailValue); }},
      {"setControlDetails", [&] { device.setControlDetails(request); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The text must name the method that was called, so each operation has to make the check under
    // its own name.
    expectMixerError(c.call, std::string("function ") + c.name + " : mixer not open");
  }
}

TEST_F(JMixerDeviceTest, OpensAndFindsLinesAndControls) {
  JMixerDevice device;
  // A failed open leaves the object closed but usable, as the successful open of device 0 on the
  // same object shows.
  expectMixerError([&] { device.open(4); }, "function mixerOpen : error 2", 2);
  EXPECT_FALSE(device.isOpen());
  device.open(0);
  ASSERT_TRUE(device.isOpen());
  EXPECT_STREQ("Simulated Mixer", device.getDevCaps().szPname);
  const std::vector<MIXERLINEA> destinations = device.enumDestinationLines();
  ASSERT_EQ(2u, destinations.size());
  const MIXERLINEA waveIn = device.findLineByType(kLineDstWaveIn);
  // The wave input is the second destination; the layouts changed in later tests rely on this
  // position as well.
  EXPECT_EQ(destinations[1].dwLineID, waveIn.dwLineID);
  EXPECT_EQ(3u, device.enumSourceLines(waveIn).size());
  const MIXERLINEA mic = device.findSourceLineByType(waveIn, kLineSrcMicrophone);
  EXPECT_EQ(MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE, mic.dwComponentType);
  EXPECT_EQ(mic.dwLineID, device.findSourceLineByID(waveIn, mic.dwLineID).dwLineID);
  EXPECT_EQ(mic.dwLineID, device.findLineByID(mic.dwLineID).dwLineID);
  // The search covers just the sources of the given destination. A miss is found by the class
  // itself, so the error has code 0 and its own text.
  expectMixerError([&] { device.findSourceLineByType(waveIn, kLineSrcWaveOut); }, "source line not found");
  expectMixerError([&] { device.findSourceLineByID(waveIn, 0x999); }, "source line not found");
  const std::vector<MIXERCONTROLA> controls = device.enumLineControls(waveIn);
  ASSERT_EQ(2u, controls.size());
  EXPECT_EQ(controls[1].dwControlID, device.findControlByType(waveIn.dwLineID, kControlMux).dwControlID);
  // Here the system call does the searching, so a missing control is reported with that call's
  // code 1025, unlike a missing source line.
  expectMixerError([&] { device.findControlByType(waveIn.dwLineID, kControlMute); },
                   "function mixerGetLineControls : error 1025", 1025);
  device.close();
  EXPECT_FALSE(device.isOpen());

  // With no devices at all, even identifier 0 gives error 6 and not the error 2 of a wrong
  // identifier.
  kvtest::setMixerDevices({});
  expectMixerError([&] { device.open(0); }, "error 6 : no mixer device is available", 6);
}

// Opens a simulated device whose speaker line has two additional sources, a synthesizer with four
// channels and a PC speaker with one, so that channel counts other than two can be tested. The
// layout is installed before the device is opened, and the device is closed before the base
// fixture is torn down.
class VolumeControlTest : public mixertest::MixerDeviceTest {
 protected:
  void SetUp() override {
    MixerDeviceTest::SetUp();
    kvtest::MixerDeviceLayout layout = kvtest::defaultMixerDevice();
    layout.destinations[0].sources.push_back(
        line(MIXERLINE_COMPONENTTYPE_SRC_SYNTHESIZER, {control(MIXERCONTROL_CONTROLTYPE_VOLUME, 0)}, 4));
    layout.destinations[0].sources.push_back(
        line(MIXERLINE_COMPONENTTYPE_SRC_PCSPEAKER, {control(MIXERCONTROL_CONTROLTYPE_VOLUME, 0)}, 1));
    kvtest::setMixerDevices({layout});
    device.open(0);
  }
  void TearDown() override {
    device.close();
    MixerDeviceTest::TearDown();
  }
  JMixerDevice device;
};

TEST_F(VolumeControlTest, SetsByChannelModeAndKeepsTheBalance) {
  // Mode 0 sets both channels: the louder one gets the new volume and the other keeps its ratio,
  // so 100 and 50 set to 60 become 60 and 50 * 60 / 100 = 30. From 0 and 0 there is no ratio to
  // keep, and both get the value. Mode 1 touches only the second channel and mode 2 only the
  // first. The previous value and the one read back follow the same choice, which is the louder
  // channel in mode 0.
  const struct {
    int mode;
    std::vector<uint32_t> before;
    DWORD set;
    DWORD previous;
    std::vector<uint32_t> after;
    DWORD read;
  } cases[] = {
      {0, {100, 50}, 60, 100, {60, 30}, 60}, {0, {50, 100}, 60, 100, {30, 60}, 60},
      {0, {40, 40}, 60, 40, {60, 60}, 60},   {0, {0, 0}, 9, 0, {9, 9}, 9},
      {1, {100, 50}, 70, 50, {100, 70}, 70}, {2, {100, 50}, 70, 100, {70, 50}, 70},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << " from " << testing::PrintToString(c.before));
    // Written directly to the simulated device, so the starting balance does not depend on
    // setVolume or on the case before.
    ASSERT_TRUE(kvtest::setMixerControlValues(0, MIXERLINE_COMPONENTTYPE_DST_SPEAKERS, MIXERLINE_COMPONENTTYPE_SRC_LINE,
                                              MIXERCONTROL_CONTROLTYPE_VOLUME, c.before));
    JVolumeControl volume(c.mode);
    volume.bindLine(device, kLineDstSpeakers, kLineSrcLine);
    ASSERT_TRUE(volume.isValid());
    EXPECT_EQ(2u, volume.channels());
    EXPECT_EQ(65535, volume.maximum());
    EXPECT_EQ(c.previous, volume.setVolume(c.set));
    EXPECT_EQ(c.after, words(MIXERLINE_COMPONENTTYPE_DST_SPEAKERS, MIXERLINE_COMPONENTTYPE_SRC_LINE,
                             MIXERCONTROL_CONTROLTYPE_VOLUME));
    EXPECT_EQ(c.read, volume.getVolume());
  }
}

TEST_F(VolumeControlTest, RefusesBadModesAndChannelCounts) {
  // Mode 1 picks the second channel of a stereo line, yet on a line with one channel it works on
  // that channel.
  JVolumeControl mono(1);
  mono.bindLine(device, kLineDstSpeakers, kLineSrcPcSpeaker);
  EXPECT_EQ(0u, mono.setVolume(123));
  EXPECT_EQ(123u, mono.getVolume());
  EXPECT_EQ((std::vector<uint32_t>{123}),
            words(MIXERLINE_COMPONENTTYPE_DST_SPEAKERS, MIXERLINE_COMPONENTTYPE_SRC_PCSPEAKER,
                  MIXERCONTROL_CONTROLTYPE_VOLUME));
  // Neither the constructor nor the binding rejects mode 3; the error comes with the first read or
  // write.
  JVolumeControl badMode(3);
  badMode.bindLine(device, kLineDstSpeakers);
  expectMixerError([&] { badMode.getVolume(); }, "invalid volume control type");
  expectMixerError([&] { badMode.setVolume(1); }, "invalid volume control type");
  JVolumeControl quad;
  quad.bindLine(device, kLineDstSpeakers, kLineSrcSynthesizer);
  // A valid control is one that was found and can be used, which says nothing about its channel
  // count. Callers must still expect getVolume and setVolume to raise.
  ASSERT_TRUE(quad.isValid());
  expectMixerError([&] { quad.getVolume(); }, "number of channels not implemented");
  expectMixerError([&] { quad.setVolume(1); }, "number of channels not implemented");
}

TEST_F(VolumeControlTest, ABindingThatFailsLeavesTheControlInvalid) {
  JMuteControl missing;  // the wave-input sources have no mute
  // Binding does not raise when the control is missing, so isValid has to be asked afterwards.
  missing.bindLine(device, kLineDstWaveIn, kLineSrcMicrophone);
  EXPECT_FALSE(missing.isValid());
  // The failed binding still left the control with its device: the request reaches the system call
  // and fails there. A control that was never bound stops earlier, with "mixer not initialised".
  expectMixerError([&] { missing.getState(); }, "function mixerGetControlDetails : error 1025", 1025);
  JVolumeControl noLine;
  noLine.bindLine(device, kLineDstSpeakers, kLineSrcTelephone);
  EXPECT_FALSE(noLine.isValid());
  JSignedControl unbound;
  expectMixerError([&] { unbound.getValues(); }, "mixer not initialised");
  expectMixerError([&] { unbound.setValues({1}); }, "mixer not initialised");
}

TEST_F(VolumeControlTest, DisabledControlsAndInactiveLinesAreInvalid) {
  kvtest::MixerDeviceLayout layout = kvtest::defaultMixerDevice();
  // The second control of the speaker line is its mute, the one that bindSpeakers looks for
  // without a source.
  layout.destinations[0].line.controls[1].flags |= MIXERCONTROL_CONTROLF_DISABLED;
  // Clearing the flags takes away the line's active state, while its controls stay as they are.
  layout.destinations[1].line.flags = 0;
  // The device is opened again after the new layout is installed, so that the bindings below work
  // on that layout.
  device.close();
  kvtest::setMixerDevices({layout});
  device.open(0);
  JMuteControl disabled;
  disabled.bindSpeakers(device);
  EXPECT_FALSE(disabled.isValid());
  JVolumeControl inactive;
  inactive.bindLine(device, kLineDstWaveIn);
  EXPECT_FALSE(inactive.isValid());
  JMuteControl usable;
  usable.bindSpeakers(device, kLineSrcMicrophone);
  ASSERT_TRUE(usable.isValid());
  // Setting returns the new state and not the former one as setVolume does: the call with false
  // returns false although the mute was on.
  EXPECT_TRUE(usable.setState(true));
  EXPECT_EQ((std::vector<uint32_t>{1}), words(MIXERLINE_COMPONENTTYPE_DST_SPEAKERS,
                                              MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE, MIXERCONTROL_CONTROLTYPE_MUTE));
  EXPECT_FALSE(usable.setState(false));
}

TEST_F(VolumeControlTest, ListItemsAreLinesAndSelectingClearsOthersUnlessMultiple) {
  JMuxControl mux;
  mux.bindWaveIn(device);
  ASSERT_TRUE(mux.isValid());
  ASSERT_EQ(3, mux.itemCount());
  EXPECT_EQ("Microphone", mux.itemName(1));
  // The type is given in the mixer layer's own constants, so it can be passed straight to
  // selectByType.
  EXPECT_EQ(DWORD{kLineSrcCompactDisc}, mux.itemType(2));
  EXPECT_EQ(0, mux.selectedIndex());
  mux.selectByType(kLineSrcMicrophone);
  // Item 0 was selected before; a mux holds one selection, so choosing item 1 has to clear it.
  EXPECT_EQ((std::vector<uint32_t>{0, 1, 0}),
            words(MIXERLINE_COMPONENTTYPE_DST_WAVEIN, 0, MIXERCONTROL_CONTROLTYPE_MUX));
  EXPECT_TRUE(mux.isSelected(1));
  EXPECT_FALSE(mux.isSelected(0));
  EXPECT_EQ(1, mux.selectedIndex());
  // Valid indexes run from 0 to 2 for the three items. The index just past the end and a negative
  // one are both refused.
  expectMixerError([&] { mux.itemName(3); }, "invalid item index");
  expectMixerError([&] { mux.select(-1); }, "invalid item index");
  expectMixerError([&] { mux.getValues(3); }, "invalid item index");
  expectMixerError([&] { mux.selectByType(kLineSrcWaveOut); }, "item not found");

  device.close();
  // The same wave input now has a mixer control, whose items can be selected together.
  kvtest::setMixerDevices({mixertest::withWaveInControls({control(MIXERCONTROL_CONTROLTYPE_MIXER)})});
  device.open(0);
  JListControl mixer;
  mixer.bindByType(device, kLineDstWaveIn, kControlMixer);
  ASSERT_TRUE(mixer.isValid());
  // No item is selected at first, which is reported as -1 and not as an error.
  EXPECT_EQ(-1, mixer.selectedIndex());
  mixer.select(0);
  mixer.select(2);
  EXPECT_EQ((std::vector<uint32_t>{1, 0, 1}),
            words(MIXERLINE_COMPONENTTYPE_DST_WAVEIN, 0, MIXERCONTROL_CONTROLTYPE_MIXER));
  // With items 0 and 2 both selected, the lowest index is returned. Use isSelected to learn about
  // the others.
  EXPECT_EQ(0, mixer.selectedIndex());
}

}  // namespace
