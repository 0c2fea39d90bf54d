// Lifting_sse2_bench.cpp - the 16-bit lane lifting of one level, as the decoder runs it at scale 0.
//
// Lifting/Level/<w>x<h>: synthesizeLevelSse2 of one level into a 16-bit plane at the sizes the
// decoder lifts at scale 0 (luma levels 5-3, chroma levels 5-3, the chroma level 2 inside the
// two-level forms, and 360x144), reporting output pixels per second and x_memcpy, its time over a
// memcpy of its output measured in the same run.
// (SynthesizeTwoLevels_bench.cpp measures the two-level forms.)
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "bench/kvapi/kvcodec/kernels/SecondsPerCall.h"
#include "kvapi/kvcodec/SynthesizeLevel_sse2.h"

namespace {

constexpr int32_t kPitch = 400;  // samples per band and output row: room for rounded-up widths

// Four bands (LL, LH, HL, HH) of random coefficients in a decoded range.
struct Bands {
  explicit Bands(int32_t rows) : planes(4, std::vector<int16_t>(static_cast<size_t>(kPitch) * (rows + 1))) {
    std::mt19937 rng(7);
    for (size_t b = 0; b < planes.size(); ++b)
      for (auto& s : planes[b])
        s = static_cast<int16_t>(static_cast<int>(rng() % (b == 0 ? 4000 : 400)) - (b == 0 ? 2000 : 200));
  }
  int16_t* at(int b) { return planes[b].data(); }
  std::vector<std::vector<int16_t>> planes;
};

using kvbench::SecondsPerCall;

void Report(benchmark::State& state, double seconds, int32_t pixels, size_t outputBytes) {
  std::vector<uint8_t> from(outputBytes, 1), to(outputBytes);
  const double copy = SecondsPerCall([&] {
    std::memcpy(to.data(), from.data(), outputBytes);
    benchmark::DoNotOptimize(to.data());
  });
  state.SetItemsProcessed(state.iterations() * pixels);
  state.counters["x_memcpy"] = seconds / static_cast<double>(state.iterations()) / copy;
}

template <class Run>
double Timed(benchmark::State& state, Run run) {
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) run();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_Level(benchmark::State& state, int32_t w, int32_t h) {
  Bands b(h / 2);
  std::vector<int16_t> out(static_cast<size_t>(kPitch) * h);
  const double seconds = Timed(state, [&] {
    synthesizeLevelSse2(b.at(0), kPitch, b.at(1), kPitch, b.at(2), kPitch, b.at(3), kPitch, out.data(), kPitch, w, h);
    benchmark::DoNotOptimize(out.data());
  });
  Report(state, seconds, w * h, 2 * static_cast<size_t>(w) * h);
}

const int kRegistered = [] {
  const std::pair<int, int> sizes[] = {{45, 18}, {90, 36}, {180, 72},  {23, 18},
                                       {45, 36}, {90, 72}, {180, 144}, {360, 144}};
  for (const auto& [w, h] : sizes)
    benchmark::RegisterBenchmark(("Lifting/Level/" + std::to_string(w) + "x" + std::to_string(h)).c_str(), BM_Level, w,
                                 h)
        ->Unit(benchmark::kMicrosecond);
  return 0;
}();

}  // namespace
