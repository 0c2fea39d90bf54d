// PictureSlot.cpp - three pictures at most in flight: one being filled, one waiting, one shown.
#include "platform/user/PictureSlot.h"

#include <utility>

namespace kvuser {

namespace {
// More spares than painting threads are never needed; beyond this they are freed.
constexpr size_t kMaxSpares = 2;
}  // namespace

std::unique_ptr<Picture> PictureSlot::take() {
  std::lock_guard hold(mutex);
  if (spares.empty()) return std::make_unique<Picture>();
  std::unique_ptr<Picture> spare = std::move(spares.back());
  spares.pop_back();
  return spare;
}

bool PictureSlot::publish(std::unique_ptr<Picture> picture) {
  std::lock_guard hold(mutex);
  std::unique_ptr<Picture> dropped = std::exchange(waiting, std::move(picture));
  if (!dropped) return true;
  if (spares.size() < kMaxSpares) spares.push_back(std::move(dropped));
  return false;
}

const Picture* PictureSlot::latest() {
  std::lock_guard hold(mutex);
  if (!waiting) return nullptr;
  if (shown && spares.size() < kMaxSpares) spares.push_back(std::move(shown));
  shown = std::move(waiting);
  return shown.get();
}

}  // namespace kvuser
