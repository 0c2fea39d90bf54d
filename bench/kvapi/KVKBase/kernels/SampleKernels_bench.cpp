// Sample kernel benchmarks over a 720 x 576 picture (plane pitch 768, 1536 for 16-bit and packed
// samples). One entry per available twin of each kernel:
//   SumDiff8, AddTwiceSigned8, AddSigned16To8   arithmetic on byte and 16-bit planes
//   BytesToFixed16, Fixed16ToBytes, AddFixed16ToBytes   fixed-point conversions
//   TemporalAverageRecip, TemporalAverageRecip16, RunningAverage, WeightedBlend8   averages
//   LowBytesOf16, YCbCrToPlanar, PlanarToYCbCr   byte interleaving
// Bytes processed are the bytes the kernel writes. Counters, measured in the same run:
//   vs_memcpy  the twin's time over the time of memcpy of those bytes
//   vs_scalar  the twin's time over the reference's time
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "kvapi/KVKBase/kernels/AddSigned_twins.h"
#include "kvapi/KVKBase/kernels/Fixed16_twins.h"
#include "kvapi/KVKBase/kernels/LowBytes16_twins.h"
#include "kvapi/KVKBase/kernels/RunningAverage_twins.h"
#include "kvapi/KVKBase/kernels/SumDiff_twins.h"
#include "kvapi/KVKBase/kernels/TemporalAverage_twins.h"
#include "kvapi/KVKBase/kernels/WeightedBlend8_twins.h"
#include "kvapi/KVKBase/kernels/colour/YCbCrToPlanar_twins.h"

namespace {

constexpr uint32_t kWidth = 720, kHeight = 576;
constexpr int32_t kPitch = 768, kWidePitch = 2 * kPitch;
constexpr int64_t kPixels = int64_t{kWidth} * kHeight;

// Five pictures of random bytes, each large enough for 16-bit samples; ages kept small.
struct Pictures {
  Pictures() {
    uint32_t seed = 12345;
    for (auto* p : {&a, &b, &c, &d, &e}) {
      p->resize(static_cast<size_t>(kWidePitch) * kHeight);
      for (auto& byte : *p) byte = static_cast<uint8_t>((seed = seed * 1103515245 + 12345) >> 16);
    }
    for (auto& age : d) age &= 3;
  }
  std::vector<uint8_t> a, b, c, d, e;
};

Pictures& pictures() {
  static Pictures instance;
  return instance;
}

template <typename T = uint8_t>
T* at(std::vector<uint8_t>& v) {
  return reinterpret_cast<T*>(v.data());
}

using Run = std::function<void(Pictures&)>;

// Seconds per call of `run`, the best of a few timed batches.
double secondsPerCall(const Run& run) {
  Pictures& p = pictures();
  run(p);
  double best = 1e9;
  for (int batch = 0; batch < 5; ++batch) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 10; ++i) run(p);
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / 10);
  }
  return best;
}

void bmKernel(benchmark::State& state, const Run& run, const Run& reference, int64_t outBytes) {
  Pictures& p = pictures();
  std::vector<uint8_t> copy(outBytes);
  const double memcpySeconds = secondsPerCall([&](Pictures& q) {
    std::memcpy(copy.data(), q.a.data(), outBytes);
    benchmark::DoNotOptimize(copy.data());
  });
  const double referenceSeconds = secondsPerCall(reference);
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    run(p);
    benchmark::ClobberMemory();
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / state.iterations();
  state.SetBytesProcessed(state.iterations() * outBytes);
  state.counters["vs_memcpy"] = seconds / memcpySeconds;
  state.counters["vs_scalar"] = seconds / referenceSeconds;
}

// Registers one entry per available twin; `call(fn, pictures)` runs the kernel once.
template <typename Fn, size_t N, typename Call>
void add(const char* name, int64_t outBytes, const KernelTwin<Fn> (&twins)[N], Call call) {
  const Fn referenceFn = twins[N - 1].fn;
  const Run reference = [=](Pictures& p) { call(referenceFn, p); };
  for (const auto& twin : twins) {
    if (!kernelIsaAvailable(twin.isa)) continue;
    const Fn fn = twin.fn;
    benchmark::RegisterBenchmark((std::string(name) + "/" + twin.name).c_str(), bmKernel,
                                 Run([=](Pictures& p) { call(fn, p); }), reference, outBytes);
  }
}

