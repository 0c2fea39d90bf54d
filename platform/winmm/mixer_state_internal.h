// mixer_state_internal.h - the simulated mixer devices' state, shared by the calls and the hooks.
//
// Thread safety: MixerState's fields are guarded by its lock.
#pragma once

#include <cstdint>
#include <mutex>
#include <set>
#include <vector>

#include "platform/winmm/mixer.h"
#include "platform/winmm/mixer_test_hooks.h"

struct MixerHandle {
  UINT device;
};

struct SimControl {
  MIXERCONTROLA desc;
  DWORD channels;  // words per item: 1 for a uniform control, else the line's channel count
  DWORD items;     // 1 for a control without items
  std::vector<uint32_t> words;
  std::vector<MIXERCONTROLDETAILS_LISTTEXTA> texts;  // one per item of a list control
};

struct SimLine {
  MIXERLINEA desc;
  std::vector<SimControl> controls;
};

struct SimDestination {
  SimLine line;
  std::vector<SimLine> sources;
};

struct SimDevice {
  MIXERCAPSA caps;
  std::vector<SimDestination> destinations;
};

struct MixerState {
  std::mutex lock;
  std::vector<SimDevice> devices;
  std::set<MixerHandle*> open;
};

// The one state object; built with the default layout on first use.
MixerState& mixerState();
// The simulated form of `layout`.
SimDevice buildMixerDevice(const kvtest::MixerDeviceLayout& layout);
// REQUIRES: the state's lock is held. The line of `destinationType` (and, when `sourceType` is
// not 0, its first source of `sourceType`) on `device`, or null.
SimLine* findSimLine(SimDevice& device, DWORD destinationType, DWORD sourceType);
