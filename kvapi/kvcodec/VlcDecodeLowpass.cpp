// VlcDecodeLowpass.cpp - decoder of low-pass blocks (vlcTable0).
#include "kvapi/kvcodec/VlcDecode.h"
#include "kvapi/kvcodec/VlcDecode_internal.h"
#include "kvapi/kvcodec/VlcTables.h"

using vlcdecode::BitCursor;
using vlcdecode::PlaneCursor;
using vlcdecode::extraBits;
using vlcdecode::signedExtraBits;

const uint32_t* vlcDecodeLowpass(const uint32_t* descriptor, int32_t startBit, int16_t* plane, int32_t* consumed,
                                 int32_t width, int32_t height, int32_t rowGapBytes, int32_t binwidth) {
  const uint8_t* symbols = lowpassDecodeTable();
  const VlcCodePair* codes = vlcCodePairs(vlcTable0);
  PlaneCursor out(plane, width, height, rowGapBytes);
  BitCursor in(descriptor, startBit);
  while (!out.full()) {
    const uint32_t window = in.window();
    const int symbol = symbols[window >> 16];
    if (symbol >= 5 && symbol <= 251 && symbol != 128) {
      in.skip(codes[symbol].lcode);
      out.store(reconstructCoefficient(symbol - 128, binwidth));
      continue;
    }
    switch (symbol) {
      case 0: case 1: case 128: {
        const uint32_t bits = symbol == 0 ? 8 : symbol == 1 ? 12 : 16;
        const int32_t base = symbol == 0 ? 124 : symbol == 1 ? 252 : 2300;
        const int32_t x = signedExtraBits(window, 16, bits);
        in.skip(16 + bits);
        out.store(reconstructCoefficient(x >= 0 ? x + base : x - (base - 1), binwidth));
        break;
      }
      case 2:
        in.skip(5 + 4);
        out.advance(extraBits(window, 5, 4) + 5);
        break;
      case 3:
        in.skip(8 + 8);
        out.advance(extraBits(window, 8, 8) + 21);
        break;
      case 4:
        if ((window >> 16) == 0xFFFF) {
          *consumed = out.consumed();
          return in.result();
        }
        in.skip(16 + 12);
        out.advance(extraBits(window, 16, 12) + 277);
        break;
      default:  // 252..255
        in.skip(codes[symbol].lcode);
        out.advance(symbol - 251);
        break;
    }
  }
  *consumed = out.consumed();
  return in.result();
}
