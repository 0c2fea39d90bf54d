// TestPatternSource_bench.cpp - CPU per served field of the bundled server's test picture: the
// cached coder against drawing each field and coding it whole, for both standards.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

#include "kvapi/KVKBase/FrameBufferType.h"
#include "kvapi/kvcodec/FramePayloadGuard.h"
#include "kvapi/kvcodec/MMXDecoder_zest.h"
#include "tools/kvvideoserver/PatternCoder.h"
#include "tools/kvvideoserver/TestPattern.h"
#include "tools/kvvideoserver/TestPatternSource.h"

namespace {

constexpr int32_t kQuality = 90;
// The time text of field `number` of a server started at noon: the hundredths and seconds change.
std::string timeOf(uint32_t number) {
  return kvvideoserver::TestPatternSource::timeText(
      std::chrono::system_clock::time_point(std::chrono::hours(12) + std::chrono::milliseconds(20) * number));
}

// Arg: the picture height (576 PAL, 480 NTSC).
void wholeFieldCoding(benchmark::State& state) {
  const auto height = static_cast<int32_t>(state.range(0));
  const kvvideoserver::TestPattern pattern(720, height / 2);
  MMXDecoder_zest codec(720, height, 0, FRAMEBUF_YUY2, nullptr, 0, nullptr, 3, nullptr, "bench");
  codec.setQuality(kQuality);
  FramePayloadGuard guard(codec);
  std::vector<uint32_t> payload(FramePayloadGuard::kChunkPayloadWords);
  std::vector<uint8_t> field;
  uint32_t number = 0;
  for (auto _ : state) {
    ++number;
    pattern.render(number, timeOf(number), field);
    benchmark::DoNotOptimize(guard.encode(payload.data(), number % 2 ? kFrameFirstField : kFrameSecondField,
                                          FRAMEBUF_YUY2, field.data(), 720));
  }
}
BENCHMARK(wholeFieldCoding)->Arg(576)->Arg(480)->Unit(benchmark::kMillisecond);

// After a minute of fields: every place of the box and every character of the text cached.
void cachedFieldCoding(benchmark::State& state) {
  const auto height = static_cast<int32_t>(state.range(0));
  const kvvideoserver::TestPattern pattern(720, height / 2);
  kvvideoserver::PatternCoder coder(pattern, height, kQuality);
  uint32_t number = 0;
  for (; number < 3000; ++number) coder.encode(number, timeOf(number));
  size_t bytes = 0;
  uint32_t fields = 0;
  for (auto _ : state) {
    ++number;
    bytes += coder.encode(number, timeOf(number)).size();
    ++fields;
  }
  state.counters["bytes/field"] = static_cast<double>(bytes) / fields;
}
BENCHMARK(cachedFieldCoding)->Arg(576)->Arg(480)->Unit(benchmark::kMillisecond);

}  // namespace
