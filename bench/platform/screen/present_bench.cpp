// present_bench.cpp - pictures of a 720 x 576 window reaching the real display. Each iteration
// paints a full frame into the shown window (StretchDIBits and ReleaseDC, as a presentation
// does). BM_PresentWindow returns at once: the display thread shows the newest picture and drops
// those it had no time for. BM_PresentWindowPaced first lets the display take the frame before,
// so that one frame is painted while the previous one is shown and none is dropped. Reports the
// presents per second (the iteration rate), the frames shown per second, and the process's CPU
// time (both threads) per present and per shown frame. Needs a display
// (bench/run_screen_present.sh runs it under Xvfb against bench/platform/sdl_streaming).
#include <benchmark/benchmark.h>

#include <ctime>
#include <thread>

#include "bench/platform/PresentPicture.h"
#include "platform/gdi/blit.h"
#include "platform/gdi/dc.h"
#include "platform/user/screen.h"
#include "platform/user/test_hooks.h"
#include "platform/user/user.h"

namespace {

constexpr HINSTANCE kInstance = 0x5500;

void present(benchmark::State& state, bool paced) {
  if (!kvuser::screenInUse()) {
    state.SkipWithError("no display is used");
    return;
  }
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = DefWindowProcW;
  wc.hInstance = kInstance;
  wc.lpszClassName = u"PresentBench";
  RegisterClassExW(&wc);
  const HWND hwnd = CreateWindowExW(0, u"PresentBench", u"present bench", WS_OVERLAPPED | WS_VISIBLE, 0, 0,
                                    kvbench::kPresentWidth, kvbench::kPresentHeight, 0, 0, kInstance, nullptr);
  const auto pictures = kvbench::presentPictures();
  BITMAPINFO info{};
  info.bmiHeader = {sizeof(BITMAPINFOHEADER), kvbench::kPresentWidth, -kvbench::kPresentHeight, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  auto paint = [&](size_t frame) {
    const HDC dc = GetDC(hwnd);
    StretchDIBits(dc, 0, 0, kvbench::kPresentWidth, kvbench::kPresentHeight, 0, 0, kvbench::kPresentWidth,
                  kvbench::kPresentHeight, pictures[frame % 2].data(), &info, DIB_RGB_COLORS, SRCCOPY);
    ReleaseDC(hwnd, dc);
  };
  // Waits (at most about `rounds` yields) until `count` pictures were shown since `from`.
  auto awaitShown = [](size_t from, size_t count, int rounds) {
    for (int round = 0; round < rounds && kvtest::screenPresents() - from < count; ++round) std::this_thread::yield();
  };
  paint(0);
  awaitShown(0, 1, 50000000);  // the window is up
  const size_t shownBefore = kvtest::screenPresents();
  const std::clock_t cpuBefore = std::clock();
  size_t frame = 0;
  for (auto _ : state) {
    paint(++frame);
    if (paced) awaitShown(shownBefore, frame - 1, 1000000);
  }
  const double shown = static_cast<double>(kvtest::screenPresents() - shownBefore);
  const double cpuSeconds = static_cast<double>(std::clock() - cpuBefore) / CLOCKS_PER_SEC;
  state.counters["shown"] = benchmark::Counter(shown, benchmark::Counter::kIsRate);
  state.counters["cpu_us_per_shown"] = shown > 0 ? cpuSeconds * 1e6 / shown : 0.0;
  state.counters["cpu_us_per_present"] = cpuSeconds * 1e6 / static_cast<double>(state.iterations());
  DestroyWindow(hwnd);
  UnregisterClassW(u"PresentBench", kInstance);
}

void BM_PresentWindow(benchmark::State& state) { present(state, false); }
void BM_PresentWindowPaced(benchmark::State& state) { present(state, true); }
BENCHMARK(BM_PresentWindow)->UseRealTime()->MinTime(3.0)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PresentWindowPaced)->UseRealTime()->MinTime(3.0)->Unit(benchmark::kMicrosecond);

}  // namespace
