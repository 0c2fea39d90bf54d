// BitmapToYCbCr.cpp - conversion into packed YCbCr 4:2:2 and 16-bit planar 4:2:2 by source format.
#include <cstdio>

#include "kvapi/KVKBase/Bitmap.h"
#include "kvapi/KVKBase/ConversionRefusal.h"
#include "kvapi/KVKBase/PixelRepack.h"
#include "kvapi/KVKBase/RgbToYCbCrConverters.h"

// Chooses the converter into packed 4:2:2 or 16-bit planar 4:2:2 by the source's format. The
// packed target takes the 32-bit, 24-bit and planar RGB sources as well as planar 4:2:2, and a
// YUY2 source is only assigned. The 16-bit target takes RGB32 and YUY2 alone. Other formats go to
// refuseConversion.
void Bitmap::ToYCbCr(const Bitmap& in, Bitmap& out) {
  switch (in.m_format) {
    case BITMAP_RGB32: rgbToYCbCr(in, out); return;
    case BITMAP_BGR32: bgrToYCbCr(in, out); return;
    case BITMAP_RGB24: rgb24ToYCbCr(in, out); return;
    case BITMAP_BGR24: bgr24ToYCbCr(in, out); return;
    case BITMAP_YUY2: out = in; return;
    case BITMAP_RGBA_PLANAR:
    case BITMAP_RGB_PLANAR: planarRgbToYCbCr(in, out); return;
    case BITMAP_YCBCR422: compYCbCrToYCbCr(in, out); return;
    default: refuseConversion(9, "Bitmap::ToYCbCr Unsupported conversion\n", true, __LINE__);
  }
}

// Chroma is 0..255 with unsignedChroma and centred on 0 without it, from either source.
void Bitmap::ToCompYCbCr16(const Bitmap& in, Bitmap& out, bool unsignedChroma) {
  switch (in.m_format) {
    case BITMAP_RGB32: rgbToCompYCbCr16(in, out, unsignedChroma); return;
    // This converter's last flag has the opposite sense to unsignedChroma, so it is negated here,
    // while the RGB32 converter above takes it unchanged.
    case BITMAP_YUY2: yCbCrToCompYCbCr16(in, out, false, !unsignedChroma); return;
    default: {
      char message[80];
      std::snprintf(message, sizeof message, "Bitmap::ToCompYCbCr16 Unsupported conversion from %u", in.m_format);
      refuseConversion(9, message, true, __LINE__);
    }
  }
}
