// JFastIOSocket_bench.cpp - the fast file writer's end-to-end throughput on a real directory.
//
// Cases:
//   BM_FastIOSocketRecording/<chunk>  a 256 MiB recording written in writes of <chunk> bytes
//                                     through 8 buffers of 524288 bytes (the recorders' setting),
//                                     from construction to destruction (so the last buffer's
//                                     padding, the reopen and the truncation are counted);
//                                     bytes = recording length. 65536: large packets; 1316: seven
//                                     transport packets per write.
// The file goes to $KV_BENCH_DIR (default: the system's temporary directory), so that
// bench/run_file_writer.sh can compare it with dd on the same file system.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "kvapi/kvutils/jfastio/JFastIOSocket.h"

namespace {

constexpr int64_t kRecordingBytes = int64_t{256} << 20;
constexpr uint32_t kBufferSize = 524288;
constexpr uint32_t kBufferCount = 8;

std::string outputPath() {
  const char* dir = std::getenv("KV_BENCH_DIR");
  const std::filesystem::path base =
      dir != nullptr ? std::filesystem::path(dir) : std::filesystem::temp_directory_path();
  return (base / "fastio.out").string();
}

void BM_FastIOSocketRecording(benchmark::State& state) {
  const auto chunk = static_cast<int32_t>(state.range(0));
  std::vector<uint8_t> data(static_cast<size_t>(chunk));
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 31 + 7);
  const std::string file = outputPath();
  for (auto _ : state) {
    JFastIOSocket writer(file.c_str(), 2, kBufferSize, kBufferCount);
    for (int64_t written = 0; written < kRecordingBytes; written += chunk) writer.write(data.data(), chunk);
  }
  state.SetBytesProcessed(state.iterations() * kRecordingBytes);
  std::filesystem::remove(file);
}

BENCHMARK(BM_FastIOSocketRecording)->Arg(65536)->Arg(1316)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
