// PictureSlot.h - the hand-off of a window's pictures from the threads that paint it to the
// thread that shows it: the latest picture wins, pictures not yet shown when a newer one comes
// are dropped, and neither side ever waits for the other beyond a short lock.
//
// Thread safety: take and publish from any thread; latest from the one showing thread.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace kvuser {

// width x height pixels 0x00RRGGBB, top row first.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;
};

class PictureSlot {
 public:
  // A picture to fill: a spare one (its pixels reused), else a new one.
  std::unique_ptr<Picture> take();
  // Makes `picture` the latest; one that was waiting unseen becomes spare. Returns true when no
  // picture was waiting (the showing thread has to be told).
  bool publish(std::unique_ptr<Picture> picture);
  // The picture published since the last call, else null; it stays valid until the next call,
  // and the one handed out before becomes spare.
  const Picture* latest();

 private:
  std::mutex mutex;
  std::unique_ptr<Picture> waiting;
  std::unique_ptr<Picture> shown;
  std::vector<std::unique_ptr<Picture>> spares;
};

}  // namespace kvuser
