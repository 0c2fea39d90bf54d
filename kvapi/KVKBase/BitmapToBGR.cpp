// BitmapToBGR.cpp - conversion into 24-bit and 32-bit B, G, R by source format.
#include "kvapi/KVKBase/Bitmap.h"
#include "kvapi/KVKBase/ConversionRefusal.h"
#include "kvapi/KVKBase/PixelRepack.h"
#include "kvapi/KVKBase/YCbCrToRgbConverters.h"
#include "kvapi/kvutils/base/JLog.h"

namespace {

// Picks the converter into 24-bit or 32-bit B, G, R by the source's format. A source that already
// has the target layout is simply assigned, and a log line notes that no conversion was needed.
// Formats without a case go to refuseConversion.
void assignUnuseful(const Bitmap& in, Bitmap& out) {
  out = in;
  log(3, "Bitmap::ToBGR was unuseful", "kvapi\\KVKBase\\Bitmap", __LINE__, nullptr, nullptr);
}

}  // namespace

void Bitmap::ToBGR(const Bitmap& in, Bitmap& out) {
  switch (in.m_format) {
    case BITMAP_RGB24: rgb24ToBgr24(in, out); return;
    case BITMAP_BGR24: assignUnuseful(in, out); return;
    case BITMAP_YCBCR422: compYCbCrToBgr24(in, out); return;
    case BITMAP_YCBCR420_16: compYCbCr16_420ToBgr24(in, out); return;
    default: refuseConversion(9, "Bitmap::ToBGR Unsupported conversion", true, __LINE__);
  }
}

// Takes fewer sources than ToBGR: 24-bit input is refused here. The refusal text is the same in
// both, so only the line number passed along tells them apart.
void Bitmap::ToBGR32(const Bitmap& in, Bitmap& out) {
  switch (in.m_format) {
    case BITMAP_BGR32: assignUnuseful(in, out); return;
    case BITMAP_YCBCR422: compYCbCrToBgr(in, out); return;
    case BITMAP_YCBCR420_16: compYCbCr16_420ToBgr(in, out); return;
    default: refuseConversion(9, "Bitmap::ToBGR Unsupported conversion", true, __LINE__);
  }
}
