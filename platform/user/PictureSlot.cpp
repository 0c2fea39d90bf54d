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
  std::unique_ptr<Picture> dropped;
  {
    std::lock_guard hold(mutex);
    dropped = std::exchange(waiting, std::move(picture));
  }
  if (!dropped) return true;
  giveBack(std::move(dropped));
  return false;
}

std::unique_ptr<Picture> PictureSlot::latest() {
  std::lock_guard hold(mutex);
  return std::move(waiting);
}

void PictureSlot::giveBack(std::unique_ptr<Picture> picture) {
  picture->layers.clear();  // the leases end outside the lock
  std::lock_guard hold(mutex);
  if (spares.size() < kMaxSpares) spares.push_back(std::move(picture));
}

bool PictureSlot::wanted() {
  std::lock_guard hold(mutex);
  if (!waiting) return true;
  declined = true;
  return false;
}

bool PictureSlot::takeDeclined() {
  std::lock_guard hold(mutex);
  if (waiting || !declined) return false;
  declined = false;
  return true;
}

void PictureSlot::askAgain() {
  std::lock_guard hold(mutex);
  declined = true;
}

bool PictureSlot::pictureWaiting() {
  std::lock_guard hold(mutex);
  return waiting != nullptr;
}

}  // namespace kvuser
