// streaming_sdl.cpp - the reference for present_bench: SDL's own texture streaming of the same
// 720 x 576 pictures from a plain loop on one thread (upload, copy, present). Reports the frames
// shown per second and the process's CPU time per frame (each present is shown). Needs a display.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include "bench/platform/PresentPicture.h"

namespace {

void BM_SdlStreaming(benchmark::State& state) {
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");  // as the platform's display thread
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    state.SkipWithError(SDL_GetError());
    return;
  }
  SDL_Window* const window =
      SDL_CreateWindow("sdl streaming bench", 0, 0, kvbench::kPresentWidth, kvbench::kPresentHeight, SDL_WINDOW_SHOWN);
  SDL_Renderer* const renderer = window != nullptr ? SDL_CreateRenderer(window, -1, 0) : nullptr;
  SDL_Texture* const texture = renderer != nullptr
                                   ? SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                                                       kvbench::kPresentWidth, kvbench::kPresentHeight)
                                   : nullptr;
  if (texture == nullptr) {
    state.SkipWithError(SDL_GetError());
    SDL_Quit();
    return;
  }
  const auto pictures = kvbench::presentPictures();
  size_t frame = 0;
  const double cpuBefore = kvbench::cpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
  for (auto _ : state) {
    SDL_PumpEvents();
    SDL_UpdateTexture(texture, nullptr, pictures[++frame % 2].data(), kvbench::kPresentWidth * 4);
    SDL_RenderCopy(renderer, texture, nullptr, nullptr);
    SDL_RenderPresent(renderer);
  }
  const double frames = static_cast<double>(state.iterations());
  const double cpuSeconds = kvbench::cpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - cpuBefore;
  state.counters["shown"] = benchmark::Counter(frames, benchmark::Counter::kIsRate);
  state.counters["cpu_us_per_shown"] = frames > 0 ? cpuSeconds * 1e6 / frames : 0.0;
  state.counters["cpu_us_per_present"] = state.counters["cpu_us_per_shown"];
  SDL_DestroyTexture(texture);
  SDL_DestroyRenderer(renderer);
  SDL_DestroyWindow(window);
  SDL_Quit();
}
BENCHMARK(BM_SdlStreaming)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace
