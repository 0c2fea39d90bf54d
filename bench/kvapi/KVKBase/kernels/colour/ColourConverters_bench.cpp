// Colour conversion benchmarks on the display's main road, a 720 x 576 picture into 32-bit
// blue, green, red, 0 (pitch 2880), one entry per available twin:
//   YCbCrToRgb32        packed YCbCr 4:2:2 (pitch 1440) through mmxYCbCrToRgb32's twins
//   YCbCrPlanarToRgb32  the decoder's planes Y (pitch 768), Cb and Cr (pitch 384) through
//                       mmxYCbCrPlanarToRgb32's twins
// Counters, each time the best of timed batches that take turns between the twin, memcpy and the
// library, so that a change of machine load during the run does not show as a ratio:
//   Mpixel/s   megapixels converted per second
//   vs_memcpy  the twin's time over the time of memcpy of the output bytes
//   vs_libyuv  the twin's time over the nearest library conversion (YUY2ToARGB, I422ToARGB),
//              present when the build found the library
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "kvapi/KVKBase/kernels/colour/YCbCrToRgb_twins.h"

#ifdef KV_BENCH_LIBYUV
#include <libyuv/convert_argb.h>
#endif

namespace {

constexpr uint32_t kWidth = 720, kHeight = 576;
constexpr int32_t kPackedPitch = 2 * kWidth, kYPitch = 768, kChromaPitch = 384, kOutPitch = 4 * kWidth;
constexpr int64_t kPixels = int64_t{kWidth} * kHeight;

struct Pictures {
  Pictures()
      : packed(kPackedPitch * kHeight),
        y(kYPitch * kHeight),
        cb(kChromaPitch * kHeight),
        cr(kChromaPitch * kHeight),
        out(kOutPitch * kHeight),
        copy(kOutPitch * kHeight) {
    uint32_t seed = 4242;
    for (auto* v : {&packed, &y, &cb, &cr})
      for (auto& b : *v) b = static_cast<uint8_t>((seed = seed * 1103515245 + 12345) >> 16);
  }
  std::vector<uint8_t> packed, y, cb, cr, out, copy;
};

Pictures& pictures() {
  static Pictures instance;
  return instance;
}

using Run = std::function<void(Pictures&)>;

// Seconds per call of each of `runs`, the best of batches timed in turns.
std::vector<double> secondsPerCall(const std::vector<Run>& runs) {
  Pictures& p = pictures();
  for (const Run& run : runs) run(p);
  std::vector<double> best(runs.size(), 1e9);
  for (int batch = 0; batch < 15; ++batch)
    for (size_t i = 0; i < runs.size(); ++i) {
      const auto start = std::chrono::steady_clock::now();
      for (int call = 0; call < 10; ++call) runs[i](p);
      best[i] = std::min(best[i], std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / 10);
    }
  return best;
}

void bmConvert(benchmark::State& state, const Run& run, const Run& library) {
  Pictures& p = pictures();
  for (auto _ : state) {
    run(p);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kPixels);
  const Run copy = [](Pictures& q) {
    std::memcpy(q.copy.data(), q.out.data(), q.out.size());
    benchmark::DoNotOptimize(q.copy.data());
  };
  std::vector<Run> runs{run, copy};
  if (library) runs.push_back(library);
  const std::vector<double> seconds = secondsPerCall(runs);
  state.counters["Mpixel/s"] = kPixels / seconds[0] / 1e6;
  state.counters["vs_memcpy"] = seconds[0] / seconds[1];
  if (library) state.counters["vs_libyuv"] = seconds[0] / seconds[2];
}

void packed(YCbCrToRgbFn fn, Pictures& p) {
  fn({p.packed.data(), nullptr, nullptr, kPackedPitch, 0, true}, p.out.data(), kOutPitch, kWidth, kHeight,
     RgbLayout::kBgr0);
}

void planar(YCbCrToRgbFn fn, Pictures& p) {
  fn({p.y.data(), p.cb.data(), p.cr.data(), kYPitch, kChromaPitch, false}, p.out.data(), kOutPitch, kWidth, kHeight,
     RgbLayout::kBgr0);
}

#ifdef KV_BENCH_LIBYUV
const Run kLibraryPacked = [](Pictures& p) {
  libyuv::YUY2ToARGB(p.packed.data(), kPackedPitch, p.out.data(), kOutPitch, kWidth, kHeight);
};
const Run kLibraryPlanar = [](Pictures& p) {
  libyuv::I422ToARGB(p.y.data(), kYPitch, p.cb.data(), kChromaPitch, p.cr.data(), kChromaPitch, p.out.data(), kOutPitch,
                     kWidth, kHeight);
};
#else
const Run kLibraryPacked, kLibraryPlanar;
#endif

const bool kRegistered = [] {
  for (const auto& twin : kYCbCrToRgbTwins) {
    if (!kernelIsaAvailable(twin.isa)) continue;
    const YCbCrToRgbFn fn = twin.fn;
    benchmark::RegisterBenchmark((std::string("YCbCrToRgb32/") + twin.name).c_str(), bmConvert,
                                 Run([fn](Pictures& p) { packed(fn, p); }), kLibraryPacked);
    benchmark::RegisterBenchmark((std::string("YCbCrPlanarToRgb32/") + twin.name).c_str(), bmConvert,
                                 Run([fn](Pictures& p) { planar(fn, p); }), kLibraryPlanar);
  }
  return true;
}();

}  // namespace
