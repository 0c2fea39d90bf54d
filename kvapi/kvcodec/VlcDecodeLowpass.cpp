// VlcDecodeLowpass.cpp - decoder of low-pass blocks (vlcTable0).
#include "kvapi/kvcodec/VlcDecode.h"
#include "kvapi/kvcodec/VlcDecode_internal.h"
#include "kvapi/kvcodec/VlcTables.h"

using vlcdecode::BitReader;
using vlcdecode::decodePair;
using vlcdecode::PlaneWriter;
using vlcdecode::extraBits;
using vlcdecode::signedExtraBits;
using vlcdecode::valueActions;

const uint32_t* vlcDecodeLowpass(const uint32_t* descriptor, int32_t startBit, int16_t* plane, int32_t* consumed,
                                 int32_t width, int32_t height, int32_t rowGapBytes, int32_t binwidth) {
  // Values 5..251 (not 128), short runs 252..255 and the runs of symbol 2 that pairDecodeTable
  // gives as symbols 256.. are handled alike; the other symbols have action 0, which for the
  // marker of pairDecodeTable (4) stores 0 and stays.
  uint32_t actions[kPairSymbols];
  for (int s = 0; s <= 4; ++s) actions[s] = 0;
  // Each range of values has one more, a whole number of vectors, set next.
  valueActions(actions + 5, -123, 124, binwidth);
  actions[128] = 0;
  valueActions(actions + 129, 1, 124, binwidth);
  for (uint32_t s = 252; s < kPairSymbols; ++s) actions[s] = (s - 251) << 16;

  const uint32_t* pairs = pairDecodeTable(vlcTable0);
  const uint8_t* symbols = lowpassDecodeTable();
  const VlcCodePair* codes = vlcCodePairs(vlcTable0);
  const uint8_t* lengths = pairSymbolLengths(vlcTable0);
  PlaneWriter out(plane, width, height, rowGapBytes);
  BitReader in(descriptor, startBit);
  while (!out.full()) {
    const uint32_t pair = pairs[in.peek(kPairDecodeBits)];
    if (pairLength(pair) != 0) [[likely]] {  // not the marker: values and runs with short codes
      decodePair(pair, actions, lengths, in, out);
      continue;
    }
    const uint32_t window = in.window();
    const int symbol = symbols[window >> 16];
    if (const uint32_t action = actions[symbol]) {
      in.skip(codes[symbol].lcode);
      out.act(action);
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
      default:  // 4
        if ((window >> 16) == 0xFFFF) {
          *consumed = out.consumed();
          return in.result();
        }
        in.skip(16 + 12);
        out.advance(extraBits(window, 16, 12) + 277);
        break;
    }
  }
  *consumed = out.consumed();
  return in.result();
}
