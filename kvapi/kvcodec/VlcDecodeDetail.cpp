// VlcDecodeDetail.cpp - decoders of detail blocks (vlcTable1l, vlcTable1c).
#include "kvapi/kvcodec/VlcDecode.h"
#include "kvapi/kvcodec/VlcDecode_internal.h"
#include "kvapi/kvcodec/VlcTables.h"

using vlcdecode::BitCursor;
using vlcdecode::PlaneCursor;
using vlcdecode::extraBits;
using vlcdecode::signedExtraBits;

namespace {

// Extra bits and run base of the run escapes 239..250.
struct RunEscape {
  uint32_t bits;
  int32_t base;
};
constexpr RunEscape kRunEscapes[12] = {{16, 18490}, {14, 2106}, {10, 1082}, {9, 570}, {8, 314}, {7, 186},
                                       {6, 122},    {5, 90},    {4, 74},    {3, 66},  {2, 62},  {1, 60}};

const uint32_t* decodeDetail(const DetailDecodeTable& table, const uint32_t* descriptor, int32_t startBit,
                             int16_t* plane, int32_t* consumed, int32_t width, int32_t height, int32_t rowGapBytes,
                             int32_t binwidth) {
  PlaneCursor out(plane, width, height, rowGapBytes);
  BitCursor in(descriptor, startBit);
  while (!out.full()) {
    const uint32_t window = in.window();
    const uint16_t entry = (window & table.prefixMask) == table.prefixMask
                               ? table.detailSecondLevel[(window >> 16) & table.secondLevelMask]
                               : table.detailFirstLevel[window >> 22];
    const uint32_t length = entry >> 8;
    const int symbol = entry & 0xFF;
    if (symbol <= 64) {
      in.skip(length);
      out.store(reconstructCoefficient(symbol - 32, binwidth));
    } else if (symbol <= 123) {
      in.skip(length);
      out.advance(symbol - 64);
    } else if (symbol >= 239 && symbol <= 250) {
      const RunEscape& escape = kRunEscapes[symbol - 239];
      in.skip(length + escape.bits);
      out.advance(extraBits(window, length, escape.bits) + escape.base);
    } else if (symbol == 255 || symbol == 254) {
      const uint32_t bits = symbol == 255 ? 10 : 14;
      const int32_t base = symbol == 255 ? 33 : 545;
      const int32_t x = signedExtraBits(window, length, bits);
      in.skip(length + bits);
      out.store(reconstructCoefficient(x >= 0 ? x + base : x - (base - 1), binwidth));
    } else {
      in.skip(length);  // 253: end symbol; 124: the sentinel, length 0
      break;
    }
  }
  *consumed = out.consumed();
  return in.result();
}

}  // namespace

const uint32_t* vlcDecodeDetailA(const uint32_t* descriptor, int32_t startBit, int16_t* plane, int32_t* consumed,
                                 int32_t width, int32_t height, int32_t rowGapBytes, int32_t binwidth) {
  return decodeDetail(detailDecodeTable(vlcTable1l), descriptor, startBit, plane, consumed, width, height,
                      rowGapBytes, binwidth);
}

const uint32_t* vlcDecodeDetailB(const uint32_t* descriptor, int32_t startBit, int16_t* plane, int32_t* consumed,
                                 int32_t width, int32_t height, int32_t rowGapBytes, int32_t binwidth) {
  return decodeDetail(detailDecodeTable(vlcTable1c), descriptor, startBit, plane, consumed, width, height,
                      rowGapBytes, binwidth);
}
