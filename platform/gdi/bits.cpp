// bits.cpp - a bitmap's pixels copied out.
#include "platform/gdi/bits.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/gdi/GdiState.h"
#include "platform/kernel/base/lasterror.h"
#include "platform/kernel/base/winerror.h"

// Copies a bitmap's stored pixels out under the state's lock, so drawing cannot change them
// midway.
LONG GetBitmapBits(HBITMAP bitmap, LONG bytes, void* bits) {
  kvgdi::GdiState& state = kvgdi::gdiState();
  std::lock_guard hold(state.mutex);
  const kvgdi::Bitmap* found = state.bitmaps.find(bitmap);
  if (found == nullptr || !found->surface) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  if (bits == nullptr || bytes < 1) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const std::vector<uint32_t>& pixels = found->surface->pixels;
  // Cuts the request to the bitmap's size: 2 x 2 pixels give at most 16 bytes, and a request for 6
  // ends mid-pixel.
  const size_t copied = std::min(static_cast<size_t>(bytes), pixels.size() * sizeof(uint32_t));
  std::memcpy(bits, pixels.data(), copied);
  // Fits, as it never exceeds `bytes`, itself a LONG.
  return static_cast<LONG>(copied);
}
