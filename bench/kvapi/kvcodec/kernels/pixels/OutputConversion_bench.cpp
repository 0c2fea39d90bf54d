// OutputConversion_bench.cpp - output conversion and the planar comb filter, per SIMD twin.
//
// Cases (a 720 x 288 field of random samples):
//   OutputConversion/<member>/<twin>  rows of the member over the field: RGB, BGR24, YUY2 colour
//                                     and Grey8
//   DeinterlaceBlend/<twin>           the planar comb filter's row steps over a woven 720 x 576
//                                     picture with its chroma (measure of line 1, then every
//                                     decided line)
// Each reports pixels per second and two ratios measured in the same run: x_memcpy, the case's
// time over a memcpy of its output bytes, and x_reference, its time over the reference twin's.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "bench/kvapi/kvcodec/kernels/SecondsPerCall.h"
#include "kvapi/kvcodec/kernels/pixels/DeinterlaceBlend_twins.h"
#include "kvapi/kvcodec/kernels/pixels/OutputConversion_twins.h"

namespace kvkernels {
namespace {

constexpr int kWidth = 720, kHeight = 288;

using kvbench::SecondsPerCall;

// Times `run(twin)` in the benchmark loop after timing the reference and a memcpy of `bytes`.
template <class Ops>
void Measure(benchmark::State& state, const Ops* twin, const Ops* reference, size_t bytes, int64_t pixels,
             const std::function<void(const Ops&)>& run) {
  const double ref = SecondsPerCall([&] { run(*reference); });
  std::vector<uint8_t> from(bytes, 1), to(bytes);
  const double copy = SecondsPerCall([&] {
    std::memcpy(to.data(), from.data(), bytes);
    benchmark::DoNotOptimize(to.data());
  });
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) run(*twin);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() /
                         static_cast<double>(state.iterations());
  state.SetItemsProcessed(state.iterations() * pixels);
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes));
  state.counters["x_memcpy"] = seconds / copy;
  state.counters["x_reference"] = seconds / ref;
}

struct Field {
  Field() : luma(kWidth * kHeight), cb(kWidth / 2 * kHeight), cr(kWidth / 2 * kHeight), out(kWidth * kHeight * 4) {
    std::mt19937 rng(7);
    for (auto* plane : {&luma, &cb, &cr})
      for (auto& s : *plane) s = static_cast<int16_t>(static_cast<int>(rng() % 4000) - 2000);
  }
  std::vector<int16_t> luma, cb, cr;
  std::vector<uint8_t> out;
};

Field& TheField() {
  static Field field;
  return field;
}

struct Member {
  const char* name;
  int bytesPerPixel;
  std::function<void(const OutputConversionRows&, Field&)> run;
};

void ColourRows(ColourRowFn fn, Field& f, int bytesPerPixel) {
  for (int r = 0; r < kHeight; ++r)
    fn(&f.luma[r * kWidth], &f.cb[r * kWidth / 2], &f.cr[r * kWidth / 2], &f.out[r * kWidth * bytesPerPixel],
       kWidth / 2);
  benchmark::DoNotOptimize(f.out.data());
}

const Member kMembers[] = {{"RGB", 4, [](const OutputConversionRows& o, Field& f) { ColourRows(o.rgb, f, 4); }},
                           {"BGR24", 3, [](const OutputConversionRows& o, Field& f) { ColourRows(o.bgr24, f, 3); }},
                           {"YUY2", 2, [](const OutputConversionRows& o, Field& f) { ColourRows(o.yuy2, f, 2); }},
                           {"Grey8", 1, [](const OutputConversionRows& o, Field& f) {
                              for (int r = 0; r < kHeight; ++r)
                                o.grey8(&f.luma[r * kWidth], &f.out[r * kWidth], kWidth);
                              benchmark::DoNotOptimize(f.out.data());
                            }}};

void BM_OutputConversion(benchmark::State& state, const Member* member, const OutputConversionRows* twin) {
  Field& f = TheField();
  Measure<OutputConversionRows>(state, twin, &kOutputConversionScalar, size_t{kWidth} * kHeight * member->bytesPerPixel,
                                int64_t{kWidth} * kHeight, [&](const OutputConversionRows& o) { member->run(o, f); });
}

// A woven 720 x 576 picture with noise; passes after the first blend what the first left combed,
// which costs the twins the same work.
struct Woven {
  static constexpr int kLines = 2 * kHeight, kPitch = 768;
  Woven() : picture(kPitch * kLines * 2), work(kPitch) {
    std::mt19937 rng(9);
    for (int y = 0; y < kLines * 2; ++y)
      for (int x = 0; x < kPitch; ++x)
        picture[y * kPitch + x] = static_cast<uint8_t>((y % 2 ? 90 : 150) + (x / 40 % 2 ? 40 : 0) + rng() % 9);
  }
  std::vector<uint8_t> picture;
  std::vector<int16_t> work;
};

void BM_DeinterlaceBlend(benchmark::State& state, const DeinterlaceOps* twin) {
  static Woven w;
  const CombParams params = {2500, 729};
  auto run = [&](const DeinterlaceOps& ops) {
    uint8_t* luma = w.picture.data();
    uint8_t* chroma = luma + Woven::kPitch * Woven::kLines;  // chroma rows below the luma rows
    auto row = [](uint8_t* base, int y) { return base + y * Woven::kPitch; };
    ops.measure(row(luma, 0), row(luma, 1), row(luma, 2), w.work.data(), kWidth, 1, params.k);
    for (int y = 2; y + 2 < Woven::kLines; y += 2) {
      const int cr = kWidth / 2;  // Cb in the left half of the chroma rows, Cr in the right
      const PlanarLine rows = {row(luma, y - 1),    row(luma, y),           row(luma, y + 1),   row(luma, y + 2),
                               row(chroma, y - 1),  row(chroma, y),         row(chroma, y + 1), row(chroma, y - 1) + cr,
                               row(chroma, y) + cr, row(chroma, y + 1) + cr};
      ops.planarLine(rows, w.work.data(), kWidth, params);
    }
    benchmark::DoNotOptimize(w.picture.data());
  };
  Measure<DeinterlaceOps>(state, twin, &kDeinterlaceScalar, w.picture.size(), int64_t{kWidth} * Woven::kLines, run);
}

const bool kRegistered = [] {
  for (const Member& m : kMembers)
    for (const auto& twin : kOutputConversionTwins)
      if (kernelIsaAllowed(twin.isa))
        benchmark::RegisterBenchmark((std::string("OutputConversion/") + m.name + "/" + twin.name).c_str(),
                                     BM_OutputConversion, &m, twin.fn)
            ->Unit(benchmark::kMicrosecond);
  for (const auto& twin : kDeinterlaceTwins)
    if (kernelIsaAllowed(twin.isa))
      benchmark::RegisterBenchmark((std::string("DeinterlaceBlend/") + twin.name).c_str(), BM_DeinterlaceBlend, twin.fn)
          ->Unit(benchmark::kMicrosecond);
  return true;
}();

}  // namespace
}  // namespace kvkernels
