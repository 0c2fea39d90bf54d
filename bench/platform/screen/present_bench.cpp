// present_bench.cpp - pictures of a 720 x 576 window reaching the real display: each iteration
// paints a full frame into the shown window (StretchDIBits and ReleaseDC, as a presentation
// does) once the display has taken the frame before, so one frame is painted while the previous
// one is shown and none is dropped. Reports the frames shown per second and the process's CPU
// time per shown frame. Needs a display (bench/run_screen_present.sh
// runs it under Xvfb against bench/platform/sdl_streaming).
#include <benchmark/benchmark.h>

#include <chrono>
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

void BM_PresentWindow(benchmark::State& state) {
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
  // The window is up once its first picture is shown.
  paint(0);
  for (int wait = 0; wait < 5000 && kvtest::screenPresents() == 0; ++wait)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  const size_t shownBefore = kvtest::screenPresents();
  const std::clock_t cpuBefore = std::clock();
  size_t frame = 0;
  for (auto _ : state) {
    paint(++frame);
    while (kvtest::screenPresents() - shownBefore + 1 < frame) std::this_thread::sleep_for(std::chrono::microseconds(50));
  }
  const double shown = static_cast<double>(kvtest::screenPresents() - shownBefore);
  const double cpuSeconds = static_cast<double>(std::clock() - cpuBefore) / CLOCKS_PER_SEC;
  state.counters["shown"] = benchmark::Counter(shown, benchmark::Counter::kIsRate);
  state.counters["cpu_us_per_shown"] = shown > 0 ? cpuSeconds * 1e6 / shown : 0.0;
  DestroyWindow(hwnd);
  UnregisterClassW(u"PresentBench", kInstance);
}
BENCHMARK(BM_PresentWindow)->UseRealTime()->MinTime(3.0)->Unit(benchmark::kMicrosecond);

}  // namespace
