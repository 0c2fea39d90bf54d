// MMXDecoder_zest_temporal.cpp - the temporal Haar steps over the band planes of 2 or 4 decoders.
#include "kvapi/kvcodec/MMXDecoder_zest.h"

#include "kvapi/kvcodec/ScaleSkipList.h"
#include "kvapi/kvcodec/kernels/TemporalSteps.h"

namespace {

// Calls `step(band, w, h, pitch)` for every band not in `skip` whose plane exists in all of
// `operands` (a null operand stands for an absent picture and is not checked). Width, height and
// pitch come from the first operand.
template <typename Step>
void forEachBand(const int32_t* skip, std::initializer_list<const MMXDecoder_zest*> operands, Step step) {
  // The first operand is dereferenced without a check and supplies every band's size and pitch, so
  // it must not be null and its planes must match the others in layout.
  const MMXDecoder_zest* a = *operands.begin();
  for (int band = 0; band < kFrameBlockCount; ++band) {
    // The skip list is walked in step with the band index, so it must be in ascending order: with
    // entries 3 and 7, band 3 matches and the pointer moves on to wait for 7. An entry out of
    // order would never match and would block those after it. The pointer is still read after the
    // last match, so the list needs a closing value that equals no band.
    if (*skip == band) {
      ++skip;
      continue;
    }
    bool present = true;
    // One absent plane drops the band for all operands, because a step works on the planes of
    // every picture together.
    for (const MMXDecoder_zest* d : operands)
      if (d != nullptr && d->subbands[band].coefficients == nullptr) present = false;
    if (!present) continue;  // a scale finer than the decoders were built for has no such plane
    const SubbandDescriptor& s = a->subbands[band];
    step(band, static_cast<uint32_t>(s.width), static_cast<uint32_t>(s.height), static_cast<uint32_t>(s.pitch));
  }
}

int16_t* plane(MMXDecoder_zest* d, int band) { return d->subbands[band].coefficients; }

// Read per band, since each band of a picture has its own quantiser pair.
uint32_t multiplier(const MMXDecoder_zest* d, int band) {
  return static_cast<uint32_t>(d->quantiserPairs[band].multiplier);
}

}  // namespace

void MMXDecoder_zest::temporalHaarForward2(MMXDecoder_zest* a, MMXDecoder_zest* b, int32_t scale) {
  // Both pictures hand over their own multiplier here, whereas the scaled inverse takes only that
  // of `a`.
  forEachBand(blocksNotNeeded(scale), {a, b}, [&](int i, uint32_t w, uint32_t h, uint32_t pitch) {
    kvkernels::mmxTemporalStep2(plane(a, i), plane(b, i), w, h, pitch, multiplier(a, i), multiplier(b, i));
  });
}

void MMXDecoder_zest::temporalHaarForward4(MMXDecoder_zest* a, MMXDecoder_zest* b, MMXDecoder_zest* c,
                                           MMXDecoder_zest* d, int32_t scale) {
  // All four pointers are dereferenced for planes and multipliers, so none may be null, although
  // forEachBand itself would tolerate it.
  forEachBand(blocksNotNeeded(scale), {a, b, c, d}, [&](int i, uint32_t w, uint32_t h, uint32_t pitch) {
    kvkernels::mmxTemporalStep3(plane(a, i), plane(b, i), plane(c, i), plane(d, i), w, h, pitch, multiplier(a, i),
                                multiplier(b, i), multiplier(c, i), multiplier(d, i));
  });
}

void MMXDecoder_zest::temporalHaarInverseScaled2(MMXDecoder_zest* a, MMXDecoder_zest* b, int32_t scale) {
  // The multiplier comes from `a` alone; the quantiser pairs of `b` are not consulted.
  forEachBand(blocksNotNeeded(scale), {a, b}, [&](int i, uint32_t w, uint32_t h, uint32_t pitch) {
    kvkernels::mmxTemporalStep5(plane(a, i), plane(b, i), w, h, pitch, multiplier(a, i));
  });
}

void MMXDecoder_zest::temporalHaarInverseScaled4(MMXDecoder_zest* a, MMXDecoder_zest* b, MMXDecoder_zest* c,
                                                 MMXDecoder_zest* d, int32_t scale) {
  forEachBand(blocksNotNeeded(scale), {a, b, c, d}, [&](int i, uint32_t w, uint32_t h, uint32_t pitch) {
    kvkernels::mmxTemporalStep4(plane(a, i), plane(b, i), plane(c, i), plane(d, i), w, h, pitch, multiplier(a, i));
  });
}

void MMXDecoder_zest::temporalHaarInverse2(MMXDecoder_zest* a, MMXDecoder_zest* b) {
  // No scale is passed in: the bands to leave out come from the skip list of `a`, and the kernel
  // gets no multiplier.
  forEachBand(a->getSkipList(), {a, b}, [&](int i, uint32_t w, uint32_t h, uint32_t pitch) {
    kvkernels::mmxTemporalStep6(plane(a, i), plane(b, i), w, h, pitch);
  });
}

void MMXDecoder_zest::temporalHaarInverse4(MMXDecoder_zest* a, MMXDecoder_zest* b, MMXDecoder_zest* c,
                                           MMXDecoder_zest* d) {
  forEachBand(a->getSkipList(), {a, b, c, d}, [&](int i, uint32_t w, uint32_t h, uint32_t pitch) {
    // At most one of `c` and `d` may be null. The test comes before any plane lookup on them, and
    // the three-picture kernel then runs on those present.
    if (c == nullptr)
      kvkernels::mmxTemporalStep9(plane(a, i), plane(b, i), plane(d, i), w, h, pitch);
    else if (d == nullptr)
      kvkernels::mmxTemporalStep8(plane(a, i), plane(b, i), plane(c, i), w, h, pitch);
    else
      kvkernels::mmxTemporalStep7(plane(a, i), plane(b, i), plane(c, i), plane(d, i), w, h, pitch);
  });
}

void MMXDecoder_zest::temporalScaleBands(MMXDecoder_zest* a) {
  forEachBand(blocksNotNeeded(a->getScale()), {a}, [&](int i, uint32_t w, uint32_t h, uint32_t pitch) {
    kvkernels::mmxTemporalStep1(plane(a, i), w, h, pitch, multiplier(a, i));
  });
}
