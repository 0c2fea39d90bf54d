// present_bench.cpp - pictures of a 720 x 576 window reaching the real display. Each iteration
// paints a full frame into the shown window (StretchDIBits and ReleaseDC, as a presentation
// does). BM_PresentWindow returns at once: the display thread shows the newest picture and drops
// those it had no time for. BM_PresentWindowPaced first lets the display take the frame before,
// so that one frame is painted while the previous one is shown and none is dropped. Reports the
// presents per second (the iteration rate), the frames shown per second, the painting thread's
// CPU time per present (the wait of the paced case sleeps) and the rest of the process's (the
// display thread's) per shown frame. Needs a display
// (bench/run_screen_present.sh runs it under Xvfb against bench/platform/sdl_streaming).
#include <benchmark/benchmark.h>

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
  info.bmiHeader = {
      sizeof(BITMAPINFOHEADER), kvbench::kPresentWidth, -kvbench::kPresentHeight, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  auto paint = [&](size_t frame) {
    const HDC dc = GetDC(hwnd);
    StretchDIBits(dc, 0, 0, kvbench::kPresentWidth, kvbench::kPresentHeight, 0, 0, kvbench::kPresentWidth,
                  kvbench::kPresentHeight, pictures[frame % 2].data(), &info, DIB_RGB_COLORS, SRCCOPY);
    ReleaseDC(hwnd, dc);
  };
  paint(0);
  kvtest::awaitScreenPresents(1, std::chrono::seconds(10));  // the window is up
  const size_t shownBefore = kvtest::screenPresents();
  const double processBefore = kvbench::cpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
  const double paintingBefore = kvbench::cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
  size_t frame = 0;
  for (auto _ : state) {
    paint(++frame);
    if (paced) kvtest::awaitScreenPresents(shownBefore + frame - 1, std::chrono::seconds(1));
  }
  const double shown = static_cast<double>(kvtest::screenPresents() - shownBefore);
  const double painting = kvbench::cpuSeconds(CLOCK_THREAD_CPUTIME_ID) - paintingBefore;
  const double process = kvbench::cpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - processBefore;
  state.counters["shown"] = benchmark::Counter(shown, benchmark::Counter::kIsRate);
  state.counters["cpu_us_per_present"] = painting * 1e6 / static_cast<double>(state.iterations());
  state.counters["display_cpu_us_per_shown"] = shown > 0 ? (process - painting) * 1e6 / shown : 0.0;
  state.counters["cpu_us_per_shown"] = shown > 0 ? process * 1e6 / shown : 0.0;
  DestroyWindow(hwnd);
  UnregisterClassW(u"PresentBench", kInstance);
}

void BM_PresentWindow(benchmark::State& state) { present(state, false); }
void BM_PresentWindowPaced(benchmark::State& state) { present(state, true); }
BENCHMARK(BM_PresentWindow)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PresentWindowPaced)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace
