// Row copy benchmarks over a 720 x 576 plane of bytes with the plane pitch 768:
//   StreamCopyRows/memcpy       memcpy of each row, the baseline
//   StreamCopyRows/<twin>       each available twin of mmxStreamCopyRows
//   CopyRect8/<twin>            each available twin of mmxCopyRect8 on the same rows
// Bytes processed are the row bytes copied, so the rates compare directly.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "kvapi/KVKBase/kernels/CopyRect_twins.h"
#include "kvapi/KVKBase/kernels/StreamCopyRows_twins.h"

namespace {

constexpr int kWidth = 720, kHeight = 576, kPitch = 768;

struct Planes {
  std::vector<uint8_t> src = std::vector<uint8_t>(kPitch * kHeight, 7);
  std::vector<uint8_t> dst = std::vector<uint8_t>(kPitch * kHeight);
};

void bmMemcpy(benchmark::State& state) {
  Planes p;
  for (auto _ : state) {
    for (int r = 0; r < kHeight; ++r) std::memcpy(&p.dst[r * kPitch], &p.src[r * kPitch], kWidth);
    benchmark::DoNotOptimize(p.dst.data());
  }
  state.SetBytesProcessed(state.iterations() * int64_t{kWidth} * kHeight);
}

void bmStream(benchmark::State& state, StreamCopyRowsFn fn) {
  Planes p;
  for (auto _ : state) {
    fn(p.src.data(), kPitch, p.dst.data(), kPitch, kWidth, kHeight);
    benchmark::DoNotOptimize(p.dst.data());
  }
  state.SetBytesProcessed(state.iterations() * int64_t{kWidth} * kHeight);
}

void bmRect8(benchmark::State& state, CopyRectFn fn) {
  Planes p;
  for (auto _ : state) {
    fn(p.src.data(), p.dst.data(), kPitch, kPitch, 0, kWidth, 0, kHeight);
    benchmark::DoNotOptimize(p.dst.data());
  }
  state.SetBytesProcessed(state.iterations() * int64_t{kWidth} * kHeight);
}

const bool kRegistered = [] {
  benchmark::RegisterBenchmark("StreamCopyRows/memcpy", bmMemcpy);
  for (const auto& twin : kStreamCopyRowsTwins)
    if (kernelIsaAvailable(twin.isa))
      benchmark::RegisterBenchmark((std::string("StreamCopyRows/") + twin.name).c_str(), bmStream, twin.fn);
  for (const auto& twin : kCopyRect8Twins)
    if (kernelIsaAvailable(twin.isa))
      benchmark::RegisterBenchmark((std::string("CopyRect8/") + twin.name).c_str(), bmRect8, twin.fn);
  return true;
}();

}  // namespace
