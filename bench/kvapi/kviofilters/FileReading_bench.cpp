// FileReading_bench.cpp - demuxing a recording from the page cache: our AVI and ASF readers next
// to libavformat's demuxers.
//
// Cases (one iteration opens the file and reads every frame; bytes = the file's size):
//   BM_AviInput        AVIInput (readHeader, read into one buffer) over an AVI file by AVIOutput
//   BM_AviAvformat     libavformat over the same file
//   BM_AsfInput        ASFInput over an ASF file by ASFOutput of the same frames
//   BM_AsfAvformat     libavformat over an ASF file that its own muxer made of the same frames
//                      (it reads its standard packets, not our records): compare time per byte
// The recordings hold $KV_BENCH_MB MiB of payload (default 1024), are written once per process
// into a folder under $KV_BENCH_DIR (default: the system's temporary folder), read once so that
// they stand in the page cache, and removed at the end. bench/run_file_reading.sh runs the
// cases in turns and prints medians, spread and ratios.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/kvapi/kviofilters/AvFormatBaseline.h"
#include "bench/kvapi/kviofilters/Recording.h"
#include "kvapi/kviofilters/FileInput.h"
#include "kvapi/kvutils/base/JFileSocket.h"

namespace {

using kvbench::ScriptFrame;

struct Recordings {
  Recordings() {
    const char* mb = std::getenv("KV_BENCH_MB");
    const std::vector<ScriptFrame> script = kvbench::recordingScript(uint64_t(mb ? std::atoi(mb) : 1024) << 20);
    frames = script.size();
    kvbench::writeOurAvi(avi, script);
    kvbench::writeOurAsf(asf, script);
    kvbench::avWriteAsf(avAsf, script);
  }
  kvbench::ScratchFolder folder;
  const std::string avi = folder.file("ours.avi");
  const std::string asf = folder.file("ours.asf");
  const std::string avAsf = folder.file("libavformat.asf");
  uint64_t frames = 0;
};

const Recordings& recordings() {
  static const Recordings made;
  return made;
}

// Every frame of the reader that the factory picks for `path`: readHeader, then read of the
// payload into one buffer.
uint64_t readAll(const std::string& path) {
  auto* socket = new JFileSocket(path.c_str(), 0, true);
  std::unique_ptr<FileInput> reader(FileInput::create(socket, false));
  if (!reader) {
    delete socket;
    throw std::runtime_error("no reader for " + path);
  }
  static std::vector<uint8_t> buffer(1 << 20);
  uint64_t frames = 0;
  int stream = 0;
  uint32_t size = 0;
  while (reader->readHeader(&stream, &size, nullptr, nullptr) == 0) {
    if (reader->read(buffer.data(), size) != size) throw std::runtime_error("short frame");
    ++frames;
  }
  return frames;
}

void expectFrames(benchmark::State& state, uint64_t frames) {
  if (frames != recordings().frames)
    state.SkipWithError(
        ("read " + std::to_string(frames) + " of " + std::to_string(recordings().frames) + " frames").c_str());
}

template <typename Body>
void demux(benchmark::State& state, const std::string& path, Body body) {
  const auto bytes = static_cast<int64_t>(std::filesystem::file_size(path));
  expectFrames(state, body(path));  // also brings the file into the page cache
  for (auto _ : state) benchmark::DoNotOptimize(body(path));
  state.SetBytesProcessed(state.iterations() * bytes);
  state.counters["MB"] = static_cast<double>(bytes) / (1 << 20);
}

uint64_t avPackets(const std::string& path) { return kvbench::avDemux(path).packets; }

void BM_AviInput(benchmark::State& state) { demux(state, recordings().avi, readAll); }
void BM_AviAvformat(benchmark::State& state) { demux(state, recordings().avi, avPackets); }
void BM_AsfInput(benchmark::State& state) { demux(state, recordings().asf, readAll); }
void BM_AsfAvformat(benchmark::State& state) { demux(state, recordings().avAsf, avPackets); }

BENCHMARK(BM_AviInput)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_AviAvformat)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_AsfInput)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_AsfAvformat)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
