// Blit_bench.cpp - StretchDIBits of a 720 x 576 picture into a window at 1:1, doubled, halved (to
// the display control's default 360 x 288) and at a ratio that is no multiple (to 1024 x 768),
// against a memcpy of the picture.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/user/user.h"

namespace {

// Both cases work on the same generated pixels and report throughput in source bytes, so the
// blit's rate can be set against the plain copy's whatever the destination size. The window and
// its DC are made before the timed loop and released after it.
constexpr int kWidth = 720, kHeight = 576;

std::vector<uint32_t> picture() {
  std::vector<uint32_t> pixels(static_cast<size_t>(kWidth) * kHeight);
  // Neighbouring pixels differ and the top byte stays zero: index 1 gives 0x9E3779B1, masked to
  // 0x3779B1.
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint32_t>(i * 2654435761u) & 0xFFFFFF;
  return pixels;
}

HWND makeWindow(int width, int height) {
  // A function-local static registers the class once, since registering the same name again would
  // fail when the next size runs.
  static const ATOM registered = [] {
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = 0x5820;
    wc.lpszClassName = "BlitBench";
    return RegisterClassExA(&wc);
  }();
  if (registered == 0) return 0;
  return CreateWindowExA(0, "BlitBench", "", WS_POPUP | WS_VISIBLE, 0, 0, width, height, 0, 0, 0x5820, nullptr);
}

// Arguments: the destination's width and height.
void BM_StretchDIBits(benchmark::State& state) {
  const int width = static_cast<int>(state.range(0)), height = static_cast<int>(state.range(1));
  const std::vector<uint32_t> pixels = picture();
  const HWND window = makeWindow(width, height);
  const HDC dc = GetDC(window);
  if (dc == 0) return state.SkipWithError("no window");
  BITMAPINFO info{};
  // The negative height marks the rows as top-down, matching the order of the vector.
  info.bmiHeader = {sizeof(BITMAPINFOHEADER), kWidth, -kHeight, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  for (auto _ : state)
    benchmark::DoNotOptimize(
        StretchDIBits(dc, 0, 0, width, height, 0, 0, kWidth, kHeight, pixels.data(), &info, DIB_RGB_COLORS, SRCCOPY));
  ReleaseDC(window, dc);
  DestroyWindow(window);
  // Counts 720 * 576 * 4 = 1658880 bytes per iteration, even when the destination is 360 x 288.
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(pixels.size() * sizeof(uint32_t)));
}

void BM_Memcpy(benchmark::State& state) {
  const std::vector<uint32_t> pixels = picture();
  std::vector<uint32_t> copy(pixels.size());
  for (auto _ : state) {
    std::memcpy(copy.data(), pixels.data(), pixels.size() * sizeof(uint32_t));
    benchmark::DoNotOptimize(copy.data());
    // Nothing reads the copy, so without this the compiler could drop its stores.
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(pixels.size() * sizeof(uint32_t)));
}

}  // namespace

BENCHMARK(BM_Memcpy)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StretchDIBits)
    ->Args({720, 576})
    ->Args({1440, 1152})
    ->Args({360, 288})
    ->Args({1024, 768})
    ->Unit(benchmark::kMicrosecond);
