// BitmapToCompYCbCr.cpp - conversion into planar YCbCr with byte or 16-bit samples by source
// format; the assignment into formats 11 and 15 goes through these.
#include <cstdio>

#include "kvapi/KVKBase/Bitmap.h"
#include "kvapi/KVKBase/ConversionRefusal.h"
#include "kvapi/KVKBase/PixelRepack.h"
#include "kvapi/KVKBase/RgbToYCbCrConverters.h"

// Chooses the converter into planar YCbCr by the source's format, with separate entry points for
// byte 4:2:2, byte 4:2:0 and 16-bit 4:2:0 output. The first accepts RGB, packed and planar sources
// and assigns one that is already planar 4:2:2; the 4:2:0 ones take far fewer. Other formats go to
// refuseConversion.
void Bitmap::ToCompYCbCr(const Bitmap& in, Bitmap& out) {
  switch (in.m_format) {
    case BITMAP_RGB32: rgbToCompYCbCr(in, out); return;
    case BITMAP_BGR32: bgrToCompYCbCr(in, out); return;
    case BITMAP_RGB24: rgb24ToCompYCbCr(in, out); return;
    case BITMAP_BGR24: bgr24ToCompYCbCr(in, out); return;
    case BITMAP_YUY2: yCbCrToCompYCbCr(in, out); return;
    case BITMAP_RGBA_PLANAR:
    case BITMAP_RGB_PLANAR: planarRgbToCompYCbCr(in, out); return;
    case BITMAP_YCBCR422: out = in; return;
    case BITMAP_YCBCR420_16: compYCbCr16_420ToCompYCbCr(in, out); return;
    case BITMAP_RGB16: rgb555ToCompYCbCr(in, out); return;
    case BITMAP_RGB16_REDFIRST: rgb555RedFirstToCompYCbCr(in, out); return;
    default: refuseConversion(3, "Bitmap::ToCompYCbCr Unsupported conversion\n", false, __LINE__);
  }
}

void Bitmap::ToCompYCbCr420(const Bitmap& in, Bitmap& out) {
  // No return follows the refusal, so other formats stay out of the converter only because
  // refuseConversion does not come back.
  if (in.m_format != BITMAP_YUY2) refuseConversion(3, "Bitmap::ToCompYCbCr Unsupported conversion\n", false, __LINE__);
  yCbCrToCompYCbCr_420(in, out);
}

// The chroma flag matters for YUY2 sources alone, where it is passed on negated; the planar 4:2:2
// converter does not receive it.
void Bitmap::ToCompYCbCr16_420(const Bitmap& in, Bitmap& out, bool unsignedChroma) {
  switch (in.m_format) {
    case BITMAP_YUY2: yCbCrToCompYCbCr16_420(in, out, false, !unsignedChroma); return;
    case BITMAP_YCBCR422: compYCbCrToCompYCbCr16_420(in, out); return;
    default: {
      // The fixed text is 54 characters and a 32-bit number at most 10, so 80 bytes hold the
      // message uncut.
      char message[80];
      std::snprintf(message, sizeof message, "Bitmap::ToCompYCbCr16_420 Unsupported conversion from %u", in.m_format);
      refuseConversion(9, message, true, __LINE__);
    }
  }
}
