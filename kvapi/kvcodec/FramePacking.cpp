// FramePacking.cpp - writing the coefficient planes as a frame.
#include "kvapi/kvcodec/EmptySubbandBlock.h"
#include "kvapi/kvcodec/FixedPointDecoder.h"
#include "kvapi/kvcodec/kernels/PackCoefficients.h"
#include "kvapi/kvstream/base/KVRateControl.h"

namespace {

using Packer = uint32_t (*)(uint32_t*, uint32_t, const int16_t*, uint32_t, uint32_t, uint32_t);

// Writes a frame from the subband planes: header, then 42 blocks with a separator after each.
// Blocks on the skip list get fixed words, the others go through a packer chosen by block kind and
// the SSE flag. The finished size may then change the quantiser pairs for the next frame.
Packer packerFor(uint32_t kind, bool sse) {
  switch (kind) {
    case kBlockDetailLuma: return sse ? kvkernels::packCoefficients5 : kvkernels::packCoefficients2;
    case kBlockDetailChroma: return sse ? kvkernels::packCoefficients6 : kvkernels::packCoefficients3;
    default: return sse ? kvkernels::packCoefficients4 : kvkernels::packCoefficients1;
  }
}

}  // namespace

int32_t FixedPointDecoder::packFrame() {
  const int32_t* skip = getSkipList();
  if (!(m_flags & kDecoderPlanesOnly)) analyze();
  if (m_flags & kDecoderNoPacking) return 0;
  uint32_t* frame = currentFrame;
  frame[0] = kFrameSeparator;
  frame[1] = m_frameType;
  frame[2] = frame[3] = frame[4] = 0;
  int32_t p = kFrameHeaderWords;
  for (int32_t n = 0; n < kFrameBlockCount; ++n) {
    const SubbandDescriptor& d = subbands[n];
    if (n == *skip) {
      ++skip;
      const EmptySubbandBlock fixed = emptySubbandBlock(d.place);
      for (int32_t i = 0; i < fixed.count; ++i) frame[p + i] = fixed.words[i];
      p += fixed.count;
    } else {
      const uint32_t kind = packedBlockKind(n);
      // The low 8 bits stay zero here; the packer starts at bit 24 and puts the first coded bits
      // there.
      frame[p] = makeBlockDescriptor(kind, quantiserPairs[n].binWidth);
      p += static_cast<int32_t>(packerFor(kind, (m_flags & kDecoderSse) != 0)(
          frame + p, 24, d.coefficients, static_cast<uint32_t>(d.width), static_cast<uint32_t>(d.height),
          static_cast<uint32_t>(d.pitch)));
    }
    frame[p++] = kFrameSeparator;
  }
  if (m_bandwidth != 0 && m_rateControl) {
    // Size in bytes without the final separator: p = 1001 gives 4000.
    const int32_t sizes[1] = {4 * (p - 1)};
    KVBandEntry bands[KVRateControl::kBands];
    m_quality = m_rateControl->update(bands, sizes);
    // Done after the last block, so the descriptors written above hold the bin widths that were in
    // force for this frame.
    applyBands(bands);
  }
  return p - 1;
}
