// BitmapRefusal.cpp - refusing a frame-buffer type or format pair.
#include "kvapi/KVKBase/BitmapRefusal.h"

#include <cstdio>

#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/base/JLog.h"

void refuseInBitmapSwitch(const char* message) {
  char text[256];
  std::snprintf(text, sizeof text, "FATAL ASSERTION FAILED !! (0): %s", message);
  logf(12, "%s", text);
  throw new JTextError(text, "kvapi\\KVKBase\\Bitmap", __LINE__);
}
