// DisplayModes.cpp - collecting enumerated display modes into a mode list.
#include "kvactivexctrl/pictor/internal/presentation/DisplayModes.h"

#include <cstdint>

#include "kvapi/kvutils/base/JLog.h"

// Keeps display modes as packed words in a list's pointer slots; the callback appends one per
// enumerated mode and displayModeAt reads it back.
uint32_t displayModeAt(JModeList& modes, int32_t index) {
  return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(modes.at(index)));
}

HRESULT collectDisplayMode(LPDDSURFACEDESC mode, void* context) {
  const DWORD bits = mode->ddpfPixelFormat.dwRGBBitCount;
  logf(3, "%d %d %d :%s", static_cast<int>(mode->dwWidth), static_cast<int>(mode->dwHeight), static_cast<int>(bits),
       mode->ddsCaps.dwCaps >= 128 ? " support overlay\n" : "\n");
  auto* modes = static_cast<JModeList*>(context);
  // A mode of 640 by 480 at 16 bits is stored as 0x2801E010.
  modes->at(modes->size()) = reinterpret_cast<void*>(uintptr_t{packDisplayMode(mode->dwWidth, mode->dwHeight, bits)});
  return DDENUMRET_OK;
}
