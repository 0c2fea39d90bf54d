// VlcDecodeLowpass.cpp - decoder of low-pass blocks (vlcTable0).
#include "kvapi/kvcodec/entropy/VlcDecodeLowpass_internal.h"

// Decodes one low-pass block by running a stack-local block decoder to its end, then stores the
// covered sample count and returns the read position as a word address.
const uint32_t* vlcDecodeLowpass(const uint32_t* descriptor, int32_t startBit, int16_t* plane, int32_t* consumed,
                                 int32_t width, int32_t height, int32_t rowGapBytes, int32_t binwidth) {
  vlcdecode::LowpassBlockDecoder block(descriptor, startBit, plane, width, height, rowGapBytes, binwidth);
  vlcdecode::decodeAlone(block);
  *consumed = block.consumed();
  return block.result();
}
