// DisplayPath_bench.cpp - CPU per displayed field of the display widget showing a live 720 x 576
// stream (fields of 720 x 288 at 50 per second) against the decoder alone.
//
// The widget's rendering thread reads the fields from a stream buffer that the benchmark fills at
// the live pace, decodes and presents them with GDI (mode 1), DirectDraw (mode 2) or a DirectDraw
// overlay (mode 4 RGB, mode 5 YUY2) into a window of the control's default size, of the whole
// picture, or of 8 x 8 (what the path costs besides painting). The CPU column is the process's
// CPU time per field (the feeding thread sleeps between fields); `paints` counts the window paints
// per field. The decoder-alone cases decode the same recorded fields back to back and at the
// live pace.
#include <benchmark/benchmark.h>

#include <chrono>
#include <thread>
#include <utility>
#include <vector>

#include "bench/kvapi/kvcodec/decoder/TestSequence.h"
#include "kvactivexctrl/pictor/internal/widget/JKorvaWidget.h"
#include "kvapi/KVKBase/FrameBufferType.h"
#include "kvapi/kvcodec/MMXDecoder_zest.h"
#include "kvapi/kvcodec/entropy/VlcTables.h"
#include "kvapi/kvstream/core/SoftCam.h"
#include "kvapi/kvstream/core/SoftSucker.h"
#include "kvapi/kvutils/jstreambuffer/StreamInfo.h"
#include "kvapi/kvutils/jthread/JFlag.h"
#include "platform/gdi/test_hooks.h"
#include "platform/kernel/sync.h"
#include "platform/user/user.h"

