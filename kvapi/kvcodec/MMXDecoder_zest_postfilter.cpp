// MMXDecoder_zest_postfilter.cpp - the decoder's post filter: its bands and the calls into PostFilter.
#include "kvapi/kvcodec/MMXDecoder_zest.h"
#include "kvapi/kvcodec/MMXDecoder_zest_internal.h"
#include "kvapi/kvcodec/cpuSimdLevel.h"
#include "kvapi/kvcodec/kernels/PostFilterKernels.h"

namespace {

PostFilter::BandStorage storageOf(const MMXDecoder_zest::CoefficientPlane& plane) {
  return {plane.origin(), static_cast<int32_t>(plane.pitch), plane.width, plane.height};
}

}  // namespace

// Scale s stands for level s + 1: band 0 its low-pass quarter (the rebuilt low band of level s + 1,
// or the LL band at scale 4), bands 1 to 3 its HL, LH and HH; scale 0 has only its H band.
void MMXDecoder_zest::createPostFilter(int32_t outputScale) {
  const auto bands = [this](int component, int scale, int band) -> PostFilter::BandStorage {
    if (band == 0) {
      if (scale == 0) return {};
      if (scale == 4) return storageOf(m_bandPlanes[kZestBlocks[component].ll]);
      return storageOf(m_work[component].lowBand[scale + 1]);
    }
    if (scale == 0)
      return band == 1 ? storageOf(m_bandPlanes[kZestBlocks[component].level1]) : PostFilter::BandStorage{};
    return storageOf(m_bandPlanes[kZestBlocks[component].detail[scale + 1][band - 1]]);
  };
  m_postFilter.create(m_decoderFlags, outputScale, cpuSimdLevel(), bands);
}

void MMXDecoder_zest::applyPostFilter(int32_t scale) { m_postFilter.apply(scale, m_frameType); }

void MMXDecoder_zest::detectMotion(int32_t scale, int32_t band, int32_t parity) {
  m_postFilter.detectMotion(scale, band, parity);
}

void MMXDecoder_zest::smoothBand(int32_t scale, int32_t band, int32_t parity) {
  m_postFilter.smoothBand(scale, band, parity);
}

void MMXDecoder_zest::computeMotionMask(const int16_t* current, int32_t currentPitch, const int16_t* history,
                                        int32_t historyPitch, uint8_t* mask, int32_t maskPitch, int32_t width,
                                        int32_t height, int32_t sensitivity) {
  kvkernels::computeMotionMask(current, currentPitch, history, historyPitch, mask, maskPitch, width, height,
                               sensitivity);
}

void MMXDecoder_zest::releasePostFilter() { m_postFilter.release(); }
