// ConversionRefusal.cpp - the log line and error of a refused conversion.
#include "kvapi/KVKBase/ConversionRefusal.h"

#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/base/JLog.h"

namespace {
constexpr const char* kSource = "kvapi\\KVKBase\\Bitmap";
}

void refuseConversion(int level, const char* message, bool withPlace, int line) {
  if (withPlace)
    log(level, message, kSource, line, nullptr, nullptr);
  else
    logDebugf("%s", message);
  throw new JTextError(kSource, line + 1, "Bitmap: Unsupported color format");
}
