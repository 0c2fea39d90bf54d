// SynthesisPlanes.h - planes and frame buffers for the synthesis tests.
//
// A SynPlane is a coefficient plane of the kernels' layout whose margin origin lies 56 bytes after
// a 64-byte boundary, as the decoder places it, with spare samples after the last margin row.
#pragma once

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "kvapi/kvcodec/kernels/KernelConventions.h"

namespace kvkernels {

class SynPlane {
 public:
  // A plane of nominal size w x h; `pitchWidth` chooses the pitch (PlanePitch(pitchWidth)).
  SynPlane(int w, int h, int pitchWidth = -1)
      : width(w),
        height(h),
        rowPitch(PlanePitch(static_cast<uint32_t>(pitchWidth < 0 ? w : pitchWidth))),
        storage(PlaneSamples(rowPitch, static_cast<uint32_t>(h)) + 128) {
    const auto address = reinterpret_cast<uintptr_t>(storage.data());
    offset = ((56 - address % 64) + 64) % 64 / 2;
  }

  int16_t* base() { return storage.data() + offset; }
  uint32_t pitch() const { return rowPitch; }
  int w() const { return width; }
  int h() const { return height; }
  // Nominal sample (x, y); margins are reached with negative or large coordinates.
  int16_t& at(int x, int y) { return base()[NominalOffset(rowPitch, x, y)]; }

  void Fill(int16_t v) {
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) at(x, y) = v;
  }
  // Every sample from the margin origin on, margins and spare samples included, random in
  // [lo, hi].
  void Randomise(uint32_t seed, int lo, int hi) {
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> dist(lo, hi);
    for (size_t i = 0; i < size(); ++i) base()[i] = static_cast<int16_t>(dist(rng));
  }
  // Nominal samples random in [lo, hi]; margins keep their contents.
  void RandomiseNominal(uint32_t seed, int lo, int hi) {
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> dist(lo, hi);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) at(x, y) = static_cast<int16_t>(dist(rng));
  }
  // The whole allocation from the margin origin on, for comparisons margins included.
  std::vector<int16_t> Snapshot() const {
    const auto from = storage.begin() + static_cast<ptrdiff_t>(offset);
    return std::vector<int16_t>(from, from + static_cast<ptrdiff_t>(size()));
  }
  // Samples from the margin origin: the plane with its margins and 64 spare samples.
  size_t size() const { return PlaneSamples(rowPitch, static_cast<uint32_t>(height)) + 64; }
  // Byte r, c of an 8-bit chroma plane in this plane's memory.
  int8_t& chroma(int c, int r) {
    return reinterpret_cast<int8_t*>(base())[(static_cast<ptrdiff_t>(r) + 2) * 2 * rowPitch + 8 + c];
  }

 private:
  int width, height;
  uint32_t rowPitch;
  std::vector<int16_t> storage;
  size_t offset = 0;
};

// The four bands of one two-dimensional level whose output is w x h, with the decoder's pitches
// (LH with LL's, HH with HL's).
struct SynLevel {
  SynLevel(int w, int h)
      : ll((w + 1) / 2, (h + 1) / 2),
        lh((w + 1) / 2, h / 2, (w + 1) / 2),
        hl(w / 2, (h + 1) / 2),
        hh(w / 2, h / 2, w / 2),
        w(w),
        h(h) {}
  SynPlane ll, lh, hl, hh;
  int w, h;
};

// A frame buffer of `rows` rows of `rowBytes` bytes filled with `fill`.
struct SynFrame {
  SynFrame(size_t rowBytes, int rows, uint8_t fill = 0xA5)
      : rowBytes(rowBytes), bytes(rowBytes * static_cast<size_t>(rows), fill) {}
  uint8_t* row(int r) { return bytes.data() + rowBytes * static_cast<size_t>(r); }
  size_t rowBytes;
  std::vector<uint8_t> bytes;
};

}  // namespace kvkernels

// The eight band arguments of a member.
#define SYN_BANDS(level)                                                                                               \
  (level).ll.base(), (level).ll.pitch(), (level).lh.base(), (level).lh.pitch(), (level).hl.base(), (level).hl.pitch(), \
      (level).hh.base(), (level).hh.pitch()
