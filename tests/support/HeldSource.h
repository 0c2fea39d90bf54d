// HeldSource.h - a test's hold on a counted shared source (SharedMike, SharedCam): every
// reference the test took is given back when the hold goes out of scope.
#pragma once

// `Shared` is the counted class, whose static release(Shared*) gives back one reference and
// returns true with the last one; `Source` is the class the test uses the source as.
template <typename Shared, typename Source = Shared>
struct HeldSource {
  explicit HeldSource(Shared* source) : source(static_cast<Source*>(source)) {}
  ~HeldSource() {
    for (int i = 0; i < 16 && !Shared::release(source); ++i) {
    }
  }
  HeldSource(const HeldSource&) = delete;
  HeldSource& operator=(const HeldSource&) = delete;

  Source* source;
};
