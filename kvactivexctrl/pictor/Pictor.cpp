// Pictor.cpp - the display control library's own attach and detach steps.
#include "kvactivexctrl/pictor/Pictor.h"

#include "kvactivexctrl/pictor/internal/boards/KVBoardListInstance.h"
#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/base/JLog.h"
#include "kvapi/kvutils/base/JSystemRegistryKey.h"
#include "platform/winmm/mmsystem.h"

namespace {

// Sets up process-wide state at attach and takes it down at detach. The rejected-channel count is
// settled first because the board list is constructed from it.
constexpr const char* kSettingsKey = "Software\\Korvane\\ActiveXControl\\Pictor";
constexpr int kCatchLine = 50;

uint32_t rejectedChannels = 0;
UINT timerPeriod = 0;  // the raised timer resolution in ms, 0 when not raised

}  // namespace

uint32_t rejectedChannelCount() { return rejectedChannels; }

void pictorAttached() {
  rejectedChannels = 0;
  JSystemRegistryKey key;
  try {
    key.open(HKEY_LOCAL_MACHINE, kSettingsKey, KEY_ALL_ACCESS, false);
    rejectedChannels = key.getDWORD("NumberOfRejectedChannels");
  } catch (JError* error) {
    logCatch(error, "kvactivexctrl\\pictor\\Pictor", kCatchLine);
    // Reached when either open or getDWORD throws, so the list below is still built, with a count
    // of 0.
    rejectedChannels = 0;
  }
  key.close();
  createProcessBoardList(static_cast<int32_t>(rejectedChannels));
  TIMECAPS caps = {};
  // The period is recorded only once timeBeginPeriod has succeeded, since timeEndPeriod must be
  // given the same value; otherwise it stays 0 and detach skips that call.
  if (timeGetDevCaps(&caps, sizeof caps) == TIMERR_NOERROR && timeBeginPeriod(caps.wPeriodMin) == TIMERR_NOERROR)
    timerPeriod = caps.wPeriodMin;
}

void pictorDetaching() {
  if (timerPeriod != 0) timeEndPeriod(timerPeriod);
  timerPeriod = 0;
  deleteProcessBoardList();
  rejectedChannels = 0;
}
