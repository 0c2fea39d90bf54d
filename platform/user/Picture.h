// Picture.h - what the display shows of a top-level window: the windows of its family as layers
// of pixels lent by the drawing layer, drawn into the display's frame buffer in one pass.
//
// Thread safety: a picture is used by one thread at a time; the pixels of its layers stay as they
// are while the picture holds their leases (the drawing layer writes elsewhere meanwhile).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/user/usertypes.h"

namespace kvuser {

// One window's pixels: `width` x `height` pixels 0x00RRGGBB, top row first, kept alive by
// `lease`; `rect` is where the window lies and `clip` the part of it that shows, both in the
// picture's coordinates. A window with no pixels yet has none (it shows black).
struct PictureLayer {
  std::shared_ptr<const void> lease;
  const uint32_t* pixels = nullptr;
  int width = 0;
  int height = 0;
  RECT rect{};
  RECT clip{};
};

// width x height pixels: the layers, later ones over earlier ones.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<PictureLayer> layers;
};

// Draws `picture` into `rows` (picture.height rows of picture.width pixels, `stride` pixels from
// one row to the next): each layer's visible part, black where a layer has no pixels.
void drawPicture(const Picture& picture, uint32_t* rows, size_t stride);

}  // namespace kvuser
