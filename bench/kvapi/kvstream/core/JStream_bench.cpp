// JStream_bench.cpp - the cost of handing frames from one producer to its readers.
//
// Cases:
//   Memcpy/<bytes>                 plain memcpy of one frame's payload: the baseline of PublishRead.
//   PingPong                       one core-to-core cache-line round trip: two threads bounce one
//                                  atomic word. The physical limit of any hand-over between threads.
//   PublishRead/<bytes>/<readers>  one writer copies each payload into a chunk and publishes it; each
//                                  of 1, 8 or 31 readers copies every frame it gets out of its chunk.
//                                  Frames/s published, bytes/s moved (writer and reader copies), the
//                                  share of frames the readers lost, and vs_memcpy = bytes/s moved
//                                  divided by memcpy's bytes/s for the same payload size.
//   PublishSeenByAll/<readers>     one publication of an empty frame, until every reader has read it
//                                  and acknowledged it; x_round_trip = its time / one PingPong round trip.
// The two baselines are measured by main() before the cases run, with the same code as Memcpy and
// PingPong (the round trip as the median of five thread pairs). Waiting threads spin, then yield.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "bench/kvapi/kvutils/jstreambuffer/ThreadHandOff.h"
#include "kvapi/kvstream/base/FrameHeader.h"
#include "kvapi/kvstream/core/JStream.h"
#include "kvapi/kvstream/core/StreamClient.h"
#include "kvapi/kvutils/jtime/JTime.h"

namespace {

constexpr int64_t kPayloadSizes[] = {4096, 65536};
constexpr int64_t kReaderCounts[] = {1, 8, 31};
constexpr std::chrono::microseconds kCalibration(300000);

double memcpyBytesPerSecond[2];
double roundTripNs;

double secondsSince(const JTime& start) { return static_cast<double>(JTime::preciseNow().value - start.value) * 1e-6; }

class MemcpyStep {
 public:
  explicit MemcpyStep(size_t bytes) : source(bytes, 0x5A), target(bytes) {}
  void operator()() {
    std::memcpy(target.data(), source.data(), source.size());
    benchmark::DoNotOptimize(target.data());
    benchmark::ClobberMemory();
  }

 private:
  std::vector<uint8_t> source, target;
};

// A stream's reader: copies every frame out of its chunk.
class StreamReader : public StreamClient {
 public:
  StreamReader(JStream& stream, size_t payloadBytes) : copy(payloadBytes) { connect(&stream, nullptr); }

  // The sequence of the frame copied out, or -1 when there is nothing new.
  int32_t take() {
    int32_t sequence = -1;
    lockFrame();
    const auto* header = reinterpret_cast<const FrameHeader*>(getFrameAt(&sequence, 0, 0));
    if (header != nullptr) std::memcpy(copy.data(), header->payload(), header->getLength());
    releaseFrame();
    return header != nullptr ? sequence : -1;
  }

 private:
  std::vector<uint8_t> copy;
};

using BenchReader = ReaderThread<StreamReader>;

std::vector<std::unique_ptr<BenchReader>> startReaders(JStream& stream, int64_t count, size_t payloadBytes) {
  std::vector<std::unique_ptr<BenchReader>> readers;
  for (int64_t i = 0; i < count; ++i) readers.push_back(std::make_unique<BenchReader>(stream, payloadBytes));
  return readers;
}

void BM_Memcpy(benchmark::State& state) {
  MemcpyStep step(static_cast<size_t>(state.range(0)));
  for (auto _ : state) step();
  state.SetBytesProcessed(state.iterations() * state.range(0));
}

void BM_PingPong(benchmark::State& state) {
  PingPong pingPong;
  for (auto _ : state) pingPong.roundTrip();
  state.SetItemsProcessed(state.iterations());
}

void BM_PublishRead(benchmark::State& state, int sizeIndex) {
  const auto payload = static_cast<uint32_t>(state.range(0));
  const int64_t readerCount = state.range(1);
  JStream stream(payload + FrameHeader::kSize, 5, false, 1, true);
  std::vector<uint8_t> source(payload, 0xA5);
  auto readers = startReaders(stream, readerCount, payload);
  const JTime start = JTime::preciseNow();
  for (auto _ : state) {
    auto* header = reinterpret_cast<FrameHeader*>(stream.getWriteBuffer());
    header->setLength(payload);
    std::memcpy(header->payload(), source.data(), payload);
    stream.publishFrame();
  }
  const double seconds = secondsSince(start);
  int64_t reads = 0;
  for (const auto& reader : readers) reads += reader->framesRead();
  readers.clear();
  const int64_t published = state.iterations();
  const int64_t moved = (published + reads) * payload;
  state.SetItemsProcessed(published);
  state.SetBytesProcessed(moved);
  state.counters["lost"] = 1.0 - static_cast<double>(reads) / static_cast<double>(published * readerCount);
  state.counters["vs_memcpy"] = static_cast<double>(moved) / seconds / memcpyBytesPerSecond[sizeIndex];
}

void BM_PublishSeenByAll(benchmark::State& state) {
  JStream stream(FrameHeader::kSize, 5, false, 1, true);
  auto readers = startReaders(stream, state.range(0), 0);
  const JTime start = JTime::preciseNow();
  for (auto _ : state) {
    auto* header = reinterpret_cast<FrameHeader*>(stream.getWriteBuffer());
    header->setLength(0);
    awaitAcknowledged(readers, stream.publishFrame() - 1);
  }
  const double seconds = secondsSince(start);
  readers.clear();
  state.counters["x_round_trip"] = seconds * 1e9 / static_cast<double>(state.iterations()) / roundTripNs;
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  for (int i = 0; i < 2; ++i) {
    MemcpyStep step(static_cast<size_t>(kPayloadSizes[i]));
    memcpyBytesPerSecond[i] = static_cast<double>(kPayloadSizes[i]) * 1e9 / nsPerStep(step, kCalibration);
  }
  roundTripNs = medianRoundTripNs();
  for (const int64_t size : kPayloadSizes) benchmark::RegisterBenchmark("Memcpy", BM_Memcpy)->Arg(size);
  benchmark::RegisterBenchmark("PingPong", BM_PingPong)->UseRealTime();
  for (int i = 0; i < 2; ++i)
    for (const int64_t readers : kReaderCounts)
      benchmark::RegisterBenchmark("PublishRead", BM_PublishRead, i)->Args({kPayloadSizes[i], readers})->UseRealTime();
  for (const int64_t readers : kReaderCounts)
    benchmark::RegisterBenchmark("PublishSeenByAll", BM_PublishSeenByAll)->Arg(readers)->UseRealTime();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