namespace {

using kvbench::kPictureHeight;
using kvbench::kPictureWidth;
constexpr int32_t kFieldHeight = kPictureHeight / 2;
constexpr int kRecordedPictures = 25;  // 50 fields, replayed in a loop
constexpr auto kFieldPeriod = std::chrono::milliseconds(20);
constexpr int32_t kOutputPitch = 768;  // pixels; room for any row padding of the decoder's output

// Fields of the bars sequence, coded once for every case.
const std::vector<std::vector<uint32_t>>& recordedFields() {
  static const std::vector<std::vector<uint32_t>> fields = [] {
    initVlcTables();
    MMXDecoder_zest encoder(kPictureWidth, kPictureHeight, 0, FRAMEBUF_BGR, nullptr, 0, nullptr, 3, nullptr, "");
    encoder.setQuality(80);
    return kvbench::encodeFields(encoder, kvbench::Pattern::kBars, kRecordedPictures);
  }();
  return fields;
}

// A live in-process part at 50 fields per second.
struct LivePart : WidgetVideoSource {
  int32_t category() override { return 4; }
  int32_t nominalRate() override { return 5000; }
  int32_t effectiveRate() override { return 5000; }
  double playRate() override { return 1.0; }
  int32_t skip() override { return 0; }
  int32_t pictureWidth() override { return kPictureWidth; }
  int32_t pictureHeight() override { return kFieldHeight; }
};

HWND makeWindow(int width, int height) {
  static const ATOM registered = [] {
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = 0x5810;
    wc.lpszClassName = "DisplayPathBench";
    return RegisterClassExA(&wc);
  }();
  if (registered == 0) return 0;
  return CreateWindowExA(0, "DisplayPathBench", "", WS_POPUP | WS_VISIBLE, 0, 0, width, height, 0, 0, 0x5810, nullptr);
}

// Arguments: presentation mode (1 GDI, 2 DirectDraw, 4 and 5 overlays), window width and height.
void BM_DisplayedField(benchmark::State& state) {
  const int mode = static_cast<int>(state.range(0));
  const int width = static_cast<int>(state.range(1)), height = static_cast<int>(state.range(2));
  const std::vector<std::vector<uint32_t>>& fields = recordedFields();
  const HWND window = makeWindow(width, height);
  if (window == 0) return state.SkipWithError("no window");
  SoftCam cam(StreamInfo::fromVideoInfo(kPictureWidth, kPictureHeight, 0, 5000, 0), 1 << 20, true);
  SoftSucker sucker;
  sucker.watchOne(&cam);
  std::vector<uint32_t> output(static_cast<size_t>(kOutputPitch) * kFieldHeight, 0);
  size_t paints = 0;
  {
    JKorvaWidget widget(window);
    widget.SetPictureSize(kPictureWidth, kFieldHeight);
    if (widget.SetVideoMode(mode) != mode) {
      DestroyWindow(window);
      return state.SkipWithError("presentation mode refused");
    }
    widget.SetSourceRect(0, 0, kPictureWidth + 1, kFieldHeight + 1);
    widget.SetDestRect(0, 0, width, height);
    const uint32_t type = mode == 5 ? FRAMEBUF_YUY2 : FRAMEBUF_BGR;
    MMXDecoder_zest decoder(kPictureWidth, kPictureHeight, 0, type, reinterpret_cast<uint8_t*>(output.data()),
                            widget.GetPicturePitch(), &sucker, 3, nullptr, "");
    widget.setDecoder(&decoder, false);
    if (mode >= 4) widget.reshowOverlay();
    LivePart part;
    JFlag started(true, false);
    widget.playPart(window, &started, &part);
    WaitForSingleObject(started.handle, 2000);
    size_t next = 0;
    const size_t paintsBefore = kvtest::stretchDIBitsCalls();
    auto due = std::chrono::steady_clock::now();
    for (auto _ : state) {
      const std::vector<uint32_t>& field = fields[next];
      next = (next + 1) % fields.size();
      cam.writeFrame(field.data(), static_cast<uint32_t>(field.size()));
      due += kFieldPeriod;
      std::this_thread::sleep_until(due);
    }
    paints = kvtest::stretchDIBitsCalls() - paintsBefore;
    widget.stop();
    widget.setDecoder(nullptr, false);
  }
  sucker.watchOne(nullptr);
  DestroyWindow(window);
  state.counters["paints"] = benchmark::Counter(static_cast<double>(paints) / static_cast<double>(state.iterations()));
}

// Argument: 1 to decode at the live pace (one field per period, caches as cold as the widget's),
// 0 to decode back to back.
void BM_DecoderAlone(benchmark::State& state) {
  const bool paced = state.range(0) != 0;
  const std::vector<std::vector<uint32_t>>& fields = recordedFields();
  std::vector<uint32_t> output(static_cast<size_t>(kOutputPitch) * kFieldHeight, 0);
  MMXDecoder_zest decoder(kPictureWidth, kPictureHeight, 0, FRAMEBUF_BGR, nullptr, kOutputPitch, nullptr, 3, nullptr,
                          "");
  size_t next = 0;
  auto due = std::chrono::steady_clock::now();
  for (auto _ : state) {
    auto& field = const_cast<std::vector<uint32_t>&>(fields[next]);
    next = (next + 1) % fields.size();
    decoder.decodeTimedWithLength(field.data(), static_cast<int32_t>(field.size()), FRAMEBUF_BGR,
                                  reinterpret_cast<uint8_t*>(output.data()), kOutputPitch);
    benchmark::DoNotOptimize(output.data());
    if (!paced) continue;
    due += kFieldPeriod;
    std::this_thread::sleep_until(due);
  }
}

}  // namespace

BENCHMARK(BM_DecoderAlone)->Arg(0)->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DecoderAlone)
    ->Arg(1)
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Iterations(150)
    ->Unit(benchmark::kMicrosecond);
// The control's default size (360 x 288), the whole picture (720 x 576) and 8 x 8, in each mode.
void displayCases(benchmark::internal::Benchmark* bench) {
  for (const int mode : {1, 2, 4, 5})
    for (const auto& [width, height] : {std::pair{360, 288}, std::pair{720, 576}, std::pair{8, 8}})
      bench->Args({mode, width, height});
}
BENCHMARK(BM_DisplayedField)
    ->Apply(displayCases)
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Iterations(150)
    ->Unit(benchmark::kMicrosecond);
