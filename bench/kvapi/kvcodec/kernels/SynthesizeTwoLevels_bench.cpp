// SynthesizeTwoLevels_bench.cpp - the scale-0 two-level synthesis of a 720 x 576 picture's fields.
//
// Cases, each with the portable member and its SSE2 form:
//   TwoLevels/YUY2/<form>     luma of a 720 x 288 field into a YUY2 frame with chroma planes
//   TwoLevels/Chroma8/<form>  one 360 x 288 chroma component into its 8-bit plane
//   TwoLevels/Grey8/<form>    luma of a 720 x 288 field into 8-bit grey
// Each reports output pixels per second and two ratios measured in the same run: x_memcpy, the
// case's time over a memcpy of its output bytes, and x_reference, its time over the portable
// member's.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "bench/kvapi/kvcodec/kernels/SecondsPerCall.h"
#include "kvapi/kvcodec/SynthesizeTwoLevels.h"
#include "kvapi/kvcodec/SynthesizeTwoLevels_sse2.h"

namespace {

constexpr int32_t kPitch = 384;  // samples per band row, a multiple of 8, room for the spares

// Bands of one component of an output w x h, random coefficients of a decoded picture's range.
struct Component {
  Component(int32_t w, int32_t h) : width(w), height(h), bands(5, std::vector<int16_t>(kPitch * (h + 1))) {
    std::mt19937 rng(static_cast<uint32_t>(w));
    for (size_t b = 0; b < bands.size(); ++b)
      for (auto& s : bands[b])
        s = static_cast<int16_t>(static_cast<int>(rng() % (b == 0 ? 4000 : 400)) - (b == 0 ? 2000 : 200));
  }
  int16_t* band(int b) { return bands[b].data(); }
  int32_t width, height;
  std::vector<std::vector<int16_t>> bands;  // LL, LH, HL, HH, level-1 high band
};

#define COMPONENT_BANDS(c) \
  (c).band(0), kPitch, (c).band(1), kPitch, (c).band(2), kPitch, (c).band(3), kPitch, (c).band(4), kPitch

struct Case {
  const char* name;
  int32_t width, height, bytesPerPixel;
  std::function<void(bool sse2)> run;
};

struct Buffers {
  Component luma{720, 288}, chroma{360, 288};
  std::vector<int8_t> cb = std::vector<int8_t>(2 * 384 * 288, 3), cr = std::vector<int8_t>(2 * 384 * 288, -9),
                      plane = std::vector<int8_t>(2 * 384 * 288);
  std::vector<uint8_t> frame = std::vector<uint8_t>(2 * 768 * 288 + 64);
  uint8_t* alignedFrame() {
    const auto address = reinterpret_cast<uintptr_t>(frame.data());
    return frame.data() + (64 - address % 64) % 64;
  }
};

Buffers& TheBuffers() {
  static Buffers buffers;
  return buffers;
}

const std::vector<Case>& Cases() {
  static const std::vector<Case> cases = {{"YUY2", 720, 288, 2,
                                           [](bool sse2) {
                                             Buffers& b = TheBuffers();
                                             (sse2 ? synthesizeTwoLevelsToYUY2Sse2 : synthesizeTwoLevelsToYUY2)(
                                                 COMPONENT_BANDS(b.luma), 720, 288, b.cb.data(), 384, b.cr.data(), 384,
                                                 b.alignedFrame(), 768);
                                           }},
                                          {"Chroma8", 360, 288, 1,
                                           [](bool sse2) {
                                             Buffers& b = TheBuffers();
                                             (sse2 ? synthesizeTwoLevelsToChroma8Sse2 : synthesizeTwoLevelsToChroma8)(
                                                 COMPONENT_BANDS(b.chroma), 360, 288, b.plane.data(), 384);
                                           }},
                                          {"Grey8", 720, 288, 1, [](bool sse2) {
                                             Buffers& b = TheBuffers();
                                             (sse2 ? synthesizeTwoLevelsToGrey8Sse2 : synthesizeTwoLevelsToGrey8)(
                                                 COMPONENT_BANDS(b.luma), b.alignedFrame(), 768, 720, 288);
                                           }}};
  return cases;
}

using kvbench::SecondsPerCall;

void BM_TwoLevels(benchmark::State& state, const Case* c, bool sse2) {
  const double reference = SecondsPerCall([c] { c->run(false); });
  const size_t bytes = static_cast<size_t>(c->width) * c->height * c->bytesPerPixel;
  std::vector<uint8_t> from(bytes, 1), to(bytes);
  const double copy = SecondsPerCall([&] {
    std::memcpy(to.data(), from.data(), bytes);
    benchmark::DoNotOptimize(to.data());
  });
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) c->run(sse2);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() /
                         static_cast<double>(state.iterations());
  state.SetItemsProcessed(state.iterations() * c->width * c->height);
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes));
  state.counters["x_memcpy"] = seconds / copy;
  state.counters["x_reference"] = seconds / reference;
}

const bool kRegistered = [] {
  for (const Case& c : Cases())
    for (bool sse2 : {true, false}) {
      if (sse2 && !__builtin_cpu_supports("sse2")) continue;
      benchmark::RegisterBenchmark((std::string("TwoLevels/") + c.name + (sse2 ? "/sse2" : "/portable")).c_str(),
                                   BM_TwoLevels, &c, sse2)
          ->Unit(benchmark::kMicrosecond);
    }
  return true;
}();

}  // namespace