const bool kRegistered = [] {
  add("SumDiff8", 2 * kPixels, kSumDiff8Twins,
      [](SumDiffFn fn, Pictures& p) { fn(at(p.a), at(p.b), at(p.c), at(p.d), kPitch, kPitch, 0, kWidth, 0, kHeight); });
  add("AddTwiceSigned8", kPixels, kAddTwiceSigned8Twins, [](AddTwiceSigned8Fn fn, Pictures& p) {
    fn(at(p.a), kPitch, at(p.b), kPitch, at(p.c), kPitch, kWidth, kHeight);
  });
  add("AddSigned16To8", kPixels, kAddSigned16To8Twins, [](AddSigned16To8Fn fn, Pictures& p) {
    fn(at(p.a), kPitch, at<int16_t>(p.b), kWidePitch, at(p.c), kPitch, kWidth, kHeight);
  });
  add("BytesToFixed16", 2 * kPixels, kBytesToFixed16Twins,
      [](BytesToFixed16Fn fn, Pictures& p) { fn(at(p.a), kPitch, at<int16_t>(p.c), kWidePitch, kWidth, kHeight); });
  add("Fixed16ToBytes", kPixels, kFixed16ToBytesTwins,
      [](Fixed16ToBytesFn fn, Pictures& p) { fn(at<int16_t>(p.b), kWidePitch, at(p.c), kPitch, kWidth, kHeight); });
  add("AddFixed16ToBytes", kPixels, kAddFixed16ToBytesTwins, [](AddFixed16ToBytesFn fn, Pictures& p) {
    fn(at(p.a), kPitch, at<int16_t>(p.b), kWidePitch, at(p.c), kPitch, kWidth, kHeight);
  });
  add("TemporalAverageRecip", 2 * kPixels, kTemporalAverage8Twins, [](TemporalAverage8Fn fn, Pictures& p) {
    fn(kRecipWeights, at(p.a), at(p.c), at(p.b), at(p.d), kPitch, kPitch, kPitch, kPitch, kWidth, kHeight);
  });
  add("TemporalAverageRecip16", 5 * kPixels, kTemporalAverage16Twins, [](TemporalAverage16Fn fn, Pictures& p) {
    fn(kRecip16Weights, at<int16_t>(p.e), kWidePitch, at<int16_t>(p.c), kWidePitch, at(p.b), kPitch, at(p.d), kPitch,
       kWidth, kHeight, 40);
  });
  add("RunningAverage", 2 * kPixels, kRunningAverageTwins,
      [](RunningAverageFn fn, Pictures& p) { fn(at(p.a), kPitch, at(p.c), kPitch, at(p.d), kPitch, kWidth, kHeight); });
  add("WeightedBlend8", kPixels, kWeightedBlend8Twins,
      [](WeightedBlend8Fn fn, Pictures& p) { fn(at(p.c), kPitch, 10923, at(p.b), kPitch, 5461, kWidth, kHeight); });
  add("LowBytesOf16", kPixels, kLowBytesOf16Twins,
      [](LowBytesOf16Fn fn, Pictures& p) { fn(at<uint16_t>(p.a), kWidePitch, at(p.c), kPitch, kWidth, kHeight); });
  add("YCbCrToPlanar", 2 * kPixels, kSplitYCbCrTwins, [](SplitYCbCrFn fn, Pictures& p) {
    fn(at(p.a), kWidePitch, at(p.c), at(p.d), at(p.e), kPitch, kPitch / 2, kWidth / 2, kHeight);
  });
  add("PlanarToYCbCr", 2 * kPixels, kMergeYCbCrTwins, [](MergeYCbCrFn fn, Pictures& p) {
    fn(at(p.a), at(p.b), at(p.c), kPitch, kPitch / 2, at(p.e), kWidePitch, kWidth / 2, kHeight);
  });
  return true;
}();

}  // namespace
