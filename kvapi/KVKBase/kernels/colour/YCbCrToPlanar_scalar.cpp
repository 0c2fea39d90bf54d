// YCbCrToPlanar_scalar.cpp - reference repacking, one pair of pixels at a time.
#include "kvapi/KVKBase/kernels/colour/YCbCrToPlanar.h"
#include "kvapi/KVKBase/kernels/common/AreaRows.h"

// Moves single bytes between packed 4:2:2 rows and three planes, with no arithmetic, so a split
// followed by a merge gives back the same bytes. Both kernels take any number of pairs, including
// 0, which is why the SSE2 twins can leave their last 1 to 7 pairs to them.
void splitYCbCrPairs_scalar(const uint8_t* packed, int32_t packedPitch, uint8_t* y, uint8_t* cb, uint8_t* cr,
                            int32_t yPitch, int32_t chromaPitch, uint32_t pairs, uint32_t rows) {
  for (uint32_t r = 0; r < rows; ++r) {
    const uint8_t* in = areaRow(packed, packedPitch, r);
    uint8_t* ry = areaRow(y, yPitch, r);
    uint8_t* rcb = areaRow(cb, chromaPitch, r);
    uint8_t* rcr = areaRow(cr, chromaPitch, r);
    for (uint32_t k = 0; k < pairs; ++k) {
      // Pair k takes 4 packed bytes, 2 luma bytes and 1 byte of each chroma plane: pair 3 reads
      // in[12] to in[15] and fills ry[6], ry[7], rcb[3] and rcr[3].
      ry[2 * k] = in[4 * k];
      rcb[k] = in[4 * k + 1];
      ry[2 * k + 1] = in[4 * k + 2];
      rcr[k] = in[4 * k + 3];
    }
  }
}

void mergeYCbCrPairs_scalar(const uint8_t* y, const uint8_t* cb, const uint8_t* cr, int32_t yPitch, int32_t chromaPitch,
                            uint8_t* packed, int32_t packedPitch, uint32_t pairs, uint32_t rows) {
  for (uint32_t r = 0; r < rows; ++r) {
    const uint8_t* ry = areaRow(y, yPitch, r);
    const uint8_t* rcb = areaRow(cb, chromaPitch, r);
    const uint8_t* rcr = areaRow(cr, chromaPitch, r);
    uint8_t* out = areaRow(packed, packedPitch, r);
    for (uint32_t k = 0; k < pairs; ++k) {
      out[4 * k] = ry[2 * k];
      out[4 * k + 1] = rcb[k];
      out[4 * k + 2] = ry[2 * k + 1];
      out[4 * k + 3] = rcr[k];
    }
  }
}
