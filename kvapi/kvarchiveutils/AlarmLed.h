// AlarmLed.h - the alarm LED of this computer: 1 no alarm in any log, 2 alarms present, 3 an
// alarm was just added.
//
// In this deliverable the LED drives no device: it keeps the state and always takes it.
//
// Thread safety: any thread; the state is set under a process-wide lock of its own.
#pragma once

#include <cstdint>

inline constexpr int32_t kAlarmLedNone = 1;
inline constexpr int32_t kAlarmLedPresent = 2;
inline constexpr int32_t kAlarmLedAdded = 3;

// True when the LED took `state`.
bool setAlarmLed(int32_t state);
// The last state taken; kAlarmLedNone before the first.
int32_t getAlarmLed();
