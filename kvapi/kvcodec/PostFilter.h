// PostFilter.h - motion-adaptive temporal smoothing of a decoder's 16-bit coefficient bands.
//
// For every decoded picture the luma low-pass band of the detection scale D is compared with its
// history of the same field parity; where nothing changed, each coefficient of the bands of scales
// F to D becomes the recursive average (3 h + v + 2) >> 2 of its history h and its new value v, and
// the history takes the result; where something changed the coefficient stays as decoded. The
// settings come from PostFilterSettings. The band table borrows the decoder's storage (entry
// 20 c + 4 s + b: component c, scale s, band b; band 0 the scale's low-pass quarter, bands 1 to 3
// its HL, LH and HH bands), filled for the scales from 4 down to the output scale; each parity has
// its own history planes for the scales F to D, zero when built, and one motion mask byte per
// sample of the luma band 0 of scale D (0 static, 0xFF changed).
//
// Thread safety: none; the owning decoder calls it from its decoding thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "kvapi/KVKBase/Plane.h"
#include "kvapi/kvcodec/PostFilterSettings.h"

class PostFilter {
 public:
  // Where the decoder keeps one band: sample (0, 0), pitch in samples, size. A null origin: no
  // such band. The storage has the coefficient planes' borders (4 rows, at least 4 samples).
  struct BandStorage {
    int16_t* origin = nullptr;
    int32_t pitch = 0;
    int32_t width = 0;
    int32_t height = 0;
  };
  using BandSource = std::function<BandStorage(int component, int scale, int band)>;

  // `context` and `traced` name the owning decoder in log lines; both must outlive the filter.
  PostFilter(const char* context, const JTraceableObject* traced);
  ~PostFilter();
  PostFilter(const PostFilter&) = delete;
  PostFilter& operator=(const PostFilter&) = delete;

  // Reads the settings and, when the filter is to run, builds the band table from `bands`, the
  // histories and the mask. No registry error leaves it.
  void create(uint32_t decoderFlags, int outputScale, int simdLevel, const BandSource& bands);
  // Filters the bands of `scale` in place for a frame of type word `frameType` (bit 24: parity).
  // At the detection scale it first runs the periodic re-reading. Scales outside F..D are left.
  void apply(int scale, uint32_t frameType);
  // The two steps of apply for one band.
  void detectMotion(int scale, int band, int parity);
  void smoothBand(int scale, int band, int parity);
  // Deletes the histories, the band table and the mask; the filter is off afterwards.
  void release();

  const PostFilterSettings& settings() const { return loadedSettings; }

 private:
  static int Index(int component, int scale, int band) { return 20 * component + 4 * scale + band; }
  Plane* bandAt(int component, int scale, int band) const;
  Plane* historyAt(int parity, int component, int scale, int band) const;

  PostFilterSettings loadedSettings;
  std::vector<std::unique_ptr<Plane>> bandTable;
  std::vector<std::unique_ptr<Plane>> histories[2];
  std::vector<uint8_t> mask;
  int32_t maskPitch = 0;
};
