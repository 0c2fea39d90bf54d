// mixer_test_hooks.cpp - the simulated mixer layout and values, for tests.
#include "platform/winmm/mixer_test_hooks.h"

#include <algorithm>

#include "platform/winmm/mixer_state_internal.h"

namespace kvtest {

// Lets tests replace the simulated devices and read or change control words, with the state's lock
// held throughout. The value functions take the lock first and then call findControl, which
// returns a pointer into the device vectors; that pointer must not outlive the lock, since
// replacing the devices destroys what it points to.
void setMixerDevices(const std::vector<MixerDeviceLayout>& devices) {
  MixerState& state = mixerState();
  std::lock_guard<std::mutex> hold(state.lock);
  state.devices.clear();
  for (const MixerDeviceLayout& layout : devices) state.devices.push_back(buildMixerDevice(layout));
}

// Takes no lock here, because setMixerDevices locks the same non-recursive mutex.
void resetMixerDevices() { setMixerDevices({defaultMixerDevice()}); }

uint32_t mixerOpenHandles() {
  MixerState& state = mixerState();
  std::lock_guard<std::mutex> hold(state.lock);
  return static_cast<uint32_t>(state.open.size());
}

namespace {

// REQUIRES: the state's lock is held.
SimControl* findControl(UINT device, DWORD destinationType, DWORD sourceType, DWORD controlType) {
  MixerState& state = mixerState();
  if (device >= state.devices.size()) return nullptr;
  SimLine* line = findSimLine(state.devices[device], destinationType, sourceType);
  if (line == nullptr) return nullptr;
  // With several controls of one type on a line, the first is used.
  for (SimControl& control : line->controls)
    if (control.desc.dwControlType == controlType) return &control;
  return nullptr;
}

}  // namespace

std::vector<uint32_t> mixerControlValues(UINT device, DWORD destinationType, DWORD sourceType, DWORD controlType) {
  std::lock_guard<std::mutex> hold(mixerState().lock);
  const SimControl* control = findControl(device, destinationType, sourceType, controlType);
  return control ? control->words : std::vector<uint32_t>{};
}

bool setMixerControlValues(UINT device, DWORD destinationType, DWORD sourceType, DWORD controlType,
                           const std::vector<uint32_t>& values) {
  std::lock_guard<std::mutex> hold(mixerState().lock);
  SimControl* control = findControl(device, destinationType, sourceType, controlType);
  if (control == nullptr) return false;
  // Extra values are ignored and a short list leaves the remaining words unchanged: one value
  // given to a two-word volume sets only the first channel.
  std::copy_n(values.begin(), std::min(values.size(), control->words.size()), control->words.begin());
  return true;
}

}  // namespace kvtest
