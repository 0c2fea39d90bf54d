// PixelLease.cpp - lending a surface's pixels and writing past a lease.
#include "platform/gdi/PixelLease.h"

#include <algorithm>
#include <utility>

#include "platform/gdi/GdiState.h"

namespace kvgdi {

// Swaps buffers only when a write meets a live lease. lend shares one lease until then;
// beforeWrite moves the lent buffer into it, and the lease's end offers that buffer as the
// surface's spare.
PixelLease::~PixelLease() {
  if (retired.empty()) return;
  std::lock_guard hold(surface->spare.mutex);
  if (surface->spare.pixels.empty()) surface->spare.pixels = std::move(retired);
}

std::shared_ptr<const void> lend(const std::shared_ptr<Surface>& surface) {
  std::shared_ptr<PixelLease> lease = surface->lent.lock();
  if (!lease) {
    lease = std::make_shared<PixelLease>();
    // The lease owns the surface while the surface only observes the lease, so no ownership cycle
    // forms.
    lease->surface = surface;
    surface->lent = lease;
  }
  return lease;
}

void beforeWrite(Surface& surface, bool overwritesAll) {
  const std::shared_ptr<PixelLease> lease = surface.lent.lock();
  if (!lease) return;
  surface.lent.reset();
  std::vector<uint32_t> fresh;
  {
    std::lock_guard hold(surface.spare.mutex);
    fresh.swap(surface.spare.pixels);
  }
  if (fresh.size() != surface.pixels.size()) {
    fresh.resize(surface.pixels.size());
    overwritesAll = false;
  }
  if (!overwritesAll) std::copy(surface.pixels.begin(), surface.pixels.end(), fresh.begin());
  // Moving a vector keeps its buffer's address, so pointers taken when lending stay valid.
  lease->retired = std::exchange(surface.pixels, std::move(fresh));
}

}  // namespace kvgdi
