// PresentPicture.h - what both display benchmarks share: two 720 x 576 frames of
// 0x00RRGGBB pixels that differ everywhere, shown in turn, and the CPU clocks.
#pragma once

#include <array>
#include <cstdint>
#include <ctime>
#include <vector>

namespace kvbench {

inline constexpr int kPresentWidth = 720;
inline constexpr int kPresentHeight = 576;

inline std::array<std::vector<uint32_t>, 2> presentPictures() {
  std::array<std::vector<uint32_t>, 2> pictures;
  for (uint32_t which = 0; which < 2; ++which)
    for (int y = 0; y < kPresentHeight; ++y)
      for (int x = 0; x < kPresentWidth; ++x)
        pictures[which].push_back((static_cast<uint32_t>(x + which * 128) & 0xFF) << 16 |
                                  (static_cast<uint32_t>(y) & 0xFF) << 8 | (which ? 0xC0 : 0x40));
  return pictures;
}

// The CPU time of `clock` (CLOCK_PROCESS_CPUTIME_ID, CLOCK_THREAD_CPUTIME_ID) in seconds.
inline double cpuSeconds(clockid_t clock) {
  timespec now{};
  clock_gettime(clock, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

}  // namespace kvbench
