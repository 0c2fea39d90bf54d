// VlcDecodeDetail_internal.h - the block decoder of detail blocks (vlcTable1l, vlcTable1c), one look-up per step.
//
// Thread safety: one instance per block.
#pragma once

#include <cstdint>

#include "kvapi/kvcodec/entropy/VlcDecode.h"
#include "kvapi/kvcodec/entropy/VlcDecode_internal.h"
#include "kvapi/kvcodec/entropy/VlcTables.h"

namespace vlcdecode {

class DetailBlockDecoder {
 public:
  // The arguments of VlcDecode.h's decoders; `id` is vlcTable1l or vlcTable1c.
  [[gnu::always_inline]] DetailBlockDecoder(VlcTableId id, const uint32_t* descriptor, int32_t startBit, int16_t* plane,
                                            int32_t width, int32_t height, int32_t rowGapBytes, int32_t binwidth)
      : m_pairs(pairDecodeTable(id)),
        m_table(detailDecodeTable(id)),
        m_lengths(pairSymbolLengths(id)),
        m_binwidth(binwidth),
        m_out(plane, width, height, rowGapBytes),
        m_in(descriptor, startBit) {
    // Symbols 0..32 (32 has no code) and three more, a whole number of vectors, set next.
    valueActions(m_actions, -32, 36, binwidth);
    valueActions(m_actions + 33, 1, 32, binwidth);
    for (uint32_t s = 65; s < kPlainSymbols; ++s) m_actions[s] = (s - 64) << 16;
    m_actions[kPlainSymbols] = 0;  // the marker of pairDecodeTable
    for (uint32_t s = kDetailLongRunSymbol; s < kDetailPairSymbols; ++s)
      m_actions[s] = (s - kDetailLongRunSymbol + 60) << 16;  // the runs of escapes in pairDecodeTable
  }

  [[gnu::always_inline]] explicit DetailBlockDecoder(const VlcBlockJob& j)
      : DetailBlockDecoder(j.table, j.descriptor, j.startBit, j.plane, j.width, j.height, j.rowGapBytes, j.binwidth) {}

  [[gnu::always_inline]] bool running() const { return !m_out.full(); }

  // Decodes the symbols of one look-up. REQUIRES: running().
  [[gnu::always_inline]] void step() {
    const uint32_t pair = m_pairs[m_in.peek(kPairDecodeBits)];
    if (pairLength(pair) != 0) [[likely]] {  // not the marker: values and runs, most symbols
      decodePair(pair, m_actions, m_lengths, m_in, m_out);
      return;
    }
    const uint32_t window = m_in.window();
    const uint16_t entry = (window & m_table.prefixMask) == m_table.prefixMask
                               ? m_table.detailSecondLevel[(window >> 16) & m_table.secondLevelMask]
                               : m_table.detailFirstLevel[window >> 22];
    const uint32_t length = entry >> 8;
    const uint32_t symbol = entry & 0xFF;
    if (symbol < kPlainSymbols) {
      m_in.skip(length);
      m_out.act(m_actions[symbol]);
    } else if (symbol >= 239 && symbol <= 250) {
      const DetailRunEscape& escape = kDetailRunEscapes[symbol - 239];
      m_in.skip(length + escape.bits);
      m_out.advance(extraBits(window, length, escape.bits) + escape.base);
    } else if (symbol >= 254) {
      const uint32_t bits = kDetailValueEscapeBits[symbol - 254];
      const int32_t base = symbol == 255 ? 33 : 545;
      const int32_t x = signedExtraBits(window, length, bits);
      m_in.skip(length + bits);
      m_out.store(reconstructCoefficient(x >= 0 ? x + base : x - (base - 1), m_binwidth));
    } else {
      m_in.skip(length);  // 253: end symbol; 124: the sentinel, length 0
      m_out.stop();
    }
  }

  [[gnu::always_inline]] int32_t consumed() const { return m_out.consumed(); }
  [[gnu::always_inline]] const uint32_t* result() const { return m_in.result(); }

 private:
  // Symbols 0..123 (values and short runs) and the run symbols of pairDecodeTable are handled
  // alike through a per-block table.
  static constexpr uint32_t kPlainSymbols = kDetailSentinelSymbol;

  uint32_t m_actions[kDetailPairSymbols];
  const uint32_t* m_pairs;
  const DetailDecodeTable& m_table;
  const uint8_t* m_lengths;
  int32_t m_binwidth;
  PlaneWriter m_out;
  BitReader m_in;
};

}  // namespace vlcdecode
