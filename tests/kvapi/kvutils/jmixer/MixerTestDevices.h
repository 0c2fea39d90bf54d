// MixerTestDevices.h - simulated mixer layouts for the mixer tests, and a fixture that installs them.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "platform/winmm/mixer_test_hooks.h"

namespace mixertest {

inline kvtest::MixerControlLayout control(DWORD type, DWORD flags = MIXERCONTROL_CONTROLF_UNIFORM) {
  kvtest::MixerControlLayout layout;
  layout.type = type;
  layout.flags = flags;
  if ((type & MIXERCONTROL_CT_UNITS_MASK) == MIXERCONTROL_CT_UNITS_BOOLEAN) {
    layout.maximum = 1;
    layout.steps = 0;
  }
  return layout;
}

inline kvtest::MixerLineLayout line(DWORD type, std::vector<kvtest::MixerControlLayout> controls, DWORD channels = 2) {
  kvtest::MixerLineLayout layout;
  layout.componentType = type;
  layout.channels = channels;
  layout.controls = std::move(controls);
  return layout;
}

// The default layout with the wave-input destination's controls replaced by `waveInControls`.
inline kvtest::MixerDeviceLayout withWaveInControls(std::vector<kvtest::MixerControlLayout> waveInControls) {
  kvtest::MixerDeviceLayout device = kvtest::defaultMixerDevice();
  device.destinations[1].line.controls = std::move(waveInControls);
  return device;
}

// A device that selects its recording source by per-source switches of `switchType`: the line
// and microphone inputs have one, the compact disc input has none.
inline kvtest::MixerDeviceLayout switchDevice(DWORD switchType) {
  kvtest::MixerDeviceLayout device = withWaveInControls({control(MIXERCONTROL_CONTROLTYPE_VOLUME, 0)});
  device.destinations[1].sources = {
      line(MIXERLINE_COMPONENTTYPE_SRC_LINE, {control(switchType)}),
      line(MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE, {control(switchType)}),
      line(MIXERLINE_COMPONENTTYPE_SRC_COMPACTDISC, {control(MIXERCONTROL_CONTROLTYPE_VOLUME, 0)})};
  return device;
}

// The words of a control on device 0 (`source` 0: the destination itself).
inline std::vector<uint32_t> words(DWORD destination, DWORD source, DWORD controlType) {
  return kvtest::mixerControlValues(0, destination, source, controlType);
}

// Every case starts and ends with one default device and no open handle.
class MixerDeviceTest : public testing::Test {
 protected:
  void SetUp() override { kvtest::resetMixerDevices(); }
  void TearDown() override {
    EXPECT_EQ(0u, kvtest::mixerOpenHandles());
    kvtest::resetMixerDevices();
  }
};

}  // namespace mixertest
