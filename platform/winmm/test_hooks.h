// test_hooks.h - seams for tests of the simulated wave devices.
//
// Product code never includes this header.
#pragma once

#include <cstdint>

namespace kvtest {

// Output opens and closes since the last reset.
uint32_t waveOutOpenCount();
uint32_t waveOutCloseCount();
// Times output device `device` ran out of queued audio while playing, since the last reset.
uint32_t waveOutUnderruns(uint32_t device);
// Forgets the counters, the device volumes and the timer periods.
// REQUIRES: no device is open.
void resetWaveDevices();
// Timer periods begun and not ended.
uint32_t timePeriodsInForce();

}  // namespace kvtest
