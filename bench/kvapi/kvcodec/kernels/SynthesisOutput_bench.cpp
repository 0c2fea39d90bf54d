// SynthesisOutput_bench.cpp - the decoder's main-road synthesis members, per SIMD twin.
//
// Cases (a 720 x 576 picture decoded as 720 x 288 fields into a BGR frame buffer):
//   Synthesis/01/<twin>    luma level 2 of scale 0 (180 x 144 out), an intermediate level
//   Synthesis/16/<twin>    scale 0 chroma: the last two chroma levels into an 8-bit plane (360 x 288)
//   Synthesis/22/<twin>    scale 0 luma: the last two levels into 720 x 288 BGR pixels
//   Synthesis/Nt22/<twin>  the same, build B
//   Synthesis/02/<twin>    scale 1 chroma: the last chroma level into an 8-bit plane (180 x 288)
//   Synthesis/09/<twin>    scale 1 luma: the last level into 360 x 288 BGR pixels
//   Synthesis/Nt09/<twin>  the same, build B
// Each reports output pixels per second and two ratios measured in the same run: x_memcpy, the
// member's time over a memcpy of its output bytes, and x_reference, its time over the reference
// twin's.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bench/kvapi/kvcodec/kernels/SecondsPerCall.h"
#include "kvapi/KVKBase/kernels/common/KernelIsa.h"
#include "kvapi/kvcodec/kernels/SynthesisOps_test_hooks.h"
#include "kvapi/kvcodec/kernels/SynthesisOps_twins.h"
#include "kvapi/kvcodec/kernels/SynthesisOutput.h"
#include "tests/support/SynthesisPlanes.h"

namespace kvkernels {
namespace {

// One member's call on fixed random bands; the planes live as long as the case.
struct Case {
  const char* name;
  int outWidth, outHeight, bytesPerPixel;
  std::function<void()> run;
};

struct Inputs {
  Inputs(int w, int h, bool twoStage)
      : level(w, h),
        x(w, h),
        cb(2 * w, h),
        cr(2 * w, h),
        out(twoStage ? 2 * w + 8 : w, h),
        fb(static_cast<size_t>(2 * w) * 4 * 2, h) {
    level.ll.Randomise(1, -3000, 3000);
    level.lh.Randomise(2, -400, 400);
    level.hl.Randomise(3, -400, 400);
    level.hh.Randomise(4, -400, 400);
    x.Randomise(5, -400, 400);
    cb.Randomise(6, -20000, 20000);
    cr.Randomise(7, -20000, 20000);
  }
  SynLevel level;
  SynPlane x, cb, cr, out;
  SynFrame fb;
};

std::vector<Case> MakeCases() {
  std::vector<Case> cases;
  auto add = [&](const char* name, int w, int h, bool twoStage, int bpp, auto call) {
    auto in = std::make_shared<Inputs>(w, h, twoStage);
    cases.push_back({name, twoStage ? 2 * w : w, h, bpp, [in, call] { call(*in); }});
  };
  add("01", 180, 144, false, 2,
      [](Inputs& i) { mmxOutput01(SYN_BANDS(i.level), 180, 144, i.out.base(), i.out.pitch()); });
  add("16", 180, 288, true, 1,
      [](Inputs& i) { mmxOutput16(SYN_BANDS(i.level), i.x.base(), i.x.pitch(), 180, 288, i.x.base(), i.x.pitch()); });
  add("22", 360, 288, true, 4, [](Inputs& i) {
    mmxOutput22(SYN_BANDS(i.level), i.x.base(), i.x.pitch(), 360, 288, i.cb.base(), i.cb.pitch(), i.cr.base(),
                i.cr.pitch(), i.fb.bytes.data(), 720, 0, 288, 0, 720);
  });
  add("Nt22", 360, 288, true, 4, [](Inputs& i) {
    mmxOutputNt22(SYN_BANDS(i.level), i.x.base(), i.x.pitch(), 360, 288, i.cb.base(), i.cb.pitch(), i.cr.base(),
                  i.cr.pitch(), i.fb.bytes.data(), 720, 0, 288, 0, 720);
  });
  add("02", 180, 288, false, 1,
      [](Inputs& i) { mmxOutput02(SYN_BANDS(i.level), 180, 288, i.out.base(), i.out.pitch()); });
  add("09", 360, 288, false, 4, [](Inputs& i) {
    mmxOutput09(SYN_BANDS(i.level), 360, 288, i.cb.base(), i.cb.pitch(), i.cr.base(), i.cr.pitch(), i.fb.bytes.data(),
                360, 0, 288, 0, 360);
  });
  add("Nt09", 360, 288, false, 4, [](Inputs& i) {
    mmxOutputNt09(SYN_BANDS(i.level), 360, 288, i.cb.base(), i.cb.pitch(), i.cr.base(), i.cr.pitch(), i.fb.bytes.data(),
                  360, 0, 288, 0, 360);
  });
  return cases;
}

using kvbench::SecondsPerCall;

void BM_Synthesis(benchmark::State& state, const Case& c, const SynthesisOps* ops) {
  kvtest::PinSynthesisOps(&kSynthesisOpsScalar);
  const double reference = SecondsPerCall(c.run);
  const size_t bytes = static_cast<size_t>(c.outWidth) * c.outHeight * c.bytesPerPixel;
  std::vector<uint8_t> from(bytes, 1), to(bytes);
  const double copy = SecondsPerCall([&] {
    std::memcpy(to.data(), from.data(), bytes);
    benchmark::DoNotOptimize(to.data());
  });
  kvtest::PinSynthesisOps(ops);
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) c.run();
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() /
                         static_cast<double>(state.iterations());
  kvtest::PinSynthesisOps(nullptr);
  state.SetItemsProcessed(state.iterations() * c.outWidth * c.outHeight);
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes));
  state.counters["x_memcpy"] = seconds / copy;
  state.counters["x_reference"] = seconds / reference;
}

const bool kRegistered = [] {
  static const std::vector<Case> cases = MakeCases();
  for (const Case& c : cases)
    for (const auto& twin : kSynthesisOpsTwins)
      if (kernelIsaAllowed(twin.isa))
        benchmark::RegisterBenchmark((std::string("Synthesis/") + c.name + "/" + twin.name).c_str(), BM_Synthesis,
                                     std::cref(c), twin.fn)
            ->Unit(benchmark::kMicrosecond);
  return true;
}();

}  // namespace
}  // namespace kvkernels
