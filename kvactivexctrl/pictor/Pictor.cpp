// Pictor.cpp - the display control library's own attach and detach steps.
#include "kvactivexctrl/pictor/Pictor.h"

#include "kvapi/kvutils/JError.h"
#include "kvapi/kvutils/JLog.h"
#include "kvapi/kvutils/JSystemRegistryKey.h"

namespace {

constexpr const char* kSettingsKey = "Software\\Korvane\\ActiveXControl\\Pictor";
constexpr int kCatchLine = 50;

uint32_t rejectedChannels = 0;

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
    rejectedChannels = 0;
  }
  key.close();
}

void pictorDetaching() { rejectedChannels = 0; }
