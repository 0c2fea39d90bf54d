// BitmapToCompYCbCr.cpp - the YCbCr conversions that the assignment uses into formats 11 and 15.
//
// This library holds no pixel converters from the source formats, so every source format is
// refused as unsupported.
#include "kvapi/KVKBase/Bitmap.h"
#include "kvapi/kvutils/JError.h"
#include "kvapi/kvutils/JLog.h"

namespace {

[[noreturn]] void refuseSource(const Bitmap& source) {
  logf(11, "Bitmap: no conversion from format %u", source.getFormat());
  throw new JTextError("Bitmap: Unsupported color format", "kvapi\\KVKBase\\Bitmap", __LINE__);
}

}  // namespace

void Bitmap::ToCompYCbCr(const Bitmap& source, Bitmap&) { refuseSource(source); }

void Bitmap::ToCompYCbCr16_420(const Bitmap& source, Bitmap&, bool) { refuseSource(source); }
