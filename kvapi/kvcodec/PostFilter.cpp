// PostFilter.cpp - building the band and history tables, and the per-scale detection and smoothing.
#include "kvapi/kvcodec/PostFilter.h"

#include "kvapi/kvcodec/kernels/PostFilterKernels.h"

namespace {

constexpr uint32_t kSampleFormat = 16;  // 2-byte samples
constexpr int kScales = 5;
constexpr int kBandsPerScale = 4;

int16_t* Samples(const Plane& plane) { return reinterpret_cast<int16_t*>(plane.getData()); }
// Plane counts its pitch in bytes, the kernels in 2-byte samples.
int32_t PitchInSamples(const Plane& plane) { return static_cast<int32_t>(plane.getPitch() / 2); }

}  // namespace

PostFilter::PostFilter(const char* context, const JTraceableObject* traced) : loadedSettings(context, traced) {}

PostFilter::~PostFilter() { release(); }

// Returns null for an empty slot and, through the size check, for any index while the table is
// empty, so callers need only test the pointer.
Plane* PostFilter::bandAt(int component, int scale, int band) const {
  const size_t i = static_cast<size_t>(Index(component, scale, band));
  return i < bandTable.size() ? bandTable[i].get() : nullptr;
}

Plane* PostFilter::historyAt(int parity, int component, int scale, int band) const {
  const size_t i = static_cast<size_t>(Index(component, scale, band));
  return i < histories[parity].size() ? histories[parity][i].get() : nullptr;
}

void PostFilter::create(uint32_t decoderFlags, int outputScale, int simdLevel, const BandSource& bands) {
  // Releasing first means that settings which decline leave empty tables, and apply then returns
  // at once.
  release();
  if (!loadedSettings.create(decoderFlags, outputScale, simdLevel)) return;
  const int components = loadedSettings.chroma ? 3 : 1;
  // 20 is 5 scales times 4 bands, so 60 slots with chroma. Slots of scales finer than the output
  // scale stay null.
  bandTable.resize(static_cast<size_t>(20 * components));
  for (int c = 0; c < components; ++c)
    for (int s = kScales - 1; s >= outputScale; --s)
      for (int b = 0; b < kBandsPerScale; ++b) {
        const BandStorage storage = bands(c, s, b);
        // Some combinations have no band, such as bands 0, 2 and 3 of scale 0; their slots stay
        // null.
        if (storage.origin == nullptr) continue;
        // The pitch arrives in samples and is doubled to bytes: 360 becomes 720, which
        // PitchInSamples halves again.
        bandTable[Index(c, s, b)] = std::make_unique<Plane>(
            kSampleFormat, reinterpret_cast<uint8_t*>(storage.origin), static_cast<uint32_t>(storage.width),
            static_cast<uint32_t>(storage.height), static_cast<uint32_t>(2 * storage.pitch), false);
      }
  // Each parity has its own history, laid out like the band table but filled only between the
  // filtering and detection scales.
  for (auto& history : histories) {
    history.resize(bandTable.size());
    for (int c = 0; c < components; ++c)
      for (int s = loadedSettings.detectionScale; s >= loadedSettings.filteringScale; --s)
        for (int b = 0; b < kBandsPerScale; ++b)
          if (const Plane* band = bandAt(c, s, b))
            history[Index(c, s, b)].reset(Plane::allocConstruct(kSampleFormat, band->getWidth(), band->getHeight(), 0));
  }
  // The mask has one entry per sample of the luma low-pass band, row padding included. Without
  // that band it stays empty, which turns smoothBand off.
  if (const Plane* detection = bandAt(0, loadedSettings.detectionScale, 0)) {
    maskPitch = PitchInSamples(*detection);
    mask.assign(static_cast<size_t>(maskPitch) * detection->getHeight(), 0);
  }
}

void PostFilter::release() {
  for (auto& history : histories) history.clear();
  bandTable.clear();
  mask.clear();
  maskPitch = 0;
}

void PostFilter::apply(int scale, uint32_t frameType) {
  if (bandTable.empty() || scale < loadedSettings.filteringScale || scale > loadedSettings.detectionScale) return;
  const bool detectionScale = scale == loadedSettings.detectionScale;
  // Settings are reloaded only at the detection scale, the coarsest one filtered. Reconstruction
  // runs from coarse to fine, so the finer scales of a picture keep the same settings. The reload
  // must precede the level test, or a level of 0 could never be left.
  if (detectionScale) loadedSettings.reload();
  if (loadedSettings.level == 0) return;
  // Bit 24 tells the fields apart: 0x40000000 gives 0 and 0x41000000 gives 1.
  const int parity = static_cast<int>((frameType >> 24) & 1);
  // Below the detection scale band 0 is left out, as it was rebuilt from bands of the coarser
  // scale that have already been through the filter.
  for (int b = detectionScale ? 0 : 1; b < kBandsPerScale; ++b) {
    // Detection has to come before smoothing, which reads the mask it writes.
    detectMotion(scale, b, parity);
    if (b != 0 || loadedSettings.smoothsLowPass()) smoothBand(scale, b, parity);
  }
}

void PostFilter::detectMotion(int scale, int band, int parity) {
  // Only the luma low-pass band of the detection scale makes the mask; all other bands and the
  // chroma components reuse it.
  if (scale != loadedSettings.detectionScale || band != 0) return;
  const Plane* current = bandAt(0, scale, 0);
  const Plane* history = historyAt(parity, 0, scale, 0);
  if (current == nullptr || history == nullptr) return;
  kvkernels::computeMotionMask(Samples(*current), PitchInSamples(*current), Samples(*history), PitchInSamples(*history),
                               mask.data(), maskPitch, static_cast<int>(current->getWidth()),
                               static_cast<int>(current->getHeight()), loadedSettings.sensitivity);
}

void PostFilter::smoothBand(int scale, int band, int parity) {
  if (mask.empty()) return;
  // Distance from the mask's scale to the band's: detection at scale 3 and a band at scale 1 give
  // 2.
  const int shift = loadedSettings.detectionScale - scale;
  const int components = loadedSettings.chroma ? 3 : 1;
  for (int c = 0; c < components; ++c) {
    const Plane* values = bandAt(c, scale, band);
    const Plane* history = historyAt(parity, c, scale, band);
    // Leaves the whole call, so a band missing in luma is not smoothed in chroma either.
    if (values == nullptr || history == nullptr) return;
    kvkernels::smoothBandSamples(Samples(*values), PitchInSamples(*values), Samples(*history), PitchInSamples(*history),
                                 mask.data(), maskPitch, static_cast<int>(values->getWidth()),
                                 static_cast<int>(values->getHeight()), shift, c == 0 ? 1 : 2,
                                 loadedSettings.keptValue());
  }
}
