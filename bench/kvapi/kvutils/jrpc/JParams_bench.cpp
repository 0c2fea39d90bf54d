// JParams_bench.cpp - the RPC parameter list read and written, on a 10-parameter line.
//
// Cases:
//   BM_CopyLineBaseline   memcpy of the same line: the floor the two cases below compare with.
//   BM_ParseTenParams     JParams::parse of the line into a fresh JParams (a server reading a
//                         request, a client reading an answer); bytes = line length.
//   BM_SerialiseTenParams JParams::toString of the 10 values with ", " (the writer of every
//                         request and answer); bytes = text length.
// The line holds every value type: integers, a negative one, a double, booleans, texts with
// escapes and UTF-8, and a binary block.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "kvapi/kvutils/jrpc/JParams.h"

namespace {

JParams tenParams() {
  const uint8_t key[] = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0xF0, 0xFF};
  JParams params;
  params.setInt64("port", 31337);
  params.setBool("enabled", true);
  params.setString("name", "camera \"north gate\"\tlevel 2");
  params.setDouble("gain", 0.5);
  params.setBinary("key", key, sizeof key);
  params.setInt64("offset", -7);
  params.setDouble("rate", 1234567.0);
  params.setString("address", "udp://239.1.2.3:5000");
  params.setBool("multicast", false);
  params.setString("site", "Z\xC3\xBCrich \xE2\x82\xAC");
  return params;
}

std::string tenParamLine() {
  std::string line;
  tenParams().toString(line, ',');
  return line;
}

void BM_CopyLineBaseline(benchmark::State& state) {
  const std::string line = tenParamLine();
  std::vector<char> copy(line.size());
  for (auto _ : state) {
    std::memcpy(copy.data(), line.data(), line.size());
    benchmark::DoNotOptimize(copy.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(line.size()));
}
BENCHMARK(BM_CopyLineBaseline);

void BM_ParseTenParams(benchmark::State& state) {
  const std::string line = tenParamLine();
  for (auto _ : state) {
    JParams params;
    benchmark::DoNotOptimize(params.parse(line.c_str()));
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(line.size()));
}
BENCHMARK(BM_ParseTenParams);

void BM_SerialiseTenParams(benchmark::State& state) {
  const JParams params = tenParams();
  std::string text;
  for (auto _ : state) {
    params.toString(text, ',');
    benchmark::DoNotOptimize(text.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_SerialiseTenParams);

}  // namespace
