// mixer_test_hooks.h - seams for tests: the layout of the simulated mixer devices and their values.
//
// A layout lists devices, each with destinations and their source lines and controls. Line
// identifiers and control identifiers are given out when the layout is set. Values are kept as
// 32-bit words, one per channel (one for a uniform control) per item (one for a control without
// items). Product code never includes this header.
//
// Thread safety: as mixer.h; a layout may not be replaced while a device is open.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/winmm/mixer.h"

namespace kvtest {

struct MixerControlLayout {
  DWORD type = MIXERCONTROL_CONTROLTYPE_VOLUME;
  DWORD flags = 0;  // MIXERCONTROL_CONTROLF_UNIFORM, _MULTIPLE (set for lists), _DISABLED
  LONG minimum = 0;
  LONG maximum = 65535;
  DWORD steps = 65536;
  std::string name;
  // Initial words (channel-major within each item); missing words start at 0. A single-select
  // list starts with item 0 selected when no words are given.
  std::vector<uint32_t> values;
};

struct MixerLineLayout {
  DWORD componentType = MIXERLINE_COMPONENTTYPE_SRC_LINE;
  DWORD channels = 2;
  DWORD flags = MIXERLINE_LINEF_ACTIVE;  // MIXERLINE_LINEF_SOURCE is added for sources
  std::string name;
  std::vector<MixerControlLayout> controls;
};

struct MixerDestinationLayout {
  MixerLineLayout line;
  std::vector<MixerLineLayout> sources;
};

struct MixerDeviceLayout {
  std::string productName = "Simulated Mixer";
  std::vector<MixerDestinationLayout> destinations;
};

// The layout used until a test sets another (mixer.h describes it). Its wave-input mux is the
// last control of that destination.
MixerDeviceLayout defaultMixerDevice();
// Replaces every device by `devices` (none: no mixer device).
// REQUIRES: no device is open.
void setMixerDevices(const std::vector<MixerDeviceLayout>& devices);
// Back to one default device.
void resetMixerDevices();
// Mixer opens not yet closed.
uint32_t mixerOpenHandles();

// The words of the control of `controlType` on a line of device `device`: the destination of
// `destinationType`, or (when `sourceType` is not 0) that destination's first source of
// `sourceType`. Empty when there is no such control.
std::vector<uint32_t> mixerControlValues(UINT device, DWORD destinationType, DWORD sourceType, DWORD controlType);
// Replaces those words (as many as the control holds). False when there is no such control.
bool setMixerControlValues(UINT device, DWORD destinationType, DWORD sourceType, DWORD controlType,
                           const std::vector<uint32_t>& values);

}  // namespace kvtest
