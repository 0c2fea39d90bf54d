// VlcDecodeDetail.cpp - decoders of detail blocks (vlcTable1l, vlcTable1c).
#include "kvapi/kvcodec/VlcDecode.h"
#include "kvapi/kvcodec/VlcDecode_internal.h"
#include "kvapi/kvcodec/VlcTables.h"

using vlcdecode::BitReader;
using vlcdecode::decodePair;
using vlcdecode::PlaneWriter;
using vlcdecode::extraBits;
using vlcdecode::signedExtraBits;
using vlcdecode::valueActions;

namespace {

// Symbols 0..123 (values and short runs) and the run symbols of pairDecodeTable are handled
// alike through a per-call table.
constexpr uint32_t kPlainSymbols = kDetailSentinelSymbol;

// Turns coded bits into plane positions in two ways: a 12-bit look-up that takes one or two short
// codes at once, and a one-symbol path for long codes, escapes and end marks. Both move the same
// reader and writer, so they can alternate freely. The loop ends when the plane is full or an end
// symbol arrives.
const uint32_t* decodeDetail(VlcTableId id, const uint32_t* descriptor, int32_t startBit, int16_t* plane,
                             int32_t* consumed, int32_t width, int32_t height, int32_t rowGapBytes, int32_t binwidth) {
  uint32_t actions[kDetailPairSymbols];
  // Symbols 0..32 (32 has no code) and three more, a whole number of vectors, set next.
  valueActions(actions, -32, 36, binwidth);
  // Overwrites the surplus entries of the call above, so symbol 33 is level 1 and symbol 64 is
  // level 32.
  valueActions(actions + 33, 1, 32, binwidth);
  for (uint32_t s = 65; s < kPlainSymbols; ++s) actions[s] = (s - 64) << 16;
  actions[kPlainSymbols] = 0;  // the marker of pairDecodeTable
  // Continues the plain runs without a gap: symbol 123 is a run of 59, the first symbol here a run
  // of 60.
  for (uint32_t s = kDetailLongRunSymbol; s < kDetailPairSymbols; ++s)
    actions[s] = (s - kDetailLongRunSymbol + 60) << 16;  // the runs of escapes in pairDecodeTable

  const uint32_t* pairs = pairDecodeTable(id);
  const DetailDecodeTable& table = detailDecodeTable(id);
  const uint8_t* lengths = pairSymbolLengths(id);
  PlaneWriter out(plane, width, height, rowGapBytes);
  BitReader in(descriptor, startBit);
  while (!out.full()) {
    const uint32_t pair = pairs[in.peek(kPairDecodeBits)];
    if (pairLength(pair) != 0) [[likely]] {  // not the marker: values and runs, most symbols
      decodePair(pair, actions, lengths, in, out);
      continue;
    }
    const uint32_t window = in.window();
    // A window starting with the long-code prefix needs all of its top 16 bits to be resolved; for
    // others the top 10 bits select the entry.
    const uint16_t entry = (window & table.prefixMask) == table.prefixMask
                               ? table.detailSecondLevel[(window >> 16) & table.secondLevelMask]
                               : table.detailFirstLevel[window >> 22];
    const uint32_t length = entry >> 8;
    const uint32_t symbol = entry & 0xFF;
    if (symbol < kPlainSymbols) {
      in.skip(length);
      out.act(actions[symbol]);
    } else if (symbol >= 239 && symbol <= 250) {
      const DetailRunEscape& escape = kDetailRunEscapes[symbol - 239];
      in.skip(length + escape.bits);
      out.advance(extraBits(window, length, escape.bits) + escape.base);
    } else if (symbol >= 254) {
      // The ranges adjoin: 10 signed bits give x = 0..511 as levels 33..544 and x = -1..-512 as
      // -33..-544, then 14 bits start at 545 and -545. Level 0 cannot result.
      const uint32_t bits = symbol == 255 ? 10 : 14;
      const int32_t base = symbol == 255 ? 33 : 545;
      const int32_t x = signedExtraBits(window, length, bits);
      in.skip(length + bits);
      out.store(reconstructCoefficient(x >= 0 ? x + base : x - (base - 1), binwidth));
    } else {
      // The sentinel's zero length leaves the reader on the first bit of the marker, while symbol
      // 253 is consumed.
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
  return decodeDetail(vlcTable1l, descriptor, startBit, plane, consumed, width, height, rowGapBytes, binwidth);
}

const uint32_t* vlcDecodeDetailB(const uint32_t* descriptor, int32_t startBit, int16_t* plane, int32_t* consumed,
                                 int32_t width, int32_t height, int32_t rowGapBytes, int32_t binwidth) {
  return decodeDetail(vlcTable1c, descriptor, startBit, plane, consumed, width, height, rowGapBytes, binwidth);
}
