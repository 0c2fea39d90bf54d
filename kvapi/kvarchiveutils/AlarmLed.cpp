// AlarmLed.cpp - the LED state under its own lock.
#include "kvapi/kvarchiveutils/AlarmLed.h"

#include "kvapi/kvutils/core/JMutex.h"

namespace {

JMutex& ledLock() {
  static JMutex lock;
  return lock;
}

int32_t ledState = kAlarmLedNone;

}  // namespace

bool setAlarmLed(int32_t state) {
  JAutoLock guard(ledLock());
  ledState = state;
  return true;
}

int32_t getAlarmLed() {
  JAutoLock guard(ledLock());
  return ledState;
}
