// PictureSlot.cpp - three pictures at most in flight: one being filled, one waiting, one shown.
#include "platform/user/PictureSlot.h"

#include <utility>

namespace kvuser {

namespace {
// More spares than painting threads are never needed; beyond this they are freed.
constexpr size_t kMaxSpares = 2;
}  // namespace

std::unique_ptr<Picture> PictureSlot::take() {
  std::lock_guard hold(mutex_);
  if (spares_.empty()) return std::make_unique<Picture>();
  std::unique_ptr<Picture> spare = std::move(spares_.back());
  spares_.pop_back();
  return spare;
}

bool PictureSlot::publish(std::unique_ptr<Picture> picture) {
  std::lock_guard hold(mutex_);
  std::unique_ptr<Picture> dropped = std::exchange(waiting_, std::move(picture));
  if (!dropped) return true;
  if (spares_.size() < kMaxSpares) spares_.push_back(std::move(dropped));
  return false;
}

const Picture* PictureSlot::latest() {
  std::lock_guard hold(mutex_);
  if (!waiting_) return nullptr;
  if (shown_ && spares_.size() < kMaxSpares) spares_.push_back(std::move(shown_));
  shown_ = std::move(waiting_);
  return shown_.get();
}

}  // namespace kvuser
