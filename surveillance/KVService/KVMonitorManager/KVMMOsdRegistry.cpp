// KVMMOsdRegistry.cpp - an on-screen text line read from its registry values.
#include <cstdint>

#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/base/JLog.h"
#include "kvapi/kvutils/base/JSystemRegistryKey.h"
#include "surveillance/KVService/KVMonitorManager/KVMMOsd.h"

namespace {

// Fills an on-screen text line from the registry, starting from the defaults and overwriting them
// value by value. Position and transparency are each read under their own handler, so a failed
// read of one leaves the other intact. The text is read last and decides the result.
struct GridCell {
  int32_t x;
  int32_t y;
};

// "OsdPosition" 1..9, row by row from the top left; anything else is the first cell.
GridCell cellOf(uint32_t position) {
  static constexpr GridCell kCells[9] = {
      {KVMMOsd::kLeft, KVMMOsd::kTop},    {KVMMOsd::kCentre, KVMMOsd::kTop},    {KVMMOsd::kRight, KVMMOsd::kTop},
      {KVMMOsd::kLeft, KVMMOsd::kMiddle}, {KVMMOsd::kCentre, KVMMOsd::kMiddle}, {KVMMOsd::kRight, KVMMOsd::kMiddle},
      {KVMMOsd::kLeft, KVMMOsd::kBottom}, {KVMMOsd::kCentre, KVMMOsd::kBottom}, {KVMMOsd::kRight, KVMMOsd::kBottom}};
  // Position 6 gives kCells[5], right and middle; 0 and 10 give left and top.
  return position >= 1 && position <= 9 ? kCells[position - 1] : kCells[0];
}

}  // namespace

bool KVMMOsd::loadFromRegistry(const char* path) {
  JSystemRegistryKey key;
  try {
    if (!key.open(HKEY_LOCAL_MACHINE, path, KEY_READ, true)) return false;
  } catch (JError* error) {
    logCatch(error, __FILE__, __LINE__);
    return false;
  }
  // Done only once the key is open, so a failed open leaves the object unchanged.
  setDefaults();
  try {
    // If the read throws, iX and iY keep the defaults, as they are assigned after it.
    const GridCell cell = cellOf(key.getDWORD("OsdPosition"));
    iX = cell.x;
    iY = cell.y;
  } catch (JError* error) {
    logCatch(error, __FILE__, __LINE__);
  }
  try {
    uBackTransparency = key.getDWORD("OsdTransparency");
  } catch (JError* error) {
    logCatch(error, __FILE__, __LINE__);
    uBackTransparency = 75;
  }
  uTextSize = 18;
  eTextColor = 3;
  eBackColor = 6;
  try {
    key.getStringBuffer("OsdText", szOsd, sizeof szOsd);
  } catch (JError* error) {
    logCatch(error, __FILE__, __LINE__);
    return false;
  }
  return true;
}
