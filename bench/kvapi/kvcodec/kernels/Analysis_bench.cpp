// Analysis_bench.cpp - the encoder's main-road analysis kernels, per SIMD twin.
//
// Cases (a 720 x 576 picture coded as 720 x 288 fields, BGR frame buffer):
//   Analysis/A01/<twin>  scale-0 colour first stage: frame buffer to the nine bands
//   Analysis/A21/<twin>  scale-1 colour first stage on the 360 x 288 reduced picture
//   Analysis/A31/<twin>  level step on the 180 x 288 luma low band (quantised C)
//   Analysis/A33/<twin>  vertical step on the 180 x 288 luma high band (quantised L, H)
// Each reports pixels per second (items: picture pixels, or source samples for 31 and 33) and two
// ratios measured in the same run: x_memcpy, the kernel's time over a memcpy of its output bytes,
// and x_reference, its time over the scalar twin's.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "kvapi/kvcodec/kernels/AnalysisFused.h"
#include "kvapi/kvcodec/kernels/AnalysisOps_test_hooks.h"
#include "kvapi/kvcodec/kernels/AnalysisOps_twins.h"
#include "kvapi/kvcodec/kernels/AnalysisPlaneSteps.h"
#include "kvapi/kvcodec/kernels/AnalysisReduced.h"
#include "kvapi/kvcodec/kernels/KernelConventions.h"

namespace kvkernels {
namespace {

struct Plane {
  Plane(uint32_t w, uint32_t h) : width(w), pitch(PlanePitch(w)), memory(PlaneSamples(pitch, h), 3) {}
  int16_t* margin() { return memory.data(); }
  uint32_t width, pitch;
  std::vector<int16_t> memory;
};

std::vector<uint8_t> RandomBytes(size_t n) {
  std::mt19937 rng(11);
  std::vector<uint8_t> v(n);
  for (auto& b : v) b = static_cast<uint8_t>(rng());
  return v;
}

struct Case {
  std::string name;
  std::function<void()> run;
  size_t outputBytes;
  size_t items;
};

// One kernel's inputs and outputs, kept alive for the whole run.
struct Workload {
  Workload() : fb(RandomBytes(size_t{720} * 288 * 4)), small(RandomBytes(size_t{360} * 288 * 4)) {
    for (uint32_t w : {180u, 180u, 360u, 90u, 90u, 180u, 90u, 90u, 180u}) fused.emplace_back(w, 288);
    for (uint32_t w : {180u, 180u, 90u, 90u, 90u, 90u}) reduced.emplace_back(w, 288);
    for (uint32_t w : {90u, 90u, 180u}) level.emplace_back(w, 144);
    for (uint32_t w : {180u, 180u}) vertical.emplace_back(w, 144);
  }
  std::vector<Case> Cases() {
    auto& f = fused;
    auto& r = reduced;
    return {
        {"A01",
         [&] {
           mmxAnalysisA01(f[0].margin(), f[0].pitch, f[1].margin(), f[1].pitch, f[2].margin(), f[2].pitch,
                          f[3].margin(), f[3].pitch, f[4].margin(), f[4].pitch, f[5].margin(), f[5].pitch,
                          f[6].margin(), f[6].pitch, f[7].margin(), f[7].pitch, f[8].margin(), f[8].pitch, 720, 288,
                          fb.data(), 720, 4000, 5000, 6000, 0, 720, 0, 288);
         },
         size_t{720 + 360 + 360} * 288 * 2, size_t{720} * 288},
        {"A21",
         [&] {
           mmxAnalysisA21(r[0].margin(), r[0].pitch, r[1].margin(), r[1].pitch, r[2].margin(), r[2].pitch,
                          r[3].margin(), r[3].pitch, r[4].margin(), r[4].pitch, r[5].margin(), r[5].pitch, 360, 288,
                          small.data(), 360, 0, 360, 0, 288);
         },
         size_t{360 + 180 + 180} * 288 * 2, size_t{360} * 288},
        {"A31",
         [&] {
           mmxAnalysisA31(level[0].margin(), level[0].pitch, level[1].margin(), level[1].pitch, level[2].margin(),
                          level[2].pitch, 180, 288, source.margin(), source.pitch, 5000);
         },
         size_t{180} * 288 * 2, size_t{180} * 288},
        {"A33",
         [&] {
           mmxAnalysisA33(vertical[0].margin(), vertical[0].pitch, 180, 288, vertical[1].margin(), vertical[1].pitch,
                          source.margin(), source.pitch, 5000, 6000);
         },
         size_t{180} * 288 * 2, size_t{180} * 288},
    };
  }
  std::vector<uint8_t> fb, small;
  std::vector<Plane> fused, reduced, level, vertical;
  Plane source{180, 288};
};

// Seconds per call of `fn`, over at least 20 ms.
double SecondsPerCall(const std::function<void()>& fn) {
  using Clock = std::chrono::steady_clock;
  fn();
  int calls = 0;
  const auto start = Clock::now();
  std::chrono::duration<double> elapsed{};
  do {
    fn();
    ++calls;
    elapsed = Clock::now() - start;
  } while (elapsed.count() < 0.02);
  return elapsed.count() / calls;
}

void BM_Analysis(benchmark::State& state, const Case& c, const AnalysisOps* twin) {
  std::vector<uint8_t> from(c.outputBytes, 1), to(c.outputBytes);
  const double memcpyTime = SecondsPerCall([&] {
    std::memcpy(to.data(), from.data(), from.size());
    benchmark::DoNotOptimize(to.data());
  });
  SetAnalysisOpsForTest(&kAnalysisOpsScalar);
  const double referenceTime = SecondsPerCall(c.run);
  SetAnalysisOpsForTest(twin);
  for (auto _ : state) {
    c.run();
    benchmark::ClobberMemory();
  }
  const double kernelTime = SecondsPerCall(c.run);
  SetAnalysisOpsForTest(nullptr);
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(c.items));
  state.counters["x_memcpy"] = kernelTime / memcpyTime;
  state.counters["x_reference"] = kernelTime / referenceTime;
}

const bool kRegistered = [] {
  static Workload workload;
  for (const Case& c : workload.Cases())
    for (const AnalysisOpsTwin& twin : kAnalysisOpsTwins)
      if (kernelIsaAllowed(twin.isa))
        benchmark::RegisterBenchmark(("Analysis/" + c.name + "/" + twin.name).c_str(), BM_Analysis, c, twin.fn)
            ->Unit(benchmark::kMicrosecond);
  return true;
}();

}  // namespace
}  // namespace kvkernels
