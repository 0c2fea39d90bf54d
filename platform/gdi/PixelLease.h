// PixelLease.h - a window surface's pixels lent to the display without a copy: they stay alive and
// unchanged while a lease is held; a write to the surface meanwhile goes on in other pixels.
//
// Thread safety: leases end on any thread; SparePixels is guarded by its own mutex, everything
// else of a surface by the drawing layer's lock.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace kvgdi {

struct Surface;

// Pixels an ended lease gave back, for the surface's next write while lent.
struct SparePixels {
  std::mutex mutex;
  std::vector<uint32_t> pixels;
};

struct PixelLease {
  std::shared_ptr<Surface> surface;
  std::vector<uint32_t> retired;  // the lent pixels, once the surface was written past them
  ~PixelLease();
};

}  // namespace kvgdi
