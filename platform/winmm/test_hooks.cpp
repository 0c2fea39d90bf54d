// test_hooks.cpp - the wave devices' counters for tests.
#include "platform/winmm/test_hooks.h"

#include "platform/winmm/wave_state_internal.h"

namespace kvtest {

// Reads and clears the counters in the shared wave state, taking its lock in each call so that the
// values do not change midway.
uint32_t waveOutOpenCount() {
  std::lock_guard<std::mutex> hold(waveState().lock);
  return waveState().outputOpens;
}

uint32_t waveOutCloseCount() {
  std::lock_guard<std::mutex> hold(waveState().lock);
  return waveState().outputCloses;
}

uint32_t waveOutUnderruns(uint32_t device) {
  std::lock_guard<std::mutex> hold(waveState().lock);
  // Uses find because indexing a map would add an entry; a device without one has 0 underruns.
  const auto found = waveState().underruns.find(device);
  return found == waveState().underruns.end() ? 0 : found->second;
}

void resetWaveDevices() {
  WaveState& state = waveState();
  std::lock_guard<std::mutex> hold(state.lock);
  state.volumes.clear();
  state.underruns.clear();
  state.outputOpens = state.outputCloses = 0;
  // After this, timeEndPeriod fails until a new period begins.
  state.timePeriods = 0;
}

uint32_t timePeriodsInForce() {
  std::lock_guard<std::mutex> hold(waveState().lock);
  return waveState().timePeriods;
}

}  // namespace kvtest
