// VlcDecodeDetail.cpp - decoders of detail blocks (vlcTable1l, vlcTable1c).
#include "kvapi/kvcodec/entropy/VlcDecodeDetail_internal.h"

namespace {

// Decodes one block of run- and level-coded detail coefficients into a rectangle of int16 samples.
// A block decoder for the chosen code table is built on the stack, run to its end, and then asked
// how many samples it covered and where reading stopped, so both answers are taken after the loop.
// The two entry points differ only in the table they pass.
const uint32_t* decodeDetail(VlcTableId id, const uint32_t* descriptor, int32_t startBit, int16_t* plane,
                             int32_t* consumed, int32_t width, int32_t height, int32_t rowGapBytes, int32_t binwidth) {
  vlcdecode::DetailBlockDecoder block(id, descriptor, startBit, plane, width, height, rowGapBytes, binwidth);
  vlcdecode::decodeAlone(block);
  *consumed = block.consumed();
  return block.result();
}

}  // namespace

const uint32_t* vlcDecodeDetailA(const uint32_t* descriptor, int32_t startBit, int16_t* plane, int32_t* consumed,
                                 int32_t width, int32_t height, int32_t rowGapBytes, int32_t binwidth) {
  return decodeDetail(vlcTable1l, descriptor, startBit, plane, consumed, width, height, rowGapBytes, binwidth);
}

const uint32_t* vlcDecodeDetailB(const uint32_t* descriptor, int32_t startBit, int16_t* plane, int32_t* consumed,
                                 int32_t width, int32_t height, int32_t rowGapBytes, int32_t binwidth) {
  return decodeDetail(vlcTable1c, descriptor, startBit, plane, consumed, width, height, rowGapBytes, binwidth);
}
